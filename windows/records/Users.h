#pragma once

#include "core/records/TUser.h"
#include "windows/records/EditableList.h"

// The list of program users. It counts the administrators, so that the last one is never deleted or
// moved to another group.
class TfrmUsers : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmUsers(QWidget *owner = nullptr);
    ~TfrmUsers() override;

    // The listed users whose group shows as "Administrator".
    int AdminCount = 0;

protected:
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.UserID; }
    void SetRecordID(int id) override { m_record.UserID = id; }
    void LoadRecord() override;
    void LoadForDelete() override;
    int RunEditWindow() override;
    bool FillGrid() override;
    void AfterRefill() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    bool MayDelete(int row, bool block) override;
    void RowDeleted(int row) override;
    QChar RestoreKind() const override { return u'U'; }
    QString PrintKey() const override { return QStringLiteral("UserList"); }
    int HelpContext() const override { return 610; }

private:
    TUserRecClass m_record;
};
