#pragma once

#include <QList>
#include <QString>

#include "core/DateLib.h"

class TDaysawayDataMod;

// One leave entry as the exports read it: the day, the reason with its name ("<Reason Not Found>" when
// the reason no longer exists) and the hours.
struct TEntryRow {
    TDate WeekDate = 0;
    int ReasonID = 0;
    float Hours = 0;
    QString ReasonName;
};

// The entries of employee empID between the two days, in date order: the employee's own entries and the
// global entries the employee is not exempted from. The same selection as TDaysawayReportListClass for
// one employee, read in one statement instead of one load per entry, for exports over many entries.
// The caller narrows the range to the employment. Engine errors (db::EngineError) pass to the caller.
QList<TEntryRow> EmployeeEntryRows(int empID, TDate fromDate, TDate toDate, TDaysawayDataMod *dataMod = nullptr);
