/*
 * Checks that a query binds named parameters, returns typed fields, counts the rows a statement
 * changed and reports engine failures as error codes. Before each test, a temporary folder gets a
 * Daysaway table with four rows, and a second database on the same session gets an empty
 * MemDaysaway. The tests give a Query its SQL and parameters, then open a result or execute the
 * statement. The expected sums and counts all follow from the four rows inserted in init().
 */
#include <QtTest>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

class TestDbQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_folder;
    std::unique_ptr<SecondCopy> m_copy;
    // Built on the session of m_copy, which lets one statement name tables of both databases.
    std::unique_ptr<Database> m_memory;

private slots:
    void init()
    {
        m_folder = std::make_unique<TempDataFolder>();
        m_copy = std::make_unique<SecondCopy>(m_folder->Path(), true);
        m_memory = std::make_unique<Database>(m_copy->GetSession(), "Memory");
        Table leave(m_copy->GetDatabase(), "Daysaway");
        // The three key columns are also the required ones. errorsAreMapped() depends on both: it
        // repeats a key that is already there and leaves out WeekDate.
        leave.CreateTable({{"EmpID", FieldType::Integer, 0, true}, {"WeekDate", FieldType::Date, 0, true},
                           {"ReasonID", FieldType::Integer, 0, true}, {"Hours", FieldType::Float, 0, false},
                           {"Comments", FieldType::Memo, 0, false}},
                          {{"", {"EmpID", "WeekDate", "ReasonID"}, true, true, false}});
        leave.Open();
        // The row with EmpID 0 counts for every employee in the queries below, which ask for
        // "EmpID = 0 or" the given one.
        const QList<std::tuple<int, QDate, int, double>> rows = {{1, QDate(2024, 1, 1), 1, 8},
                                                                 {1, QDate(2024, 1, 8), 1, 4},
                                                                 {2, QDate(2024, 1, 8), 1, 2},
                                                                 {0, QDate(2024, 1, 15), 1, 8}};
        for (const auto &[emp, date, reason, hours] : rows) {
            leave.Append();
            leave.SetField("EmpID", emp);
            leave.SetField("WeekDate", date);
            leave.SetField("ReasonID", reason);
            leave.SetField("Hours", hours);
            leave.Post();
        }
        // The columns stand in another order than in Daysaway and there is no Comments, so an
        // insert without a column list must select them in exactly this order.
        Table(*m_memory, "MemDaysaway")
            .CreateTable({{"ReasonID", FieldType::Integer, 0, true}, {"WeekDate", FieldType::Date, 0, true},
                          {"EmpID", FieldType::Integer, 0, true}, {"Hours", FieldType::Float, 0, false}},
                         {{"", {"ReasonID", "WeekDate", "EmpID"}, true, true, true}});
    }
    void cleanup()
    {
        // Released in the reverse order of init(): the memory database uses the copy's session,
        // and the copy works in the folder.
        m_memory.reset();
        m_copy.reset();
        m_folder.reset();
    }

    void boundParametersSelectRows_data()
    {
        QTest::addColumn<int>("emp");
        // A QVariant, so that a row can bind either a real date or plain text.
        QTest::addColumn<QVariant>("start");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("count");
        // Employee 1 has 8 + 4 hours and the global row adds 8, which makes 20 from three rows.
        QTest::newRow("employee and global rows") << 1 << QVariant(QDate(2024, 1, 1)) << 20.0 << 3;
        // Employee 2 has 2 hours on the start day itself, as between includes its bounds; with the
        // global 8 that is 10 from two rows.
        QTest::newRow("later start") << 2 << QVariant(QDate(2024, 1, 8)) << 10.0 << 2;
        // Compared as plain text it sorts just after 2024-01-01; spliced in, it would match every row.
        QTest::newRow("text that looks like SQL") << 1 << QVariant("2024-01-01' OR '1'='1") << 12.0 << 2;
    }
    void boundParametersSelectRows()
    {
        QFETCH(int, emp);
        QFETCH(QVariant, start);
        QFETCH(double, total);
        QFETCH(int, count);
        Query q(m_copy->GetDatabase());
        q.SetSQL({"select sum(Hours) as TotalHours, count(*) as Reccount", "from Daysaway",
                  "where (EmpID = 0 or EmpID = :EmpID)", "and ReasonID = :ReasonID",
                  "and WeekDate between :StartDate and :EndDate"});
        q.Prepare();
        // The names come without their colon, in the order in which they stand in the text.
        QCOMPARE(q.ParamNames(), (QStringList{"EmpID", "ReasonID", "StartDate", "EndDate"}));
        q.SetParam("EmpID", emp);
        q.SetParam("ReasonID", 1);
        q.SetParam("StartDate", start);
        q.SetParam("EndDate", QDate(2024, 12, 31));
        q.Open();
        // An aggregate without group by gives one row even when nothing matches, so the number of
        // matches is read from Reccount.
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.AsFloat("TotalHours"), total);
        QCOMPARE(q.AsInteger("Reccount"), count);
        // Run again with other values on the same prepared statement.
        q.SetParam("ReasonID", 9);
        // Only ReasonID was changed; the other parameters keep their values. No row has reason 9,
        // so count gives 0 while sum gives null.
        q.Open();
        QCOMPARE(q.AsInteger("Reccount"), 0);
        QVERIFY(q.IsNull("TotalHours"));
    }

    void rowsIterateInOrderWithTypedFields()
    {
        Query q(m_copy->GetDatabase());
        q.SetSQL({"select * from Daysaway", "where EmpID = :EmpID", "order by WeekDate desc"});
        q.SetParam("EmpID", 1);
        q.Open();
        QList<QDate> dates;
        for (q.First(); !q.Eof(); q.Next())
            dates << q.AsDate("WeekDate");
        QCOMPARE(dates, (QList<QDate>{QDate(2024, 1, 8), QDate(2024, 1, 1)}));
        QCOMPARE(q.Value("WeekDate").typeId(), int(QMetaType::QDate));
        // Field names are found whatever their case: the column is declared as "Hours".
        QVERIFY(q.FindField("hours"));
        QVERIFY(!q.FindField("Nope"));
    }

    void execAcrossDatabasesCountsRows()
    {
        Query load(m_copy->GetDatabase());
        load.SetSQL({"insert into Memory.MemDaysaway", "select ReasonID, WeekDate, EmpID, Hours", " from Daysaway",
                     "where EmpID = :EmpID", "      or (EmpID = 0 and WeekDate >= :EmpStartDate)"});
        load.SetParam("EmpID", 1);
        load.SetParam("EmpStartDate", QDate(2024, 1, 1));
        load.ExecSQL();
        // Two rows of employee 1 and the global row of 15 January, which is after the start date.
        QCOMPARE(load.RowsAffected(), 3);
        Query unload(*m_memory);
        unload.SetSQL({"delete from Memory.MemDaysaway"});
        unload.ExecSQL();
        QCOMPARE(unload.RowsAffected(), 3);
        Query create(*m_memory);
        create.SetSQL({"create table Memory.Scratch (X INT)"});
        create.ExecSQL();
        // SQLite's own change count isn't reset by a create table, so the 3 from the delete must
        // not show up here.
        QCOMPARE(create.RowsAffected(), 0);
    }

    void errorsAreMapped_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("code");
        QTest::newRow("missing table") << "select * from Reason" << ErrorCode::FileMissing;
        QTest::newRow("duplicate primary key")
            << "insert into Daysaway (EmpID, WeekDate, ReasonID) values (1, '2024-01-01', 1)" << ErrorCode::DuplicateKey;
        QTest::newRow("required field") << "insert into Daysaway (EmpID, ReasonID) values (5, 1)" << ErrorCode::RequiredField;
        QTest::newRow("syntax") << "selec 1" << ErrorCode::General;
    }
    void errorsAreMapped()
    {
        QFETCH(QString, sql);
        QFETCH(int, code);
        Query q(m_copy->GetDatabase());
        q.SetSQL({sql});
        // The throw macro checks only the exception's type; catching it by hand lets the code be
        // compared as well.
        try {
            q.ExecSQL();
            QFAIL("no error");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), code);
        }
    }
};

QTEST_GUILESS_MAIN(TestDbQuery)
#include "tst_DbQuery.moc"
