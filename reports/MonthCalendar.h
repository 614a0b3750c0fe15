#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The calendar report ("Calendar"): the leave of the selected employees, or of the employees of the
// selected departments, drawn as a wall calendar over a period, one week per row, Sunday first; one
// calendar per item or all items on one, optionally a page per month.

// Sets up the first page: the group title (first item with a page per item) and the month title.
void CalendarBeforePrint(TReportJob &job);
void PrintCalendarHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintCalendarReport(rpt::TPageWriter &report, TReportJob &job);
