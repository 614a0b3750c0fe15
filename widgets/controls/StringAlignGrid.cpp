/*
 * Keeps a cell's text and its attached object in one table item, so both move, clear and die
 * together. Widths and alignments live in lists beside the table: widths are pushed to the header,
 * alignments are read by the delegate at paint time. Row changes and mouse releases end in the
 * same click notice, and a press flag shared by the handlers keeps one click from reporting twice.
 * Callers pass (column, row), which is swapped for Qt's (row, column).
 */
#include "widgets/controls/StringAlignGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "widgets/controls/FocusMark.h"

#include <algorithm>
#include <numeric>

namespace {

// Gives the std::any a type of its own, so that a QVariant stores it whole and ObjectAny gets it
// back by that type.
struct GridObject {
    std::any value;
};

constexpr int ObjectRole = Qt::UserRole + 1;

} // namespace

Q_DECLARE_METATYPE(GridObject)

class TStringAlignGridDelegate : public QStyledItemDelegate {
public:
    explicit TStringAlignGridDelegate(TStringAlignGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        TGridDrawState state = 0;
        if (option.state & QStyle::State_Selected)
            state |= gdSelected;
        // The grid's current cell decides, not the style flag, so the callback sees gdFocused even
        // while the grid lacks keyboard focus.
        if (index.row() == m_grid->currentRow() && index.column() == m_grid->currentColumn())
            state |= gdFocused;
        // Without a callback the normal painting runs even with default drawing off, so the cell
        // is not left blank.
        if (m_grid->m_defaultDrawing || !m_grid->OnDrawCell) {
            QStyleOptionViewItem opt(option);
            opt.displayAlignment = m_grid->ColAlignment(index.column()) | Qt::AlignVCenter;
            // The grid draws its own focus mark below, whatever moved the focus.
            opt.state &= ~QStyle::State_HasFocus;
            QStyledItemDelegate::paint(painter, opt, index);
        }
        if (m_grid->OnDrawCell) {
            painter->save();
            painter->setClipRect(option.rect);
            m_grid->OnDrawCell(m_grid, index.column(), index.row(), painter, option.rect, state);
            painter->restore();
        }
        DrawFocusMark(painter, option);
    }

private:
    TStringAlignGrid *m_grid;
};

TStringAlignGrid::TStringAlignGrid(QWidget *parent) : QTableWidget(parent)
{
    setItemDelegate(new TStringAlignGridDelegate(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    horizontalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(16);
    setWordWrap(false);
    setShowGrid(true);
    // Reports row changes by key or code at once; during a mouse press the release reports
    // instead.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow && !m_pressedOnRow)
            Clicked();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int width) {
        // The flag is set while ApplyColWidth changes the header itself, so only changes from
        // elsewhere are stored and reported.
        if (m_settingWidths || col < 0)
            return;
        if (col >= m_colWidths.size())
            m_colWidths.resize(col + 1, m_defaultColWidth);
        if (isColumnHidden(col))
            return;
        m_colWidths[col] = width;
        if (OnColumnSized)
            OnColumnSized(this, col, width);
    });
}

TStringAlignGrid::~TStringAlignGrid() = default;

// Growing from 3 to 5 columns gives columns 3 and 4 the defaults; columns 0 to 2 keep their
// settings. The table grows first because ApplyColWidth needs the column to exist, and both lists
// end as long as the column count, which the setters rely on.
void TStringAlignGrid::SetColCount(int count)
{
    count = qMax(0, count);
    const int old = columnCount();
    setColumnCount(count);
    m_colWidths.resize(count);
    m_alignments.resize(count);
    for (int c = old; c < count; ++c) {
        m_colWidths[c] = m_defaultColWidth;
        m_alignments[c] = Qt::AlignLeft;
        ApplyColWidth(c);
    }
    if (!m_headers.isEmpty())
        setHorizontalHeaderLabels(m_headers);
}

void TStringAlignGrid::SetRowCount(int count)
{
    setRowCount(qMax(0, count));
}

// Items are made on the first write, so a cell never written to yields null when create is false,
// just like a position outside the grid.
QTableWidgetItem *TStringAlignGrid::ItemAt(int col, int row, bool create)
{
    if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount())
        return nullptr;
    QTableWidgetItem *it = item(row, col);
    if (!it && create) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, col, it);
    }
    return it;
}

QString TStringAlignGrid::Cell(int col, int row) const
{
    const QTableWidgetItem *it = (col >= 0 && row >= 0 && col < columnCount() && row < rowCount()) ? item(row, col)
                                                                                                   : nullptr;
    return it ? it->text() : QString();
}

void TStringAlignGrid::SetCell(int col, int row, const QString &text)
{
    if (QTableWidgetItem *it = ItemAt(col, row, true))
        it->setText(text);
}

// Cells without an item are skipped rather than created. An invalid QVariant replaces the object,
// which drops the cell's reference to it.
void TStringAlignGrid::ClearRow(int row)
{
    for (int c = 0; c < columnCount(); ++c)
        if (QTableWidgetItem *it = ItemAt(c, row, false)) {
            it->setText(QString());
            it->setData(ObjectRole, QVariant());
        }
}

void TStringAlignGrid::StoreObject(int col, int row, std::any object)
{
    QTableWidgetItem *it = ItemAt(col, row, true);
    if (!it)
        return;
    if (object.has_value())
        it->setData(ObjectRole, QVariant::fromValue(GridObject{std::move(object)}));
    else
        it->setData(ObjectRole, QVariant());
}

// Hands out a copy of the std::any; a shared_ptr inside it counts as one more reference while the
// copy lives.
std::any TStringAlignGrid::ObjectAny(int col, int row) const
{
    const QTableWidgetItem *it = (col >= 0 && row >= 0 && col < columnCount() && row < rowCount()) ? item(row, col)
                                                                                                   : nullptr;
    if (!it)
        return std::any();
    const QVariant v = it->data(ObjectRole);
    return v.isValid() ? v.value<GridObject>().value : std::any();
}

bool TStringAlignGrid::HasObject(int col, int row) const
{
    return ObjectAny(col, row).has_value();
}

int TStringAlignGrid::ColWidths(int col) const
{
    return col >= 0 && col < m_colWidths.size() ? m_colWidths.at(col) : 0;
}

void TStringAlignGrid::ApplyColWidth(int col)
{
    m_settingWidths = true;
    const int w = m_colWidths.value(col);
    if (w <= 0) {
        setColumnHidden(col, true);
    } else {
        setColumnHidden(col, false);
        setColumnWidth(col, w);
    }
    m_settingWidths = false;
}

void TStringAlignGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= columnCount())
        return;
    m_colWidths[col] = width;
    ApplyColWidth(col);
}

void TStringAlignGrid::SetDefaultColWidth(int width)
{
    m_defaultColWidth = width;
    for (int c = 0; c < columnCount(); ++c)
        SetColWidths(c, width);
}

int TStringAlignGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TStringAlignGrid::SetDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(qMax(1, height));
}

void TStringAlignGrid::SetColAlignment(int col, Qt::Alignment alignment)
{
    if (col < 0 || col >= columnCount())
        return;
    m_alignments[col] = alignment;
    viewport()->update();
}

Qt::Alignment TStringAlignGrid::ColAlignment(int col) const
{
    return col >= 0 && col < m_alignments.size() ? m_alignments.at(col) : Qt::Alignment(Qt::AlignLeft);
}

// Extra captions add columns, but fewer captions remove none: 5 captions on 3 columns give 5, 2
// captions leave 3. An empty list hides the header row.
void TStringAlignGrid::SetColumnHeaders(const QStringList &headers)
{
    m_headers = headers;
    if (headers.size() > columnCount())
        SetColCount(headers.size());
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setVisible(!headers.isEmpty());
}

int TStringAlignGrid::FixedRowHeight() const
{
    return horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
}

void TStringAlignGrid::SetFixedRowHeight(int height)
{
    horizontalHeader()->setFixedHeight(qMax(0, height));
}

void TStringAlignGrid::SetRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    int col = currentColumn();
    // Without a visible current column the first visible one is taken: with widths 0, 0, 64 that
    // is column 2. If all are hidden the search stops at the last.
    if (col < 0 || isColumnHidden(col)) {
        col = 0;
        while (col < columnCount() - 1 && isColumnHidden(col))
            ++col;
    }
    setCurrentCell(row, col);
}

bool TStringAlignGrid::MouseToCell(const QPoint &pos, int &col, int &row) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return false;
    col = index.column();
    row = index.row();
    return true;
}

QRect TStringAlignGrid::CellRect(int col, int row) const
{
    return visualRect(model()->index(row, col));
}

void TStringAlignGrid::BeginUpdate()
{
    if (m_updateLock++ == 0)
        setUpdatesEnabled(false);
}

// After two BeginUpdate calls the first EndUpdate only lowers the count to 1 and the second
// repaints. A surplus call is ignored, so the count never goes below 0.
void TStringAlignGrid::EndUpdate()
{
    if (m_updateLock > 0 && --m_updateLock == 0) {
        setUpdatesEnabled(true);
        viewport()->update();
    }
}

void TStringAlignGrid::SetDefaultDrawing(bool value)
{
    m_defaultDrawing = value;
    viewport()->update();
}

void TStringAlignGrid::SortByColumn(int col, bool ascending)
{
    if (!OnCompareCol || col < 0 || col >= columnCount() || rowCount() < 2)
        return;
    const int rows = rowCount();
    const int cols = columnCount();
    std::vector<int> order(static_cast<size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    // Sorts row numbers only, since the callback compares rows by their present positions and the
    // items must stay put until it is done. For keys C, A, B ascending, order becomes 1, 2, 0: new
    // row 0 takes old row 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = OnCompareCol(this, col, a, b);
        // Testing the sign both ways, rather than reversing the result, keeps equal rows in order
        // when descending too.
        return ascending ? c < 0 : c > 0;
    });
    const int current = currentRow();
    const int currentCol = currentColumn();
    std::vector<std::vector<QTableWidgetItem *>> taken(static_cast<size_t>(rows));
    for (auto &line : taken)
        line.resize(static_cast<size_t>(cols));
    // Keeps the move of the current cell below from being reported as a row change through
    // OnClick.
    const bool signalsWereBlocked = blockSignals(true);
    // Every item is taken out before one is put back, because setItem deletes the item it
    // replaces.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            taken[size_t(r)][size_t(c)] = takeItem(r, c);
    int newCurrent = -1;
    for (int r = 0; r < rows; ++r) {
        const int from = order[size_t(r)];
        if (from == current)
            newCurrent = r;
        for (int c = 0; c < cols; ++c)
            if (QTableWidgetItem *it = taken[size_t(from)][size_t(c)])
                setItem(r, c, it);
    }
    if (newCurrent >= 0)
        setCurrentCell(newCurrent, qMax(0, currentCol));
    blockSignals(signalsWereBlocked);
    viewport()->update();
}

void TStringAlignGrid::Clicked()
{
    if (OnClick)
        OnClick(this);
}

void TStringAlignGrid::wheelEvent(QWheelEvent *event)
{
    // A purely horizontal turn has dy 0 and goes straight to the table, as does a turn the
    // callback leaves unhandled.
    const int dy = event->angleDelta().y();
    bool handled = false;
    if (dy < 0 && OnMouseWheelDown)
        OnMouseWheelDown(this, event->modifiers(), event->position().toPoint(), handled);
    else if (dy > 0 && OnMouseWheelUp)
        OnMouseWheelUp(this, event->modifiers(), event->position().toPoint(), handled);
    if (handled) {
        event->accept();
        return;
    }
    QTableWidget::wheelEvent(event);
}

// Only 0 has a meaning on return: changing the key to another value does not alter the event the
// table then handles.
void TStringAlignGrid::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown) {
        int key = event->key();
        OnKeyDown(this, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyPressEvent(event);
}

void TStringAlignGrid::keyReleaseEvent(QKeyEvent *event)
{
    if (OnKeyUp) {
        int key = event->key();
        OnKeyUp(this, key, event->modifiers());
        if (key == 0) {
            event->accept();
            return;
        }
    }
    QTableWidget::keyReleaseEvent(event);
}

void TStringAlignGrid::mousePressEvent(QMouseEvent *event)
{
    if (OnMouseDown)
        OnMouseDown(this, event->button(), event->modifiers(), event->position().toPoint());
    // Set before the base handler, which may change the current row and fire currentCellChanged
    // while it runs.
    m_pressedOnRow = indexAt(event->position().toPoint()).isValid();
    QTableWidget::mousePressEvent(event);
}

void TStringAlignGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableWidget::mouseReleaseEvent(event);
    if (m_pressedOnRow) {
        // Clearing the flag first lets a row change made inside OnClick send its own notice.
        // Releasing elsewhere still counts, as only the press position was tested.
        m_pressedOnRow = false;
        Clicked();
    }
}

void TStringAlignGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The table handles the event first, so OnDblClick runs last; a double click beside the cells
    // reports nothing.
    QTableWidget::mouseDoubleClickEvent(event);
    if (indexAt(event->position().toPoint()).isValid() && OnDblClick)
        OnDblClick(this);
}
