#include "windows/main/CalendarDraw.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygonF>
#include <array>

#include "windows/main/CalendarCells.h"

namespace {

const QColor Outline(64, 64, 64);

QPixmap NewGlyph(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap MakeGlobal()
{
    QPixmap pixmap = NewGlyph(11, 11);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF globe(0.5, 0.5, 10, 10);
    QRadialGradient sea(QPointF(3.5, 3.5), 8);
    sea.setColorAt(0, QColor(150, 200, 255));
    sea.setColorAt(1, QColor(20, 80, 200));
    p.setPen(QPen(QColor(0, 0, 120), 1));
    p.setBrush(sea);
    p.drawEllipse(globe);
    // A meridian and the equator make the ball read as a globe even at this size.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 0, 120, 200), 0.8));
    p.drawEllipse(QRectF(3.5, 0.5, 4, 10));
    p.drawLine(QPointF(0.5, 5.5), QPointF(10.5, 5.5));
    return pixmap;
}

QPixmap MakeNote()
{
    QPixmap pixmap = NewGlyph(9, 11);
    QPainter p(&pixmap);
    // A sheet with a folded top right corner and a few lines of writing.
    const QPolygon sheet({QPoint(0, 0), QPoint(5, 0), QPoint(8, 3), QPoint(8, 10), QPoint(0, 10)});
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 200));
    p.drawPolygon(sheet);
    p.setPen(Outline);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(sheet);
    p.drawLine(5, 0, 5, 3);
    p.drawLine(5, 3, 8, 3);
    p.setPen(QColor(90, 90, 160));
    p.drawLine(2, 5, 6, 5);
    p.drawLine(2, 7, 6, 7);
    p.drawLine(2, 9, 5, 9);
    return pixmap;
}

QPixmap MakePlus()
{
    QPixmap pixmap = NewGlyph(9, 9);
    QPainter p(&pixmap);
    // A dark outline around a light cross stays visible on the highlight colour and on white alike.
    p.fillRect(0, 3, 9, 3, Qt::black);
    p.fillRect(3, 0, 3, 9, Qt::black);
    p.fillRect(1, 4, 7, 1, QColor(255, 255, 128));
    p.fillRect(4, 1, 1, 7, QColor(255, 255, 128));
    return pixmap;
}

void DrawTrashBody(QPainter &p)
{
    const QPolygonF body({QPointF(3.5, 8.5), QPointF(20.5, 8.5), QPointF(18.5, 27.5), QPointF(5.5, 27.5)});
    QLinearGradient metal(QPointF(3, 0), QPointF(21, 0));
    metal.setColorAt(0, QColor(150, 150, 150));
    metal.setColorAt(0.4, QColor(230, 230, 230));
    metal.setColorAt(1, QColor(130, 130, 130));
    p.setPen(QPen(Outline, 1));
    p.setBrush(metal);
    p.drawPolygon(body);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.drawLine(QPointF(8.5, 11), QPointF(9, 25));
    p.drawLine(QPointF(12, 11), QPointF(12, 25));
    p.drawLine(QPointF(15.5, 11), QPointF(15, 25));
}

void DrawTrashLid(QPainter &p)
{
    p.setPen(QPen(Outline, 1));
    p.setBrush(QColor(180, 180, 180));
    p.drawRect(QRectF(1.5, 5.5, 21, 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(8.5, 2.5, 7, 3), 1, 1);
}

QPixmap MakeTrash(bool full)
{
    QPixmap pixmap = NewGlyph(24, 28);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (!full) {
        DrawTrashBody(p);
        DrawTrashLid(p);
        return pixmap;
    }
    // Full: crumpled paper rises out of the can and lifts the lid askew.
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(0.5, 6.5), QPointF(3.5, 3.5), QPointF(8.5, 5),
                             QPointF(10, 10)}));
    p.drawPolygon(QPolygonF({QPointF(11, 10), QPointF(13.5, 4.5), QPointF(19.5, 5.5), QPointF(23.5, 8.5),
                             QPointF(21, 10)}));
    DrawTrashBody(p);
    p.save();
    p.translate(12, 4);
    p.rotate(-12);
    p.translate(-12, -7);
    DrawTrashLid(p);
    p.restore();
    return pixmap;
}

QPixmap MakeGlyph(TCalendarGlyph glyph)
{
    switch (glyph) {
    case TCalendarGlyph::Global: return MakeGlobal();
    case TCalendarGlyph::Note: return MakeNote();
    case TCalendarGlyph::Plus: return MakePlus();
    case TCalendarGlyph::TrashFull: return MakeTrash(true);
    case TCalendarGlyph::TrashEmpty: return MakeTrash(false);
    }
    return QPixmap();
}

} // namespace

QPixmap CalendarGlyph(TCalendarGlyph glyph)
{
    static std::array<QPixmap, 5> cache;
    const auto index = size_t(glyph);
    if (index >= cache.size())
        return QPixmap();
    if (cache[index].isNull())
        cache[index] = MakeGlyph(glyph);
    return cache[index];
}

QColor StoredColor(int value, const QPalette &palette)
{
    // Negative values are system colours; the calendar only ever stores window text among them.
    if (value < 0)
        return palette.windowText().color();
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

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
    if (day == 1) {
        if (look.Column > 0)
            frameLeft = left;
        if (look.Row > 0)
            frameTop = top;
    } else if (day >= 2 && day <= 7 && look.Row > 0) {
        frameTop = top;
    }
    const int frameRight = right - 1;
    const int frameBottom = look.Row == TCalendarCells::Rows - 1 ? bottom : bottom - 1;

    const QColor background = look.Highlighted ? palette.highlight().color() : palette.base().color();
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
    const QFont baseFont = painter.font();

    // Day number.
    QFont dayFont = baseFont;
    dayFont.setBold(true);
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
        if (marker == QLatin1String("Terminated") || marker == QLatin1String("Started")) {
            markerFont.setBold(true);
            markerFont.setItalic(true);
        }
        const QRect markerRect(QPoint(left + captionWidth + 4, top + 1), QPoint(right - 4, bottom - 2));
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
    int spaceBottom = area.bottom() + 1;
    for (const auto &entry : cell.Entries) {
        if (!entry)
            continue;
        if (spaceBottom - area.top() < global.height() + 1) {
            const QPixmap plus = CalendarGlyph(TCalendarGlyph::Plus);
            painter.drawPixmap(right - 3 - plus.width(), frameTop + 2, plus);
            break;
        }
        const QRect line(QPoint(area.left(), spaceBottom - lineHeight), QPoint(area.right(), spaceBottom - 1));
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
            if (noteLeft + note.width() > textRight) {
                noteLeft = textRight - note.width();
                textRight = noteLeft - 1;
            }
            painter.drawPixmap(noteLeft, spaceBottom - note.height(), note);
        }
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
