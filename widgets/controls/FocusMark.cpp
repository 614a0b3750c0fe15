#include "widgets/controls/FocusMark.h"

#include <QPainter>
#include <QPen>

namespace {

void DrawDottedFrame(QPainter *painter, const QRect &rect, const QColor &color)
{
    if (rect.width() < 3 || rect.height() < 3)
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 1, Qt::DotLine));
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

} // namespace

void DrawFocusMark(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    const bool selected = option.state & QStyle::State_Selected;
    DrawDottedFrame(painter, option.rect, option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
}

void TFocusMarkButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    // Inside the bevel, clear of the face's edge on every side.
    const int inset = qBound(2, height() / 6, 4);
    QPainter painter(this);
    DrawDottedFrame(&painter, rect().adjusted(inset, inset, -inset, -inset), palette().color(QPalette::ButtonText));
}
