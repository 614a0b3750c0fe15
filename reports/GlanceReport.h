#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The month-at-a-glance printout ("Glance"): the month-at-a-glance window's grid for one month, in the
// window's column mode. It reads the grid the job borrows (job.GlanceGrid): row r - 1 holds week row r,
// each cell "day|line|line...", the header the day names; "Custom" widths follow its columns.
void PrintGlanceHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintGlanceReport(rpt::TPageWriter &report, const TReportJob &job);
