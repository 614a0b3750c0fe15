/*
 * Ties the editable list to departments. The overrides expose one TDeptRecClass member as the
 * record that the base clears, loads, locks and deletes, so the base needs no knowledge of DeptID.
 */
#pragma once

#include "core/records/RecordRows.h"
#include "core/records/TDept.h"
#include "windows/records/EditableList.h"

// The list of departments; its printout is the department report of the listed departments.
class TfrmDepts : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmDepts(QWidget *owner = nullptr);
    ~TfrmDepts() override;

protected:
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.DeptID; }
    // The base calls this right after clearing the record, so LoadRecord starts from the id alone.
    void SetRecordID(int id) override { m_record.DeptID = id; }
    void LoadRecord() override { m_record.Load(); }
    int RunEditWindow() override;
    bool FillGrid() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    QChar RestoreKind() const override { return u'D'; }
    QString PrintKey() const override { return QStringLiteral("Department"); }
    void PrintList(const TGridRows &rows) override;
    int HelpContext() const override { return 210; }

private:
    TDeptRecClass m_record;
};
