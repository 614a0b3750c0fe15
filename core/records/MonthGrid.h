#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "core/DateLib.h"

class TDaysawayDataMod;

// The month at a glance as data: one month laid out as a wall calendar of weeks (columns Sunday to
// Saturday, week rows 1 to 6), each day holding its number and one line per leave entry of that day.
// The window shows it and the "Glance" printout reads the same cells back from the window's grid.

// One shown line of a day: its text and the stored colour to draw it in.
struct TGlanceLine {
    QString Text;
    int Color = 0;
};

// The stored form of the window-text colour.
inline constexpr int GlanceTextColor = -16777208;
// A global entry's line starts with this name; it is shown as "Company" followed by the line from its
// 14th character (the reason).
inline const QString GlanceCompanyMark = QStringLiteral("*Company*");

class TMonthGrid {
public:
    static constexpr int Columns = 7;
    static constexpr int WeekRows = 6;

    // Lays out the month: every day of it gets its number, the other cells are emptied.
    void Build(int year, int month);
    // Adds the month's leave: every employee entry the signed-in user may see (the rights rule of the day
    // list: all employees with bit 8 or 4096, else with bit 4 or 2048 those of the own department, else
    // none) and every global entry, in date and name order, in one query.
    void LoadEntries(TDaysawayDataMod *dataMod = nullptr);

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    TDate FirstDay() const { return EncodeDate(m_year, m_month, 1); }
    TDate LastDay() const;

    // The lines of a cell (column 0..6, week row 1..6): empty for a day outside the month.
    const QList<TGlanceLine> &Lines(int col, int row) const;
    // The cell's lines joined by "|", as the grid holds them.
    QString CellText(int col, int row) const;
    // The last week row the month reaches (4 to 6).
    int LastRow() const;
    // The largest number of entry lines (lines after the day number) in any cell of a week row.
    int EntryLines(int row) const;

    // Week row (from 1) and column (Sunday 0) of a day in its month.
    static int WeekRowOf(TDate date);
    static int ColumnOf(TDate date) { return DayOfWeek(date) - 1; }

private:
    QList<TGlanceLine> &Cell(int col, int row) { return m_cells[size_t((row - 1) * Columns + col)]; }

    int m_year = 0;
    int m_month = 0;
    std::array<QList<TGlanceLine>, Columns * WeekRows> m_cells;
};

// A grid cell's text split into its lines; the first is the day number.
QStringList GlanceCellLines(const QString &cellText);
// How a shown line reads: a global entry's "*Company*,  - Reason" becomes "Company Reason".
QString GlanceShownLine(const QString &line);
bool IsGlanceCompanyLine(const QString &line);

// --- Column widths ---------------------------------------------------------------------------------
// The window's three ways of sharing the width among the seven day columns.
enum class TGlanceColumnMode { Even, Weekend, Custom };
QString GlanceModeName(TGlanceColumnMode mode); // "Even", "Weekend", "Custom"

// Seven equal shares of a width in pixels; the remainder's pixels go to the middle columns first.
std::array<int, 7> EvenColumnWidths(int width);
// Sunday and Saturday get the wider of their header texts plus 6; the five weekdays share the rest the
// same way.
std::array<int, 7> WeekendColumnWidths(int width, int weekendTextWidth);

// Height in pixels of a week row whose fullest cell has `entryLines` entry lines; `lineHeight` and
// `minimum` already scaled to the screen.
int GlanceRowHeight(int entryLines, int lineHeight, int minimum);
