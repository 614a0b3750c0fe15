/*
 * A line edit that turns typed text into a date and back. ParseDate cuts the text at the two
 * separators that SetDateFormat took from the format and leaves the result in m_date, where 0
 * stands for no date; ValidateDate then writes the text anew from m_date. Enter and loss of focus
 * both go through CheckAndReport, which turns the exceptions of ValidateDate into one report and
 * brings the focus back. Plus and minus go through StepDate instead. A format has to be set before
 * anything can be parsed, so the constructor sets one first.
 */
#include "widgets/controls/DateEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "core/AppMessage.h"

namespace {

// Knows lower-case letters only, so callers lower the format first.
bool IsFieldLetter(QChar c)
{
    return c == 'd' || c == 'm' || c == 'y';
}

// Checks each character first because toInt alone would also accept a sign or surrounding blanks;
// a number too large for int fails through ok.
bool ToNumber(const QString &text, int &value)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit())
            return false;
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

TDateEdit::TDateEdit(QWidget *parent) : QLineEdit(parent)
{
    SetDateFormat(QStringLiteral("mm/dd/yyyy"));
    resize(67, sizeHint().height());
}

QSize TDateEdit::sizeHint() const
{
    return QSize(67, QLineEdit::sizeHint().height());
}

// Each separator is the whole run of other characters between two letter groups: "dd. mm. yyyy"
// gives ". " twice. A format without separators, such as "mmddyyyy", leaves both empty, and
// ParseDate then refuses every text.
void TDateEdit::SetDateFormat(const QString &format)
{
    m_dateFormat = format;
    const QString f = format.toLower();
    int i = 0;
    auto skipLetters = [&] {
        while (i < f.size() && IsFieldLetter(f.at(i)))
            ++i;
    };
    auto takeSeparator = [&] {
        QString s;
        while (i < f.size() && !IsFieldLetter(f.at(i)))
            s += f.at(i++);
        return s;
    };
    skipLetters();
    m_sep1 = takeSeparator();
    skipLetters();
    m_sep2 = takeSeparator();
    if (m_date != 0)
        setText(FormatDate(m_date, m_dateFormat));
}

void TDateEdit::SetDate(TDate date)
{
    m_date = date;
    setText(date == 0 ? QString() : FormatDate(date, m_dateFormat));
}

bool TDateEdit::ParseDate()
{
    // Cleared first, so that each early return below leaves no date behind.
    m_date = 0;
    QString t = text();
    if (m_sep1.isEmpty() || m_sep2.isEmpty())
        return false;
    const int p1 = t.indexOf(m_sep1);
    if (p1 < 0)
        return false;
    const int afterS1 = p1 + m_sep1.size();
    // The search covers the ten characters after the first separator and gives a position relative
    // to them, hence the addition below.
    int p2 = t.mid(afterS1, 10).indexOf(m_sep2);
    if (p2 < 0)
        return false;
    p2 += afterS1;
    const int afterS2 = p2 + m_sep2.size();

    // the three fields in the order of the format
    const QString f = m_dateFormat.toLower();
    // Repeated letters collapse into one entry: "mm/dd/yyyy" gives m, d, y, so the year is at
    // index 2. The same index picks the matching text in fields.
    QList<QChar> order;
    for (QChar c : f)
        if (IsFieldLetter(c) && (order.isEmpty() || order.last() != c))
            order << c;
    if (order.size() != 3)
        return false;
    const QString fields[3] = {t.left(p1), t.mid(afterS1, p2 - afterS1), t.mid(afterS2)};
    const int yearAt = order.indexOf('y');
    const int monthAt = order.indexOf('m');
    const int dayAt = order.indexOf('d');
    if (yearAt < 0 || monthAt < 0 || dayAt < 0)
        return false;

    QString yearText = fields[yearAt];
    if (yearText.isEmpty())
        return false;
    int year = 0;
    // A year of one or two digits is completed in the text too. In "3/4/25" the separators end at
    // 2 and 4, so start is 4 and only "25" is replaced. This happens before month and day are
    // checked, so the text can change even when the parse then fails.
    if (yearText.size() < 3) {
        if (!ToNumber(yearText, year))
            return false;
        const QString full = QString::number(NearestFullYear(year, Today())).rightJustified(4, QLatin1Char('0'));
        const int start = yearAt == 0 ? 0 : yearAt == 1 ? afterS1 : afterS2;
        t.replace(start, yearText.size(), full);
        setText(t);
        yearText = full;
    }
    int month = 0;
    int day = 0;
    if (!ToNumber(yearText, year) || !ToNumber(fields[monthAt], month) || !ToNumber(fields[dayAt], day))
        return false;
    if (year < 1 || year > 9999)
        return false;
    m_date = EncodeDate(year, month, day);
    return m_date != 0;
}

bool TDateEdit::ValidateDate()
{
    if (text().isEmpty() && !m_requiredField) {
        m_date = 0; // an emptied field holds no date, not the last one shown
        return true;
    }
    // With checking off the text passes unread, and m_date stays as it was.
    if (!m_validateInput)
        return true;
    if (!ParseDate()) {
        if (text().isEmpty())
            throw ERequiredDateError(QStringLiteral("A date is required here."));
        // Months are read as digits only, so the message shows "dd-mmm-yyyy" as "dd-mm-yyyy".
        QString format = m_dateFormat.toLower();
        format.replace(QStringLiteral("mmm"), QStringLiteral("mm"));
        throw EInvalidDateError(QStringLiteral("The date you entered - ") + text()
                                + QStringLiteral(" - is not valid.\n\n Please make sure your date is in the \"")
                                + format + QStringLiteral("\" format."));
    }
    setText(FormatDate(m_date, m_dateFormat));
    return true;
}

void TDateEdit::SetNoCheckTargets(const QList<QWidget *> &targets)
{
    m_noCheckTargets.clear();
    for (QWidget *w : targets)
        m_noCheckTargets << QPointer<QWidget>(w);
}

bool TDateEdit::SkipsCheckFor(QWidget *target) const
{
    // Must come before the loop: a listed widget that has been destroyed leaves a null pointer
    // there, which a null target would match.
    if (!target)
        return false;
    for (const QPointer<QWidget> &w : m_noCheckTargets)
        if (w == target)
            return true;
    static const QStringList names = {"cmdCancel", "cmdHelp", "btnCancel", "btnHelp"};
    return qobject_cast<QAbstractButton *>(target) && names.contains(target->objectName())
           && target->window() == window();
}

bool TDateEdit::CheckAndReport()
{
    QString message;
    try {
        ValidateDate();
        return true;
    } catch (const ERequiredDateError &e) {
        message = e.Message();
    } catch (const EInvalidDateError &e) {
        message = e.Message();
    }
    // A report can itself move the focus and cause another check; that one still fails but shows
    // no second message. The guard object below clears the flag however the report ends.
    if (m_reporting)
        return false;
    m_reporting = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{m_reporting};
    if (OnValidateError)
        OnValidateError(this, message);
    else
        AppMessageDlg(message, QString(), mtError, mbOK);
    // back into the field, after the focus change that is under way has finished
    QPointer<TDateEdit> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
    return false;
}

void TDateEdit::StepDate(int days)
{
    TDate base = m_date;
    if (base == 0) {
        // nothing set or read yet: step from the typed date, else from today, never from day 0
        const QString saved = text();
        if (!ParseDate())
            m_date = 0;
        setText(saved);
        base = m_date != 0 ? m_date : Today();
    }
    // A step beyond the dates QDate can hold shows the base date again.
    const TDate stepped = base + days;
    if (ToQDate(stepped).isValid())
        SetDate(stepped);
    else
        SetDate(base);
    if (m_autoSelect)
        selectAll();
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The check runs before the base class sees Enter, so handlers of returnPressed find the
        // text already rewritten.
        CheckAndReport();
        if (m_autoSelect)
            selectAll();
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        QLineEdit::keyPressEvent(event); // navigation, editing keys and shortcuts
        return;
    }
    const QChar c = typed.at(0);
    // A format containing "-" turns off stepping for both signs: "-" is then typed as a separator,
    // and "+" is dropped by the filter below.
    if ((c == '+' || c == '-') && !m_dateFormat.contains('-')) {
        StepDate(c == '+' ? 1 : -1);
        return;
    }
    // Text pasted by shortcut does not pass this filter, so ParseDate still has to check every
    // character.
    if (c.isDigit() || m_sep1.contains(c) || m_sep2.contains(c))
        QLineEdit::keyPressEvent(event);
}

void TDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // another window coming to the front (a message box among them) is no leaving of the field
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    // OnExit may destroy the edit, so exit reports whether it still exists. The check is also left
    // out when the handler brought the focus back or a report is already open.
    QPointer<TDateEdit> self(this);
    const auto exit = [&] {
        if (OnExit)
            OnExit(this);
        return !self.isNull();
    };
    if (!exit() || hasFocus() || m_reporting)
        return;
    // leaving for Cancel or Help reads nothing and passes
    if (!SkipsCheckFor(QApplication::focusWidget()) && !CheckAndReport())
        return;
    // the handlers that copy the date on leaving see the one just read
    exit();
}
