// Backup and restore of the data file: round trips, archives made by other tools, hostile and damaged
// archives, and what a failed backup or restore leaves behind.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <sys/stat.h>
#include <zip.h>

#include "core/AppGlobals.h"
#include "core/data/UserSlots.h"
#include "maintenance/Maintenance.h"
#include "platform/zip/ZipArchive.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"
#include "windows/Progress.h"

namespace {

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct RawEntry {
    QByteArray Name;
    QByteArray Data;
    quint32 UnixMode = S_IFREG | 0644;
};

// An archive written entry by entry, names and kinds exactly as given.
void MakeZip(const QString &path, const QList<RawEntry> &entries)
{
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    QVERIFY(archive);
    QList<QByteArray> keep = {};
    for (const RawEntry &entry : entries) {
        keep << entry.Data;
        zip_source_t *source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        QCOMPARE(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, entry.UnixMode << 16), 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

int RunTool(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

Q_DECLARE_METATYPE(QList<RawEntry>)

class tst_BackupRestore : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<RecordTestDatabase> m_db;
    QString m_work; // beside the data folder: archives and anything that must not be touched

    TDaysawayDataMod &Mod() { return m_db->DataMod(); }
    QString DataFile() const { return m_db->DataFilePath(); }

    QStringList DeptNames()
    {
        QStringList names;
        db::Query query(m_db->Data());
        query.AddLine(QStringLiteral("SELECT DeptName FROM Dept ORDER BY DeptID"));
        query.Open();
        for (; !query.Eof(); query.Next())
            names << query.Value(QStringLiteral("DeptName")).toString();
        query.Close();
        return names;
    }

    // A copy of the data file as it is now, taken with every table closed.
    QByteArray DataFileBytes()
    {
        Mod().SetAccessMode(2);
        const QByteArray bytes = ReadAll(DataFile());
        Mod().SetAccessMode(0);
        return bytes;
    }

    // The data folder's entries, to show that a refused restore added or left nothing.
    QStringList FolderListing(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<RecordTestDatabase>();
        QVERIFY(m_db->IsValid());
        QVERIFY(m_db->OpenWithStore());
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode) VALUES (1, 'Sales', 'S'), (2, 'Works', 'W')"));
        m_work = QDir::cleanPath(m_db->Folder() + QStringLiteral("/../work"));
        QVERIFY(QDir().mkpath(m_work));
    }

    void cleanup()
    {
        m_db.reset();
    }

    void roundTripBringsBackTheDataAndEmptiesTheStore()
    {
        MessageRecorder messages;
        const QString archive = m_work + QStringLiteral("/backup.zip");
        QVERIFY(BackupDatabase(Mod(), archive, false));
        QVERIFY(messages.Contains(QStringLiteral("Backup successful")));
        QCOMPARE(zipfile::ListEntries(archive).size(), 1);
        QCOMPARE(zipfile::ListEntries(archive).first().Name, QStringLiteral("Daysaway2.db"));
        if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QCOMPARE(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);

        m_db->Exec(QStringLiteral("DELETE FROM Dept WHERE DeptID = 1"));
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (3, 'Later')"));
        ExecSql(m_db->Memory(), QStringLiteral("INSERT INTO Memory.DeletedDept (DeptID, DeptName) VALUES (1, 'Sales')"));

        messages.Clear();
        QVERIFY(RestoreDatabase(Mod(), archive, {}));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
        QCOMPARE(SqlInt(m_db->Memory(), QStringLiteral("SELECT COUNT(*) FROM Memory.DeletedDept")), 0);
        // Shared access is back: the tables browse and take writes again.
        QVERIFY(Mod().tblDepts.IsActive());
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (4, 'After')"));
        // No staging folder or partial archive is left behind.
        QCOMPARE(FolderListing(m_db->Folder()).filter(QStringLiteral("restore")), QStringList());
        QCOMPARE(FolderListing(m_work), QStringList{QStringLiteral("backup.zip")});
    }

    void archiveOfTheZipCommandIsAccepted()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QSKIP("no zip command");
        const QString copyFolder = m_work + QStringLiteral("/copy");
        QVERIFY(QDir().mkpath(copyFolder));
        QFile copy(copyFolder + QStringLiteral("/Daysaway2.db"));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(DataFileBytes());
        copy.close();
        const QString archive = m_work + QStringLiteral("/byzip.zip");
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("Daysaway2.db")}, copyFolder), 0);

        m_db->Exec(QStringLiteral("UPDATE Dept SET DeptName = 'Renamed' WHERE DeptID = 2"));
        MessageRecorder messages;
        QVERIFY(RestoreDatabase(Mod(), archive, {}));
        QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
    }

    void hostileOrForeignArchiveIsRefusedWhole_data()
    {
        QTest::addColumn<QList<RawEntry>>("entries");
        QTest::addColumn<QString>("message");
        const QByteArray good = QByteArray("not looked at");
        const QString foreign = QStringLiteral("The backup file you selected does not appear to be a ");
        const QString missing = QStringLiteral("The following database files are missing from your database backup file:\r\rDAYSAWAY2.DB");
        QTest::newRow("parent folder") << QList<RawEntry>{{"Daysaway2.db", good}, {"../x", "escaped"}} << foreign;
        QTest::newRow("absolute path") << QList<RawEntry>{{"Daysaway2.db", good}, {"/tmp/daysaway-x", "escaped"}} << foreign;
        QTest::newRow("folder in name") << QList<RawEntry>{{"sub/Daysaway2.db", good}} << foreign;
        QTest::newRow("backslash name") << QList<RawEntry>{{"..\\Daysaway2.db", good}} << foreign;
        QTest::newRow("link as data file")
            << QList<RawEntry>{{"Daysaway2.db", "/etc/passwd", S_IFLNK | 0777}} << foreign;
        QTest::newRow("folder entry") << QList<RawEntry>{{"Daysaway2.db", good}, {"dir/", "", S_IFDIR | 0755}} << foreign;
        QTest::newRow("two data files") << QList<RawEntry>{{"Daysaway2.db", good}, {"DAYSAWAY2.DB", good}} << foreign;
        QTest::newRow("no data file") << QList<RawEntry>{{"notes.txt", good}} << missing;
        QTest::newRow("data file not a database") << QList<RawEntry>{{"Daysaway2.db", good}}
                                                  << QStringLiteral("The following error occurred restoring your ");
    }

    void hostileOrForeignArchiveIsRefusedWhole()
    {
        QFETCH(QList<RawEntry>, entries);
        QFETCH(QString, message);
        const QString archive = m_work + QStringLiteral("/hostile.zip");
        MakeZip(archive, entries);
        const QByteArray before = DataFileBytes();
        const QStringList folderBefore = FolderListing(m_db->Folder());
        const QStringList parentBefore = FolderListing(m_db->Folder() + QStringLiteral("/.."));

        MessageRecorder messages;
        QVERIFY(!RestoreDatabase(Mod(), archive, {}));
        QVERIFY2(messages.ContainsText(message), qPrintable(messages.Last().content));
        QCOMPARE(DataFileBytes(), before);
        QCOMPARE(FolderListing(m_db->Folder()), folderBefore);
        QCOMPARE(FolderListing(m_db->Folder() + QStringLiteral("/..")), parentBefore);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/daysaway-x")));
        QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
    }

    void damagedArchiveLeavesTheDataFolderAsItWas()
    {
        const QString archive = m_work + QStringLiteral("/backup.zip");
        {
            MessageRecorder quiet;
            QVERIFY(BackupDatabase(Mod(), archive, false));
        }
        const QByteArray whole = ReadAll(archive);
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (3, 'Kept')"));
        const QByteArray before = DataFileBytes();

        // Cut short, and one byte of the compressed data flipped (the checksum test must catch it).
        QByteArray flipped = whole;
        flipped[60] = char(flipped[60] ^ 0x55);
        for (const QByteArray &bytes : {whole.left(whole.size() / 2), flipped}) {
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
            MessageRecorder messages;
            QVERIFY(!RestoreDatabase(Mod(), archive, {}));
            QVERIFY(messages.Contains(QStringLiteral("Database restore error")));
            QCOMPARE(DataFileBytes(), before);
            QCOMPARE(FolderListing(m_db->Folder()).filter(QStringLiteral("restore")), QStringList());
        }
    }

    void restoredFileMustHoldEveryTable()
    {
        // A data file without table Users: named in capitals, and nothing changes.
        const QString copyFolder = m_work + QStringLiteral("/copy");
        QVERIFY(QDir().mkpath(copyFolder));
        const QString copyPath = copyFolder + QStringLiteral("/Daysaway2.db");
        QFile copy(copyPath);
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write(DataFileBytes());
        copy.close();
        {
            db::Session session;
            session.Open();
            db::Database database(session, QStringLiteral("Copy"));
            database.SetDirectory(copyFolder);
            database.Connect();
            db::Table(database, QStringLiteral("Users")).DeleteTable();
            database.Disconnect();
            session.Close();
        }
        const QString archive = m_work + QStringLiteral("/nousers.zip");
        zipfile::CreateArchive(archive, {copyPath});
        const QByteArray before = DataFileBytes();
        MessageRecorder messages;
        QVERIFY(!RestoreDatabase(Mod(), archive, {}));
        QVERIFY(messages.Contains(QStringLiteral("Invalid backup file")));
        QVERIFY(messages.ContainsText(QStringLiteral("file:\r\rUSERS\r\r")));
        QCOMPARE(DataFileBytes(), before);
    }

    void backupReplacesAnOlderArchiveOnlyWhenItSucceeds()
    {
        const QString archive = m_work + QStringLiteral("/backup.zip");
        QFile old(archive);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older archive");
        old.close();

        // The data file is gone from the folder: the backup fails and the older archive stays.
        const QString aside = m_work + QStringLiteral("/aside.db");
        Mod().SetAccessMode(2);
        QVERIFY(QFile::rename(DataFile(), aside));
        {
            MessageRecorder messages;
            QVERIFY(!BackupDatabase(Mod(), archive, true));
            QVERIFY(messages.Contains(QStringLiteral("Backup failed")));
        }
        QCOMPARE(ReadAll(archive), QByteArray("an older archive"));
        QCOMPARE(FolderListing(m_work), (QStringList{QStringLiteral("aside.db"), QStringLiteral("backup.zip")}));
        QVERIFY(QFile::rename(aside, DataFile()));
        Mod().SetAccessMode(0);

        MessageRecorder messages;
        QVERIFY(BackupDatabase(Mod(), archive, false));
        QCOMPARE(zipfile::TestArchive(archive).Good, 1);
        QCOMPARE(FolderListing(m_work), QStringList{QStringLiteral("backup.zip")});
    }

    void secondCopyConnectedRefusesBackupAndRestore()
    {
        const int mine = AcquireUserSlot(Mod());
        std::unique_ptr<TDaysawayDataMod> other = m_db->SecondCopy();
        QVERIFY(!StartupFailed);
        const int theirs = AcquireUserSlot(*other);
        const QString archive = m_work + QStringLiteral("/backup.zip");

        MessageRecorder messages;
        QVERIFY(!RunBackupCommand(Mod(), archive));
        QVERIFY(messages.Contains(ExclusiveAccessError));
        QVERIFY(messages.ContainsText(QStringLiteral("Other users are currently accessing Daysaway and you must have "
                                                     "exclusive access to backup the database.  Please try again later.")));
        QVERIFY(!QFileInfo::exists(archive));
        QVERIFY(!RunRestoreCommand(Mod(), archive));
        QVERIFY(messages.ContainsText(QStringLiteral("exclusive access to restore the database.")));
        // The exclusive-operation lock was given back.
        QVERIFY(!ExclusiveOperationRunning(*other));

        ReleaseUserSlot(*other, theirs);
        other.reset();
        messages.Clear();
        QVERIFY(RunBackupCommand(Mod(), archive));
        QVERIFY(messages.Contains(QStringLiteral("Backup successful")));
        ReleaseUserSlot(Mod(), mine);
    }

    void restoreWithoutTheUserKeepsTheRights()
    {
        // The archive's users hold another administrator only: the sign-in after the restore is refused.
        const QString archive = m_work + QStringLiteral("/backup.zip");
        m_db->Exec(QStringLiteral("DELETE FROM Users"));
        m_db->Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess) VALUES (1, 'someone else', 'A')"));
        {
            MessageRecorder quiet;
            QVERIFY(BackupDatabase(Mod(), archive, false));
        }
        m_db->Exec(QStringLiteral("DELETE FROM Users"));
        UserRights = 0x1234;
        MessageRecorder messages;
        int refills = 0;
        QVERIFY(RestoreDatabase(Mod(), archive, {}));
        ReloadAfterRestore(CurrentUserName, CurrentUserName, [&] { ++refills; });
        QCOMPARE(refills, 1);
        QCOMPARE(UserRights, 0x1234);
        QCOMPARE(messages.Requests().size(), 2);
        QCOMPARE(messages.Requests()[0].instruction, QStringLiteral("Restore complete"));
        QCOMPARE(messages.Requests()[1].instruction, QStringLiteral("Daysaway access error"));
        QVERIFY(messages.Requests()[1].content.startsWith(QStringLiteral("You are no longer included in the list")));
    }

    void barPositionHoldsForLargeArchives_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("position");
        const qint64 gb = qint64(1) << 30;
        QTest::newRow("empty batch") << qint64(0) << qint64(0) << 1;
        QTest::newRow("start") << qint64(0) << qint64(100) << 1;
        QTest::newRow("half") << qint64(50) << qint64(100) << 5001;
        QTest::newRow("end") << qint64(100) << qint64(100) << 10001;
        QTest::newRow("half of 6 GB") << 3 * gb << 6 * gb << 5001;
        QTest::newRow("end of 6 GB") << 6 * gb << 6 * gb << 10001;
        QTest::newRow("past the end") << 7 * gb << 6 * gb << 10001;
    }

    void barPositionHoldsForLargeArchives()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, total);
        QFETCH(int, position);
        QCOMPARE(ZipBarPosition(done, total), position);
    }
};


QTEST_MAIN(tst_BackupRestore)
#include "tst_BackupRestore.moc"
