/*
 * Keeps one row of table Dept as a record object and supplies the rows for the department boxes,
 * lists and grid. The record overrides the steps particular to a department (copying columns, the
 * duplicate-name text, detaching employees at a delete) and leaves the rest of load, delete and
 * restore to the keyed base class. The fillers share one name-ordered read of the table and then
 * drop rows by the global CurrentEmpID and CurrentDeptID. Deleted departments come from the store
 * database, which the fillers reach through an empty record object.
 */
#include "core/records/TDept.h"


#include "core/AppGlobals.h"
#include "platform/text/NameOrder.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/DateLib.h"
#include "core/records/SortName.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "core/WaitCursor.h"

namespace {

// Stands for two cases alike: no manager set (id 0), and a manager id for which no employee row is
// found.
const QString NoManager = QStringLiteral("<No Manager>");

// (first, last) of an employee; false when there is no such employee.
bool EmployeeName(TDaysawayDataMod *dataMod, int empID, QString &first, QString &last)
{
    // Ids below 1 are answered without a query, so a department with ManagerID 0 costs no
    // statement when the grid is built.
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

// The rows are copied out in full, so the query over Dept is finished before a caller runs further
// queries for each row, as DeptGridRows does for the manager names.
struct DeptRow {
    int ID;
    QString Name, Code;
    bool Active;
    int ManagerID;
};

// The statement itself has no order; the name order comes from SortByNames after the last row is
// read. Without a data module the list is empty.
QList<DeptRow> DeptsByName()
{
    QList<DeptRow> rows;
    if (!DaysawayDataMod)
        return rows;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select DeptID, DeptName, DeptCode, ActiveFlag, ManagerID from Dept"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows << DeptRow{query.AsInteger(QStringLiteral("DeptID")), query.AsString(QStringLiteral("DeptName")),
                        query.AsString(QStringLiteral("DeptCode")), query.AsBoolean(QStringLiteral("ActiveFlag")),
                        query.AsInteger(QStringLiteral("ManagerID"))};
    SortByNames(rows, [](const DeptRow &row) { return QStringList{row.Name}; });
    return rows;
}

} // namespace

// Clear is virtual, but during construction the call runs this class's own version, so the fields
// below get their starting values here.
TDeptRecClass::TDeptRecClass()
{
    m_description = QStringLiteral("Department");
    m_componentName = QStringLiteral("tblDepts");
    Clear();
    DeptID = 0;
}

void TDeptRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_deptName.clear();
    m_deptCode.clear();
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

// The engine's error is not used: the user gets a text that names the field to change. The cursor
// is reset first because the throw leaves at once.
void TDeptRecClass::RaiseDuplicate(const db::EngineError &)
{
    ResetCursor();
    throw EDupDeptNameError(QStringLiteral("This Department Name has already been used.  Please try another one."));
}

QString TDeptRecClass::MissingRecordText() const
{
    return QStringLiteral("This Department record no longer exists in the database.  Do you want to re-create the record?");
}

void TDeptRecClass::Load()
{
    // DeptID 0 leaves the fields as they are; they are not cleared.
    if (DeptID == 0)
        return;
    const int id = DeptID;
    LoadRow({id}, QStringLiteral("DeptID %1").arg(id));
}

void TDeptRecClass::LoadByName()
{
    // The name is set aside because both reading the row and Clear overwrite m_deptName. After a
    // successful lookup the spelling asked for is put back: a search for "sales" that finds
    // "Sales" leaves DeptName() as "sales".
    const QString name = m_deptName;
    try {
        LoadRow({name}, QStringLiteral("Dept Name %1").arg(name), QStringLiteral("DeptName"));
    } catch (const ERecNotFoundError &) {
        // No stale id may survive a failed lookup: a later save would overwrite that row.
        Clear();
        DeptID = 0;
        throw;
    }
    m_deptName = name;
}

QString TDeptRecClass::GetManagerName() const
{
    QString first, last;
    if (m_managerID == 0 || !EmployeeName(DataModule(), m_managerID, first, last))
        return NoManager;
    return EmpSortName(last, first);
}

QString TDeptRecClass::GetManagerFullName() const
{
    QString first, last;
    if (m_managerID == 0 || !EmployeeName(DataModule(), m_managerID, first, last))
        return NoManager;
    return EmpFullName(first, last);
}

// One statement updates the Employee rows directly, without going through employee records. There
// is no false result: a failure leaves as an engine exception.
bool TDeptRecClass::DeleteDependents(const QString &)
{
    // Its employees are left without a department, whoever holds their rows.
    db::Query update(DataModule()->DaysawayDB);
    update.AddLine(QStringLiteral("update Employee set DeptID = 0 where DeptID = :DeptID"));
    update.SetParam(QStringLiteral("DeptID"), DeptID);
    update.ExecSQL();
    return true;
}

bool TDeptRecClass::Restore(const QString &user)
{
    // The stored row is found by DeptID before the base class's Restore runs, so an id that is not
    // in the store ends in the exception with nothing restored. Without a store table the search
    // is skipped.
    db::Table *twin = TwinTable();
    if (twin) {
        twin->SetIndexName(QString());
        if (!twin->FindKey({DeptID}))
            throw ERecRestoreFailedError(QStringLiteral("Could not locate Department record for DeptID %1.").arg(DeptID));
    }
    return TKeyedRecClass::Restore(user);
}

// --- fillers -------------------------------------------------------------------------------------------

TIDStringList DeptComboRows(bool withNew, bool activeOnly, int keepDeptID)
{
    TIDStringList rows;
    if (withNew)
        rows.Add(QStringLiteral("<New Department>"), 0);
    for (const DeptRow &row : DeptsByName()) {
        // With activeOnly and keepDeptID 7, an inactive department 7 stays on offer while an
        // inactive 8 is left out. The check on the user's own department below still applies to 7.
        if (activeOnly && !row.Active && row.ID != keepDeptID)
            continue;
        // A user linked to an employee sees only his own department.
        if (CurrentEmpID != 0 && row.ID != CurrentDeptID)
            continue;
        rows.Add(row.Name, row.ID);
    }
    return rows;
}

TIDStringList DeptListRows(bool withNoDept, bool all)
{
    TIDStringList rows;
    if (withNoDept && CurrentDeptID == 0)
        rows.Add(QStringLiteral("<No Department>"), 0);
    // A row passes for any one of three reasons: it is the user's own department, the user is not
    // linked to an employee, or all is set. Here all lifts the restriction, which DeptComboRows
    // has no switch for.
    for (const DeptRow &row : DeptsByName())
        if (row.ID == CurrentDeptID || CurrentEmpID == 0 || all)
            rows.Add(row.Name, row.ID);
    return rows;
}

TGridRows DeptGridRows()
{
    TGridRows grid;
    // The manager is looked up once per department. The DeptID goes last, as text, so that a grid
    // line can be traced back to its record.
    for (const DeptRow &row : DeptsByName()) {
        QString first, last;
        grid.Rows << QStringList{row.Name, row.Code,
                                 row.Active ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 EmployeeName(DaysawayDataMod, row.ManagerID, first, last)
                                     ? EmpFullName(first, last)
                                     : NoManager,
                                 QString::number(row.ID)};
    }
    // The empty record serves to reach the store database. When there is none, DeletedExist keeps
    // its default.
    TDeptRecClass probe;
    if (db::Database *store = probe.StoreDatabase()) {
        db::Query query(*store);
        query.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedDept"));
        query.Open();
        grid.DeletedExist = !query.IsEmpty() && query.AsInteger(QStringLiteral("N")) > 0;
    }
    return grid;
}

TIDStringList DeletedDeptRows()
{
    TIDStringList rows;
    TDeptRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return rows;
    db::Query query(*store);
    query.AddLine(QStringLiteral("select DeptID, DeptName from Memory.DeletedDept"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows.Add(query.AsString(QStringLiteral("DeptName")), query.AsInteger(QStringLiteral("DeptID")));
    SortLinesByName(rows);
    return rows;
}
