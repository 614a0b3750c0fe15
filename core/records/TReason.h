#pragma once

#include <QColor>
#include "platform/text/TextCut.h"
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "core/records/RecordRows.h"
#include "core/records/TDaysaway.h"
#include "core/records/TSQLRec.h"

class TAccrualListClass;

namespace db {
class Query;
}

// The duplicate exceptions of a reason's save.
class EDupReasonDescError : public ERecError {
public:
    using ERecError::ERecError;
};
class EDupReasonCodeError : public ERecError {
public:
    using ERecError::ERecError;
};

// One leave reason (a row of Reason). Turning PolicyFlag on or off sets its policies, assignments and
// accrual starts up or aside in the same transaction as the save; a user's delete takes them and the
// reason's leave entries into the store.
class TReasonRecClass : public TKeyedRecClass {
public:
    TReasonRecClass();

    void Clear() override;
    bool Save(const QString &user) override;   // EDupReasonDescError, EDupReasonCodeError
    bool Delete(const QString &user) override; // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError

    void Load();       // ERecNotFoundError; nothing happens for ReasonID 0
    void LoadByName(); // by Reason, ignoring letter case; ERecNotFoundError

    int ReasonID = 0;
    QString Reason() const { return m_reason; }
    QString ReasonCode() const { return m_reasonCode; }
    bool ActiveFlag() const { return m_activeFlag; }
    bool PaidFlag() const { return m_paidFlag; }
    bool OvertimeFlag() const { return m_overtimeFlag; }
    bool PolicyFlag() const { return m_policyFlag; }
    qint32 DisplayColor() const { return m_displayColor; }
    void SetReason(const QString &value) { Change(m_reason, value); }
    void SetReasonCode(const QString &value) { Change(m_reasonCode, CutToWidth(value, 1)); }
    void SetActiveFlag(bool value) { Change(m_activeFlag, value); }
    void SetPolicyFlag(bool value) { Change(m_policyFlag, value); }
    void SetDisplayColor(qint32 value) { Change(m_displayColor, value); }
    bool GetModified() const { return Modified(); }

    // Sets the policy machinery up (flag on) or aside (flag off, tag "X" and the id). Called by Save.
    bool ApplyPolicyFlag(const QString &user);

    // The default text colour a new reason is drawn in: the system's window-text colour, whatever the
    // theme makes of it. Black is 0, a colour of its own; a reason stored as 0 stays black.
    static constexpr qint32 DefaultDisplayColor = clWindowText;

protected:
    QVariantList KeyValues() const override { return {ReasonID}; }
    void ClearKey() override { ReasonID = 0; }
    QString KeyWording() const override { return QStringLiteral("ReasonID %1").arg(ReasonID); }
    QString DisplayName() const override { return m_reason; }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Reason"); }
    void AssignNewID(int id) override { ReasonID = id; }
    void RaiseDuplicate(const db::EngineError &error) override;
    bool DeleteDependents(const QString &user) override;
    bool RestoreDependents(const QString &user) override;

private:
    bool SetPolicyMachineryUp(const QString &user);
    bool SetPolicyMachineryAside(const QString &user);

    QString m_reason;
    QString m_reasonCode;
    bool m_activeFlag = true;
    bool m_paidFlag = false;
    bool m_overtimeFlag = false;
    bool m_policyFlag = false;
    qint32 m_displayColor = DefaultDisplayColor;
};

// Every reason, loaded, in name order.
class TReasonListClass {
public:
    TReasonListClass() = default;
    TReasonRecClass *Items(int index) const { return m_items.at(index).get(); }
    int Count() const { return int(m_items.size()); }
    void ClearItems() { m_items.clear(); }
    bool LoadAll();

private:
    std::vector<std::unique_ptr<TReasonRecClass>> m_items;
};

// The reasons, in name order, that have no accrual start in the list yet.
TIDStringList NewAccrualReasonRows(const TAccrualListClass &list);

// The reasons in name order: "<New Daysaway Reason>" (id 0) first with withNew; with activeOnly the
// inactive ones except keepReasonID left out.
TIDStringList ReasonComboRows(bool withNew, bool activeOnly, int keepReasonID);
// The reasons in name order; with policyOnly those with a benefit policy.
TIDStringList ReasonListRows(bool policyOnly);
// The reason list grid's rows: name, active, policy, display colour, ReasonID; DeletedExist when deleted
// reasons are in the store.
TGridRows ReasonGridRows();
TIDStringList DeletedReasonRows();
