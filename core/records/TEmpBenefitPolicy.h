#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "core/records/TSQLRec.h"

// Which benefit policy an employee accrues under for one reason (a row of EmpBenefit).
class TEmpBenefitPolicyRecClass : public TKeyedRecClass {
public:
    TEmpBenefitPolicyRecClass();

    void Clear() override;
    bool Save(const QString &user) override;
    bool Delete(const QString &user) override;  // ERecNotFoundError, ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError
    void Load();                                // ERecNotFoundError

    int EmpID = 0;
    int ReasonID = 0;
    bool RemoveFlag = false; // the editor marks an assignment for removal; SaveAll deletes it
    int PolicyID() const { return m_policyID; }
    int LoadedPolicy() const { return m_loadedPolicy; }
    void SetPolicyID(int value) { Change(m_policyID, value); }
    QString GetPolicyName() const;

    // Everything a save or delete changes in the object, so that a rolled-back transaction can put the
    // object back as it was.
    struct TState {
        int EmpID, ReasonID, PolicyID, LoadedPolicy;
        bool Modified;
        QString Holder;
        QVariantMap StoredRow;
    };
    TState State() const { return {EmpID, ReasonID, m_policyID, m_loadedPolicy, m_modified, m_holder, StoredRow()}; }
    void SetState(const TState &state);

protected:
    QVariantList KeyValues() const override { return {EmpID, ReasonID}; }
    // A save appends unless a row was loaded; every other operation finds the row by its key.
    bool HasKey() const override { return m_saving ? m_loadedPolicy != 0 : EmpID != 0 && ReasonID != 0; }
    void RaiseDuplicate(const db::EngineError &error) override;
    void ClearKey() override
    {
        EmpID = 0;
        ReasonID = 0;
    }
    QString KeyWording() const override
    {
        return QStringLiteral("Employee ID %1 and Reason ID %2").arg(EmpID).arg(ReasonID);
    }
    QString DisplayName() const override;
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    bool LocksOnFirstChange() const override { return false; }

private:
    int m_policyID = 0;
    int m_loadedPolicy = 0;
    bool m_saving = false;
};

// One employee's assignments, edited and saved as a whole.
class TEmpBenefitPolicyListClass : public TRecordList<TEmpBenefitPolicyRecClass> {
public:
    int EmpID = 0;
    bool LoadForEmployee();
    // The index of the first item that failed (nothing saved or deleted then, and every item as it was
    // before), or -1.
    int SaveAll(const QString &user);
};

// "Last, First" of every employee under the policy and, with unassigned, of every eligible employee
// without an assignment for the reason; sorted.
void FillPolicyMembers(QStringList &list, int policyID, int reasonID, bool withUnassigned);
