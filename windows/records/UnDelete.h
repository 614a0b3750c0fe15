#pragma once

#include <QChar>
#include <QString>

#include "forms/FormBase.h"

class QLabel;
class QPushButton;
class TQMListBox;

// The "Restore Records" dialog: the records of one kind that the user deleted during this run and that
// still wait in the deleted-records store. The picked ones are restored through their record classes;
// records deleted together with a parent are not listed, they come back with the parent.
class TfrmUnDelete : public TForm {
    Q_OBJECT
public:
    explicit TfrmUnDelete(QWidget *owner = nullptr);
    ~TfrmUnDelete() override;

    // Item data roles of the entry lines ('T') beside the reason id: the entry's date and whether it is a
    // global entry. The lines' texts are for the eye only.
    static constexpr int DateRole = Qt::UserRole + 10;
    static constexpr int GlobalRole = Qt::UserRole + 11;

    // The employee whose accrual starts ('A') or entries ('T') are listed; 0 with 'T' lists the global
    // entries. Set before SetKind.
    int EmpID = 0;

    // Stores the kind (R, D, E, A, T, F, P or U), fills the list and sets the caption.
    void SetKind(QChar kind);
    QChar Kind() const { return m_kind; }
    TQMListBox *List() const { return m_list; }

    // Handlers.
    void cmdOKClick();
    void lstDeletedDblClick();
    void cmdHelpClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void RestorePicked();
    // Restores the line; a failed restore is reported under the kind's title and ends nothing else.
    void RestoreLine(int row);
    QString FailureTitle() const;

    QChar m_kind;
    TQMListBox *m_list = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

// Opens the restore window on `owner` (through its ExecModal when it is one of the program's forms) for
// the kind and employee; true when it closed with OK, so the caller refreshes its display.
bool ExecRestoreWindow(QWidget *owner, QChar kind, int empID = 0);
