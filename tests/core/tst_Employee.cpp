// The employee record: names and dates, the department's manager kept in step, saves that roll back, and
// the cascading delete and restore.
#include <QProcess>
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TEmp.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"
#include "support/TestDates.h"

namespace {

// The name this process locks and saves under. Rows held by Someone and the helper program's
// Colleague stand for other users.
const QString User = QStringLiteral("TestUser");

} // namespace

// Tests put rows in by SQL, act through TEmployeeRecClass and read the result back by SQL. Data()
// reaches the main tables and Memory() the store of deleted rows.
class TestEmployee : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // Reads the manager from the table, not through a record. In these tests 0 means that the
    // department has no manager.
    int ManagerOf(int deptID)
    {
        return SqlInt(m_db.Data(), QStringLiteral("select ManagerID from Dept where DeptID = :D"), {{"D", deptID}});
    }
    // An empty lockedBy is written as null, which leaves the department free. Any other name makes
    // the row look held by that user, as in departmentHeldRollsBackSave.
    void AddDept(int id, int managerID, const QString &lockedBy = QString())
    {
        m_db.Exec(QStringLiteral("insert into Dept (DeptID, DeptName, ManagerID, LockedBy) values (:D, :N, :M, :L)"),
                  {{"D", id}, {"N", QStringLiteral("Dept %1").arg(id)}, {"M", managerID},
                   {"L", lockedBy.isEmpty() ? QVariant() : QVariant(lockedBy)}});
    }
    // Adds an unlocked employee under a fixed id, so tests can name the id in their SQL. The first
    // name is Pat for all of them, and tests without a department pass 0.
    void AddEmployee(int id, const QString &last, int deptID)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "values (:ID, :Last, 'Pat', :Start, 1, 1, :Dept)"),
                  {{"ID", id}, {"Last", last}, {"Start", ToQDate(D(2020, 1, 1))}, {"Dept", deptID}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Clears the employee's child tables as well as Employee and Dept, and then the store, since
    // the cascade tests count rows in all of these.
    void init()
    {
        m_db.DeleteRows({"Daysaway", "Employee", "Dept", "EmpAccrual", "EmpBenefit", "EmpField"});
        m_db.Store().EmptyAll();
    }
    // Qt Test runs this after each test, also after a failed one. A save or delete that returns
    // without ending its transaction is caught here, in the test that caused it.
    void cleanup() { QVERIFY(!m_db.Data().InTransaction()); }

    // Lost updates between copies. This copy has an employee open; another running copy changes the
    // first name and saves (so the row is free again). This copy's first change must not take the row
    // and later write its stale first name back: it is refused with a message, the record shows the
    // other copy's values, and the change made again saves with both.
    void changeByAnotherCopyIsNotLost()
    {
        AddEmployee(1, QStringLiteral("Lee"), 0);
        TEmployeeRecClass mine;
        mine.EmpID = 1;
        // Loading has to come before the helper runs: this record now holds the first name Pat,
        // which is out of date once the helper has saved Bea.
        mine.Load();

        // A second process has its own connection and its own globals, which a second record
        // object in this process would not have.
        QProcess copyB;
        copyB.start(QStringLiteral(TEST_HELPER_DIR "/copyeditor"),
                    {m_db.Settings().Path(), QStringLiteral("Colleague"), QStringLiteral("1"), QStringLiteral("Bea")});
        // Waits for the helper to end, so its save is complete before this record tries its
        // change.
        QVERIFY(copyB.waitForFinished(60000));
        // Standard output and errors are joined so that a failed check prints whatever the helper
        // said.
        const QString outB = QString::fromLocal8Bit(copyB.readAllStandardOutput() + copyB.readAllStandardError());
        QVERIFY2(copyB.exitCode() == 0 && outB.contains(QLatin1String("saved")), qPrintable(outB));

        MessageRecorder messages;
        // The setter itself tries to take the row, so the refusal comes here and not at Save. The
        // new comment is dropped and the record is filled again from the table, which is why
        // Comments is empty and Modified false.
        mine.SetComments(QStringLiteral("Part time"));
        QVERIFY(messages.Contains(QStringLiteral("Record changed by another user")));
        QVERIFY(messages.Last().content.contains(QStringLiteral("Employee record was changed by another user")));
        QCOMPARE(mine.FirstName(), QStringLiteral("Bea"));
        QCOMPARE(mine.Comments(), QString());
        QVERIFY(!mine.Modified());
        // A null LockedBy reads as an empty string. The refused change must not leave the row
        // locked.
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select LockedBy from Employee where EmpID = 1")).toString(), QString());

        // The record now matches the stored row, so the same change goes through. Saving keeps Bea
        // from the helper and adds the comment from here.
        mine.SetComments(QStringLiteral("Part time"));
        QVERIFY(mine.Modified());
        QVERIFY(mine.Save(User));
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select FirstName from Employee where EmpID = 1")).toString(),
                 QStringLiteral("Bea"));
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select Comments from Employee where EmpID = 1")).toString(),
                 QStringLiteral("Part time"));
        // Still the one message from the refusal: the second attempt and its save were silent.
        QCOMPARE(messages.Count(), 1);

        // A record's own save is no change by another user: the next change locks as usual.
        mine.SetPosition(QStringLiteral("Clerk"));
        QVERIFY(mine.Save(User));
        QCOMPARE(messages.Count(), 1);
    }

    // Qt Test runs sortName once for each row added here, with the columns fetched by name.
    void sortName_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both") << "Smith" << "Ann" << "Smith, Ann";
        QTest::newRow("last only") << "Smith" << "" << "Smith";
        // The comma appears only between two names, so a missing one leaves no stray separator.
        QTest::newRow("first only") << "" << "Ann" << "Ann";
    }
    void sortName()
    {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, expected);
        TEmployeeRecClass emp;
        emp.SetLastName(last);
        emp.SetFirstName(first);
        QCOMPARE(emp.GetSortName(), expected);
    }

    // Both the hire date and the end date count as employed, and an end date of 0 means no end.
    // With an end of 2021-05-31, that day is true and 2021-06-01 false. Dates go into int columns,
    // and Qt Test checks a value's type against its column, so TDate has to be the same type as
    // int.
    void employedOn_data()
    {
        QTest::addColumn<int>("endDate");
        QTest::addColumn<int>("date");
        QTest::addColumn<bool>("employed");
        const TDate start = D(2020, 3, 1);
        QTest::newRow("hire date") << 0 << start << true;
        QTest::newRow("day before hire") << 0 << start - 1 << false;
        QTest::newRow("no end, far ahead") << 0 << D(2090, 1, 1) << true;
        QTest::newRow("end date") << D(2021, 5, 31) << D(2021, 5, 31) << true;
        QTest::newRow("day after end") << D(2021, 5, 31) << D(2021, 6, 1) << false;
    }
    void employedOn()
    {
        QFETCH(int, endDate);
        QFETCH(int, date);
        QFETCH(bool, employed);
        TEmployeeRecClass emp;
        emp.SetStartDate(D(2020, 3, 1));
        emp.SetEndDate(endDate);
        QCOMPARE(emp.IsEmployedOn(date), employed);
    }

    // A hire date that was never set is 0 in the record and null in the table, and must come back
    // as 0. The second record is needed because the first would just show the value it already
    // holds.
    void emptyHireDateRoundTrips()
    {
        TEmployeeRecClass emp;
        emp.SetLastName(QStringLiteral("Nodate"));
        QVERIFY(emp.Save(User));
        QVERIFY(emp.EmpID > 0);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Employee where StartDate is null")), 1);
        TEmployeeRecClass back;
        back.EmpID = emp.EmpID;
        back.Load();
        QCOMPARE(back.StartDate(), 0);
        QCOMPARE(back.LastName(), QStringLiteral("Nodate"));
    }

    // Lone UTF-16 surrogates (half of a pair, from a paste or a file) are no characters: they are left
    // out of what is stored, never stored as "?"; whole pairs stay, also at the end of the longest name.
    void loneSurrogatesAreNotStoredAsQuestionMarks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Put together in this order, the two halves form one character outside the 16-bit range.
        // Alone or reversed, each is a lone half.
        const QChar high(0xD83D), low(0xDE00);
        QTest::newRow("a lone high half") << QStringLiteral("Ab") + high + QStringLiteral("cd") << QStringLiteral("Abcd");
        QTest::newRow("a lone low half") << low + QStringLiteral("Abcd") << QStringLiteral("Abcd");
        QTest::newRow("halves the wrong way round") << QStringLiteral("Ab") + low + high << QStringLiteral("Ab");
        QTest::newRow("a whole pair stays") << QStringLiteral("Ab") + high + low << QStringLiteral("Ab") + high + low;
        // Shows that lone halves go before the text is cut to 30 units. The typed text has 31: 29
        // x, the half and y. Cutting first would lose the y and then the half, leaving 29 x;
        // removing the half first leaves exactly 30 with the y kept.
        QTest::newRow("the longest name, a lone half at its end")
            << QString(29, QLatin1Char('x')) + high + QStringLiteral("y") << QString(29, QLatin1Char('x')) + QStringLiteral("y");
    }
    void loneSurrogatesAreNotStoredAsQuestionMarks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        MessageRecorder messages;
        TEmployeeRecClass emp;
        emp.SetLastName(typed);
        emp.SetPosition(typed);
        // Comments take the text twice with a line break between, up to 63 units typed, and are
        // not cut to 30 as the name and position are.
        emp.SetComments(typed + QStringLiteral("\n") + typed);
        QVERIFY(emp.Save(User));
        const QVariantMap key{{"E", emp.EmpID}};
        // A column name cannot be a bound value, so it is put into the SQL text; the id is bound.
        const auto column = [&](const char *name) {
            return SqlValue(m_db.Data(), QStringLiteral("select %1 from Employee where EmpID = :E").arg(QLatin1String(name)), key)
                .toString();
        };
        QCOMPARE(column("LastName"), stored.left(30));
        QCOMPARE(column("Position"), stored.left(30));
        QCOMPARE(column("Comments"), stored + QStringLiteral("\n") + stored);
        // The record takes its row as stored: the next change is no change by another user.
        emp.SetFirstName(QStringLiteral("Ann"));
        QVERIFY(emp.Save(User));
        QCOMPARE(column("FirstName"), QStringLiteral("Ann"));
        QCOMPARE(messages.Count(), 0);
    }

    // The department's manager follows IsManager only when the record knows it.
    void managerKeptInStep_data()
    {
        QTest::addColumn<int>("startManager");
        QTest::addColumn<QString>("action"); // "none": a plain change; "check": CheckIsManager first; "set"/"clear"
        QTest::addColumn<int>("endManager");
        // The employee does manage the department here, but the record has not looked. Writing its
        // unset IsManager as a plain no would wrongly clear the manager.
        QTest::newRow("plain save keeps the manager") << 1 << "none" << 1;
        QTest::newRow("checked and kept") << 1 << "check" << 1;
        QTest::newRow("cleared") << 1 << "clear" << 0;
        QTest::newRow("set") << 0 << "set" << 1;
        QTest::newRow("set over another manager") << 2 << "set" << 1;
    }
    void managerKeptInStep()
    {
        QFETCH(int, startManager);
        QFETCH(QString, action);
        QFETCH(int, endManager);
        AddDept(10, startManager);
        AddDept(20, 2); // another department's manager is never touched
        AddEmployee(1, QStringLiteral("Ames"), 10);
        AddEmployee(2, QStringLiteral("Baker"), 20);
        TEmployeeRecClass emp;
        emp.EmpID = 1;
        emp.Load();
        // Load does not find out whether the employee is a manager: this is false even in the rows
        // where department 10 names employee 1.
        QVERIFY(!emp.IsManager());
        if (action == QLatin1String("check"))
            QCOMPARE(emp.CheckIsManager(), startManager == 1);
        else if (action != QLatin1String("none"))
            emp.SetIsManager(action == QLatin1String("set"));
        // Gives the save something to write in the rows where the manager is not touched.
        emp.SetPosition(QStringLiteral("Clerk"));
        QVERIFY(emp.Save(User));
        QCOMPARE(ManagerOf(10), endManager);
        QCOMPARE(ManagerOf(20), 2);
    }

    void departmentHeldRollsBackSave()
    {
        MessageRecorder messages;
        // The department is held by another user while the employee's own row is free, so the
        // employee part of the save can be written before the department part fails.
        AddDept(10, 0, QStringLiteral("Someone"));
        AddEmployee(1, QStringLiteral("Ames"), 10);
        TEmployeeRecClass emp;
        emp.EmpID = 1;
        emp.Load();
        emp.SetIsManager(true);
        emp.SetPosition(QStringLiteral("Boss"));
        // Save reports the held department by a message and false, not by an exception. The new
        // position must be undone with it, and the record stays modified so that the user can try
        // again.
        QVERIFY(!emp.Save(User));
        QVERIFY(messages.ContainsText(QStringLiteral("already locked by Someone")));
        QCOMPARE(ManagerOf(10), 0);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Employee where Position = 'Boss'")), 0);
        QVERIFY(emp.GetModified());
    }

    // A new employee whose save was rolled back has no id, so the retry adds it instead of asking for a
    // vanished record.
    void rolledBackNewEmployeeRetries()
    {
        MessageRecorder messages;
        TEmployeeRecClass emp;
        emp.SetLastName(QStringLiteral("New"));
        // The save needs department 30 to store the manager, and its absence is what makes it fail
        // after the employee was added.
        emp.SetDeptID(30); // no such department yet
        emp.SetIsManager(true);
        QVERIFY(!emp.Save(User));
        // The id given during the failed save must not stay, since no row has it any more.
        QCOMPARE(emp.EmpID, 0);
        QVERIFY(emp.GetModified());
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Employee")), 0);

        AddDept(30, 0);
        // Drops what the first attempt reported, so the check below sees the retry's messages
        // alone.
        messages.Clear();
        QVERIFY(emp.Save(User));
        QVERIFY(!messages.ContainsText(QStringLiteral("is missing")));
        // The manager must be the id from the retry, which is known only after the employee has
        // been added again.
        QCOMPARE(ManagerOf(30), emp.EmpID);
    }

    void cascadingDeleteAndRestore()
    {
        MessageRecorder messages;
        AddDept(10, 1);
        AddEmployee(1, QStringLiteral("Ames"), 10);
        AddEmployee(2, QStringLiteral("Baker"), 10);
        // Employee 2 gets the same child rows as employee 1, so a delete that does not select by
        // employee shows up in the counts.
        for (int emp : {1, 2}) {
            m_db.Exec(QStringLiteral("insert into EmpAccrual (EmpID, ReasonID, AccruedHours) values (:E, 1, 4)"), {{"E", emp}});
            m_db.Exec(QStringLiteral("insert into EmpBenefit (EmpID, ReasonID, PolicyID) values (:E, 1, 7)"), {{"E", emp}});
            m_db.Exec(QStringLiteral("insert into EmpField (EmpID, FieldID, FieldValue) values (:E, 3, 'x')"), {{"E", emp}});
            m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                     "values (:E, '2021-01-04', 1, 8, 'E')"),
                      {{"E", emp}});
        }
        // Entries with an EmpID of 0 or below belong to no single employee of this test and must
        // survive the delete; both are counted afterwards.
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                 "values (0, '2021-01-05', 1, 8, 'G'), (-1, '2021-01-05', 1, 8, 'D')"));
        // An entry the user deleted earlier: it does not belong to the cascade.
        ExecSql(m_db.Memory(), QStringLiteral("insert into Memory.DeletedDaysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                              "values (1, '2021-01-06', 1, 8, 'E')"));

        TEmployeeRecClass emp;
        emp.EmpID = 1;
        emp.Load();
        QVERIFY(emp.Lock(User));
        // One call removes the employee and the rows of the four child tables, and takes the
        // employee off department 10.
        QVERIFY(emp.Delete(User));
        QCOMPARE(emp.EmpID, 0);
        QCOMPARE(ManagerOf(10), 0);
        const char *children[] = {"EmpAccrual", "EmpBenefit", "EmpField", "Daysaway"};
        for (const char *child : children) {
            const QString table = QLatin1String(child);
            QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from %1 where EmpID = 1").arg(table)), 0);
            QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from %1 where EmpID = 2").arg(table)), 1);
            // Rows removed by the cascade are tagged E plus the employee's id, here E1. Daysaway
            // has two store rows for employee 1, but only the one removed just now carries the
            // tag.
            QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.Deleted%1 where DeletedBy = 'E1'").arg(table)), 1);
        }
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where EmpID <= 0")), 2);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedEmployee where EmpID = 1")), 1);

        // A new record is used because the delete has cleared the first one. The id alone is
        // enough to find the employee in the store.
        TEmployeeRecClass back;
        back.EmpID = 1;
        QVERIFY(back.Restore(User));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Employee where EmpID = 1")), 1);
        for (const char *child : children) {
            const QString table = QLatin1String(child);
            // Daysaway must have one row and not two: restoring goes by the tag, so the entry
            // deleted earlier stays in the store, as the count after the loop confirms.
            QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from %1 where EmpID = 1").arg(table)), 1);
            QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.Deleted%1 where DeletedBy = 'E1'").arg(table)), 0);
        }
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway where EmpID = 1")), 1);
        QCOMPARE(ManagerOf(10), 0); // not given back by the restore
        QCOMPARE(messages.Count(), 0);
    }

    void deleteStopsAtHeldChild()
    {
        MessageRecorder messages;
        AddEmployee(1, QStringLiteral("Ames"), 0);
        m_db.Exec(QStringLiteral("insert into EmpAccrual (EmpID, ReasonID, AccruedHours) values (1, 1, 4)"));
        // The accrual row is free and the benefit row is held, so the delete can get past one
        // child table and still fail on the next.
        m_db.Exec(QStringLiteral("insert into EmpBenefit (EmpID, ReasonID, PolicyID, LockedBy) values (1, 1, 7, 'Someone')"));
        TEmployeeRecClass emp;
        emp.EmpID = 1;
        emp.Load();
        QVERIFY(emp.Lock(User));
        // Everything is undone as one: the employee and the accrual are still in their tables, and
        // the store has kept no copy of either. A copy left there could later be restored over a
        // row that still exists.
        QVERIFY(!emp.Delete(User));
        QVERIFY(messages.ContainsText(QStringLiteral("already locked by Someone")));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Employee")), 1);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from EmpAccrual")), 1);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedEmployee")), 0);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedEmpAccrual")), 0);
    }

    void deleteOfMissingEmployeeRaises()
    {
        TEmployeeRecClass emp;
        // No such row exists, as init has emptied the table. Unlike a held row, which gives false
        // and a message, a missing one raises an exception.
        emp.EmpID = 99;
        try {
            emp.Delete(User);
            // Reached only if Delete returns normally; it fails the test and leaves the function.
            QFAIL("no exception");
        } catch (const ERecDeleteFailedError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Could not locate Employee record for EmpID 99."));
        }
    }
};

QTEST_GUILESS_MAIN(TestEmployee)
#include "tst_Employee.moc"
