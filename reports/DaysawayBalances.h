#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The reason-balances report ("Balances"): for each selected employee, or each employee of the selected
// departments, and each leave reason, the benefit year holding the as-of date: hours carried over,
// earned, used and remaining, with the year basis; optionally summed per department and for the report.

// Sets up the first page: its group title (the first employee, or the first department that has anyone
// to print) and a cleared totals-page flag.
void BalancesBeforePrint(TReportJob &job);
void PrintBalancesHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintBalancesReport(rpt::TPageWriter &report, TReportJob &job);
