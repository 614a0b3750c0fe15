/*
 * Lets the user pick one date from a calendar, with a month box, a year spinner and arrow buttons
 * to move it. The calendar holds the date; each other control changes the calendar and then calls
 * Calendar1Change, which brings the month and year displays back in step. The first activation
 * loads the calendar from DateText, and OK or a double click writes the choice back. Cancel leaves
 * DateText as the caller set it.
 */
#include "widgets/PickDate.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "core/help/HelpContexts.h"
#include "widgets/controls/QMCal.h"
#include "forms/ScreenMetrics.h"

namespace {

// A spin box whose own edit is the dialog's read-only year field.
class TYearUpDown : public QSpinBox {
public:
    explicit TYearUpDown(QWidget *parent) : QSpinBox(parent) {}
    // QAbstractSpinBox keeps lineEdit() protected, so only a derived class can hand it out.
    QLineEdit *Edit() const { return lineEdit(); }
};

} // namespace

TfrmPickDate::TfrmPickDate(QWidget *owner)
    : TForm(owner)
{
    setWindowTitle(QStringLiteral("Select a Date"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_previous = new QPushButton(QStringLiteral("<"), this);
    m_previous->setObjectName(QStringLiteral("spdPrevious"));
    // An auto-default button would become the default while it has the focus, and Enter would then
    // press it instead of OK.
    m_previous->setAutoDefault(false);
    m_next = new QPushButton(QStringLiteral(">"), this);
    m_next->setObjectName(QStringLiteral("spdNext"));
    m_next->setAutoDefault(false);
    m_month = new QComboBox(this);
    m_month->setObjectName(QStringLiteral("cboMonth"));
    m_month->setMaxVisibleItems(12);
    auto *upDown = new TYearUpDown(this);
    m_upDown = upDown;
    m_upDown->setObjectName(QStringLiteral("UpDown"));
    m_upDown->setRange(MinYear, MaxYear);
    m_upDown->setGroupSeparatorShown(false);
    // This is the spin box's own edit, not a separate widget: it is not placed in the layout and
    // goes when the spin box goes.
    m_year = upDown->Edit();
    m_year->setObjectName(QStringLiteral("txtYear"));
    m_year->setReadOnly(true);
    m_calendar = new TQMCalendar(this);
    m_calendar->setObjectName(QStringLiteral("Calendar1"));
    m_calendar->SetStartOfWeek(0);
    m_calendar->SetHeaderRowHeight(17);
    m_calendar->SetDefaultRowHeight(13);
    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("btnOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    m_cancel->setAutoDefault(false);

    auto *top = new QHBoxLayout;
    top->addWidget(m_previous);
    top->addWidget(m_month, 1);
    top->addWidget(m_upDown);
    top->addWidget(m_next);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addSpacing(ScaleByDPI(8));
    buttons->addWidget(m_cancel);
    auto *main = new QVBoxLayout(this);
    // The dialog keeps to its layout's size hint, so it follows the calendar width set in
    // FormCreate and cannot be resized by the user.
    main->setSizeConstraint(QLayout::SetFixedSize);
    main->setContentsMargins(ScaleByDPI(10), ScaleByDPI(10), ScaleByDPI(10), ScaleByDPI(10));
    main->addLayout(top);
    main->addWidget(m_calendar);
    main->addLayout(buttons);

    connect(m_previous, &QPushButton::clicked, this, &TfrmPickDate::spdPreviousClick);
    connect(m_next, &QPushButton::clicked, this, &TfrmPickDate::spdNextClick);
    // The combo box emits activated only for a user's choice, whereas the spin box's valueChanged
    // also fires when code sets the value. That second signal is why m_syncing is needed.
    connect(m_month, &QComboBox::activated, this, &TfrmPickDate::cboMonthChange);
    connect(m_upDown, &QSpinBox::valueChanged, this, &TfrmPickDate::UpDownClick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmPickDate::btnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_calendar->OnChange = [this](TQMCalendar *) { Calendar1Change(); };
    m_calendar->OnDblClick = [this](TQMCalendar *) { Calendar1DblClick(); };

    // Comes last, once the controls, layouts and connections are in place.
    FinishCreate();
}

int TfrmPickDate::HelpContext() const
{
    return HelpInstalled() ? 279000 : 50;
}

TfrmPickDate::~TfrmPickDate()
{
    // Called here, while this class's part of the object still exists; in a base destructor its
    // overrides would no longer be reached.
    RunFormDestroy();
}

void TfrmPickDate::FormCreate()
{
    const QLocale locale;
    // Months go in from January, so the box's index is the month number less one. The handlers
    // rely on this order.
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(locale.standaloneMonthName(m, QLocale::LongFormat));
    ApplyFormFonts(this);
    // Wide enough for the locale's longest short day name.
    const QFontMetrics metrics(font());
    int widest = 23;
    for (int d = 1; d <= 7; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(locale.dayName(d, QLocale::ShortFormat)));
    // Seven columns and three extra pixels make up the width. With a widest name of 30 and a
    // scaled margin of 6, a column is 36 and the calendar 255.
    m_calendar->SetDefaultColWidth(widest + ScaleByDPI(6));
    m_calendar->setFixedWidth((widest + ScaleByDPI(6)) * 7 + 3);
}

void TfrmPickDate::FormActivate()
{
    // Later activations leave the date alone, so returning to the window does not undo a choice in
    // progress.
    if (!FirstActivation())
        return;
    TDate start = 0;
    try {
        start = ParseUserDate(DateText);
    } catch (...) {
        // Anything unreadable, an empty text included, opens on today.
        start = 0;
    }
    // Zero stands for no date. A year such as 1899 or 2101 also falls back to today, because the
    // spin box could not show it.
    if (start == 0 || Year(start) < MinYear || Year(start) > MaxYear)
        start = Today();
    m_calendar->SetCalendarDate(start);
    // Called directly so that the month and year are set even if the calendar does not report this
    // change itself.
    Calendar1Change();
    // Removes one override cursor, such as a wait cursor set before the dialog opened; with none
    // set it does nothing.
    QGuiApplication::restoreOverrideCursor();
}

void TfrmPickDate::spdPreviousClick()
{
    m_calendar->PrevMonth();
    Calendar1Change();
}

void TfrmPickDate::spdNextClick()
{
    m_calendar->NextMonth();
    Calendar1Change();
}

void TfrmPickDate::cboMonthChange(int index)
{
    // The box reports -1 when nothing is selected. Otherwise index 2, March, becomes month 3.
    if (m_syncing || index < 0)
        return;
    m_calendar->SetMonth(index + 1);
    Calendar1Change();
}

void TfrmPickDate::UpDownClick(int year)
{
    if (m_syncing)
        return;
    m_calendar->SetYear(year);
    Calendar1Change();
}

void TfrmPickDate::Calendar1Change()
{
    // Keeps the month box and the year in step without feeding the change back.
    m_syncing = true;
    m_month->setCurrentIndex(m_calendar->Month() - 1);
    // This emits valueChanged at once, before the flag is cleared. Without the flag UpDownClick
    // would set the year on the calendar again and call back into this method.
    m_upDown->setValue(m_calendar->Year());
    m_syncing = false;
}

void TfrmPickDate::Calendar1DblClick()
{
    // The text is written before accept(), so it is already there for code that reacts to the
    // dialog closing.
    WriteDateText();
    accept();
}

void TfrmPickDate::btnOKClick()
{
    WriteDateText();
    accept();
}

void TfrmPickDate::WriteDateText()
{
    // Uses the format the caller's own text is expected in, so the result can be passed in again
    // as the next start date.
    DateText = FormatDate(m_calendar->CalendarDate(), DateDisplayFormat);
}
