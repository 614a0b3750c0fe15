/*
 * Shows the main window's days as a table and turns mouse, key and drag events on it into calls of
 * the hooks the window sets. The delegate paints from the grid's own cells, not from table items.
 * Drags are told apart by a small number in their mime data, written when a drag starts and read
 * back by the grid and the trash can; both ask their OnDragOver hook before they accept a drop.
 * The grid starts an entry drag once ArmEntryDrag has been called, and an event filter does the
 * same for the reason combo box.
 */
#include "windows/main/CalendarGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "widgets/controls/FocusMark.h"
#include "windows/main/CalendarDraw.h"

namespace {

// Shared by DragSourceData and DragSourceOf. A drag without this format, such as text from another
// program, counts as TDragSource::None.
const QString SourceMimeType = QStringLiteral("application/x-daysaway-drag-source");

// Paints every day through the calendar's own drawing, from the grid's cells.
class TCalendarDelegate : public QStyledItemDelegate {
public:
    // The grid is the parent as well as the data source, so the delegate is deleted along with it.
    explicit TCalendarDelegate(TCalendarGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int column = index.column();
        const int row = index.row();
        const TCalendarCell &cell = m_grid->Cells().At(column, row);
        // A cell without a date gets the plain background and neither a highlight nor a focus
        // mark.
        if (cell.Date == 0) {
            painter->fillRect(option.rect, option.palette.base());
            return;
        }
        const bool current = m_grid->currentRow() == row && m_grid->currentColumn() == column;
        TCalendarCellLook look;
        look.Rect = option.rect;
        look.Column = column;
        look.Row = row;
        // With MultiPick on, the current cell is highlighted only if it is picked too.
        look.Highlighted = (current && !m_grid->MultiPick) || cell.Pick.Picked;
        painter->save();
        // DrawCalendarCell takes its font from the painter. Save and restore keep this font from
        // reaching whatever is painted next.
        painter->setFont(m_grid->font());
        DrawCalendarCell(*painter, cell, look, m_grid->palette());
        painter->restore();
        QStyleOptionViewItem mark(option);
        mark.palette = m_grid->palette();
        // The grid runs with NoSelection, so the selected state is set by hand to match the way
        // the cell was just drawn.
        mark.state.setFlag(QStyle::State_Selected, look.Highlighted);
        DrawFocusMark(painter, mark);
    }

private:
    TCalendarGrid *m_grid;
};

// Pulls only negative coordinates to the edge: (-3, 50) becomes (0, 50). A point past the right or
// bottom edge stays as it is, and CellAt then turns it down.
QPoint ClampToGrid(const QPoint &point)
{
    return QPoint(std::max(point.x(), 0), std::max(point.y(), 0));
}

} // namespace

// The caller owns the result until a QDrag takes it over. The source travels as decimal text:
// Calendar, the third enumerator, is stored as "2".
QMimeData *DragSourceData(TDragSource source)
{
    auto *data = new QMimeData;
    data->setData(SourceMimeType, QByteArray::number(int(source)));
    return data;
}

TDragSource DragSourceOf(const QMimeData *data)
{
    if (!data || !data->hasFormat(SourceMimeType))
        return TDragSource::None;
    // Bytes that are no number convert to 0, the value of None, and an unknown number ends in the
    // default branch, so no unchecked value is cast to the enum.
    switch (data->data(SourceMimeType).toInt()) {
    case int(TDragSource::ReasonBox):
        return TDragSource::ReasonBox;
    case int(TDragSource::Calendar):
        return TDragSource::Calendar;
    default:
        return TDragSource::None;
    }
}

Qt::DropAction StartSourceDrag(QWidget *from, TDragSource source)
{
    // The QDrag takes ownership of the mime data. Since exec returns only after the drop, callers
    // clear their pressed or armed flag before they come here.
    auto *drag = new QDrag(from);
    drag->setMimeData(DragSourceData(source));
    return drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// --- the grid ---------------------------------------------------------------------------------------

TCalendarGrid::TCalendarGrid(QWidget *parent) : QTableWidget(TCalendarCells::Rows, TCalendarCells::Columns, parent)
{
    setObjectName(QStringLiteral("grdCalendar"));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Without a selection the table itself tracks just the current cell; picked days are kept in
    // the cells.
    setSelectionMode(QAbstractItemView::NoSelection);
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setDragDropMode(QAbstractItemView::DropOnly);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // Moves without a pressed button are reported only with tracking on, and OnMouseMove depends
    // on them.
    viewport()->setMouseTracking(true);
    setItemDelegate(new TCalendarDelegate(this));
}

// Writes column and row only on success, so a caller's starting values survive a miss.
bool TCalendarGrid::CellAt(const QPoint &point, int &column, int &row) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return false;
    column = index.column();
    row = index.row();
    return true;
}

void TCalendarGrid::RepaintCell(int column, int row)
{
    viewport()->update(visualRect(model()->index(row, column)));
}

void TCalendarGrid::ArmEntryDrag(const QPoint &pressedAt)
{
    m_entryDragArmed = true;
    m_pressedAt = pressedAt;
}

void TCalendarGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TCalendarGrid::mousePressEvent(QMouseEvent *event)
{
    // Cleared before OnMouseDown runs, so a flag found set after the hook was set for this press.
    m_entryDragArmed = false;
    const QPoint point = event->position().toPoint();
    int column = 0, row = 0;
    if (!CellAt(point, column, row)) {
        QTableWidget::mousePressEvent(event);
        return;
    }
    const bool ranged = event->button() == Qt::LeftButton
                        && (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    // A Shift or Ctrl click picks days around the current one; only a plain click moves it.
    if (!ranged)
        QTableWidget::mousePressEvent(event);
    // Runs after the base class: on a plain click the hook already finds the clicked day current,
    // on a ranged click still the earlier one.
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), column, row);
    // The true press point replaces whatever position the hook passed to ArmEntryDrag.
    if (m_entryDragArmed)
        m_pressedAt = point;
}

void TCalendarGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    if (m_entryDragArmed && (event->buttons() & Qt::LeftButton)) {
        // The distance is the sum of both axes: from (50, 50) to (56, 54) is 6 + 4 = 10, enough
        // for a threshold of 10.
        if ((point - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Disarmed first, because the drag runs its own event loop and the button's release
            // may not reach this widget.
            m_entryDragArmed = false;
            StartSourceDrag(this, TDragSource::Calendar);
        }
        return;
    }
    int column = -1, row = -1;
    if (!CellAt(point, column, row))
        column = row = -1;
    if (OnMouseMove)
        OnMouseMove(column, row);
}

void TCalendarGrid::mouseReleaseEvent(QMouseEvent *event)
{
    m_entryDragArmed = false;
    QTableWidget::mouseReleaseEvent(event);
}

void TCalendarGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_entryDragArmed = false;
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

void TCalendarGrid::keyPressEvent(QKeyEvent *event)
{
    // The move stops at the edges instead of wrapping: Down in the last row gives clamp(3 + 1, 0,
    // 3) = 3. With no current cell both indexes are -1, and any arrow key lands on cell 0, 0.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Called before the move, so the hook still finds the day the key started from as the
        // current one.
        if (OnKeyDown)
            OnKeyDown(event->key(), event->modifiers());
        // The grid itself moves the current day, without selecting a range.
        setCurrentCell(std::clamp(currentRow() + (event->key() == Qt::Key_Down) - (event->key() == Qt::Key_Up), 0,
                                  TCalendarCells::Rows - 1),
                       std::clamp(currentColumn() + (event->key() == Qt::Key_Right) - (event->key() == Qt::Key_Left),
                                  0, TCalendarCells::Columns - 1));
        // Repaints all days, since the hook may have changed the highlight of more than the two
        // cells involved in the move.
        viewport()->update();
        event->accept();
        return;
    default:
        QTableWidget::keyPressEvent(event);
    }
}

void TCalendarGrid::leaveEvent(QEvent *event)
{
    if (OnMouseMove)
        OnMouseMove(-1, -1);
    QTableWidget::leaveEvent(event);
}

bool TCalendarGrid::AcceptsAt(const QPoint &point, TDragSource source)
{
    int column = 0, row = 0;
    if (source == TDragSource::None || !CellAt(ClampToGrid(point), column, row))
        return false;
    return OnDragOver && OnDragOver(source, column, row);
}

void TCalendarGrid::dragEnterEvent(QDragEnterEvent *event)
{
    // The position is left to dragMoveEvent. Qt sends no moves after a refused entry, so a drag
    // entering over an unsuitable day could not go on to a suitable one.
    if (DragSourceOf(event->mimeData()) != TDragSource::None)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCalendarGrid::dragMoveEvent(QDragMoveEvent *event)
{
    if (AcceptsAt(event->position().toPoint(), DragSourceOf(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TCalendarGrid::dropEvent(QDropEvent *event)
{
    const TDragSource source = DragSourceOf(event->mimeData());
    const QPoint point = ClampToGrid(event->position().toPoint());
    int column = 0, row = 0;
    // The hook is asked again at the drop itself. CellAt is repeated because AcceptsAt keeps the
    // cell it found to itself.
    if (!AcceptsAt(point, source) || !CellAt(point, column, row)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDragDrop)
        OnDragDrop(source, column, row);
}

// --- the trash can ----------------------------------------------------------------------------------

TTrashCan::TTrashCan(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("imgTrash"));
    setAcceptDrops(true);
}

void TTrashCan::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
}

void TTrashCan::dragEnterEvent(QDragEnterEvent *event)
{
    // A foreign drag reaches this hook as None, so the decision about it lies with the hook; with
    // no hook set, drops are refused.
    if (OnDragOver && OnDragOver(DragSourceOf(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTrashCan::dragMoveEvent(QDragMoveEvent *event)
{
    if (OnDragOver && OnDragOver(DragSourceOf(event->mimeData())))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TTrashCan::dropEvent(QDropEvent *event)
{
    const TDragSource source = DragSourceOf(event->mimeData());
    if (!OnDragOver || !OnDragOver(source)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (OnDragDrop)
        OnDragDrop(source);
}

// --- dragging a reason --------------------------------------------------------------------------------

TReasonDragStarter::TReasonDragStarter(QComboBox *box) : QObject(box), m_box(box)
{
    // The box is parent and watched object at once, so the filter lives as long as the box does.
    box->installEventFilter(this);
}

bool TReasonDragStarter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_box || !Enabled || !m_box->isEnabled())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Swallowing the press keeps the combo box from opening its list at once, which would make
        // a drag impossible. The release opens it instead.
        m_pressed = true;
        m_pressedAt = mouse->position().toPoint();
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_pressed)
            break;
        if ((mouse->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before the nested drag loop, so a release arriving afterwards does not open
            // the list.
            m_pressed = false;
            StartSourceDrag(m_box, TDragSource::ReasonBox);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (!m_pressed)
            break;
        m_pressed = false;
        m_box->showPopup();
        return true;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
