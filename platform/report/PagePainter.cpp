#include "platform/report/PagePainter.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace rpt {

void PaintPage(QPainter &painter, const SnapshotPage &page, double dpi)
{
    painter.save();
    const double deviceDpi = painter.device() && painter.device()->logicalDpiY() > 0 ? painter.device()->logicalDpiY() : dpi;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ShadeRun &shade : page.Shades) {
        const int grey = 255 - shade.Percent * 255 / 100;
        const QRectF r(shade.Rect.x() * dpi, shade.Rect.y() * dpi, shade.Rect.width() * dpi, shade.Rect.height() * dpi);
        painter.fillRect(r, QColor(grey, grey, grey));
    }
    for (const LineRun &line : page.Lines) {
        QPen pen(Qt::black);
        pen.setWidthF(std::max(line.Thickness * dpi, 1.0));
        painter.setPen(pen);
        painter.drawLine(QPointF(line.X1 * dpi, line.Y1 * dpi), QPointF(line.X2 * dpi, line.Y2 * dpi));
    }
    // Runs mostly share their neighbour's font and colour: the painter is told only of changes.
    const FontSpec *current = nullptr;
    for (const TextRun &run : page.Texts) {
        if (!current || !(run.Font == *current)) {
            if (!current || run.Font.Name != current->Name || run.Font.Size != current->Size ||
                run.Font.Bold != current->Bold || run.Font.Italic != current->Italic ||
                run.Font.Underline != current->Underline) {
                QFont font(run.Font.Name);
                // The font is sized for the device's own resolution, so that a page drawn at another
                // scale (the preview's zoom) keeps the widths the writer measured.
                font.setPointSizeF(run.Font.Size * dpi / deviceDpi);
                font.setBold(run.Font.Bold);
                font.setItalic(run.Font.Italic);
                font.setUnderline(run.Font.Underline);
                font.setHintingPreference(QFont::PreferNoHinting);
                painter.setFont(font);
            }
            if (!current || run.Font.Color != current->Color)
                painter.setPen(QColor::fromRgb(run.Font.Color));
            current = &run.Font;
        }
        painter.drawText(QPointF(run.X * dpi, run.Y * dpi), run.Text);
    }
    painter.restore();
}

} // namespace rpt
