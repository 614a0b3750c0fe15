#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "core/records/RecordRows.h"
#include "core/records/TSQLRec.h"

class TDaysawayDataMod;

class EDupPolicyNameError : public ERecError {
public:
    using ERecError::ERecError;
};

// One rate band of a benefit policy (a row of BenefitDetail), keyed by the policy and the start it was
// loaded with, so that a changed start moves the row.
class TBenefitDetailRecClass : public TKeyedRecClass {
public:
    TBenefitDetailRecClass();

    void Clear() override;
    bool Delete(const QString &user) override;
    bool Restore(const QString &user) override;
    void Load(); // by (PolicyID, StartMonths); ERecNotFoundError
    // Removes the row without a copy in the store; ERecDeleteFailedError when it is missing.
    bool DeletePermanently();

    int PolicyID = 0;
    int StartMonths = 0;
    int LoadedStart() const { return m_loadedStart; } // -1: not saved
    void SetLoadedStart(int start) { m_loadedStart = start; }

    int EndMonths() const { return m_endMonths; }
    float EarnedHours() const { return m_earnedHours; }
    float CarryOverHours() const { return m_carryOverHours; }
    float MaximumHours() const { return m_maximumHours; }
    QString DisplayStartPeriod() const { return m_displayStartPeriod; }
    QString DisplayEndPeriod() const { return m_displayEndPeriod; }
    float DisplayEarnedHours() const { return m_displayEarnedHours; }
    QString DisplayEarnedPeriod() const { return m_displayEarnedPeriod; }
    void SetStartMonths(int value) { Change(StartMonths, value); }
    void SetEndMonths(int value) { Change(m_endMonths, value); }
    void SetEarnedHours(float value) { Change(m_earnedHours, value); }
    void SetCarryOverHours(float value) { Change(m_carryOverHours, value); }
    void SetMaximumHours(float value) { Change(m_maximumHours, value); }
    void SetDisplayStartPeriod(const QString &value) { Change(m_displayStartPeriod, value); }
    void SetDisplayEndPeriod(const QString &value) { Change(m_displayEndPeriod, value); }
    void SetDisplayEarnedHours(float value) { Change(m_displayEarnedHours, value); }
    void SetDisplayEarnedPeriod(const QString &value) { Change(m_displayEarnedPeriod, value); }

protected:
    QVariantList KeyValues() const override { return {PolicyID, m_loadedStart}; }
    bool HasKey() const override { return PolicyID != 0 && m_loadedStart >= 0; }
    void ClearKey() override
    {
        PolicyID = 0;
        StartMonths = -1;
        m_loadedStart = -1;
    }
    QString KeyWording() const override
    {
        return QStringLiteral("Policy ID %1 and Start Months %2").arg(PolicyID).arg(m_loadedStart);
    }
    QString DisplayName() const override;
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    bool LocksOnFirstChange() const override { return false; }

private:
    int m_loadedStart = -1;
    int m_endMonths = 0;
    float m_earnedHours = 0;
    float m_carryOverHours = 0;
    float m_maximumHours = 0;
    QString m_displayStartPeriod;
    QString m_displayEndPeriod;
    float m_displayEarnedHours = 0;
    QString m_displayEarnedPeriod;
};

// One benefit policy of a reason (a row of BenefitPolicy) with its owned list of rate bands. The save
// rewrites every band row in its transaction; bands are dropped from the list only, never from the table
// before the policy is saved.
class TBenefitRecClass : public TKeyedRecClass {
public:
    TBenefitRecClass();

    void Clear() override;
    bool Save(const QString &user) override;    // EDupPolicyNameError
    bool Delete(const QString &user) override;  // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError
    bool Lock(const QString &user) override;
    bool Unlock(const QString &user) override;

    void Load(); // ERecNotFoundError; nothing more for PolicyID 0
    bool LoadBands();
    bool SaveBands();
    bool DeleteBands(const QString &user);
    bool RestoreBands(const QString &user);

    int PolicyID = 0;
    int ReasonID() const { return m_reasonID; }
    bool DefaultPolicy() const { return m_defaultPolicy; }
    int PolicyCount() const { return m_policyCount; }
    QString PolicyName() const { return m_policyName; }
    QString AccrualCode() const { return m_accrualCode; }
    QString ValidateCode() const { return m_validateCode; }
    QString RateIncrease() const { return m_rateIncrease; }
    void SetReasonID(int value) { Change(m_reasonID, value); }
    void SetDefaultPolicy(bool value) { Change(m_defaultPolicy, value); }
    void SetPolicyName(const QString &value) { Change(m_policyName, value); }
    void SetAccrualCode(const QString &value) { Change(m_accrualCode, value); }
    void SetValidateCode(const QString &value) { Change(m_validateCode, value); }
    void SetRateIncrease(const QString &value) { Change(m_rateIncrease, value); }

    QString GetReasonName() const;
    void CountReasonPolicies();

    int BandCount() const { return int(m_bands.size()); }
    TBenefitDetailRecClass *Bands(int index) const { return m_bands.at(index).get(); }
    bool AddBand(std::unique_ptr<TBenefitDetailRecClass> band);
    void ClearBands() { m_bands.clear(); }
    bool BandsModified() const;
    // Drops the band from the list only; the next save rewrites the policy's band rows.
    bool RemoveBand(int index);
    // The last band with StartMonths <= months < EndMonths; nullptr when none covers.
    TBenefitDetailRecClass *FindBand(int months) const;

protected:
    QVariantList KeyValues() const override { return {PolicyID}; }
    void ClearKey() override { PolicyID = 0; }
    QString KeyWording() const override { return QStringLiteral("Policy ID %1").arg(PolicyID); }
    QString DisplayName() const override;
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Benefit"); }
    void AssignNewID(int id) override { PolicyID = id; }
    bool LocksOnFirstChange() const override { return false; }

private:
    bool DeleteAssignments(PendingMessage &message);
    bool RestoreAssignments(const QString &user);

    int m_reasonID = 0;
    bool m_defaultPolicy = false;
    int m_policyCount = 0;
    QString m_policyName;
    QString m_accrualCode;
    QString m_validateCode;
    QString m_rateIncrease;
    std::vector<std::unique_ptr<TBenefitDetailRecClass>> m_bands;
};

// What a policy's save does to its reason inside the save's transaction: the reason earns through
// policies from then on (a save of the reason with its flag set, which gives its employees their
// assignments and accrual starts). The reasons stand on the policies, so the reason unit installs it; an
// ERecError of it does not stop the policy's save.
using TPolicyReasonMarker = void (*)(TDaysawayDataMod *dataMod, int reasonID, const QString &user);
void SetPolicyReasonMarker(TPolicyReasonMarker marker);

// The reason's default policy: the last policy (in PolicyID order) whose DefaultPolicy column is set;
// 0 and "<New Policy>" when there is none.
int GetDefaultPolicyID(int reasonID);
QString GetDefaultPolicyName(int reasonID);

// The policy list grid's rows in reason and policy name order: reason, policy, default, accrual,
// frequency, rate increase, PolicyID; DeletedExist when user-deleted policies are in the store.
TGridRows PolicyGridRows();
// The reason's policies, "<New Policy>" (id 0) first with withNew.
TIDStringList PolicyComboRows(int reasonID, bool withNew);
void FillPolicyCombo(QStringList &list, QList<int> &ids, int reasonID);
// Every policy as "<reason> - <policy>", in that order.
TIDStringList PolicyListRows();
// The user-deleted policies whose reason still exists, as "<reason> - <policy>".
TIDStringList DeletedPolicyRows();
