/*
 * Lays calendar weeks out as rows of seven tab-stop boxes, all built from one array of column
 * widths. A page starts with NewPage and PrintDayNames; each week then goes through
 * BreakBeforeWeek, PrintDayRow and PrintEntryRows in that order, and PrintClosingLine ends the
 * last one. The day row clears shades in the shared TWeekPage, and the entry rows below it reuse
 * them, so the two must stay in step. Line counts depend on the current font, which is why the
 * methods set it before they ask how much room is left.
 */
#include "reports/WeekPage.h"
#include "platform/text/TextCut.h"

#include "platform/report/PageWriter.h"
#include "reports/ReportJob.h"

using rpt::TJustify;
using rpt::TPageWriter;

namespace weekpage {

const QString FontName = QStringLiteral("Times New Roman");

namespace {

// The landscape page's margins, which the report host sets for the calendar keys.
constexpr double PrintableLess = 0.45 + 0.55;
// SetBoxTabs and ColumnLeft both start from this position; if they differed, entry text would no
// longer line up with its box.
constexpr double FirstTab = 0.5;
constexpr double TabMargin = 0.02;
constexpr int Thick = 5;
constexpr int Thin = 2;

// The seven day tabs as boxes: the outer sides thick, the inner ones thin; `top` and `bottom` lines
// as given (0 for none) and each column's shade.
void SetBoxTabs(TPageWriter &w, const TWidths &widths, int top, int bottom, const TShades &shades = {}, bool sides = true)
{
    w.ClearTabs();
    double pos = FirstTab;
    for (int c = 0; c < 7; ++c) {
        rpt::TTabStop tab;
        tab.Pos = pos;
        tab.Width = widths[size_t(c)];
        tab.Margin = TabMargin;
        tab.LineLeft = sides ? (c == 0 ? Thick : Thin) : 0;
        tab.LineRight = sides ? (c == 6 ? Thick : Thin) : 0;
        tab.LineTop = top;
        tab.LineBottom = bottom;
        tab.Shade = shades[size_t(c)];
        w.SetTab(tab);
        pos += tab.Width;
    }
}

// Repeats the running sum of SetBoxTabs: with widths of 1.4, column 2 starts at 0.5 + 1.4 + 1.4 =
// 3.3.
double ColumnLeft(const TWidths &widths, int col)
{
    double pos = FirstTab;
    for (int c = 0; c < col; ++c)
        pos += widths[size_t(c)];
    return pos;
}

} // namespace

TWidths ReportColumnWidths(const QString &mode, double printableWidth, double weekendWidth,
                           const std::array<int, 7> &screenWidths)
{
    // With 10 in printable and weekend columns of 1 in, each weekday gets (10 - 2) / 5 = 1.6 in.
    // Any mode other than the two named ones is treated as custom.
    TWidths widths;
    widths.fill(printableWidth / 7);
    if (mode == QLatin1String("Even"))
        return widths;
    if (mode == QLatin1String("Weekend")) {
        widths[0] = widths[6] = weekendWidth;
        for (int c = 1; c <= 5; ++c)
            widths[size_t(c)] = (printableWidth - 2 * weekendWidth) / 5;
        return widths;
    }
    double sum = 0;
    for (int w : screenWidths)
        sum += std::max(0, w);
    if (sum <= 0) // nothing to share in proportion: even widths
        return widths;
    // Screen widths of 50 for the weekend days and 100 for the weekdays sum to 600, giving about
    // 0.83 and 1.67 in. Negative widths count as zero, here as in the sum.
    for (int c = 0; c < 7; ++c)
        widths[size_t(c)] = std::max(0, screenWidths[size_t(c)]) / sum * 10.0;
    return widths;
}

TWidths PageColumnWidths(TPageWriter &w, const QString &mode, const std::array<int, 7> &screenWidths)
{
    return ReportColumnWidths(mode, w.PageWidth() - PrintableLess, WeekendNameWidth(w), screenWidths);
}

QStringList LongDayNames()
{
    const QLocale locale;
    // QLocale numbers the days from Monday as 1 to Sunday as 7, so Sunday has to be fetched first.
    QStringList names{locale.dayName(7)};
    for (int d = 1; d <= 6; ++d)
        names << locale.dayName(d);
    return names;
}

double WeekendNameWidth(TPageWriter &w)
{
    // Measuring needs another font, so the caller's is put back before returning.
    const rpt::FontSpec before = w.Font();
    w.SetFont(FontName, 14);
    w.SetBold(true);
    const QStringList names = LongDayNames();
    const double width = std::max(w.TextWidth(names.first()), w.TextWidth(names.last()));
    w.SetFontSpec(before);
    return width;
}

QString FitToColumn(const TPageWriter &w, const QString &text, double width)
{
    QString shown = text;
    // The tiny tolerance keeps a text that fits exactly from losing a character to rounding. A
    // column too narrow for one character yields an empty string.
    while (!shown.isEmpty() && w.TextWidth(shown) > width - 0.03 + 1e-9)
        shown = CutToWidth(shown, shown.size() - 1); // one whole character less
    return shown;
}

void PrintDayNames(TPageWriter &w, const TWidths &widths, bool shortenNames)
{
    w.SetFont(FontName, 11);
    w.Home();
    SetBoxTabs(w, widths, Thick, Thick);
    w.SetBold(true);
    w.SetRowJustify(TJustify::Center);
    const QStringList names = LongDayNames();
    for (int c = 0; c < 7; ++c)
        w.PrintTab(shortenNames ? FitToColumn(w, names.at(c), widths[size_t(c)]) : names.at(c));
    w.NewLine();
}

void PrintClosingLine(TPageWriter &w, const TWidths &widths)
{
    w.SetFont(FontName, 11);
    SetBoxTabs(w, widths, Thick, 0, {}, false);
    for (int c = 0; c < 7; ++c)
        w.Tab();
    w.NewLine();
}

void TWeekPage::NewPage(TPageWriter &w)
{
    w.NewPage();
    w.SetFont(FontName, 11);
    LinesAfterHeader = w.LinesLeft();
}

void TWeekPage::BreakBeforeWeek(TPageWriter &w, int entryLines)
{
    w.SetFont(FontName, 11);
    const int left = w.LinesLeft();
    // Right below a header the count equals LinesAfterHeader, so a week taller than a page does
    // not cause an empty page. Otherwise a week of 5 entry rows needs 8 free lines and breaks at
    // 7.
    if (left < LinesAfterHeader && left < entryLines + 3) {
        PrintClosingLine(w, Widths);
        NewPage(w);
    }
}

void TWeekPage::PrintDayRow(TPageWriter &w, TDate first, TDate last, const std::function<QString(TDate)> &text)
{
    w.SetFont(FontName, 11);
    if (w.LinesLeft() < 3) {
        PrintClosingLine(w, Widths);
        NewPage(w);
    }
    // Columns count from Sunday as 0. A month starting on a Wednesday gives 3, leaving the three
    // boxes before it empty.
    const int firstCol = DayOfWeek(first) - 1;
    const int lastCol = DayOfWeek(last) - 1;
    // This changes the stored shades, so the week's entry rows lose them too, and they stay
    // cleared until the caller sets them again.
    for (int c = lastCol + 1; c < 7; ++c)
        Shades[size_t(c)] = 0;
    w.SetFont(FontName, 11);
    w.SetBold(true);
    SetBoxTabs(w, Widths, Thin, 0, Shades);
    for (int c = 0; c < 7; ++c) {
        if (c < firstCol || c > lastCol)
            w.Tab();
        else
            w.PrintTab(text(first + (c - firstCol)));
    }
    w.NewLine();
}

void TWeekPage::PrintEntryRows(TPageWriter &w, const TWeekCells &cells, bool useColors)
{
    int rows = 0;
    for (const QList<TDayLine> &cell : cells)
        rows = std::max(rows, int(cell.size()));
    for (int r = 0; r < rows; ++r) {
        w.SetFont(FontName, 8);
        SetBoxTabs(w, Widths, 0, 0, Shades);
        for (int c = 0; c < 7; ++c) {
            // Tabbing comes before the check for text, so columns without an entry in this row
            // still get their box.
            w.Tab();
            const QList<TDayLine> &cell = cells[size_t(c)];
            if (r >= cell.size())
                continue;
            const TDayLine &line = cell.at(r);
            w.SetFont(FontName, line.Size);
            w.SetBold(line.Bold);
            if (useColors)
                w.SetFontColor(ReportColor(line.Color));
            w.SetXPos(ColumnLeft(Widths, c) + TabMargin);
            w.Print(FitToColumn(w, line.Text, Widths[size_t(c)]));
            w.SetFont(FontName, 8);
        }
        // The font chosen here is also the one in which the remaining lines are counted just
        // below.
        w.SetFont(FontName, r == rows - 1 ? 11 : 8);
        w.NewLine();
        if (w.LinesLeft() < 2)
            NewPage(w);
    }
}

} // namespace weekpage
