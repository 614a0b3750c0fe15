/*
 * Leads the user through a benefit policy in four pages: the reason, the policy's general terms,
 * its rate bands and a summary. All pages work on the policy object the caller passes to
 * SetPolicy, and Next copies the controls of the second and third pages into it. The band page is
 * shown again for one band after another, with m_bandIndex and m_band marking the current one,
 * until a band reaches the upper limit of the period; that one is the last and opens the summary.
 * Finish there saves the policy, and a duplicate reason or name sends the user back to the page
 * that can mend it.
 */
#include "windows/records/BenefitWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/WaitCursor.h"
#include "core/records/TBenefit.h"
#include "core/records/TReason.h"
#include "core/records/TSQLRec.h"
#include "widgets/ColumnWidths.h"
#include "widgets/HeaderFit.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/FocusMark.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"
#include "widgets/controls/TextLimit.h"
#include "widgets/help/HelpContext.h"
#include "windows/records/ReasonRec.h"

namespace {

// FormCreate restores the summary's column widths under this key and grid name, and FormDestroy
// saves them under the same pair. Changing either string loses the widths users have stored.
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2");
const QString GridName = QStringLiteral("Policy");
const QString NextCaption = QStringLiteral("&Next");
const QString FinishCaption = QStringLiteral("&Finish");

QRadioButton *Radio(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// A row (or column) of radio buttons that exclude each other, on a widget of its own.
QWidget *RadioGroup(QWidget *group, std::initializer_list<QRadioButton *> buttons, bool vertical = false)
{
    // Qt radio buttons exclude each other when they share a parent, so no QButtonGroup is needed.
    // On the bare page, the year basis and the frequency would form one set, and choosing
    // "Monthly" would clear "Calendar Year". The cast gives both branches of the conditional one
    // type.
    QBoxLayout *layout = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(group)) : new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QRadioButton *button : buttons)
        layout->addWidget(button);
    if (!vertical)
        layout->addStretch(1);
    return group;
}

// A page's heading: the page's own font, bold and larger.
QLabel *PageTitle(QWidget *page, const QString &text)
{
    auto *title = new QLabel(text, page);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    return title;
}

TNumEdit *NumEdit(QWidget *parent, const char *name, const QString &mask, int decimals)
{
    auto *edit = new TNumEdit(parent);
    edit->setObjectName(QLatin1String(name));
    // plain numbers: the currency default would show a currency sign
    edit->SetNumericType(ntGeneral);
    edit->SetDecimals(decimals);
    edit->Masks()->SetPositiveMask(mask);
    // ReadBand calls CheckText on the boxes it reads, so the check comes with Next.
    edit->SetValidate(false);
    return edit;
}

// Runs `handler` when the watched widget loses the focus or is pressed (a drop-down box about to open).
class TEventHook : public QObject {
public:
    TEventHook(QObject *parent, QEvent::Type type, std::function<void()> handler)
        : QObject(parent), m_type(type), m_handler(std::move(handler))
    {
    }
    // An event filter runs before the watched widget handles the event, so the reason list is
    // refilled before the press opens it. The base class returns false, which lets the event go on
    // to the widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_handler();
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_handler;
};

} // namespace

// A replaceable hook: with an empty function the New Reason button is hidden and spdReasonClick
// returns at once. The result is a QDialog code, and the record stays the caller's, which reads
// the new ID from it afterwards.
std::function<int(TForm *, TReasonRecClass &)> TfrmBenefitWizard::ReasonDialog = [](TForm *owner, TReasonRecClass &reason) {
    TfrmReasonRec dialog(owner);
    dialog.SetRecord(&reason);
    return owner->ExecModal(&dialog);
};

TfrmBenefitWizard::TfrmBenefitWizard(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(160);
    setWindowTitle(QStringLiteral("Benefit Policy Wizard"));
    m_pages = new QStackedWidget(this);
    // The order here fixes the page numbers: ShowPage, cmdNextClick and cmdBackClick count on 0
    // for the reason, 1 for the policy, 2 for the bands and 3 for the summary.
    QWidget *const pages[] = {BuildReasonPage(), BuildPolicyPage(), BuildRulesPage(), BuildSummaryPage()};
    for (QWidget *page : pages)
        m_pages->addWidget(page);

    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_pages, 1);
    main->addWidget(rule);
    main->addLayout(BuildButtonRow());
    // Needs the pages and the button row to exist, since it connects controls of both.
    // FinishCreate follows because FormCreate fills and reads these controls.
    ConnectControls();
    FinishCreate();
}

// Page 0: the reason.
QWidget *TfrmBenefitWizard::BuildReasonPage()
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pnlWizard1"));
    // A child widget does not paint its own window colour unless this is set; the white palette
    // below would have no effect.
    page->setAutoFillBackground(true);
    QPalette white = page->palette();
    white.setColor(QPalette::Window, Qt::white);
    page->setPalette(white);
    auto *welcome = PageTitle(page, QStringLiteral("Benefit Policy Wizard"));
    auto *selectLabel = new QLabel(QStringLiteral("Select Benefit"), page);
    m_reasons = new TQMComboBox(page);
    m_reasons->setObjectName(QStringLiteral("cboBenefit"));
    selectLabel->setBuddy(m_reasons);
    m_newReason = new QToolButton(page);
    m_newReason->setObjectName(QStringLiteral("spdReason"));
    m_newReason->setText(QStringLiteral("New Reason"));
    auto *reasonRow = new QHBoxLayout;
    reasonRow->addWidget(m_reasons, 1);
    reasonRow->addWidget(m_newReason);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(welcome);
    layout->addStretch(1);
    layout->addWidget(selectLabel);
    layout->addLayout(reasonRow);
    layout->addStretch(1);
    return page;
}

// Page 1: the policy.
QWidget *TfrmBenefitWizard::BuildPolicyPage()
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pnlWizard2"));
    auto *title = PageTitle(page, QStringLiteral("Benefit Policy Accrual"));
    auto *nameLabel = new QLabel(QStringLiteral("Policy Name"), page);
    m_policyName = new QLineEdit(page);
    m_policyName->setObjectName(QStringLiteral("txtPolicyName"));
    SetTextLimit(m_policyName, 30);
    nameLabel->setBuddy(m_policyName);
    // The check box and its note sit on one panel so that GoToPolicyPage can turn both off in one
    // call.
    m_defaultPanel = new QWidget(page);
    m_defaultPanel->setObjectName(QStringLiteral("pnlDefault"));
    m_default = new QCheckBox(QStringLiteral("Default Policy for Benefit"), m_defaultPanel);
    m_default->setObjectName(QStringLiteral("chkDefault"));
    auto *defaultNote = new QLabel(QStringLiteral("The Default Policy is the policy that will be used if no other policy is "
                                                  "assigned to the employee."),
                                   m_defaultPanel);
    defaultNote->setWordWrap(true);
    auto *defaultLayout = new QVBoxLayout(m_defaultPanel);
    defaultLayout->setContentsMargins(0, 0, 0, 0);
    defaultLayout->addWidget(m_default);
    defaultLayout->addWidget(defaultNote);
    auto *basisBox = new QWidget(page);
    m_calendar = Radio(basisBox, "btnCalendar", QStringLiteral("Calendar Year"));
    m_anniversary = Radio(basisBox, "btnAnniversary", QStringLiteral("Anniversary Year"));
    m_userYear = Radio(basisBox, "btnUser", QStringLiteral("User defined Year"));
    RadioGroup(basisBox, {m_calendar, m_anniversary, m_userYear});
    auto *frequencyBox = new QWidget(page);
    m_annually = Radio(frequencyBox, "btnAnnually", QStringLiteral("Annually"));
    m_monthly = Radio(frequencyBox, "btnMonthly", QStringLiteral("Monthly"));
    RadioGroup(frequencyBox, {m_annually, m_monthly});
    m_rateIncreasePanel = new QWidget(page);
    m_rateIncreasePanel->setObjectName(QStringLiteral("pnlRateIncrease"));
    m_empAnniversary = Radio(m_rateIncreasePanel, "btnEmpAnniversary", QStringLiteral("Employee's Anniversary"));
    m_benefitYear = Radio(m_rateIncreasePanel, "btnBenefitYear", QStringLiteral("Beginning of Benefit Year"));
    RadioGroup(m_rateIncreasePanel, {m_empAnniversary, m_benefitYear});
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title);
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_policyName, 1);
    layout->addLayout(nameRow);
    layout->addWidget(m_defaultPanel);
    layout->addWidget(new QLabel(QStringLiteral("The benefit year is based on the"), page));
    layout->addWidget(basisBox);
    layout->addWidget(new QLabel(QStringLiteral("Employees get their earned time"), page));
    layout->addWidget(frequencyBox);
    layout->addWidget(new QLabel(QStringLiteral("Benefit rate increases should be applied on the"), page));
    layout->addWidget(m_rateIncreasePanel);
    layout->addStretch(1);
    return page;
}

// Page 2: one rate band.
QWidget *TfrmBenefitWizard::BuildRulesPage()
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pnlWizard3"));
    auto *title = PageTitle(page, QStringLiteral("Policy Rules"));
    m_start = NumEdit(page, "txtStart", QStringLiteral("#,##0"), 0);
    // The start is shown but cannot be typed: StepToNextBand takes it from the end of the band
    // before, which keeps the bands free of gaps and overlaps. The unit buttons beside it are off
    // for the same reason.
    m_start->setReadOnly(true);
    auto *startUnits = new QWidget(page);
    m_startYears = Radio(startUnits, "btnStartYears", QStringLiteral("Years"));
    m_startMonths = Radio(startUnits, "btnStartMonths", QStringLiteral("Months"));
    m_startYears->setEnabled(false);
    m_startMonths->setEnabled(false);
    RadioGroup(startUnits, {m_startYears, m_startMonths});
    m_end = NumEdit(page, "txtEnd", QStringLiteral("#,##0"), 0);
    m_end->SetValue(80);
    auto *endUnits = new QWidget(page);
    m_endYears = Radio(endUnits, "btnEndYears", QStringLiteral("Years"));
    m_endMonths = Radio(endUnits, "btnEndMonths", QStringLiteral("Months"));
    m_endYears->setChecked(true);
    RadioGroup(endUnits, {m_endYears, m_endMonths});
    m_hours = NumEdit(page, "txtHours", QStringLiteral("###0.00"), 2);
    auto *hourUnits = new QWidget(page);
    m_yearHours = Radio(hourUnits, "btnYearHours", QStringLiteral("Hours per year"));
    m_periodHours = Radio(hourUnits, "btnPeriodHours", QStringLiteral("Hours for the entire period"));
    m_yearHours->setChecked(true);
    RadioGroup(hourUnits, {m_yearHours, m_periodHours}, true);
    m_carryOver = NumEdit(page, "txtCarryOver", QStringLiteral("###0.00"), 2);
    m_carryOverLabel = new QLabel(QStringLiteral("hours into the next year"), page);
    m_max = new QCheckBox(QStringLiteral("and the balance may not exceed"), page);
    m_max->setObjectName(QStringLiteral("chkMax"));
    m_maxHours = NumEdit(page, "txtMaxHours", QStringLiteral("###0.00"), 2);
    m_maxHoursLabel = new QLabel(QStringLiteral("hours at any time"), page);
    m_maxHoursLabel->setObjectName(QStringLiteral("lblMaxHours"));
    auto *rules = new QGridLayout;
    rules->addWidget(new QLabel(QStringLiteral("An employee who has worked"), page), 0, 0, 1, 3);
    const std::initializer_list<std::tuple<const char *, QWidget *, QWidget *>> rows{
        {"at least", m_start, startUnits},
        {"up to", m_end, endUnits},
        {"will earn", m_hours, hourUnits},
        {"and can carry over up to", m_carryOver, m_carryOverLabel},
    };
    // Row 0 holds the sentence's opening words. The loop fills rows 1 to 4 and leaves row at 5 for
    // the balance limit, which is added apart because it begins with a check box instead of a
    // label.
    int row = 1;
    for (const auto &[text, value, units] : rows) {
        rules->addWidget(new QLabel(QString::fromLatin1(text), page), row, 0);
        rules->addWidget(value, row, 1);
        rules->addWidget(units, row, 2);
        ++row;
    }
    rules->addWidget(m_max, row, 0);
    rules->addWidget(m_maxHours, row, 1);
    rules->addWidget(m_maxHoursLabel, row, 2);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addLayout(rules);
    layout->addWidget(new QLabel(QStringLiteral("The up to period can not be greater than 80 years (960 months)."), page));
    layout->addStretch(1);
    return page;
}

// Page 3: the summary.
QWidget *TfrmBenefitWizard::BuildSummaryPage()
{
    auto *page = new QWidget(m_pages);
    page->setObjectName(QStringLiteral("pnlWizard4"));
    auto *title = PageTitle(page, QStringLiteral("Summary"));
    m_header = new TQMHeaderControl(page);
    m_header->setObjectName(QStringLiteral("hdrPolicy"));
    const QList<QPair<QString, int>> sections{{QStringLiteral("at least"), 68},
                                              {QStringLiteral("up to"), 68},
                                              {QStringLiteral("will earn"), 146},
                                              {QStringLiteral("and carry over"), 94},
                                              {QStringLiteral("balance max"), 83}};
    m_grid = new TStringAlignGrid(page);
    m_grid->setObjectName(QStringLiteral("grdPolicy"));
    m_grid->SetColCount(int(sections.size()));
    for (int i = 0; i < sections.size(); ++i) {
        TQMHeaderSection *section = m_header->Sections().Add();
        section->SetText(sections[i].first);
        section->SetWidth(sections[i].second);
        section->SetMinWidth(10);
        section->SetAllowClick(false);
        // Columns are one pixel narrower than their sections, here as in ArrangeSummaryColumns: a
        // section of 68 gives a column of 67.
        m_grid->SetColWidths(i, sections[i].second - 1);
    }
    // Both callbacks lead to the same routine, so the grid's columns follow the header while a
    // divider moves as well as afterwards.
    m_header->OnSectionResize = [this](TQMCustomHeaderControl *, TQMHeaderSection *) { ArrangeSummaryColumns(); };
    m_header->OnSectionTrack = [this](TQMCustomHeaderControl *, TQMHeaderSection *, int, TSectionTrackState) {
        ArrangeSummaryColumns();
    };
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("An employee who has worked for your company for..."), page));
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_grid, 1);
    return page;
}

QBoxLayout *TfrmBenefitWizard::BuildButtonRow()
{
    const auto button = [this](const QString &text, const char *name) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would press
        // the focused one. With this off, Enter keeps going to Next, the default button.
        made->setAutoDefault(false);
        return made;
    };
    m_cancel = button(QStringLiteral("Cancel"), "cmdCancel");
    m_example = button(QStringLiteral("&Examples"), "cmdExample");
    m_back = button(QStringLiteral("&Back"), "cmdBack");
    m_back->setEnabled(false);
    m_next = new QPushButton(NextCaption, this);
    m_next->setObjectName(QStringLiteral("cmdNext"));
    m_next->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_example);
    buttons->addStretch(1);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    return buttons;
}

// The clicked and activated signals come from the user, not from setChecked or setCurrentIndex.
// Code that sets such a control must therefore call the handler itself, as GoToPolicyPage does
// with BasisClick and ShowBand with chkMaxClick. The carry-over box is different: its textChanged
// also fires when code changes the text.
void TfrmBenefitWizard::ConnectControls()
{
    connect(m_reasons, &QComboBox::activated, this, &TfrmBenefitWizard::cboBenefitClick);
    m_reasons->installEventFilter(new TEventHook(this, QEvent::MouseButtonPress, [this]() { cboBenefitDropDown(); }));
    connect(m_newReason, &QToolButton::clicked, this, &TfrmBenefitWizard::spdReasonClick);
    m_policyName->installEventFilter(new TEventHook(this, QEvent::FocusOut, [this]() { txtPolicyNameExit(); }));
    for (QRadioButton *basis : {m_calendar, m_anniversary, m_userYear})
        connect(basis, &QRadioButton::clicked, this, &TfrmBenefitWizard::BasisClick);
    connect(m_max, &QCheckBox::clicked, this, &TfrmBenefitWizard::chkMaxClick);
    connect(m_carryOver, &QLineEdit::textChanged, this, &TfrmBenefitWizard::txtCarryOverChange);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_example, &QPushButton::clicked, this, &TfrmBenefitWizard::cmdExampleClick);
    connect(m_back, &QPushButton::clicked, this, &TfrmBenefitWizard::cmdBackClick);
    connect(m_next, &QPushButton::clicked, this, &TfrmBenefitWizard::cmdNextClick);
}

TfrmBenefitWizard::~TfrmBenefitWizard()
{
    // Runs while this class is still whole, so that its FormDestroy is reached and the header it
    // reads still exists; the child widgets are deleted later, by the QWidget destructor.
    RunFormDestroy();
}

void TfrmBenefitWizard::FormCreate()
{
    m_page = 0;
    m_bandIndex = 0;
    m_reasonByCaller = false;
    if (RecordInDays) {
        m_periodHours->setText(QStringLiteral("Days for the entire period"));
        m_yearHours->setText(QStringLiteral("Days per year"));
        m_carryOverLabel->setText(QStringLiteral("days into the next year"));
        m_maxHoursLabel->setText(QStringLiteral("days at any time"));
    }
    FillReasonList(m_reasons, false);
    RestoreHeaderWidths(m_header, m_grid, ProgramKey, GridName);
    ApplyFormFonts(this);
    // Must follow both the restored widths and the fonts: it measures texts in the grid's font and
    // widens sections that came back too narrow for them.
    FitSummarySections();
    m_newReason->setVisible(bool(ReasonDialog));
    // Next stays off until SetPolicy finds a reason in the policy or the user chooses one.
    m_next->setEnabled(false);
    ShowPage(0);
}

// The last column depends on the width of the grid's viewport, which is not settled before the
// dialog has been laid out and shown.
void TfrmBenefitWizard::FormActivate()
{
    if (FirstActivation())
        ArrangeSummaryColumns();
}

void TfrmBenefitWizard::FormDestroy()
{
    SaveHeaderWidths(m_header, ProgramKey, GridName);
}

// Switches the page and nothing else: the state of Back and Next, the caption and the focus are up
// to the caller. m_page changes before the stack does, so a focus loss caused by hiding the old
// page already sees the new number.
void TfrmBenefitWizard::ShowPage(int page)
{
    m_page = page;
    m_pages->setCurrentIndex(page);
}

void TfrmBenefitWizard::SelectReason(int reasonID)
{
    // Selecting by code does not run cboBenefitClick; a caller that needs the policy, title and
    // Next brought up to date must call it too.
    m_reasons->setCurrentIndex(m_reasons->IndexOfData(reasonID));
}

void TfrmBenefitWizard::UpdateCaptionForReason()
{
    setWindowTitle(QStringLiteral("New ") + m_policy->GetReasonName() + QStringLiteral(" Policy"));
}

// Chooses the starting point by what the policy already holds. A stored policy opens on page 0
// with its reason fixed, a new one with a reason opens on page 1, and a new one without a reason
// waits on page 0. Null detaches the policy, after which Next and the reason handlers do nothing.
void TfrmBenefitWizard::SetPolicy(TBenefitRecClass *policy)
{
    m_policy = policy;
    if (!policy)
        return;
    if (policy->PolicyID != 0) {
        setWindowTitle(QStringLiteral("Edit  ") + policy->GetReasonName() + QStringLiteral(" ") + policy->PolicyName());
        SelectReason(policy->ReasonID());
        m_reasons->setEnabled(false);
        m_newReason->setEnabled(false);
        m_next->setEnabled(true);
    } else if (policy->ReasonID() != 0) {
        UpdateCaptionForReason();
        SelectReason(policy->ReasonID());
        m_reasonByCaller = true;
        m_next->setEnabled(true);
        // The focus is left alone here. Back is on, so the user can still return to page 0 and
        // choose another reason.
        GoToPolicyPage(false);
    } else {
        setWindowTitle(QStringLiteral("New  Policy"));
        // No reason shows until one is chosen: a reason on view would seem chosen while Next stays off.
        m_reasons->setCurrentIndex(-1);
        m_next->setEnabled(false);
    }
}

void TfrmBenefitWizard::cboBenefitClick(int index)
{
    if (!m_policy || index < 0)
        return;
    m_policy->SetReasonID(m_reasons->GetItemData(index));
    // Comes after SetReasonID so that the count belongs to the chosen reason. GoToPolicyPage reads
    // PolicyCount to decide whether this is the reason's first policy and thus its default.
    m_policy->CountReasonPolicies();
    UpdateCaptionForReason();
    m_next->setEnabled(true);
}

void TfrmBenefitWizard::cboBenefitDropDown()
{
    if (!m_reasons->isEnabled())
        return;
    // Refilling loses the selection, so the shown text is kept and looked up again, matching case.
    // If that reason is gone, findText gives -1 and the box shows nothing. The policy's own reason
    // ID is not touched here.
    const QString previous = m_reasons->currentText();
    FillReasonList(m_reasons, false);
    m_reasons->setCurrentIndex(m_reasons->findText(previous, Qt::MatchFixedString | Qt::MatchCaseSensitive));
}

void TfrmBenefitWizard::spdReasonClick()
{
    if (!m_policy || !ReasonDialog)
        return;
    TReasonRecClass reason;
    reason.SetPolicyFlag(true);
    {
        // The inner braces limit the lock to the time the reason dialog is open; it ends before
        // the list is filled again and the policy loaded.
        const TRecordLock lock(reason, CurrentUserName);
        reason.SetModified(false);
        if (ReasonDialog(this, reason) != QDialog::Accepted)
            return;
    }
    // The old list does not hold the new reason yet, so it has to be filled before SelectReason
    // can find the ID.
    FillReasonList(m_reasons, false);
    SelectReason(reason.ReasonID);
    m_policy->SetReasonID(reason.ReasonID);
    // Saving a reason that earns through policies made its default policy; the wizard edits that one.
    m_policy->PolicyID = GetDefaultPolicyID(reason.ReasonID);
    // Load comes after the new PolicyID is set, since that ID tells which policy to read.
    m_policy->Load();
    // ReadBand enables Finish only when the policy's holder is the current user, so without this
    // lock the policy could be edited but not saved.
    m_policy->Lock(CurrentUserName);
    // Called by hand because SelectReason sends no signal: it counts the reason's policies, sets
    // the title and turns Next on.
    cboBenefitClick(m_reasons->currentIndex());
}

// Copies the policy into the controls of page 1; GoToBandPage is the way back. A code that is
// neither "A" nor "U" shows as a calendar year, and a frequency other than "M" as annual.
void TfrmBenefitWizard::GoToPolicyPage(bool focusName)
{
    ShowPage(1);
    m_back->setEnabled(true);
    m_policyName->setText(m_policy->PolicyName());
    const QString accrual = m_policy->AccrualCode();
    if (accrual == QLatin1String("A"))
        m_anniversary->setChecked(true);
    else if (accrual == QLatin1String("U"))
        m_userYear->setChecked(true);
    else
        m_calendar->setChecked(true);
    // Must run before the rate-increase choice is read: for an anniversary year it checks
    // "Employee's Anniversary" and turns the panel off, and the block below then leaves that
    // alone. A policy with basis "A" and rate increase "B" thus shows the employee's anniversary,
    // and GoToBandPage stores "E".
    BasisClick();
    if (m_policy->ValidateCode() == QLatin1String("M"))
        m_monthly->setChecked(true);
    else
        m_annually->setChecked(true);
    if (accrual != QLatin1String("A")) {
        if (m_policy->RateIncrease() == QLatin1String("B"))
            m_benefitYear->setChecked(true);
        else
            m_empAnniversary->setChecked(true);
    }
    if (m_policy->PolicyCount() > 0) {
        m_default->setChecked(m_policy->DefaultPolicy());
    } else {
        // a reason's first policy is its default
        m_default->setChecked(true);
        m_policy->SetDefaultPolicy(true);
    }
    // A default policy is not made non-default here: another one becomes the default instead.
    m_defaultPanel->setEnabled(!m_default->isChecked());
    if (focusName)
        FocusWithMark(m_policyName);
}

// Stores the choices of page 1 in the policy, then starts at its first band. Coming here again
// from page 1 begins at band 0 once more, with the values the bands already hold.
void TfrmBenefitWizard::GoToBandPage()
{
    ShowPage(2);
    m_back->setEnabled(true);
    m_policy->SetAccrualCode(m_anniversary->isChecked() ? QStringLiteral("A")
                             : m_userYear->isChecked()  ? QStringLiteral("U")
                                                        : QStringLiteral("C"));
    m_policy->SetValidateCode(m_monthly->isChecked() ? QStringLiteral("M") : QStringLiteral("Y"));
    m_policy->SetRateIncrease(m_benefitYear->isChecked() ? QStringLiteral("B") : QStringLiteral("E"));
    m_policy->SetDefaultPolicy(m_default->isChecked());
    // A policy without bands gets one that covers the whole span. The page then shows "at least" 0
    // months and "up to" 80 years, and pressing Next on it as it stands leads straight to the
    // summary.
    if (m_policy->BandCount() == 0) {
        auto band = std::make_unique<TBenefitDetailRecClass>();
        band->PolicyID = m_policy->PolicyID;
        band->SetStartMonths(0);
        band->SetDisplayStartPeriod(QStringLiteral("M"));
        band->SetEndMonths(OpenEndMonths);
        band->SetDisplayEndPeriod(QStringLiteral("Y"));
        // The policy owns the band from here on. m_band is a plain pointer fetched back from the
        // policy, so it must not be deleted and must be fetched again whenever the index changes.
        m_policy->AddBand(std::move(band));
    }
    m_bandIndex = 0;
    m_band = m_policy->Bands(0);
    ShowBand();
}

// Text that cannot be read counts as 0. ReadBand tests its boxes with CheckText first, so that a
// typing error does not turn into a zero.
double TfrmBenefitWizard::NumberOf(const TNumEdit *edit) const
{
    double value = 0;
    if (!edit->ReadText(value))
        return 0;
    return value;
}

// Takes the typed band into the policy and moves on, either to the next band or to the summary.
// All boxes are read before the band is written, so a refused entry leaves the band as it was.
// False means the page stays, after a message.
bool TfrmBenefitWizard::ReadBand()
{
    // A box whose text is no number stops here with its message; no part of the text is taken.
    for (TNumEdit *box : {m_end, m_hours, m_carryOver, m_maxHours})
        if (!box->CheckText())
            return false;
    // The typed number as it stands: "1,000" (or "1.000" where the point groups digits) is a thousand.
    const int typed = int(NumberOf(m_end));
    const bool years = m_endYears->isChecked();
    const float amount = float(NumberOf(m_hours));
    const bool forPeriod = m_periodHours->isChecked();
    const float carryOver = float(NumberOf(m_carryOver));
    // Zero stands for no limit. ShowBand ticks the box for amounts above 0, so a ticked box with 0
    // in it comes back unticked.
    const float maximum = m_max->isChecked() ? float(NumberOf(m_maxHours)) : 0.0f;

    // The limit is compared in the unit typed: 80 or more in years, 960 or more in months. Both
    // 100 years and 960 months are stored as exactly the limit and shown as 80 years.
    const bool openEnd = years ? typed >= OpenEndMonths / 12 : typed >= OpenEndMonths;
    if (openEnd) {
        m_band->SetEndMonths(OpenEndMonths);
        m_band->SetDisplayEndPeriod(QStringLiteral("Y"));
        m_band->SetEarnedHours(amount);
        m_band->SetDisplayEarnedHours(amount);
        m_band->SetDisplayEarnedPeriod(forPeriod ? QStringLiteral("P") : QStringLiteral("Y"));
        m_band->SetCarryOverHours(carryOver);
        m_band->SetMaximumHours(maximum);
        // Later bands leave the policy in memory only; the stored ones go when Finish saves the policy.
        for (int i = m_policy->BandCount() - 1; i > m_bandIndex; --i)
            m_policy->RemoveBand(i);
        ShowPage(3);
        SetNextCaption(true);
        // A user who does not hold the policy's lock can look through to the summary but not
        // finish. Going back turns Next on again.
        m_next->setEnabled(m_policy->Holder() == CurrentUserName);
        FillSummary();
        return true;
    }

    const int endMonths = years ? typed * 12 : typed;
    // The end must lie beyond the start, not on it: after a band ending at 60 months, 5 years
    // gives 60 again and is refused. This also keeps the divisor below above zero.
    if (endMonths <= m_band->StartMonths) {
        AppMessageDlg(QStringLiteral("Period range error"),
                      QStringLiteral("The \"up to\" period must be greater than the \"at least\" period.  Please check your "
                                     "entry and make the necessary correction."),
                      mtInformation, mbOK);
        m_end->setFocus();
        return false;
    }
    m_band->SetDisplayEndPeriod(years ? QStringLiteral("Y") : QStringLiteral("M"));
    m_band->SetEndMonths(endMonths);
    m_band->SetDisplayEarnedPeriod(forPeriod ? QStringLiteral("P") : QStringLiteral("Y"));
    m_band->SetDisplayEarnedHours(amount);
    // EarnedHours is a yearly rate, while the display value keeps what was typed. For 40 hours
    // over a period from 0 to 6 months the rate is 40 * 12 / 6 = 80 a year; an amount given per
    // year is taken unchanged.
    m_band->SetEarnedHours(forPeriod ? amount * 12 / float(endMonths - m_band->StartMonths) : amount);
    m_band->SetCarryOverHours(carryOver);
    m_band->SetMaximumHours(maximum);
    StepToNextBand();
    return true;
}

// Moves to the following band, making one if the policy has no more. A new band runs to the limit,
// so accepting it as it stands ends the list.
void TfrmBenefitWizard::StepToNextBand()
{
    const TBenefitDetailRecClass *previous = m_band;
    ++m_bandIndex;
    if (m_bandIndex < m_policy->BandCount()) {
        m_band = m_policy->Bands(m_bandIndex);
    } else {
        auto band = std::make_unique<TBenefitDetailRecClass>();
        band->PolicyID = m_policy->PolicyID;
        band->SetEndMonths(OpenEndMonths);
        band->SetDisplayEndPeriod(QStringLiteral("Y"));
        m_policy->AddBand(std::move(band));
        m_band = m_policy->Bands(m_bandIndex);
    }
    // The start is copied for existing bands as well. If an earlier end is changed from 60 to 48
    // months, the next band now starts at 48, and its own end is tested against that when Next
    // reads it.
    m_band->SetDisplayStartPeriod(previous->DisplayEndPeriod());
    m_band->SetStartMonths(previous->EndMonths());
    ShowBand();
}

// Fills page 2 from m_band. Periods are held in months and the display code picks the unit: an end
// entered as 5 years is stored as 60 and comes back as 60 / 12 = 5.
void TfrmBenefitWizard::ShowBand()
{
    if (!m_band)
        return;
    const bool startMonths = m_band->DisplayStartPeriod() == QLatin1String("M");
    m_start->SetValue(startMonths ? m_band->StartMonths : m_band->StartMonths / 12);
    (startMonths ? m_startMonths : m_startYears)->setChecked(true);
    const bool endMonths = m_band->DisplayEndPeriod() == QLatin1String("M");
    m_end->SetValue(endMonths ? m_band->EndMonths() : m_band->EndMonths() / 12);
    (endMonths ? m_endMonths : m_endYears)->setChecked(true);
    (m_band->DisplayEarnedPeriod() != QLatin1String("Y") ? m_periodHours : m_yearHours)->setChecked(true);
    // Shows the amount as typed, not the yearly rate: 40 hours for a six-month period return as
    // 40, although the stored rate is 80.
    m_hours->SetValue(m_band->DisplayEarnedHours());
    m_carryOver->SetValue(m_band->CarryOverHours());
    // SetValue fires textChanged only if the text differs from the previous band's, so the handler
    // is called here in any case. It has to run before the tick is set, because a carry-over of 0
    // clears the tick.
    txtCarryOverChange();
    m_max->setChecked(m_band->MaximumHours() > 0);
    // Ticking by code sends no click; this call enables the limit's box and fills it from the
    // band.
    chkMaxClick();
    FocusWithMark(m_end);
}

// Changes only how the button looks. What a click does depends on m_page, so the caption has to be
// set along with the page.
void TfrmBenefitWizard::SetNextCaption(bool finish)
{
    m_next->setText(finish ? FinishCaption : NextCaption);
    m_next->setLayoutDirection(finish ? Qt::LeftToRight : Qt::RightToLeft);
}

void TfrmBenefitWizard::cmdNextClick()
{
    if (!m_policy)
        return;
    switch (m_page) {
    case 0:
        GoToPolicyPage(true);
        break;
    case 1:
        // Enter presses the default button without taking the focus from the name box, so the name
        // may not have been stored by the focus hook yet.
        txtPolicyNameExit();
        if (m_policyName->text().trimmed().isEmpty()) {
            AppMessageDlg(QStringLiteral("Required field"), QStringLiteral("Please enter the name for this policy."),
                          mtInformation, mbOK);
            m_policyName->setFocus();
            return;
        }
        GoToBandPage();
        break;
    case 2:
        // The result is not needed: ReadBand has either moved on by itself or shown its message
        // and stayed on the band.
        ReadBand();
        break;
    default:
        Finish();
        break;
    }
}

void TfrmBenefitWizard::Finish()
{
    // Leaves the summary after a duplicate was reported: the caption returns to Next, and page 0
    // opens for the reason or page 1 for the policy name. What was entered stays in the policy, so
    // GoToPolicyPage can fill its controls again.
    const auto backTo = [this](const QString &message, int page) {
        AppMessageDlg(QStringLiteral("Duplicate record error"), message, mtInformation, mbOK);
        SetNextCaption(false);
        m_next->setEnabled(true);
        if (page == 0) {
            ShowPage(0);
            m_back->setEnabled(false);
            m_reasons->setFocus();
        } else {
            GoToPolicyPage(true);
        }
    };
    bool saved = false;
    try {
        // Lives inside the try block, so an exception ends the wait cursor before the handler
        // shows its message.
        const TWaitCursor wait;
        saved = m_policy->Save(CurrentUserName);
    } catch (const EDupReasonDescError &error) {
        backTo(error.Message(), 0);
        return;
    } catch (const EDupPolicyNameError &error) {
        backTo(error.Message(), 1);
        return;
    }
    // A save that returns false without an exception leaves the wizard open on the summary.
    if (saved)
        accept();
}

// Retraces the path one band at a time. Values typed on a band page since the last Next are not
// read; the page shows what the band held before.
void TfrmBenefitWizard::cmdBackClick()
{
    switch (m_page) {
    case 3:
        ShowPage(2);
        SetNextCaption(false);
        m_next->setEnabled(true);
        // m_band still points to the last band, since ReadBand does not move the index when it
        // opens the summary.
        ShowBand();
        break;
    case 2:
        if (m_bandIndex > 0) {
            --m_bandIndex;
            m_band = m_policy->Bands(m_bandIndex);
            ShowBand();
        } else {
            // A plain page switch is enough here: the controls of page 1 still hold the choices
            // GoToBandPage stored.
            ShowPage(1);
            m_policyName->setFocus();
        }
        break;
    case 1:
        ShowPage(0);
        m_back->setEnabled(false);
        break;
    default:
        break;
    }
}

void TfrmBenefitWizard::cmdExampleClick()
{
    // Opens a help topic of its own, not the wizard's topic 160.
    ShowHelpContext(170);
}

void TfrmBenefitWizard::txtPolicyNameExit()
{
    // The page test keeps a focus loss that arrives after the switch to another page from writing
    // to the policy.
    if (m_policy && m_page == 1)
        m_policy->SetPolicyName(m_policyName->text());
}

// In an anniversary year the benefit year begins on the employee's anniversary, so the two
// rate-increase choices mean the same day. One is checked and the panel is turned off.
void TfrmBenefitWizard::BasisClick()
{
    const bool anniversary = m_anniversary->isChecked();
    if (anniversary)
        m_empAnniversary->setChecked(true);
    m_empAnniversary->setEnabled(!anniversary);
    m_benefitYear->setEnabled(!anniversary);
    m_rateIncreasePanel->setEnabled(!anniversary);
}

void TfrmBenefitWizard::chkMaxClick()
{
    const bool on = m_max->isChecked();
    m_maxHours->setEnabled(on);
    m_maxHoursLabel->setEnabled(on);
    // Ticking brings back the limit stored in the band and unticking shows 0. With 120 in the
    // band, untick and tick gives 120 again, while a different number typed in between is lost.
    // Without a current band the box shows 0.
    m_maxHours->SetValue(on && m_band ? m_band->MaximumHours() : 0.0);
}

// Runs with every change of the text. Text that cannot be read yet changes nothing, while a
// readable 0 turns the balance limit off and clears its tick, so that ReadBand stores 0 for it.
void TfrmBenefitWizard::txtCarryOverChange()
{
    double value = 0;
    if (!m_carryOver->ReadText(value))
        return;
    m_max->setEnabled(value > 0);
    if (value <= 0) {
        m_max->setChecked(false);
        chkMaxClick();
    }
}

namespace {

QString Unit()
{
    return RecordInDays ? QStringLiteral("days") : QStringLiteral("hours");
}

QString Months(int months)
{
    // The number is padded to three places so that the column lines up: 6 becomes "  6 months".
    return QString::asprintf("%3d months", months);
}

QString Years(int years)
{
    return QString::asprintf("%3d years", years);
}

// An amount as "%6.2f" writes it, with the user's decimal separator.
QString Amount(double value)
{
    // The padding only fills up: 7.5 becomes "  7.50", while the seven characters of 9999.99 stay
    // whole.
    return FormatFloat(QStringLiteral("0.00"), value).rightJustified(6) + QLatin1Char(' ') + Unit();
}

QString Earned(double value, bool perYear)
{
    return Amount(value) + (perYear ? QStringLiteral(" per year") : QStringLiteral(" for the period"));
}

} // namespace

void TfrmBenefitWizard::FillSummary()
{
    // ReadBand has removed the bands behind the last one by now, so the rows are exactly the bands
    // that Finish will save.
    m_grid->SetRowCount(m_policy->BandCount());
    for (int row = 0; row < m_policy->BandCount(); ++row) {
        const TBenefitDetailRecClass *band = m_policy->Bands(row);
        QString atLeast;
        // A start of 0 is written in months whatever its display unit, so the first row reads "  0
        // months" for any policy.
        if (band->StartMonths == 0)
            atLeast = Months(0);
        else if (band->DisplayStartPeriod() != QLatin1String("M"))
            atLeast = Years(band->StartMonths / 12);
        else
            atLeast = Months(band->StartMonths);
        const QString upTo = band->DisplayEndPeriod() != QLatin1String("M") ? Years(band->EndMonths() / 12)
                                                                             : Months(band->EndMonths());
        m_grid->SetCell(0, row, atLeast);
        m_grid->SetCell(1, row, upTo);
        // Shows the amount in the terms it was entered, per year or for the period, and not the
        // yearly rate derived from it.
        m_grid->SetCell(2, row, Earned(band->DisplayEarnedHours(), band->DisplayEarnedPeriod() != QLatin1String("P")));
        m_grid->SetCell(3, row, Amount(band->CarryOverHours()));
        m_grid->SetCell(4, row, Amount(band->MaximumHours()));
    }
    // Needed after the rows are set, because their number decides whether room for a scroll bar is
    // kept.
    ArrangeSummaryColumns();
}

// Measures once and keeps the result in m_leastWidths, which ArrangeSummaryColumns uses as the
// floor for the last column. The longest "at least" value is one month under the limit, since a
// band starting at the limit could not have an end.
void TfrmBenefitWizard::FitSummarySections()
{
    // The widest text each column can hold: a cell of the longest band the wizard takes.
    m_leastWidths = LeastSectionWidths(m_header, m_grid->font(),
                                       {Months(OpenEndMonths - 1), Months(OpenEndMonths), Earned(9999.99, false),
                                        Amount(9999.99), Amount(9999.99)});
    WidenSections(m_header, m_leastWidths);
}

void TfrmBenefitWizard::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    ArrangeSummaryColumns();
}

void TfrmBenefitWizard::ArrangeSummaryColumns()
{
    const int count = m_header->Sections().Count();
    FillLastSection(m_header, m_leastWidths.value(count - 1));
    // The columns before the last copy their sections, and the sum decides what is left. With
    // sections of 68, 68, 146 and 94 the sum is 376; a viewport 600 wide leaves 600 - 376 - 5 =
    // 219 for the fifth column.
    int others = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const int width = m_header->Sections()[i]->Width();
        m_grid->SetColWidths(i, width - 1);
        others += width;
    }
    // The last column takes what is left of the grid's width, but never less than its widest text.
    int last = m_grid->viewport()->width() - others - count;
    // From eight rows on, the width of a scroll bar and one more pixel are kept free.
    if (m_grid->RowCount() >= 8)
        last -= ScrollWidth() + 1;
    // Without sections the index would be -1. The fallback of 11 serves while m_leastWidths is
    // still empty, giving a least width of 10.
    if (count > 0)
        m_grid->SetColWidths(count - 1, qMax(m_leastWidths.value(count - 1, 11) - 1, last));
}
