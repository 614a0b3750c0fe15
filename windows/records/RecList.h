#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

#include "core/WaitCursor.h"
#include "forms/FormBase.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"

class QFrame;
class QPainter;
class QPushButton;
class QToolButton;
class QWidget;

// A list's stored sort ("<ListName>Sort" under State): the column, then ",0" for ascending or ",1" for
// descending. A value that is missing or cannot be read (no comma, not a number, a column the header does
// not have) gives column 0 ascending.
struct TListSort {
    int Column = 0;
    bool Ascending = true;
};
TListSort ParseListSort(const QString &text, int columnCount);
QString ListSortText(const TListSort &sort);

// The base of the record-list windows: a tool strip, a header over a string grid whose rows each carry a
// pick flag, a Close button. It picks rows with mouse and keys (single or block), sorts by a header click,
// remembers the sort and the column widths under ListName, and leaves the filling to RefreshList.
//
// A subclass adds its columns with AddColumn, sets ListName and IdColumn, binds the grid's compare
// callback when it sorts, and calls FinishCreate at the end of its constructor.
class TfrmRecList : public TForm {
    Q_OBJECT
public:
    explicit TfrmRecList(QWidget *owner = nullptr);
    ~TfrmRecList() override;

    QString ListName;
    int IdColumn = 0;
    int SortColumn = 0;
    bool SortAscending = true;
    bool MultiPick = false;
    int AnchorRow = 0;
    bool CancelAction = false;
    QString GlyphLibrary;

    QWidget *pnlTools = nullptr;
    QToolButton *spdNewRec = nullptr;
    QToolButton *spdEdit = nullptr;
    QToolButton *spdPrint = nullptr;
    QToolButton *spdUndo = nullptr;
    QToolButton *spdDelete = nullptr;
    QToolButton *spdHelp = nullptr;
    QFrame *Bevel1 = nullptr;
    QFrame *pnlRecList = nullptr;
    TQMHeaderControl *hdrRecList = nullptr;
    TStringAlignGrid *grdRecList = nullptr;
    TImageList *imgRecList = nullptr;
    QPushButton *cmdClose = nullptr;

    // Refills the grid (subclasses), then widens the last column, sorts and resets the picks and buttons.
    virtual void RefreshList();
    void ClearPicks();
    void LoadSortOrder();
    void SaveSortOrder();
    void LoadColumnWidths();
    void SaveColumnWidths();
    void ApplyToolBarPreference();
    // The width the visible columns need: as the user left them, the last one at least as designed.
    int ColumnsWidth() const;
    // The size the window opens at until the user gives it one: wide enough for all its columns and the
    // scroll bar, nine rows high.
    QSize FirstSize() const;

    // A list without records is one row of empty cells.
    bool ListEmpty() const;
    bool Picked(int row) const;
    void SetPicked(int row, bool value);
    // What the user has picked: the picked rows during block picking, else the current row; none on an
    // empty list.
    QList<int> PickedRows() const;
    // Whether a row shows highlighted: the current row in single pick, or a row whose flag is set.
    bool RowHighlighted(int row) const;
    int CurrentRow() const { return grdRecList->Row(); }
    // The record id in IdColumn of a row; 0 when there is none.
    int RowID(int row) const;
    // The row whose IdColumn holds id, or -1.
    int RowOfID(int id) const;
    // Makes `row` current as a click on it would (it becomes the anchor and, in single pick, picked).
    void MakeCurrent(int row);

    // Handlers.
    virtual void spdRecClick(QObject *sender);
    virtual void spdDeleteClick();
    virtual void spdUndoClick() {}
    virtual void spdPrintClick() {}
    virtual void spdHelpClick() {}
    void cmdCloseClick();
    void grdRecListClick();
    void grdRecListMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void grdRecListKeyDown(int &key, Qt::KeyboardModifiers modifiers);
    virtual void grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers);
    void grdRecListMouseWheelDown(Qt::KeyboardModifiers modifiers, bool &handled);
    void grdRecListMouseWheelUp(Qt::KeyboardModifiers modifiers, bool &handled);
    void hdrRecListSectionClick(TQMHeaderSection *section);
    void hdrRecListSectionResize(TQMHeaderSection *section);
    void hdrRecListSectionTrack(TQMHeaderSection *section, int width, TSectionTrackState state);

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void FormDestroy() override;
    void resizeEvent(QResizeEvent *event) override;

    // A visible column: a header section and the grid column under it, designed `width` pixels wide.
    void AddColumn(const QString &caption, int width);
    // The width column `col` was designed with, unscaled; 0 for a column the window does not have.
    int DesignWidth(int col) const { return m_designWidths.value(col); }
    // The least width of the last column: as designed, and room for its heading.
    int LastColumnWidth() const;
    // Hides the grid's columns from `first` on (the values the window needs but does not show).
    void SetHiddenColumns(int count);
    // Writes one cell's text after the base has drawn its background; `right` is the inset on the right.
    virtual void DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted);
    void DrawText(QPainter *painter, const QString &text, const QRect &rect, const QColor &color, int right = 3);

private:
    void grdRecListDrawCell(int col, int row, QPainter *painter, const QRect &rect);
    // The row a key or wheel notch goes to: the next one, or the same at either end.
    int StepTarget(bool down) const;
    // A key or a wheel notch: Shift adds the next row to the block, a plain step moves the pick there.
    // A Shift-arrow also moves the current row, a Shift-notch leaves it.
    void StepPick(bool down, Qt::KeyboardModifiers modifiers, bool moveWithShift);
    void FitLastColumn();
    // The last section fills the header.
    void FitLastSection();
    void ShowSortArrow();
    void SortGrid();

    QList<int> m_designWidths;
    // The hourglass from the window's making until its first fill has ended.
    std::optional<TWaitCursor> m_opening;
    // The last column's room for its heading in the window's font.
    int m_lastLeast = 0;
};
