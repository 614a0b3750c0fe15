// Custom data items and their values: cascading delete and restore (values of employees deleted in
// between stay in the store), value saves without a question, and the items' list.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TUserField.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

const QString User = QStringLiteral("TestUser");

} // namespace

// A delete moves an item and its values from Field and EmpField to their store tables, and a
// restore brings them back; the tests count rows on both sides to see that nothing is lost or half
// done. Each starts with employees 1 to 3 and no items or values.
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
        m_db.DeleteRows({"Field", "EmpField", "Employee", "NextID"});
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
        // Item 5 has no Field row here; the save goes by the pair of keys alone.
        value.EmpID = 1;
        value.FieldID = 5;
        value.SetFieldValue(QStringLiteral("42"));
        QVERIFY(value.Save(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Value(QStringLiteral("SELECT FieldValue FROM EmpField WHERE EmpID = 1 AND FieldID = 5")).toString(),
                 QStringLiteral("42"));
        // Unchanged: nothing written, even though another user now holds the row.
        m_db.Exec(QStringLiteral("UPDATE EmpField SET LockedBy = 'Other'"));
        // Assigning an equal value must not count as a change, otherwise Save() would meet the row
        // held by Other.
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
        // Each value is ten times the employee number (10, 20, 30), so a restored value can be
        // traced to its owner: employee 3 must get 30 back.
        for (int emp : {1, 2, 3})
            m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (:E, :F, :V)"),
                      {{"E", emp}, {"F", id}, {"V", QString::number(emp * 10)}});
        // Created after the item's own save, so only messages of the delete and restore count.
        MessageRecorder messages;
        item.Load();
        QVERIFY(item.Lock(User));
        QVERIFY(item.Delete(User));
        QCOMPARE(item.FieldID, 0);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField")), 0);
        // Values removed along with their item carry F and the item's id in DeletedBy, F1 for item
        // 1 for instance, in place of a user name.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpField WHERE DeletedBy = :T"),
                            {{"T", QStringLiteral("F%1").arg(id)}}),
                 3);
        // Neither exclusive use of the table nor an open transaction may outlast the delete.
        QVERIFY(!m_db.DataMod().tblFields.Exclusive());
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());

        QVERIFY(FieldGridRows().DeletedExist);

        m_db.Exec(QStringLiteral("DELETE FROM Employee WHERE EmpID = 2")); // deleted in the meantime
        // The id had to be copied before the delete, because Delete() resets item.FieldID to 0.
        TUserFieldRecClass restore;
        restore.FieldID = id;
        QVERIFY(restore.Restore(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Field")), 1);
        // Employees 1 and 3 get their values back; skipping employee 2 is no failure and shows no
        // message.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField")), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField WHERE EmpID = 2")), 0);
        QCOMPARE(m_db.Value(QStringLiteral("SELECT FieldValue FROM EmpField WHERE EmpID = 3")).toString(), QStringLiteral("30"));
        // The skipped value stays in the store.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpField WHERE EmpID = 2")), 1);
    }

    // One value is free and one is held by Other. The delete must fail as a whole: if the free
    // value were removed and not brought back, EmpField would hold one row instead of two, or the
    // store a row too many.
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

    // The list holds the active items in id order, B then C; the grid holds all three in name
    // order, A first. Saving them as B, A, C keeps the two orders apart.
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
};

// QFontMetrics needs a QGuiApplication, so this test cannot use the guiless main.
QTEST_MAIN(TestUserField)
#include "tst_UserField.moc"
