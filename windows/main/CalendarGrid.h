#pragma once

#include <QLabel>
#include <QPoint>
#include <QTableWidget>
#include <functional>

#include "windows/main/CalendarCells.h"

class QComboBox;
class QDrag;
class QMimeData;

// Where a drag in the main window began: what a drop target reads from the drag's data.
enum class TDragSource { None, ReasonBox, Calendar };
QMimeData *DragSourceData(TDragSource source);
TDragSource DragSourceOf(const QMimeData *data);

// Starts a drag of the given source once the mouse has moved by the system's drag threshold; the drag
// runs in its own event loop until the drop. Returns the drop's action.
Qt::DropAction StartSourceDrag(QWidget *from, TDragSource source);

// The 7 by 4 day grid of the main window. It owns the cells and draws them; what a click, a key, a drag
// or a drop means is left to the window through the hooks below.
class TCalendarGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TCalendarGrid(QWidget *parent = nullptr);

    TCalendarCells &Cells() { return m_cells; }
    const TCalendarCells &Cells() const { return m_cells; }
    // While multi-pick is on only picked days show highlighted; otherwise the current day does too.
    bool MultiPick = false;

    // The cell under a point of the grid's viewport; false outside the cells.
    bool CellAt(const QPoint &point, int &column, int &row) const;
    void RepaintCell(int column, int row);
    // Starts dragging the picked-up entry once the mouse has moved far enough from where it was pressed.
    void ArmEntryDrag(const QPoint &pressedAt);

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int column, int row)> OnMouseDown;
    std::function<void(int key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void()> OnDblClick;
    std::function<void(int column, int row)> OnMouseMove; // -1, -1 outside the cells
    std::function<bool(TDragSource, int column, int row)> OnDragOver;
    std::function<void(TDragSource, int column, int row)> OnDragDrop;
    // After the grid has taken its new size: what stands around it follows.
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool AcceptsAt(const QPoint &point, TDragSource source);
    TCalendarCells m_cells;
    bool m_entryDragArmed = false;
    QPoint m_pressedAt;
};

// The trash can: a picture that takes drops of entries and may answer a double-click.
class TTrashCan : public QLabel {
    Q_OBJECT
public:
    explicit TTrashCan(QWidget *parent = nullptr);

    std::function<bool(TDragSource)> OnDragOver;
    std::function<void(TDragSource)> OnDragDrop;
    // Bound only while there is something to restore.
    std::function<void()> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// Lets a combo box be dragged onto the calendar: a press that moves by the drag threshold becomes a drag
// of the reason box, a press released in place opens the list as usual.
class TReasonDragStarter : public QObject {
    Q_OBJECT
public:
    explicit TReasonDragStarter(QComboBox *box);
    bool Enabled = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_box;
    bool m_pressed = false;
    QPoint m_pressedAt;
};
