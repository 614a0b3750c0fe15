#pragma once

#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "core/AppGlobals.h"
#include "core/DateLib.h"

class TDaysawayRecClass;

// One leave entry as a calendar day shows it.
class TDisplayRecType {
public:
    TDisplayRecType() = default;
    // Built from an entry that was just loaded or saved.
    explicit TDisplayRecType(TDaysawayRecClass &entry);

    QString ReasonText;
    int ReasonID = 0;
    QString RecType; // "E" employee entry, "G" global entry
    int Color = 0;   // the reason's colour, a stored colour value
    QString Comment;
};

// One day of the four-week calendar: its pick flag, its entries in display order (the last one is the
// top line) and its text, the date in the date display format followed by a marker beginning with "*".
struct TCalendarCell {
    TBlockPickClass Pick;
    std::vector<std::unique_ptr<TDisplayRecType>> Entries;
    TDate Date = 0;
    QString Text;

    // The marker after the date without its asterisk; empty when the day has none.
    QString Marker() const;
};

// The 28 cells of the calendar, stored column by column (column * 4 + row), Sunday's column first.
class TCalendarCells {
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 4;
    static constexpr int Count = Columns * Rows;

    TCalendarCell &At(int column, int row) { return m_cells[size_t(column * Rows + row)]; }
    const TCalendarCell &At(int column, int row) const { return m_cells[size_t(column * Rows + row)]; }
    // The date of the first cell (Sunday of the first week); 0 before the calendar is started.
    TDate Start() const { return m_cells[0].Date; }
    // Dates the cells start .. start + 27 row by row, each text the bare date; entries stay.
    void SetStart(TDate sunday);
    void ClearPicks();
    // Entries freed and texts cut back to the date.
    void ClearEntries();
    // Whether a cell of the given date is shown, and where.
    bool Find(TDate date, int &column, int &row) const;

private:
    std::array<TCalendarCell, Count> m_cells;
};

// The marker text of one day for an employee: "*User Year", "*Started", "*Anniversary", "*User/Started",
// "*User/Anniv" and "*Terminated", alone or run together as the calendar shows them; empty for a plain
// day. startDate and endDate 0 mean none.
QString DayMarker(TDate day, TDate startDate, TDate endDate, int userYearMonth, int userYearDay);
