// Backup and restore of the data file: round trips, archives made by other tools, hostile and damaged
// archives, and what a failed backup or restore leaves behind.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <zip.h>

#include "core/AppGlobals.h"
#include "core/data/UserSlots.h"
#include "platform/db/Meta.h"
#include "maintenance/Maintenance.h"
#include "platform/zip/ZipArchive.h"
#include "support/HelperProcess.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"
#include "windows/dialogs/Progress.h"

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so the result alone
// does not tell the two apart.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// UnixMode is a stat mode, type bits and permissions together. The default is a plain file, so a
// test row gives a mode just for a link or a folder.
struct RawEntry {
    QByteArray Name;
    QByteArray Data;
    quint32 UnixMode = S_IFREG | 0644;
};

// An archive written entry by entry, names and kinds exactly as given.
void MakeZip(const QString &path, const QList<RawEntry> &entries)
{
    // ZIP_EXCL makes zip_open fail when the file exists, so an archive of the same name has to go
    // first.
    QFile::remove(path);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &code);
    QVERIFY(archive);
    // zip_source_buffer with 0 as its last argument neither copies nor frees the bytes, and libzip
    // reads them as late as zip_close. The list therefore shares each array until the end of the
    // function. When it grows it moves the QByteArray handles, not the characters they point to,
    // so earlier pointers stay valid.
    QList<QByteArray> keep = {};
    for (const RawEntry &entry : entries) {
        keep << entry.Data;
        zip_source_t *source = zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.Name.constData(), source, ZIP_FL_ENC_UTF_8);
        QVERIFY(index >= 0);
        // The Unix mode goes into the upper 16 bits of the external attributes. For a link,
        // S_IFLNK | 0777 is 0xA1FF and is stored as 0xA1FF0000; naming Unix as the system tells a
        // reader to look for it there.
        QCOMPARE(zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, entry.UnixMode << 16), 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

// A failed QVERIFY or QCOMPARE returns from this helper alone: the test is marked as failed, but
// its remaining lines still run.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The CRC-32 that ZIP stores, worked out bit by bit. When the low bit is 1, 0 - 1 gives a mask of
// all ones and the polynomial is mixed in; when it is 0 the mask is 0 and just the shift remains.
// Empty data gives ~0xFFFFFFFF, which is 0.
quint32 Crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// An archive of one deflated entry whose headers declare `declared` bytes, whatever the data holds
// (the sizes go into ZIP64 fields when they do not fit 32 bits). Headers and data written by hand: no
// archive tool writes a size that is not true.
QByteArray ArchiveDeclaring(const QByteArray &name, const QByteArray &data, quint64 declared)
{
    const QByteArray zlib = qCompress(data, 9); // 4 bytes of length, 2 of header, the stream, 4 of checksum
    // A ZIP entry wants the bare deflate stream, so 4 + 2 bytes go at the front and 4 at the back.
    // Of 30 bytes from qCompress, the 20 from offset 6 to 25 remain.
    const QByteArray deflated = zlib.mid(6, zlib.size() - 10);
    // The value 0xFFFFFFFF in a 32-bit size field is itself the marker for ZIP64, so a size equal
    // to it already needs the wide fields. A declared 4096 stays in the plain header; 1 << 50 does
    // not.
    const bool zip64 = declared >= 0xFFFFFFFFu;
    // Writes the low byte first, as ZIP wants its numbers: put(to, 0x04034b50, 4) appends 50 4B 03
    // 04, the "PK" signature.
    const auto put = [](QByteArray &to, quint64 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to.append(char((value >> (8 * i)) & 0xFF));
    };
    QByteArray extra;
    // The ZIP64 extra field: its id, the length of what follows (16), then the unpacked and the
    // packed size in this order, 8 bytes each. The 32-bit fields both carry the marker, so both
    // sizes must be here.
    if (zip64) {
        put(extra, 0x0001, 2);
        put(extra, 16, 2);
        put(extra, declared, 8);
        put(extra, quint64(deflated.size()), 8);
    }
    const quint64 size = zip64 ? 0xFFFFFFFFu : declared;
    const quint64 packed = zip64 ? 0xFFFFFFFFu : quint64(deflated.size());
    const int version = zip64 ? 45 : 20;
    // The run of fields that the local and the central header have in common, in the same order.
    // The checksum and the packed size are true, so an entry can be untrue in its unpacked size
    // and nothing else.
    const auto common = [&](QByteArray &to) {
        put(to, version, 2);
        put(to, 0, 2);    // flags
        put(to, 8, 2);    // deflated
        put(to, 0, 2);    // time
        put(to, 0x21, 2); // 1 January 1980
        put(to, Crc32(data), 4);
        put(to, packed, 4);
        put(to, size, 4);
        put(to, quint64(name.size()), 2);
        put(to, quint64(extra.size()), 2);
    };
    QByteArray local;
    put(local, 0x04034b50, 4);
    common(local);
    local += name + extra + deflated;
    QByteArray central;
    put(central, 0x02014b50, 4);
    put(central, 0x0300 | version, 2); // made on Unix
    common(central);
    put(central, 0, 2); // comment
    put(central, 0, 2); // disk
    put(central, 0, 2); // internal attributes
    put(central, quint64(S_IFREG | 0644) << 16, 4);
    put(central, 0, 4); // offset of the local header
    central += name + extra;
    QByteArray end;
    put(end, 0x06054b50, 4);
    put(end, 0, 4);
    put(end, 1, 2);
    put(end, 1, 2);
    put(end, quint64(central.size()), 4);
    // The central directory follows the local header and data directly, so its offset is the
    // length of that part. If anything is ever put between them, this number must grow with it.
    put(end, quint64(local.size()), 4);
    put(end, 0, 2);
    return local + central + end;
}

// What the sqlite3 shell prints for the statements, trimmed.
QString Sqlite(const QString &dataFile, const QString &sql)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {dataFile, sql});
    // Only standard output is returned. A missing sqlite3 command or a refused statement gives an
    // empty string, so a caller has to treat that as no answer.
    sqlite.waitForFinished();
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

// Overwrites a leaf page in the middle of a table's b-tree (its page header left whole), so the file still
// opens and the table's first rows read, but the engine's integrity check fails.
bool DamageMiddleLeaf(const QString &dataFile, const QString &table)
{
    // The dbstat table has one row for each page of a b-tree. An sqlite3 shell built without it
    // prints no pages, and the function then returns false through the count check below.
    const QStringList pages = Sqlite(dataFile, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND "
                                                              "pagetype = 'leaf' ORDER BY pageno;").arg(table))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const qint64 pageSize = Sqlite(dataFile, QStringLiteral("PRAGMA page_size;")).toLongLong();
    // With four leaves or more the chosen one, at index size / 2, has neighbours on both sides: of
    // 4 pages it is index 2, so the first leaf stays readable.
    if (pages.size() < 4 || pageSize <= 0)
        return false;
    {
        // The block closes the file before the check below, so that QFile's buffer is written out
        // and the sqlite3 process sees the damage.
        QFile file(dataFile);
        // Pages count from 1: page 7 of a file with 4096-byte pages starts at 6 * 4096 = 24576.
        // The 8 bytes skipped are the header of a leaf page; the cell pointers and the rows after
        // it are overwritten.
        if (!file.open(QIODevice::ReadWrite) || !file.seek((pages[pages.size() / 2].toLongLong() - 1) * pageSize + 8)
            || file.write(QByteArray(int(pageSize) - 8, char(0x5A))) != pageSize - 8)
            return false;
    }
    return Sqlite(dataFile, QStringLiteral("PRAGMA integrity_check;")) != QLatin1String("ok");
}

// Gives the program's exit code, or -1 when it could not start, crashed or ran longer than a
// minute. A program still running then is killed as the QProcess goes out of scope.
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

// Lets a list of entries be a column of test data, for addColumn and QFETCH. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(QList<RawEntry>)

class tst_BackupRestore : public QObject {
    Q_OBJECT

private:
    // Built anew by init and dropped by cleanup, so every test and every data row starts from the
    // same two departments. References from Mod() are valid no longer than this object.
    std::unique_ptr<RecordTestDatabase> m_db;
    QString m_work; // beside the data folder: archives and anything that must not be touched

    TDaysawayDataMod &Mod() { return m_db->DataMod(); }
    QString DataFile() const { return m_db->DataFilePath(); }

    // Ordered by DeptID, so that a whole list can be compared: Sales (1), then Works (2). It reads
    // through the open data module, which also shows that the data can be queried again after a
    // restore or a refusal.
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
        // The module is taken out of shared access for the read and put back afterwards.
        Mod().SetAccessMode(2);
        const QByteArray bytes = ReadAll(DataFile());
        // Whatever the mode was before, the module is in mode 0 after this call. A test that needs
        // mode 2 must set it after taking the bytes.
        Mod().SetAccessMode(0);
        return bytes;
    }

    // The data folder's entries, to show that a refused restore added or left nothing.
    QStringList FolderListing(const QString &folder)
    {
        // Hidden entries must be listed, since staging folders and partial archives have names
        // that start with a dot; without them the checks for leftovers would pass whatever is
        // there. The order by name makes two listings comparable.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

private slots:
    // Qt Test runs this before each test function and before each row of its data.
    void init()
    {
        m_db = std::make_unique<RecordTestDatabase>();
        QVERIFY(m_db->IsValid());
        QVERIFY(m_db->OpenWithStore());
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode) VALUES (1, 'Sales', 'S'), (2, 'Works', 'W')"));
        // cleanPath resolves the ".." in the text of the path: for a data folder /t/data this is
        // /t/work. As a sibling, it keeps archives out of the listings of the data folder.
        m_work = QDir::cleanPath(m_db->Folder() + QStringLiteral("/../work"));
        QVERIFY(QDir().mkpath(m_work));
    }

    // Runs after a failed test as well, so the module and its files are closed before init opens
    // the next ones.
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
        // The archive holds the data file and nothing else, under its bare name, which is the name
        // a restore looks for.
        QCOMPARE(zipfile::ListEntries(archive).size(), 1);
        QCOMPARE(zipfile::ListEntries(archive).first().Name, QStringLiteral("Daysaway2.db"));
        // A second opinion from a tool that shares no code with the program, taken just where it
        // is installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QCOMPARE(RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}), 0);

        // The data moves away from the backup in both directions: the restore has to bring Sales
        // back and also drop Later. The row in the memory table stands for a deletion made since
        // the backup, which means nothing once the older data is back.
        m_db->Exec(QStringLiteral("DELETE FROM Dept WHERE DeptID = 1"));
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (3, 'Later')"));
        ExecSql(m_db->Memory(), QStringLiteral("INSERT INTO Memory.DeletedDept (DeptID, DeptName) VALUES (1, 'Sales')"));

        // Cleared so that the count of 0 below speaks for the restore alone: a successful
        // RestoreDatabase shows no message of its own.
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
        // The command runs inside the folder so that the entry is stored as plain "Daysaway2.db".
        // A path with a folder in it would be refused, as the "folder in name" row of the next
        // test shows.
        QCOMPARE(RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), archive, QStringLiteral("Daysaway2.db")}, copyFolder), 0);

        // Renamed after the copy was taken, so that finding Works again proves the data came out
        // of the archive.
        m_db->Exec(QStringLiteral("UPDATE Dept SET DeptName = 'Renamed' WHERE DeptID = 2"));
        MessageRecorder messages;
        QVERIFY(RestoreDatabase(Mod(), archive, {}));
        QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
    }

    void hostileOrForeignArchiveIsRefusedWhole_data()
    {
        QTest::addColumn<QList<RawEntry>>("entries");
        QTest::addColumn<QString>("message");
        // These bytes are no database. The rows that expect the "foreign" or the "missing" text
        // therefore show that names and kinds are judged before the contents; the last row, with
        // nothing wrong in its name, gets as far as the contents and fails with another message.
        const QByteArray good = QByteArray("not looked at");
        const QString foreign = QStringLiteral("The backup file you selected does not appear to be a ");
        const QString missing = QStringLiteral("The following database files are missing from your database backup file:\r\rDAYSAWAY2.DB");
        QTest::newRow("parent folder") << QList<RawEntry>{{"Daysaway2.db", good}, {"../x", "escaped"}} << foreign;
        QTest::newRow("absolute path") << QList<RawEntry>{{"Daysaway2.db", good}, {"/tmp/daysaway-x", "escaped"}} << foreign;
        QTest::newRow("folder in name") << QList<RawEntry>{{"sub/Daysaway2.db", good}} << foreign;
        QTest::newRow("backslash name") << QList<RawEntry>{{"..\\Daysaway2.db", good}} << foreign;
        // In an archive the data of a link entry is the path it points to. Unpacked as a link, it
        // would make the data file stand for a file elsewhere.
        QTest::newRow("link as data file")
            << QList<RawEntry>{{"Daysaway2.db", "/etc/passwd", S_IFLNK | 0777}} << foreign;
        QTest::newRow("folder entry") << QList<RawEntry>{{"Daysaway2.db", good}, {"dir/", "", S_IFDIR | 0755}} << foreign;
        // The two names differ in case alone. The program takes them for the same file, so it
        // cannot tell which one is meant.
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
        // The parent folder is where "../x" would land if it were unpacked. Together with the
        // check for /tmp/daysaway-x below, this covers both ways out of the data folder.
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
        // Added after the backup, so the data file differs from the archive's. A restore that went
        // through even in part would lose this row and change the bytes compared below.
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (3, 'Kept')"));
        const QByteArray before = DataFileBytes();

        // Cut short, and one byte of the compressed data flipped (the checksum test must catch it).
        QByteArray flipped = whole;
        // A local header is 30 bytes and the name "Daysaway2.db" 12, so without an extra field the
        // compressed data starts at 42 and byte 60 lies inside it. The XOR with 0x55 changes the
        // byte whatever its value.
        flipped[60] = char(flipped[60] ^ 0x55);
        // The first half of the file lacks the central directory, which a ZIP has at its end, so
        // that archive cannot even be listed. The flipped one lists normally and fails when its
        // data is read.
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
            // A session of its own on the copy, apart from the module's. It is disconnected and
            // closed before the archive is made, so that the file is complete when it is packed.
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
        // The blank lines directly before and after the name pin down that USERS is the one table
        // reported.
        QVERIFY(messages.ContainsText(QStringLiteral("file:\r\rUSERS\r\r")));
        QCOMPARE(DataFileBytes(), before);
    }

    void backupReplacesAnOlderArchiveOnlyWhenItSucceeds()
    {
        const QString archive = m_work + QStringLiteral("/backup.zip");
        // The contents are no archive at all. They serve as a mark: as long as they can be read
        // back, the file was not replaced.
        QFile old(archive);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older archive");
        old.close();

        // The data file is gone from the folder: the backup fails and the older archive stays.
        const QString aside = m_work + QStringLiteral("/aside.db");
        // Shared access is given up first, so that the file is not moved away under open tables.
        Mod().SetAccessMode(2);
        QVERIFY(QFile::rename(DataFile(), aside));
        {
            MessageRecorder messages;
            QVERIFY(!BackupDatabase(Mod(), archive, true));
            QVERIFY(messages.Contains(QStringLiteral("Backup failed")));
        }
        QCOMPARE(ReadAll(archive), QByteArray("an older archive"));
        // No partial archive stays beside the older one after the failure.
        QCOMPARE(FolderListing(m_work), (QStringList{QStringLiteral("aside.db"), QStringLiteral("backup.zip")}));
        // The data file has to be back in place before shared access is taken again, because the
        // tables are opened on it.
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
        // A second data module in the same process, on the same data folder. StartupFailed is a
        // global, so it is read right after the start it speaks of.
        std::unique_ptr<TDaysawayDataMod> other = m_db->SecondCopy();
        QVERIFY(!StartupFailed);
        const int theirs = AcquireUserSlot(*other);
        const QString archive = m_work + QStringLiteral("/backup.zip");

        MessageRecorder messages;
        // The command, unlike the plain BackupDatabase of the other tests, asks for exclusive
        // access first. The refusal has to come before an archive is begun, which is why no file
        // may exist below.
        QVERIFY(!RunBackupCommand(Mod(), archive));
        QVERIFY(messages.Contains(ExclusiveAccessError));
        QVERIFY(messages.ContainsText(QStringLiteral("Other users are currently accessing Daysaway and you must have "
                                                     "exclusive access to backup the database.  Please try again later.")));
        QVERIFY(!QFileInfo::exists(archive));
        QVERIFY(!RunRestoreCommand(Mod(), archive));
        QVERIFY(messages.ContainsText(QStringLiteral("exclusive access to restore the database.")));
        // The exclusive-operation lock was given back.
        QVERIFY(!ExclusiveOperationRunning(*other));

        // The other copy gives up its slot and closes its tables. This copy still holds its own
        // slot when the backup then succeeds, so a copy's own slot does not stand in its way.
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
        // An arbitrary value that is easy to recognise, to show below that the refused sign-in
        // left the rights alone.
        UserRights = 0x1234;
        MessageRecorder messages;
        int refills = 0;
        QVERIFY(RestoreDatabase(Mod(), archive, {}));
        // The refill callback must run once even though the sign-in fails, as the windows would
        // otherwise go on showing data from before the restore. The completion message comes first
        // and the access error second.
        ReloadAfterRestore(CurrentUserName, CurrentUserName, [&] { ++refills; });
        QCOMPARE(refills, 1);
        QCOMPARE(UserRights, 0x1234);
        QCOMPARE(messages.Requests().size(), 2);
        QCOMPARE(messages.Requests()[0].instruction, QStringLiteral("Restore complete"));
        QCOMPARE(messages.Requests()[1].instruction, QStringLiteral("Daysaway access error"));
        QVERIFY(messages.Requests()[1].content.startsWith(QStringLiteral("You are no longer included in the list")));
    }

    void backupOfADamagedDataFileIsNotCalledGood()
    {
        // The archive's checksums are good (it holds what was read), but the data file in it fails the
        // engine's check: the backup fails and the older archive stays.
        m_db->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                  "INSERT INTO Dept (DeptID, DeptName, DeptCode) "
                                  "SELECT i + 10, printf('Department %05d of the works', i), printf('D%d', i) FROM n"));
        // The 3000 names added above are 29 characters each, about 87 KB, which spreads Dept over
        // the several leaf pages that DamageMiddleLeaf needs. Their ids start at 11, clear of the
        // two rows from init.
        const QString archive = m_work + QStringLiteral("/backup.zip");
        WriteFile(archive, "an older archive");
        // The tables are closed while the file is changed from outside, and opened again on the
        // damaged file. That works because the table's first pages are whole.
        Mod().SetAccessMode(2);
        QVERIFY(DamageMiddleLeaf(DataFile(), QStringLiteral("Dept")));
        Mod().SetAccessMode(0);

        MessageRecorder messages;
        QVERIFY(!BackupDatabase(Mod(), archive, false));
        QVERIFY(messages.Contains(QStringLiteral("Backup failed")));
        QVERIFY(!messages.Contains(QStringLiteral("Backup successful")));
        QCOMPARE(ReadAll(archive), QByteArray("an older archive"));
        QCOMPARE(FolderListing(m_work), QStringList{QStringLiteral("backup.zip")});
        QCOMPARE(FolderListing(m_db->Folder()).filter(QStringLiteral("restore")), QStringList());
    }

    void copyWithTablesOpenButNoSlotRefusesBackupAndRestore()
    {
        // Another copy early in its start: its tables are open, its presence slot not yet taken.
        const QString archive = m_work + QStringLiteral("/backup.zip");
        {
            MessageRecorder quiet;
            QVERIFY(BackupDatabase(Mod(), archive, false));
        }
        m_db->Exec(QStringLiteral("UPDATE Dept SET DeptName = 'Renamed' WHERE DeptID = 2"));
        const QByteArray before = DataFileBytes();
        // A separate process, because it has to be killed later. WaitReady holds the test until
        // its tables are really open; without the wait the commands below could run too early and
        // succeed.
        HelperProcess other(QStringLiteral("tableholder"), {m_db->Folder(), QStringLiteral("Employee"), QStringLiteral("Daysaway")});
        QVERIFY2(other.WaitReady(), qPrintable(other.Output()));
        // Neither copy has taken a slot, so counting users finds nobody. The refusals below must
        // therefore come from the open tables themselves.
        QCOMPARE(CountActiveUsers(Mod()), 0);

        MessageRecorder messages;
        QVERIFY(!RunRestoreCommand(Mod(), archive));
        QVERIFY(messages.Contains(ExclusiveAccessError));
        QVERIFY(messages.ContainsText(RestoreRefused()));
        QCOMPARE(DataFileBytes(), before);
        const QString second = m_work + QStringLiteral("/second.zip");
        QVERIFY(!RunBackupCommand(Mod(), second));
        QVERIFY(messages.ContainsText(BackupRefused()));
        // The refused backup left neither second.zip nor a partial archive.
        QCOMPARE(FolderListing(m_work), QStringList{QStringLiteral("backup.zip")});
        QVERIFY(!messages.Contains(QStringLiteral("Backup successful")));
        QVERIFY(!ExclusiveOperationRunning(Mod()));
        // Shared access is back for this copy.
        m_db->Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (5, 'Meanwhile')"));

        // The system drops a killed process's locks on the file, so the same restore command now
        // goes through.
        other.Kill();
        messages.Clear();
        QVERIFY(RunRestoreCommand(Mod(), archive));
        QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
    }

    void entryIsCheckedBeforeItIsWritten_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<qint64>("declared");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<qint64>("mostWritten");
        // The length is given because the text contains zero bytes: 15 characters, a zero, then
        // 0x10 0x00, which read high byte first is 4096. Without it the array would end at the
        // first zero.
        QByteArray header("SQLite format 3\0\x10\0", 18); // and a page size of 4096
        // A database file starts with a header of 100 bytes, so the two arrays below come to
        // exactly 4096 bytes and 8 MiB.
        header.resize(100, '\0');
        const QByteArray small = header + QByteArray(4096 - 100, '\0');
        const QByteArray large = header + QByteArray((8 << 20) - 100, '\0');
        const QByteArray text = QByteArray("not a database at all ").repeated(50000);
        // 1 << 50 bytes is a pebibyte, more than a test disk has free, and it takes the ZIP64 path
        // of ArchiveDeclaring. Nothing may be written, because the declared size alone is enough
        // to refuse.
        QTest::newRow("declared size past the free space")
            << small << (qint64(1) << 50) << QStringLiteral("Not enough free space") << qint64(0);
        // The entry unpacks to 8 MiB but declares one page. Writing up to the declared 4096 bytes
        // is allowed, since the excess shows only then.
        QTest::newRow("more than it declares")
            << large << qint64(4096) << QStringLiteral("holds more than the 4096 bytes it declares") << qint64(4096);
        // The size is true here, 22 * 50000 = 1100000 bytes. The wrong beginning must be noticed
        // before the first byte is written.
        QTest::newRow("not a data file") << text << qint64(text.size())
                                         << QStringLiteral("Daysaway2.db is not a data file") << qint64(0);
    }

    void entryIsCheckedBeforeItIsWritten()
    {
        QFETCH(QByteArray, data);
        QFETCH(qint64, declared);
        QFETCH(QString, refusal);
        QFETCH(qint64, mostWritten);
        const QString archive = m_work + QStringLiteral("/lying.zip");
        WriteFile(archive, ArchiveDeclaring("Daysaway2.db", data, quint64(declared)));

        // The archive layer: refused, and never more written than the entry may hold.
        const QString scratch = m_work + QStringLiteral("/scratch.db");
        // Keeps the highest count the progress callback reports, which shows how much was written
        // even though the file itself is gone after the refusal.
        qint64 written = 0;
        // The first 16 bytes go to the test function before anything is written. It compares the
        // 15 visible characters of the signature.
        const zipfile::HeadCheck head{16, [](const QByteArray &first) { return first.startsWith("SQLite format 3"); },
                                      QStringLiteral("a data file")};
        try {
            zipfile::ExtractEntry(archive, QStringLiteral("Daysaway2.db"), scratch,
                                  [&](qint64 done, qint64) { written = qMax(written, done); }, head);
            QFAIL("the entry was extracted");
        } catch (const zipfile::ZipError &error) {
            QVERIFY2(error.Message().contains(refusal), qPrintable(error.Message()));
        }
        QVERIFY2(written <= mostWritten, qPrintable(QString::number(written)));
        // What was written before the refusal has been removed again.
        QVERIFY(!QFileInfo::exists(scratch));

        // The restore: refused, the data and the data folder as they were.
        const QByteArray before = DataFileBytes();
        const QStringList folderBefore = FolderListing(m_db->Folder());
        MessageRecorder messages;
        QVERIFY(!RestoreDatabase(Mod(), archive, {}));
        QVERIFY(messages.Contains(QStringLiteral("Database restore error")));
        QCOMPARE(DataFileBytes(), before);
        QCOMPARE(FolderListing(m_db->Folder()), folderBefore);
    }

    void archiveOfANewerEngineVersionIsRefused_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("refused");
        QTest::newRow("5.00") << QStringLiteral("5.00") << true;
        // As text "10.00" sorts before "4.30", because '1' comes before '4'. The row fails if
        // versions are ever compared as strings.
        QTest::newRow("10.00, before 4.30 as text") << QStringLiteral("10.00") << true;
        // This file carries the unknown column too and is still accepted, so it is the version
        // that decides and not the column.
        QTest::newRow("the current version") << QString::fromLatin1(db::CurrentEngineVersion) << false;
    }

    void archiveOfANewerEngineVersionIsRefused()
    {
        QFETCH(QString, version);
        QFETCH(bool, refused);
        // A data file of that version whose Dept table carries a column this program does not know.
        const QString copyFolder = m_work + QStringLiteral("/copy");
        QVERIFY(QDir().mkpath(copyFolder));
        const QString copyPath = copyFolder + QStringLiteral("/Daysaway2.db");
        WriteFile(copyPath, DataFileBytes());
        {
            db::Session session;
            session.Open();
            db::Database database(session, QStringLiteral("Copy"));
            database.SetDirectory(copyFolder);
            database.Connect();
            ExecSql(database, QStringLiteral("ALTER TABLE Copy.Dept ADD COLUMN Region TEXT"));
            // The version is a row of the file's own EngineMeta table, so changing it there is
            // enough to make the file pass for one of another engine version.
            ExecSql(database, QStringLiteral("UPDATE Copy.EngineMeta SET Value = :V WHERE Kind = 'engine' AND Name = 'Version'"),
                    {{QStringLiteral("V"), version}});
            database.Disconnect();
            session.Close();
        }
        const QString archive = m_work + QStringLiteral("/newer.zip");
        zipfile::CreateArchive(archive, {copyPath});
        // Changed after the copy was taken, so the name tells the outcome: "Current" means the
        // data was kept, "Works" means the archive's data came in.
        m_db->Exec(QStringLiteral("UPDATE Dept SET DeptName = 'Current' WHERE DeptID = 2"));
        const QByteArray before = DataFileBytes();

        MessageRecorder messages;
        QCOMPARE(RestoreDatabase(Mod(), archive, {}), !refused);
        if (refused) {
            QVERIFY(messages.Contains(QStringLiteral("Database restore error")));
            // The message has to name both versions, the archive's and the one this program works
            // with, so that the user can see which is newer.
            QVERIFY2(messages.ContainsText(QStringLiteral("data version ") + version)
                         && messages.ContainsText(QStringLiteral("(data version %1)").arg(QLatin1String(db::CurrentEngineVersion))),
                     qPrintable(messages.Last().content));
            QCOMPARE(DataFileBytes(), before);
            QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Current")}));
        } else {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(DeptNames(), (QStringList{QStringLiteral("Sales"), QStringLiteral("Works")}));
        }
        QCOMPARE(FolderListing(m_db->Folder()).filter(QStringLiteral("restore")), QStringList());
    }

    void leftoversOfKilledRunsAreCleared_data()
    {
        // The first two rows clear leftovers as part of a backup or a restore, the others through
        // ClearLeftoversWhenAlone. That call must leave everything when another copy is active,
        // since what looks left over may be in use by it.
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("backup") << QStringLiteral("backup") << true;
        QTest::newRow("restore") << QStringLiteral("restore") << true;
        QTest::newRow("lone start") << QStringLiteral("lone start") << true;
        QTest::newRow("start beside a running copy") << QStringLiteral("beside a copy") << false;
        QTest::newRow("start during an exclusive operation") << QStringLiteral("during an operation") << false;
    }

    void leftoversOfKilledRunsAreCleared()
    {
        QFETCH(QString, when);
        QFETCH(bool, cleared);
        const QString folder = m_db->Folder();
        const QString archive = m_work + QStringLiteral("/backup.zip");
        {
            MessageRecorder quiet;
            QVERIFY(BackupDatabase(Mod(), archive, false));
        }
        // What killed backups and restores leave, and names like them that are not this program's.
        const QStringList leftovers = {QStringLiteral(".restore-Ab3dE9"), QStringLiteral(".Daysaway2DBBackup.zip.partial.Xy12Zq"),
                                       QStringLiteral(".Daysaway2DBBackup1.zip.partial")};
        // These belong to an archive named backup.zip in the work folder. Of the cases here, the
        // backup to that very archive is the one that removes them.
        const QStringList archiveLeftovers = {QStringLiteral(".backup.zip.partial.Q1w2E3"),
                                              QStringLiteral(".backup.zip.partial1")};
        // Near misses of the staging folder's name, which is ".restore-" and six characters: one
        // without the dot, one with seven characters, one with four.
        const QStringList otherFolders = {QStringLiteral("restore-Ab3dE9"), QStringLiteral(".restore-Ab3dE9x"),
                                          QStringLiteral(".restore-Ab3d")};
        // Near misses among the files. ".restore-File01" has the right name for a staging folder
        // but is a plain file; the others lack the leading dot, have a suffix too many, or belong
        // to an archive of another name.
        const QStringList otherFiles = {QStringLiteral("notes.partial.abcdef"), QStringLiteral(".restore-File01"),
                                        QStringLiteral(".Daysaway2DBBackup.zip.partial.Xy12Zq.keep"),
                                        QStringLiteral(".Mine.zip.partial.Xy12Zq")};
        // Each folder gets a file inside, so the real leftover goes away only if its contents are
        // removed with it.
        for (const QString &name : otherFolders + QStringList{leftovers.first()}) {
            QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + name));
            WriteFile(folder + QLatin1Char('/') + name + QStringLiteral("/Daysaway2.db"), QByteArray(4096, 'x'));
        }
        for (const QString &name : leftovers.mid(1) + otherFiles)
            WriteFile(folder + QLatin1Char('/') + name, "left");
        // A link whose name fits the staging pattern. It is not among the leftovers expected to
        // go, and the check of keep.txt at the end shows that no clearing followed it into the
        // folder outside.
        const QString outside = m_work + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside));
        WriteFile(outside + QStringLiteral("/keep.txt"), "keep");
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/.restore-Link01")));
        for (const QString &name : archiveLeftovers + QStringList{QStringLiteral(".other.zip.partial.Q1w2E3")})
            WriteFile(m_work + QLatin1Char('/') + name, "left");
        const QStringList folderBefore = FolderListing(folder);
        const QStringList workBefore = FolderListing(m_work);

        MessageRecorder messages;
        std::unique_ptr<TDaysawayDataMod> other;
        if (when == QLatin1String("backup")) {
            QVERIFY(BackupDatabase(Mod(), archive, false));
        } else if (when == QLatin1String("restore")) {
            QVERIFY(RestoreDatabase(Mod(), archive, {}));
        } else {
            // Two ways of not being alone: a copy that holds a presence slot, and one that holds
            // the semaphore marking an exclusive operation. The lone start skips this block and
            // has no second copy.
            if (when != QLatin1String("lone start")) {
                other = m_db->SecondCopy();
                QVERIFY(!StartupFailed);
                if (when == QLatin1String("beside a copy"))
                    QVERIFY(AcquireUserSlot(*other) > 0);
                else
                    QVERIFY(other->tblReasons.LockSemaphore(1));
            }
            // As the deferred start calls it: with this copy's own slot taken.
            const int mine = AcquireUserSlot(Mod());
            ClearLeftoversWhenAlone(Mod());
            ReleaseUserSlot(Mod(), mine);
        }

        // The expected listings are made by taking names out of the earlier ones, so they keep
        // their order. Every entry that is not named as a leftover has to survive.
        QStringList folderAfter = folderBefore;
        QStringList workAfter = workBefore;
        if (cleared) {
            for (const QString &name : leftovers)
                folderAfter.removeOne(name);
        }
        if (when == QLatin1String("backup")) {
            for (const QString &name : archiveLeftovers)
                workAfter.removeOne(name);
        }
        QCOMPARE(FolderListing(folder), folderAfter);
        QCOMPARE(FolderListing(m_work), workAfter);
        QCOMPARE(ReadAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    }

    // A backup killed while it tests its archive leaves the unfinished archive beside the archive, in a
    // folder of the user's choosing: the next start, or a backup to any folder, clears it (and only it).
    void killedBackupsUnfinishedArchiveIsCleared_data()
    {
        QTest::addColumn<bool>("byStart");
        QTest::newRow("the next start") << true;
        QTest::newRow("a backup to another folder") << false;
    }
    void killedBackupsUnfinishedArchiveIsCleared()
    {
        QFETCH(bool, byStart);
        // Not derived from std::exception, so handlers for ordinary errors do not stop it on its
        // way out of BackupDatabase. It ends the backup at a chosen point, as a kill would.
        struct Killed {};
        const QString away = m_work + QStringLiteral("/usb");
        QVERIFY(QDir().mkpath(away));
        // Names close to the unfinished archive's ".away.zip.partial": one with a suffix, one of
        // another archive, one without the leading dot. They must all be there at the end.
        const QStringList others = {QStringLiteral(".away.zip.partial.keep"), QStringLiteral(".other.zip.partial"),
                                    QStringLiteral("away.zip.partial")};
        for (const QString &name : others)
            WriteFile(away + QLatin1Char('/') + name, "not ours");
        {
            MessageRecorder quiet;
            TMaintenanceDisplay display;
            display.SecondStep = [] { throw Killed(); }; // the archive is written, its test has not begun
            QVERIFY_THROWS_EXCEPTION(Killed, BackupDatabase(Mod(), away + QStringLiteral("/away.zip"), false, display));
        }
        // Makes sure there is something to clear; without it the check at the end would pass for a
        // backup that left nothing.
        QVERIFY(QFileInfo::exists(away + QStringLiteral("/.away.zip.partial")));
        // The interrupted backup may not have come to the point of giving shared access back, so
        // the test does it.
        Mod().SetAccessMode(0);

        MessageRecorder messages;
        if (byStart) {
            const int mine = AcquireUserSlot(Mod());
            ClearLeftoversWhenAlone(Mod());
            ReleaseUserSlot(Mod(), mine);
        } else {
            QVERIFY(BackupDatabase(Mod(), m_work + QStringLiteral("/backup.zip"), false));
        }
        QStringList left = others;
        // Listings come sorted by name, and QCOMPARE on lists looks at the order too.
        left.sort();
        QCOMPARE(FolderListing(away), left);
    }

    // A backup to a roomy disk from a data folder whose disk has no room for a second copy of the data
    // file: the archive's data file is tested beside the archive, and the backup goes through. Run in a
    // process of its own whose temporary folder, and so the data folder, is a small disk of its own.
    void backupTestNeedsNoRoomInTheDataFolder()
    {
        // The variable tells the two runs of this function apart. Unset, it starts the child and
        // judges its result; set by the parent, it does the real test and names the folder for the
        // archive.
        const QString roomy = qEnvironmentVariable("DAYSAWAY_ROOMY_FOLDER");
        if (roomy.isEmpty()) {
            QTemporaryDir small, archives;
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DAYSAWAY_ROOMY_FOLDER"), archives.path());
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            // The user namespace maps the caller to root inside it, which allows the mount without
            // real rights. After the script, "sh" becomes $0, the folder for the small disk $1 and
            // this test program $2. exec replaces the shell, so the exit code is the test's own,
            // while 77 is kept for a mount that failed.
            child.start(QStringLiteral("unshare"),
                        {QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount"), QStringLiteral("sh"),
                         QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=6m tmpfs \"$1\" || exit 77; TMPDIR=\"$1\" exec \"$2\" "
                                        "backupTestNeedsNoRoomInTheDataFolder"),
                         QStringLiteral("sh"), small.path(), QCoreApplication::applicationFilePath()});
            // A machine that cannot make the small disk skips the test; a child that got its disk
            // and then failed is a real failure, and its output is shown.
            if (!child.waitForStarted() || !child.waitForFinished(120000) || child.exitCode() == 77)
                QSKIP("No small disk of its own can be made here (a mount namespace is needed).");
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
            return;
        }
        // About 4 MB of data on a 6 MB disk.
        m_db->Exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
                                  "INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments) "
                                  "SELECT i, '2024-01-01', 1, 8, printf('%.1000c', 'x') FROM n"));
        // Checks the premise: 4000 comments of 1000 characters leave less free space than the data
        // file takes. If a second copy of it still fitted, the test would prove nothing.
        const QStorageInfo disk(m_db->Folder());
        QVERIFY2(disk.bytesAvailable() < QFileInfo(m_db->Folder() + QStringLiteral("/Daysaway2.db")).size(),
                 qPrintable(QString::number(disk.bytesAvailable())));
        MessageRecorder messages;
        const QString archive = roomy + QStringLiteral("/backup.zip");
        // The count is asked first because there may be no message to quote.
        QVERIFY2(BackupDatabase(Mod(), archive, false), qPrintable(messages.Count() ? messages.Last().content : QString()));
        QVERIFY(messages.Contains(QStringLiteral("Backup successful")));
        QCOMPARE(FolderListing(roomy), QStringList{QStringLiteral("backup.zip")});
        QCOMPARE(SqlInt(Mod().DaysawayDB, QStringLiteral("SELECT COUNT(*) FROM Daysaway")), 4000);
    }

    void barPositionHoldsForLargeArchives_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("position");
        // 64-bit on purpose: 3 GB is 3221225472, already past the range of a 32-bit int, and a
        // position calculated from it has to hold.
        const qint64 gb = qint64(1) << 30;
        QTest::newRow("empty batch") << qint64(0) << qint64(0) << 1;
        QTest::newRow("start") << qint64(0) << qint64(100) << 1;
        // The positions run from 1 to 10001, as in 1 + 10000 * done / total: 50 of 100 gives 5001.
        // An empty batch stays at 1 although its total is 0, and 7 of 6 GB stays at the end of the
        // range.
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


// The test class has Q_OBJECT in a .cpp file, so the moc output has to be included after it; the
// test functions are found through that.
QTEST_MAIN(tst_BackupRestore)
#include "tst_BackupRestore.moc"
