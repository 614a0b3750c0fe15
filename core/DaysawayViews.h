#pragma once

#include "core/DateLib.h"

class TQMListBox;
class TStringAlignGrid;

// What the windows show of leave entries, with the rules of global entries and exemptions applied.

// The year list's grid of one employee's entries with the global entries not exempted for the employee
// (empID 0: the global entries alone). Cells: date, reason, hours, record type ("*" behind it when the entry
// has comments), ReasonID, display colour. Returns whether the employee has user-deleted entries in the store.
bool FillDaysawayGrid(TStringAlignGrid &grid, int empID, TDate startDate, TDate endDate);
// The restore window's list of an employee's user-deleted entries: "<date>|<G or T><reason>|<hours>", with
// the ReasonID as item data.
void FillDeletedDaysawayList(TQMListBox &list, int empID);
// The main window's list of everybody's leave on one day, as far as the signed-in user's rights allow. Every
// item starts with "E" (an employee entry) or "G" (an employee named under a global entry).
void FillDayViewList(TQMListBox &list, TDate date);
// Whether the store holds user-deleted entries of the employee (the main window's trash can).
bool HasDeletedEntries(int empID);
