#include "core/data/DADataMod.h"
#include "core/data/DataFolderSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <optional>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/CreateTables.h"
#include "core/data/DataProgress.h"
#include "core/data/ExclusiveMessages.h"
#include "platform/db/BackgroundCheck.h"
#include "platform/db/EngineError.h"
#include "platform/db/FileRepair.h"
#include "platform/db/Meta.h"
#include "platform/db/TableCheck.h"
#include "platform/db/TableHolds.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"
#include "core/WaitCursor.h"

TDaysawayDataMod *DaysawayDataMod = nullptr;

EDataBaseAccessError::EDataBaseAccessError(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

const QString FoldersKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
const QString InitializationKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
const QString DataFolderName = QStringLiteral("DaysawayDataDir"); // under FoldersKey
const QString CR = QStringLiteral("\r");

// A string value of one settings scope; empty when absent. A value of another type throws
// ERegistryException.
QString ReadStoredSetting(AppRegistry::Root root, const QString &key, const QString &name)
{
    AppRegistry registry;
    registry.SetRoot(root);
    if (!registry.OpenKeyReadOnly(key))
        return QString();
    return registry.ReadString(name);
}

// The same, with a value of another type read as absent.
QString ReadSetting(AppRegistry::Root root, const QString &key, const QString &name)
{
    try {
        return ReadStoredSetting(root, key, name);
    } catch (const ERegistryException &) {
        return QString();
    }
}

// A preference of the registry kind: the user's value, else the machine's.
QString ReadPreference(const QString &key, const QString &name)
{
    const QString user = ReadSetting(AppRegistry::CurrentUser, key, name);
    return user.isEmpty() ? ReadSetting(AppRegistry::LocalMachine, key, name) : user;
}

void WriteUserSetting(const QString &key, const QString &name, const QString &value)
{
    AppRegistry registry;
    registry.SetRoot(AppRegistry::CurrentUser);
    if (registry.OpenKey(key, true))
        registry.WriteString(name, value);
}

bool EndsWithSeparator(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\'));
}

QString WithSeparator(const QString &path)
{
    return EndsWithSeparator(path) ? path : path + QLatin1Char('/');
}

QString WithoutLastChar(const QString &path)
{
    return path.left(path.size() - 1);
}

QString StripSeparators(QString path)
{
    while (EndsWithSeparator(path))
        path.chop(1);
    return path;
}

// One spelling per folder, for comparing folders.
QString FolderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(StripSeparators(folder)).absoluteFilePath());
}

bool SameFolder(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return FolderKey(a) == FolderKey(b);
}

QString Native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

void Message(const QString &title, const QString &text, TMsgDlgType type)
{
    AppMessageDlg(title, text, type, mbOK, 0);
}

// The engine codes of a damaged file, which the opening answers with a repair.
bool IsCorruption(const db::EngineError &error)
{
    return db::IsCorruptionCode(error.Code());
}

QString RestoreAdvice()
{
    return QStringLiteral("Please restore the") + QStringLiteral(" data files from your backup copy and start Daysaway")
           + QStringLiteral(" again.");
}

// Where the copy of the data file from before a repair is kept; empty when there is none. The copy
// stays until the user removes it: rows the repair could not read may still be recovered from it.
QString CopyNote(const QString &copyPath)
{
    if (copyPath.isEmpty())
        return QString();
    return CR + CR + QStringLiteral("A copy of the data file as it was before the repair is kept as ") + Native(copyPath)
           + QStringLiteral(".  It stays there until you remove it.");
}

// What the repair could not keep, table by table; empty when it kept every row it met.
QString LossNote(const QList<db::FileRepair::TableLoss> &losses)
{
    QStringList parts;
    for (const db::FileRepair::TableLoss &loss : losses) {
        const QString count = QString::number(loss.Lost.Rows);
        QString part;
        if (loss.Lost.Unknown)
            part = loss.Lost.Rows > 0 ? count + QStringLiteral(" or more rows") : QStringLiteral("an unknown number of rows");
        else if (loss.Lost.UpTo)
            part = QStringLiteral("up to ") + count + (loss.Lost.Rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
        else
            part = count + (loss.Lost.Rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
        parts << part + QStringLiteral(" of table ") + loss.Table;
    }
    if (parts.isEmpty())
        return QString();
    return CR + CR + QStringLiteral("Rows that could not be kept: ") + parts.join(QStringLiteral(", ")) + QStringLiteral(".");
}

using db::TableHolds;

// The semaphore of table Reason that a repair holds beside the exclusive-operation one (1), and what a
// copy that would start meanwhile is told.
constexpr int RepairSemaphore = 2;
const QString RepairInProgress = QStringLiteral("A Repair of the Daysaway database is in progress.  Please try again later.");

QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList list;
    for (const char *line : lines)
        list << QString::fromLatin1(line);
    return list;
}

} // namespace

// --- construction ----------------------------------------------------------------------------------

TDaysawayDataMod::TDaysawayDataMod()
{
    m_tables = {&tblDepts, &tblReasons,   &tblPreferences, &tblBenefit,  &tblBenefitDetail,
                &tblDaysaway, &tblFields, &tblNextID,      &tblEmps,     &tblEmpAccrual,
                &tblEmpField, &tblEmpBenefit, &tblUsers};
    m_tableComponentNames = {QStringLiteral("tblDepts"),    QStringLiteral("tblReasons"),    QStringLiteral("tblPreferences"),
                             QStringLiteral("tblBenefit"),  QStringLiteral("tblBenefitDetail"), QStringLiteral("tblDaysaway"),
                             QStringLiteral("tblFields"),   QStringLiteral("tblNextID"),     QStringLiteral("tblEmps"),
                             QStringLiteral("tblEmpAccrual"), QStringLiteral("tblEmpField"), QStringLiteral("tblEmpBenefit"),
                             QStringLiteral("tblUsers")};
    for (db::Table *table : m_tables) {
        table->BeforeClose = [this](db::Table &t) { BeforeClose(t); };
        table->AfterInsert = [this](db::Table &t) { BufferFlush(t); };
        table->AfterPost = [this](db::Table &t) { BufferFlush(t); };
        if (table != &tblPreferences && table != &tblNextID)
            table->AfterDelete = [this](db::Table &t) { BufferFlush(t); };
    }

    const auto set = [](db::Query &query, const QString &name) { query.SetSQL(FixedQueryText(name)); };
    set(qryDATotalHours, QStringLiteral("qryDATotalHours"));
    set(qryDaysawayList, QStringLiteral("qryDaysawayList"));
    set(qryDayView, QStringLiteral("qryDayView"));
    set(qryLoadMemory, QStringLiteral("qryLoadMemory"));
    set(qryMemTotalHours, QStringLiteral("qryMemTotalHours"));
    set(qryUnloadMemory, QStringLiteral("qryUnloadMemory"));
    set(qryEmpGlobalDel, QStringLiteral("qryEmpGlobalDel"));
    set(qryMemMonthHours, QStringLiteral("qryMemMonthHours"));
    set(qryLoadAccrual1, QStringLiteral("qryLoadAccrual1"));
    set(qryUnloadAccrual, QStringLiteral("qryUnloadAccrual"));
    set(qryLoadAccrual2, QStringLiteral("qryLoadAccrual2"));
    set(qryLoadAccrual3, QStringLiteral("qryLoadAccrual3"));

    ProgramFolder = []() { return QCoreApplication::applicationDirPath(); };
    IsLocalFolder = [](const QString &path) { return IsLocalDrive(path); };
    TerminateApplication = []() {
        if (QCoreApplication::instance())
            QCoreApplication::exit(0);
    };

    if (!DaysawayDataMod)
        DaysawayDataMod = this;
}

TDaysawayDataMod::~TDaysawayDataMod()
{
    DataModuleDestroy();
    if (DaysawayDataMod == this)
        DaysawayDataMod = nullptr;
}

// The texts of the fixed queries in the engine's SQL: the in-memory tables are "Memory.X", date
// parts come from strftime, the delete with a join is a correlated EXISTS, a negated parameter is
// bracketed, and the columns two joined tables share are qualified.
QStringList TDaysawayDataMod::FixedQueryText(const QString &queryName)
{
    const QString name = queryName.toLower();
    if (name == QLatin1String("qrydatotalhours"))
        return Lines({"select sum(Hours) as TotalHours, count(*) as Reccount", "from Daysaway",
                      "where (EmpID = 0 or EmpID = :EmpID)", "and ReasonID = :ReasonID",
                      "and WeekDate between :StartDate and :EndDate"});
    if (name == QLatin1String("qrydaysawaylist"))
        return Lines({"select * from Daysaway", "where (EmpID = 0 or EmpID = :EmpID)",
                      "and WeekDate between :StartDate and :EndDate", "order by WeekDate"});
    if (name == QLatin1String("qrydayview"))
        return Lines({"select T.ReasonID as ReasonID, R.Reason as Reason, T.EmpID as EmpID, E.LastName as LastName,",
                      "       E.FirstName as FirstName, E.DeptID as DeptID, T.Comments as Comments",
                      "  from Daysaway T INNER JOIN Reason R on (T.ReasonID = R.ReasonID)",
                      "          LEFT OUTER JOIN Employee E on (T.EmpID = E.EmpID)",
                      " where T.WeekDate = :WeekDate",
                      "  and T.EmpID >= 0 order by E.LastName, E.FirstName"});
    if (name == QLatin1String("qryloadmemory"))
        return Lines({"insert into Memory.MemDaysaway (ReasonID, WeekDate, EmpID, Hours)",
                      "select ReasonID, WeekDate, EmpID, Hours", " from Daysaway", "where EmpID = :EmpID",
                      "      or (EmpID = 0 ", "           and WeekDate >= :EmpStartDate",
                      "           and WeekDate <= :EmpEndDate)"});
    if (name == QLatin1String("qrymemtotalhours"))
        return Lines({"select sum(Hours) as TotalHours, count(*) as Reccount", "  from Memory.MemDaysaway",
                      "where ReasonID = :ReasonID", "   and WeekDate between :StartDate and :EndDate"});
    if (name == QLatin1String("qryunloadmemory"))
        return Lines({"delete from Memory.MemDaysaway"});
    if (name == QLatin1String("qryempglobaldel"))
        return Lines({"delete from Memory.MemDaysaway", "where EmpID = 0",
                      "  and exists (select 1 from Daysaway T",
                      "              where T.ReasonID = Memory.MemDaysaway.ReasonID",
                      "                and T.WeekDate = Memory.MemDaysaway.WeekDate",
                      "                and T.EmpID = -(:EmpID))"});
    if (name == QLatin1String("qrymemmonthhours"))
        return Lines({"select sum(Hours) as TotalHours, YearNo, MonthNo", "from Memory.MemAccrue",
                      "group by YearNo, MonthNo", "order by YearNo, MonthNo"});
    if (name == QLatin1String("qryloadaccrual1"))
        return Lines({"insert into Memory.MemAccrue (YearNo, MonthNo, Hours, RecCount)",
                      "select CAST(strftime('%Y', WeekDate) AS INTEGER), CAST(strftime('%m', WeekDate) AS INTEGER)-1, ",
                      "          Hours, 0", " from Memory.MemDaysaway", "where ReasonID = :ReasonID",
                      "   and WeekDate between :StartDate and :EndDate",
                      "   and CAST(strftime('%d', WeekDate) AS INTEGER) < :TempDay"});
    if (name == QLatin1String("qryunloadaccrual"))
        return Lines({"delete from Memory.MemAccrue"});
    if (name == QLatin1String("qryloadaccrual2"))
        return Lines({"insert into Memory.MemAccrue (YearNo, MonthNo, Hours, RecCount)",
                      "select CAST(strftime('%Y', WeekDate) AS INTEGER), CAST(strftime('%m', WeekDate) AS INTEGER), Hours, 0",
                      " from Memory.MemDaysaway", "where ReasonID = :ReasonID",
                      "   and WeekDate between :StartDate and :EndDate",
                      "   and CAST(strftime('%d', WeekDate) AS INTEGER) >= :TempDay"});
    if (name == QLatin1String("qryloadaccrual3"))
        return Lines({"Update Memory.MemAccrue", "set MonthNo = 12,", "    YearNo = YearNo -1", "where MonthNo = 0"});
    return QStringList();
}

QList<db::Query *> TDaysawayDataMod::FixedQueries()
{
    return {&qryDATotalHours, &qryMemTotalHours, &qryLoadMemory,    &qryMemMonthHours,
            &qryEmpGlobalDel, &qryUnloadMemory,  &qryDaysawayList,  &qryDayView,
            &qryUnloadAccrual, &qryLoadAccrual1, &qryLoadAccrual2, &qryLoadAccrual3};
}

db::Table *TDaysawayDataMod::TableByName(const QString &componentName) const
{
    for (int i = 0; i < m_tables.size(); ++i)
        if (m_tableComponentNames[i].compare(componentName, Qt::CaseInsensitive) == 0)
            return m_tables[i];
    return nullptr;
}

db::Table *TDaysawayDataMod::TableFor(const QString &tableName) const
{
    for (db::Table *table : m_tables)
        if (table->TableName().compare(tableName, Qt::CaseInsensitive) == 0)
            return table;
    return nullptr;
}

QString TDaysawayDataMod::ComponentName(const db::Table *table) const
{
    const int i = int(m_tables.indexOf(const_cast<db::Table *>(table)));
    return i < 0 ? QString() : m_tableComponentNames[i];
}

// --- events ------------------------------------------------------------------------------------------

void TDaysawayDataMod::BufferFlush(db::Table &table)
{
    if (!FlushSuspended)
        table.FlushBuffers();
}

void TDaysawayDataMod::BeforeClose(db::Table &table)
{
    table.FlushBuffers();
}

// --- folders -------------------------------------------------------------------------------------------

QStringList MissingTables(const QString &folder, const QStringList &tableNames)
{
    // A data file whose tables cannot be listed is there all the same: the opening meets its trouble
    // and answers it (a repair, an access message) instead of offering to create the tables over it.
    const std::optional<QSet<QString>> present = db::TablesInDataFolder(folder);
    QStringList missing;
    if (present) {
        for (const QString &name : tableNames)
            if (!present->contains(name.toLower()))
                missing << name;
    }
    return missing;
}

namespace {

// A data file that is there, not empty, and does not begin as every SQLite database does.
bool NotADatabase(const QString &folder)
{
    QFile file(QDir(folder).filePath(QLatin1String(db::Database::DataFileName)));
    return file.open(QIODevice::ReadOnly) && file.size() > 0 && file.read(16) != QByteArray("SQLite format 3\0", 16);
}

} // namespace

QString ForeignDataFile(const QString &folder, const QStringList &tableNames)
{
    if (NotADatabase(folder))
        return QStringLiteral("is not a database");
    QSet<QString> ours;
    for (const QString &name : tableNames)
        ours.insert(name.toLower());
    const std::optional<QHash<QString, QSet<QString>>> present = db::TableColumnsInDataFolder(folder, ours);
    if (!present || present->isEmpty() || present->contains(QString::fromLatin1(db::MetaTableName).toLower()))
        return QString();
    // A name alone proves nothing ("users", "employee" are common): a table of ours has our key.
    bool shared = false;
    for (const QString &name : tableNames) {
        const auto table = present->constFind(name.toLower());
        if (table == present->cend())
            continue;
        shared = true;
        for (const db::IndexDef &index : TableSchema(name).Indexes)
            if (index.Primary)
                for (const QString &column : index.Fields)
                    if (!table->contains(column.toLower()))
                        return QStringLiteral("is another program's database");
    }
    return shared ? QString() : QStringLiteral("is another program's database");
}

QString StoredDataFolder()
{
    QString folder = ReadSetting(AppRegistry::CurrentUser, FoldersKey, DataFolderName);
    if (folder.isEmpty())
        folder = ReadSetting(AppRegistry::LocalMachine, FoldersKey, DataFolderName);
    return StripSeparators(folder);
}

int CountHeldSlots(db::Session &session, const QString &folder, int upTo)
{
    // A probe that takes nothing: two copies counting at the same moment must not see each other's
    // trial locks as users.
    const int presence = db::TableLockSlot(QString::fromLatin1(PresenceSlotTable));
    int count = 0;
    for (int n = 1; n <= MaxUserSlots && count < upTo; ++n)
        if (!session.IsSemaphoreFree(folder, presence, n))
            ++count;
    return count;
}

bool CopyConnectedTo(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(QLatin1String(db::Database::LockFileName))).isFile())
        return false;
    try {
        db::Session locksOnly; // never opened: the lock file is all it reads
        return CountHeldSlots(locksOnly, folder, 1) > 0;
    } catch (const db::EngineError &) {
        return true;
    }
}

std::unique_ptr<db::BackgroundCheck> StartEarlyCheck(const QString &folder)
{
    if (folder.isEmpty() || CopyConnectedTo(folder))
        return nullptr;
    return std::make_unique<db::BackgroundCheck>(folder, DaysawayTableNames());
}

QString StoredDataFolderIn(const QString &settingsFile)
{
    return StripSeparators(AppRegistry::StringInDamagedFile(settingsFile, FoldersKey, DataFolderName));
}

QString TDaysawayDataMod::GetDataFolder()
{
    QString folder;
    for (AppRegistry::Root root : {AppRegistry::CurrentUser, AppRegistry::LocalMachine}) {
        try {
            folder = ReadStoredSetting(root, FoldersKey, DataFolderName);
        } catch (const ERegistryException &e) {
            ReportUnreadableDataFolder(e.Message(), root == AppRegistry::CurrentUser);
        }
        if (!folder.isEmpty())
            break;
    }
    if (folder.isEmpty()) {
        const QString program = ProgramFolder ? ProgramFolder() : QCoreApplication::applicationDirPath();
        const QString beside = WithSeparator(program) + QStringLiteral("Data");
        const bool local = IsLocalFolder ? IsLocalFolder(program) : IsLocalDrive(program);
        if (Options.DataFolderBesideProgram && !program.isEmpty() && !local && QFileInfo(beside).isDir())
            folder = beside;
        else
            folder = WithSeparator(SpecialFolder(SpecialFolderKind::CommonAppData)) + QStringLiteral("Daysaway 2/Data");
    }
    return StripSeparators(folder);
}

// A stored folder that cannot be read is the user's to mend: said once, and kept as it is, so that no
// guess of ours replaces it.
void TDaysawayDataMod::ReportUnreadableDataFolder(const QString &reason, bool userValue)
{
    m_userDataFolderUnreadable = m_userDataFolderUnreadable || userValue;
    if (m_dataFolderReported)
        return;
    m_dataFolderReported = true;
    AppMessageDlg(QStringLiteral("Preference read error"),
                  QStringLiteral("The following error occurred reading the Daysaway data folder setting: ") + reason
                      + QStringLiteral("\n\nThe default data folder is used until Daysaway is started again.  The stored "
                                       "setting was not changed."),
                  mtWarning, mbOK);
}

void TDaysawayDataMod::SaveDataFolder(const QString &folder)
{
    if (m_userDataFolderUnreadable || !Options.SaveDataFolder)
        return;
    WriteUserSetting(FoldersKey, DataFolderName, StripSeparators(folder));
}

bool TDaysawayDataMod::RefusedForeignDataFile(const QString &folder)
{
    const QString reason = ForeignDataFile(WithoutLastChar(folder), DaysawayTableNames());
    if (reason.isEmpty())
        return false;
    ResetCursor();
    DoReleaseSplash();
    Message(QStringLiteral("Not a Daysaway data file"),
            QStringLiteral("The file ") + Native(QDir(WithoutLastChar(folder)).filePath(QLatin1String(db::Database::DataFileName)))
                + QStringLiteral(" ") + reason + QStringLiteral(", not a Daysaway data file.  Nothing has been written to it.")
                + CR + CR
                + QStringLiteral("Please move this file out of the folder, or choose the folder that holds your Daysaway data "
                                 "files, and start Daysaway again."),
            mtWarning);
    return true;
}

bool TDaysawayDataMod::NamedElsewhereBySetAsideSettings(const QString &folder) const
{
    if (FolderOfSetAsideSettings.isEmpty())
        return false;
    const auto same = [](const QString &path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    return same(FolderOfSetAsideSettings) != same(folder);
}

bool TDaysawayDataMod::LocateDataFiles(QString &folder)
{
    const QString autoName = QStringLiteral("AutoCreateDatabase");
    const bool autoCreate = Options.CreateDatabase && ReadPreference(InitializationKey, autoName) == QLatin1String("Y");
    // One silent creation at most: the next start asks again.
    if (Options.CreateDatabase)
        WriteUserSetting(InitializationKey, autoName, QStringLiteral("N"));

    // Another program's file is neither ours to fill nor to repair, also when it has tables of all our names.
    if (RefusedForeignDataFile(folder))
        return false;
    if (!NamedElsewhereBySetAsideSettings(WithoutLastChar(folder))
        && MissingTables(WithoutLastChar(folder), DaysawayTableNames()).isEmpty())
        return true;
    if (autoCreate) {
        CreateMode = true;
        return true;
    }
    ResetCursor();
    if (!AskDataFolder)
        return false;
    // Without creation the user can only point to existing data files.
    const std::optional<TDataFolderChoice> choice = AskDataFolder(WithoutLastChar(folder), !Options.CreateDatabase);
    if (!choice)
        return false;
    folder = WithSeparator(choice->folder);
    if (RefusedForeignDataFile(folder))
        return false;
    CreateMode = choice->create;
    return true;
}

// --- the opening ------------------------------------------------------------------------------------------

void TDaysawayDataMod::DoReleaseSplash()
{
    if (CurrentUserName.toUpper() != QLatin1String("CONVERTONLY") && ReleaseSplash)
        ReleaseSplash();
}

void TDaysawayDataMod::DoRepaintSplash()
{
    if (CurrentUserName.toUpper() != QLatin1String("CONVERTONLY") && RepaintSplash)
        RepaintSplash();
}

void TDaysawayDataMod::StopStartup()
{
    ResetCursor();
    StartupFailed = true;
    if (TerminateApplication)
        TerminateApplication();
}

void TDaysawayDataMod::ShowAccessError(const QString &folder, const QString &message)
{
    Message(QStringLiteral("Data file access error"),
            QStringLiteral("The following error occurred opening the Daysaway data files in ") + Native(folder)
                + QStringLiteral(": ") + CR + CR + message,
            mtInformation);
}

bool TDaysawayDataMod::RefusedForExclusiveOperation(const QString &folder)
{
    if (!Options.RefuseDuringExclusiveOperation)
        return false;
    // Only a folder that has a lock file can have an operation under way; probing would create one.
    if (!QFileInfo::exists(QDir(folder).filePath(QLatin1String(db::Database::LockFileName))))
        return false;
    const int slot = db::TableLockSlot(tblReasons.TableName());
    bool repairing = false;
    bool running = false;
    try {
        repairing = !DaysawaySession.IsSemaphoreFree(folder, slot, RepairSemaphore);
        running = repairing || !DaysawaySession.IsSemaphoreFree(folder, slot, 1);
    } catch (const db::EngineError &) {
        return false; // the opening meets the lock file's trouble itself
    }
    if (!running)
        return false;
    DoReleaseSplash();
    Message(QStringLiteral("Daysaway access error"), repairing ? RepairInProgress : ExclusiveOperationInProgress, mtInformation);
    StopStartup();
    return true;
}

namespace {

// From the notice of a repair to its end, copies that start are told a repair is under way: the repair
// holds the exclusive-operation semaphore and a semaphore of its own beside it.
void MarkRepairInProgress(TDaysawayDataMod &dm)
{
    const QString folder = dm.DaysawayDB.Directory();
    const int slot = db::TableLockSlot(dm.tblReasons.TableName());
    db::Session &session = dm.DaysawaySession;
    TImmediateLocks immediate(dm);
    try {
        for (const int n : {1, RepairSemaphore})
            if (!session.HoldsSemaphore(folder, slot, n))
                session.LockSemaphore(folder, slot, n);
    } catch (const db::EngineError &) {
        // Without the lock file the repair's own holds still keep other copies off the file.
    }
}

void UnmarkRepairInProgress(TDaysawayDataMod &dm)
{
    const QString folder = dm.DaysawayDB.Directory();
    const int slot = db::TableLockSlot(dm.tblReasons.TableName());
    db::Session &session = dm.DaysawaySession;
    try {
        for (const int n : {RepairSemaphore, 1})
            if (session.HoldsSemaphore(folder, slot, n))
                session.UnlockSemaphore(folder, slot, n);
    } catch (const db::EngineError &) {
    }
}

// Tells the user, once, of a repair whose copy was ended before it could (and of the one just made).
void AnnounceRepair(TDaysawayDataMod &dm)
{
    QString note;
    try {
        note = db::FileRepair::PendingNote(dm.DaysawayDB);
    } catch (const db::EngineError &) {
        return;
    }
    if (note.isEmpty())
        return;
    ResetCursor();
    Message(QStringLiteral("Repair succeeded"), note, mtInformation);
    try {
        db::FileRepair::ClearNote(dm.DaysawayDB);
    } catch (const db::EngineError &) {
        // A file that cannot be written now tells it again at the next start.
    }
}

} // namespace

void TDaysawayDataMod::DataModuleCreate()
{
    FlushSuspended = false;
    QString folder = WithSeparator(GetDataFolder());

    // The engine's private folder.
    const QString systemTemp = TempFolder();
    QString privateDir = ReadPreference(FoldersKey, QStringLiteral("TempDataDir"));
    if (privateDir.isEmpty())
        privateDir = systemTemp;
    if (privateDir.isEmpty())
        privateDir = WithoutLastChar(folder);
    if (!QDir().mkpath(privateDir)) {
        ResetCursor();
        DoReleaseSplash();
        Message(QStringLiteral("Temp data folder error"),
                QStringLiteral("Unable to create the Daysaway Temporary data folder ") + Native(privateDir)
                    + QStringLiteral(".  Please create this folder") + QStringLiteral(" and run Daysaway again."),
                mtWarning);
        StopStartup();
        return;
    }
    DaysawaySession.SetPrivateDir(privateDir);
    try {
        DaysawaySession.Open();
    } catch (const db::EngineError &error) {
        DoReleaseSplash();
        ShowAccessError(folder, error.Message());
        StopStartup();
        return;
    }
    CreateMode = false;

    // An import, backup or restore holds the data file longer than any wait for it.
    if (RefusedForExclusiveOperation(folder))
        return;
    if (!LocateDataFiles(folder)) {
        DoReleaseSplash();
        StopStartup();
        return;
    }
    if (!OpenTables(folder))
        return;
    AnnounceRepair(*this);

    if (Options.PrepareQueries)
        PrepareFixedQueries();
    ResetCursor();
}

// Steps from the chosen folder to every table open shared. A missing file lets the user choose
// another folder, and the opening then starts again from that folder, so it never goes on with a
// table left closed; it starts again at most once for any one folder. False after a stop (its
// message shown, StartupFailed set).
bool TDaysawayDataMod::OpenTables(QString &folder)
{
    QSet<QString> reopened; // folders the opening started again from after a missing file
    // A new database is made under the hourglass, which stays until the tables are open.
    std::optional<TWaitCursor> creating;
    for (;;) {
        if (CreateMode && !QDir().mkpath(WithoutLastChar(folder))) {
            DoReleaseSplash();
            Message(QStringLiteral("Data folder create error"),
                    QStringLiteral("Unable to create the Daysaway Data folder ") + Native(WithoutLastChar(folder))
                        + QStringLiteral(".  Please create this folder") + QStringLiteral(" and run Daysaway again."),
                    mtWarning);
            StopStartup();
            return false;
        }
        SaveDataFolder(folder);

        const QString systemTemp = TempFolder();
        if (SameFolder(DaysawaySession.PrivateDir(), systemTemp) && (IsLocalFolder ? IsLocalFolder(folder) : true))
            DaysawaySession.SetPrivateDir(folder);

        for (db::Table *table : m_tables)
            table->Close();
        DaysawayDB.SetDirectory(folder);

        try {
            if (CreateMode) {
                creating.emplace();
                std::unique_ptr<TDataProgress> progress =
                    MakeProgress ? MakeProgress() : std::make_unique<TNoDataProgress>();
                DoRepaintSplash();
                progress->Begin(QStringLiteral("Creating Daysaway 2 Database..."), 13);
                try {
                    CreateMissingTables(DaysawayDB, true, progress.get());
                } catch (...) {
                    progress->Finish();
                    throw;
                }
                progress->Finish();
                CreateMode = false;
            } else {
                // Data files of an older engine go to the upgrade first.
                QString version;
                try {
                    version = tblReasons.EngineVersion();
                } catch (const db::EngineError &) {
                    // A missing or damaged file is handled table by table below.
                }
                if (Options.UpgradeDatabase && !version.isEmpty() && version < QLatin1String("4.00") && UpgradeEngine) {
                    if (!UpgradeEngine(*this, folder)) {
                        StartupFailed = true;
                        return false;
                    }
                }
            }
            if (Options.PrepareQueries)
                CreateMemoryTables();
        } catch (const db::EngineError &error) {
            DoReleaseSplash();
            ShowAccessError(folder, error.Message());
            StopStartup();
            return false;
        }

        try {
            DaysawayDB.Disconnect();
            DaysawayDB.SetDirectory(folder);
            DaysawayDB.Connect();
        } catch (const db::EngineError &error) {
            ResetCursor();
            // A damaged or missing file is met again, and answered, table by table; anything else
            // would leave every table closed behind a start-up that looks successful.
            if (!IsCorruption(error) && error.Code() != db::ErrorCode::FileMissing) {
                // An exclusive operation begun since the start was checked holds the file.
                if (error.Code() == db::ErrorCode::Locked && RefusedForExclusiveOperation(folder))
                    return false;
                DoReleaseSplash();
                ShowAccessError(folder, error.Message());
                StopStartup();
                return false;
            }
        }

        TableCount = 0;
        bool alone = false;
        try {
            tblEmps.Open();
        } catch (const db::EngineError &) {
            // Counting needs only the lock file; the table's own trouble is met in the loop below.
        }
        try {
            alone = Options.VerifyTables && CountActiveUsers(1) <= 0;
        } catch (const db::EngineError &) {
            alone = false; // when in doubt, never repair under another copy's feet
        }
        tblEmps.Close();
        // The early check stands for the one below only on this file and only when it would be made;
        // otherwise it would just take the disk from the start.
        db::BackgroundCheck *early = alone && EarlyCheck && SameFolder(EarlyCheck->Folder(), folder) ? EarlyCheck : nullptr;
        if (EarlyCheck && !early)
            EarlyCheck->Cancel();

        bool restart = false;
        for (db::Table *table : m_tables) {
            ++TableCount;
            try {
                if (Options.UpgradeDatabase)
                    UpdateTableStructure(DaysawayDB, table->TableName());
                table->SetExclusive(false);
                table->SetReadOnly(false);
                if (alone) {
                    // The quick check at every start; the full check decides the repair and follows it.
                    // Waiting for the early check inside a write would hold up a check that waits for it.
                    const db::CheckVerdict verdict = early && !DaysawaySession.PhysicalTransactionActive()
                                                         ? early->Verdict(table->TableName())
                                                         : db::CheckVerdict::NotChecked;
                    bool verified = verdict != db::CheckVerdict::Damaged;
                    if (verdict == db::CheckVerdict::NotChecked) {
                        try {
                            verified = db::QuickCheckTable(*table);
                        } catch (const db::EngineError &) {
                        }
                    }
                    if (!verified) {
                        // Repairs may lose rows: the user hears of it before and after.
                        MarkRepairInProgress(*this);
                        Message(QStringLiteral("Data file corruption"),
                                QStringLiteral("At least one of your data files was corrupted.  Attempting to repair your data files."),
                                mtWarning);
                        return RepairTables();
                    }
                }
                table->Open();
                if (table->OpenedReadOnly()) {
                    ResetCursor();
                    DoReleaseSplash();
                    Message(QStringLiteral("Data file access error"),
                            QStringLiteral("You do not have the proper access to the Daysaway data files located in ")
                                + Native(WithoutLastChar(folder)) + QStringLiteral(".  You need a")
                                + QStringLiteral(" minimum of Modify, Read, and Write access to this")
                                + QStringLiteral(" folder.  Please check with your IT department to make")
                                + QStringLiteral(" sure you have the proper privileges.") + CR + CR
                                + QStringLiteral("Daysaway will now close."),
                            mtWarning);
                    StopStartup();
                    return false;
                }
            } catch (const db::EngineError &error) {
                if (IsCorruption(error)) {
                    // Without the check at the opening, the repair's own exclusive holds find any
                    // other copy that has the tables open.
                    if (!alone && Options.VerifyTables) {
                        // Rebuilding a file that another copy has open would pull it from under it.
                        ShowUnableToRepair();
                        StopStartup();
                        return false;
                    }
                    MarkRepairInProgress(*this);
                    Message(QStringLiteral("Data file corruption"),
                            QStringLiteral("At least one of your data files was corrupted.  Attempting to repair your data files."),
                            mtWarning);
                    return RepairTables();
                }
                if (error.Code() == db::ErrorCode::FileMissing) {
                    // The files of a folder that was already opened again once are there (the
                    // check found them) and still cannot be opened: asking once more would only go
                    // round for ever.
                    if (reopened.contains(FolderKey(folder))) {
                        DoReleaseSplash();
                        ShowAccessError(folder, error.Message());
                        StopStartup();
                        return false;
                    }
                    reopened.insert(FolderKey(folder));
                    Message(QStringLiteral("Missing data file"),
                            QStringLiteral("At least one of your data files is missing from the selected folder."),
                            mtInformation);
                    CreateMode = false;
                    if (!LocateDataFiles(folder)) {
                        DoReleaseSplash();
                        StopStartup();
                        return false;
                    }
                    restart = true;
                    break;
                }
                if (error.Code() == db::ErrorCode::Locked && RefusedForExclusiveOperation(folder))
                    return false;
                DoReleaseSplash();
                ShowAccessError(folder, error.Message());
                StopStartup();
                return false;
            } catch (const std::exception &error) {
                DoReleaseSplash();
                ShowAccessError(folder, QString::fromUtf8(error.what()));
                StopStartup();
                return false;
            }
        }
        if (!restart)
            return true;
    }
}

void TDaysawayDataMod::PrepareFixedQueries()
{
    for (db::Query *query : FixedQueries()) {
        try {
            query->UnPrepare();
            query->Prepare();
        } catch (const db::EngineError &) {
            // A query whose tables are missing is prepared again when it is first run.
        }
    }
}

bool TDaysawayDataMod::RepairTables()
{
    MarkRepairInProgress(*this);
    const auto unmark = qScopeGuard([this] { UnmarkRepairInProgress(*this); });
    // No reader of ours may be left on a file that is about to be rebuilt.
    if (EarlyCheck)
        EarlyCheck->Stop();
    TableCount = 0;
    for (db::Table *table : m_tables) {
        table->Close();
        table->SetReadOnly(false);
        table->SetExclusive(false);
    }
    // No other copy may have a table open while the file is rebuilt: this also finds a copy that has
    // opened the tables and not yet taken its presence slot.
    TableHolds holds;
    try {
        for (db::Table *table : m_tables)
            holds.Take(*table);
    } catch (const db::EngineError &error) {
        holds.Release();
        if (error.Code() == db::ErrorCode::Locked)
            ShowUnableToRepair();
        else
            ShowRepairError(error.Message(), QString());
        StopStartup();
        return false;
    }

    std::unique_ptr<db::FileRepair> pass;
    try {
        pass = std::make_unique<db::FileRepair>(DaysawayDB);
    } catch (const db::EngineError &error) {
        ShowRepairError(error.Message(), QString());
        StopStartup();
        return false;
    }
    // The file is written anew: the tables that pass their check as they are, the others with every row
    // a reader still reaches. It takes the data file's place only once it passes the full check.
    try {
        pass->Rebuild();
        QString failedTable;
        if (!pass->RebuiltFileSound(failedTable)) {
            const QString copy = pass->Abandon();
            if (failedTable.isEmpty())
                ShowRepairError(QStringLiteral("The repaired data file did not pass its integrity check."), copy);
            else
                Message(QStringLiteral("Data file corruption error"),
                        QStringLiteral("The data file - ") + failedTable + QStringLiteral(".DAT - failed during")
                            + QStringLiteral(" data verification.") + CR + CR + RestoreAdvice() + CopyNote(copy),
                        mtError);
            StopStartup();
            return false;
        }
        pass->Finish(QStringLiteral("The data file was successfully repaired but some data may have been lost.  Please verify that all of your information is still present.")
                     + LossNote(pass->Losses()) + CopyNote(pass->CopyPath()));
        holds.Release();
        for (db::Table *table : m_tables) {
            ++TableCount;
            table->Open();
        }
    } catch (const db::EngineError &error) {
        // The copy is named only once the pass has ended: a copy of its own may find no room.
        const QString copy = pass->Abandon();
        ShowRepairError(error.Message(), copy);
        StopStartup();
        return false;
    }
    AnnounceRepair(*this);
    PrepareFixedQueries();
    return true;
}

void TDaysawayDataMod::ShowRepairError(const QString &engineMessage, const QString &copyPath)
{
    Message(QStringLiteral("Data file repair error"),
            QStringLiteral("The repair failed to fix the data file.") + CR + CR + QStringLiteral("Error: ") + engineMessage
                + CR + CR + RestoreAdvice() + CopyNote(copyPath),
            mtError);
}

void TDaysawayDataMod::ShowUnableToRepair()
{
    Message(QStringLiteral("Data file corruption"),
            QStringLiteral("At least one of your data files is corrupted and Daysaway was unable to repair the file.  Please restore your data files (located in ")
                + Native(DaysawayDB.Directory()) + QStringLiteral(") manually from your most")
                + QStringLiteral(" recent backup file and try starting Daysaway again.") + CR + CR
                + QStringLiteral("Daysaway will now close."),
            mtError);
}

void TDaysawayDataMod::CreateMemoryTables()
{
    ::CreateMemoryTables(MemoryDB);
}

void TDaysawayDataMod::SetAccessMode(int mode)
{
    static const char *const modeNames[] = {"Shared ", "Restricted ", "Closed "};
    const QString modeName = QString::fromLatin1(modeNames[qBound(0, mode, 2)]);
    const auto fail = [&](const QString &what, const QString &message) {
        throw EDataBaseAccessError(QStringLiteral("Daysaway was unable to set the necessary ") + modeName
                                   + QStringLiteral("access on the data file ") + what + QStringLiteral(".") + CR + CR
                                   + message);
    };

    try {
        if (!DaysawaySession.IsActive())
            DaysawaySession.Open();
        if (mode != 2 && !DaysawayDB.IsConnected())
            DaysawayDB.Connect();
    } catch (const db::EngineError &error) {
        fail(QString::fromLatin1(db::Database::DataFileName), error.Message());
    }

    if (mode == 1 || mode == 2) {
        for (db::Query *query : FixedQueries()) {
            query->Close();
            query->UnPrepare();
        }
        qryBlank.Close();
        qryBlank.UnPrepare();
    }

    for (db::Table *table : m_tables) {
        try {
            table->Close();
            if (mode == 0 || mode == 1) {
                table->SetExclusive(mode == 1);
                table->Open();
            }
        } catch (const db::EngineError &error) {
            fail(table->TableName(), error.Message());
        }
    }

    if (mode == 2) {
        // Closed access lets go of the data file itself; the in-memory store stays.
        try {
            DaysawayDB.Disconnect();
        } catch (const db::EngineError &error) {
            fail(QString::fromLatin1(db::Database::DataFileName), error.Message());
        }
    }
    if (mode == 0)
        PrepareFixedQueries();
}

void TDaysawayDataMod::DataModuleDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (db::Table *table : m_tables) {
        try {
            table->Close();
        } catch (...) {
        }
    }
    for (db::Query *query : FixedQueries()) {
        query->Close();
        query->UnPrepare();
    }
    qryBlank.Close();
    qryBlank.UnPrepare();
    try {
        DaysawayDB.Disconnect();
    } catch (...) {
    }
    DaysawaySession.Close();
}

// --- presence slots ------------------------------------------------------------------------------------

TImmediateLocks::TImmediateLocks(TDaysawayDataMod &dataMod)
    : m_dataMod(dataMod), m_retryCount(dataMod.DaysawaySession.LockRetryCount()),
      m_waitTime(dataMod.DaysawaySession.LockWaitTime())
{
    m_dataMod.DaysawaySession.SetLockRetryCount(0);
    m_dataMod.DaysawaySession.SetLockWaitTime(0);
}

TImmediateLocks::~TImmediateLocks()
{
    Restore();
}

void TImmediateLocks::Restore()
{
    if (m_restored)
        return;
    m_restored = true;
    m_dataMod.DaysawaySession.SetLockRetryCount(m_retryCount);
    m_dataMod.DaysawaySession.SetLockWaitTime(m_waitTime);
}

int TDaysawayDataMod::CountActiveUsers(int upTo)
{
    TImmediateLocks immediate(*this);
    if (DaysawayDB.Directory().isEmpty())
        throw db::EngineError(db::ErrorCode::Misuse, QStringLiteral("No data folder for the presence slots."));
    return CountHeldSlots(DaysawaySession, DaysawayDB.Directory(), upTo);
}
