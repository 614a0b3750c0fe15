/*
 * Shows a number as formatted text and swaps it for a plain typing form while the edit has the
 * focus. Focus-in strips the formatting and sets m_editing; focus-out reads the text, and only a
 * readable number that passes the range check is stored in m_value and formatted again. A refused
 * text leaves m_editing set and brings the focus back through Refuse. Setters that alter what is
 * shown call Reformat, which picks the form by m_editing.
 */
#include "widgets/controls/NumCtrl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>
#include <QPointer>

#include <cmath>
#include <limits>

#include "core/AppMessage.h"
#include "core/FormatFloat.h"

// ---------------------------------------------------------------- TCustomStrEdit

TCustomStrEdit::TCustomStrEdit(QWidget *parent) : QLineEdit(parent) {}

void TCustomStrEdit::SetTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    if (!hasFocus())
        setAlignment(alignment | Qt::AlignVCenter);
}

void TCustomStrEdit::focusInEvent(QFocusEvent *event)
{
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QLineEdit::focusInEvent(event);
}

void TCustomStrEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // QLineEdit's handler emits editingFinished, and a slot may have given the focus back; the
    // text then stays left-aligned for typing.
    if (!hasFocus())
        setAlignment(m_alignment | Qt::AlignVCenter);
}

// ---------------------------------------------------------------- TCustomNumEdit

TCustomNumEdit::TCustomNumEdit(QWidget *parent) : TCustomStrEdit(parent), m_masks(new TMasks(this))
{
    connect(m_masks, &TMasks::Changed, this, [this] { Reformat(); });
    SetTextAlignment(Qt::AlignRight);
    resize(85, sizeHint().height());
    Reformat();
}

QSize TCustomNumEdit::sizeHint() const
{
    return QSize(85, QLineEdit::sizeHint().height());
}

QString TCustomNumEdit::FormattedText() const
{
    double v = m_numericType == ntPercentage ? m_value * 100 : m_value;
    const double f = std::pow(10.0, m_decimals);
    double scaled = v * f;
    // a product such as 0.29 * 100 = 28.999999999999996 stands for a whole 29
    const double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) < 1e-9 * qMax(1.0, std::fabs(scaled)))
        scaled = nearest;
    v = (m_useRounding ? std::nearbyint(scaled) : std::trunc(scaled)) / f; // nearbyint: halves to even
    switch (m_numericType) {
    case ntGeneral:
        return FormatFloat(m_masks->Joined(), v);
    case ntCurrency:
        return QLocale().toCurrencyString(v, QLocale().currencySymbol(), m_decimals);
    case ntPercentage: {
        QString text = QString::number(v, 'f', m_decimals);
        text.replace('.', DecimalSeparator());
        return text + '%';
    }
    }
    return QString();
}

void TCustomNumEdit::Reformat()
{
    if (m_editing) {
        // a value set while the user types shows in the typing form
        QString stripped = Stripped(FormattedText());
        // A mask may show a negative number without a minus sign; the typing form needs one, or
        // reading the text back would turn the value positive.
        if (m_value < 0 && !stripped.startsWith('-'))
            stripped.prepend('-');
        setText(stripped);
        return;
    }
    setText(FormattedText());
}

bool TCustomNumEdit::CheckRange(double value) const
{
    if (!m_validate)
        return true;
    if (value >= m_min && value <= m_max)
        return true;
    AppMessageDlg(QString::asprintf("Value must be between %g and %g.", m_min, m_max), QString(), mtInformation,
                  mbOK);
    return false;
}

// An equal value returns before the range check, so setting the current value again shows no
// message. A refused value leaves m_value and the text as they were.
void TCustomNumEdit::SetValue(double value)
{
    if (value == m_value || !CheckRange(value))
        return;
    m_value = value;
    Reformat();
}

void TCustomNumEdit::SetMin(double value)
{
    if (value == m_min)
        return;
    m_min = value;
    if (m_value < m_min) {
        m_value = m_min;
        Reformat(); // the text follows the value it shows
    }
}

void TCustomNumEdit::SetMax(double value)
{
    if (value == m_max)
        return;
    m_max = value;
    if (m_value > m_max) {
        m_value = m_max;
        Reformat();
    }
}

void TCustomNumEdit::SetDecimals(int value)
{
    value = qBound(0, value, 15);
    if (value == m_decimals)
        return;
    m_decimals = value;
    Reformat();
}

// focusInEvent uses this as the length limit for typing, so a change made during typing takes
// effect at the next entry.
void TCustomNumEdit::SetDigits(int value)
{
    value = qMax(1, value);
    if (value == m_digits)
        return;
    m_digits = value;
    Reformat();
}

void TCustomNumEdit::SetNumericType(TNumericType value)
{
    if (value == m_numericType)
        return;
    m_numericType = value;
    Reformat();
}

void TCustomNumEdit::SetUseRounding(bool value)
{
    if (value == m_useRounding)
        return;
    m_useRounding = value;
    Reformat();
}

void TCustomNumEdit::SetValidate(bool value)
{
    if (value == m_validate)
        return;
    m_validate = value;
    if (m_validate && (m_value < m_min || m_value > m_max)) {
        m_value = qBound(m_min, m_value, qMax(m_min, m_max));
        Reformat();
    }
}

namespace {
// Converts only values strictly between the limits of T and gives 0 for the rest, the limits
// included: 32767 as qint16 is 0, while 32766.7 passes and rounds to 32767.
template <typename T>
T InOpenRange(double value, bool rounding)
{
    const double low = double(std::numeric_limits<T>::min());
    const double high = double(std::numeric_limits<T>::max());
    // The negated test also sends NaN to 0. For qint64 the upper limit as a double is 2 to the
    // 63rd, one more than the type holds, so the strict comparison keeps the cast in range.
    if (!(value > low && value < high))
        return 0;
    return T(rounding ? std::nearbyint(value) : std::trunc(value));
}
} // namespace

qint16 TCustomNumEdit::AsSmallInt() const { return InOpenRange<qint16>(m_value, m_useRounding); }
qint32 TCustomNumEdit::AsInteger() const { return InOpenRange<qint32>(m_value, m_useRounding); }
qint64 TCustomNumEdit::AsRounded() const { return InOpenRange<qint64>(m_value, true); }

float TCustomNumEdit::AsSingle() const
{
    const double high = double(std::numeric_limits<float>::max());
    return (m_value > -high && m_value < high) ? float(m_value) : 0.0f;
}

// Keeps digits and decimal separators and puts the sign in front: "(1,234.50)" becomes "-1234.50"
// where the point is the decimal separator.
QString TCustomNumEdit::Stripped(const QString &text) const
{
    const QChar point = DecimalSeparator();
    QString kept;
    for (QChar c : text)
        if (c.isDigit() || c == point)
            kept += c;
    const QString trimmed = text.trimmed();
    // "-8.00", "8.00-" and a negative mask or currency format such as "(8.00)"
    if (trimmed.startsWith('-') || trimmed.endsWith('-') || (trimmed.startsWith('(') && trimmed.endsWith(')')))
        kept.prepend('-');
    return kept;
}

namespace {

bool IsAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Whether the thousands separator at `at` can be one: exactly three digits follow it up to the next
// separator or the end.
bool StartsGroupOfThree(const QString &text, int at)
{
    int digits = 0;
    int i = at + 1;
    while (i < text.size() && IsAsciiDigit(text.at(i))) {
        ++digits;
        ++i;
    }
    return digits == 3 && (i == text.size() || text.at(i) == DecimalSeparator() || text.at(i) == ThousandSeparator());
}

// The number of a text in the typing form: an optional "-" in front or behind, digits, thousands
// separators and one decimal separator (see TCustomNumEdit::ReadText for which is which). Empty or a lone
// "-" is 0. False for anything that cannot be read, and for a fraction when `fractions` is off.
bool ReadTypedNumber(QString text, bool fractions, double &number)
{
    number = 0;
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    } else if (text.endsWith(QLatin1Char('-'))) {
        negative = true;
        text.chop(1);
    }
    if (text.isEmpty())
        return true;
    QString whole;
    QString fraction;
    bool inFraction = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (IsAsciiDigit(c)) {
            (inFraction ? fraction : whole) += c;
            continue;
        }
        if (c != DecimalSeparator() && c != ThousandSeparator())
            return false;
        // A separator before a group of three is skipped; any other must be the one decimal
        // separator. With a comma for thousands, "1,234.5" gives 1234.5, "1,5" gives 1.5 and
        // "1.2.3" fails at its second point.
        if (c == ThousandSeparator() && !inFraction && !whole.isEmpty() && StartsGroupOfThree(text, i))
            continue;
        if (inFraction || !fractions)
            return false;
        inFraction = true;
    }
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    bool ok = false;
    number = QString(whole + QLatin1Char('.') + fraction).toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return false;
    if (negative)
        number = -number;
    return true;
}

} // namespace

bool TCustomNumEdit::ReadNumber(double &number) const
{
    QString t = text().trimmed();
    // the forms the edit shows a value in: a negative mask or currency format such as "(8.00)", a
    // currency symbol, a percent sign
    bool bracketed = false;
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')'))) {
        bracketed = true;
        t = t.mid(1, t.size() - 2);
    }
    if (m_numericType == ntCurrency)
        t.remove(QLocale().currencySymbol());
    if (m_numericType == ntPercentage && t.endsWith(QLatin1Char('%')))
        t.chop(1);
    if (!ReadTypedNumber(t, m_decimals > 0, number))
        return false;
    if (bracketed)
        number = -std::fabs(number);
    return true;
}

bool TCustomNumEdit::ReadText(double &value) const
{
    double number = 0;
    // The shown text may be rounded: a value of 1.23456 shown with 2 decimals must come back as
    // 1.23456, not 1.23.
    if (!m_editing && text() == FormattedText()) {
        value = m_value; // whatever the masks made of it, the text shows Value
        return true;
    }
    if (!ReadNumber(number))
        return false;
    value = m_numericType == ntPercentage ? number / 100 : number;
    return true;
}

void TCustomNumEdit::RefuseText()
{
    // Stored before the message, so that HasRefusedText knows the text until it changes and
    // CheckText does not show the message twice.
    m_refusedText = text();
    Refuse(QStringLiteral("'%1' is not a valid floating point value").arg(text()));
}

bool TCustomNumEdit::CheckText()
{
    double value = 0;
    if (ReadText(value))
        return true;
    if (HasRefusedText())
        Refuse(QString());
    else
        RefuseText();
    return false;
}

void TCustomNumEdit::focusInEvent(QFocusEvent *event)
{
    // A return from another window or a popup starts no new edit, and neither does a return to a
    // refused text, which left m_editing set; stripping again would overwrite what was typed.
    if (!m_editing && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        QString stripped = Stripped(text());
        // a negative mask such as "(0.00)" shows no "-"; the value still is negative
        if (m_value < 0 && !stripped.startsWith('-'))
            stripped.prepend('-');
        // a refused text comes back as it stands, to be mended
        if (HasRefusedText())
            stripped = text();
        m_editing = true;
        m_savedMaxLength = maxLength();
        // never cut the shown number by entering the field
        setMaxLength(qMax(m_digits, int(stripped.size())));
        setText(stripped);
    }
    TCustomStrEdit::focusInEvent(event);
    if (m_autoSelect)
        selectAll();
}

// Filters typed characters only; keys with Ctrl, Alt or Meta and keys without printable text, such
// as Backspace, go straight to the edit. Pasted text is not filtered either, so focusOutEvent has
// to check the whole text.
void TCustomNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!character) {
        TCustomStrEdit::keyPressEvent(event);
        return;
    }
    const QChar c = typed.at(0);
    // the text as it will be once the selection is typed over
    QString rest = text();
    if (hasSelectedText())
        rest.remove(selectionStart(), selectedText().size());
    if (c == DecimalSeparator()) {
        if (rest.contains(c) || m_decimals <= 0)
            return;
        // The separator and the sign get room of their own, so that they do not use up the
        // m_digits characters.
        WidenByOne();
    } else if (c == '-') {
        if (rest.contains(c))
            return;
        WidenByOne();
    } else if (!IsAsciiDigit(c) && c != ThousandSeparator()) {
        return;
    }
    TCustomStrEdit::keyPressEvent(event);
}

void TCustomNumEdit::WidenByOne()
{
    const int start = selectionStart();
    const int length = selectedText().size();
    const int cursor = cursorPosition();
    setMaxLength(maxLength() + 1);
    if (length == 0)
        setCursorPosition(cursor);
    else if (cursor == start)
        setSelection(start + length, -length); // selected leftwards: the cursor stays at its start
    else
        setSelection(start, length);
}

void TCustomNumEdit::Refuse(const QString &message)
{
    if (!message.isEmpty()) {
        // The message box can take the focus; the flag keeps focusOutEvent from reading and
        // refusing the same text again meanwhile.
        m_refusing = true;
        AppMessageDlg(message, QString(), mtInformation, mbOK);
        m_refusing = false;
    }
    QPointer<TCustomNumEdit> self(this);
    // Deferred to the event loop, so that a focus change still under way ends first and does not
    // take the focus away again.
    QTimer::singleShot(0, this, [self] {
        if (self) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
    selectAll();
}

void TCustomNumEdit::focusOutEvent(QFocusEvent *event)
{
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason || m_refusing) {
        // Calls QLineEdit's handler directly, past TCustomStrEdit, so the text stays left-aligned
        // while typing is only interrupted.
        QLineEdit::focusOutEvent(event);
        return;
    }
    QPointer<TCustomNumEdit> self(this);
    const auto exit = [&] {
        if (OnExit)
            OnExit(this);
        return !self.isNull();
    };
    // The handler may have deleted this edit, so no member may be touched before this check.
    if (!exit())
        return;
    if (!m_editing) {
        TCustomStrEdit::focusOutEvent(event);
        exit();
        return;
    }
    double number = 0;
    if (!ReadNumber(number)) {
        // "80-5", a pasted "1.2.3" and the like: refused whole, never read in part
        QLineEdit::focusOutEvent(event);
        RefuseText();
        return;
    }
    if (!CheckRange(number)) {
        QLineEdit::focusOutEvent(event);
        Refuse(QString());
        return;
    }
    m_refusedText.reset();
    // Cleared before Reformat, which would otherwise write the typing form again. The saved length
    // limit also returns first, so that the formatted text is not cut.
    m_editing = false;
    setMaxLength(m_savedMaxLength);
    // Assigned directly because SetValue returns early for an unchanged number and would leave the
    // plain text standing. A percentage typed as 12.5 is stored as 0.125.
    m_value = m_numericType == ntPercentage ? number / 100 : number;
    Reformat();
    TCustomStrEdit::focusOutEvent(event);
    // the handlers that copy the value on leaving see the new one
    exit();
}
