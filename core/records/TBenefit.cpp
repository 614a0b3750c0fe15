/*
 * Keeps benefit policies and their bands of service months: loads, saves, locks, deletes and
 * restores them, and builds the policy lists, grid and combo rows. A policy owns its bands as
 * objects; a save writes the policy row first and then rewrites the band rows under its ID, all in
 * one transaction. A delete moves through bands, policy and employee assignments in one
 * transaction over the live database and the store of deleted rows, and a restore brings them back
 * in the same order. The free functions at the end query the database directly and work without a
 * loaded policy.
 */
#include "core/records/TBenefit.h"

#include <functional>
#include <optional>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/DateLib.h"
#include "core/records/RecHelpers.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/data/TNextID.h"
#include "core/records/ExclusiveTableUse.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/NameOrder.h"
#include "core/WaitCursor.h"

namespace {

const QString CR2 = QStringLiteral("\n\n");

// Locking and unlocking a policy run in a transaction of their own, started only when none is active.
bool InOwnTransaction(db::Database *data, const std::function<bool()> &step)
{
    // Without a database there is nothing to start a transaction on, so the step runs bare and its
    // own result goes back to the caller.
    if (!data)
        return step();
    db::TransactionGuard guard{data};
    // A step that answers false may have written something already, so its work is rolled back
    // before the answer is passed on.
    if (!step()) {
        guard.Rollback();
        return false;
    }
    guard.Commit();
    return true;
}

// The data module used by the free functions below, which have no record object to take one from.
// It can be null, and they test it before querying.
TDaysawayDataMod *Module()
{
    return DaysawayDataMod;
}

// Installed by the reason unit; without it a policy's save leaves its reason as it is.
TPolicyReasonMarker ReasonMarker = nullptr;

} // namespace

// A later call replaces the earlier marker, and nullptr switches the marking off, since Save tests
// the pointer before calling it.
void SetPolicyReasonMarker(TPolicyReasonMarker marker)
{
    ReasonMarker = marker;
}

// --- TBenefitDetailRecClass ------------------------------------------------------------------------

TBenefitDetailRecClass::TBenefitDetailRecClass()
{
    m_description = QStringLiteral("Benefit Policy Detail");
    m_componentName = QStringLiteral("tblBenefitDetail");
    Clear();
    // Clear leaves the two key fields alone, so a new band gets its zeros here.
    PolicyID = 0;
    StartMonths = 0;
}

// Resets the values but not PolicyID and StartMonths; code that wants the key gone as well calls
// ClearKey after it, as Delete does.
void TBenefitDetailRecClass::Clear()
{
    TKeyedRecClass::Clear();
    // -1 stands for a band with no loaded row. SaveBands sets the same value to have a band
    // written as new.
    m_loadedStart = -1;
    m_endMonths = 0;
    m_earnedHours = 0;
    m_carryOverHours = 0;
    m_maximumHours = 0;
    m_displayStartPeriod = QStringLiteral("M");
    m_displayEndPeriod = QStringLiteral("Y");
    m_displayEarnedHours = 0;
    m_displayEarnedPeriod = QStringLiteral("Y");
}

QString TBenefitDetailRecClass::DisplayName() const
{
    return QStringLiteral("Policy ID %1 and Start Months %2").arg(PolicyID).arg(StartMonths);
}

void TBenefitDetailRecClass::ReadFields(const db::Dataset &row)
{
    PolicyID = row.AsInteger(QStringLiteral("PolicyID"));
    StartMonths = row.AsInteger(QStringLiteral("StartMonths"));
    // The start as it is in the table is kept apart from StartMonths, so the row read here is
    // still known after StartMonths is edited.
    m_loadedStart = StartMonths;
    m_endMonths = row.AsInteger(QStringLiteral("EndMonths"));
    m_earnedHours = float(row.AsFloat(QStringLiteral("EarnedHours")));
    m_carryOverHours = float(row.AsFloat(QStringLiteral("CarryOverHours")));
    m_maximumHours = float(row.AsFloat(QStringLiteral("MaximumHours")));
    m_displayStartPeriod = row.AsString(QStringLiteral("DisplayStartPeriod"));
    m_displayEndPeriod = row.AsString(QStringLiteral("DisplayEndPeriod"));
    m_displayEarnedHours = float(row.AsFloat(QStringLiteral("DisplayEarnedHours")));
    m_displayEarnedPeriod = row.AsString(QStringLiteral("DisplayEarnedPeriod"));
}

void TBenefitDetailRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("PolicyID"), PolicyID);
    table.SetField(QStringLiteral("StartMonths"), StartMonths);
    table.SetField(QStringLiteral("EndMonths"), m_endMonths);
    // Hours are held as float and stored as double, so a value can gain digits on the way: 0.1 is
    // written as about 0.1000000015. Compare stored hours with a tolerance rather than for
    // equality.
    table.SetField(QStringLiteral("EarnedHours"), double(m_earnedHours));
    table.SetField(QStringLiteral("CarryOverHours"), double(m_carryOverHours));
    table.SetField(QStringLiteral("MaximumHours"), double(m_maximumHours));
    table.SetField(QStringLiteral("DisplayStartPeriod"), m_displayStartPeriod);
    table.SetField(QStringLiteral("DisplayEndPeriod"), m_displayEndPeriod);
    table.SetField(QStringLiteral("DisplayEarnedHours"), double(m_displayEarnedHours));
    table.SetField(QStringLiteral("DisplayEarnedPeriod"), m_displayEarnedPeriod);
}

// Both PolicyID and StartMonths must be set beforehand, as together they name the row. LoadBands
// relies on a missing row being raised as ERecNotFoundError.
void TBenefitDetailRecClass::Load()
{
    const int policy = PolicyID, start = StartMonths;
    LoadRow({policy, start}, QStringLiteral("PolicyID %1 and Start Months %2").arg(policy).arg(start));
}

bool TBenefitDetailRecClass::Delete(const QString &user)
{
    // A band without a key has no row to delete. It is emptied and counted as done, so an unsaved
    // band does not stop the deletion of its policy.
    if (!HasKey()) {
        Clear();
        ClearKey();
        return true;
    }
    return TKeyedRecClass::Delete(user);
}

bool TBenefitDetailRecClass::Restore(const QString &user)
{
    return TKeyedRecClass::Restore(user);
}

// Deletes the live row directly, without the inherited Delete and its deletion tag. A missing row
// raises an exception, while an engine error is shown to the user and answered with false. After a
// success the object still holds its values.
bool TBenefitDetailRecClass::DeletePermanently()
{
    if (!HasKey()) {
        Clear();
        ClearKey();
        return true;
    }
    // Besides testing that the row exists, this puts the live table on it; the Delete below acts
    // on the current row.
    if (!LocateRow())
        throw ERecDeleteFailedError(QStringLiteral("Could not locate Benefit Policy Detail record for ") + KeyWording()
                                    + QStringLiteral("."));
    try {
        LiveTable()->Delete();
        return true;
    } catch (const db::EngineError &e) {
        RecordMessageDlg(QStringLiteral("Benefit Policy Detail delete error"),
                         RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Benefit Policy Detail")) + CR2
                             + e.Message() + QStringLiteral("."),
                         mtWarning, mbOK);
        return false;
    }
}

// --- TBenefitRecClass -------------------------------------------------------------------------------

TBenefitRecClass::TBenefitRecClass()
{
    m_description = QStringLiteral("Benefit Policy");
    m_componentName = QStringLiteral("tblBenefit");
    Clear();
    PolicyID = 0;
}

// Drops the bands together with the values, which frees the band objects, so pointers obtained
// from FindBand are invalid afterwards. PolicyID is not reset here; the constructor sets it.
void TBenefitRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_reasonID = 0;
    m_defaultPolicy = false;
    m_policyCount = 0;
    m_policyName.clear();
    m_accrualCode.clear();
    m_validateCode.clear();
    m_rateIncrease.clear();
    m_bands.clear();
}

QString TBenefitRecClass::DisplayName() const
{
    return GetReasonName() + QStringLiteral(" - ") + m_policyName;
}

void TBenefitRecClass::ReadFields(const db::Dataset &row)
{
    PolicyID = row.AsInteger(QStringLiteral("PolicyID"));
    m_reasonID = row.AsInteger(QStringLiteral("ReasonID"));
    m_policyName = row.AsString(QStringLiteral("PolicyName"));
    m_defaultPolicy = row.AsBoolean(QStringLiteral("DefaultPolicy"));
    m_accrualCode = row.AsString(QStringLiteral("AccrualCode"));
    m_validateCode = row.AsString(QStringLiteral("ValidateCode"));
    m_rateIncrease = row.AsString(QStringLiteral("RateIncrease"));
}

void TBenefitRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("PolicyID"), PolicyID);
    table.SetField(QStringLiteral("ReasonID"), m_reasonID);
    table.SetField(QStringLiteral("PolicyName"), m_policyName);
    table.SetField(QStringLiteral("DefaultPolicy"), m_defaultPolicy);
    table.SetField(QStringLiteral("AccrualCode"), m_accrualCode);
    table.SetField(QStringLiteral("ValidateCode"), m_validateCode);
    table.SetField(QStringLiteral("RateIncrease"), m_rateIncrease);
}

QString TBenefitRecClass::GetReasonName() const
{
    return ReasonDescription(m_reasonID, DataModule());
}

// Counts the saved policies of this policy's reason, itself included once it is saved. It needs
// m_reasonID, so Load calls it after the row has been read.
void TBenefitRecClass::CountReasonPolicies()
{
    m_policyCount = 0;
    db::Query query(DataModule()->DaysawayDB);
    query.AddLine(QStringLiteral("select count(*) as N from BenefitPolicy where ReasonID = :ReasonID"));
    query.SetParam(QStringLiteral("ReasonID"), m_reasonID);
    query.Open();
    if (!query.IsEmpty())
        m_policyCount = query.AsInteger(QStringLiteral("N"));
}

void TBenefitRecClass::Load()
{
    // ID 0 is a policy not saved yet: the object is just emptied and no row is looked for.
    if (PolicyID == 0) {
        Clear();
        return;
    }
    const int id = PolicyID;
    LoadRow({id}, QStringLiteral("PolicyID %1").arg(id));
    CountReasonPolicies();
    // The only policy of a reason acts as its default.
    if (m_policyCount == 1)
        m_defaultPolicy = true;
    // A failed band load can leave the first few bands in the list. They are dropped, so the
    // policy opens with all its bands or with none.
    if (!LoadBands())
        m_bands.clear();
    // The default flag set above for a sole policy is not an edit by the user. With the flag
    // cleared here, opening such a policy and closing it writes nothing; the default reaches the
    // table with the next real save.
    m_modified = false;
}

// Replaces the list with the saved bands in ascending order of their start. False means a band row
// vanished or the engine failed, and the list may then be partly filled. Delete also calls this to
// rebuild band objects that a rolled-back delete had cleared.
bool TBenefitRecClass::LoadBands()
{
    m_bands.clear();
    try {
        // The starts are collected first and the bands loaded afterwards, so no band is loaded
        // while the query is still being stepped through.
        QList<int> starts;
        db::Query query(DataModule()->DaysawayDB);
        query.AddLine(QStringLiteral("select StartMonths from BenefitDetail where PolicyID = :PolicyID order by StartMonths"));
        query.SetParam(QStringLiteral("PolicyID"), PolicyID);
        query.Open();
        for (; !query.Eof() && !query.IsEmpty(); query.Next())
            starts << query.AsInteger(QStringLiteral("StartMonths"));
        for (int start : starts) {
            auto band = std::make_unique<TBenefitDetailRecClass>();
            band->SetDataModule(DataModule());
            band->PolicyID = PolicyID;
            band->StartMonths = start;
            band->Load();
            m_bands.push_back(std::move(band));
        }
        return true;
    } catch (const ERecNotFoundError &) {
        return false;
    } catch (const db::EngineError &) {
        return false;
    }
}

// Takes ownership and appends at the end, whatever the band's start; the list is in order of start
// again after the next LoadBands. The policy's own modified flag stays as it is, since Save also
// asks the bands through BandsModified. The band gets its PolicyID when it is saved.
bool TBenefitRecClass::AddBand(std::unique_ptr<TBenefitDetailRecClass> band)
{
    band->SetDataModule(DataModule());
    m_bands.push_back(std::move(band));
    return true;
}

bool TBenefitRecClass::BandsModified() const
{
    for (const auto &band : m_bands)
        if (band->Modified())
            return true;
    return false;
}

bool TBenefitRecClass::RemoveBand(int index)
{
    if (index < 0 || index >= BandCount())
        return false;
    // Only the list changes: the band rows are rewritten by the save, so a cancelled edit leaves the
    // saved policy whole.
    m_bands.erase(m_bands.begin() + index);
    // The removed band can no longer report a change through BandsModified, so the policy itself
    // must be marked or Save would skip the removal.
    m_modified = true;
    return true;
}

// A band covers its start month but not its end month. With bands 0 to 12 and 12 to 60, month 12
// gives the second band and month 60 gives nullptr. Where bands overlap, the last one in the list
// wins. The policy keeps ownership of the result, which is valid until the band leaves the list.
TBenefitDetailRecClass *TBenefitRecClass::FindBand(int months) const
{
    TBenefitDetailRecClass *found = nullptr;
    for (const auto &band : m_bands)
        if (band->StartMonths <= months && months < band->EndMonths())
            found = band.get();
    return found;
}

// Deletes the saved bands and writes the whole list anew, which covers added, changed, moved and
// removed bands in one way. It must run inside the transaction of Save: on a false result the old
// rows are already gone and only the rollback brings them back.
bool TBenefitRecClass::SaveBands()
{
    db::Query clear(DataModule()->DaysawayDB);
    clear.AddLine(QStringLiteral("Delete from BenefitDetail where PolicyID = :PolicyID"));
    clear.SetParam(QStringLiteral("PolicyID"), PolicyID);
    clear.ExecSQL();
    for (auto &band : m_bands) {
        band->SetDataModule(DataModule());
        // A new policy has received its ID only moments before, so the bands take it over here.
        band->PolicyID = PolicyID;
        band->SetLoadedStart(-1);
        // The row of an unchanged band has just been deleted too, so it has to count as modified
        // to be written again.
        band->SetModified(true);
        if (!band->Save(CurrentUserName))
            return false;
    }
    return true;
}

// Writes the policy, its bands, the default flags of its sister policies and the mark on its
// reason in one transaction. Returns true at once when nothing was changed. A duplicate policy
// name is raised as EDupPolicyNameError for the caller to handle; other engine errors are shown
// here and give false.
bool TBenefitRecClass::Save(const QString &user)
{
    if (!m_modified && !BandsModified())
        return true;
    db::Table *table = LiveTable();
    if (!table)
        return TKeyedRecClass::Save(user); // reports the missing component
    // A rollback puts the object back as it was: a new policy gets id 0 again and stays modified, so a
    // retry writes it instead of asking for a row that was never committed.
    const int keptID = PolicyID;
    const auto revert = [&]() {
        PolicyID = keptID;
        m_modified = true;
        // Bands saved before the failure may no longer count as modified although their rows were
        // rolled back, so they are all marked again for the retry.
        for (auto &band : m_bands)
            band->SetModified(true);
    };
    // Collects the text for the user while the transaction is open; it is shown after the
    // rollback, so an open dialog holds up nobody.
    PendingMessage message;
    const RecreateAnswerScope answer{m_recreateConfirmed};
    if (!ConfirmIfMissing()) // before the transaction: nobody may wait on the question
        return false;
    try {
        db::TransactionGuard guard{&table->GetDatabase()};
        // Three cases: a known ID with its row present is edited, a known ID whose row is gone is
        // appended again under the same ID if the user agreed, and ID 0 gets a new ID and is
        // appended.
        if (PolicyID != 0) {
            if (LocateRow()) {
                if (!CheckSaveHolder(user, message)) {
                    guard.Rollback();
                    revert();
                    message.Show();
                    return false;
                }
                table->Edit();
            } else {
                if (!m_recreateConfirmed) { // vanished after the question
                    guard.Rollback();
                    revert();
                    ReportVanished();
                    return false;
                }
                table->Append();
            }
        } else {
            PolicyID = GetNextID(QStringLiteral("Benefit"), DataModule());
            table->Append();
        }
        WriteFields(*table);
        // The lock is released in the same post as the values, so a rollback leaves the row locked
        // as before. m_holder follows only after the commit.
        table->SetField(QStringLiteral("LockedBy"), QVariant());
        table->Post();
        PolicyID = table->AsInteger(QStringLiteral("PolicyID"));

        // The bands come after the post because their rows carry the policy's ID, which is certain
        // only now.
        if (!SaveBands()) {
            guard.Rollback();
            revert();
            return false;
        }
        // A reason keeps one default policy. If reason 2 has policies 3, 5 and 8 and policy 5 is
        // saved as default, the flags of 3 and 8 are cleared. Saving a policy that is not the
        // default leaves the others untouched.
        if (m_defaultPolicy) {
            db::Query others(DataModule()->DaysawayDB);
            others.AddLine(QStringLiteral("Update BenefitPolicy set DefaultPolicy = 0 where ReasonID = :ReasonID"));
            others.AddLine(QStringLiteral("   and PolicyID <> :PolicyID"));
            others.SetParam(QStringLiteral("ReasonID"), m_reasonID);
            others.SetParam(QStringLiteral("PolicyID"), PolicyID);
            others.ExecSQL();
        }
        // The reason earns through policies from now on; its own outcome does not stop this save.
        if (ReasonMarker) {
            try {
                ReasonMarker(DataModule(), m_reasonID, user);
            } catch (const ERecError &) {
            }
        }
        guard.Commit();
        // The row is looked up again after the commit, so that the copy kept in the object is the
        // one now in the table.
        if (LocateRow())
            KeepStoredRow(*table);
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        CancelPending(table);
        revert();
        ResetCursor();
        // The index named in the engine's message is what tells a name already in use from other
        // errors. Renaming that index in the database would turn this case into the general
        // message below.
        if (e.Message().contains(QLatin1String("index 'PolicyName")))
            throw EDupPolicyNameError(QStringLiteral("This Benefit Policy Name has already been used.  Please try another one."));
        RecordMessageDlg(QStringLiteral("Benefit Policy save error"),
                         RecordErrorText(QStringLiteral("saving"), QStringLiteral("Benefit Policy")) + CR2
                             + QStringLiteral("%1 - %2.").arg(e.Code()).arg(e.Message()) + CR2
                             + QStringLiteral("The record was NOT saved."),
                         mtWarning, mbOK);
        return false;
    } catch (...) {
        revert();
        throw;
    }
}

// Hands the policy's own deletion tag to each band and stops at the first failure. Successful
// deletes clear the band objects, so after a rollback the caller has to reload them.
bool TBenefitRecClass::DeleteBands(const QString &user)
{
    for (auto &band : m_bands) {
        band->SetDeletionTag(m_deletionTag);
        if (!band->Delete(user))
            return false;
    }
    return true;
}

bool TBenefitRecClass::DeleteAssignments(PendingMessage &message)
{
    const QList<QVariantList> keys =
        QueryRows(DataModule()->DaysawayDB, QStringLiteral("select EmpID, ReasonID from EmpBenefit  where PolicyID = :PolicyID"),
                  {{QStringLiteral("PolicyID"), PolicyID}});
    // The tag marks these rows in the store as deleted along with this policy, B7 for policy 7.
    // RestoreAssignments searches for the same text, so both must be changed together.
    const QString tag = QStringLiteral("B%1").arg(PolicyID);
    for (const QVariantList &key : keys) {
        TEmpBenefitPolicyRecClass assignment;
        assignment.SetDataModule(DataModule());
        assignment.EmpID = key.at(0).toInt();
        assignment.ReasonID = key.at(1).toInt();
        try {
            assignment.Load();
            assignment.SetDeletionTag(tag);
            // Each assignment is locked before it is deleted. A refused lock ends the whole policy
            // delete with false, and the caller rolls back.
            if (!assignment.Lock(CurrentUserName) || !assignment.Delete(CurrentUserName))
                return false;
        } catch (const ERecDeleteFailedError &e) {
            // The text is only stored here, as the transaction of Delete is still open; Delete
            // shows it afterwards.
            message.Set(QStringLiteral("Benefit Policy delete error"), e.Message(), mtWarning);
            return false;
        } catch (const ERecNotFoundError &) {
            continue; // gone meanwhile
        }
    }
    return true;
}

// Returns false when the user or a lock stopped the delete and raises ERecDeleteFailedError when
// it could not be done. In both cases the policy object keeps its values, and bands that were
// touched are reloaded.
bool TBenefitRecClass::Delete(const QString &user)
{
    db::Table *table = LiveTable();
    if (!table || !TwinTable())
        return TKeyedRecClass::Delete(user); // reports the missing component
    const QString opening = RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Benefit Policy")) + CR2;
    // A user's delete needs the table to itself; a delete cascaded from its reason runs under the
    // reason's exclusive use.
    std::optional<TExclusiveTableUse> exclusive;
    if (m_deletionTag.isEmpty()) {
        // Taken before the transaction starts; if the table is not free, the method leaves with
        // nothing changed.
        exclusive.emplace(*table);
        if (!exclusive->Acquire(QStringLiteral("Benefit Policy")))
            return false;
    }
    if (!LocateRow())
        throw ERecDeleteFailedError(QStringLiteral("Could not locate Benefit Policy record for Policy ID %1.").arg(PolicyID));
    PendingMessage message;
    bool ok = false;
    try {
        // One guard spans the live database and the store, so the rows leaving one and arriving in
        // the other are committed or rolled back together.
        db::TransactionGuard guard{&table->GetDatabase(), StoreDatabase()};
        // The steps run from left to right and stop at the first false. The policy row is located
        // again after the band deletes, so that CopyToStore works on this policy's row.
        ok = DeleteBands(user) && LocateRow() && CopyToStore(user, message) && DeleteAssignments(message);
        if (ok)
            guard.Commit();
        else
            guard.Rollback();
    } catch (const ERecDeleteDuplicateError &) {
        CancelPending(table);
        LoadBands();
        throw ERecDeleteFailedError(QStringLiteral("You have already deleted a Benefit Policy record for ")
                                    + GetReasonName() + QStringLiteral(" - ") + m_policyName
                                    + QStringLiteral(".  This record cannot be deleted."));
    } catch (const ERecDeleteFailedError &e) {
        LoadBands();
        throw ERecDeleteFailedError(opening + e.Message() + QStringLiteral("."));
    } catch (const db::EngineError &e) {
        CancelPending(table);
        LoadBands();
        throw ERecDeleteFailedError(opening + QStringLiteral("%1 - %2.").arg(e.Code()).arg(e.Message()));
    }
    // The table is given back before the message appears, so others need not wait until the user
    // closes it. In a cascaded delete there is nothing to give back.
    exclusive.reset();
    message.Show();
    if (!ok) {
        LoadBands(); // the band objects were cleared by deletes that were rolled back
        return false;
    }
    // The ID outlives the clearing, so the same object can be passed to Restore, which looks up
    // the deleted policy by it.
    const int id = PolicyID;
    Clear();
    PolicyID = id;
    m_reasonID = 0;
    return true;
}

bool TBenefitRecClass::RestoreBands(const QString &user)
{
    for (auto &band : m_bands)
        if (!band->Restore(user))
            return false;
    return true;
}

// Brings back only assignments carrying this policy's tag. One that the user had deleted
// separately has a different DeletedBy and stays in the store.
bool TBenefitRecClass::RestoreAssignments(const QString &user)
{
    const QList<QVariantList> keys =
        QueryRows(*StoreDatabase(), QStringLiteral("select EmpID, ReasonID from Memory.DeletedEmpBenefit where DeletedBy = :Tag"),
                  {{QStringLiteral("Tag"), QStringLiteral("B%1").arg(PolicyID)}});
    for (const QVariantList &key : keys) {
        TEmpBenefitPolicyRecClass assignment;
        assignment.SetDataModule(DataModule());
        assignment.EmpID = key.at(0).toInt();
        assignment.ReasonID = key.at(1).toInt();
        if (!assignment.Restore(user))
            return false;
    }
    return true;
}

// Needs only PolicyID; the rest is read from the store. A policy missing there raises an
// exception, while later failures are shown to the user and give false.
bool TBenefitRecClass::Restore(const QString &user)
{
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin)
        return TKeyedRecClass::Restore(user); // reports the missing component
    twin->SetIndexName(QString());
    if (PolicyID == 0 || !twin->FindKey({PolicyID}))
        throw ERecRestoreFailedError(QStringLiteral("Could not locate Benefit Policy record for Policy ID %1.").arg(PolicyID));
    // Fills in the reason and the policy name, which the messages below use.
    ReadFields(*twin);
    const QString title = QStringLiteral("Benefit Policy restore error");
    const QString opening = RecordErrorText(QStringLiteral("restoring"), QStringLiteral("Benefit Policy")) + CR2;
    PendingMessage message;
    bool ok = false;
    try {
        db::TransactionGuard guard{&table->GetDatabase(), StoreDatabase()};
        // The bands are listed from the store, not from the object, which may hold none or other
        // ones by now.
        m_bands.clear();
        {
            QList<int> starts;
            db::Query query(*StoreDatabase());
            query.AddLine(QStringLiteral("select StartMonths from Memory.DeletedBenefitDetail where PolicyID = :PolicyID "
                                         "order by StartMonths"));
            query.SetParam(QStringLiteral("PolicyID"), PolicyID);
            query.Open();
            for (; !query.Eof() && !query.IsEmpty(); query.Next())
                starts << query.AsInteger(QStringLiteral("StartMonths"));
            for (int start : starts) {
                // Rebuilt with its loaded start, so the restore finds the stored row by its key.
                auto band = std::make_unique<TBenefitDetailRecClass>();
                band->SetDataModule(DataModule());
                band->PolicyID = PolicyID;
                band->StartMonths = start;
                band->SetLoadedStart(start);
                m_bands.push_back(std::move(band));
            }
        }
        // The order matters: the twin table is put on this policy again right before
        // CopyFromStore, and assignments follow only once their policy is back.
        ok = RestoreBands(user) && twin->FindKey({PolicyID}) && CopyFromStore(user, message)
             && RestoreAssignments(user);
        if (ok)
            guard.Commit();
        else
            guard.Rollback();
    } catch (const ERecRestoreDuplicateError &) {
        message.Set(title,
                    QStringLiteral("The ") + GetReasonName() + QStringLiteral(" - ") + m_policyName
                        + QStringLiteral(" Benefit Policy record has already been re-created.  This record can not be restored."),
                    mtWarning);
        ok = false;
    } catch (const ERecRestoreFailedError &e) {
        message.Set(title, opening + e.Message(), mtWarning);
        ok = false;
    } catch (const db::EngineError &e) {
        CancelPending(table);
        message.Set(title, opening + QStringLiteral("%1 - %2.").arg(e.Code()).arg(e.Message()), mtWarning);
        // The engine error may come from the commit itself, when ok is already true, so it has to
        // be reset.
        ok = false;
    }
    message.Show();
    if (!ok)
        return false;
    // After a success the object holds nothing but its ID; call Load to see the restored policy.
    const int id = PolicyID;
    Clear();
    PolicyID = id;
    m_reasonID = 0;
    return true;
}

bool TBenefitRecClass::Lock(const QString &user)
{
    // The inherited lock does the work; a refused lock gives false, and what it may have written
    // is rolled back.
    return InOwnTransaction(DataDatabase(), [&] { return TKeyedRecClass::Lock(user); });
}

bool TBenefitRecClass::Unlock(const QString &user)
{
    return InOwnTransaction(DataDatabase(), [&] { return TKeyedRecClass::Unlock(user); });
}

// --- default policy ------------------------------------------------------------------------------------

namespace {

// (PolicyID, PolicyName) of the reason's default policy; (0, "") when none.
QPair<int, QString> DefaultPolicy(int reasonID)
{
    // Only the stored flag counts, so a sole policy that was never saved as default gives no
    // result here.
    QPair<int, QString> found{0, QString()};
    if (!Module())
        return found;
    db::Query query(Module()->DaysawayDB);
    query.AddLine(QStringLiteral("select PolicyID, PolicyName, DefaultPolicy from BenefitPolicy where ReasonID = :ReasonID "
                                 "order by PolicyID"));
    query.SetParam(QStringLiteral("ReasonID"), reasonID);
    query.Open();
    // The loop runs to the end, so with several flags set the highest ID wins: of 3 and 8, policy
    // 8 is returned.
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        if (query.AsBoolean(QStringLiteral("DefaultPolicy")))
            found = {query.AsInteger(QStringLiteral("PolicyID")), query.AsString(QStringLiteral("PolicyName"))};
    return found;
}

// Codes other than C and A, an empty one included, read as User Defined.
QString AccrualText(const QString &code)
{
    if (code == QLatin1String("C"))
        return QStringLiteral("Calendar");
    if (code == QLatin1String("A"))
        return QStringLiteral("Anniversary");
    return QStringLiteral("User Defined");
}

// Codes other than B and M, an empty one included, read as Annually.
QString FrequencyText(const QString &code)
{
    if (code == QLatin1String("B"))
        return QStringLiteral("Bi-Weekly");
    if (code == QLatin1String("M"))
        return QStringLiteral("Monthly");
    return QStringLiteral("Annually");
}

} // namespace

// 0 means that the reason has no default policy or that no data module exists.
int GetDefaultPolicyID(int reasonID)
{
    return DefaultPolicy(reasonID).first;
}

QString GetDefaultPolicyName(int reasonID)
{
    const auto policy = DefaultPolicy(reasonID);
    // The wording matches the ID 0 row of PolicyComboRows, so the name can be found in that list.
    return policy.first == 0 ? QStringLiteral("<New Policy>") : policy.second;
}

// --- fillers ---------------------------------------------------------------------------------------------

TGridRows PolicyGridRows()
{
    TGridRows grid;
    if (!Module())
        return grid;
    db::Query query(Module()->DaysawayDB);
    query.AddLine(QStringLiteral("select PolicyID, PolicyName, DefaultPolicy, AccrualCode, ValidateCode, RateIncrease, Reason"));
    // The join leaves out policies whose reason row does not exist.
    query.AddLine(QStringLiteral("from BenefitPolicy B, Reason R where B.ReasonID = R.ReasonID"));
    query.AddLine(QStringLiteral("order by Reason collate nocase, PolicyName collate nocase"));
    query.Open();
    // The column order is what the grid relies on: reason, policy, default, accrual, frequency,
    // rate increase and, last, the ID as text for finding the policy of a row.
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        grid.Rows << QStringList{query.AsString(QStringLiteral("Reason")),
                                 query.AsString(QStringLiteral("PolicyName")),
                                 query.AsBoolean(QStringLiteral("DefaultPolicy")) ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 AccrualText(query.AsString(QStringLiteral("AccrualCode"))),
                                 FrequencyText(query.AsString(QStringLiteral("ValidateCode"))),
                                 query.AsString(QStringLiteral("RateIncrease")) == QLatin1String("B")
                                     ? QStringLiteral("Benefit Year")
                                     : QStringLiteral("Emp Anniv"),
                                 QString::number(query.AsInteger(QStringLiteral("PolicyID")))};
    // The final order comes from this sort, by reason and then by policy name, not from the query.
    SortByNames(grid.Rows, [](const QStringList &row) { return QStringList{row[0], row[1]}; });
    // An empty record that serves only to reach the store of deleted rows. Without a store the
    // grid is returned with its rows and DeletedExist unchanged.
    TBenefitRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return grid;
    db::Query deleted(*store);
    // Policies deleted along with their reason carry a tag in DeletedBy and are not counted, as
    // they come back with the reason and not one by one.
    deleted.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedBenefit where DeletedBy is null"));
    deleted.Open();
    grid.DeletedExist = !deleted.IsEmpty() && deleted.AsInteger(QStringLiteral("N")) > 0;
    return grid;
}

namespace {

QList<QPair<int, QString>> PoliciesOfReason(int reasonID)
{
    QList<QPair<int, QString>> policies;
    if (!Module())
        return policies;
    db::Query query(Module()->DaysawayDB);
    query.AddLine(QStringLiteral("select PolicyID, PolicyName from BenefitPolicy where ReasonID = :ReasonID "
                                 "order by PolicyName collate nocase"));
    query.SetParam(QStringLiteral("ReasonID"), reasonID);
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        policies << qMakePair(query.AsInteger(QStringLiteral("PolicyID")), query.AsString(QStringLiteral("PolicyName")));
    SortByNames(policies, [](const QPair<int, QString> &policy) { return QStringList{policy.second}; });
    return policies;
}

} // namespace

TIDStringList PolicyComboRows(int reasonID, bool withNew)
{
    TIDStringList rows;
    // Added ahead of the sorted policies, so it stays on top. Its ID 0 is what Load takes for a
    // new policy.
    if (withNew)
        rows.Add(QStringLiteral("<New Policy>"), 0);
    for (const auto &policy : PoliciesOfReason(reasonID))
        rows.Add(policy.second, policy.first);
    return rows;
}

void FillPolicyCombo(QStringList &list, QList<int> &ids, int reasonID)
{
    // Both lists are emptied first and filled in step, so ids[i] belongs to list[i]. With no
    // policies both end up empty.
    list.clear();
    ids.clear();
    for (const auto &policy : PoliciesOfReason(reasonID)) {
        list << policy.second;
        ids << policy.first;
    }
}

namespace {

// One policy line of the policy lists: "Reason - Policy", in the order of the reason, then the policy.
struct PolicyLine {
    QString Reason, Policy;
    int PolicyID;
};

TIDStringList PolicyLines(QList<PolicyLine> &lines)
{
    // Sorts the caller's list in place, by the two names and not by the joined text. Policy Z of
    // reason Sick thus comes before policy A of reason Sick - Old, which the joined text would
    // turn round.
    SortByNames(lines, [](const PolicyLine &line) { return QStringList{line.Reason, line.Policy}; });
    TIDStringList rows;
    for (const PolicyLine &line : std::as_const(lines))
        rows.Add(line.Reason + QStringLiteral(" - ") + line.Policy, line.PolicyID);
    return rows;
}

} // namespace

TIDStringList PolicyListRows()
{
    if (!Module())
        return {};
    db::Query query(Module()->DaysawayDB);
    query.AddLine(QStringLiteral("select Reason, PolicyName, PolicyID from Reason R, BenefitPolicy B"));
    query.AddLine(QStringLiteral("where B.ReasonID = R.ReasonID order by Reason collate nocase, PolicyName collate nocase"));
    query.Open();
    QList<PolicyLine> lines;
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        lines << PolicyLine{query.AsString(QStringLiteral("Reason")), query.AsString(QStringLiteral("PolicyName")),
                            query.AsInteger(QStringLiteral("PolicyID"))};
    return PolicyLines(lines);
}

// Lists policies the user deleted directly, leaving out those that went with their reason.
TIDStringList DeletedPolicyRows()
{
    TBenefitRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store || !Module())
        return {};
    db::Query query(*store);
    query.AddLine(QStringLiteral("select PolicyID, ReasonID, PolicyName from Memory.DeletedBenefit where DeletedBy is null "
                                 "order by ReasonID, PolicyName collate nocase"));
    query.Open();
    QList<PolicyLine> lines;
    for (; !query.Eof() && !query.IsEmpty(); query.Next()) {
        // The store query yields only the ReasonID, so the name is looked up separately for each
        // row.
        const QString reason = ReasonDescription(query.AsInteger(QStringLiteral("ReasonID")));
        // A policy whose reason is gone is not offered. The test depends on the exact text
        // ReasonDescription gives for an unknown reason, so the two must stay the same.
        if (reason == QLatin1String("<Reason Not Found>"))
            continue;
        lines << PolicyLine{reason, query.AsString(QStringLiteral("PolicyName")), query.AsInteger(QStringLiteral("PolicyID"))};
    }
    return PolicyLines(lines);
}
