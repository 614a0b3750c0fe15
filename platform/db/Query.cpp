/*
 * Runs SQL text through SQLite with parameters bound by name, and lets the caller browse the
 * result from memory. Open prepares the text when needed, binds and steps each statement in turn,
 * keeps the rows of the last one and works out the field layout from them. After that First, Next,
 * Prior and Last move only within m_rows and do not touch the database. ExecSQL keeps no rows and
 * also accepts text that was not prepared. Changing the text drops both the result and the
 * prepared statements, while parameter values stay and are read at the next run.
 */
#include "platform/db/Query.h"

#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

namespace db {

namespace {

// One leading marker is dropped and the rest lower-cased, so ":Id", "@ID", "$id" and "id" all give
// the key "id". SetParam and KeysOf both go through here, which is what makes their keys meet in
// m_params.
QString ParamKey(QString name)
{
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('$')))
        name.remove(0, 1);
    return name.toLower();
}

} // namespace

Query::Query(Database &database) : m_database(database)
{
}

Query::~Query()
{
    Finalize();
}

void Query::SetSQL(const QStringList &lines)
{
    // The open result and the statements belong to the old text, so both go before the lines
    // change. m_params is left alone.
    Close();
    UnPrepare();
    m_lines = lines;
}

void Query::AddLine(const QString &text)
{
    Close();
    UnPrepare();
    m_lines << text;
}

void Query::SetParam(const QString &name, const QVariant &value)
{
    // A writer sets the same few names row after row: each name's key is worked out once per thread.
    thread_local QHash<QString, QString> keys;
    auto known = keys.constFind(name);
    if (known == keys.cend()) {
        // Caps the memory the cache can take when names keep varying; after a clear, keys are
        // simply worked out again.
        if (keys.size() >= 1024)
            keys.clear();
        known = keys.insert(name, ParamKey(name));
    }
    // Only stored here: BindAll reads the value at the next Open or ExecSQL, so a result already
    // open does not change.
    m_params.insert(*known, value);
}

QStringList Query::ParamNames()
{
    if (!IsPrepared())
        Prepare();
    QStringList names;
    QSet<QString> seen;
    for (sqlite3_stmt *stmt : std::as_const(m_prepared->Statements)) {
        const int count = sqlite3_bind_parameter_count(stmt);
        for (int i = 1; i <= count; ++i) {
            const char *raw = sqlite3_bind_parameter_name(stmt, i);
            // SQLite gives no name for a plain "?" parameter.
            if (!raw)
                continue;
            QString name = QString::fromUtf8(raw);
            name.remove(0, 1);
            // SQLite treats :Id and :ID as two parameters, but one value serves both here, so only
            // the first spelling, "Id", is listed.
            if (!seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                names << name;
            }
        }
    }
    return names;
}

bool Query::IsPrepared() const
{
    return m_prepared && !m_prepared->Statements.isEmpty();
}

void Query::Finalize()
{
    // The statements belong to the session's cache (or die with the last query holding them).
    m_prepared.reset();
}

void Query::Prepare()
{
    Finalize();
    if (!m_database.IsConnected())
        m_database.Connect();
    std::shared_ptr<PreparedSql> prepared = m_database.GetSession().PrepareCached(Text());
    // Checked before m_prepared is set, so text without a statement leaves the query unprepared.
    if (prepared->Statements.isEmpty())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The query has no SQL text."));
    m_prepared = std::move(prepared);
}

void Query::UnPrepare()
{
    Finalize();
}

namespace {

// The key of parameter i sits at position i - 1. A null string marks a parameter without a name,
// which BindAll then leaves unbound.
QStringList KeysOf(sqlite3_stmt *stmt)
{
    QStringList keys;
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        const char *raw = sqlite3_bind_parameter_name(stmt, i);
        keys << (raw ? ParamKey(QString::fromUtf8(raw)) : QString());
    }
    return keys;
}

} // namespace

void Query::BindAll(sqlite3_stmt *stmt, const QStringList &keys)
{
    sqlite3 *handle = m_database.GetSession().Handle();
    // SQLite refuses to bind to a statement that is still being stepped, so the reset comes first.
    // Clearing then matters because bindings survive a reset: a value from an earlier run,
    // possibly by another query sharing the statement, would otherwise remain.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < keys.size(); ++i)
        if (!keys[i].isNull())
            BindValue(handle, stmt, i + 1, m_params.value(keys[i]));
}

void Query::TakeLayout(sqlite3_stmt *stmt, const QList<QVariantList> &rows)
{
    const int columns = sqlite3_column_count(stmt);
    QByteArray key;
    for (int c = 0; c < columns; ++c) {
        key += sqlite3_column_name(stmt, c);
        key += '\0';
        const char *decl = sqlite3_column_decltype(stmt, c);
        // SQLite reports no declared type for an expression; the \x01 byte keeps that apart from
        // an empty type. Columns "id INTEGER" and "count(*)" give id, INTEGER, count(*), \x01,
        // each ended by a zero byte.
        key += decl ? decl : "\x01";
        key += '\0';
    }
    if (key != m_layoutKey || m_declaredFields.size() != columns) {
        m_declaredFields.clear();
        m_expressionColumn.clear();
        for (int c = 0; c < columns; ++c) {
            FieldDef field;
            field.Name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            const char *decl = sqlite3_column_decltype(stmt, c);
            const bool known = decl && ParseDeclaredType(QString::fromUtf8(decl), field.Type, field.Size);
            m_declaredFields << field;
            // Also true for a real column whose declared type ParseDeclaredType does not
            // recognise, so its type comes from the values too.
            m_expressionColumn << !known;
        }
        m_layoutKey = key;
    }
    // Works on a copy, since types taken from values hold for this run only and must not enter the
    // kept layout.
    FieldDefs fields = m_declaredFields;
    for (int c = 0; c < columns; ++c) {
        if (!m_expressionColumn[c])
            continue;
        // An expression column: take the kind of its first non-empty value.
        FieldDef &field = fields[c];
        field.Type = FieldType::Memo;
        field.Size = 0;
        for (const QVariantList &row : rows) {
            const QVariant &value = row[c];
            if (value.isNull())
                continue;
            if (value.typeId() == QMetaType::LongLong)
                field.Type = FieldType::Integer;
            else if (value.typeId() == QMetaType::Double)
                field.Type = FieldType::Float;
            // Only the first non-null value decides: NULL, 7, 2.5 gives Integer. With no rows, or
            // nothing but nulls, the column stays Memo.
            break;
        }
    }
    bool same = fields.size() == m_fields.size();
    // Differing sizes make same false beforehand, so m_fields is not read past its end.
    for (int c = 0; same && c < columns; ++c)
        same = fields[c].Name == m_fields[c].Name && fields[c].Type == m_fields[c].Type &&
               fields[c].Size == m_fields[c].Size && fields[c].Required == m_fields[c].Required;
    if (!same)
        SetFieldLayout(fields);
}

void Query::Open()
{
    Close();
    if (!IsPrepared())
        Prepare();
    // Held for the run: a query of the same text elsewhere cannot free the statements meanwhile.
    const std::shared_ptr<PreparedSql> prepared = m_prepared;
    sqlite3 *handle = m_database.GetSession().Handle();
    // Statements before the last are run for their effect; the last one yields the rows.
    for (int s = 0; s < prepared->Statements.size(); ++s) {
        sqlite3_stmt *stmt = prepared->Statements[s];
        BindAll(stmt, prepared->ParamKeys[s]);
        const bool last = s == prepared->Statements.size() - 1;
        QList<QVariantList> rows;
        int rc;
        const int columns = sqlite3_column_count(stmt);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!last)
                continue;
            QVariantList row;
            row.reserve(columns);
            for (int c = 0; c < columns; ++c)
                row << ColumnValue(stmt, c);
            rows << row;
        }
        if (rc != SQLITE_DONE) {
            // Read before the reset, which may replace the message.
            try {
                ThrowSqlite(handle, rc);
            } catch (...) {
                sqlite3_reset(stmt);
                throw;
            }
        }
        if (last) {
            // Needs the rows for the expression columns, and comes before First so that the row
            // shown matches the fields.
            TakeLayout(stmt, rows);
            m_rows = rows;
        }
        sqlite3_reset(stmt); // a finished statement must not keep the files' read locks
    }
    // Reached only when every statement has finished; an error on the way leaves the Inactive
    // state that Close set.
    m_state = DatasetState::Browse;
    First();
}

void Query::Close()
{
    // The prepared statements and m_fields are kept, so opening again can reuse the statements and
    // TakeLayout can compare the layouts.
    m_rows.clear();
    m_current = -1;
    m_hasRow = false;
    m_eof = m_bof = true;
    m_state = DatasetState::Inactive;
    if (!m_fields.isEmpty())
        ClearRow();
}

void Query::ExecSQL()
{
    Close();
    sqlite3 *handle = nullptr;
    if (!m_database.IsConnected())
        m_database.Connect();
    handle = m_database.GetSession().Handle();
    // This counter runs for the whole connection and includes changes made by triggers, so the
    // difference covers all the statements: 10 before and 15 after gives 5 rows affected.
    const sqlite3_int64 before = sqlite3_total_changes64(handle);
    if (IsPrepared()) {
        const std::shared_ptr<PreparedSql> prepared = m_prepared;
        for (int s = 0; s < prepared->Statements.size(); ++s) {
            sqlite3_stmt *stmt = prepared->Statements[s];
            BindAll(stmt, prepared->ParamKeys[s]);
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE)
                ThrowSqlite(handle, rc);
        }
    } else {
        // Unprepared text runs statement by statement, so a later one may use what an earlier made.
        const QByteArray text = Text().toUtf8();
        const char *tail = text.constData();
        const char *end = text.constData() + text.size();
        while (tail < end) {
            sqlite3_stmt *stmt = nullptr;
            const char *next = nullptr;
            int rc = sqlite3_prepare_v2(handle, tail, int(end - tail), &stmt, &next);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                ThrowSqlite(handle, rc);
            }
            // A stretch holding only blanks or a comment compiles to no statement without being an
            // error.
            if (stmt) {
                BindAll(stmt, KeysOf(stmt));
                while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                }
                if (rc != SQLITE_DONE) {
                    sqlite3_reset(stmt);
                    // The message must be read before the statement is gone.
                    try {
                        ThrowSqlite(handle, rc);
                    } catch (...) {
                        sqlite3_finalize(stmt);
                        throw;
                    }
                }
                sqlite3_finalize(stmt);
            }
            // Ends the loop when SQLite consumed nothing, which would otherwise repeat forever.
            if (!next || next == tail)
                break;
            tail = next;
        }
    }
    m_rowsAffected = int(sqlite3_total_changes64(handle) - before);
}

void Query::ShowRow(int index)
{
    m_current = index;
    // An index outside the rows, such as the -1 that First and Last pass for an empty result,
    // means no current row.
    m_hasRow = index >= 0 && index < m_rows.size();
    if (m_hasRow)
        m_values = m_rows[index];
    else
        ClearRow();
}

void Query::First()
{
    ShowRow(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Query::Next()
{
    if (m_current + 1 < m_rows.size()) {
        ShowRow(m_current + 1);
        m_bof = false;
        m_eof = false;
    } else {
        // The last row stays current; only the flag changes. With two rows, the first Next shows
        // row 1 and the second sets m_eof, so a loop that tests for the end after each Next visits
        // both.
        m_eof = true;
    }
}

void Query::Prior()
{
    if (m_current > 0) {
        ShowRow(m_current - 1);
        m_bof = false;
        m_eof = false;
    } else {
        // Likewise stays on the first row, so m_bof tells of an attempt to move before it.
        m_bof = true;
    }
}

void Query::Last()
{
    ShowRow(m_rows.size() - 1);
    // Set at once, without a further Next, just as First sets m_bof on arrival.
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

int Query::RecordCount()
{
    return m_rows.size();
}

} // namespace db
