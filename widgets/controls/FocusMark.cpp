/*
 * Makes the keyboard focus visible and decides where it starts on a page. DrawFocusMark for view
 * items and TFocusMarkButton for push buttons share one dotted frame, each in the text colour of
 * its own background. FirstFieldOf finds the widget to start on, and FocusWithMark gives a widget
 * the focus as if the user had tabbed to it.
 */
#include "widgets/controls/FocusMark.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPen>
#include <QRadioButton>

namespace {

void DrawDottedFrame(QPainter *painter, const QRect &rect, const QColor &color)
{
    if (rect.width() < 3 || rect.height() < 3)
        return;
    painter->save();
    painter->setClipRect(rect);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(color, 1, Qt::DotLine));
    // A one-pixel pen draws one pixel past the rectangle's width and height, so a 20-pixel-wide
    // rectangle is passed as 19 to stay within the clip.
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
    // The inset follows the height within 2 to 4: 18 pixels give 3, and 60 still give 4.
    QPainter painter(this);
    DrawDottedFrame(&painter, rect().adjusted(inset, inset, -inset, -inset), palette().color(QPalette::ButtonText));
}

namespace {

// Visibility is asked relative to the page, so fields count even before the page itself is shown.
bool TakesKeys(const QWidget *field, const QWidget *page)
{
    if (!page->isAncestorOf(field) || !(field->focusPolicy() & Qt::TabFocus) || !field->isVisibleTo(page)
        || !field->isEnabled())
        return false;
    if (const auto *edit = qobject_cast<const QLineEdit *>(field))
        return !edit->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(field))
        return !spin->isReadOnly();
    return true;
}

// The checked button of the radio group `radio` belongs to (its exclusive siblings), else `radio`.
QWidget *CheckedOfGroup(QRadioButton *radio, const QWidget *page)
{
    // Starting on an unchecked button would miss the group's present choice.
    if (radio->isChecked() || !radio->autoExclusive() || !radio->parentWidget())
        return radio;
    const auto siblings = radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
    for (QRadioButton *sibling : siblings)
        if (sibling->isChecked() && sibling->autoExclusive() && TakesKeys(sibling, page))
            return sibling;
    return radio;
}

} // namespace

QWidget *FirstFieldOf(QWidget *page)
{
    // The focus chain is a ring through the whole window, so the walk ends on returning to the
    // page.
    for (QWidget *field = page->nextInFocusChain(); field && field != page; field = field->nextInFocusChain()) {
        if (!TakesKeys(field, page))
            continue;
        if (auto *radio = qobject_cast<QRadioButton *>(field))
            return CheckedOfGroup(radio, page);
        return field;
    }
    return nullptr;
}

void FocusWithMark(QWidget *field)
{
    if (!field)
        return;
    // Styles may hide the focus frame until the keyboard is used; this attribute marks the window
    // as keyboard driven. The final update repaints a field that already had the focus.
    field->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    field->setFocus(Qt::TabFocusReason);
    field->update();
}
