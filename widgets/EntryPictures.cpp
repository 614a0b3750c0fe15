/*
 * Paints the calendar's small pictures in code and hands them out by kind, and turns stored colour
 * numbers into QColor. A request enters at CalendarGlyph, which answers from its cache or has
 * MakeGlyph choose the function that paints the picture. Each painting function starts from a
 * transparent pixmap of its own fixed size. Pixmaps need a running GUI application, so the first
 * request must come after that exists.
 */
#include "widgets/EntryPictures.h"

#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <array>

namespace {

const QColor Outline(64, 64, 64);

// A new QPixmap holds undefined pixels, so the fill is needed wherever a picture leaves its
// background unpainted.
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
    // The half-pixel offset centres the one-pixel pen on whole pixels: the outline covers 0 to 1
    // on the left and 10 to 11 on the right, just inside the picture.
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
    // The fill goes first without a pen and the outline follows without a brush. Points 0 to 8
    // across and 0 to 10 down land on the first and last pixels of the 9 by 11 picture.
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
    // The light bars are one pixel thick inside black bars of three, and stop one pixel short at
    // both ends: 1 to 7 within 0 to 8.
    p.fillRect(1, 4, 7, 1, QColor(255, 255, 128));
    p.fillRect(4, 1, 1, 7, QColor(255, 255, 128));
    return pixmap;
}

void DrawTrashBody(QPainter &p)
{
    const QPolygonF body({QPointF(3.5, 8.5), QPointF(20.5, 8.5), QPointF(18.5, 27.5), QPointF(5.5, 27.5)});
    // The gradient runs from x 3 to 21, so its brightest stop at 0.4 falls near x 10, a little
    // left of the middle.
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
    // The paper reaches down to y 10 while the can begins at 8.5, so the can must be painted
    // afterwards to cover the lower edges.
    p.drawPolygon(QPolygonF({QPointF(3, 10), QPointF(0.5, 6.5), QPointF(3.5, 3.5), QPointF(8.5, 5),
                             QPointF(10, 10)}));
    p.drawPolygon(QPolygonF({QPointF(11, 10), QPointF(13.5, 4.5), QPointF(19.5, 5.5), QPointF(23.5, 8.5),
                             QPointF(21, 10)}));
    DrawTrashBody(p);
    p.save();
    // Read from the last step up: the lid's point (12, 7) moves to the origin, the lid turns 12
    // degrees counter-clockwise, and that point lands at (12, 4), three pixels higher than on the
    // empty can.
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
    // The size must match the number of enumerators. A new kind needs a larger array as well as a
    // case in MakeGlyph, or it comes back as a null pixmap.
    static std::array<QPixmap, 5> cache;
    const auto index = size_t(glyph);
    if (index >= cache.size())
        return QPixmap();
    // A null entry means the picture has not been drawn yet. Returned copies share the cached
    // pixels until one of them is changed.
    if (cache[index].isNull())
        cache[index] = MakeGlyph(glyph);
    return cache[index];
}

QColor StoredColor(int value, const QPalette &palette)
{
    // Negative values are system colours; the calendar only ever stores window text among them.
    if (value < 0)
        return palette.windowText().color();
    // The value 255 gives pure red and 0xFF0000 pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}
