/*
 * Builds and runs a window that lists records: tool buttons, a header and a grid it paints itself.
 * FormCreate loads the saved sort order and column widths, FormActivate sizes the window and picks
 * the first row, and FormCloseQuery writes the layout back. Mouse, arrow keys and wheel change one
 * shared state, made of the grid's current row, AnchorRow, MultiPick and the pick objects in
 * column 0; PickedRows and RowHighlighted read it. Columns have to be added before FormCreate
 * runs, and the rows filled before the base FormActivate.
 */
#include "windows/records/RecList.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "core/settings/AltRegistry.h"
#include "widgets/ColumnWidths.h"
#include "widgets/HeaderFit.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/WindowSizes.h"
#include "widgets/controls/ImageList.h"
#include "widgets/controls/SortImages.h"

namespace {

const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
// Built from ProgramKey during static initialization, which follows the order of definition within
// a source file, so it has to stay below it.
const QString StateKey = ProgramKey + QStringLiteral("\\State");

// Rows the panel shows at once; a list with more needs room for the scroll bar.
constexpr int VisibleRows = 9;
constexpr int DesignRowHeight = 16;

QToolButton *ToolButton(QWidget *panel, const char *name, const QString &caption, int tag)
{
    auto *button = new QToolButton(panel);
    button->setObjectName(QLatin1String(name));
    button->setText(caption);
    button->setProperty("Tag", tag);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Reads what ListSortText writes: with three columns, "2,0" gives column 2 ascending and "2,1" the
// same column descending. Text without a comma, or a column such as 5 that the list lacks, gives
// the default sort. Only the character right after the comma counts, and whatever is not 0 means
// descending.
TListSort ParseListSort(const QString &text, int columnCount)
{
    TListSort sort;
    const int comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        return sort;
    bool ok = false;
    const int column = text.left(comma).trimmed().toInt(&ok, 10);
    if (!ok || column < 0 || column >= columnCount)
        return sort;
    sort.Column = column;
    sort.Ascending = text.mid(comma + 1, 1) == QLatin1String("0");
    return sort;
}

QString ListSortText(const TListSort &sort)
{
    return QStringLiteral("%1,%2").arg(sort.Column).arg(sort.Ascending ? 0 : 1);
}

TfrmRecList::TfrmRecList(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pnlTools = new QWidget(this);
    pnlTools->setObjectName(QStringLiteral("pnlTools"));
    spdNewRec = ToolButton(pnlTools, "spdNewRec", QStringLiteral("&New"), 1);
    spdEdit = ToolButton(pnlTools, "spdEdit", QStringLiteral("&Edit"), 2);
    spdPrint = ToolButton(pnlTools, "spdPrint", QStringLiteral("&Print"), 3);
    spdUndo = ToolButton(pnlTools, "spdUndo", QStringLiteral("&Undo"), 4);
    spdDelete = ToolButton(pnlTools, "spdDelete", QStringLiteral("&Delete"), 5);
    spdHelp = ToolButton(pnlTools, "spdHelp", QStringLiteral("&Help"), 6);
    spdUndo->setEnabled(false);
    spdUndo->setToolTip(QStringLiteral("Undo Delete"));
    auto *tools = new QHBoxLayout(pnlTools);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setSpacing(2);
    for (QToolButton *button : {spdNewRec, spdEdit, spdPrint, spdUndo, spdDelete, spdHelp})
        tools->addWidget(button);
    tools->addStretch(1);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    pnlRecList = new QFrame(this);
    pnlRecList->setObjectName(QStringLiteral("pnlRecList"));
    pnlRecList->setFrameShape(QFrame::Box);
    pnlRecList->setLineWidth(1);
    imgRecList = new TImageList(this);
    imgRecList->setObjectName(QStringLiteral("imgRecList"));
    hdrRecList = new TQMHeaderControl(pnlRecList);
    hdrRecList->setObjectName(QStringLiteral("hdrRecList"));
    hdrRecList->setFixedHeight(20);
    hdrRecList->SetImages(imgRecList);
    grdRecList = new TStringAlignGrid(pnlRecList);
    grdRecList->setObjectName(QStringLiteral("grdRecList"));
    grdRecList->setFrameShape(QFrame::NoFrame);
    grdRecList->setShowGrid(true);
    grdRecList->setTabKeyNavigation(false);
    grdRecList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grdRecList->SetDefaultRowHeight(DesignRowHeight);
    // From here on grdRecListDrawCell paints both the background and the text of each cell.
    grdRecList->SetDefaultDrawing(false);
    grdRecList->SetColCount(0);
    // An empty list still has one row; ListEmpty tells it from a real one by its blank last cell.
    grdRecList->SetRowCount(1);
    auto *panel = new QVBoxLayout(pnlRecList);
    panel->setContentsMargins(1, 1, 1, 1);
    panel->setSpacing(0);
    panel->addWidget(hdrRecList);
    panel->addWidget(grdRecList, 1);

    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmdClose);

    auto *main = new QVBoxLayout(this);
    main->addWidget(pnlTools);
    main->addWidget(Bevel1);
    main->addWidget(pnlRecList, 1);
    main->addLayout(bottom);

    connect(spdNewRec, &QToolButton::clicked, this, [this] { spdRecClick(spdNewRec); });
    connect(spdEdit, &QToolButton::clicked, this, [this] { spdRecClick(spdEdit); });
    connect(spdDelete, &QToolButton::clicked, this, [this] { spdDeleteClick(); });
    connect(spdUndo, &QToolButton::clicked, this, [this] { spdUndoClick(); });
    connect(spdPrint, &QToolButton::clicked, this, [this] { spdPrintClick(); });
    connect(spdHelp, &QToolButton::clicked, this, [this] { spdHelpClick(); });
    connect(cmdClose, &QPushButton::clicked, this, &TfrmRecList::cmdCloseClick);

    grdRecList->OnDblClick = [this](TStringAlignGrid *grid) { spdRecClick(grid); };
    grdRecList->OnClick = [this](TStringAlignGrid *) { grdRecListClick(); };
    grdRecList->OnMouseDown = [this](TStringAlignGrid *, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                     const QPoint &pos) { grdRecListMouseDown(button, modifiers, pos); };
    grdRecList->OnKeyDown = [this](TStringAlignGrid *, int &key, Qt::KeyboardModifiers modifiers) {
        grdRecListKeyDown(key, modifiers);
    };
    grdRecList->OnKeyUp = [this](TStringAlignGrid *, int &key, Qt::KeyboardModifiers modifiers) {
        grdRecListKeyUp(key, modifiers);
    };
    grdRecList->OnMouseWheelDown = [this](TStringAlignGrid *, Qt::KeyboardModifiers modifiers, const QPoint &,
                                          bool &handled) { grdRecListMouseWheelDown(modifiers, handled); };
    grdRecList->OnMouseWheelUp = [this](TStringAlignGrid *, Qt::KeyboardModifiers modifiers, const QPoint &,
                                        bool &handled) { grdRecListMouseWheelUp(modifiers, handled); };
    grdRecList->OnDrawCell = [this](TStringAlignGrid *, int col, int row, QPainter *painter, const QRect &rect,
                                    TGridDrawState) { grdRecListDrawCell(col, row, painter, rect); };
    hdrRecList->OnSectionClick = [this](TQMCustomHeaderControl *, TQMHeaderSection *section) {
        hdrRecListSectionClick(section);
    };
    hdrRecList->OnSectionResize = [this](TQMCustomHeaderControl *, TQMHeaderSection *section) {
        hdrRecListSectionResize(section);
    };
    hdrRecList->OnSectionTrack = [this](TQMCustomHeaderControl *, TQMHeaderSection *section, int width,
                                        TSectionTrackState state) { hdrRecListSectionTrack(section, width, state); };
}

TfrmRecList::~TfrmRecList()
{
    // FormDestroy works on the grid, so it has to run before the base destructor deletes the child
    // widgets.
    RunFormDestroy();
}

void TfrmRecList::AddColumn(const QString &caption, int width)
{
    TQMHeaderSection *section = hdrRecList->Sections().Add();
    section->SetText(caption);
    section->SetWidth(width);
    // The width as designed is kept apart from the section's own, which the user and
    // FitLastSection change.
    m_designWidths << width;
    const int col = hdrRecList->Sections().Count() - 1;
    if (grdRecList->ColCount() <= col)
        grdRecList->SetColCount(col + 1);
    // The grid column is one pixel narrower than its heading to leave room for the grid line: a
    // heading of 166 goes with a column of 165.
    grdRecList->SetColWidths(col, width - 1);
}

// Hidden columns start right after the last heading, so this is called once all headings are
// added. With three headings and a count of 2, the grid gets five columns, and 3 and 4 are hidden.
void TfrmRecList::SetHiddenColumns(int count)
{
    const int visible = hdrRecList->Sections().Count();
    grdRecList->SetColCount(visible + count);
    for (int c = visible; c < grdRecList->ColCount(); ++c)
        grdRecList->SetColWidths(c, -1);
}

// --- lifecycle ----------------------------------------------------------------------------------------

void TfrmRecList::FormCreate()
{
    m_opening.emplace(); // until the first activation has filled the list
    grdRecList->SetRowCount(1);
    auto first = std::make_shared<TBlockPickClass>();
    first->Picked = true;
    grdRecList->SetObject(0, 0, first);
    MultiPick = false;
    GlyphLibrary = GlyphLibraryName();
    LoadSortImages(imgRecList);
    // The fonts come before LoadColumnWidths, which measures the headings with the grid's font.
    ApplyFormFonts(this);
    grdRecList->SetDefaultRowHeight(grdRecList->DefaultRowHeight() + 1);
    ApplyToolBarPreference();
    LoadColumnWidths();
    LoadSortOrder();
}

void TfrmRecList::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    FitLastSection();
    FitLastColumn();
}

int TfrmRecList::ColumnsWidth() const
{
    const TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    if (last < 0)
        return 0;
    // The widths the user gave the columns, and the last one as it opens: it takes what is left.
    int width = 0;
    for (int i = 0; i < last; ++i)
        width += sections[i]->Width();
    return width + LastColumnWidth();
}

// Leaves out the section's present width on purpose: FitLastSection stretches it to the window, so
// counting it would make the opening size depend on the window's current one. The widest of the
// section's minimum, the scaled design width and the heading's need wins.
int TfrmRecList::LastColumnWidth() const
{
    const TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    if (last < 0)
        return 0;
    return std::max({sections[last]->MinWidth(), ScaleByDPI(DesignWidth(last)), m_lastLeast});
}

QSize TfrmRecList::FirstSize() const
{
    // The panel's border and margins, and room for the scroll bar of a long list.
    int chrome = 2 * (pnlRecList->lineWidth() + 1) + ScrollWidth() + 2;
    if (layout()) {
        const QMargins margins = layout()->contentsMargins();
        chrome += margins.left() + margins.right();
    }
    const QSize least = minimumSizeHint();
    return QSize(qMax(least.width(), ColumnsWidth() + chrome), least.height());
}

void TfrmRecList::FormActivate()
{
    // Nine rows at least; a taller window shows more.
    pnlRecList->setMinimumHeight(grdRecList->DefaultRowHeight() * VisibleRows + hdrRecList->height() + 6);
    if (FirstActivation())
        RestoreWindowSize(this, ListName, FirstSize());
    FitLastSection();
    if (NoPrinter)
        spdPrint->setEnabled(false);
    // Only the first activation starts the picks at the top. Later ones follow this window's own dialogs
    // and message boxes, and the code that opened them refills and reselects itself: starting over here
    // would throw away its reselection, or the picks a stopped block delete leaves in place.
    if (FirstActivation() && !ListEmpty()) {
        ClearPicks();
        // The pick and the anchor are set by hand because row 0 may be current already, and then
        // SetRow raises no click to do it.
        SetPicked(0, true);
        AnchorRow = 0;
        grdRecList->SetRow(0);
    }
    ShowSortArrow();
    m_opening.reset(); // the subclass has filled the list before it calls this
}

bool TfrmRecList::FormCloseQuery()
{
    TWaitCursor wait;
    // Layout memory is a convenience: a settings file that cannot be written never keeps the window open.
    try {
        SaveSortOrder();
    } catch (const std::exception &) {
    }
    SaveWindowSize(this, ListName);
    try {
        SaveColumnWidths();
    } catch (const std::exception &) {
    }
    return true;
}

void TfrmRecList::FormDestroy()
{
    for (int r = 0; r < grdRecList->RowCount(); ++r)
        grdRecList->SetObject<TBlockPickClass>(0, r, nullptr);
}

void TfrmRecList::cmdCloseClick()
{
    close();
}

// --- settings -------------------------------------------------------------------------------------------

void TfrmRecList::LoadSortOrder()
{
    QString text;
    try {
        TAltRegistry registry;
        // A missing key leaves the text empty, which ParseListSort turns into the default sort.
        if (registry.OpenKeyReadOnly(StateKey))
            text = registry.ReadString(ListName + QStringLiteral("Sort"));
    } catch (const std::exception &) {
        text.clear(); // unreadable: as if none were saved
    }
    const TListSort sort = ParseListSort(text, hdrRecList->Sections().Count());
    SortColumn = sort.Column;
    SortAscending = sort.Ascending;
}

void TfrmRecList::SaveSortOrder()
{
    TAltRegistry registry;
    // The value is named after the list, "ReasonSort" for a ListName of "Reason", so each name
    // keeps its own order. An exception goes on to FormCloseQuery, which swallows it.
    if (registry.OpenKey(StateKey, true))
        registry.WriteString(ListName + QStringLiteral("Sort"), ListSortText({SortColumn, SortAscending}));
}

void TfrmRecList::LoadColumnWidths()
{
    RestoreHeaderWidths(hdrRecList, grdRecList, ProgramKey, ListName);
    TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    // Saved widths are the user's choice and stay as they are; only a list without any has its
    // designed widths checked against the font.
    if (last < 0 || !ReadColumnWidths(ProgramKey, ListName, sections.Count()).isEmpty())
        return;
    // The designed widths suit one font; a heading the window's font needs more room for gets it.
    const QList<int> least = LeastSectionWidths(hdrRecList, grdRecList->font(), {});
    for (int i = 0; i < last; ++i)
        if (sections[i]->Width() < least[i]) {
            sections[i]->SetWidth(least[i]);
            grdRecList->SetColWidths(i, sections[i]->Width() - 1);
        }
    // The last section is not widened here, since FitLastSection would overwrite it; its need goes
    // into LastColumnWidth and so into the opening size.
    m_lastLeast = least[last];
}

void TfrmRecList::SaveColumnWidths()
{
    SaveHeaderWidths(hdrRecList, ProgramKey, ListName);
}

void TfrmRecList::ApplyToolBarPreference()
{
    // The layout closes up the room the smaller styles leave.
    ApplyToolbarStyle(pnlTools);
}

// --- rows and picks -------------------------------------------------------------------------------------

bool TfrmRecList::ListEmpty() const
{
    return grdRecList->Cell(grdRecList->ColCount() - 1, 0).isEmpty();
}

bool TfrmRecList::Picked(int row) const
{
    const TBlockPickClass *pick = grdRecList->Object<TBlockPickClass>(0, row);
    return pick && pick->Picked;
}

// Makes the row's pick object on first use, so rows added by a refill need no preparation. The
// grid shares ownership of it, which keeps the pointer good after the local one is gone. A row
// outside the grid is ignored.
void TfrmRecList::SetPicked(int row, bool value)
{
    if (row < 0 || row >= grdRecList->RowCount())
        return;
    TBlockPickClass *pick = grdRecList->Object<TBlockPickClass>(0, row);
    if (!pick) {
        auto made = std::make_shared<TBlockPickClass>();
        pick = made.get();
        grdRecList->SetObject(0, row, made);
    }
    pick->Picked = value;
}

// In single pick the current row alone is the answer, whatever flags an earlier block has left on
// other rows. In multi-pick the flagged rows come back from top to bottom, and there may be none
// once Ctrl has unpicked the last.
QList<int> TfrmRecList::PickedRows() const
{
    QList<int> rows;
    if (ListEmpty())
        return rows;
    if (!MultiPick) {
        if (CurrentRow() >= 0)
            rows << CurrentRow();
        return rows;
    }
    for (int r = 0; r < grdRecList->RowCount(); ++r)
        if (Picked(r))
            rows << r;
    return rows;
}

bool TfrmRecList::RowHighlighted(int row) const
{
    if (ListEmpty())
        return false;
    // The current row shows as chosen in single pick even without a flag, for instance after a
    // press that cleared the picks and changed no row.
    return (row == CurrentRow() && !MultiPick) || Picked(row);
}

int TfrmRecList::RowID(int row) const
{
    return grdRecList->Cell(IdColumn, row).toInt();
}

int TfrmRecList::RowOfID(int id) const
{
    for (int r = 0; r < grdRecList->RowCount(); ++r)
        if (RowID(r) == id && !grdRecList->Cell(IdColumn, r).isEmpty())
            return r;
    return -1;
}

void TfrmRecList::MakeCurrent(int row)
{
    // This also takes the -1 that RowOfID returns for an ID it cannot find.
    if (row < 0 || row >= grdRecList->RowCount())
        return;
    if (row == CurrentRow())
        grdRecListClick(); // the grid raises its click only when the row changes
    else
        grdRecList->SetRow(row);
}

void TfrmRecList::ClearPicks()
{
    for (int r = 0; r < grdRecList->RowCount(); ++r)
        if (TBlockPickClass *pick = grdRecList->Object<TBlockPickClass>(0, r))
            pick->Picked = false;
    MultiPick = false;
}

// Called once the rows are in place, because the row count decides the room for the scroll bar. It
// clears the flags but leaves MultiPick alone, and turns off Edit, Delete and Print for an empty
// list while New stays usable.
void TfrmRecList::RefreshList()
{
    FitLastColumn();
    SortGrid();
    if (!ListEmpty()) {
        for (int r = 0; r < grdRecList->RowCount(); ++r)
            if (TBlockPickClass *pick = grdRecList->Object<TBlockPickClass>(0, r))
                pick->Picked = false;
        spdEdit->setEnabled(true);
        spdDelete->setEnabled(true);
        spdPrint->setEnabled(!NoPrinter);
    } else {
        spdEdit->setEnabled(false);
        spdDelete->setEnabled(false);
        spdPrint->setEnabled(false);
    }
    grdRecList->viewport()->update();
}

void TfrmRecList::FitLastColumn()
{
    const int n = hdrRecList->Sections().Count() - 1;
    if (n < 0)
        return;
    int used = 0;
    for (int c = 0; c < n; ++c)
        used += grdRecList->ColWidths(c);
    // Takes off a pixel of grid line per column, and from ten rows on one more plus the scroll
    // bar. With columns of 165 and 55 in a 300-pixel grid, the third gets 300 - 220 - 3 = 77, or
    // 300 - 220 - 4 - 17 = 59 with a ScrollWidth of 17.
    const int width = grdRecList->width() - used
                      - (grdRecList->RowCount() < 10 ? n + 1 : n + 2 + ScrollWidth());
    grdRecList->SetColWidths(n, qMax(1, width));
}

void TfrmRecList::FitLastSection()
{
    TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    if (last < 0)
        return;
    int others = 0;
    for (int i = 0; i < last; ++i)
        others += sections[i]->Width();
    sections[last]->StoreWidth(hdrRecList->width() - others);
    hdrRecList->update();
}

void TfrmRecList::SortGrid()
{
    grdRecList->SortByColumn(SortColumn, SortAscending);
}

void TfrmRecList::ShowSortArrow()
{
    // Image 1 stands for ascending, the reverse of the saved text, where ascending is 0.
    if (TQMHeaderSection *section = hdrRecList->Sections().Items(SortColumn))
        section->SetImageIndex(SortAscending ? 1 : 0);
}

// --- handlers -------------------------------------------------------------------------------------------

void TfrmRecList::spdRecClick(QObject *sender)
{
    // a double-click during block picking would open one record out of several picked
    CancelAction = sender == grdRecList && MultiPick;
}

void TfrmRecList::spdDeleteClick()
{
    CancelAction = ListEmpty();
}

void TfrmRecList::grdRecListClick()
{
    if (ListEmpty())
        return;
    // The anchor follows the current row in multi-pick too, and the next Shift-click measures its
    // block from there. Picks on other rows are not cleared here; the mouse press or StepPick has
    // seen to that.
    AnchorRow = CurrentRow();
    if (!MultiPick)
        SetPicked(CurrentRow(), true);
    grdRecList->viewport()->update();
}

void TfrmRecList::grdRecListMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    if (ListEmpty())
        return;
    int col = 0, row = -1;
    const bool onRow = grdRecList->MouseToCell(pos, col, row);
    // Shift is tested first, so it wins over Ctrl. With the anchor at 5, a Shift-click on row 2
    // picks rows 2 to 5 and unpicks the others.
    if (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier) && onRow) {
        const int low = qMin(AnchorRow, row), high = qMax(AnchorRow, row);
        for (int r = 0; r < grdRecList->RowCount(); ++r)
            SetPicked(r, r >= low && r <= high);
        MultiPick = true;
    } else if (button == Qt::LeftButton && (modifiers & Qt::ControlModifier) && onRow) {
        // The row chosen by a plain click already carries its flag, so a Ctrl-click elsewhere adds
        // to it: row 3, then Ctrl on row 7, leaves both picked.
        SetPicked(row, !Picked(row));
        MultiPick = true;
    } else {
        // Reached by plain presses, by the other mouse buttons and by presses beside the rows, so
        // each of these ends a block.
        ClearPicks(); // the click that follows picks the new current row
    }
    grdRecList->viewport()->update();
}

// Stops at both ends by returning the current row, which StepPick takes as no move: in a list of
// five, down from row 4 gives 4.
int TfrmRecList::StepTarget(bool down) const
{
    const int current = CurrentRow();
    if (down)
        return current < grdRecList->RowCount() - 1 ? current + 1 : current;
    return current > 0 ? current - 1 : current;
}

void TfrmRecList::grdRecListKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // A Shift-arrow moves like a plain one: one row, without the grid's own selection.
        StepPick(key == Qt::Key_Down, modifiers, true);
        // Zero marks the key as used up, so that the grid does not move a second time.
        key = 0;
        return;
    }
    // Leaving the window and its help (F1) stay possible; everything else is the list's to ignore.
    if (key == Qt::Key_Escape || key == Qt::Key_F1 || (modifiers & Qt::AltModifier))
        return;
    key = 0;
}

void TfrmRecList::grdRecListKeyUp(int &key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(key);
    Q_UNUSED(modifiers);
}

void TfrmRecList::grdRecListMouseWheelDown(Qt::KeyboardModifiers modifiers, bool &handled)
{
    // With Shift held the wheel flags the neighbouring row but leaves the current row where it is,
    // unlike Shift with an arrow key.
    StepPick(true, modifiers, false);
    handled = true; // one notch moves one row; the grid never scrolls by itself
}

void TfrmRecList::grdRecListMouseWheelUp(Qt::KeyboardModifiers modifiers, bool &handled)
{
    StepPick(false, modifiers, false);
    handled = true;
}

void TfrmRecList::StepPick(bool down, Qt::KeyboardModifiers modifiers, bool moveWithShift)
{
    if (ListEmpty())
        return;
    const int current = CurrentRow();
    const int target = StepTarget(down);
    const bool shift = modifiers & Qt::ShiftModifier;
    if (shift) {
        if (target != current)
            MultiPick = true;
        // Picked by hand, because the click raised by SetRow picks nothing in multi-pick. Shift
        // and Down from a picked row 3 leaves 3 and 4 picked.
        SetPicked(target, true);
    } else {
        // the rows of an earlier block keep their picks until the next plain press
        SetPicked(current, target == current);
        MultiPick = false;
    }
    if (target != current && (!shift || moveWithShift))
        grdRecList->SetRow(target); // raises the click, which picks the new row in single pick
    grdRecList->viewport()->update();
}

void TfrmRecList::hdrRecListSectionClick(TQMHeaderSection *section)
{
    if (!section)
        return;
    const int index = section->Index();
    // A second click on the sorted column turns the order round; another column starts ascending,
    // after the old heading has lost its arrow.
    if (index == SortColumn) {
        SortAscending = !SortAscending;
    } else {
        if (TQMHeaderSection *old = hdrRecList->Sections().Items(SortColumn))
            old->SetImageIndex(-1);
        SortColumn = index;
        SortAscending = true;
    }
    section->SetImageIndex(SortAscending ? 1 : 0);
    SortGrid();
    grdRecList->viewport()->update();
}

void TfrmRecList::hdrRecListSectionResize(TQMHeaderSection *section)
{
    // The last section takes what the others leave, so a width given to it directly is replaced at
    // once.
    if (!section || section->Index() != hdrRecList->Sections().Count() - 1)
        return;
    FitLastSection();
}

void TfrmRecList::hdrRecListSectionTrack(TQMHeaderSection *section, int width, TSectionTrackState state)
{
    TQMHeaderSections &sections = hdrRecList->Sections();
    const int last = sections.Count() - 1;
    if (!section || state != tsTrackMove || section->Index() == last)
        return;
    // The grid follows while the user drags: pulling the first heading from 166 to 180 makes its
    // column 179 and takes the 14 pixels from the last section. The width is read back from the
    // section, so the column matches what the section holds.
    section->StoreWidth(width);
    FitLastSection();
    grdRecList->SetColWidths(section->Index(), section->Width() - 1);
    FitLastColumn();
}

// --- drawing --------------------------------------------------------------------------------------------

void TfrmRecList::grdRecListDrawCell(int col, int row, QPainter *painter, const QRect &rect)
{
    if (ListEmpty())
        return;
    const bool highlighted = RowHighlighted(row);
    painter->fillRect(rect, highlighted ? palette().highlight() : palette().base());
    // The background is already filled, so an override of DrawCellText has only the text to draw,
    // as TfrmReasons does for its coloured column.
    DrawCellText(painter, col, row, rect, highlighted);
}

void TfrmRecList::DrawCellText(QPainter *painter, int col, int row, const QRect &rect, bool highlighted)
{
    DrawText(painter, grdRecList->Cell(col, row), rect,
             highlighted ? palette().highlightedText().color() : palette().text().color());
}

void TfrmRecList::DrawText(QPainter *painter, const QString &text, const QRect &rect, const QColor &color, int right)
{
    // A text wider than its column is cut between whole characters and ends in an ellipsis, so that a
    // cut name never passes for a whole one.
    const QRect room = rect.adjusted(2, 0, -right, 0);
    painter->setPen(color);
    painter->drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(text, Qt::ElideRight, room.width()));
}
