#include "maintenance/Maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/CreateTables.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/data/UserSlots.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Meta.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/db/TableHolds.h"
#include "platform/db/TransactionGuard.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"
#include "platform/zip/ZipArchive.h"
#include "plugins/common/FileWrites.h"

namespace {

const QString CR = QStringLiteral("\r");
const QString DataFileName = QString::fromLatin1(db::Database::DataFileName);

void Message(const QString &title, const QString &text, TMsgDlgType type)
{
    AppMessageDlg(title, text, type, mbOK, 0);
}

QString DataFolderOf(TDaysawayDataMod &dataMod)
{
    return QDir::cleanPath(dataMod.DaysawayDB.Directory());
}

zipfile::ProgressFn BarProgress(const TMaintenanceDisplay &display)
{
    if (!display.Bar)
        return {};
    return [display](qint64 done, qint64 total) { display.Bar(ZipBarPosition(done, total)); };
}

// A fresh name beside the target that no other file holds: "." + the archive's name + ".partial", with a
// number after it when that is taken. The archive layer writes it through a temporary file of its own,
// the same name followed by "." and six letters or digits.
QString PartialName(const QString &target)
{
    const QFileInfo info(target);
    for (int n = 0;; ++n) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".partial")
                             + (n ? QString::number(n) : QString());
        if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
            return name;
    }
}

// The names PartialName and the archive layer give the unfinished archives of the archive names that
// `archiveName` matches (a regular expression).
QRegularExpression PartialNames(const QString &archiveName)
{
    return QRegularExpression(QStringLiteral("^\\.") + archiveName + QStringLiteral("\\.partial\\d*(\\.[A-Za-z0-9]{6})?$"));
}

// The staging folder of a restore: inside the data folder, so that the swap is one rename on one file
// system.
const QString StagingTemplate = QStringLiteral("/.restore-XXXXXX");
const QRegularExpression StagingNames(QStringLiteral("^\\.restore-[A-Za-z0-9]{6}$"));

// Removes the plain files of the folder whose names match `files`, and its folders whose names match
// `folders` (when given) with what they hold; a link of such a name is not one of ours and stays.
void RemoveMatching(const QString &folder, const QRegularExpression &files, const QRegularExpression *folders = nullptr)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        if (entry.isDir() && folders && folders->match(entry.fileName()).hasMatch())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else if (entry.isFile() && files.match(entry.fileName()).hasMatch())
            QFile::remove(entry.absoluteFilePath());
    }
}

// What a backup or restore of this program that was killed leaves in the data folder: staging folders,
// and the unfinished archives of the upgrade's automatic backups. Only under the exclusive-operation
// lock, so that none of them is another copy's work in progress.
void ClearDataFolderLeftovers(const QString &folder)
{
    RemoveMatching(folder, PartialNames(QStringLiteral("Daysaway2DBBackup\\d*\\.zip")), &StagingNames);
}

// The unfinished archives a killed backup left beside the archive it was writing, and the folders its
// test of the data file was extracted into there.
void ClearArchiveLeftovers(const QString &archivePath)
{
    const QFileInfo info(archivePath);
    const QRegularExpression names = PartialNames(QRegularExpression::escape(info.fileName()));
    RemoveMatching(info.absolutePath(), names, &names);
}

// The archive a backup of this user is writing, kept in the user's settings while it runs: a killed
// backup leaves its unfinished archive beside the archive, which may be in any folder, and the next start
// or backup finds it there by this name. Settings that cannot be written keep nothing.
const QString StateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");
const QString BackupUnderWayName = QStringLiteral("BackupUnderWay");

void RememberBackupUnderWay(const QString &archivePath)
{
    try {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        if (!registry.OpenKey(StateKey, !archivePath.isEmpty()))
            return;
        if (archivePath.isEmpty())
            registry.DeleteValue(BackupUnderWayName);
        else
            registry.WriteString(BackupUnderWayName, archivePath);
    } catch (const ERegistryException &) {
    }
}

// Clears what a killed backup of this user left beside its archive. Only under the exclusive-operation
// lock, so that no backup is writing there.
void ClearKilledBackupLeftovers()
{
    QString archivePath;
    try {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        if (registry.OpenKeyReadOnly(StateKey))
            archivePath = registry.ReadString(BackupUnderWayName);
    } catch (const ERegistryException &) {
        return;
    }
    if (archivePath.isEmpty())
        return;
    ClearArchiveLeftovers(archivePath);
    RememberBackupUnderWay(QString());
}

// The first bytes of a data file: the engine's header, with a page size the engine can have (1 stands
// for 65536).
zipfile::HeadCheck DataFileHead()
{
    return {100, [](const QByteArray &head) {
                static const QByteArray magic("SQLite format 3\0", 16);
                if (head.size() < 100 || !head.startsWith(magic))
                    return false;
                const int pageSize = (uchar(head[16]) << 8) | uchar(head[17]);
                return pageSize == 1 || (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0);
            },
            QStringLiteral("a Daysaway data file")};
}

// Holds every table of the data module exclusively, the test the import's exclusive opens make: it is
// refused while another copy has any table open, also a copy that has not yet taken its presence slot.
// False after the refusal was shown (othersMessage, under the title of the exclusive-operation refusals).
bool HoldEveryTable(TDaysawayDataMod &dataMod, db::TableHolds &holds, const QString &othersMessage,
                    const std::function<void()> &beforeMessage = {})
{
    try {
        for (db::Table *table : dataMod.Tables())
            holds.Take(*table);
        return true;
    } catch (const db::EngineError &error) {
        holds.Release();
        if (error.Code() != db::ErrorCode::Locked)
            throw;
        if (beforeMessage)
            beforeMessage();
        Message(ExclusiveAccessError, othersMessage, mtInformation);
        return false;
    }
}

// What the staging check found in an extracted data file.
struct TStagedCheck {
    QStringList MissingTables;
    bool Damaged = false;
    QString EngineVersion;
};

TStagedCheck CheckStagedFile(const QString &folder)
{
    TStagedCheck check;
    db::Session session(QStringLiteral("RestoreCheck"));
    session.SetPrivateDir(folder);
    session.Open();
    {
        db::Database database(session, QStringLiteral("Staged"));
        database.SetDirectory(folder);
        try {
            database.Connect(false);
            for (const QString &name : DaysawayTableNames()) {
                db::Table table(database, name);
                if (!table.Exists())
                    check.MissingTables << name.toUpper();
                else if (!table.VerifyTable())
                    check.Damaged = true;
            }
            if (check.MissingTables.isEmpty())
                check.EngineVersion = db::Table(database, QStringLiteral("Reason")).EngineVersion();
        } catch (const db::EngineError &error) {
            if (!db::IsCorruptionCode(error.Code()))
                throw;
            check.Damaged = true;
        }
        database.Disconnect();
    }
    session.Close();
    return check;
}

// Puts the staged data file in place of the data folder's one. A rollback journal left beside the old
// file belongs to it and would be played into the new one, so it goes aside first and comes back only
// when the swap fails.
void SwapInDataFile(const QString &staged, const QString &folder, const QString &stagingFolder)
{
    const QString target = folder + QLatin1Char('/') + DataFileName;
    const QString journal = target + QStringLiteral("-journal");
    const QString journalAside = stagingFolder + QStringLiteral("/old-journal");
    const bool movedJournal = QFileInfo::exists(journal) && zipfile::ReplaceFile(journal, journalAside);
    QString reason;
    if (!zipfile::ReplaceFile(staged, target, &reason)) {
        if (movedJournal)
            zipfile::ReplaceFile(journalAside, journal);
        throw zipfile::ZipError(0, QStringLiteral("Unable to replace ") + QDir::toNativeSeparators(target)
                                       + QStringLiteral(": ") + reason);
    }
}

// A refusal already shown to the user.
struct TRefused {};

// Extracts the archive's data file entry into the staging folder (as DataFileName) and checks it there.
TStagedCheck ExtractAndCheck(const QString &archivePath, const QString &entryName, const QString &stagingFolder,
                             const TMaintenanceDisplay &display)
{
    zipfile::ExtractEntry(archivePath, entryName, stagingFolder + QLatin1Char('/') + DataFileName, BarProgress(display),
                          DataFileHead());
    return CheckStagedFile(stagingFolder);
}

// Whether there is room in the folder for a file of `size` bytes (a folder whose room cannot be told
// is tried: the extraction meets its trouble and names it).
bool RoomFor(const QString &folder, qint64 size)
{
    const QStorageInfo storage(folder);
    return !storage.isValid() || storage.bytesAvailable() < 0 || storage.bytesAvailable() >= size;
}

// Whether the data file in a new archive opens and passes the check a restore makes of it. It is
// checked where the archive was written, else in the temporary folder, wherever there is room for
// it: the data folder's own disk need not hold a second copy of the data file.
bool ArchivedDataFileSound(const QString &archivePath, const TMaintenanceDisplay &display)
{
    qint64 size = 0;
    for (const zipfile::Entry &entry : zipfile::ListEntries(archivePath))
        if (entry.Name == DataFileName)
            size = entry.Size;
    const QString besideArchive = QFileInfo(archivePath).absolutePath();
    const QString temporary = QDir::cleanPath(TempFolder());
    std::optional<QTemporaryDir> staging;
    if (RoomFor(besideArchive, size))
        staging.emplace(archivePath + QStringLiteral(".XXXXXX")); // named as the archive's leftovers are
    else if (RoomFor(temporary, size))
        staging.emplace(temporary + QStringLiteral("/Daysaway2-check-XXXXXX"));
    else
        throw zipfile::ZipError(0,
                                QStringLiteral("Not enough free space to test the data file in the backup file: it needs ")
                                    + QString::number(size) + QStringLiteral(" bytes free in ")
                                    + QDir::toNativeSeparators(besideArchive)
                                    + QStringLiteral(" (where the backup file is written) or in the temporary folder ")
                                    + QDir::toNativeSeparators(temporary));
    if (!staging->isValid())
        throw zipfile::ZipError(0, staging->errorString());
    const TStagedCheck check = ExtractAndCheck(archivePath, DataFileName, staging->path(), display);
    return check.MissingTables.isEmpty() && !check.Damaged;
}

// Upgrades a restored data file of an older engine version where it was staged, before it takes the
// data file's place: the data module works on the staging folder meanwhile (every table closed and
// held), so an upgrade that stops leaves the data folder as it was before the restore. Without an
// upgrade run the file goes in as it is. True when the file may take the data file's place.
bool UpgradeStaged(TDaysawayDataMod &dataMod, const QString &stagingFolder, const QString &archivePath,
                   const std::function<bool(const QString &)> &upgrade)
{
    Message(QStringLiteral("Outdated data files"),
            QStringLiteral("The Daysaway data files you restored are from an older version of Daysaway and need to "
                           "be upgraded.  Daysaway will now upgrade your restored files."),
            mtInformation);
    if (!upgrade)
        return true;
    db::Database &database = dataMod.DaysawayDB;
    const QString folder = database.Directory();
    database.Disconnect();
    database.SetDirectory(stagingFolder);
    bool upgraded = false;
    try {
        database.Connect(false);
        upgraded = upgrade(archivePath);
    } catch (...) {
        database.SetDirectory(folder);
        throw;
    }
    database.SetDirectory(folder); // lets go of the staged file
    return upgraded;
}

// "The following error occurred <doing> your Daysaway Database: <code>: <text>" under the title.
void ShowOperationError(const QString &title, const QString &doing, int code, const QString &text)
{
    Message(title,
            QStringLiteral("The following error occurred ") + doing + QStringLiteral(" your ") + QStringLiteral("Daysaway")
                + QStringLiteral(" Database: ") + CR + CR + QString::number(code) + QStringLiteral(": ") + text + CR + CR
                + QStringLiteral("Please try again."),
            mtWarning);
}

void ShowBackupError(int code, const QString &text)
{
    ShowOperationError(QStringLiteral("Backup failed"), QStringLiteral("backing up"), code, text);
}

void ShowRestoreError(int code, const QString &text)
{
    ShowOperationError(QStringLiteral("Database restore error"), QStringLiteral("restoring"), code, text);
}

} // namespace

int ZipBarPosition(qint64 bytesDone, qint64 batchTotal)
{
    if (batchTotal <= 0)
        return 1;
    const qint64 done = qBound<qint64>(0, bytesDone, batchTotal);
    // done <= total, so done * 10000 stays far below 2^63 for any file a disk can hold.
    return int(1 + done * 10000 / batchTotal);
}

QString UpgradeBackupName(const QString &dataFolder)
{
    const QString folder = QDir::cleanPath(dataFolder) + QLatin1Char('/');
    const QString first = folder + QStringLiteral("Daysaway2DBBackup.zip");
    if (!QFileInfo::exists(first))
        return first;
    for (int n = 1;; ++n) {
        const QString name = folder + QStringLiteral("Daysaway2DBBackup") + QString::number(n) + QStringLiteral(".zip");
        if (!QFileInfo::exists(name))
            return name;
    }
}

bool NeedsEngineUpgrade(const QString &engineVersion)
{
    return !engineVersion.isEmpty() && engineVersion < QLatin1String("4.00");
}

bool IsNewerEngineVersion(const QString &engineVersion)
{
    if (engineVersion.isEmpty())
        return false;
    bool number = false;
    const double version = engineVersion.toDouble(&number);
    return !number || version > QString::fromLatin1(db::CurrentEngineVersion).toDouble();
}

QString BackupRefused()
{
    return QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to backup the "
                          "database.  Please try again later.");
}

QString RestoreRefused()
{
    return QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to restore "
                          "the database. Please try again later.");
}

bool BackupDatabase(TDaysawayDataMod &dataMod, const QString &archivePath, bool keepClosed,
                    const TMaintenanceDisplay &display)
{
    bool ok = false;
    const QString folder = DataFolderOf(dataMod);
    ClearKilledBackupLeftovers();
    ClearArchiveLeftovers(archivePath);
    ClearDataFolderLeftovers(folder);
    const QString partial = PartialName(archivePath);
    RememberBackupUnderWay(archivePath);
    // The "Please wait..." window stays on top: it goes before any outcome is told.
    const auto finished = [&display] {
        if (display.Finished)
            display.Finished();
    };
    db::TableHolds holds;
    // After the success message, the hourglass again while the tables are let go.
    std::optional<TWaitCursor> releasing;
    try {
        dataMod.SetAccessMode(2);
        if (HoldEveryTable(dataMod, holds, BackupRefused(), finished)) {
            zipfile::CreateArchive(partial, {folder + QLatin1Char('/') + DataFileName}, BarProgress(display));
            if (display.SecondStep)
                display.SecondStep();
            zipfile::TestResult test = zipfile::TestArchive(partial, BarProgress(display));
            // Good checksums only say the archive holds what was read: the data file in it must also open
            // and pass the engine's check, as a restore will ask of it.
            if (test.Entries > 0 && test.Entries == test.Good && !ArchivedDataFileSound(partial, display))
                --test.Good;
            if (test.Entries > 0 && test.Entries == test.Good) {
                QString reason;
                if (!zipfile::ReplaceFile(partial, archivePath, &reason))
                    throw zipfile::ZipError(0, QStringLiteral("Unable to write ") + QDir::toNativeSeparators(archivePath)
                                                   + QStringLiteral(": ") + reason);
                ok = true;
                finished();
                Message(QStringLiteral("Backup successful"),
                        QStringLiteral("The Backup archive has been tested and is OK.\r\rYour ") + QStringLiteral("Daysaway")
                            + QStringLiteral(" database has been backed up") + QStringLiteral(" successfully."),
                        mtInformation);
                releasing.emplace();
            } else {
                finished();
                Message(QStringLiteral("Backup failed"),
                        QStringLiteral("ERROR: ") + QString::number(test.Entries - test.Good) + QStringLiteral(" files")
                            + QStringLiteral(" in your backup file tested as bad, or were skipped!") + CR + CR
                            + QStringLiteral("Please try your ") + QStringLiteral("Daysaway")
                            + QStringLiteral(" Database backup again."),
                        mtWarning);
            }
        }
    } catch (const zipfile::ZipError &error) {
        finished();
        ShowBackupError(error.Code(), error.Message());
    } catch (const db::EngineError &error) {
        finished();
        ShowBackupError(error.Code(), error.Message());
    } catch (const EDataBaseAccessError &error) {
        finished();
        Message(QStringLiteral("Backup failed"), error.Message(), mtWarning);
    }
    if (!ok)
        QFile::remove(partial);
    RememberBackupUnderWay(QString());
    holds.Release();
    if (!keepClosed) {
        try {
            dataMod.SetAccessMode(0);
        } catch (const EDataBaseAccessError &error) {
            finished();
            Message(QStringLiteral("Backup failed"), error.Message(), mtWarning);
        }
    }
    return ok;
}

bool RestoreDatabase(TDaysawayDataMod &dataMod, const QString &archivePath,
                     const std::function<bool(const QString &)> &upgrade, const TMaintenanceDisplay &display)
{
    bool restored = false;
    bool foreign = false; // not an archive of ours: refused whole
    QStringList missing;
    const QString folder = DataFolderOf(dataMod);
    db::TableHolds holds;
    try {
        dataMod.SetAccessMode(2);
        ClearDataFolderLeftovers(folder);
        if (!HoldEveryTable(dataMod, holds, RestoreRefused()))
            throw TRefused();
        QString dataEntry;
        for (const zipfile::Entry &entry : zipfile::ListEntries(archivePath)) {
            if (!zipfile::IsBareFileEntry(entry)) {
                foreign = true;
            } else if (entry.Name.compare(DataFileName, Qt::CaseInsensitive) == 0) {
                if (!dataEntry.isEmpty())
                    foreign = true; // two candidates: which one is meant cannot be told
                dataEntry = entry.Name;
            }
        }
        if (!foreign && dataEntry.isEmpty())
            missing << DataFileName.toUpper();
        if (!foreign && missing.isEmpty()) {
            const zipfile::TestResult test = zipfile::TestArchive(archivePath, BarProgress(display));
            if (test.Entries == test.Good) {
                if (display.SecondStep)
                    display.SecondStep();
                QTemporaryDir staging(folder + StagingTemplate);
                if (!staging.isValid())
                    throw zipfile::ZipError(0, staging.errorString());
                const QString staged = staging.path() + QLatin1Char('/') + DataFileName;
                const TStagedCheck check = ExtractAndCheck(archivePath, dataEntry, staging.path(), display);
                if (!check.MissingTables.isEmpty()) {
                    missing = check.MissingTables;
                } else if (check.Damaged) {
                    ShowRestoreError(int(db::ErrorCode::Corrupt),
                                     QStringLiteral("The data file in the backup file failed its integrity check."));
                } else if (IsNewerEngineVersion(check.EngineVersion)) {
                    Message(QStringLiteral("Database restore error"),
                            QStringLiteral("The data files in your backup file are of data version ") + check.EngineVersion
                                + QStringLiteral(", newer than this version of Daysaway can use (data version ")
                                + QLatin1String(db::CurrentEngineVersion)
                                + QStringLiteral(").  Your current Daysaway data was not changed.") + CR + CR
                                + QStringLiteral("Please restore this backup file with a newer version of Daysaway, or "
                                                 "select another backup file."),
                            mtWarning);
                } else if (!NeedsEngineUpgrade(check.EngineVersion) || UpgradeStaged(dataMod, staging.path(), archivePath, upgrade)) {
                    SwapInDataFile(staged, folder, staging.path());
                    restored = true;
                }
            } else {
                Message(QStringLiteral("Database restore error"),
                        QStringLiteral("ERROR: ") + QString::number(test.Entries - test.Good) + QStringLiteral(" files")
                            + QStringLiteral(" in your Database Backup file tested as bad!") + CR + CR
                            + QStringLiteral("Please select another Database backup file and ")
                            + QStringLiteral(" try again."),
                        mtWarning);
            }
        }
    } catch (const TRefused &) {
        // Shown where it was found.
    } catch (const zipfile::ZipError &error) {
        ShowRestoreError(error.Code(), error.Message());
    } catch (const db::EngineError &error) {
        ShowRestoreError(error.Code(), error.Message());
    } catch (const EDataBaseAccessError &error) {
        Message(QStringLiteral("Database restore error"), error.Message(), mtWarning);
    }

    holds.Release();
    try {
        dataMod.SetAccessMode(0);
    } catch (const EDataBaseAccessError &error) {
        Message(QStringLiteral("Database restore error"), error.Message(), mtWarning);
    }

    const QString list = missing.join(QStringLiteral(", "));
    if (foreign || list.size() > 60) {
        Message(QStringLiteral("Invalid backup file"),
                QStringLiteral("The backup file you selected does not appear to be a ") + QStringLiteral("Daysaway")
                    + QStringLiteral(" Database Backup file.  Please select another")
                    + QStringLiteral(" backup file and try again."),
                mtInformation);
    } else if (!missing.isEmpty()) {
        Message(QStringLiteral("Invalid backup file"),
                QStringLiteral("The following database files are missing from your database backup file:\r\r") + list
                    + CR + CR + QStringLiteral("Please select another backup file and try again."),
                mtInformation);
    } else if (restored) {
        // The deleted rows of this run belong to the data that was just replaced.
        if (TDeletedDataMod *store = TDeletedDataMod::ForDataModule(&dataMod))
            store->EmptyAll();
    }
    return restored;
}

bool RunUpgradeAlone(TDaysawayDataMod &dataMod, const std::function<bool()> &upgrade)
{
    bool done = false;
    RunExclusive(dataMod, ExclusiveOperationInProgress, ExclusiveOperationInProgress, [&] {
        db::TableHolds holds;
        if (!HoldEveryTable(dataMod, holds, ExclusiveOperationInProgress))
            return;
        ClearDataFolderLeftovers(DataFolderOf(dataMod));
        // Another copy may have upgraded the file between this copy's first look and the lock.
        done = !NeedsEngineUpgrade(dataMod.tblReasons.EngineVersion()) || upgrade();
    });
    return done;
}

void ClearLeftoversWhenAlone(TDaysawayDataMod &dataMod)
{
    TImmediateLocks immediate(dataMod);
    if (!dataMod.tblReasons.LockSemaphore(1))
        return;
    // With the lock, no backup, restore or upgrade runs anywhere: what their names are found on is left over.
    ClearKilledBackupLeftovers();
    if (CountActiveUsers(dataMod) <= 1)
        ClearDataFolderLeftovers(DataFolderOf(dataMod));
    dataMod.tblReasons.UnlockSemaphore(1);
}

bool UpgradeDatabaseTables(TDaysawayDataMod &dataMod, QStringList *log, const TMaintenanceDisplay &display,
                           QString *failure)
{
    const TWaitCursor wait;
    QString table;
    try {
        if (!dataMod.DaysawayDB.IsConnected())
            dataMod.DaysawayDB.Connect();
        // Every table's rebuild joins this one transaction, so a stop leaves no table half upgraded.
        db::TransactionGuard transaction({&dataMod.DaysawayDB});
        for (db::Table *each : dataMod.Tables()) {
            table = each->TableName();
            if (display.Bar)
                display.Bar(0);
            if (display.UpgradeStep)
                display.UpgradeStep(QStringLiteral(" Upgrading table ") + table + QStringLiteral(" - ")
                                    + QStringLiteral("Restructuring"));
            each->SetReadOnly(false);
            const TTableSchema schema = TableSchema(table);
            each->Close();
            each->AlterTable(schema.Fields, schema.Indexes);
            if (log)
                *log << QStringLiteral("Table ") + table + QStringLiteral(" upgraded") + QStringLiteral("...");
            if (display.Bar)
                display.Bar(100);
        }
        table.clear();
        db::Query stamp(dataMod.DaysawayDB);
        // Qualified: the in-memory databases keep an engine table of their own.
        stamp.AddLine(QStringLiteral("UPDATE ") + dataMod.DaysawayDB.QuotedSchema() + QLatin1Char('.')
                      + QLatin1String(db::MetaTableName)
                      + QStringLiteral(" SET Value = :Version WHERE Kind = 'engine' AND Name = 'Version'"));
        stamp.SetParam(QStringLiteral("Version"), QString::fromLatin1(db::CurrentEngineVersion));
        stamp.ExecSQL();
        transaction.Commit();
        if (log)
            *log << QStringLiteral("Engine version set to ") + QLatin1String(db::CurrentEngineVersion) + QStringLiteral("...");
    } catch (const db::EngineError &error) {
        if (log)
            *log << (table.isEmpty() ? QStringLiteral("Engine version") : QStringLiteral("Table ") + table)
                        + QStringLiteral(": ") + error.Message() + QStringLiteral("...");
        if (failure)
            *failure = table.isEmpty() ? error.Message() : QStringLiteral("table ") + table + QStringLiteral(": ") + error.Message();
        return false;
    }
    return true;
}

QString SaveUpgradeLog(const QString &folder, const QStringList &lines)
{
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/DaysawayUpgrade.log");
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    QSaveFile file(path);
    // Unbuffered and whole: a write that fails must fail in the write, not in a flush whose error the
    // commit would lose, nor as a short count the commit would keep.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Unbuffered) || !ei::WriteWhole(file, text.toUtf8()))
        return QString();
    return file.commit() ? path : QString();
}
