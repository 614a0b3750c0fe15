#pragma once

#include <QLineEdit>
#include <QList>
#include <QPointer>

#include <functional>
#include <stdexcept>

#include "core/DateLib.h"

// A text that is not a date.
class EInvalidDateError : public std::runtime_error {
public:
    explicit EInvalidDateError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// No date where one is required.
class ERequiredDateError : public std::runtime_error {
public:
    explicit ERequiredDateError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

// A typed date in a fixed format ("mm/dd/yyyy" and the like): keys other than digits and the format's
// separators are dropped, "+" and "-" step the date by a day (when "-" is not a separator), two-digit
// years take the century from the pivot 30, and the text is checked when the focus leaves.
class TDateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);

    QString DateFormat() const { return m_dateFormat; }
    void SetDateFormat(const QString &format);
    QString FirstSeparator() const { return m_sep1; }
    QString SecondSeparator() const { return m_sep2; }

    TDate Date() const { return m_date; }
    // Stores the date and shows it in DateFormat (empty text for 0).
    void SetDate(TDate date);

    bool RequiredField() const { return m_requiredField; }
    void SetRequiredField(bool value) { m_requiredField = value; }
    bool ValidateInput() const { return m_validateInput; }
    void SetValidateInput(bool value) { m_validateInput = value; }
    bool AutoSelect() const { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }

    // Reads the text into Date; false (and Date 0) when it holds no date.
    bool ParseDate();
    // True, or throws ERequiredDateError / EInvalidDateError. A readable date is rewritten in full.
    bool ValidateDate();

    // Leaving for one of these widgets (a window's Cancel and Help buttons) skips the check. Buttons
    // named cmdCancel, cmdHelp, btnCancel or btnHelp in the same window are skipped without being listed.
    void SetNoCheckTargets(const QList<QWidget *> &targets);

    // Runs when the focus leaves: once before the check, and once more after it passed, when Date and
    // the text hold the date read.
    std::function<void(TDateEdit *)> OnExit;
    // A failed check on Enter or on leaving. Without a handler the control shows the message itself;
    // either way the focus comes back to the edit.
    std::function<void(TDateEdit *, const QString &message)> OnValidateError;

    QSize sizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool SkipsCheckFor(QWidget *target) const;
    // False (after the report) when the check failed.
    bool CheckAndReport();
    void StepDate(int days);

    QString m_dateFormat;
    QString m_sep1;
    QString m_sep2;
    TDate m_date = 0;
    bool m_requiredField = false;
    bool m_validateInput = true;
    bool m_autoSelect = true;
    bool m_reporting = false;
    QList<QPointer<QWidget>> m_noCheckTargets;
};
