#pragma once

#include <QStyledItemDelegate>
#include <QTableWidget>

#include <any>
#include <functional>
#include <memory>

enum TGridDrawStateFlag { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// The program's string grid: text cells addressed (column, row), one owned object per cell (the row
// object lives on column 0), columns hidden by a width of 0 or less, sorting through a compare-column
// callback, owner drawing through a delegate, and mouse-wheel events a window can consume.
class TStringAlignGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit TStringAlignGrid(QWidget *parent = nullptr);
    ~TStringAlignGrid() override;

    int ColCount() const { return columnCount(); }
    void SetColCount(int count);
    int RowCount() const { return rowCount(); }
    void SetRowCount(int count);   // rows cut away take their objects with them

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    void ClearRow(int row);        // empties its texts and frees its objects

    // The grid owns the objects; a new one (or nullptr) frees the old one.
    template <typename T> void SetObject(int col, int row, std::shared_ptr<T> object)
    {
        StoreObject(col, row, object ? std::any(object) : std::any());
    }
    template <typename T> T *Object(int col, int row) const
    {
        // the cell keeps its own reference, so the pointer stays valid while the cell holds the object
        const std::any a = ObjectAny(col, row);
        if (auto p = std::any_cast<std::shared_ptr<T>>(&a))
            return p->get();
        return nullptr;
    }
    bool HasObject(int col, int row) const;

    // Widths; 0 or less hides the column and is read back as set.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int width);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int height);
    void SetColAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment ColAlignment(int col) const;

    // Captions of a fixed header row; their number is what the column-width memory saves.
    QStringList ColumnHeaders() const { return m_headers; }
    void SetColumnHeaders(const QStringList &headers);
    int FixedRowHeight() const;
    void SetFixedRowHeight(int height);

    int Row() const { return currentRow(); }
    void SetRow(int row);
    int Col() const { return currentColumn(); }
    bool MouseToCell(const QPoint &pos, int &col, int &row) const;
    QRect CellRect(int col, int row) const;

    // Drawing lock while a window refills the grid; nests.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return m_updateLock > 0; }

    // Sorts all rows by `col` through OnCompareCol; nothing happens when it is not bound. Equal rows
    // keep their order. Objects travel with their rows; the current row follows its row.
    void SortByColumn(int col, bool ascending);

    // With DefaultDrawing on the grid paints each cell and then calls OnDrawCell; off, OnDrawCell alone
    // paints the cell.
    bool DefaultDrawing() const { return m_defaultDrawing; }
    void SetDefaultDrawing(bool value);

    std::function<int(TStringAlignGrid *, int col, int row1, int row2)> OnCompareCol;
    std::function<void(TStringAlignGrid *, int col, int row, QPainter *, const QRect &, TGridDrawState)> OnDrawCell;
    // `handled` true keeps the grid from scrolling.
    std::function<void(TStringAlignGrid *, Qt::KeyboardModifiers, const QPoint &, bool &handled)> OnMouseWheelDown;
    std::function<void(TStringAlignGrid *, Qt::KeyboardModifiers, const QPoint &, bool &handled)> OnMouseWheelUp;
    // Key before the grid acts on it; setting key to 0 consumes it.
    std::function<void(TStringAlignGrid *, int &key, Qt::KeyboardModifiers)> OnKeyDown;
    std::function<void(TStringAlignGrid *, int &key, Qt::KeyboardModifiers)> OnKeyUp;
    std::function<void(TStringAlignGrid *, Qt::MouseButton, Qt::KeyboardModifiers, const QPoint &)> OnMouseDown;
    // The current row changed (by mouse, key or code) or a row was clicked.
    std::function<void(TStringAlignGrid *)> OnClick;
    std::function<void(TStringAlignGrid *)> OnDblClick;
    // A column width changed by the user dragging a header divider.
    std::function<void(TStringAlignGrid *, int col, int width)> OnColumnSized;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class TStringAlignGridDelegate;
    QTableWidgetItem *ItemAt(int col, int row, bool create);
    void StoreObject(int col, int row, std::any object);
    std::any ObjectAny(int col, int row) const;
    void ApplyColWidth(int col);
    void Clicked();

    QList<int> m_colWidths;
    QList<Qt::Alignment> m_alignments;
    QStringList m_headers;
    int m_defaultColWidth = 64;
    int m_updateLock = 0;
    bool m_defaultDrawing = true;
    bool m_settingWidths = false;
    bool m_pressedOnRow = false;
};
