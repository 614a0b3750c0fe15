/*
 * Runs statements out of the session's cache and hands back their rows. CachedStatement and Cursor
 * follow the same course: take the prepared statement, reset it and clear its bindings, bind, step
 * row by row, and reset again at the end. The cached statement is shared by its text, so a second
 * reader of the same text would rewind the first. Cursor adds typed reads of the current row,
 * which hold only until the next step.
 */
#include "platform/db/Cursor.h"

#include <sqlite3.h>

#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

namespace db {

// The count is the engine's running total of rows changed on this connection, so writes made by
// another program do not show in it. Without an open connection the stamp is null and 0.
WriteStamp CurrentWriteStamp(const Session &session)
{
    sqlite3 *handle = session.Handle();
    return WriteStamp{handle, handle ? static_cast<long long>(sqlite3_total_changes64(handle)) : 0};
}

CachedStatement::CachedStatement(Session &session, const QString &sql) : m_handle(session.Handle())
{
    m_prepared = session.PrepareCached(sql);
    m_stmt = m_prepared->Statements.value(0);
    if (!m_stmt)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The statement has no SQL text."));
    // Both calls are needed, in this order: the engine refuses to bind to a statement still under
    // way, and a reset alone keeps the last reader's values.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

CachedStatement::~CachedStatement()
{
    sqlite3_reset(m_stmt);
}

void CachedStatement::Bind(const QString &name, const QVariant &value)
{
    // The engine numbers parameters from 1 and answers 0 for a name the text lacks, which is then
    // passed over.
    const int position = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (position > 0)
        BindValue(m_handle, m_stmt, position, value);
}

void CachedStatement::Bind(int position, const QVariant &value)
{
    BindValue(m_handle, m_stmt, position, value);
}

bool CachedStatement::Step()
{
    return StepRow(m_handle, m_stmt);
}

QVariant CachedStatement::Column(int column) const
{
    return ColumnValue(m_stmt, column);
}

Cursor::Cursor(Session &session, const QString &sql) : m_handle(session.Handle())
{
    m_prepared = session.PrepareCached(sql);
    m_stmt = m_prepared->Statements.value(0);
    if (!m_stmt)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The query has no SQL text."));
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Cursor::Bind(const QString &name, const QVariant &value)
{
    const int position = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (position > 0)
        BindValue(m_handle, m_stmt, position, value);
}

Cursor::~Cursor()
{
    // The statement stays in the session's cache for the next reader.
    sqlite3_reset(m_stmt);
}

bool Cursor::Next()
{
    return StepRow(m_handle, m_stmt);
}

// Ask for the kind before reading the value in another form: after a conversion the engine no
// longer defines what the column's type reads as.
Cursor::Kind Cursor::KindOf(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER: return Kind::Integer;
    case SQLITE_FLOAT: return Kind::Float;
    case SQLITE_TEXT: return Kind::Text;
    case SQLITE_BLOB: return Kind::Blob;
    default: break;
    }
    return Kind::Null;
}

bool Cursor::IsNumber(int column) const
{
    const Kind kind = KindOf(column);
    return kind == Kind::Integer || kind == Kind::Float;
}

double Cursor::AsDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

long long Cursor::AsInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

const char *Cursor::TextData(int column, int &size) const
{
    // The text is asked for before the size, because that call may convert the value and the size
    // must be that of the converted bytes. A NULL gives a null pointer and size 0.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    size = sqlite3_column_bytes(m_stmt, column);
    return text;
}

FieldDefs Cursor::Fields() const
{
    FieldDefs fields;
    const int columns = sqlite3_column_count(m_stmt);
    for (int c = 0; c < columns; ++c) {
        FieldDef field;
        field.Name = QString::fromUtf8(sqlite3_column_name(m_stmt, c));
        const char *declared = sqlite3_column_decltype(m_stmt, c);
        // Type and size are both set again here, whatever the failed parse left in them.
        if (!declared || !ParseDeclaredType(QString::fromUtf8(declared), field.Type, field.Size)) {
            field.Type = FieldType::Memo;
            field.Size = 0;
        }
        fields << field;
    }
    return fields;
}

QVariant Cursor::Value(int column, FieldType type) const
{
    // The usual stored forms are read straight from the engine's value; any other goes the general way.
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_NULL:
        return QVariant();
    // A whole number in a Float column comes back as a double, 3 as 3.0, so the field's type does
    // not change from row to row. Other pairings leave the switch for FromStorage.
    case SQLITE_INTEGER:
        if (type == FieldType::Integer || type == FieldType::SmallInt)
            return QVariant(int(sqlite3_column_int64(m_stmt, column)));
        if (type == FieldType::Float)
            return QVariant(double(sqlite3_column_int64(m_stmt, column)));
        break;
    case SQLITE_FLOAT:
        if (type == FieldType::Float)
            return QVariant(sqlite3_column_double(m_stmt, column));
        break;
    case SQLITE_TEXT: {
        int size = 0;
        const char *text = TextData(column, size);
        if (type == FieldType::String || type == FieldType::Memo)
            return QVariant(QString::fromUtf8(text, size));
        QDate date;
        // Text that parses but is no valid date reads as null; text that does not parse goes on to
        // FromStorage.
        if (type == FieldType::Date && ParseStoredDateBytes(text, size, date))
            return date.isValid() ? QVariant(date) : QVariant();
        break;
    }
    default:
        break;
    }
    return FromStorage(type, ColumnValue(m_stmt, column));
}

// Copies the bytes, so the result outlives the next step, unlike the pointer from TextData.
QByteArray Cursor::AsText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QByteArray(text, sqlite3_column_bytes(m_stmt, column));
}

} // namespace db
