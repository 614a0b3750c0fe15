#pragma once

#include <QList>
#include <QVariantMap>

#include "core/accrual/Accrual.h"

class TDaysawayDataMod;
namespace db {
class Query;
}

// The benchmarks' data folder: eight reasons with default policies and their rate bands, 1,000 employees
// hired 2008-2011 (one in ten has left), a few entries per reason and year from 2010 to 2020, and
// company-wide days with some employees exempted. Seeded, so every run and every build gets the same rows.
constexpr int BenchEmployeeCount = 1000;
constexpr int BenchReasonCount = 8;

struct BenchReasonSetup {
    const char *name;
    const char *accrualCode;
    const char *validateCode;
    const char *rateIncrease;
    // start-end months, earned, carry-over, cap
    QList<TAccrualBand> bands;
};

// The reasons in ReasonID order (ReasonID = index + 1).
QList<BenchReasonSetup> BenchReasons();

// Fills the empty data module's folder in one transaction and returns the employees as the accrual engine
// sees them. oddHours: hours without an exact binary form, so a change in the order of summing shows.
// The first employees of a larger folder are the same as those of a smaller one.
QList<AccrualEmployee> BuildBenchData(TDaysawayDataMod &dm, bool oddHours = false,
                                      int employeeCount = BenchEmployeeCount);

// BENCH_EMPLOYEES from the environment (100 to 100,000), else the default count.
int BenchEmployeesFromEnvironment();

// How much the folder holds, for the benchmarks' headers.
struct BenchDataSize {
    int Employees = 0;
    int Entries = 0;
};
BenchDataSize MeasureBenchData(TDaysawayDataMod &dm);

// Binds every parameter by name and runs the statement.
void BenchExec(db::Query &query, const QVariantMap &params);
