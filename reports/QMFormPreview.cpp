/*
 * Shows the pages of a finished report in a window where the user can turn, zoom, print and save
 * them. InitPreview hands over the pages; from then on a page or zoom change ends in Redraw, which
 * paints the current page into an image, shows it in the scroll area and calls UpdateControls to
 * bring the boxes, labels and buttons into line. Menus, buttons, keys, the wheel and the two edit
 * boxes lead to the same few methods, and GotoPage and SetZoom keep the page and zoom within
 * bounds. Printing and saving are left to the OnPrint and OnSave callbacks of the owner.
 */
#include "reports/QMFormPreview.h"

#include <QAction>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QIntValidator>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "platform/report/PagePainter.h"
#include "reports/PreviewGlyphs.h"
#include "reports/ReportJob.h"
#include "core/WaitCursor.h"
#include "core/help/HelpContexts.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"

namespace {

// In percentage points: each step in or out adds or takes away this much, whatever the current
// zoom.
constexpr double ZoomStep = 10;
constexpr double MinZoom = 10;
constexpr double MaxZoom = 400;
constexpr double ScreenInch = 96;   // zoom 100 shows an inch as 96 pixels

// Shared by all preview windows; while it is empty, the page question is put in a real dialog.
TQMPreviewForm::InputHandler &Input()
{
    static TQMPreviewForm::InputHandler handler;
    return handler;
}

} // namespace

// Returns the handler that was set before, so that the caller can put it back.
TQMPreviewForm::InputHandler TQMPreviewForm::SetInputHandler(InputHandler handler)
{
    return std::exchange(Input(), std::move(handler));
}

// Builds one tool button and wires its click to a method of this form. The glyph name comes
// without its size; a tool bar style of 2 or more adds "24" and makes the button 32 pixels square,
// a lower one adds "16" and scales the side with the screen's resolution.
QToolButton *TQMPreviewForm::AddButton(const char *name, const QString &hint, const QString &glyph,
                                       void (TQMPreviewForm::*slot)())
{
    auto *button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoRaise(!ButtonBorders);
    const QString size = ToolBarStyle >= 2 ? QStringLiteral("24") : QStringLiteral("16");
    button->setIcon(PreviewGlyph(glyph + size));
    button->setIconSize(ToolBarStyle >= 2 ? QSize(24, 24) : QSize(16, 16));
    const int side = ToolBarStyle >= 2 ? 32 : ScaleByDPI(27);
    button->setFixedSize(side, side);
    connect(button, &QToolButton::clicked, this, [this, slot] { (this->*slot)(); });
    return button;
}

// Builds the menus, the tool bar, the page view and the status bar, then connects the edit boxes.
// No page is shown yet: that takes a call to InitPreview.
TQMPreviewForm::TQMPreviewForm(QWidget *parent) : TForm(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Report Preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    // Returns the new action so that the caller can go on with it, as the print entry and the
    // status tip below do.
    const auto action = [this](QMenu *menu, const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    QMenu *file = menuBar->addMenu(QStringLiteral("&File"));
    action(file, QStringLiteral("Save As"), QKeySequence(Qt::CTRL | Qt::Key_S), &TQMPreviewForm::SaveAs);
    // Print entries are collected in m_printActions, so that UpdateControls can enable or disable
    // them along with the print button.
    m_printActions << action(file, QStringLiteral("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), &TQMPreviewForm::PrintReport);
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QDialog::reject);
    QMenu *pageMenu = menuBar->addMenu(QStringLiteral("&Page"));
    action(pageMenu, QStringLiteral("First Page"), QKeySequence(Qt::CTRL | Qt::Key_Home), &TQMPreviewForm::FirstPage);
    action(pageMenu, QStringLiteral("Previous Page"), QKeySequence(Qt::CTRL | Qt::Key_PageUp), &TQMPreviewForm::PrevPage);
    action(pageMenu, QStringLiteral("Next Page"), QKeySequence(Qt::CTRL | Qt::Key_PageDown), &TQMPreviewForm::NextPage);
    action(pageMenu, QStringLiteral("Last Page"), QKeySequence(Qt::CTRL | Qt::Key_End), &TQMPreviewForm::LastPage);
    action(pageMenu, QStringLiteral("&Go to Page #"), QKeySequence(Qt::CTRL | Qt::Key_G), &TQMPreviewForm::GoToPageQuery)
        ->setStatusTip(QStringLiteral("Go to specified page"));
    QMenu *zoomMenu = menuBar->addMenu(QStringLiteral("&Zoom"));
    action(zoomMenu, QStringLiteral("Zoom &In"), QKeySequence(), &TQMPreviewForm::ZoomIn);
    action(zoomMenu, QStringLiteral("Zoom &Out"), QKeySequence(), &TQMPreviewForm::ZoomOut);
    action(zoomMenu, QStringLiteral("Zoom &Page"), QKeySequence(Qt::CTRL | Qt::Key_F), &TQMPreviewForm::ZoomPage);
    action(zoomMenu, QStringLiteral("Zoom Page &Width"), QKeySequence(Qt::CTRL | Qt::Key_W), &TQMPreviewForm::ZoomPageWidth);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 4);
    SBZoomIn = AddButton("SBZoomIn", QStringLiteral("Zoom In (+)"), QStringLiteral("ZoomIn"), &TQMPreviewForm::ZoomIn);
    SBZoomOut = AddButton("SBZoomOut", QStringLiteral("Zoom Out (-)"), QStringLiteral("ZoomOut"), &TQMPreviewForm::ZoomOut);
    SBZoomPageWidth = AddButton("SBZoomPageWidth", QStringLiteral("Zoom to fit page width"), QStringLiteral("ZoomWidth"),
                                &TQMPreviewForm::ZoomPageWidth);
    SBZoomPage = AddButton("SBZoomPage", QStringLiteral("Zoom to fit page"), QStringLiteral("ZoomPage"), &TQMPreviewForm::ZoomPage);
    SBFirstPage = AddButton("SBFirstPage", QStringLiteral("Move to first page"), QStringLiteral("FirstPage"), &TQMPreviewForm::FirstPage);
    SBPrevPage = AddButton("SBPrevPage", QStringLiteral("Move to previous page"), QStringLiteral("PrevPage"), &TQMPreviewForm::PrevPage);
    SBNextPage = AddButton("SBNextPage", QStringLiteral("Move to next page"), QStringLiteral("NextPage"), &TQMPreviewForm::NextPage);
    SBLastPage = AddButton("SBLastPage", QStringLiteral("Move to last page"), QStringLiteral("LastPage"), &TQMPreviewForm::LastPage);
    SBPrint = AddButton("SBPrint", QStringLiteral("Print report"), QStringLiteral("Print"), &TQMPreviewForm::PrintReport);
    SBExport = AddButton("SBExport", QStringLiteral("Save report as"), QStringLiteral("Export"), &TQMPreviewForm::SaveAs);
    SBDone = AddButton("SBDone", QStringLiteral("Exit viewer"), QStringLiteral("Exit"), &TQMPreviewForm::reject);
    SBDone->setText(QStringLiteral("&Close"));
    SBDone->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The fixed square from AddButton would leave no room for the caption beside the picture.
    SBDone->setFixedWidth(SBDone->height() + 40);
    for (QToolButton *button : {SBZoomIn, SBZoomOut, SBZoomPageWidth, SBZoomPage, SBFirstPage, SBPrevPage, SBNextPage,
                                SBLastPage, SBPrint, SBExport, SBDone})
        tools->addWidget(button);
    tools->addSpacing(12);
    tools->addWidget(new QLabel(QStringLiteral("Zoom %"), this));
    ZoomEdit = new QLineEdit(this);
    ZoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    ZoomEdit->setToolTip(QStringLiteral("Zoom Percentage"));
    ZoomEdit->setFixedWidth(60);
    // The percentage as the user's numbers are written: "100,0" under a decimal comma; either mark is read.
    ZoomEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]?)?")), this));
    tools->addWidget(ZoomEdit);
    tools->addWidget(new QLabel(QStringLiteral("Page "), this));
    PageEdit = new QLineEdit(this);
    PageEdit->setObjectName(QStringLiteral("PageEdit"));
    PageEdit->setToolTip(QStringLiteral("Select Report Page"));
    PageEdit->setFixedWidth(50);
    // Digits only, so a negative page can't be typed. A 0 or a number past the end is brought into
    // range by GotoPage.
    PageEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    tools->addWidget(PageEdit);
    PageLabel = new QLabel(QStringLiteral("of 1"), this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    tools->addWidget(PageLabel);
    tools->addStretch();
    layout->addLayout(tools);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setAlignment(Qt::AlignCenter);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    // Made without a parent, because setWidget below hands it to the scroll area, which then owns
    // it.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("PageView"));
    // With this policy the label's own actions form its right-click menu, so popup only has to add
    // them.
    m_pageView->setContextMenuPolicy(Qt::ActionsContextMenu);
    const auto popup = [this](const QString &text, auto slot) {
        auto *a = new QAction(text, m_pageView);
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        m_pageView->addAction(a);
        return a;
    };
    popup(QStringLiteral("Zoom &In"), &TQMPreviewForm::ZoomIn);
    popup(QStringLiteral("Zoom &Out"), &TQMPreviewForm::ZoomOut);
    popup(QStringLiteral("Zoom Page &Width"), &TQMPreviewForm::ZoomPageWidth);
    popup(QStringLiteral("Zoom &Full Page"), &TQMPreviewForm::ZoomPage);
    m_printActions << popup(QStringLiteral("&Print"), &TQMPreviewForm::PrintReport);
    ScrollBox->setWidget(m_pageView);
    layout->addWidget(ScrollBox, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    layout->addWidget(StatusBar);

    // Enter applies the typed value and leaves it selected, so the next key typed replaces it (the value
    // shown again after applying it would otherwise drop the selection).
    connect(ZoomEdit, &QLineEdit::editingFinished, this, [this] {
        ZoomEditApply();
        // Editing also finishes when the focus leaves the box, and then there is nothing to select
        // for the next key.
        if (ZoomEdit->hasFocus())
            ZoomEdit->selectAll();
    });
    connect(PageEdit, &QLineEdit::editingFinished, this, [this] {
        PageEditApply();
        if (PageEdit->hasFocus())
            PageEdit->selectAll();
    });
    // One notch of the mouse wheel scrolls one step, as the arrow keys do.
    ScrollBox->viewport()->installEventFilter(this);
    // The window opens maximized; this is the size set for its normal state.
    resize(900, 700);
    setWindowState(Qt::WindowMaximized);
    FinishCreate();
    ApplyFormFonts(this);
}

int TQMPreviewForm::HelpContext() const
{
    return HelpInstalled() ? 283000 : 2310;
}

// Never below 1, even without pages. GotoPage depends on that, as std::clamp needs an upper bound
// no lower than its lower one.
int TQMPreviewForm::PageCount() const
{
    return m_snapshot ? std::max(1, m_snapshot->PageCount()) : 1;
}

// Borrows the snapshot: it must stay alive and in place for as long as the window can draw from
// it. The view starts again at page 1, while the zoom stays as it was.
void TQMPreviewForm::InitPreview(const rpt::PageSnapshot *snapshot)
{
    m_snapshot = snapshot;
    m_page = 1;
    Redraw();
}

// Refreshes the controls on activation, so an OnPrint set after InitPreview still enables
// printing.
void TQMPreviewForm::FormActivate()
{
    UpdateControls();
}

void TQMPreviewForm::GotoPage(int page)
{
    page = std::clamp(page, 1, PageCount());
    // The page is already on show, so painting it again is spared. The controls are still
    // refreshed: a 0 typed while on page 1 ends here, and the box must go back to 1.
    if (page == m_page && !m_image.isNull()) {
        UpdateControls();
        return;
    }
    m_page = page;
    Redraw();
}

void TQMPreviewForm::SetZoom(double zoom)
{
    // Out-of-range values are brought to the nearest bound: zooming in from 395 gives 400, and a
    // typed 5 gives 10.
    m_zoom = std::clamp(zoom, MinZoom, MaxZoom);
    Redraw();
}

void TQMPreviewForm::ZoomIn()
{
    SetZoom(m_zoom + ZoomStep);
}

void TQMPreviewForm::ZoomOut()
{
    SetZoom(m_zoom - ZoomStep);
}

// Fits the current page's width into nine tenths of the visible area, leaving a margin. With 1000
// pixels visible and a page 8.5 inches wide, 900 / 816 gives a zoom of about 110.3. It is worked
// out once and does not follow later changes of the window's size.
void TQMPreviewForm::ZoomPageWidth()
{
    if (!m_snapshot || m_snapshot->Pages.isEmpty())
        return;
    const double width = m_snapshot->Pages.at(m_page - 1).Width;
    const double room = ScrollBox->viewport()->width() * 0.9;
    SetZoom(room / (width * ScreenInch) * 100);
}

void TQMPreviewForm::ZoomPage()
{
    if (!m_snapshot || m_snapshot->Pages.isEmpty())
        return;
    const rpt::SnapshotPage &page = m_snapshot->Pages.at(m_page - 1);
    const double byWidth = ScrollBox->viewport()->width() * 0.9 / (page.Width * ScreenInch);
    const double byHeight = ScrollBox->viewport()->height() * 0.9 / (page.Height * ScreenInch);
    // The smaller ratio makes both sides fit. For an 8.5 by 11 inch page in an area of 1000 by 700
    // pixels, the width allows 110.3 and the height 59.7, so the zoom becomes 59.7.
    SetZoom(std::min(byWidth, byHeight) * 100);
}

// Paints the current page at the current zoom into a new image and puts it on show. When there is
// no such page, a default page is drawn in its place, so the view is never without an image.
void TQMPreviewForm::Redraw()
{
    rpt::SnapshotPage blank;
    const rpt::SnapshotPage &page =
        m_snapshot && m_page - 1 < m_snapshot->PageCount() ? m_snapshot->Pages.at(m_page - 1) : blank;
    // Zoom 100 gives 96 pixels an inch and zoom 150 gives 144; a page 8.5 inches wide is then 816
    // or 1224 pixels wide.
    const double dpi = ScreenInch * m_zoom / 100;
    // At least one pixel each way, since a QImage without width or height is null and can't be
    // painted on.
    m_image = QImage(std::max(1, int(page.Width * dpi)), std::max(1, int(page.Height * dpi)), QImage::Format_RGB32);
    // The image is told its own resolution because Qt turns point sizes into pixels by it. At zoom
    // 100, 96 / 0.0254 rounds to 3780 dots a metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    m_image.setDotsPerMeterX(dotsPerMeter);
    m_image.setDotsPerMeterY(dotsPerMeter);
    // A new QImage holds undefined pixels until it is filled.
    m_image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has let go of the image before the
        // image is turned into a pixmap.
        QPainter painter(&m_image);
        rpt::PaintPage(painter, page, dpi);
        painter.setPen(Qt::gray);
        // An outline reaches one pixel beyond the width and height given, so one is taken off each
        // to keep the right and bottom edges inside the image.
        painter.drawRect(0, 0, m_image.width() - 1, m_image.height() - 1);
    }
    m_pageView->setPixmap(QPixmap::fromImage(m_image));
    // The scroll area leaves its widget's size alone, so the label is sized here; the scroll
    // ranges follow from that.
    m_pageView->resize(m_image.size());
    UpdateControls();
}

// Brings everything around the page into line with m_page and m_zoom, overwriting whatever stands
// in the two boxes. Setting their text from code does not count as finished editing, so this does
// not call the apply methods again.
void TQMPreviewForm::UpdateControls()
{
    const int count = PageCount();
    PageEdit->setText(QString::number(m_page));
    PageLabel->setText(QStringLiteral("of ") + QString::number(count));
    StatusBar->showMessage(QStringLiteral("Page %1 of %2").arg(m_page).arg(count));
    ZoomEdit->setText(FormatFloat(QStringLiteral("0.0"), m_zoom));
    SBFirstPage->setEnabled(m_page > 1);
    SBPrevPage->setEnabled(m_page > 1);
    SBNextPage->setEnabled(m_page < count);
    SBLastPage->setEnabled(m_page < count);
    // Printing needs both a printer and an owner that has set OnPrint; the button, the File entry
    // and the right-click entry follow the same test.
    const bool canPrint = !NoPrinter && bool(OnPrint);
    SBPrint->setEnabled(canPrint);
    for (QAction *a : m_printActions)
        a->setEnabled(canPrint);
}

void TQMPreviewForm::ZoomEditApply()
{
    bool ok = false;
    QString typed = ZoomEdit->text();
    typed.replace(QLatin1Char(','), QLatin1Char('.'));
    const double zoom = typed.toDouble(&ok);
    // An unreadable or unchanged value causes no redraw; the box just gets the current zoom back.
    if (ok && zoom != m_zoom)
        SetZoom(zoom);
    else
        UpdateControls();
}

void TQMPreviewForm::PageEditApply()
{
    bool ok = false;
    const int page = PageEdit->text().toInt(&ok);
    if (ok && page != m_page)
        GotoPage(page);
    else
        UpdateControls();
}

// The answer comes from the handler if one is set, else from a dialog. No answer, text that is no
// number and the current page's own number all leave the view alone; 99 in a report of 12 pages
// goes to page 12.
void TQMPreviewForm::GoToPageQuery()
{
    std::optional<QString> answer;
    const QString caption = QStringLiteral("Go to Page"), prompt = QStringLiteral("Enter page to move to:");
    if (Input()) {
        answer = Input()(caption, prompt, QString::number(m_page));
    } else {
        bool ok = false;
        const QString text = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, QString::number(m_page), &ok);
        if (ok)
            answer = text;
    }
    if (!answer)
        return;
    bool ok = false;
    const int page = answer->trimmed().toInt(&ok);
    if (ok && page != m_page)
        GotoPage(page);
}

void TQMPreviewForm::PrintReport()
{
    // The same test as for the button, made again because the controls show only the state at
    // their last refresh.
    if (NoPrinter || !OnPrint)
        return;
    OnPrint();
}

// Asks for a name and format, then lets OnSave write the file. The dialog fills in fileName and
// filterIndex, and OnSave fills in the error text shown on failure.
void TQMPreviewForm::SaveAs()
{
    if (!OnSave)
        return;
    QString fileName;
    int filterIndex = 1;
    // The order of the entries matters: OnSave gets only the number, 1 for PDF, 2 for RTF, 3 for
    // plain text and 4 for HTML. A new format must be added here, in the clamp below and in the
    // callback alike.
    const QString filter = QStringLiteral("Adobe Acrobat (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|"
                                          "Plain Text (*.txt)|*.txt|HTML Files (One per page)|*.html;*.htm");
    if (!ShowReportSaveDialog(this, filter, fileName, filterIndex))
        return;
    QString error;
    bool saved = false;
    {
        // The block ends the wait cursor before a failure message can appear.
        const TWaitCursor wait;
        saved = OnSave(std::clamp(filterIndex, 1, 4), fileName, error);
    }
    if (!saved)
        ShowSaveFailure(fileName, error);
}

// Moves by a step in pixels, negative meaning up, and turns the page only when there is no room
// left in that direction. At 950 of 1000, a step of 120 stops at 1000, and the next one opens the
// following page at its top. A page that fits the window whole is turned at each step; on the
// first and last page a step outwards does nothing.
void TQMPreviewForm::ScrollOrTurn(int step)
{
    QScrollBar *vertical = ScrollBox->verticalScrollBar();
    if (step < 0 ? vertical->value() > vertical->minimum() : vertical->value() < vertical->maximum()) {
        vertical->setValue(vertical->value() + step);
    } else if (step < 0 && m_page > 1) {
        PrevPage();
        // Turning back lands at the bottom of the earlier page, so reading upwards goes on without
        // a gap. The maximum is read after the turn because it depends on the new page's height.
        vertical->setValue(vertical->maximum());
    } else if (step > 0 && m_page < PageCount()) {
        NextPage();
        vertical->setValue(vertical->minimum());
    }
}

TQMPreviewForm::~TQMPreviewForm()
{
    // A box that loses the focus as the window goes applies what was typed in it: not to a page that is
    // being taken down.
    ZoomEdit->disconnect(this);
    PageEdit->disconnect(this);
    // The viewport is a child and lives on until the base class deletes it, so it must stop
    // sending its events here first.
    ScrollBox->viewport()->removeEventFilter(this);
}

// Takes over the wheel on the page area, which would otherwise scroll without ever turning a page.
// Other events go to the base class.
bool TQMPreviewForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || watched != ScrollBox->viewport())
        return TForm::eventFilter(watched, event);
    const QPoint delta = static_cast<QWheelEvent *>(event)->angleDelta();
    // A notch is 120 eighths of a degree; finer wheels add up to one.
    m_wheelRest += delta;
    // Wheel deltas are positive away from the user, hence the minus signs. Division drops the
    // fraction towards zero in both directions: three deltas of -50 add up to -150, which gives
    // one step down and leaves -30 for the next event.
    const int down = -m_wheelRest.y() / QWheelEvent::DefaultDeltasPerStep;
    const int right = -m_wheelRest.x() / QWheelEvent::DefaultDeltasPerStep;
    // Takes away just the whole notches used, so that slow movement on a fine wheel isn't lost.
    m_wheelRest -= QPoint(-right, -down) * QWheelEvent::DefaultDeltasPerStep;
    if (down)
        ScrollOrTurn(down * ScrollBox->verticalScrollBar()->singleStep());
    if (right) {
        QScrollBar *horizontal = ScrollBox->horizontalScrollBar();
        // Sideways movement only scrolls; it does not turn pages.
        horizontal->setValue(horizontal->value() + right * horizontal->singleStep());
    }
    // Reports the event as handled, or the scroll area would scroll a second time.
    return true;
}

// Handles the keys that reach the form itself. Movement keys go through ScrollOrTurn, so they pass
// from page to page; single letters and signs are shortcuts, and whatever is left goes to the base
// class.
void TQMPreviewForm::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    QScrollBar *vertical = ScrollBox->verticalScrollBar();
    switch (key) {
    case Qt::Key_Escape: reject(); return;
    // A key press moves by the full visible height, and turns the page once the edge has been
    // reached.
    case Qt::Key_PageUp: ScrollOrTurn(-ScrollBox->viewport()->height()); return;
    case Qt::Key_PageDown: ScrollOrTurn(ScrollBox->viewport()->height()); return;
    case Qt::Key_Up: ScrollOrTurn(-vertical->singleStep()); return;
    case Qt::Key_Down: ScrollOrTurn(vertical->singleStep()); return;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        QScrollBar *horizontal = ScrollBox->horizontalScrollBar();
        horizontal->setValue(horizontal->value() + (key == Qt::Key_Left ? -1 : 1) * horizontal->singleStep());
        return;
    }
    case Qt::Key_Home:
        // Without Ctrl, Home and End stay within the page. With Ctrl they are the Page menu's
        // shortcuts for the first and last page, so they are not used up here.
        if (!ctrl) {
            vertical->setValue(vertical->minimum());
            return;
        }
        break;
    case Qt::Key_End:
        if (!ctrl) {
            vertical->setValue(vertical->maximum());
            return;
        }
        break;
    default: break;
    }
    const QString text = event->text();
    // Only plain characters count here; with Ctrl held, a letter belongs to the menu shortcuts, as
    // Ctrl+P does.
    if (text.size() == 1 && !ctrl) {
        switch (text.at(0).toLatin1()) {
        case 'x': reject(); return;
        case '+': ZoomIn(); return;
        case '-': ZoomOut(); return;
        case 'B': case 'b': FirstPage(); return;
        case 'E': case 'e': LastPage(); return;
        case 'F': case 'f': ZoomPage(); return;
        case 'W': case 'w': ZoomPageWidth(); return;
        // At the last page the key is still used up, but nothing moves; P does the same at the
        // first.
        case 'N': case 'n': if (m_page < PageCount()) NextPage(); return;
        case 'P': case 'p': if (m_page > 1) PrevPage(); return;
        default: break;
        }
    }
    TForm::keyPressEvent(event);
}
