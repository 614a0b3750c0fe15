/*
 * Prints the leave balances report: a line per employee and reason with the amounts carried over,
 * earned, used and remaining. Run walks the selected employees, or the employees of the selected
 * departments; each printed line also adds its amounts to the tally of its reason, from which the
 * department and report totals are printed. The page heading reads GroupTitle and
 * BalancesTotalsPage from the job, so both have to be set before the page break they apply to.
 * BalancesBeforePrint prepares them for the first page.
 */
#include "reports/DaysawayBalances.h"

#include <array>
#include <memory>
#include <vector>

#include "core/AppGlobals.h"
#include "core/accrual/Accrual.h"
#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "platform/db/Database.h"
#include "platform/report/PageWriter.h"
#include "reports/DaysawayTaken.h"
#include "reports/ReasonTallies.h"
#include "reports/LayoutHelpers.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

// The values are indexes into the four-element arrays of a tally.
enum TColumn { CarryOver = 0, Earned = 1, Used = 2, Remaining = 3 };

// One reason taking part, with its sums per department and for the report.
class TTallyRecClass {
public:
    QString Name;
    int ReasonID = 0;
    int Color = 0; // black until set

    void AddCarryOver(float value) { Add(CarryOver, value); }
    void AddEarned(float value) { Add(Earned, value); }
    void AddUsed(float value) { Add(Used, value); }
    void AddRemaining(float value) { Add(Remaining, value); }
    bool GroupFlag(int column) const { return m_groupFlags[column]; }
    bool ReportFlag(int column) const { return m_reportFlags[column]; }
    float GroupTotal(int column) const { return m_groupTotals[column]; }
    float ReportTotal(int column) const { return m_reportTotals[column]; }
    // Clears the department's half only; the report sums keep growing until the end.
    void ClearGroup()
    {
        m_groupFlags = {};
        m_groupTotals = {};
    }

private:
    void Add(int column, float value)
    {
        m_groupTotals[column] += value;
        m_reportTotals[column] += value;
        // The flag records that an amount was added at all. A column with +8 and -8 then prints
        // its zero sum, while one that got nothing prints dashes.
        m_groupFlags[column] = true;
        m_reportFlags[column] = true;
    }

    std::array<bool, 4> m_groupFlags{};
    std::array<bool, 4> m_reportFlags{};
    std::array<float, 4> m_groupTotals{};
    std::array<float, 4> m_reportTotals{};
};

// The last tally of that name (names compared exactly), or -1.
int FindBalanceTally(const std::vector<TTallyRecClass> &tallies, const QString &name)
{
    // Searching from the end makes the last of several equal names win: with "Sick", "Vacation",
    // "Sick" the result is 2, and both reasons named "Sick" add to that one tally.
    for (int i = int(tallies.size()) - 1; i >= 0; --i)
        if (tallies[size_t(i)].Name == name)
            return i;
    return -1;
}

// The leading Tab of a row takes the first stop, so the reason starts at 1.0, the four amounts are
// right-aligned from 3.4 to 5.6 and the year follows at 6.35.
const QList<TTabSpec> PageTabs{{0.75, TJustify::Left, 0.5},  {1.0, TJustify::Left, 2.25}, {3.4, TJustify::Right, 0.5},
                               {4.1, TJustify::Right, 0.5},  {4.75, TJustify::Right, 0.5}, {5.6, TJustify::Right, 0.5},
                               {6.35, TJustify::Left, 0.5}};
// Upper line of the two-line column titles: "Carry" stands above "Over" and "Remaining" above
// "Balance", hence stops close to 3.4 and 5.6.
const QList<TTabSpec> FirstHeadingTabs{{3.42, TJustify::Right, 0.5}, {5.7, TJustify::Right, 0.5}};

// Run and BalancesBeforePrint both get their employees here, so they agree on which departments
// are empty.
TIDStringList DeptEmployees(int deptID)
{
    TIDStringList employees;
    FillDeptEmployees(employees, EmpDisplayMode, deptID);
    return employees;
}

const QString Dashes = QStringLiteral("---");

// The body of one job.
class TBalancesPrinter {
public:
    TBalancesPrinter(TPageWriter &w, TReportJob &job) : w(w), job(job) {}

    void Run();

private:
    void ContinuedDept(const QString &deptName)
    {
        // Prints nothing for a report by employee, which passes an empty name, nor with a page per
        // group, where the page heading already shows the department.
        if (!deptName.isEmpty() && !job.NewPage)
            GroupHeading(w, deptName + QStringLiteral(" - Continued"), true);
    }
    // Ends the employee's reading before the accrual warnings are shown.
    void PrintBalancesEmployee(const TReportEmployee &emp, const QString &deptName, TEmployeeReading &reading);
    void PrintBalancesTotals(const QString &deptName, QChar level);
    void TwoLinesOrNewPage()
    {
        // With six lines left, the two blank ones leave four for the heading and its first rows;
        // with fewer, a new page keeps them together.
        if (w.LinesLeft() > 5) {
            w.NewLine();
            w.NewLine();
        } else {
            w.NewPage();
        }
    }

    const QString &AmountText(double value) { return m_amounts.Text(value); }

    TPageWriter &w;
    TReportJob &job;
    TAmountTexts m_amounts;
    std::vector<TTallyRecClass> m_tallies;
    TReasonListClass m_reasons;
    TAccrualWarnings m_warnings;
};

void TBalancesPrinter::PrintBalancesEmployee(const TReportEmployee &emp, const QString &deptName, TEmployeeReading &reading)
{
    ReadBalancesLeave(emp); // everything the balances of every reason look up, read once
    const AccrualEmployee accrualEmp = emp.AsAccrualEmployee();
    const QString sortName = emp.GetSortName();
    bool anniversaryShown = false;

    for (int r = 0; r < m_reasons.Count(); ++r) {
        const TReasonRecClass *reason = m_reasons.Items(r);
        // A job reason of 0 stands for all reasons.
        if (job.ReasonID != 0 && reason->ReasonID != job.ReasonID)
            continue;
        QString earnedText, usedText;
        TYearBasis basis = TYearBasis::Calendar;
        float carried = 0, accrued = 0;
        try {
            // The basis is fetched before the accrual: if only CalcAccrual throws, the policy's
            // year still bounds the used hours; if this call throws, the calendar year stays. In
            // both cases earnedText remains empty, which marks the reason as having no accrual in
            // the rest of the loop.
            basis = GetPolicyYearBasis(accrualEmp, reason->ReasonID);
            accrued = CalcAccrual(accrualEmp, reason->ReasonID, true, job.AsOfDate, carried);
            // The accrued amount includes the carry-over: 50 accrued with 10 carried gives 40
            // earned.
            earnedText = AmountText(accrued - carried);
        } catch (const ENotEligibleError &) {
        } catch (const ENoReasonRecError &) {
        } catch (const ENoAccrualRecError &) {
        } catch (const EAccrualExpiredError &error) {
            // Shown once the employee's reading is over: no other copy waits on a message box.
            m_warnings << error.Message();
        }

        // The benefit year holding the as-of date, kept inside the employment and up to the as-of date.
        TBenefitYear year = BenefitYearOf(basis, job.AsOfDate, emp.StartDate(), emp.EndDate());
        // Without this cut, leave dated after the as-of date would lower the balance: for 15 June
        // in a calendar year, hours count up to 15 June and not to 31 December.
        if (year.End > job.AsOfDate)
            year.End = job.AsOfDate;
        const float used = GetHoursTaken(reason->ReasonID, year.Start, year.End);
        // Zero hours leave the text empty, so the row can later choose between a printed 0 and
        // dashes.
        if (used != 0)
            usedText = AmountText(used);
        // Decided before the page check, so a reason with nothing to show cannot cause a page
        // break.
        if (earnedText.isEmpty() && usedText.isEmpty() && !job.IncludeAllReasons)
            continue;

        // The break comes before the row is begun, and the employee's name is repeated so that the
        // rows on the new page have an owner.
        if (w.LinesLeft() < 2) {
            w.NewPage();
            ContinuedDept(deptName);
            BoldLine(w, sortName + QStringLiteral(" - Continued"));
        }
        w.Tab();
        PrintInColor(w, reason->Reason(), ReportColor(reason->DisplayColor()), job.UseReasonColors);
        const int index = FindBalanceTally(m_tallies, reason->Reason());
        // A reason without a tally still prints its row; its amounts just enter no total.
        TTallyRecClass *tally = index >= 0 ? &m_tallies[size_t(index)] : nullptr;
        const bool earned = !earnedText.isEmpty();
        if (earned) {
            w.PrintTab(AmountText(carried));
            w.PrintTab(earnedText);
            if (tally) {
                tally->AddCarryOver(carried);
                tally->AddEarned(accrued - carried);
            }
        } else {
            w.PrintTab(Dashes);
            w.PrintTab(Dashes);
        }
        if (!usedText.isEmpty()) {
            w.PrintTab(usedText);
            if (tally)
                tally->AddUsed(used);
        } else {
            // With an accrual, no use is a true 0; without one there is nothing to compare with,
            // so dashes are printed.
            w.PrintTab(earned ? AmountText(0) : Dashes);
        }
        if (earned) {
            // For 50 accrued, 10 of it carried, and 12 used, the row reads 10, 40, 12 and 38.
            const float remaining = accrued - (usedText.isEmpty() ? 0 : used);
            w.PrintTab(AmountText(remaining));
            if (tally)
                tally->AddRemaining(remaining);
        } else {
            w.PrintTab(Dashes);
        }
        PrintYearBasis(w, YearBasisName(basis), emp.StartDate(), anniversaryShown);
        w.NewLine();
    }
    reading.End();
    ShowAccrualWarnings(m_warnings);
}

void TBalancesPrinter::PrintBalancesTotals(const QString &deptName, QChar level)
{
    // "D" selects the department sums; any other level selects the report sums.
    const bool group = level == QLatin1Char('D');
    for (TTallyRecClass &tally : m_tallies) {
        const auto flag = [&](int column) { return group ? tally.GroupFlag(column) : tally.ReportFlag(column); };
        const auto total = [&](int column) { return group ? tally.GroupTotal(column) : tally.ReportTotal(column); };
        // Remaining needs no test of its own: it is added only in rows that also add an earned
        // amount.
        if (!flag(CarryOver) && !flag(Earned) && !flag(Used))
            continue;
        if (w.LinesLeft() < 2) {
            w.NewPage();
            // With a page per group the page heading already carries the title, so no continued
            // line is printed.
            if (!job.NewPage)
                GroupHeading(w, group ? deptName + QStringLiteral(" Totals - Continued") : QStringLiteral("Report Totals - Continued"),
                             true);
        }
        w.Tab();
        PrintInColor(w, tally.Name, ReportColor(tally.Color), job.UseReasonColors);
        w.PrintTab(flag(CarryOver) ? AmountText(total(CarryOver)) : Dashes);
        w.PrintTab(flag(Earned) ? AmountText(total(Earned)) : Dashes);
        // A reason that was earned but never used totals 0; one with neither shows dashes.
        w.PrintTab(flag(Used) ? AmountText(total(Used)) : flag(Earned) ? AmountText(0) : Dashes);
        w.PrintTab(flag(Remaining) ? AmountText(total(Remaining)) : Dashes);
        w.NewLine();
    }
    // The next department must start from zero. The report sums are kept apart and are not
    // touched.
    for (TTallyRecClass &tally : m_tallies)
        tally.ClearGroup();
}

void TBalancesPrinter::Run()
{
    m_reasons.LoadAll();
    // The tallies exist before the first row is printed, and their order is the order of the
    // totals rows.
    m_tallies = ReasonTallies<TTallyRecClass>(m_reasons, job.ReasonID);

    bool anyPrinted = false;
    const int count = job.ItemCount();
    if (job.ByEmployee) {
        for (int i = 0; i < count; ++i) {
            // Declared before the employee is loaded, so that the load and the balance lookups
            // fall within one reading, which PrintBalancesEmployee ends. Each employee gets a new
            // one.
            TEmployeeReading reading;
            const TReportEmployee emp = LoadReportEmployee(job.SelectedItems->IDs.at(i));
            if (!job.NewPage) {
                // Three lines keep the name from standing alone at the foot of a page.
                if (w.LinesLeft() < 3)
                    w.NewPage();
                BoldLine(w, emp.GetSortName());
            }
            PrintBalancesEmployee(emp, QString(), reading);
            anyPrinted = true;
            // The next employee is loaded for the name only if AfterItem calls the lambda.
            AfterItem(w, job, i, [&](int next) { return FullName(LoadReportEmployee(job.SelectedItems->IDs.at(next))); });
        }
    } else {
        for (int d = 0; d < count; ++d) {
            const QString deptName = job.SelectedItems->Strings.at(d);
            const TIDStringList employees = DeptEmployees(job.SelectedItems->IDs.at(d));
            // An empty department leaves no heading and no totals, and does not count as printed.
            if (employees.Count() == 0)
                continue;
            if (!job.NewPage) {
                BeforeGroup(w, 6, anyPrinted);
                GroupHeading(w, deptName, true);
            } else if (anyPrinted) {
                // Only a department that prints ends the page before it, so no page stays empty.
                job.GroupTitle = deptName;
                w.NewPage();
            }
            for (int e = 0; e < employees.Count(); ++e) {
                if (w.LinesLeft() < 3) {
                    w.NewPage();
                    ContinuedDept(deptName);
                } else if (e > 0) {
                    // The blank line separates employees; it is left out after the department
                    // heading and at the top of a new page.
                    w.NewLine();
                }
                TEmployeeReading reading;
                const TReportEmployee emp = LoadReportEmployee(employees.IDs.at(e));
                BoldLine(w, emp.GetSortName());
                PrintBalancesEmployee(emp, deptName, reading);
            }
            anyPrinted = true;
            if (job.IncludeTotals) {
                TwoLinesOrNewPage();
                GroupHeading(w, deptName + QStringLiteral(" Totals"), job.NewPage);
                PrintBalancesTotals(deptName, QLatin1Char('D'));
            }
        }
    }

    // Report totals only for a report that printed anyone: never a page of totals alone.
    if (job.IncludeTotals && anyPrinted) {
        // Set ahead of the page break so that the heading of the totals page leaves out the "Year"
        // column. If the totals start on the current page, it takes effect from the next one.
        job.BalancesTotalsPage = true;
        if (job.NewPage) {
            job.GroupTitle = QStringLiteral("Report Totals");
            w.NewPage();
        } else {
            TwoLinesOrNewPage();
            GroupHeading(w, QStringLiteral("Report Totals"), true);
        }
        PrintBalancesTotals(QString(), QLatin1Char('R'));
    }
}

} // namespace

void BalancesBeforePrint(TReportJob &job)
{
    // Run leaves the flag set after printing report totals, so printing the same job again needs
    // it cleared.
    job.BalancesTotalsPage = false;
    // The test matches the departments Run skips, so the first page is titled with the first
    // department that has employees.
    SetFirstGroupTitle(job, [](int deptID) { return DeptEmployees(deptID).Count() > 0; });
}

void PrintBalancesHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    w.PrintHeader(QStringLiteral("As of ") + DateText(job.AsOfDate), TJustify::Center);
    w.SetSectionTop(1.2);
    // The body starts below the lines actually printed: at 1.2 by employee and 1.6 by department,
    // each 0.2 lower when a group title is added, so 1.8 at most.
    double bodyTop = 1.2;
    if (!job.ByEmployee) {
        w.PrintHeader(EmployeeFilterLine(EmpDisplayMode), TJustify::Center);
        w.SetSectionTop(1.4);
        bodyTop = 1.6;
    }
    if (job.NewPage) {
        w.PrintHeader(job.GroupTitle, TJustify::Center);
        bodyTop += 0.2;
    }
    w.SetSectionTop(bodyTop);
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();
    w.SetFont(FontName, 11);
    w.SetBold(true);
    SetTabs(w, FirstHeadingTabs);
    w.PrintTab(QStringLiteral("Carry"));
    w.PrintTab(QStringLiteral("Remaining"));
    w.NewLine();
    SetTabs(w, PageTabs);
    w.SetUnderline(true);
    w.Tab();
    w.PrintTab(QStringLiteral("Daysaway Reason"));
    w.PrintTab(QStringLiteral("Over"));
    w.PrintTab(QStringLiteral("Earned"));
    w.PrintTab(QStringLiteral("Used"));
    w.PrintTab(QStringLiteral("Balance"));
    // Totals rows end with the balance, so their pages have no title for a year.
    if (!job.BalancesTotalsPage)
        w.PrintTab(QStringLiteral("Year"));
    w.SetUnderline(false);
    FeedIn(w, 14);
}

void PrintBalancesReport(TPageWriter &w, TReportJob &job)
{
    // The printer lives for this one call, so each report starts with empty tallies and warnings.
    TBalancesPrinter(w, job).Run();
}
