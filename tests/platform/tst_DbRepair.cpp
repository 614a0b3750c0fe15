#include <QtTest>
#include <random>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

namespace {

constexpr int RowCount = 3000;

void FillTable(Database &database, int rows = RowCount)
{
    Table t(database, "Daysaway");
    t.CreateTable({{"EmpID", FieldType::Integer, 0, true}, {"Comments", FieldType::Memo, 0, false}},
                  {{"", {"EmpID"}, true, true, false}}, "Employee Daysaway");
    Query fill(database);
    fill.SetSQL({"with recursive n(i) as (select 1 union all select i + 1 from n where i < :Count)",
                 "insert into Daysaway (EmpID, Comments) select i, printf('row %06d %.80c', i, 'x') from n"});
    fill.SetParam("Count", rows);
    fill.ExecSQL();
    QCOMPARE(fill.RowsAffected(), rows);
}

// Overwrites one page in the middle of the file, away from the header and the schema.
void DamagePage(const QString &path, double where)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    const qint64 pages = file.size() / pageSize;
    QVERIFY(pages > 10);
    QVERIFY(file.seek(qint64(pages * where) * pageSize));
    file.write(QByteArray(pageSize, char(0xA5)));
}

// The text the fill gives row i.
QString RowText(int i)
{
    return QStringLiteral("row %1 ").arg(i, 6, 10, QLatin1Char('0')) + QString(80, QLatin1Char('x'));
}

// What a plain reader still gets out of the damaged file, without any repair: the rows a lookup by
// their number finds whole, and whether a search by row number meets one out of order.
struct PlainReading {
    QSet<int> Reached;
    bool OutOfOrder = false;
};

PlainReading ReadPlainly(const QString &path, int rows)
{
    PlainReading reading;
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return reading;
    }
    sqlite3_stmt *lookup = nullptr;
    sqlite3_prepare_v2(handle, "SELECT EmpID, Comments FROM Daysaway WHERE rowid = ?1", -1, &lookup, nullptr);
    for (int i = 1; i <= rows && lookup; ++i) {
        sqlite3_reset(lookup);
        sqlite3_bind_int(lookup, 1, i);
        if (sqlite3_step(lookup) == SQLITE_ROW && sqlite3_column_int(lookup, 0) == i
            && QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lookup, 1))) == RowText(i))
            reading.Reached.insert(i);
    }
    sqlite3_finalize(lookup);
    // A search for a row number that lands on the damaged page reads a cell of garbage for a row.
    sqlite3_stmt *seek = nullptr;
    sqlite3_prepare_v2(handle, "SELECT rowid FROM Daysaway WHERE rowid >= ?1 ORDER BY rowid LIMIT 1", -1, &seek, nullptr);
    for (int i = 1; i <= rows && seek && !reading.OutOfOrder; ++i) {
        sqlite3_reset(seek);
        sqlite3_bind_int(seek, 1, i);
        if (sqlite3_step(seek) == SQLITE_ROW) {
            const sqlite3_int64 rowid = sqlite3_column_int64(seek, 0);
            reading.OutOfOrder = rowid < i || rowid > rows;
        }
    }
    sqlite3_finalize(seek);
    sqlite3_close(handle);
    return reading;
}

// Random bytes over 8 KB from the middle of a page of rows (at `where` among the table's leaves): the
// page keeps its header, so a reader takes the garbage behind it for rows, with row numbers in no order.
void ScrambleLeaf(const QString &path, double where, quint32 seed)
{
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'Daysaway' "
                                                                  "AND pagetype = 'leaf' ORDER BY pageno;")});
    QVERIFY(sqlite.waitForFinished());
    const QList<QByteArray> pages = sqlite.readAllStandardOutput().split('\n');
    QVERIFY(pages.size() > 20);
    const qint64 page = pages[qsizetype(pages.size() * where)].toLongLong();
    std::mt19937 random(seed);
    QByteArray bytes(8192, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(random() & 0xFF);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek((page - 1) * 4096 + 1536));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// The pages of a table, its root page first.
QList<qint64> TablePages(const QString &path, const QString &table)
{
    QList<qint64> pages;
    sqlite3 *handle = nullptr;
    sqlite3_stmt *list = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(handle, "SELECT pageno FROM dbstat WHERE name = ?1 ORDER BY path", -1, &list, nullptr) == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(list, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(list) == SQLITE_ROW)
            pages << sqlite3_column_int64(list, 0);
    }
    sqlite3_finalize(list);
    sqlite3_close(handle);
    return pages;
}

enum class Damage { RootDestroyed, AllPagesGarbage };

// Destroys the root page of the table, or fills every page of it with random bytes; the root then
// keeps the mark of an inner page, so a reader follows its garbage into the other pages.
void DamageTable(const QString &path, const QString &table, Damage damage, quint32 seed)
{
    const QList<qint64> pages = TablePages(path, table);
    QVERIFY(pages.size() > 20);
    std::mt19937 random(seed);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    for (qint64 page : damage == Damage::RootDestroyed ? pages.mid(0, 1) : pages) {
        QByteArray bytes(4096, char(0x5A));
        if (damage == Damage::AllPagesGarbage) {
            for (char &byte : bytes)
                byte = char(random() & 0xFF);
            if (page == pages.first())
                bytes[0] = char(0x05);
        }
        QVERIFY(file.seek((page - 1) * 4096));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
}
} // namespace

Q_DECLARE_METATYPE(Damage)

class TestDbRepair : public QObject {
    Q_OBJECT

private slots:
    void damagedPageIsFoundAndRepairSalvagesTheRest_data()
    {
        QTest::addColumn<double>("where");
        QTest::newRow("middle") << 0.5;
        QTest::newRow("near the end") << 0.9;
    }
    void damagedPageIsFoundAndRepairSalvagesTheRest()
    {
        QFETCH(double, where);
        TempDataFolder folder;
        {
            SecondCopy setup(folder.Path(), true);
            FillTable(setup.GetDatabase());
        }
        DamagePage(folder.FilePath("Daysaway2.db"), where);

        SecondCopy copy(folder.Path());
        Table t(copy.GetDatabase(), "Daysaway");
        QVERIFY(!t.VerifyTable());
        t.RepairTable();
        QVERIFY(t.VerifyTable());
        t.Open();
        const int salvaged = t.RecordCount();
        QVERIFY2(salvaged < RowCount && salvaged > RowCount / 2, qPrintable(QString::number(salvaged)));
        QCOMPARE(t.Description(), QString("Employee Daysaway"));
        QCOMPARE(IndexOfIndex(t.IndexDefs(), ""), 0);
        // Rows on both sides of the damage survive, in key order.
        t.First();
        QCOMPARE(t.AsInteger("EmpID"), 1);
        t.Last();
        QVERIFY(t.AsInteger("EmpID") > RowCount * where);
        t.Close();

        // The repaired file is sound for another copy too.
        SecondCopy other(folder.Path());
        Query check(other.GetDatabase());
        check.SetSQL({"pragma integrity_check"});
        check.Open();
        QCOMPARE(check.AsString("integrity_check"), QString("ok"));
    }

    // Salvage keeps every row a reader can still reach: a row number out of order, read from a damaged
    // page, is not taken for the end of the table.
    void salvageKeepsEveryRowAReaderReaches_data()
    {
        QTest::addColumn<QList<double>>("where");
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 2u, 6u, 7u})
            QTest::addRow("seed %u", seed) << QList<double>{0.5} << seed;
        // Sound pages between two damaged stretches are reached too.
        for (quint32 seed : {1u, 6u})
            QTest::addRow("two stretches, seed %u", seed) << QList<double>{0.3, 0.7} << seed;
    }
    void salvageKeepsEveryRowAReaderReaches()
    {
        QFETCH(QList<double>, where);
        QFETCH(quint32, seed);
        constexpr int Rows = 6000;
        TempDataFolder folder;
        {
            SecondCopy setup(folder.Path(), true);
            FillTable(setup.GetDatabase(), Rows);
        }
        const QString path = folder.FilePath("Daysaway2.db");
        for (qsizetype i = 0; i < where.size(); ++i)
            ScrambleLeaf(path, where[i], seed + quint32(i));
        if (QTest::currentTestFailed())
            return;
        const PlainReading before = ReadPlainly(path, Rows);
        QVERIFY2(before.OutOfOrder, "the damage must show row numbers out of order");
        QVERIFY(before.Reached.size() < Rows);

        SecondCopy copy(folder.Path());
        Table t(copy.GetDatabase(), "Daysaway");
        QVERIFY(!t.VerifyTable());
        t.RepairTable();
        QVERIFY(t.VerifyTable());
        Query rows(copy.GetDatabase());
        rows.SetSQL({"select EmpID, Comments from Daysaway"});
        rows.Open();
        QSet<int> kept;
        for (; !rows.Eof(); rows.Next())
            if (rows.AsString("Comments") == RowText(rows.AsInteger("EmpID")))
                kept.insert(rows.AsInteger("EmpID"));
        const QSet<int> lost = before.Reached - kept;
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 of %2 reachable rows lost, %3 kept")
                                                .arg(lost.size()).arg(before.Reached.size()).arg(kept.size())));
    }

    // However the table is damaged, its repair ends in good time with a sound table; the time bound
    // only guards against a salvage that runs on and on.
    void repairEndsWhateverTheDamage_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("root page destroyed") << Damage::RootDestroyed << 0u;
        for (quint32 seed : {1u, 2u, 3u})
            QTest::addRow("every page garbage, seed %u", seed) << Damage::AllPagesGarbage << seed;
    }
    void repairEndsWhateverTheDamage()
    {
        QFETCH(Damage, damage);
        QFETCH(quint32, seed);
        TempDataFolder folder;
        {
            SecondCopy setup(folder.Path(), true);
            FillTable(setup.GetDatabase(), 6000);
        }
        DamageTable(folder.FilePath("Daysaway2.db"), "Daysaway", damage, seed);
        if (QTest::currentTestFailed())
            return;

        SecondCopy copy(folder.Path());
        Table t(copy.GetDatabase(), "Daysaway");
        QVERIFY(!t.VerifyTable());
        QElapsedTimer timer;
        timer.start();
        t.RepairTable();
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QStringLiteral("the repair took %1 ms").arg(timer.elapsed())));
        QVERIFY(t.VerifyTable());
        QCOMPARE(t.Description(), QString("Employee Daysaway"));
    }

    // The rebuild is one transaction: when it fails half-way (here the unique index cannot be built
    // over the rows the damage let through), the damaged table is still there with every row.
    void failedRebuildLeavesTheTableAsItWas()
    {
        TempDataFolder folder;
        {
            SecondCopy setup(folder.Path(), true);
            Table dept(setup.GetDatabase(), "Dept");
            dept.CreateTable({{"DeptID", FieldType::Integer, 0, true}, {"DeptName", FieldType::String, 50, false}},
                             {{"", {"DeptID"}, true, true, false}, {"DeptName", {"DeptName"}, false, false, true}}, "Departments");
            dept.Open();
            for (int id = 1; id <= 3; ++id) {
                dept.Append();
                dept.SetField("DeptID", id);
                dept.SetField("DeptName", id == 3 ? QStringLiteral("Sales") : QStringLiteral("Dept %1").arg(id));
                dept.Post();
            }
            dept.Append();
            dept.SetField("DeptID", 4);
            dept.SetField("DeptName", "sales");
            dept.Post();
        }
        // The index now claims to be unique, which its rows are not.
        QCOMPARE(QProcess::execute("sqlite3", {folder.FilePath("Daysaway2.db"),
                                               "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
                                               "replace(sql, 'CREATE INDEX', 'CREATE UNIQUE INDEX') WHERE name = 'Dept$DeptName';"}),
                 0);

        SecondCopy copy(folder.Path());
        Table dept(copy.GetDatabase(), "Dept");
        QVERIFY(!dept.VerifyTable());
        try {
            dept.RepairTable();
            QFAIL("the index was built over duplicate names");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::DuplicateKey);
        }
        QVERIFY(dept.Exists());
        QCOMPARE(dept.Description(), QString("Departments"));
        dept.Open();
        QCOMPARE(dept.RecordCount(), 4);
        QVERIFY(!copy.GetSession().PhysicalTransactionActive());
    }

    void notADatabaseIsCorruption()
    {
        TempDataFolder folder;
        {
            QFile file(folder.FilePath("Daysaway2.db"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(8192, 'z'));
        }
        Session session;
        session.Open();
        Database database(session, "DaysawayDatabase");
        database.SetDirectory(folder.Path());
        try {
            database.Connect();
            QFAIL("a damaged file connected");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::Corrupt);
            QVERIFY(IsCorruptionCode(error.Code()));
        }
        QVERIFY(!database.IsConnected());
    }

    void readOnlyDataFileIsReported()
    {
        TempDataFolder folder;
        {
            SecondCopy setup(folder.Path(), true);
            Table(setup.GetDatabase(), "Dept").CreateTable({{"DeptID", FieldType::Integer, 0, true}}, {});
        }
        const QString path = folder.FilePath("Daysaway2.db");
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        if (::geteuid() == 0) {
            // Root writes to read-only files: let a process without those rights look instead.
            QFile lock(folder.FilePath("daysaway2.lck"));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.close();
            QVERIFY(QFile::setPermissions(folder.FilePath("daysaway2.lck"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadOther | QFileDevice::WriteOther));
            QVERIFY(QFile::setPermissions(folder.Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadOther | QFileDevice::ExeOther));
            QProcess probe;
            probe.start(QStringLiteral(TEST_HELPER_DIR "/dbholder_readonly"), {folder.Path(), "Dept"});
            QVERIFY(probe.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
                     QStringLiteral("readonly %1").arg(ErrorCode::ReadOnly));
            return;
        }
        SecondCopy copy(folder.Path());
        Table dept(copy.GetDatabase(), "Dept");
        dept.Open();
        QVERIFY(dept.OpenedReadOnly());
        try {
            dept.Append();
            QFAIL("append on a read-only file");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::ReadOnly);
        }
    }
};

QTEST_GUILESS_MAIN(TestDbRepair)
#include "tst_DbRepair.moc"
