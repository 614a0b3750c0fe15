/*
 * Fills an empty data folder with repeatable leave data for the benchmarks and counts what it
 * holds. The reasons with their policies and rate bands go in first, then each employee with
 * accrual start and leave entries, and last the company-wide days with the exemptions from them.
 * All of it runs through prepared statements in one transaction, and one seeded generator supplies
 * the hire dates, end dates, entry days and hours. The sign of EmpID carries meaning in the leave
 * table: positive for an employee, 0 for everyone, negative for that employee's exemption.
 */
#include "bench/BenchData.h"

#include <QRandomGenerator>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

// The list must hold BenchReasonCount entries, because the fill indexes it up to that count.
// Within a reason each band starts at the month where the one before ended, and the last ends at
// 960: Service runs 0-12, 12-120 and 120-960.
QList<BenchReasonSetup> BenchReasons()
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

// Keys are parameter names without the colon, so "R" fills :R. The fill reuses one query for many
// rows, so each call passes the statement's full set of parameters.
void BenchExec(db::Query &query, const QVariantMap &params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.ExecSQL();
}

int BenchEmployeesFromEnvironment()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("BENCH_EMPLOYEES", &ok);
    // A value outside the range is not clamped: 99, 100001 and text that is no number all give the
    // default of 1,000.
    return ok && count >= 100 && count <= 100000 ? count : BenchEmployeeCount;
}

QList<AccrualEmployee> BuildBenchData(TDaysawayDataMod &dm, bool oddHours, int employeeCount)
{
    // The order of the random draws is the data: keep it when changing this function, or every figure
    // the benchmarks print moves.
    QRandomGenerator random(20240601);
    QList<AccrualEmployee> employees;
    // One transaction covers the whole fill, so an exception at any row rolls everything back and
    // goes on to the caller.
    dm.DaysawayDB.StartTransaction();
    try {
        db::Query reason(dm.DaysawayDB);
        reason.AddLine(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, PolicyFlag, ActiveFlag) VALUES (:R, :N, 1, 1)"));
        db::Query policy(dm.DaysawayDB);
        policy.AddLine(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, "
                                      "ValidateCode, RateIncrease, DefaultPolicy) VALUES (:P, :R, :N, :A, :V, :I, 1)"));
        db::Query band(dm.DaysawayDB);
        band.AddLine(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                    "CarryOverHours, MaximumHours) VALUES (:P, :S, :E, :H, :C, :M)"));
        const QList<BenchReasonSetup> reasons = BenchReasons();
        for (int r = 0; r < BenchReasonCount; ++r) {
            // Reason and policy share the number r + 1, which is also what ties the bands to their
            // policy.
            const BenchReasonSetup &setup = reasons[r];
            BenchExec(reason, {{"R", r + 1}, {"N", QString::fromLatin1(setup.name)}});
            BenchExec(policy, {{"P", r + 1}, {"R", r + 1}, {"N", QString::fromLatin1(setup.name)},
                               {"A", QString::fromLatin1(setup.accrualCode)},
                               {"V", QString::fromLatin1(setup.validateCode)},
                               {"I", QString::fromLatin1(setup.rateIncrease)}});
            for (const TAccrualBand &b : setup.bands)
                BenchExec(band, {{"P", r + 1}, {"S", b.StartMonths}, {"E", b.EndMonths}, {"H", double(b.EarnedHours)},
                                 {"C", double(b.CarryOverHours)}, {"M", double(b.MaximumHours)}});
        }

        db::Query employee(dm.DaysawayDB);
        employee.AddLine(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, EndDate, "
                                        "ActiveFlag, EligibleFlag) VALUES (:E, :L, 'Bench', :S, :T, 1, 1)"));
        db::Query start(dm.DaysawayDB);
        start.AddLine(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) "
                                     "VALUES (:E, :R, :D, :H)"));
        // The row type as the program writes it: "E" for an employee's own or exempting row, "G" global.
        db::Query entry(dm.DaysawayDB);
        // Random days can repeat for the same employee and reason. OR IGNORE drops a row that
        // would break a unique key instead of ending the fill, so the table can hold fewer rows
        // than were sent.
        entry.AddLine(QStringLiteral("INSERT OR IGNORE INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                     "VALUES (:E, :W, :R, :H, :T)"));
        const QString own = QStringLiteral("E");
        const QString global = QStringLiteral("G");
        const QDate firstHire(2008, 1, 1);
        // Numbering starts at 1 because 0 and the negative numbers have their own meaning in the
        // leave table. One employee's draws are finished before the next one's begin, which is why
        // a larger count leaves the first employees unchanged.
        for (int e = 1; e <= employeeCount; ++e) {
            AccrualEmployee emp;
            emp.EmpID = e;
            // The offset is 0 to 1459 days, so hire dates run from 2008-01-01 to 2011-12-30.
            emp.StartDate = FromQDate(firstHire.addDays(random.bounded(365 * 4)));
            // One in ten has left, some time in the last two years.
            emp.EndDate = e % 10 == 0 ? FromQDate(QDate(2018, 7, 1).addDays(random.bounded(700))) : 0;
            employees << emp;
            // An EndDate of 0 means still employed and is stored as a null date, not as a day.
            BenchExec(employee, {{"E", e}, {"L", QStringLiteral("Employee %1").arg(e)}, {"S", ToQDate(emp.StartDate)},
                                 {"T", emp.EndDate ? QVariant(ToQDate(emp.EndDate)) : QVariant()}});
            // As e is a multiple of 4, the reason is 1 or 5: employee 4 gets 5, employee 8 gets 1.
            if (e % 4 == 0)
                BenchExec(start, {{"E", e}, {"R", 1 + e % BenchReasonCount}, {"D", QDate(2012, 1, 1)}, {"H", 16.0}});
            // Ten years of leave: a few entries per reason and year.
            for (int year = 2010; year <= 2020; ++year)
                for (int r = 1; r <= BenchReasonCount; ++r)
                    for (int k = 0; k < 3; ++k) {
                        // The day is drawn before the employment check, so a skipped entry still
                        // uses up one draw, but none for hours.
                        const QDate day = QDate(year, 1, 1).addDays(random.bounded(365));
                        if (FromQDate(day) < emp.StartDate || (emp.EndDate && FromQDate(day) > emp.EndDate))
                            continue;
                        // Both forms make one draw: whole hours run from 4 to 8, odd ones from 4
                        // to 11 in sevenths.
                        const double hours = oddHours ? 4 + random.bounded(50) / 7.0 : double(4 + random.bounded(5));
                        BenchExec(entry, {{"E", e}, {"W", day}, {"R", r}, {"H", hours}, {"T", own}});
                    }
        }
        // Company-wide days, and some employees exempted from them.
        for (int year = 2010; year <= 2020; ++year)
            for (int r : {1, 2}) {
                // Reason 1 falls on December 25 and reason 2 on December 26.
                const QDate day(year, 12, 24 + r);
                BenchExec(entry, {{"E", 0}, {"W", day}, {"R", r}, {"H", 8.0}, {"T", global}});
                // Employees 3, 53, 103 and so on are exempted, 20 of them in a folder of 1,000.
                // The exempting row repeats the day and reason of the company-wide one, which is
                // how the two are matched.
                for (int e = 3; e <= employeeCount; e += 50)
                    BenchExec(entry, {{"E", -e}, {"W", day}, {"R", r}, {"H", 8.0}, {"T", own}});
            }
    } catch (...) {
        dm.DaysawayDB.Rollback();
        throw;
    }
    dm.DaysawayDB.Commit();
    return employees;
}

BenchDataSize MeasureBenchData(TDaysawayDataMod &dm)
{
    db::Query query(dm.DaysawayDB);
    // The two subqueries give a single row. Entries counts company-wide and exempting rows too.
    query.AddLine(QStringLiteral("select (select count(*) from Employee) as Employees, "
                                 "(select count(*) from Daysaway) as Entries"));
    query.Open();
    BenchDataSize size;
    size.Employees = query.AsInteger(QStringLiteral("Employees"));
    size.Entries = query.AsInteger(QStringLiteral("Entries"));
    query.Close();
    return size;
}
