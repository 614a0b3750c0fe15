/*
 * Keeps one row of table Employee as a record object, carries the employee's dependent rows along
 * at delete and restore, and fills the employee boxes, lists and grid. Save writes the row and,
 * where the manager flag is known, the department's ManagerID under one transaction guard. Delete
 * and restore call the base class, while the dependents' steps here walk one shared table of child
 * kinds; the employee's tag on the stored children is what the restore finds them by. The record
 * methods work on the record's own data module, the fillers on the global one. The fillers read
 * rows in the engine's name order, filter them, and sort again where that order does not suffice.
 */
#include "core/records/TEmp.h"

#include "platform/text/NameOrder.h"

#include <functional>
#include <vector>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/RecHelpers.h"
#include "core/records/TAccrual.h"
#include "core/records/TDaysaway.h"
#include "core/records/TDept.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/data/TNextID.h"
#include "core/records/UserRights.h"
#include "core/records/TUserField.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"

namespace {

const QString SaveErrorTitle = QStringLiteral("Employee save error");

using ChildStep = std::function<bool(TSQLRecClass &)>;

// The rows an employee's delete takes along and its restore brings back, each kind with its table and
// the key columns beside EmpID. Visit builds one child from its key, loads it when asked, and hands it on.
struct ChildKind {
    // Also names the store's table: the restore puts "Deleted" in front, so "EmpAccrual" is looked
    // up as Memory.DeletedEmpAccrual.
    QString Table;
    // Pasted into the select, so its order fixes the positions the key setter reads: for
    // "ReasonID, WeekDate" value 0 is the reason and value 1 the day.
    QString KeyColumns;
    // Takes the data module, the EmpID, the key values, whether to load the child first, and the
    // step to run on it. False from the step is passed on to the caller.
    std::function<bool(TDaysawayDataMod *, int, const QVariantList &, bool, const ChildStep &)> Visit;
};

// Turns a record class and its key setter into a Visit function, so that the loops over the kinds
// need not know the class. The child lives on the stack for the one call, so a step must not keep
// a reference to it. The data module, EmpID and key are set before Load because Load looks the row
// up by them.
template <typename Rec, typename SetKey> auto ChildVisitor(SetKey setKey)
{
    return [setKey](TDaysawayDataMod *dataMod, int empID, const QVariantList &key, bool load, const ChildStep &step) {
        Rec child;
        child.SetDataModule(dataMod);
        child.EmpID = empID;
        setKey(child, key);
        if (load)
            child.Load();
        return step(child);
    };
}

const std::vector<ChildKind> &ChildKinds()
{
    // Built once, at the first call. Delete and restore both walk this list in this order, so a
    // kind added here takes part in both and needs a matching Deleted table with a DeletedBy
    // column in the store.
    static const std::vector<ChildKind> kinds{
        {QStringLiteral("EmpAccrual"), QStringLiteral("ReasonID"),
         ChildVisitor<TEmpAccrualRecClass>([](auto &child, const QVariantList &key) { child.ReasonID = key.value(0).toInt(); })},
        {QStringLiteral("EmpBenefit"), QStringLiteral("ReasonID"),
         ChildVisitor<TEmpBenefitPolicyRecClass>(
             [](auto &child, const QVariantList &key) { child.ReasonID = key.value(0).toInt(); })},
        {QStringLiteral("EmpField"), QStringLiteral("FieldID"),
         ChildVisitor<TEmpFieldRecClass>([](auto &child, const QVariantList &key) { child.FieldID = key.value(0).toInt(); })},
        {QStringLiteral("Daysaway"), QStringLiteral("ReasonID, WeekDate"),
         ChildVisitor<TDaysawayRecClass>([](auto &child, const QVariantList &key) {
             child.SetReasonID(key.value(0).toInt());
             child.SetWeekDate(FromQDate(key.value(1).toDate()));
         })},
    };
    return kinds;
}

TDaysawayDataMod *Module() { return DaysawayDataMod; }

} // namespace

// --- TEmployeeRecClass -----------------------------------------------------------------------------

TEmployeeRecClass::TEmployeeRecClass()
{
    m_description = QStringLiteral("Employee");
    m_componentName = QStringLiteral("tblEmps");
    Clear();
}

void TEmployeeRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_firstName.clear();
    m_lastName.clear();
    m_empCode.clear();
    m_startDate = 0;
    m_endDate = 0;
    m_activeFlag = true;
    m_deptID = 0;
    m_eligibleFlag = true;
    m_position.clear();
    m_comments.clear();
    m_isManager = false;
    // Until CheckIsManager or SetIsManager has run, the flag counts as unknown and Save leaves the
    // department's ManagerID alone.
    m_isManagerKnown = false;
}

void TEmployeeRecClass::SetModified(bool value)
{
    // The row is locked at the step from clean to changed; further changes find the flag already
    // on and take no second lock. When the lock brought in a newer row, the flag stays off, so the
    // fresh values are not marked as changed.
    if (value && !m_modified) {
        Lock(CurrentUserName);
        if (TakeReloaded())
            return; // another copy changed the row: the record shows that now
    }
    m_modified = value;
}

// The flag is no column of Employee, so WriteFields does not write it. Setting it marks it as
// known, which makes the next save carry it to the department through SyncDepartment.
void TEmployeeRecClass::SetIsManager(bool value)
{
    Change(m_isManager, value);
    m_isManagerKnown = true;
}

QString TEmployeeRecClass::KeyWording() const { return QStringLiteral("EmpID %1").arg(EmpID); }

QString TEmployeeRecClass::DisplayName() const { return m_firstName + QLatin1Char(' ') + m_lastName; }

QString TEmployeeRecClass::MissingRecordText() const
{
    return QStringLiteral("The Employee record no longer exists in the database.  Do you want to re-create the record?");
}

void TEmployeeRecClass::ReadFields(const db::Dataset &row)
{
    EmpID = row.AsInteger(QStringLiteral("EmpID"));
    m_firstName = row.AsString(QStringLiteral("FirstName"));
    m_lastName = row.AsString(QStringLiteral("LastName"));
    m_empCode = row.AsString(QStringLiteral("EmpCode"));
    m_startDate = FromQDate(row.AsDate(QStringLiteral("StartDate")));
    m_endDate = FromQDate(row.AsDate(QStringLiteral("EndDate")));
    m_activeFlag = row.AsBoolean(QStringLiteral("ActiveFlag"));
    m_deptID = row.AsInteger(QStringLiteral("DeptID"));
    m_eligibleFlag = row.AsBoolean(QStringLiteral("EligibleFlag"));
    m_position = row.AsString(QStringLiteral("Position"));
    m_comments = row.AsString(QStringLiteral("Comments"));
}

void TEmployeeRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("EmpID"), EmpID);
    table.SetField(QStringLiteral("FirstName"), m_firstName);
    table.SetField(QStringLiteral("LastName"), m_lastName);
    table.SetField(QStringLiteral("EmpCode"), m_empCode);
    // A day of 0 means no date and is stored as null.
    table.SetField(QStringLiteral("StartDate"), m_startDate > 0 ? QVariant(ToQDate(m_startDate)) : QVariant());
    table.SetField(QStringLiteral("EndDate"), m_endDate > 0 ? QVariant(ToQDate(m_endDate)) : QVariant());
    table.SetField(QStringLiteral("ActiveFlag"), m_activeFlag);
    table.SetField(QStringLiteral("DeptID"), m_deptID);
    table.SetField(QStringLiteral("Position"), m_position);
    table.SetField(QStringLiteral("EligibleFlag"), m_eligibleFlag);
    table.SetField(QStringLiteral("Comments"), m_comments);
}

void TEmployeeRecClass::Load()
{
    // EmpID 0 gives an empty record, so no values of an employee loaded earlier remain.
    if (EmpID == 0) {
        Clear();
        return;
    }
    LoadRow({EmpID}, KeyWording());
}

// Reads the answer from the department's row rather than from the employee. It also marks the flag
// as known, so a later save of a changed record compares it with the department again.
bool TEmployeeRecClass::CheckIsManager()
{
    bool manager = false;
    TDaysawayDataMod *dataMod = DataModule();
    if (m_deptID != 0 && dataMod) {
        db::Query query(dataMod->DaysawayDB);
        query.AddLine(QStringLiteral("select ManagerID from Dept where DeptID = :DeptID"));
        query.SetParam(QStringLiteral("DeptID"), m_deptID);
        query.Open();
        // The test of EmpID keeps a new employee (id 0) from matching a department without a
        // manager, whose ManagerID is 0 too.
        manager = !query.IsEmpty() && EmpID != 0 && query.AsInteger(QStringLiteral("ManagerID")) == EmpID;
    }
    m_isManager = manager;
    m_isManagerKnown = true;
    return manager;
}

QString TEmployeeRecClass::GetSortName() const { return EmpSortName(m_lastName, m_firstName); }

QString TEmployeeRecClass::GetDeptName() const
{
    TDaysawayDataMod *dataMod = DataModule();
    if (m_deptID == 0 || !dataMod)
        return QStringLiteral("<No Department>");
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select DeptName from Dept where DeptID = :DeptID"));
    query.SetParam(QStringLiteral("DeptID"), m_deptID);
    query.Open();
    // A DeptID whose department row is gone reads the same as no department.
    return query.IsEmpty() ? QStringLiteral("<No Department>") : query.AsString(QStringLiteral("DeptName"));
}

// Returns the EmpID of the row with this record's code, or 0. The search moves the live table's
// cursor, and the id is read from it before the index is switched back for the lookups that
// follow. The record's fields are not changed.
int TEmployeeRecClass::FindByEmpCode()
{
    db::Table *table = LiveTable();
    if (!table)
        return 0;
    table->SetIndexName(QStringLiteral("EmpCode"));
    const int found = table->FindKey({m_empCode}) ? table->AsInteger(QStringLiteral("EmpID")) : 0;
    table->SetIndexName(QString());
    return found;
}

int TEmployeeRecClass::FindByName()
{
    db::Table *table = LiveTable();
    if (!table)
        return 0;
    table->SetIndexName(QStringLiteral("EmpName"));
    // The key values follow the index's order, last name before first name.
    const int found = table->FindKey({m_lastName, m_firstName}) ? table->AsInteger(QStringLiteral("EmpID")) : 0;
    table->SetIndexName(QString());
    return found;
}

bool TEmployeeRecClass::IsEmployedOn(TDate date) const
{
    // Both the first and the last day count as employed, and an end of 0 is open. With start 100
    // and end 110, day 110 is true and day 111 is false.
    return m_startDate <= date && (m_endDate == 0 || date <= m_endDate);
}

// Brings the department's ManagerID in line with the manager flag. Save calls it after the
// employee's row is posted, when a new employee already has an id, and rolls back when it returns
// false. A missing department is put into message rather than shown, because the transaction is
// still open here.
bool TEmployeeRecClass::SyncDepartment(const QString &user, PendingMessage &message)
{
    if (!m_isManagerKnown || m_deptID <= 0)
        return true;
    TDeptRecClass dept;
    dept.SetDataModule(DataModule());
    dept.DeptID = m_deptID;
    try {
        dept.Load();
    } catch (const ERecNotFoundError &e) {
        message.Set(SaveErrorTitle, e.Message() + QStringLiteral("\r\rThe record was NOT saved."), mtWarning);
        return false;
    }
    // Nothing is written when both sides already agree. For employee 5 without the flag and a
    // department managed by 9, false equals false, so the other manager stays in place.
    if (m_isManager == (dept.ManagerID() == EmpID))
        return true;
    // The department's own lock, save and unlock report their failures themselves; a failed save still
    // lets go of the lock.
    TRecordLock lock(dept, user);
    if (!lock.Held())
        return false;
    // For employee 5 this writes 5 when the flag was turned on, and 0 when it was turned off and
    // the department still named 5.
    dept.SetManagerID(m_isManager ? EmpID : 0);
    return dept.Save(user) && lock.Release();
}

// Runs in a fixed order: the question about a vanished row, then the transaction with the row and
// the department, then the commit, and last the record's own state. The modified flag is cleared
// after the commit, so a save that failed can be tried again.
bool TEmployeeRecClass::Save(const QString &user)
{
    if (!m_modified)
        return true;
    db::Table *table = LiveTable();
    if (!table) {
        RecordMessageDlg(QStringLiteral("Internal error."), QStringLiteral("The DataSet name for this record was not initialized."),
                         mtError, mbOK);
        return false;
    }
    const int idBefore = EmpID;
    bool started = false;
    bool posted = false;
    // A new employee whose row did not stay keeps no id, so that a retry adds it again rather than asking
    // for a vanished record.
    const auto putBack = [&]() {
        // The new id is kept in one case alone: the row was posted and the guard had started no
        // transaction of its own. Otherwise, if a new employee was given id 57 and the post
        // failed, EmpID goes back to 0. For an existing employee both values are the same and
        // nothing changes.
        if (!posted || started)
            EmpID = idBefore;
    };
    PendingMessage message;
    const RecreateAnswerScope answer{m_recreateConfirmed};
    try {
        if (!ConfirmIfMissing()) // before the transaction: nobody may wait on the question
            return false;
        {
            // The inner block ends the guard's life before the row is read again below; when an
            // exception leaves it, the guard is gone before the handler runs.
            db::TransactionGuard guard{&table->GetDatabase()};
            started = guard.StartedAny();
            // An existing row is edited in place, after the check that this user may write it.
            // Everything else takes the branch that appends.
            if (EmpID != 0 && LocateRow()) {
                if (!CheckSaveHolder(user, message)) {
                    // The rollback comes before the message, so that no transaction stays open
                    // while the user reads it.
                    guard.Rollback();
                    message.Show();
                    return false;
                }
                table->Edit();
            } else {
                if (EmpID != 0 && !m_recreateConfirmed) { // vanished after the question
                    guard.Rollback();
                    ReportVanished();
                    return false;
                }
                // A vanished employee whose re-creation was confirmed keeps the old id, so rows
                // that refer to it by EmpID still match. A new number is drawn for id 0 alone.
                if (EmpID == 0)
                    EmpID = GetNextID(CounterName(), DataModule());
                table->Append();
            }
            WriteFields(*table);
            // The write of the row also gives up its lock, in the same post.
            table->SetField(QStringLiteral("LockedBy"), QVariant());
            table->Post();
            posted = true;
            // Needs the final EmpID and therefore comes after the post. On failure the rollback
            // takes the employee's row back too, so the flag and the department do not part.
            if (!SyncDepartment(user, message)) {
                guard.Rollback();
                putBack();
                message.Show();
                return false;
            }
            guard.Commit();
        }
        // Goes back to the stored row and keeps its values as the table returns them, since these
        // may differ in form from what was set. They become the new starting point for later
        // changes.
        if (LocateRow())
            KeepStoredRow(*table);
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        // Drops the edit or append that was still open on the table before the id is put back and
        // the error is shown.
        CancelPending(table);
        putBack();
        // The arg calls bind to the second literal alone, so a percent sign in the text from
        // RecordErrorText is not taken for a placeholder.
        RecordMessageDlg(SaveErrorTitle,
                         RecordErrorText(QStringLiteral("saving"), QString()) + QStringLiteral("%1 - %2\r\rThe record was NOT saved.")
                             .arg(e.Code())
                             .arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
}

bool TEmployeeRecClass::Delete(const QString &user) { return TKeyedRecClass::Delete(user); }

// Clears the employee from the departments he manages, then removes the child rows kind by kind.
// False ends the walk at the first child that cannot be locked, loaded or deleted.
bool TEmployeeRecClass::DeleteDependents(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    db::Query managers(dataMod->DaysawayDB);
    managers.AddLine(QStringLiteral("update Dept set ManagerID = 0 where ManagerID = :EmpID"));
    managers.SetParam(QStringLiteral("EmpID"), EmpID);
    managers.ExecSQL();

    // The same tag goes on every child removed here; RestoreDependents later selects the stored
    // rows by it.
    const QString tag = Tag();
    // Each child is loaded, tagged, locked and deleted through its own record class, so that its own rules
    // for the store apply.
    const ChildStep removeChild = [&](TSQLRecClass &child) {
        child.SetDeletionTag(tag);
        // The delete is tried only once the lock is held; a child that cannot be locked ends the
        // employee's delete.
        return child.Lock(user) && child.Delete(user);
    };
    try {
        // The keys are selected first and each child is then loaded (the true argument), because a
        // daysaway record deletes the stored row it was loaded from.
        for (const ChildKind &kind : ChildKinds()) {
            const QString sql = QStringLiteral("select %1 from %2 where EmpID = :EmpID").arg(kind.KeyColumns, kind.Table);
            for (const QVariantList &key : QueryRows(dataMod->DaysawayDB, sql, {{QStringLiteral("EmpID"), EmpID}}))
                if (!kind.Visit(dataMod, EmpID, key, true, removeChild))
                    return false;
        }
    } catch (const ERecNotFoundError &) {
        return false; // a child vanished in the meantime
    } catch (const ERecDeleteFailedError &e) {
        RecordMessageDlg(QStringLiteral("Employee delete error"), e.Message(), mtWarning, mbOK);
        return false;
    }
    return true;
}

// Id 0 names no employee and is refused before any search. The stored row is then located by
// EmpID, with the same text for a failure, before the base class restores it.
bool TEmployeeRecClass::Restore(const QString &user)
{
    db::Table *twin = TwinTable();
    const QString missing = QStringLiteral("Could not locate Employee record for EmpID %1.").arg(EmpID);
    if (twin && EmpID == 0)
        throw ERecRestoreFailedError(missing);
    LocateStoredRow(twin, {EmpID}, missing);
    return TKeyedRecClass::Restore(user);
}

bool TEmployeeRecClass::RestoreDependents(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    TDeletedDataMod *store = Store();
    if (!store)
        return false;
    // EmpID is still the restored employee's here; the children carry its tag.
    const ChildStep restoreChild = [&](TSQLRecClass &child) { return child.Restore(user); };
    try {
        for (const ChildKind &kind : ChildKinds()) {
            // The rows are chosen by the tag and not by EmpID, so stored rows of this employee
            // that carry another tag are left where they are. For the first kind this gives
            // "select ReasonID from Memory.DeletedEmpAccrual where DeletedBy = :Tag".
            const QString sql =
                QStringLiteral("select %1 from Memory.Deleted%2 where DeletedBy = :Tag").arg(kind.KeyColumns, kind.Table);
            // The children are not loaded (the false argument): their rows are in the store, not
            // in the live table, and the key is all that is set before Restore.
            for (const QVariantList &key : QueryRows(store->StoreDatabase(), sql, {{QStringLiteral("Tag"), Tag()}}))
                if (!kind.Visit(dataMod, EmpID, key, false, restoreChild))
                    return false;
        }
    } catch (const ERecRestoreFailedError &e) {
        RecordMessageDlg(QStringLiteral("Employee restore error"),
                         RecordErrorText(QStringLiteral("restoring"), QStringLiteral("Employee")) + QStringLiteral("\r\r") + e.Message(),
                         mtWarning, mbOK);
        return false;
    }
    return true;
}

// --- fillers ---------------------------------------------------------------------------------------

namespace {

// HasDept tells whether the join found the department's row, which an empty DeptName alone would
// not tell from a department without a name.
struct EmpRow {
    int EmpID = 0;
    QString LastName, FirstName, EmpCode;
    TDate StartDate = 0, EndDate = 0;
    bool ActiveFlag = true, EligibleFlag = true;
    int DeptID = 0;
    QString DeptName;
    bool HasDept = false;
};

// The engine's order of employees' names, A-Z folded: the name order itself where the names are plain,
// so that SortByNames finds them in place (a check instead of a sort); other names are sorted after.
QString EngineNameOrder(const QString &prefix = QString())
{
    // The placeholder occurs twice and both are replaced: with prefix "E." the names become
    // E.LastName and E.FirstName. The leading blank lets the text follow another clause.
    return QStringLiteral(" order by %1LastName COLLATE NOCASE, %1FirstName COLLATE NOCASE").arg(prefix);
}

// Every employee in name order, letter case ignored.
QList<EmpRow> ReadEmployees(const QString &where = QString(), const QVariantMap &params = {})
{
    QList<EmpRow> rows;
    TDaysawayDataMod *dataMod = Module();
    if (!dataMod)
        return rows;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select E.EmpID as EmpID, E.LastName as LastName, E.FirstName as FirstName,"));
    query.AddLine(QStringLiteral("       E.EmpCode as EmpCode, E.StartDate as StartDate, E.EndDate as EndDate,"));
    query.AddLine(QStringLiteral("       E.ActiveFlag as ActiveFlag, E.EligibleFlag as EligibleFlag, E.DeptID as DeptID,"));
    query.AddLine(QStringLiteral("       D.DeptID as FoundDept, D.DeptName as DeptName"));
    // The outer join keeps employees whose DeptID matches no department; FoundDept is then null.
    query.AddLine(QStringLiteral("  from Employee E LEFT OUTER JOIN Dept D on (E.DeptID = D.DeptID)"));
    // The condition goes into the statement as text, so values belong in params under the names
    // the condition uses.
    if (!where.isEmpty())
        query.AddLine(QStringLiteral(" where ") + where);
    query.AddLine(EngineNameOrder(QStringLiteral("E.")));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    PlainNameOrderCheck inOrder;
    for (query.First(); !query.Eof(); query.Next()) {
        EmpRow row;
        row.EmpID = query.AsInteger(QStringLiteral("EmpID"));
        row.LastName = query.AsString(QStringLiteral("LastName"));
        row.FirstName = query.AsString(QStringLiteral("FirstName"));
        row.EmpCode = query.AsString(QStringLiteral("EmpCode"));
        row.StartDate = FromQDate(query.AsDate(QStringLiteral("StartDate")));
        row.EndDate = FromQDate(query.AsDate(QStringLiteral("EndDate")));
        row.ActiveFlag = query.AsBoolean(QStringLiteral("ActiveFlag"));
        row.EligibleFlag = query.AsBoolean(QStringLiteral("EligibleFlag"));
        row.DeptID = query.AsInteger(QStringLiteral("DeptID"));
        row.HasDept = !query.IsNull(QStringLiteral("FoundDept"));
        row.DeptName = query.AsString(QStringLiteral("DeptName"));
        inOrder.Add(row.LastName, row.FirstName);
        rows << row;
    }
    if (!inOrder.InOrder())
        SortByNames(rows, [](const EmpRow &row) { return QStringList{row.LastName, row.FirstName}; });
    return rows;
}

struct NamedEmployee {
    QString LastName, FirstName;
    int EmpID = 0;
};

// Adds the employees' lines in name order; `inOrder`: they already stand in it.
void AddInNameOrder(TIDStringList &entries, QList<NamedEmployee> &named, bool inOrder = false)
{
    if (!inOrder)
        SortByNames(named, [](const NamedEmployee &emp) { return QStringList{emp.LastName, emp.FirstName}; });
    for (const NamedEmployee &emp : std::as_const(named))
        entries.Add(EmpSortName(emp.LastName, emp.FirstName), emp.EmpID);
}

// Filter 1: the current employees (no end date), 2: those who left, else everyone.
bool KeptByFilter(TDate endDate, int filter)
{
    // The filter asks only whether an end date is set, not whether it has passed: someone with an
    // end date next month falls under filter 2.
    if (filter == 1)
        return endDate == 0;
    if (filter == 2)
        return endDate != 0;
    return true;
}

// The employee boxes are filled at every start and after every change of an employee: only the columns
// the choice needs are read, and a day is parsed only where a filter looks at it.
TIDStringList EmployeeListEntries(int filter, bool withNew, TDate asOfDate, bool activeOnly)
{
    TIDStringList entries;
    if (withNew)
        entries.Add(QStringLiteral("<New Employee>"), 0);
    TDaysawayDataMod *dataMod = Module();
    if (!dataMod)
        return entries;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag from Employee"));
    query.AddLine(EngineNameOrder());
    query.Open();
    const QString startName = QStringLiteral("StartDate");
    const QString endName = QStringLiteral("EndDate");
    // A null day becomes 0 without being parsed, and 0 is what the tests below take as no date.
    const auto day = [&query](const QString &name) {
        return query.IsNull(name) ? TDate(0) : FromQDate(query.AsDate(name));
    };
    QList<NamedEmployee> named;
    PlainNameOrderCheck inOrder;
    for (query.First(); !query.Eof(); query.Next()) {
        // With a day given, it decides alone and the filter is not looked at; activeOnly applies
        // either way.
        if (asOfDate > 0) {
            if (day(startName) > asOfDate)
                continue;
            // Someone who left within the last six days is still offered, for entries of the past week.
            const TDate endDate = day(endName);
            // For asOfDate 1000 the limit is 994: an employee who left on 994 is still listed, one
            // who left on 993 is not.
            if (endDate != 0 && endDate < asOfDate - 6)
                continue;
        } else if ((filter == 1 || filter == 2) && !KeptByFilter(day(endName), filter)) {
            continue;
        }
        if (activeOnly && !query.AsBoolean(QStringLiteral("ActiveFlag")))
            continue;
        named << NamedEmployee{query.AsString(QStringLiteral("LastName")), query.AsString(QStringLiteral("FirstName")),
                               query.AsInteger(QStringLiteral("EmpID"))};
        // The order is checked over the rows that were kept, so an unusual name among those
        // filtered out does not force a sort.
        inOrder.Add(named.last().LastName, named.last().FirstName);
    }
    AddInNameOrder(entries, named, inOrder.InOrder());
    return entries;
}

// The employees of one department, in name order: the department is chosen by the query, so a report
// that lists department after department reads each employee once rather than every employee each time.
// Department 0 holds those without one.
QList<EmpRow> ReadDeptEmployees(int deptID)
{
    // An employee whose DeptID is null counts as department 0, which a plain comparison would miss
    // because null equals nothing in SQL.
    return ReadEmployees(QStringLiteral("coalesce(E.DeptID, 0) = :DeptID"), {{QStringLiteral("DeptID"), deptID}});
}

TIDStringList RangeEntries(int deptID, TDate rangeStart, TDate rangeEnd)
{
    TIDStringList entries;
    // -1: every employee.
    for (const EmpRow &row : deptID == -1 ? ReadEmployees() : ReadDeptEmployees(deptID)) {
        // Keeps whoever was employed on at least one day of the range. For days 10 to 20, a start
        // on 21 or an end on 9 is out, while a start on 20 or an end on 10 is in.
        if (row.StartDate > rangeEnd)
            continue;
        if (row.EndDate != 0 && row.EndDate < rangeStart)
            continue;
        entries.Add(EmpSortName(row.LastName, row.FirstName), row.EmpID);
    }
    return entries;
}

// The department is taken literally here: -1 does not stand for every employee as it does in
// RangeEntries. The lines come in the order of ReadEmployees.
TIDStringList DeptEntries(int filter, int deptID)
{
    TIDStringList entries;
    for (const EmpRow &row : ReadDeptEmployees(deptID)) {
        if (KeptByFilter(row.EndDate, filter))
            entries.Add(EmpSortName(row.LastName, row.FirstName), row.EmpID);
    }
    return entries;
}

// Prefers the store that belongs to the current data module and falls back to the global one. The
// result can still be null, which callers check.
TDeletedDataMod *TheStore()
{
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(Module());
    return store ? store : DeletedDataMod;
}

bool StoreHasRows(const QString &twinName)
{
    TDeletedDataMod *store = TheStore();
    if (!store)
        return false;
    // A table name cannot be a bound parameter, so it is pasted in and must be a fixed name from
    // the code. The count gives one row even for an empty table, so the result is read without a
    // test for empty.
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select count(*) as Found from Memory.%1").arg(twinName));
    query.Open();
    return query.AsInteger(QStringLiteral("Found")) > 0;
}

} // namespace

void FillEmployeeList(TIDStringList &target, int filter, bool withNew, TDate asOfDate, bool activeOnly)
{
    // The list is replaced as a whole; lines it held before are gone.
    target = EmployeeListEntries(filter, withNew, asOfDate, activeOnly);
}

void FillEmployeesInRange(TIDStringList &target, int deptID, TDate rangeStart, TDate rangeEnd)
{
    target = RangeEntries(deptID, rangeStart, rangeEnd);
}

void FillDeptEmployees(TIDStringList &target, int filter, int deptID) { target = DeptEntries(filter, deptID); }

TGridRows EmployeeGridRows()
{
    TGridRows grid;
    for (const EmpRow &emp : ReadEmployees()) {
        if (!KeptByFilter(emp.EndDate, EmpDisplayMode))
            continue;
        // Any one reason is enough: a user not linked to an employee, the right to all entries, or
        // the same department. A linked user of department 3 without that right sees the employees
        // of department 3.
        const bool visible = CurrentEmpID == 0 || (UserRights & urAllEntries) != 0 || emp.DeptID == CurrentDeptID;
        if (!visible)
            continue;
        grid.Rows << QStringList{EmpSortName(emp.LastName, emp.FirstName), emp.EmpCode,
                                 FormatDate(emp.StartDate, DateDisplayFormat), FormatDate(emp.EndDate, DateDisplayFormat),
                                 emp.EligibleFlag ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 emp.DeptID <= 0 || !emp.HasDept ? QStringLiteral("<No Department>")
                                                                 : emp.DeptName,
                                 QString::number(emp.EmpID)};
    }
    grid.DeletedExist = StoreHasRows(QStringLiteral("DeletedEmployee"));
    return grid;
}

TIDStringList DeletedEmployeeRows()
{
    TIDStringList rows;
    TDeletedDataMod *store = TheStore();
    if (!store)
        return rows;
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select EmpID, LastName, FirstName from Memory.DeletedEmployee"));
    query.Open();
    QList<NamedEmployee> named;
    for (query.First(); !query.Eof(); query.Next())
        named << NamedEmployee{query.AsString(QStringLiteral("LastName")), query.AsString(QStringLiteral("FirstName")),
                               query.AsInteger(QStringLiteral("EmpID"))};
    // The statement asks for no order, so the names are sorted here in every case.
    AddInNameOrder(rows, named);
    return rows;
}

// Gives the first and last day with a row under exactly this EmpID; 0 in both means there is none.
// Global entries (EmpID 0) and exemptions (minus the employee's id) therefore do not widen an
// employee's range. The global data module must exist.
void EmployeeEntryRange(int empID, TDate &earliest, TDate &latest)
{
    earliest = 0;
    latest = 0;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select min(WeekDate) as EarlyDate, max(WeekDate) as LateDate from Daysaway"));
    query.AddLine(QStringLiteral(" where EmpID = :EmpID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    if (query.IsEmpty())
        return;
    // The minimum and maximum over no rows still come back as one row, holding nulls, so the test
    // for an empty result does not cover an employee without entries.
    if (!query.IsNull(QStringLiteral("EarlyDate")))
        earliest = FromQDate(query.AsDate(QStringLiteral("EarlyDate")));
    if (!query.IsNull(QStringLiteral("LateDate")))
        latest = FromQDate(query.AsDate(QStringLiteral("LateDate")));
}

// Removes an employee's entries before or after a day, in the live table and in the store. The
// rows are deleted directly, not through TDaysawayRecClass, so no copy of them is put in the store
// for a later restore.
void DeleteEntriesOutside(int empID, TDate date, bool before)
{
    // The limit day itself stays in both directions: with limit 100, before removes up to 99 and
    // otherwise the rows from 101 on go.
    const QString condition = before ? QStringLiteral("   and WeekDate < :Limit") : QStringLiteral("   and WeekDate > :Limit");
    const auto run = [&](db::Database &database, const QString &table) {
        db::Query query(database);
        query.AddLine(QStringLiteral("delete from ") + table + QStringLiteral(" where EmpID = :EmpID"));
        query.AddLine(condition);
        query.SetParam(QStringLiteral("EmpID"), empID);
        query.SetParam(QStringLiteral("Limit"), ToQDate(date));
        query.ExecSQL();
    };
    run(DaysawayDataMod->DaysawayDB, QStringLiteral("Daysaway"));
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(DaysawayDataMod);
    if (!store)
        store = DeletedDataMod;
    // Deleted entries waiting in the store are cut at the same limit, so none outside it can be
    // restored afterwards.
    if (store)
        run(store->StoreDatabase(), QStringLiteral("Memory.DeletedDaysaway"));
}
