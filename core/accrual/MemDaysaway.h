#pragma once

#include <QString>

#include "core/DateLib.h"

// Fills the in-memory leave table for one employee before any balance of that employee is computed:
// the employee's own entries, and the global entries from the hire date to the end date (2999-12-31
// while still employed) less those the employee is exempted from. The reports and the export prepare
// it through here; the balances panel holds the same rows in memory instead (LoadEmployeeLeave). Engine errors (db::EngineError) pass to the caller, who
// reports them in its own way; MemDaysawayErrorText gives the common text.
void LoadMemDaysaway(int EmpID, TDate StartDate, TDate EndDate);

// "The following error occurred obtaining the Daysaway records for Employee <id>: <message>"
QString MemDaysawayErrorText(int EmpID, const QString &message);
