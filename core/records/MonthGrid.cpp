/*
 * Lays out one month as a grid of day cells, fills them with leave entries from one query, and
 * works out column widths and row heights for drawing. Build must run before LoadEntries: it sets
 * the month and puts the day number first in each cell, and entry lines are appended after it.
 * Both place a day through ColumnOf and WeekRowOf. Readers get the cells through Lines, which
 * checks the range.
 */
#include "core/records/MonthGrid.h"

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/records/UserRights.h"
#include "platform/db/Query.h"
#include "platform/text/NameOrder.h"

namespace {

// Lines returns a reference, so a cell out of range needs an empty list that outlives the call.
const QList<TGlanceLine> NoLines;

// Which employees' entries the signed-in user sees (the day list's rule).
enum class TEntryScope { None, OwnDepartment, All };

TEntryScope EntryScope()
{
    if (UserRights & urAllEntriesAny)
        return TEntryScope::All;
    if (UserRights & urDeptEntriesAny)
        return TEntryScope::OwnDepartment;
    return TEntryScope::None;
}

// Pixels of a remainder (0 to 6) go to the middle columns first, then outwards.
void SpreadRemainder(int *columns, int count, int remainder)
{
    // The index is the remainder and the entry lists the columns that get one more pixel: a
    // remainder of 3 widens columns 2, 3 and 4.
    static const QList<QList<int>> seven{{}, {3}, {2, 4}, {2, 3, 4}, {1, 2, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}};
    if (remainder <= 0 || remainder > count)
        return;
    // For the five weekdays (columns 1 to 5) the same pattern applies.
    for (int c : seven.at(remainder))
        if (c < 7)
            ++columns[c];
}

} // namespace

void TMonthGrid::Build(int year, int month)
{
    m_year = year;
    m_month = month;
    // Emptied before the date check, so an invalid month leaves a blank grid and not the previous
    // month's lines.
    for (QList<TGlanceLine> &cell : m_cells)
        cell.clear();
    const TDate first = FirstDay();
    if (!first)
        return;
    for (TDate day = first; day <= LastDay(); ++day)
        Cell(ColumnOf(day), WeekRowOf(day)).append({QString::number(::Day(day)), GlanceTextColor});
}

TDate TMonthGrid::LastDay() const
{
    // The first day is counted too, hence the minus 1: a 30-day month ends at first + 29. Without
    // a valid month the result is 0.
    const TDate first = FirstDay();
    return first ? first + DaysInMonth(first) - 1 : 0;
}

void TMonthGrid::LoadEntries(TDaysawayDataMod *dataMod)
{
    if (!FirstDay())
        return;
    if (!dataMod)
        dataMod = DaysawayDataMod;
    const TEntryScope scope = EntryScope();
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select T.WeekDate as WeekDate,"));
    query.AddLine(QStringLiteral("  CASE WHEN T.EmpID = 0 THEN :Company ELSE E.LastName END as LastName,"));
    query.AddLine(QStringLiteral("  CASE WHEN T.EmpID = 0 THEN '' ELSE E.FirstName END as FirstName,"));
    query.AddLine(QStringLiteral("  R.Reason as Reason,"));
    // The number for a reason without a colour must stay equal to GlanceTextColor.
    query.AddLine(QStringLiteral("  CASE WHEN R.DisplayColor IS NULL THEN -16777208 ELSE R.DisplayColor END as DisplayColor"));
    query.AddLine(QStringLiteral("  from Daysaway T JOIN Reason R on (T.ReasonID = R.ReasonID)"));
    // The T.EmpID > 0 condition leaves exemption rows (negative EmpID) without an employee, and
    // the where clause then drops them.
    query.AddLine(QStringLiteral("  LEFT OUTER JOIN Employee E on (T.EmpID > 0 and E.EmpID = T.EmpID)"));
    query.AddLine(QStringLiteral(" where T.WeekDate between :First and :Last"));
    query.AddLine(QStringLiteral("   and (T.EmpID = 0 or (E.EmpID is not null and (:Scope = 2 or (:Scope = 1 and E.DeptID = :DeptID))))"));
    query.AddLine(QStringLiteral(" order by WeekDate, LastName, FirstName"));
    query.SetParam(QStringLiteral("Company"), GlanceCompanyMark);
    query.SetParam(QStringLiteral("First"), ToQDate(FirstDay()));
    query.SetParam(QStringLiteral("Last"), ToQDate(LastDay()));
    // The enum's order matters: None is 0, OwnDepartment 1 and All 2, the numbers the where clause
    // compares with. With 0 only the global rows pass.
    query.SetParam(QStringLiteral("Scope"), int(scope));
    query.SetParam(QStringLiteral("DeptID"), CurrentDeptID);
    query.Open();
    // A day's lines in the order people read names in (the engine's order compares code units).
    struct Entry {
        TDate Day;
        QString LastName, FirstName, Reason;
        qint32 Color;
    };
    QList<Entry> entries;
    for (query.First(); !query.Eof(); query.Next()) {
        const TDate day = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        // Cell indexes without a range check, so a day outside the month must not get that far.
        if (::Year(day) != m_year || ::Month(day) != m_month)
            continue;
        entries << Entry{day, query.AsString(QStringLiteral("LastName")), query.AsString(QStringLiteral("FirstName")),
                         query.AsString(QStringLiteral("Reason")), qint32(query.AsInteger(QStringLiteral("DisplayColor")))};
    }
    query.Close();
    // The day is not part of the sort key: each entry goes to its own day's cell, so only the
    // order within a day shows.
    SortByNames(entries, [](const Entry &entry) { return QStringList{entry.LastName, entry.FirstName}; });
    for (const Entry &entry : std::as_const(entries))
        Cell(ColumnOf(entry.Day), WeekRowOf(entry.Day))
            .append({entry.LastName + QStringLiteral(", ") + entry.FirstName + QStringLiteral(" - ") + entry.Reason, entry.Color});
}

const QList<TGlanceLine> &TMonthGrid::Lines(int col, int row) const
{
    if (col < 0 || col >= Columns || row < 1 || row > WeekRows)
        return NoLines;
    // Rows count from 1 and columns from 0: column 2 of row 3 is index (3 - 1) * 7 + 2 = 16.
    return m_cells[size_t((row - 1) * Columns + col)];
}

QString TMonthGrid::CellText(int col, int row) const
{
    QStringList texts;
    for (const TGlanceLine &line : Lines(col, row))
        texts << line.Text;
    return texts.join(QLatin1Char('|'));
}

int TMonthGrid::LastRow() const
{
    return FirstDay() ? WeekRowOf(LastDay()) : 0;
}

int TMonthGrid::EntryLines(int row) const
{
    // The day number is not an entry, hence the minus 1 below. An empty cell gives -1, which the
    // start value of 0 keeps out of the result.
    int most = 0;
    for (int c = 0; c < Columns; ++c)
        most = std::max(most, int(Lines(c, row).size()) - 1);
    return most;
}

int TMonthGrid::WeekRowOf(TDate date)
{
    // The blank cells before the 1st shift the days along. If the 1st is a Saturday (column 6), it
    // gives (0 + 6) / 7 + 1 = 1, the 2nd gives (1 + 6) / 7 + 1 = 2 and the 31st (30 + 6) / 7 + 1 =
    // 6.
    const int firstColumn = ColumnOf(EncodeDate(::Year(date), ::Month(date), 1));
    return (::Day(date) - 1 + firstColumn) / 7 + 1;
}

QStringList GlanceCellLines(const QString &cellText)
{
    // Splitting an empty text would give one empty line instead of none.
    if (cellText.isEmpty())
        return {};
    return cellText.split(QLatin1Char('|'));
}

bool IsGlanceCompanyLine(const QString &line)
{
    return line.startsWith(GlanceCompanyMark);
}

QString GlanceShownLine(const QString &line)
{
    if (!IsGlanceCompanyLine(line))
        return line;
    // The mark takes 9 characters, the comma and blank 2, and the dash with its blanks 3. Skipping
    // 13 of these 14 keeps the last blank, so "*Company*,  - Vacation" becomes "Company Vacation".
    return QStringLiteral("Company") + line.mid(13);
}

QString GlanceModeName(TGlanceColumnMode mode)
{
    switch (mode) {
    case TGlanceColumnMode::Even: return QStringLiteral("Even");
    case TGlanceColumnMode::Weekend: return QStringLiteral("Weekend");
    case TGlanceColumnMode::Custom: break;
    }
    return QStringLiteral("Custom");
}

std::array<int, 7> EvenColumnWidths(int width)
{
    width = std::max(0, width);
    std::array<int, 7> widths;
    widths.fill(width / 7);
    // For a width of 703 each column has 100 pixels and the remainder of 3 makes columns 2, 3 and
    // 4 101 wide.
    SpreadRemainder(widths.data(), 7, width % 7);
    return widths;
}

std::array<int, 7> WeekendColumnWidths(int width, int weekendTextWidth)
{
    std::array<int, 7> widths;
    widths[0] = widths[6] = weekendTextWidth + 6;
    // The 12 is the 6 extra pixels of both weekend columns. Width 500 with a text width of 60
    // leaves 368: 73 for each weekday, and 3 more pixels for columns 2 to 4. When the weekend
    // columns use up the width, the weekdays get 0.
    const int rest = std::max(0, width - 2 * weekendTextWidth - 12);
    for (int c = 1; c <= 5; ++c)
        widths[size_t(c)] = rest / 5;
    // the five-column remainder (0 to 4) uses the first patterns of the seven-column one
    SpreadRemainder(widths.data(), 5, rest % 5);
    return widths;
}

int GlanceRowHeight(int entryLines, int lineHeight, int minimum)
{
    // One line is added for the day number: 3 entries at 15 pixels need 4 * 15 + 2 = 62, unless
    // the minimum is larger.
    return std::max(lineHeight * (entryLines + 1) + 2, minimum);
}
