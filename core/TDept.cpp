/*
 * Keeps department records and fills the controls that list them. TDeptRecClass gives
 * TKeyedRecClass the parts special to a department: its columns, its message texts, and what
 * happens to its employees on deletion. The fillers for live departments share one sorted read,
 * DeptsByName, while deleted ones come from Memory.DeletedDept in the store database. CurrentEmpID
 * and CurrentDeptID narrow the combo and the list to the user's own department; the grid shows all
 * of them.
 */
#include "core/TDept.h"

#include <QGuiApplication>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/DADataMod.h"
#include "core/DADelDataMod.h"
#include "core/DateLib.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "windows/controls/QMCombo.h"
#include "windows/controls/StringAlignGrid.h"
#include "core/Globals.h"

namespace {

// Shown both for a ManagerID of 0 and for one whose employee row cannot be found.
const QString NoManager = QStringLiteral("<No Manager>");

// (first, last) of an employee; false when there is no such employee.
bool EmployeeName(TDaysawayDataMod *dataMod, int empID, QString &first, QString &last)
{
    // Ids below 1 name nobody, so a department without a manager costs no query. On a false result
    // `first` and `last` are left untouched.
    if (!dataMod || empID < 1)
        return false;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select FirstName, LastName from Employee where EmpID = :EmpID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    if (query.IsEmpty())
        return false;
    first = query.AsString(QStringLiteral("FirstName"));
    last = query.AsString(QStringLiteral("LastName"));
    return true;
}

struct DeptRow {
    int ID;
    QString Name, Code;
    bool Active;
    int ManagerID;
};

// Reads the whole table into memory, so the query is finished before a caller such as FillDeptGrid
// runs queries of its own for each row. Without a data module the list is empty.
QList<DeptRow> DeptsByName()
{
    QList<DeptRow> rows;
    if (!DaysawayDataMod)
        return rows;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select DeptID, DeptName, DeptCode, ActiveFlag, ManagerID from Dept "
                                 "order by DeptName collate nocase"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows << DeptRow{query.AsInteger(QStringLiteral("DeptID")), query.AsString(QStringLiteral("DeptName")),
                        query.AsString(QStringLiteral("DeptCode")), query.AsBoolean(QStringLiteral("ActiveFlag")),
                        query.AsInteger(QStringLiteral("ManagerID"))};
    return rows;
}

} // namespace

TDeptRecClass::TDeptRecClass()
{
    m_description = QStringLiteral("Department");
    m_componentName = QStringLiteral("tblDepts");
    Clear();
    // The assignments in Clear() leave DeptID out, so it is set here. Zero means no row is chosen,
    // and Load() then does nothing.
    DeptID = 0;
}

void TDeptRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_deptName.clear();
    m_deptCode.clear();
    // A department starts out active unless a loaded row says otherwise.
    m_activeFlag = true;
    m_managerID = 0;
}

void TDeptRecClass::ReadFields(const db::Dataset &row)
{
    DeptID = row.AsInteger(QStringLiteral("DeptID"));
    m_deptName = row.AsString(QStringLiteral("DeptName"));
    m_deptCode = row.AsString(QStringLiteral("DeptCode"));
    m_activeFlag = row.AsBoolean(QStringLiteral("ActiveFlag"));
    m_managerID = row.AsInteger(QStringLiteral("ManagerID"));
}

void TDeptRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("DeptID"), DeptID);
    table.SetField(QStringLiteral("DeptCode"), m_deptCode);
    table.SetField(QStringLiteral("DeptName"), m_deptName);
    table.SetField(QStringLiteral("ActiveFlag"), m_activeFlag);
    table.SetField(QStringLiteral("ManagerID"), m_managerID);
}

void TDeptRecClass::RaiseDuplicate(const db::EngineError &)
{
    // The hourglass goes before the exception leaves, because the throw skips whatever the
    // interrupted save would have done next.
    ResetCursor();
    throw EDupDeptNameError(QStringLiteral("This Department Name has already been used.  Please try another one."));
}

QString TDeptRecClass::MissingRecordText() const
{
    return QStringLiteral("This Department record no longer exists in the database.  Do you want to re-create the record?");
}

void TDeptRecClass::Load()
{
    // Returns without an error and leaves the fields as they are, so a caller cannot take a quiet
    // return as proof that a row was read.
    if (DeptID == 0)
        return;
    // The lookup and its error text use a copy, so a change to DeptID during the load cannot
    // affect them.
    const int id = DeptID;
    LoadRow({id}, QStringLiteral("DeptID %1").arg(id));
}

void TDeptRecClass::LoadByName()
{
    const QString name = m_deptName;
    try {
        LoadRow({name}, QStringLiteral("Dept Name %1").arg(name), QStringLiteral("DeptName"));
    } catch (const ERecNotFoundError &) {
        // No stale id may survive a failed lookup: a later save would overwrite that row.
        Clear();
        DeptID = 0;
        throw;
    }
    // After a successful load the name is put back as the caller gave it, even if the row spells
    // it differently. After a failed one this line is not reached and the name stays cleared.
    m_deptName = name;
}

QString TDeptRecClass::GetManagerName() const
{
    QString first, last;
    if (m_managerID == 0 || !EmployeeName(DataModule(), m_managerID, first, last))
        return NoManager;
    return last + QStringLiteral(", ") + first;
}

QString TDeptRecClass::GetManagerFullName() const
{
    QString first, last;
    if (m_managerID == 0 || !EmployeeName(DataModule(), m_managerID, first, last))
        return NoManager;
    return first + QStringLiteral(" ") + last;
}

bool TDeptRecClass::DeleteDependents(const QString &)
{
    // Its employees are left without a department, whoever holds their rows.
    db::Query update(DataModule()->DaysawayDB);
    // DeptID 0 is the "no department" value, the same id FillDeptList gives its "<No Department>"
    // entry. A failing update leaves as an exception, since this method returns nothing but true.
    update.AddLine(QStringLiteral("update Employee set DeptID = 0 where DeptID = :DeptID"));
    update.SetParam(QStringLiteral("DeptID"), DeptID);
    update.ExecSQL();
    return true;
}

bool TDeptRecClass::Restore(const QString &user)
{
    db::Table *twin = TwinTable();
    if (twin) {
        // FindKey searches by the table's current index, so a name index left from earlier use
        // must be dropped before looking up an id.
        twin->SetIndexName(QString());
        if (!twin->FindKey({DeptID}))
            throw ERecRestoreFailedError(QStringLiteral("Could not locate Department record for DeptID %1.").arg(DeptID));
    }
    return TKeyedRecClass::Restore(user);
}

// --- fillers -------------------------------------------------------------------------------------------

void FillDeptCombo(TQMComboBox *combo, bool withNew, bool activeOnly, int keepDeptID)
{
    combo->clear();
    if (withNew)
        combo->AddItem(QStringLiteral("<New Department>"), 0);
    for (const DeptRow &row : DeptsByName()) {
        // The kept department stays in the list though inactive: with keepDeptID 7, an inactive 7
        // passes and an inactive 8 is dropped. The user's own restriction below still applies to
        // it.
        if (activeOnly && !row.Active && row.ID != keepDeptID)
            continue;
        // A user linked to an employee sees only his own department.
        if (CurrentEmpID != 0 && row.ID != CurrentDeptID)
            continue;
        combo->AddItem(row.Name, row.ID);
    }
}

void FillDeptList(TQMListBox *list, bool withNoDept, bool all)
{
    list->clear();
    // A user who belongs to a department is not offered this entry, even when the caller asks for
    // it.
    if (withNoDept && CurrentDeptID == 0)
        list->AddItem(QStringLiteral("<No Department>"), 0);
    // With CurrentEmpID 12 and CurrentDeptID 3 only department 3 is added; `all` set, or a
    // CurrentEmpID of 0, lets every row through.
    for (const DeptRow &row : DeptsByName())
        if (row.ID == CurrentDeptID || CurrentEmpID == 0 || all)
            list->AddItem(row.Name, row.ID);
}

void FillDeptGrid(TStringAlignGrid *grid, bool &deletedExist)
{
    // The grid keeps one row at the least. Clearing it here means an empty department table shows
    // a blank line and not the previous content.
    grid->SetRowCount(1);
    grid->ClearRow(0);
    // Column 4 carries the department id as text, so at least five columns are needed; a wider
    // grid is not narrowed.
    if (grid->ColCount() < 5)
        grid->SetColCount(5);
    const QList<DeptRow> rows = DeptsByName();
    if (!rows.isEmpty())
        grid->SetRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const DeptRow &row = rows[r];
        QString first, last;
        grid->SetObject(0, r, std::make_shared<TBlockPickClass>());
        grid->SetCell(0, r, AndAdjustment(row.Name));
        grid->SetCell(1, r, AndAdjustment(row.Code));
        grid->SetCell(2, r, row.Active ? QStringLiteral("Yes") : QStringLiteral("No"));
        // Runs one employee query for each row that has a manager.
        grid->SetCell(3, r, EmployeeName(DaysawayDataMod, row.ManagerID, first, last) ? first + QStringLiteral(" ") + last
                                                                                     : NoManager);
        grid->SetCell(4, r, QString::number(row.ID));
    }
    // Set before the store is looked for, so the caller gets a definite false when there is none.
    // The probe record serves only to reach the store database.
    deletedExist = false;
    TDeptRecClass probe;
    if (db::Database *store = probe.StoreDatabase()) {
        db::Query query(*store);
        query.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedDept"));
        query.Open();
        deletedExist = !query.IsEmpty() && query.AsInteger(QStringLiteral("N")) > 0;
    }
}

void FillDeletedDeptList(TQMListBox *list)
{
    list->clear();
    TDeptRecClass probe;
    db::Database *store = probe.StoreDatabase();
    // Without a store the list simply stays empty.
    if (!store)
        return;
    db::Query query(*store);
    query.AddLine(QStringLiteral("select DeptID, DeptName from Memory.DeletedDept order by DeptName collate nocase"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        list->AddItem(query.AsString(QStringLiteral("DeptName")), query.AsInteger(QStringLiteral("DeptID")));
}
