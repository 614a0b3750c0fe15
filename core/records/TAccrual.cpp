/*
 * Keeps the benefit accrual start of one employee and reason as a record, and an employee's starts
 * as a list. m_loadedReason is the reason id of the stored row behind a record; 0 means there is
 * none, and Delete and SetState decide by it. The list collects reason ids, loads a record for
 * each, and saves them all in one transaction. The functions at the end turn live and deleted
 * starts into rows for display.
 */
#include "core/records/TAccrual.h"


#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/RecHelpers.h"
#include "core/FormatFloat.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/NameOrder.h"

#include <ranges>

namespace {

// Must equal the text ReasonDescription returns for a missing reason, because DeletedAccrualRows
// compares with it.
const QString NotFound = QStringLiteral("<Reason Not Found>");

} // namespace

TEmpAccrualRecClass::TEmpAccrualRecClass()
{
    m_description = QStringLiteral("Benefit Accrual Start");
    m_componentName = QStringLiteral("tblEmpAccrual");
    Clear();
    // This class's own Clear code leaves the two key fields alone, so they get their starting
    // values here.
    EmpID = 0;
    ReasonID = 0;
}

void TEmpAccrualRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_loadedReason = 0;
    m_accrualDate = 0;
    m_accruedHours = 0;
}

void TEmpAccrualRecClass::SetState(const TState &state)
{
    SetStoredRow(state.StoredRow);
    EmpID = state.EmpID;
    ReasonID = state.ReasonID;
    m_loadedReason = state.LoadedReason;
    m_accrualDate = state.AccrualDate;
    m_accruedHours = state.AccruedHours;
    m_modified = state.Modified;
    m_holder = state.Holder;
    // A row written in a transaction that was rolled back is not there: the record is a new one again,
    // not one whose row vanished.
    if (m_loadedReason == 0)
        m_stored = false;
}

QString TEmpAccrualRecClass::GetReasonName() const
{
    return ReasonDescription(ReasonID, DataModule());
}

void TEmpAccrualRecClass::ReadFields(const db::Dataset &row)
{
    EmpID = row.AsInteger(QStringLiteral("EmpID"));
    ReasonID = row.AsInteger(QStringLiteral("ReasonID"));
    // Kept apart from ReasonID, which can be given another value after the load.
    m_loadedReason = ReasonID;
    m_accrualDate = row.IsNull(QStringLiteral("AccrualDate")) ? 0 : FromQDate(row.AsDate(QStringLiteral("AccrualDate")));
    m_accruedHours = float(row.AsFloat(QStringLiteral("AccruedHours")));
}

void TEmpAccrualRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("EmpID"), EmpID);
    table.SetField(QStringLiteral("ReasonID"), ReasonID);
    // The counterpart of ReadFields: a date of 0 stands for no date, is stored as null and is read
    // back as 0.
    table.SetField(QStringLiteral("AccrualDate"), m_accrualDate == 0 ? QVariant() : QVariant(ToQDate(m_accrualDate)));
    table.SetField(QStringLiteral("AccruedHours"), double(m_accruedHours));
}

// EmpID and ReasonID must be set before the call; together, in this order, they are the key.
void TEmpAccrualRecClass::Load()
{
    const int emp = EmpID, reason = ReasonID;
    LoadRow({emp, reason}, QStringLiteral("EmployeeID %1 and ReasonID %2").arg(emp).arg(reason));
}

bool TEmpAccrualRecClass::Delete(const QString &user)
{
    // A start without a stored row has nothing to delete, so emptying the record is enough and
    // counts as success.
    if (m_loadedReason == 0) {
        Clear();
        EmpID = 0;
        return true;
    }
    return TKeyedRecClass::Delete(user);
}

bool TEmpAccrualRecClass::Restore(const QString &user)
{
    // Throws before m_loadedReason is changed, so a row that isn't found leaves that field as it
    // was.
    LocateStoredRow(TwinTable(), {EmpID, ReasonID},
                    QStringLiteral("Could not locate Benefit Accrual Start record for Employee ID %1 and Reason ID %2.")
                        .arg(EmpID)
                        .arg(ReasonID));
    m_loadedReason = ReasonID; // the stored row's key
    return TKeyedRecClass::Restore(user);
}

// --- list --------------------------------------------------------------------------------------------

bool TAccrualListClass::LoadForEmployee()
{
    ClearItems();
    // Without a data module the list stays empty, and that still counts as loaded.
    if (!DaysawayDataMod)
        return true;
    db::Query query(DaysawayDataMod->DaysawayDB);
    // The join drops starts whose reason no longer exists, so they never become items of the list.
    query.AddLine(QStringLiteral("select E.ReasonID, Reason from EmpAccrual E, Reason R"));
    query.AddLine(QStringLiteral("where E.EmpID = :EmpID and E.ReasonID = R.ReasonID order by Reason collate nocase"));
    query.SetParam(QStringLiteral("EmpID"), EmpID);
    query.Open();
    QList<std::pair<QString, int>> reasons;
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        reasons << std::pair{query.AsString(QStringLiteral("Reason")), query.AsInteger(QStringLiteral("ReasonID"))};
    // All ids are collected and the query closed before the items run their own loads.
    query.Close();
    // Replaces the engine's order with the one the user reads names in; the items are created in
    // this order.
    SortByNames(reasons, [](const std::pair<QString, int> &reason) { return QStringList{reason.first}; });
    for (const int reasonID : std::views::values(reasons)) {
        auto item = std::make_unique<TEmpAccrualRecClass>();
        item->EmpID = EmpID;
        item->ReasonID = reasonID;
        item->Load();
        m_items.push_back(std::move(item));
    }
    return true;
}

// Returns -1 when everything is saved, otherwise the index of the item that was refused. An
// exception from a save goes on to the caller after the same undo.
int TAccrualListClass::SaveAll(const QString &user)
{
    // With no database an empty list has nothing to save and succeeds; otherwise the first item is
    // reported as refused.
    if (!DaysawayDataMod)
        return m_items.empty() ? -1 : 0;
    // Taken before new items get their EmpID, so that undoing a failed save can put that back as
    // well.
    const auto kept = KeepStates();
    for (auto &item : m_items)
        if (item->EmpID == 0)
            item->EmpID = EmpID;
    const AnswersScope answers{*this};
    // Runs before the transaction starts, so a refusal here leaves nothing to roll back. Any index
    // from 0 up is a refusal.
    if (const int refused = ConfirmMissingItems([](TEmpAccrualRecClass &) { return true; }); refused >= 0)
        return refused;
    db::TransactionGuard guard{&DaysawayDataMod->DaysawayDB};
    for (int i = 0; i < Count(); ++i) {
        TEmpAccrualRecClass *item = m_items[size_t(i)].get();
        bool ok = false;
        try {
            ok = item->Save(user);
        } catch (...) {
            guard.Rollback();
            PutBackStates(kept);
            throw;
        }
        if (!ok) {
            // The rollback also removes the rows of items saved earlier in the loop, so their
            // states must go back too, or they would still count as stored. If item 2 is refused,
            // items 0 and 1 are undone as well and 2 is returned.
            guard.Rollback();
            PutBackStates(kept);
            return i;
        }
    }
    guard.Commit();
    return -1;
}

// --- fillers -------------------------------------------------------------------------------------------

namespace {

QString Hours(float hours)
{
    // Two decimals are used when no display format is set.
    return FormatFloat(HourDisplayFormat.isEmpty() ? QStringLiteral("0.00") : HourDisplayFormat, hours);
}

QString DateText(TDate date)
{
    // A date of 0 means none and gives an empty text, not a formatted day.
    return date == 0 ? QString() : FormatDate(date, DateDisplayFormat.isEmpty() ? DateFormat() : DateDisplayFormat);
}

} // namespace

TGridRows AccrualGridRows(const TAccrualListClass &list)
{
    TGridRows grid;
    for (int i = 0; i < list.Count(); ++i) {
        const TEmpAccrualRecClass *item = list.Items(i);
        // After the three display texts come the item's index in the list and its reason id, which
        // lead from a grid row back to its record.
        grid.Rows << QStringList{item->GetReasonName(), Hours(item->AccruedHours()), DateText(item->AccrualDate()),
                                 QString::number(i), QString::number(item->ReasonID)};
    }

    // Only this employee's own deleted starts can be brought back from the editor.
    if (!DeletedDataMod && !DaysawayDataMod)
        return grid;
    // This empty record only serves to find the database that holds the deleted rows.
    TEmpAccrualRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return grid;
    db::Query query(*store);
    // The filter is the same as in DeletedAccrualRows; a change to one belongs in the other too.
    query.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedEmpAccrual where DeletedBy is null and EmpID = :EmpID"));
    query.SetParam(QStringLiteral("EmpID"), list.EmpID);
    query.Open();
    grid.DeletedExist = !query.IsEmpty() && query.AsInteger(QStringLiteral("N")) > 0;
    return grid;
}

TIDStringList DeletedAccrualRows(int empID)
{
    TIDStringList rows;
    TEmpAccrualRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return rows;
    db::Query query(*store);
    query.AddLine(QStringLiteral("select ReasonID, AccrualDate, AccruedHours from Memory.DeletedEmpAccrual"));
    query.AddLine(QStringLiteral("where DeletedBy is null and EmpID = :EmpID order by ReasonID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next()) {
        const int reasonID = query.AsInteger(QStringLiteral("ReasonID"));
        const QString reason = ReasonDescription(reasonID);
        // A deleted start whose reason can't be read is left out, since there is no name to show
        // for it.
        if (reason == NotFound)
            continue;
        const TDate date = query.IsNull(QStringLiteral("AccrualDate")) ? 0 : FromQDate(query.AsDate(QStringLiteral("AccrualDate")));
        // Without a date the middle part stays empty, as in "Vacation||8.00". The line's id is the
        // reason id, which together with empID makes up the key that Restore looks for.
        rows.Add(reason + QStringLiteral("|") + DateText(date) + QStringLiteral("|")
                     + Hours(float(query.AsFloat(QStringLiteral("AccruedHours")))),
                 reasonID);
    }
    return rows;
}
