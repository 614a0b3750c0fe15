#pragma once

#include <QFontMetrics>
#include <QString>
#include <memory>
#include <vector>

#include "core/records/RecordRows.h"
#include "core/records/TSQLRec.h"


class EDupFieldNameError : public ERecError {
public:
    using ERecError::ERecError;
};

// One custom employee data item (a row of Field). A user's delete takes every employee's value of it
// into the store under the tag "F" and its id; the restore brings back those of employees still present.
class TUserFieldRecClass : public TKeyedRecClass {
public:
    TUserFieldRecClass();

    void Clear() override;
    bool Delete(const QString &user) override;  // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError
    void Load();                                // ERecNotFoundError; nothing for FieldID 0

    int FieldID = 0;
    QString FieldDesc() const { return m_fieldDesc; }
    bool ActiveFlag() const { return m_activeFlag; }
    void SetFieldDesc(const QString &value) { Change(m_fieldDesc, value); }
    void SetActiveFlag(bool value) { Change(m_activeFlag, value); }
    bool GetModified() const { return Modified(); }

protected:
    QVariantList KeyValues() const override { return {FieldID}; }
    void ClearKey() override { FieldID = 0; }
    QString KeyWording() const override { return QStringLiteral("Field ID %1").arg(FieldID); }
    QString DisplayName() const override { return m_fieldDesc; }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Fields"); }
    void AssignNewID(int id) override { FieldID = id; }
    void RaiseDuplicate(const db::EngineError &error) override;
    QString MissingRecordText() const override;
    bool DeleteDependents(const QString &user) override;
    bool RestoreDependents(const QString &user) override;

private:
    QString m_fieldDesc;
    bool m_activeFlag = true;
};

// One employee's value of one data item (a row of EmpField).
class TEmpFieldRecClass : public TKeyedRecClass {
public:
    TEmpFieldRecClass();

    void Clear() override;
    bool Save(const QString &user) override;    // insert or update, no question
    bool Delete(const QString &user) override;  // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError
    void Load();                                // ERecNotFoundError

    int EmpID = 0;
    int FieldID = 0;
    QString FieldValue() const { return m_fieldValue; }
    void SetFieldValue(const QString &value) { Change(m_fieldValue, value); }

protected:
    QVariantList KeyValues() const override { return {EmpID, FieldID}; }
    void ClearKey() override { FieldID = 0; }
    QString KeyWording() const override { return QStringLiteral("EmpID %1 and FieldID %2").arg(EmpID).arg(FieldID); }
    QString DisplayName() const override { return m_fieldValue; }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    bool LocksOnFirstChange() const override { return false; }

private:
    QString m_fieldValue;
};

// The active data items in FieldID order, loaded, and the widest description in pixels.
class TUserFieldListClass {
public:
    explicit TUserFieldListClass(const QFontMetrics &canvas);
    int Count() const { return int(m_items.size()); }
    TUserFieldRecClass *Items(int index) const { return m_items.at(index).get(); }
    int MaxTextWidth() const { return m_maxTextWidth; }

private:
    std::vector<std::unique_ptr<TUserFieldRecClass>> m_items;
    int m_maxTextWidth = 0;
};

// The data item list grid's rows in name order, inactive items too: name, active, FieldID; DeletedExist
// when deleted items are in the store.
TGridRows FieldGridRows();
TIDStringList DeletedFieldRows();
