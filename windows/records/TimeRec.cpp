/*
 * Edits leave entries in a modal dialog, either a list paged with the scroll bar or a single one,
 * and saves them on OK. The entry objects, not the widgets, carry the edits: a field writes to the
 * shown entry when it is left, the reason when a line is chosen. Paging and OK first check the
 * date, then the employment range, then the hours, and a failure keeps the dialog on the current
 * entry. ShowEntry goes the other way, from entry to widgets, while flags keep handlers quiet when
 * the code itself fills the widgets or moves the scroll bar.
 */
#include "windows/records/TimeRec.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/records/TDaysaway.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "widgets/PickDate.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "forms/ScreenMetrics.h"
#include "widgets/help/HelpContext.h"

namespace {

const QString HoursTitle = QStringLiteral("Invalid Hours entry");
const QString HoursText = QStringLiteral(
    "Daysaway is unable to store the number of hours you have entered.  Please make an adjustment and try again.");

// Forwards the memo's focus loss to the dialog.
class TFocusOutFilter : public QObject {
public:
    TFocusOutFilter(QObject *parent, std::function<void()> onExit) : QObject(parent), m_onExit(std::move(onExit)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event also comes when another window is activated, so the callback can run several
        // times for one edit. That does no harm, as it only stores the memo's current text again.
        if (event->type() == QEvent::FocusOut)
            m_onExit();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onExit;
};

// Enter in the comment presses the dialog's default button while the comment is one line; once it holds
// a line break, Enter adds another and Ctrl+Enter presses the button. Shift+Enter always breaks the line.
class TCommentEnterFilter : public QObject {
public:
    // The comment box is the filter's parent and so deletes it; the button is only pointed to and
    // belongs to the dialog.
    TCommentEnterFilter(QPlainTextEdit *comment, QPushButton *button) : QObject(comment), m_comment(comment), m_button(button) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return QObject::eventFilter(watched, event);
        // Enter on the numeric keypad arrives with the keypad modifier set. Without masking it
        // out, the comparisons below would never match for that key.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool multiLine = m_comment->toPlainText().contains(QLatin1Char('\n'));
        // With the text "abc", plain Enter presses the button. Once the text holds two lines,
        // plain Enter fails the test and reaches the memo, and only Ctrl+Enter presses.
        // Shift+Enter matches neither case.
        const bool presses = modifiers == Qt::ControlModifier || (modifiers == Qt::NoModifier && !multiLine);
        // SetReadOnly disables the OK button and takes its default role away, so for a read-only
        // entry the key goes on to the memo.
        if (!presses || !m_button->isEnabled() || !m_button->isDefault())
            return QObject::eventFilter(watched, event);
        m_button->click();
        // Returning true uses the key up; otherwise the memo would handle the same Enter as well.
        return true;
    }

private:
    QPlainTextEdit *m_comment;
    QPushButton *m_button;
};

} // namespace

TfrmDaysawayRec::TfrmDaysawayRec(QWidget *owner)
    : TForm(owner)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    SetHelpContext(520);

    auto *reasonLabel = new QLabel(QStringLiteral("Reason"), this);
    m_reasons = new TQMComboBox(this);
    m_reasons->setObjectName(QStringLiteral("cboReasons"));
    reasonLabel->setBuddy(m_reasons);
    auto *dateLabel = new QLabel(QStringLiteral("Date"), this);
    m_date = new TDateEdit(this);
    m_date->setObjectName(QStringLiteral("txtDate"));
    m_date->SetRequiredField(true);
    m_pickDate = new QToolButton(this);
    m_pickDate->setObjectName(QStringLiteral("spdDate"));
    m_pickDate->setToolTip(QStringLiteral("Show Calendar"));
    m_pickDate->setText(QStringLiteral("..."));
    m_hoursLabel = new QLabel(QStringLiteral("Hours"), this);
    m_hoursLabel->setObjectName(QStringLiteral("lblHours"));
    m_hours = new TNumEdit(this);
    m_hours->setObjectName(QStringLiteral("txtHours"));
    // plain numbers: the currency default would show "$8.00" or "8,00 €" for hours
    m_hours->SetNumericType(ntGeneral);
    m_hours->Masks()->SetPositiveMask(QStringLiteral("#,##0.00"));
    m_hours->SetDecimals(2);
    m_hours->SetUseRounding(true);
    m_hours->SetValidate(false);
    auto *commentLabel = new QLabel(QStringLiteral("Comment"), this);
    m_comments = new QPlainTextEdit(this);
    m_comments->setObjectName(QStringLiteral("txtComments"));
    m_comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_comments->setTabChangesFocus(true);
    // The bar stays hidden for a single entry; SetEntries shows it only for a list of two or more.
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QStringLiteral("barScroll"));
    m_scroll->setVisible(false);
    m_scroll->setFixedWidth(ScrollWidth());
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    // With Qt's auto-default left on, this button would become the default one as soon as it had
    // the focus, and Enter would then cancel instead of pressing OK.
    m_cancel->setAutoDefault(false);
    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setObjectName(QStringLiteral("cmdHelp"));
    m_help->setAutoDefault(false);

    auto *fields = new QGridLayout;
    fields->addWidget(reasonLabel, 0, 0);
    fields->addWidget(m_reasons, 0, 1, 1, 2);
    fields->addWidget(dateLabel, 1, 0);
    fields->addWidget(m_date, 1, 1);
    fields->addWidget(m_pickDate, 1, 2, Qt::AlignLeft);
    fields->addWidget(m_hoursLabel, 2, 0);
    fields->addWidget(m_hours, 2, 1);
    fields->addWidget(commentLabel, 3, 0, Qt::AlignTop);
    fields->addWidget(m_comments, 3, 1, 1, 2);
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QHBoxLayout(frame);
    frameLayout->addLayout(fields, 1);
    frameLayout->addWidget(m_scroll);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_help);
    auto *main = new QVBoxLayout(this);
    main->addWidget(frame, 1);
    main->addLayout(buttons);

    // Qt sends activated only for a choice made by the user, not for the setCurrentIndex calls in
    // ShowEntry.
    connect(m_reasons, &QComboBox::activated, this, &TfrmDaysawayRec::cboReasonsChange);
    // textChanged also fires when the code sets the date, which is why ShowEntry clears the flag
    // again after filling the field.
    connect(m_date, &QLineEdit::textChanged, this, [this]() { m_dateDirty = true; });
    // The leave rule reports a bad date itself; the control's own report would repeat it.
    m_date->OnExit = [this](TDateEdit *) { txtDateExit(); };
    m_date->OnValidateError = [](TDateEdit *, const QString &) {};
    m_hours->OnExit = [this](TCustomNumEdit *) { txtHoursExit(); };
    m_comments->installEventFilter(new TFocusOutFilter(this, [this]() { txtCommentsExit(); }));
    m_comments->installEventFilter(new TCommentEnterFilter(m_comments, m_ok));
    connect(m_pickDate, &QToolButton::clicked, this, &TfrmDaysawayRec::spdDateClick);
    connect(m_scroll, &QScrollBar::valueChanged, this, &TfrmDaysawayRec::barScrollScroll);
    connect(m_ok, &QPushButton::clicked, this, &TfrmDaysawayRec::cmdOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_help, &QPushButton::clicked, this, &TfrmDaysawayRec::cmdHelpClick);

    FinishCreate();
}

TfrmDaysawayRec::~TfrmDaysawayRec()
{
    RunFormDestroy();
}

void TfrmDaysawayRec::FormCreate()
{
    m_readOnly = false;
    m_date->SetDateFormat(DateDisplayFormat);
    ApplyHourFormat();
    // This wipes a start date given earlier, so the caller has to set StartDate after this has
    // run. TermDate is not touched here.
    StartDate = 0;
    FillReasonCombo(m_reasons, false, true, 0);
    // ShowEntry cuts the box back to this count, so it must be taken right after the fill, before
    // a line for an inactive reason can be added.
    m_activeReasonCount = m_reasons->count();
    if (RecordInDays)
        m_hoursLabel->setText(QStringLiteral("Days"));
    ApplyFormFonts(this);
}

void TfrmDaysawayRec::FormActivate()
{
    // Only the first activation shows the entry: activation runs again after the date picker closes,
    // and must not throw away what the user has typed meanwhile.
    if (FirstActivation() && !m_list && m_entry) {
        // In list mode SetEntries has already shown the first entry, so this serves single mode,
        // where SetEntry only stores the pointer.
        ShowEntry();
        if (m_readOnly)
            m_cancel->setFocus();
    }
}

void TfrmDaysawayRec::ApplyHourFormat()
{
    const QString format = HourDisplayFormat.isEmpty() ? QStringLiteral("#,##0.00") : HourDisplayFormat;
    // The number of decimals follows from the length of the format: "#,##0" has 5 characters and
    // gives 0, "#,##0.0" has 7 and gives 1, and another length, such as the 8 of "#,##0.00", gives
    // 2.
    m_hours->SetDecimals(format.size() == 5 ? 0 : format.size() == 7 ? 1 : 2);
    m_hours->Masks()->SetPositiveMask(format);
}

// EmpID has to be set before this call, because ShowEntry reads it at once to decide whether the
// entry is read-only. The list must outlive its use here, since only pointers to it and its
// entries are kept.
void TfrmDaysawayRec::SetEntries(TDaysawayListClass *list)
{
    if (!list || list->Count() == 0)
        return;
    m_list = list;
    m_index = 0;
    m_entry = list->Items(0);
    if (list->Count() > 1) {
        m_scrollReverting = true;
        // Scroll positions are list indexes: three entries give the range 0 to 2. The flag around
        // these calls stops barScrollScroll from taking them for paging by the user.
        m_scroll->setRange(0, list->Count() - 1);
        m_scroll->setValue(0);
        m_scrollReverting = false;
        m_scroll->setVisible(true);
    }
    ShowEntry();
}

void TfrmDaysawayRec::ShowEntry()
{
    if (!m_entry)
        return;
    m_showing = true;
    // A line added for the inactive reason of another entry does not belong to this one.
    while (m_reasons->count() > m_activeReasonCount)
        m_reasons->removeItem(m_reasons->count() - 1);
    // A reason id of 0 marks a new entry; the else branch fills in its defaults.
    if (m_entry->ReasonID() != 0) {
        const QString name = m_entry->GetReasonName();
        // The two flags together compare the whole name with its case, so a reason that differs
        // only in case is not picked by mistake.
        int index = m_reasons->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 0) {
            // An inactive reason: its line carries the entry's own id, so choosing it again keeps the
            // entry's reason instead of giving it none.
            index = m_reasons->AddItem(name, m_entry->ReasonID());
        }
        m_reasons->setCurrentIndex(index);
        m_date->SetDate(m_entry->WeekDate());
        m_hours->SetValue(m_entry->Hours());
        m_comments->setPlainText(m_entry->Comments());
        bool readOnly;
        // Global entries need the global right. In an employee's list a global entry is always
        // locked, and either view-only right locks the rest. This is decided per entry, so paging
        // can switch the dialog between editable and read-only.
        if (EmpID == 0)
            readOnly = (UserRights & urGlobalEntries) == 0;
        else
            readOnly = m_entry->RecType() == QLatin1String("G")
                       || (UserRights & (urDeptEntriesView | urAllEntriesView)) != 0;
        SetReadOnly(readOnly);
    } else {
        // The first reason is only shown, not stored: the entry keeps id 0, which still marks it
        // as new for SetCaption. If the user never chooses a line, cmdOKClick takes the id from
        // the box.
        m_reasons->setCurrentIndex(m_reasons->count() > 0 ? 0 : -1);
        // The entry takes what the dialog shows, so that OK without a change saves that.
        m_date->SetDate(Today());
        m_entry->SetWeekDate(Today());
        m_hours->SetValue(DefaultAmount);
        m_entry->SetHours(DefaultAmount);
        m_comments->clear();
    }
    // This has to follow SetReadOnly, because the title depends on m_readOnly.
    SetCaption();
    m_dateDirty = false;
    m_dateValid = true;
    m_showing = false;
}

void TfrmDaysawayRec::SetReadOnly(bool value)
{
    m_readOnly = value;
    m_ok->setEnabled(!value);
    m_ok->setDefault(!value);
    // A combo box has no read-only state, so it is disabled, while the text fields become
    // read-only and their contents can still be selected and copied.
    m_reasons->setEnabled(!value);
    m_date->setReadOnly(value);
    m_hours->setReadOnly(value);
    m_comments->setReadOnly(value);
    m_pickDate->setVisible(!value);
}

void TfrmDaysawayRec::SetCaption()
{
    const bool isNew = m_entry && m_entry->ReasonID() == 0;
    const bool global = EmpID == 0 || (m_entry && m_entry->RecType() == QLatin1String("G"));
    QString caption;
    if (global)
        caption = m_readOnly ? QStringLiteral("Global Daysaway Entry")
                  : isNew    ? QStringLiteral("New Global Daysaway Entry")
                             : QStringLiteral("Edit Global Daysaway Entry");
    else
        caption = m_readOnly ? QStringLiteral("Employee Daysaway Entry")
                  : isNew    ? QStringLiteral("New Daysaway Entry")
                             : QStringLiteral("Edit Daysaway Entry");
    setWindowTitle(caption);
}

void TfrmDaysawayRec::cboReasonsChange(int index)
{
    if (m_showing || m_readOnly || !m_entry || index < 0)
        return;
    const int reasonID = m_reasons->GetItemData(index);
    // From here on the entry no longer counts as new by its reason id. A line without an id leaves
    // the entry's reason as it was.
    if (reasonID != 0)
        m_entry->SetReasonID(reasonID);
}

bool TfrmDaysawayRec::txtDateExit()
{
    if (m_readOnly || !m_entry)
        return true;
    // Leaving the field for Cancel or Help must not bring up a message about a half-typed date.
    // The changed flag stays set in that case, so OK or paging still runs the check later.
    QWidget *target = QApplication::focusWidget();
    if (target && (target == m_cancel || target == m_help))
        return true;
    bool ok = false;
    try {
        m_date->ValidateDate();
        // Reached only when ValidateDate has not thrown, so after a refused text the entry keeps
        // its last good date.
        m_entry->SetWeekDate(m_date->Date());
        ok = true;
    } catch (const ERequiredDateError &) {
        AppMessageDlg(QStringLiteral("Daysaway date required"), QStringLiteral("Please enter a date for the Daysaway entry."),
                      mtInformation, mbOK);
        m_date->setFocus();
    } catch (const EInvalidDateError &error) {
        AppMessageDlg(QStringLiteral("Invalid date format"), error.Message(), mtInformation, mbOK);
        m_date->setFocus();
    }
    // The changed flag is cleared after a failure too, and m_dateValid remembers the result. OK
    // and paging can then stop without repeating the message, until new typing sets the flag and
    // the text is checked again.
    m_dateDirty = false;
    m_dateValid = ok;
    return ok;
}

bool TfrmDaysawayRec::ReadHours(double &hours) const
{
    return m_hours->ReadText(hours) && hours <= MaxHours;
}

void TfrmDaysawayRec::txtHoursExit()
{
    if (m_readOnly || !m_entry)
        return;
    double hours = 0;
    // A text that is no number or is too large is passed over silently here and the entry keeps
    // its earlier hours; CheckHours stops OK and paging for it.
    if (ReadHours(hours))
        m_entry->SetHours(float(hours));
}

void TfrmDaysawayRec::txtCommentsExit()
{
    if (m_readOnly || !m_entry)
        return;
    m_entry->SetComments(m_comments->toPlainText());
}

void TfrmDaysawayRec::spdDateClick()
{
    TfrmPickDate picker(this);
    picker.DateText = m_date->text();
    if (ExecModal(&picker) == QDialog::Accepted) {
        m_date->setText(picker.DateText);
        // Setting the text only marks the date as changed; running the leave rule at once puts the
        // picked date into the entry. Cancelling the picker changes nothing.
        txtDateExit();
    }
}

// Reads the date from the control, so the leave rule must have accepted the text first. The flag
// chooses only the wording and kind of message; the limits are the same for both callers.
bool TfrmDaysawayRec::CheckDateRange(bool paging)
{
    const TDate date = m_date->Date();
    const auto refuse = [&](const QString &pagingText, const QString &okText, TDate limit) {
        const QString shown = FormatDate(limit, DateDisplayFormat);
        if (paging)
            ShowMessage(pagingText + shown + QStringLiteral(")."));
        else
            AppMessageDlg(QStringLiteral("Invalid Daysaway date"), okText + shown + QStringLiteral(")."), mtInformation,
                          mbOK);
        m_date->setFocus();
        return false;
    };
    // Both limits are inclusive and 0 means no limit. With a termination date set, an entry on
    // that very day passes and one on the day after is refused.
    if (StartDate != 0 && date < StartDate)
        return refuse(QStringLiteral("The daysaway date may not be before the employee's start date ("),
                      QStringLiteral("The Date may not be before the employee's start date ("), StartDate);
    if (TermDate != 0 && date > TermDate)
        return refuse(QStringLiteral("The daysaway date may not be after the employee's termination date ("),
                      QStringLiteral("The Date may not be after the employee's termination date ("), TermDate);
    return true;
}

bool TfrmDaysawayRec::CheckHours()
{
    double hours = 0;
    if (ReadHours(hours))
        return true;
    // A text the box refused when it was left has had the box's own message.
    if (!m_hours->HasRefusedText()) {
        AppMessageDlg(HoursTitle, HoursText, mtInformation, mbOK);
    }
    m_hours->setFocus();
    return false;
}

void TfrmDaysawayRec::barScrollScroll(int position)
{
    if (m_scrollReverting || !m_list || position == m_index)
        return;
    // Until ShowAt runs, m_index still names the entry on screen, so the bar can be set back to
    // it. The flag is needed because setValue calls this handler again.
    const auto putBack = [this]() {
        m_scrollReverting = true;
        m_scroll->setValue(m_index);
        m_scrollReverting = false;
    };
    if (!m_readOnly) {
        // A date the leave rule refused has already been reported; paging stays put.
        if (m_dateDirty && !txtDateExit()) {
            putBack();
            return;
        }
        // An invalid date that is no longer marked as changed was reported when the field was
        // left, so m_dateValid stops the paging without a second message.
        if (!m_dateValid || !CheckDateRange(true) || !CheckHours()) {
            putBack();
            return;
        }
        // The edits of the entry left behind stay in memory until OK saves them all.
        txtHoursExit();
        txtCommentsExit();
    }
    ShowAt(position);
    FocusAfterShow();
}

void TfrmDaysawayRec::ShowAt(int index)
{
    m_index = index;
    m_entry = m_list->Items(index);
    // When the user pages, the bar already stands at the index. It has to be moved when cmdOKClick
    // jumps to an entry that could not be saved.
    if (m_scroll->value() != index) {
        m_scrollReverting = true;
        m_scroll->setValue(index);
        m_scrollReverting = false;
    }
    ShowEntry();
}

void TfrmDaysawayRec::FocusAfterShow()
{
    if (m_readOnly)
        m_cancel->setFocus();
    else
        m_reasons->setFocus();
}

void TfrmDaysawayRec::cmdOKClick()
{
    if (m_readOnly || !m_entry)
        return;
    // Taking the focus runs the leave rules of the field being left.
    m_ok->setFocus();
    // Usually the focus change has already run the rule and cleared the flag. It is still set when
    // the user left the date for Help, where the rule was skipped.
    if (m_dateDirty && !txtDateExit())
        return;
    if (!m_dateValid)
        return;
    // The shown entry takes its last edits before saving, since SaveAll and Save work on the
    // entries and not on the widgets.
    txtHoursExit();
    txtCommentsExit();
    if (!CheckDateRange(false) || !CheckHours())
        return;
    if (m_entry->ReasonID() == 0) {
        const int reasonID = m_reasons->GetItemData(m_reasons->currentIndex());
        if (reasonID == 0) {
            // No reason to give the entry: a row without one could never be shown or deleted.
            AppMessageDlg(QStringLiteral("Daysaway reason required"),
                          QStringLiteral("Please choose a reason for the Daysaway entry."), mtInformation, mbOK);
            m_reasons->setFocus();
            return;
        }
        m_entry->SetReasonID(reasonID);
    }
    try {
        if (m_list) {
            const int failed = m_list->SaveAll(CurrentUserName);
            // A result of 0 or more is the index of the entry that failed: 2 brings up the third
            // entry and leaves the dialog open. A negative result means that all were saved.
            if (failed >= 0) {
                ShowAt(failed);
                FocusAfterShow();
                return;
            }
        } else if (!m_entry->Save(CurrentUserName)) {
            m_reasons->setFocus();
            return;
        }
    } catch (const EDuplicateDAKeyError &error) {
        // A duplicate key can come from either way of saving. The dialog stays open with the focus
        // on the reason, so that the user can choose another.
        AppMessageDlg(QStringLiteral("Duplicate Daysaway entry"), error.Message(), mtInformation, mbOK);
        m_reasons->setFocus();
        return;
    }
    accept();
}

void TfrmDaysawayRec::cmdHelpClick()
{
    ShowHelpContext(HelpContext());
}
