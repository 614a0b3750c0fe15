#pragma once

#include "core/accrual/Accrual.h"
#include <QString>
#include <QStringList>

#include "core/DateLib.h"
#include "core/records/RecordRows.h"
#include "core/records/SortName.h"
#include "core/records/TSQLRec.h"

// One row of table Employee. The department's ManagerID is kept in step with IsManager on save, but only
// when IsManager was set by SetIsManager or CheckIsManager: Load does not read it, and a save that never
// learned it must not take the department's manager away.
class TEmployeeRecClass : public TKeyedRecClass {
public:
    TEmployeeRecClass();

    int EmpID = 0; // key; 0 for an employee not yet saved

    void Clear() override;
    void Load(); // ERecNotFoundError
    bool Save(const QString &user) override;
    bool Delete(const QString &user) override; // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError

    QString FirstName() const { return m_firstName; }
    QString LastName() const { return m_lastName; }
    QString EmpCode() const { return m_empCode; }
    TDate StartDate() const { return m_startDate; }
    TDate EndDate() const { return m_endDate; }
    bool ActiveFlag() const { return m_activeFlag; }
    int DeptID() const { return m_deptID; }
    bool EligibleFlag() const { return m_eligibleFlag; }
    QString Position() const { return m_position; }
    QString Comments() const { return m_comments; }
    bool IsManager() const { return m_isManager; }
    float CarriedHours = 0; // filled by the accrual engine

    // The accrual engine for this employee: hours carried into and earned in the benefit year of AsOf
    // (CarriedHours holds the carried part), hours taken in a range, and the year basis and benefit year
    // of a reason. Database errors (db::EngineError) pass to the caller.
    float CalcAccrual(int ReasonID, bool ForReport, TDate AsOf)
    {
        return ::CalcAccrual(AsAccrualEmployee(), ReasonID, ForReport, AsOf, CarriedHours);
    }
    float GetHoursTaken(int ReasonID, TDate fromDate, TDate toDate)
    {
        return ::GetHoursTaken(ReasonID, fromDate, toDate);
    }
    TYearBasis GetPolicyYearBasis(int ReasonID) { return ::GetPolicyYearBasis(AsAccrualEmployee(), ReasonID); }
    TBenefitYear BenefitYear(int ReasonID, TDate AsOf) { return ::BenefitYear(AsAccrualEmployee(), ReasonID, AsOf); }
    AccrualEmployee AsAccrualEmployee() const { return AccrualEmployee{EmpID, m_startDate, m_endDate, m_eligibleFlag}; }

    void SetFirstName(const QString &value) { Change(m_firstName, value); }
    void SetLastName(const QString &value) { Change(m_lastName, value); }
    void SetEmpCode(const QString &value) { Change(m_empCode, value); }
    void SetStartDate(TDate value) { Change(m_startDate, value); }
    void SetEndDate(TDate value) { Change(m_endDate, value); }
    void SetActiveFlag(bool value) { Change(m_activeFlag, value); }
    void SetDeptID(int value) { Change(m_deptID, value); }
    void SetIsManager(bool value);
    void SetPosition(const QString &value) { Change(m_position, value); }
    void SetEligibleFlag(bool value) { Change(m_eligibleFlag, value); }
    void SetComments(const QString &value) { Change(m_comments, value); }

    bool GetModified() const { return m_modified; }
    void SetModified(bool value);

    // Whether the department's ManagerID is this employee; remembered in IsManager without touching the
    // modified flag.
    bool CheckIsManager();
    QString GetSortName() const;
    QString GetDeptName() const;
    int FindByEmpCode();
    int FindByName();
    bool IsEmployedOn(TDate date) const;

    // What a save changes in the object, so that the owner of a transaction that was rolled back can put
    // the object back: a new employee gets its id 0 again and the next save writes again.
    struct SavedState {
        int EmpID = 0;
        bool Modified = false;
        QString Holder;
        QVariantMap StoredRow;
    };
    SavedState State() const { return {EmpID, m_modified, m_holder, StoredRow()}; }
    void SetState(const SavedState &state)
    {
        SetStoredRow(state.StoredRow);
        EmpID = state.EmpID;
        m_modified = state.Modified;
        m_holder = state.Holder;
        // A new employee whose row was rolled back is new again, not one whose row vanished.
        if (EmpID == 0)
            m_stored = false;
    }

protected:
    QVariantList KeyValues() const override { return {EmpID}; }
    void ClearKey() override { EmpID = 0; }
    QString KeyWording() const override;
    QString DisplayName() const override;
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Emps"); }
    void AssignNewID(int id) override { EmpID = id; }
    bool DeleteDependents(const QString &user) override;
    bool RestoreDependents(const QString &user) override;
    QString MissingRecordText() const override;

private:
    bool SyncDepartment(const QString &user, PendingMessage &message);
    QString Tag() const { return QStringLiteral("E%1").arg(EmpID); }

    QString m_firstName;
    QString m_lastName;
    QString m_empCode;
    TDate m_startDate = 0;
    TDate m_endDate = 0;
    bool m_activeFlag = true;
    int m_deptID = 0;
    bool m_eligibleFlag = true;
    QString m_position;
    QString m_comments;
    bool m_isManager = false;
    bool m_isManagerKnown = false;
};

// The first and last day of the employee's own leave entries; both 0 when there are none.
void EmployeeEntryRange(int empID, TDate &earliest, TDate &latest);
// Removes the employee's own leave entries before `date` (before true) or after it, from table Daysaway
// and from the deleted-records store, so that they cannot be restored either. Runs inside the caller's
// transaction; a db::EngineError passes to the caller.
void DeleteEntriesOutside(int empID, TDate date, bool before);



// The employee fillers' lines: name order (last name, then first name, letter case ignored); every entry
// carries its EmpID. The windows put them into boxes through the same names (widgets/RecordFillers.h).

// filter: 0 all, 1 without an end date, 2 with one. With asOfDate > 0 the filter is not used: the list holds
// those hired by that day whose end date is no more than six days before it. withNew puts "<New Employee>"
// (id 0) first.
void FillEmployeeList(TIDStringList &target, int filter, bool withNew, TDate asOfDate, bool activeOnly);
// Employees employed at some time in the range; deptID -1 for every department.
void FillEmployeesInRange(TIDStringList &target, int deptID, TDate rangeStart, TDate rangeEnd);
void FillDeptEmployees(TIDStringList &target, int filter, int deptID);
// The employee list window's grid rows, by EmpDisplayMode and the signed-in user's rights: name, code,
// start, end, eligible, department, EmpID.
TGridRows EmployeeGridRows();
// The user-deleted employees in the store, "Last, First" in name order.
TIDStringList DeletedEmployeeRows();
