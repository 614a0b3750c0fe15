#include "support/HelperRace.h"

#include <QElapsedTimer>
#include <QFile>

namespace {

// Reads a helper's output until it says "ready" (it may already be buffered), or it ends, or a minute passes.
bool WaitForReady(QProcess &process, QByteArray &output)
{
    QElapsedTimer timer;
    timer.start();
    while (!output.contains("ready\n") && timer.elapsed() < 60000) {
        if (process.bytesAvailable() == 0 && !process.waitForReadyRead(500) && process.state() == QProcess::NotRunning)
            break;
        output += process.readAllStandardOutput();
    }
    return output.contains("ready\n");
}

} // namespace

HelperRace::HelperRace(const QString &program, const QStringList &firstArgs, const QStringList &secondArgs,
                       const QString &goFile)
    : m_goFile(goFile)
{
    QFile::remove(m_goFile);
    m_first.start(program, firstArgs);
    m_second.start(program, secondArgs);
}

HelperRace::~HelperRace()
{
    // A failed check leaves the copies waiting for the go file: end them quietly.
    for (QProcess *process : {&m_first, &m_second}) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
}

bool HelperRace::Started()
{
    return m_first.waitForStarted() && m_second.waitForStarted();
}

bool HelperRace::WaitReady()
{
    return WaitForReady(m_first, m_early[0]) && WaitForReady(m_second, m_early[1]);
}

QString HelperRace::EarlyOutput()
{
    return QString::fromUtf8(m_early[0] + m_first.readAllStandardError() + m_early[1] + m_second.readAllStandardError());
}

void HelperRace::Go()
{
    QFile(m_goFile).open(QIODevice::WriteOnly);
}

bool HelperRace::WaitFinished()
{
    return m_first.waitForFinished(120000) && m_second.waitForFinished(120000);
}

QString HelperRace::Output(int index)
{
    return QString::fromUtf8(m_early[index] + Process(index).readAll());
}
