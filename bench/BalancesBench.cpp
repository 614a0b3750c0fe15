// Times the balances of every employee for every reason as of one date, through the same calls the
// balances panel makes (fill the in-memory leave table, then per reason the accrual, the year basis and
// the hours taken in that year), next to a same-run baseline: one query summing the same employees'
// hours per reason. Also times one employee's full panel against the same baseline for that employee.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <bit>
#include <cstdio>

#include "core/Accrual.h"
#include "core/AppGlobals.h"
#include "core/MemDaysaway.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "support/TestDatabase.h"

namespace {

constexpr int EmployeeCount = 1000;
constexpr int ReasonCount = 8;
constexpr int PanelRepeats = 200;

struct ReasonSetup {
    const char *name;
    const char *accrualCode;
    const char *validateCode;
    const char *rateIncrease;
    // start-end months, earned, carry-over, cap
    QList<TAccrualBand> bands;
};

QList<ReasonSetup> Reasons()
{
    return {
        {"Vacation", "C", "Y", "E", {{0, 60, 80, 40, 0}, {60, 960, 120, 60, 0}}},
        {"Sick", "C", "M", "B", {{0, 24, 48, 24, 0}, {24, 960, 64, 32, 0}}},
        {"Personal", "A", "Y", "E", {{0, 960, 24, 0, 0}}},
        {"Floating", "A", "M", "E", {{0, 36, 40, 20, 30}, {36, 960, 60, 30, 45}}},
        {"Study", "U", "Y", "B", {{0, 960, 32, 16, 0}}},
        {"Wellness", "U", "M", "E", {{0, 48, 36, 18, 24}, {48, 960, 48, 24, 36}}},
        {"Bonus", "C", "M", "E", {{0, 960, 96, 48, 60}}},
        {"Service", "A", "Y", "B", {{0, 12, 16, 8, 0}, {12, 120, 40, 20, 0}, {120, 960, 80, 40, 0}}},
    };
}

void Exec(db::Query &query, const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.ExecSQL();
}

} // namespace

int main(int argc, char **argv)
{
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

    // --- the data folder: reasons, policies, employees, ten years of entries --------------------------
    QRandomGenerator random(20240601);
    const bool oddHours = qEnvironmentVariableIsSet("BENCH_ODD_HOURS");
    QList<AccrualEmployee> employees;
    dm.DaysawayDB.StartTransaction();
    {
        db::Query reason(dm.DaysawayDB);
        reason.AddLine(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, PolicyFlag, ActiveFlag) VALUES (:R, :N, 1, 1)"));
        db::Query policy(dm.DaysawayDB);
        policy.AddLine(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, "
                                      "ValidateCode, RateIncrease, DefaultPolicy) VALUES (:P, :R, :N, :A, :V, :I, 1)"));
        db::Query band(dm.DaysawayDB);
        band.AddLine(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                    "CarryOverHours, MaximumHours) VALUES (:P, :S, :E, :H, :C, :M)"));
        const QList<ReasonSetup> reasons = Reasons();
        for (int r = 0; r < ReasonCount; ++r) {
            const ReasonSetup &setup = reasons[r];
            Exec(reason, {{"R", r + 1}, {"N", QString::fromLatin1(setup.name)}});
            Exec(policy, {{"P", r + 1}, {"R", r + 1}, {"N", QString::fromLatin1(setup.name)},
                          {"A", QString::fromLatin1(setup.accrualCode)}, {"V", QString::fromLatin1(setup.validateCode)},
                          {"I", QString::fromLatin1(setup.rateIncrease)}});
            for (const TAccrualBand &b : setup.bands)
                Exec(band, {{"P", r + 1}, {"S", b.StartMonths}, {"E", b.EndMonths}, {"H", double(b.EarnedHours)},
                            {"C", double(b.CarryOverHours)}, {"M", double(b.MaximumHours)}});
        }

        db::Query employee(dm.DaysawayDB);
        employee.AddLine(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, EndDate, "
                                        "ActiveFlag, EligibleFlag) VALUES (:E, :L, 'Bench', :S, :T, 1, 1)"));
        db::Query start(dm.DaysawayDB);
        start.AddLine(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) "
                                     "VALUES (:E, :R, :D, :H)"));
        db::Query entry(dm.DaysawayDB);
        entry.AddLine(QStringLiteral("INSERT OR IGNORE INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) "
                                     "VALUES (:E, :W, :R, :H)"));
        const QDate firstHire(2008, 1, 1);
        for (int e = 1; e <= EmployeeCount; ++e) {
            AccrualEmployee emp;
            emp.EmpID = e;
            emp.StartDate = FromQDate(firstHire.addDays(random.bounded(365 * 4)));
            // One in ten has left, some time in the last two years.
            emp.EndDate = e % 10 == 0 ? FromQDate(QDate(2018, 7, 1).addDays(random.bounded(700))) : 0;
            employees << emp;
            Exec(employee, {{"E", e}, {"L", QStringLiteral("Employee %1").arg(e)}, {"S", ToQDate(emp.StartDate)},
                            {"T", emp.EndDate ? QVariant(ToQDate(emp.EndDate)) : QVariant()}});
            if (e % 4 == 0)
                Exec(start, {{"E", e}, {"R", 1 + e % ReasonCount}, {"D", QDate(2012, 1, 1)}, {"H", 16.0}});
            // Ten years of leave: a few entries per reason and year.
            for (int year = 2010; year <= 2020; ++year)
                for (int r = 1; r <= ReasonCount; ++r)
                    for (int k = 0; k < 3; ++k) {
                        const QDate day = QDate(year, 1, 1).addDays(random.bounded(365));
                        if (FromQDate(day) < emp.StartDate || (emp.EndDate && FromQDate(day) > emp.EndDate))
                            continue;
                        // BENCH_ODD_HOURS: hours without an exact binary form, so that a change in the order
                        // of summing would show in the figures.
                        const double hours = oddHours ? 4 + random.bounded(50) / 7.0 : double(4 + random.bounded(5));
                        Exec(entry, {{"E", e}, {"W", day}, {"R", r}, {"H", hours}});
                    }
        }
        // Company-wide days, and some employees exempted from them.
        for (int year = 2010; year <= 2020; ++year)
            for (int r : {1, 2}) {
                const QDate day(year, 12, 24 + r);
                Exec(entry, {{"E", 0}, {"W", day}, {"R", r}, {"H", 8.0}});
                for (int e = 3; e <= EmployeeCount; e += 50)
                    Exec(entry, {{"E", -e}, {"W", day}, {"R", r}, {"H", 8.0}});
            }
    }
    dm.DaysawayDB.Commit();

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
        for (int r = 1; r <= ReasonCount; ++r) {
            float accrued = 0;
            try {
                accrued = engine.CalcAccrual(r, false, asOf);
            } catch (const ERecError &error) {
                if (dumpFile.isOpen())
                    dump << emp.EmpID << ' ' << r << " error " << error.Message() << '\n';
                continue;
            }
            const QString basis = engine.GetPolicyYearBasis(r);
            TDate yearStart;
            if (basis == QLatin1String("Cal"))
                yearStart = EncodeDate(Year(asOf), 1, 1);
            else if (basis == QLatin1String("Anniv"))
                yearStart = NearestValidDate(Year(asOf), Month(emp.StartDate), Day(emp.StartDate));
            else
                yearStart = NearestValidDate(Year(asOf), UserYearMonth, UserYearDay);
            if (yearStart > asOf)
                yearStart = AddYears(-1, yearStart);
            yearStart = std::max(yearStart, emp.StartDate);
            TDate yearEnd = AddYears(1, yearStart) - 1;
            if (emp.EndDate && emp.EndDate < yearEnd)
                yearEnd = emp.EndDate;
            const float taken = engine.GetHoursTaken(r, yearStart, yearEnd);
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
    const QList<ReasonSetup> reasons = Reasons();
    for (int r = 1; r <= ReasonCount; ++r) {
        out << "  " << QString::fromLatin1(reasons[r - 1].name).leftJustified(10) << ' ';
        try {
            const float accrued = engine.CalcAccrual(r, false, asOf);
            out << "accrued " << QString::number(double(accrued), 'f', 2).rightJustified(8) << "  carried "
                << QString::number(double(engine.CarriedHours), 'f', 2).rightJustified(8) << "  basis "
                << engine.GetPolicyYearBasis(r) << '\n';
        } catch (const ERecError &error) {
            out << "error: " << error.Message() << '\n';
        }
    }

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
    out << "\nAll " << EmployeeCount << " employees x " << ReasonCount << " reasons as of "
        << ToQDate(asOf).toString(Qt::ISODate) << ":\n"
        << "  engine (panel path): " << ms(engineNs) << " ms\n"
        << "  baseline (one summing query): " << ms(baselineNs) << " ms\n"
        << "  ratio: " << QString::number(double(engineNs) / double(std::max<qint64>(baselineNs, 1)), 'f', 1) << "\n"
        << "One employee's panel (" << ReasonCount << " reasons), mean of " << PanelRepeats << ":\n"
        << "  engine: " << ms(onePanelNs) << " ms\n"
        << "  baseline (that employee's summing query): " << ms(oneBaselineNs) << " ms\n"
        << "  ratio: " << QString::number(double(onePanelNs) / double(std::max<qint64>(oneBaselineNs, 1)), 'f', 1)
        << "\n(checksums " << checksum << ", " << baselineSum << ")\n";
    return 0;
}
