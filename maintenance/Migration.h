#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

#include "maintenance/V1Data.h"

class TDaysawayDataMod;

// One policy made by the migration: the reason it belongs to and its id.
struct TPolicyReasonRecClass {
    qint32 ReasonID = 0;
    qint32 PolicyID = 0;
};

// How a migration ended.
enum class TMigrationOutcome {
    Migrated,    // every step ran and the whole of it was committed
    NotMigrated, // refused before the first step, or a step failed: the database is as it was
    NoAccess,    // the database could not be made exclusive (nothing was read or written)
};

// The move of version-1 data into the database. The four files are read and checked before anything is
// written (each file whole, no id twice);
// then every step empties its tables and writes its rows and counter, all in one transaction: the
// database ends migrated or unchanged. A step that fails is shown with its message once the
// transaction has been rolled back and is named in FailedSteps.
class TMigration {
public:
    // The seven steps the window shows, in order.
    static QStringList StepNames();
    // The four version-1 data files and their record sizes.
    static const QList<QPair<QString, int>> &DataFiles();

    TMigration(TDaysawayDataMod &dataMod, const QString &v1Folder, const QString &iniPath);

    std::function<void(int step)> StepStarted; // 0 to 6
    std::function<void(int step)> StepDone;
    std::function<void(int maximum)> BarRange;
    std::function<void()> BarStep;

    // The check of the files, exclusive access and suspended flushing (kept until the program ends),
    // then every step in one transaction. A refusal is shown as "Migration failed".
    TMigrationOutcome Run();

    QStringList FailedSteps; // the step that stopped the migration
    // Where it stopped, to follow "stopped ": "in the step Employee Daysaway, at record 3 of Emp.dat",
    // "while saving the settings", "at its end, while saving the migrated data"; empty when it did not.
    QString StoppedAt;
    QStringList Notes;       // what was passed over on the way (rate bands without a policy or starting
                             // again at a month their policy has a band from, items past six, items
                             // before the first employee, entries of hours no entry can hold)

    // Reads the four files; the first thing that keeps them from being migrated whole, or nothing.
    QString ReadAndCheckFiles();

    void ConvertSettings();
    void ConvertReasons();
    void ConvertPolicies();
    void ConvertDepartments();
    void ConvertEmployees();
    void ConvertAccruals();
    void ConvertEmployeeEntries();
    void ConvertGlobalEntries();

private:
    void Refuse(const QString &why);
    void EmptyTables(const QStringList &tables);
    void StartBar(const TV1File &file);
    void StepBar();
    // Hands every item of Emp.dat's records of `kind` ('2' accrual starts, '3' leave entries) that can be
    // migrated to `take`, with the employee it belongs to, and steps the bar once per record. Items
    // before the first employee record belong to no one, and leave entries whose hours or date no entry
    // can hold would be read as someone else's leave or as no amount: those are passed over, each named
    // in `skipped` when it is given.
    void ForEachEmpItem(char kind, const std::function<void(qint32 empID, const TV1Item &item)> &take,
                        QStringList *skipped, bool stepBar);

    TDaysawayDataMod &m_dataMod;
    QString m_folder;
    QString m_iniPath;
    TV1File m_reasons, m_depts, m_emps, m_globals; // the four files, read once by the check
    QList<TPolicyReasonRecClass> m_policies;
    QString m_failureText; // the text of the row being written
    QString m_recordPlace; // "record 3 of Emp.dat": the version-1 record being written, or empty
};
