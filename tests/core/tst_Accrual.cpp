// The accrual engine on real tables: balances to the last bit of a 4-byte float, the early answers and
// their exceptions, the band accrual with caps, and the in-memory leave table it counts.
#include <QtTest>
#include <bit>

#include "core/accrual/Accrual.h"
#include "core/AppGlobals.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "support/TestDates.h"

namespace {

// Employee, reason and policy ids used by the single-employee cases. EmpID has to stay above zero,
// because AddLeave stores global entries under owner 0 and exemptions under the negated id, here
// -7. Some cases add a second employee as EmpID + 1 and further policies as PolicyID + 1 and + 2,
// so those values must stay free too.
constexpr int EmpID = 7;
constexpr int ReasonID = 3;
constexpr int PolicyID = 11;

// Nine significant digits are enough to give any two different floats different text, so a
// mismatch of one last bit is still visible in a failure message. With the usual six digits both
// sides could print the same.
QString Bits(float value)
{
    return QString::number(double(value), 'g', 9);
}

} // namespace

// Each case writes rows with the Add helpers, lets Employee() insert the employee and load the
// leave, then asks the engine and compares exact floats. The cases share one database and the
// user-year globals. init() therefore resets the rows and the globals before every case, and a
// case that drops a memory table creates it again itself.
class TestAccrual : public QObject {
    Q_OBJECT

private:
    // Opened once in initTestCase and kept for the whole run, so the schema and the memory tables
    // outlive a single case.
    TestDatabase m_db;

    // Runs on the same connection the engine reads from. The cases about held leave and held
    // policies depend on this, since they expect the next answer to follow a write made here.
    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }

    // MemDaysaway is not in this list, so leave loaded by an earlier case stays there until
    // Employee() or a direct load call replaces it.
    void ClearAll()
    {
        for (const char *table :
             {"Employee", "Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Daysaway"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // With policyFlag false the engine answers from the accrual start alone, even if a policy is
    // assigned: the rows of earlyAnswers_data without the flag assign one and still expect the
    // start's 16 hours or nothing.
    void AddReason(int id, const QString &name, bool policyFlag)
    {
        Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, PolicyFlag) VALUES (:R, :N, :F)"),
             {{"R", id}, {"N", name}, {"F", policyFlag}});
    }

    // bands: "start-end:earned/carry/max;..."
    void AddPolicy(int id, int reasonID, const QString &code, const QString &freq, const QString &rate, bool isDefault,
                   const QString &bands)
    {
        // The row alone does not tie the policy to an employee. It applies either through Assign()
        // or, for employees without an assignment to the reason, through isDefault.
        Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                            "RateIncrease, DefaultPolicy) VALUES (:P, :R, :N, :A, :V, :I, :D)"),
             {{"P", id}, {"R", reasonID}, {"N", QStringLiteral("Policy %1").arg(id)}, {"A", code}, {"V", freq},
              {"I", rate}, {"D", isDefault}});
        // "0-60:80/40/0" becomes service months 0 to 60, 80 hours a year, at most 40 carried over
        // and maximum 0. A maximum of 0 means no cap, while a carry-over of 0 means that nothing
        // is carried. Month 60 already belongs to the next band. Empty parts are skipped, so an
        // empty string leaves a policy without bands, which earlyAnswers and policyYearBasis rely
        // on.
        for (const QString &band : bands.split(u';', Qt::SkipEmptyParts)) {
            const QStringList parts = band.split(u':');
            const QStringList months = parts[0].split(u'-');
            const QStringList hours = parts[1].split(u'/');
            Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                "CarryOverHours, MaximumHours) VALUES (:P, :S, :E, :H, :C, :M)"),
                 {{"P", id}, {"S", months[0].toInt()}, {"E", months[1].toInt()}, {"H", hours[0].toDouble()},
                  {"C", hours[1].toDouble()}, {"M", hours[2].toDouble()}});
        }
    }

    // A date of 0 stands for no date and is passed as an empty QVariant, so a missing hire or end
    // date is not written as some real day.
    void AddEmployee(int id, TDate hire, TDate end, bool eligible)
    {
        Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, StartDate, EndDate, EligibleFlag) "
                            "VALUES (:E, 'Worker', :S, :T, :F)"),
             {{"E", id},
              {"S", hire ? QVariant(ToQDate(hire)) : QVariant()},
              {"T", end ? QVariant(ToQDate(end)) : QVariant()},
              {"F", eligible}});
    }

    // leave: "date=hours;..." for the employee; "G:date=hours" a global entry, "X:date=hours" an exemption
    // of the employee from the global entry of that day.
    void AddLeave(int empID, int reasonID, const QString &leave)
    {
        // The entry is taken by value because its prefix is cut off below. The owner tells the
        // three kinds apart: for employee 7, "2020-02-03=8" is stored under 7, "G:2020-02-03=8"
        // under 0 and "X:2020-02-03=8" under -7.
        for (QString entry : leave.split(u';', Qt::SkipEmptyParts)) {
            int owner = empID;
            if (entry.startsWith(QLatin1String("G:")))
                owner = 0;
            else if (entry.startsWith(QLatin1String("X:")))
                owner = -empID;
            // Both prefixes are two characters long and are the only way owner can differ from
            // empID, so this one test covers them. Without the cut, the date part would start with
            // the prefix and not parse.
            if (owner != empID)
                entry = entry.mid(2);
            const QStringList parts = entry.split(u'=');
            Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) VALUES (:E, :W, :R, :H)"),
                 {{"E", owner}, {"W", QDate::fromString(parts[0], Qt::ISODate)}, {"R", reasonID},
                  {"H", parts[1].toDouble()}});
        }
    }

    // start: "date=hours" or empty
    void AddStart(int empID, int reasonID, const QString &start)
    {
        // No row and a row with 0 hours are different cases. "2020-06-05=0" makes the calculation
        // open on 5 June 2020 with nothing, whereas an empty string leaves the opening to the hire
        // date.
        if (start.isEmpty())
            return;
        const QStringList parts = start.split(u'=');
        Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) VALUES (:E, :R, :D, :H)"),
             {{"E", empID}, {"R", reasonID}, {"D", QDate::fromString(parts[0], Qt::ISODate)},
              {"H", parts[1].toDouble()}});
    }

    // An assignment takes precedence over the reason's default policy. In panelFigures employee 31
    // gets policy 22 this way although policy 21 is the default for the same reason.
    void Assign(int empID, int reasonID, int policyID)
    {
        Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, :R, :P)"),
             {{"E", empID}, {"R", reasonID}, {"P", policyID}});
    }

    // Call this after AddLeave: it fills the in-memory leave table from the rows present at that
    // moment. The returned struct carries the same dates and eligibility as the inserted row, so
    // the table and the value handed to the engine cannot disagree.
    AccrualEmployee Employee(const QString &hire, const QString &end, bool eligible)
    {
        AccrualEmployee emp;
        emp.EmpID = EmpID;
        emp.StartDate = D(hire);
        emp.EndDate = D(end);
        emp.Eligible = eligible;
        AddEmployee(EmpID, emp.StartDate, emp.EndDate, eligible);
        LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
        return emp;
    }

    // The order here is the order in which every calcAccrual row streams its values, and the three
    // columns added by the caller follow after forReport. Qt Test checks the streamed types, so
    // float columns need literals with the f suffix.
    static void AddPolicyColumns()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("bands");
        QTest::addColumn<QString>("hire");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("asOf");
        QTest::addColumn<bool>("forReport");
    }

private slots:
    void initTestCase()
    {
        // This comes before any Exec, which needs the open connection. If it fails, Qt Test skips
        // the test functions instead of running them against no database.
        QVERIFY(m_db.Open());
        // Every case rewrites its rows; waiting for the disk after each of them buys the tests nothing.
        Exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(m_db.DataMod().DaysawayDB.QuotedSchema()));
    }

    void init()
    {
        // Qt Test calls init() before every test function and again before every data row, so the
        // same ids can be inserted each time.
        ClearAll();
        // Several cases set these globals and leave them changed. Resetting them to 1 January
        // keeps one case's user year from moving the year ends of the next.
        UserYearMonth = 1;
        UserYearDay = 1;
    }

    // The expected floats follow from one pattern: hours earned up to a year end, less that year's
    // leave, limited by the carry-over, plus what the current year earns. Leave of the current
    // year is not taken off the result, except for a leaver once a later year is asked about.
    // "carried" is the part brought into the last benefit year.
    void calcAccrual_data()
    {
        AddPolicyColumns();
        QTest::addColumn<QString>("userYear"); // month/day
        QTest::addColumn<float>("expected");
        QTest::addColumn<float>("carried");

        const QString band80 = QStringLiteral("0-960:80/40/0");
        // Under the calendar year, 15 March to December 2019 earns 17/31 of 6.667 plus nine
        // months, 63.656 hours. The 16 hours taken in 2019 leave 47.656, of which 40 are carried.
        // The yearly case adds 80 for 2020 and gives 120. The 8 hours of February 2020 stay in the
        // result because their year is still open.
        const QString leave = QStringLiteral("2019-06-03=8;2019-09-10=8;2020-02-03=8");
        // The calendar-year worked example and its monthly twins.
        QTest::newRow("calendar yearly") << "C" << "Y" << "E" << band80 << "2019-03-15" << "" << "" << leave
                                         << "2020-06-10" << false << "1/1" << 120.0f << 40.0f;
        // Monthly accrual for the panel counts the month of the as-of date in full: January to
        // June earn 6 x 6.667 = 40 on top of the 40 carried. The report case below stops at five
        // whole months, 33.333.
        QTest::newRow("calendar monthly, panel") << "C" << "M" << "E" << band80 << "2019-03-15" << "" << "" << leave
                                                 << "2020-06-10" << false << "1/1" << 80.0f << 40.0f;
        QTest::newRow("calendar monthly, report drops June's day")
            << "C" << "M" << "E" << band80 << "2019-03-15" << "" << "" << leave << "2020-06-10" << true << "1/1"
            << 73.333336f << 40.0f;
        QTest::newRow("report on the month's last day counts it")
            << "C" << "M" << "E" << band80 << "2019-03-15" << "" << "" << leave << "2020-06-30" << true << "1/1" << 80.0f
            << 40.0f;
        QTest::newRow("report the day before does not")
            << "C" << "M" << "E" << band80 << "2019-03-15" << "" << "" << leave << "2020-06-29" << true << "1/1"
            << 73.333336f << 40.0f;
        QTest::newRow("carry-over 0 empties every year end")
            << "C" << "Y" << "E" << "0-960:80/0/0" << "2019-03-15" << "" << "" << leave << "2020-06-10" << false << "1/1"
            << 80.0f << 0.0f;

        // A leaver is computed through the end date, also one on a month start (1 March earns its day);
        // the final year's leave comes off only when asked later.
        QTest::newRow("leaver asked in the final year")
            << "C" << "Y" << "E" << band80 << "2019-03-15" << "2020-03-20" << "" << leave << "2020-06-10" << false << "1/1"
            << 57.634407f << 40.0f;
        // By the end date 40 carried, two months of 6.667 and 20/31 of March give 57.634. Asked in
        // 2021, the year 2020 is closed, so its 8 hours of leave come off and 49.634 is both the
        // result and the carried figure.
        QTest::newRow("leaver asked a year later")
            << "C" << "Y" << "E" << band80 << "2019-03-15" << "2020-03-20" << "" << leave << "2021-03-01" << false << "1/1"
            << 49.634407f << 49.634407f;
        QTest::newRow("leaver on a month start, final year")
            << "C" << "Y" << "E" << band80 << "2019-03-15" << "2020-03-01" << "" << leave << "2020-06-10" << false << "1/1"
            << 53.5483856f << 40.0f;
        // The single day of March is worth 1/31 of 6.667, or 0.215 hours: 40 + 13.333 + 0.215 - 8
        // = 45.548. Dropping the last day would give 45.333.
        QTest::newRow("leaver on a month start, asked later")
            << "C" << "Y" << "E" << band80 << "2019-03-15" << "2020-03-01" << "" << leave << "2021-03-01" << false << "1/1"
            << 45.5483856f << 45.5483856f;

        // Rate increase: a band beginning mid-year applies from the year start ("B") or from its day.
        const QString twoBands = QStringLiteral("0-60:80/1000/0;60-960:120/1000/0");
        // Sixty months of service are reached on 1 July 2020. The half year 2015 and four full
        // years earn 360 hours at 80 a year. With "B" the whole of 2020 is paid at 120, giving
        // 480.
        QTest::newRow("rate increase from the benefit year")
            << "C" << "Y" << "B" << twoBands << "2015-07-01" << "" << "" << "" << "2020-03-01" << false << "1/1" << 480.0f
            << 360.0f;
        // With "E" the first half of 2020 still earns 40 at the old rate and the second half 60 at
        // the new one, so the total is 460.
        QTest::newRow("rate increase from the band's day")
            << "C" << "Y" << "E" << twoBands << "2015-07-01" << "" << "" << "" << "2020-03-01" << false << "1/1" << 460.0f
            << 360.0f;

        // An opening in December reaches the year end at the first month start, taking the whole year off.
        QTest::newRow("December opening")
            << "C" << "Y" << "E" << "0-960:80/1000/0" << "2019-12-10" << "" << "" << "2019-03-04=2;2019-12-20=4"
            << "2020-03-01" << false << "1/1" << 78.731186f << -1.2688174f;

        // Anniversary year from the 31st: accrual months start on the month's last day when shorter.
        const QString band120 = QStringLiteral("0-960:120/1000/0");
        // The first accrual month runs from 31 January to the last day of February. On 27 February
        // only that month counts, 10 hours. One day later the second month has begun and is
        // counted in full, giving 20.
        QTest::newRow("anniversary day 31, before February's last day")
            << "A" << "M" << "E" << band120 << "2019-01-31" << "" << "" << "" << "2019-02-27" << false << "1/1" << 10.0f
            << 0.0f;
        QTest::newRow("anniversary day 31, on February's last day")
            << "A" << "M" << "E" << band120 << "2019-01-31" << "" << "" << "" << "2019-02-28" << false << "1/1" << 20.0f
            << 0.0f;
        // A year start of 29 February is 28 February in common years: leave on that day is the new year's.
        QTest::newRow("anniversary from 29 February")
            << "A" << "Y" << "E" << "0-960:80/1000/0" << "2016-02-29" << "" << "" << "2016-03-05=8;2017-02-28=5"
            << "2017-03-10" << false << "1/1" << 152.0f << 72.0f;

        // The organisation's year from 1 July; an unknown code is read the same way.
        QTest::newRow("user year") << "U" << "Y" << "E" << band80 << "2019-03-15" << "" << "" << leave << "2020-06-10"
                                   << false << "7/1" << 95.655914f << 15.655914f;
        // The year end is 1 July 2019. Up to it 17/31 of March and three months earn 23.656 hours,
        // and the 8 hours of 3 June come off, leaving 15.656. The full year that follows adds 80.
        // The leave of September and February falls in that open year.
        QTest::newRow("unknown code is the user year")
            << "X" << "Y" << "E" << band80 << "2019-03-15" << "" << "" << leave << "2020-06-10" << false << "7/1"
            << 95.655914f << 15.655914f;

        // Accrual starts.
        QTest::newRow("start on 1 January is carried")
            << "C" << "Y" << "E" << band80 << "2015-05-01" << "" << "2020-01-01=30" << "" << "2020-06-10" << false << "1/1"
            << 110.0f << 30.0f;
        // Without a hire date there is no service to measure before the accrual start, yet the
        // walk still runs: 30 hours on 1 January plus three months of 6.667 give 50.
        QTest::newRow("no hire date counts from the start")
            << "C" << "M" << "E" << band80 << "" << "" << "2020-01-01=30" << "" << "2020-03-10" << false << "1/1" << 50.0f
            << 30.0f;
        QTest::newRow("as-of on the hire date") << "C" << "Y" << "E" << band80 << "2019-03-15" << "" << "" << ""
                                                << "2019-03-15" << false << "1/1" << 0.0f << 0.0f;
        // With both dates on 1 April 2020 there is nothing to walk through, so the 12 opening
        // hours come back unchanged and nothing counts as carried.
        QTest::newRow("end date on the start date gives the start's hours")
            << "C" << "Y" << "E" << band80 << "2019-03-15" << "2020-04-01" << "2020-04-01=12" << "" << "2020-06-10"
            << false << "1/1" << 12.0f << 0.0f;

        // Global entries count unless the employee is exempted from them.
        QTest::newRow("carry not reached after global leave")
            << "C" << "Y" << "E" << "0-960:80/60/0" << "2019-03-15" << "" << "" << "G:2019-12-24=8" << "2020-06-10"
            << false << "1/1" << 135.65591f << 55.655914f;
        // The exemption restores the balance to 63.656 hours at the year end, above the carry-over
        // limit of 60, so 60 + 80 = 140. In the case before it, the global 8 hours leave 55.656,
        // under the limit, and the result is lower.
        QTest::newRow("exempted global entry not counted")
            << "C" << "Y" << "E" << "0-960:80/60/0" << "2019-03-15" << "" << ""
            << "G:2019-12-24=8;X:2019-12-24=8" << "2020-06-10" << false << "1/1" << 140.0f << 60.0f;

        // A band ending right where the walk stands: the empty step changes the band and the walk goes on.
        const QString fiveYears = QStringLiteral("0-60:80/40/0;60-960:120/60/0");
        // The start of 15 June 2020 earns 16/30 of 6.667 up to 1 July, 3.556 hours, where the
        // five-year band ends. Six months at 10 hours follow, and with the 10 opening hours this
        // makes 73.556. If the empty step at 1 July ended the walk, those 60 hours would be
        // missing.
        QTest::newRow("band ends on the position, calendar")
            << "C" << "Y" << "E" << fiveYears << "2015-07-01" << "" << "2020-06-15=10" << "" << "2020-09-10" << false
            << "1/1" << 73.555557f << 0.0f;
        // Here 1 July is also the benefit year end, so the 13.556 hours reached by then are
        // carried, and the new band adds a whole year of 120.
        QTest::newRow("band ends on the position, anniversary")
            << "A" << "Y" << "E" << fiveYears << "2015-07-01" << "" << "2020-06-15=10" << "" << "2020-09-10" << false
            << "1/1" << 133.55556f << 13.555555f;
        QTest::newRow("band ends on the position, user year")
            << "U" << "Y" << "E" << fiveYears << "2015-07-01" << "" << "2020-06-15=10" << "" << "2020-09-10" << false
            << "7/1" << 133.55556f << 13.555555f;

        // A band ending inside a partial month: the old rate up to its end, the new one from there.
        QTest::newRow("band ends in the opening month")
            << "C" << "Y" << "E" << fiveYears << "2015-06-10" << "" << "2020-06-05=0" << "" << "2020-06-20" << false
            << "1/1" << 68.111115f << 0.0f;
        // The band changes on 10 June, inside the leaver's last month. 40 carried, five months at
        // 6.667, nine days at the old rate (2 hours) and eleven days at the new one (3.667) make
        // 79. The last day, 20 June, is among the eleven.
        QTest::newRow("leaver's band ends in the final month")
            << "C" << "Y" << "E" << fiveYears << "2015-06-10" << "2020-06-20" << "" << "" << "2021-02-01" << false
            << "1/1" << 79.0f << 79.0f;

        // A year start on a clamped day that is also a band end: the year closes there.
        QTest::newRow("band end on a clamped year start")
            << "U" << "Y" << "E" << "0-12:80/40/0;12-960:120/60/0" << "2019-04-30" << "" << "" << "" << "2021-06-10"
            << false << "4/31" << 180.0f << 60.0f;
        // A year start of 30 February is the month's last day in each year, 29 February in leap years.
        QTest::newRow("year start back on its day after a short February")
            << "U" << "Y" << "E" << "0-960:120/40/0" << "2025-03-01" << "" << "" << "" << "2027-06-01" << false
            << "2/30" << 160.0f << 40.0f;

        // Service before the hire date counts as none: the first band's rate, not the last one's.
        QTest::newRow("accrual start before the hire date")
            << "C" << "Y" << "E" << "0-60:120/20/0;62-960:144/20/0" << "2013-05-01" << "" << "2012-04-23=0" << ""
            << "2013-05-27" << false << "1/1" << 140.0f << 20.0f;

        // The last day worked earns also when it is an accrual-month start.
        QTest::newRow("leaver's last day on a month start")
            << "C" << "Y" << "E" << "0-960:120/1000/0" << "2020-01-01" << "2020-06-01" << "" << "" << "2021-01-30"
            << false << "1/1" << 50.333332f << 50.333332f;

        // A one-month band starting on a clamped month start (28 February, accrual day 30 or 31) ends
        // before the month start its first piece runs to: the band changes at its end, the next band
        // pays the days from there, and the later pieces and year ends still come.
        QTest::newRow("one-month band ending behind the position")
            << "U" << "Y" << "E" << "0-12:120/40/0;12-13:120/80/0" << "2021-02-28" << "" << "" << ""
            << "2022-06-02" << false << "5/30" << 200.0f << 80.0f;
        // The second band allows no carry-over and caps the balance at 32. The last year therefore
        // opens at 0 and its 120 hours stop at 32. Staying in the first band would show its much
        // higher limits instead.
        QTest::newRow("one-month capped band ending behind the position")
            << "X" << "Y" << "E" << "0-13:120/1000/80;13-14:120/0/32" << "2013-01-30" << "" << "2014-02-08=0" << ""
            << "2015-03-07" << false << "2/31" << 32.0f << 0.0f;

        // A band ending off a clamped accrual day: from 30 June (accrual day 31) eleven whole months
        // reach the band end on 30 May, so the piece from 30 April to the band end is not earned again.
        QTest::newRow("band end off a clamped accrual day")
            << "U" << "M" << "E" << "0-9:117/100000/0;9-31:101/100000/0;31-61:133/100000/0;61-960:234/100000/0"
            << "2014-04-30" << "2024-01-31" << "2016-03-07=19" << "" << "2021-09-16" << false << "6/31" << 971.978516f
            << 913.478516f;
        // An accrual start before the hire date holds the first band, one month long, for months: the
        // days of its last month up to its end are earned at its rate, not skipped.
        QTest::newRow("one-month first band held from a start before the hire")
            << "C" << "Y" << "E" << "0-1:240/100000/0;1-960:228/100000/0" << "2004-02-27" << "" << "2003-10-20=0" << ""
            << "2006-09-17" << false << "1/1" << 734.580627f << 506.580627f;
        QTest::newRow("one-month first band, hired on 29 February, leaver")
            << "C" << "Y" << "E" << "0-1:80/100000/0;1-10:145/100000/0;10-11:136/100000/0;11-960:211/100000/0"
            << "2016-02-29" << "2019-10-10" << "2015-09-23=20" << "" << "2021-12-04" << false << "1/1" << 751.256287f << 751.256287f;

        // The first year's leave runs from that year's configured start (29 February in a leap year),
        // not from twelve months before the clamped start after it: 28 February 2024 belongs to the
        // year before the opening.
        QTest::newRow("first year from a 29 February start")
            << "U" << "Y" << "E" << "0-960:120/1000/0" << "2019-01-01" << "" << "2024-06-01=40"
            << "2024-02-28=8;2024-02-29=4;2024-07-01=2" << "2025-06-01" << false << "2/29" << 243.333328f
            << 123.333328f;
    }

    // Each row is computed twice, first with the leave in the in-memory table and then with the
    // leave held by LoadEmployeeLeave, and the second answer must equal the first bit for bit.
    void calcAccrual()
    {
        QFETCH(QString, code);
        QFETCH(QString, freq);
        QFETCH(QString, rate);
        QFETCH(QString, bands);
        QFETCH(QString, hire);
        QFETCH(QString, end);
        QFETCH(QString, start);
        QFETCH(QString, leave);
        QFETCH(QString, asOf);
        QFETCH(bool, forReport);
        QFETCH(QString, userYear);
        QFETCH(float, expected);
        QFETCH(float, carried);

        // The globals are set before the calculation because the engine takes the start of the
        // user year from them. "7/1" is month first, then day.
        UserYearMonth = userYear.section(u'/', 0, 0).toInt();
        UserYearDay = userYear.section(u'/', 1, 1).toInt();
        AddReason(ReasonID, QStringLiteral("Vacation"), true);
        AddPolicy(PolicyID, ReasonID, code, freq, rate, false, bands);
        Assign(EmpID, ReasonID, PolicyID);
        AddStart(EmpID, ReasonID, start);
        AddLeave(EmpID, ReasonID, leave);
        const AccrualEmployee emp = Employee(hire, end, true);

        // A value no row expects, so a calculation that returned without setting the carried hours
        // would fail the comparison rather than pass on a leftover 0.
        float carriedHours = -99;
        const float result = CalcAccrual(emp, ReasonID, forReport, D(asOf), carriedHours);
        // The plain == is deliberate. QCOMPARE compares floats with a tolerance and would accept a
        // result that differs in the last bits, which are exactly what these rows pin.
        QVERIFY2(result == expected, qPrintable(Bits(result) + " != " + Bits(expected)));
        QVERIFY2(carriedHours == carried, qPrintable("carried " + Bits(carriedHours) + " != " + Bits(carried)));

        // The balances panel's way in, the leave held in memory, answers the same to the bit.
        LoadEmployeeLeave(emp.EmpID, emp.StartDate, emp.EndDate);
        float heldCarried = -99;
        const float held = CalcAccrual(emp, ReasonID, forReport, D(asOf), heldCarried);
        // Comparing the bit patterns as integers is stricter than ==, which treats 0.0 and -0.0 as
        // equal.
        QCOMPARE(std::bit_cast<quint32>(held), std::bit_cast<quint32>(result));
        QCOMPARE(std::bit_cast<quint32>(heldCarried), std::bit_cast<quint32>(carriedHours));
    }

    // The answers without a walk: non-eligible employees, reasons outside the policies, missing policies.
    void earlyAnswers_data()
    {
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<bool>("policyFlag");
        QTest::addColumn<QString>("policy"); // "none", "default", "assigned", "bandless", "other default"
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("asOf");
        // Used only by rows with an empty error column. The 0.0 in a row that names an exception
        // is a filler.
        QTest::addColumn<float>("expected");
        QTest::addColumn<QString>("error"); // exception class, empty for none

        QTest::newRow("not eligible, start in the year") << false << true << "assigned" << "2020-02-01=16"
                                                         << "2020-06-10" << 16.0f << "";
        // A start of a year other than the as-of date's does not help an employee who is not
        // eligible: there is no answer at all, not a zero. The same start for an eligible employee
        // without a policy gives 0 and no exception.
        QTest::newRow("not eligible, other year") << false << true << "assigned" << "2019-02-01=16" << "2020-06-10"
                                                  << 0.0f << "ENotEligibleError";
        QTest::newRow("not eligible, no start") << false << true << "assigned" << "" << "2020-06-10" << 0.0f
                                                << "ENotEligibleError";
        // Nothing is earned before the opening date, whoever asks.
        QTest::newRow("not eligible, as-of before the start")
            << false << true << "assigned" << "2020-08-01=16" << "2020-06-10" << 0.0f << "";
        QTest::newRow("no policy flag, start in the year") << true << false << "assigned" << "2020-02-01=16"
                                                           << "2020-06-10" << 16.0f << "";
        QTest::newRow("no policy flag, other year") << true << false << "assigned" << "2019-02-01=16" << "2020-06-10"
                                                    << 0.0f << "";
        // For a reason outside the policies the missing start raises an exception. With the flag
        // set but no policy found, the same lack of a start gives a plain 0, as the row "no
        // policy, no start" shows.
        QTest::newRow("no policy flag, no start") << true << false << "assigned" << "" << "2020-06-10" << 0.0f
                                                  << "ENoAccrualRecError";
        QTest::newRow("no policy, start in the year") << true << true << "none" << "2020-02-01=16" << "2020-06-10"
                                                      << 16.0f << "";
        QTest::newRow("no policy, other year") << true << true << "none" << "2019-02-01=16" << "2020-06-10" << 0.0f
                                               << "";
        QTest::newRow("no policy, no start") << true << true << "none" << "" << "2020-06-10" << 0.0f << "";
        QTest::newRow("policy without bands, start in the year")
            << true << true << "bandless" << "2020-02-01=16" << "2020-06-10" << 16.0f << "";
        QTest::newRow("policy without bands, no start") << true << true << "bandless" << "" << "2020-06-10" << 0.0f
                                                        << "";
        QTest::newRow("reason's default policy is used") << true << true << "default" << "" << "2020-06-10" << 120.0f
                                                         << "";
        // The three policies are told apart by their results. The 40 hours carried from 2019 plus
        // 80 for a yearly policy would be 120, plus 200 for the one that is no default 240. The
        // last default accrues monthly, so six months add 40 and the answer is 80.
        QTest::newRow("the last default in id order wins") << true << true << "other default" << "" << "2020-06-10"
                                                           << 80.0f << "";
    }

    // "none" matches no branch below, so the reason stays without a policy. Only the two exception
    // classes named in the data are caught, and any other exception ends the test as unexpected.
    void earlyAnswers()
    {
        QFETCH(bool, eligible);
        QFETCH(bool, policyFlag);
        QFETCH(QString, policy);
        QFETCH(QString, start);
        QFETCH(QString, asOf);
        QFETCH(float, expected);
        QFETCH(QString, error);

        // The name is in mixed case on purpose: the message expected further down carries it in
        // capitals, so the case also pins that conversion.
        AddReason(ReasonID, QStringLiteral("Sick leave"), policyFlag);
        const QString band = QStringLiteral("0-960:80/40/0");
        if (policy == QLatin1String("assigned")) {
            AddPolicy(PolicyID, ReasonID, "C", "Y", "E", false, band);
            Assign(EmpID, ReasonID, PolicyID);
        } else if (policy == QLatin1String("bandless")) {
            // The bandless policy is a default without an assignment, so it is found and then
            // yields nothing to accrue by, which is a different path from finding no policy.
            AddPolicy(PolicyID, ReasonID, "C", "Y", "E", true, QString());
        } else if (policy == QLatin1String("default")) {
            AddPolicy(PolicyID, ReasonID, "C", "Y", "E", true, band);
        } else if (policy == QLatin1String("other default")) {
            AddPolicy(PolicyID, ReasonID, "C", "Y", "E", true, band);
            AddPolicy(PolicyID + 1, ReasonID, "C", "Y", "E", false, QStringLiteral("0-960:200/40/0"));
            AddPolicy(PolicyID + 2, ReasonID, "C", "M", "E", true, band);
        }
        AddStart(EmpID, ReasonID, start);
        const AccrualEmployee emp = Employee(QStringLiteral("2019-03-15"), QString(), eligible);

        float carried = 0;
        QString raised;
        QString message;
        // No row expects -1, so a value that was never assigned cannot be taken for an answer.
        float result = -1;
        try {
            result = CalcAccrual(emp, ReasonID, false, D(asOf), carried);
        } catch (const ENotEligibleError &e) {
            raised = QStringLiteral("ENotEligibleError");
            message = e.Message();
        } catch (const ENoAccrualRecError &e) {
            raised = QStringLiteral("ENoAccrualRecError");
            message = e.Message();
        }
        // The exception name is compared first, with an empty string for none, so the branches
        // below know whether result or message is the one to check. ENoAccrualRecError has to
        // arrive with an empty message.
        QCOMPARE(raised, error);
        if (error.isEmpty())
            QVERIFY2(result == expected, qPrintable(Bits(result) + " != " + Bits(expected)));
        else if (error == QLatin1String("ENotEligibleError"))
            QCOMPARE(message, QStringLiteral("This employee is not eligible to earn SICK LEAVE hours."));
        else
            QVERIFY(message.isEmpty());
    }

    // The employee who is not eligible gets the same exception, which shows that the reason is
    // looked up before eligibility decides the answer.
    void missingReason()
    {
        for (bool eligible : {true, false}) {
            // init() ran only once for this function, so the employee row of the first pass has to
            // go before the second pass inserts the same id.
            ClearAll();
            const AccrualEmployee emp = Employee(QStringLiteral("2019-03-15"), QString(), eligible);
            float carried = 0;
            try {
                CalcAccrual(emp, 42, false, D(QStringLiteral("2020-06-10")), carried);
                QFAIL("no exception");
            } catch (const ENoReasonRecError &e) {
                QCOMPARE(e.Message(), QStringLiteral("No record found for , ReasonID: 42"));
            }
        }
    }

    void policyYearBasis_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bands");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("expected");
        QTest::newRow("calendar") << "C" << "0-960:80/40/0" << true << "Cal";
        QTest::newRow("anniversary") << "A" << "0-960:80/40/0" << true << "Anniv";
        QTest::newRow("user") << "U" << "0-960:80/40/0" << true << "User";
        QTest::newRow("unknown code is the user year, as in the calculation") << "Q" << "0-960:80/40/0" << true
                                                                              << "User";
        // The policy's own code would say anniversary. The calendar year is the fallback when the
        // policy does not apply, whether through eligibility, a missing policy or a policy without
        // bands.
        QTest::newRow("not eligible") << "A" << "0-960:80/40/0" << false << "Cal";
        QTest::newRow("no policy") << "" << "" << true << "Cal";
        QTest::newRow("policy without bands") << "A" << "" << true << "Cal";
    }

    // An empty code means that no policy is written at all, while empty bands with a code write a
    // policy that has no bands. The two rows expect the same basis through different causes.
    void policyYearBasis()
    {
        QFETCH(QString, code);
        QFETCH(QString, bands);
        QFETCH(bool, eligible);
        QFETCH(QString, expected);
        AddReason(ReasonID, QStringLiteral("Vacation"), true);
        if (!code.isEmpty()) {
            AddPolicy(PolicyID, ReasonID, code, "Y", "E", false, bands);
            Assign(EmpID, ReasonID, PolicyID);
        }
        const AccrualEmployee emp = Employee(QStringLiteral("2019-03-15"), QString(), eligible);
        QCOMPARE(YearBasisName(GetPolicyYearBasis(emp, ReasonID)), expected);
    }

    // The expected date is the first day no longer counted. For a yearly calendar policy any as-of
    // date in 2020 gives 1 January 2021, because the year's hours are granted in full.
    void rangeEnd_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("freq");
        QTest::addColumn<bool>("forReport");
        QTest::addColumn<QString>("endDate"); // the employee's
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("expected");
        // hire date 2015-05-20, the organisation's year from 31 March
        QTest::newRow("C Y") << "C" << "Y" << true << "" << "2020-06-10" << "2021-01-01";
        QTest::newRow("C M panel") << "C" << "M" << false << "" << "2020-06-10" << "2020-07-01";
        // The report end is the day after the month start, so June contributes one day, which an
        // uncapped band drops when whole months precede it. This is why the report case of
        // calcAccrual gives 73.333 instead of 80.
        QTest::newRow("C M report") << "C" << "M" << true << "" << "2020-06-10" << "2020-06-02";
        QTest::newRow("C M report, month's last day") << "C" << "M" << true << "" << "2020-06-30" << "2020-07-01";
        // When the as-of date is the employee's end date the month is not cut back. The end moves
        // one day past it, so the last day worked is counted.
        QTest::newRow("C M report, end date") << "C" << "M" << true << "2020-06-10" << "2020-06-10" << "2020-06-11";
        QTest::newRow("A Y before the anniversary") << "A" << "Y" << false << "" << "2020-05-19" << "2020-05-20";
        QTest::newRow("A Y on the anniversary") << "A" << "Y" << false << "" << "2020-05-20" << "2021-05-20";
        QTest::newRow("A M panel") << "A" << "M" << false << "" << "2020-06-10" << "2020-06-20";
        QTest::newRow("A M panel, on the day") << "A" << "M" << false << "" << "2020-06-20" << "2020-07-20";
        QTest::newRow("A M report") << "A" << "M" << true << "" << "2020-06-10" << "2020-06-11";
        QTest::newRow("U Y") << "U" << "Y" << false << "" << "2020-06-10" << "2021-03-31";
        // The user year starts on the 31st, so the accrual months start on the 31st or on the last
        // day of a shorter month. After 10 February 2020 the next start is 29 February.
        QTest::newRow("U M panel, short month") << "U" << "M" << false << "" << "2020-02-10" << "2020-02-29";
        // 10 June lies in the accrual month that began on 31 May. That month is not complete, so
        // the report stops at its start. By 29 June the next start is one day away and the month
        // counts.
        QTest::newRow("U M report, back a month") << "U" << "M" << true << "" << "2020-06-10" << "2020-05-31";
        QTest::newRow("U M report, day before the next start") << "U" << "M" << true << "" << "2020-06-29"
                                                                << "2020-06-30";
        QTest::newRow("U M report, end date") << "U" << "M" << true << "2020-06-10" << "2020-06-10" << "2020-06-11";
    }

    void rangeEnd()
    {
        QFETCH(QString, code);
        QFETCH(QString, freq);
        QFETCH(bool, forReport);
        QFETCH(QString, endDate);
        QFETCH(QString, end);
        QFETCH(QString, expected);
        UserYearMonth = 3;
        UserYearDay = 31;
        AccrualEmployee emp;
        emp.EmpID = EmpID;
        emp.StartDate = D(QStringLiteral("2015-05-20"));
        emp.EndDate = D(endDate);
        // RangeEnd gets the policy as an argument, so only the two codes it is tested on are
        // filled in and no policy rows are written. The employee's dates still matter, for the
        // anniversary and the end date.
        TAccrualEngine engine(emp);
        TAccrualPolicy policy;
        policy.AccrualCode = code;
        policy.ValidateCode = freq;
        QCOMPARE(ToQDate(engine.RangeEnd(policy, forReport, D(end))), QDate::fromString(expected, Qt::ISODate));
    }

    // All rows earn 120 hours a year, so a whole month is 10. "balance" stays 0 in the uncapped
    // rows even with leave in the segment, because AccrueBand keeps the running balance only for a
    // band with a maximum.
    void accrueBand_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("hire");
        QTest::addColumn<QString>("end");
        QTest::addColumn<float>("earned");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("segStart");
        QTest::addColumn<QString>("segEnd");
        QTest::addColumn<float>("total");
        QTest::addColumn<float>("balance");

        // January and February fill the balance to the cap of 20. In March the 8 hours of leave
        // make room for 8 of the 10 hours, and April to June add nothing: 10 + 10 + 8 = 28 earned
        // with the balance at 20. Taking the leave off only at the end of the segment would give
        // 20 earned.
        QTest::newRow("capped, March's leave limits March") << "C" << "2015-01-01" << "" << 120.0f << 20.0f
                                                            << "2020-03-10=8" << "2020-01-01" << "2020-07-01" << 28.0f
                                                            << 20.0f;
        QTest::newRow("uncapped whole months") << "C" << "2015-01-01" << "" << 120.0f << 0.0f << "2020-03-10=8"
                                               << "2020-01-01" << "2020-07-01" << 60.0f << 0.0f;
        QTest::newRow("uncapped part of a month by its days")
            << "C" << "2015-01-01" << "" << 120.0f << 0.0f << "" << "2020-03-15" << "2020-04-01" << 5.483871f << 0.0f;
        // Once the segment holds a whole month, an uncapped band ignores the days left over, so 1
        // to 9 April earn nothing. A segment shorter than a month is paid by its days, as in the
        // row above: 17/31 of 10 hours is 5.484.
        QTest::newRow("uncapped, whole months only") << "C" << "2015-01-01" << "" << 120.0f << 0.0f << ""
                                                     << "2020-03-01" << "2020-04-10" << 10.0f << 0.0f;
        // A capped band counts partial months in thirtieths, not by the month's real length. From
        // 20 May to 1 June this gives 11 days, 11/30 of 10 hours, or 3.667.
        QTest::newRow("capped piece to a month start") << "C" << "2015-01-01" << "" << 120.0f << 1000.0f << ""
                                                       << "2020-05-20" << "2020-06-01" << 3.6666667f << 3.6666667f;
        QTest::newRow("capped piece inside a month") << "C" << "2015-01-01" << "" << 120.0f << 1000.0f << ""
                                                     << "2020-05-03" << "2020-05-20" << 5.6666665f << 5.6666665f;
        // Leave on 10 March under an anniversary day of 15 belongs to the month from 15 February.
        QTest::newRow("anniversary month of early-day leave")
            << "A" << "2015-06-15" << "" << 120.0f << 15.0f << "2020-03-10=8" << "2020-01-15" << "2020-03-15" << 20.0f
            << 12.0f;
        // The segment end moves from 1 July to 20 March, the day after the end date. Two months
        // and 19/30 of a month earn 26.333 hours, and the hour of leave leaves 25.333 in the
        // balance.
        QTest::newRow("cut at the end date, not moved back") << "C" << "2015-01-01" << "2020-03-19" << 120.0f
                                                             << 1000.0f << "2020-03-10=1" << "2020-01-01"
                                                             << "2020-07-01" << 26.333332f << 25.333332f;
        QTest::newRow("uncapped cut at the end date") << "C" << "2015-01-01" << "2020-03-19" << 120.0f << 0.0f << ""
                                                      << "2020-03-01" << "2020-04-01" << 6.129032f << 0.0f;
        QTest::newRow("empty segment") << "C" << "2015-01-01" << "" << 120.0f << 20.0f << "" << "2020-03-01"
                                       << "2020-03-01" << 0.0f << 0.0f;
        QTest::newRow("segment ending before it starts") << "C" << "2015-01-01" << "" << 120.0f << 0.0f << ""
                                                         << "2020-03-01" << "2020-02-01" << 0.0f << 0.0f;
        // Leave late in a segment shorter than a month earns only the segment's own days.
        QTest::newRow("capped short segment with leave") << "C" << "2015-01-01" << "2020-03-24" << 120.0f << 1000.0f
                                                         << "2020-03-20=2" << "2020-03-15" << "2020-04-01"
                                                         << 3.3333335f << 1.3333335f;
    }

    // AccrueBand adds to the figures it is given, so both start at 0 and the rows can state the
    // segment's own share.
    void accrueBand()
    {
        QFETCH(QString, code);
        QFETCH(QString, hire);
        QFETCH(QString, end);
        QFETCH(float, earned);
        QFETCH(float, maximum);
        QFETCH(QString, leave);
        QFETCH(QString, segStart);
        QFETCH(QString, segEnd);
        QFETCH(float, total);
        QFETCH(float, balance);

        AddLeave(EmpID, ReasonID, leave);
        const AccrualEmployee emp = Employee(hire, end, true);
        TAccrualEngine engine(emp);
        // The service months 0 to 960 and the carry-over of 40 are the same for every row. Only
        // the earned hours and the maximum vary.
        TAccrualBand band{0, 960, earned, 40, maximum};
        float runningTotal = 0;
        float runningBalance = 0;
        engine.AccrueBand(runningTotal, runningBalance, YearBasisOf(code), band, ReasonID, D(segStart), D(segEnd));
        QVERIFY2(runningTotal == total, qPrintable(Bits(runningTotal) + " != " + Bits(total)));
        QVERIFY2(runningBalance == balance, qPrintable(Bits(runningBalance) + " != " + Bits(balance)));
    }

    void hoursTaken()
    {
        AddLeave(EmpID, ReasonID, QStringLiteral("2020-01-01=1.5;2020-01-31=2.25;2020-02-01=4"));
        AddLeave(EmpID, ReasonID + 1, QStringLiteral("2020-01-15=8"));
        const AccrualEmployee emp = Employee(QStringLiteral("2015-01-01"), QString(), true);
        TAccrualEngine engine(emp);
        // Both end dates belong to the range: 1.5 hours on the first day and 2.25 on the last give
        // 3.75. The 8 hours of 15 January are booked to another reason and stay out.
        QCOMPARE(engine.GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-01-31")), 3.75f);
        QCOMPARE(engine.GetHoursTaken(ReasonID, D("2020-02-02"), D("2020-12-31")), 0.0f);
        // A range whose end lies before its start is no error. It holds no days and gives 0.
        QCOMPARE(engine.GetHoursTaken(ReasonID, D("2020-02-01"), D("2020-01-01")), 0.0f);
    }

    // Another employee's memory is replaced, and global entries outside the employment are left out.
    void memDaysaway()
    {
        AddLeave(EmpID + 1, ReasonID, QStringLiteral("2020-03-02=8"));
        // Of the three global entries only 25 December 2020 lies within the employment from 1
        // January 2019 to 31 December 2020. With the employee's own 4 hours that makes the 12
        // expected below.
        AddLeave(EmpID, ReasonID, QStringLiteral("2020-03-03=4;G:2018-12-25=8;G:2020-12-25=8;G:2021-01-01=8"));
        AddEmployee(EmpID + 1, D("2015-01-01"), 0, true);
        // Loads the other employee first, so that their 8 hours are in the table when Employee()
        // loads this one. If loading only added rows, the sum would be 20.
        LoadMemDaysaway(EmpID + 1, D("2015-01-01"), 0);
        const AccrualEmployee emp = Employee(QStringLiteral("2019-01-01"), QStringLiteral("2020-12-31"), true);
        TAccrualEngine engine(emp);
        // The range is much wider than the employment, so a row wrongly left in the table cannot
        // hide outside the dates asked for.
        QCOMPARE(engine.GetHoursTaken(ReasonID, D("2015-01-01"), D("2030-01-01")), 12.0f);
    }

    // An engine error filling the leave table passes to the caller, who reports it; nothing is shown here.
    void memDaysawayFailure()
    {
        MessageRecorder recorder;
        const AccrualEmployee emp = Employee(QStringLiteral("2019-01-01"), QString(), true);
        // The drop has to follow Employee(), which fills this same table and would otherwise raise
        // the error before the call under test.
        Exec(QStringLiteral("DROP TABLE Memory.MemDaysaway"));
        QVERIFY_THROWS_EXCEPTION(db::EngineError, LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate));
        // The memory tables are created once for the connection, and init() does not restore them,
        // so later cases need the dropped table back.
        m_db.DataMod().CreateMemoryTables();
        QCOMPARE(recorder.Count(), 0);
    }
    // The balances panel's sequence over a small office (fill the leave, then per reason the accrual, the
    // benefit year and the leave taken in it) answers exactly as a fresh engine per call with the leave
    // summed by the query, and the figures stay pinned. Hours without an exact binary form, a leaver, an
    // assignment beside a default, a capped band, an accrual start, a global day with an exemption and a
    // non-eligible employee.
    void panelFigures()
    {
        UserYearMonth = 7;
        UserYearDay = 1;
        AddReason(1, QStringLiteral("Vacation"), true);
        AddReason(2, QStringLiteral("Sick"), true);
        AddReason(3, QStringLiteral("Floating"), true);
        AddReason(4, QStringLiteral("Jury"), false);
        // Policies 21 and 22 both belong to reason 1, but only 21 is a default. Reasons 2 and 3
        // have capped bands, and reason 4 has no policy, so its answer depends on an accrual
        // start.
        AddPolicy(21, 1, "C", "M", "B", true, "0-24:80/40/0;24-960:120/60/0");
        AddPolicy(22, 1, "A", "Y", "E", false, "0-960:96/48/0");
        AddPolicy(23, 2, "A", "M", "E", true, "0-36:40/20/30;36-960:60/30/45");
        AddPolicy(24, 3, "U", "M", "E", true, "0-960:36/18/24");
        struct TPerson {
            int id;
            const char *hire;
            const char *end;
            bool eligible;
        };
        // 31 is still employed, 32 has left before the as-of date, and 33 is not eligible. The end
        // date is an empty string where there is none.
        const TPerson people[] = {{31, "2016-03-14", "", true}, {32, "2017-10-31", "2020-04-17", true},
                                  {33, "2018-01-02", "", false}};
        for (const TPerson &p : people) {
            AddEmployee(p.id, D(p.hire), D(p.end), p.eligible);
            // QString::arg writes a double with six significant digits, so 1/3 + 1 is stored as
            // 1.33333 and comes back as the float 1.33333004 seen in the pinned lines. Raising the
            // precision here would change those figures.
            for (int r = 1; r <= 4; ++r)
                AddLeave(p.id, r, QStringLiteral("2019-03-%1=%2;2019-08-%3=%4;2020-01-%5=%6;2020-05-%7=%8")
                                      .arg(10 + r).arg(7.3 + r / 7.0).arg(5 + p.id % 3).arg(2.45)
                                      .arg(20 + r).arg(4.1 * r).arg(11 + r).arg(1.0 / 3 + r));
        }
        Assign(31, 1, 22);
        AddStart(32, 3, QStringLiteral("2019-07-01=12.7"));
        AddStart(33, 4, QStringLiteral("2020-02-01=16"));
        AddLeave(31, 2, QStringLiteral("G:2019-12-24=8;G:2020-04-10=6.6;X:2020-04-10=6.6"));

        const TDate asOf = D(QStringLiteral("2020-06-15"));
        // Through the in-memory table, and with the leave held in memory as the panel holds it.
        for (const auto load : {&LoadMemDaysaway, &LoadEmployeeLeave}) {
        // Started anew for each way of loading, since both must produce the same twelve lines.
        QStringList figures;
        for (const TPerson &p : people) {
            const AccrualEmployee emp{p.id, D(p.hire), D(p.end), p.eligible};
            // An employee without an end date is loaded up to a day far in the future, while the
            // struct given to the engine keeps 0. Leave loaded and employment computed thus use
            // different markers for "still employed".
            load(emp.EmpID, emp.StartDate, emp.EndDate != 0 ? emp.EndDate : D("2999-12-31"));
            for (int r = 1; r <= 4; ++r) {
                // The panel's calls.
                float carried = 0;
                QString available;
                try {
                    const float hours = CalcAccrual(emp, r, false, asOf, carried);
                    available = Bits(hours) + u'/' + Bits(carried);
                } catch (const ERecError &) {
                    available = QStringLiteral("-");
                }
                const TBenefitYear year = BenefitYear(emp, r, asOf);
                // The call names no employee, so it sums the leave loaded last. The load at the
                // top of the loop must therefore belong to the person being asked about.
                const float taken = GetHoursTaken(r, year.Start, year.End);
                figures << QStringLiteral("%1.%2 %3 %4 %5").arg(p.id).arg(r).arg(available, YearBasisName(year.Basis),
                                                                                   Bits(taken));

                // A fresh engine for every call, and the summing query.
                QString fresh;
                try {
                    // A new engine has nothing kept from an earlier question, so a difference from
                    // the panel's answer would point to what is kept between calls.
                    TAccrualEngine engine(emp);
                    const float hours = engine.CalcAccrual(r, false, asOf);
                    fresh = Bits(hours) + u'/' + Bits(engine.CarriedHours);
                } catch (const ERecError &) {
                    fresh = QStringLiteral("-");
                }
                // The text can stand in for a comparison of the values because Bits gives
                // different floats different digits. It also compares a refusal with a refusal.
                QCOMPARE(available, fresh);
                const TBenefitYear freshYear = TAccrualEngine(emp).BenefitYear(r, asOf);
                QCOMPARE(freshYear.Basis, year.Basis);
                QCOMPARE(freshYear.Start, year.Start);
                QCOMPARE(freshYear.End, year.End);
                // This query object is shared through the data module, so it is closed after each
                // use, before the next reason sets new parameters.
                db::Query &sum = m_db.DataMod().qryMemTotalHours;
                sum.SetParam(QStringLiteral("ReasonID"), r);
                sum.SetParam(QStringLiteral("StartDate"), ToQDate(year.Start));
                sum.SetParam(QStringLiteral("EndDate"), ToQDate(year.End));
                sum.Open();
                // A SQL sum over no rows is NULL, not 0, and has to be turned into the 0 that
                // GetHoursTaken gives for a range without leave.
                const float summed = sum.IsNull(QStringLiteral("TotalHours"))
                                         ? 0.0f
                                         : float(sum.AsFloat(QStringLiteral("TotalHours")));
                sum.Close();
                QVERIFY2(std::bit_cast<quint32>(summed) == std::bit_cast<quint32>(taken),
                         qPrintable(Bits(summed) + " != " + Bits(taken)));
            }
        }
        // In each line come employee and reason, available and carried hours, year basis and leave
        // taken. In 31.1, 48 carried plus 96 earned give 144. In 31.3 the cap of 24 is reached
        // again after 15.633 hours of leave, so 39.633 were available in all. In 32.2 the global
        // entries of 8 and 6.6 hours count with the 8.2 of January. The exemption keeps the 6.6
        // out of 31.2.
        const QStringList pinned = {
            QStringLiteral("31.1 144/48 Anniv 1.33333004"),
            QStringLiteral("31.2 47.3333282/30 Anniv 2.33332992"),
            QStringLiteral("31.3 39.6333313/18 User 15.6333303"),
            QStringLiteral("31.4 - Cal 20.7333298"),
            QStringLiteral("32.1 95.6666641/60 Cal 4.0999999"),
            QStringLiteral("32.2 38.6666679/20 Anniv 22.7999992"),
            QStringLiteral("32.3 34.7000008/12.6999998 User 12.3000002"),
            QStringLiteral("32.4 - Cal 16.3999996"),
            QStringLiteral("33.1 - Cal 5.43333006"),
            QStringLiteral("33.2 - Cal 17.1333294"),
            QStringLiteral("33.3 - Cal 15.6333303"),
            QStringLiteral("33.4 16/0 Cal 20.7333298"),
        };
        // QCOMPARE on the lists reports where they first differ. Printing the whole set shows at
        // once whether one figure moved or all of them.
        if (figures != pinned)
            qWarning().noquote() << figures.join(QLatin1String("\n"));
        QCOMPARE(figures, pinned);
        }
    }

    // What the panel's calls answer from follows every write on the connection, and belongs to the
    // employee whose leave was loaded.
    void computationFollowsWrites()
    {
        AddReason(ReasonID, QStringLiteral("Vacation"), true);
        AddPolicy(PolicyID, ReasonID, "C", "Y", "E", true, "0-960:120/60/0");
        AddPolicy(PolicyID + 1, ReasonID, "A", "Y", "E", false, "0-960:24/0/0");
        AddEmployee(EmpID + 1, D("2010-01-01"), 0, true);
        AddLeave(EmpID, ReasonID, QStringLiteral("2020-02-03=8"));
        const AccrualEmployee emp = Employee(QStringLiteral("2015-01-01"), QString(), true);
        const TDate asOf = D(QStringLiteral("2020-06-15"));
        // Another employee asked while this one's leave is loaded gets their own policy.
        Assign(EmpID + 1, ReasonID, PolicyID + 1);
        LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
        // This employee is asked about without their leave being loaded. Only the policy is
        // wanted, and it must not come from what is held for the loaded one.
        const AccrualEmployee other{EmpID + 1, D("2010-01-01"), 0, true};
        QCOMPARE(YearBasisName(GetPolicyYearBasis(other, ReasonID)), QStringLiteral("Anniv"));
        // Asked after the other employee, so the answer for the loaded one must not have been
        // replaced by theirs.
        QCOMPARE(YearBasisName(GetPolicyYearBasis(emp, ReasonID)), QStringLiteral("Cal"));
        float carried = 0;
        // The five years before 2020 leave more than the carry-over limit, so 60 are carried and
        // 2020 adds 120.
        QCOMPARE(CalcAccrual(emp, ReasonID, false, asOf, carried), 180.0f);
        QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 8.0f);

        // Assigned another policy, changed the leave: the next answers see both.
        Assign(EmpID, ReasonID, PolicyID + 1);
        // The new policy carries nothing over, so only the 24 hours of the current anniversary
        // year remain. An answer still based on the default policy would be 180 again.
        QCOMPARE(CalcAccrual(emp, ReasonID, false, asOf, carried), 24.0f);
        QCOMPARE(YearBasisName(GetPolicyYearBasis(emp, ReasonID)), QStringLiteral("Anniv"));
        // Changes the in-memory table itself, not Daysaway, because after LoadMemDaysaway the sums
        // are taken from there.
        Exec(QStringLiteral("UPDATE Memory.MemDaysaway SET Hours = 5"));
        QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 5.0f);
    }

    // Leave held in memory follows every write on the connection, and goes through the in-memory table
    // when a date is not a plain date (the sums compare dates as text there).
    void heldLeaveFollowsWrites()
    {
        AddReason(ReasonID, QStringLiteral("Vacation"), true);
        AddPolicy(PolicyID, ReasonID, "C", "M", "E", true, "0-960:120/60/20");
        AddLeave(EmpID, ReasonID, QStringLiteral("2020-02-03=8;G:2020-03-02=4;G:2020-04-06=2;X:2020-04-06=2"));
        const AccrualEmployee emp = Employee(QStringLiteral("2015-01-01"), QString(), true);
        const TDate asOf = D(QStringLiteral("2020-06-15"));
        LoadEmployeeLeave(emp.EmpID, emp.StartDate, emp.EndDate);
        // 8 hours of their own and 4 from the global entry of 2 March. The one of 6 April is
        // cancelled by the exemption.
        QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 12.0f);

        AddLeave(EmpID, ReasonID, QStringLiteral("2020-05-04=1"));
        // No load is repeated between the insert and this call: the held leave has to notice the
        // write by itself.
        QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 13.0f);
        // Removing the exemption, stored under the negated id, brings the 2 global hours of 6
        // April back, so the sum rises from 13 to 15.
        Exec(QStringLiteral("DELETE FROM Daysaway WHERE EmpID = :E"), {{"E", -EmpID}});
        QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 15.0f);
        float carried = 0;
        const float held = CalcAccrual(emp, ReasonID, false, asOf, carried);
        // Fills the in-memory table from the same rows, so the comparison below checks the held
        // leave against it for a capped band, where the month of each leave day matters.
        LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
        QCOMPARE(CalcAccrual(emp, ReasonID, false, asOf, carried), held);

        // A date with a time of day lies between two dates as text: it counts in the range it sorts into.
        Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) "
                            "VALUES (:E, '2020-02-10 08:00', :R, 16)"),
             {{"E", EmpID}, {"R", ReasonID}});
        // Both ways of loading have to place the row alike. As text, "2020-02-10 08:00" sorts
        // after "2020-02-10" and before "2020-02-11", so the two-day range finds its 16 hours, and
        // the year holds 15 + 16 = 31.
        for (const auto load : {&LoadMemDaysaway, &LoadEmployeeLeave}) {
            load(emp.EmpID, emp.StartDate, emp.EndDate);
            QCOMPARE(GetHoursTaken(ReasonID, D("2020-02-10"), D("2020-02-11")), 16.0f);
            QCOMPARE(GetHoursTaken(ReasonID, D("2020-01-01"), D("2020-12-31")), 31.0f);
        }
    }

    // A failure filling the month table is an exception that leaves the running figures as they were,
    // and the calculation gives no total at all rather than one short of some months' leave.
    void accrueBandDataError()
    {
        MessageRecorder recorder;
        AddReason(ReasonID, QStringLiteral("Vacation"), true);
        AddPolicy(PolicyID, ReasonID, "C", "M", "E", true, "0-960:120/40/20");
        AddLeave(EmpID, ReasonID, QStringLiteral("2020-03-10=8"));
        const AccrualEmployee emp = Employee(QStringLiteral("2015-01-01"), QString(), true);
        // The table is dropped after the leave is loaded, so loading succeeds and the failure
        // comes while the capped band works through its months.
        Exec(QStringLiteral("DROP TABLE Memory.MemAccrue"));
        TAccrualEngine engine(emp);
        // Distinct nonzero figures show both that neither was partly increased and that neither
        // was reset to 0 or swapped with the other.
        float runningTotal = 5;
        float runningBalance = 4;
        QVERIFY_THROWS_EXCEPTION(db::EngineError,
                                 engine.AccrueBand(runningTotal, runningBalance, TYearBasis::Calendar,
                                                   TAccrualBand{0, 960, 120, 40, 20}, ReasonID, D("2020-01-01"),
                                                   D("2020-07-01")));
        float carried = 0;
        QVERIFY_THROWS_EXCEPTION(db::EngineError, CalcAccrual(emp, ReasonID, false, D("2020-06-10"), carried));
        // Placed before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the following cases without the month table.
        m_db.DataMod().CreateMemoryTables();
        QCOMPARE(runningTotal, 5.0f);
        QCOMPARE(runningBalance, 4.0f);
        QCOMPARE(recorder.Count(), 0);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestAccrual)
#include "tst_Accrual.moc"
