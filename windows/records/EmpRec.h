#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/DateLib.h"
#include "forms/FormBase.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;
class TAccrualListClass;
class TEmpAccrualRecClass;
class TBenefitListClass;
class TDateEdit;
class TEmpBenefitPolicyListClass;
class TEmpFieldRecClass;
class TEmployeeRecClass;
class TFlatImage;
class TQMComboBox;
class TQMHeaderControl;
class TStringAlignGrid;
class TUserFieldListClass;

// The employee editor: one employee with the custom data values, comments, accrual starts and policy
// assignments, on five pages, all saved at once in one transaction. Before it writes, the save compares
// the employee's dates with the leave entries and the accrual starts and asks how each conflict is to
// be resolved.
class TfrmEmpRec : public TForm {
    Q_OBJECT
public:
    explicit TfrmEmpRec(QWidget *owner = nullptr);
    ~TfrmEmpRec() override;

    // The employee to edit (EmpID 0 for a new one); the caller keeps it and its lock.
    void SetEmployee(TEmployeeRecClass *employee) { m_employee = employee; }
    TEmployeeRecClass *Employee() const { return m_employee; }

    // The page shown, 1 to 5.
    int CurrentPage() const { return m_page; }
    // The help of the page shown.
    int HelpContext() const override;
    void ShowPage(int page);

    TAccrualListClass &AccrualList() { return *m_accruals; }
    TEmpBenefitPolicyListClass &PolicyList() { return *m_policies; }

    // Writes everything in one transaction; true only when it was committed.
    bool ValidateAndSave();

    // Handlers. The date leave rules return false (after their message) when the text holds no date.
    bool txtStartDateExit();
    bool txtEndDateExit();
    void TextFieldExit(QWidget *field);
    void chkBenefitsClick();
    void chkManagerClick();
    void chkActiveClick();
    void cboDeptsClick(int index);
    void cboDeptsDropDown();
    void cboBenefitClick(int row, int index);
    void spdBenefitClick(int row);
    void spdStartDateClick();
    void spdEndDateClick();
    void grdAccrualsClick();
    void spdRecClick(bool newStart);
    void spdDeleteClick();
    void spdUndoClick();
    void spdPrintClick();
    void cmdOKClick();
    void cmdHelpClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool FormCloseQuery() override;
    void FormDestroy() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The window's parts, each built once by the constructor; the custom data and policy panels get their
    // rows when the window is created (BuildCustomDataPage, BuildPolicyPage).
    QWidget *BuildTitleStrip();
    QWidget *BuildEmployeePanel();
    QWidget *BuildCustomDataPanel();
    QWidget *BuildCommentsPanel();
    QWidget *BuildAccrualPanel();
    QWidget *BuildPolicyPanel();
    void ConnectControls();
    // Sizes the accrual-start columns to their headings, the reasons' names, amounts and dates.
    void FitAccrualSections(const QStringList &reasonNames);
    // The grid's columns under the header's sections, the last section filling the header.
    void ArrangeAccrualColumns();
    void BuildPageBar();
    void BuildPolicyPage();
    void BuildCustomDataPage();
    void LoadCustomValues();
    void LoadPolicyBoxes();
    void RefreshAccrualGrid();
    void SelectAccrualRow(int reasonID);
    // The user's answer to a leave entry outside the employment: 0 cancel, 1 use the entry's date,
    // 2 remove the entries.
    int AskDateConflict(bool startMode, TDate entryDate, const QString &typed);
    // The checks and questions of a save, before its transaction; each false after its message, with the
    // focus where the user corrects. A name and a start date are given:
    bool RequiredFieldsGiven();
    // Leave entries outside the employment: moves a date to them, or names the dates to remove entries
    // before and after (0: none); false when the user cancelled.
    bool SettleEntriesOutside(TDate &removeBefore, TDate &removeAfter);
    // One end (the start, or the term) against the entries beyond it, the nearest on `entryDate`: moves the
    // end to it, or names the date to remove entries from in `remove`; false when the user cancelled.
    bool SettleEnd(bool start, TDate entryDate, TDate &remove);
    // Accrual starts before the start date move to it (when the user agrees); none may lie after the term.
    bool SettleAccrualDates();
    // What the save changes in the objects, taken now; the call puts it back after a rollback, so that a
    // retry writes everything again and a close still knows there are unsaved changes.
    std::function<void()> EditsToPutBack();
    // Removes the employee's entries before `removeBefore` and after `removeAfter` (0: none) in the
    // caller's transaction; the error text of a failure, empty when done.
    QString RemoveEntriesOutside(TDate removeBefore, TDate removeAfter);
    // Steps 8 to 11 of the save inside the caller's transaction; false after the failing step's message.
    bool WriteAll(bool isNew);
    bool DateExit(TDateEdit *edit, bool start);
    // The reason's accrual start in the list (the last one listed); nullptr when it has none.
    TEmpAccrualRecClass *StartOfReason(int reasonID) const;
    // A start of the reason on `date` with no hours, for this employee.
    void AddEmptyStart(int reasonID, TDate date);
    void FocusStart();
    void FocusEnd();

    TEmployeeRecClass *m_employee = nullptr;
    std::unique_ptr<TBenefitListClass> m_benefits;
    std::unique_ptr<TUserFieldListClass> m_fields;
    std::vector<std::unique_ptr<TEmpFieldRecClass>> m_values;
    std::unique_ptr<TAccrualListClass> m_accruals;
    std::unique_ptr<TEmpBenefitPolicyListClass> m_policies;
    bool m_loading = false;
    // OK has just saved everything: the close asks nothing.
    bool m_saved = false;
    int m_page = 1;

    QWidget *m_pageBar = nullptr;
    QList<TFlatImage *> m_pageButtons;
    QLabel *m_selection = nullptr;
    QLabel *m_titlePicture = nullptr;
    QStackedWidget *m_panels = nullptr;

    QLineEdit *m_firstName = nullptr;
    QLineEdit *m_lastName = nullptr;
    QLineEdit *m_empCode = nullptr;
    TDateEdit *m_startDate = nullptr;
    QToolButton *m_pickStart = nullptr;
    TDateEdit *m_endDate = nullptr;
    QToolButton *m_pickEnd = nullptr;
    QCheckBox *m_benefitsBox = nullptr;
    TQMComboBox *m_depts = nullptr;
    QCheckBox *m_manager = nullptr;
    QLineEdit *m_position = nullptr;
    QCheckBox *m_active = nullptr;

    QWidget *m_customBox = nullptr;
    QList<QLineEdit *> m_otherEdits;
    QPlainTextEdit *m_comments = nullptr;

    QToolButton *m_newRec = nullptr;
    QToolButton *m_edit = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_undo = nullptr;
    QToolButton *m_delete = nullptr;
    QToolButton *m_pageHelp = nullptr;
    TQMHeaderControl *m_accrualHeader = nullptr;
    TStringAlignGrid *m_accrualGrid = nullptr;
    QList<int> m_accrualLeast;

    QWidget *m_benefitBox = nullptr;
    QList<QLabel *> m_benefitLabels;
    QList<TQMComboBox *> m_benefitBoxes;
    QList<QToolButton *> m_benefitButtons;

    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;

    // The date texts changed since their leave rules, and whether those rules found a date.
    bool m_startDirty = false;
    bool m_startValid = true;
    bool m_endDirty = false;
    bool m_endValid = true;
};
