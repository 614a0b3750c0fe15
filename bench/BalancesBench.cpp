// Times the balances of every employee for every reason as of one date, through the same calls the
// balances panel makes (fill the in-memory leave table, then per reason the accrual, the year basis and
// the hours taken in that year), next to a same-run baseline: one query summing the same employees'
// hours per reason. Also times one employee's full panel against the same baseline for that employee.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <bit>
#include <cstdio>

#include "bench/BenchData.h"
#include "core/accrual/Accrual.h"
#include "core/AppGlobals.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

namespace {
constexpr int PanelRepeats = 200;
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

    // BENCH_ODD_HOURS: hours without an exact binary form, so that a change in the order of summing would
    // show in the figures.
    const QList<AccrualEmployee> employees = BuildBenchData(dm, qEnvironmentVariableIsSet("BENCH_ODD_HOURS"));

    const TDate asOf = EncodeDate(2020, 6, 15);

    // The panel's work for one employee: fill the leave table, then for every reason the accrual, the
    // year basis and the hours taken in the benefit year that holds the date.
    double checksum = 0;
    // BENCH_DUMP=<file> writes every figure in full, to compare two builds bit for bit.
    QFile dumpFile(qEnvironmentVariable("BENCH_DUMP"));
    QTextStream dump(&dumpFile);
    if (!dumpFile.fileName().isEmpty() && !dumpFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        out << "could not write " << dumpFile.fileName() << "\n";
        return 1;
    }
    const auto bits = [](float value) { return QString::number(std::bit_cast<quint32>(value), 16); };
    auto panel = [&](const AccrualEmployee &emp) {
        // The panel reads in one read transaction, as the balances panel does.
        db::ReadScope scope(dm.DaysawayDB);
        LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
        TAccrualEngine engine(emp);
        for (int r = 1; r <= BenchReasonCount; ++r) {
            float accrued = 0;
            try {
                accrued = engine.CalcAccrual(r, false, asOf);
            } catch (const ERecError &error) {
                if (dumpFile.isOpen())
                    dump << emp.EmpID << ' ' << r << " error " << error.Message() << '\n';
                continue;
            }
            const TBenefitYear year = engine.BenefitYear(r, asOf);
            const QString basis = YearBasisName(year.Basis);
            const float taken = engine.GetHoursTaken(r, year.Start, year.End);
            if (dumpFile.isOpen())
                dump << emp.EmpID << ' ' << r << ' ' << bits(accrued) << ' ' << bits(engine.CarriedHours) << ' '
                     << basis << ' ' << bits(taken) << '\n';
            checksum += accrued - taken;
        }
        scope.End();
    };

    db::Query baseline(dm.DaysawayDB);
    baseline.AddLine(QStringLiteral("select EmpID, ReasonID, sum(Hours) as TotalHours from Daysaway "
                                    "where EmpID > 0 group by EmpID, ReasonID"));
    db::Query baselineOne(dm.DaysawayDB);
    baselineOne.AddLine(QStringLiteral("select ReasonID, sum(Hours) as TotalHours from Daysaway "
                                       "where EmpID = :EmpID group by ReasonID"));
    double baselineSum = 0;
    auto runBaseline = [&](db::Query &query) {
        query.Open();
        for (query.First(); !query.Eof(); query.Next())
            baselineSum += query.AsFloat(QStringLiteral("TotalHours"));
        query.Close();
    };

    // Warm both paths once so neither pays for first-time preparation alone.
    panel(employees.first());
    runBaseline(baseline);

    QElapsedTimer timer;
    timer.start();
    runBaseline(baseline);
    const qint64 baselineNs = timer.nsecsElapsed();

    timer.restart();
    for (const AccrualEmployee &emp : std::as_const(employees))
        panel(emp);
    const qint64 engineNs = timer.nsecsElapsed();

    const AccrualEmployee &one = employees[41];
    baselineOne.SetParam(QStringLiteral("EmpID"), one.EmpID);
    timer.restart();
    for (int i = 0; i < PanelRepeats; ++i)
        runBaseline(baselineOne);
    const qint64 oneBaselineNs = timer.nsecsElapsed() / PanelRepeats;
    timer.restart();
    for (int i = 0; i < PanelRepeats; ++i)
        panel(one);
    const qint64 onePanelNs = timer.nsecsElapsed() / PanelRepeats;

    // The one employee's panel, for reading.
    LoadMemDaysaway(one.EmpID, one.StartDate, one.EndDate);
    TAccrualEngine engine(one);
    out << "Employee " << one.EmpID << " hired " << ToQDate(one.StartDate).toString(Qt::ISODate) << ", balances as of "
        << ToQDate(asOf).toString(Qt::ISODate) << ":\n";
    const QList<BenchReasonSetup> reasons = BenchReasons();
    for (int r = 1; r <= BenchReasonCount; ++r) {
        out << "  " << QString::fromLatin1(reasons[r - 1].name).leftJustified(10) << ' ';
        try {
            const float accrued = engine.CalcAccrual(r, false, asOf);
            out << "accrued " << QString::number(double(accrued), 'f', 2).rightJustified(8) << "  carried "
                << QString::number(double(engine.CarriedHours), 'f', 2).rightJustified(8) << "  basis "
                << YearBasisName(engine.GetPolicyYearBasis(r)) << '\n';
        } catch (const ERecError &error) {
            out << "error: " << error.Message() << '\n';
        }
    }

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
    out << "\nAll " << BenchEmployeeCount << " employees x " << BenchReasonCount << " reasons as of "
        << ToQDate(asOf).toString(Qt::ISODate) << ":\n"
        << "  engine (panel path): " << ms(engineNs) << " ms\n"
        << "  baseline (one summing query): " << ms(baselineNs) << " ms\n"
        << "  ratio: " << QString::number(double(engineNs) / double(std::max<qint64>(baselineNs, 1)), 'f', 1) << "\n"
        << "One employee's panel (" << BenchReasonCount << " reasons), mean of " << PanelRepeats << ":\n"
        << "  engine: " << ms(onePanelNs) << " ms\n"
        << "  baseline (that employee's summing query): " << ms(oneBaselineNs) << " ms\n"
        << "  ratio: " << QString::number(double(onePanelNs) / double(std::max<qint64>(oneBaselineNs, 1)), 'f', 1)
        << "\n(checksums " << checksum << ", " << baselineSum << ")\n";
    return 0;
}
