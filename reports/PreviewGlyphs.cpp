/*
 * Paints the preview's button pictures at run time, so no image files are needed for them.
 * PreviewGlyph splits a name into a picture and a size, opens a painter on a transparent pixmap,
 * and scales it so that the helpers can work in one 24-unit coordinate system for both sizes. The
 * helpers set their own pens and brushes and leave them changed, so a branch that draws more after
 * a helper sets its own again.
 */
#include "reports/PreviewGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Draws on a 24-unit square, scaled to the picture's size.
void DrawMagnifier(QPainter &p, int sign)
{
    // The sign picks what stands in the lens: 1 draws both strokes of a plus, -1 only the level
    // stroke of a minus, 0 leaves the lens empty.
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(QColor(220, 235, 250));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.setPen(QPen(QColor(90, 60, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14, 14), QPointF(21, 21));
    p.setPen(QPen(QColor(20, 20, 120), 2));
    if (sign != 0)
        p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (sign > 0)
        p.drawLine(QPointF(9, 6), QPointF(9, 12));
}

void DrawPage(QPainter &p, const QRectF &rect)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawRect(rect);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Text lines lie 3 units apart and stop short of the bottom edge: a sheet from y 2 to 22 gets
    // lines at 5, 8, 11, 14 and 17.
    for (double y = rect.top() + 3; y < rect.bottom() - 2; y += 3)
        p.drawLine(QPointF(rect.left() + 2, y), QPointF(rect.right() - 2, y));
}

void DrawArrow(QPainter &p, bool left, bool toEnd)
{
    QPainterPath path;
    // The two directions mirror each other about x = 12, so a tip at 5 becomes 19 and a back at 15
    // becomes 9. The end bars below are mirrored the same way.
    const double tip = left ? 5 : 19, back = left ? 15 : 9;
    path.moveTo(tip, 12);
    path.lineTo(back, 5);
    path.lineTo(back, 19);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    p.drawPath(path);
    if (toEnd) {
        p.setBrush(QColor(30, 90, 170));
        p.drawRect(left ? QRectF(3, 5, 2.5, 14) : QRectF(18.5, 5, 2.5, 14));
    }
}

} // namespace

QIcon PreviewGlyph(const QString &name)
{
    // The last two characters must be 16 or 24; "ZoomIn16" gives the base "ZoomIn" and a size of
    // 16.
    const bool large = name.endsWith(QLatin1String("24"));
    if (!large && !name.endsWith(QLatin1String("16")))
        return {};
    const QString base = name.left(name.size() - 2);
    const int size = large ? 24 : 16;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The divisor is a double on purpose: 16 / 24 in integers would be 0 and flatten the drawing
    // to nothing.
    p.scale(size / 24.0, size / 24.0);
    if (base == QLatin1String("ZoomIn"))
        DrawMagnifier(p, 1);
    else if (base == QLatin1String("ZoomOut"))
        DrawMagnifier(p, -1);
    else if (base == QLatin1String("ZoomWidth")) {
        DrawPage(p, QRectF(2, 6, 20, 12));
        p.setPen(QPen(QColor(30, 90, 170), 2));
        p.drawLine(QPointF(4, 21), QPointF(20, 21));
    } else if (base == QLatin1String("ZoomPage"))
        DrawPage(p, QRectF(5, 2, 14, 20));
    else if (base == QLatin1String("FirstPage"))
        DrawArrow(p, true, true);
    else if (base == QLatin1String("PrevPage"))
        DrawArrow(p, true, false);
    else if (base == QLatin1String("NextPage"))
        DrawArrow(p, false, false);
    else if (base == QLatin1String("LastPage"))
        DrawArrow(p, false, true);
    else if (base == QLatin1String("Print")) {
        DrawPage(p, QRectF(7, 2, 10, 8));
        p.setPen(QPen(QColor(50, 50, 50), 1));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(2, 9, 20, 9), 2, 2);
        DrawPage(p, QRectF(6, 15, 12, 7));
    } else if (base == QLatin1String("Export")) {
        p.setPen(QPen(QColor(30, 30, 60), 1));
        p.setBrush(QColor(60, 90, 160));
        p.drawRect(QRectF(3, 3, 18, 18));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(7, 14, 10, 7));
    } else if (base == QLatin1String("Exit")) {
        p.setPen(QPen(QColor(90, 60, 30), 1));
        p.setBrush(QColor(180, 130, 80));
        p.drawRect(QRectF(5, 2, 11, 20));
        p.setPen(QPen(QColor(170, 30, 30), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 12), QPointF(22, 12));
        p.drawLine(QPointF(18, 8), QPointF(22, 12));
        p.drawLine(QPointF(18, 16), QPointF(22, 12));
    } else {
        return {};
    }
    // Painting ends before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}
