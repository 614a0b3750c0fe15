// Times the balances the user sees, through the balances panel's own calls: read the employee's leave,
// then for every reason the employee's accrual, the benefit year and the hours taken in it, each through
// the same entry points the panel calls. Next to it, in the same run and on the same file, two floors on
// a connection of their own through the SQLite library:
// - the raw per-month-sum query: one query returning every per-month sum the walk reads (each
//   employee's own entries, the company-wide entries and the exemptions from them, by reason and month);
// - the physical floor: every row of each employee's entries read once (own, company-wide within the
//   employment, exemptions), then an in-memory loop forming the same sums and walking the months.
// The three take turns, in a rotating order, for a number of rounds; the medians of wall and CPU time
// are printed with the ratios. Then one employee's panel at a time (a different employee each time)
// next to the per-month-sum query of that employee alone, also in turns.
//
// BENCH_EMPLOYEES=<n> (default 1,000), BENCH_ROUNDS=<n> (default 5), BENCH_ODD_HOURS=1 (hours without
// an exact binary form), BENCH_DUMP=<file> (every figure as raw float bits, to prove that two builds
// agree to the bit), BENCH_LEAVE_TABLE=1 (the leave copied into MemDaysaway, as the reports take it,
// instead of held in memory: the two dumps must agree to the bit).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>
#include <algorithm>
#include <bit>
#include <ctime>
#include <functional>
#include <sqlite3.h>

#include "bench/BenchData.h"
#include "core/AppGlobals.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "support/TestDatabase.h"

namespace {

constexpr int PanelRepeats = 200;

struct TPanelFigures {
    bool HasAvailable = true;
    float Available = 0;
    float Carried = 0;
    TBenefitYear Year;
    float Scheduled = 0;
    QString Error;
};

// Wall and CPU time of one run.
struct TTimes {
    double WallMs = 0;
    double CpuMs = 0;
};

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

TTimes Measure(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const double cpu = CpuNow();
    wall.start();
    work();
    return {double(wall.nsecsElapsed()) / 1e6, CpuNow() - cpu};
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

[[noreturn]] void Fail(const QString &why)
{
    QTextStream(stderr) << "bench_balances: " << why << '\n';
    std::exit(1);
}

// A statement on the floors' own connection.
class TRawStatement {
public:
    TRawStatement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            Fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    ~TRawStatement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt *operator*() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

// Every per-month sum the walk reads, for every employee or for one (?1): the sums of each owner
// (an employee, the company-wide entries as 0, an exemption as minus the employee) by reason and month.
const char *const MonthSumsSql = "select EmpID, ReasonID, substr(WeekDate, 1, 7) as Month, sum(Hours) from Daysaway "
                                 "group by EmpID, ReasonID, Month";
const char *const OneMonthSumsSql = "select EmpID, ReasonID, substr(WeekDate, 1, 7) as Month, sum(Hours) "
                                    "from Daysaway where EmpID in (?1, 0, -?1) group by EmpID, ReasonID, Month";
// The rows of one employee's leave: own entries, company-wide entries within the employment, exemptions.
const char *const EmployeeRowsSql = "select EmpID, ReasonID, WeekDate, Hours from Daysaway where EmpID = ?1 "
                                    "union all "
                                    "select EmpID, ReasonID, WeekDate, Hours from Daysaway "
                                    " where EmpID = 0 and WeekDate >= ?2 and WeekDate <= ?3 "
                                    "union all "
                                    "select EmpID, ReasonID, WeekDate, Hours from Daysaway where EmpID = -?1";

double RunMonthSums(sqlite3_stmt *stmt)
{
    double sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sum += sqlite3_column_double(stmt, 3);
    sqlite3_reset(stmt);
    return sum;
}

// The physical floor for one employee: read the rows once, then sum them by reason and month (less the
// exempted company-wide days) and walk the months from the hire date to the as-of date, closing a year
// every twelve months, as the walk reads its sums.
double Floor(sqlite3_stmt *stmt, const AccrualEmployee &emp, TDate asOf)
{
    const QByteArray from = ToQDate(emp.StartDate).toString(Qt::ISODate).toLatin1();
    const QByteArray to = emp.EndDate ? ToQDate(emp.EndDate).toString(Qt::ISODate).toLatin1() : QByteArray("2999-12-31");
    sqlite3_bind_int(stmt, 1, emp.EmpID);
    sqlite3_bind_text(stmt, 2, from.constData(), int(from.size()), SQLITE_STATIC);
    sqlite3_bind_text(stmt, 3, to.constData(), int(to.size()), SQLITE_STATIC);
    const int firstMonth = Year(emp.StartDate) * 12 + Month(emp.StartDate) - 1;
    const int lastMonth = Year(asOf) * 12 + Month(asOf) - 1;
    const int months = std::max(0, lastMonth - firstMonth + 1);
    QVarLengthArray<double, 8 * 160> sums(BenchReasonCount * months, 0.0);
    QVarLengthArray<std::pair<int, int>, 32> exempted; // (reason, day) as reason * 100000000 + yyyymmdd
    QVarLengthArray<std::tuple<int, int, int, double>, 64> global; // reason, month index, yyyymmdd, hours
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const int owner = sqlite3_column_int(stmt, 0);
        const int reason = sqlite3_column_int(stmt, 1);
        const char *date = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 2));
        const int y = (date[0] - '0') * 1000 + (date[1] - '0') * 100 + (date[2] - '0') * 10 + (date[3] - '0');
        const int m = (date[5] - '0') * 10 + (date[6] - '0');
        const int d = (date[8] - '0') * 10 + (date[9] - '0');
        const double hours = sqlite3_column_double(stmt, 3);
        const int month = y * 12 + m - 1 - firstMonth;
        if (owner < 0)
            exempted.append({reason, y * 10000 + m * 100 + d});
        else if (owner == 0)
            global.append({reason, month, y * 10000 + m * 100 + d, hours});
        else if (reason >= 1 && reason <= BenchReasonCount && month >= 0 && month < months)
            sums[(reason - 1) * months + month] += hours;
    }
    sqlite3_reset(stmt);
    for (const auto &[reason, month, day, hours] : global) {
        if (std::find(exempted.cbegin(), exempted.cend(), std::make_pair(reason, day)) != exempted.cend())
            continue;
        if (reason >= 1 && reason <= BenchReasonCount && month >= 0 && month < months)
            sums[(reason - 1) * months + month] += hours;
    }
    double result = 0;
    for (int r = 0; r < BenchReasonCount; ++r) {
        double year = 0;
        for (int i = 0; i < months; ++i) {
            year += sums[r * months + i];
            if ((i + 1) % 12 == 0) {
                result += year;
                year = 0;
            }
        }
        result += year;
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // No window is shown: run without a display unless told otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    TestDatabase fixture;
    if (!fixture.Open())
        Fail(QStringLiteral("could not open a data folder"));
    TDaysawayDataMod &dm = fixture.DataMod();
    UserYearMonth = 7;
    UserYearDay = 1;

    const int employeeCount = BenchEmployeesFromEnvironment();
    bool roundsSet = false;
    const int rounds = std::clamp(qEnvironmentVariableIntValue("BENCH_ROUNDS", &roundsSet), 3, 51);
    const int roundCount = roundsSet ? rounds : 5;
    const QList<AccrualEmployee> employees =
        BuildBenchData(dm, qEnvironmentVariableIsSet("BENCH_ODD_HOURS"), employeeCount);
    const BenchDataSize size = MeasureBenchData(dm);
    const TDate asOf = EncodeDate(2020, 6, 15);

    QFile dumpFile(qEnvironmentVariable("BENCH_DUMP"));
    QTextStream dump(&dumpFile);
    if (!dumpFile.fileName().isEmpty() && !dumpFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        Fail(QStringLiteral("could not write ") + dumpFile.fileName());
    const auto bits = [](float value) { return QString::number(std::bit_cast<quint32>(value), 16); };

    // The panel's own sequence for one employee, call for call: the leave read up to the end date
    // (2999-12-31 while employed), then per reason the accrual (its expected refusals leave the figure
    // out), the benefit year and the leave taken in it.
    QList<TPanelFigures> figures(BenchReasonCount);
    const auto loadLeave = qEnvironmentVariableIsSet("BENCH_LEAVE_TABLE") ? &LoadMemDaysaway : &LoadEmployeeLeave;
    auto panel = [&](const AccrualEmployee &emp) {
        const TDate loadEnd = emp.EndDate != 0 ? emp.EndDate : EncodeDate(2999, 12, 31);
        loadLeave(emp.EmpID, emp.StartDate, loadEnd);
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

    // The floors' own connection on the same file.
    sqlite3 *raw = nullptr;
    if (sqlite3_open_v2(fixture.DataFilePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("cannot open the data file"));
    sqlite3_busy_timeout(raw, 10000);
    const TRawStatement monthSums(raw, MonthSumsSql);
    const TRawStatement oneMonthSums(raw, OneMonthSumsSql);
    const TRawStatement employeeRows(raw, EmployeeRowsSql);
    double floorSum = 0;
    double monthSum = 0;
    auto floorAll = [&] {
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        for (const AccrualEmployee &emp : std::as_const(employees))
            floorSum += Floor(*employeeRows, emp, asOf);
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    };

    // Every figure once, written to the dump; it warms every path as well.
    for (const AccrualEmployee &emp : std::as_const(employees)) {
        panel(emp);
        record(emp);
    }
    dumpFile.close();
    monthSum += RunMonthSums(*monthSums);
    floorAll();

    // All employees: the three take turns, the first of each round moving on by one.
    const QList<std::pair<QString, std::function<void()>>> sides = {
        {QStringLiteral("panel path"),
         [&] {
             for (const AccrualEmployee &emp : std::as_const(employees))
                 panel(emp);
         }},
        {QStringLiteral("per-month-sum query"), [&] { monthSum += RunMonthSums(*monthSums); }},
        {QStringLiteral("physical floor"), floorAll},
    };
    QList<QList<double>> wall(sides.size()), cpu(sides.size());
    for (int round = 0; round < roundCount; ++round)
        for (int k = 0; k < sides.size(); ++k) {
            const int s = (round + k) % int(sides.size());
            const TTimes t = Measure(sides[s].second);
            wall[s] << t.WallMs;
            cpu[s] << t.CpuMs;
        }

    // One employee at a time, a different one each time, spread over the folder, against that
    // employee's per-month-sum query; in turns as above.
    const auto picked = [&](int i) -> const AccrualEmployee & {
        return employees[int((qint64(i) * 7919 + 41) % employees.size())];
    };
    const QList<std::function<void()>> oneSides = {
        [&] {
            for (int i = 0; i < PanelRepeats; ++i)
                panel(picked(i));
        },
        [&] {
            for (int i = 0; i < PanelRepeats; ++i) {
                sqlite3_bind_int(*oneMonthSums, 1, picked(i).EmpID);
                monthSum += RunMonthSums(*oneMonthSums);
            }
        },
    };
    QList<QList<double>> oneWall(oneSides.size()), oneCpu(oneSides.size());
    for (int round = 0; round < roundCount; ++round)
        for (int k = 0; k < oneSides.size(); ++k) {
            const int s = (round + k) % int(oneSides.size());
            const TTimes t = Measure(oneSides[s]);
            oneWall[s] << t.WallMs / PanelRepeats;
            oneCpu[s] << t.CpuMs / PanelRepeats;
        }
    sqlite3_close(raw);

    const auto ms = [](double value) { return QString::number(value, 'f', 3); };
    const auto ratio = [](double a, double b) { return QString::number(a / std::max(b, 1e-9), 'f', 2); };
    out << size.Employees << " employees, " << BenchReasonCount << " reasons, " << size.Entries
        << " entries; balances as of " << ToQDate(asOf).toString(Qt::ISODate) << "; medians of " << roundCount
        << " rounds, the sides in turns\n"
        << "All employees (wall ms / CPU ms):\n";
    for (int s = 0; s < sides.size(); ++s)
        out << "  " << sides[s].first.leftJustified(22) << ms(Median(wall[s])) << " / " << ms(Median(cpu[s])) << "\n";
    out << "  panel / per-month-sum query: " << ratio(Median(wall[0]), Median(wall[1])) << " wall, "
        << ratio(Median(cpu[0]), Median(cpu[1])) << " CPU (goal: at most 1.5)\n"
        << "  panel / physical floor:      " << ratio(Median(wall[0]), Median(wall[2])) << " wall, "
        << ratio(Median(cpu[0]), Median(cpu[2])) << " CPU (goal: at most 5)\n"
        << "One employee's panel, " << PanelRepeats << " different employees (ms each, wall / CPU):\n"
        << "  panel path:            " << ms(Median(oneWall[0])) << " / " << ms(Median(oneCpu[0])) << "\n"
        << "  that employee's query: " << ms(Median(oneWall[1])) << " / " << ms(Median(oneCpu[1])) << "\n"
        << "  ratio: " << ratio(Median(oneWall[0]), Median(oneWall[1])) << " wall, "
        << ratio(Median(oneCpu[0]), Median(oneCpu[1])) << " CPU (goal: at most 2)\n"
        << "(checksums " << QString::number(checksum, 'f', 4) << ", " << QString::number(floorSum, 'f', 4) << ", "
        << QString::number(monthSum, 'f', 4) << ")\n";
    return 0;
}
