#pragma once

#include <QPushButton>
#include <QStyleOptionViewItem>

class QPainter;
class QWidget;

// The mark of the cell that holds the keyboard's place: a dotted frame just inside the cell, in the
// cell's text colour (the highlighted text's on a highlighted cell). Drawn whenever the view has the
// focus and the cell is its current one (the option's State_HasFocus), after the cell's own drawing:
// the style's own frame shows only once a key has moved the focus, and not over a cell a view paints
// itself.
void DrawFocusMark(QPainter *painter, const QStyleOptionViewItem &option);

// A push button that draws the same dotted frame inside its face while it has the focus. In a dialog
// the style marks the focused button and the default one alike, and one button is always the default:
// without the frame nobody can tell whether the keyboard is on that button or elsewhere.
class TFocusMarkButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The field a page opens on: the first of the page's Tab chain that takes the keys (visible, enabled,
// not a read-only text box); of a group of radio buttons the checked one, so that Space does not change
// the choice. nullptr when the page has none.
QWidget *FirstFieldOf(QWidget *page);

// Gives `field` the keys with its focus mark showing, as Tab does, whatever moved there (a click on
// Next, a shortcut): the style marks a focused control only after the keys moved the focus.
void FocusWithMark(QWidget *field);
