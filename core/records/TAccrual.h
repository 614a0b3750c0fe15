#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/DateLib.h"
#include "core/records/RecordRows.h"
#include "core/records/TSQLRec.h"


// An employee's opening balance of one reason and the date it applies from (a row of EmpAccrual). Keyed
// by the employee and the reason it was loaded with, so a changed reason moves the row.
class TEmpAccrualRecClass : public TKeyedRecClass {
public:
    TEmpAccrualRecClass();

    void Clear() override;
    bool Delete(const QString &user) override;
    bool Restore(const QString &user) override; // ERecRestoreFailedError
    void Load();                                // ERecNotFoundError

    int EmpID = 0;
    int ReasonID = 0;
    int LoadedReason() const { return m_loadedReason; } // 0: not saved
    TDate AccrualDate() const { return m_accrualDate; }
    float AccruedHours() const { return m_accruedHours; }
    void SetReasonID(int value) { Change(ReasonID, value); }
    void SetAccrualDate(TDate value) { Change(m_accrualDate, value); }
    void SetAccruedHours(float value) { Change(m_accruedHours, value); }
    QString GetReasonName() const;

    // Everything a save or delete changes in the object, so that a rolled-back transaction can put the
    // object back as it was.
    struct TState {
        int EmpID, ReasonID, LoadedReason;
        TDate AccrualDate;
        float AccruedHours;
        bool Modified;
        QString Holder;
        QVariantMap StoredRow;
    };
    TState State() const { return {EmpID, ReasonID, m_loadedReason, m_accrualDate, m_accruedHours, m_modified, m_holder, StoredRow()}; }
    void SetState(const TState &state);

protected:
    QVariantList KeyValues() const override { return {EmpID, m_loadedReason}; }
    bool HasKey() const override { return EmpID != 0 && m_loadedReason != 0; }
    void ClearKey() override
    {
        EmpID = 0;
        m_loadedReason = 0;
    }
    QString KeyWording() const override
    {
        return QStringLiteral("Employee ID %1 and Reason ID %2").arg(EmpID).arg(m_loadedReason);
    }
    QString DisplayName() const override { return GetReasonName(); }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    bool LocksOnFirstChange() const override { return false; }

private:
    int m_loadedReason = 0;
    TDate m_accrualDate = 0;
    float m_accruedHours = 0;
};

// One employee's accrual starts, edited and saved as a whole.
class TAccrualListClass : public TRecordList<TEmpAccrualRecClass> {
public:
    int EmpID = 0;
    bool LoadForEmployee();
    // The index of the first item that failed (nothing saved then, and every item as it was before),
    // or -1.
    int SaveAll(const QString &user);
};

// The editor's accrual grid rows in list order: reason, hours, date, index in the list, ReasonID;
// DeletedExist when this employee has user-deleted accrual starts in the store.
TGridRows AccrualGridRows(const TAccrualListClass &list);
// The user-deleted accrual starts of one employee: "<reason>|<date>|<hours>", with the ReasonID.
TIDStringList DeletedAccrualRows(int empID);
