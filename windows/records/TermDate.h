#pragma once

#include <QString>

#include "core/DateLib.h"
#include "forms/FormBase.h"

class QLabel;
class QPushButton;
class QRadioButton;

// The date-conflict dialog of the employee editor: the employee has leave entries before the new start
// date or after the new term date, and the user either removes them or moves the date to the first or
// last entry.
class TfrmTermDate : public TForm {
    Q_OBJECT
public:
    explicit TfrmTermDate(QWidget *owner = nullptr);
    ~TfrmTermDate() override;

    enum class TMode { StartDate, TermDate };

    TMode Mode = TMode::StartDate;
    // The first (start mode) or last (term mode) entry's date, and the date as the user typed it.
    TDate EntryDate = 0;
    QString DateText;
    // The choice: true uses the entry's date, false (the default) removes the entries.
    bool UseDate() const { return m_useDate; }

    // Handlers.
    void btnUseDateClick();
    void btnRemoveClick();

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    QLabel *m_message = nullptr;
    QRadioButton *m_remove = nullptr;
    QRadioButton *m_useDateButton = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_useDate = false;
};
