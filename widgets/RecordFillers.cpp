/*
 * Fetches record lines or rows from the record layer and shows them in combo boxes, list boxes and
 * grids. Boxes with record ids go through PutLines; list grids go through PutPickRows, which also
 * passes on whether deleted records exist. The accrual grid and the day view have loops of their
 * own, since the first may be sorted and carries no pick objects, and the second has no ids.
 * Nothing is kept between calls, so calling a filler again rebuilds its target. Pointer targets
 * are used unchecked and must not be null.
 */
#include "widgets/RecordFillers.h"

#include <memory>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/RecordRows.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/StringAlignGrid.h"

namespace {

// Works for both box types, as each has clear() and AddItem(text, id). Text and id are read at the
// same index, so the two lists must run in parallel.
template <typename Box> void PutLines(Box &box, const TIDStringList &lines)
{
    box.clear();
    for (int i = 0; i < lines.Count(); ++i)
        box.AddItem(lines.Strings[i], lines.IDs[i]);
}

// A list window's grid: at least `colCount` columns and one row, and a pick object on each record row.
void PutPickRows(TStringAlignGrid &grid, int colCount, const QList<QStringList> &rows)
{
    // No return may come between this and EndUpdate at the end, or the grid would be left in its
    // updating state.
    grid.BeginUpdate();
    // Columns are only ever added: a grid with 9 columns keeps them when 7 are asked for.
    if (grid.ColCount() < colCount)
        grid.SetColCount(colCount);
    // The grid is cut to one row and that row blanked before it grows again. No records therefore
    // leave one empty row, while three records give three rows.
    grid.SetRowCount(1);
    grid.ClearRow(0);
    if (!rows.isEmpty())
        grid.SetRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // Each row gets an object of its own in column 0, so picking one row does not mark
        // another. The blank row of an empty grid gets none, which tells it from a record.
        grid.SetObject(0, r, std::make_shared<TBlockPickClass>());
        // A row may hold fewer texts than the grid has columns; the cells beyond its last text are
        // not written.
        for (int c = 0; c < rows[r].size(); ++c)
            grid.SetCell(c, r, rows[r][c]);
    }
    grid.EndUpdate();
}

// Chosen when the rows come with their deleted-records flag. It hands the bare rows to the
// overload above and returns the flag, which has no effect on what the grid shows.
bool PutPickRows(TStringAlignGrid &grid, int colCount, const TGridRows &rows)
{
    PutPickRows(grid, colCount, rows.Rows);
    return rows.DeletedExist;
}

} // namespace

// --- accrual starts -------------------------------------------------------------------------------------

bool FillAccrualGrid(TStringAlignGrid *grid, const TAccrualListClass &list)
{
    const TGridRows rows = AccrualGridRows(list);
    if (grid->ColCount() < 5)
        grid->SetColCount(5);
    // With no records this still leaves one row, which ClearRow then blanks so that nothing from
    // an earlier fill shows.
    grid->SetRowCount(qMax(1, int(rows.Rows.size())));
    grid->ClearRow(0);
    for (int r = 0; r < rows.Rows.size(); ++r)
        for (int c = 0; c < rows.Rows[r].size(); ++c)
            grid->SetCell(c, r, rows.Rows[r][c]);
    // Sorting needs a comparison handler and at least two rows; otherwise the rows stay in the
    // order AccrualGridRows gave them.
    if (rows.Rows.size() > 1 && grid->OnCompareCol)
        grid->SortByColumn(0, true);
    // Comes after the sort, so the current row is the one now at the top and not one the sort has
    // moved.
    grid->SetRow(0);
    return rows.DeletedExist;
}

void FillNewAccrualReasons(TQMComboBox *combo, const TAccrualListClass &list)
{
    PutLines(*combo, NewAccrualReasonRows(list));
}

void FillDeletedAccrualList(TQMListBox *list, int empID) { PutLines(*list, DeletedAccrualRows(empID)); }

// --- benefit policies -----------------------------------------------------------------------------------

bool FillPolicyGrid(TStringAlignGrid *grid) { return PutPickRows(*grid, 7, PolicyGridRows()); }

void FillPolicyCombo(TQMComboBox *combo, int reasonID, bool withNew)
{
    PutLines(*combo, PolicyComboRows(reasonID, withNew));
}

void FillPolicyList(TQMListBox *list) { PutLines(*list, PolicyListRows()); }

void FillDeletedPolicyList(TQMListBox *list) { PutLines(*list, DeletedPolicyRows()); }

// --- departments ----------------------------------------------------------------------------------------

void FillDeptCombo(TQMComboBox *combo, bool withNew, bool activeOnly, int keepDeptID)
{
    PutLines(*combo, DeptComboRows(withNew, activeOnly, keepDeptID));
}

void FillDeptList(TQMListBox *list, bool withNoDept, bool all) { PutLines(*list, DeptListRows(withNoDept, all)); }

// The flag is overwritten whatever it held before, so the caller need not set it first.
void FillDeptGrid(TStringAlignGrid *grid, bool &deletedExist) { deletedExist = PutPickRows(*grid, 5, DeptGridRows()); }

void FillDeletedDeptList(TQMListBox *list) { PutLines(*list, DeletedDeptRows()); }

// --- employees ------------------------------------------------------------------------------------------

namespace {

// The record layer fills a list passed to it by reference. This wraps that call to return the
// list, so the combo box and list box versions can share it. The argument's type selects the
// TIDStringList overload.
TIDStringList EmployeeLines(int filter, bool withNew, TDate asOfDate, bool activeOnly)
{
    TIDStringList lines;
    FillEmployeeList(lines, filter, withNew, asOfDate, activeOnly);
    return lines;
}

// Does the same for the employees of one department.
TIDStringList DeptEmployeeLines(int filter, int deptID)
{
    TIDStringList lines;
    FillDeptEmployees(lines, filter, deptID);
    return lines;
}

} // namespace

// Shares its name with the record layer's filler and differs in the target type, so a caller picks
// the version by what it passes.
void FillEmployeeList(TQMComboBox &target, int filter, bool withNew, TDate asOfDate, bool activeOnly)
{
    PutLines(target, EmployeeLines(filter, withNew, asOfDate, activeOnly));
}

void FillEmployeeList(TQMListBox &target, int filter, bool withNew, TDate asOfDate, bool activeOnly)
{
    PutLines(target, EmployeeLines(filter, withNew, asOfDate, activeOnly));
}

void FillEmployeesInRange(TQMListBox &target, int deptID, TDate rangeStart, TDate rangeEnd)
{
    TIDStringList lines;
    // Not a recursive call: lines is a TIDStringList, so the record layer's overload is chosen.
    FillEmployeesInRange(lines, deptID, rangeStart, rangeEnd);
    PutLines(target, lines);
}

void FillDeptEmployees(TQMListBox &target, int filter, int deptID) { PutLines(target, DeptEmployeeLines(filter, deptID)); }

void FillDeptEmployees(TQMComboBox &target, int filter, int deptID) { PutLines(target, DeptEmployeeLines(filter, deptID)); }

// The result says whether deleted employees exist, not whether any rows were shown.
bool FillEmployeeGrid(TStringAlignGrid &grid) { return PutPickRows(grid, 7, EmployeeGridRows()); }

void FillDeletedEmployeeList(TQMListBox &list) { PutLines(list, DeletedEmployeeRows()); }

// --- reasons --------------------------------------------------------------------------------------------

void FillReasonCombo(TQMComboBox *combo, bool withNew, bool activeOnly, int keepReasonID)
{
    PutLines(*combo, ReasonComboRows(withNew, activeOnly, keepReasonID));
}

void FillReasonCombo(TQMListBox *list, bool withNew, bool activeOnly, int keepReasonID)
{
    Q_UNUSED(withNew);
    // The constant false takes the place of withNew, so both overloads can be called with the same
    // arguments.
    PutLines(*list, ReasonComboRows(false, activeOnly, keepReasonID));
}

void FillReasonList(TQMListBox *list, bool policyOnly) { PutLines(*list, ReasonListRows(policyOnly)); }

void FillReasonList(TQMComboBox *combo, bool policyOnly) { PutLines(*combo, ReasonListRows(policyOnly)); }

void FillReasonGrid(TStringAlignGrid *grid, bool &deletedExist) { deletedExist = PutPickRows(*grid, 5, ReasonGridRows()); }

void FillDeletedReasonList(TQMListBox *list) { PutLines(*list, DeletedReasonRows()); }

// --- users and data items -------------------------------------------------------------------------------

bool FillUserGrid(TStringAlignGrid &grid) { return PutPickRows(grid, 3, UserGridRows()); }

void FillDeletedUserList(TQMListBox &list) { PutLines(list, DeletedUserRows()); }

void FillFieldGrid(TStringAlignGrid *grid, bool &deletedExist) { deletedExist = PutPickRows(*grid, 3, FieldGridRows()); }

void FillDeletedFieldList(TQMListBox *list) { PutLines(*list, DeletedFieldRows()); }

// --- leave entries --------------------------------------------------------------------------------------

bool FillDaysawayGrid(TStringAlignGrid &grid, int empID, TDate startDate, TDate endDate)
{
    // Asks for at least six columns. A range without entries leaves the single blank row.
    return PutPickRows(grid, 6, DaysawayGridRows(empID, startDate, endDate));
}

void FillDeletedDaysawayList(TQMListBox &list, int empID) { PutLines(list, DeletedDaysawayRows(empID)); }

void FillDayViewList(TQMListBox &list, TDate date)
{
    // PutLines does not fit here because these rows are plain strings without ids. A day without
    // entries leaves the list empty.
    list.clear();
    for (const QString &line : DayViewRows(date))
        list.AddItem(line);
}
