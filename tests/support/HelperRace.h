#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Two copies of a helper program racing on one data folder. Each starts with its own arguments and
// says "ready" once set up; the race begins when the go file appears, so both copies work at the
// same time rather than one after the other.
class HelperRace {
public:
    // Starts `program` twice: with `firstArgs` and with `secondArgs`.
    HelperRace(const QString &program, const QStringList &firstArgs, const QStringList &secondArgs,
               const QString &goFile);
    ~HelperRace();
    HelperRace(const HelperRace &) = delete;
    HelperRace &operator=(const HelperRace &) = delete;

    bool Started();        // both processes are running
    bool WaitReady();      // both said "ready" (within a minute each)
    QString EarlyOutput(); // what they said so far, error output too: the reason a copy never got ready
    void Go();             // creates the go file
    bool WaitFinished();   // both ended within two minutes

    QProcess &Process(int index) { return index == 0 ? m_first : m_second; }
    // All the standard output of one copy, the lines read while waiting for "ready" included.
    QString Output(int index);

private:
    QProcess m_first;
    QProcess m_second;
    QByteArray m_early[2];
    QString m_goFile;
};
