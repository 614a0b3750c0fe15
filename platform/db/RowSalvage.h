#pragma once

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>

#include "platform/db/Sql.h"

struct sqlite3;

namespace db {

// The rows of a damaged table that a reader can still reach, read at a cost bounded by the size of the
// file whatever the damage.
//
// While its pages are sound a table yields its rows in rowid order; a damaged page either fails to read
// or yields cells read from garbage, with any rowid at all. Such a rowid is a sign of damage, not the end
// of the table: a row counts only when a lookup by its rowid finds it again with the same values, and
// only counted rows move the reading on. Past a page that cannot be read the reading resumes at the
// lowest point from which a counted row is found again, and the rowids passed over on the way are looked
// up one by one.
//
// Every read that meets damage (a probe past it, a lookup in a stretch passed over) and every cell read
// draws on an allowance in proportion to the file's pages, so a destroyed root page or a file of garbage
// ends the reading quickly; rows past a spent allowance stay in the copy taken before the repair.
class RowSalvage {
public:
    using Keep = std::function<void(qint64 rowid, const QVariantList &values)>;

    // `table` is the qualified, quoted table name and `columnList` its quoted columns; `pageCount` and
    // `pageSize` describe the file the table is in.
    RowSalvage(sqlite3 *handle, const QString &table, const QString &columnList, int columnCount, qint64 pageCount,
               qint64 pageSize);

    // Hands each row that counts to `keep`, in the order found; a rowid may come more than once.
    void Read(const Keep &keep);
    // Inserts each row that counts into `target` (qualified and quoted, with the same columns) on the
    // connection `targetHandle`, under its own rowid; rows come in rowid order, so of a rowid or a unique
    // key met twice the first row stays. Nothing is held in memory. The target belongs on a connection of
    // its own: the engine refuses every write in a transaction that has met a damaged page.
    void CopyTo(sqlite3 *targetHandle, const QString &target);

private:
    enum class Probe { Row, End, Unreadable };

    bool Exhausted() const { return m_damagedReads <= 0 || m_cellReads < 0; }

    std::optional<QVariantList> Lookup(qint64 rowid);
    bool Reachable(qint64 rowid, const QVariantList &values) { return Lookup(rowid) == values; }
    QVariantList Values(const Statement &statement) const;
    bool Scan(qint64 &next);
    Probe ProbeFrom(qint64 from, qint64 &found);
    bool Resume(qint64 bad, qint64 &resume);
    void LookUpEach(qint64 from, qint64 to);

    sqlite3 *m_handle;
    int m_columnCount;
    QString m_columnList;
    QString m_scanSql;
    QString m_probeSql;
    Statement m_lookup;
    Keep m_keep;
    qint64 m_damagedReads; // probes and lookups past damage still allowed
    qint64 m_cellReads;    // cells a scan may still step over
};

} // namespace db
