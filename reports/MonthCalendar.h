#pragma once

#include <array>

#include "reports/ReportJob.h"

namespace rpt {
class TPageWriter;
}

// The calendar report ("Calendar"): the leave of the selected employees, or of the employees of the
// selected departments, drawn as a wall calendar over a period, one week per row, Sunday first; one
// calendar per item or all items on one, optionally a page per month.

// Sets up the first page: the group title (first item with a page per item) and the month title.
void CalendarBeforePrint(TReportJob &job);
void PrintCalendarHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintCalendarReport(rpt::TPageWriter &report, TReportJob &job);

// The drawing the calendar shares with the month-at-a-glance printout.
namespace calendarpage {

using TWidths = std::array<double, 7>;
using TShades = std::array<int, 7>;

// One line of a day's cell as printed: its text, colour (stored form), size and weight.
struct TDayLine {
    QString Text;
    int Color = 0;
    double Size = 8;
    bool Bold = false;
};
using TWeekCells = std::array<QList<TDayLine>, 7>;

// The wider of the long names of Sunday and Saturday in 14 pt bold.
double WeekendNameWidth(rpt::TPageWriter &w);
// The long day names, Sunday first.
QStringList LongDayNames();
// The day-name row under the page header, in boxes closed top and bottom; the cursor ends on the first
// line of the body.
void PrintDayNames(rpt::TPageWriter &w, const TWidths &widths, bool shortenNames);
// The closing line under the last week: seven boxes with a thick top line, in 11 pt.
void PrintClosingLine(rpt::TPageWriter &w, const TWidths &widths);
// The text cut from its end until it fits `width` less 0.03 in, in the current font.
QString FitToColumn(const rpt::TPageWriter &w, const QString &text, double width);

// A week in progress on the page: the widths, the shade of each weekday column and how many lines a page
// offers right below its header.
struct TWeekPage {
    TWidths Widths{};
    TShades Shades{};
    int LinesAfterHeader = 0;

    // A new page; remembers the lines its header left.
    void NewPage(rpt::TPageWriter &w);
    // Before a week needing `entryLines` entry rows: a closing line and a new page when rows were printed
    // on this page already and the week no longer fits.
    void BreakBeforeWeek(rpt::TPageWriter &w, int entryLines);
    // The day-number row: empty boxes for the weekdays before `first`, `texts` for the days from `first`
    // to `last` (one week, Sunday to Saturday at most), empty boxes with their shade cleared after it.
    void PrintDayRow(rpt::TPageWriter &w, TDate first, TDate last, const std::function<QString(TDate)> &text);
    // The entry rows of the week; colours only with `useColors`.
    void PrintEntryRows(rpt::TPageWriter &w, const TWeekCells &cells, bool useColors);
};

} // namespace calendarpage
