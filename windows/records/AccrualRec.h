#pragma once

#include "core/DateLib.h"
#include "forms/FormBase.h"

class QLabel;
class QPushButton;
class QToolButton;
class TAccrualListClass;
class TDateEdit;
class TEmpAccrualRecClass;
class TNumEdit;
class TQMComboBox;

// The accrual-start dialog of the employee editor: the reason, the opening amount and the date an
// accrual start counts from. It only fills the start; the editor saves it with the employee.
class TfrmAccrualRec : public TForm {
    Q_OBJECT
public:
    explicit TfrmAccrualRec(QWidget *owner = nullptr);
    ~TfrmAccrualRec() override;

    // The earliest allowed as-of date: the date when above 0, else today.
    void SetMinimumDate(TDate date);
    TDate MinimumDate() const { return m_minimumDate; }
    // The start to edit (a loaded one, or a new one with only EmpID set) and the editor's list, whose
    // reasons a new start may not take again. Both stay the caller's.
    void SetAccrual(TEmpAccrualRecClass *accrual) { m_accrual = accrual; }
    void SetAccrualList(TAccrualListClass *list) { m_list = list; }

    // Handlers. The date's leave rule returns false (after its message) when the text holds no date.
    bool txtAsOfDateExit();
    void spdAsOfDateClick();
    void cmdOKClick();
    void cmdHelpClick();

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    TQMComboBox *m_reasons = nullptr;
    TNumEdit *m_hours = nullptr;
    QLabel *m_time = nullptr;
    TDateEdit *m_date = nullptr;
    QToolButton *m_pickDate = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;

    TEmpAccrualRecClass *m_accrual = nullptr;
    TAccrualListClass *m_list = nullptr;
    TDate m_minimumDate = 0;
    // The date text changed since the last leave rule, and whether that rule found a date.
    bool m_dateDirty = false;
    bool m_dateValid = true;
};
