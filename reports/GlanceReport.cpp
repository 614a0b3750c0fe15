/*
 * Prints one month of the job's glance grid as a stack of week rows. The header pass places the
 * month title, an optional group title and the day names, and fixes where the body begins and
 * ends. The body pass then walks the month week by week, turns the matching grid row into day
 * lines and leaves page breaks and drawing to TWeekPage. Both passes take their column widths from
 * the same helper, which keeps day names and cells aligned.
 */
#include "reports/GlanceReport.h"

#include <QHeaderView>
#include <QTableWidget>

#include "core/records/MonthGrid.h"
#include "platform/report/PageWriter.h"
#include "reports/WeekPage.h"

using namespace weekpage;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

TWidths GlanceWidths(TPageWriter &w, const TReportJob &job)
{
    // A hidden column counts as width 0, and so does one the grid lacks; without a grid all seven
    // stay 0.
    std::array<int, 7> screen{};
    if (job.GlanceGrid)
        for (int c = 0; c < 7 && c < job.GlanceGrid->columnCount(); ++c)
            screen[size_t(c)] = job.GlanceGrid->isColumnHidden(c) ? 0 : job.GlanceGrid->columnWidth(c);
    return PageColumnWidths(w, job.ColumnMode, screen);
}

// Week rows count from 1 and grid rows from 0. A missing grid or item gives an empty text, so the
// week still prints its day numbers.
QString GridCell(const TReportJob &job, int col, int weekRow)
{
    if (!job.GlanceGrid)
        return {};
    const QTableWidgetItem *item = job.GlanceGrid->item(weekRow - 1, col);
    return item ? item->text() : QString();
}

} // namespace

void PrintGlanceHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetCutToColumns(true); // texts of plain columns stop at the next column
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    w.PrintHeader(FormatDate(job.StartDate, QStringLiteral("mmmm yyyy")), TJustify::Center);
    if (!job.GroupTitle.isEmpty()) {
        w.SetSectionTop(1.2);
        w.PrintHeader(job.GroupTitle, TJustify::Center);
        w.SetSectionTop(1.45);
    } else {
        w.SetSectionTop(1.25);
    }
    w.SetTopOfPage();
    w.SetSectionBottom(8.2);
    PrintDayNames(w, GlanceWidths(w, job), true);
}

void PrintGlanceReport(TPageWriter &w, const TReportJob &job)
{
    TWeekPage page;
    page.Widths = GlanceWidths(w, job);
    w.SetFont(FontName, 11);
    page.LinesAfterHeader = w.LinesLeft();
    const TDate first = EncodeDate(Year(job.StartDate), Month(job.StartDate), 1);
    if (!first)
        return;
    const TDate last = first + DaysInMonth(first) - 1;
    int row = 1;
    for (TDate weekFirst = first; weekFirst <= last; ++row) {
        // A week runs up to the day whose DayOfWeek is 7, or to the month's end. If the 1st has
        // DayOfWeek 4, the first row covers the 1st to the 4th and the next starts on the 5th.
        const TDate weekLast = std::min(weekFirst + (7 - DayOfWeek(weekFirst)), last);
        TWeekCells cells;
        for (int c = 0; c < 7; ++c) {
            const QStringList lines = GlanceCellLines(GridCell(job, c, row));
            // Entry 0 is the cell's day number, which PrintDayRow prints from the date itself.
            for (int k = 1; k < lines.size(); ++k) {
                const bool company = IsGlanceCompanyLine(lines.at(k));
                cells[size_t(c)] << TDayLine{GlanceShownLine(lines.at(k)), 0, company ? 9.0 : 8.0, company};
            }
        }
        // The fullest cell decides how many lines the week needs, and this must be known before
        // its day row is printed.
        int most = 0;
        for (const QList<TDayLine> &cell : cells)
            most = std::max(most, int(cell.size()));
        page.BreakBeforeWeek(w, most);
        page.PrintDayRow(w, weekFirst, weekLast, [](TDate day) { return QLatin1Char(' ') + QString::number(Day(day)); });
        page.PrintEntryRows(w, cells, false);
        weekFirst = weekLast + 1;
    }
    PrintClosingLine(w, page.Widths);
}
