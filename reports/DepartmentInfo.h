#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The department report ("Department"): one row per selected department with its code, whether it is
// active and its manager, optionally with the names of its employees and of the employees without a
// department.
void PrintDeptHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintDeptReport(rpt::TPageWriter &report, TReportJob &job);
