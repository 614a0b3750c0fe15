#pragma once

#include "core/records/TEmp.h"
#include "windows/records/EditableList.h"

class QLabel;

// The list of employees, filtered by the employee display preference and the user's rights; the label in
// the tool strip names which employees are shown. Start and term dates sort as dates, an employee
// without a term date after every dated one.
class TfrmEmps : public TfrmEditableList {
    Q_OBJECT
public:
    explicit TfrmEmps(QWidget *owner = nullptr);
    ~TfrmEmps() override;

    QLabel *lblEmpDisplay = nullptr;

    static int CompareEmployees(TStringAlignGrid *grid, int col, int row1, int row2);

protected:
    void FormActivate() override;
    TSQLRecClass &Record() override { return m_record; }
    int RecordID() const override { return m_record.EmpID; }
    void SetRecordID(int id) override { m_record.EmpID = id; }
    void LoadRecord() override;
    int RunEditWindow() override;
    bool FillGrid() override;
    QString MissingTitle() const override;
    QString MissingText() const override;
    QChar RestoreKind() const override { return u'E'; }
    QString PrintKey() const override { return QStringLiteral("EmployeeList"); }
    int HelpContext() const override { return 410; }

private:
    TEmployeeRecClass m_record;
};
