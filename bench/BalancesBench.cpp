// Times the balances the user sees, through the balances panel's own calls: fill the in-memory leave
// table, then for every reason the employee's accrual, the benefit year and the hours taken in it, each
// through the same entry points the panel calls. Next to it, in the same run and on the same file, a
// baseline: one query returning every sum the accrual needs (own entries, global entries less the
// exempted ones, per benefit year). All employees first, then one employee's panel at a time, a
// different employee each time, against the same query for that employee.
//
// BENCH_EMPLOYEES=<n> (default 1,000), BENCH_ODD_HOURS=1 (hours without an exact binary form),
// BENCH_DUMP=<file> (every figure as raw float bits, to prove that two builds agree to the bit).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <bit>

#include "bench/BenchData.h"
#include "core/AppGlobals.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

namespace {

constexpr int PanelRepeats = 200;

// The sums the accrual needs, for every employee (or one) by reason and benefit year: the employee's
// own entries, and the global entries within the employment that the employee is not exempted from.
// The benefit year follows the reason's default policy: calendar, anniversary of the hire date, or the
// organisation's year starting 1 July.
QString BaselineSql(bool oneEmployee)
{
    const QString own = oneEmployee ? QStringLiteral("EmpID = :EmpID") : QStringLiteral("EmpID > 0");
    const QString who = oneEmployee ? QStringLiteral("where EmpID = :EmpID") : QString();
    return QStringLiteral(
               "with Emp as (select EmpID, coalesce(StartDate, '0001-01-01') as S, "
               "                    coalesce(EndDate, '2999-12-31') as T from Employee %2), "
               "Leave as ("
               "  select EmpID, ReasonID, WeekDate, Hours from Daysaway where %1 "
               "  union all "
               "  select e.EmpID, g.ReasonID, g.WeekDate, g.Hours from Emp e "
               "    join Daysaway g on g.EmpID = 0 and g.WeekDate >= e.S and g.WeekDate <= e.T "
               "   where not exists (select 1 from Daysaway x where x.EmpID = -e.EmpID "
               "                       and x.WeekDate = g.WeekDate and x.ReasonID = g.ReasonID)) "
               "select l.EmpID, l.ReasonID, "
               "       case p.AccrualCode "
               "         when 'C' then cast(substr(l.WeekDate, 1, 4) as integer) "
               "         when 'A' then cast(substr(l.WeekDate, 1, 4) as integer) "
               "                       - (substr(l.WeekDate, 6, 5) < substr(e.S, 6, 5)) "
               "         else cast(substr(l.WeekDate, 1, 4) as integer) - (substr(l.WeekDate, 6, 5) < '07-01') "
               "       end as BenefitYear, "
               "       sum(l.Hours) as TotalHours "
               "  from Leave l join Emp e on e.EmpID = l.EmpID "
               "  left join BenefitPolicy p on p.ReasonID = l.ReasonID and p.DefaultPolicy = 1 "
               " group by 1, 2, 3")
        .arg(own, who);
}

struct TPanelFigures {
    bool HasAvailable = true;
    float Available = 0;
    float Carried = 0;
    TBenefitYear Year;
    float Scheduled = 0;
    QString Error;
};

} // namespace

int main(int argc, char **argv)
{
    // No window is shown: run without a display unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    UserYearMonth = 7;
    UserYearDay = 1;

    const int employeeCount = BenchEmployeesFromEnvironment();
    const QList<AccrualEmployee> employees =
        BuildBenchData(dm, qEnvironmentVariableIsSet("BENCH_ODD_HOURS"), employeeCount);
    const BenchDataSize size = MeasureBenchData(dm);
    const TDate asOf = EncodeDate(2020, 6, 15);

    QFile dumpFile(qEnvironmentVariable("BENCH_DUMP"));
    QTextStream dump(&dumpFile);
    if (!dumpFile.fileName().isEmpty() && !dumpFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out << "could not write " << dumpFile.fileName() << "\n";
        return 1;
    }
    const auto bits = [](float value) { return QString::number(std::bit_cast<quint32>(value), 16); };

    // The panel's own sequence for one employee, call for call: the leave table filled up to the end
    // date (2999-12-31 while employed), then per reason the accrual (its expected refusals leave the
    // figure out), the benefit year and the leave taken in it.
    QList<TPanelFigures> figures(BenchReasonCount);
    auto panel = [&](const AccrualEmployee &emp) {
        const TDate loadEnd = emp.EndDate != 0 ? emp.EndDate : EncodeDate(2999, 12, 31);
        LoadMemDaysaway(emp.EmpID, emp.StartDate, loadEnd);
        for (int r = 1; r <= BenchReasonCount; ++r) {
            TPanelFigures &f = figures[r - 1];
            f = TPanelFigures();
            try {
                f.Available = CalcAccrual(emp, r, false, asOf, f.Carried);
            } catch (const ERecError &error) {
                f.HasAvailable = false;
                f.Error = error.Message();
            }
            f.Year = BenefitYear(emp, r, asOf);
            f.Scheduled = f.Year.Start <= f.Year.End ? GetHoursTaken(r, f.Year.Start, f.Year.End) : 0.0f;
        }
    };
    double checksum = 0;
    auto record = [&](const AccrualEmployee &emp) {
        for (int r = 1; r <= BenchReasonCount; ++r) {
            const TPanelFigures &f = figures[r - 1];
            checksum += double(f.Available) - double(f.Scheduled);
            if (!dumpFile.isOpen())
                continue;
            dump << emp.EmpID << ' ' << r << ' ';
            if (f.HasAvailable)
                dump << bits(f.Available) << ' ' << bits(f.Carried);
            else
                dump << "none (" << f.Error << ')';
            dump << ' ' << YearBasisName(f.Year.Basis) << ' ' << f.Year.Start << ' ' << f.Year.End << ' '
                 << bits(f.Scheduled) << '\n';
        }
    };

    db::Query baseline(dm.DaysawayDB);
    baseline.AddLine(BaselineSql(false));
    db::Query baselineOne(dm.DaysawayDB);
    baselineOne.AddLine(BaselineSql(true));
    double baselineSum = 0;
    int baselineRows = 0;
    auto runBaseline = [&](db::Query &query) {
        db::ReadScope scope(dm.DaysawayDB);
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            baselineSum += query.AsFloat(QStringLiteral("TotalHours"));
            ++baselineRows;
        }
        query.Close();
        scope.End();
    };

    // Warm both paths once so neither pays for first-time preparation alone.
    panel(employees.first());
    runBaseline(baseline);
    baselineOne.SetParam(QStringLiteral("EmpID"), employees.first().EmpID);
    runBaseline(baselineOne);

    QElapsedTimer timer;
    timer.start();
    baselineRows = 0;
    runBaseline(baseline);
    const qint64 baselineNs = timer.nsecsElapsed();
    const int allRows = baselineRows;

    timer.restart();
    for (const AccrualEmployee &emp : std::as_const(employees)) {
        panel(emp);
        record(emp);
    }
    const qint64 panelNs = timer.nsecsElapsed();
    dumpFile.close();

    // One employee at a time, a different one each time, spread over the folder.
    const auto picked = [&](int i) -> const AccrualEmployee & {
        return employees[int((qint64(i) * 7919 + 41) % employees.size())];
    };
    timer.restart();
    for (int i = 0; i < PanelRepeats; ++i) {
        baselineOne.SetParam(QStringLiteral("EmpID"), picked(i).EmpID);
        runBaseline(baselineOne);
    }
    const qint64 oneBaselineNs = timer.nsecsElapsed() / PanelRepeats;
    timer.restart();
    for (int i = 0; i < PanelRepeats; ++i)
        panel(picked(i));
    const qint64 onePanelNs = timer.nsecsElapsed() / PanelRepeats;

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
    const auto ratio = [](qint64 a, qint64 b) {
        return QString::number(double(a) / double(std::max<qint64>(b, 1)), 'f', 2);
    };
    out << size.Employees << " employees, " << BenchReasonCount << " reasons, " << size.Entries
        << " entries; balances as of " << ToQDate(asOf).toString(Qt::ISODate) << "\n"
        << "All employees through the panel's calls:\n"
        << "  panel path: " << ms(panelNs) << " ms\n"
        << "  baseline (one query, " << allRows << " sums): " << ms(baselineNs) << " ms\n"
        << "  ratio: " << ratio(panelNs, baselineNs) << "\n"
        << "One employee's panel, mean of " << PanelRepeats << " different employees:\n"
        << "  panel path: " << ms(onePanelNs) << " ms\n"
        << "  baseline (that employee's query): " << ms(oneBaselineNs) << " ms\n"
        << "  ratio: " << ratio(onePanelNs, oneBaselineNs) << "\n"
        << "(checksums " << QString::number(checksum, 'f', 4) << ", " << QString::number(baselineSum, 'f', 4)
        << ")\n";
    return 0;
}
