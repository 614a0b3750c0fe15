#pragma once

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The policy-detail report ("PolicyDetail"): the benefit policies of the selected benefits, or the
// selected policies themselves, each with its year kind and frequencies, optionally with its rate bands
// and the employees it applies to.

// Sets up the first page's group title: the first benefit, or the first policy's reason and name.
void PolicyBeforePrint(TReportJob &job);
void PrintPolicyHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintPolicyReport(rpt::TPageWriter &report, TReportJob &job);

// The texts of a rate band's cells: from, up to, earned, carry-over and maximum.
QStringList PolicyBandTexts(int startMonths, const QString &startPeriod, int endMonths, const QString &endPeriod,
                            double earned, const QString &earnedPeriod, double carryOver, double maximum);
