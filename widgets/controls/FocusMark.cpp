#include "widgets/controls/FocusMark.h"

#include <QPainter>
#include <QPen>

void DrawFocusMark(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus) || option.rect.width() < 3 || option.rect.height() < 3)
        return;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 1, Qt::DotLine));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->restore();
}
