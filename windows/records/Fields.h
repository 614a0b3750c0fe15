/*
 * Ties the general editable list to the custom data item record: the base class reaches the
 * record, its key and the window's texts through these overrides, while the list holds a single
 * record that is reused for each item.
 */
#pragma once

#include "core/records/TUserField.h"
#include "windows/records/EditableList.h"

// The list of custom employee data items.
class TfrmFields : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmFields(QWidget *owner = nullptr);
    ~TfrmFields() override;

protected:
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.FieldID; }
    // Changes the key alone; the other values stay those of the previous item until LoadRecord
    // runs.
    void SetRecordID(int id) override { m_record.FieldID = id; }
    void LoadRecord() override { m_record.Load(); }
    int RunEditWindow() override;
    bool FillGrid() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    bool RefreshAfterDeleteError() const override { return true; }
    QChar RestoreKind() const override { return u'F'; }
    QString PrintKey() const override { return QStringLiteral("UserFieldList"); }
    int HelpContext() const override { return 310; }

private:
    TUserFieldRecClass m_record;
};
