#include "reports/DaysawayTaken.h"

#include <vector>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/accrual/Accrual.h"
#include "core/data/DADataMod.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "core/records/RecHelpers.h"
#include "core/records/TReason.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/PageWriter.h"
#include "reports/LayoutHelpers.h"
#include "reports/ReasonTallies.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

// One reason taking part, with its counts and totals for the current employee, the current department
// and the whole report.
class TTallyRecClass {
public:
    QString Name;
    int ReasonID = 0;
    int Color = 0;
    int EmpCount = 0;
    int GroupCount = 0;
    int ReportCount = 0;
    float EmpTotal = 0;
    float GroupTotal = 0;
    float ReportTotal = 0;

    void AddHours(float hours)
    {
        EmpTotal += hours;
        GroupTotal += hours;
        ReportTotal += hours;
        ++EmpCount;
        ++GroupCount;
        ++ReportCount;
    }
    void ClearEmployeeLevel()
    {
        EmpCount = 0;
        EmpTotal = 0;
    }
    void ClearGroupLevel()
    {
        ClearEmployeeLevel();
        GroupCount = 0;
        GroupTotal = 0;
    }
};

// One leave entry as the report shows it.
struct TTakenEntry {
    TDate Date = 0;
    int ReasonID = 0;
    float Hours = 0;
    QString Comments;
};

// The employee's own entries and the global ones not taken off the employee, inside the employment and
// the period, in date order: the rows of the report list of entries (TDaysawayReportListClass), read in
// one query that also leaves out the exempted rows (any row but an employee's own entry, "E", for which
// the employee holds an exemption of the same day and reason) and reads only the columns shown.
QList<TTakenEntry> LoadTakenEntries(const TReportEmployee &emp, TDate startDate, TDate endDate)
{
    if (startDate < emp.StartDate())
        startDate = emp.StartDate();
    if (emp.EndDate() > 0 && emp.EndDate() < endDate)
        endDate = emp.EndDate();
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select D.WeekDate, D.ReasonID, D.Hours, D.Comments from Daysaway D"));
    query.AddLine(QStringLiteral(" where (D.EmpID = 0 or D.EmpID = :Selector) and D.WeekDate between :StartDate and :EndDate"));
    query.AddLine(QStringLiteral("   and not (coalesce(D.RecType, '') <> 'E' and exists (select 1 from Daysaway X"));
    query.AddLine(QStringLiteral("        where X.EmpID = -:Selector and X.WeekDate = D.WeekDate and X.ReasonID = D.ReasonID))"));
    query.AddLine(QStringLiteral(" order by D.WeekDate"));
    query.SetParam(QStringLiteral("Selector"), emp.EmpID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(startDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(endDate));
    query.Open();
    QList<TTakenEntry> entries;
    entries.reserve(query.RecordCount());
    for (query.First(); !query.Eof(); query.Next()) {
        TTakenEntry entry;
        entry.Date = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        entry.ReasonID = query.AsInteger(QStringLiteral("ReasonID"));
        entry.Hours = float(query.AsFloat(QStringLiteral("Hours")));
        entry.Comments = query.AsString(QStringLiteral("Comments"));
        entries << entry;
    }
    query.Close();
    return entries;
}

// The page layouts (detail and summary) and the employee-totals layout of the detail form.
const QList<TTabSpec> DetailTabs{{0.75, TJustify::Left, 2.5}, {1.0, TJustify::Left, 0.75}, {2.0, TJustify::Left, 2.0},
                                 {4.0, TJustify::Right, 0.37}, {4.6, TJustify::Left, 3.4}};
const QList<TTabSpec> SummaryTabs{{0.75, TJustify::Left, 2.5},  {1.0, TJustify::Left, 0.75}, {1.1, TJustify::Left, 2.0},
                                  {3.1, TJustify::Right, 0.37}, {3.85, TJustify::Right, 0.37}, {4.6, TJustify::Right, 0.37},
                                  {4.95, TJustify::Left, 0.1},  {5.2, TJustify::Left, 1.25}};
const QList<TTabSpec> EmployeeTotalsTabs{{1.0, TJustify::Left, 0.75},  {2.0, TJustify::Left, 2.0},  {4.0, TJustify::Right, 0.37},
                                         {4.75, TJustify::Right, 0.37}, {5.5, TJustify::Right, 0.37}, {5.85, TJustify::Left, 0.1},
                                         {6.1, TJustify::Left, 1.25}};

void SetPageTabs(TPageWriter &w, bool detail)
{
    SetTabs(w, detail ? DetailTabs : SummaryTabs);
}

void SetTakenTotalsTabs(TPageWriter &w)
{
    SetTabs(w, EmployeeTotalsTabs);
}

// The body of one job.
class TTakenPrinter {
public:
    TTakenPrinter(TPageWriter &w, TReportJob &job) : w(w), job(job) {}

    void Run();

private:
    void Footer();
    void PageBreak()
    {
        Footer();
        w.NewPage();
    }
    void Continuation(const QString &deptName, const QString &sortName);
    // Ends the employee's reading before the accrual warnings are shown.
    void PrintTakenEmployee(TReportEmployee &emp, const QString &deptName, TEmployeeReading &reading);
    void PrintTakenTotals(const QString &deptName, QChar level);
    TTallyRecClass *Tally(int reasonID);
    bool Balances(const TReportEmployee &emp, const TTallyRecClass &tally, QString &basis,
                  QString &opening, QString &closing);

    TPageWriter &w;
    TReportJob &job;
    std::vector<TTallyRecClass> m_tallies;
    TAmountTexts m_amounts;
    QString m_footnote;
    TAccrualWarnings m_warnings;
};

void TTakenPrinter::Footer()
{
    w.SetSectionBottom(10.65);
    w.ClearTabs();
    w.SetSectionLeft(0.75);
    w.SetFont(FontName, 9);
    w.SetBold(true);
    w.PrintFooter(m_footnote, TJustify::Left);
    w.SetBold(false);
}

void TTakenPrinter::Continuation(const QString &deptName, const QString &sortName)
{
    if (!deptName.isEmpty() && !job.NewPage)
        GroupHeading(w, deptName + QStringLiteral(" - Continued"), true);
    BoldLine(w, sortName + QStringLiteral(" - Continued"));
}

TTallyRecClass *TTakenPrinter::Tally(int reasonID)
{
    for (TTallyRecClass &tally : m_tallies)
        if (tally.ReasonID == reasonID)
            return &tally;
    return nullptr;
}

bool TTakenPrinter::Balances(const TReportEmployee &emp, const TTallyRecClass &tally,
                             QString &basis, QString &opening, QString &closing)
{
    try {
        const AccrualEmployee accrualEmp = emp.AsAccrualEmployee();
        float carried = 0;
        const TYearBasis yearBasis = GetPolicyYearBasis(accrualEmp, tally.ReasonID);
        basis = YearBasisName(yearBasis);
        const TDate openStart = BenefitYearHolding(yearBasis, job.StartDate, emp.StartDate()).Start;
        const float openingHours = CalcAccrual(accrualEmp, tally.ReasonID, true, job.StartDate, carried) -
                                   GetHoursTaken(tally.ReasonID, openStart, job.StartDate - 1);
        const TDate closeStart = BenefitYearHolding(yearBasis, job.EndDate, emp.StartDate()).Start;
        const float closingHours = CalcAccrual(accrualEmp, tally.ReasonID, true, job.EndDate, carried) -
                                   GetHoursTaken(tally.ReasonID, closeStart, job.EndDate);
        opening = m_amounts.Text(openingHours);
        closing = m_amounts.Text(closingHours);
        return true;
    } catch (const ENotEligibleError &) {
    } catch (const ENoReasonRecError &) {
    } catch (const ENoAccrualRecError &) {
    } catch (const EAccrualExpiredError &error) {
        // Shown once the employee's reading is over: no other copy waits on a message box.
        m_warnings << error.Message();
    }
    return false;
}

void TTakenPrinter::PrintTakenEmployee(TReportEmployee &emp, const QString &deptName, TEmployeeReading &reading)
{
    const QString sortName = emp.GetSortName();
    const auto breakWithHeadings = [&] {
        PageBreak();
        Continuation(deptName, sortName);
    };

    for (const TTakenEntry &entry : LoadTakenEntries(emp, job.StartDate, job.EndDate)) {
        if (job.ReasonID != 0 && entry.ReasonID != job.ReasonID)
            continue;
        // An entry whose reason has no tally (a reason that vanished) is shown but counted nowhere.
        TTallyRecClass *tally = Tally(entry.ReasonID);
        if (tally)
            tally->AddHours(entry.Hours);
        if (!job.Detail)
            continue;
        if (w.LinesLeft() < 2)
            breakWithHeadings();
        w.Tab();
        w.PrintTab(DateText(entry.Date));
        PrintInColor(w, tally ? tally->Name : ReasonDescription(entry.ReasonID), ReportColor(tally ? tally->Color : clWindowText),
                     job.UseReasonColors);
        w.PrintTab(m_amounts.Text(entry.Hours));
        const QString comment = entry.Comments.trimmed();
        if (comment.isEmpty()) {
            w.NewLine();
            continue;
        }
        const double left = w.SectionLeft(), right = w.SectionRight();
        w.SetSectionLeft(4.6);
        w.SetSectionRight(7.5);
        w.Memo.SetText(comment);
        while (!w.Memo.Empty()) {
            w.PrintLeft(w.MemoLine(), w.SectionLeft());
            w.NewLine();
            if (!w.Memo.Empty() && w.LinesLeft() < 2) {
                breakWithHeadings();
                w.SetSectionLeft(4.6);
                w.SetSectionRight(7.5);
            }
        }
        w.SetSectionLeft(left);
        w.SetSectionRight(right);
    }
    if (w.LinesLeft() < 2)
        breakWithHeadings();

    const auto totalsHeadings = [&](bool withTotalsWord) {
        if (withTotalsWord)
            w.PrintTab(QStringLiteral("Totals:"));
        else
            w.Tab();
        if (job.IncludeBalances) {
            w.Tab();
            w.Tab();
            w.PrintTab(QStringLiteral("Opening"));
            w.PrintTab(QStringLiteral("Closing"));
        }
        w.NewLine();
        if (job.IncludeBalances) {
            w.SetUnderline(true);
            w.Tab();
            w.Tab();
            w.PrintTab(QStringLiteral("Taken"));
            w.PrintTab(QStringLiteral("Balance"));
            w.PrintTab(QStringLiteral("Balance"));
            w.SetUnderline(false);
            w.PrintTab(QStringLiteral("*"));
            w.SetUnderline(true);
            w.PrintTab(QStringLiteral("Year"));
            w.SetUnderline(false);
            w.NewLine();
        }
        w.SetBold(false);
    };
    if (job.Detail) {
        w.SetFontSize(3);
        w.NewLine();
        w.SetFont(FontName, 11);
        w.SetBold(true);
        w.SaveTabs();
        SetTakenTotalsTabs(w);
        totalsHeadings(true);
    }

    bool balancesRead = false;
    if (job.IncludeBalances) {
        ReadBalancesLeave(emp);
        balancesRead = true;
    }

    bool anniversaryShown = false;
    for (TTallyRecClass &tally : m_tallies) {
        QString basis, opening, closing;
        const bool hasBalance = balancesRead && Balances(emp, tally, basis, opening, closing);
        if (tally.EmpCount > 0 || hasBalance) {
            if (w.LinesLeft() < 2) {
                if (job.Detail)
                    w.RestoreTabs();
                breakWithHeadings();
                if (job.Detail) {
                    w.SaveTabs();
                    SetTakenTotalsTabs(w);
                    if (job.IncludeBalances) {
                        w.SetBold(true);
                        totalsHeadings(false);
                    }
                }
            }
            if (!job.Detail)
                w.Tab();
            w.Tab();
            PrintInColor(w, tally.Name, ReportColor(tally.Color), job.UseReasonColors);
            w.PrintTab(m_amounts.Text(tally.EmpTotal));
            if (hasBalance) {
                w.PrintTab(opening);
                w.PrintTab(closing);
                w.Tab();
                PrintYearBasis(w, basis, emp.StartDate(), anniversaryShown);
            }
            w.NewLine();
        }
        tally.ClearEmployeeLevel();
    }
    if (job.Detail)
        w.RestoreTabs();
    reading.End();
    ShowAccrualWarnings(m_warnings);
}

void TTakenPrinter::PrintTakenTotals(const QString &deptName, QChar level)
{
    const QString heading = level == QLatin1Char('D') ? deptName + QStringLiteral(" Totals") : QStringLiteral("Report Period Totals");
    for (TTallyRecClass &tally : m_tallies) {
        const int count = level == QLatin1Char('D') ? tally.GroupCount : tally.ReportCount;
        if (count <= 0)
            continue;
        if (w.LinesLeft() < 2) {
            PageBreak();
            if (!job.NewPage)
                GroupHeading(w, heading, false);
        }
        w.Tab();
        w.Tab();
        PrintInColor(w, tally.Name, ReportColor(tally.Color), job.UseReasonColors);
        w.PrintTab(m_amounts.Text(level == QLatin1Char('D') ? tally.GroupTotal : tally.ReportTotal));
        w.NewLine();
    }
    for (TTallyRecClass &tally : m_tallies)
        tally.ClearGroupLevel();
}

void TTakenPrinter::Run()
{
    TReasonListClass reasons;
    reasons.LoadAll();
    m_tallies = ReasonTallies<TTallyRecClass>(reasons, job.ReasonID);
    m_footnote = job.IncludeBalances ? QStringLiteral("* Closing Balance may not reflect Opening Balance minus Time Taken.")
                                     : QString();

    bool anyPrinted = false;
    const int count = job.ItemCount();
    if (job.ByEmployee) {
        for (int i = 0; i < count; ++i) {
            TEmployeeReading reading;
            TReportEmployee emp = LoadReportEmployee(job.SelectedItems->IDs.at(i));
            if (!job.NewPage) {
                if (w.LinesLeft() < 3)
                    PageBreak();
                BoldLine(w, emp.GetSortName());
            }
            PrintTakenEmployee(emp, QString(), reading);
            anyPrinted = true;
            if (i == count - 1)
                continue;
            if (job.NewPage) {
                job.GroupTitle = FullName(LoadReportEmployee(job.SelectedItems->IDs.at(i + 1)));
                PageBreak();
            } else {
                w.NewLine();
            }
        }
    } else {
        bool deptPrinted = false;
        for (int d = 0; d < count; ++d) {
            const QString deptName = job.SelectedItems->Strings.at(d);
            TIDStringList employees;
            FillEmployeesInRange(employees, job.SelectedItems->IDs.at(d), job.StartDate, job.EndDate);
            if (employees.Count() == 0)
                continue;
            if (!job.NewPage) {
                if (w.LinesLeft() < 6)
                    PageBreak();
                else if (deptPrinted) {
                    w.NewLine();
                    w.NewLine();
                }
                GroupHeading(w, deptName, true);
            } else if (deptPrinted) {
                // Only a department that printed ends its page, so no page stays empty.
                job.GroupTitle = deptName;
                PageBreak();
            }
            for (int e = 0; e < employees.Count(); ++e) {
                const bool first = e == 0;
                if (w.LinesLeft() < (first ? 3 : 4)) {
                    PageBreak();
                    if (!job.NewPage)
                        GroupHeading(w, deptName + QStringLiteral(" - Continued"), true);
                } else if (!first) {
                    w.NewLine();
                }
                TEmployeeReading reading;
                TReportEmployee emp = LoadReportEmployee(employees.IDs.at(e));
                BoldLine(w, emp.GetSortName());
                PrintTakenEmployee(emp, deptName, reading);
            }
            if (w.LinesLeft() > 5) {
                w.NewLine();
                w.NewLine();
            } else {
                PageBreak();
            }
            GroupHeading(w, deptName + QStringLiteral(" Totals"), job.NewPage);
            PrintTakenTotals(deptName, QLatin1Char('D'));
            deptPrinted = true;
            anyPrinted = true;
        }
    }

    if (anyPrinted) {
        job.TakenTotalsPage = true;
        if (job.NewPage) {
            job.GroupTitle = QStringLiteral("Report Totals");
            PageBreak();
        } else {
            if (w.LinesLeft() > 5) {
                w.NewLine();
                w.NewLine();
            } else {
                PageBreak();
            }
            GroupHeading(w, QStringLiteral("Report Period Totals"), true);
        }
        PrintTakenTotals(QString(), QLatin1Char('R'));
    }
    Footer();
}

} // namespace

void TakenBeforePrint(TReportJob &job)
{
    job.TakenTotalsPage = false;
    SetFirstGroupTitle(job, [&job](int deptID) {
        TIDStringList employees;
        FillEmployeesInRange(employees, deptID, job.StartDate, job.EndDate);
        return employees.Count() > 0;
    });
}

void PrintTakenHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    w.PrintHeader(QStringLiteral("From ") + DateText(job.StartDate) + QStringLiteral(" to ") + DateText(job.EndDate) +
                      (job.Detail ? QStringLiteral(" - Detail Report") : QStringLiteral(" - Summary Report")),
                  TJustify::Center);
    w.SetSectionTop(1.2);
    if (job.NewPage) {
        w.PrintHeader(job.GroupTitle, TJustify::Center);
        w.SetSectionTop(1.6);
    } else {
        w.SetSectionTop(1.4);
    }
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();

    w.SetFont(FontName, 11);
    SetPageTabs(w, job.Detail);
    w.SetBold(true);
    const bool totalsPage = job.TakenTotalsPage;
    if (!job.Detail && job.IncludeBalances && !totalsPage) {
        for (int i = 0; i < 4; ++i)
            w.Tab();
        w.PrintTab(QStringLiteral("Opening"));
        w.PrintTab(QStringLiteral("Closing"));
        w.NewLine();
    }
    w.SetUnderline(true);
    w.Tab();
    if (job.Detail && !totalsPage)
        w.PrintTab(QStringLiteral("Date"));
    else
        w.Tab();
    w.PrintTab(QStringLiteral("Reason"));
    w.PrintTab(RecordInDays ? QStringLiteral("Days") : QStringLiteral("Hours"));
    if (!totalsPage) {
        if (job.Detail) {
            w.PrintTab(QStringLiteral("Comments"));
        } else if (job.IncludeBalances) {
            w.PrintTab(QStringLiteral("Balance"));
            w.PrintTab(QStringLiteral("Balance"));
            w.SetUnderline(false);
            w.PrintTab(QStringLiteral("*"));
            w.SetUnderline(true);
            w.PrintTab(QStringLiteral("Year"));
        }
    }
    w.SetUnderline(false);
    FeedIn(w, 14);
}

void PrintTakenReport(TPageWriter &w, TReportJob &job)
{
    TTakenPrinter(w, job).Run();
}
