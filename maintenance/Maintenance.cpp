#include "maintenance/Maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/CreateTables.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Meta.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/zip/ZipArchive.h"

namespace {

const QString CR = QStringLiteral("\r");
const QString DataFileName = QString::fromLatin1(db::Database::DataFileName);

void Message(const QString &title, const QString &text, TMsgDlgType type)
{
    ResetCursor();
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

// A fresh name beside the target that no other file holds.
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

void ShowRestoreError(int code, const QString &text)
{
    Message(QStringLiteral("Database restore error"),
            QStringLiteral("The following error occurred restoring your ") + QStringLiteral("Daysaway")
                + QStringLiteral(" Database: ") + CR + CR + QString::number(code) + QStringLiteral(": ") + text + CR + CR
                + QStringLiteral("Please try again."),
            mtWarning);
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

bool BackupDatabase(TDaysawayDataMod &dataMod, const QString &archivePath, bool keepClosed,
                    const TMaintenanceDisplay &display)
{
    bool ok = false;
    const QString folder = DataFolderOf(dataMod);
    const QString partial = PartialName(archivePath);
    const auto tell = [&display](const QString &title, const QString &text, TMsgDlgType type) {
        if (display.Finished)
            display.Finished();
        Message(title, text, type);
    };
    try {
        dataMod.SetAccessMode(2);
        zipfile::CreateArchive(partial, {folder + QLatin1Char('/') + DataFileName}, BarProgress(display));
        if (display.SecondStep)
            display.SecondStep();
        const zipfile::TestResult test = zipfile::TestArchive(partial, BarProgress(display));
        if (test.Entries > 0 && test.Entries == test.Good) {
            QString reason;
            if (!zipfile::ReplaceFile(partial, archivePath, &reason))
                throw zipfile::ZipError(0, QStringLiteral("Unable to write ") + QDir::toNativeSeparators(archivePath)
                                               + QStringLiteral(": ") + reason);
            ok = true;
            tell(QStringLiteral("Backup successful"),
                 QStringLiteral("The Backup archive has been tested and is OK.\r\rYour ") + QStringLiteral("Daysaway")
                     + QStringLiteral(" database has been backed up") + QStringLiteral(" successfully."),
                 mtInformation);
            SetHourglass();
        } else {
            tell(QStringLiteral("Backup failed"),
                 QStringLiteral("ERROR: ") + QString::number(test.Entries - test.Good) + QStringLiteral(" files")
                     + QStringLiteral(" in your backup file tested as bad, or were skipped!") + CR + CR
                     + QStringLiteral("Please try your ") + QStringLiteral("Daysaway")
                     + QStringLiteral(" Database backup again."),
                 mtWarning);
        }
    } catch (const zipfile::ZipError &error) {
        tell(QStringLiteral("Backup failed"),
             QStringLiteral("The following error occurred backing up your ") + QStringLiteral("Daysaway")
                 + QStringLiteral(" Database: ") + CR + CR + QString::number(error.Code()) + QStringLiteral(": ")
                 + error.Message() + CR + CR + QStringLiteral("Please try again."),
             mtWarning);
    } catch (const EDataBaseAccessError &error) {
        tell(QStringLiteral("Backup failed"), error.Message(), mtWarning);
    }
    if (!ok)
        QFile::remove(partial);
    if (!keepClosed) {
        try {
            dataMod.SetAccessMode(0);
        } catch (const EDataBaseAccessError &error) {
            tell(QStringLiteral("Backup failed"), error.Message(), mtWarning);
        }
    }
    return ok;
}

bool RestoreDatabase(TDaysawayDataMod &dataMod, const QString &archivePath,
                     const std::function<void(const QString &)> &upgrade, const TMaintenanceDisplay &display)
{
    bool restored = false;
    bool foreign = false; // not an archive of ours: refused whole
    QStringList missing;
    QString restoredVersion;
    const QString folder = DataFolderOf(dataMod);
    try {
        dataMod.SetAccessMode(2);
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
                QTemporaryDir staging(folder + QStringLiteral("/.restore-XXXXXX"));
                if (!staging.isValid())
                    throw zipfile::ZipError(0, staging.errorString());
                const QString staged = staging.path() + QLatin1Char('/') + DataFileName;
                zipfile::ExtractEntry(archivePath, dataEntry, staged, BarProgress(display));
                const TStagedCheck check = CheckStagedFile(staging.path());
                if (!check.MissingTables.isEmpty()) {
                    missing = check.MissingTables;
                } else if (check.Damaged) {
                    ShowRestoreError(int(db::ErrorCode::Corrupt),
                                     QStringLiteral("The data file in the backup file failed its integrity check."));
                } else {
                    SwapInDataFile(staged, folder, staging.path());
                    restored = true;
                    restoredVersion = check.EngineVersion;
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
    } catch (const zipfile::ZipError &error) {
        ShowRestoreError(error.Code(), error.Message());
    } catch (const db::EngineError &error) {
        ShowRestoreError(error.Code(), error.Message());
    } catch (const EDataBaseAccessError &error) {
        Message(QStringLiteral("Database restore error"), error.Message(), mtWarning);
    }

    if (restored && NeedsEngineUpgrade(restoredVersion)) {
        Message(QStringLiteral("Outdated data files"),
                QStringLiteral("The Daysaway data files you restored are from an older version of Daysaway and need to "
                               "be upgraded.  Daysaway will now upgrade your restored files."),
                mtInformation);
        if (upgrade)
            upgrade(archivePath);
    }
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

bool UpgradeDatabaseTables(TDaysawayDataMod &dataMod, QStringList *log, const TMaintenanceDisplay &display)
{
    bool allDone = true;
    for (db::Table *table : dataMod.Tables()) {
        const QString name = table->TableName();
        if (display.Bar)
            display.Bar(0);
        if (display.UpgradeStep)
            display.UpgradeStep(QStringLiteral(" Upgrading table ") + name + QStringLiteral(" - ")
                                + QStringLiteral("Restructuring"));
        table->SetReadOnly(false);
        try {
            const TTableSchema schema = TableSchema(name);
            table->Close();
            table->AlterTable(schema.Fields, schema.Indexes);
            if (log)
                *log << QStringLiteral("Table ") + name + QStringLiteral(" upgraded") + QStringLiteral("...");
        } catch (const db::EngineError &error) {
            allDone = false;
            if (log)
                *log << QStringLiteral("Table ") + name + QStringLiteral(": ") + error.Message() + QStringLiteral("...");
            if (error.Code() != int(db::ErrorCode::Corrupt))
                ShowMessage(error.Message());
        }
        if (display.Bar)
            display.Bar(100);
    }
    if (!allDone)
        return false;
    try {
        if (!dataMod.DaysawayDB.IsConnected())
            dataMod.DaysawayDB.Connect();
        db::Query stamp(dataMod.DaysawayDB);
        // Qualified: the in-memory databases keep an engine table of their own.
        stamp.AddLine(QStringLiteral("UPDATE ") + dataMod.DaysawayDB.QuotedSchema() + QLatin1Char('.')
                      + QLatin1String(db::MetaTableName)
                      + QStringLiteral(" SET Value = :Version WHERE Kind = 'engine' AND Name = 'Version'"));
        stamp.SetParam(QStringLiteral("Version"), QString::fromLatin1(db::CurrentEngineVersion));
        stamp.ExecSQL();
        if (log)
            *log << QStringLiteral("Engine version set to ") + QLatin1String(db::CurrentEngineVersion) + QStringLiteral("...");
    } catch (const db::EngineError &error) {
        ShowMessage(error.Message());
        return false;
    }
    return true;
}

QString SaveUpgradeLog(const QString &folder, const QStringList &lines)
{
    const QString path = QDir::cleanPath(folder) + QStringLiteral("/DaysawayUpgrade.log");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return QString();
    QTextStream out(&file);
    for (const QString &line : lines)
        out << line << '\n';
    out.flush();
    return file.commit() ? path : QString();
}
