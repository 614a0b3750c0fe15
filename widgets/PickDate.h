#pragma once

#include <QString>

#include "core/DateLib.h"
#include "forms/FormBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TQMCalendar;

// The modal date-picking dialog. The caller sets DateText (a date in DateDisplayFormat), shows the
// dialog and, after OK, reads the chosen date back from DateText. Empty or unreadable text opens on today.
class TfrmPickDate : public TForm {
    Q_OBJECT
public:
    explicit TfrmPickDate(QWidget *owner = nullptr);
    ~TfrmPickDate() override;

    QString DateText;

    // The year range the up-down control allows.
    static constexpr int MinYear = 1900;
    static constexpr int MaxYear = 2100;

    TQMCalendar *Calendar() const { return m_calendar; }

    void spdPreviousClick();
    void spdNextClick();
    void cboMonthChange(int index);
    void UpDownClick(int year);
    void Calendar1Change();
    void Calendar1DblClick();
    void btnOKClick();

    // The help F1 opens: the program's own help when it is installed, else the built-in one.
    int HelpContext() const override;

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    void WriteDateText();

    TQMCalendar *m_calendar = nullptr;
    QComboBox *m_month = nullptr;
    QSpinBox *m_upDown = nullptr;
    QLineEdit *m_year = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_syncing = false;
};
