/*
 * Lets the user enter or change where the accrual of a benefit reason starts: the opening amount
 * and the as-of date. The caller hands in the record, with the list and the minimum date where
 * they matter, before showing the dialog; the first activation copies the record into the
 * controls. The date's leave rule checks the text, lifts it to the minimum and leaves its outcome
 * in two flags. OK consults those flags, the reason and the amount, and writes to the record after
 * all have passed, so a refused or cancelled dialog leaves it as it was.
 */
#include "windows/records/AccrualRec.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/SharedServices.h"
#include "core/records/TAccrual.h"
#include "widgets/PickDate.h"
#include "widgets/RecordFillers.h"
#include "forms/ScreenMetrics.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/help/HelpContext.h"
#include "windows/records/DialogButtons.h"

TfrmAccrualRec::TfrmAccrualRec(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(470);
    auto *reasonLabel = new QLabel(QStringLiteral("Reason"), this);
    m_reasons = new TQMComboBox(this);
    m_reasons->setObjectName(QStringLiteral("cboReasonBox"));
    reasonLabel->setBuddy(m_reasons);
    auto *hoursLabel = new QLabel(QStringLiteral("Start with"), this);
    m_hours = new TNumEdit(this);
    m_hours->setObjectName(QStringLiteral("txtHours"));
    m_hours->SetNumericType(ntGeneral);
    m_hours->SetDecimals(2);
    m_hours->SetDigits(12);
    m_hours->SetValidate(false);
    hoursLabel->setBuddy(m_hours);
    m_time = new QLabel(QStringLiteral("Hours"), this);
    m_time->setObjectName(QStringLiteral("lblTime"));
    auto *dateLabel = new QLabel(QStringLiteral("As Of Date"), this);
    m_date = new TDateEdit(this);
    m_date->setObjectName(QStringLiteral("txtAsOfDate"));
    m_date->SetRequiredField(true);
    dateLabel->setBuddy(m_date);
    m_pickDate = new QToolButton(this);
    m_pickDate->setObjectName(QStringLiteral("spdAsOfDate"));
    m_pickDate->setToolTip(QStringLiteral("Show Calendar"));
    m_pickDate->setText(QStringLiteral("..."));
    const TDialogButtons buttons = AddDialogButtons(this, true);
    m_ok = buttons.OK;
    m_cancel = buttons.Cancel;
    m_help = buttons.Help;

    auto *fields = new QGridLayout;
    fields->addWidget(reasonLabel, 0, 0);
    fields->addWidget(m_reasons, 0, 1, 1, 2);
    fields->addWidget(hoursLabel, 1, 0);
    fields->addWidget(m_hours, 1, 1);
    fields->addWidget(m_time, 1, 2);
    fields->addWidget(dateLabel, 2, 0);
    fields->addWidget(m_date, 2, 1);
    fields->addWidget(m_pickDate, 2, 2, Qt::AlignLeft);
    auto *main = new QVBoxLayout(this);
    main->addLayout(fields, 1);
    main->addLayout(buttons.Row);

    // textChanged also fires when code changes the text, so the dialog's own SetDate calls set the
    // flag too. That is why FormActivate and the leave rule clear it as their last steps.
    connect(m_date, &QLineEdit::textChanged, this, [this]() { m_dateDirty = true; });
    // The leave rule reports a bad date itself; the control's own report would repeat it.
    m_date->OnExit = [this](TDateEdit *) { txtAsOfDateExit(); };
    m_date->OnValidateError = [](TDateEdit *, const QString &) {};
    connect(m_pickDate, &QToolButton::clicked, this, &TfrmAccrualRec::spdAsOfDateClick);
    connect(m_ok, &QPushButton::clicked, this, &TfrmAccrualRec::cmdOKClick);
    connect(m_help, &QPushButton::clicked, this, &TfrmAccrualRec::cmdHelpClick);

    // Stands last because FormCreate uses m_hours, m_time and m_date without a null test.
    FinishCreate();
}

TfrmAccrualRec::~TfrmAccrualRec()
{
    // Called from this destructor because a virtual call made later, from the base destructor,
    // would no longer reach this class.
    RunFormDestroy();
}

void TfrmAccrualRec::FormCreate()
{
    const QString format = HourDisplayFormat.isEmpty() ? QStringLiteral("#,##0.00") : HourDisplayFormat;
    m_hours->Masks()->SetPositiveMask(format);
    m_date->SetDateFormat(DateDisplayFormat);
    if (RecordInDays)
        m_time->setText(QStringLiteral("Days"));
    m_minimumDate = Today();
    ApplyFormFonts(this);
}

void TfrmAccrualRec::SetMinimumDate(TDate date)
{
    m_minimumDate = date > 0 ? date : Today();
}

void TfrmAccrualRec::FormActivate()
{
    // Only the first activation fills the dialog: the date picker's closing activates it again.
    if (!FirstActivation() || !m_accrual)
        return;
    m_reasons->clear();
    // A record with a reason is an existing start. Its reason becomes the sole, disabled entry, so
    // cmdOKClick reads the same ID back from index 0.
    if (m_accrual->ReasonID != 0) {
        setWindowTitle(QStringLiteral("Edit Benefit Accrual Start"));
        m_reasons->AddItem(m_accrual->GetReasonName(), m_accrual->ReasonID);
        m_reasons->setCurrentIndex(0);
        m_reasons->setEnabled(false);
        m_hours->SetValue(m_accrual->AccruedHours());
        m_date->SetDate(m_accrual->AccrualDate());
        m_hours->setFocus();
    } else {
        setWindowTitle(QStringLiteral("New Benefit Accrual Start"));
        if (m_list)
            FillNewAccrualReasons(m_reasons, *m_list);
        m_reasons->setCurrentIndex(m_reasons->count() > 0 ? 0 : -1);
        m_date->SetDate(m_minimumDate);
        m_reasons->setFocus();
    }
    // Every reason has its start already: there is nothing a new start could be for.
    m_ok->setEnabled(m_reasons->GetItemData(m_reasons->currentIndex()) != 0);
    // Cleared after the SetDate calls above, whose textChanged would otherwise leave an untouched
    // date marked as changed.
    m_dateDirty = false;
    m_dateValid = true;
}

bool TfrmAccrualRec::txtAsOfDateExit()
{
    QWidget *target = QApplication::focusWidget();
    // Leaving for Cancel or Help must not bring up a message about a half-typed date. The flags
    // stay as they are, so after a visit to Help a changed date is still dirty and OK runs the
    // rule then.
    if (target && (target == m_cancel || target == m_help)) {
        m_date->SetValidateInput(false);
        return true;
    }
    m_date->SetValidateInput(true);
    bool ok = false;
    try {
        m_date->ValidateDate();
        // An earlier date than the start of employment would count service that is not there.
        if (m_date->Date() < m_minimumDate)
            m_date->SetDate(m_minimumDate);
        ok = true;
    } catch (const ERequiredDateError &) {
        // An hourglass still set by a caller would otherwise stay over the message.
        QGuiApplication::restoreOverrideCursor();
        AppMessageDlg(QStringLiteral("Required field"), QStringLiteral("Please enter a date for the Benefit Accrual Start entry."),
                      mtInformation, mbOK);
        m_date->setFocus();
    } catch (const EInvalidDateError &error) {
        QGuiApplication::restoreOverrideCursor();
        AppMessageDlg(QStringLiteral("Invalid date"), error.Message(), mtInformation, mbOK);
        m_date->setFocus();
    }
    // Comes after the possible SetDate to the minimum, which marks the text as changed again.
    m_dateDirty = false;
    m_dateValid = ok;
    return ok;
}

void TfrmAccrualRec::spdAsOfDateClick()
{
    TfrmPickDate picker(this);
    picker.DateText = m_date->text();
    if (ExecModal(&picker) == QDialog::Accepted) {
        // The picked text is parsed and written again in the display format, so the box shows the
        // same form whatever the picker returned.
        m_date->setText(FormatDate(ParseUserDate(picker.DateText), DateDisplayFormat));
        // setText does not count as leaving the box, so the rule is run by hand; a picked date
        // before the minimum is raised to it here.
        txtAsOfDateExit();
        m_date->setFocus();
    }
}

void TfrmAccrualRec::cmdOKClick()
{
    if (!m_accrual)
        return;
    // Taking the focus runs the leave rule of a date being left.
    m_ok->setFocus();
    // Catches a changed date whose rule was skipped on the way to Cancel or Help. A refusal has
    // already shown its message.
    if (m_dateDirty && !txtAsOfDateExit())
        return;
    // A date the leave rule refused keeps the dialog open: the start would otherwise take a date nobody
    // entered.
    if (!m_dateValid)
        return;
    const int reasonID = m_reasons->GetItemData(m_reasons->currentIndex());
    if (reasonID == 0)
        return;
    // A text that is no number stays to be mended; no part of it becomes the start's hours.
    double hours = 0;
    if (!m_hours->CheckText() || !m_hours->ReadText(hours))
        return;
    // The record is first touched here, past every early return. The reason ID matters for later
    // use: a non-zero one makes FormActivate treat the record as an existing start.
    m_accrual->SetAccruedHours(float(hours));
    m_accrual->SetAccrualDate(m_date->Date());
    m_accrual->SetReasonID(reasonID);
    accept();
}

void TfrmAccrualRec::cmdHelpClick()
{
    ShowHelpContext(HelpContext());
}
