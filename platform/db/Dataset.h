#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "platform/db/FieldDefs.h"

namespace db {

// Shared base of Table and Query: the current row and typed access to its fields by name
// (names match case-insensitively). Values are held as stored and converted on access, so what a
// reader gets back after SetField is what the file will hold (cut strings, NULL for empty).
class Dataset {
public:
    enum class DatasetState { Inactive, Browse, Edit, Insert };

    Dataset() = default;
    virtual ~Dataset() = default;
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    DatasetState State() const { return m_state; }
    bool IsActive() const { return m_state != DatasetState::Inactive; }

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // True when there is no current row (empty result or filter).
    bool IsEmpty() const { return !m_hasRow; }
    virtual int RecordCount() = 0;

    bool FindField(const QString &name) const;
    QStringList FieldNames() const;
    FieldDefs Fields() const { return m_fields; }

    QVariant Value(const QString &name) const; // typed: QString, int, bool, double, QDate, QDateTime; null when NULL
    bool IsNull(const QString &name) const;
    QString AsString(const QString &name) const;
    int AsInteger(const QString &name) const;
    double AsFloat(const QString &name) const;
    bool AsBoolean(const QString &name) const;
    QDate AsDate(const QString &name) const;
    QDateTime AsDateTime(const QString &name) const;

    // Sets a field of the row being edited or appended; throws EngineError(Misuse) otherwise.
    void SetField(const QString &name, const QVariant &value);

protected:
    int FieldIndex(const QString &name) const; // throws EngineError(NoSuchField)
    void SetFieldLayout(const FieldDefs &fields);
    void ClearRow();

    FieldDefs m_fields;
    QHash<QString, int> m_fieldIndex; // lower-case and declared name -> position
    QList<QVariant> m_values;         // stored form
    QSet<int> m_changed;              // fields set since Edit/Append
    DatasetState m_state = DatasetState::Inactive;
    bool m_hasRow = false;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace db
