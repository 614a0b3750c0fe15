#pragma once

#include <QString>

#include "core/records/RecordRows.h"
#include "core/records/TSQLRec.h"


class EDupDeptNameError : public ERecError {
public:
    using ERecError::ERecError;
};

// One department (a row of Dept). A delete leaves its employees without a department.
class TDeptRecClass : public TKeyedRecClass {
public:
    TDeptRecClass();

    void Clear() override;
    bool Restore(const QString &user) override; // ERecRestoreFailedError

    void Load();       // ERecNotFoundError; nothing for DeptID 0
    void LoadByName(); // by DeptName, ignoring letter case; ERecNotFoundError

    int DeptID = 0;
    QString DeptName() const { return m_deptName; }
    QString DeptCode() const { return m_deptCode; }
    bool ActiveFlag() const { return m_activeFlag; }
    int ManagerID() const { return m_managerID; }
    void SetDeptName(const QString &value) { Change(m_deptName, value); }
    void SetDeptCode(const QString &value) { Change(m_deptCode, value); }
    void SetActiveFlag(bool value) { Change(m_activeFlag, value); }
    void SetManagerID(int value) { Change(m_managerID, value); }
    bool GetModified() const { return Modified(); }

    QString GetManagerName() const;     // "Last, First"
    QString GetManagerFullName() const; // "First Last"

protected:
    QVariantList KeyValues() const override { return {DeptID}; }
    void ClearKey() override { DeptID = 0; }
    QString KeyWording() const override { return QStringLiteral("DeptID %1").arg(DeptID); }
    QString DisplayName() const override { return m_deptName; }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Depts"); }
    void AssignNewID(int id) override { DeptID = id; }
    void RaiseDuplicate(const db::EngineError &error) override;
    QString MissingRecordText() const override;
    bool DeleteDependents(const QString &user) override;

private:
    QString m_deptName;
    QString m_deptCode;
    bool m_activeFlag = true;
    int m_managerID = 0;
};

// The departments in name order a drop-down box offers: "<New Department>" (id 0) first with withNew;
// with activeOnly the inactive ones except keepDeptID left out; a user linked to an employee sees only his
// own department.
TIDStringList DeptComboRows(bool withNew, bool activeOnly, int keepDeptID);
// The departments in name order a list offers: "<No Department>" (id 0) first with withNoDept for a user
// without a department; all, or the user's own department only when he is linked to an employee.
TIDStringList DeptListRows(bool withNoDept, bool all);
// The department list grid's rows: name, code, active, manager, DeptID; DeletedExist when deleted
// departments are in the store.
TGridRows DeptGridRows();
TIDStringList DeletedDeptRows();
