#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// Internal helpers of the engine layer: one prepared statement with bound values, and the mapping
// of SQLite results onto engine errors.

QString QuoteIdentifier(const QString &name);

// Sets up the engine for this program once, before its first connection: each connection (and its
// statements) is used by one thread at a time, so the engine's own locks around every call are left
// out, and so is its count of memory in use. Every opening of a connection calls it first.
void ConfigureEngine();

// Gives the connection the SQL function FoldCase(text): the text's key for comparisons that ignore
// letter case (see platform/text/TextFold.h). It lives in the connection only, never in the schema, so
// the data file stays a plain SQLite file that any SQLite shell opens and checks.
void AddFoldCaseFunction(sqlite3 *handle);

// The message of a duplicate key, naming the index as callers look for it ("Primary" for the key).
QString DuplicateKeyText(const QString &indexName, const QString &table);

// Throws the EngineError for a failed SQLite call on the connection.
[[noreturn]] void ThrowSqlite(sqlite3 *handle, int rc, const QString &context = QString());
int MapSqliteCode(int rc);

class Statement {
public:
    Statement(sqlite3 *handle, const QString &sql); // throws on a bad statement
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &Bind(int position, const QVariant &value); // 1-based
    Statement &Bind(const QString &name, const QVariant &value); // ":Name"; ignored when absent
    // The same without a variant, for statements run row after row; a null date binds no value.
    Statement &BindInteger(int position, qint64 value);
    Statement &BindReal(int position, double value);
    Statement &BindDate(int position, const QDate &date);
    bool Step(); // true while a row is ready
    void Reset(); // ready to run again, with no values bound
    void Run() { while (Step()) {} }
    int ColumnCount() const;
    QString ColumnName(int column) const;
    QString ColumnDeclType(int column) const;
    QVariant Column(int column) const;
    sqlite3_stmt *Handle() const { return m_stmt; }

private:
    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
};

// One step of a statement: true with a row ready, false when done; a failure resets the statement and
// throws the mapped EngineError.
bool StepRow(sqlite3 *handle, sqlite3_stmt *stmt);
void BindValue(sqlite3 *handle, sqlite3_stmt *stmt, int position, const QVariant &value);
QVariant ColumnValue(sqlite3_stmt *stmt, int column);

} // namespace db
