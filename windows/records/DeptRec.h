/*
 * Declares the department dialog on top of the shared record-dialog base. The caller hands over a
 * record through SetRecord before showing it, and the overrides give the base that record, its
 * captions and its save step.
 */
#pragma once

#include "windows/records/RecEdit.h"

class QCheckBox;
class QLineEdit;
class TDeptRecClass;
class TQMComboBox;

// The department dialog: name, code, active flag and the manager, one of the current employees.
class TfrmDeptRec : public TfrmRecEdit {
    Q_OBJECT
public:
    explicit TfrmDeptRec(QWidget *owner = nullptr);
    ~TfrmDeptRec() override;

    void SetRecord(TDeptRecClass *record) { m_record = record; }

    QLineEdit *txtDeptName = nullptr;
    QLineEdit *txtDeptCode = nullptr;
    QCheckBox *chkActive = nullptr;
    TQMComboBox *cboManagers = nullptr;

    void cboManagersChange(int index);

protected:
    TSQLRecClass *Record() const override;
    bool IsNewRecord() const override;
    QString CaptionFor(bool isNew) const override;
    void ShowRecord() override;
    void StoreEdits() override;
    bool SaveRecord() override;
    QString ModifiedText() const override;
    QWidget *FirstField() const override;

    void FormCreate() override;
    void FormDestroy() override;

private:
    // Borrowed, not owned: the department list passes the address of its own record member, which
    // outlives the dialog.
    TDeptRecClass *m_record = nullptr;
};
