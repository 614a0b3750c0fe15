// Leave reasons: the policy flag setting the policy machinery up and aside, the cascading delete and
// restore, the exclusive deletes of reasons, policies and data items, duplicates, and the object after a
// rolled-back save.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TBenefit.h"
#include "core/records/TBenefitList.h"
#include "core/records/TReason.h"
#include "core/records/TUserField.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"

namespace {

const QString User = QStringLiteral("TestUser");

} // namespace

// The tests change reasons through the record classes and judge the outcome by counting rows in
// two places: the live tables, and the Memory.Deleted tables where removed rows wait for a
// restore. Most counts go through Machinery, which returns both sides at once, so a row that was
// lost or doubled on its way shows up as a wrong number.
class TestReason : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;
    void Reset()
    {
        // NextID is emptied along with the data, so ids start over in each test;
        // rolledBackNewReasonKeepsNoID relies on its reason getting id 1.
        m_db.DeleteRows({"Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Employee",
                         "Daysaway", "Field", "EmpField", "NextID"});
        // Stored rows are found by tags built from ids, such as X1. As ids repeat from test to
        // test, a leftover row would be taken for the machinery of a later reason.
        m_db.EmptyStoreTables();
    }
    // Adds an active employee straight into the table, without the employee classes. The start
    // date matters because accrual starts are derived from it, and the eligible flag decides
    // whether a policy is assigned.
    void AddEmployee(int id, bool eligible, const QString &start)
    {
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag) "
                                 "VALUES (:ID, :Last, 'Ann', :Start, 1, :Eligible)"),
                  {{"ID", id}, {"Last", QStringLiteral("Emp%1").arg(id)}, {"Start", start}, {"Eligible", eligible}});
    }
    // Returns the id that Save gave the new reason, or 0 when the save was refused. The code is
    // the first letter of the name, V for Vacation. A duplicate name raises an exception that
    // passes through to the caller.
    int NewReason(const QString &name, bool policy)
    {
        TReasonRecClass reason;
        reason.SetReason(name);
        reason.SetReasonCode(name.left(1));
        reason.SetPolicyFlag(policy);
        if (!reason.Save(User))
            return 0;
        return reason.ReasonID;
    }
    // Policies, assignments and accrual starts of the reason, live and in the store.
    QList<int> Machinery(int reasonID)
    {
        const QVariantMap id{{"R", reasonID}};
        // The first three counts are live and the last three are the same kinds of row in the
        // store. {1, 2, 2, 0, 0, 0} is one live policy with two assignments and two accrual
        // starts; after setting it aside the same rows read {0, 0, 0, 1, 2, 2}.
        return {m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy WHERE ReasonID = :R"), id),
                m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit WHERE ReasonID = :R"), id),
                m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE ReasonID = :R"), id),
                m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefit WHERE ReasonID = :R"), id),
                m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit WHERE ReasonID = :R"), id),
                m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpAccrual WHERE ReasonID = :R"), id)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(!StartupFailed);
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init() { Reset(); }

    void newReasonWithPolicyBuildsStandardPolicy()
    {
        AddEmployee(1, true, "2001-03-04");
        AddEmployee(2, false, "2001-03-04"); // same start date, not eligible
        MessageRecorder messages;
        const int id = NewReason(QStringLiteral("Vacation"), true);
        QVERIFY(id > 0);
        QCOMPARE(messages.Count(), 0);
        // One policy and one assignment, for the eligible employee, but two accrual starts:
        // eligibility limits the assignment and not the start.
        QCOMPARE(Machinery(id), (QList<int>{1, 1, 2, 0, 0, 0}));

        TBenefitRecClass policy;
        policy.PolicyID = GetDefaultPolicyID(id);
        QVERIFY(policy.PolicyID > 0);
        policy.Load();
        QCOMPARE(policy.PolicyName(), QStringLiteral("Standard Policy"));
        QCOMPARE(policy.AccrualCode(), QStringLiteral("C"));
        QCOMPARE(policy.ValidateCode(), QStringLiteral("Y"));
        QCOMPARE(policy.BandCount(), 1);
        // A single band covers months 0 to 960, which is 80 years, so any realistic length of
        // service falls inside it. It earns nothing until someone enters hours.
        QCOMPARE(policy.Bands(0)->StartMonths, 0);
        QCOMPARE(policy.Bands(0)->EndMonths(), 960);
        QCOMPARE(policy.Bands(0)->EarnedHours(), 0.0f);
        // Each employee gets an accrual start from his own start date.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE ReasonID = :R AND AccrualDate = '2001-03-04'"),
                            {{"R", id}}),
                 2);
    }

    void policyFlagOffOnOff()
    {
        AddEmployee(1, true, "2001-03-04");
        AddEmployee(2, true, "2005-06-07");
        const int id = NewReason(QStringLiteral("Vacation"), true);
        QVERIFY(id > 0);
        // Remembered so that the later checks can tell a policy that came back from a newly built
        // one, which would have the same name.
        const int policyID = GetDefaultPolicyID(id);
        // Loads a fresh object for each switch, so every save compares the new flag with what is
        // stored at that moment and not with the state of an earlier object.
        const auto setFlag = [&](bool on) {
            TReasonRecClass reason;
            reason.ReasonID = id;
            reason.Load();
            reason.SetPolicyFlag(on);
            return reason.Save(User);
        };
        MessageRecorder messages;

        // Off: everything goes to the store under the reason's tag.
        QVERIFY(setFlag(false));
        // Nothing live remains: the policy, both assignments and both starts have moved to the
        // store.
        QCOMPARE(Machinery(id), (QList<int>{0, 0, 0, 1, 2, 2}));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpAccrual WHERE DeletedBy = :T"),
                            {{"T", QStringLiteral("X%1").arg(id)}}),
                 2);
        // The policy's band moves along with it; otherwise the policy would return without any
        // bands.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefitDetail WHERE PolicyID = :P"), {{"P", policyID}}), 1);

        // On again in the same run: the same policy (same id), assignments and starts come back.
        QVERIFY(setFlag(true));
        QCOMPARE(Machinery(id), (QList<int>{1, 2, 2, 0, 0, 0}));
        QCOMPARE(GetDefaultPolicyID(id), policyID);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", policyID}}), 1);
        // The second employee's own date is back, so the starts were moved as they were and not
        // worked out again for everyone alike.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE ReasonID = :R AND AccrualDate = '2005-06-07'"),
                            {{"R", id}}),
                 1);

        // And off once more: a second round trip still works (the store rows were consumed).
        QVERIFY(setFlag(false));
        QCOMPARE(Machinery(id), (QList<int>{0, 0, 0, 1, 2, 2}));
        QCOMPARE(messages.Count(), 0);
    }

    void policyFlagOnWithoutStoredMachineryBuildsAnew()
    {
        AddEmployee(1, true, "2001-03-04");
        const int id = NewReason(QStringLiteral("Sick"), false);
        QVERIFY(id > 0);
        // Without the policy flag a reason creates nothing, even though an eligible employee
        // exists.
        QCOMPARE(Machinery(id), (QList<int>{0, 0, 0, 0, 0, 0}));
        TReasonRecClass reason;
        reason.ReasonID = id;
        reason.Load();
        reason.SetPolicyFlag(true);
        QVERIFY(reason.Save(User));
        // The store has nothing under this reason's tag, so switching the flag on builds the
        // standard policy, the assignment and the start from scratch.
        QCOMPARE(Machinery(id), (QList<int>{1, 1, 1, 0, 0, 0}));
        QCOMPARE(GetDefaultPolicyName(id), QStringLiteral("Standard Policy"));
    }

    void rolledBackNewReasonKeepsNoID()
    {
        AddEmployee(1, true, "2001-03-04");
        // The next reason id is 1. An accrual start stored under its flag tag whose key exists again
        // live makes setting the machinery up fail, so the whole save is rolled back.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (1, 1, 0)"));
        // Employee 1 and reason 1 are the same pair as in the live row above, so moving this row
        // back collides with it.
        ExecSql(m_db.Memory(),
                QStringLiteral("INSERT INTO Memory.DeletedEmpAccrual (EmpID, ReasonID, AccruedHours, DeletedBy) "
                               "VALUES (1, 1, 0, 'X1')"));
        MessageRecorder messages;
        TReasonRecClass reason;
        reason.SetReason(QStringLiteral("Vacation"));
        reason.SetPolicyFlag(true);
        QVERIFY(!reason.Save(User));
        QVERIFY(messages.Count() > 0);
        // Save had already moved on to the dependent rows when it failed. The object must forget
        // the id of the rolled-back row, or it would pass for an existing reason whose row has
        // vanished.
        QCOMPARE(reason.ReasonID, 0);
        QVERIFY(reason.GetModified());
        // The reason and its policy are undone together; neither may remain without the other.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy")), 0);

        // With the obstacle gone a retry appends the reason without asking whether to re-create it.
        ExecSql(m_db.Memory(), QStringLiteral("DELETE FROM Memory.DeletedEmpAccrual"));
        messages.Clear();
        // The same object is saved again with its name and flag untouched, which works because the
        // failed attempt left it modified and without an id.
        QVERIFY(reason.Save(User));
        QCOMPARE(messages.Count(), 0);
        QVERIFY(reason.ReasonID > 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), 1);
        QVERIFY(!reason.GetModified());
    }

    void failedFlagChangeKeepsTheRecordModified()
    {
        AddEmployee(1, true, "2001-03-04");
        const int id = NewReason(QStringLiteral("Vacation"), true);
        // Another user holds the policy row, so the machinery cannot be set aside and the flag
        // change has to fail with it.
        m_db.Exec(QStringLiteral("UPDATE BenefitPolicy SET LockedBy = 'Other' WHERE ReasonID = :R"), {{"R", id}});
        MessageRecorder messages;
        TReasonRecClass reason;
        reason.ReasonID = id;
        reason.Load();
        reason.SetPolicyFlag(false);
        QVERIFY(!reason.Save(User));
        QVERIFY(reason.GetModified());
        QCOMPARE(reason.ReasonID, id);
        // Count returns the first column of the first row, so this reads the flag itself: 1 means
        // it is still on in the table.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyFlag FROM Reason WHERE ReasonID = :R"), {{"R", id}}), 1);
        // Policy, assignment and start are all still live, and no partial copy is left in the
        // store.
        QCOMPARE(Machinery(id), (QList<int>{1, 1, 1, 0, 0, 0}));
    }

    void caseOnlyDuplicates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("reason case") << "reason" << "Vacation" << "VACATION" << true;
        QTest::newRow("reason other") << "reason" << "Vacation" << "Vacations" << false;
        QTest::newRow("item case") << "item" << "Shoe size" << "shoe SIZE" << true;
        QTest::newRow("item other") << "item" << "Shoe size" << "Hat size" << false;
    }
    void caseOnlyDuplicates()
    {
        QFETCH(QString, kind);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, duplicate);
        MessageRecorder messages;
        if (kind == QLatin1String("reason")) {
            QVERIFY(NewReason(first, false) > 0);
            TReasonRecClass reason;
            reason.SetReason(second);
            reason.SetReasonCode(first.left(1)); // a shared code is allowed
            // Both outcomes run through the same code. The flag records whether the exception
            // came, and the comparison below then also fails when an expected exception is
            // missing.
            bool raised = false;
            try {
                QVERIFY(reason.Save(User));
            } catch (const EDupReasonDescError &e) {
                raised = true;
                QCOMPARE(e.Message(), QStringLiteral("This Reason Description has already been used.  Please try another one."));
                // A refused duplicate gets no id, so the user can change the description and save
                // the same object as a new reason.
                QCOMPARE(reason.ReasonID, 0);
            }
            QCOMPARE(raised, duplicate);
            // With a duplicate just the first reason is stored; otherwise both are.
            QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), duplicate ? 1 : 2);
        } else {
            TUserFieldRecClass item;
            item.SetFieldDesc(first);
            QVERIFY(item.Save(User));
            TUserFieldRecClass other;
            other.SetFieldDesc(second);
            bool raised = false;
            try {
                QVERIFY(other.Save(User));
            } catch (const EDupFieldNameError &e) {
                raised = true;
                QCOMPARE(e.Message(), QStringLiteral("This Item Description has already been used.  Please try another one."));
            }
            QCOMPARE(raised, duplicate);
            QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Field")), duplicate ? 1 : 2);
        }
        // A duplicate reaches the caller as an exception and no message box is shown.
        QCOMPARE(messages.Count(), 0);
    }

    void deleteAndRestoreCascade()
    {
        AddEmployee(1, true, "2001-03-04");
        AddEmployee(2, true, "2002-03-04");
        const int id = NewReason(QStringLiteral("Vacation"), true);
        // A second reason with an entry of its own shows that the cascade stops at the deleted
        // reason.
        const int other = NewReason(QStringLiteral("Sick"), false);
        // An employee entry, a global entry (employee 0) and an exemption, and an entry of another reason.
        for (const auto &[emp, date, rec] : QList<std::tuple<int, QString, QString>>{
                 {1, "2024-01-02", "E"}, {0, "2024-01-03", "G"}, {2, "2024-01-03", "D"}})
            m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :D, :R, 8, :T)"),
                      {{"E", emp}, {"D", date}, {"R", id}, {"T", rec}});
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) VALUES (1, '2024-01-02', :R, 8)"),
                  {{"R", other}});

        MessageRecorder messages;
        TReasonRecClass reason;
        reason.ReasonID = id;
        reason.Load();
        QVERIFY(reason.Lock(User));
        QVERIFY(reason.Delete(User));
        // After a successful delete the object no longer points to a row. A failed delete keeps
        // the id, as the next test checks.
        QCOMPARE(reason.ReasonID, 0);
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), 1);
        QCOMPARE(Machinery(id), (QList<int>{0, 0, 0, 1, 2, 2}));
        // Four entries existed; the three of the deleted reason are gone and the one for Sick is
        // left.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway")), 1);
        const QString tag = QStringLiteral("R%1").arg(id);
        // The tag is R plus the reason id, distinct from the X tag used when the policy flag is
        // switched off, so the two ways of setting rows aside do not mix.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedDaysaway WHERE DeletedBy = :T"), {{"T", tag}}), 3);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefit WHERE DeletedBy = :T"), {{"T", tag}}), 1);
        // Assignments follow their policy under the policy's own tag.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit WHERE DeletedBy LIKE 'B%'")), 2);
        // The delete let go of its exclusive hold: a second copy can open the table.
        {
            auto second = m_db.SecondCopy();
            QVERIFY(second);
            QVERIFY(!StartupFailed);
        }

        TReasonRecClass restore;
        // The id is all Restore needs; the content of the reason and its dependent rows comes from
        // the store.
        restore.ReasonID = id;
        QVERIFY(restore.Restore(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), 2);
        QCOMPARE(Machinery(id), (QList<int>{1, 2, 2, 0, 0, 0}));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway WHERE ReasonID = :R"), {{"R", id}}), 3);
        // The global entry returns with employee 0 and its record type unchanged, not merely as
        // some row of the same reason.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway WHERE ReasonID = :R AND EmpID = 0 AND RecType = 'G'"),
                            {{"R", id}}),
                 1);
        // Restoring moves the rows instead of copying them, so a second restore finds nothing and
        // throws.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedDaysaway")), 0);

        // Not in the store any more.
        TReasonRecClass again;
        again.ReasonID = id;
        QVERIFY_THROWS_EXCEPTION(ERecRestoreFailedError, again.Restore(User));
    }

    void deleteOfAHeldCascadeRollsBackEverything()
    {
        AddEmployee(1, true, "2001-03-04");
        const int id = NewReason(QStringLiteral("Vacation"), true);
        // One entry held by Other is enough to block the delete, even though the reason itself is
        // locked by the user who deletes it.
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, LockedBy) "
                                 "VALUES (1, '2024-01-02', :R, 8, 'Other')"),
                  {{"R", id}});
        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        TReasonRecClass reason;
        reason.ReasonID = id;
        reason.Load();
        QVERIFY(reason.Lock(User));
        QVERIFY(!reason.Delete(User));
        QVERIFY(messages.Contains(QStringLiteral("Record lock error")));
        // The refusal is reported once the delete's transaction is over, not while other copies wait on it.
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        // The object keeps its id after the refusal and still stands for the existing reason.
        QCOMPARE(reason.ReasonID, id);
        QCOMPARE(Machinery(id), (QList<int>{1, 1, 1, 0, 0, 0}));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason")), 1);
        // The store has to be rolled back as well. A copy left there would describe a reason that
        // is still live.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedReason")), 0);
        // No transaction was left open: a later save commits on its own.
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
        // The delete works on two databases, the live one and the store, so both must be free of
        // an open transaction.
        QVERIFY(!m_db.DataMod().MemoryDB.InTransaction());
    }

    // A reason whose row vanished while it was being edited: the re-create question comes before the
    // save's write transaction, so no other copy waits on it.
    void vanishedReasonAsksBeforeTheTransaction_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(mrYes);
        QTest::newRow("no") << int(mrNo);
    }
    void vanishedReasonAsksBeforeTheTransaction()
    {
        QFETCH(int, answer);
        const int id = NewReason(QStringLiteral("Vacation"), false);
        TReasonRecClass reason;
        reason.ReasonID = id;
        reason.Load();
        // Gives the object a pending change, and gives the last check a way to recognise a row
        // written from this object.
        reason.SetReasonCode(QStringLiteral("W"));
        // Removes the row behind the object's back, as a delete by another user would.
        m_db.Exec(QStringLiteral("DELETE FROM Reason"));
        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        // Prepares the reply to the question before Save asks it.
        messages.Answer(answer);
        QCOMPARE(reason.Save(User), answer == mrYes);
        QVERIFY(messages.Contains(QStringLiteral("Reason is missing")));
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        // With yes the row is created again under its old id and carries the edited code W; with
        // no the table stays empty.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Reason WHERE ReasonID = :R AND ReasonCode = 'W'"), {{"R", id}}),
                 answer == mrYes ? 1 : 0);
    }

    void exclusiveDeletes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("entry");
        // The first text selects the branch in the lambda below, the second is the table to count,
        // and the third is the wording the user sees in the refusal.
        QTest::newRow("reason") << "reason" << "Reason" << "Reason";
        QTest::newRow("policy") << "policy" << "BenefitPolicy" << "Benefit Policy";
        QTest::newRow("data item") << "item" << "Field" << "Custom Employee Data Item";
    }
    void exclusiveDeletes()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, entry);
        // The reason is created with a policy, so one setup serves all three kinds of delete.
        const int reasonID = NewReason(QStringLiteral("Vacation"), true);
        TUserFieldRecClass item;
        item.SetFieldDesc(QStringLiteral("Shoe size"));
        QVERIFY(item.Save(User));
        // Loads and locks a new object on every call, so the second attempt does not depend on
        // what the refused one left in memory.
        const auto remove = [&]() -> bool {
            if (kind == QLatin1String("reason")) {
                TReasonRecClass reason;
                reason.ReasonID = reasonID;
                reason.Load();
                reason.Lock(User);
                return reason.Delete(User);
            }
            if (kind == QLatin1String("policy")) {
                TBenefitRecClass policy;
                policy.PolicyID = GetDefaultPolicyID(reasonID);
                policy.Load();
                policy.Lock(User);
                return policy.Delete(User);
            }
            TUserFieldRecClass field;
            field.FieldID = item.FieldID;
            field.Load();
            field.Lock(User);
            return field.Delete(User);
        };
        const QString rows = QStringLiteral("SELECT count(*) FROM ") + table;
        const int before = m_db.Count(rows);
        MessageRecorder messages;
        {
            // While this second copy is open, exclusive access to the table cannot be had, and the
            // delete must be refused without changing anything.
            auto second = m_db.SecondCopy();
            QVERIFY(second);
            QVERIFY(!remove());
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Record delete needs exclusive access"));
            QCOMPARE(messages.Last().content,
                     QStringLiteral("Other users are currently working in Daysaway.  You must have exclusive access to "
                                    "Daysaway to delete a ")
                         + entry + QStringLiteral(" entry.\n\nPlease check with the other users and try again later."));
            QCOMPARE(m_db.Count(rows), before);
            // A transaction still open after the refusal would keep the other copy from writing.
            QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
            // Shared again: the other copy's table still works and ours is open.
            QVERIFY(m_db.DataMod().TableFor(table)->IsActive());
            QVERIFY(!m_db.DataMod().TableFor(table)->Exclusive());
        }
        messages.Clear();
        // The second copy closed at the end of the block, so the same delete now goes through.
        QVERIFY(remove());
        QCOMPARE(messages.Count(), 0);
        // Exactly one row of the table disappears.
        QCOMPARE(m_db.Count(rows), before - 1);
        // Success must also give up the exclusive mode, otherwise the third copy below could not
        // open the table.
        QVERIFY(!m_db.DataMod().TableFor(table)->Exclusive());
        QVERIFY(m_db.DataMod().TableFor(table)->IsActive());
        // After the delete a second copy can open the table again.
        auto third = m_db.SecondCopy();
        QVERIFY(third);
        QVERIFY(!StartupFailed);
    }

    void lists()
    {
        // The names are added out of alphabetical order, so the positions checked below come from
        // the list's sorting and not from the order of creation.
        NewReason(QStringLiteral("b-Sick"), false);
        NewReason(QStringLiteral("A-Vacation"), true);
        const int inactive = NewReason(QStringLiteral("c-Old"), true);
        TReasonRecClass reason;
        reason.ReasonID = inactive;
        reason.Load();
        reason.SetActiveFlag(false);
        QVERIFY(reason.Save(User));

        TReasonListClass all;
        QVERIFY(all.LoadAll());
        // LoadAll includes the inactive reason; the benefit list below leaves it out.
        QCOMPARE(all.Count(), 3);
        QCOMPARE(all.Items(0)->Reason(), QStringLiteral("A-Vacation"));
        QCOMPARE(all.Items(2)->Reason(), QStringLiteral("c-Old"));
        QVERIFY(all.Items(0)->PolicyFlag());

        TBenefitListClass benefits{QFontMetrics(QFont())};
        // Of the three reasons b-Sick has no policy and c-Old is inactive, which leaves
        // A-Vacation.
        QCOMPARE(benefits.Count(), 1);
        QCOMPARE(benefits.GetName(0), QStringLiteral("A-Vacation"));
        QVERIFY(benefits.MaxTextWidth() > 0);

        // The object still holds c-Old, so its id and fields are cleared before it is used for a
        // search by name.
        reason.ReasonID = 0;
        reason.Clear();
        reason.SetReason(QStringLiteral("B-SICK"));
        reason.LoadByName();
        // The search ignores case: B-SICK finds b-Sick. The object takes over the id but keeps the
        // spelling it was given.
        QCOMPARE(reason.Reason(), QStringLiteral("B-SICK"));
        QVERIFY(reason.ReasonID > 0);
        reason.SetReason(QStringLiteral("Missing"));
        try {
            reason.LoadByName();
            // Reached when LoadByName returns normally; without it a missing exception would go
            // unnoticed.
            QFAIL("no exception");
        } catch (const ERecNotFoundError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Could not locate the Reason record for Reason Missing."));
            // The object still had the id of b-Sick before this search. A failed search must clear
            // it, or a later save could write to the wrong reason.
            QCOMPARE(reason.ReasonID, 0);
        }
    }
};

// The full main is needed here, because the QFontMetrics used in lists requires a GUI application
// object.
QTEST_MAIN(TestReason)
#include "tst_Reason.moc"
