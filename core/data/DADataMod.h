#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

constexpr int MaxUserSlots = 1024;
// The table whose semaphores are the presence slots.
inline const char *const PresenceSlotTable = "Employee";

class TDataProgress;
namespace db {
class BackgroundCheck;
}

// The user's answer when the data files were not found: the folder, and whether to create them there.
struct TDataFolderChoice {
    QString folder;
    bool create = false;
};

// The tables of `tableNames` that the data file of the folder lacks (none when it has no file whose
// tables can be listed: the opening answers that one).
QStringList MissingTables(const QString &folder, const QStringList &tableNames);

// What keeps the folder's Daysaway2.db from being a data file of ours, in words for the user: "is not a
// database" (no SQLite file at all), or "is another program's database" (tables, and none of ours: no
// table of our names, or one of our names without the key columns of ours, as another program's
// "users" or "Employee"). Empty when there is no such file, it is empty, it carries the engine's own
// table, or every table of our names has our key columns (a file of an older release or a damaged one:
// the opening answers that). Such a file is never repaired, and never given our tables.
QString ForeignDataFile(const QString &folder, const QStringList &tableNames);

// The data folder stored in the settings (the user's, else the machine's), read without a word to the
// user: empty when none is stored or it cannot be read. For work that starts before the data module
// exists; the module's own choice of folder decides (see TDaysawayDataMod::EarlyCheck).
QString StoredDataFolder();

// The quick check of the folder's data file, started before the data module exists (see EarlyCheck),
// or none: no folder, or another copy connected to it (a presence slot held), since the opening then
// checks no table and the check would only take the disk from the start. Asks only the lock file.
std::unique_ptr<db::BackgroundCheck> StartEarlyCheck(const QString &folder);

// How many presence slots of the folder's lock file are held, through any session (its own included),
// counting no further than `upTo` (1 asks whether any is held); throws the engine's error when the lock
// file cannot be opened.
int CountHeldSlots(db::Session &session, const QString &folder, int upTo = MaxUserSlots);
// Whether any copy holds a presence slot of the folder, asked of its lock file alone before this copy
// opens anything there: nothing is created, a folder without a lock file has no copy, and a lock file
// that cannot be read counts as one (the opening then answers for itself).
bool CopyConnectedTo(const QString &folder);

// Raised by SetAccessMode when a table cannot be switched.
class EDataBaseAccessError : public std::runtime_error {
public:
    explicit EDataBaseAccessError(const QString &message);
    QString Message() const { return m_message; }

private:
    QString m_message;
};

// What the opening does besides opening the tables. The administrator program does all of it; the
// lock-clearing program opens an existing database as it finds it (TDataModOptions::OpenOnly), so that
// it never creates, upgrades, repairs or moves the data it is about to clean.
struct TDataModOptions {
    bool DataFolderBesideProgram = true; // a "Data" folder beside a program on a network drive
    bool CreateDatabase = true;          // AutoCreateDatabase and the dialog's create choice
    bool UpgradeDatabase = true;         // the engine upgrade and the structure update of each table
    bool VerifyTables = true;            // verification and repair when no other copy is connected
    bool PrepareQueries = true;          // the in-memory tables and the fixed queries
    bool SaveDataFolder = true;          // the folder found or chosen is stored for the user
    // While an import, backup or restore holds the exclusive-operation lock the opening stops with
    // the message that one is in progress, instead of waiting on the data file it holds.
    bool RefuseDuringExclusiveOperation = true;

    static TDataModOptions OpenOnly()
    {
        return {false, false, false, false, false, false, false};
    }
};

// The one data module of the administrator program: the engine session, the database on the shared
// data folder, one table component per data table and the fixed queries. Construct it, install the
// hooks the caller needs, then call DataModuleCreate (the opening); StartupFailed tells whether it
// stopped. The destructor runs DataModuleDestroy.
class TDaysawayDataMod {
public:
    TDaysawayDataMod();
    ~TDaysawayDataMod();
    TDaysawayDataMod(const TDaysawayDataMod &) = delete;
    TDaysawayDataMod &operator=(const TDaysawayDataMod &) = delete;

    // --- components, in creation order -------------------------------------------------------
    db::Session DaysawaySession{QStringLiteral("DASession")};
    db::Database DaysawayDB{DaysawaySession, QStringLiteral("DaysawayDatabase")};
    db::Database MemoryDB{DaysawaySession, QString::fromLatin1(db::Database::MemoryName)};
    db::Table tblDepts{DaysawayDB, QStringLiteral("Dept")};
    db::Table tblReasons{DaysawayDB, QStringLiteral("Reason")};
    db::Table tblPreferences{DaysawayDB, QStringLiteral("Prefer")};
    db::Table tblBenefit{DaysawayDB, QStringLiteral("BenefitPolicy")};
    db::Table tblBenefitDetail{DaysawayDB, QStringLiteral("BenefitDetail")};
    db::Table tblDaysaway{DaysawayDB, QStringLiteral("Daysaway")};
    db::Query qryBlank{DaysawayDB};
    db::Table tblFields{DaysawayDB, QStringLiteral("Field")};
    db::Table tblNextID{DaysawayDB, QStringLiteral("NextID")};
    db::Table tblEmps{DaysawayDB, QString::fromLatin1(PresenceSlotTable)};
    db::Table tblEmpAccrual{DaysawayDB, QStringLiteral("EmpAccrual")};
    db::Table tblEmpField{DaysawayDB, QStringLiteral("EmpField")};
    db::Table tblEmpBenefit{DaysawayDB, QStringLiteral("EmpBenefit")};
    db::Query qryDATotalHours{DaysawayDB};
    db::Table tblUsers{DaysawayDB, QStringLiteral("Users")};
    db::Query qryDaysawayList{DaysawayDB};
    db::Query qryDayView{DaysawayDB};
    db::Query qryLoadMemory{DaysawayDB};
    db::Query qryMemTotalHours{DaysawayDB};
    db::Query qryUnloadMemory{DaysawayDB};
    db::Query qryEmpGlobalDel{DaysawayDB};
    db::Query qryMemMonthHours{DaysawayDB};
    db::Query qryLoadAccrual1{DaysawayDB};
    db::Query qryUnloadAccrual{DaysawayDB};
    db::Query qryLoadAccrual2{DaysawayDB};
    db::Query qryLoadAccrual3{DaysawayDB};

    // --- fields ----------------------------------------------------------------------------------
    bool CreateMode = false;     // the data files are to be created in the chosen folder
    bool FlushSuspended = false; // bulk writers stop the flush after each post
    int TableCount = 0;          // tables handled by the last opening or repair pass

    // Set before DataModuleCreate.
    TDataModOptions Options;
    // A quick check of the data file already under way, started by the program before the module. When
    // it is of the folder the opening settles on and no other copy is connected, the opening takes its
    // verdicts, waiting for those it has not reached, instead of checking the tables again; otherwise
    // it is cancelled. A repair stops it first. Not owned; none: the opening checks every table itself.
    db::BackgroundCheck *EarlyCheck = nullptr;

    // --- hooks the start-up installs (all optional) ---------------------------------------------
    // Takes the splash window down before a stop message.
    std::function<void()> ReleaseSplash;
    // Repaints the splash window while the module works.
    std::function<void()> RepaintSplash;
    // Brings data files of an older engine version up to date; false means the user cancelled.
    // None installed: nothing to upgrade.
    std::function<bool(TDaysawayDataMod &, const QString &folder)> UpgradeEngine;
    // Makes the progress display of a new database; none installed: nothing is shown.
    std::function<std::unique_ptr<TDataProgress>()> MakeProgress;
    // Asks where the data files are, or whether to create them (never with locateOnly), when the folder
    // lacks some; nothing when the user cancelled. None installed: the opening stops as if cancelled.
    std::function<std::optional<TDataFolderChoice>(const QString &folder, bool locateOnly)> AskDataFolder;
    // The data folder that a settings file set aside at this start still names. Data files found in
    // another folder are not taken for it: the user is asked, with that folder offered.
    QString FolderOfSetAsideSettings;
    // Asks the application to end after a stop. Default: the running event loop ends.
    std::function<void()> TerminateApplication;

    // --- hooks for the folder rules; defaults ask the system -----------------------------------
    std::function<QString()> ProgramFolder;              // the program's own folder
    std::function<bool(const QString &)> IsLocalFolder;  // false for a network folder

    // --- the opening and the access modes --------------------------------------------------------
    void DataModuleCreate();
    void DataModuleDestroy();

    QString GetDataFolder();                  // without a trailing separator
    // A stored data folder (either scope) could not be read (a value of another type): the folder in
    // use is a guess, and data may well exist elsewhere, so nothing should offer to create new data.
    bool DataFolderSettingUnreadable() const { return m_dataFolderReported; }
    bool LocateDataFiles(QString &folder);    // folder given and returned with a trailing separator
    // Stores the folder for the user; never over a stored value GetDataFolder could not read.
    void SaveDataFolder(const QString &folder);
    void SetAccessMode(int mode);             // 0 shared, 1 exclusive, 2 closed; EDataBaseAccessError
    // The presence slots other copies (and this one) hold, probed without taking any.
    int CountActiveUsers(int upTo = MaxUserSlots);
    bool RepairTables();
    void CreateMemoryTables();

    void BufferFlush(db::Table &table);
    void BeforeClose(db::Table &table);

    // The table components in their order, and a lookup by component name ("tblDepts") or by table
    // name ("Dept"); nullptr when there is none.
    const QList<db::Table *> &Tables() const { return m_tables; }
    db::Table *TableByName(const QString &componentName) const;
    db::Table *TableFor(const QString &tableName) const;
    QString ComponentName(const db::Table *table) const;

    // The fixed queries in the order they are prepared again after shared access returns.
    QList<db::Query *> FixedQueries();

    // The fixed queries' texts, as they are run.
    static QStringList FixedQueryText(const QString &queryName);

private:
    bool OpenTables(QString &folder);
    void StopStartup();
    void DoReleaseSplash();
    void DoRepaintSplash();
    void PrepareFixedQueries();
    void ShowAccessError(const QString &folder, const QString &message);
    // Stops the opening (true) when the folder's data file is no data file of ours, nothing written.
    bool RefusedForeignDataFile(const QString &folder);
    bool NamedElsewhereBySetAsideSettings(const QString &folder) const;
    // Stops the opening (true) when another copy runs an exclusive operation on the folder.
    bool RefusedForExclusiveOperation(const QString &folder);
    void ShowRepairError(const QString &engineMessage, const QString &copyPath);
    void ShowUnableToRepair();

    QList<db::Table *> m_tables;
    QStringList m_tableComponentNames;
    bool m_destroyed = false;
    // A stored folder of the wrong type is reported once and, in the user's scope, kept.
    bool m_dataFolderReported = false;
    bool m_userDataFolderUnreadable = false;
    void ReportUnreadableDataFolder(const QString &reason, bool userValue);
};

// The program's data module, for the units that work on it (record classes, lists, reports).
extern TDaysawayDataMod *DaysawayDataMod;

// Sets the session's lock retry count and wait time to 0, so a refused lock is refused at once, and
// puts the earlier values back on every way out.
class TImmediateLocks {
public:
    explicit TImmediateLocks(TDaysawayDataMod &dataMod);
    ~TImmediateLocks();
    TImmediateLocks(const TImmediateLocks &) = delete;
    TImmediateLocks &operator=(const TImmediateLocks &) = delete;
    void Restore();

private:
    TDaysawayDataMod &m_dataMod;
    int m_retryCount;
    int m_waitTime;
    bool m_restored = false;
};
