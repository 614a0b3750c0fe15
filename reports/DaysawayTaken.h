#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The leave-taken report ("Daysaway"): the leave entries of the selected employees or of the employees of
// the selected departments in a period, summed per reason for each employee, department and the report,
// in detail or summary form, optionally with each reason's opening and closing balance.

// Sets up the first page: its group title (the first employee, or the first department that has anyone
// to print) and a cleared totals-page flag.
void TakenBeforePrint(TReportJob &job);
void PrintTakenHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintTakenReport(rpt::TPageWriter &report, TReportJob &job);
