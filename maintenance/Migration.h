#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDaysawayDataMod;

// One policy made by the migration: the reason it belongs to and its id.
struct TPolicyReasonRecClass {
    qint32 ReasonID = 0;
    qint32 PolicyID = 0;
};

// The move of version-1 data into the database, step by step. Each step empties its tables and writes
// its rows and counter in one transaction: a step that fails leaves its tables as they were, is shown
// with its message once its transaction has ended, and is listed in FailedSteps; the later steps still
// run.
class TMigration {
public:
    // The seven steps the window shows, in order.
    static QStringList StepNames();

    TMigration(TDaysawayDataMod &dataMod, const QString &v1Folder, const QString &iniPath);

    std::function<void(int step)> StepStarted; // 0 to 6
    std::function<void(int step)> StepDone;
    std::function<void(int maximum)> BarRange;
    std::function<void()> BarStep;

    // Exclusive access and suspended flushing (kept until the program ends), then every step. False
    // when the database could not be made exclusive (shown as "Migration failed"; nothing was written).
    bool Run();

    QStringList FailedSteps; // names of the steps that stopped
    QStringList Notes;       // what was passed over on the way (rate bands without a policy, items past six)

    void ConvertSettings();
    bool ConvertReasons();
    bool ConvertPolicies();
    bool ConvertDepartments();
    bool ConvertEmployees();
    bool ConvertAccruals();
    bool ConvertEmployeeEntries();
    bool ConvertGlobalEntries();

private:
    bool RunStep(const QString &file, int recordSize, const QString &failureText, const QStringList &emptyTables,
                 const std::function<void(const QList<QByteArray> &)> &body);
    void Count(int step, bool ok);

    TDaysawayDataMod &m_dataMod;
    QString m_folder;
    QString m_iniPath;
    QList<TPolicyReasonRecClass> m_policies;
    QString m_failureText; // the text of the row being written
};
