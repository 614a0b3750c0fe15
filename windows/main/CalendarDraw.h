#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

#include "core/DateLib.h"
#include "widgets/EntryPictures.h"

class QPainter;
class QPalette;
struct TCalendarCell;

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
