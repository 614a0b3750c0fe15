/*
 * Fills and queries the four-week calendar's cells and works out the marker texts for special
 * days. SetStart has to run first: it gives the cells the dates that Find and ClearEntries rely
 * on.
 */
#include "windows/main/CalendarCells.h"

#include "core/records/TDaysaway.h"

TDisplayRecType::TDisplayRecType(TDaysawayRecClass &entry)
    : ReasonText(entry.GetReasonName()),
      ReasonID(entry.ReasonID()),
      RecType(entry.RecType()),
      Color(entry.GetReasonColor()),
      Comment(entry.Comments())
{
}

// Relies on the date text being exactly ten characters long. Only the first asterisk is dropped,
// so "*User Year*Terminated" comes back as "User Year*Terminated".
QString TCalendarCell::Marker() const
{
    // The text is the ten-character date, then the marker with its leading asterisk.
    constexpr int DateLength = 10;
    if (Text.size() > DateLength && Text.at(DateLength) == QLatin1Char('*'))
        return Text.mid(DateLength + 1);
    return QString();
}

void TCalendarCells::SetStart(TDate sunday)
{
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            TCalendarCell &cell = At(column, row);
            // Dates run across the rows although storage runs down the columns: row 2, column 3 is
            // sunday + 17 but lies at index 14.
            cell.Date = sunday + row * Columns + column;
            cell.Text = FormatDate(cell.Date, DateDisplayFormat);
        }
}

void TCalendarCells::ClearPicks()
{
    for (TCalendarCell &cell : m_cells)
        cell.Pick.Picked = false;
}

void TCalendarCells::ClearEntries()
{
    for (TCalendarCell &cell : m_cells) {
        cell.Entries.clear();
        if (cell.Date != 0)
            cell.Text = FormatDate(cell.Date, DateDisplayFormat);
    }
}

// On false, column and row are left untouched. An offset of 16 days gives row 2, column 2.
bool TCalendarCells::Find(TDate date, int &column, int &row) const
{
    const TDate start = Start();
    if (start == 0 || date < start || date >= start + Count)
        return false;
    row = (date - start) / Columns;
    column = (date - start) % Columns;
    return true;
}

QString DayMarker(TDate day, TDate startDate, TDate endDate, int userYearMonth, int userYearDay)
{
    QString marker;
    if (NearestValidDate(Year(day), userYearMonth, userYearDay) == day)
        marker = QStringLiteral("*User Year");
    // The start day itself is tested first, since it would also match as its own anniversary.
    if (startDate != 0) {
        if (day == startDate)
            marker = marker.isEmpty() ? QStringLiteral("*Started") : QStringLiteral("*User/Started");
        else if (NearestValidDate(Year(day), Month(startDate), Day(startDate)) == day)
            marker = marker.isEmpty() ? QStringLiteral("*Anniversary") : QStringLiteral("*User/Anniv");
    }
    // Appended rather than merged, so it can follow another marker, as in
    // "*User/Started*Terminated".
    if (endDate != 0 && day == endDate)
        marker += QStringLiteral("*Terminated");
    return marker;
}
