/*
 * Keeps the policy an employee has for one leave reason as a row keyed by EmpID and ReasonID, and
 * saves or lists such rows. A record moves its fields through ReadFields and WriteFields, and
 * Delete moves the row into the deleted-records store, from which Restore brings it back. The list
 * class loads one record per reason of an employee, and SaveAll writes or deletes them in one
 * transaction, putting the objects back if an item fails. The loaded policy ties these together: 0
 * marks an assignment that has no row yet, which decides what SaveAll deletes, skips or asks
 * about.
 */
#include "core/records/TEmpBenefitPolicy.h"


#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/RecHelpers.h"
#include "core/records/SortName.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/NameOrder.h"

namespace {

const QString CR2 = QStringLiteral("\n\n");

} // namespace

// Clear leaves the two key fields alone, so they are zeroed separately here.
TEmpBenefitPolicyRecClass::TEmpBenefitPolicyRecClass()
{
    m_description = QStringLiteral("Employee Benefit Policy");
    m_componentName = QStringLiteral("tblEmpBenefit");
    Clear();
    EmpID = 0;
    ReasonID = 0;
}

// Resets the policy only. EmpID and ReasonID keep their values in this override, which is why
// Delete also calls ClearKey.
void TEmpBenefitPolicyRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_loadedPolicy = 0;
    m_policyID = 0;
}

// Assigns the members directly instead of going through setters, so the modified flag ends up as
// it was in the kept state. The test of m_loadedPolicy has to stay last, so that it has the final
// word on m_stored after the stored row and the loaded policy are back.
void TEmpBenefitPolicyRecClass::SetState(const TState &state)
{
    SetStoredRow(state.StoredRow);
    EmpID = state.EmpID;
    ReasonID = state.ReasonID;
    m_policyID = state.PolicyID;
    m_loadedPolicy = state.LoadedPolicy;
    m_modified = state.Modified;
    m_holder = state.Holder;
    // A row written in a transaction that was rolled back is not there: the record is a new one again,
    // not one whose row vanished.
    if (m_loadedPolicy == 0)
        m_stored = false;
}

QString TEmpBenefitPolicyRecClass::DisplayName() const
{
    return KeyWording();
}

// Setting m_loadedPolicy to the policy just read marks the record as one that has a row. This
// relies on PolicyID never being 0 in the table, since 0 means "not loaded" in SetState and
// SaveAll.
void TEmpBenefitPolicyRecClass::ReadFields(const db::Dataset &row)
{
    EmpID = row.AsInteger(QStringLiteral("EmpID"));
    ReasonID = row.AsInteger(QStringLiteral("ReasonID"));
    m_policyID = row.AsInteger(QStringLiteral("PolicyID"));
    m_loadedPolicy = m_policyID;
}

void TEmpBenefitPolicyRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("EmpID"), EmpID);
    table.SetField(QStringLiteral("ReasonID"), ReasonID);
    table.SetField(QStringLiteral("PolicyID"), m_policyID);
}

void TEmpBenefitPolicyRecClass::RaiseDuplicate(const db::EngineError &error)
{
    RecordMessageDlg(QStringLiteral("Employee Benefit Policy save error"),
                     RecordErrorText(QStringLiteral("saving"), QStringLiteral("Employee Benefit Policy")) + CR2
                         + QStringLiteral("%1 - %2.").arg(error.Code()).arg(error.Message()),
                     mtWarning, mbOK);
}

// Looks up the policy currently set in the object, which may not be saved yet. A policy that is
// not found and a database error give the same placeholder, so callers cannot tell the two apart.
QString TEmpBenefitPolicyRecClass::GetPolicyName() const
{
    try {
        db::Query query(DataModule()->DaysawayDB);
        query.AddLine(QStringLiteral("select PolicyName from BenefitPolicy where PolicyID = :PolicyID"));
        query.SetParam(QStringLiteral("PolicyID"), m_policyID);
        query.Open();
        if (!query.IsEmpty())
            return query.AsString(QStringLiteral("PolicyName"));
    } catch (const db::EngineError &) {
    }
    return QStringLiteral("<Unknown Policy>");
}

void TEmpBenefitPolicyRecClass::Load()
{
    // The key is copied first, so the lookup and its error wording both use the values the caller
    // set.
    const int emp = EmpID, reason = ReasonID;
    LoadRow({emp, reason}, QStringLiteral("EmpID %1 and ReasonID %2").arg(emp).arg(reason));
}

bool TEmpBenefitPolicyRecClass::Save(const QString &user)
{
    // The flag is raised for the length of the base class save and lowered by the destructor, so
    // it also drops when Save leaves by an exception.
    struct SavingMode {
        bool &flag;
        explicit SavingMode(bool &f) : flag(f) { flag = true; }
        ~SavingMode() { flag = false; }
    } saving(m_saving);
    return TKeyedRecClass::Save(user);
}

// Returns true once the row is gone and the object emptied, and false with the object's key and
// policy untouched when CopyToStore declines. Database errors inside the transaction come out as
// ERecDeleteFailedError.
bool TEmpBenefitPolicyRecClass::Delete(const QString &user)
{
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin)
        return TKeyedRecClass::Delete(user); // reports the missing component
    // Checked before the transaction opens, so a row that has vanished is reported without
    // touching either database.
    if (!LocateRow())
        throw ERecNotFoundError(QStringLiteral("Could not locate Employee Benefit Policy record for EmpID %1 and ReasonID %2.")
                                    .arg(EmpID)
                                    .arg(ReasonID));
    PendingMessage message;
    bool ok = false;
    try {
        // The live table and the store may sit in different databases, so the guard takes both:
        // the change to the stored row and the removal of the live row are committed or rolled
        // back together.
        db::TransactionGuard guard{&table->GetDatabase(), StoreDatabase()};
        try {
            ok = CopyToStore(user, message);
        } catch (const ERecDeleteDuplicateError &) {
            // Removed, added again and removed again in one run: the stored row takes the latest policy
            // and the latest tag, so a restore brings back what was deleted last.
            twin->SetIndexName(QString());
            if (!twin->FindKey({EmpID, ReasonID}))
                throw db::EngineError(db::ErrorCode::General, QStringLiteral("The deleted row could not be found."));
            twin->Edit();
            // For example, employee 7 lost policy 3 for reason 2, was then given policy 5 and
            // loses that too: the key 7, 2 is already in the store, so its row is changed from
            // policy 3 to 5.
            twin->SetField(QStringLiteral("PolicyID"), m_policyID);
            twin->SetField(QStringLiteral("DeletedBy"), m_deletionTag);
            twin->Post();
            // Delete acts on the table's current row, so the row is located again in case the
            // attempted copy moved the cursor.
            if (!LocateRow())
                throw db::EngineError(db::ErrorCode::General, QStringLiteral("The record could not be found."));
            table->Delete();
            ok = true;
        }
        if (ok)
            guard.Commit();
        else
            guard.Rollback();
    } catch (const db::EngineError &e) {
        // An error between Edit and Post leaves the twin table in edit mode, which would get in
        // the way of its next use. A failure of Cancel itself is swallowed, so that the first
        // error is the one reported.
        try {
            if (twin->State() != db::Dataset::DatasetState::Browse)
                twin->Cancel();
        } catch (const db::EngineError &) {
        }
        // The callers show this text under their own titles.
        throw ERecDeleteFailedError(RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Employee Benefit Policy"))
                                    + CR2 + QStringLiteral("%1 - %2.").arg(e.Code()).arg(e.Message()));
    }
    // Shown only after the commit or rollback, so the transaction is not held open while the user
    // reads.
    message.Show();
    if (!ok)
        return false;
    Clear();
    ClearKey();
    return true;
}

bool TEmpBenefitPolicyRecClass::Restore(const QString &user)
{
    // The stored row is looked up by the full key first, so that a missing one is worded with both
    // the employee and the reason.
    LocateStoredRow(TwinTable(), {EmpID, ReasonID},
                    QStringLiteral("Could not locate Employee Benefit Policy record for Employee ID %1 and Reason ID %2.")
                        .arg(EmpID)
                        .arg(ReasonID));
    return TKeyedRecClass::Restore(user);
}

// --- list --------------------------------------------------------------------------------------------

bool TEmpBenefitPolicyListClass::LoadForEmployee()
{
    ClearItems();
    if (!DaysawayDataMod)
        return true;
    const QList<int> reasons = QueryInts(DaysawayDataMod->DaysawayDB, QStringLiteral("select ReasonID from EmpBenefit where EmpID = :EmpID order by ReasonID"),
                                         {{QStringLiteral("EmpID"), EmpID}}, QStringLiteral("ReasonID"));
    // Each record is appended only after its own Load succeeds. If one throws, the list holds
    // those loaded before it, and the previous items are already gone.
    for (int reasonID : reasons) {
        auto item = std::make_unique<TEmpBenefitPolicyRecClass>();
        item->EmpID = EmpID;
        item->ReasonID = reasonID;
        item->Load();
        m_items.push_back(std::move(item));
    }
    return true;
}

// Returns -1 when everything was saved, otherwise the index of the item that stopped it. With
// three items where the last fails, the first two are rolled back as well and the result is 2.
// Without a data module, a list with items returns 0, its first index.
int TEmpBenefitPolicyListClass::SaveAll(const QString &user)
{
    if (!DaysawayDataMod)
        return m_items.empty() ? -1 : 0;
    // Taken before the employee id is filled in and before any save or delete changes an item, so
    // PutBackStates can undo all of that after a rollback.
    const auto kept = KeepStates();
    for (auto &item : m_items)
        if (item->EmpID == 0)
            item->EmpID = EmpID;
    const AnswersScope answers{*this};
    // Only a loaded assignment can have vanished; a new one is added.
    if (const int refused = ConfirmMissingItems(
            [](TEmpBenefitPolicyRecClass &item) { return !item.RemoveFlag && item.LoadedPolicy() != 0; });
        refused >= 0)
        return refused;
    // Opened after the missing rows have been asked about, so a refusal returns with no
    // transaction to undo.
    db::TransactionGuard guard{&DaysawayDataMod->DaysawayDB};
    for (int i = 0; i < Count(); ++i) {
        TEmpBenefitPolicyRecClass *item = m_items[size_t(i)].get();
        bool ok = true;
        if (item->RemoveFlag) {
            // A successful Delete also sets the loaded policy to 0, and the item stays in the
            // list. If SaveAll runs again with its RemoveFlag still set, it is skipped here
            // instead of being deleted twice.
            if (item->LoadedPolicy() == 0)
                continue; // never saved: nothing to delete
            try {
                ok = item->Delete(user);
            } catch (const ERecError &e) {
                guard.Rollback();
                PutBackStates(kept);
                RecordMessageDlg(QStringLiteral("Employee Benefit Policy delete error"), e.Message(), mtWarning, mbOK);
                return i;
            }
        } else {
            ok = item->Save(user);
        }
        if (!ok) {
            guard.Rollback();
            PutBackStates(kept);
            return i;
        }
    }
    guard.Commit();
    return -1;
}

// Lists the employees who have the policy and, on request, the eligible ones with no policy for
// the reason. The reason matters only for the second group, and EligibleFlag is not tested for the
// first. Database errors pass to the caller.
void FillPolicyMembers(QStringList &list, int policyID, int reasonID, bool withUnassigned)
{
    list.clear();
    if (!DaysawayDataMod)
        return;
    // Both queries are gathered here before anything goes into the list, so that the two groups
    // sort as one and an error leaves the list empty.
    QList<std::pair<QString, QString>> members;
    const auto add = [&members](db::Query &query) {
        query.Open();
        for (; !query.Eof() && !query.IsEmpty(); query.Next())
            members << std::pair{query.AsString(QStringLiteral("LastName")), query.AsString(QStringLiteral("FirstName"))};
    };
    db::Query assigned(DaysawayDataMod->DaysawayDB);
    assigned.AddLine(QStringLiteral("select FirstName, LastName from EmpBenefit B, Employee E"));
    assigned.AddLine(QStringLiteral("where B.EmpID = E.EmpID and B.PolicyID = :PolicyID"));
    assigned.SetParam(QStringLiteral("PolicyID"), policyID);
    add(assigned);
    if (withUnassigned) {
        db::Query unassigned(DaysawayDataMod->DaysawayDB);
        unassigned.AddLine(QStringLiteral("select FirstName, LastName from Employee where not EmpID in"));
        // Someone with a policy for reason 1 only still counts as unassigned for reason 2, because
        // the subquery looks at this one reason.
        unassigned.AddLine(QStringLiteral("(select EmpID from EmpBenefit where ReasonID = :ReasonID)"));
        unassigned.AddLine(QStringLiteral("and EligibleFlag = 1"));
        unassigned.SetParam(QStringLiteral("ReasonID"), reasonID);
        add(unassigned);
    }
    // The pairs hold the last name first, so sorting goes by last name and then first name.
    SortByNames(members, [](const std::pair<QString, QString> &member) { return QStringList{member.first, member.second}; });
    for (const auto &[last, first] : std::as_const(members))
        list << EmpSortName(last, first);
}
