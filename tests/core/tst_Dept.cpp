// Departments: duplicate names, the manager's names, the delete that leaves its employees without one and
// its restore, loading by name, and the department fillers as each kind of user sees them.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TDept.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

// Runs department records and the two department list fillers against a test database that has the
// deleted-records store open. Before each test init() clears the tables and the current-user
// globals and adds three employees without a department. The tests then save, delete and restore
// through TDeptRecClass and check the outcome with direct SQL counts, or set the globals and
// compare the number of rows each filler returns.
const QString User = QStringLiteral("TestUser");

} // namespace

class TestDept : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(!StartupFailed);
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Runs before every test function and every data row, so each starts with no departments, an
    // empty store and employees Last1 to Last3, all with DeptID 0.
    void init()
    {
        m_db.DeleteRows({"Employee", "Dept", "NextID"});
        m_db.EmptyStoreTables();
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        for (int emp : {1, 2, 3})
            m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, DeptID) VALUES (:E, :L, 'Ann', 0)"),
                      {{"E", emp}, {"L", QStringLiteral("Last%1").arg(emp)}});
    }

    void departmentDuplicatesAndDelete()
    {
        MessageRecorder messages;
        TDeptRecClass dept;
        dept.SetDeptName(QStringLiteral("Sales"));
        dept.SetManagerID(3);
        QVERIFY(dept.Save(User));
        // Save() has filled in DeptID by now; the id is kept for the SQL update and for the
        // restore through a fresh object.
        const int id = dept.DeptID;
        QCOMPARE(dept.GetManagerName(), QStringLiteral("Last3, Ann"));
        QCOMPARE(dept.GetManagerFullName(), QStringLiteral("Ann Last3"));

        TDeptRecClass twin;
        // Differs from the saved name only in case, so the duplicate check must ignore case; the
        // count of 1 afterwards shows that nothing was written before the exception.
        twin.SetDeptName(QStringLiteral("SALES"));
        QVERIFY_THROWS_EXCEPTION(EDupDeptNameError, twin.Save(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), 1);

        // Moves employees 1 and 2 into the department behind the record's back, which gives the
        // delete something to clear; employee 3 stays at 0.
        m_db.Exec(QStringLiteral("UPDATE Employee SET DeptID = :D WHERE EmpID IN (1, 2)"), {{"D", id}});
        dept.Load();
        // The test takes the lock under the same user name before it deletes.
        QVERIFY(dept.Lock(User));
        QVERIFY(dept.Delete(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee WHERE DeptID <> 0")), 0);
        TDeptRecClass restore;
        // The id alone is enough to restore the record. The restore brings back the department row
        // but not its members, so employees 1 and 2 stay at DeptID 0.
        restore.DeptID = id;
        QVERIFY(restore.Restore(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee WHERE DeptID <> 0")), 0);
        QCOMPARE(messages.Count(), 0);

        TDeptRecClass byName;
        byName.SetDeptName(QStringLiteral("Nowhere"));
        try {
            byName.LoadByName();
            QFAIL("no exception");
        } catch (const ERecNotFoundError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Could not locate the Department record for Dept Name Nowhere."));
            // A failed lookup also clears the name that was searched for, so the message must
            // carry it.
            QCOMPARE(byName.DeptName(), QString());
        }
    }

    void departmentFillersFollowTheUser_data()
    {
        QTest::addColumn<int>("empID");
        QTest::addColumn<bool>("ownDept");
        QTest::addColumn<int>("comboCount");
        QTest::addColumn<int>("listCount");
        // Sales and Admin exist in every row. An employee id of 0 stands for the administrator,
        // who gets both in the combo (2) and both plus "<No Department>" in the list (3).
        QTest::newRow("administrator") << 0 << false << 2 << 3;   // "<No Department>" + both
        QTest::newRow("user with a department") << 1 << true << 1 << 1;
        QTest::newRow("user without a department") << 1 << false << 0 << 1; // only "<No Department>"
    }
    void departmentFillersFollowTheUser()
    {
        QFETCH(int, empID);
        QFETCH(bool, ownDept);
        QFETCH(int, comboCount);
        QFETCH(int, listCount);
        QList<int> ids;
        for (const char *name : {"Sales", "Admin"}) {
            TDeptRecClass dept;
            dept.SetDeptName(QLatin1String(name));
            QVERIFY(dept.Save(User));
            ids << dept.DeptID;
        }
        CurrentEmpID = empID;
        // The first id saved is Sales, so the user with a department must find exactly that one in
        // the combo.
        CurrentDeptID = ownDept ? ids[0] : 0;
        const TIDStringList combo = DeptComboRows(false, true, 0);
        QCOMPARE(combo.Count(), comboCount);
        const TIDStringList list = DeptListRows(true, false);
        QCOMPARE(list.Count(), listCount);
        if (ownDept)
            QCOMPARE(combo.IDs[0], ids[0]);
        // These are process-wide globals. A failed compare above can skip this reset, but init()
        // zeroes them again before the next row.
        CurrentEmpID = 0;
        CurrentDeptID = 0;
    }
};

QTEST_MAIN(TestDept)
#include "tst_Dept.moc"
