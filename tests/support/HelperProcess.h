#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// One helper program from tests/helpers running as another copy: started with its arguments, it says
// "ready" once it holds what it was asked to hold. Kill ends it the way a crash would (SIGKILL); the
// destructor does the same when it still runs.
class HelperProcess {
public:
    HelperProcess(const QString &helperName, const QStringList &arguments);
    ~HelperProcess();
    HelperProcess(const HelperProcess &) = delete;
    HelperProcess &operator=(const HelperProcess &) = delete;

    bool WaitReady();      // true once it said "ready" (within a minute)
    QString Output() const { return QString::fromUtf8(m_output); } // what it said so far
    void Kill();

private:
    QProcess m_process;
    QByteArray m_output;
};
