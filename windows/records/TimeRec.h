#pragma once

#include <QString>

#include "core/DateLib.h"
#include "core/records/EntryHours.h"
#include "forms/FormBase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QToolButton;
class QFrame;
class TDateEdit;
class TNumEdit;
class TQMComboBox;
class TDaysawayListClass;
class TDaysawayRecClass;

// The leave-entry dialog: all entries of one day of one employee, paged with a scroll bar (list mode),
// or one entry, new or existing (single mode). It saves the entries itself and ends with OK only when
// they were saved.
class TfrmDaysawayRec : public TForm {
    Q_OBJECT
public:
    explicit TfrmDaysawayRec(QWidget *owner = nullptr);
    ~TfrmDaysawayRec() override;

    // Hours above this cannot be stored.
    static constexpr double MaxHours = MaxEntryHours;

    // 0: global entries; otherwise the employee whose entries are shown.
    int EmpID = 0;
    // The employee's start and termination dates, 0 when not given.
    TDate StartDate = 0;
    TDate TermDate = 0;

    // List mode: keeps the list (owned by the caller) and shows its first entry. An empty list changes
    // nothing.
    void SetEntries(TDaysawayListClass *list);
    // Single mode: the entry (owned by the caller) is shown when the dialog is activated.
    void SetEntry(TDaysawayRecClass *entry) { m_entry = entry; }

    TDaysawayRecClass *ShownEntry() const { return m_entry; }
    int ShownIndex() const { return m_index; }
    bool IsReadOnly() const { return m_readOnly; }

    void ApplyHourFormat();
    void ShowEntry();
    void SetReadOnly(bool value);
    void SetCaption();

    // Handlers.
    void cboReasonsChange(int index);
    // The date-leave rule: false (after its message) when the text holds no date.
    bool txtDateExit();
    void txtHoursExit();
    void txtCommentsExit();
    void spdDateClick();
    void barScrollScroll(int position);
    void cmdOKClick();
    void cmdHelpClick();

protected:
    void FormCreate() override;
    void FormActivate() override;

private:
    // The hours text as a number; false when it is not one or is more than MaxHours.
    bool ReadHours(double &hours) const;
    // The checks shared by paging and OK: the date within employment, then the hours. Shows the
    // message and puts the focus on the field at fault.
    bool CheckDateRange(bool paging);
    bool CheckHours();
    void ShowAt(int index);
    void FocusAfterShow();

    TQMComboBox *m_reasons = nullptr;
    TDateEdit *m_date = nullptr;
    QToolButton *m_pickDate = nullptr;
    TNumEdit *m_hours = nullptr;
    QLabel *m_hoursLabel = nullptr;
    QPlainTextEdit *m_comments = nullptr;
    QScrollBar *m_scroll = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;

    TDaysawayListClass *m_list = nullptr;
    TDaysawayRecClass *m_entry = nullptr;
    int m_index = 0;
    bool m_readOnly = false;
    // The reason box's lines before an inactive reason was added for the shown entry.
    int m_activeReasonCount = 0;
    bool m_showing = false;
    // The date text changed since the last leave rule, and whether that rule found a date.
    bool m_dateDirty = false;
    bool m_dateValid = true;
    bool m_scrollReverting = false;
};
