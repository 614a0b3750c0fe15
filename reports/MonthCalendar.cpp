/*
 * Draws leave entries as rows of weeks, collecting the texts of a week's days before printing
 * them. CalendarBeforePrint and PrintCalendarHeader supply the titles and day names, while
 * TCalendarRun turns the selected items into employee lists and splits the period into months and
 * weeks. For each week FillWeek puts the entries into m_cells and PrintWeek prints them. The
 * titles live in the job and must be changed before a new page is asked for. Column shades in
 * m_page carry over from row to row, so weeks have to be printed in date order.
 */
#include "reports/MonthCalendar.h"

#include <map>
#include <memory>

#include "core/AppGlobals.h"
#include "core/records/DaysawayReportList.h"
#include "core/records/MonthGrid.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "platform/report/PageWriter.h"
#include "reports/WeekPage.h"

using rpt::TJustify;
using rpt::TPageWriter;


using namespace weekpage;

namespace {

QString DateText(TDate date)
{
    return FormatDate(date, DateDisplayFormat);
}

int MonthKey(TDate date)
{
    // Numbers months without a gap across years: December 2023 gives 24288 and January 2024 gives
    // 24289.
    return Year(date) * 12 + Month(date);
}

TWidths CalendarWidths(TPageWriter &w, const QString &mode)
{
    // Any mode but "Even" is laid out as "Weekend". Header and body both take their widths from
    // here, which keeps the day names above their columns.
    return PageColumnWidths(w, mode == QLatin1String("Even") ? mode : QStringLiteral("Weekend"));
}

// The index of the last item holding `id`, or -1.
int FindItemIndexById(const TIDStringList &items, int id)
{
    return int(items.IDs.lastIndexOf(id));
}

// One run of the calendar report.
class TCalendarRun {
public:
    TCalendarRun(TPageWriter &w, TReportJob &job) : m_w(w), m_job(job) {}

    void Run();

private:
    TIDStringList EmployeesOf(int item);
    const TEmployeeRecClass &Employee(int empID);
    void ForEachPeriod(const std::function<void(TDate, TDate)> &print);
    void PrintPeriod(const TIDStringList &employees, TDate first, TDate last);
    void PrintCombined(const QList<TIDStringList> &employees, TDate first, TDate last);
    void FillWeek(const TIDStringList &employees, bool firstItem, TDate first, TDate last);
    void PrintWeek(TDate first, TDate last);
    QString DayNumber(TDate day) const;

    TPageWriter &m_w;
    TReportJob &m_job;
    TWeekPage m_page;
    TWeekCells m_cells;
    int m_reportMonth = 0;
    TExemptionList m_exemptions;
    // Employee records by number, loaded on first use and kept for the whole run, since FillWeek
    // asks for the same people week after week.
    std::map<int, std::unique_ptr<TEmployeeRecClass>> m_employees;
};

const TEmployeeRecClass &TCalendarRun::Employee(int empID)
{
    auto found = m_employees.find(empID);
    if (found == m_employees.end()) {
        auto record = std::make_unique<TEmployeeRecClass>();
        record->EmpID = empID;
        record->Load(); // a missing employee ends the report
        found = m_employees.emplace(empID, std::move(record)).first;
    }
    return *found->second;
}

TIDStringList TCalendarRun::EmployeesOf(int item)
{
    TIDStringList employees;
    const int id = m_job.SelectedItems->IDs.at(item);
    if (m_job.ByEmployee) {
        const TEmployeeRecClass &emp = Employee(id);
        // Employment has to overlap the period by at least one day, both ends included; an end
        // date of 0 means still employed. Otherwise the list stays empty, which FillWeek handles.
        const bool employed = (emp.EndDate() == 0 || emp.EndDate() >= m_job.StartDate) && emp.StartDate() <= m_job.EndDate;
        if (employed)
            employees.Add(m_job.SelectedItems->Strings.at(item), id);
    } else {
        FillEmployeesInRange(employees, id, m_job.StartDate, m_job.EndDate);
    }
    return employees;
}

void TCalendarRun::ForEachPeriod(const std::function<void(TDate, TDate)> &print)
{
    if (!m_job.NewMonth) {
        print(m_job.StartDate, m_job.EndDate);
        return;
    }
    // Every month that holds a day of the period, the last day included also when it is a month's first.
    for (TDate day = m_job.StartDate; day <= m_job.EndDate;) {
        // The first month already has its title and page. Later ones set the title before NewPage,
        // because the page header prints it.
        if (day != m_job.StartDate) {
            m_job.MonthTitle = FormatDate(day, QStringLiteral("mmmm yyyy"));
            m_page.NewPage(m_w);
        }
        // Each part ends with its month or with the period: 15 January to 1 March gives 15 to 31
        // January, all of February and 1 March alone.
        const TDate monthEnd = std::min(EncodeDate(Year(day), Month(day), 1) + DaysInMonth(day) - 1, m_job.EndDate);
        print(day, monthEnd);
        day = monthEnd + 1;
    }
}

void TCalendarRun::Run()
{
    m_page.Widths = CalendarWidths(m_w, m_job.ColumnMode);
    m_w.SetFont(FontName, 11);
    m_page.LinesAfterHeader = m_w.LinesLeft();
    // The starting month stays unshaded; PrintWeek compares later days with this key.
    m_reportMonth = MonthKey(m_job.StartDate);
    LoadExemptions(m_exemptions, 0, m_job.StartDate, m_job.EndDate);
    const int count = m_job.ItemCount();
    if (m_job.NewPage) {
        for (int i = 0; i < count; ++i) {
            const TIDStringList employees = EmployeesOf(i);
            m_page.Shades = {}; // each calendar starts unshaded
            ForEachPeriod([&](TDate first, TDate last) { PrintPeriod(employees, first, last); });
            if (i + 1 < count) {
                m_job.GroupTitle = m_job.SelectedItems->Strings.at(i + 1);
                // ForEachPeriod leaves the last month's title behind, so the next calendar goes
                // back to the start month. Both titles must be in place before its page begins.
                m_job.MonthTitle = m_job.NewMonth ? FormatDate(m_job.StartDate, QStringLiteral("mmmm yyyy")) : QString();
                m_page.NewPage(m_w);
            }
        }
    } else {
        QList<TIDStringList> employees;
        for (int i = 0; i < count; ++i)
            employees << EmployeesOf(i);
        ForEachPeriod([&](TDate first, TDate last) { PrintCombined(employees, first, last); });
    }
}

void TCalendarRun::PrintPeriod(const TIDStringList &employees, TDate first, TDate last)
{
    for (TDate weekFirst = first; weekFirst <= last;) {
        // Wednesday is day 4, so a first row starting there runs 7 - 4 = 3 days further, to
        // Saturday; later rows start on Sunday. The last row stops with the period.
        const TDate weekLast = std::min(weekFirst + (7 - DayOfWeek(weekFirst)), last);
        m_cells = {};
        // Each calendar stands alone here, so each counts as the first item and shows the company
        // days.
        FillWeek(employees, true, weekFirst, weekLast);
        PrintWeek(weekFirst, weekLast);
        weekFirst = weekLast + 1;
    }
    PrintClosingLine(m_w, m_page.Widths);
}

void TCalendarRun::PrintCombined(const QList<TIDStringList> &employees, TDate first, TDate last)
{
    for (TDate weekFirst = first; weekFirst <= last;) {
        const TDate weekLast = std::min(weekFirst + (7 - DayOfWeek(weekFirst)), last);
        m_cells = {};
        for (int i = 0; i < employees.size(); ++i) {
            // The heading goes into all seven cells before the item's entries are known. FillWeek
            // appends names below it and puts company lines at the very top, so a heading still
            // last in its cell has no names under it. Name lines are not bold and cannot be
            // mistaken for it.
            const TDayLine heading{m_job.SelectedItems->Strings.at(i), GlanceTextColor, 9, true};
            if (m_job.IncludeDeptName)
                for (QList<TDayLine> &cell : m_cells)
                    cell << heading;
            FillWeek(employees.at(i), i == 0, weekFirst, weekLast);
            // a heading with nothing under it that day goes again
            if (m_job.IncludeDeptName)
                for (QList<TDayLine> &cell : m_cells)
                    if (!cell.isEmpty() && cell.last().Text == heading.Text && cell.last().Bold)
                        cell.removeLast();
        }
        PrintWeek(weekFirst, weekLast);
        weekFirst = weekLast + 1;
    }
    PrintClosingLine(m_w, m_page.Widths);
}

void TCalendarRun::FillWeek(const TIDStringList &employees, bool firstItem, TDate first, TDate last)
{
    TDaysawayReportListClass list;
    list.StartDate = first;
    list.EndDate = last;
    if (m_job.ByEmployee) {
        // A single employee narrows the load through Selector. By department no selector is set,
        // and entries are matched against the employee list further down.
        if (employees.Count() > 0)
            list.Selector = employees.IDs.first();
        else if (m_job.OncePerDay && firstItem)
            list.Selector = 0; // nobody employed in the period: the calendar keeps its global days
        else
            return;
    }
    list.LoadEntries();
    const double employeeSize = m_job.ByEmployee && m_job.NewPage ? 9 : 8;
    for (int i = 0; i < list.Count(); ++i) {
        TDaysawayRecClass *entry = list.Items(i);
        if (entry->EmpID < 0)
            continue;
        const TDate day = entry->WeekDate();
        QList<TDayLine> &cell = m_cells[size_t(DayOfWeek(day) - 1)];
        const QString reason = entry->GetReasonName();
        const int color = entry->GetReasonColor();
        if (entry->EmpID == 0 && m_job.OncePerDay) {
            // One line for everybody, added with the first item only, or a calendar of three
            // departments would show it three times. Prepending puts it above headings and names.
            if (firstItem)
                cell.prepend({QStringLiteral("Company ") + reason, color, 9, true});
        } else if (entry->EmpID == 0) {
            for (int k = 0; k < employees.Count(); ++k) {
                const int empID = employees.IDs.at(k);
                if (IsExempt(m_exemptions, QStringLiteral("G"), empID, entry->ReasonID(), day) ||
                    !Employee(empID).IsEmployedOn(day))
                    continue;
                cell << TDayLine{employees.Strings.at(k) + QStringLiteral(" - ") + reason, color, employeeSize, false};
            }
        } else {
            const int k = FindItemIndexById(employees, entry->EmpID);
            if (k >= 0)
                cell << TDayLine{employees.Strings.at(k) + QStringLiteral(" - ") + reason, color, employeeSize, false};
        }
    }
}

QString TCalendarRun::DayNumber(TDate day) const
{
    const QString number = QString::number(Day(day));
    // The month's name is needed only where a continuous calendar enters a new month; with a page
    // per month the title has it. Its place follows the display format: "mm/dd/yyyy" gives "Mar 1"
    // and "dd/mm/yyyy" gives "1 Mar".
    if (m_job.NewMonth || Day(day) != 1)
        return QLatin1Char(' ') + number;
    const QString month = FormatDate(day, QStringLiteral("mmm"));
    const qsizetype m = DateDisplayFormat.indexOf(QLatin1Char('m'), 0, Qt::CaseInsensitive);
    const qsizetype d = DateDisplayFormat.indexOf(QLatin1Char('d'), 0, Qt::CaseInsensitive);
    if (m >= 0 && (d < 0 || m < d))
        return QLatin1Char(' ') + month + QLatin1Char(' ') + number;
    return QLatin1Char(' ') + number + QLatin1Char(' ') + month;
}

void TCalendarRun::PrintWeek(TDate first, TDate last)
{
    int lines = 0;
    for (const QList<TDayLine> &cell : m_cells)
        lines = std::max(lines, int(cell.size()));
    m_page.BreakBeforeWeek(m_w, lines);
    // Successive months are shaded alternately: a column changes its shade at each new month's first
    // days. Months are told apart with their year, so a period longer than a year keeps alternating.
    if (!m_job.NewMonth)
        for (TDate day = first; day <= last; ++day)
            if (Day(day) <= 7 && MonthKey(day) != m_reportMonth) {
                // A month's first seven days hold each weekday once, so each column switches once
                // between 0 and 5. With 1 February on a Thursday, Thursday to Saturday switch in
                // that row and Sunday to Wednesday in the next, while the last January days keep
                // their shade.
                int &shade = m_page.Shades[size_t(DayOfWeek(day) - 1)];
                shade = shade ? 0 : 5;
            }
    m_page.PrintDayRow(m_w, first, last, [this](TDate day) { return DayNumber(day); });
    m_page.PrintEntryRows(m_w, m_cells, m_job.UseReasonColors);
}

} // namespace

void CalendarBeforePrint(TReportJob &job)
{
    // An empty list has no first item to read, hence the count test.
    job.GroupTitle = job.NewPage && job.ItemCount() > 0 ? job.SelectedItems->Strings.first() : QString();
    job.MonthTitle = job.NewMonth ? FormatDate(job.StartDate, QStringLiteral("mmmm yyyy")) : QString();
}

void PrintCalendarHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetCutToColumns(true); // texts of plain columns stop at the next column
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    w.PrintHeader(QStringLiteral("From ") + DateText(job.StartDate) + QStringLiteral(" to ") + DateText(job.EndDate),
                  TJustify::Center);
    // Only a calendar per item has a group title. It takes its own line at 1.2, with the month
    // beside it, and moves the section top to 1.45 instead of 1.25.
    const QString group = job.NewPage ? job.GroupTitle : QString();
    if (!group.isEmpty()) {
        w.SetSectionTop(1.2);
        if (!job.MonthTitle.isEmpty())
            w.PrintHeader(QStringLiteral("  ") + job.MonthTitle, TJustify::Left);
        w.PrintHeader(group, TJustify::Center);
        w.SetSectionTop(1.45);
    } else {
        if (!job.MonthTitle.isEmpty()) {
            w.SetSectionTop(1.0);
            w.PrintHeader(QStringLiteral("  ") + job.MonthTitle, TJustify::Left);
        }
        w.SetSectionTop(1.25);
    }
    w.SetTopOfPage();
    w.SetSectionBottom(8.2);
    PrintDayNames(w, CalendarWidths(w, job.ColumnMode), false);
}

void PrintCalendarReport(TPageWriter &report, TReportJob &job)
{
    if (job.ItemCount() == 0)
        return;
    TCalendarRun(report, job).Run();
}
