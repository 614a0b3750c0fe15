#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "core/DateLib.h"

class QPainter;
class QPalette;
struct TCalendarCell;

// The small pictures of the calendar: the global-entry and note marks of an entry line, the plus sign of
// a day with more entries than fit, and the two states of the trash can. Drawn once on a transparent
// background and kept for the run.
enum class TCalendarGlyph { Global, Note, Plus, TrashFull, TrashEmpty };
QPixmap CalendarGlyph(TCalendarGlyph glyph);

// A colour as the database stores it: 0x00BBGGRR (red in the low byte); a negative value names a system
// colour, which the calendar shows in the palette's window-text colour.
QColor StoredColor(int value, const QPalette &palette);

// The caption at the top left of a day: the two-digit day, or on the first of a month the short month
// name with the day, in the order month and day have in dateFormat ("mmm dd" or "dd mmm").
QString CalendarDayCaption(TDate date, const QString &dateFormat);

// How one day is drawn: where it sits and whether it shows highlighted (the current day without
// multi-pick, or a picked day).
struct TCalendarCellLook {
    QRect Rect;
    int Column = 0;
    int Row = 0;
    bool Highlighted = false;
};

// Draws one day of the calendar: its frame (a double line at month boundaries), fill, day number (the
// short month name on the first of a month), marker and entry lines from the bottom up. The frame
// reaches one pixel left of and above Rect (shared with the neighbours) and, in the last row, one pixel
// below it. Uses the painter's font; the painter's state is left as it was.
void DrawCalendarCell(QPainter &painter, const TCalendarCell &cell, const TCalendarCellLook &look,
                      const QPalette &palette);
