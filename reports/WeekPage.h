#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "core/DateLib.h"

namespace rpt {
class TPageWriter;
}

// A wall calendar's weeks on report pages, one week per row, Sunday first: the day-name row, the
// day-number row and the entry rows of each week, the closing line, and the page breaks between weeks.
// The calendar report and the month-at-a-glance printout draw their pages with it.
namespace weekpage {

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

// The font of every calendar page.
extern const QString FontName;

// Day-column widths in inches. Even: seven shares of the printable width; Weekend: both weekend
// columns `weekendWidth`, the weekdays sharing the rest; Custom: the on-screen widths in proportion,
// 10 in in all, or even shares when they sum to nothing.
TWidths ReportColumnWidths(const QString &mode, double printableWidth, double weekendWidth,
                           const std::array<int, 7> &screenWidths = {});
// The widths on the landscape page the report host sets for the calendar keys.
TWidths PageColumnWidths(rpt::TPageWriter &w, const QString &mode, const std::array<int, 7> &screenWidths = {});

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

} // namespace weekpage
