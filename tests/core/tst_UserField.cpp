// Custom data items and their values, and departments: cascading delete and restore (values of
// employees deleted in between stay in the store), value saves without a question, duplicates, and the
// department delete leaving its employees without one.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TDept.h"
#include "core/records/TUserField.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

const QString User = QStringLiteral("TestUser");

} // namespace

class TestUserField : public QObject {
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
    void init()
    {
        m_db.DeleteRows({"Field", "EmpField", "Employee", "Dept", "NextID"});
        m_db.EmptyStoreTables();
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        for (int emp : {1, 2, 3})
            m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, DeptID) VALUES (:E, :L, 'Ann', 0)"),
                      {{"E", emp}, {"L", QStringLiteral("Last%1").arg(emp)}});
    }

    void valueSaveAddsWithoutAskingAndSkipsUnchanged()
    {
        MessageRecorder messages;
        TEmpFieldRecClass value;
        value.EmpID = 1;
        value.FieldID = 5;
        value.SetFieldValue(QStringLiteral("42"));
        QVERIFY(value.Save(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Value(QStringLiteral("SELECT FieldValue FROM EmpField WHERE EmpID = 1 AND FieldID = 5")).toString(),
                 QStringLiteral("42"));
        // Unchanged: nothing written, even though another user now holds the row.
        m_db.Exec(QStringLiteral("UPDATE EmpField SET LockedBy = 'Other'"));
        value.SetFieldValue(QStringLiteral("42"));
        QVERIFY(value.Save(User));
        QCOMPARE(messages.Count(), 0);
    }

    void deleteAndRestoreSkipsEmployeesDeletedMeanwhile()
    {
        TUserFieldRecClass item;
        item.SetFieldDesc(QStringLiteral("Shoe size"));
        QVERIFY(item.Save(User));
        const int id = item.FieldID;
        for (int emp : {1, 2, 3})
            m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (:E, :F, :V)"),
                      {{"E", emp}, {"F", id}, {"V", QString::number(emp * 10)}});
        MessageRecorder messages;
        item.Load();
        QVERIFY(item.Lock(User));
        QVERIFY(item.Delete(User));
        QCOMPARE(item.FieldID, 0);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpField WHERE DeletedBy = :T"),
                            {{"T", QStringLiteral("F%1").arg(id)}}),
                 3);
        QVERIFY(!m_db.DataMod().tblFields.Exclusive());
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());

        QVERIFY(FieldGridRows().DeletedExist);

        m_db.Exec(QStringLiteral("DELETE FROM Employee WHERE EmpID = 2")); // deleted in the meantime
        TUserFieldRecClass restore;
        restore.FieldID = id;
        QVERIFY(restore.Restore(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Field")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField")), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField WHERE EmpID = 2")), 0);
        QCOMPARE(m_db.Value(QStringLiteral("SELECT FieldValue FROM EmpField WHERE EmpID = 3")).toString(), QStringLiteral("30"));
        // The skipped value stays in the store.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpField WHERE EmpID = 2")), 1);
    }

    void itemDeleteWithAHeldValueChangesNothing()
    {
        TUserFieldRecClass item;
        item.SetFieldDesc(QStringLiteral("Shoe size"));
        QVERIFY(item.Save(User));
        m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (1, :F, 'a')"), {{"F", item.FieldID}});
        m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue, LockedBy) VALUES (2, :F, 'b', 'Other')"),
                  {{"F", item.FieldID}});
        MessageRecorder messages;
        item.Load();
        QVERIFY(item.Lock(User));
        QVERIFY(!item.Delete(User));
        QVERIFY(messages.Count() > 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Field")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField")), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpField")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedField")), 0);
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
        QVERIFY(!m_db.DataMod().tblFields.Exclusive());
    }

    void activeItemsList()
    {
        for (const auto &[name, active] : QList<QPair<QString, bool>>{{"B item", true}, {"A item", false}, {"C item", true}}) {
            TUserFieldRecClass item;
            item.SetFieldDesc(name);
            item.SetActiveFlag(active);
            QVERIFY(item.Save(User));
        }
        TUserFieldListClass list{QFontMetrics(QFont())};
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Items(0)->FieldDesc(), QStringLiteral("B item")); // id order
        const TGridRows grid = FieldGridRows();
        QVERIFY(!grid.DeletedExist);
        QCOMPARE(grid.Rows.size(), 3);
        QCOMPARE(grid.Rows[0][0], QStringLiteral("A item")); // name order, inactive kept
        QCOMPARE(grid.Rows[0][1], QStringLiteral("No"));
    }

    void departmentDuplicatesAndDelete()
    {
        MessageRecorder messages;
        TDeptRecClass dept;
        dept.SetDeptName(QStringLiteral("Sales"));
        dept.SetManagerID(3);
        QVERIFY(dept.Save(User));
        const int id = dept.DeptID;
        QCOMPARE(dept.GetManagerName(), QStringLiteral("Last3, Ann"));
        QCOMPARE(dept.GetManagerFullName(), QStringLiteral("Ann Last3"));

        TDeptRecClass twin;
        twin.SetDeptName(QStringLiteral("SALES"));
        QVERIFY_THROWS_EXCEPTION(EDupDeptNameError, twin.Save(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), 1);

        m_db.Exec(QStringLiteral("UPDATE Employee SET DeptID = :D WHERE EmpID IN (1, 2)"), {{"D", id}});
        dept.Load();
        QVERIFY(dept.Lock(User));
        QVERIFY(dept.Delete(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee WHERE DeptID <> 0")), 0);
        TDeptRecClass restore;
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
            QCOMPARE(byName.DeptName(), QString());
        }
    }

    void departmentFillersFollowTheUser_data()
    {
        QTest::addColumn<int>("empID");
        QTest::addColumn<bool>("ownDept");
        QTest::addColumn<int>("comboCount");
        QTest::addColumn<int>("listCount");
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
        CurrentDeptID = ownDept ? ids[0] : 0;
        const TIDStringList combo = DeptComboRows(false, true, 0);
        QCOMPARE(combo.Count(), comboCount);
        const TIDStringList list = DeptListRows(true, false);
        QCOMPARE(list.Count(), listCount);
        if (ownDept)
            QCOMPARE(combo.IDs[0], ids[0]);
        CurrentEmpID = 0;
        CurrentDeptID = 0;
    }
};

QTEST_MAIN(TestUserField)
#include "tst_UserField.moc"
