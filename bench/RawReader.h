#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// A read-only connection of a benchmark's raw side, of its own beside the program's, stepping prepared
// statements through the sqlite3 library.
class RawReader {
public:
    explicit RawReader(const QString &path);
    ~RawReader();
    RawReader(const RawReader &) = delete;
    RawReader &operator=(const RawReader &) = delete;
    bool IsOpen() const { return m_db != nullptr; }

    // Every row of the statement, with `texts` bound to ?1, ?2 and so on, handed to `row`; the number of
    // rows, or -1 when it cannot be prepared (Error() says why).
    int Run(const QString &sql, const QList<QByteArray> &texts, const std::function<void(sqlite3_stmt *)> &row);
    // One read transaction around several statements.
    void Begin();
    void End();
    const QString &Error() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    QString m_error;
};

// A text column as a string.
QString Text(sqlite3_stmt *stmt, int column);
