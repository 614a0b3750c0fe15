/*
 * Runs SQL on a sqlite3 handle of its own, opened from a path. A failed open leaves the handle
 * null, which IsOpen() reports.
 */
#include "bench/RawReader.h"

#include <sqlite3.h>

RawReader::RawReader(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3 can hand back a handle even when the open fails, so it is closed here; the null
        // keeps the destructor from closing it again.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

RawReader::~RawReader()
{
    sqlite3_close(m_db);
}

int RawReader::Run(const QString &sql, const QList<QByteArray> &texts, const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return -1;
    }
    // Parameters count from 1, the list from 0: texts[0] goes to ?1.
    for (int i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, texts[i].constData(), int(texts[i].size()), SQLITE_TRANSIENT);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        row(stmt);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

void RawReader::Begin()
{
    sqlite3_exec(m_db, "begin", nullptr, nullptr, nullptr);
}

void RawReader::End()
{
    sqlite3_exec(m_db, "commit", nullptr, nullptr, nullptr);
}

QString Text(sqlite3_stmt *stmt, int column)
{
    // A NULL column gives a null pointer and no bytes, hence a null string.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}
