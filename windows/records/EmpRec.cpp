/*
 * Edits one employee on five pages and saves the employee, custom values, policy assignments and
 * accrual starts in one transaction. The constructor builds the fixed controls, FormCreate adds
 * the rows for the defined benefits and custom fields, and the first FormActivate copies the
 * employee into them. Edits reach the record objects when a field is left or clicked, not at OK.
 * cmdOKClick settles pending dates, then ValidateAndSave asks its questions, writes through
 * WriteAll and restores the objects if that fails. FormCloseQuery offers the same save when the
 * window closes with changes.
 */
#include "windows/records/EmpRec.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/RecordRows.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TBenefitList.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/records/TReason.h"
#include "core/records/TSQLRec.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "platform/db/EngineError.h"
#include "platform/db/TransactionGuard.h"
#include "reports/Preview.h"
#include "widgets/ColumnWidths.h"
#include "widgets/HeaderFit.h"
#include "widgets/PickDate.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/SharedServices.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/FlatImage.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"
#include "widgets/help/HelpContext.h"
#include "windows/records/AccrualRec.h"
#include "windows/records/BenefitWizard.h"
#include "windows/records/DialogButtons.h"
#include "widgets/controls/PageKeys.h"
#include "widgets/controls/TextLimit.h"
#include "windows/records/TermDate.h"
#include "windows/records/UnDelete.h"

namespace {

const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
const QString AccrualsName = QStringLiteral("Accruals");
const QString CR2 = QStringLiteral("\r\r");

struct TPageInfo {
    const char *Caption;
    int HelpContext;
    QStyle::StandardPixmap Picture;
    // The caption's letter that Alt takes to the page; none of the letters of the accrual page's tools.
    int Mnemonic;
};
// Indexed by page number minus one. Mnemonic is a position counted from 0: 8 in "Benefit Accruals"
// is the A, 10 in "Benefit Policies" is the l.
const TPageInfo Pages[5] = {{"Employee Data", 430, QStyle::SP_FileDialogDetailedView, 1},
                            {"Custom Data", 440, QStyle::SP_FileDialogListView, 0},
                            {"Comments", 450, QStyle::SP_FileDialogContentsView, 1},
                            {"Benefit Accruals", 460, QStyle::SP_FileDialogInfoView, 8},
                            {"Benefit Policies", 480, QStyle::SP_DialogApplyButton, 10}};

// Runs the handler when the watched field loses the focus to another field of the window.
class TLeaveHook : public QObject {
public:
    // The parent owns the hook and frees it; installEventFilter takes no ownership.
    TLeaveHook(QObject *parent, std::function<void()> onLeave) : QObject(parent), m_onLeave(std::move(onLeave)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut) {
            // Switching to another window or opening a popup such as a context menu does not count
            // as leaving: the focus comes back and the text may not be finished.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_onLeave();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onLeave;
};

QLineEdit *LineEdit(QWidget *parent, const char *name, int limit)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    SetTextLimit(edit, limit);
    return edit;
}

QToolButton *ToolButton(QWidget *parent, const char *name, const QString &text, int tag)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setProperty("Tag", tag);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// The "..." button beside a date field that opens the calendar.
QToolButton *CalendarButton(QWidget *parent, const char *name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Show Calendar"));
    return button;
}

QFont BoldFont(const QWidget *widget)
{
    QFont bold = widget->font();
    bold.setBold(true);
    return bold;
}

// A page of rows built later inside a scroll area: the page; `box` becomes the widget that holds the rows.
QWidget *ScrollPage(QWidget *parent, const char *name, const char *scrollName, QWidget *&box)
{
    auto *page = new QWidget(parent);
    page->setObjectName(QLatin1String(name));
    auto *scroll = new QScrollArea(page);
    scroll->setObjectName(QLatin1String(scrollName));
    // The rows are laid out in the box only after setWidget, so the area has to resize the box
    // itself; otherwise the late layout would not give it its size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    box = new QWidget(scroll);
    scroll->setWidget(box);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(scroll);
    return page;
}

} // namespace

TfrmEmpRec::TfrmEmpRec(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowTitle(QStringLiteral("Employees"));

    m_pageBar = new QWidget(this);
    m_pageBar->setObjectName(QStringLiteral("ScrollBox"));
    m_pageBar->setFixedWidth(113);
    QWidget *titleStrip = BuildTitleStrip();

    m_panels = new QStackedWidget(this);
    // The order here is the page order: ShowPage selects a panel by its position in the stack,
    // page number minus one.
    QWidget *const panels[] = {BuildEmployeePanel(), BuildCustomDataPanel(), BuildCommentsPanel(),
                               BuildAccrualPanel(), BuildPolicyPanel()};
    for (QWidget *panel : panels)
        m_panels->addWidget(panel);

    const TDialogButtons buttons = AddDialogButtons(this, true);
    m_ok = buttons.OK;
    m_cancel = buttons.Cancel;
    m_help = buttons.Help;

    auto *right = new QVBoxLayout;
    right->addWidget(titleStrip);
    right->addWidget(m_panels, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_pageBar);
    body->addLayout(right, 1);
    auto *main = new QVBoxLayout(this);
    main->addLayout(body, 1);
    main->addLayout(buttons.Row);
    resize(497, 265);

    // Comes after the building of all pages and the button row, since it dereferences controls
    // from each of them.
    ConnectControls();
    FinishCreate();
}

// The strip over the pages: the page's name and its picture.
QWidget *TfrmEmpRec::BuildTitleStrip()
{
    auto *titleStrip = new QFrame(this);
    titleStrip->setObjectName(QStringLiteral("lblBackground"));
    titleStrip->setAutoFillBackground(true);
    QPalette highlight = titleStrip->palette();
    // The strip paints its background from the Window role and its labels take WindowText, so the
    // highlight pair is copied onto those two roles instead of colouring the children one by one.
    highlight.setColor(QPalette::Window, highlight.color(QPalette::Highlight));
    highlight.setColor(QPalette::WindowText, highlight.color(QPalette::HighlightedText));
    titleStrip->setPalette(highlight);
    m_selection = new QLabel(titleStrip);
    m_selection->setObjectName(QStringLiteral("lblSelection"));
    m_selection->setFont(BoldFont(m_selection));
    m_titlePicture = new QLabel(titleStrip);
    m_titlePicture->setObjectName(QStringLiteral("imgLabel"));
    auto *stripLayout = new QHBoxLayout(titleStrip);
    stripLayout->setContentsMargins(4, 2, 4, 2);
    stripLayout->addWidget(m_selection, 1);
    stripLayout->addWidget(m_titlePicture);
    return titleStrip;
}

// Page 1: the employee.
QWidget *TfrmEmpRec::BuildEmployeePanel()
{
    auto *panel1 = new QWidget(m_panels);
    panel1->setObjectName(QStringLiteral("Panel1"));
    m_firstName = LineEdit(panel1, "txtFirstName", 20);
    m_lastName = LineEdit(panel1, "txtLastName", 30);
    m_empCode = LineEdit(panel1, "txtEmpCode", 15);
    m_startDate = new TDateEdit(panel1);
    m_startDate->setObjectName(QStringLiteral("txtStartDate"));
    m_pickStart = CalendarButton(panel1, "spdStartDate");
    m_endDate = new TDateEdit(panel1);
    m_endDate->setObjectName(QStringLiteral("txtEndDate"));
    m_pickEnd = CalendarButton(panel1, "spdEndDate");
    m_benefitsBox = new QCheckBox(QStringLiteral("Eligible to Earn Benefit Hours"), panel1);
    m_benefitsBox->setObjectName(QStringLiteral("chkBenefits"));
    m_depts = new TQMComboBox(panel1);
    m_depts->setObjectName(QStringLiteral("cboDepts"));
    m_manager = new QCheckBox(QStringLiteral("Manager"), panel1);
    m_manager->setObjectName(QStringLiteral("chkManager"));
    m_position = LineEdit(panel1, "txtPosition", 30);
    m_active = new QCheckBox(QStringLiteral("Employee is Active"), panel1);
    m_active->setObjectName(QStringLiteral("chkActive"));
    // Hidden and left out of the layout below, yet still filled by FormActivate from the record's
    // active flag.
    m_active->setVisible(false);
    auto *p1 = new QGridLayout(panel1);
    const auto label = [&](const QString &text, QWidget *buddy, int row, int col) {
        auto *l = new QLabel(text, panel1);
        l->setBuddy(buddy);
        p1->addWidget(l, row, col);
    };
    label(QStringLiteral("First Name"), m_firstName, 0, 0);
    p1->addWidget(m_firstName, 0, 1, 1, 2);
    label(QStringLiteral("Last Name"), m_lastName, 1, 0);
    p1->addWidget(m_lastName, 1, 1, 1, 2);
    label(QStringLiteral("Employee ID"), m_empCode, 2, 0);
    p1->addWidget(m_empCode, 2, 1, 1, 2);
    label(QStringLiteral("Start Date"), m_startDate, 3, 0);
    p1->addWidget(m_startDate, 3, 1);
    p1->addWidget(m_pickStart, 3, 2, Qt::AlignLeft);
    label(QStringLiteral("Term Date"), m_endDate, 4, 0);
    p1->addWidget(m_endDate, 4, 1);
    p1->addWidget(m_pickEnd, 4, 2, Qt::AlignLeft);
    p1->addWidget(m_benefitsBox, 5, 1, 1, 2);
    label(QStringLiteral("Department"), m_depts, 6, 0);
    p1->addWidget(m_depts, 6, 1);
    p1->addWidget(m_manager, 6, 2);
    label(QStringLiteral("Position"), m_position, 7, 0);
    p1->addWidget(m_position, 7, 1, 1, 2);
    p1->setRowStretch(8, 1);
    return panel1;
}

// Page 2: the custom data values, built at creation.
QWidget *TfrmEmpRec::BuildCustomDataPanel()
{
    return ScrollPage(m_panels, "Panel2", "CustomScrollBox", m_customBox);
}

// Page 3: comments.
QWidget *TfrmEmpRec::BuildCommentsPanel()
{
    auto *panel3 = new QWidget(m_panels);
    panel3->setObjectName(QStringLiteral("Panel3"));
    m_comments = new QPlainTextEdit(panel3);
    m_comments->setObjectName(QStringLiteral("txtComments"));
    // Tab moves on instead of typing a tab character, so the keyboard can get out of the memo and
    // its leave hook runs.
    m_comments->setTabChangesFocus(true);
    auto *p3 = new QVBoxLayout(panel3);
    p3->addWidget(m_comments);
    return panel3;
}

// Page 4: accrual starts.
QWidget *TfrmEmpRec::BuildAccrualPanel()
{
    auto *panel4 = new QWidget(m_panels);
    panel4->setObjectName(QStringLiteral("Panel4"));
    auto *toolBar = new QWidget(panel4);
    toolBar->setObjectName(QStringLiteral("pnlAccrualTools"));
    m_newRec = ToolButton(toolBar, "spdNewRec", QStringLiteral("&New"), 1);
    m_edit = ToolButton(toolBar, "spdEdit", QStringLiteral("&Edit"), 2);
    m_print = ToolButton(toolBar, "spdPrint", QStringLiteral("&Print"), 3);
    m_undo = ToolButton(toolBar, "spdUndo", QStringLiteral("&Undo"), 4);
    m_delete = ToolButton(toolBar, "spdDelete", QStringLiteral("&Delete"), 5);
    m_pageHelp = ToolButton(toolBar, "spdHelp", QStringLiteral("&Help"), 6);
    auto *tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(0, 0, 0, 0);
    for (QToolButton *b : {m_newRec, m_edit, m_print, m_undo, m_delete, m_pageHelp})
        tools->addWidget(b);
    tools->addStretch(1);
    auto *accrualTitle = new QLabel(QStringLiteral("Benefit Accrual Starts"), panel4);
    accrualTitle->setFont(BoldFont(accrualTitle));
    m_accrualHeader = new TQMHeaderControl(panel4);
    m_accrualHeader->setObjectName(QStringLiteral("hdrAccruals"));
    m_accrualGrid = new TStringAlignGrid(panel4);
    m_accrualGrid->setObjectName(QStringLiteral("grdAccruals"));
    // Columns 0 to 2 are shown. Column 3 holds the start's index in m_accruals and column 4 its
    // reason id; both get width 0 below, and the row handlers read them back to find the record
    // behind a row.
    m_accrualGrid->SetColCount(5);
    const QList<QPair<QString, int>> sections{
        {QStringLiteral("Daysaway Reason"), 208}, {QStringLiteral("Hours"), 54}, {QStringLiteral("As Of Date"), 73}};
    for (int i = 0; i < sections.size(); ++i) {
        TQMHeaderSection *section = m_accrualHeader->Sections().Add();
        section->SetText(sections[i].first);
        section->SetWidth(sections[i].second);
        section->SetAllowClick(false);
        m_accrualGrid->SetColWidths(i, sections[i].second - 1);
    }
    m_accrualGrid->SetColWidths(3, 0);
    m_accrualGrid->SetColWidths(4, 0);
    m_accrualGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_accrualGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    auto *p4 = new QVBoxLayout(panel4);
    p4->addWidget(toolBar);
    p4->addWidget(accrualTitle);
    p4->setSpacing(2);
    p4->addWidget(m_accrualHeader);
    m_accrualHeader->OnSectionTrack = [this](TQMCustomHeaderControl *, TQMHeaderSection *section, int width,
                                             TSectionTrackState) {
        // The dragged width goes into the section first, because ArrangeAccrualColumns takes the
        // widths from the sections; the grid columns then follow while the user is still dragging.
        section->StoreWidth(width);
        ArrangeAccrualColumns();
    };
    m_accrualHeader->OnSectionResize = [this](TQMCustomHeaderControl *, TQMHeaderSection *) { ArrangeAccrualColumns(); };
    p4->addWidget(m_accrualGrid, 1);
    return panel4;
}

// Page 5: policy assignments, built at creation.
QWidget *TfrmEmpRec::BuildPolicyPanel()
{
    return ScrollPage(m_panels, "Panel5", "BenefitScrollBox", m_benefitBox);
}

void TfrmEmpRec::ConnectControls()
{
    // Text reaches the record when the field is left, not at every keystroke. One hook per field,
    // with the field captured by value, tells TextFieldExit which one it was.
    for (QLineEdit *field : {m_firstName, m_lastName, m_empCode, m_position})
        field->installEventFilter(new TLeaveHook(this, [this, field]() { TextFieldExit(field); }));
    m_comments->installEventFilter(new TLeaveHook(this, [this]() { TextFieldExit(m_comments); }));
    // Marks the date as not yet read; DateExit clears the mark and cmdOKClick uses it to find a
    // date whose leave rule has not run. textChanged also fires for a date set in code, so
    // FormActivate and SettleEnd clear the marks after their own SetDate calls.
    connect(m_startDate, &QLineEdit::textChanged, this, [this]() { m_startDirty = true; });
    connect(m_endDate, &QLineEdit::textChanged, this, [this]() { m_endDirty = true; });
    // The leave rules report a bad date themselves; the control's own report would repeat it.
    m_startDate->OnExit = [this](TDateEdit *) { txtStartDateExit(); };
    m_startDate->OnValidateError = [](TDateEdit *, const QString &) {};
    m_endDate->OnExit = [this](TDateEdit *) { txtEndDateExit(); };
    m_endDate->OnValidateError = [](TDateEdit *, const QString &) {};
    connect(m_pickStart, &QToolButton::clicked, this, &TfrmEmpRec::spdStartDateClick);
    connect(m_pickEnd, &QToolButton::clicked, this, &TfrmEmpRec::spdEndDateClick);
    // The clicked signal, unlike toggled, stays quiet when code calls setChecked, so showing a
    // record does not write back to it. The combo boxes use activated for the same reason.
    connect(m_benefitsBox, &QCheckBox::clicked, this, &TfrmEmpRec::chkBenefitsClick);
    connect(m_manager, &QCheckBox::clicked, this, &TfrmEmpRec::chkManagerClick);
    connect(m_active, &QCheckBox::clicked, this, &TfrmEmpRec::chkActiveClick);
    connect(m_depts, &QComboBox::activated, this, &TfrmEmpRec::cboDeptsClick);
    connect(m_newRec, &QToolButton::clicked, this, [this]() { spdRecClick(true); });
    connect(m_edit, &QToolButton::clicked, this, [this]() { spdRecClick(false); });
    connect(m_delete, &QToolButton::clicked, this, &TfrmEmpRec::spdDeleteClick);
    connect(m_undo, &QToolButton::clicked, this, &TfrmEmpRec::spdUndoClick);
    connect(m_print, &QToolButton::clicked, this, &TfrmEmpRec::spdPrintClick);
    connect(m_pageHelp, &QToolButton::clicked, this, []() { ShowHelpContext(450); });
    m_accrualGrid->OnClick = [this](TStringAlignGrid *) { grdAccrualsClick(); };
    m_accrualGrid->OnDblClick = [this](TStringAlignGrid *) { spdRecClick(false); };
    connect(m_ok, &QPushButton::clicked, this, &TfrmEmpRec::cmdOKClick);
    connect(m_help, &QPushButton::clicked, this, &TfrmEmpRec::cmdHelpClick);
}

TfrmEmpRec::~TfrmEmpRec()
{
    // Has to be called from this destructor: in the base destructor a virtual FormDestroy would no
    // longer reach this class, and the members it uses would be gone.
    RunFormDestroy();
}

// --- creation --------------------------------------------------------------------------------------

void TfrmEmpRec::FormCreate()
{
    ApplyFormFonts(this);
    m_startDate->SetDateFormat(DateDisplayFormat);
    m_endDate->SetDateFormat(DateDisplayFormat);
    const QFontMetrics canvas(font());
    // Both lists must exist before the pages are built, as BuildPolicyPage and BuildCustomDataPage
    // create one row for each of their items.
    m_benefits = std::make_unique<TBenefitListClass>(canvas);
    m_fields = std::make_unique<TUserFieldListClass>(canvas);
    BuildPolicyPage();
    BuildCustomDataPage();
    BuildPageBar();
    ApplyToolbarStyle(m_newRec->parentWidget());

    FillDeptCombo(m_depts, false, true, 0);
    // Added on top after the fill, so index 0 stands for no department and index 1 is the first
    // real one; FormActivate relies on this when it presets a department.
    m_depts->insertItem(0, QStringLiteral("<No Department>"), 0);
    m_depts->setCurrentIndex(0);
    if (RecordInDays)
        m_accrualHeader->Sections()[1]->SetText(QStringLiteral("Days"));

    m_accruals = std::make_unique<TAccrualListClass>();
    // Without any reason a start could not be given one.
    TIDStringList reasons = ReasonComboRows(false, true, 0);
    // Nothing turns New on again later: RefreshAccrualGrid and spdRecClick read its enabled state
    // as the sign that there are reasons to choose from.
    if (reasons.Count() == 0)
        for (QToolButton *b : {m_newRec, m_edit, m_print, m_delete})
            b->setEnabled(false);
    m_policies = std::make_unique<TEmpBenefitPolicyListClass>();
    ShowPage(1);
    // Holds back the field handlers until FormActivate has filled the controls; without it,
    // leaving a still empty field would write that emptiness into the record.
    m_loading = true;
    // The saved widths come first and are then widened to what the cells need, so a narrow width
    // from an earlier session cannot cut off the values.
    RestoreHeaderWidths(m_accrualHeader, m_accrualGrid, ProgramKey, AccrualsName);
    FitAccrualSections(reasons.Strings);
}

void TfrmEmpRec::FitAccrualSections(const QStringList &reasonNames)
{
    // The widest cells: the longest reason's name, a four-digit amount below zero and a date.
    QString longest;
    // Longest by number of characters, which stands in for the widest in pixels; of equally long
    // names the first one counts.
    for (const QString &name : reasonNames)
        if (name.size() > longest.size())
            longest = name;
    // Without a configured hour format the amount is measured as "-9999.99", eight characters
    // wide.
    const QString amount =
        FormatFloat(HourDisplayFormat.isEmpty() ? QStringLiteral("0.00") : HourDisplayFormat, -9999.99);
    // Day and month both have two digits, so a date format that drops leading zeros is still
    // measured at its full length.
    const QString date = FormatDate(EncodeDate(2099, 12, 28), DateDisplayFormat.isEmpty() ? DateFormat() : DateDisplayFormat);
    // Kept in a member because ArrangeAccrualColumns needs the date section's least width again at
    // every resize.
    m_accrualLeast = LeastSectionWidths(m_accrualHeader, m_accrualGrid->font(), {longest, amount, date});
    WidenSections(m_accrualHeader, m_accrualLeast);
    ArrangeAccrualColumns();
}

void TfrmEmpRec::ArrangeAccrualColumns()
{
    // A resize can arrive before FitAccrualSections has measured anything; value(2) then gives 0
    // instead of reading past the end of an empty list.
    FillLastSection(m_accrualHeader, m_accrualLeast.value(2));
    const TQMHeaderSections &sections = m_accrualHeader->Sections();
    m_accrualGrid->SetColWidths(0, sections[0]->Width() - 1);
    m_accrualGrid->SetColWidths(1, sections[1]->Width() - 1);
    const int used = sections[0]->Width() + sections[1]->Width();
    // The date column takes what the viewport has left. With sections of 208 and 54 and a viewport
    // 400 wide that is 400 - 262 - 3 = 135.
    int last = m_accrualGrid->viewport()->width() - used - 3;
    // From five rows on, room for a scroll bar is taken off too: 135 becomes 117 with one 17 wide.
    if (m_accrualGrid->RowCount() >= 5)
        last -= ScrollWidth() + 1;
    // In a narrow window the remainder can be small or negative; the column then keeps its
    // section's width less one.
    m_accrualGrid->SetColWidths(2, qMax(sections[2]->Width() - 1, last));
}

void TfrmEmpRec::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    ArrangeAccrualColumns();
}

void TfrmEmpRec::BuildPolicyPage()
{
    auto *layout = new QGridLayout(m_benefitBox);
    // Without this right no Add Policy button is created and m_benefitButtons stays empty, which
    // cboBenefitClick recognises by the list's size.
    const bool mayAdd = (UserRights & urPolicies) != 0;
    // The index n ties everything together: grid row n, label n, box n, button n and item n of
    // m_benefits belong to the same reason, and the later methods address them all by it.
    for (int n = 0; n < m_benefits->Count(); ++n) {
        auto *label = new QLabel(AndAdjustment(m_benefits->GetName(n)), m_benefitBox);
        label->setObjectName(QStringLiteral("lblBenefit%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *box = new TQMComboBox(m_benefitBox);
        box->setObjectName(QStringLiteral("cboBenefit%1").arg(n));
        FillPolicyCombo(box, m_benefits->GetReasonID(n), mayAdd);
        box->setCurrentIndex(-1);
        label->setBuddy(box);
        layout->addWidget(label, n, 0);
        layout->addWidget(box, n, 1);
        connect(box, &QComboBox::activated, this, [this, n](int index) { cboBenefitClick(n, index); });
        m_benefitLabels << label;
        m_benefitBoxes << box;
        if (mayAdd) {
            auto *button = new QToolButton(m_benefitBox);
            button->setObjectName(QStringLiteral("spdBenefit%1").arg(n));
            button->setText(QStringLiteral("Add Policy"));
            button->setEnabled(false);
            layout->addWidget(button, n, 2);
            connect(button, &QToolButton::clicked, this, [this, n]() { spdBenefitClick(n); });
            m_benefitButtons << button;
        }
    }
    if (m_benefits->Count() == 0) {
        auto *none = new QLabel(QStringLiteral("No Employee Benefits have been defined."), m_benefitBox);
        QFont bold = none->font();
        bold.setBold(true);
        none->setFont(bold);
        layout->addWidget(none, 0, 0, Qt::AlignCenter);
    }
    // The stretch goes to the row below the last one and keeps the rows at the top: three benefits
    // use rows 0 to 2 and the stretch is row 3. With none, it is row 1, under the message in row
    // 0.
    layout->setRowStretch(qMax(1, m_benefits->Count()), 1);
}

void TfrmEmpRec::BuildCustomDataPage()
{
    auto *layout = new QGridLayout(m_customBox);
    // m_otherEdits and m_values grow together, one entry per field, so position n in one belongs
    // to position n in the other; TextFieldExit and LoadCustomValues depend on that.
    for (int n = 0; n < m_fields->Count(); ++n) {
        const TUserFieldRecClass *item = m_fields->Items(n);
        auto *label = new QLabel(AndAdjustment(item->FieldDesc()), m_customBox);
        label->setObjectName(QStringLiteral("lblCustom%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *edit = new QLineEdit(m_customBox);
        edit->setObjectName(QStringLiteral("txtOther%1").arg(n));
        SetTextLimit(edit, 30);
        label->setBuddy(edit);
        layout->addWidget(label, n, 0);
        layout->addWidget(edit, n, 1);
        edit->installEventFilter(new TLeaveHook(this, [this, edit]() { TextFieldExit(edit); }));
        m_otherEdits << edit;
        // Carries just the field's id for now; LoadCustomValues adds the employee's id and reads
        // the text.
        auto value = std::make_unique<TEmpFieldRecClass>();
        value->FieldID = item->FieldID;
        m_values.push_back(std::move(value));
    }
    if (m_fields->Count() == 0) {
        auto *none = new QLabel(QStringLiteral("No Custom Employee Data fields have been defined.") + CR2
                                    + QStringLiteral("To add your own data items to an employee record, select the 'Custom "
                                                     "Employee Data Items...' option from the Edit menu and enter the "
                                                     "appropriate information."),
                                m_customBox);
        none->setWordWrap(true);
        none->setAlignment(Qt::AlignCenter);
        QFont bold = none->font();
        bold.setBold(true);
        none->setFont(bold);
        layout->addWidget(none, 0, 0);
    }
    layout->setRowStretch(qMax(1, m_fields->Count()), 1);
}

void TfrmEmpRec::BuildPageBar()
{
    auto *layout = new QVBoxLayout(m_pageBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 5; ++i) {
        auto *button = new TFlatImage(m_pageBar);
        button->setObjectName(QStringLiteral("P%1").arg(i + 1));
        button->SetPicture(style()->standardIcon(Pages[i].Picture).pixmap(32, 32));
        button->SetStrValue(QLatin1String(Pages[i].Caption));
        button->SetTopMargin(7);
        button->setFixedHeight(ScaleByDPI(70));
        button->setAccessibleName(QLatin1String(Pages[i].Caption));
        auto *caption = new QLabel(MnemonicCaption(QLatin1String(Pages[i].Caption), Pages[i].Mnemonic), button);
        caption->setTextFormat(Qt::RichText);
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        caption->setWordWrap(true);
        auto *buttonLayout = new QVBoxLayout(button);
        buttonLayout->setContentsMargins(2, 2, 2, 4);
        buttonLayout->addStretch(1);
        buttonLayout->addWidget(caption);
        button->OnClick = [this, i](TFlatImage *) { ShowPage(i + 1); };
        layout->addWidget(button);
        m_pageButtons << button;
    }
    layout->addStretch(1);
    // Letters and buttons are listed in the same page order. Each letter is read from the caption,
    // so "Comments" with position 1 gives o. Keyboard and mouse both end in ShowPage.
    TPageKeys keys;
    keys.Buttons = m_pageButtons;
    for (const TPageInfo &page : Pages)
        keys.Letters << QLatin1String(page.Caption).at(page.Mnemonic);
    keys.Current = [this]() { return m_page; };
    keys.Show = [this](int page) { ShowPage(page); };
    InstallPageKeys(this, keys);
}

// --- pages -----------------------------------------------------------------------------------------

void TfrmEmpRec::ShowPage(int page)
{
    // Refusing other numbers keeps m_page within 1 to 5, which HelpContext needs to index Pages
    // without a check of its own.
    if (page < 1 || page > 5)
        return;
    m_page = page;
    m_panels->setCurrentIndex(page - 1);
    m_selection->setText(QStringLiteral(" ") + QLatin1String(Pages[page - 1].Caption));
    m_titlePicture->setPixmap(style()->standardIcon(Pages[page - 1].Picture).pixmap(16, 16));
    // The page's first field takes the focus; a page without one leaves it on the page's button.
    QWidget *first = nullptr;
    switch (page) {
    case 1:
        first = m_firstName;
        break;
    case 2:
        first = m_otherEdits.isEmpty() ? nullptr : m_otherEdits.first();
        break;
    case 3:
        first = m_comments;
        break;
    case 4:
        first = m_accrualGrid;
        break;
    default:
        first = m_benefitBoxes.isEmpty() ? nullptr : m_benefitBoxes.first();
        break;
    }
    // A field can be disabled because the whole stack is, when another user holds the employee, or
    // because the employee is not eligible for benefits. setFocus would do nothing there, so the
    // page's button takes the focus instead.
    if (first && first->isEnabled())
        first->setFocus();
    else if (!m_pageButtons.isEmpty())
        m_pageButtons[page - 1]->setFocus();
}

void TfrmEmpRec::FormActivate()
{
    // Later activations, such as the return from one of this window's dialogs, must not fill
    // again: the custom values and assignments would be read anew and the edits made since would
    // be lost.
    if (!FirstActivation() || !m_employee)
        return;
    TEmployeeRecClass &emp = *m_employee;
    if (emp.EmpID != 0) {
        setWindowTitle(QStringLiteral("Edit Employee"));
    } else {
        setWindowTitle(QStringLiteral("New Employee"));
        // Today is a suggestion, not an edit. Clearing the modified mark lets an untouched new
        // employee be closed without a question.
        emp.SetStartDate(Today());
        emp.SetModified(false);
    }
    m_firstName->setText(emp.FirstName());
    m_lastName->setText(emp.LastName());
    m_empCode->setText(emp.EmpCode());
    m_startDate->SetDate(emp.StartDate() == 0 ? Today() : emp.StartDate());
    m_endDate->SetDate(emp.EndDate());
    m_active->setChecked(emp.ActiveFlag());
    m_benefitsBox->setChecked(emp.EligibleFlag());

    // A CurrentDeptID of 0 is a user not tied to one department. That user, or one opening an
    // employee who already has a department, sees the employee's own; just a tied user with an
    // unassigned employee gets the preset below.
    if (CurrentDeptID == 0 || emp.DeptID() != 0) {
        int index = m_depts->IndexOfData(emp.DeptID());
        // The employee's department is missing from the combo; it is inserted under <No
        // Department> so that the window still shows it and does not appear to have none.
        if (index < 0) {
            m_depts->insertItem(1, emp.GetDeptName(), emp.DeptID());
            index = 1;
        }
        m_depts->setCurrentIndex(index);
    } else if (m_depts->count() > 1) {
        // A user tied to a department adds employees to that department.
        m_depts->setCurrentIndex(1);
        // Presetting the department is not the user's edit, so the mark is put back to what it was
        // before SetDeptID.
        const bool wasModified = emp.GetModified();
        emp.SetDeptID(m_depts->GetItemData(1));
        emp.SetModified(wasModified);
    }
    m_manager->setChecked(emp.CheckIsManager());
    // The Manager box needs a department to refer to, and a user tied to one department also needs
    // the right to edit departments.
    m_manager->setEnabled(m_depts->GetItemData(m_depts->currentIndex()) != 0
                          && (CurrentDeptID == 0 || (UserRights & urDepartments) != 0));
    m_position->setText(emp.Position());
    m_comments->setPlainText(emp.Comments());
    LoadCustomValues();
    LoadPolicyBoxes();
    // The list needs the id before it can load. A new employee has id 0 and nothing stored, so its
    // list stays empty until the start date is left or the save fills it.
    m_accruals->EmpID = emp.EmpID;
    if (emp.EmpID != 0)
        m_accruals->LoadForEmployee();
    RefreshAccrualGrid();
    // Another user holds the employee: the window shows it but cannot save it. Nobody holding it, the
    // first change takes the lock.
    const bool mayWrite = emp.EmpID == 0 || emp.Holder().isEmpty() || emp.Holder() == CurrentUserName;
    // Disabling the stack greys out the controls of every page, while the page bar outside it
    // still works for looking around. cmdOKClick tests the OK button's state as well.
    m_ok->setEnabled(mayWrite);
    m_panels->setEnabled(mayWrite);
    // The SetDate calls above raised both marks through textChanged; left standing, they would
    // make OK treat the loaded dates as unread input.
    m_startDirty = m_endDirty = false;
    // From here on the field handlers write into the record.
    m_loading = false;
    QGuiApplication::restoreOverrideCursor();
}

void TfrmEmpRec::LoadCustomValues()
{
    for (size_t n = 0; n < m_values.size(); ++n) {
        TEmpFieldRecClass &value = *m_values[n];
        value.EmpID = m_employee->EmpID;
        // Kept aside because the handler below clears the record and then has to set both key
        // fields again.
        const int fieldID = value.FieldID;
        try {
            value.Load();
        } catch (const ERecNotFoundError &) {
            // No value stored yet: an empty one that the save adds once it is given text.
            value.Clear();
            value.EmpID = m_employee->EmpID;
            value.FieldID = fieldID;
        }
        m_otherEdits[int(n)]->setText(value.FieldValue());
    }
}

void TfrmEmpRec::LoadPolicyBoxes()
{
    const bool eligible = m_benefitsBox->isChecked();
    // Just the display is emptied here. m_policies keeps its assignments, because WriteAll goes
    // through them to delete the stored ones when the employee is saved as not eligible.
    if (!eligible) {
        for (int n = 0; n < m_benefitBoxes.size(); ++n) {
            m_benefitLabels[n]->setEnabled(false);
            m_benefitBoxes[n]->setEnabled(false);
            m_benefitBoxes[n]->setCurrentIndex(-1);
        }
        return;
    }
    for (TQMComboBox *box : m_benefitBoxes)
        box->setCurrentIndex(-1);
    m_policies->EmpID = m_employee->EmpID;
    m_policies->LoadForEmployee();
    for (int i = 0; i < m_policies->Count(); ++i) {
        TEmpBenefitPolicyRecClass *assignment = m_policies->Items(i);
        // Matches by reason, since the assignments need not come in the order of the rows. One
        // whose reason has no row on the page is passed over and stays in the list.
        for (int n = 0; n < m_benefits->Count(); ++n) {
            if (m_benefits->GetReasonID(n) != assignment->ReasonID)
                continue;
            TQMComboBox *box = m_benefitBoxes[n];
            // Looked up by id first, then by the whole name in the same letter case.
            int index = box->IndexOfData(assignment->PolicyID());
            if (index < 0)
                index = box->findText(assignment->GetPolicyName(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
            box->setCurrentIndex(index);
            m_benefitLabels[n]->setEnabled(true);
            box->setEnabled(true);
        }
    }
    // Reasons without an assignment get the reason's default policy, which is saved with the employee.
    for (int n = 0; n < m_benefits->Count(); ++n) {
        TQMComboBox *box = m_benefitBoxes[n];
        if (box->currentIndex() >= 0)
            continue;
        m_benefitLabels[n]->setEnabled(true);
        box->setEnabled(true);
        const int reasonID = m_benefits->GetReasonID(n);
        const int index = box->findText(GetDefaultPolicyName(reasonID), Qt::MatchFixedString | Qt::MatchCaseSensitive);
        box->setCurrentIndex(index);
        auto assignment = std::make_unique<TEmpBenefitPolicyRecClass>();
        assignment->EmpID = m_employee->EmpID;
        assignment->ReasonID = reasonID;
        assignment->SetPolicyID(box->GetItemData(index));
        // Filling in a default is not an edit by the user, so it must not bring up the save
        // question when the window is closed.
        assignment->SetModified(false);
        m_policies->Add(std::move(assignment));
    }
}

// --- page 1 ----------------------------------------------------------------------------------------

void TfrmEmpRec::TextFieldExit(QWidget *field)
{
    if (m_loading || !m_employee)
        return;
    TEmployeeRecClass &emp = *m_employee;
    // The field is recognised by its pointer. FormCloseQuery may pass whatever widget has the
    // focus; one that is no text field of this window matches no branch, as the search in
    // m_otherEdits gives -1, and nothing is written.
    if (field == m_firstName)
        emp.SetFirstName(m_firstName->text());
    else if (field == m_lastName)
        emp.SetLastName(m_lastName->text());
    else if (field == m_empCode)
        emp.SetEmpCode(m_empCode->text());
    else if (field == m_position)
        emp.SetPosition(m_position->text());
    else if (field == m_comments)
        emp.SetComments(m_comments->toPlainText());
    else if (const int n = int(m_otherEdits.indexOf(qobject_cast<QLineEdit *>(field))); n >= 0)
        m_values[size_t(n)]->SetFieldValue(m_otherEdits[n]->text());
}

// Shared by both dates; start selects the field, its two marks and the record's date. False means
// that the text was refused as a date and the focus was sent back to the field; every other way
// out gives true.
bool TfrmEmpRec::DateExit(TDateEdit *edit, bool start)
{
    bool &dirty = start ? m_startDirty : m_endDirty;
    bool &valid = start ? m_startValid : m_endValid;
    if (!m_employee)
        return true;
    // This is where the focus has gone, not the field being left. It lets the user cancel or open
    // the help with a half-typed date without being held up by a message.
    QWidget *target = QApplication::focusWidget();
    if (target && (target == m_cancel || target == m_help)) {
        // Leaving for Cancel or Help reads nothing and shows nothing.
        edit->SetValidateInput(false);
        return true;
    }
    edit->SetValidateInput(true);
    // Read before the record changes: below it tells the accrual starts that still follow the old
    // start date from those dated otherwise.
    const TDate before = m_employee->StartDate();
    // An empty field is accepted here and stored as 0. For the start date RequiredFieldsGiven
    // refuses it later, at the save.
    if (edit->text().isEmpty()) {
        if (start)
            m_employee->SetStartDate(0);
        else
            m_employee->SetEndDate(0);
        dirty = false;
        valid = true;
        return true;
    }
    try {
        edit->ValidateDate();
    } catch (const EInvalidDateError &error) {
        AppMessageDlg(QStringLiteral("Invalid date format"), error.Message(), mtInformation, mbOK);
        edit->setFocus();
        // The text has been read, so the dirty mark goes; the cleared valid mark alone remembers
        // the refusal and makes cmdOKClick run this rule again even if the user does not touch the
        // field.
        dirty = false;
        valid = false;
        return false;
    }
    dirty = false;
    valid = true;
    if (!start) {
        m_employee->SetEndDate(edit->Date());
        return true;
    }
    m_employee->SetStartDate(edit->Date());
    if (m_employee->EmpID == 0) {
        // A new employee's starts follow the start date until the user dates them otherwise.
        const TDate newDate = edit->Date();
        for (int n = 0; n < m_benefits->Count(); ++n) {
            const int reasonID = m_benefits->GetReasonID(n);
            if (TEmpAccrualRecClass *found = StartOfReason(reasonID)) {
                // Moving the start from 1 March to 10 March takes along a start dated 1 March and
                // one dated 5 March, while one dated 15 March stays. Moving it back from 10 March
                // to 1 March takes along those dated exactly 10 March.
                if (found->AccrualDate() == before || found->AccrualDate() < newDate)
                    found->SetAccrualDate(newDate);
            } else {
                AddEmptyStart(reasonID, newDate);
            }
        }
    }
    RefreshAccrualGrid();
    return true;
}

// Gives null when the reason has no start; if the list holds several for it, the last one is
// returned. The pointer belongs to m_accruals and must not be kept past a removal.
TEmpAccrualRecClass *TfrmEmpRec::StartOfReason(int reasonID) const
{
    TEmpAccrualRecClass *found = nullptr;
    for (int i = 0; i < m_accruals->Count(); ++i)
        if (m_accruals->Items(i)->ReasonID == reasonID)
            found = m_accruals->Items(i);
    return found;
}

// Adds a start of zero hours to the list in memory; nothing is stored until the save. For a new
// employee it carries id 0, which WriteAll replaces once the employee has been saved.
void TfrmEmpRec::AddEmptyStart(int reasonID, TDate date)
{
    auto start = std::make_unique<TEmpAccrualRecClass>();
    start->EmpID = m_employee->EmpID;
    start->SetReasonID(reasonID);
    start->SetAccrualDate(date);
    start->SetAccruedHours(0);
    m_accruals->Add(std::move(start));
}

bool TfrmEmpRec::txtStartDateExit()
{
    return DateExit(m_startDate, true);
}

bool TfrmEmpRec::txtEndDateExit()
{
    return DateExit(m_endDate, false);
}

void TfrmEmpRec::spdStartDateClick()
{
    TfrmPickDate picker(this);
    picker.DateText = m_startDate->text();
    if (ExecModal(&picker) == QDialog::Accepted) {
        m_startDate->SetDate(ParseUserDate(picker.DateText));
        // The date was set in code while the focus was elsewhere, so the leave rule is called
        // directly to bring it into the record and, for a new employee, into the accrual starts.
        txtStartDateExit();
        m_startDate->setFocus();
    }
}

void TfrmEmpRec::spdEndDateClick()
{
    TfrmPickDate picker(this);
    picker.DateText = m_endDate->text();
    if (ExecModal(&picker) == QDialog::Accepted) {
        m_endDate->SetDate(ParseUserDate(picker.DateText));
        // As for the start date, the rule is run by hand so that the picked date reaches the
        // record at once.
        txtEndDateExit();
        m_endDate->setFocus();
    }
}

void TfrmEmpRec::chkBenefitsClick()
{
    if (m_loading || !m_employee)
        return;
    m_employee->SetEligibleFlag(m_benefitsBox->isChecked());
    // Ticking the box reads the stored assignments and adds defaults for the remaining reasons;
    // clearing it blanks the page. Stored assignments are not deleted before WriteAll.
    LoadPolicyBoxes();
}

void TfrmEmpRec::chkManagerClick()
{
    if (m_loading || !m_employee)
        return;
    m_employee->SetIsManager(m_manager->isChecked());
}

void TfrmEmpRec::chkActiveClick()
{
    if (m_loading || !m_employee)
        return;
    m_employee->SetActiveFlag(m_active->isChecked());
}

void TfrmEmpRec::cboDeptsClick(int index)
{
    if (m_loading || !m_employee || index < 0)
        return;
    const int deptID = m_depts->GetItemData(index);
    m_employee->SetDeptID(deptID);
    if (deptID == 0) {
        m_manager->setChecked(false);
        m_manager->setEnabled(false);
        return;
    }
    m_manager->setEnabled(true);
    TDeptRecClass dept;
    dept.DeptID = deptID;
    try {
        dept.Load();
        // The tick shows what the department's record says now. The test for an id above 0 keeps a
        // new employee, whose id is 0, from matching a ManagerID of 0.
        m_manager->setChecked(m_employee->EmpID > 0 && dept.ManagerID() == m_employee->EmpID);
    } catch (const ERecNotFoundError &) {
        m_manager->setChecked(false);
    }
}

void TfrmEmpRec::cboDeptsDropDown()
{
    const QString previous = m_depts->currentText();
    FillDeptCombo(m_depts, false, true, m_depts->GetItemData(m_depts->currentIndex()));
    m_depts->insertItem(0, QStringLiteral("<No Department>"), 0);
    // The refill can shift the positions, so the choice is found again by its text. A name that is
    // no longer listed gives -1, which leaves the combo without a selection.
    m_depts->setCurrentIndex(m_depts->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

// --- page 5 ----------------------------------------------------------------------------------------

void TfrmEmpRec::cboBenefitClick(int row, int index)
{
    // The index can be -1 when spdBenefitClick passes on the result of a lookup that found
    // nothing; the assignment is then left alone.
    if (row < 0 || row >= m_benefitBoxes.size() || index < 0)
        return;
    const int policyID = m_benefitBoxes[row]->GetItemData(index);
    const bool mayAdd = row < m_benefitButtons.size();
    // The entry with id 0 is no policy to assign: it just enables Add Policy, for users who have
    // that button, and the assignment keeps its former policy until a real one is picked or
    // created.
    if (policyID == 0) {
        if (mayAdd)
            m_benefitButtons[row]->setEnabled(true);
        return;
    }
    if (mayAdd)
        m_benefitButtons[row]->setEnabled(false);
    const int reasonID = m_benefits->GetReasonID(row);
    // The position in m_policies is not the row number: loaded assignments come first and defaults
    // are appended after them, so the assignment is found by its reason.
    for (int i = 0; i < m_policies->Count(); ++i)
        if (m_policies->Items(i)->ReasonID == reasonID)
            m_policies->Items(i)->SetPolicyID(policyID);
}

void TfrmEmpRec::spdBenefitClick(int row)
{
    if (row < 0 || row >= m_benefitBoxes.size())
        return;
    TBenefitRecClass policy;
    policy.PolicyID = 0;
    policy.Load();
    // Declared after the policy and so released before it. It is held through the wizard and the
    // refill of the combo, until the method returns.
    TRecordLock lock(policy, CurrentUserName);
    if (!lock.Held())
        return; // the record class has told why
    // CountReasonPolicies takes no argument, so the reason has to be in the record before the
    // call.
    policy.SetReasonID(m_benefits->GetReasonID(row));
    policy.CountReasonPolicies();
    TfrmBenefitWizard wizard(this);
    wizard.SetPolicy(&policy);
    const bool saved = ExecModal(&wizard) == QDialog::Accepted;
    if (saved) {
        TQMComboBox *box = m_benefitBoxes[row];
        FillPolicyCombo(box, m_benefits->GetReasonID(row), true);
        // The refilled combo is searched by the id the policy carries after the save.
        // setCurrentIndex does not emit activated, so cboBenefitClick is called by hand to store
        // the choice in the assignment.
        const int index = box->IndexOfData(policy.PolicyID);
        box->setCurrentIndex(index);
        cboBenefitClick(row, index);
        m_benefitButtons[row]->setEnabled(false);
    }
}

// --- page 4 ----------------------------------------------------------------------------------------

void TfrmEmpRec::RefreshAccrualGrid()
{
    // The grid shows the list in memory, unsaved edits included. Every change to m_accruals has to
    // be followed by this call, since column 3 holds positions in the list that go stale
    // otherwise.
    const bool deletedExist = FillAccrualGrid(m_accrualGrid, *m_accruals);
    const bool any = m_accruals->Count() > 0;
    // The check for reasons made in FormCreate is remembered in the state of the New button.
    const bool haveReasons = m_newRec->isEnabled();
    m_edit->setEnabled(any && haveReasons);
    m_delete->setEnabled(any && haveReasons);
    m_print->setEnabled(any && haveReasons && !NoPrinter);
    m_undo->setEnabled(deletedExist);
    // The number of rows may have crossed five, which changes the width left for the date column.
    ArrangeAccrualColumns();
    // Delete follows the row the grid shows, also before any click on it.
    grdAccrualsClick();
}

// Finds the row by reason id because a refill may have moved it. If the reason is not in the grid,
// the selection stays as it is.
void TfrmEmpRec::SelectAccrualRow(int reasonID)
{
    for (int row = 0; row < m_accrualGrid->RowCount(); ++row)
        if (m_accrualGrid->Cell(4, row).toInt() == reasonID) {
            m_accrualGrid->SetRow(row);
            break;
        }
}

void TfrmEmpRec::grdAccrualsClick()
{
    // Edit is enabled when there are both starts and reasons; without it there is no row that
    // could be deleted.
    if (!m_edit->isEnabled()) {
        m_delete->setEnabled(false);
        return;
    }
    // Every benefit reason keeps its one start: only starts of other reasons can go.
    const int reasonID = m_accrualGrid->Cell(4, qMax(0, m_accrualGrid->Row())).toInt();
    bool benefit = false;
    for (int n = 0; n < m_benefits->Count(); ++n)
        benefit = benefit || m_benefits->GetReasonID(n) == reasonID;
    m_delete->setEnabled(!benefit);
}

void TfrmEmpRec::spdRecClick(bool newStart)
{
    if (!m_newRec->isEnabled() || !m_employee)
        return;
    const int row = m_accrualGrid->Row();
    TEmpAccrualRecClass *start = nullptr;
    std::unique_ptr<TEmpAccrualRecClass> fresh;
    // Edit or a double-click without a usable row leaves start at null and falls through to a new
    // one, so a double-click on an empty grid acts like New. The index from column 3 is checked
    // before it is used.
    if (!newStart && m_accruals->Count() > 0 && row >= 0) {
        const int index = m_accrualGrid->Cell(3, row).toInt();
        if (index >= 0 && index < m_accruals->Count())
            start = m_accruals->Items(index);
    }
    // A new start is owned here and not by the list until the dialog has been accepted, so every
    // early return simply drops it.
    if (!start) {
        fresh = std::make_unique<TEmpAccrualRecClass>();
        fresh->EmpID = m_employee->EmpID;
        start = fresh.get();
    }
    try {
        TfrmAccrualRec dialog(this);
        dialog.SetMinimumDate(m_employee->StartDate());
        dialog.SetAccrual(start);
        dialog.SetAccrualList(m_accruals.get());
        if (ExecModal(&dialog) != QDialog::Accepted)
            return;
    } catch (const ERecNotFoundError &) {
        AppMessageDlg(QStringLiteral("Missing Reason record"),
                      QStringLiteral("This Daysaway Reason has been deleted by another user and is no longer available."),
                      mtWarning, mbOK);
        return;
    }
    // The row is found again by reason after the refill, as its number may differ from before; for
    // a new start there was no number at all.
    const int reasonID = start->ReasonID;
    if (fresh)
        m_accruals->Add(std::move(fresh));
    RefreshAccrualGrid();
    SelectAccrualRow(reasonID);
    grdAccrualsClick();
}

void TfrmEmpRec::spdDeleteClick()
{
    const int row = m_accrualGrid->Row();
    if (row < 0 || m_accruals->Count() == 0)
        return;
    const int index = m_accrualGrid->Cell(3, row).toInt();
    if (index < 0 || index >= m_accruals->Count())
        return;
    TEmpAccrualRecClass *start = m_accruals->Items(index);
    // The delete runs at once and is not part of the transaction in ValidateAndSave, so cancelling
    // the dialog does not take it back. If it fails, the list and the grid stay as they were.
    try {
        TRecordLock lock(*start, CurrentUserName);
        if (!lock.Held() || !start->Delete(CurrentUserName))
            return; // after the record's message
        lock.Dismiss(); // the deleted row took its lock mark with it
    } catch (const ERecDeleteFailedError &error) {
        AppMessageDlg(QStringLiteral("Delete error"), error.Message(), mtWarning, mbOK);
        return;
    }
    // Waits until the block above has ended: the lock refers to the start, which the list gives up
    // here.
    m_accruals->Remove(index);
    RefreshAccrualGrid();
    // The following start moves up into the deleted one's row and is selected. After deleting row
    // 3 of rows 0 to 3, min(3, 2) selects row 2, the new last one.
    m_accrualGrid->SetRow(qMin(row, m_accrualGrid->RowCount() - 1));
    grdAccrualsClick();
}

void TfrmEmpRec::spdUndoClick()
{
    if (!m_employee)
        return;
    const int row = m_accrualGrid->Row();
    if (!ExecRestoreWindow(this, QLatin1Char('A'), m_employee->EmpID))
        return;
    // The restored starts are in the table again; the list takes those it does not hold, keeping the
    // edits of the others.
    TAccrualListClass stored;
    stored.EmpID = m_employee->EmpID;
    stored.LoadForEmployee();
    for (int i = 0; i < stored.Count(); ++i) {
        const int reasonID = stored.Items(i)->ReasonID;
        bool held = false;
        for (int j = 0; j < m_accruals->Count(); ++j)
            held = held || m_accruals->Items(j)->ReasonID == reasonID;
        if (held)
            continue;
        // Read anew by employee and reason, because the objects in stored belong to that list and
        // end with this method.
        auto start = std::make_unique<TEmpAccrualRecClass>();
        start->EmpID = m_employee->EmpID;
        start->ReasonID = reasonID;
        start->Load();
        m_accruals->Add(std::move(start));
    }
    RefreshAccrualGrid();
    if (row >= 0 && row < m_accrualGrid->RowCount())
        m_accrualGrid->SetRow(row);
    grdAccrualsClick();
}

void TfrmEmpRec::spdPrintClick()
{
    if (!m_employee)
        return;
    // A list of one limits the report to this employee. It is declared before the report, which
    // gets a pointer to it, so it is still there when the report is destroyed.
    TIDStringList items;
    items.Add(m_employee->GetSortName(), m_employee->EmpID);
    TfrmDAReport report(this);
    report.Job.ReportKey = QStringLiteral("EmpInfo");
    report.Job.PrintAccrualStarts = true;
    report.Job.NewPage = true;
    report.Job.ByEmployee = true;
    report.SetSelectedItems(&items);
    report.Execute(TReportDestination::Printer);
}

// --- OK, save and close ----------------------------------------------------------------------------

void TfrmEmpRec::cmdHelpClick()
{
    ShowHelpContext(HelpContext());
}

int TfrmEmpRec::HelpContext() const
{
    return Pages[m_page - 1].HelpContext;
}

void TfrmEmpRec::FocusStart()
{
    // The order matters: ShowPage puts the focus on the page's first field, and the next line then
    // moves it to the date.
    ShowPage(1);
    m_startDate->setFocus();
}

void TfrmEmpRec::FocusEnd()
{
    ShowPage(1);
    m_endDate->setFocus();
}

void TfrmEmpRec::cmdOKClick()
{
    // A disabled OK means that another user holds the employee; this also stops a call that does
    // not come from a click.
    if (!m_employee || !m_ok->isEnabled())
        return;
    // Taking the focus runs the leave rule of the field being left.
    m_ok->setFocus();
    // A date its leave rule refused stops OK: saving the last stored date instead would write a date
    // the user did not enter.
    if ((m_startDirty || !m_startValid) && !txtStartDateExit())
        return;
    // A date is checked when it was changed since it was last read or was refused then. If moving
    // the focus has just settled it, the rule and its message do not run twice.
    if ((m_endDirty || !m_endValid) && !txtEndDateExit())
        return;
    if (!ValidateAndSave()) {
        // The checks that fail normally send the focus to the field concerned. If it is still on
        // OK, nothing has been pointed out and page 1 is shown.
        if (m_ok->hasFocus())
            ShowPage(1);
        return;
    }
    // Keeps FormCloseQuery from asking about changes while accept closes the window; the mark is
    // taken back right after.
    m_saved = true;
    accept();
    m_saved = false;
}

// Gives 0 to go back to the date field, 1 to move the employee's date to that of the entry, and 2
// to keep the date and remove the entries outside it.
int TfrmEmpRec::AskDateConflict(bool startMode, TDate entryDate, const QString &typed)
{
    TfrmTermDate dialog(this);
    dialog.Mode = startMode ? TfrmTermDate::TMode::StartDate : TfrmTermDate::TMode::TermDate;
    dialog.EntryDate = entryDate;
    dialog.DateText = typed;
    if (ExecModal(&dialog) != QDialog::Accepted)
        return 0;
    return dialog.UseDate() ? 1 : 2;
}

bool TfrmEmpRec::ValidateAndSave()
{
    if (!RequiredFieldsGiven())
        return false;
    // Every question comes before the transaction: no other copy may wait on an open dialog.
    TDate removeBefore = 0;
    TDate removeAfter = 0;
    // Both dates stay 0 unless the user chose to have entries removed; nothing is deleted yet at
    // this point.
    if (!SettleEntriesOutside(removeBefore, removeAfter) || !SettleAccrualDates())
        return false;

    // Taken before the first write. A rollback restores the databases but not the objects, which
    // by then may carry new ids, cleared modified marks and added starts.
    const std::function<void()> putBack = EditsToPutBack();
    // Has to be read now: the save gives a new employee its id, after which the test would no
    // longer tell.
    const bool isNew = m_employee->EmpID == 0;
    TDaysawayDataMod *dataMod = DaysawayDataMod;
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(dataMod);
    // If there is no store here either, the guard below covers the main database alone.
    if (!store)
        store = DeletedDataMod;
    QString deleteError;
    bool saved = false;
    try {
        // Holds the main database and the deleted-records store together, so removed entries and
        // the new data are either both kept or both undone.
        db::TransactionGuard guard{&dataMod->DaysawayDB, store ? &store->StoreDatabase() : nullptr};
        // An error text from this step skips WriteAll and leads to the rollback with saved still
        // false.
        deleteError = RemoveEntriesOutside(removeBefore, removeAfter);
        if (deleteError.isEmpty()) {
            const TWaitCursor wait;
            saved = WriteAll(isNew);
        }
        if (saved)
            guard.Commit();
        else
            guard.Rollback();
    } catch (...) {
        // The exception is passed on to the caller, but the objects are put back first so that the
        // window can be used for another attempt.
        putBack();
        ResetCursor();
        throw;
    }
    if (!saved) {
        putBack();
        ResetCursor();
        // Shown after the rollback, so that no transaction stays open while the message waits for
        // the user.
        if (!deleteError.isEmpty())
            AppMessageDlg(QStringLiteral("Delete error"), deleteError, mtWarning, mbOK);
        FocusStart();
        return false;
    }
    // Comes after the commit, so nobody else can take the employee while the changes are still
    // unwritten.
    m_employee->Unlock(CurrentUserName);
    return true;
}

bool TfrmEmpRec::RequiredFieldsGiven()
{
    // One of the two names is enough, and blanks do not count as a name.
    if (m_firstName->text().trimmed().isEmpty() && m_lastName->text().trimmed().isEmpty()) {
        AppMessageDlg(QStringLiteral("Required field"), QStringLiteral("Please enter a name for this employee."), mtInformation,
                      mbOK);
        ShowPage(1);
        return false;
    }
    if (m_startDate->text().isEmpty()) {
        AppMessageDlg(QStringLiteral("Required field"),
                      QStringLiteral("A Start Date is required for all employees so that their benefit hours can be "
                                     "calculated correctly."),
                      mtInformation, mbOK);
        FocusStart();
        return false;
    }
    return true;
}

bool TfrmEmpRec::SettleEntriesOutside(TDate &removeBefore, TDate &removeAfter)
{
    TEmployeeRecClass &emp = *m_employee;
    // A new employee has no entries yet that a date could cut off.
    if (emp.EmpID <= 0)
        return true;
    TDate earliest = 0;
    TDate latest = 0;
    EmployeeEntryRange(emp.EmpID, earliest, latest);
    // With entries from 3 May and a start date of 10 May the user is asked; if the start date is
    // kept, removeBefore becomes 10 May. An earliest date of 0 means there are no entries.
    if (earliest > 0 && earliest < emp.StartDate() && !SettleEnd(true, earliest, removeBefore))
        return false;
    // An employee without a term date has EndDate 0 and is not checked at this end. Both questions
    // may come up in one save; giving up on the first skips the second.
    if (latest > 0 && emp.EndDate() > 0 && latest > emp.EndDate() && !SettleEnd(false, latest, removeAfter))
        return false;
    return true;
}

// Handles one end of the employment: it either changes the employee's date, sets remove to the
// bound for the later deletion, or returns false with the focus on the date.
bool TfrmEmpRec::SettleEnd(bool start, TDate entryDate, TDate &remove)
{
    TEmployeeRecClass &emp = *m_employee;
    TDateEdit *edit = start ? m_startDate : m_endDate;
    switch (AskDateConflict(start, entryDate, edit->text())) {
    case 0:
        if (start)
            FocusStart();
        else
            FocusEnd();
        return false;
    case 1:
        // Moving the date to the outermost entry leaves none outside it, so remove stays 0. The
        // record is set directly below, hence the dirty mark raised by SetDate is cleared instead
        // of running the leave rule.
        edit->SetDate(entryDate);
        (start ? m_startDirty : m_endDirty) = false;
        if (start)
            emp.SetStartDate(entryDate);
        else
            emp.SetEndDate(entryDate);
        break;
    default:
        // The bound is the employee's own date, not the entry's: RemoveEntriesOutside clears
        // everything beyond it.
        remove = start ? emp.StartDate() : emp.EndDate();
        break;
    }
    return true;
}

bool TfrmEmpRec::SettleAccrualDates()
{
    const TDate startDate = m_startDate->Date();
    // An empty term date is no limit. termDate has a meaning just when this is true, so both
    // comparisons with it test the flag as well.
    const bool termGiven = !m_endDate->text().isEmpty();
    const TDate termDate = m_endDate->Date();
    QList<TEmpAccrualRecClass *> early;
    bool late = false;
    for (int i = 0; i < m_accruals->Count(); ++i) {
        TEmpAccrualRecClass *start = m_accruals->Items(i);
        if (start->AccrualDate() < startDate)
            early << start;
        if (termGiven && start->AccrualDate() > termDate)
            late = true;
    }
    if (!early.isEmpty()) {
        const int answer = AppMessageDlg(
            QStringLiteral("Adjust Date ?"),
            QStringLiteral("A Benefit Accrual Start record has an As Of Date prior to the start date entered for this "
                           "employee.")
                + CR2 + QStringLiteral("Do you want to use the start date for the As Of Date of the Accrual Start record?"),
            mtConfirmation, mbYes | mbNo | mbCancel);
        // No and Cancel are treated alike: the save stops at the start date and no accrual start
        // is changed.
        if (answer != mrYes) {
            FocusStart();
            return false;
        }
        for (TEmpAccrualRecClass *start : early) {
            start->SetAccrualDate(startDate);
            // Moving a start forward can push it past the term date. With a start date of 10 June
            // and a term date of 5 June, an accrual start of 1 June was not late before but is
            // once it has been moved.
            if (start->AccrualDate() > termDate && termGiven)
                late = true;
        }
        RefreshAccrualGrid();
    }
    if (late) {
        AppMessageDlg(QStringLiteral("Date range error"),
                      QStringLiteral("A Benefit Accrual Start record has an As Of Date after the termination date entered "
                                     "for this employee.")
                          + CR2 + QStringLiteral("Please correct entry and try again."),
                      mtInformation, mbOK);
        FocusEnd();
        return false;
    }
    return true;
}

// Copies the state of all edited objects and returns a function that puts it back after a failed
// save, so the user's edits count as unsaved again. It has to be called before the transaction
// begins.
std::function<void()> TfrmEmpRec::EditsToPutBack()
{
    TEmployeeRecClass &emp = *m_employee;
    const TEmployeeRecClass::SavedState employeeBefore = emp.State();
    std::vector<TEmpAccrualRecClass::TState> accrualsBefore;
    for (int i = 0; i < m_accruals->Count(); ++i)
        accrualsBefore.push_back(m_accruals->Items(i)->State());
    // WriteAll appends the missing starts of a new employee at the end of the list, so whatever
    // lies past this count was added by the save.
    const int accrualCount = m_accruals->Count();
    std::vector<TEmpBenefitPolicyRecClass::TState> policiesBefore;
    for (int i = 0; i < m_policies->Count(); ++i)
        policiesBefore.push_back(m_policies->Items(i)->State());
    // For the custom values just the employee's id and the modified mark are kept; the typed text
    // stays in the object as it is.
    std::vector<std::pair<int, bool>> valuesBefore;
    for (const auto &value : m_values)
        valuesBefore.emplace_back(value->EmpID, value->Modified());
    // The copies are captured by value because the locals end with this method; the employee is
    // captured by reference, as it is the dialog's own record.
    return [this, &emp, employeeBefore, accrualsBefore, accrualCount, policiesBefore, valuesBefore]() {
        emp.SetState(employeeBefore);
        // Taken off from the end so that the remaining positions stay valid: with two starts
        // before and five now, positions 4, 3 and 2 go. The states copied earlier then fit the
        // rest one by one.
        while (m_accruals->Count() > accrualCount)
            m_accruals->Remove(m_accruals->Count() - 1);
        for (int i = 0; i < m_accruals->Count() && i < int(accrualsBefore.size()); ++i)
            m_accruals->Items(i)->SetState(accrualsBefore[size_t(i)]);
        for (int i = 0; i < m_policies->Count() && i < int(policiesBefore.size()); ++i)
            m_policies->Items(i)->SetState(policiesBefore[size_t(i)]);
        for (size_t i = 0; i < m_values.size(); ++i) {
            m_values[i]->EmpID = valuesBefore[i].first;
            m_values[i]->SetModified(valuesBefore[i].second);
        }
    };
}

// Gives an empty string on success and otherwise the text for the user. Turning the engine's error
// into text lets the caller roll back before it shows a message.
QString TfrmEmpRec::RemoveEntriesOutside(TDate removeBefore, TDate removeAfter)
{
    const int empID = m_employee->EmpID;
    try {
        if (removeBefore > 0)
            DeleteEntriesOutside(empID, removeBefore, true);
    } catch (const db::EngineError &e) {
        return QStringLiteral("The following error occurred deleting Daysaway records before the Employee Start "
                              "Date: %1 - %2")
            .arg(e.Code())
            .arg(e.Message());
    }
    try {
        if (removeAfter > 0)
            DeleteEntriesOutside(empID, removeAfter, false);
    } catch (const db::EngineError &e) {
        return QStringLiteral("The following error occurred deleting Daysaway records after the Employee Term "
                              "Date: %1 - %2")
            .arg(e.Code())
            .arg(e.Message());
    }
    return QString();
}

// Writes the employee and everything that hangs on it. False can come after some parts are already
// written, so the caller has to roll back and put the objects back.
bool TfrmEmpRec::WriteAll(bool isNew)
{
    TEmployeeRecClass &emp = *m_employee;
    // First of all steps, since a new employee gets its id here and the rows written below carry
    // it as their key.
    if (!emp.Save(CurrentUserName))
        return false;
    m_accruals->EmpID = emp.EmpID;
    for (auto &value : m_values) {
        // Skipping unchanged values also keeps a field left empty from adding a row where none was
        // stored.
        if (!value->Modified())
            continue;
        value->EmpID = emp.EmpID;
        if (!value->Lock(CurrentUserName) || !value->Save(CurrentUserName))
            return false;
    }

    if (!m_policies->LockAll(CurrentUserName))
        return false;
    m_policies->EmpID = emp.EmpID;
    // Default assignments made for a new employee still carry id 0 until this loop.
    for (int i = 0; i < m_policies->Count(); ++i)
        m_policies->Items(i)->EmpID = emp.EmpID;
    if (emp.EligibleFlag()) {
        // SaveAll gives -1 when nothing stopped it; any other result ends the save.
        if (m_policies->SaveAll(CurrentUserName) != -1)
            return false;
    } else if (!isNew) {
        // No longer eligible: the employee earns under no policy.
        for (int i = 0; i < m_policies->Count(); ++i) {
            // A delete that fails ends the whole save, while a missing row is passed over and the
            // loop goes on. A new employee does not get here, having nothing stored.
            try {
                m_policies->Items(i)->Delete(CurrentUserName);
            } catch (const ERecDeleteFailedError &error) {
                RecordMessageDlg(QStringLiteral("Delete error"), error.Message(), mtWarning, mbOK);
                return false;
            } catch (const ERecNotFoundError &) {
                // never stored: nothing to take away
            }
        }
    }
    m_policies->UnlockAll(CurrentUserName);

    if (!m_accruals->LockAll(CurrentUserName))
        return false;
    m_accruals->EmpID = emp.EmpID;
    // As with the assignments, starts entered before the first save still have id 0.
    for (int i = 0; i < m_accruals->Count(); ++i)
        m_accruals->Items(i)->EmpID = emp.EmpID;
    if (isNew) {
        // Every benefit reason counts from the start date unless the user gave it a start.
        for (int n = 0; n < m_benefits->Count(); ++n) {
            const int reasonID = m_benefits->GetReasonID(n);
            // Leaving the start date field may already have added these starts, so a second one
            // per reason has to be avoided. Those added here are the ones EditsToPutBack removes
            // after a failure.
            if (!StartOfReason(reasonID))
                AddEmptyStart(reasonID, emp.StartDate());
        }
    }
    if (m_accruals->SaveAll(CurrentUserName) != -1)
        return false;
    m_accruals->UnlockAll(CurrentUserName);
    return true;
}

bool TfrmEmpRec::FormCloseQuery()
{
    if (!m_employee)
        return true;
    // The field being typed in keeps its text until it is left; a close by the window's button leaves none.
    if (QWidget *typing = focusWidget())
        TextFieldExit(typing);
    // The custom values are a plain vector without a list class, so they are searched one by one
    // for a change.
    const bool valuesModified =
        std::any_of(m_values.begin(), m_values.end(), [](const auto &value) { return value->Modified(); });
    if (!m_saved
        && (m_employee->GetModified() || m_accruals->AnyModified() || m_policies->AnyModified() || valuesModified)) {
        const int answer = AppMessageDlg(QStringLiteral("Save Changes ?"),
                                         QStringLiteral("This employee record has been modified.  Do you want to save your "
                                                        "changes?"),
                                         mtConfirmation, mbYes | mbNo | mbCancel);
        if (answer == mrCancel)
            return false;
        // A save that fails or is broken off keeps the window open with the edits in place. The
        // answer No falls through and closes without writing.
        if (answer == mrYes && !ValidateAndSave())
            return false;
    }
    const TWaitCursor wait;
    // Reached on every close that goes ahead, also when the changes were dropped, so the column
    // widths are kept regardless of the record.
    SaveHeaderWidths(m_accrualHeader, ProgramKey, AccrualsName);
    return true;
}

void TfrmEmpRec::FormDestroy()
{
    // WriteAll locks each changed value and does not release it, not even after a successful save;
    // this is where those locks are let go.
    for (auto &value : m_values)
        value->Unlock(CurrentUserName);
}
