/*
 * Shows one month of entries as a calendar of weeks and lets the user step through months, set
 * column widths and print. A change of month ends in BuildAndLoad, which fills m_grid, copies its
 * text to grdCalendar and fits the row heights; DrawCell then paints straight from m_grid. Nothing
 * is loaded until the first activation sets m_loaded, so the constructor and FormCreate can set
 * the month, placement and column mode freely. m_settingMonth and m_widthLock mark changes made by
 * the program, so that the handlers don't take them for the user's. Closing the window saves its
 * place and column widths.
 */
#include "windows/glance/MonthGlance.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "core/settings/TPrefer.h"
#include "reports/Preview.h"
#include "widgets/ColumnWidths.h"
#include "forms/ScreenMetrics.h"
#include "widgets/WindowSizes.h"
#include "widgets/controls/StringAlignGrid.h"
#include "widgets/help/HelpContext.h"
#include "widgets/EntryPictures.h"

namespace {

constexpr int GlanceHelpContext = 710;
constexpr int FirstYear = 1900;
// These limits serve the year box, the clamp in SetMonth and the checks in StepMonth and
// UpdateStepButtons, which have to agree.
constexpr int LastYear = 9999;
// The first size at 96 dots per inch, before the user gives the window one: fits a 1366 x 768 screen.
constexpr int FirstWidth = 960;
constexpr int FirstHeight = 600;
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
// Together with ProgramKey it names the stored column widths. Saving and restoring must use the
// same pair, or the user's widths are not found again.
const QString GridName = QStringLiteral("MonthGlance");

// An absent value and an empty one both come back as an empty string; found tells them apart.
QString ReadPreference(const QString &key, bool *found = nullptr)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(key);
    const bool loaded = preference.Load();
    if (found)
        *found = loaded;
    return loaded ? preference.PreferValue() : QString();
}

void WritePreference(const QString &key, const QString &value)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(key);
    preference.SetPreferValue(value);
    preference.Save(CurrentUserName);
}

// The long day names, Sunday first.
QStringList DayNames()
{
    QStringList names;
    const QLocale locale;
    // QLocale numbers Monday as 1 and Sunday as 7, so Sunday is fetched separately. Columns 0 and
    // 6 are therefore the weekend, which btnShrinkWeekendClick relies on.
    names << locale.dayName(7);
    for (int d = 1; d <= 6; ++d)
        names << locale.dayName(d);
    return names;
}

} // namespace

TfrmMonthGlance::TfrmMonthGlance(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("frmMonthGlance"));
    setWindowTitle(QStringLiteral("Month At A Glance"));
    SetHelpContext(GlanceHelpContext);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    setSizeGripEnabled(true);

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    auto *topLayout = new QHBoxLayout(top);
    spdBack = new QToolButton(top);
    spdBack->setObjectName(QStringLiteral("spdBack"));
    spdBack->setToolTip(QStringLiteral("Previous Month"));
    spdBack->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    spdNext = new QToolButton(top);
    spdNext->setObjectName(QStringLiteral("spdNext"));
    spdNext->setToolTip(QStringLiteral("Next Month"));
    spdNext->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    cboMonth = new QComboBox(top);
    cboMonth->setObjectName(QStringLiteral("cboMonth"));
    // January gets index 0, hence the plus and minus 1 in ShownMonth and SetMonth.
    for (int m = 1; m <= 12; ++m)
        cboMonth->addItem(QLocale().monthName(m));
    spnYear = new QSpinBox(top);
    spnYear->setObjectName(QStringLiteral("spnYear"));
    spnYear->setRange(FirstYear, LastYear);
    spnYear->setGroupSeparatorShown(false);
    spnYear->setKeyboardTracking(false);
    // The year can be stepped but not typed, so no half-typed year can start a load.
    spnYear->findChild<QLineEdit *>()->setReadOnly(true);
    QFont bold = spnYear->font();
    bold.setBold(true);
    spnYear->setFont(bold);
    // The three radio buttons share one parent, so Qt keeps exactly one of them checked. They are
    // also the only record of the column mode.
    btnEven = new QRadioButton(QStringLiteral("Even Widths"), top);
    btnEven->setObjectName(QStringLiteral("btnEven"));
    btnEven->setChecked(true);
    btnWeekend = new QRadioButton(QStringLiteral("Small Weekend"), top);
    btnWeekend->setObjectName(QStringLiteral("btnWeekend"));
    btnCustom = new QRadioButton(QStringLiteral("Custom Widths"), top);
    btnCustom->setObjectName(QStringLiteral("btnCustom"));
    topLayout->addWidget(spdBack);
    topLayout->addWidget(spdNext);
    topLayout->addWidget(cboMonth);
    topLayout->addWidget(spnYear);
    topLayout->addStretch(1);
    topLayout->addWidget(btnEven);
    topLayout->addWidget(btnWeekend);
    topLayout->addWidget(btnCustom);

    grdCalendar = new TStringAlignGrid(this);
    grdCalendar->setObjectName(QStringLiteral("grdCalendar"));
    grdCalendar->SetColCount(TMonthGrid::Columns);
    grdCalendar->SetRowCount(TMonthGrid::WeekRows);
    grdCalendar->SetColumnHeaders(DayNames());
    QFont headerFont = grdCalendar->horizontalHeader()->font();
    headerFont.setBold(true);
    grdCalendar->horizontalHeader()->setFont(headerFont);
    grdCalendar->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grdCalendar->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    grdCalendar->verticalHeader()->setVisible(false);
    grdCalendar->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdCalendar->setFocusPolicy(Qt::NoFocus);
    grdCalendar->SetDefaultRowHeight(ScaleByDPI(39));
    grdCalendar->SetFixedRowHeight(22);
    // With default drawing off, DrawCell has to paint the whole cell, background included.
    grdCalendar->SetDefaultDrawing(false);
    grdCalendar->OnDrawCell = [this](TStringAlignGrid *, int col, int row, QPainter *painter, const QRect &rect,
                                     TGridDrawState) { DrawCell(col, row, painter, rect); };
    // A column dragged by the user switches to custom widths. Width changes made by the program
    // also arrive here and are ignored while m_widthLock is set; otherwise choosing even widths
    // would at once select custom.
    grdCalendar->OnColumnSized = [this](TStringAlignGrid *, int, int) {
        if (m_widthLock)
            return;
        btnCustom->setChecked(true);
        btnCustomClick();
    };
    // The viewport is watched rather than the window because its width is what the columns share,
    // and scroll bars change it too.
    grdCalendar->viewport()->installEventFilter(this);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("StatusBar1"));
    bottom->setFixedHeight(ScaleByDPI(41));
    auto *bottomLayout = new QHBoxLayout(bottom);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), bottom);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPreview = new QPushButton(QStringLiteral("&Preview"), bottom);
    cmdPreview->setObjectName(QStringLiteral("cmdPreview"));
    cmdClose = new QPushButton(QStringLiteral("&Close"), bottom);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdHelp = new QPushButton(QStringLiteral("&Help"), bottom);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    bottomLayout->addWidget(cmdPrint);
    bottomLayout->addWidget(cmdPreview);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(cmdClose);
    bottomLayout->addSpacing(8);
    bottomLayout->addWidget(cmdHelp);
    bottomLayout->addSpacing(20);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grdCalendar, 1);
    layout->addWidget(bottom);

    connect(spdBack, &QToolButton::clicked, this, [this] { StepMonth(-1); });
    connect(spdNext, &QToolButton::clicked, this, [this] { StepMonth(1); });
    // activated fires only for a choice made by the user, so SetMonth can set the index without
    // starting a load here.
    connect(cboMonth, &QComboBox::activated, this, [this] {
        if (m_loaded)
            BuildAndLoad();
    });
    // valueChanged also fires when the program sets the value, so this handler needs the
    // m_settingMonth test that the month box does without.
    connect(spnYear, &QSpinBox::valueChanged, this, [this] {
        if (!m_settingMonth && m_loaded)
            BuildAndLoad();
    });
    // clicked is used because setChecked does not emit it: the handlers and RestoreColumnMode can
    // check a button without calling a handler again.
    connect(btnEven, &QRadioButton::clicked, this, &TfrmMonthGlance::btnEvenColsClick);
    connect(btnWeekend, &QRadioButton::clicked, this, &TfrmMonthGlance::btnShrinkWeekendClick);
    connect(btnCustom, &QRadioButton::clicked, this, &TfrmMonthGlance::btnCustomClick);
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdPrintClick(false); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPrintClick(true); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdHelp, &QPushButton::clicked, this, &TfrmMonthGlance::cmdHelpClick);

    // m_loaded is not set yet, so this only fills the two boxes and reads no entries.
    SetMonth(Today());
    FinishCreate();
}

TfrmMonthGlance::~TfrmMonthGlance()
{
    // The form's destroy step starts here, while virtual calls still reach this class.
    RunFormDestroy();
}

// The order matters: the minimum size is used by both the first size and RestorePlacement, and a
// stored placement then replaces the first size.
void TfrmMonthGlance::FormCreate()
{
    ApplyFormFonts(this);
    setMinimumSize(ScaleByDPI(586), ScaleByDPI(378));
    // Room for a few names on each day: the designed size leaves a week's column some eighty pixels.
    resize(FitToArea(QSize(ScaleByDPI(FirstWidth), ScaleByDPI(FirstHeight)), minimumSize(), AvailableArea(this)));
    RestorePlacement();
    // Selects the mode only. Even and weekend widths depend on the viewport's final width and are
    // worked out at the first activation.
    RestoreColumnMode();
    // Only printing is switched off without a printer; the preview stays available.
    cmdPrint->setEnabled(!NoPrinter);
}

// Does its work once; later activations keep the loaded month as it is.
void TfrmMonthGlance::FormActivate()
{
    if (!FirstActivation())
        return;
    TWaitCursor wait;
    m_loaded = true;
    BuildAndLoad();
    // Runs last, when the window is up and the viewport has its real width to share out.
    ApplyColumnMode();
}

void TfrmMonthGlance::FormDestroy() {}

// Saves while the window still has its size and state, and never refuses to close.
bool TfrmMonthGlance::FormCloseQuery()
{
    SavePreferences();
    return true;
}

// A null date leaves the shown month alone. Years outside the range are clamped but keep their
// month, so March 1850 shows as March 1900.
void TfrmMonthGlance::SetMonth(TDate date)
{
    if (!date)
        return;
    // Without the flag, the year box would start a load before the month box is set: going from
    // December 2023 to January 2024 would first load December 2024. One load follows below, when
    // both are right.
    m_settingMonth = true;
    spnYear->setValue(std::clamp(Year(date), FirstYear, LastYear));
    cboMonth->setCurrentIndex(Month(date) - 1);
    m_settingMonth = false;
    UpdateStepButtons();
    if (m_loaded)
        BuildAndLoad();
}

int TfrmMonthGlance::ShownYear() const { return spnYear->value(); }
int TfrmMonthGlance::ShownMonth() const { return cboMonth->currentIndex() + 1; }

// Even is also the answer when neither of the other two buttons is checked.
TGlanceColumnMode TfrmMonthGlance::ColumnMode() const
{
    if (btnWeekend->isChecked())
        return TGlanceColumnMode::Weekend;
    if (btnCustom->isChecked())
        return TGlanceColumnMode::Custom;
    return TGlanceColumnMode::Even;
}

// Made for steps of -1 and 1, as a wrap goes straight to month 12 or 1. From December 2024 a step
// of 1 gives month 13, which becomes January 2025.
void TfrmMonthGlance::StepMonth(int delta)
{
    int year = ShownYear();
    int month = ShownMonth() + delta;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    // The year box ends at 1900 and 9999: there is no month beyond them to show.
    if (year < FirstYear || year > LastYear)
        return;
    SetMonth(EncodeDate(year, month, 1));
}

// Disables the arrows at January 1900 and December 9999, the same ends at which StepMonth returns
// without a change.
void TfrmMonthGlance::UpdateStepButtons()
{
    spdBack->setEnabled(!(ShownYear() == FirstYear && ShownMonth() == 1));
    spdNext->setEnabled(!(ShownYear() == LastYear && ShownMonth() == 12));
}

void TfrmMonthGlance::BuildAndLoad()
{
    TWaitCursor wait;
    // Needed here as well as in SetMonth, because a change in the month or year box comes straight
    // to this method.
    UpdateStepButtons();
    // The month is built before its entries are loaded into it, and the grid is shown only after
    // both.
    m_grid.Build(ShownYear(), ShownMonth());
    m_grid.LoadEntries();
    ShowGrid();
}

// m_grid counts its weeks from 1 and grdCalendar its rows from 0, hence the row - 1 here and the
// row + 1 in DrawCell.
void TfrmMonthGlance::ShowGrid()
{
    grdCalendar->BeginUpdate();
    for (int row = 1; row <= TMonthGrid::WeekRows; ++row)
        for (int col = 0; col < TMonthGrid::Columns; ++col)
            grdCalendar->SetCell(col, row - 1, m_grid.CellText(col, row));
    grdCalendar->EndUpdate();
    FitRowHeights();
    // Repaints every visible cell, since DrawCell takes its lines and colours from m_grid and not
    // from the text stored in the cells.
    grdCalendar->viewport()->update();
}

// Shared by FitRowHeights and DrawCell. If the two used different heights, the lines would no
// longer fit the rows sized for them.
int TfrmMonthGlance::LineHeight() const
{
    return ScaleByDPI(15);
}

// Sizes each week by its own number of entry lines, so the heights have to be worked out again
// after every load.
void TfrmMonthGlance::FitRowHeights()
{
    for (int row = 1; row <= TMonthGrid::WeekRows; ++row)
        grdCalendar->setRowHeight(row - 1, GlanceRowHeight(m_grid.EntryLines(row), LineHeight(), ScaleByDPI(39)));
}

void TfrmMonthGlance::DrawCell(int col, int row, QPainter *painter, const QRect &rect)
{
    // Clears the old content first, as the grid itself draws nothing here.
    painter->fillRect(rect, palette().base());
    const QList<TGlanceLine> &lines = m_grid.Lines(col, row + 1);
    const QRect inner = rect.adjusted(2, 0, -2, 0);
    QFont normal = font();
    normal.setBold(false);
    QFont bold = normal;
    bold.setBold(true);
    int y = inner.top();
    for (int k = 0; k < lines.size(); ++k) {
        const QString &text = lines.at(k).Text;
        // The first line of a cell and the company lines are bold. The font is set before the text
        // is shortened because fontMetrics measures with the painter's current font, and bold text
        // is usually wider.
        painter->setFont(k == 0 || IsGlanceCompanyLine(text) ? bold : normal);
        painter->setPen(StoredColor(lines.at(k).Color, palette()));
        // A line too long for its column ends in an ellipsis rather than at the cell's edge.
        painter->drawText(QRect(inner.left(), y, inner.width(), LineHeight()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(GlanceShownLine(text), Qt::ElideRight, inner.width()));
        // Lines are stacked from the cell's top: at a line height of 15, the third starts 30
        // pixels down.
        y += LineHeight();
    }
}

// --- column modes ------------------------------------------------------------------------------------

void TfrmMonthGlance::SetWidths(const std::function<std::array<int, 7>(int)> &widthsFor)
{
    m_widthLock = true;
    // The scroll bars first: the widths share what the grid shows with only the vertical bar.
    grdCalendar->horizontalHeader()->setStretchLastSection(false);
    grdCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Kept on all the time, so the width available to the columns does not change when a month
    // needs more height than the window has.
    grdCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Measured after the scroll bar settings above; a width read earlier could include room that
    // the vertical bar then takes.
    const std::array<int, 7> widths = widthsFor(grdCalendar->viewport()->width());
    for (int c = 0; c < 7; ++c)
        grdCalendar->SetColWidths(c, widths[size_t(c)]);
    m_widthLock = false;
}

void TfrmMonthGlance::btnEvenColsClick()
{
    btnEven->setChecked(true);
    SetWidths([](int width) { return EvenColumnWidths(width); });
}

// Passes on the wider of the first and last headers, Sunday and Saturday, measured in the header's
// own bold font. If they need 50 and 60 pixels, w is 60.
void TfrmMonthGlance::btnShrinkWeekendClick()
{
    btnWeekend->setChecked(true);
    QFont headerFont = grdCalendar->horizontalHeader()->font();
    const QFontMetrics metrics(headerFont);
    const QStringList names = grdCalendar->ColumnHeaders();
    const int w = std::max(metrics.horizontalAdvance(names.value(0)), metrics.horizontalAdvance(names.value(6)));
    SetWidths([w](int width) { return WeekendColumnWidths(width, w); });
}

// Leaves the current widths as they are and lets the last column take up any space left over. The
// lock is needed because that stretching can resize the column and report it as a user's change.
void TfrmMonthGlance::btnCustomClick()
{
    btnCustom->setChecked(true);
    m_widthLock = true;
    grdCalendar->horizontalHeader()->setStretchLastSection(true);
    grdCalendar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grdCalendar->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_widthLock = false;
}

// Applies the checked mode again; used at the first activation and whenever the viewport changes
// size.
void TfrmMonthGlance::ApplyColumnMode()
{
    switch (ColumnMode()) {
    case TGlanceColumnMode::Even: btnEvenColsClick(); break;
    case TGlanceColumnMode::Weekend: btnShrinkWeekendClick(); break;
    case TGlanceColumnMode::Custom: btnCustomClick(); break;
    }
}

// Even and weekend widths follow the viewport's size; custom widths belong to the user and are
// left alone. The event is passed on to TForm in either case.
bool TfrmMonthGlance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grdCalendar->viewport() && event->type() == QEvent::Resize && m_loaded && ColumnMode() != TGlanceColumnMode::Custom)
        ApplyColumnMode();
    return TForm::eventFilter(watched, event);
}

// --- preferences -------------------------------------------------------------------------------------

void TfrmMonthGlance::RestorePlacement()
{
    // The stored value is "0" for a maximised window or "top,left,width,height". With
    // "100,200,960,600" the window opens 100 down and 200 across. A value that fails a check below
    // leaves the size set by FormCreate.
    bool found = false;
    QString value = ReadPreference(QStringLiteral("GlanceStartupState"), &found).trimmed();
    if (!found || value.isEmpty())
        value = QStringLiteral("1");
    if (value == QLatin1String("0")) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 4)
        return; // "1" or anything unreadable: the designed place
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return;
    }
    const int topY = n[0], left = n[1], width = n[2], height = n[3];
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return;
    // The place is used only if it touches the free area of some screen. A window saved at left
    // 2000 on a second monitor is not put back there when a single 1920-pixel screen remains. With
    // no screen listed the test is skipped.
    bool onScreen = QGuiApplication::screens().isEmpty();
    for (QScreen *screen : QGuiApplication::screens())
        onScreen = onScreen || screen->availableGeometry().intersects(QRect(left, topY, width, height));
    if (!onScreen)
        return;
    setWindowState(windowState() & ~Qt::WindowMaximized);
    // A stored size below the present minimum is raised to it.
    setGeometry(left, topY, std::max(width, minimumWidth()), std::max(height, minimumHeight()));
}

// "0" or nothing means even, "1" small weekend and any other value custom. An exception on the way
// falls back to even widths.
void TfrmMonthGlance::RestoreColumnMode()
{
    try {
        const QString value = ReadPreference(QStringLiteral("GlanceColWidths")).trimmed();
        // Nothing saved yet: even widths, the designed custom widths would not fill the window it
        // opens at.
        if (value == QLatin1String("0") || value.isEmpty()) {
            btnEven->setChecked(true);
        } else if (value == QLatin1String("1")) {
            btnWeekend->setChecked(true);
        } else {
            btnCustom->setChecked(true);
            // Restoring sets widths column by column, which must not count as dragging by the
            // user.
            m_widthLock = true;
            RestoreGridColWidths(grdCalendar, ProgramKey, GridName);
            m_widthLock = false;
            grdCalendar->SetDefaultRowHeight(ScaleByDPI(39));
            grdCalendar->SetFixedRowHeight(22);
        }
    } catch (...) {
        // The exception may have come while the lock was on; left on, it would make the grid
        // ignore the user's column changes from then on.
        m_widthLock = false;
        btnEven->setChecked(true);
    }
}

void TfrmMonthGlance::SavePreferences()
{
    QString state = QStringLiteral("0");
    if (!isMaximized()) {
        // geometry leaves out the window frame, and RestorePlacement uses setGeometry, which does
        // the same, so the window doesn't creep by the frame's size from one run to the next.
        const QRect client = geometry();
        state = QStringLiteral("%1,%2,%3,%4").arg(client.top()).arg(client.left()).arg(client.width()).arg(client.height());
    }
    WritePreference(QStringLiteral("GlanceStartupState"), state);
    const TGlanceColumnMode mode = ColumnMode();
    WritePreference(QStringLiteral("GlanceColWidths"), mode == TGlanceColumnMode::Weekend  ? QStringLiteral("1")
                                                       : mode == TGlanceColumnMode::Custom ? QStringLiteral("2")
                                                                                           : QStringLiteral("0"));
    // The widths are stored in every mode but read back only when the saved mode is custom.
    SaveGridColWidths(grdCalendar, ProgramKey, GridName);
}

// --- print, preview, help ----------------------------------------------------------------------------

void TfrmMonthGlance::cmdPrintClick(bool preview)
{
    // Resets the cursor on every way out, exceptions included. It is declared before host and so
    // destroyed after it, which makes the reset the last step.
    struct CursorBack {
        ~CursorBack() { ResetCursor(); }
    } cursorBack;
    TfrmDAReport host(this);
    host.Job.ReportKey = QStringLiteral("Glance");
    // The report gets the month as its first day, taken from the boxes, so it matches the month on
    // screen.
    host.Job.StartDate = EncodeDate(ShownYear(), ShownMonth(), 1);
    host.Job.ColumnMode = GlanceModeName(ColumnMode());
    // The report works with the window's own grid, not a copy; the grid outlives host, which is
    // local to this method.
    host.GlanceGrid = grdCalendar;
    // The printer is chosen by the host (PrinterName); printing shows its setup window first.
    host.Execute(preview ? TReportDestination::Preview : TReportDestination::Printer);
}

void TfrmMonthGlance::cmdHelpClick()
{
    TWaitCursor wait;
    ShowHelpContext(HelpContext());
}

// Returns when the window has been closed. The month is set before the window opens, so only the
// asked month is loaded; a null date leaves the current month chosen by the constructor. An owner
// that is not a TForm, or none at all, gets the plain modal call.
void ShowMonthGlance(QWidget *owner, TDate date)
{
    TfrmMonthGlance glance(owner);
    glance.SetMonth(date);
    if (auto *form = qobject_cast<TForm *>(owner))
        form->ExecModal(&glance);
    else
        glance.exec();
}
