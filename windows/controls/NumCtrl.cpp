/*
 * A line edit for numbers with two forms of text: formatted at rest, bare digits while the user
 * types. Entering the field strips the text, keyPressEvent filters what is typed, and leaving
 * parses and checks it, then either stores it in m_value or refuses it and takes the focus back.
 * At rest the text is rebuilt from m_value by Reformat, and m_editing tells which form applies. A
 * percentage is stored as a fraction, so 0.25 shows as 25 percent.
 */
#include "windows/controls/NumCtrl.h"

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

// With the focus the text stays on the left for typing; the new alignment is then applied by
// focusOutEvent.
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

// Shifts the decimals wanted in front of the point, rounds or cuts there and shifts back. With two
// decimals 1.239 becomes 123.9, then 124 and 1.24 with rounding, or 123 and 1.23 without. Halves
// go to the even neighbour: 0.125 gives 12.5, then 12 and 0.12.
QString TCustomNumEdit::FormattedText() const
{
    double v = m_numericType == ntPercentage ? m_value * 100 : m_value;
    const double f = std::pow(10.0, m_decimals);
    double scaled = v * f;
    // a product such as 0.29 * 100 = 28.999999999999996 stands for a whole 29
    const double nearest = std::round(scaled);
    // The tolerance grows with numbers above 1, as the error of the multiplication does.
    if (std::fabs(scaled - nearest) < 1e-9 * qMax(1.0, std::fabs(scaled)))
        scaled = nearest;
    v = (m_useRounding ? std::nearbyint(scaled) : std::trunc(scaled)) / f; // nearbyint: halves to even
    switch (m_numericType) {
    case ntGeneral:
        // The mask decides the look, but the number it gets is already cut to m_decimals.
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
        if (m_value < 0 && !stripped.startsWith('-'))
            stripped.prepend('-');
        setText(stripped);
        return;
    }
    setText(FormattedText());
}

// Both ends belong to the range. With checking on, a NaN fails the comparisons and is refused too.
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

// A value out of range is dropped after the message, and the old one stays.
void TCustomNumEdit::SetValue(double value)
{
    if (value == m_value || !CheckRange(value))
        return;
    m_value = value;
    Reformat();
}

// Moves the value up to the new limit even when range checking is off, and without a message.
// SetMax does the same downwards.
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
    // Pulled into range without a message: -1 becomes 0 and 20 becomes 15.
    value = qBound(0, value, 15);
    if (value == m_decimals)
        return;
    m_decimals = value;
    Reformat();
}

// The number of digits takes effect when editing next begins, where focusInEvent uses it for the
// maximum length.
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
        // qMax covers a maximum set below the minimum: with 10 and 5 the value becomes 10.
        m_value = qBound(m_min, m_value, qMax(m_min, m_max));
        Reformat();
    }
}

namespace {
// Gives 0 for what does not fit. The limits themselves are left out, so for qint16 both 32767 and
// -32768 give 0, and NaN fails the test as well. For qint64 the upper limit becomes 2^63 as a
// double, one more than the type holds, so the comparison must stay strict.
template <typename T>
T InOpenRange(double value, bool rounding)
{
    const double low = double(std::numeric_limits<T>::min());
    const double high = double(std::numeric_limits<T>::max());
    if (!(value > low && value < high))
        return 0;
    return T(rounding ? std::nearbyint(value) : std::trunc(value));
}
} // namespace

// These convert the stored value, not the number shown: 25 percent is 0.25 and gives 0.
qint16 TCustomNumEdit::AsSmallInt() const { return InOpenRange<qint16>(m_value, m_useRounding); }
qint32 TCustomNumEdit::AsInteger() const { return InOpenRange<qint32>(m_value, m_useRounding); }
qint64 TCustomNumEdit::AsRounded() const { return InOpenRange<qint64>(m_value, true); }

float TCustomNumEdit::AsSingle() const
{
    const double high = double(std::numeric_limits<float>::max());
    return (m_value > -high && m_value < high) ? float(m_value) : 0.0f;
}

// Keeps the digits and the decimal separator and puts a sign in front where the text marks a
// negative number. With a point as separator, "$1,234.50" becomes "1234.50" and "(8.00)" becomes
// "-8.00".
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

// An emptied field or a lone "-" counts as 0, not as an error.
bool TCustomNumEdit::ParseStripped(const QString &stripped, double &number) const
{
    number = 0;
    if (stripped.isEmpty() || stripped == QStringLiteral("-"))
        return true;
    QString c = stripped;
    c.replace(DecimalSeparator(), '.');
    bool ok = false;
    number = c.toDouble(&ok);
    return ok && std::isfinite(number);
}

// Reads what is typed without storing it or checking its range; on failure `value` is left as it
// was.
bool TCustomNumEdit::ReadText(double &value) const
{
    double number = 0;
    if (!ParseStripped(Stripped(text()), number))
        return false;
    value = m_numericType == ntPercentage ? number / 100 : number;
    return true;
}

void TCustomNumEdit::focusInEvent(QFocusEvent *event)
{
    // Coming back from another window or a popup is not a new entry. While m_editing is set the
    // typed text stays as it is, also after a refusal.
    if (!m_editing && event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        QString stripped = Stripped(text());
        // a negative mask such as "(0.00)" shows no "-"; the value still is negative
        if (m_value < 0 && !stripped.startsWith('-'))
            stripped.prepend('-');
        m_editing = true;
        // Put back by focusOutEvent once the number is accepted.
        m_savedMaxLength = maxLength();
        // never cut the shown number by entering the field
        setMaxLength(qMax(m_digits, int(stripped.size())));
        setText(stripped);
    }
    TCustomStrEdit::focusInEvent(event);
    if (m_autoSelect)
        selectAll();
}

void TCustomNumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    const bool character = !typed.isEmpty() && typed.at(0).isPrint()
                           && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Editing keys and shortcuts go straight through, pasting among them, so the text can still
    // hold anything when the field is left.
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
        // The separator and the sign do not use up a digit: a limit of 5 becomes 6.
        setMaxLength(maxLength() + 1);
    } else if (c == '-') {
        if (rest.contains(c))
            return;
        setMaxLength(maxLength() + 1);
    } else if (!c.isDigit() && c != ThousandSeparator()) {
        return;
    }
    TCustomStrEdit::keyPressEvent(event);
}

// An empty message means that the user has already been told, as CheckRange does. m_editing stays
// set, so the refused text remains for correction.
void TCustomNumEdit::Refuse(const QString &message)
{
    if (!message.isEmpty()) {
        // While the box is open, a loss of focus must not start the check again.
        m_refusing = true;
        AppMessageDlg(message, QString(), mtInformation, mbOK);
        m_refusing = false;
    }
    QPointer<TCustomNumEdit> self(this);
    // Waits for the event loop, because the focus is still on its way to another widget at this
    // point.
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
        QLineEdit::focusOutEvent(event);
        return;
    }
    QPointer<TCustomNumEdit> self(this);
    // Runs the handler and tells whether the field still exists, since the handler may delete it.
    // It is called before the text is read and again after the value is stored.
    const auto exit = [&] {
        if (OnExit)
            OnExit(this);
        return !self.isNull();
    };
    if (!exit())
        return;
    if (!m_editing) {
        TCustomStrEdit::focusOutEvent(event);
        exit();
        return;
    }
    double number = 0;
    if (!ParseStripped(Stripped(text()), number)) {
        // a pasted "1.2.3" and the like: refused here, not left to fail later
        QLineEdit::focusOutEvent(event);
        Refuse(QStringLiteral("'%1' is not a valid floating point value").arg(text()));
        return;
    }
    if (!CheckRange(number)) {
        QLineEdit::focusOutEvent(event);
        Refuse(QString());
        return;
    }
    // Must come before Reformat, which would otherwise write the typing form. The old length limit
    // also has to be back by then, or the formatted text could be cut. A percentage typed as 12.5
    // is stored as 0.125 and, with two decimals, shown as 12.50%.
    m_editing = false;
    setMaxLength(m_savedMaxLength);
    m_value = m_numericType == ntPercentage ? number / 100 : number;
    Reformat();
    TCustomStrEdit::focusOutEvent(event);
    // the handlers that copy the value on leaving see the new one
    exit();
}
