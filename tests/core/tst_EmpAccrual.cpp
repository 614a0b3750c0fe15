// Accrual starts and policy assignments: keys that move with a changed reason, list saves that roll back
// as a whole and leave their items as they were, the store row of an assignment removed twice, and the
// restore list of one employee.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TAccrual.h"
#include "core/records/TReason.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

// The name passed to the lock, save and delete calls below. initTestCase puts the same name in
// CurrentUserName, so the explicit argument and the global agree.
const QString User = QStringLiteral("TestUser");

} // namespace

// Rows are mostly set up and checked by plain SQL around the record calls, so a record's own view
// of its state is compared with what the tables hold.
class TestEmpAccrual : public QObject {
    Q_OBJECT

private:
    // One database serves the whole class. Tests stay independent because init clears it before
    // each of them.
    RecordTestDatabase m_db;

private slots:
    // Qt Test runs this once before the first test. A failed check here keeps the tests from
    // running at all.
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(!StartupFailed);
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Runs before each test. Several tests count whole tables, so a row left by an earlier one
    // would break them. Reasons 1 to 3 are the only ones that exist; reason 9, used further down,
    // has no row here.
    void init()
    {
        m_db.DeleteRows({"Reason", "EmpBenefit", "EmpAccrual", "Employee"});
        m_db.EmptyStoreTables();
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (1, 'Vacation', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (2, 'Sick', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (3, 'Personal', 1, 1)"));
    }

    void changedReasonMovesTheRow()
    {
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (7, 1, 4, '2020-01-01')"));
        TEmpAccrualRecClass start;
        start.EmpID = 7;
        start.ReasonID = 1;
        start.Load();
        QCOMPARE(start.AccrualDate(), FromQDate(QDate(2020, 1, 1)));
        QVERIFY(start.Lock(User));
        // The reason is part of the key that found the row, so the save has to reach it under the
        // old reason 1 and write 2. Looking it up under the new reason would miss it or add a
        // second row.
        start.SetReasonID(2);
        QVERIFY(start.Save(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual")), 1);
        // Count hands back the number the query selects, so this reads the ReasonID itself and not
        // a number of rows.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT ReasonID FROM EmpAccrual WHERE EmpID = 7")), 2);
        QCOMPARE(start.LoadedReason(), 2);

        // A start never saved is only cleared by a delete.
        TEmpAccrualRecClass fresh;
        // The stored row is (7, 2) by now and this record is (7, 3). Delete succeeds with nothing
        // to remove, sets EmpID to 0 and leaves the stored row alone.
        fresh.EmpID = 7;
        fresh.SetReasonID(3);
        QVERIFY(fresh.Delete(User));
        QCOMPARE(fresh.EmpID, 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual")), 1);
    }

    void accrualListSaveRollsBackAsAWhole()
    {
        // The second item collides with a row added meanwhile, so the list save fails on it.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (7, 2, 0)"));
        TAccrualListClass list;
        list.EmpID = 7;
        // The items get no EmpID of their own. The list supplies its 7 during the save, which is
        // why a failed save must set it back to 0.
        for (int reason : {1, 2}) {
            auto item = std::make_unique<TEmpAccrualRecClass>();
            item->SetReasonID(reason);
            item->SetAccruedHours(8);
            list.Add(std::move(item));
        }
        MessageRecorder messages;
        // SaveAll returns the index of the item that failed, or -1 when none did. Item 0 was
        // written before item 1 failed, so the next check proves that its row was taken back.
        QCOMPARE(list.SaveAll(User), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE ReasonID = 1")), 0);
        // The first item is still a new, modified start: a retry writes it rather than nothing.
        QCOMPARE(list.Items(0)->LoadedReason(), 0);
        QVERIFY(list.Items(0)->Modified());
        QCOMPARE(list.Items(0)->EmpID, 0);
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());

        // With the colliding row gone, the same list is saved again without a reload. Both items
        // must still count as new for two rows to appear.
        m_db.Exec(QStringLiteral("DELETE FROM EmpAccrual"));
        QCOMPARE(list.SaveAll(User), -1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = 7")), 2);
        QVERIFY(!list.AnyModified());

        // Nothing to save is a success, even with no EmpID set.
        TAccrualListClass empty;
        QCOMPARE(empty.SaveAll(User), -1);
    }

    void loadForEmployeeSkipsVanishedReasons()
    {
        // Reason 9 has no row in Reason, so its accrual is left out and three rows load as two
        // items. Sick has id 2 and Vacation id 1, so sorting by id would give the opposite order.
        for (int reason : {2, 1, 9})
            m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (7, :R, 1)"), {{"R", reason}});
        TAccrualListClass list;
        list.EmpID = 7;
        QVERIFY(list.LoadForEmployee());
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.Items(0)->GetReasonName(), QStringLiteral("Sick")); // reason-name order
        QCOMPARE(list.Items(1)->GetReasonName(), QStringLiteral("Vacation"));

        // Offers the reasons the list does not use yet: of 1, 2 and 3, the list holds 1 and 2,
        // which leaves 3.
        const TIDStringList reasons = NewAccrualReasonRows(list);
        QCOMPARE(reasons.IDs, QList<int>{3});
    }

    void deletedListCoversOnlyTheGivenEmployee()
    {
        // Employees 7 and 8 each delete an accrual for the same reason, so the store rows differ
        // by employee alone.
        for (int emp : {7, 8}) {
            m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) "
                                     "VALUES (:E, 1, 2.5, '2020-01-01')"),
                      {{"E", emp}});
            TEmpAccrualRecClass start;
            start.EmpID = emp;
            start.ReasonID = 1;
            start.Load();
            QVERIFY(start.Lock(User));
            QVERIFY(start.Delete(User));
        }
        TIDStringList list = DeletedAccrualRows(7);
        QCOMPARE(list.Count(), 1);
        QVERIFY(list.Strings[0].startsWith(QStringLiteral("Vacation|")));
        QCOMPARE(list.IDs[0], 1);
        list = DeletedAccrualRows(9);
        QCOMPARE(list.Count(), 0);

        // This list is never loaded and holds no items. DeletedExist therefore follows the store
        // and the list's EmpID: false for 9, true for 8.
        TAccrualListClass none;
        none.EmpID = 9;
        QVERIFY(!AccrualGridRows(none).DeletedExist);
        none.EmpID = 8;
        QVERIFY(AccrualGridRows(none).DeletedExist);

        // Restore needs just the two key values. It moves one row back, so EmpAccrual goes from
        // none to one and the store from two to one.
        TEmpAccrualRecClass restore;
        restore.EmpID = 7;
        restore.ReasonID = 1;
        QVERIFY(restore.Restore(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpAccrual")), 1);
    }

    void assignmentRemovedTwiceKeepsTheLatestInTheStore()
    {
        MessageRecorder messages;
        // A failed check inside the lambda returns from the lambda, not from the test. The failure
        // is still recorded, but the lines after the call run on.
        const auto assign = [&](int policy, const QString &tag) {
            TEmpBenefitPolicyRecClass item;
            item.EmpID = 7;
            item.ReasonID = 1;
            item.SetPolicyID(policy);
            QVERIFY(item.Save(User));
            QCOMPARE(item.LoadedPolicy(), policy);
            QVERIFY(item.Lock(User));
            // The tag ends up in the store row's DeletedBy column; an empty tag leaves it null.
            item.SetDeletionTag(tag);
            QVERIFY(item.Delete(User));
            QCOMPARE(item.EmpID, 0);
        };
        // Both calls use employee 7 and reason 1, so the second delete meets the store row of the
        // first. It must replace it without a message: one row, with policy 11.
        assign(10, QStringLiteral("B10"));
        assign(11, QString());
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyID FROM Memory.DeletedEmpBenefit")), 11);
        // The row now belongs to the user's own delete, not to policy 10's: restoring policy 10 must not
        // bring back an assignment to policy 11.
        QVERIFY(m_db.Value(QStringLiteral("SELECT DeletedBy FROM Memory.DeletedEmpBenefit")).isNull());
    }

    void assignmentListSaveAll()
    {
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (7, 1, 10)"));
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (7, 3, 30)"));
        TEmpBenefitPolicyListClass list;
        list.EmpID = 7;
        QVERIFY(list.LoadForEmployee());
        QCOMPARE(list.Count(), 2);
        QVERIFY(list.LockAll(User));
        list.Items(0)->RemoveFlag = true;
        // Only reason and policy are set; the employee comes from the list when it is saved.
        auto added = std::make_unique<TEmpBenefitPolicyRecClass>();
        added->ReasonID = 2;
        added->SetPolicyID(20);
        list.Add(std::move(added));
        // Another user holds the third item's row: the save fails there and nothing is kept.
        m_db.Exec(QStringLiteral("UPDATE EmpBenefit SET LockedBy = 'Other' WHERE ReasonID = 3"));
        // Item 1 is the assignment for reason 3, whose row is now held by Other, so SaveAll
        // returns 1. The removal of item 0 came before it and is undone in both the table and the
        // store.
        list.Items(1)->SetPolicyID(31);
        MessageRecorder messages;
        QCOMPARE(list.SaveAll(User), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit")), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit")), 0);
        QCOMPARE(list.Items(0)->EmpID, 7); // the removed item is as it was
        QCOMPARE(list.Items(0)->LoadedPolicy(), 10);

        // Handing the lock back is enough for the same list to save. Two rows less the removed one
        // plus the added one makes two again, and the removed one is now in the store.
        m_db.Exec(QStringLiteral("UPDATE EmpBenefit SET LockedBy = :U WHERE ReasonID = 3"), {{"U", User}});
        QCOMPARE(list.SaveAll(User), -1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit")), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyID FROM EmpBenefit WHERE ReasonID = 3")), 31);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyID FROM EmpBenefit WHERE ReasonID = 2 AND EmpID = 7")), 20);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit")), 1);
    }
};

// Builds a main without a GUI application. The moc include after it is needed because a Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEmpAccrual)
#include "tst_EmpAccrual.moc"
