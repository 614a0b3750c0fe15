/*
 * Builds the application's main window, takes it through sign-in, a deferred start and closing,
 * and fills its balances table and day list. The constructor makes the widgets that FormCreate
 * then sets up with preferences, captions and dates. FormActivate disables the window, checks the
 * user and starts a timer; the first tick takes a user slot, loads the printer settings and the
 * lists, and enables the window again. The balances table has one row for each entry of the reason
 * box, and RefreshBalances finds the reason through an ID in a hidden column. FormDestroy gives
 * back the slot and the shared picked entry.
 */
#include "windows/main/Main.h"
#include "platform/text/TextCut.h"
#include "platform/text/TextFold.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/StartUp.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "core/settings/TPrefer.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "windows/records/UnDelete.h"
#include "core/data/UserSlots.h"
#include "core/accrual/Accrual.h"
#include "core/settings/AltRegistry.h"
#include "core/FormatFloat.h"
#include "core/records/DaysawayViews.h"
#include "maintenance/Maintenance.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/EngineError.h"
#include "windows/main/Balances.h"
#include "windows/dialogs/DayTip.h"
#include "widgets/RecordFillers.h"
#include "windows/dialogs/Splash.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/ImageList.h"
#include "widgets/controls/NameItems.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/SortImages.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/help/HelpWindow.h"
#include "core/settings/AppSettings.h"

namespace {

// A function-local static, so it exists from the first call on, whatever the order in which other
// statics are built. FormCreate fills it and FormDestroy empties it.
std::unique_ptr<TDaysawayRecClass> &PickedEntryHolder()
{
    static std::unique_ptr<TDaysawayRecClass> entry;
    return entry;
}

// Dynamic property that holds a rights mask on menu actions and tool buttons alike, so one test
// serves both.
const char *const TagProperty = "Tag";

// A control on which the property was never set gives 0, which RightsAllow takes as open to
// everyone.
int ActionTag(const QObject *control)
{
    return control->property(TagProperty).toInt();
}

// Rights bits that let the user see entries of every employee, of the own department, or of nobody else.
constexpr int ViewOnlyBits = urDeptEntriesView | urAllEntriesView;

// Sizes before DPI scaling; ApplyToolBarPreference runs those it uses through ScaleByDPI.
struct ToolBarSize {
    int buttonHeight;
    int buttonWidth;
    int barHeight;
    int empBoxTop;
};
// Indexed by ToolBarStyle. Styles 0 and 1 use the small glyphs, 2 and 3 the large ones, and the
// odd styles add a caption under the glyph. Style 2, for example, has 32 by 32 buttons in a bar 40
// high.
constexpr ToolBarSize ToolBarSizes[4] = {{27, 27, 35, 7}, {40, 44, 48, 14}, {32, 32, 40, 10}, {48, 44, 56, 18}};

} // namespace

// Null before FormCreate has run and after FormDestroy. The pointer is borrowed: the holder keeps
// ownership, so callers must not delete it or keep it past the window.
TDaysawayRecClass *PickedEntry()
{
    return PickedEntryHolder().get();
}

TfrmMain::TfrmMain(QWidget *parent)
    : TForm(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Daysaway 2 - Administrator"));
    setSizeGripEnabled(true);
    SetHelpContext(1110);
    ShowEntryRestore = [](QWidget *owner, int empID) { return ExecRestoreWindow(owner, QLatin1Char('T'), empID); };

    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("MainMenu"));
    BuildMenus();

    m_toolBack = new QFrame(this);
    m_toolBack->setObjectName(QStringLiteral("pnlToolback"));
    m_toolBack->setFrameShape(QFrame::Panel);
    m_toolBack->setFrameShadow(QFrame::Raised);
    BuildToolBar(m_toolBack);

    m_pnlMain = new QWidget(this);
    m_pnlMain->setObjectName(QStringLiteral("pnlMain"));
    BuildMainPanel(m_pnlMain);

    m_pnlBottom = new QFrame(this);
    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setFrameShape(QFrame::Panel);
    m_pnlBottom->setFrameShadow(QFrame::Sunken);
    BuildBottomPanel(m_pnlBottom);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar"));
    // The dialog already shows its own size grip, so the status bar's is turned off.
    m_statusBar->setSizeGripEnabled(false);
    m_statusDate = new QLabel(m_statusBar);
    m_statusDate->setObjectName(QStringLiteral("StatusDate"));
    // A permanent widget is not covered by showMessage, so the date stays visible while hints come
    // and go.
    m_statusBar->addPermanentWidget(m_statusDate);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window is a dialog, without a main window's built-in menu area; the layout reserves the
    // height for the menu bar instead.
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_toolBack);
    // The one row with a stretch factor, so extra window height goes to the calendar panel.
    layout->addWidget(m_pnlMain, 1);
    layout->addWidget(m_pnlBottom);
    layout->addWidget(m_statusBar);

    // Only prepared here. FormActivate starts it after a successful sign-in, and the same timer
    // later repeats the scrolling of a held scroll button.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(DeferredStartInterval);
    connect(m_timer1, &QTimer::timeout, this, &TfrmMain::Timer1Timer);

    TipsFile = DefaultTipsFile();
    // Needs the controls of all the panels to exist, so it follows the Build calls.
    SetTabChain();
    FinishCreate();
}

TfrmMain::~TfrmMain()
{
    // Has to run in this destructor: once its body ends the members are destroyed, and a virtual
    // call from a base destructor no longer reaches this class.
    RunFormDestroy();
}

// --- Building -------------------------------------------------------------------------------------------

QAction *TfrmMain::AddItem(QMenu *menu, const char *name, int tag, const QString &caption,
                           void (TfrmMain::*handler)())
{
    // The tag is a rights mask, with 0 for an item everyone sees. The action is returned so that
    // the caller can go on with it, for example to start it disabled.
    QAction *action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setProperty(TagProperty, tag);
    // The action is handed to RunCommand together with the handler because several items share
    // one, such as mnuReportClick, and the handler alone would not tell them apart.
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler, action]() { RunCommand(action, handler); });
    return action;
}

QAction *TfrmMain::AddSeparator(QMenu *menu, const char *name, int tag)
{
    // A separator carries a mask like an item does, so that it disappears together with the group
    // it sets off.
    QAction *action = menu->addSeparator();
    action->setObjectName(QLatin1String(name));
    action->setProperty(TagProperty, tag);
    return action;
}

void TfrmMain::BuildMenus()
{
    // An item shows when the user holds at least one bit of its tag, so a separator's tag joins
    // the masks of its group: a user with nothing but urDepartments still sees mnuEditBar2. The
    // object names are what MenuItem searches for; renaming one here breaks the lookup without a
    // compile error.
    QMenu *file = m_menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    AddItem(file, "mnuFileBackup", urAdministration, QStringLiteral("&Backup Database..."), &TfrmMain::mnuFileBackupClick);
    AddItem(file, "mnuFileRestore", urAdministration, QStringLiteral("&Restore from Backup..."), &TfrmMain::mnuFileRestoreClick);
    AddSeparator(file, "mnuFileBar1", urAdministration);
    AddItem(file, "mnuFileSetup", 0, QStringLiteral("&Printer Setup..."), &TfrmMain::mnuFileSetupClick);
    AddSeparator(file, "mnuFileBar2", 0);
    AddItem(file, "mnuFileImport", urAdministration, QStringLiteral("&Import Data..."), &TfrmMain::mnuFileImportClick);
    AddItem(file, "mnuFileExport", urOthersEntries, QStringLiteral("&Export Data..."), &TfrmMain::mnuFileExportClick);
    AddSeparator(file, "mnuFileBar3", urDeptEntries);
    AddItem(file, "mnuFileExit", 0, QStringLiteral("E&xit"), &TfrmMain::mnuFileExitClick);

    QMenu *edit = m_menuBar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    AddItem(edit, "mnuEditDaysaway", urAnyEntries, QStringLiteral("&Daysaway Entries..."), &TfrmMain::mnuDaysawayViewClick)
        ->setEnabled(false);
    // Starts disabled; the deferred start enables it once at least one reason exists.
    AddItem(edit, "mnuEditGlobal", urGlobalEntries, QStringLiteral("&Global Daysaway Entries..."), &TfrmMain::mnuDaysawayViewClick)
        ->setEnabled(false);
    AddSeparator(edit, "mnuEditBar1", urViewOwnEntries | urEditEntries | urDeptEntries | urAllEntries | urGlobalEntries);
    AddItem(edit, "mnuEditEmp", urEmployees, QStringLiteral("&Employees..."), &TfrmMain::mnuEditEmpClick);
    AddItem(edit, "mnuEditDept", urDepartments, QStringLiteral("Dep&artments..."), &TfrmMain::mnuEditDeptClick);
    AddItem(edit, "mnuEditFields", urDataItems, QStringLiteral("&Custom Employee Data Items..."), &TfrmMain::mnuEditFieldsClick);
    AddSeparator(edit, "mnuEditBar2", urEmployees | urDepartments | urDataItems);
    AddItem(edit, "mnuEditBenefit", urPolicies, QStringLiteral("&Benefit Policies..."), &TfrmMain::mnuEditBenefitClick);
    AddItem(edit, "mnuEditReason", urReasons, QStringLiteral("Daysaway &Reasons..."), &TfrmMain::mnuEditReasonClick);
    AddSeparator(edit, "mnuEditBar3", urPolicies | urReasons);
    AddItem(edit, "mnuEditUsers", urAdministration, QStringLiteral("Daysaway &Users..."), &TfrmMain::mnuEditUsersClick);
    AddItem(edit, "mnuEditPreferences", 0, QStringLiteral("&Preferences..."), &TfrmMain::mnuEditPreferencesClick);

    m_reportMenu = m_menuBar->addMenu(QStringLiteral("&Report"));
    m_reportMenu->setObjectName(QStringLiteral("mnuReportMenu"));
    // This name and tag sit on the action that stands in the menu bar. It is not among the actions
    // inside any menu, so MenuItem and ApplyMenuRights treat it separately.
    m_reportMenu->menuAction()->setObjectName(QStringLiteral("mnuReport"));
    m_reportMenu->menuAction()->setProperty(TagProperty, 319);
    AddItem(m_reportMenu, "mnuReportDaysaway", urAnyEntries, QStringLiteral("&Daysaway Taken..."), &TfrmMain::mnuReportClick);
    AddItem(m_reportMenu, "mnuReportCalendar", urAnyEntries, QStringLiteral("&Month Calendar..."), &TfrmMain::mnuReportClick);
    AddItem(m_reportMenu, "mnuReportGlance", 0, QStringLiteral("Month At A &Glance..."), &TfrmMain::mnuReportGlanceClick);
    AddItem(m_reportMenu, "mnuReportBalances", urAnyEntries, QStringLiteral("Daysaway &Balances..."), &TfrmMain::mnuReportClick);
    AddSeparator(m_reportMenu, "mnuReportBar1", urEmployees | urDepartments | urPolicies);
    AddItem(m_reportMenu, "mnuReportDeptInfo", urDepartments, QStringLiteral("Dep&artment Information..."), &TfrmMain::mnuReportClick);
    AddItem(m_reportMenu, "mnuReportEmpInfo", urEmployees, QStringLiteral("&Employee Information..."), &TfrmMain::mnuReportClick);
    AddItem(m_reportMenu, "mnuReportPolicyDetail", urPolicies, QStringLiteral("Benefit &Policy Information..."),
            &TfrmMain::mnuReportClick);

    QMenu *help = m_menuBar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    AddItem(help, "mnuHelpContents", 0, QStringLiteral("Daysaway &Help"), &TfrmMain::mnuHelpContentsClick);
    AddItem(help, "mnuHelpQuickStart", urManaging, QStringLiteral("&Quick Start"), &TfrmMain::mnuHelpQuickStartClick);
    AddSeparator(help, "mnuHelpBar1", 0);
    AddItem(help, "mnuHelpTip", 0, QStringLiteral("Tip of the &Day..."), &TfrmMain::mnuHelpTipClick);
    AddSeparator(help, "mnuHelpBar2", 0);
    AddItem(help, "mnuHelpTechSupport", 0, QStringLiteral("&Technical Support"), &TfrmMain::mnuHelpTechSupportClick);
    AddItem(help, "mnuHelpBugs", 0, QStringLiteral("&Reporting Problems..."), &TfrmMain::mnuHelpBugsClick);
    AddSeparator(help, "mnuHelpBar3", 0);
    AddItem(help, "mnuHelpAbout", 0, QStringLiteral("&About Daysaway..."), &TfrmMain::mnuHelpAboutClick);

    // MenuItem and ApplyMenuRights walk this list. A menu left out would be neither found by name
    // nor adjusted to the user's rights.
    m_menus = {file, edit, m_reportMenu, help};
}

void TfrmMain::BuildToolBar(QWidget *panel)
{
    m_lblEmp = new QLabel(QStringLiteral("Employee"), panel);
    m_lblEmp->setObjectName(QStringLiteral("lblEmp"));
    m_empBox = new TQMComboBox(panel);
    m_empBox->setObjectName(QStringLiteral("cboEmpBox"));
    m_empBox->setMinimumWidth(ScaleByDPI(180));
    m_lblEmp->setBuddy(m_empBox);
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so code that
    // selects an employee has to call cboEmpBoxClick itself, as FillEmployeeBox does.
    connect(m_empBox, &QComboBox::activated, this, [this]() { cboEmpBoxClick(); });

    const auto button = [&](const char *name, const QString &hint, void (TfrmMain::*handler)()) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        // The text before the bar becomes the tool tip and the rest the status line hint. Without
        // a bar indexOf gives -1, and then left(-1) and mid(0) both return the whole text.
        const int bar = hint.indexOf(QLatin1Char('|'));
        b->setToolTip(hint.left(bar).trimmed());
        b->setStatusTip(hint.mid(bar + 1).trimmed());
        connect(b, &QToolButton::clicked, this, [this, handler, b]() { RunCommand(b, handler); });
        // The order of creation matters: ApplyToolBarPreference pairs the buttons with its
        // captions by index.
        m_toolButtons << b;
        return b;
    };
    m_spdDaysawayView = button("spdDaysawayView", QStringLiteral("List Daysaway| Click to view all Daysaway entries for the year"),
                               &TfrmMain::mnuDaysawayViewClick);
    m_spdDaysawayView->setEnabled(false);
    m_spdDaysawayView->setProperty(TagProperty, urAnyEntries);
    m_spdEmp = button("spdEmp", QStringLiteral("Employee Data| Click to view/edit the employee's information"),
                      &TfrmMain::spdEmpClick);
    m_spdEmp->setEnabled(false);
    m_spdEmp->setProperty(TagProperty, urEmployees);
    m_spdGlobal = button("spdGlobal", QStringLiteral("Global Entry| Click to add a Daysaway entry for all active employees"),
                         &TfrmMain::mnuDaysawayViewClick);
    // Enabled in the deferred start together with its menu command, once reasons exist.
    m_spdGlobal->setEnabled(false);
    m_spdGlobal->setProperty(TagProperty, urGlobalEntries);
    m_spdGlance = button("spdGlance",
                         QStringLiteral("Month At A Glance| Click to view daysaway entries for all Employees for the month"),
                         &TfrmMain::mnuReportGlanceClick);
    m_spdDate = button("spdDate", QStringLiteral("Show Calendar| Click to select a beginning date for the calendar"),
                       &TfrmMain::spdDateClick);
    m_spdHelp = button("spdHelp", QStringLiteral("Daysaway Help| Click to display help for the Main Screen"),
                       &TfrmMain::spdHelpClick);

    // The layout closes the gap of a hidden Global button: Glance then follows Emp at the group spacing.
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(ScaleByDPI(4), ScaleByDPI(3), ScaleByDPI(4), ScaleByDPI(3));
    layout->setSpacing(0);
    layout->addWidget(m_lblEmp);
    layout->addSpacing(ScaleByDPI(4));
    layout->addWidget(m_empBox);
    layout->addSpacing(ScaleByDPI(8));
    layout->addWidget(m_spdDaysawayView);
    layout->addWidget(m_spdEmp);
    layout->addSpacing(ScaleByDPI(8));
    layout->addWidget(m_spdGlobal);
    layout->addWidget(m_spdGlance);
    layout->addSpacing(ScaleByDPI(8));
    layout->addWidget(m_spdDate);
    layout->addWidget(m_spdHelp);
    // Takes up the spare width, so the controls stay together at the left.
    layout->addStretch(1);
}

void TfrmMain::BuildMainPanel(QWidget *panel)
{
    auto *lblReason = new QLabel(QStringLiteral("Reason"), panel);
    lblReason->setObjectName(QStringLiteral("lblReason"));
    m_reasonBox = new TQMComboBox(panel);
    m_reasonBox->setObjectName(QStringLiteral("cboReasonBox"));
    m_reasonBox->setStatusTip(QStringLiteral("Drag the Reason to the selected date(s) to add a Daysaway entry."));
    m_reasonBox->setMinimumWidth(ScaleByDPI(160));
    m_lblMonth = new QLabel(panel);
    m_lblMonth->setObjectName(QStringLiteral("lblMonth"));
    QFont monthFont = m_lblMonth->font();
    monthFont.setBold(true);
    monthFont.setPointSize(monthFont.pointSize() + 3);
    m_lblMonth->setFont(monthFont);
    m_trash = new TTrashCan(panel);

    auto *top = new QHBoxLayout;
    top->addWidget(lblReason);
    top->addWidget(m_reasonBox);
    // Equal stretches on both sides of the month name share the spare width between the reason box
    // and the trash can.
    top->addStretch(1);
    top->addWidget(m_lblMonth);
    top->addStretch(1);
    top->addWidget(m_trash);

    // The weekday captions stand over the grid's columns: ArrangeCalendar gives them the columns' width.
    auto *days = new QHBoxLayout;
    days->setSpacing(0);
    static const char *const dayNames[7] = {"lblSunday", "lblMonday", "lblTuesday", "lblWednesday",
                                            "lblThursday", "lblFriday", "lblSaturday"};
    // Sunday comes first, and the labels are kept in this order because FormCreate sets their
    // captions by index.
    for (const char *name : dayNames) {
        auto *label = new QLabel(panel);
        label->setObjectName(QLatin1String(name));
        label->setAlignment(Qt::AlignCenter);
        days->addWidget(label);
        m_dayLabels << label;
    }
    // Leaves the space above the scroll buttons free, which stand to the right of the grid but
    // have no caption.
    days->addStretch(1);
    m_calendar = new TCalendarGrid(panel);
    // Stretching both headers divides the visible area among all rows and columns. The grid has
    // its scroll bars turned off, so a day outside that area could not be scrolled to.
    m_calendar->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_calendar->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    auto *up = new QToolButton(panel);
    up->setObjectName(QStringLiteral("spdCalendarUp"));
    up->setArrowType(Qt::UpArrow);
    up->setToolTip(QStringLiteral("Back one week"));
    up->setStatusTip(QStringLiteral("Click to scroll the calendar back a week"));
    auto *down = new QToolButton(panel);
    down->setObjectName(QStringLiteral("spdCalendarDown"));
    down->setArrowType(Qt::DownArrow);
    down->setToolTip(QStringLiteral("Forward one week"));
    down->setStatusTip(QStringLiteral("Click to scroll the calendar forward a week"));
    // An expanding height and equal stretch factors let the two buttons split the full height of
    // the calendar.
    up->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    down->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_spdCalendarUp = up;
    m_spdCalendarDown = down;
    auto *scroll = new QVBoxLayout;
    scroll->setSpacing(0);
    scroll->addWidget(up, 1);
    scroll->addWidget(down, 1);
    auto *grid = new QHBoxLayout;
    grid->setSpacing(0);
    grid->addWidget(m_calendar, 1);
    grid->addLayout(scroll);

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(ScaleByDPI(6), ScaleByDPI(4), ScaleByDPI(6), ScaleByDPI(4));
    layout->addLayout(top);
    layout->addLayout(days);
    layout->addLayout(grid, 1);
}

void TfrmMain::BuildBottomPanel(QWidget *panel)
{
    m_pnlAccruals = new QWidget(panel);
    m_pnlAccruals->setObjectName(QStringLiteral("pnlAccruals"));
    auto *lblAccrual = new QLabel(QStringLiteral("Balances as of the benefit month end including:"), m_pnlAccruals);
    lblAccrual->setObjectName(QStringLiteral("lblAccrual"));
    auto *asOf = new QFrame(m_pnlAccruals);
    asOf->setObjectName(QStringLiteral("pnlAsOfDate"));
    asOf->setFrameShape(QFrame::StyledPanel);
    m_lblAsOfDate = new QLabel(asOf);
    m_lblAsOfDate->setObjectName(QStringLiteral("lblAsOfDate"));
    m_txtAsOfDate = new TDateEdit(m_pnlAccruals);
    m_txtAsOfDate->setObjectName(QStringLiteral("txtAsOfDate"));
    // Hidden and not part of any layout; the date the user sees is the label in the frame.
    m_txtAsOfDate->setVisible(false);
    m_spdAsOfDate = new QToolButton(m_pnlAccruals);
    m_spdAsOfDate->setObjectName(QStringLiteral("spdAsOfDate"));
    m_spdAsOfDate->setToolTip(QStringLiteral("Show Calendar"));
    m_spdAsOfDate->setStatusTip(QStringLiteral("Click to select a Reason Balances date"));
    connect(m_spdAsOfDate, &QToolButton::clicked, this, [this]() { spdAsOfDateClick(); });
    auto *asOfLayout = new QHBoxLayout(asOf);
    asOfLayout->setContentsMargins(ScaleByDPI(3), 0, ScaleByDPI(3), 0);
    asOfLayout->addWidget(m_lblAsOfDate);

    // The balances grid: its columns, sorting and sums come with the balances panel itself.
    m_pnlBalances = new QWidget(m_pnlAccruals);
    m_pnlBalances->setObjectName(QStringLiteral("pnlBalances"));
    // Columns 0 to 4 are those with headings. Column 5 holds the reason's ID, which has to stay in
    // its row because sorting moves rows away from the order of the reason box.
    m_balances = new QTableWidget(0, 6, m_pnlBalances);
    m_balances->setObjectName(QStringLiteral("grdBalances"));
    m_balances->setColumnHidden(5, true);
    m_balances->verticalHeader()->hide();
    m_balances->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_balances->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_balances->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns that no longer fit a narrowed panel stay reachable by scrolling instead of being cut off.
    m_balances->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_balances->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Lets Tab leave the table rather than step from cell to cell.
    m_balances->setTabKeyNavigation(false);
    // The header's own signals say nothing of a change in the visible width. The viewport's resize
    // events do, and eventFilter refits the last column on them.
    m_balances->viewport()->installEventFilter(this);
    m_balances->setShowGrid(false);
    m_balances->setItemDelegate(new TBalancesDelegate(m_balances));
    m_balances->verticalHeader()->setDefaultSectionSize(ScaleByDPI(16));
    m_balances->setHorizontalHeaderLabels({QStringLiteral("Reason"), QStringLiteral("Year"), QStringLiteral("Sched"),
                                           QStringLiteral("Available"), QStringLiteral("Balance"), QString()});
    {
        static const int widths[5] = {135, 41, 51, 65, 61};
        for (int c = 0; c < 5; ++c)
            m_balances->setColumnWidth(c, ScaleByDPI(widths[c]));
        QHeaderView *header = m_balances->horizontalHeader();
        header->setObjectName(QStringLiteral("hdrBalances"));
        header->setSectionsClickable(true);
        header->setHighlightSections(false);
        // The order shows as the program's own sort glyph on the Reason section (SortBalances); the
        // style's indicator is not drawn by every style and would stand beside it where it is.
        header->setSortIndicatorShown(false);
        header->setSortIndicator(0, Qt::AscendingOrder);
        // Has to be loaded before the first call of SortBalances, which takes its heading glyph
        // from this list.
        m_sortImages = new TImageList(this);
        LoadSortImages(m_sortImages);
        connect(header, &QHeaderView::sectionClicked, this, [this](int section) { hdrBalancesSectionClick(section); });
        // Connected after the starting widths are set, so setting them does not call the resize
        // handler.
        connect(header, &QHeaderView::sectionResized, this,
                [this](int section, int oldSize, int newSize) { hdrBalancesSectionResize(section, oldSize, newSize); });
    }
    auto *balancesLayout = new QVBoxLayout(m_pnlBalances);
    balancesLayout->setContentsMargins(0, 0, 0, 0);
    balancesLayout->addWidget(m_balances);

    auto *asOfRow = new QHBoxLayout;
    asOfRow->addWidget(lblAccrual);
    asOfRow->addSpacing(ScaleByDPI(6));
    asOfRow->addWidget(asOf);
    asOfRow->addWidget(m_spdAsOfDate);
    asOfRow->addStretch(1);
    auto *accruals = new QVBoxLayout(m_pnlAccruals);
    accruals->setContentsMargins(0, 0, 0, 0);
    accruals->addLayout(asOfRow);
    accruals->addWidget(m_pnlBalances, 1);

    auto *divider = new QFrame(panel);
    divider->setObjectName(QStringLiteral("Bevel2"));
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *empData = new QWidget(panel);
    empData->setObjectName(QStringLiteral("pnlEmpData"));
    m_lblDayViewDate = new QLabel(QStringLiteral("Entries for"), empData);
    m_lblDayViewDate->setObjectName(QStringLiteral("lblDayViewDate"));
    m_dayList = new TQMListBox(empData);
    m_dayList->setObjectName(QStringLiteral("lstViewDay"));
    // The list sorts its own items, so entries appear in sort order whatever the order in which
    // they are added.
    m_dayList->setSortingEnabled(true);
    // Lets the view measure one item and use that size for all; it holds as long as the delegate
    // gives them equal heights.
    m_dayList->setUniformItemSizes(true);
    m_dayList->setItemDelegate(new TDayViewDelegate(m_dayList));
    auto *empLayout = new QVBoxLayout(empData);
    empLayout->setContentsMargins(0, 0, 0, 0);
    empLayout->addWidget(m_lblDayViewDate);
    empLayout->addWidget(m_dayList, 1);

    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(ScaleByDPI(4), ScaleByDPI(4), ScaleByDPI(4), ScaleByDPI(4));
    // Spare width is shared 3 to 2 between the balances and the day list.
    layout->addWidget(m_pnlAccruals, 3);
    layout->addWidget(divider);
    layout->addWidget(empData, 2);
}

void TfrmMain::SetTabChain()
{
    // Tab walks the controls that take typed input, top to bottom; the tool buttons are reached by mouse
    // or by their menu commands. Inside the calendar and the lists the arrow keys move: Tab leaves them
    // rather than stepping (and picking) from day to day.
    for (QToolButton *button : m_toolButtons)
        button->setFocusPolicy(Qt::NoFocus);
    m_spdCalendarUp->setFocusPolicy(Qt::NoFocus);
    m_spdCalendarDown->setFocusPolicy(Qt::NoFocus);
    m_calendar->setTabKeyNavigation(false);
    m_spdAsOfDate->setFocusPolicy(Qt::StrongFocus);
    // Each setTabOrder call links just two widgets, so the pairs have to overlap and run in order:
    // the first with the second, then the second with the third.
    const QList<QWidget *> chain = {m_empBox, m_reasonBox, m_calendar, m_spdAsOfDate, m_balances, m_dayList};
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void TfrmMain::SizeBottomPanel()
{
    // The bottom panel keeps the height of the as-of line and four balance rows under their heading;
    // the calendar takes the rest of the window's height. The day list fits itself to that height.
    QHeaderView *header = m_balances->horizontalHeader();
    // With a heading of 24, rows of 16 and a frame of 1 this makes 24 + 4 * 16 + 2 * 1 = 90
    // pixels.
    const int rows = 4 * m_balances->verticalHeader()->defaultSectionSize();
    m_balances->setFixedHeight(header->sizeHint().height() + rows + 2 * m_balances->frameWidth());
    // With its height hint ignored, a day list with many entries cannot push the fixed panel
    // higher.
    m_dayList->setSizePolicy(m_dayList->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    m_pnlBottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAction *TfrmMain::MenuItem(const QString &name) const
{
    // Checked first, since this action belongs to the menu bar and the loops below would not meet
    // it.
    if (m_reportMenu && name == m_reportMenu->menuAction()->objectName())
        return m_reportMenu->menuAction();
    for (QMenu *menu : m_menus)
        for (QAction *action : menu->actions())
            if (action->objectName() == name)
                return action;
    // Callers have to test for null before they use the result.
    return nullptr;
}

// --- Creation, activation, closing ---------------------------------------------------------------------

void TfrmMain::FormCreate()
{
    // Weekday captions in the locale's long names, Sunday first.
    const QLocale locale;
    // QLocale counts Monday as 1 and Sunday as 7, so label 0 asks for day 7 and labels 1 to 6 for
    // their own number.
    for (int i = 0; i < 7; ++i)
        m_dayLabels[i]->setText(locale.dayName(i == 0 ? 7 : i, QLocale::LongFormat));

    BuildCalendarHooks();

    // Passing this window as the context ends the connection with it, though the application
    // object that sends the signal lives on.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            AppActivate();
    });
    m_bringForward = true;

    // Comes before SizeBottomPanel, which measures the table's heading and would otherwise work
    // from the old font.
    ApplyFormFonts(this);
    SizeBottomPanel();
    setMinimumSize(ScaleByDPI(MinimumWidth), ScaleByDPI(MinimumHeight));

    // The window is disabled from its first activation until the deferred start, which finds the
    // printer: asking for it loads the printing system, and nothing before that prints.
    LoadSettingsButPrinter();
    ApplyToolBarPreference();
    // Follows setMinimumSize, because a restored and a default size are both raised to the
    // window's minimum.
    RestoreWindowState();
    // The callback captures this window, so FormDestroy has to clear it.
    StartupStateProvider = [this]() { return WindowStateText(); };

    LoadOrganizationName();
    m_employee = std::make_unique<TEmployeeRecClass>();
    PickedEntryHolder() = std::make_unique<TDaysawayRecClass>();

    m_statusDate->setText(QLatin1Char(' ') + FormatDate(Today(), DateDisplayFormat));
    m_txtAsOfDate->SetDateFormat(DateDisplayFormat);
    m_txtAsOfDate->SetDate(Today());
    // Three uses of today: the hidden date field, the start of the calendar and the status line
    // each get their own copy, and none of them follows the clock past midnight by this code.
    SetCalendarStart(Today());
    // The table is still empty here. This sets the direction and the heading glyph, and
    // FillReasonBox sorts again once there are rows.
    LoadBalancesSort();
    RestoreBalanceWidths();
    m_firstTime = true;
}

void TfrmMain::FormActivate()
{
    // Both conditions guard against a second sign-in when the window is activated again later.
    if (!FirstActivation() || !m_firstTime)
        return;
    m_txtAsOfDate->SetDate(Today());
    setEnabled(false);

    // A sign-in that cannot be completed, refused or failed, reports and closes the window, which is
    // still disabled and would otherwise leave no way out.
    const auto refuse = [this](const QString &content, int helpContext,
                               const QString &title = QStringLiteral("Invalid Daysaway user")) {
        // Keeps FormCloseQuery from saving settings for a session that never started.
        m_signedIn = false;
        // The splash goes first, and pending events are processed so that it is off the screen
        // before the message appears.
        ReleaseStartupSplash();
        QCoreApplication::processEvents();
        AppMessageDlg(title, content, mtWarning, mbOK, helpContext);
        CloseFromActivation();
    };
    QString logonName = TQMNetworkUser().UserName();
    // A computer that reports no network user still signs in, under the default name.
    if (logonName.isEmpty())
        logonName = QString::fromLatin1(DefaultUserName);
    logonName = CutToWidth(logonName, MaxUserNameLength);
    try {
        TSignInRefusal refusal = TSignInRefusal::None;
        if (!SignInNetworkUser(logonName, CurrentUserName, &refusal)) {
            // Picks the text by cause. A logon without the administrator right is reported first;
            // next comes a start under another name that is no user, recognised by the two names
            // differing in more than case; what remains is a network ID that is itself unknown.
            if (refusal == TSignInRefusal::LogonNotAdministrator)
                refuse(QStringLiteral("Daysaway was started as the user %1.  Only a Daysaway administrator may start "
                                      "Daysaway under another user's name, and your network user ID (%2) is not a "
                                      "Daysaway administrator.")
                           .arg(CurrentUserName, logonName),
                       0);
            else if (!SameIgnoringCase(CurrentUserName, logonName))
                refuse(QStringLiteral("Daysaway was started as the user %1, which is not a Daysaway user.  A Daysaway "
                                      "administrator has to add it as a user before Daysaway can be used under that name.")
                           .arg(CurrentUserName),
                       0);
            else
                refuse(QStringLiteral("Your network user ID (%1) was not found among the Daysaway users.  "
                                      "A Daysaway administrator has to add it as a user before you can use Daysaway.")
                           .arg(CurrentUserName),
                       0);
            // Returns before the timer is started, so a refused user never reaches the deferred
            // start.
            return;
        }
    } catch (const EUserTypeError &error) {
        // Kept apart from the engine errors below, which get a title of their own and a closing
        // note.
        refuse(error.Message(), 7400);
        return;
    } catch (const db::EngineError &error) {
        refuse(QStringLiteral("The following error occurred checking your Daysaway user: ") + error.Message()
                   + QStringLiteral("\n\nDaysaway will now close."),
               0, QStringLiteral("Daysaway sign-in error"));
        return;
    }

    m_signedIn = true;
    m_timer1->setInterval(DeferredStartInterval);
    // The rest of the start runs on the first tick, after this activation has returned to the
    // event loop.
    m_timer1->start();
    // Waits for the sign-in to succeed, because visibility is decided by the signed-in user's
    // UserRights.
    ApplyMenuRights();
    // The application's own activation follows the window's; it lays out the first-time parts.
    QTimer::singleShot(0, this, [this]() {
        // Tested again because the application's activation signal may arrive first and do this
        // work already.
        if (m_firstTime && m_signedIn)
            AppActivate();
    });
}

void TfrmMain::CloseFromActivation()
{
    // Closing from inside the window's own showing would leave it half shown; close once it is up.
    QTimer::singleShot(0, this, [this]() { close(); });
}

void TfrmMain::AppActivate()
{
    if (m_firstTime) {
        // Hiding rather than disabling the button lets the layout close the gap it would leave.
        if ((UserRights & urGlobalEntries) == 0)
            m_spdGlobal->setVisible(false);
        m_firstTime = false;
    }
    if (m_bringForward) {
        // Raises whichever window is active, so an open dialog comes to the front and not this
        // window over it.
        if (QWidget *active = QApplication::activeWindow())
            active->raise();
    }
}

bool TfrmMain::FormCloseQuery()
{
    // Without a completed sign-in nothing is written, so a refused start leaves the stored
    // settings as they were.
    if (m_signedIn) {
        SaveBalancesSort();
        SaveBalanceWidths();
        SaveSettings();
    }
    m_empBox->clear();
    return true;
}

void TfrmMain::FormDestroy()
{
    m_timer1->stop();
    // The provider captures this window and would otherwise be called on a destroyed object.
    StartupStateProvider = {};
    PickedEntryHolder().reset();
    m_employee.reset();
    // A slot of 0 means none is held, which is the case after a refused start. The data module is
    // tested too, because releasing the slot needs it.
    if (m_userSlot != 0 && DaysawayDataMod) {
        ReleaseUserSlot(*DaysawayDataMod, m_userSlot);
        m_userSlot = 0;
    }
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    // The weekday captions are not part of the grid, so they have to be fitted to its columns
    // again after each change of size.
    ArrangeCalendar();
}

void TfrmMain::keyPressEvent(QKeyEvent *event)
{
    // The main window is no dialog: Escape must not close the program.
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    TForm::keyPressEvent(event);
}

// --- Deferred start ----------------------------------------------------------------------------------

void TfrmMain::Timer1Timer()
{
    // One timer has two jobs. While m_scrollButton holds a name the tick is a repeat of that
    // button; with the name empty it is the deferred start, which runs once.
    if (!m_scrollButton.isEmpty()) {
        // A held scroll button: one more week each tick, faster after the first.
        m_timer1->setInterval(150);
        // The calendar moves in days: -7 for the up button, 7 for the other.
        ScrollCalendar(m_scrollButton == QLatin1String("spdCalendarUp") ? -7 : 7);
        return;
    }
    if (!m_signedIn)
        return;
    if (m_deferredStartDone)
        return;
    // The flag is set and the timer stopped before the work begins. The messages below run event
    // loops of their own, in which another tick could otherwise start all this a second time.
    m_deferredStartDone = true;
    m_timer1->stop();

    TDaysawayDataMod &dataMod = *DaysawayDataMod;
    const auto refuse = [this](const QString &title, const QString &content, TMsgDlgType type) {
        // The splash and the wait cursor are cleared in advance, so neither is left over while the
        // message waits for an answer.
        ReleaseStartupSplash();
        QGuiApplication::restoreOverrideCursor();
        AppMessageDlg(title, content, type, mbOK);
        close();
    };
    // The presence slot first, then the semaphore: an exclusive operation starting in between then
    // sees this copy and refuses, instead of running under its feet.
    try {
        m_userSlot = AcquireUserSlot(dataMod);
    } catch (const ENoUserSlot &error) {
        // Marks the slot as not held, so FormDestroy does not try to release one.
        m_userSlot = 0;
        refuse(QStringLiteral("Daysaway access error"), error.Message(), mtError);
        return;
    }
    if (ExclusiveOperationRunning(dataMod)) {
        // Given back before the message is shown, so this copy does not hold a slot for as long as
        // the user leaves the message open.
        ReleaseUserSlot(dataMod, m_userSlot);
        m_userSlot = 0;
        refuse(QStringLiteral("Daysaway access error"), ExclusiveOperationInProgress, mtInformation);
        return;
    }
    ClearLeftoversWhenAlone(dataMod);
    // Placed after both refusals, so a start that ends there does not wait for the printing
    // system.
    LoadPrinterSettings();

    m_signedIn = true;
    // Reasons come first: FillEmployeeBox may at once select the user's own employee, and
    // RefreshBalances does nothing while the reason box is empty.
    FillReasonBox();
    FillEmployeeBox();
    if (UserRights & ViewOnlyBits)
        m_reasonBox->setEnabled(false);
    else
        RefreshDayView();
    if (m_reasonsExist) {
        // A global entry needs a reason to enter, so both ways to the command stay disabled when
        // there is none.
        m_spdGlobal->setEnabled(true);
        if (QAction *global = MenuItem(QStringLiteral("mnuEditGlobal")))
            global->setEnabled(true);
    }
    ReleaseStartupSplash();
    QGuiApplication::restoreOverrideCursor();

    switch (DecideStartupHelp()) {
    case TStartupHelp::QuickStart:
        ShowHelpContext(10);
        break;
    case TStartupHelp::TipOfDay:
        ShowTipOfDay(this, TipsFile);
        break;
    case TStartupHelp::None:
        break;
    }

    // Ends the disabled state that FormActivate set. From here on the user can work with the
    // window.
    setEnabled(true);
    // Known only since LoadPrinterSettings ran above. The printer setup command is disabled as
    // well, as it would have nothing to set up.
    if (NoPrinter) {
        AppMessageDlg(QStringLiteral("Printer not detected"),
                      QStringLiteral("No printer has been detected on this computer, so all printing functions have "
                                     "been disabled.  You may still preview reports but you may not print them."),
                      mtInformation, mbOK);
        if (QAction *setup = MenuItem(QStringLiteral("mnuFileSetup")))
            setup->setEnabled(false);
    }
    // The message gave the activation back to this window; the Quick Start the new user has to read comes
    // in front again.
    if (THelpWindow *help = THelpWindow::Current()) {
        help->raise();
        help->activateWindow();
    }
    // Placed after setEnabled, because a disabled window's controls do not take the focus.
    m_calendar->setFocus();
    m_firstTime = false;
}

// --- Rights, tool bar, employee box, placement ---------------------------------------------------------

bool TfrmMain::RightsAllow(const QObject *control)
{
    // One shared bit is enough: a tag of 6 is allowed with rights of 4, since 6 & 4 = 4, and not
    // with rights of 1, since 6 & 1 = 0. A tag of 0 or less is open to everyone.
    const int tag = ActionTag(control);
    return tag <= 0 || (tag & UserRights) != 0;
}

void TfrmMain::ApplyMenuRights()
{
    // Only what carries a rights mask follows the word, both ways: a right given back shows its commands
    // again as a right taken hides them.
    const auto follow = [](auto *control) {
        if (ActionTag(control) > 0)
            control->setVisible(RightsAllow(control));
    };
    for (QMenu *menu : m_menus)
        for (QAction *action : menu->actions())
            follow(action);
    QAction *report = m_reportMenu->menuAction();
    // The whole menu follows its own mask. A user with none of those bits loses also the items
    // inside that have a tag of 0, such as mnuReportGlance.
    report->setVisible((ActionTag(report) & UserRights) != 0);
    for (QToolButton *button : m_toolButtons)
        follow(button);
}

void TfrmMain::ApplyToolBarPreference()
{
    // Holds back painting until every button has its new size, text and glyph, so the bar changes
    // in one step.
    setUpdatesEnabled(false);
    // Brings a stored number outside the table back into it: -1 becomes 0 and 7 becomes 3.
    const int style = qBound(0, ToolBarStyle, 3);
    const ToolBarSize &size = ToolBarSizes[style];
    const QString library = GlyphLibraryName();
    // The captions' mnemonics differ from the menu bar's (Alt+H opens the Help menu, Alt+P the Help button).
    static const QStringList captions = {QStringLiteral("&List"), QStringLiteral("E&mp"),   QStringLiteral("&Global"),
                                         QStringLiteral("Gl&ance"), QStringLiteral("&Dates"), QStringLiteral("Hel&p")};
    for (int i = 0; i < m_toolButtons.size(); ++i) {
        QToolButton *button = m_toolButtons[i];
        button->setAutoRaise(!ButtonBorders);
        button->setFixedSize(ScaleByDPI(size.buttonWidth), ScaleByDPI(size.buttonHeight));
        const bool withCaption = style == 1 || style == 3;
        // The caption is taken by position. For an index beyond the list value() returns an empty
        // text, where operator[] would be out of range.
        button->setText(withCaption ? captions.value(i) : QString());
        button->setToolButtonStyle(withCaption ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        if (style <= 1)
            LoadGlyph16(button, library);
        else
            LoadGlyph24(button, library);
    }
    // The as-of button shows the small calendar picture in every style.
    QToolButton datesProbe;
    // LoadGlyph16 is given just a button and the library, so a temporary button with the name
    // spdDate is used to obtain that picture. If loading fails, the as-of button keeps the icon it
    // had.
    datesProbe.setObjectName(QStringLiteral("spdDate"));
    if (LoadGlyph16(&datesProbe, library)) {
        m_spdAsOfDate->setIcon(datesProbe.icon());
        m_spdAsOfDate->setIconSize(datesProbe.iconSize());
    }
    m_toolBack->setFixedHeight(ScaleByDPI(size.barHeight));
    // A new bar height changes the space left for the calendar panel below it.
    ArrangeCalendar();
    setUpdatesEnabled(true);
}

void TfrmMain::FillEmployeeBox()
{
    m_empBox->clear();
    // The widest right decides: all employees, then those of the user's department, and last the
    // user's own record. A user with none of these and an employee ID of 0 gets an empty box.
    if (UserRights & urAllEmployeesView) {
        FillEmployeeList(*m_empBox, EmpDisplayMode, false, 0, true);
        // Nothing is chosen until the user picks an employee: a name shown without its calendar would mislead.
        m_empBox->setCurrentIndex(-1);
    } else if (UserRights & urDeptEmployeesView) {
        FillDeptEmployees(*m_empBox, EmpDisplayMode, CurrentDeptID);
        m_empBox->setCurrentIndex(-1);
    } else if (CurrentEmpID != 0) {
        TEmployeeRecClass employee;
        employee.EmpID = CurrentEmpID;
        try {
            employee.Load();
            m_empBox->AddItem(EmpSortName(employee.LastName(), employee.FirstName()), employee.EmpID);
            m_empBox->setCurrentIndex(0);
            // Selecting by code does not send activated, so the handler is called directly to
            // bring up the only employee there is.
            cboEmpBoxClick();
        } catch (const ERecNotFoundError &) {
            // The user's employee was deleted: the box stays empty.
        }
    }
    // Taken from the box itself, so it also covers the case where the user's own record could not
    // be found.
    m_employeesExist = m_empBox->count() > 0;
}

void TfrmMain::DesignedPlacement()
{
    // The state flags are cleared first, so that the size and position below apply to a normal
    // window.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // Used only if the system reports no primary screen.
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // On a small screen the first size shrinks to the screen, never below the minimum.
    const QSize size(std::max(std::min(ScaleByDPI(DesignWidth), area.width()), minimumWidth()),
                     std::max(std::min(ScaleByDPI(DesignHeight), area.height()), minimumHeight()));
    resize(size);
    // Centres the window in the area: 1000 wide in an area of 1920 starting at 0 gives a left edge
    // of (1920 - 1000) / 2 = 460.
    move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

void TfrmMain::RestoreWindowState()
{
    const QString value = GlobalPreferenceList().GetValue(QStringLiteral("StartupState")).trimmed();
    if (value == QLatin1String("0")) {
        // The normal size is set before maximizing, so the window has a sensible size to return to
        // when the user restores it.
        DesignedPlacement();
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // The order is top, left, width, height, the one WindowStateText writes: "40,100,900,700" puts
    // the top at 40 and the left at 100. An empty or shorter text fails the count of four.
    const QStringList parts = value.split(QLatin1Char(','));
    bool valid = parts.size() == 4;
    int numbers[4] = {0, 0, 0, 0};
    // Each conversion sets valid, which is also the loop's condition, so the first bad number ends
    // the loop.
    for (int i = 0; valid && i < 4; ++i)
        numbers[i] = parts[i].trimmed().toInt(&valid);
    const int top = numbers[0], left = numbers[1], width = numbers[2], height = numbers[3];
    if (valid)
        valid = width > 0 && height > 0 && width <= 32767 && height <= 32767;
    // A placement on no screen (one since unplugged) could never be reached again.
    if (valid && !QGuiApplication::screens().isEmpty()) {
        const QRect wanted(left, top, width, height);
        bool onScreen = false;
        // Touching one screen's available area is enough; the window need not lie fully inside it.
        for (QScreen *screen : QGuiApplication::screens())
            onScreen = onScreen || screen->availableGeometry().intersects(wanted);
        valid = onScreen;
    }
    if (!valid) {
        DesignedPlacement();
        return;
    }
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    // A saved size below today's minimum is raised to it, as can happen after a change of DPI.
    setGeometry(left, top, std::max(width, minimumWidth()), std::max(height, minimumHeight()));
}

QString TfrmMain::WindowStateText() const
{
    if (isMaximized())
        return QStringLiteral("0");
    // geometry leaves out the window frame, and so does setGeometry in RestoreWindowState. Mixing
    // in a frame position would shift the window a little on every start.
    const QRect r = geometry();
    return QStringLiteral("%1,%2,%3,%4").arg(r.top()).arg(r.left()).arg(r.width()).arg(r.height());
}

void TfrmMain::done(int result)
{
    // The base class decides whether the dialog really closes; whether it is still visible
    // afterwards tells the outcome.
    TForm::done(result);
    if (isVisible())
        return; // the close was refused
    // Other open windows are closed together with the main window, so none is left on the screen
    // without it.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible())
            window->close();
}

int RunMainWindow(TfrmMain &window)
{
    // Queued, so quit runs from the event loop after done has finished closing the other windows.
    // It also covers a window that closes before exec starts, when a direct call of quit would
    // have no effect.
    QObject::connect(&window, &QDialog::finished, QCoreApplication::instance(), &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    return QApplication::exec();
}

void TfrmMain::RestoreFromInstanceMessage()
{
    // Removes just the minimized flag, so a window that was maximized before comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// --- The calendar, balances panel and day list fill these in --------------------------------------------

void TfrmMain::FillReasonBox()
{
    // With sorting on, setting an item could move its row while the loop is still filling it, and
    // the later columns would land in another reason's row.
    m_balances->setSortingEnabled(false);
    FillReasonCombo(m_reasonBox, false, true, 0);
    // One row a reason: without reasons the grid is empty, with no blank row to highlight.
    m_balances->setRowCount(m_reasonBox->count());
    for (int i = 0; i < m_reasonBox->count(); ++i) {
        m_balances->setItem(i, 0, new TNameCell(m_reasonBox->itemText(i)));
        for (int c = 1; c <= 4; ++c)
            m_balances->setItem(i, c, new QTableWidgetItem);
        // The ID from the box is stored in the row itself, because after sorting row r no longer
        // matches entry r of the box.
        m_balances->setItem(i, 5, new QTableWidgetItem(QString::number(m_reasonBox->GetItemData(i))));
    }
    FitBalanceColumns();
    // Sorting waits until the rows are complete, and only then is the first row made current.
    SortBalances();
    if (m_reasonBox->count() > 0) {
        m_reasonBox->setCurrentIndex(0);
        m_balances->setCurrentCell(0, 0);
    }
    m_reasonsExist = m_reasonBox->count() > 0;
}

void TfrmMain::FitBalanceColumns()
{
    // The last visible column takes what the others leave of the visible width (the viewport already
    // leaves out a shown vertical scroll bar), but never less than its heading and a figure need: past that
    // the grid scrolls sideways. Run again on every resize of the grid, so narrowing the window never
    // leaves the column beyond the visible part.
    const int visible = m_balances->viewport()->width();
    // With the designed widths at normal scale and no visible width yet, this gives 355 - 135 - 41
    // - 51 - 65 = 63 for the last column.
    int rest = visible > 0 ? visible : ScaleByDPI(355);
    for (int c = 0; c < 4; ++c)
        rest -= m_balances->columnWidth(c);
    const int least = std::max(m_balances->horizontalHeader()->sectionSizeHint(4),
                               m_balances->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00")) + ScaleByDPI(6));
    m_balances->setColumnWidth(4, std::max(rest, least));
}

bool TfrmMain::event(QEvent *event)
{
    // Hints of the tool buttons, scroll buttons, reason box and menu items (the menu bar passes them up)
    // arrive here; an empty one, on leaving a control, clears the line.
    if (event->type() == QEvent::StatusTip && m_statusBar) {
        // With automatic hints off the event still counts as handled, so the line keeps the text
        // it shows.
        if (!m_autoHints)
            return true;
        m_statusBar->showMessage(static_cast<QStatusTipEvent *>(event)->tip());
        return true;
    }
    return TForm::event(event);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The event is passed on afterwards, since the viewport still has to process its own resize.
    if (m_balances && watched == m_balances->viewport() && event->type() == QEvent::Resize)
        FitBalanceColumns();
    return TForm::eventFilter(watched, event);
}

void TfrmMain::SortBalances()
{
    const Qt::SortOrder order = m_balancesAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // Sorting moves whole rows, so the figures and the hidden ID stay with their reason.
    m_balances->sortItems(0, order);
    m_balances->horizontalHeader()->setSortIndicator(0, order);
    // Image 1 of the list stands for ascending order and image 0 for descending.
    if (QTableWidgetItem *reason = m_balances->horizontalHeaderItem(0))
        reason->setIcon(QIcon(m_sortImages->Image(m_balancesAscending ? 1 : 0)));
}

void TfrmMain::ClearBalances()
{
    // setItem deletes the item it replaces. Columns 0 and 5 are left alone, so the rows keep their
    // reasons and can be filled again.
    for (int r = 0; r < m_balances->rowCount(); ++r)
        for (int c = 1; c <= 4; ++c)
            m_balances->setItem(r, c, new QTableWidgetItem);
}

TDate TfrmMain::AsOfDate() const
{
    // The line is only ever written by SetAsOfDate; a date format changed since cannot be read back.
    try {
        // The label's text is the stored value here, read back in the user's date format. A result
        // of 0 makes RefreshBalances stop without touching the figures.
        return ParseUserDate(m_lblAsOfDate->text());
    } catch (const EConvertError &) {
        return 0;
    }
}

void TfrmMain::SetAsOfDate(TDate date)
{
    // A date of 0 leaves the line blank.
    m_lblAsOfDate->setText(date != 0 ? FormatDate(date, DateDisplayFormat) : QString());
}

void TfrmMain::RefreshBalances()
{
    // Without reasons or a chosen employee there is nothing to compute. These early returns leave
    // the table as it is; they do not clear it.
    if (m_reasonBox->count() == 0 || !m_employee || m_employee->EmpID <= 0)
        return;
    const TDate asOf = AsOfDate();
    if (asOf == 0)
        return;
    TEmployeeRecClass &employee = *m_employee;
    // An employee without an end date is treated as employed until the end of 2999, so the leave
    // is loaded once for the whole employment before the rows are worked out.
    const TDate empEnd = employee.EndDate() != 0 ? employee.EndDate() : EncodeDate(2999, 12, 31);
    if (!LoadLeaveOrWarn(employee.EmpID, employee.StartDate(), empEnd))
        return;

    // Each figure is shown as "#0.00"; the Balance is taken from the two figures as shown, so the three
    // always agree to the cent.
    const auto amountItem = [](double value) {
        // With 12.346 available and 4.344 scheduled the table shows 12.35 and 4.34, and the
        // Balance is 8.01. Taken from the unrounded values it would be 8.002, shown as 8.00, which
        // does not match the two figures beside it.
        const QString text = FormatFloat(QStringLiteral("#0.00"), value);
        auto *item = new QTableWidgetItem(text);
        item->setData(Qt::UserRole, QString(text).replace(DecimalSeparator(), QLatin1Char('.')).toDouble());
        return item;
    };
    for (int r = 0; r < m_balances->rowCount(); ++r) {
        // Rows without an ID are passed over, and their cells keep what they show.
        const QTableWidgetItem *idItem = m_balances->item(r, 5);
        if (!idItem || idItem->text().isEmpty())
            continue;
        const int reasonID = idItem->text().toInt();
        bool hasAvailable = true;
        float available = 0;
        TBenefitYear year;
        float sched = 0;
        try {
            // Two levels of handling. An error of the accrual calculation leaves just Available
            // and Balance empty, and the year and scheduled hours of that reason are still shown.
            // An engine error reaches the outer handler and ends the whole refresh.
            try {
                available = employee.CalcAccrual(reasonID, false, asOf);
            } catch (const EAccrualExpiredError &error) {
                hasAvailable = false;
                // Of the accrual errors this one alone is reported to the user; the three below
                // simply leave the cells empty.
                AppMessageDlg(QStringLiteral("Accrual calculation error"), error.Message(), mtWarning, mbOK);
            } catch (const ENotEligibleError &) {
                hasAvailable = false;
            } catch (const ENoReasonRecError &) {
                hasAvailable = false;
            } catch (const ENoAccrualRecError &) {
                hasAvailable = false;
            }
            year = employee.BenefitYear(reasonID, asOf);
            // A benefit year that ends before it starts has no days to count, so the hours are 0.
            sched = year.Start <= year.End ? employee.GetHoursTaken(reasonID, year.Start, year.End) : 0.0f;
        } catch (const db::EngineError &error) {
            // No figure is shown that misses some of the leave.
            ClearBalances();
            WarnAccrualDataError(employee.EmpID, error.Message());
            return;
        }

        m_balances->setItem(r, 1, new QTableWidgetItem(YearBasisName(year.Basis)));
        QTableWidgetItem *schedItem = amountItem(sched);
        m_balances->setItem(r, 2, schedItem);
        if (hasAvailable) {
            QTableWidgetItem *availableItem = amountItem(available);
            m_balances->setItem(r, 3, availableItem);
            // Uses the rounded numbers stored by amountItem, not available and sched themselves.
            m_balances->setItem(r, 4, amountItem(availableItem->data(Qt::UserRole).toDouble()
                                                 - schedItem->data(Qt::UserRole).toDouble()));
        } else {
            // Fresh empty items remove figures left from an earlier employee or date.
            m_balances->setItem(r, 3, new QTableWidgetItem);
            m_balances->setItem(r, 4, new QTableWidgetItem);
        }
    }
}

void TfrmMain::hdrBalancesSectionClick(int section)
{
    if (section != 0) {
        // Only the reason names sort; keep the indicator on them.
        m_balances->horizontalHeader()->setSortIndicator(0, m_balancesAscending ? Qt::AscendingOrder
                                                                                : Qt::DescendingOrder);
        return;
    }
    // Each click on the reason heading reverses the order. The first row is then made current, as
    // the earlier one may have moved anywhere in the table.
    m_balancesAscending = !m_balancesAscending;
    SortBalances();
    m_balances->setCurrentCell(0, 0);
}

void TfrmMain::hdrBalancesSectionResize(int section, int, int)
{
    // FitBalanceColumns sets the width of column 4 and so triggers this handler again; leaving out
    // sections from 4 up stops that from repeating.
    if (section < 4)
        FitBalanceColumns();
}

void TfrmMain::SetCurrentDay(TDate date)
{
    // A date of 0 is accepted here and turned into today by RefreshDayView.
    m_currentDay = date;
    RefreshDayView();
}

QString TfrmMain::DayViewCaption() const
{
    return QStringLiteral("Entries for ") + FormatDate(m_currentDay, QStringLiteral("dddd,  mmmm d"));
}

void TfrmMain::RefreshDayView()
{
    // No day has been chosen yet, so the view starts with today. The caption below is built from
    // m_currentDay and relies on this.
    if (m_currentDay == 0)
        m_currentDay = Today();
    m_lblDayViewDate->setText(DayViewCaption());
    // The caption is set for every user, the entries only for one with a viewing right.
    if (UserRights & urViewing)
        FillDayViewList(*m_dayList, m_currentDay);
    else
        m_dayList->clear(); // a list left from another day would show under this day's caption
}

namespace {
// The load and save methods below share this key and the two value names; changing one orphans
// what users have already stored.
const QString BalancesStateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");
const QString BalancesSortName = QStringLiteral("BalancesSort");
const QString BalanceWidthsName = QStringLiteral("BalancesSettings");
} // namespace

void TfrmMain::LoadBalancesSort()
{
    QString text;
    try {
        TAltRegistry registry;
        // If the key cannot be opened the text stays empty and goes through the same parsing as a
        // stored value.
        if (registry.OpenKeyReadOnly(BalancesStateKey))
            text = registry.ReadString(BalancesSortName);
    } catch (const std::exception &) {
        text.clear(); // an unreadable value is treated as none
    }
    const TBalancesSort sort = ParseBalancesSort(text.trimmed());
    // Kept so that SaveBalancesSort can write it back. SortBalances itself always sorts by the
    // reason names and uses just the direction.
    m_balancesSortColumn = sort.Column;
    m_balancesAscending = sort.Ascending;
    SortBalances();
}

void TfrmMain::RestoreBalanceWidths()
{
    QString text;
    try {
        TAltRegistry registry;
        if (registry.OpenKeyReadOnly(BalancesStateKey))
            text = registry.ReadString(BalanceWidthsName);
    } catch (const std::exception &) {
        return; // the designed widths stay
    }
    // Five numbers are asked for, as SaveBalanceWidths writes five. With fewer the list is dropped
    // as a whole, so saved and designed widths are not mixed.
    const QList<int> widths = ParseWidthList(text, 5);
    if (widths.size() < 5)
        return;
    // The first four widths are applied, and FitBalanceColumns works out the fifth: of
    // "135,41,51,65,61" the 61 is not used. A stored 0 is raised to 1, since a column without
    // width could not be seen.
    for (int c = 0; c < 4; ++c)
        m_balances->setColumnWidth(c, std::max(widths[c], 1));
    FitBalanceColumns();
}

void TfrmMain::SaveBalanceWidths()
{
    QStringList widths;
    // The last column is written too, although its width is computed on loading, because
    // RestoreBalanceWidths rejects a list of fewer than five.
    for (int c = 0; c < 5; ++c)
        widths << QString::number(m_balances->columnWidth(c));
    TAltRegistry registry;
    if (registry.OpenKey(BalancesStateKey, true))
        registry.WriteString(BalanceWidthsName, widths.join(QLatin1Char(',')));
}

void TfrmMain::SaveBalancesSort()
{
    // Writes the column as it was loaded together with the present direction, in the text form
    // that ParseBalancesSort reads at the next start.
    TAltRegistry registry;
    if (registry.OpenKey(BalancesStateKey, true))
        registry.WriteString(BalancesSortName, BalancesSortText({m_balancesSortColumn, m_balancesAscending}));
}

// --- Commands --------------------------------------------------------------------------------------------
// The menu and tool commands live in MainCommands.cpp.
