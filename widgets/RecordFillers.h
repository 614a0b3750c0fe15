#pragma once

#include "core/DateLib.h"

class TAccrualListClass;
class TQMComboBox;
class TQMListBox;
class TStringAlignGrid;

// The record fillers of the windows: each puts the lines or rows its record class gives (core/RecordRows.h)
// into a box or grid. A box is emptied first and each line carries its record id as item data. A list grid
// keeps at least one row (an empty one when there are no records) and its columns, and each record row gets
// a TBlockPickClass, not picked, for picking several rows. A grid filler returning bool, or setting
// deletedExist, tells whether the deleted-record store holds records of the kind that can be brought back.

// Accrual starts of one employee: the grid keeps the list's order unless the grid sorts, and its first row is
// made current; the combo offers the reasons without an accrual start yet.
bool FillAccrualGrid(TStringAlignGrid *grid, const TAccrualListClass &list);
void FillNewAccrualReasons(TQMComboBox *combo, const TAccrualListClass &list);
void FillDeletedAccrualList(TQMListBox *list, int empID);

bool FillPolicyGrid(TStringAlignGrid *grid);
void FillPolicyCombo(TQMComboBox *combo, int reasonID, bool withNew);
void FillPolicyList(TQMListBox *list);
void FillDeletedPolicyList(TQMListBox *list);

void FillDeptCombo(TQMComboBox *combo, bool withNew, bool activeOnly, int keepDeptID);
void FillDeptList(TQMListBox *list, bool withNoDept, bool all);
void FillDeptGrid(TStringAlignGrid *grid, bool &deletedExist);
void FillDeletedDeptList(TQMListBox *list);

// The employee lines and their filters are those of the TIDStringList fillers in core/TEmp.h.
void FillEmployeeList(TQMComboBox &target, int filter, bool withNew, TDate asOfDate, bool activeOnly);
void FillEmployeeList(TQMListBox &target, int filter, bool withNew, TDate asOfDate, bool activeOnly);
void FillEmployeesInRange(TQMListBox &target, int deptID, TDate rangeStart, TDate rangeEnd);
void FillDeptEmployees(TQMListBox &target, int filter, int deptID);
void FillDeptEmployees(TQMComboBox &target, int filter, int deptID);
bool FillEmployeeGrid(TStringAlignGrid &grid);
void FillDeletedEmployeeList(TQMListBox &list);

// The new-reason line belongs to drop-down boxes only: the list box form leaves it out whatever withNew says.
void FillReasonCombo(TQMComboBox *combo, bool withNew, bool activeOnly, int keepReasonID);
void FillReasonCombo(TQMListBox *list, bool withNew, bool activeOnly, int keepReasonID);
void FillReasonList(TQMListBox *list, bool policyOnly);
void FillReasonList(TQMComboBox *combo, bool policyOnly);
void FillReasonGrid(TStringAlignGrid *grid, bool &deletedExist);
void FillDeletedReasonList(TQMListBox *list);

bool FillUserGrid(TStringAlignGrid &grid);
void FillDeletedUserList(TQMListBox &list);

void FillFieldGrid(TStringAlignGrid *grid, bool &deletedExist);
void FillDeletedFieldList(TQMListBox *list);

// Leave entries (core/DaysawayViews.h); the day view's lines carry no record id (0).
bool FillDaysawayGrid(TStringAlignGrid &grid, int empID, TDate startDate, TDate endDate);
void FillDeletedDaysawayList(TQMListBox &list, int empID);
void FillDayViewList(TQMListBox &list, TDate date);
