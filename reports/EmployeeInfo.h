#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The employee information report ("EmpInfo"): one block per selected employee, or per employee of the
// selected departments, with the employee's details and custom data items, the comments, the accrual
// starts and the assigned benefit policies, each section on request.

// Sets up the first page's group title (the first employee, or the first department).
void EmpInfoBeforePrint(TReportJob &job);
void PrintEmpInfoHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintEmpInfoReport(rpt::TPageWriter &report, TReportJob &job);
