// Record-id counters: the self-healing rule, the highest id per key word, and two copies asking at once.
#include <QtTest>

#include "core/data/TNextID.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "support/HelperRace.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"

// The tests share one open database and clear it themselves: each begins with ClearAll, as there
// is no init to do it. The counters are read back by separate SQL, so what GetNextID returns and
// what it stores are checked apart.
class TestNextID : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;

    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    // Gives a null QVariant when the key word has no row, which keeps "no counter yet" distinct
    // from a counter of some value.
    QVariant Counter(const QString &keyWord)
    {
        db::Query query(m_db.DataMod().DaysawayDB);
        query.AddLine(QStringLiteral("SELECT NextID FROM NextID WHERE TableName = :K"));
        query.SetParam(QStringLiteral("K"), keyWord);
        query.Open();
        return query.IsEmpty() ? QVariant() : QVariant(query.AsInteger(QStringLiteral("NextID")));
    }
    // Clears the counters together with the tables whose highest ids feed them. Rows left in one
    // of those tables would raise the next id.
    void ClearAll()
    {
        for (const char *table : {"Dept", "NextID", "BenefitPolicy", "Employee", "Field", "Reason", "Users"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

private slots:
    void initTestCase() { QVERIFY(m_db.Open()); }

    void nextID_data()
    {
        QTest::addColumn<QVariant>("counter");   // null: no counter row
        QTest::addColumn<QList<int>>("deptIDs");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("counterAfter");
        // The counter holds the id to hand out next. The result is the larger of the counter and
        // the highest id plus one, and the counter then moves one past it. Counter 5 with a
        // highest id of 9 gives 10 and leaves 11; counter 12 with the same id gives 12 and leaves
        // 13.
        QTest::newRow("empty table, no counter") << QVariant() << QList<int>{} << 1 << 2;
        QTest::newRow("no counter, rows present") << QVariant() << QList<int>{3, 7} << 8 << 9;
        QTest::newRow("counter behind the table") << QVariant(5) << QList<int>{2, 9} << 10 << 11;
        QTest::newRow("counter at the highest id") << QVariant(9) << QList<int>{9} << 10 << 11;
        QTest::newRow("counter ahead keeps the gap") << QVariant(12) << QList<int>{9} << 12 << 13;
        QTest::newRow("counter ahead, empty table") << QVariant(4) << QList<int>{} << 4 << 5;
    }
    void nextID()
    {
        QFETCH(QVariant, counter);
        QFETCH(QList<int>, deptIDs);
        QFETCH(int, id);
        QFETCH(int, counterAfter);
        ClearAll();
        if (counter.isValid())
            Exec(QStringLiteral("INSERT INTO NextID (TableName, NextID) VALUES ('Depts', :N)"), {{QStringLiteral("N"), counter}});
        for (int deptID : deptIDs)
            Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (:ID, :Name)"),
                 {{QStringLiteral("ID"), deptID}, {QStringLiteral("Name"), QStringLiteral("D%1").arg(deptID)}});
        QCOMPARE(GetNextID(QStringLiteral("Depts")), id);
        QCOMPARE(Counter(QStringLiteral("Depts")), QVariant(counterAfter));
        // No department was added under the first id, yet the second call goes on to the next one:
        // an id once handed out is not offered again.
        QCOMPARE(GetNextID(QStringLiteral("Depts")), counterAfter);
        // Called outside a transaction, GetNextID must leave none open behind it.
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
    }

    // Each key word reads its own table; any other word stands for Users.
    void maxIDPerKeyWord_data()
    {
        QTest::addColumn<QString>("keyWord");
        QTest::addColumn<QString>("insert");
        QTest::newRow("Benefit") << "Benefit" << "INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName) VALUES (41, 1, 'P')";
        QTest::newRow("Depts") << "Depts" << "INSERT INTO Dept (DeptID, DeptName) VALUES (41, 'D')";
        QTest::newRow("Emps") << "Emps" << "INSERT INTO Employee (EmpID, LastName) VALUES (41, 'E')";
        QTest::newRow("Fields") << "Fields" << "INSERT INTO Field (FieldID, FieldDesc) VALUES (41, 'F')";
        QTest::newRow("Reason") << "Reason" << "INSERT INTO Reason (ReasonID, Reason) VALUES (41, 'R')";
        QTest::newRow("Users") << "Users" << "INSERT INTO Users (UserID, UserName) VALUES (41, 'U')";
        QTest::newRow("other word") << "Anything" << "INSERT INTO Users (UserID, UserName) VALUES (41, 'U')";
    }
    // An empty table counts as 0. With one row of id 41 the highest id is 41 and the next one 42.
    void maxIDPerKeyWord()
    {
        QFETCH(QString, keyWord);
        QFETCH(QString, insert);
        ClearAll();
        QCOMPARE(GetMaxID(keyWord), 0);
        Exec(insert);
        QCOMPARE(GetMaxID(keyWord), 41);
        QCOMPARE(GetNextID(keyWord), 42);
        // The other tables' counters are untouched.
        QCOMPARE(GetMaxID(keyWord == QLatin1String("Depts") ? QStringLiteral("Reason") : QStringLiteral("Depts")), 0);
    }

    // Inside a caller's transaction the counter is the caller's to commit or roll back.
    void callersTransactionCoversTheCounter()
    {
        ClearAll();
        m_db.DataMod().DaysawayDB.StartTransaction();
        QCOMPARE(GetNextID(QStringLiteral("Depts")), 1);
        // The function must not commit a transaction it did not start. The rollback below then
        // takes the new counter row with it.
        QVERIFY(m_db.DataMod().DaysawayDB.InTransaction());
        m_db.DataMod().DaysawayDB.Rollback();
        QCOMPARE(Counter(QStringLiteral("Depts")), QVariant());
    }

    // A failure while the id is worked out (here: the Users table is gone) leaves the counters table
    // as it was, in browse state, so the next id does not trip over a half-made row.
    void failureLeavesNoPendingCounterRow_data()
    {
        QTest::addColumn<QVariant>("counter");   // null: no counter row
        QTest::newRow("counter row to add") << QVariant();
        QTest::newRow("counter row to edit") << QVariant(5);
    }
    void failureLeavesNoPendingCounterRow()
    {
        QFETCH(QVariant, counter);
        ClearAll();
        if (counter.isValid())
            Exec(QStringLiteral("INSERT INTO NextID (TableName, NextID) VALUES ('Users', :N)"), {{QStringLiteral("N"), counter}});
        // Makes the search for the highest id fail with an engine error in the middle of
        // GetNextID.
        Exec(QStringLiteral("ALTER TABLE Users RENAME TO UsersAway"));
        bool failed = false;
        try {
            GetNextID(QStringLiteral("Users"));
        } catch (const db::EngineError &) {
            failed = true;
        }
        // Comes before the checks, because a failing QVERIFY leaves the function at once and the
        // later tests would then find no Users table.
        Exec(QStringLiteral("ALTER TABLE UsersAway RENAME TO Users"));
        QVERIFY(failed);
        QCOMPARE(m_db.DataMod().tblNextID.State(), db::Dataset::DatasetState::Browse);
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
        // The counter is as it was, absent or 5, so the next call hands out 1 or 5 as if the
        // failure had not happened.
        QCOMPARE(Counter(QStringLiteral("Users")), counter);
        QCOMPARE(GetNextID(QStringLiteral("Users")), counter.isValid() ? counter.toInt() : 1);
        // Another key word has to add a row of its own, which also needs the counters table free
        // of a pending edit.
        QCOMPARE(GetNextID(QStringLiteral("Depts")), 1);
    }

    void twoCopiesNeverShareAnID()
    {
        ClearAll();
        const int count = 40;
        const QString go = m_db.Settings().Path() + QStringLiteral("/go-ids");
        const QString helper = QStringLiteral(TEST_HELPER_DIR "/lockracer");
        HelperRace race(helper,
                        {QStringLiteral("nextid"), m_db.Settings().Path(), QStringLiteral("Alpha"), QString::number(count), go},
                        {QStringLiteral("nextid"), m_db.Settings().Path(), QStringLiteral("Beta"), QString::number(count), go},
                        go);
        QVERIFY(race.Started());
        // Both copies must be waiting before Go, or one could take its ids before the other has
        // begun.
        QVERIFY2(race.WaitReady(), qPrintable(race.EarlyOutput()));
        race.Go();
        QVERIFY(race.WaitFinished());
        const QString out = race.Output(0) + race.Output(1);
        QCOMPARE(race.Process(0).exitCode(), 0);
        QCOMPARE(race.Process(1).exitCode(), 0);
        QSet<int> ids;
        int handedOut = 0;
        // The helper prints one line "id N" for every id. Other lines are passed over, and the
        // number starts after the first three characters.
        for (const QString &line : out.split(QLatin1Char('\n'))) {
            if (!line.startsWith(QLatin1String("id ")))
                continue;
            ++handedOut;
            ids.insert(line.mid(3).toInt());
        }
        // Lines are counted apart from the set, which drops repeats: 80 lines with 79 different
        // ids would mean that one was given to both copies.
        QCOMPARE(handedOut, 2 * count);
        QVERIFY2(ids.size() == 2 * count, qPrintable(out));
        // Eighty ids from an empty start leave the counter at 81, so no number was skipped either.
        QCOMPARE(Counter(QStringLiteral("Depts")), QVariant(2 * count + 1));
    }
};

QTEST_GUILESS_MAIN(TestNextID)
#include "tst_NextID.moc"
