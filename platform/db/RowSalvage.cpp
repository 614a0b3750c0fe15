#include "platform/db/RowSalvage.h"

#include <limits>

#include "platform/db/EngineError.h"

namespace db {

namespace {

constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
constexpr qint64 Highest = std::numeric_limits<qint64>::max();

// Probes and lookups past damage for each page of the file, and the least allowed on a small file.
constexpr qint64 DamagedReadsPerPage = 32;
constexpr qint64 DamagedReadsAtLeast = 4096;

// The rowid `step` past `from`, or the highest rowid where that is beyond it.
qint64 StepPast(qint64 from, quint64 step)
{
    return quint64(Highest) - quint64(from) < step ? Highest : qint64(quint64(from) + step);
}

} // namespace

RowSalvage::RowSalvage(sqlite3 *handle, const QString &table, const QString &columnList, int columnCount, qint64 pageCount,
                       qint64 pageSize)
    : m_handle(handle), m_columnCount(columnCount), m_columnList(columnList),
      m_scanSql(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ?1").arg(columnList, table)),
      m_probeSql(m_scanSql + QLatin1String(" LIMIT 1")),
      m_lookup(handle, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(columnList, table)),
      m_damagedReads(std::max(DamagedReadsPerPage * pageCount, DamagedReadsAtLeast)),
      // A cell takes at least four bytes of its page: more cells than that can only come from pages
      // that lead back into the table over and over.
      m_cellReads(std::max<qint64>(pageCount, 1) * std::max<qint64>(pageSize, 512) / 4)
{
}

void RowSalvage::Read(const Keep &keep)
{
    m_keep = keep;
    qint64 next = Lowest;
    while (!Scan(next)) {
        qint64 resume = 0;
        if (Exhausted() || !Resume(next, resume))
            break;
        next = resume;
    }
}

void RowSalvage::CopyTo(sqlite3 *targetHandle, const QString &target)
{
    QStringList marks;
    for (int i = 0; i <= m_columnCount; ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    Statement insert(targetHandle, QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (%3)")
                                   .arg(target, m_columnList, marks.join(QLatin1String(", "))));
    Read([&](qint64 rowid, const QVariantList &values) {
        insert.Reset();
        insert.BindInteger(1, rowid);
        for (int i = 0; i < values.size(); ++i)
            insert.Bind(i + 2, values[i]);
        insert.Run();
    });
}

std::optional<QVariantList> RowSalvage::Lookup(qint64 rowid)
{
    try {
        m_lookup.Reset();
        m_lookup.BindInteger(1, rowid);
        if (!m_lookup.Step())
            return std::nullopt;
        QVariantList values;
        for (int i = 0; i < m_columnCount; ++i)
            values << m_lookup.Column(i);
        m_lookup.Reset();
        return values;
    } catch (const EngineError &error) {
        if (!IsCorruptionCode(error.Code()))
            throw;
        return std::nullopt;
    }
}

QVariantList RowSalvage::Values(const Statement &statement) const
{
    QVariantList values;
    for (int i = 1; i <= m_columnCount; ++i)
        values << statement.Column(i);
    return values;
}

// Reads on from `next`, keeping the rows that count and moving `next` past each; false when damage
// (or the spent allowance of cells) stopped the reading.
bool RowSalvage::Scan(qint64 &next)
{
    try {
        Statement scan(m_handle, m_scanSql);
        scan.BindInteger(1, next);
        while (scan.Step()) {
            if (--m_cellReads < 0)
                return false;
            const qint64 rowid = scan.Column(0).toLongLong();
            if (rowid < next)
                continue; // out of order: a cell of a damaged page
            const QVariantList values = Values(scan);
            if (!Reachable(rowid, values))
                continue;
            m_keep(rowid, values);
            if (rowid == Highest)
                return true;
            next = rowid + 1;
        }
        return true;
    } catch (const EngineError &error) {
        if (!IsCorruptionCode(error.Code()))
            throw;
        return false;
    }
}

// The first row found from `from` on: a row that counts, the end of the table, or damage.
RowSalvage::Probe RowSalvage::ProbeFrom(qint64 from, qint64 &found)
{
    --m_damagedReads;
    try {
        Statement probe(m_handle, m_probeSql);
        probe.BindInteger(1, from);
        if (!probe.Step())
            return Probe::End;
        const qint64 rowid = probe.Column(0).toLongLong();
        if (rowid < from || !Reachable(rowid, Values(probe)))
            return Probe::Unreadable;
        found = rowid;
        return Probe::Row;
    } catch (const EngineError &error) {
        if (!IsCorruptionCode(error.Code()))
            throw;
        return Probe::Unreadable;
    }
}

// Steps over the damage that stopped the reading at `bad`: doubles the jump until a probe gets past
// it, then narrows back down so rows just behind the damage are not skipped. The rowids passed over are
// looked up one by one (from the first rowid the engine hands out when nothing was read before the
// damage). False when nothing can be read after the damage.
bool RowSalvage::Resume(qint64 bad, qint64 &resume)
{
    qint64 high = bad;
    qint64 found = 0;
    Probe result = Probe::Unreadable;
    for (quint64 step = 1; result == Probe::Unreadable && high != Highest && m_damagedReads > 0;
         step = step >= (quint64(1) << 63) ? ~quint64(0) : step * 2) {
        high = StepPast(bad, step);
        result = ProbeFrom(high, found);
    }
    qint64 low = bad; // reading from here meets the damage
    while (result != Probe::Unreadable && quint64(high) - quint64(low) > 1 && m_damagedReads > 0) {
        const qint64 mid = StepPast(low, (quint64(high) - quint64(low)) / 2);
        qint64 midFound = 0;
        const Probe midResult = ProbeFrom(mid, midFound);
        if (midResult == Probe::Unreadable) {
            low = mid;
        } else {
            high = mid;
            result = midResult;
            found = midFound;
        }
    }
    LookUpEach(bad == Lowest ? 1 : bad, result == Probe::Unreadable ? Highest : high);
    if (result != Probe::Row)
        return false;
    resume = found;
    return true;
}

// Rows of the stretch [from, to) passed over that a lookup by rowid still reaches, for as long as the
// allowance lasts.
void RowSalvage::LookUpEach(qint64 from, qint64 to)
{
    for (qint64 rowid = from; rowid < to && m_damagedReads > 0; ++rowid) {
        --m_damagedReads;
        if (const std::optional<QVariantList> values = Lookup(rowid))
            m_keep(rowid, *values);
    }
}

} // namespace db
