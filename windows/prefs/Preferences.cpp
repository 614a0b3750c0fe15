/*
 * Shows the program's settings on up to six pages, lets the user change them and gives them back
 * through getters that mostly read the controls. The constructor builds all six pages whatever the
 * user's rights are; FormCreate works out how many get a page button, and the first FormActivate
 * brings the controls into line with the values set by then. The three groups' rights words share
 * the access page: m_tabIndex names the group on view, whose boxes are folded into its word when
 * the tab changes or the dialog closes. Save and Enter end in done, which keeps the dialog open
 * while the enabled days box holds an invalid number.
 */
#include "windows/prefs/Preferences.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/FormatFloat.h"
#include "core/Globals.h"
#include "core/records/UserRights.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/FlatImage.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/FocusMark.h"
#include "widgets/controls/PageKeys.h"
#include "widgets/help/HelpContext.h"

namespace {

// Pages are numbered from 1 and the tables below from 0, so page 6 reads entry 5. Captions,
// letters, pictures and the constructor's list of builders must keep the same order.
constexpr int MaxPages = 6;
constexpr int ButtonHeight = 68;
// PastDaysIn accepts at most four digits, so a limit above 9999 would need a wider pattern there
// too.
constexpr int MaxPastDays = 1000;

const char *const PageCaptions[MaxPages] = {"Tool Bar", "Hour Display", "Default Time", "Employees", "User Year",
                                            "Daysaway Access"};
// The letter of each caption that Alt takes to the page: T, H, D, E, U and A.
const int PageMnemonics[MaxPages] = {0, 0, 0, 0, 0, 9};
// Pictures of the pages, from the style so that they follow the desktop's theme; the tool bar's page
// shows one of the program's own tool-bar pictures (the style has none for a tool bar).
const QStyle::StandardPixmap PagePictures[MaxPages] = {
    QStyle::SP_CustomBase,  QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload,
    QStyle::SP_DirHomeIcon, QStyle::SP_FileDialogContentsView, QStyle::SP_DialogApplyButton};

QPixmap PagePicture(const QStyle *style, int page)
{
    // SP_CustomBase is a marker in the table and is not passed to the style; it selects the
    // picture from the program's resources.
    const QStyle::StandardPixmap picture = PagePictures[page - 1];
    return picture == QStyle::SP_CustomBase ? QPixmap(QStringLiteral(":/Glyphpack8/List24.png")) : style->standardPixmap(picture);
}

// Levels 5 to 10: the same boxes for administrators and managers.
const char *const ManagingCaptions[6] = {"Employee Info",     "Departments",      "Custom Data Items",
                                         "Global Daysaway ",  "Benefit Policies", "Daysaway Reasons"};

// An up-down control: only the arrows of a spin box; its number stands in a box of its own.
class TUpDown : public QSpinBox {
public:
    explicit TUpDown(QWidget *parent) : QSpinBox(parent)
    {
        // The number is still kept, limited and stepped by the spin box; its edit is merely
        // hidden. Without a focus policy the arrows are no Tab stop, and a click on them leaves
        // the focus where it was.
        lineEdit()->setVisible(false);
        setFixedWidth(ScaleByDPI(18));
        setFocusPolicy(Qt::NoFocus);
    }
};

// A spin box whose own edit is the dialog's read-only number box.
class TBoxUpDown : public QSpinBox {
public:
    explicit TBoxUpDown(QWidget *parent) : QSpinBox(parent) {}
    // lineEdit() is protected in the Qt class, so a subclass is needed to name the edit and to
    // make it read-only.
    QLineEdit *Edit() const { return lineEdit(); }
};

// Position of the spinner for an amount: hundredths, rounded (8.3 is stored as 8.2999... and must not
// become 829).
int AmountPosition(double amount)
{
    return int(std::lround(amount * 100.0));
}

QString AmountText(double amount)
{
    // QString::number writes a point whatever the locale is, and the point is then exchanged for
    // the locale's separator: 8.3 becomes "8.30", or "8,30" where the separator is a comma.
    // ReadAmount reverses this.
    QString text = QString::number(amount, 'f', 2);
    text.replace(QLatin1Char('.'), DecimalSeparator());
    return text;
}

// The amount box's text as a number; a text with the point instead of the locale's separator reads too.
bool ReadAmount(const QString &text, double &amount)
{
    QString plain = text.trimmed();
    // The thousands separator has to go before the decimal separator becomes a point. With
    // "1.234,50" in a locale that groups by points this gives "1234,50" and then 1234.50; in the
    // other order the new decimal point would be removed as well.
    plain.remove(ThousandSeparator());
    plain.replace(DecimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    amount = plain.toDouble(&ok);
    return ok;
}

// The days-past limit a box shows: a whole number from 0 to the limit, digits only; -1 for anything else.
int PastDaysIn(const QString &text)
{
    // "30" gives 30 and "1000" gives 1000, while "1001", "-5", "1.5" and an empty text give -1. As
    // 0 is a valid limit, callers have to test for a negative result, not for zero.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString plain = text.trimmed();
    if (!digits.match(plain).hasMatch())
        return -1;
    const int days = plain.toInt();
    return days <= MaxPastDays ? days : -1;
}

int MonthLength(int month)
{
    // February counts 28 days because the benefit year is stored as a day and a month without a
    // year; a start on 29 February would not exist in most years.
    switch (month) {
    case 2:
        return 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

QString MonthName(int month)
{
    return QLocale().monthName(month, QLocale::LongFormat);
}

void SetBlocked(QAbstractButton *button, bool checked)
{
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

// Radio buttons of one group with none of them checked.
void UncheckRadios(QRadioButton *first, QRadioButton *second)
{
    // Qt refuses to uncheck the checked button of an auto-exclusive group, so the exclusiveness is
    // lifted from both buttons first and given back once both are clear.
    first->setAutoExclusive(false);
    second->setAutoExclusive(false);
    first->setChecked(false);
    second->setChecked(false);
    first->setAutoExclusive(true);
    second->setAutoExclusive(true);
}

QRadioButton *MakeRadio(QWidget *parent, const char *name, const QString &caption)
{
    auto *radio = new QRadioButton(caption, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

} // namespace

int TfrmPreferences::PagesFor(int userRights, int adminRights, int managerRights)
{
    // Whole words are compared, not single rights, and the administrators' word comes first: if
    // managers hold the same word they get all six pages too.
    if (userRights == adminRights)
        return 6;
    if (userRights == managerRights)
        return 4;
    // The result counts pages from the front, so 3 offers Tool Bar, Hour Display and Default Time,
    // and 2 leaves out Default Time. The order of the pages therefore decides what each kind of
    // user can reach.
    if (userRights & urEditEntries)
        return 3;
    return 2;
}

TfrmPreferences::TfrmPreferences(QWidget *owner)
    : TForm(owner)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName(QStringLiteral("ScrollBox"));
    m_scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollBox->verticalScrollBar()->setSingleStep(75);
    // BuildPageButtons measures this box before the dialog has been laid out, so it relies on the
    // width being fixed here.
    m_scrollBox->setFixedWidth(ScaleByDPI(96));
    m_scrollBox->setBackgroundRole(QPalette::Highlight);
    m_scrollBox->setAutoFillBackground(true);
    // The page buttons take the keys; the column itself is no Tab stop of its own.
    m_scrollBox->setFocusPolicy(Qt::NoFocus);
    m_buttonColumn = new QWidget;
    m_buttonColumn->setBackgroundRole(QPalette::Highlight);
    m_buttonColumn->setAutoFillBackground(true);
    // The scroll area takes ownership of the column. It does not resize it, so BuildPageButtons
    // has to set the column's size itself.
    m_scrollBox->setWidget(m_buttonColumn);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblPreference"));
    m_title->setAutoFillBackground(true);
    m_title->setBackgroundRole(QPalette::Highlight);
    m_title->setForegroundRole(QPalette::HighlightedText);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_titlePicture = new QLabel(this);
    m_titlePicture->setObjectName(QStringLiteral("imgLabel"));
    m_titlePicture->setAutoFillBackground(true);
    m_titlePicture->setBackgroundRole(QPalette::Highlight);
    auto *titleBar = new QHBoxLayout;
    titleBar->setSpacing(0);
    titleBar->addWidget(m_title, 1);
    titleBar->addWidget(m_titlePicture);

    // All six pages are made even if fewer are offered, because the setters and getters work on
    // the controls of every page. A user who cannot open a page still hands its values back
    // unchanged on Save.
    m_pages = new QStackedWidget(this);
    using Builder = void (TfrmPreferences::*)(QWidget *);
    // A list rather than a plain array: the undefined-behaviour checker misreads indexing into an array of
    // member-function pointers.
    const QList<Builder> builders = {&TfrmPreferences::BuildToolBarPage,     &TfrmPreferences::BuildHourPage,
                                     &TfrmPreferences::BuildDefaultTimePage, &TfrmPreferences::BuildEmployeesPage,
                                     &TfrmPreferences::BuildUserYearPage,    &TfrmPreferences::BuildAccessPage};
    Q_ASSERT(builders.size() == MaxPages);
    for (int page = 1; page <= MaxPages; ++page) {
        auto *panel = new QWidget(m_pages);
        panel->setObjectName(QStringLiteral("Panel%1").arg(page));
        (this->*builders.at(page - 1))(panel);
        m_pages->addWidget(panel);
    }

    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("cmdSave"));
    // Save is the default button, and the other two give up autoDefault so that Enter does not
    // move to them when they have the focus.
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *help = new QPushButton(QStringLiteral("Help"), this);
    help->setObjectName(QStringLiteral("cmdHelp"));
    help->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, &TfrmPreferences::cmdHelpClick);

    auto *right = new QVBoxLayout;
    right->addLayout(titleBar);
    right->addWidget(m_pages, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_scrollBox);
    body->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(ScaleByDPI(520), ScaleByDPI(400));

    FinishCreate();
}

TfrmPreferences::~TfrmPreferences()
{
    RunFormDestroy();
}

// --- pages ------------------------------------------------------------------------------------------

void TfrmPreferences::BuildToolBarPage(QWidget *panel)
{
    auto *caption = new QLabel(QStringLiteral("Display Tool Bar buttons"), panel);
    m_iconOption = new QComboBox(panel);
    m_iconOption->setObjectName(QStringLiteral("cboIconOption"));
    // ToolBar, SetToolBar and cboButtonOptionClick go by position: 0 is large and 1 is small here,
    // 0 is with text and 1 is without in the next list. Reordering the items would change the
    // stored style.
    m_iconOption->addItems({QStringLiteral("Large Icons"), QStringLiteral("Small Icons")});
    m_textOption = new QComboBox(panel);
    m_textOption->setObjectName(QStringLiteral("cboTextOption"));
    m_textOption->addItems({QStringLiteral("Show Text Labels"), QStringLiteral("No Text Labels")});
    m_flat = new QCheckBox(QStringLiteral("Show Button Border"), panel);
    m_flat->setObjectName(QStringLiteral("chkFlat"));
    m_sample = new QToolButton(panel);
    m_sample->setObjectName(QStringLiteral("spdTest"));
    m_sample->setToolTip(QStringLiteral("Test Button"));
    // activated and clicked report the user's actions and not changes made by code, so SetToolBar
    // and SetShowButtonBorder call these handlers themselves to refresh the sample button.
    connect(m_iconOption, &QComboBox::activated, this, &TfrmPreferences::cboButtonOptionClick);
    connect(m_textOption, &QComboBox::activated, this, &TfrmPreferences::cboButtonOptionClick);
    connect(m_flat, &QCheckBox::clicked, this, &TfrmPreferences::chkFlatClick);

    auto *grid = new QGridLayout(panel);
    grid->addWidget(caption, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Icon Options"), panel), 1, 0);
    grid->addWidget(m_iconOption, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Text Options"), panel), 2, 0);
    grid->addWidget(m_textOption, 2, 1);
    grid->addWidget(m_flat, 3, 0, 1, 2);
    grid->addWidget(m_sample, 4, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    grid->setRowStretch(5, 1);
}

void TfrmPreferences::BuildHourPage(QWidget *panel)
{
    m_displayLabel = new QLabel(QStringLiteral("Display hours (or days) in"), panel);
    m_displayLabel->setObjectName(QStringLiteral("lblDisplay"));
    m_whole = MakeRadio(panel, "btnWhole", QStringLiteral("Whole"));
    m_tenths = MakeRadio(panel, "btnTenths", QStringLiteral("Tenths"));
    m_hundredths = MakeRadio(panel, "btnHundredths", QStringLiteral("Hundredths"));
    for (QRadioButton *button : {m_whole, m_tenths, m_hundredths})
        connect(button, &QRadioButton::clicked, this, &TfrmPreferences::btnHourDisplayClick);
    // The same 8.69 is formatted again by btnHourDisplayClick at the chosen precision, so that the
    // user sees both forms side by side.
    auto *actual = new QLabel(FormatFloat(QStringLiteral("#0.00"), 8.69), panel);
    actual->setObjectName(QStringLiteral("lblActualValue"));
    m_precisionSample = new QLabel(panel);
    m_precisionSample->setObjectName(QStringLiteral("lblDisplayValue"));

    auto *grid = new QGridLayout(panel);
    grid->addWidget(m_displayLabel, 0, 0, 1, 2);
    grid->addWidget(m_whole, 1, 0);
    grid->addWidget(m_tenths, 2, 0);
    grid->addWidget(m_hundredths, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Actual"), panel), 1, 1);
    grid->addWidget(actual, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Display"), panel), 2, 1);
    grid->addWidget(m_precisionSample, 2, 2);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(3, 1);
}

void TfrmPreferences::BuildDefaultTimePage(QWidget *panel)
{
    auto *group = new QGroupBox(QStringLiteral("Record and display time in"), panel);
    group->setObjectName(QStringLiteral("RecordTimeGroup"));
    m_hours = MakeRadio(group, "btnHours", QStringLiteral("Hours"));
    m_daysButton = MakeRadio(group, "btnDays", QStringLiteral("Days"));
    m_hours->setChecked(true);
    connect(m_hours, &QRadioButton::clicked, this, &TfrmPreferences::RecordTimeGroupClick);
    connect(m_daysButton, &QRadioButton::clicked, this, &TfrmPreferences::RecordTimeGroupClick);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_hours);
    groupLayout->addWidget(m_daysButton);

    m_defaultLabel = new QLabel(QStringLiteral("Default Hours per daysaway entry:"), panel);
    m_defaultLabel->setObjectName(QStringLiteral("lblDefault"));
    m_amount = new QLineEdit(panel);
    m_amount->setObjectName(QStringLiteral("txtDefaultHours"));
    // Read-only: the amount changes through the arrows or a change of unit, so its text comes from
    // AmountText or from one of the two remembered texts.
    m_amount->setReadOnly(true);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setFixedWidth(ScaleByDPI(56));
    m_amountSpinner = new TUpDown(panel);
    m_amountSpinner->setObjectName(QStringLiteral("spnHours"));
    // The spinner counts hundredths: 2400 stands for 24.00 hours and a step of 5 for 0.05.
    // SetRecordTime lowers the maximum to 100, one day, when amounts are in days.
    m_amountSpinner->setRange(0, 2400);
    m_amountSpinner->setSingleStep(5);
    connect(m_amountSpinner, &QSpinBox::valueChanged, this, &TfrmPreferences::spnHoursClick);

    auto *amount = new QHBoxLayout;
    amount->setSpacing(0);
    amount->addWidget(m_amount);
    amount->addWidget(m_amountSpinner);
    amount->addStretch(1);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(group);
    layout->addWidget(m_defaultLabel);
    layout->addLayout(amount);
    layout->addStretch(1);
}

void TfrmPreferences::BuildEmployeesPage(QWidget *panel)
{
    auto *group = new QGroupBox(QStringLiteral("Display and select Employees from"), panel);
    group->setObjectName(QStringLiteral("EmployeeGroup"));
    const char *const names[3] = {"btnAllEmployees", "btnCurrentEmployees", "btnFormerEmployees"};
    const char *const captions[3] = {"All Employees", "Current Employees", "Former Employees"};
    auto *groupLayout = new QVBoxLayout(group);
    // The position in the array is the display mode that EmpDisplay returns: 0 for all, 1 for
    // current and 2 for former employees.
    for (int i = 0; i < 3; ++i) {
        m_employeeModes[i] = MakeRadio(group, names[i], QLatin1String(captions[i]));
        groupLayout->addWidget(m_employeeModes[i]);
    }
    m_employeeModes[0]->setChecked(true);
    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(group);
    layout->addStretch(1);
}

void TfrmPreferences::BuildUserYearPage(QWidget *panel)
{
    m_startYear = new QLineEdit(panel);
    m_startYear->setObjectName(QStringLiteral("txtStartYear"));
    m_startYear->setReadOnly(true);
    m_endYear = new QLineEdit(panel);
    m_endYear->setObjectName(QStringLiteral("txtEndYear"));
    m_endYear->setReadOnly(true);
    m_month = new QComboBox(panel);
    m_month->setObjectName(QStringLiteral("cboMonth"));
    m_month->setMaxVisibleItems(12);
    connect(m_month, &QComboBox::activated, this, &TfrmPreferences::cboMonthClick);
    // The local pointer keeps the derived type, which is needed for Edit() below.
    auto *day = new TBoxUpDown(panel);
    m_startDay = day;
    m_startDay->setObjectName(QStringLiteral("spnStartDay"));
    // 31 fits every month until cboMonthClick sets the maximum for the chosen one.
    m_startDay->setRange(1, 31);
    day->Edit()->setObjectName(QStringLiteral("txtUserDay"));
    // Only the edit is made read-only, not the spin box: with setReadOnly on the spin box the
    // arrows would stop working as well.
    day->Edit()->setReadOnly(true);
    connect(m_startDay, &QSpinBox::valueChanged, this, &TfrmPreferences::spnStartDayClick);

    auto *grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Your special benefit year runs from"), panel), 0, 0, 1, 4);
    grid->addWidget(m_startYear, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("To"), panel), 1, 1);
    grid->addWidget(m_endYear, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Start Month"), panel), 2, 0);
    grid->addWidget(m_month, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Start Day"), panel), 2, 2);
    grid->addWidget(m_startDay, 3, 2);
    grid->setRowStretch(4, 1);
}

QCheckBox *TfrmPreferences::AddRightsBox(QWidget *parent, QChar group, int level, int tag, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    // The name is the key by which RightsBox finds the box again, for example "chkMLevel4" for the
    // managers' level 4. The Tag property holds the right that BuildRights adds to the word when
    // the box is ticked.
    box->setObjectName(QStringLiteral("chk%1Level%2").arg(group).arg(level));
    box->setProperty("Tag", tag);
    return box;
}

QWidget *TfrmPreferences::BuildGroupPanel(QChar group, QWidget *parent)
{
    static const char *const panelNames[] = {"pnlAdmin", "pnlManager", "pnlEmp"};
    const int index = group == QLatin1Char('A') ? 0 : group == QLatin1Char('M') ? 1 : 2;
    auto *panel = new QWidget(parent);
    panel->setObjectName(QLatin1String(panelNames[index]));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(ScaleByDPI(8), 0, 0, 0);

    // The employees' panel has boxes of its own and returns early; the code after this block
    // serves administrators and managers.
    if (group == QLatin1Char('E')) {
        QCheckBox *own = AddRightsBox(panel, group, 1, urViewOwnEntries, QStringLiteral("View Their Own Daysaway Entries Only"));
        own->setChecked(true);
        own->setEnabled(false);
        QCheckBox *edit = AddRightsBox(panel, group, 2, urEditEntries, QStringLiteral("Add, Edit and Delete Their Own Daysaway Entries Only"));
        connect(edit, &QCheckBox::toggled, this, &TfrmPreferences::chkELevel2Click);
        m_pastDays = new TNumEdit(panel);
        m_pastDays->setObjectName(QStringLiteral("txtPastDays"));
        m_pastDays->SetNumericType(ntGeneral);
        m_pastDays->SetDecimals(0);
        m_pastDays->Masks()->SetPositiveMask(QStringLiteral("0"));
        m_pastDays->SetMax(MaxPastDays);
        m_pastDays->SetValidate(true);
        m_pastDays->setFixedWidth(ScaleByDPI(48));
        m_pastDays->OnExit = [this](TCustomNumEdit *) {
            // The spinner follows a typed number.
            if (const int days = PastDaysIn(m_pastDays->text()); days >= 0) {
                // Blocked so that moving the spinner does not write the number back into the box
                // through spnDaysPastClick.
                const QSignalBlocker blocker(m_pastDaysSpinner);
                m_pastDaysSpinner->setValue(days);
            }
        };
        m_pastDaysSpinner = new TUpDown(panel);
        m_pastDaysSpinner->setObjectName(QStringLiteral("spnDaysPast"));
        m_pastDaysSpinner->setRange(0, MaxPastDays);
        connect(m_pastDaysSpinner, &QSpinBox::valueChanged, this, &TfrmPreferences::spnDaysPastClick);
        // The tag stands for viewing all employees; BuildRights exchanges it for the department
        // right when that radio button is chosen.
        QCheckBox *view = AddRightsBox(panel, group, 3, urEmpGroupAllView, QStringLiteral("View Daysaway Entries for"));
        connect(view, &QCheckBox::toggled, this, &TfrmPreferences::chkELevel3Click);
        m_viewDept = MakeRadio(panel, "btnEViewDept", QStringLiteral("Employees in Their Department Only"));
        m_viewAll = MakeRadio(panel, "btnEViewAll", QStringLiteral("All Employees"));

        auto *days = new QHBoxLayout;
        days->addSpacing(ScaleByDPI(20));
        days->addWidget(new QLabel(QStringLiteral("Edit entries up to "), panel));
        days->addWidget(m_pastDays);
        days->addWidget(m_pastDaysSpinner);
        days->addWidget(new QLabel(QStringLiteral("days in the past"), panel));
        days->addStretch(1);
        layout->addWidget(own);
        layout->addWidget(edit);
        layout->addLayout(days);
        layout->addWidget(view);
        for (QRadioButton *radio : {m_viewDept, m_viewAll}) {
            auto *row = new QHBoxLayout;
            row->addSpacing(ScaleByDPI(20));
            row->addWidget(radio);
            layout->addLayout(row);
        }
        // The two boxes start unticked, and toggled is not emitted for a state that does not
        // change. These calls bring the days box, its arrows and the radio buttons into the
        // matching disabled state; they need all of those controls, so they come after them.
        chkELevel2Click();
        chkELevel3Click();
        layout->addStretch(1);
        return panel;
    }

    const bool admin = group == QLatin1Char('A');
    // The pair shares a panel with no other radio buttons, so Qt's automatic exclusiveness covers
    // just these two and each group keeps its own choice.
    QRadioButton *addEdit = MakeRadio(panel, admin ? "btnAAddEdit" : "btnMAddEdit", QStringLiteral("Add, Edit and Delete"));
    QRadioButton *viewOnly = MakeRadio(panel, admin ? "btnAViewOnly" : "btnMViewOnly", QStringLiteral("View Only"));
    addEdit->setChecked(true);
    auto *mode = new QHBoxLayout;
    mode->addWidget(addEdit);
    mode->addWidget(viewOnly);
    mode->addStretch(1);
    layout->addLayout(mode);

    // Hidden, but it must exist: BuildRights finds the right to edit entries through this box. For
    // managers ShowRights sets it from the word, for administrators it also follows level 4.
    QCheckBox *level2 = AddRightsBox(panel, group, 2, urEditEntries, QString());
    level2->setVisible(false);
    QCheckBox *level3 = AddRightsBox(panel, group, 3, urDeptEntries, QStringLiteral("Daysaway Entries for Their Department"));
    QCheckBox *level4 = AddRightsBox(panel, group, 4, urAllEntries, QStringLiteral("Daysaway Entries for All Employees"));
    if (admin) {
        // Administrators see everyone's entries or none: levels 2 and 3 follow level 4.
        level3->setVisible(false);
        connect(level4, &QCheckBox::toggled, this, &TfrmPreferences::chkALevel4Click);
    } else {
        // Managers get their own department's entries as a fixed right: the box is visible but
        // disabled, and the user chooses merely between editing and viewing.
        level2->setChecked(true);
        level3->setChecked(true);
        level3->setEnabled(false);
        layout->addWidget(level3);
    }
    layout->addWidget(level4);
    layout->addWidget(new QLabel(QStringLiteral("and can Add, Edit and Delete"), panel));
    auto *managing = new QGridLayout;
    // Level n stands for bit n - 1, so level 5 carries 16 and level 10 carries 512. The boxes fill
    // three rows column by column: level 5 goes to row 0, column 0, and level 8 to row 0, column
    // 1.
    for (int level = 5; level <= 10; ++level) {
        QCheckBox *box = AddRightsBox(panel, group, level, 1 << (level - 1), QLatin1String(ManagingCaptions[level - 5]));
        managing->addWidget(box, (level - 5) % 3, (level - 5) / 3);
    }
    layout->addLayout(managing);
    if (admin) {
        // Every Administrator word holds the right to keep the program's users.
        QCheckBox *users = AddRightsBox(panel, group, 11, 0, QString());
        // This box is for display: its tag is 0 and BuildRights stops at level 10. The right
        // itself is added by StoreWord.
        users->setChecked(true);
        users->setEnabled(false);
        auto *row = new QHBoxLayout;
        row->addWidget(users);
        row->addWidget(new QLabel(QStringLiteral("Daysaway Users"), panel));
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    return panel;
}

void TfrmPreferences::BuildAccessPage(QWidget *panel)
{
    auto *groupCaption = new QLabel(QStringLiteral("Group"), panel);
    m_groupTabs = new QTabBar(panel);
    m_groupTabs->setObjectName(QStringLiteral("TabEmpType"));
    m_groupTabs->addTab(QStringLiteral("Administrator"));
    m_groupTabs->addTab(QStringLiteral("Manager"));
    m_groupTabs->addTab(QStringLiteral("Employee"));
    m_groupTabs->setExpanding(false);
    // Connected after the tabs are added, because the first addTab already makes a tab current and
    // the handlers need the group panels created below. The order inside matters: the panel being
    // left is stored while m_tabIndex still names its group, and then the new group is shown.
    connect(m_groupTabs, &QTabBar::currentChanged, this, [this] {
        TabEmpTypeChanging();
        TabEmpTypeChange();
    });
    m_security = new QLabel(QStringLiteral(" Administrators can "), panel);
    m_security->setObjectName(QStringLiteral("lblSecurity"));
    QFont bold = m_security->font();
    bold.setBold(true);
    m_security->setFont(bold);

    auto *layout = new QVBoxLayout(panel);
    auto *tabs = new QHBoxLayout;
    tabs->addWidget(groupCaption);
    tabs->addWidget(m_groupTabs);
    tabs->addStretch(1);
    layout->addLayout(tabs);
    layout->addWidget(m_security);
    const QChar groups[3] = {QLatin1Char('A'), QLatin1Char('M'), QLatin1Char('E')};
    for (int i = 0; i < 3; ++i) {
        m_groupPanels[i] = BuildGroupPanel(groups[i], panel);
        m_groupPanels[i]->setVisible(i == 0);
        layout->addWidget(m_groupPanels[i], 1);
    }
}

void TfrmPreferences::BuildPageButtons()
{
    // From four pages on, the width of the vertical scroll bar is kept free beside the buttons, so
    // that the bar does not cover them.
    const int reserve = m_pageCount >= 4 ? ScrollWidth() : 0;
    const int columnWidth = m_scrollBox->width() - 2 * m_scrollBox->frameWidth();
    const int buttonWidth = columnWidth - 4 - reserve;
    const int height = ScaleByDPI(ButtonHeight);
    // The captions stand out from the highlight colour, or in black on a white button face.
    const bool whiteFace = palette().color(QPalette::Button) == QColor(Qt::white);
    for (int page = 1; page <= m_pageCount; ++page) {
        auto *button = new TFlatImage(m_buttonColumn);
        button->setObjectName(QStringLiteral("P%1").arg(page));
        button->SetStrValue(QLatin1String(PageCaptions[page - 1]));
        button->SetPicture(PagePicture(style(), page));
        // The column has no layout; each button gets a fixed slot. Without scaling, page 3 starts
        // at 2 * 68 = 136.
        button->setGeometry(0, (page - 1) * height, buttonWidth, height);
        button->OnClick = [this](TFlatImage *clicked) { ShowPage(clicked); };

        button->setAccessibleName(button->StrValue());
        auto *caption = new QLabel(MnemonicCaption(button->StrValue(), PageMnemonics[page - 1]), m_buttonColumn);
        caption->setTextFormat(Qt::RichText);
        caption->setObjectName(QStringLiteral("lblP%1").arg(page));
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // The caption is a separate label lying over the button, so mouse clicks must pass through
        // it to the button underneath.
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        QPalette captionPalette = caption->palette();
        captionPalette.setColor(QPalette::WindowText, whiteFace ? QColor(Qt::black)
                                                                : palette().color(QPalette::HighlightedText));
        caption->setPalette(captionPalette);
        int top = (page - 1) * height + ScaleByDPI(44);
        // A caption too wide for the button is wrapped and starts 7 higher to make room for a
        // second line. Without scaling it then starts at 37 instead of 44 and has 31 instead of 24
        // of the button's 68 in height.
        const bool wraps = caption->fontMetrics().horizontalAdvance(button->StrValue())
                           > columnWidth - reserve - ScaleByDPI(17);
        if (wraps) {
            caption->setWordWrap(true);
            top -= ScaleByDPI(7);
        }
        caption->setGeometry(0, top, buttonWidth, height - (top - (page - 1) * height));
        button->SetTopMargin(wraps ? 3 : IsScreen96DPI() ? 7 : 8);
    }
    // The scroll area works from this size: six unscaled buttons make a column of 408, and the bar
    // appears once that exceeds the visible height.
    m_buttonColumn->resize(columnWidth - reserve, m_pageCount * height);

    TPageKeys keys;
    for (int page = 1; page <= m_pageCount; ++page) {
        TFlatImage *button = PageButton(page);
        keys.Buttons << button;
        // Buttons and Letters run in parallel, entry 0 belonging to page 1. For "Daysaway Access"
        // position 9 gives the A, as the D is taken by "Default Time".
        keys.Letters << button->StrValue().at(PageMnemonics[page - 1]);
        // Enter saves, as everywhere in the dialog; the button's page is shown already.
        button->installEventFilter(this);
    }
    keys.Current = [this]() { return m_currentPage; };
    keys.Show = [this](int page) { ShowPageByKey(page); };
    InstallPageKeys(this, keys);
}

void TfrmPreferences::ShowPageByKey(int page)
{
    // A page that the user's rights do not offer has no button, so a key for it does nothing.
    TFlatImage *button = PageButton(page);
    if (!button)
        return;
    ShowPage(button);
    // A key can reach a page whose button is scrolled out of sight, which a click cannot.
    m_scrollBox->ensureWidgetVisible(button, 0, 0);
    // The page's first field takes the focus, so that Tab goes on through the page.
    QWidget *field = FirstFieldOf(m_pages->currentWidget());
    FocusWithMark(field ? field : button);
}

bool TfrmPreferences::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<TFlatImage *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the number pad arrives with KeypadModifier, so both forms are accepted;
        // combinations such as Ctrl+Enter go on to the base class. Returning true keeps the key
        // from the button itself.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier)) {
            accept();
            return true;
        }
    }
    return TForm::eventFilter(watched, event);
}

// --- lifecycle --------------------------------------------------------------------------------------

void TfrmPreferences::FormCreate()
{
    ApplyFormFonts(this);
    // The months must be in the list before SetUserMonth or UserMonth is used, since both
    // translate between month and list position.
    for (int month = 1; month <= 12; ++month)
        m_month->addItem(MonthName(month));
    m_month->setCurrentIndex(0);
    // The pages follow the rights word of the signed-in user and the groups' words of the run.
    m_pageCount = PagesFor(UserRights, AdminRights, ManagerRights);
    // Needs m_pageCount from the line above. The count is fixed here, so changing a group's word
    // in the dialog does not add or remove pages while it is open.
    BuildPageButtons();
}

void TfrmPreferences::FormActivate()
{
    // Only the first activation: a message box closing over the dialog must not undo what was changed.
    if (!FirstActivation())
        return;
    ShowPage(PageButton(1));
    // The setters leave the day's maximum at 31; this call fits it to the month. A stored 31 with
    // April becomes 30 here.
    cboMonthClick();
    m_security->setText(QStringLiteral(" Administrators can "));
    {
        // If another tab were current, the change would otherwise run the tab handlers, which
        // would store boxes not yet filled from any word over a group's rights.
        const QSignalBlocker blocker(m_groupTabs);
        m_groupTabs->setCurrentIndex(0);
    }
    m_tabIndex = 0;
    for (int i = 0; i < 3; ++i)
        m_groupPanels[i]->setVisible(i == 0);
    ShowRights(QLatin1Char('A'), m_adminSecLevel);
    // The choice between hours and days is enabled when the user's word, taken as a number, is at
    // least the administrators' word.
    const bool admin = UserRights >= m_adminSecLevel;
    m_hours->setEnabled(admin);
    m_daysButton->setEnabled(admin);
}

bool TfrmPreferences::FormCloseQuery()
{
    // A tab change stores the group being left, so the group still on view has to be stored at
    // closing; without this its last changes would be missing from the words the caller reads.
    StoreCurrentTabWord();
    return true;
}

void TfrmPreferences::done(int result)
{
    // Only an accepted result is checked, so Cancel closes the dialog even with an unusable number
    // in the box. Returning without the base call leaves the dialog open.
    if (result == QDialog::Accepted && !CheckTypedValues())
        return;
    TForm::done(result);
}

// ShowPage disables all pages except the one in front, so a plain isEnabled would miss the days
// box whenever another page is shown. isEnabledTo stops below the access page and thus sees just
// the state set by chkELevel2Click. Until the employees' rights have been loaded the box is
// disabled and its text is not checked.
bool TfrmPreferences::CheckTypedValues()
{
    // Enabled by the employees' editing right, whichever page is in front.
    if (m_pastDays->isEnabledTo(m_groupPanels[2]->parentWidget()) && PastDaysIn(m_pastDays->text()) < 0) {
        AppMessageDlg(QStringLiteral("Invalid number of days"),
                      QStringLiteral("'%1' is not a whole number of days from 0 to %2.")
                          .arg(m_pastDays->text().trimmed())
                          .arg(MaxPastDays),
                      mtInformation, mbOK);
        if (m_pageCount >= 6) {
            // The page and the tab come first, because a control on a disabled page cannot take
            // the focus. Changing the tab also stores the rights of the group that was on view.
            ShowPage(PageButton(6));
            m_groupTabs->setCurrentIndex(2);
        }
        m_pastDays->setFocus(Qt::OtherFocusReason);
        m_pastDays->selectAll();
        return false;
    }
    return true;
}

// --- page buttons -----------------------------------------------------------------------------------

TFlatImage *TfrmPreferences::PageButton(int page) const
{
    // Returns null for a page without a button; ShowPage and ShowPageByKey both rely on that to
    // ignore it.
    return m_buttonColumn->findChild<TFlatImage *>(QStringLiteral("P%1").arg(page), Qt::FindDirectChildrenOnly);
}

QString TfrmPreferences::TitleText() const
{
    return m_title->text();
}

void TfrmPreferences::ShowPage(TFlatImage *button)
{
    if (!button)
        return;
    // The page number is read back from the button's name: "P3" gives 3. A name without a number
    // gives 0 and is turned away by the range check.
    const int page = button->objectName().mid(1).toInt();
    if (page < 1 || page > MaxPages)
        return;
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->widget(i)->setEnabled(i == page - 1);
    m_pages->setCurrentIndex(page - 1);
    m_currentPage = page;
    for (int other = 1; other <= m_pageCount; ++other)
        if (TFlatImage *pageButton = PageButton(other))
            pageButton->SetCurrent(other == page);
    m_title->setText(QLatin1Char(' ') + button->StrValue());
    m_titlePicture->setPixmap(button->Picture().scaled(ScaleByDPI(24), ScaleByDPI(24), Qt::KeepAspectRatio,
                                                       Qt::SmoothTransformation));
    // The access page has one help topic per group: 1240, 1242 and 1244 for tabs 0, 1 and 2.
    // TabEmpTypeChange uses the same formula when the tab changes while the page is open.
    m_helpContext = page == 6 ? 1240 + 2 * m_groupTabs->currentIndex() : PreferencesHelpContext;
}

void TfrmPreferences::cmdHelpClick()
{
    ShowHelpContext(m_helpContext);
}

// --- tool bar ----------------------------------------------------------------------------------------

int TfrmPreferences::ToolBar() const
{
    // The two lists make one number: small icons give 0 without text and 1 with it, large icons
    // give 2 and 3.
    const bool text = m_textOption->currentIndex() == 0;
    const bool small = m_iconOption->currentIndex() == 1;
    if (small)
        return text ? 1 : 0;
    return text ? 3 : 2;
}

void TfrmPreferences::SetToolBar(int style)
{
    // The reverse of ToolBar. A style outside 0 to 3 is shown as 3, large icons with text, and
    // would be handed back as 3.
    const bool small = style == 0 || style == 1;
    const bool text = !(style == 0 || style == 2);
    m_iconOption->setCurrentIndex(small ? 1 : 0);
    m_textOption->setCurrentIndex(text ? 0 : 1);
    cboButtonOptionClick();
}

bool TfrmPreferences::ShowButtonBorder() const
{
    return m_flat->isChecked();
}

void TfrmPreferences::SetShowButtonBorder(bool border)
{
    m_flat->setChecked(border);
    chkFlatClick();
}

void TfrmPreferences::cboButtonOptionClick()
{
    const bool small = m_iconOption->currentIndex() == 1;
    const int glyph = small ? 16 : 24;
    m_sample->setIcon(QIcon(QStringLiteral(":/Glyphpack24/Help%1.png").arg(glyph)));
    m_sample->setIconSize(QSize(glyph, glyph));
    if (m_textOption->currentIndex() == 1) {
        m_sample->setText(QString());
        m_sample->setToolButtonStyle(Qt::ToolButtonIconOnly);
        const int side = ScaleByDPI(small ? 27 : 32);
        m_sample->setFixedSize(side, side);
    } else {
        m_sample->setText(QStringLiteral("Test"));
        m_sample->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        m_sample->setFixedSize(ScaleByDPI(44), ScaleByDPI(small ? 40 : 48));
    }
    chkFlatClick();
}

void TfrmPreferences::chkFlatClick()
{
    // An auto-raise button draws its frame only while the mouse is over it, so the property is the
    // opposite of "Show Button Border".
    m_sample->setAutoRaise(!m_flat->isChecked());
}

// --- hour display ------------------------------------------------------------------------------------

QString TfrmPreferences::HourFormat() const
{
    if (m_whole->isChecked())
        return QStringLiteral("#,##0");
    if (m_tenths->isChecked())
        return QStringLiteral("#,##0.0");
    return QStringLiteral("#,##0.00");
}

void TfrmPreferences::SetHourFormat(const QString &format)
{
    // A format other than the first two selects Hundredths, so an unknown stored format comes back
    // from HourFormat as "#,##0.00". The comparison needs the exact masks that HourFormat returns.
    if (format == QLatin1String("#,##0"))
        m_whole->setChecked(true);
    else if (format == QLatin1String("#,##0.0"))
        m_tenths->setChecked(true);
    else
        m_hundredths->setChecked(true);
    btnHourDisplayClick();
}

void TfrmPreferences::btnHourDisplayClick()
{
    const QString mask = m_whole->isChecked() ? QStringLiteral("#0")
                         : m_tenths->isChecked() ? QStringLiteral("#0.0")
                                                 : QStringLiteral("#0.00");
    m_precisionSample->setText(FormatFloat(mask, 8.69));
}

// --- default time -----------------------------------------------------------------------------------

bool TfrmPreferences::RecordTime() const
{
    return m_daysButton->isChecked();
}

void TfrmPreferences::SetRecordTime(bool days)
{
    // m_days remembers the unit the amount is shown in; RecordTimeGroupClick compares the radio
    // buttons with it to see whether the unit has really changed.
    m_days = days;
    SetBlocked(days ? m_daysButton : m_hours, true);
    m_defaultLabel->setText(days ? QStringLiteral("Default Days per daysaway entry:")
                                 : QStringLiteral("Default Hours per daysaway entry:"));
    m_displayLabel->setText(days ? QStringLiteral("Display days in") : QStringLiteral("Display hours in"));
    // Lowering the maximum can move the spinner, for instance from 800 to 100, and without the
    // blocker spnHoursClick would then write "1.00" into the box before the hours were put away or
    // replaced.
    const QSignalBlocker blocker(m_amountSpinner);
    m_amountSpinner->setMaximum(days ? 100 : 2400);
}

float TfrmPreferences::DefaultHours() const
{
    // A text that is no number counts as 0.
    double amount = 0;
    return ReadAmount(m_amount->text(), amount) ? float(amount) : 0.0f;
}

void TfrmPreferences::SetDefaultHours(float amount)
{
    m_amount->setText(AmountText(amount));
    const QString sep = DecimalSeparator();
    const QSignalBlocker blocker(m_amountSpinner);
    // m_days must be right already, so SetRecordTime has to be called first. The given amount
    // belongs to the current unit; the other unit starts from a preset of 8 hours or 1 day, shown
    // if the user switches.
    if (m_days) {
        m_hoursText = QStringLiteral("8") + sep + QStringLiteral("00");
        m_daysText = m_amount->text();
        m_amountSpinner->setMaximum(100);
    } else {
        m_hoursText = m_amount->text();
        m_daysText = QStringLiteral("1") + sep + QStringLiteral("00");
        m_amountSpinner->setMaximum(2400);
    }
    // The box keeps the amount as given even where the spinner stops at its maximum: 1.5 days asks
    // for 150 and the spinner stays at 100, but with signals blocked the text remains 1.50.
    m_amountSpinner->setValue(AmountPosition(amount));
}

void TfrmPreferences::spnHoursClick()
{
    // Turns the position back into an amount: 805 is shown as 8.05.
    m_amount->setText(AmountText(m_amountSpinner->value() / 100.0));
}

void TfrmPreferences::ShowAmountText(const QString &text)
{
    m_amount->setText(text);
    SetHoursPosition(text);
}

void TfrmPreferences::SetHoursPosition(const QString &text)
{
    double amount = 0;
    // An empty or unreadable text leaves the spinner where it stands.
    if (text.trimmed().isEmpty() || !ReadAmount(text, amount))
        return;
    const QSignalBlocker blocker(m_amountSpinner);
    m_amountSpinner->setValue(AmountPosition(amount));
}

void TfrmPreferences::RecordTimeGroupClick()
{
    const bool days = m_daysButton->isChecked();
    // A click on the unit already chosen must end here; otherwise a second click on Days would
    // remember the days amount as the hours text.
    if (days == m_days)
        return;
    // The amount is never converted: each unit shows the amount last shown for it.
    if (days) {
        // The order counts: the old unit's text is kept first, then SetRecordTime changes the
        // range, then the new text moves the spinner. From 8.00 hours the switch to days keeps
        // "8.00", sets the maximum to 100 and shows 1.00 at first. On the way back the maximum
        // must be 2400 again before 800 is set, or the spinner would stop at 100.
        m_hoursText = m_amount->text();
        SetRecordTime(true);
        ShowAmountText(m_daysText);
    } else {
        m_daysText = m_amount->text();
        SetRecordTime(false);
        ShowAmountText(m_hoursText);
    }
}

// --- employees ----------------------------------------------------------------------------------------

int TfrmPreferences::EmpDisplay() const
{
    if (m_employeeModes[0]->isChecked())
        return 0;
    if (m_employeeModes[1]->isChecked())
        return 1;
    return 2;
}

void TfrmPreferences::SetEmpDisplay(int mode)
{
    // A mode out of range takes the nearest one: -1 shows all employees and 5 shows former
    // employees.
    m_employeeModes[qBound(0, mode, 2)]->setChecked(true);
}

// --- user year ----------------------------------------------------------------------------------------

int TfrmPreferences::UserDay() const
{
    return m_startDay->value();
}

void TfrmPreferences::SetUserDay(int day)
{
    // The spinner's signal is held back and the texts are refreshed below instead, which also
    // covers the case that the day is unchanged.
    const QSignalBlocker blocker(m_startDay);
    m_startDay->setValue(day);
    UpdateUserYearTexts();
}

int TfrmPreferences::UserMonth() const
{
    return m_month->currentIndex() + 1;
}

void TfrmPreferences::SetUserMonth(int month)
{
    // Month 0 is shown as January and 13 as December. The day's maximum is not touched here; that
    // happens in cboMonthClick, which runs when the user picks a month and at the first
    // activation.
    m_month->setCurrentIndex(qBound(1, month, 12) - 1);
    UpdateUserYearTexts();
}

void TfrmPreferences::cboMonthClick()
{
    // With 31 March on view, choosing April lowers the day to 30, and the texts are then refreshed
    // once by the call below. Going back to March leaves the day at 30.
    const QSignalBlocker blocker(m_startDay);
    // Lowering the maximum lowers a day above it.
    m_startDay->setMaximum(MonthLength(UserMonth()));
    UpdateUserYearTexts();
}

void TfrmPreferences::spnStartDayClick()
{
    UpdateUserYearTexts();
}

void TfrmPreferences::UpdateUserYearTexts()
{
    const int month = UserMonth();
    const int day = UserDay();
    m_startYear->setText(MonthName(month) + QLatin1Char(' ') + QString::number(day));
    // The year ends on the day before it starts: a start on June 15 ends on June 14. A start on
    // day 1 goes back to the last day of the month before, so March 1 gives February 28 and
    // January 1 gives December 31.
    if (day >= 2) {
        m_endYear->setText(MonthName(month) + QLatin1Char(' ') + QString::number(day - 1));
    } else {
        const int previous = month == 1 ? 12 : month - 1;
        m_endYear->setText(MonthName(previous) + QLatin1Char(' ') + QString::number(MonthLength(previous)));
    }
}

// --- employees' past days -------------------------------------------------------------------------

int TfrmPreferences::EmpDaysPast() const
{
    // The text comes first, as it is what CheckTypedValues has checked. The control's own value
    // stands in for a text that PastDaysIn refuses, which on Save can occur just while the box is
    // disabled.
    const int days = PastDaysIn(m_pastDays->text());
    return days >= 0 ? days : int(m_pastDays->Value());
}

void TfrmPreferences::SetEmpDaysPast(int days)
{
    // Box and spinner are set to the same limited number, so 1500 becomes 1000 in both; the
    // blocker saves writing the box a second time.
    const int limited = qBound(0, days, MaxPastDays);
    m_pastDays->SetValue(limited);
    const QSignalBlocker blocker(m_pastDaysSpinner);
    m_pastDaysSpinner->setValue(limited);
}

void TfrmPreferences::spnDaysPastClick()
{
    m_pastDays->SetValue(m_pastDaysSpinner->value());
}

void TfrmPreferences::chkELevel2Click()
{
    // The box is read here instead of taking the signal's argument, so BuildGroupPanel can call
    // the handler directly. Without the right to edit there is no period to edit in, so the days
    // go to 0; ticking the box again does not bring the former number back.
    const bool on = RightsBox(QLatin1Char('E'), 2)->isChecked();
    m_pastDays->setEnabled(on);
    m_pastDaysSpinner->setEnabled(on);
    m_pastDays->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    if (!on)
        SetEmpDaysPast(0);
}

void TfrmPreferences::chkELevel3Click()
{
    const bool on = RightsBox(QLatin1Char('E'), 3)->isChecked();
    m_viewDept->setEnabled(on);
    m_viewAll->setEnabled(on);
    // Ticking the box starts with All Employees. ShowRights relies on this order: it ticks the box
    // first and then chooses the department button if the word says so.
    if (on)
        m_viewAll->setChecked(true);
    else
        UncheckRadios(m_viewDept, m_viewAll);
}

void TfrmPreferences::chkALevel4Click()
{
    const bool on = RightsBox(QLatin1Char('A'), 4)->isChecked();
    // Levels 2 and 3 are hidden for administrators, so these lines are how a click on level 4
    // reaches them and through them the word that BuildRights makes.
    RightsBox(QLatin1Char('A'), 2)->setChecked(on);
    RightsBox(QLatin1Char('A'), 3)->setChecked(on);
}

// --- rights words -------------------------------------------------------------------------------------

QCheckBox *TfrmPreferences::RightsBox(QChar group, int level) const
{
    // Null where a group lacks the level: administrators and managers have no level 1, employees
    // none above 3. The loops in ShowRights and BuildRights therefore test the result.
    return findChild<QCheckBox *>(QStringLiteral("chk%1Level%2").arg(group).arg(level));
}

QRadioButton *TfrmPreferences::ViewOnlyButton(QChar group) const
{
    // Employees have neither this button nor the Add/Edit one, so callers must first make sure
    // that the group is administrators or managers.
    return findChild<QRadioButton *>(QStringLiteral("btn%1ViewOnly").arg(group));
}

QRadioButton *TfrmPreferences::AddEditButton(QChar group) const
{
    return findChild<QRadioButton *>(QStringLiteral("btn%1AddEdit").arg(group));
}

void TfrmPreferences::ShowRights(QChar group, int word)
{
    const bool managing = group == QLatin1Char('A') || group == QLatin1Char('M');
    // A word without a view bit adds, edits and deletes.
    if (managing)
        AddEditButton(group)->setChecked(true);
    // Ticks each box from its own bit, level 5 from 16 for example. The view rights are not
    // covered by these bits for levels 3 and 4 and are handled below; ticking a box also runs its
    // toggled handler.
    for (int level = 1; level <= 10; ++level)
        if (QCheckBox *box = RightsBox(group, level))
            box->setChecked(word & (1 << (level - 1)));

    if (group == QLatin1Char('M') && (word & urDeptEntriesView)) {
        ViewOnlyButton(group)->setChecked(true);
        RightsBox(group, 3)->setChecked(true);
    }
    // Viewing everyone's entries includes the department's, so level 3 is ticked along with level
    // 4.
    if (word & urAllEntriesView) {
        if (group == QLatin1Char('M')) {
            ViewOnlyButton(group)->setChecked(true);
            RightsBox(group, 4)->setChecked(true);
            RightsBox(group, 3)->setChecked(true);
        } else if (group == QLatin1Char('A')) {
            ViewOnlyButton(group)->setChecked(true);
            RightsBox(group, 4)->setChecked(true);
            RightsBox(group, 3)->setChecked(true);
        }
    }
    if (group == QLatin1Char('E') && (word & urEmpGroupDeptView)) {
        // Ticking level 3 may select All Employees through chkELevel3Click, so the department
        // button has to be chosen after it.
        RightsBox(group, 3)->setChecked(true);
        m_viewDept->setChecked(true);
    }
    // Tested after the department right, so a word holding both is shown as All Employees.
    if (group == QLatin1Char('E') && (word & urEmpGroupAllView)) {
        RightsBox(group, 3)->setChecked(true);
        m_viewAll->setChecked(true);
    }
}

int TfrmPreferences::BuildRights(QChar group) const
{
    const bool managing = group == QLatin1Char('A') || group == QLatin1Char('M');
    // The test for the group comes first, because employees have no View Only button and the
    // lookup would give null.
    const bool viewOnly = managing && ViewOnlyButton(group)->isChecked();
    int word = 0;
    for (int level = 1; level <= 10; ++level) {
        const QCheckBox *box = RightsBox(group, level);
        if (!box || !box->isChecked())
            continue;
        // Builds the word from the tags, the reverse of ShowRights: levels 5 and 10 alone give 16
        // + 512 = 528.
        word += box->property("Tag").toInt();
        // Administrators and managers have no level 1 box to supply this right; employees get it
        // from their own.
        if (level == 2 && managing)
            word |= urViewOwnEntries; // editing entries includes viewing one's own
        // The tag just added is the editing right, so for a group that may only view it is
        // exchanged for its view counterpart. Level 4 below works the same way.
        if (level == 3 && viewOnly)
            word = SwapRight(word, urDeptEntries, urDeptEntriesView);
        if (level == 3 && group == QLatin1Char('E') && m_viewDept->isChecked())
            word = SwapRight(word, urEmpGroupAllView, urEmpGroupDeptView);
        if (level == 4 && viewOnly)
            word = SwapRight(word, urAllEntries, urAllEntriesView);
    }
    return word;
}

QChar TfrmPreferences::TabGroup(int index) const
{
    // Must match the order in which BuildAccessPage adds the tabs and panels.
    return index == 0 ? QLatin1Char('A') : index == 1 ? QLatin1Char('M') : QLatin1Char('E');
}

int TfrmPreferences::StoredWord(QChar group) const
{
    if (group == QLatin1Char('A'))
        return m_adminSecLevel;
    if (group == QLatin1Char('M'))
        return m_managerSecLevel;
    return m_empSecLevel;
}

void TfrmPreferences::StoreWord(QChar group, int word)
{
    // BuildRights cannot produce urAdministration, since the Daysaway Users box lies outside its
    // levels. It is added here; otherwise storing the administrators' word would take the right
    // away from them.
    if (group == QLatin1Char('A'))
        m_adminSecLevel = word | urAdministration;
    else if (group == QLatin1Char('M'))
        m_managerSecLevel = word;
    else
        m_empSecLevel = word;
}

void TfrmPreferences::StoreCurrentTabWord()
{
    // Only where the access page is offered: the words are an administrator's to change.
    if (m_pageCount < 6)
        return;
    // m_tabIndex is used rather than the tab bar's index: during a tab change the bar already
    // names the new group while the boxes still show the old one.
    StoreWord(TabGroup(m_tabIndex), BuildRights(TabGroup(m_tabIndex)));
}

void TfrmPreferences::TabEmpTypeChanging()
{
    StoreCurrentTabWord();
}

void TfrmPreferences::TabEmpTypeChange()
{
    static const char *const captions[3] = {" Administrators can ", " Managers can ", " Employees can "};
    // From here on the new group counts as the one on view, so the group being left must have been
    // stored before.
    m_tabIndex = m_groupTabs->currentIndex();
    m_security->setText(QLatin1String(captions[m_tabIndex]));
    for (int i = 0; i < 3; ++i)
        m_groupPanels[i]->setVisible(i == m_tabIndex);
    // The boxes are filled again from the stored word, so changes made earlier to this group in
    // the same dialog reappear.
    ShowRights(TabGroup(m_tabIndex), StoredWord(TabGroup(m_tabIndex)));
    m_helpContext = 1240 + 2 * m_tabIndex;
}
