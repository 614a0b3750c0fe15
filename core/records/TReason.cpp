/*
 * Saves, deletes and restores reasons together with the benefit policies, accrual starts and leave
 * entries that hang on them, and supplies sorted rows for lists and grids. A save writes the
 * reason's row first and then, if the policy flag differs from the stored one, builds the policy
 * records or moves them to the store of deleted records. Delete and restore move dependents the
 * same way. Records in the store are found again by a tag made of a letter and the reason's id, so
 * both directions must build the same tag. The helpers signal failure by false or an exception and
 * leave the undoing to their caller.
 */
#include "core/records/TReason.h"


#include "core/AppGlobals.h"
#include "core/records/SortName.h"
#include "platform/text/NameOrder.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/DateLib.h"
#include "core/records/RecHelpers.h"
#include "core/records/ExclusiveTableUse.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "core/WaitCursor.h"

namespace {

const QString CR2 = QStringLiteral("\n\n");

void Warn(const QString &title, const QString &text)
{
    RecordMessageDlg(title, text, mtWarning, mbOK);
}

// A leave entry taken along by its reason's delete and brought back by its restore. The entry record
// class proper lives with the leave entries; the cascade needs only the row's key.
class TReasonEntryRec : public TKeyedRecClass {
public:
    TReasonEntryRec(TDaysawayDataMod *dataMod, int empID, const QDate &weekDate, int reasonID)
        : m_empID(empID), m_weekDate(weekDate), m_reasonID(reasonID)
    {
        m_description = QStringLiteral("Daysaway");
        m_componentName = QStringLiteral("tblDaysaway");
        SetDataModule(dataMod);
    }
    // False when the entry vanished meanwhile.
    bool Load()
    {
        try {
            const int emp = m_empID, reason = m_reasonID;
            const QDate date = m_weekDate;
            // These values must stand in the same order as in KeyValues: employee, week date,
            // reason.
            LoadRow({emp, date, reason}, KeyWording());
            return true;
        } catch (const ERecNotFoundError &) {
            return false;
        }
    }

protected:
    QVariantList KeyValues() const override { return {m_empID, m_weekDate, m_reasonID}; }
    // Global entries and exemptions carry employee 0.
    bool HasKey() const override { return m_weekDate.isValid() && m_reasonID != 0; }
    // Zeroing the reason alone makes HasKey false. The employee number could not serve for this,
    // as 0 is a valid value there.
    void ClearKey() override { m_reasonID = 0; }
    QString KeyWording() const override
    {
        return QStringLiteral("EmpID %1, Date %2 and ReasonID %3")
            .arg(m_empID)
            .arg(m_weekDate.toString(QStringLiteral("yyyy-MM-dd")))
            .arg(m_reasonID);
    }
    QString DisplayName() const override { return KeyWording(); }
    void ReadFields(const db::Dataset &row) override
    {
        m_empID = row.AsInteger(QStringLiteral("EmpID"));
        m_weekDate = row.AsDate(QStringLiteral("WeekDate"));
        m_reasonID = row.AsInteger(QStringLiteral("ReasonID"));
    }
    // No field is written from the object: the cascade loads, locks, deletes and restores entries
    // but does not call Save on one, and ReadFields takes in just the key.
    void WriteFields(db::Table &) override {}
    bool LocksOnFirstChange() const override { return false; }

private:
    int m_empID;
    QDate m_weekDate;
    int m_reasonID;
};

// A reason's policies and accrual starts go to the store under a tag, both when the reason is deleted and
// when it stops earning through policies, and come back by that tag.
bool SetAsidePolicies(TDaysawayDataMod *dataMod, int reasonID, const QString &tag, const QString &user)
{
    // The ids are fetched as a finished list before the first delete, so removing policies does
    // not disturb the loop. A false return can leave earlier policies already moved, so the caller
    // has to roll back.
    for (int policyID : QueryInts(dataMod->DaysawayDB, QStringLiteral("Select PolicyID from BenefitPolicy where ReasonID = :ReasonID"),
                                  {{QStringLiteral("ReasonID"), reasonID}}, QStringLiteral("PolicyID"))) {
        TBenefitRecClass policy;
        policy.SetDataModule(dataMod);
        policy.PolicyID = policyID;
        try {
            policy.Load();
        } catch (const ERecNotFoundError &) {
            return false; // a policy that vanished meanwhile ends the delete
        }
        // The tag has to be on the record before Delete runs, because BringBackPolicies finds the
        // stored rows by their DeletedBy value. A policy deleted without it would not come back
        // with its reason.
        policy.SetDeletionTag(tag);
        if (!policy.Lock(user) || !policy.Delete(user))
            return false;
    }
    return true;
}

// Works like SetAsidePolicies with one difference: an accrual start that vanished between the
// query and the load is skipped, while a vanished policy ends the whole operation.
bool SetAsideAccruals(TDaysawayDataMod *dataMod, int reasonID, const QString &tag, const QString &user)
{
    for (int empID : QueryInts(dataMod->DaysawayDB, QStringLiteral("Select EmpID from EmpAccrual where ReasonID = :ReasonID"),
                               {{QStringLiteral("ReasonID"), reasonID}}, QStringLiteral("EmpID"))) {
        TEmpAccrualRecClass accrual;
        accrual.SetDataModule(dataMod);
        accrual.EmpID = empID;
        // An accrual start is identified by employee and reason together, so both must be set
        // before Load.
        accrual.ReasonID = reasonID;
        try {
            accrual.Load();
        } catch (const ERecNotFoundError &) {
            continue;
        }
        accrual.SetDeletionTag(tag);
        if (!accrual.Lock(user) || !accrual.Delete(user))
            return false;
    }
    return true;
}

// The ids come from the store, while each restore puts its policy back through the data module.
// With nothing stored under the tag the loop does not run and the result is true, so true does not
// mean that a policy now exists.
bool BringBackPolicies(TDaysawayDataMod *dataMod, db::Database &store, const QString &tag, const QString &user)
{
    for (int policyID : QueryInts(store, QStringLiteral("select PolicyID from Memory.DeletedBenefit where DeletedBy = :Tag"),
                                  {{QStringLiteral("Tag"), tag}}, QStringLiteral("PolicyID"))) {
        TBenefitRecClass policy;
        policy.SetDataModule(dataMod);
        policy.PolicyID = policyID;
        if (!policy.Restore(user))
            return false;
    }
    return true;
}

// The stored rows are selected by tag and yield just the employee, so the reason's id is passed in
// to complete each accrual's key.
bool BringBackAccruals(TDaysawayDataMod *dataMod, db::Database &store, int reasonID, const QString &tag,
                       const QString &user)
{
    for (int empID : QueryInts(store, QStringLiteral("select EmpID from Memory.DeletedEmpAccrual where DeletedBy = :Tag"),
                               {{QStringLiteral("Tag"), tag}}, QStringLiteral("EmpID"))) {
        TEmpAccrualRecClass accrual;
        accrual.SetDataModule(dataMod);
        accrual.EmpID = empID;
        accrual.ReasonID = reasonID;
        if (!accrual.Restore(user))
            return false;
    }
    return true;
}

// A policy's save marks its reason as earning through policies: loaded, flagged, locked and saved,
// which sets the reason's policy machinery up when the flag was off.
void MarkReasonForPolicies(TDaysawayDataMod *dataMod, int reasonID, const QString &user)
{
    TReasonRecClass reason;
    reason.SetDataModule(dataMod);
    reason.ReasonID = reasonID;
    reason.Load();
    reason.SetPolicyFlag(true);
    // The lock is a local object so that it stays held until the save below has finished.
    TRecordLock lock(reason, user);
    reason.Save(user);
}

// Installed as the library loads, before any policy can be saved.
[[maybe_unused]] const bool ReasonMarkerInstalled = (SetPolicyReasonMarker(&MarkReasonForPolicies), true);

} // namespace

// --- TReasonRecClass -----------------------------------------------------------------------------

TReasonRecClass::TReasonRecClass()
{
    m_description = QStringLiteral("Reason");
    m_componentName = QStringLiteral("tblReasons");
    Clear();
    ReasonID = 0;
}

// A cleared reason starts out active, unpaid, without overtime and not earning through policies. A
// caller that needs the id to be 0 sets it separately, as the constructor and LoadByName do.
void TReasonRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_reason.clear();
    m_reasonCode.clear();
    m_activeFlag = true;
    m_paidFlag = false;
    m_overtimeFlag = false;
    m_policyFlag = false;
    m_displayColor = DefaultDisplayColor;
}

void TReasonRecClass::ReadFields(const db::Dataset &row)
{
    ReasonID = row.AsInteger(QStringLiteral("ReasonID"));
    m_reason = row.AsString(QStringLiteral("Reason"));
    m_reasonCode = row.AsString(QStringLiteral("ReasonCode"));
    m_activeFlag = row.AsBoolean(QStringLiteral("ActiveFlag"));
    m_paidFlag = row.AsBoolean(QStringLiteral("PaidFlag"));
    m_overtimeFlag = row.AsBoolean(QStringLiteral("OvertimeFlag"));
    m_policyFlag = row.AsBoolean(QStringLiteral("PolicyFlag"));
    m_displayColor = row.AsInteger(QStringLiteral("DisplayColor"));
}

void TReasonRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("ReasonID"), ReasonID);
    table.SetField(QStringLiteral("ReasonCode"), m_reasonCode);
    table.SetField(QStringLiteral("Reason"), m_reason);
    table.SetField(QStringLiteral("ActiveFlag"), m_activeFlag);
    table.SetField(QStringLiteral("PaidFlag"), m_paidFlag);
    table.SetField(QStringLiteral("OvertimeFlag"), m_overtimeFlag);
    table.SetField(QStringLiteral("PolicyFlag"), m_policyFlag);
    table.SetField(QStringLiteral("DisplayColor"), m_displayColor);
}

// An id of 0 means there is no row to read: the object stays as it is and nothing is thrown. With
// another id, a missing row raises ERecNotFoundError.
void TReasonRecClass::Load()
{
    if (ReasonID == 0)
        return;
    const int id = ReasonID;
    LoadRow({id}, QStringLiteral("ReasonID %1").arg(id));
}

void TReasonRecClass::LoadByName()
{
    // The name is copied because Clear empties m_reason on a failed lookup and ReadFields replaces
    // it on a successful one.
    const QString name = m_reason;
    try {
        LoadRow({name}, QStringLiteral("Reason %1").arg(name), QStringLiteral("ReasonName"));
    } catch (const ERecNotFoundError &) {
        // No stale id may survive a failed lookup: a later save would overwrite that row.
        Clear();
        ReasonID = 0;
        throw;
    }
    // Puts the caller's wording back over the text read from the row.
    m_reason = name;
}

// The row and its policy records succeed or fail together. The row is written first, then
// ApplyPolicyFlag brings the policy records into line, and just one commit at the end makes both
// stand. After a failure the object counts as modified again, since otherwise a retry would stop
// at the first test and report success without writing.
bool TReasonRecClass::Save(const QString &user)
{
    if (!m_modified)
        return true;
    db::Table *table = LiveTable();
    if (!table)
        return TKeyedRecClass::Save(user); // reports the missing component
    // The object as it was, for a rollback: a new reason gets its id back to 0 so that a retry appends
    // again instead of asking for a row that was never committed.
    const int keptID = ReasonID;
    const QString keptHolder = m_holder;
    // Stays false for a new reason, which has no row yet. A new reason saved with the flag on
    // therefore differs from it and gets its policy records, while one saved with the flag off
    // needs no further work.
    bool storedFlag = false;
    const RecreateAnswerScope answer{m_recreateConfirmed};
    if (!ConfirmIfMissing()) // before the transaction: nobody may wait on the question
        return false;
    try {
        db::TransactionGuard guard{&table->GetDatabase()};
        // The old flag must be read before the save below overwrites it, as the comparison
        // afterwards depends on it.
        if (ReasonID != 0 && LocateRow())
            storedFlag = table->AsBoolean(QStringLiteral("PolicyFlag"));
        if (!TKeyedRecClass::Save(user)) {
            guard.Rollback();
            ReasonID = keptID;
            m_modified = true;
            return false;
        }
        // Stored off and now on sets the policy records up, stored on and now off sets them aside,
        // and equal values do nothing. The row already carries the new flag here, so when a policy
        // saved during the set-up calls MarkReasonForPolicies, that inner save finds equal flags
        // and does not start the set-up a second time.
        if (storedFlag != m_policyFlag && !ApplyPolicyFlag(user)) {
            guard.Rollback();
            ReasonID = keptID;
            m_holder = keptHolder;
            m_modified = true;
            return false;
        }
        guard.Commit();
        return true;
    } catch (...) {
        // The guard was declared inside the try block, so it has already been destroyed when this
        // handler puts the object's fields back. The exception goes on to the caller.
        ReasonID = keptID;
        m_holder = keptHolder;
        m_modified = true;
        throw;
    }
}

void TReasonRecClass::RaiseDuplicate(const db::EngineError &error)
{
    ResetCursor();
    // The opening quote in the search text ties the match to the start of the index name. A
    // message naming 'ReasonCode' gives the code error, and a duplicate on another index is
    // reported as a description already in use. Renaming the code index would send its duplicates
    // to the wrong message.
    if (error.Message().contains(QLatin1String("index 'ReasonCode")))
        throw EDupReasonCodeError(QStringLiteral("This Reason Code has already been used.  Please try another one."));
    throw EDupReasonDescError(QStringLiteral("This Reason Description has already been used.  Please try another one."));
}

// Turns the outcome of the policy work into a plain true or false for Save. Errors from restoring,
// deleting or the engine are caught here and become a message plus false, and Save then rolls the
// reason's row back too. Another standard exception also gives false, but sets no message.
bool TReasonRecClass::ApplyPolicyFlag(const QString &user)
{
    PendingMessage message;
    bool ok = false;
    try {
        // One guard spans both databases because setting aside and bringing back move rows between
        // them. Committing one side alone could leave a policy in both places or in neither.
        db::TransactionGuard guard{DataDatabase(), StoreDatabase()};
        ok = m_policyFlag ? SetPolicyMachineryUp(user) : SetPolicyMachineryAside(user);
        if (ok)
            guard.Commit();
        else
            guard.Rollback();
    } catch (const ERecRestoreFailedError &e) {
        message.Set(QStringLiteral("Reason restore error"), e.Message(), mtWarning);
        ok = false;
    } catch (const ERecDeleteFailedError &e) {
        message.Set(QStringLiteral("Reason delete error"), e.Message(), mtWarning);
        ok = false;
    } catch (const db::EngineError &e) {
        message.Set(QStringLiteral("Benefit Policy record error"),
                    QStringLiteral("The following error occurred obtaining the Policy records for this reason: %1 - %2")
                            .arg(e.Code())
                            .arg(e.Message())
                        + CR2 + QStringLiteral("The record has NOT been updated."),
                    mtWarning);
        ok = false;
    } catch (const std::exception &) {
        ok = false;
    }
    message.Show();
    return ok;
}

// Brings the reason to the state where eligible employees have a policy assignment and employees
// have an accrual start. The order matters: stored records return first, and the later steps fill
// in just what is still lacking. Creating records first would put new ones where the employees'
// earlier ones belong.
bool TReasonRecClass::SetPolicyMachineryUp(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    db::Database &data = dataMod->DaysawayDB;
    // The letter keeps two cases apart. For reason 12, records set aside by switching the flag off
    // carry X12 and those taken by deleting the reason carry R12. Restoring the deleted reason
    // looks for R12 and so leaves the X12 records in the store until the flag is switched on
    // again.
    const QString tag = QStringLiteral("X%1").arg(ReasonID);
    // Runs the query afresh at each call, because step 1 may add policies between the two uses.
    // The order by PolicyID is relied on in step 3, where the last entry is the highest id.
    const auto policyIDs = [&]() {
        QList<QPair<int, bool>> ids;
        db::Query query(data);
        query.AddLine(QStringLiteral("select PolicyID, DefaultPolicy from BenefitPolicy where ReasonID = :ReasonID "
                                     "order by PolicyID"));
        query.SetParam(QStringLiteral("ReasonID"), ReasonID);
        query.Open();
        for (; !query.Eof(); query.Next())
            if (!query.IsEmpty())
                ids << qMakePair(query.AsInteger(QStringLiteral("PolicyID")), query.AsBoolean(QStringLiteral("DefaultPolicy")));
        return ids;
    };

    // 1. The policies set aside earlier in this run come back with their bands and assignments.
    if (policyIDs().isEmpty() && !BringBackPolicies(dataMod, *StoreDatabase(), tag, user))
        return false;
    // 2. So do the accrual starts.
    if (!BringBackAccruals(dataMod, *StoreDatabase(), ReasonID, tag, user))
        return false;
    // 3. The policy every eligible employee gets.
    int assignID = 0;
    const auto policies = policyIDs();
    if (policies.isEmpty()) {
        TBenefitRecClass policy;
        policy.SetDataModule(dataMod);
        policy.SetReasonID(ReasonID);
        policy.SetPolicyName(QStringLiteral("Standard Policy"));
        policy.SetDefaultPolicy(true);
        policy.SetAccrualCode(QStringLiteral("C"));
        policy.SetValidateCode(QStringLiteral("Y"));
        // A single band reaches from month 0 to month 960, which is 80 years. It is handed to the
        // policy by move, so the local pointer is empty after AddBand.
        auto band = std::make_unique<TBenefitDetailRecClass>();
        band->SetDataModule(dataMod);
        band->StartMonths = 0;
        band->SetDisplayStartPeriod(QStringLiteral("M"));
        band->SetEndMonths(960);
        band->SetDisplayEndPeriod(QStringLiteral("Y"));
        policy.AddBand(std::move(band));
        if (!policy.Save(user))
            return false;
        // Taken after the save, since the code above gives the new policy no id of its own.
        assignID = policy.PolicyID;
    } else {
        // The loop has no break, so the last default policy wins, and without a default the
        // highest id is taken. With policies 3, 5 and 8, a default on 5 gives 5, defaults on 3 and
        // 8 give 8, and no default gives 8 as well.
        for (const auto &p : policies)
            if (p.second)
                assignID = p.first;
        if (assignID == 0)
            assignID = policies.last().first;
    }
    // 4. An assignment for every eligible employee without one.
    {
        // The employee ids are read to the end before the first assignment is saved, so the query
        // is not being stepped through while rows are added.
        QList<int> eligible;
        db::Query query(data);
        query.AddLine(QStringLiteral("select EmpID from Employee where EligibleFlag = 1 order by EmpID"));
        query.Open();
        for (; !query.Eof(); query.Next())
            if (!query.IsEmpty())
                eligible << query.AsInteger(QStringLiteral("EmpID"));
        for (int empID : eligible) {
            TEmpBenefitPolicyRecClass assignment;
            assignment.SetDataModule(dataMod);
            assignment.EmpID = empID;
            assignment.ReasonID = ReasonID;
            try {
                // A load that succeeds shows that the employee already has an assignment, perhaps
                // one brought back in step 1. It keeps its policy, even if that is not the one
                // chosen in step 3.
                assignment.Load();
                continue;
            } catch (const ERecNotFoundError &) {
            }
            // The key is set again so that the save does not depend on what the failed load left
            // in the object. As no row was loaded, the save appends one.
            assignment.EmpID = empID;
            assignment.ReasonID = ReasonID;
            assignment.SetPolicyID(assignID);
            if (!assignment.Save(user))
                return false;
        }
    }
    // 5. An accrual start for every employee without one, from the employee's start date.
    {
        // Unlike step 4 this takes in employees who are not eligible. Those whose accrual start
        // came back in step 2 are excluded by the query, so their date and hours are not replaced
        // by the start date and 0.
        QList<QPair<int, QDate>> employees;
        db::Query query(data);
        query.AddLine(QStringLiteral("select EmpID, StartDate from Employee where EmpID not in "
                                     "(select EmpID from EmpAccrual where ReasonID = :ReasonID) order by EmpID"));
        query.SetParam(QStringLiteral("ReasonID"), ReasonID);
        query.Open();
        for (; !query.Eof(); query.Next())
            if (!query.IsEmpty())
                employees << qMakePair(query.AsInteger(QStringLiteral("EmpID")), query.AsDate(QStringLiteral("StartDate")));
        for (const auto &employee : employees) {
            TEmpAccrualRecClass accrual;
            accrual.SetDataModule(dataMod);
            accrual.EmpID = employee.first;
            accrual.SetReasonID(ReasonID);
            accrual.SetAccrualDate(FromQDate(employee.second));
            accrual.SetAccruedHours(0);
            if (!accrual.Save(user))
                return false;
        }
    }
    return true;
}

// The counterpart of SetPolicyMachineryUp, and it must build the same X tag for the records to be
// found again. Leave entries stay in place, since the reason itself lives on. If the second half
// fails, the first is undone by the rollback in ApplyPolicyFlag.
bool TReasonRecClass::SetPolicyMachineryAside(const QString &user)
{
    // An engine error reading the policies is the "Policy records" message.
    const QString tag = QStringLiteral("X%1").arg(ReasonID);
    return SetAsidePolicies(DataModule(), ReasonID, tag, user) && SetAsideAccruals(DataModule(), ReasonID, tag, user);
}

bool TReasonRecClass::Delete(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    if (!dataMod || !LiveTable())
        return TKeyedRecClass::Delete(user); // reports the missing component
    // A reason that already carries a deletion tag goes straight to the base delete, without the
    // exclusive hold on the table.
    if (!m_deletionTag.isEmpty())
        return TKeyedRecClass::Delete(user);
    // The day view reads the reason table, so it lets go of it while the table is held exclusively.
    TExclusiveTableUse exclusive(
        *LiveTable(),
        [dataMod]() {
            // The query is closed before it is unprepared, and the second callback reverses this
            // by preparing before opening.
            dataMod->qryDayView.Close();
            dataMod->qryDayView.UnPrepare();
        },
        [dataMod]() {
            try {
                dataMod->qryDayView.Prepare();
                dataMod->qryDayView.Open();
            } catch (const db::EngineError &) {
                // Opened again by its next user with its parameters set.
            }
        });
    // Without exclusive use nothing is deleted. Once acquired, the hold lasts through the base
    // delete below, because the local object lives until the function returns.
    if (!exclusive.Acquire(QStringLiteral("Reason")))
        return false;
    return TKeyedRecClass::Delete(user);
}

// Moves the policies, then the accrual starts, then the leave entries to the store under the R
// tag. A leave entry that has vanished is skipped, but a lock or delete that fails ends the work
// with false. Only ERecDeleteFailedError is turned into a message here; other exceptions pass
// through to the caller.
bool TReasonRecClass::DeleteDependents(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    const QString tag = QStringLiteral("R%1").arg(ReasonID);
    try {
        if (!SetAsidePolicies(dataMod, ReasonID, tag, user) || !SetAsideAccruals(dataMod, ReasonID, tag, user))
            return false;
        for (const QVariantList &row :
             QueryRows(dataMod->DaysawayDB, QStringLiteral("Select EmpID, WeekDate from Daysaway where ReasonID = :ReasonID"),
                       {{QStringLiteral("ReasonID"), ReasonID}})) {
            TReasonEntryRec entry(dataMod, row.at(0).toInt(), row.at(1).toDate(), ReasonID);
            if (!entry.Load())
                continue;
            entry.SetDeletionTag(tag);
            if (!entry.Lock(user) || !entry.Delete(user))
                return false;
        }
    } catch (const ERecDeleteFailedError &e) {
        Warn(QStringLiteral("Reason delete error"), e.Message());
        return false;
    }
    return true;
}

bool TReasonRecClass::Restore(const QString &user)
{
    LocateStoredRow(TwinTable(), {ReasonID}, QStringLiteral("Could not locate Reason record for ReasonID %1.").arg(ReasonID));
    return TKeyedRecClass::Restore(user);
}

// Mirrors DeleteDependents: the same R tag and the same order of policies, accrual starts and
// leave entries. Selecting by tag rather than by reason leaves out entries of this reason that
// were deleted on their own account.
bool TReasonRecClass::RestoreDependents(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    const QString tag = QStringLiteral("R%1").arg(ReasonID);
    try {
        if (!BringBackPolicies(dataMod, *StoreDatabase(), tag, user)
            || !BringBackAccruals(dataMod, *StoreDatabase(), ReasonID, tag, user))
            return false;
        for (const QVariantList &row :
             QueryRows(*StoreDatabase(), QStringLiteral("select EmpID, WeekDate from Memory.DeletedDaysaway where DeletedBy = :Tag"),
                       {{QStringLiteral("Tag"), tag}})) {
            TReasonEntryRec entry(dataMod, row.at(0).toInt(), row.at(1).toDate(), ReasonID);
            if (!entry.Restore(user))
                return false;
        }
    } catch (const ERecRestoreFailedError &e) {
        Warn(QStringLiteral("Reason restore error"),
             RecordErrorText(QStringLiteral("restoring"), QStringLiteral("Reason")) + CR2 + e.Message());
        return false;
    }
    return true;
}

// --- lists -------------------------------------------------------------------------------------------

bool TReasonListClass::LoadAll()
{
    // The list is emptied first, so a repeated call does not double it, and without a data module
    // it stays empty while the result is still true. Ids are sorted by name before the records are
    // created, which gives the items their order; the full rows are loaded in a second pass.
    ClearItems();
    if (!DaysawayDataMod)
        return true;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select ReasonID, Reason from Reason"));
    query.Open();
    TIDStringList ids;
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        ids.Add(query.AsString(QStringLiteral("Reason")), query.AsInteger(QStringLiteral("ReasonID")));
    SortLinesByName(ids);
    for (const int id : std::as_const(ids.IDs)) {
        auto reason = std::make_unique<TReasonRecClass>();
        reason->ReasonID = id;
        m_items.push_back(std::move(reason));
    }
    for (auto &reason : m_items)
        reason->Load();
    return true;
}

// --- fillers -----------------------------------------------------------------------------------------

namespace {

struct ReasonRow {
    int ID;
    QString Name;
    bool Active, Policy;
    qint32 Color;
};

// Common source for the combo, list and grid rows, so the three show reasons in the same order.
// Sorting happens here through SortByNames instead of in the query. Without a data module the
// result is empty.
QList<ReasonRow> ReasonsByName()
{
    QList<ReasonRow> rows;
    if (!DaysawayDataMod)
        return rows;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor from Reason"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows << ReasonRow{query.AsInteger(QStringLiteral("ReasonID")), query.AsString(QStringLiteral("Reason")),
                          query.AsBoolean(QStringLiteral("ActiveFlag")), query.AsBoolean(QStringLiteral("PolicyFlag")),
                          qint32(query.AsInteger(QStringLiteral("DisplayColor")))};
    SortByNames(rows, [](const ReasonRow &row) { return QStringList{row.Name}; });
    return rows;
}

} // namespace

TIDStringList ReasonComboRows(bool withNew, bool activeOnly, int keepReasonID)
{
    TIDStringList rows;
    // The entry for a new reason carries id 0, the value that Load treats as no reason.
    if (withNew)
        rows.Add(QStringLiteral("<New Daysaway Reason>"), 0);
    // An inactive reason still appears if it is the one to keep, so a record that uses it can show
    // its name. With activeOnly set, reasons 7 and 9 inactive and keepReasonID 7, reason 7 is
    // listed and 9 is not.
    for (const ReasonRow &row : ReasonsByName())
        if (!activeOnly || row.Active || row.ID == keepReasonID)
            rows.Add(row.Name, row.ID);
    return rows;
}

TIDStringList ReasonListRows(bool policyOnly)
{
    TIDStringList rows;
    for (const ReasonRow &row : ReasonsByName())
        if (!policyOnly || row.Policy)
            rows.Add(row.Name, row.ID);
    return rows;
}

TGridRows ReasonGridRows()
{
    TGridRows grid;
    // The columns have fixed places: name, active, policy, color and, last, the id as text.
    for (const ReasonRow &row : ReasonsByName())
        grid.Rows << QStringList{row.Name, row.Active ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 row.Policy ? QStringLiteral("Yes") : QStringLiteral("No"), QString::number(row.Color),
                                 QString::number(row.ID)};
    if (DeletedDataMod || DaysawayDataMod) {
        TReasonRecClass probe;
        // The probe record is created just to reach the store's database. If there is none,
        // DeletedExist keeps its initial value.
        if (db::Database *store = probe.StoreDatabase()) {
            db::Query query(*store);
            query.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedReason"));
            query.Open();
            grid.DeletedExist = !query.IsEmpty() && query.AsInteger(QStringLiteral("N")) > 0;
        }
    }
    return grid;
}

// The rows come from the store rather than the live table, so they are the reasons that can be
// offered for restoring. Without a store the list is empty.
TIDStringList DeletedReasonRows()
{
    TIDStringList rows;
    TReasonRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return rows;
    db::Query query(*store);
    query.AddLine(QStringLiteral("select ReasonID, Reason from Memory.DeletedReason"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows.Add(query.AsString(QStringLiteral("Reason")), query.AsInteger(QStringLiteral("ReasonID")));
    SortLinesByName(rows);
    return rows;
}

// --- row sources -------------------------------------------------------------------------------------

TIDStringList NewAccrualReasonRows(const TAccrualListClass &list)
{
    // Collects the reasons that do not yet occur in the given accrual list, in the name order of
    // LoadAll. With reasons 1, 2 and 3 and a list that holds 2, the result has 1 and 3. Inactive
    // reasons are not filtered out.
    TIDStringList rows;
    TReasonListClass reasons;
    reasons.LoadAll();
    for (int r = 0; r < reasons.Count(); ++r) {
        const TReasonRecClass *reason = reasons.Items(r);
        bool used = false;
        for (int i = 0; i < list.Count() && !used; ++i)
            used = list.Items(i)->ReasonID == reason->ReasonID;
        if (!used)
            rows.Add(reason->Reason(), reason->ReasonID);
    }
    return rows;
}
