/*
 * Maps field names to positions in the current row and converts stored values to the type a caller
 * asks for. SetFieldLayout has to run first: it fills the name index and, through ClearRow, sizes
 * the row to the fields. After that, reads go through FieldIndex and FromStorage, while SetField
 * goes the other way through ToStorage and notes the position in m_changed. An unknown name throws
 * from FieldIndex; a NULL reads as a null, empty or zero result.
 */
#include "platform/db/Dataset.h"

#include "platform/db/EngineError.h"

namespace db {

bool Dataset::FindField(const QString &name) const
{
    // The folded key is enough here, since SetFieldLayout enters each column name under it.
    return m_fieldIndex.contains(name.toLower());
}

QStringList Dataset::FieldNames() const
{
    QStringList names;
    for (const FieldDef &field : m_fields)
        names << field.Name;
    return names;
}

int Dataset::FieldIndex(const QString &name) const
{
    // Callers mostly spell a column as it was declared: that finds it without folding the name.
    const auto exact = m_fieldIndex.constFind(name);
    if (exact != m_fieldIndex.constEnd())
        return exact.value();
    const auto it = m_fieldIndex.constFind(name.toLower());
    if (it == m_fieldIndex.constEnd())
        throw EngineError(ErrorCode::NoSuchField, QStringLiteral("Field '%1' not found.").arg(name));
    return it.value();
}

void Dataset::SetFieldLayout(const FieldDefs &fields)
{
    m_fields = fields;
    m_fieldIndex.clear();
    // The first of two same-named result columns wins, as a reader of the row expects. Each is kept
    // under its folded name and under its name as declared.
    for (int i = 0; i < fields.size(); ++i) {
        const QString folded = fields[i].Name.toLower();
        // With columns "Name" and "NAME" at 0 and 1 the second is skipped, so "NAME" misses the
        // exact lookup, folds to "name" and finds 0.
        if (m_fieldIndex.contains(folded))
            continue;
        m_fieldIndex.insert(folded, i);
        m_fieldIndex.insert(fields[i].Name, i);
    }
    // Has to follow the change of m_fields, from which ClearRow takes the row's length.
    ClearRow();
}

void Dataset::ClearRow()
{
    m_values = QList<QVariant>(m_fields.size());
    m_changed.clear();
}

QVariant Dataset::Value(const QString &name) const
{
    const int index = FieldIndex(name);
    // A position beyond the values held reads as NULL instead of failing.
    if (index >= m_values.size())
        return QVariant();
    return FromStorage(m_fields[index].Type, m_values[index]);
}

bool Dataset::IsNull(const QString &name) const
{
    const int index = FieldIndex(name);
    return index >= m_values.size() || m_values[index].isNull() || !m_values[index].isValid();
}

QString Dataset::AsString(const QString &name) const
{
    const QVariant value = Value(name);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return value.toString();
}

int Dataset::AsInteger(const QString &name) const
{
    return int(Value(name).toLongLong());
}

double Dataset::AsFloat(const QString &name) const
{
    return Value(name).toDouble();
}

bool Dataset::AsBoolean(const QString &name) const
{
    const QVariant value = Value(name);
    // Text needs its own rule because QVariant::toBool would take "N" for true; here " y " is true
    // and "N" is false.
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toUpper();
        return text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("Y") || text == QLatin1String("1");
    }
    return value.toBool();
}

QDate Dataset::AsDate(const QString &name) const
{
    const int index = FieldIndex(name);
    const QVariant stored = index < m_values.size() ? m_values[index] : QVariant();
    // Converts as a Date whatever the declared type, so a stored "2024-03-05 14:30:00" gives 5
    // March 2024.
    return FromStorage(FieldType::Date, stored).toDate();
}

QDateTime Dataset::AsDateTime(const QString &name) const
{
    const int index = FieldIndex(name);
    const QVariant stored = index < m_values.size() ? m_values[index] : QVariant();
    return FromStorage(FieldType::DateTime, stored).toDateTime();
}

void Dataset::SetField(const QString &name, const QVariant &value)
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        throw EngineError(ErrorCode::Misuse,
                          QStringLiteral("Field '%1' can only be set while a row is edited or appended.").arg(name));
    // Looked up before anything is written, so an unknown name leaves the row unchanged.
    const int index = FieldIndex(name);
    m_values[index] = ToStorage(m_fields[index], value);
    m_changed.insert(index);
}

} // namespace db
