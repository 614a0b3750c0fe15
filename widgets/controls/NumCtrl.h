#pragma once

#include <QLineEdit>
#include <QObject>

#include <functional>
#include <optional>

// An edit that shows its text with its own alignment while it does not have the focus and left-aligned
// while it is being typed in.
class TCustomStrEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TCustomStrEdit(QWidget *parent = nullptr);

    Qt::Alignment TextAlignment() const { return m_alignment; }
    void SetTextAlignment(Qt::Alignment alignment);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// The three display masks of a numeric edit (at most 25 characters each).
class TMasks : public QObject {
    Q_OBJECT
public:
    explicit TMasks(QObject *parent = nullptr) : QObject(parent) {}

    static constexpr int MaxMaskLength = 25;

    QString PositiveMask() const { return m_positive; }
    QString NegativeMask() const { return m_negative; }
    QString ZeroMask() const { return m_zero; }
    void SetPositiveMask(const QString &mask) { SetMask(m_positive, mask); }
    void SetNegativeMask(const QString &mask) { SetMask(m_negative, mask); }
    void SetZeroMask(const QString &mask) { SetMask(m_zero, mask); }
    // "pos;neg;zero" as one float mask.
    QString Joined() const { return m_positive + ';' + m_negative + ';' + m_zero; }

signals:
    void Changed();

private:
    void SetMask(QString &field, const QString &mask)
    {
        const QString cut = mask.left(MaxMaskLength);
        if (cut == field)
            return;
        field = cut;
        emit Changed();
    }

    QString m_positive = QStringLiteral("#,##0");
    QString m_negative;
    QString m_zero;
};

enum TNumericType { ntGeneral, ntCurrency, ntPercentage };

// A numeric edit: shows Value through its masks, strips the formatting while focused, lets only digits,
// one decimal separator, one "-" and the thousands separator be typed (a typed key replaces the
// selection, as in any edit), and reads the text back when the focus leaves. A text that is not a number
// is refused there with a message and the focus stays; no part of it is kept.
class TCustomNumEdit : public TCustomStrEdit {
    Q_OBJECT
public:
    explicit TCustomNumEdit(QWidget *parent = nullptr);

    double Value() const { return m_value; }
    void SetValue(double value);
    double Min() const { return m_min; }
    void SetMin(double value);
    double Max() const { return m_max; }
    void SetMax(double value);
    int Decimals() const { return m_decimals; }
    void SetDecimals(int value);
    int Digits() const { return m_digits; }
    void SetDigits(int value);
    TNumericType NumericType() const { return m_numericType; }
    void SetNumericType(TNumericType value);
    bool UseRounding() const { return m_useRounding; }
    void SetUseRounding(bool value);
    bool Validate() const { return m_validate; }
    void SetValidate(bool value);
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    TMasks *Masks() const { return m_masks; }

    // Views of Value; 0 when it lies outside the open range of the type.
    qint16 AsSmallInt() const;
    qint32 AsInteger() const;
    float AsSingle() const;
    qint64 AsRounded() const;

    // The text Value shows with while the edit does not have the focus.
    QString FormattedText() const;
    // The range check; shows "Value must be between %g and %g." when it refuses.
    bool CheckRange(double value) const;
    // The number the text shows, in whatever form it is in (as typed, or formatted with masks, currency
    // or percent sign, in the user's locale), in Value's units; false when the text holds no number.
    // The thousands separator counts as one only where it can be one (after a digit, before exactly three
    // digits that end at the next separator or the text's end, and before any decimal separator);
    // anywhere else it is the decimal separator, since a numeric keypad types a point in every locale.
    bool ReadText(double &value) const;
    // True when the text holds a number. Otherwise the box's message is shown (unless the box showed it
    // already when its text was left), the focus goes back to the box, and false: for windows that read
    // the box before taking its value.
    bool CheckText();
    // The box refused its text when the focus left it, and the text is still the refused one.
    bool HasRefusedText() const { return m_refusedText && *m_refusedText == text(); }

    // Runs when the focus leaves: once before the text is read, and once more after Value and the
    // text hold the new number (not when the number is refused).
    std::function<void(TCustomNumEdit *)> OnExit;

    QSize sizeHint() const override;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The text reduced to digits, decimal separators and a leading "-": the typing form of a text the
    // edit formatted itself.
    QString Stripped(const QString &text) const;
    // The number the text shows, before a percentage is divided by 100 (empty or a lone "-" is 0).
    bool ReadNumber(double &number) const;
    // Raises the maximum length by one, keeping the selection and cursor (setting it resets the text).
    void WidenByOne();
    void Reformat();
    // Shows the message (none: shown already), selects the text and puts the focus back.
    void Refuse(const QString &message);
    // Refuses a text that holds no number with the box's message.
    void RefuseText();

    double m_value = 0;
    double m_min = 0;
    double m_max = 0;
    int m_decimals = 2;
    int m_digits = 12;
    TNumericType m_numericType = ntCurrency;
    bool m_useRounding = true;
    bool m_validate = false;
    bool m_autoSelect = true;
    bool m_editing = false;
    bool m_refusing = false;
    int m_savedMaxLength = 32767;
    std::optional<QString> m_refusedText;
    TMasks *m_masks;
};

class TNumEdit : public TCustomNumEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr) : TCustomNumEdit(parent) {}
};
