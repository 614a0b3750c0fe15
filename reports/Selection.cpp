/*
 * Runs the dialog in which the user picks items and options for a report and starts it. The
 * constructor builds the controls of all the reports, and SetupForReport, called once before the
 * dialog is shown, stores the key in m_key and shows and places those the report needs. The two
 * radio buttons refill the source list, MoveItems carries items between the lists, and
 * UpdateButtons follows with the enabled states. A report button runs CheckDates, asks for a file
 * name if one is needed, lets FillJob copy the controls into the host's job and executes it.
 */
#include "reports/Selection.h"

#include <algorithm>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/WaitCursor.h"
#include "core/records/UserRights.h"
#include "widgets/PickDate.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/FocusMark.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/help/HelpContext.h"

// A list of the dialog that takes drops from the other list.
class TSelectionList : public TQMListBox {
public:
    using TQMListBox::TQMListBox;
    // Receives the list the drag came from. The handler moves the items, as the list itself does
    // nothing with the dropped data.
    std::function<void(TQMListBox *source)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override { Accept(event); }
    void dragMoveEvent(QDragMoveEvent *event) override { Accept(event); }
    void dropEvent(QDropEvent *event) override
    {
        // The source is null when the drag comes from another program, and the cast gives null for
        // other kinds of widget.
        auto *source = qobject_cast<TQMListBox *>(event->source());
        // OnDrop moves the items itself, so the drop reports that no action was taken and leaves
        // the drag's source nothing to remove.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (OnDrop && source && source != this)
            OnDrop(source);
    }
    void startDrag(Qt::DropActions actions) override
    {
        // Only the list the user works in starts a drag. The drop moves the items itself, so nothing is
        // taken out of this list when the drag ends.
        if (!hasFocus())
            return;
        // The drop is handled inside exec, so the picked items may already be in the other list
        // when it returns.
        if (QDrag *drag = MakeSelectionDrag(this))
            drag->exec(actions, Qt::MoveAction);
    }

private:
    // Any list box of this program is welcome while the mouse moves, this list included; dropEvent
    // then ignores a drop on the list itself, and lstDragDrop one from a foreign list.
    void Accept(QDropEvent *event)
    {
        if (qobject_cast<TQMListBox *>(event->source()))
            event->acceptProposedAction();
        else
            event->ignore();
    }
};

QPixmap SelectionDragCursor(int pickedCount)
{
    // An arrow with one sheet of paper beside it, or a small stack of sheets for several items.
    QPixmap picture(32, 32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The tip of the arrow is the picture's top left corner.
    const QPolygon arrow({{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}});
    painter.setPen(Qt::white);
    painter.setBrush(Qt::black);
    painter.drawPolygon(arrow);
    const int sheets = pickedCount > 1 ? 3 : 1;
    // Drawn from the back to the front, each sheet 3 pixels up and left of the one before, so the
    // nearest covers the others: three sheets start at (19,20), (16,17) and (13,14).
    for (int sheet = sheets - 1; sheet >= 0; --sheet) {
        const QRect paper(13 + 3 * sheet, 14 + 3 * sheet, 10, 12);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(paper);
    }
    return picture;
}

// Gives null when nothing is picked, which the caller has to check before it runs the drag.
QDrag *MakeSelectionDrag(TQMListBox *list)
{
    const QModelIndexList picked = list->selectionModel()->selectedIndexes();
    if (picked.isEmpty())
        return nullptr;
    auto *drag = new QDrag(list);
    drag->setMimeData(list->model()->mimeData(picked));
    const QPixmap cursor = SelectionDragCursor(int(picked.size()));
    // Each drop action has a cursor of its own, so the picture is set for all three and stays the
    // same whichever action is proposed.
    for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        drag->setDragCursor(cursor, action);
    return drag;
}

namespace {

// Designed top of the button row and the dialog's width (pixels at 96 dpi).
constexpr int ButtonRowTop = 325;
constexpr int DialogWidth = 434;

// What the window shows for one report key: its title and its help topic.
struct TSelectionLook {
    const char *key;
    const char *caption;
    int help;
};
// A key that is not in this table opens no dialog. "PolicyDetail" has no branch of its own in
// SetupForReport and gets the layout of the last one.
const TSelectionLook Looks[] = {
    {"Daysaway", "Daysaway Taken Selection", 2110},
    {"Calendar", "Month Calendar Selection", 2120},
    {"Balances", "Daysaway Balances Report Selection", 2130},
    {"Department", "Department Information Selection", 2140},
    {"EmpInfo", "Employee Information Selection", 2150},
    {"PolicyDetail", "Benefit Policy Information Selection", 2160},
};

// Turns designed pixels into screen pixels. Positions and sizes read back from a widget are
// already scaled and must not pass through here again, so layout code adds S(gap) to them.
int S(int value)
{
    return ScaleByDPI(value);
}

// The place counts from the widget's parent, so controls in a panel are given relative to that
// panel.
void Place(QWidget *w, int x, int y, int width, int height)
{
    w->setGeometry(S(x), S(y), S(width), S(height));
}

// Moves a control by designed pixels.
void Shift(QWidget *w, int dx, int dy)
{
    w->move(w->x() + S(dx), w->y() + S(dy));
}

template <class T> T *Named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The controls that show a caption of their own: labels, check boxes and radio buttons.
bool ShowsCaption(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w);
}

// Tells whether two siblings share some height. As bottom() is the last row inside a widget and
// the comparison is strict, one common row does not count: for a widget at y 10 and 20 high, whose
// bottom is 29, a sibling at y 28 is beside it and one at 29 is not.
bool SideBySide(const QWidget *a, const QWidget *b)
{
    return a->y() < b->geometry().bottom() && b->y() < a->geometry().bottom();
}

// Widens `w` by `by` pixels; the controls beside it on its right move along, so that nothing it
// overlapped before covers it now.
void Widen(QWidget *w, int by)
{
    // Taken before the resize, because the siblings to move are found by where the old edge was.
    const int oldRight = w->geometry().right();
    w->resize(w->width() + by, w->height());
    const QWidget *parent = w->parentWidget();
    if (!parent)
        return;
    // A sibling may overlap the old edge slightly and still count as being on the right: with the
    // edge at 97, those from x 96 on move and one at 95 stays. Hidden siblings move as well, so
    // their places remain right for when they are shown.
    for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (sibling != w && sibling->x() > oldRight - 2 && SideBySide(w, sibling))
            sibling->move(sibling->x() + by, sibling->y());
}

// Gives every caption in `parent` the room its text needs, first inside the panels and boxes (which then
// grow around what they hold), then on `parent` itself. Only ever widens.
void FitCaptions(QWidget *parent, int margin)
{
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (ShowsCaption(child)) {
            // sizeHint is the width the caption needs in the present font; a control with room to
            // spare is left alone.
            const int missing = child->sizeHint().width() - child->width();
            if (missing > 0)
                Widen(child, missing);
        } else if (qobject_cast<QGroupBox *>(child) || child->metaObject() == &QWidget::staticMetaObject) {
            // The inner controls come first, so that the panel is measured after they have grown.
            // The test before this takes group boxes and plain QWidget panels such as pnlDates,
            // but no other subclasses, whose inner widgets must not be moved.
            FitCaptions(child, margin);
            int right = 0;
            for (const QWidget *inner : child->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                right = qMax(right, inner->geometry().right() + 1);
            // `right` is the first free column after the widest control: with 200, a margin of 4
            // and a panel 192 wide, the panel grows by 12. An empty panel has `right` 0 and keeps
            // its size.
            const int missing = right + margin - child->width();
            if (missing > 0 && right > 0)
                Widen(child, missing);
        }
    }
}

// Moves a panel's controls down into the style's room for them, below the panel's title and frame line,
// as far as the room under them allows: their places were drawn for a frame whose line runs through the
// middle of the title, and a caption at the top would be crossed by the line.
void LowerIntoContents(QGroupBox *panel)
{
    const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    if (children.isEmpty())
        return;
    // Top and bottom of all the controls together, since they are moved as one block and keep
    // their distances.
    int top = children.first()->y();
    int bottom = children.first()->geometry().bottom();
    for (const QWidget *child : children) {
        top = qMin(top, child->y());
        bottom = qMax(bottom, child->geometry().bottom());
    }
    const QRect contents = panel->contentsRect();
    // The smaller of the way down that is needed and the room that is left. With contents from 20
    // to 62 and controls from 14 to 58, 6 are needed but 4 are free, so the block moves by 4. Zero
    // or less moves nothing.
    const int by = qMin(contents.top() - top, contents.bottom() - bottom);
    if (by > 0)
        for (QWidget *child : children)
            child->move(child->x(), child->y() + by);
}

// The first picked line of a list, or -1.
int FirstPicked(const TQMListBox *list)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

} // namespace

// Finds the title and help topic for a key, with upper and lower case taken as different. For an
// unknown key it returns false and leaves both output values untouched.
bool ReportSelectionLook(const QString &reportKey, QString &caption, int &helpContext)
{
    for (const TSelectionLook &look : Looks)
        if (reportKey == QLatin1String(look.key)) {
            caption = QString::fromLatin1(look.caption);
            helpContext = look.help;
            return true;
        }
    return false;
}

// Shows the dialog modally over `owner`, which must not be null. No result is read afterwards,
// because the dialog starts its reports itself while it is open.
void ShowReportSelection(TForm *owner, const QString &reportKey)
{
    QString caption;
    int help = 0;
    if (!ReportSelectionLook(reportKey, caption, help))
        return;
    TfrmSelection dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.SetHelpContext(help);
    dialog.SetupForReport(reportKey);
    owner->ExecModal(&dialog);
}

// The order of the build steps matters beyond the Tab key: BuildLooseOptions hides controls made
// by the steps before it, BuildButtonRow sets up the date boxes, and ConnectControls needs every
// sender to exist.
TfrmSelection::TfrmSelection(QWidget *owner) : TForm(owner)
{
    setObjectName(QStringLiteral("frmSelection"));
    setWindowTitle(QStringLiteral("Choices Dialog"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    // Made in the order the Tab key follows.
    BuildLists();
    BuildSelectFrom();
    BuildReportTypeAndDates();
    BuildPrintGroups();
    BuildLooseOptions();
    BuildButtonRow();
    ConnectControls();

    FinishCreate();
}

// The source and destination lists and the buttons that move items between them.
void TfrmSelection::BuildLists()
{
    lblSource = Named(new QLabel(QStringLiteral("Source List:"), this), "lblSource");
    Place(lblSource, 11, 12, 185, 16);
    lblDestination = Named(new QLabel(QStringLiteral("Destination List:"), this), "lblDestination");
    Place(lblDestination, 235, 12, 185, 16);
    auto makeList = [this](const char *name, int x) {
        auto *list = Named(new TSelectionList(this), name);
        Place(list, x, 30, 185, 160);
        // Both lists sort themselves, so an item moved back and forth returns to its place by
        // text, and neither MoveItems nor a drop has to care about the position.
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setDragEnabled(true);
        list->setAcceptDrops(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // Captures the list as the target of the drop, while the source comes from the event.
        list->OnDrop = [this, list](TQMListBox *source) { lstDragDrop(list, source); };
        return list;
    };
    lstSource = makeList("lstSource", 11);
    lstDestination = makeList("lstDestination", 235);
    auto makeMover = [this](const char *name, const char *text, int y) {
        auto *button = Named(new TFocusMarkButton(QString::fromLatin1(text), this), name);
        Place(button, 201, y, 29, 25);
        return button;
    };
    IncludeBtn = makeMover("IncludeBtn", ">", 42);
    IncAllBtn = makeMover("IncAllBtn", ">>", 74);
    ExcludeBtn = makeMover("ExcludeBtn", "<", 106);
    ExAllBtn = makeMover("ExAllBtn", "<<", 138);
    // The destination list starts empty, so there is nothing to take back; UpdateButtons switches
    // these on later.
    ExcludeBtn->setEnabled(false);
    ExAllBtn->setEnabled(false);
}

// The options frame, what the lists are filled from, and a new page per item.
void TfrmSelection::BuildSelectFrom()
{
    bvlOptions = Named(new QFrame(this), "bvlOptions");
    bvlOptions->setFrameShape(QFrame::StyledPanel);
    Place(bvlOptions, 11, 200, 411, 113);
    // The frame is a sibling of the options drawn inside it, not their parent, so it has to lie
    // behind them. For the same reason the layout code leaves it out when it measures the other
    // controls.
    bvlOptions->lower();

    pnlSelectFrom = Named(new QGroupBox(QStringLiteral(" Select from "), this), "pnlSelectFrom");
    Place(pnlSelectFrom, 19, 206, 190, 66);
    btnEmps = Named(new QRadioButton(QStringLiteral("Employees"), pnlSelectFrom), "btnEmps");
    Place(btnEmps, 8, 18, 90, 17);
    btnEmps->setChecked(true);
    btnDepts = Named(new QRadioButton(QStringLiteral("Departments"), pnlSelectFrom), "btnDepts");
    Place(btnDepts, 8, 40, 90, 17);
    lblSelectFrom = Named(new QLabel(QStringLiteral("Select From"), pnlSelectFrom), "lblSelectFrom");
    Place(lblSelectFrom, 104, 14, 78, 14);
    cboEmpType = Named(new QComboBox(pnlSelectFrom), "cboEmpType");
    // btnEmpsClick compares these texts to get its filter number, so a changed wording has to be
    // changed there too.
    cboEmpType->addItems({QStringLiteral("Current"), QStringLiteral("All"), QStringLiteral("Former")});
    Place(cboEmpType, 104, 32, 78, 21);
    chkNewPage = Named(new QCheckBox(QStringLiteral("New page for each Employee"), this), "chkNewPage");
    Place(chkNewPage, 19, 282, 200, 17);
    chkNewPage->setChecked(true);
}

// Detail or summary with the balances, the period's dates and the as-of date.
void TfrmSelection::BuildReportTypeAndDates()
{
    pnlReportType = Named(new QGroupBox(QStringLiteral(" Report Type "), this), "pnlReportType");
    // Several panels are first placed at this same spot. BuildLooseOptions hides them, and
    // SetupForReport shows the ones its report uses and moves them where needed.
    Place(pnlReportType, 222, 206, 192, 66);
    btnDetail = Named(new QRadioButton(QStringLiteral("Detail"), pnlReportType), "btnDetail");
    Place(btnDetail, 8, 18, 70, 17);
    btnDetail->setChecked(true);
    btnSummary = Named(new QRadioButton(QStringLiteral("Summary"), pnlReportType), "btnSummary");
    Place(btnSummary, 8, 40, 70, 17);
    chkBalances = Named(new QCheckBox(QStringLiteral("Include Balances"), pnlReportType), "chkBalances");
    Place(chkBalances, 84, 18, 104, 17);

    pnlDates = Named(new QWidget(this), "pnlDates");
    Place(pnlDates, 222, 250, 192, 52);
    // Makes one row of caption, date box and calendar button, and returns the box; the button goes
    // out through `spd`. For the row at x 0, y 28 the caption is at (0,31), the box at (72,28) and
    // the button at (160,28), in designed pixels. Both rows of a panel have to use the same x to
    // stay aligned.
    auto makeDate = [this](QWidget *parent, const char *caption, const char *box, const char *button, int x, int y,
                           QToolButton *&spd) {
        auto *label = new QLabel(QString::fromLatin1(caption), parent);
        Place(label, x, y + 3, 70, 16);
        auto *edit = Named(new TDateEdit(parent), box);
        Place(edit, x + 72, y, 85, 21);
        spd = Named(new QToolButton(parent), button);
        spd->setText(QStringLiteral("..."));
        spd->setToolTip(QStringLiteral("Show Calendar"));
        Place(spd, x + 160, y, 21, 21);
        connect(spd, &QToolButton::clicked, this, [this, edit] { spdDateClick(edit); });
        return edit;
    };
    txtStartDate = makeDate(pnlDates, "Beginning on", "txtStartDate", "spdStartDate", 0, 2, spdStartDate);
    txtEndDate = makeDate(pnlDates, "Ending on", "txtEndDate", "spdEndDate", 0, 28, spdEndDate);

    pnlAsOfDate = Named(new QGroupBox(QStringLiteral(" Report Totals "), this), "pnlAsOfDate");
    Place(pnlAsOfDate, 222, 206, 192, 46);
    txtAsOfDate = makeDate(pnlAsOfDate, "As of", "txtAsOfDate", "spdAsOfDate", 8, 18, spdAsOfDate);
}

// What the information and policy reports print, the reason, and how the calendar prints.
void TfrmSelection::BuildPrintGroups()
{
    pnlEmpInfo = Named(new QGroupBox(QStringLiteral(" Print "), this), "pnlEmpInfo");
    Place(pnlEmpInfo, 222, 206, 192, 100);
    const auto check = [](QWidget *parent, const char *name, const char *text, int y) {
        auto *box = Named(new QCheckBox(QString::fromLatin1(text), parent), name);
        Place(box, 8, y, 176, 17);
        return box;
    };
    chkEmpInfo = check(pnlEmpInfo, "chkEmpInfo", "Employee Information", 18);
    chkEmpInfo->setChecked(true);
    chkComments = check(pnlEmpInfo, "chkComments", "Comments", 38);
    chkEmpAccruals = check(pnlEmpInfo, "chkEmpAccruals", "Benefit Accrual Starts", 58);
    chkPolicies = check(pnlEmpInfo, "chkPolicies", "Benefit Policies", 78);
    pnlPolicy = Named(new QGroupBox(QStringLiteral(" Print "), this), "pnlPolicy");
    Place(pnlPolicy, 222, 206, 192, 60);
    chkDetails = check(pnlPolicy, "chkDetails", "Policy Details", 18);
    chkDetails->setChecked(true);
    chkAssignedEmps = check(pnlPolicy, "chkAssignedEmps", "Employees Assigned", 38);

    cboReasons = Named(new TQMComboBox(this), "cboReasons");
    Place(cboReasons, 70, 306, 150, 21);
    lblReason = Named(new QLabel(QStringLiteral("Reason"), this), "lblReason");
    Place(lblReason, 19, 309, 48, 16);

    // Two radio buttons a group, each as high as those of "Select from".
    grpGlobals = Named(new QGroupBox(QStringLiteral(" Print Global Daysaway entries "), this), "grpGlobals");
    Place(grpGlobals, 222, 206, 192, 62);
    btnOncePerDay = Named(new QRadioButton(QStringLiteral("Once per day"), grpGlobals), "btnOncePerDay");
    Place(btnOncePerDay, 8, 18, 176, 17);
    btnOncePerDay->setChecked(true);
    btnEachEmp = Named(new QRadioButton(QStringLiteral("Once for each employee"), grpGlobals), "btnEachEmp");
    Place(btnEachEmp, 8, 38, 176, 17);
    grpWeekDays = Named(new QGroupBox(QStringLiteral(" Print days with "), this), "grpWeekDays");
    Place(grpWeekDays, 222, 206, 192, 62);
    btnEven = Named(new QRadioButton(QStringLiteral("Even Widths"), grpWeekDays), "btnEven");
    Place(btnEven, 8, 18, 176, 17);
    btnEven->setChecked(true);
    btnWeekend = Named(new QRadioButton(QStringLiteral("Small Weekends"), grpWeekDays), "btnWeekend");
    Place(btnWeekend, 8, 38, 176, 17);
}

// The single options under the frame and the department report's employees; each key shows its own.
void TfrmSelection::BuildLooseOptions()
{
    // All of these start at one and the same place, hidden; the branch of SetupForReport that
    // shows one also gives it its position.
    const auto loose = [this](const char *name, const char *text) {
        auto *box = Named(new QCheckBox(QString::fromLatin1(text), this), name);
        Place(box, 19, 300, 190, 17);
        return box;
    };
    chkReasonColors = loose("chkReasonColors", "Use Reason Display Colors");
    chkIncludeAll = loose("chkIncludeAll", "Include All");
    chkIncludeDeptName = loose("chkIncludeDeptName", "Include Department Names");
    // Has a meaning only for calendars by department that share pages, so btnDeptsClick and
    // chkNewPageClick decide when it can be used.
    chkIncludeDeptName->setEnabled(false);
    chkTotals = loose("chkTotals", "Include Balance Totals");
    chkNewMonth = loose("chkNewMonth", "New page for each Month");
    chkDeptEmp = loose("chkDeptEmp", "Include Employees with each Department");
    lblDeptEmps = Named(new QLabel(QStringLiteral("Employees Included"), this), "lblDeptEmps");
    Place(lblDeptEmps, 222, 210, 100, 16);
    cboDeptEmps = Named(new QComboBox(this), "cboDeptEmps");
    // FillJob compares these texts to set the employee filter of the department report.
    cboDeptEmps->addItems({QStringLiteral("Current"), QStringLiteral("All"), QStringLiteral("Former")});
    Place(cboDeptEmps, 326, 207, 88, 21);

    for (QWidget *w : std::initializer_list<QWidget *>{pnlReportType, pnlDates, pnlAsOfDate, pnlEmpInfo, pnlPolicy, cboReasons,
                                                       lblReason, grpGlobals, grpWeekDays, chkReasonColors, chkIncludeAll,
                                                       chkIncludeDeptName, chkTotals, chkNewMonth, lblDeptEmps, cboDeptEmps,
                                                       chkDeptEmp})
        w->hide();
}

// The report and window buttons, and the window's size from them.
void TfrmSelection::BuildButtonRow()
{
    const auto command = [this](const char *name, const char *text, int x) {
        auto *button = Named(new TFocusMarkButton(QString::fromLatin1(text), this), name);
        Place(button, x, ButtonRowTop, 75, 25);
        return button;
    };
    cmdSaveAs = command("cmdSaveAs", "Save As", 11);
    cmdPreview = command("cmdPreview", "Preview", 95);
    cmdPrint = command("cmdPrint", "Print", 179);
    cmdClose = command("cmdClose", "&Close", 263);
    cmdHelp = command("cmdHelp", "Help", 347);
    // There is nothing to report on until an item is in the destination list, which UpdateButtons
    // checks after each move.
    for (QPushButton *button : {cmdSaveAs, cmdPreview, cmdPrint})
        button->setEnabled(false);
    // The window ends a fixed distance below the button row, the same rule SetupForReport uses
    // after moving that row.
    setFixedSize(S(DialogWidth), cmdPrint->y() + S(33));

    for (TDateEdit *box : {txtStartDate, txtEndDate, txtAsOfDate}) {
        box->SetNoCheckTargets({cmdClose, cmdHelp});
        // Errors the box finds by itself end in the same message as those found by txtDateExit,
        // with the focus back in the box.
        box->OnValidateError = [this](TDateEdit *edit, const QString &message) {
            Refuse(QStringLiteral("Invalid date format"), message, edit);
        };
    }
}

// The controls' signals to their handlers.
void TfrmSelection::ConnectControls()
{
    connect(IncludeBtn, &QPushButton::clicked, this, &TfrmSelection::IncludeBtnClick);
    connect(IncAllBtn, &QPushButton::clicked, this, &TfrmSelection::IncAllBtnClick);
    connect(ExcludeBtn, &QPushButton::clicked, this, &TfrmSelection::ExcludeBtnClick);
    connect(ExAllBtn, &QPushButton::clicked, this, &TfrmSelection::ExcAllBtnClick);
    // A double click has selected its line by then, so it does the same as the button and moves
    // the whole selection.
    connect(lstSource, &QListWidget::itemDoubleClicked, this, [this] { IncludeBtnClick(); });
    connect(lstDestination, &QListWidget::itemDoubleClicked, this, [this] { ExcludeBtnClick(); });
    // `clicked` comes from the user and not from setChecked, so code that checks one of these
    // buttons has to call the handler itself, as SetupForReport does.
    connect(btnEmps, &QRadioButton::clicked, this, &TfrmSelection::btnEmpsClick);
    // `activated` is likewise sent for a user's choice only, so btnDeptsClick can blank this box
    // without the employees being filled in again.
    connect(cboEmpType, &QComboBox::activated, this, [this] { btnEmpsClick(); });
    connect(btnDepts, &QRadioButton::clicked, this, &TfrmSelection::btnDeptsClick);
    connect(chkNewPage, &QCheckBox::clicked, this, &TfrmSelection::chkNewPageClick);
    connect(chkIncludeAll, &QCheckBox::clicked, this, &TfrmSelection::chkIncludeAllClick);
    connect(cmdSaveAs, &QPushButton::clicked, this, [this] { cmdReportClick(TReportDestination::File); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdReportClick(TReportDestination::Preview); });
    connect(cmdPrint, &QPushButton::clicked, this, [this] { cmdReportClick(TReportDestination::Printer); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmdHelp, &QPushButton::clicked, this, &TfrmSelection::cmdHelpClick);
}

TfrmSelection::~TfrmSelection()
{
    RunFormDestroy();
}

void TfrmSelection::FormCreate()
{
    for (TDateEdit *box : {txtStartDate, txtEndDate, txtAsOfDate})
        box->SetDateFormat(DateDisplayFormat);
    ApplyFormFonts(this);
    // Done after the fonts are set, because the room a group box leaves under its title depends on
    // the title's font.
    for (QGroupBox *panel : findChildren<QGroupBox *>())
        LowerIntoContents(panel);
    // At 96 dpi the designed 21 by 21 button stays; otherwise the button becomes a square with the
    // top and height of its date box.
    if (ScreenDPI != 96)
        for (QToolButton *button : {spdStartDate, spdEndDate, spdAsOfDate}) {
            const TDateEdit *box = button == spdStartDate ? txtStartDate : button == spdEndDate ? txtEndDate : txtAsOfDate;
            button->setGeometry(button->x(), box->y(), box->height(), box->height());
        }
}

void TfrmSelection::FormActivate()
{
    ResetCursor();
}

bool TfrmSelection::IsPolicyReport() const
{
    // Every key the dialog does not know otherwise is laid out as the policy report.
    static const QStringList others{QStringLiteral("Daysaway"), QStringLiteral("Calendar"), QStringLiteral("Balances"),
                                    QStringLiteral("Department"), QStringLiteral("EmpInfo")};
    return !others.contains(m_key);
}

// Puts a line of its own above the reasons and picks it. Its value 0 reaches the job as ReasonID
// 0, which names no single reason.
void TfrmSelection::FillReasonBox(const QString &firstLine)
{
    FillReasonCombo(cboReasons, false, false, 0);
    cboReasons->insertItem(0, firstLine, QVariant::fromValue<qint32>(0));
    cboReasons->setCurrentIndex(0);
}

// Meant to run once for each dialog: several steps shift or resize controls relative to where they
// stand, so a second call would move them further.
void TfrmSelection::SetupForReport(const QString &reportKey)
{
    // Comes first, because the handlers called below and IsPolicyReport go by this key.
    m_key = reportKey;
    const int right = pnlReportType->x();
    int rowShift = 0; // the button row, in designed pixels
    if (m_key == QLatin1String("Daysaway")) {
        pnlReportType->show();
        // In designed pixels the dates go from y 250 to 274, just under the report type panel,
        // which ends at 272.
        Shift(pnlDates, 0, 24);
        pnlDates->show();
        btnEmpsClick();
        FillReasonBox(QStringLiteral("<All Reasons>"));
        cboReasons->move(lblReason->x() + S(52), chkNewPage->y() + S(24));
        lblReason->move(chkNewPage->x(), cboReasons->y() + S(3));
        cboReasons->show();
        lblReason->show();
        chkReasonColors->move(chkNewPage->x(), cboReasons->y() + S(28));
        chkReasonColors->show();
        setTabOrder(cboReasons, chkReasonColors);
        // The frame ends at 365 instead of 313 and the button row goes from 325 to 377, in
        // designed pixels. The lowest option, the colour box at y 334, ends at 351 and so lies
        // inside.
        rowShift = 52;
    } else if (m_key == QLatin1String("Calendar")) {
        // The dates, the source and the page choices on the left; the two print groups on the right, ending
        // above the first page choice, which may grow to the right; the colours beside the last one.
        pnlDates->move(pnlSelectFrom->x(), pnlSelectFrom->y());
        pnlDates->show();
        // The designed places follow from each other: dates at 206, source panel at 264, new page
        // at 338, department names at 358 and new month at 380. Moving one control takes along
        // those below it, as long as this order is kept.
        pnlSelectFrom->move(pnlSelectFrom->x(), pnlDates->y() + pnlDates->height() + S(6));
        chkNewPage->move(chkNewPage->x(), pnlSelectFrom->y() + pnlSelectFrom->height() + S(8));
        cboDeptEmps->setCurrentIndex(0);
        btnDepts->setChecked(true);
        // Called by hand, since setChecked sends no click. It fills the departments and brings the
        // department names box in line with the new page box.
        btnDeptsClick();
        chkIncludeDeptName->move(chkNewPage->x(), chkNewPage->y() + S(20));
        chkIncludeDeptName->show();
        chkNewMonth->move(chkNewPage->x(), chkIncludeDeptName->y() + S(22));
        chkNewMonth->show();
        setTabOrder(chkIncludeDeptName, chkNewMonth);
        grpGlobals->move(right, pnlDates->y());
        grpGlobals->show();
        // With designed sizes the second group runs from 272 to 334 and ends above the new page
        // box at 338.
        grpWeekDays->move(right, grpGlobals->y() + grpGlobals->height() + S(4));
        grpWeekDays->show();
        chkReasonColors->move(right, chkNewMonth->y());
        chkReasonColors->show();
        // The controls were made in another order than they now stand in, so the Tab key is led
        // down the left column, then through the two groups, and last to the colours.
        setTabOrder(chkNewMonth, btnOncePerDay);
        setTabOrder(btnEachEmp, btnEven);
        setTabOrder(btnWeekend, chkReasonColors);
        rowShift = 93;
    } else if (m_key == QLatin1String("Balances")) {
        Shift(pnlSelectFrom, -4, 0);
        pnlAsOfDate->move(pnlReportType->pos());
        pnlAsOfDate->show();
        txtAsOfDate->SetDate(Today());
        btnEmpsClick();
        FillReasonBox(QStringLiteral("<Time Taken Reasons>"));
        chkTotals->move(chkNewPage->x(), chkNewPage->y() + S(24));
        chkTotals->show();
        setTabOrder(chkNewPage, chkTotals);
        lblReason->move(pnlAsOfDate->x(), pnlAsOfDate->y() + pnlAsOfDate->height() + S(5));
        lblReason->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        lblReason->show();
        cboReasons->setGeometry(pnlAsOfDate->x(), lblReason->y() + S(18), cboReasons->width() + S(16), cboReasons->height());
        cboReasons->show();
        // btnEmpsClick has fitted the captions before this, so the label's width used here is the
        // one its text needs.
        chkIncludeAll->setGeometry(lblReason->x() + lblReason->width() + S(8), lblReason->y() - S(1), S(100), S(17));
        chkIncludeAll->show();
        chkReasonColors->move(cboReasons->x(), cboReasons->y() + S(27));
        chkReasonColors->show();
        setTabOrder(cboReasons, chkReasonColors);
        rowShift = 24;
    } else if (m_key == QLatin1String("Department")) {
        // The hidden panel still serves as the anchor for the new page box, and its radio buttons
        // still hold the choice that FillJob reads.
        pnlSelectFrom->hide();
        chkNewPage->move(pnlSelectFrom->x() - S(4), pnlSelectFrom->y() + S(3));
        // btnDeptsClick leaves this text alone for "Department", so it is set here once.
        chkNewPage->setText(QStringLiteral("New Page for each Department"));
        lblDeptEmps->move(right, chkNewPage->y() - S(2));
        cboDeptEmps->move(lblDeptEmps->x() + lblDeptEmps->width() + S(4), chkNewPage->y() + S(1));
        lblDeptEmps->show();
        cboDeptEmps->show();
        cboDeptEmps->setCurrentIndex(0);
        btnDepts->setChecked(true);
        btnDeptsClick();
        rowShift = -72;
    } else if (m_key == QLatin1String("EmpInfo")) {
        pnlEmpInfo->move(pnlReportType->pos());
        pnlEmpInfo->show();
        btnEmpsClick();
    } else {
        pnlPolicy->move(pnlReportType->pos());
        pnlPolicy->show();
        // Without the filter box the group holds only its two radio buttons.
        pnlSelectFrom->resize(pnlSelectFrom->width(), btnDepts->y() + btnDepts->height() + S(6));
        chkNewPage->move(chkNewPage->x(), pnlSelectFrom->y() + pnlSelectFrom->height() + S(6));
        lblSelectFrom->hide();
        cboEmpType->hide();
        // The same two radio buttons get another meaning: btnEmps stands for benefits and btnDepts
        // for policies, in the list fillers as well as in FillJob.
        btnEmps->setText(QStringLiteral("Benefits"));
        btnDepts->setText(QStringLiteral("Policies"));
        btnEmpsClick();
        rowShift = -16;
    }
    bvlOptions->resize(bvlOptions->width(), bvlOptions->height() + S(rowShift));
    // A panel that needs more room in the window's style than drawn pushes what is under it down: the
    // frame reaches below the lowest option, and the button row follows it.
    int lowest = 0;
    // Finds the lower edge of the lowest option in or under the frame's top. It asks isHidden and
    // not isVisible, because no control counts as visible until the dialog itself is shown. The
    // push buttons are left out, as they follow the frame.
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != bvlOptions && !child->isHidden() && !qobject_cast<const QPushButton *>(child) && child->y() >= bvlOptions->y())
            lowest = qMax(lowest, child->geometry().bottom() + 1);
    // Room wanted below the lowest option, less what the frame has. At 96 dpi with the frame
    // ending at 365, an option ending at 351 gives -9 and nothing happens; one ending at 370 gives
    // 10, so the frame grows by 10 and a button row meant for 377 goes to 387.
    const int grow = lowest + S(5) - (bvlOptions->geometry().bottom() + 1);
    if (grow > 0)
        bvlOptions->resize(bvlOptions->width(), bvlOptions->height() + grow);
    const int top = S(ButtonRowTop + rowShift) + qMax(grow, 0);
    for (QPushButton *button : {cmdSaveAs, cmdPreview, cmdPrint, cmdClose, cmdHelp})
        button->move(button->x(), top);
    setFixedSize(width(), cmdPrint->y() + S(33));
    FitCaptionsToFont();
}

// Fits the widths to the captions and shares out the room gained. It runs on every change between
// the two sources as well as at the end of the setup, and builds on the places it finds. Since it
// only adds width, the window keeps the size of the longest captions shown so far.
void TfrmSelection::FitCaptionsToFont()
{
    // The layout is drawn for one font at 96 dots per inch; the window's font may need more room.
    FitCaptions(this, S(4));
    // A longer date caption moved its box along: the other row's box and button follow, so that the two
    // boxes stay one above the other.
    const int behind = txtStartDate->x() - txtEndDate->x();
    const QList<QWidget *> row = behind > 0 ? QList<QWidget *>{txtEndDate, spdEndDate} : QList<QWidget *>{txtStartDate, spdStartDate};
    for (QWidget *w : row)
        w->move(w->x() + std::abs(behind), w->y());
    // Hidden controls are counted too, so the width does not depend on which options the report
    // shows.
    int right = 0;
    for (const QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != bvlOptions)
            right = qMax(right, child->geometry().right() + 1);
    if (right + S(8) > bvlOptions->geometry().right())
        bvlOptions->resize(right + S(8) - bvlOptions->x(), bvlOptions->height());
    // The room the options gave the window goes to the two lists, which show the longest texts: each
    // takes half of it, the buttons between them move along, and the second list ends where the widest
    // option does.
    const int spare = (bvlOptions->geometry().right() + 1 - S(8) - (lstDestination->geometry().right() + 1)) / 2;
    // Example at 96 dpi: the frame ends at 470, so the lists may reach 462, and the second one
    // ends at 420. `spare` is 21: the first list grows from 185 to 206, the buttons move by 21,
    // and the second list goes from 235 to 256 and is 206 wide, which ends at 462.
    if (spare > 0) {
        for (QWidget *w : std::initializer_list<QWidget *>{lblSource, lstSource})
            w->resize(w->width() + spare, w->height());
        for (QWidget *w : std::initializer_list<QWidget *>{IncludeBtn, IncAllBtn, ExcludeBtn, ExAllBtn})
            w->move(w->x() + spare, w->y());
        for (QWidget *w : std::initializer_list<QWidget *>{lblDestination, lstDestination})
            w->setGeometry(w->x() + spare, w->y(), w->width() + spare, w->height());
    }
    // Leaves the same 11 designed pixels to the right of the frame as on its left, and never makes
    // the window narrower.
    const int width = qMax(this->width(), bvlOptions->geometry().right() + 1 + S(11));
    setFixedSize(width, height());
}

// Fills the source list for the first radio button: benefits in the policy report, employees in
// the others. It also runs when the employee type changes.
void TfrmSelection::btnEmpsClick()
{
    // The chosen items go as well, since they may not belong to the new source or filter.
    lstDestination->clear();
    int filter = 0;
    if (IsPolicyReport()) {
        chkNewPage->setText(QStringLiteral("New page for each Benefit"));
        lblSource->setText(QStringLiteral("Available Benefits"));
        lblDestination->setText(QStringLiteral("Selected Benefits"));
        FillReasonList(lstSource, true);
    } else {
        if (m_key == QLatin1String("Calendar")) {
            chkNewPage->setText(QStringLiteral("New Calendar for each Employee"));
            // Department names belong to calendars by department, so the option is cleared as well
            // as disabled; otherwise its check would still reach the job.
            chkIncludeDeptName->setChecked(false);
            chkIncludeDeptName->setEnabled(false);
        } else {
            chkNewPage->setText(QStringLiteral("New page for each Employee"));
        }
        lblSource->setText(QStringLiteral("Available Employees"));
        lblDestination->setText(QStringLiteral("Selected Employees"));
        lblSelectFrom->setEnabled(true);
        cboEmpType->setEnabled(true);
        // btnDeptsClick leaves the box without a line. Its empty text would match neither name
        // below and count as "Former", so the first line, "Current", is taken.
        if (cboEmpType->currentIndex() < 0)
            cboEmpType->setCurrentIndex(0);
        const QString type = cboEmpType->currentText();
        // The filter is 0 for all, 1 for current and 2 for former employees, the same numbers
        // FillJob uses for the department report.
        filter = type == QLatin1String("All") ? 0 : type == QLatin1String("Current") ? 1 : 2;
        // The employee information report goes by CurrentEmpID, the others by the user's rights,
        // where the right to view all employees is asked first.
        if (m_key == QLatin1String("EmpInfo")) {
            if (CurrentEmpID != 0)
                FillDeptEmployees(*lstSource, filter, CurrentDeptID);
            else
                FillEmployeeList(*lstSource, filter, false, 0, false);
        } else if (UserRights & urAllEmployeesView) {
            FillEmployeeList(*lstSource, filter, false, 0, false);
        } else if (UserRights & urDeptEmployeesView) {
            FillDeptEmployees(*lstSource, filter, CurrentDeptID);
        } else {
            // With neither right the source stays empty, so nothing can be moved over and the
            // report buttons stay off.
            lstSource->clear();
        }
    }
    FitCaptionsToFont(); // the captions follow the choice
    UpdateButtons();
}

// The counterpart of btnEmpsClick for the second radio button: policies in the policy report,
// departments in the others. The two must leave the shared captions, filter box and name option in
// matching states.
void TfrmSelection::btnDeptsClick()
{
    lstDestination->clear();
    if (IsPolicyReport()) {
        chkNewPage->setText(QStringLiteral("New page for each Policy"));
        lblSource->setText(QStringLiteral("Available Policies"));
        lblDestination->setText(QStringLiteral("Selected Policies"));
        FillPolicyList(lstSource);
    } else {
        if (m_key == QLatin1String("Calendar")) {
            chkNewPage->setText(QStringLiteral("New Calendar for each Department"));
            // When each department gets its own calendar the names option is off; when departments
            // share one, it is offered and ticked.
            chkIncludeDeptName->setEnabled(!chkNewPage->isChecked());
            chkIncludeDeptName->setChecked(!chkNewPage->isChecked());
        } else if (m_key != QLatin1String("Department")) {
            chkNewPage->setText(QStringLiteral("New page for each Department"));
        }
        lblSource->setText(QStringLiteral("Available Departments"));
        lblDestination->setText(QStringLiteral("Selected Departments"));
        lblSelectFrom->setEnabled(false);
        // The type filter applies to employees only, so it is blanked as well as disabled.
        // btnEmpsClick picks a line again on the way back.
        cboEmpType->setCurrentIndex(-1);
        cboEmpType->setEnabled(false);
        if (m_key == QLatin1String("EmpInfo"))
            FillDeptList(lstSource, true, false);
        else if (UserRights & urAllEmployeesView)
            FillDeptList(lstSource, true, true);
        else if (UserRights & urDeptEmployeesView)
            FillDeptList(lstSource, true, false);
        else
            lstSource->clear();
    }
    FitCaptionsToFont(); // the captions follow the choice
    UpdateButtons();
}

// Brings every button in line with what the lists hold. It has to run after each change of their
// contents, which is why the fillers and MoveItems end with it.
void TfrmSelection::UpdateButtons()
{
    const bool source = lstSource->count() > 0;
    const bool destination = lstDestination->count() > 0;
    IncludeBtn->setEnabled(source);
    IncAllBtn->setEnabled(source);
    ExcludeBtn->setEnabled(destination);
    ExAllBtn->setEnabled(destination);
    lstSource->setDragEnabled(source);
    lstDestination->setDragEnabled(destination);
    cmdPreview->setEnabled(destination);
    cmdSaveAs->setEnabled(destination);
    // Printing needs a printer besides the items; preview and saving do not.
    cmdPrint->setEnabled(destination && !NoPrinter);
}

// Moves the picked items, or all of them, and then picks a line in the list they left, so that
// pressing the button again carries on from there.
void TfrmSelection::MoveItems(TQMListBox *from, TQMListBox *to, bool all)
{
    // Read before anything is taken out. It is -1 when nothing is picked; then nothing moves and
    // no new line is selected.
    const int picked = all ? 0 : FirstPicked(from);
    // Goes from the end to the start, because taking a line out moves up the ones after it.
    for (int i = from->count() - 1; i >= 0; --i)
        if (all || from->item(i)->isSelected()) {
            // takeItem hands the item over without deleting it and addItem gives it to the other
            // list, so text and record id move with it.
            QListWidgetItem *item = from->takeItem(i);
            item->setSelected(false);
            to->addItem(item);
        }
    from->clearSelection();
    if (from->count() > 0 && picked >= 0) {
        // The line that followed the first picked one takes its row: with rows 1 and 2 of five
        // taken, row 1 is picked again. If the last of five went, row 4 no longer exists and row 3
        // is used.
        const int index = std::min(picked, from->count() - 1);
        from->setCurrentRow(index);
        from->item(index)->setSelected(true);
        from->setFocus(Qt::OtherFocusReason);
    }
    UpdateButtons();
}

void TfrmSelection::IncludeBtnClick()
{
    MoveItems(lstSource, lstDestination, false);
}

void TfrmSelection::ExcludeBtnClick()
{
    MoveItems(lstDestination, lstSource, false);
}

void TfrmSelection::IncAllBtnClick()
{
    MoveItems(lstSource, lstDestination, true);
}

void TfrmSelection::ExcAllBtnClick()
{
    MoveItems(lstDestination, lstSource, true);
}

// Turns a drop into the matching button press, so the source's whole selection moves. A drag from
// a list outside this pair is ignored.
void TfrmSelection::lstDragDrop(TQMListBox *target, TQMListBox *source)
{
    if (target == lstDestination && source == lstSource)
        IncludeBtnClick();
    else if (target == lstSource && source == lstDestination)
        ExcludeBtnClick();
}

// Applies the rule of btnDeptsClick when the user changes the box: clearing it enables and ticks
// the department names, and ticking it disables and clears them.
void TfrmSelection::chkNewPageClick()
{
    if (m_key == QLatin1String("Calendar") && btnDepts->isChecked()) {
        chkIncludeDeptName->setEnabled(!chkNewPage->isChecked());
        chkIncludeDeptName->setChecked(!chkNewPage->isChecked());
    }
}

void TfrmSelection::chkIncludeAllClick()
{
    // With all reasons included the box shows no line, and FillJob sends 0 in its place.
    if (chkIncludeAll->isChecked()) {
        cboReasons->setCurrentIndex(-1);
        cboReasons->setEnabled(false);
        return;
    }
    cboReasons->setEnabled(true);
    // A box left without a line would send no reason at all and the report would print no rows: the
    // first line ("<Time Taken Reasons>") is what the user had before.
    if (cboReasons->currentIndex() < 0 && cboReasons->count() > 0)
        cboReasons->setCurrentIndex(0);
}

// Shows why an entry was not accepted and then puts the focus on the control to correct; with a
// null `focus` only the message appears.
void TfrmSelection::Refuse(const QString &instruction, const QString &text, QWidget *focus)
{
    AppMessageDlg(instruction, text, mtInformation, mbOK);
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

// Turns the two date errors into a message. Other exceptions pass on to the caller.
void TfrmSelection::txtDateExit(TDateEdit *box)
{
    try {
        box->ValidateDate();
    } catch (const ERequiredDateError &error) {
        Refuse(QStringLiteral("Invalid date format"), error.Message(), box);
    } catch (const EInvalidDateError &error) {
        Refuse(QStringLiteral("Invalid date format"), error.Message(), box);
    }
}

void TfrmSelection::spdDateClick(TDateEdit *box)
{
    // Declared outside the block, so that the picker outlives the wait cursor: the cursor covers
    // only its creation and is gone before the picker is shown.
    std::unique_ptr<TfrmPickDate> picker;
    {
        TWaitCursor wait;
        picker = std::make_unique<TfrmPickDate>(this);
        picker->DateText = box->text();
    }
    if (ExecModal(picker.get()) == QDialog::Accepted) {
        // Cancelling skips this and keeps the typed text. A picked date goes through the same
        // check as a typed one.
        box->setText(picker->DateText);
        txtDateExit(box);
    }
    ResetCursor();
}

// Decides whether the report may start. When it returns false the user has been told why, and one
// field has the focus. Reports without dates always pass.
bool TfrmSelection::CheckDates()
{
    const auto readable = [this](TDateEdit *box) {
        // A typed date the user never left the box for is read here as it would be on leaving.
        if (box->text().trimmed().isEmpty())
            return true;
        try {
            box->ValidateDate();
            return true;
        } catch (const std::exception &) {
            // Runs the check a second time, now in the method that shows its error as a message.
            txtDateExit(box);
            return false;
        }
    };
    if (m_key == QLatin1String("Daysaway") || m_key == QLatin1String("Calendar")) {
        if (txtStartDate->text().trimmed().isEmpty()) {
            Refuse(QStringLiteral("Required field"), QStringLiteral("Please enter a Beginning On date."), txtStartDate);
            return false;
        }
        if (txtEndDate->text().trimmed().isEmpty()) {
            Refuse(QStringLiteral("Required field"), QStringLiteral("Please enter an Ending On date."), txtEndDate);
            return false;
        }
        // Both dates must be readable before they are compared. The first bad one ends the test,
        // so only one message appears.
        if (!readable(txtStartDate) || !readable(txtEndDate))
            return false;
        // Equal dates are accepted and give a period of one day.
        if (txtEndDate->Date() < txtStartDate->Date()) {
            Refuse(QStringLiteral("Invalid date range"),
                   QStringLiteral("The Ending On date cannot be before the Beginning on date."), txtStartDate);
            return false;
        }
    } else if (m_key == QLatin1String("Balances")) {
        if (txtAsOfDate->text().trimmed().isEmpty()) {
            Refuse(QStringLiteral("Required field"),
                   QStringLiteral("Please enter the As Of date for calculating benefit balances."), txtAsOfDate);
            return false;
        }
        if (!readable(txtAsOfDate))
            return false;
    }
    return true;
}

// Copies the dialog into the job. Only the fields of the report in m_key are written, besides the
// key, NewPage and ByEmployee, so the rest keep what the job came with. CheckDates should have
// passed before, as the dates are taken without another check.
void TfrmSelection::FillJob(TReportJob &job, TIDStringList &items) const
{
    // The items go over in the order the sorted destination list shows, each with its record id.
    items.Clear();
    for (int i = 0; i < lstDestination->count(); ++i)
        items.Add(lstDestination->item(i)->text(), lstDestination->GetItemData(i));
    job.ReportKey = m_key;
    const int reasonID = cboReasons->GetItemData(cboReasons->currentIndex());
    if (m_key == QLatin1String("Daysaway")) {
        job.StartDate = txtStartDate->Date();
        job.EndDate = txtEndDate->Date();
        job.Detail = btnDetail->isChecked();
        job.UseReasonColors = chkReasonColors->isChecked();
        job.ReasonID = reasonID;
        job.IncludeBalances = chkBalances->isChecked();
    } else if (m_key == QLatin1String("Calendar")) {
        job.StartDate = txtStartDate->Date();
        job.EndDate = txtEndDate->Date();
        job.OncePerDay = btnOncePerDay->isChecked();
        job.UseReasonColors = chkReasonColors->isChecked();
        job.IncludeDeptName = chkIncludeDeptName->isChecked();
        job.NewMonth = chkNewMonth->isChecked();
        job.ColumnMode = btnEven->isChecked() ? QStringLiteral("Even") : QStringLiteral("Weekend");
    } else if (m_key == QLatin1String("Balances")) {
        job.AsOfDate = txtAsOfDate->Date();
        job.UseReasonColors = chkReasonColors->isChecked();
        job.IncludeAllReasons = chkIncludeAll->isChecked();
        job.IncludeTotals = chkTotals->isChecked();
        // "Include All" leaves the reason box without a line, so 0 is sent instead of the value
        // read from it.
        job.ReasonID = chkIncludeAll->isChecked() ? 0 : reasonID;
    } else if (m_key == QLatin1String("Department")) {
        job.IncludeEmployees = true;
        const QString filter = cboDeptEmps->currentText();
        // "All" gives 0, "Former" 2, and anything else counts as "Current", 1.
        job.EmployeeFilter = filter == QLatin1String("All") ? 0 : filter == QLatin1String("Former") ? 2 : 1;
    } else if (m_key == QLatin1String("EmpInfo")) {
        job.PrintEmployeeInfo = chkEmpInfo->isChecked();
        job.PrintAccrualStarts = chkEmpAccruals->isChecked();
        job.PrintComments = chkComments->isChecked();
        job.PrintPolicies = chkPolicies->isChecked();
    } else {
        job.PrintAssignedEmployees = chkAssignedEmps->isChecked();
        job.PrintPolicyDetails = chkDetails->isChecked();
        // In the policy report this button is labelled "Policies".
        job.ByPolicy = btnDepts->isChecked();
    }
    job.NewPage = chkNewPage->isChecked();
    // For the policy report this is true when "Benefits" is chosen, as that is the same button.
    job.ByEmployee = btnEmps->isChecked();
}

// The dates are checked first, so the user is not asked for a file name for a report that cannot
// start. Cancelling the save dialog ends the job before anything is built.
void TfrmSelection::cmdReportClick(TReportDestination destination)
{
    if (!CheckDates())
        return;
    QString fileName, fileType;
    if (destination == TReportDestination::File) {
        int filterIndex = 1;
        if (!ShowReportSaveDialog(this,
                                  QStringLiteral("Adobe Acrobat (*.pdf)|*.pdf|Rich Text Format (*.rtf)|*.rtf|"
                                                 "HTML Files (One per page)|*.html;*.htm|Plain Text (*.txt)|*.txt"),
                                  fileName, filterIndex))
            return;
        // The order must match the filters above: filter 3 is HTML and reads types[2]. The clamp
        // keeps an index outside 1 to 4 within the table.
        static const char *const types[] = {"PDF", "RTF", "HTML", "TXT"};
        fileType = QString::fromLatin1(types[std::clamp(filterIndex, 1, 4) - 1]);
    }
    TWaitCursor wait;
    // Declared before the host, so it is destroyed after it: the job only borrows a pointer to
    // these items.
    TIDStringList items;
    TfrmDAReport host(this);
    FillJob(host.Job, items);
    host.SetSelectedItems(&items);
    host.Execute(destination, fileType, fileName);
}

void TfrmSelection::cmdHelpClick()
{
    {
        // The block ends the wait cursor before ResetCursor runs.
        TWaitCursor wait;
        ShowHelpContext(HelpContext());
    }
    ResetCursor();
}
