#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <memory>

#include "platform/db/FieldDefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Session;
struct PreparedSql;

// What has been written on a session's connection, as a stamp: two equal stamps taken on one session
// mean nothing was written between them, through any query, table or cursor. A reader that keeps
// what it read compares stamps to know when to read again; a connection opened anew never matches.
struct WriteStamp {
    const sqlite3 *Connection = nullptr;
    long long Changes = 0;
    bool operator==(const WriteStamp &other) const = default;
};
WriteStamp CurrentWriteStamp(const Session &session);

// One statement from the session's statement cache, for a reader that runs the same text again and
// again (a table's row fetches): prepared once per session, its bindings cleared when taken and the
// statement reset when it goes, so it never keeps the files' read locks. Parameters bind by name
// (":Name"; a name the text lacks is ignored). A failed step throws the mapped EngineError. Keep
// one at a time per statement text.
class CachedStatement {
public:
    CachedStatement(Session &session, const QString &sql); // throws EngineError when the text does not prepare
    ~CachedStatement();
    CachedStatement(const CachedStatement &) = delete;
    CachedStatement &operator=(const CachedStatement &) = delete;

    void Bind(const QString &name, const QVariant &value);
    void Bind(int position, const QVariant &value);
    bool Step(); // true while a row is ready
    void Run() { while (Step()) {} }
    QVariant Column(int column) const;

private:
    sqlite3 *m_handle;
    std::shared_ptr<PreparedSql> m_prepared;
    sqlite3_stmt *m_stmt = nullptr;
};

// A forward-only cursor over one statement from the session's statement cache, reading each row's
// values as stored, without conversion, for readers that walk many rows and must see them exactly as
// the engine compares them. The statement is reset and its bindings cleared when the cursor is made,
// and reset when it goes; parameters bind by their full name (":Name") before the first Next. A
// failed step throws the mapped EngineError. Keep one cursor per statement text at a time.
class Cursor {
public:
    Cursor(Session &session, const QString &sql); // throws EngineError when the text does not prepare
    ~Cursor();
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;

    void Bind(const QString &name, const QVariant &value);
    bool Next(); // moves to the next row; false after the last

    // The storage class of a column of the current row.
    enum class Kind { Integer, Float, Text, Blob, Null };
    Kind KindOf(int column) const;
    bool IsNumber(int column) const; // integer or float
    double AsDouble(int column) const;
    long long AsInt64(int column) const;
    QByteArray AsText(int column) const; // the UTF-8 bytes as stored
    // The UTF-8 bytes as stored without a copy, valid until the cursor moves.
    const char *TextData(int column, int &size) const;

    // The result's columns as declared: names, types and sizes (a column without a declared type of
    // its own, an expression, reads as Memo). For a reader that finds its columns once and then reads
    // every row by position.
    FieldDefs Fields() const;
    // A column of the current row as a table's or query's field of that type gives it (FromStorage of
    // the stored value), so that a record reads the same values either way.
    QVariant Value(int column, FieldType type) const;

private:
    sqlite3 *m_handle;
    std::shared_ptr<PreparedSql> m_prepared;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace db
