#include <QtTest>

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

void FillTable(Database &database)
{
    Table t(database, "Daysaway");
    t.CreateTable({{"EmpID", FieldType::Integer, 0, true}, {"Comments", FieldType::Memo, 0, false}},
                  {{"", {"EmpID"}, true, true, false}}, "Employee Daysaway");
    Query fill(database);
    fill.SetSQL({"with recursive n(i) as (select 1 union all select i + 1 from n where i < :Count)",
                 "insert into Daysaway (EmpID, Comments) select i, printf('row %06d %.80c', i, 'x') from n"});
    fill.SetParam("Count", RowCount);
    fill.ExecSQL();
    QCOMPARE(fill.RowsAffected(), RowCount);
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

} // namespace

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
