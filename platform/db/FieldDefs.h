#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {

enum class FieldType { String, SmallInt, Integer, Boolean, Float, Date, DateTime, Memo };

struct FieldDef {
    QString Name;
    FieldType Type = FieldType::String;
    int Size = 0;          // characters, strings only
    bool Required = false; // NOT NULL
};

// An index: the primary index has an empty Name and Primary set (it is always unique).
struct IndexDef {
    QString Name;
    QStringList Fields;
    bool Primary = false, Unique = false, CaseInsensitive = false;
};

using FieldDefs = QList<FieldDef>;
using IndexDefs = QList<IndexDef>;

// Finders by name (case-insensitive); -1 when absent.
int IndexOfField(const FieldDefs &fields, const QString &name);
int IndexOfIndex(const IndexDefs &indexes, const QString &name);

// The declared column type kept in the file, e.g. "VARCHAR(30)", and its reading back.
QString DeclaredType(const FieldDef &field);
bool ParseDeclaredType(const QString &declared, FieldType &type, int &size);

// A value as stored in its column (empty strings and dates become NULL, strings are cut to the
// declared length, dates become ISO text) and a stored value read back as the field's type.
QVariant ToStorage(const FieldDef &field, const QVariant &value);
QVariant FromStorage(FieldType type, const QVariant &stored);
// A date in its stored form "yyyy-MM-dd", read from the text's UTF-8 bytes: false for any other text,
// which FromStorage then reads the long way. A day the calendar lacks gives an invalid date, as there.
bool ParseStoredDateBytes(const char *utf8, qsizetype size, QDate &date);
// The three numbers of the stored form's digits, unchecked against the calendar; false for any other text.
bool StoredDateDigits(const char *utf8, qsizetype size, int &year, int &month, int &day);

} // namespace db
