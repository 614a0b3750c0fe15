// Benefit policies and their bands: band lookup, the band rewrite on save, removing a band before the
// save, the default policy, duplicates, and the cascading delete and restore of a policy.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/records/TReason.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

const QString User = QStringLiteral("TestUser");
using BandList = QList<QPair<int, int>>;

// Builds a band in memory; nothing is stored until the policy it is added to is saved. The pointer
// goes straight into AddBand, so the caller keeps no hold on the band.
std::unique_ptr<TBenefitDetailRecClass> Band(int start, int end, float earned = 0)
{
    auto band = std::make_unique<TBenefitDetailRecClass>();
    band->StartMonths = start;
    band->SetEndMonths(end);
    band->SetEarnedHours(earned);
    return band;
}

} // namespace

class TestBenefit : public QObject {
    Q_OBJECT

private:
    // One database serves all tests of the class; init() empties its tables before each of them.
    RecordTestDatabase m_db;
    // A reason without the policy flag (so that no standard policy is built) and a policy of it with
    // the given bands.
    int NewPolicy(int reasonID, const QString &name, const QList<QPair<int, int>> &bands, bool isDefault = false)
    {
        TBenefitRecClass policy;
        policy.SetReasonID(reasonID);
        policy.SetPolicyName(name);
        policy.SetDefaultPolicy(isDefault);
        policy.SetAccrualCode(QStringLiteral("C"));
        policy.SetValidateCode(QStringLiteral("Y"));
        // Bands go in as the caller lists them, unsorted, which lets a test hand them over out of
        // start order.
        for (const auto &band : bands)
            policy.AddBand(Band(band.first, band.second, 8));
        // 0 stands for a failed save, since a saved policy has an ID above zero; callers check the
        // result before using it. A duplicate name does not end here, because Save raises an
        // exception for it.
        return policy.Save(User) ? policy.PolicyID : 0;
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
    void init()
    {
        // Several tests count whole tables, so rows left by an earlier test would spoil their
        // figures. The store of deleted records is emptied as well, because a leftover there could
        // be brought back by a later save.
        m_db.DeleteRows({"Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Employee", "NextID"});
        m_db.EmptyStoreTables();
        // Both reasons start with PolicyFlag 0, so a test can see the flag being turned on by a
        // policy save, or staying off when that save fails.
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (1, 'Vacation', 1, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (2, 'Sick', 1, 0)"));
    }

    void findBand_data()
    {
        QTest::addColumn<BandList>("bands");
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("found"); // index of the band, -1 none
        // A band runs from its start up to, but not including, its end: month 11 belongs to the
        // first band and month 12 to the second.
        const QList<QPair<int, int>> two{{0, 12}, {12, 960}};
        QTest::newRow("first band") << two << 0 << 0;
        QTest::newRow("end not included") << two << 12 << 1;
        QTest::newRow("inside second") << two << 100 << 1;
        // Past the last end there is no fallback to the last band: 960 lies outside 12 to 960 and
        // finds nothing.
        QTest::newRow("beyond last end") << two << 960 << -1;
        QTest::newRow("negative") << two << -1 << -1;
        // Month 30 lies in both 0 to 60 and 24 to 960, and the band that starts later is the one
        // returned.
        QTest::newRow("overlap later wins") << QList<QPair<int, int>>{{0, 60}, {24, 960}} << 30 << 1;
        QTest::newRow("no bands") << QList<QPair<int, int>>{} << 5 << -1;
    }
    void findBand()
    {
        QFETCH(BandList, bands);
        QFETCH(int, months);
        QFETCH(int, found);
        TBenefitRecClass policy;
        for (const auto &band : bands)
            policy.AddBand(Band(band.first, band.second));
        TBenefitDetailRecClass *band = policy.FindBand(months);
        // The pointer found is turned back into an index by looking for its start month, which
        // works because no row uses the same start twice. A null pointer becomes -1.
        QCOMPARE(band ? int(std::find_if(bands.cbegin(), bands.cend(),
                                         [band](const QPair<int, int> &b) { return b.first == band->StartMonths; })
                            - bands.cbegin())
                      : -1,
                 found);
    }

    void loadedBandsInStartOrderAndRewrittenOnSave()
    {
        // The bands are handed over in reverse, so finding 0 before 12 after the load cannot be a
        // matter of insertion order.
        const int id = NewPolicy(1, QStringLiteral("Standard"), {{12, 960}, {0, 12}});
        QVERIFY(id > 0);
        TBenefitRecClass policy;
        policy.PolicyID = id;
        policy.Load();
        QCOMPARE(policy.BandCount(), 2);
        QCOMPARE(policy.Bands(0)->StartMonths, 0);
        QCOMPARE(policy.Bands(1)->StartMonths, 12);
        QVERIFY(policy.DefaultPolicy()); // the only policy of its reason acts as default
        QCOMPARE(GetDefaultPolicyID(1), 0);  // ... but is not stored as such
        // Without a stored default the ID is 0 and the name is this placeholder text, not an empty
        // one.
        QCOMPARE(GetDefaultPolicyName(1), QStringLiteral("<New Policy>"));

        // A changed start moves the band: the save rewrites every band row of the policy.
        MessageRecorder messages;
        QVERIFY(policy.Lock(User));
        policy.Bands(1)->SetStartMonths(24);
        QVERIFY(policy.Save(User));
        // Three counts pin down the rewrite: two rows in total, one at 24 and none at 12. A save
        // that merely added the moved band would leave the old row at 12 behind.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P AND StartMonths = 24"), {{"P", id}}), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE StartMonths = 12")), 0);
        QCOMPARE(messages.Count(), 0);
        // The flag of the policy's reason is set by the policy save.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyFlag FROM Reason WHERE ReasonID = 1")), 1);
    }

    void removeBandTouchesNothingUntilSaved()
    {
        const int id = NewPolicy(1, QStringLiteral("Standard"), {{0, 12}, {12, 960}});
        {
            // A wizard that removes a band and is then cancelled leaves the saved policy whole.
            TBenefitRecClass policy;
            policy.PolicyID = id;
            policy.Load();
            // RemoveBand takes an index into the loaded bands, not a start month, and changes just
            // the object in memory.
            QVERIFY(policy.RemoveBand(0));
            QCOMPARE(policy.BandCount(), 1);
        }
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 2);

        // A fresh object loads both bands again, so this part starts from the stored policy and
        // not from the cancelled edit.
        TBenefitRecClass policy;
        policy.PolicyID = id;
        policy.Load();
        QVERIFY(policy.Lock(User));
        QVERIFY(policy.RemoveBand(0));
        QVERIFY(policy.Save(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 1);
        // Count returns the value the query selects, so this reads the start month of the one
        // remaining band: 12, the band that was not removed.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT StartMonths FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 12);
    }

    void defaultPolicyIsOnlyOnePerReason()
    {
        // A is saved as the default first, then B of the same reason takes over. C belongs to the
        // other reason and must not disturb either.
        const int a = NewPolicy(1, QStringLiteral("A"), {{0, 960}}, true);
        const int b = NewPolicy(1, QStringLiteral("B"), {{0, 960}}, true);
        const int c = NewPolicy(2, QStringLiteral("C"), {{0, 960}}, true);
        QVERIFY(a && b && c);
        QCOMPARE(GetDefaultPolicyID(1), b);
        QCOMPARE(GetDefaultPolicyName(1), QStringLiteral("B"));
        QCOMPARE(GetDefaultPolicyID(2), c);
        // Three policies were saved as default and two flags remain, B and C, so saving B must
        // have cleared the flag stored for A.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy WHERE DefaultPolicy = 1")), 2);
    }

    void caseOnlyDuplicateNames_data()
    {
        QTest::addColumn<int>("secondReason");
        QTest::addColumn<QString>("secondName");
        QTest::addColumn<bool>("duplicate");
        // Names are compared without regard to case and within one reason: "STANDARD" collides
        // with "Standard" under reason 1, while the same name under reason 2 is accepted.
        QTest::newRow("same reason, case only") << 1 << "STANDARD" << true;
        QTest::newRow("same reason, other name") << 1 << "Standard 2" << false;
        QTest::newRow("other reason, same name") << 2 << "Standard" << false;
    }
    void caseOnlyDuplicateNames()
    {
        QFETCH(int, secondReason);
        QFETCH(QString, secondName);
        QFETCH(bool, duplicate);
        QVERIFY(NewPolicy(1, QStringLiteral("Standard"), {{0, 960}}));
        MessageRecorder messages;
        TBenefitRecClass policy;
        policy.SetReasonID(secondReason);
        policy.SetPolicyName(secondName);
        policy.AddBand(Band(0, 960));
        bool raised = false;
        try {
            // A duplicate leaves Save by exception, so this check judges the rows without a
            // duplicate; the flag set in the handler tells the two outcomes apart.
            QVERIFY(policy.Save(User));
        } catch (const EDupPolicyNameError &e) {
            raised = true;
            QCOMPARE(e.Message(), QStringLiteral("This Benefit Policy Name has already been used.  Please try another one."));
            // Nothing of the failed save stays, and the object still holds a new, unsaved policy.
            QCOMPARE(policy.PolicyID, 0);
            QVERIFY(policy.Modified());
        }
        QCOMPARE(raised, duplicate);
        // The bands are counted too, because a rejected policy must not leave its band behind: one
        // row of each kind stays for a duplicate, two otherwise.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy")), duplicate ? 1 : 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail")), duplicate ? 1 : 2);
        // The transaction must be closed on both ways out, after a normal save and after the
        // exception.
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
    }

    // The reason save inside a policy save fails and its rollback takes the one shared transaction
    // with it (turning the reason's flag on brings back an accrual start whose key is live again). The
    // policy save must report that and leave nothing written, with the policy ready for another try;
    // every message comes after the transaction.
    void policySaveFailsWhenTheReasonSaveRollsBack()
    {
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, EligibleFlag) VALUES (1, 'L', 'F', 1)"));
        // This row and the stored one below share the key employee 1, reason 1, and the policy is
        // saved for that same reason, which sets off the collision.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (1, 1, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Memory.DeletedEmpAccrual (EmpID, ReasonID, AccruedHours, DeletedBy) "
                                 "VALUES (1, 1, 0, 'X1')"));
        MessageRecorder messages;
        // From here on the recorder also notes which messages appear while a transaction is open;
        // it has to be watching before Save is called.
        messages.WatchTransaction(m_db.Data());
        TBenefitRecClass policy;
        policy.SetReasonID(1);
        policy.SetPolicyName(QStringLiteral("Standard"));
        policy.SetAccrualCode(QStringLiteral("C"));
        policy.SetValidateCode(QStringLiteral("Y"));
        policy.AddBand(Band(0, 960, 8));
        // This failure is reported by a message and a false result, unlike the duplicate name,
        // which is raised to the caller.
        QVERIFY(!policy.Save(User));
        QVERIFY(messages.Contains(QStringLiteral("Benefit Policy save error")));
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        // The ID must go back to 0. An ID kept from the rolled back insert would make the object
        // look like a stored policy and point to a row that does not exist.
        QCOMPARE(policy.PolicyID, 0);
        QVERIFY(policy.Modified());
        QVERIFY(!m_db.Data().InTransaction());
        for (const char *table : {"BenefitPolicy", "BenefitDetail", "EmpBenefit"})
            QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table)), 0);
        // The flag was turned on within the same transaction, so it has to be off again as well.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT PolicyFlag FROM Reason WHERE ReasonID = 1")), 0);

        // Once the stored accrual start is out of the way, the same object saves.
        m_db.Exec(QStringLiteral("DELETE FROM Memory.DeletedEmpAccrual"));
        // Nothing is set again in between, so this save relies on what the failed one left in the
        // object, the band included.
        QVERIFY(policy.Save(User));
        QVERIFY(policy.PolicyID > 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", policy.PolicyID}}), 1);
    }

    // A policy whose row vanished meanwhile: the re-create question is asked before the save's write
    // transaction starts.
    void vanishedPolicyAsksBeforeTheTransaction()
    {
        const int id = NewPolicy(1, QStringLiteral("Standard"), {{0, 960}});
        TBenefitRecClass policy;
        policy.PolicyID = id;
        policy.Load();
        policy.SetPolicyName(QStringLiteral("Renamed"));
        // The row is deleted behind the object's back, so the object still takes itself for a
        // stored policy when it is saved.
        m_db.Exec(QStringLiteral("DELETE FROM BenefitPolicy"));
        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        // The answer has to be given beforehand, because the question comes up inside Save.
        messages.Answer(mrYes);
        QVERIFY(policy.Save(User));
        QVERIFY(messages.Contains(QStringLiteral("Benefit Policy is missing")));
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        // Checking ID and name together shows that the row is re-created under its old ID, with
        // the changed name.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy WHERE PolicyID = :P AND PolicyName = 'Renamed'"),
                            {{"P", id}}),
                 1);
    }

    void deleteAndRestoreWithBandsAndAssignments()
    {
        // Employee 1 is given the policy to be deleted and employee 2 the one that stays, so the
        // counts show whether the cascade is limited to its own policy.
        const int keep = NewPolicy(1, QStringLiteral("Keep"), {{0, 960}}, true);
        const int id = NewPolicy(1, QStringLiteral("Part time"), {{0, 12}, {12, 960}});
        for (int emp : {1, 2}) {
            m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, EligibleFlag) VALUES (:E, 'L', 'F', 1)"),
                      {{"E", emp}});
            m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, 1, :P)"),
                      {{"E", emp}, {"P", emp == 1 ? id : keep}});
        }
        MessageRecorder messages;
        TBenefitRecClass policy;
        policy.PolicyID = id;
        policy.Load();
        QVERIFY(policy.Lock(User));
        QVERIFY(policy.Delete(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitPolicy")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 0);
        // The assignment left is that of employee 2, who has the other policy.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 2);
        // A stored assignment is marked with "B" and the ID of the policy whose delete removed it,
        // for example B5 for policy 5.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedEmpBenefit WHERE DeletedBy = :T"),
                            {{"T", QStringLiteral("B%1").arg(id)}}),
                 1);

        // The list pairs texts and IDs by position, and the text puts the name of the reason
        // before that of the policy.
        const TIDStringList deleted = DeletedPolicyRows();
        QCOMPARE(deleted.Strings, QStringList{QStringLiteral("Vacation - Part time")});
        QCOMPARE(deleted.IDs, QList<int>{id});

        // The ID is all the new object gets: the policy has no live row to load, so Restore has to
        // take the rest from the store.
        TBenefitRecClass restore;
        restore.PolicyID = id;
        QVERIFY(restore.Restore(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpBenefit WHERE PolicyID = :P AND EmpID = 1"), {{"P", id}}), 1);
        // What has been restored must leave the store, otherwise the policy would still be listed
        // as deleted although it is live again.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefitDetail")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefit")), 0);
    }

    void failedDeleteKeepsTheBands()
    {
        const int id = NewPolicy(1, QStringLiteral("Standard"), {{0, 12}, {12, 960}});
        // The assignment is locked by another user, so the cascade cannot remove it and the delete
        // has to fail as a whole.
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID, LockedBy) VALUES (1, 1, :P, 'Other')"),
                  {{"P", id}});
        MessageRecorder messages;
        TBenefitRecClass policy;
        policy.PolicyID = id;
        policy.Load();
        QVERIFY(policy.Lock(User));
        QVERIFY(!policy.Delete(User));
        QVERIFY(messages.Count() > 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM BenefitDetail WHERE PolicyID = :P"), {{"P", id}}), 2);
        // The store must be empty too: a band kept live and also stored as deleted would exist
        // twice.
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedBenefitDetail")), 0);
        // The object still describes the saved policy, bands included.
        QCOMPARE(policy.BandCount(), 2);
        QCOMPARE(policy.Bands(1)->StartMonths, 12);
        // A failed delete has to give up both the transaction and its exclusive hold on the policy
        // table.
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
        QVERIFY(!m_db.DataMod().tblBenefit.Exclusive());
    }
};

QTEST_GUILESS_MAIN(TestBenefit)
#include "tst_Benefit.moc"
