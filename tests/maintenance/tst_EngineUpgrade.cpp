// The engine upgrade of a data file of the previous format version, at the opening and after a restore,
// and the progress window's modes.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/data/CreateTables.h"
#include "core/data/UserSlots.h"
#include "maintenance/Maintenance.h"
#include "platform/db/Meta.h"
#include "platform/zip/ZipArchive.h"
#include "support/FileSizeLimit.h"
#include "support/HelperProcess.h"
#include "support/HelperRace.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "forms/FormBase.h"
#include "windows/dialogs/Progress.h"

namespace {

const QString PreviousVersion = QStringLiteral("3.10");

// Turns the data file of the folder into one of the previous format version: the version stamp, and
// table Dept in its older layout (no department code).
void MakePreviousVersion(const QString &folder)
{
    db::Session session(QStringLiteral("Older"));
    session.Open();
    {
        db::Database database(session, QStringLiteral("OlderData"));
        database.SetDirectory(folder);
        database.Connect();
        TTableSchema dept = TableSchema(QStringLiteral("Dept"));
        db::FieldDefs fields;
        for (const db::FieldDef &field : dept.Fields)
            if (field.Name != QLatin1String("DeptCode"))
                fields << field;
        db::Table(database, QStringLiteral("Dept")).AlterTable(fields, dept.Indexes);
        ExecSql(database, QStringLiteral("UPDATE EngineMeta SET Value = :V WHERE Kind = 'engine' AND Name = 'Version'"),
                {{QStringLiteral("V"), PreviousVersion}});
        database.Disconnect();
    }
    session.Close();
}

// Adds `count` leave entries straight into the data file of the folder, enough for a backup and an
// upgrade that take a moment.
void AddEntries(const QString &folder, int count)
{
    db::Session session(QStringLiteral("Bulk"));
    session.Open();
    {
        db::Database database(session, QStringLiteral("BulkData"));
        database.SetDirectory(folder);
        database.Connect();
        ExecSql(database, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                         "INSERT INTO BulkData.Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments) "
                                         "SELECT 100 + i, date('2020-01-01', '+' || (i % 900) || ' days'), 1 + i % 2, 8, "
                                         "printf('%.60c', 'x') FROM n").arg(count));
        database.Disconnect();
    }
    session.Close();
}

// What the engine's full check says of a data file ("ok" when sound).
QString IntegrityCheck(const QString &dataFile)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataFile, QStringLiteral("PRAGMA integrity_check;")});
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// Answers the upgrade window as a user pressing Update would.
struct UpdateScript {
    UpdateScript()
    {
        m_previous = SetExecModalScript([](QDialog *dialog) {
            auto *window = qobject_cast<TfrmProgress *>(dialog);
            if (!window)
                return int(QDialog::Rejected);
            window->cmdContinueClick();
            return window->result();
        });
    }
    ~UpdateScript() { SetExecModalScript(m_previous); }
    ExecModalScript m_previous;
};

} // namespace

class tst_EngineUpgrade : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestDatabase> m_db;
    int m_rows = 0;

    int CountAll(TDaysawayDataMod &mod)
    {
        int rows = 0;
        for (db::Table *table : mod.Tables())
            rows += SqlInt(mod.DaysawayDB, QStringLiteral("SELECT COUNT(*) FROM ") + table->TableName());
        return rows;
    }

    std::unique_ptr<TDaysawayDataMod> OpenWithUpgrade()
    {
        return m_db->OpenDataMod([](TDaysawayDataMod &mod) { mod.UpgradeEngine = RunEngineUpgrade; });
    }

private slots:
    void init()
    {
        m_db = std::make_unique<TestDatabase>();
        QVERIFY(m_db->Open());
        db::Database &data = m_db->DataMod().DaysawayDB;
        ExecSql(data, QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode) VALUES (1, 'Sales', 'S'), (2, 'Works', 'W')"));
        ExecSql(data, QStringLiteral("INSERT INTO Reason (ReasonID, Reason) VALUES (1, 'Holiday'), (2, 'Sick')"));
        ExecSql(data, QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName) VALUES (7, 'Lind', 'Ada')"));
        m_rows = CountAll(m_db->DataMod());
        m_db->CloseMain();
        MakePreviousVersion(m_db->Folder());
    }

    void cleanup() { m_db.reset(); }

    void upgradeAtOpeningKeepsEveryRow()
    {
        MessageRecorder messages; // every question answered Yes, the log saved
        UpdateScript update;
        std::unique_ptr<TDaysawayDataMod> mod = OpenWithUpgrade();
        QVERIFY(!StartupFailed);
        QVERIFY(messages.Contains(QStringLiteral("Backup successful")));
        QVERIFY(messages.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(CountAll(*mod), m_rows);
        QCOMPARE(SqlValue(mod->DaysawayDB, QStringLiteral("SELECT DeptName FROM Dept WHERE DeptID = 2")).toString(),
                 QStringLiteral("Works"));
        // The older layout is brought up to date, the stamp follows, and every table is sound.
        ExecSql(mod->DaysawayDB, QStringLiteral("UPDATE Dept SET DeptCode = 'X' WHERE DeptID = 1"));
        QCOMPARE(mod->tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        for (db::Table *table : mod->Tables())
            QVERIFY2(table->VerifyTable(), qPrintable(table->TableName()));
        // The automatic backup holds the data as it was, and the log lies beside it.
        const QString archive = m_db->Folder() + QStringLiteral("/Daysaway2DBBackup.zip");
        QCOMPARE(zipfile::TestArchive(archive).Good, 1);
        QVERIFY(QFileInfo::exists(m_db->Folder() + QStringLiteral("/DaysawayUpgrade.log")));
        QVERIFY(messages.Contains(QStringLiteral("File saved to ")
                                  + QDir::toNativeSeparators(m_db->Folder() + QStringLiteral("/DaysawayUpgrade.log"))));
    }

    void declinedUpgradeStopsTheStart()
    {
        MessageRecorder messages;
        messages.Answer(mrNo);
        UpdateScript update;
        std::unique_ptr<TDaysawayDataMod> mod = OpenWithUpgrade();
        QVERIFY(StartupFailed);
        QVERIFY(messages.Contains(QStringLiteral("Update Daysaway Database ?")));
        QVERIFY(!QFileInfo::exists(m_db->Folder() + QStringLiteral("/Daysaway2DBBackup.zip")));
        mod.reset();
        StartupFailed = false;
        std::unique_ptr<TDaysawayDataMod> plain = m_db->OpenDataMod();
        QCOMPARE(plain->tblReasons.EngineVersion(), PreviousVersion);
    }

    void failedBackupStopsTheUpgrade()
    {
        std::unique_ptr<TDaysawayDataMod> mod = m_db->OpenDataMod(); // no upgrade installed: opens as found
        QVERIFY(!StartupFailed);
        TfrmProgress window(*mod);
        window.PrepareUpgrade(m_db->Folder());
        window.BackupFileName = m_db->Folder() + QStringLiteral("/no such folder/backup.zip");
        MessageRecorder messages;
        window.cmdContinueClick();
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QVERIFY(messages.Contains(QStringLiteral("Backup failed")));
        QVERIFY(messages.Contains(QStringLiteral("Upgrade stopped")));
        QVERIFY(!messages.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(mod->tblReasons.EngineVersion(), PreviousVersion);
    }

    // The backup before an upgrade shows the hourglass again after its success message and gives it back
    // when it ends; the restructuring of the tables that follows holds one of its own.
    void hourglassOverTheBackupAndTheRestructuring()
    {
        std::unique_ptr<TDaysawayDataMod> mod = m_db->OpenDataMod(); // no upgrade installed: opens as found
        QVERIFY(!StartupFailed);
        int shown = 0;
        BusyCursorDisplay counting;
        counting.push = [&] { ++shown; };
        counting.pop = [&] { --shown; };
        counting.clear = [&] { shown = 0; };
        struct DisplayBack {
            BusyCursorDisplay previous;
            ~DisplayBack() { SetBusyCursorDisplay(previous); }
        } displayBack{SetBusyCursorDisplay(counting)};
        MessageRecorder messages;

        QVERIFY(BackupDatabase(*mod, m_db->Folder() + QStringLiteral("/before.zip"), true));
        QVERIFY(messages.Contains(QStringLiteral("Backup successful")));
        QCOMPARE(shown, 0);

        QList<int> whileRestructuring;
        TMaintenanceDisplay display;
        display.UpgradeStep = [&](const QString &) { whileRestructuring << shown; };
        QVERIFY(UpgradeDatabaseTables(*mod, nullptr, display));
        QCOMPARE(whileRestructuring.size(), mod->Tables().size());
        QCOMPARE(whileRestructuring, QList<int>(whileRestructuring.size(), 1));
        QCOMPARE(shown, 0);
        QCOMPARE(mod->tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
    }

    // A disk that fills up in the middle of the upgrade: the tables already rebuilt go back with the rest,
    // the file stays whole at its old version, the window says the upgrade stopped (never that it is
    // complete) and the next start offers it again.
    void fullDiskStopsTheUpgradeWhole()
    {
        AddEntries(m_db->Folder(), 3000); // a table whose rebuild needs more room than the file has free
        m_rows += 3000;
        std::unique_ptr<TDaysawayDataMod> mod = m_db->OpenDataMod(); // no upgrade installed: opens as found
        QVERIFY(!StartupFailed);
        // The limit is the connection's own: it goes with the module.
        const QString limit = QStringLiteral("PRAGMA %1.max_page_count = %2").arg(mod->DaysawayDB.QuotedSchema());

        // The file may not grow from the entries' table on; the tables before it were rebuilt by then.
        TMaintenanceDisplay display;
        display.UpgradeStep = [&](const QString &step) {
            if (step.contains(QStringLiteral("table Daysaway ")))
                mod->DaysawaySession.Exec(limit.arg(1)); // the engine keeps the file at least its size
        };
        QStringList log;
        QString failure;
        QVERIFY(!UpgradeDatabaseTables(*mod, &log, display, &failure));
        QVERIFY2(failure.contains(QStringLiteral("database or disk is full: not enough free space in ")
                                  + QDir::toNativeSeparators(QFileInfo(m_db->Folder()).absoluteFilePath())),
                 qPrintable(failure));
        QVERIFY2(log.last().startsWith(QStringLiteral("Table Daysaway: ")) && log.last().contains(QStringLiteral("database or disk is full")),
                 qPrintable(log.join('|')));
        QVERIFY(!mod->DaysawayDB.InTransaction());
        QCOMPARE(mod->tblReasons.EngineVersion(), PreviousVersion);
        QCOMPARE(CountAll(*mod), m_rows);

        // The window: the backup's name and what to do, no success.
        TfrmProgress window(*mod);
        window.PrepareUpgrade(m_db->Folder());
        mod->DaysawaySession.Exec(limit.arg(1));
        MessageRecorder messages;
        QVERIFY(!window.UpgradeTables());
        QVERIFY(!messages.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Upgrade stopped"));
        const QString content = messages.Last().content;
        QVERIFY2(content.startsWith(QStringLiteral("The upgrade of your data files stopped: table ")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("database or disk is full: not enough free space in ")
                                  + QDir::toNativeSeparators(QFileInfo(m_db->Folder()).absoluteFilePath())
                                  + QStringLiteral(".\r\rNothing of the upgrade was kept: your data "
                                                 "files are whole, as they were before it, and so is the backup ")
                                  + QDir::toNativeSeparators(window.BackupFileName)),
                 qPrintable(content));
        QVERIFY(content.endsWith(QStringLiteral("start Daysaway again: the upgrade will be offered again.")));
        QCOMPARE(mod->tblReasons.EngineVersion(), PreviousVersion);
        mod.reset();
        QCOMPARE(IntegrityCheck(m_db->DataFilePath()), QStringLiteral("ok"));

        // The next start offers the upgrade again, and it goes through.
        MessageRecorder again;
        UpdateScript update;
        std::unique_ptr<TDaysawayDataMod> upgraded = OpenWithUpgrade();
        QVERIFY(!StartupFailed);
        QVERIFY(again.Contains(QStringLiteral("Update Daysaway Database ?")));
        QVERIFY(again.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(upgraded->tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        QCOMPARE(CountAll(*upgraded), m_rows);
    }

    void restoreOfAnOlderArchiveUpgradesAndOffersTheLog()
    {
        // An archive of the previous-version file, restored into a current database.
        const QString archiveFolder = m_db->Folder() + QStringLiteral("/../archives");
        QVERIFY(QDir().mkpath(archiveFolder));
        const QString archive = QDir::cleanPath(archiveFolder + QStringLiteral("/older.zip"));
        zipfile::CreateArchive(archive, {m_db->DataFilePath()});
        QFile::remove(m_db->DataFilePath());
        QVERIFY(m_db->Open()); // a new, current database
        MessageRecorder messages;
        TfrmProgress window(m_db->DataMod());
        window.RestoreMode = true;
        window.RunActivate();
        QVERIFY(window.Restore(archive));
        QVERIFY(messages.Contains(QStringLiteral("Outdated data files")));
        QCOMPARE(m_db->DataMod().tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        QCOMPARE(CountAll(m_db->DataMod()), m_rows);
        QVERIFY(QFileInfo::exists(QDir::cleanPath(archiveFolder) + QStringLiteral("/DaysawayUpgrade.log")));
    }

    // A restore of an older archive whose upgrade then stops (the disk fills up): nothing is restored, the
    // data is as it was before the restore, at the current layout, and the window says so.
    void restoreWhoseUpgradeStopsRestoresNothing()
    {
        AddEntries(m_db->Folder(), 3000); // an upgrade that needs more room than the file has free
        const QString archive = QDir::cleanPath(m_db->Folder() + QStringLiteral("/../older.zip"));
        zipfile::CreateArchive(archive, {m_db->DataFilePath()});
        QFile::remove(m_db->DataFilePath());
        QVERIFY(m_db->Open()); // a new, current database with data of its own
        TDaysawayDataMod &mod = m_db->DataMod();
        ExecSql(mod.DaysawayDB, QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode) VALUES (5, 'Current', 'C')"));
        const QString dataFile = m_db->DataFilePath();
        const QStringList folderBefore = QDir(m_db->Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        MessageRecorder messages;
        TfrmProgress window(mod);
        window.RestoreMode = true;
        window.RunActivate();
        // The disk fills up once the first table is upgraded: the file being upgraded may not grow any more.
        connect(window.ProgressBar, &QProgressBar::valueChanged, this, [&](int value) {
            if (value == 100 && window.ProgressBar->maximum() == 100)
                mod.DaysawaySession.Exec(QStringLiteral("PRAGMA %1.max_page_count = 1").arg(mod.DaysawayDB.QuotedSchema()));
        });
        QVERIFY(!window.Restore(archive));
        QVERIFY(messages.Contains(QStringLiteral("Outdated data files")));
        QVERIFY(!messages.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Upgrade stopped"));
        const QString content = messages.Last().content;
        QVERIFY2(content.startsWith(QStringLiteral("The upgrade of the restored data files stopped: table ")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("database or disk is full")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral(".\r\rNothing was restored: your Daysaway data is as it was before the restore")),
                 qPrintable(content));

        // The data module is back on the data folder, shared, on the data as it was.
        QCOMPARE(QDir::cleanPath(mod.DaysawayDB.Directory()), QDir::cleanPath(m_db->Folder()));
        QVERIFY(mod.tblDepts.IsActive());
        QCOMPARE(mod.tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        QCOMPARE(SqlValue(mod.DaysawayDB, QStringLiteral("SELECT group_concat(DeptName || '/' || DeptCode) FROM Dept")).toString(),
                 QStringLiteral("Current/C"));
        QCOMPARE(SqlInt(mod.DaysawayDB, QStringLiteral("SELECT COUNT(*) FROM Daysaway")), 0);
        QCOMPARE(QDir(m_db->Folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), folderBefore);
        m_db->CloseMain();
        QCOMPARE(IntegrityCheck(dataFile), QStringLiteral("ok"));

        // Once there is room, the same archive restores and upgrades.
        QVERIFY(m_db->Open());
        MessageRecorder again;
        TfrmProgress second(m_db->DataMod());
        second.RestoreMode = true;
        second.RunActivate();
        QVERIFY(second.Restore(archive));
        QVERIFY(again.Contains(QStringLiteral("Upgrade Complete")));
        QCOMPARE(m_db->DataMod().tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        QCOMPARE(CountAll(m_db->DataMod()), m_rows + 3000);
    }

    void upgradeRefusedWhileAnotherCopyUsesTheFile_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QStringList>("arguments");
        // A copy early in its start, tables open and no presence slot yet; a backup, restore or import.
        QTest::newRow("tables open") << QStringLiteral("tableholder") << QStringList{QStringLiteral("Employee")};
        QTest::newRow("exclusive operation running")
            << QStringLiteral("dbholder") << QStringList{QStringLiteral("Reason"), QStringLiteral("1")};
    }

    void upgradeRefusedWhileAnotherCopyUsesTheFile()
    {
        QFETCH(QString, helper);
        QFETCH(QStringList, arguments);
        {
            HelperProcess other(helper, QStringList{m_db->Folder()} + arguments);
            QVERIFY2(other.WaitReady(), qPrintable(other.Output()));
            MessageRecorder messages;
            UpdateScript update;
            std::unique_ptr<TDaysawayDataMod> mod = OpenWithUpgrade();
            QVERIFY(StartupFailed);
            QVERIFY2(messages.ContainsText(ExclusiveOperationInProgress), qPrintable(messages.Last().content));
            QVERIFY(!messages.Contains(QStringLiteral("Backup successful")));
            QVERIFY(!QFileInfo::exists(m_db->Folder() + QStringLiteral("/Daysaway2DBBackup.zip")));
        }
        StartupFailed = false;
        std::unique_ptr<TDaysawayDataMod> plain = m_db->OpenDataMod();
        QCOMPARE(plain->tblReasons.EngineVersion(), PreviousVersion);
    }

    void twoCopiesStartingTogetherUpgradeOnce()
    {
        const int added = 60000;
        AddEntries(m_db->Folder(), added);
        const QString go = m_db->Settings().Path() + QStringLiteral("/go-upgrade");
        HelperRace race(QStringLiteral(TEST_HELPER_DIR "/upgradestarter"),
                        {m_db->Settings().Path(), QStringLiteral("Alpha"), go},
                        {m_db->Settings().Path(), QStringLiteral("Beta"), go}, go);
        QVERIFY(race.Started());
        QVERIFY2(race.WaitReady(), qPrintable(race.EarlyOutput()));
        race.Go();
        QVERIFY(race.WaitFinished());
        const QStringList outputs = {race.Output(0), race.Output(1)};
        const QString both = outputs.join(QStringLiteral("\n----\n"));

        // One copy upgrades, with one good backup; the other is refused, or opens the file it upgraded.
        QCOMPARE(both.count(QStringLiteral("message Upgrade Complete")), 1);
        QCOMPARE(both.count(QStringLiteral("message Backup successful")), 1);
        const int upgrader = outputs[0].contains(QStringLiteral("message Upgrade Complete")) ? 0 : 1;
        QVERIFY2(outputs[upgrader].endsWith(QStringLiteral("opened\n")), qPrintable(both));
        const QString &second = outputs[1 - upgrader];
        QVERIFY2(second.endsWith(QStringLiteral("startup failed\n")) || second.endsWith(QStringLiteral("opened\n")),
                 qPrintable(both));

        // Every archive called good opens and passes the engine's full check.
        const QStringList archives = QDir(m_db->Folder()).entryList({QStringLiteral("Daysaway2DBBackup*.zip")}, QDir::Files);
        QCOMPARE(archives.size(), 1);
        const QString check = m_db->Folder() + QStringLiteral("/../check");
        QVERIFY(QDir().mkpath(check));
        const QString extracted = QDir::cleanPath(check + QStringLiteral("/Daysaway2.db"));
        zipfile::ExtractEntry(m_db->Folder() + QLatin1Char('/') + archives.first(), QStringLiteral("Daysaway2.db"), extracted);
        QCOMPARE(IntegrityCheck(extracted), QStringLiteral("ok"));

        std::unique_ptr<TDaysawayDataMod> plain = m_db->OpenDataMod();
        QVERIFY(!StartupFailed);
        QCOMPARE(plain->tblReasons.EngineVersion(), QString::fromLatin1(db::CurrentEngineVersion));
        QCOMPARE(CountAll(*plain), m_rows + added);
        QCOMPARE(IntegrityCheck(m_db->DataFilePath()), QStringLiteral("ok"));
    }

    // A log that does not fit on the disk is not said to be saved, and no cut-short log is left.
    void upgradeLogOnAFullDiskIsNotSaid()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QStringList lines(50, QStringLiteral("Table Daysaway upgraded: index WeekDate rebuilt."));
        QString path = QStringLiteral("not run");
        {
            FileSizeLimit limit(100);
            path = SaveUpgradeLog(folder.path(), lines);
        }
        QVERIFY2(path.isEmpty(), qPrintable(path));
        QVERIFY(!QFileInfo::exists(folder.filePath(QStringLiteral("DaysawayUpgrade.log"))));
    }

    void backupNameTakesTheFirstFreeNumber()
    {
        const QString folder = m_db->Folder();
        QCOMPARE(UpgradeBackupName(folder), folder + QStringLiteral("/Daysaway2DBBackup.zip"));
        for (const char *name : {"Daysaway2DBBackup.zip", "Daysaway2DBBackup1.zip"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(UpgradeBackupName(folder), folder + QStringLiteral("/Daysaway2DBBackup2.zip"));
    }

    void creationProgressShowsInTheWindow()
    {
        std::unique_ptr<TDaysawayDataMod> mod = m_db->OpenDataMod();
        TProgressDataProgress progress(*mod);
        progress.Begin(QStringLiteral("Creating Daysaway 2 Database..."), 13);
        TfrmProgress *window = progress.Window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->lblDeleted->text(), QStringLiteral("Creating Daysaway 2 Database..."));
        QVERIFY(window->lblDeleted->font().bold());
        QVERIFY(!window->lblLocked->isVisible() && !window->imgArrow->isVisible());
        progress.StepIt();
        progress.StepIt();
        QCOMPARE(window->ProgressBar->maximum(), 13);
        QCOMPARE(window->ProgressBar->value(), 2);
        progress.Finish();
        QVERIFY(!progress.Window());
    }
};

QTEST_MAIN(tst_EngineUpgrade)
#include "tst_EngineUpgrade.moc"
