/*
 * Starts a helper program, gathers what it prints until "ready" appears, and kills it on request
 * or on destruction.
 */
#include "support/HelperProcess.h"

#include <QDeadlineTimer>

HelperProcess::HelperProcess(const QString &helperName, const QStringList &arguments)
{
    // Error output is merged in, so Output() also shows why a helper failed.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(TEST_HELPER_DIR "/") + helperName, arguments);
}

HelperProcess::~HelperProcess()
{
    Kill();
}

bool HelperProcess::WaitReady()
{
    const QDeadlineTimer deadline(60000);
    while (!m_output.contains("ready\n") && !deadline.hasExpired()) {
        // Bytes already buffered are taken without waiting; a helper that has ended stops the loop
        // only when nothing is left to read.
        if (m_process.bytesAvailable() == 0 && !m_process.waitForReadyRead(500) && m_process.state() == QProcess::NotRunning)
            break;
        m_output += m_process.readAll();
    }
    return m_output.contains("ready\n");
}

void HelperProcess::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill(); // SIGKILL: nothing of the process runs any more
    m_process.waitForFinished(10000);
}
