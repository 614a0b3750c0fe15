#pragma once

#include "windows/records/RecEdit.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TQMComboBox;
class TUserRecClass;

// The program-user dialog: logon name, linked employee and access group. The list gives the number of
// administrators, so that the last one is never moved to another group.
class TfrmUserRec : public TfrmRecEdit {
    Q_OBJECT
public:
    explicit TfrmUserRec(QWidget *owner = nullptr);
    ~TfrmUserRec() override;

    void SetRecord(TUserRecClass *record) { m_record = record; }
    int AdminCount = 0;
    // Whether the record's group was Administrator when the dialog was first activated.
    bool WasAdministrator = false;

    QLineEdit *txtUserID = nullptr;
    TQMComboBox *cboEmployees = nullptr;
    QGroupBox *grpAccess = nullptr;
    QRadioButton *btnAdministrator = nullptr;
    QRadioButton *btnManager = nullptr;
    QRadioButton *btnEmployee = nullptr;

    void btnAdministratorClick();
    void btnOtherGroupClick();
    void cboEmployeesChange(int index);

protected:
    TSQLRecClass *Record() const override;
    bool IsNewRecord() const override;
    QString CaptionFor(bool isNew) const override;
    void ShowRecord() override;
    void StoreEdits() override;
    bool Validate() override;
    bool SaveRecord() override;
    QString ModifiedText() const override;
    QWidget *FirstField() const override;

    void FormCreate() override;

private:
    void StoreAccess();

    TUserRecClass *m_record = nullptr;
};
