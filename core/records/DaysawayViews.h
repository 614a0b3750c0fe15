#pragma once

#include "core/DateLib.h"
#include "core/records/RecordRows.h"

// What the windows show of leave entries, with the rules of global entries and exemptions applied.

// The year list's grid rows of one employee's entries with the global entries not exempted for the employee
// (empID 0: the global entries alone), in date order. Cells: date, reason, hours, record type ("*" behind it
// when the entry has comments), ReasonID, display colour. DeletedExist when the employee has user-deleted
// entries in the store.
TGridRows DaysawayGridRows(int empID, TDate startDate, TDate endDate);
// The restore window's list of an employee's user-deleted entries: "<date>|<G or T><reason>|<hours>", with
// the ReasonID.
TIDStringList DeletedDaysawayRows(int empID);
// The main window's list of everybody's leave on one day, as far as the signed-in user's rights allow. Every
// line starts with "E" (an employee entry) or "G" (an employee named under a global entry); none carries an id.
QStringList DayViewRows(TDate date);
// Whether the store holds user-deleted entries of the employee (the main window's trash can).
bool HasDeletedEntries(int empID);
