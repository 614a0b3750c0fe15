/*
 * Paints one calendar day from the cell's data and a look that gives its rectangle, grid position
 * and highlighting. The order matters: background and frame come first, then a clip to the inside
 * of the frame, then the caption, the marker and the entry lines. The caption's width and height
 * decide where the marker and the entry area begin. Entries are stacked from the bottom up until
 * the room runs out, and a plus glyph then stands for the rest.
 */
#include "windows/main/CalendarDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>
#include <array>

#include "windows/main/CalendarCells.h"

// Only the first of a month names its month, in the order the date format uses: "mm/dd/yyyy" has
// the month at 0 and the day at 3, so the month comes first. If either part is not found, the day
// comes first.
QString CalendarDayCaption(TDate date, const QString &dateFormat)
{
    if (Day(date) != 1)
        return FormatDate(date, QStringLiteral("dd"));
    const auto monthAt = dateFormat.indexOf(QStringLiteral("mm"), 0, Qt::CaseInsensitive);
    const auto dayAt = dateFormat.indexOf(QStringLiteral("dd"), 0, Qt::CaseInsensitive);
    const bool monthFirst = monthAt >= 0 && dayAt >= 0 && monthAt < dayAt;
    return FormatDate(date, monthFirst ? QStringLiteral("mmm dd") : QStringLiteral("dd mmm"));
}

void DrawCalendarCell(QPainter &painter, const TCalendarCell &cell, const TCalendarCellLook &look,
                      const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Right and bottom are exclusive edges here: the first pixel of the next cell.
    const QRect &rect = look.Rect;
    const int left = rect.x();
    const int top = rect.y();
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const int day = Day(cell.Date);

    // Frames normally overlap their left and upper neighbours' lines; at a month boundary they step
    // inside the cell instead, so the boundary shows as a double line.
    int frameLeft = left - 1;
    int frameTop = top - 1;
    // The first has the previous month both to its left and above it, while days 2 to 7 have it
    // only above. With a cell at x = 150, the left line normally falls on 149, the neighbour's
    // right line; for the first it moves to 150, beside that line. Cells in column 0 or row 0 have
    // no neighbour on that side and keep the outer position.
    if (day == 1) {
        if (look.Column > 0)
            frameLeft = left;
        if (look.Row > 0)
            frameTop = top;
    } else if (day >= 2 && day <= 7 && look.Row > 0) {
        frameTop = top;
    }
    const int frameRight = right - 1;
    // Upper rows end on the line that the next row's top shares; the last row has no row below it,
    // so its line goes one pixel lower.
    const int frameBottom = look.Row == TCalendarCells::Rows - 1 ? bottom : bottom - 1;

    const QColor background = look.Highlighted ? palette.highlight().color() : palette.base().color();
    // A QRect built from two points includes both, hence the one-pixel inset on each side that
    // keeps the fill off the frame lines.
    const QRect inside(QPoint(frameLeft + 1, frameTop + 1), QPoint(frameRight - 1, frameBottom - 1));
    painter.fillRect(inside, background);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(frameLeft, frameTop, frameRight, frameTop);
    painter.drawLine(frameLeft, frameBottom, frameRight, frameBottom);
    painter.drawLine(frameLeft, frameTop, frameLeft, frameBottom);
    painter.drawLine(frameRight, frameTop, frameRight, frameBottom);
    // Nothing below reaches past the frame into a neighbour.
    painter.setClipRect(inside, Qt::IntersectClip);

    const QColor textColor = look.Highlighted ? palette.highlightedText().color() : palette.windowText().color();
    // The caller's font is the base for every text in the cell, so it has to be set on the painter
    // before the call.
    const QFont baseFont = painter.font();

    // Day number.
    QFont dayFont = baseFont;
    dayFont.setBold(true);
    // Measured in bold because the caption is drawn in bold; the marker's position depends on this
    // width.
    const QFontMetrics dayMetrics(dayFont);
    const QString caption = CalendarDayCaption(cell.Date, DateDisplayFormat);
    const int captionWidth = dayMetrics.horizontalAdvance(caption);
    const int captionHeight = dayMetrics.height();
    painter.setFont(dayFont);
    painter.setPen(look.Highlighted ? textColor : day == 1 ? QColor(Qt::red) : textColor);
    painter.drawText(QRect(left + 2, top + 1, qMax(0, right - 3 - (left + 2)), captionHeight),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);

    // Marker after the day number.
    const QString marker = cell.Marker();
    if (!marker.isEmpty()) {
        QFont markerFont = baseFont;
        // Only these markers standing alone are emphasised; a combined one such as "User/Started"
        // keeps the plain font.
        if (marker == QLatin1String("Terminated") || marker == QLatin1String("Started")) {
            markerFont.setBold(true);
            markerFont.setItalic(true);
        }
        const QRect markerRect(QPoint(left + captionWidth + 4, top + 1), QPoint(right - 4, bottom - 2));
        // In a narrow cell the caption may leave no width, and the marker is then left out.
        if (markerRect.isValid()) {
            painter.setFont(markerFont);
            painter.setPen(textColor);
            painter.drawText(markerRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, marker);
        }
    }

    // Entry lines, the first entry at the bottom.
    painter.setFont(baseFont);
    const QFontMetrics metrics(baseFont);
    const int lineHeight = qMax(1, metrics.height());
    const QRect area(QPoint(left + 2, top + captionHeight + 2), QPoint(right - 4, bottom - 3));
    const QPixmap global = CalendarGlyph(TCalendarGlyph::Global);
    const QPixmap note = CalendarGlyph(TCalendarGlyph::Note);
    // Exclusive bottom edge of the free space; it moves up one line height per entry drawn.
    int spaceBottom = area.bottom() + 1;
    for (const auto &entry : cell.Entries) {
        if (!entry)
            continue;
        // The room is tested against the global glyph's height for every entry, with or without
        // the glyph. With the area top at 20, the free space ending at 60, 14-pixel lines and a
        // 16-pixel glyph, two entries fit (40 and 26 pixels left) and the third finds 12, less
        // than 17, so the plus is drawn.
        if (spaceBottom - area.top() < global.height() + 1) {
            const QPixmap plus = CalendarGlyph(TCalendarGlyph::Plus);
            painter.drawPixmap(right - 3 - plus.width(), frameTop + 2, plus);
            break;
        }
        const QRect line(QPoint(area.left(), spaceBottom - lineHeight), QPoint(area.right(), spaceBottom - 1));
        // Saved per entry, because clips only ever intersect: without the restore, the next line
        // would be confined to this one's strip.
        painter.save();
        // A line only partly inside the area is cut rather than drawn over the day number.
        painter.setClipRect(line.intersected(area), Qt::IntersectClip);
        int textLeft = line.left();
        if (entry->RecType == QLatin1String("G")) {
            painter.drawPixmap(textLeft, spaceBottom - global.height(), global);
            textLeft += global.width() + 1;
        }
        int textRight = line.right() + 1;
        if (!entry->Comment.isEmpty()) {
            int noteLeft = textLeft + metrics.horizontalAdvance(entry->ReasonText) + 2;
            // A note that would run past the edge is pinned to the right and the text gives way.
            // With the edge at 50, a 10-pixel note wanted at 44 moves to 40 and the text's room
            // ends at 39.
            if (noteLeft + note.width() > textRight) {
                noteLeft = textRight - note.width();
                textRight = noteLeft - 1;
            }
            painter.drawPixmap(noteLeft, spaceBottom - note.height(), note);
        }
        // Glyphs can use up the whole width of a narrow cell; the reason text is then skipped.
        if (textRight > textLeft) {
            painter.setPen(look.Highlighted ? textColor : StoredColor(entry->Color, palette));
            painter.drawText(QRect(textLeft, line.top(), textRight - textLeft, line.height()),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, entry->ReasonText);
        }
        painter.restore();
        spaceBottom -= lineHeight;
    }

    painter.restore();
}
