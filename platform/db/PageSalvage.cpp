#include "platform/db/PageSalvage.h"

#include <QTime>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "platform/db/FieldDefs.h"

namespace db {

namespace {

// The page types of the file format.
constexpr quint8 TableInterior = 0x05;
constexpr quint8 TableLeaf = 0x0D;

// Trees deeper than this do not occur in a file the engine can address; a deeper walk is going round.
constexpr int DeepestTree = 64;

quint32 Be16(const uchar *p)
{
    return (quint32(p[0]) << 8) | p[1];
}

quint32 Be32(const uchar *p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
}

// A variable-length integer of the file format at p, with `available` bytes to read; the bytes it takes,
// 0 when it runs past them.
int ReadVarint(const uchar *p, qint64 available, qint64 &value)
{
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) {
        if (i >= available)
            return 0;
        v = (v << 7) | (p[i] & 0x7f);
        if (!(p[i] & 0x80)) {
            value = qint64(v);
            return i + 1;
        }
    }
    if (available < 9)
        return 0;
    value = qint64((v << 8) | p[8]);
    return 9;
}

// The bytes a value of the record's serial type takes; -1 for the types the format keeps unused.
qint64 SerialSize(qint64 type)
{
    static const qint64 sizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, -1, -1};
    if (type < 0)
        return -1;
    if (type < 12)
        return sizes[type];
    return (type - 12) / 2;
}

qint64 SignedInteger(const uchar *p, qint64 size)
{
    quint64 v = (p[0] & 0x80) ? ~quint64(0) : 0;
    for (qint64 i = 0; i < size; ++i)
        v = (v << 8) | p[i];
    return qint64(v);
}

bool StoredDateTime(const QByteArray &text)
{
    QDate date;
    if (text.size() < 10 || !ParseStoredDateBytes(text.constData(), 10, date) || !date.isValid())
        return false;
    if (text.size() == 10)
        return true;
    if (text[10] != ' ' && text[10] != 'T')
        return false;
    return QTime::fromString(QString::fromLatin1(text.mid(11, 8)), QStringLiteral("hh:mm:ss")).isValid();
}

// Text of the record as the column may hold it: UTF-8 throughout without NUL, dates in their stored
// form, strings no wider than declared.
bool TextFits(const PageColumn &rule, const QByteArray &bytes, QString &text)
{
    // No text of the program's holds a NUL: zeros in a text are the zeros of a page the file lost.
    if (bytes.contains('\0'))
        return false;
    text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return false;
    if (!rule.Known)
        return true;
    switch (rule.Type) {
    case FieldType::String:
        return rule.Size <= 0 || text.size() <= rule.Size;
    case FieldType::Memo:
        return true;
    case FieldType::Date: {
        QDate date;
        return ParseStoredDateBytes(bytes.constData(), bytes.size(), date) && date.isValid();
    }
    case FieldType::DateTime:
        return StoredDateTime(bytes);
    default:
        return false;
    }
}

bool IntegerFits(const PageColumn &rule, qint64 value)
{
    if (!rule.Known)
        return true;
    switch (rule.Type) {
    case FieldType::Integer:
        return value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max();
    case FieldType::SmallInt:
        return value >= std::numeric_limits<qint16>::min() && value <= std::numeric_limits<qint16>::max();
    case FieldType::Boolean:
        return value == 0 || value == 1;
    case FieldType::Float:
        return true; // the engine keeps whole numbers of a float column as integers
    default:
        return false;
    }
}

// One value of the record at p (`size` bytes of serial type `type`) as the column may hold it.
bool ValueFits(const PageColumn &column, qint64 type, const uchar *p, qint64 size, qint64 rowid,
               QVariant &value)
{
    const PageColumn &rule = column;
    if (type == 0) {
        if (column.RowidAlias) {
            value = rowid;
            return true;
        }
        value = QVariant();
        return !column.NotNull;
    }
    if (column.RowidAlias)
        return false;
    if ((type >= 1 && type <= 6) || type == 8 || type == 9) {
        const qint64 number = type == 8 ? 0 : type == 9 ? 1 : SignedInteger(p, size);
        value = number;
        return IntegerFits(rule, number);
    }
    if (type == 7) {
        const quint64 bits = quint64(SignedInteger(p, 8));
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        value = number;
        return std::isfinite(number) && (!rule.Known || rule.Type == FieldType::Float);
    }
    const QByteArray bytes(reinterpret_cast<const char *>(p), int(size));
    if (type % 2 == 0) { // a blob: no column of the program's holds one
        value = bytes;
        return !rule.Known;
    }
    QString text;
    if (!TextFits(rule, bytes, text))
        return false;
    value = text;
    return true;
}

} // namespace

PageSalvage::PageSalvage(const QString &path, const QList<PageTable> &tables)
    : m_file(path), m_tables(tables), m_leaves(size_t(tables.size())), m_lost(size_t(tables.size()))
{
    for (PageTable &table : m_tables)
        for (PageColumn &column : table.Columns)
            column.Known = ParseDeclaredType(column.DeclaredType, column.Type, column.Size);
    if (!m_file.open(QIODevice::ReadOnly))
        return;
    uchar header[100];
    if (::pread(m_file.handle(), header, sizeof header, 0) != qint64(sizeof header)
        || std::memcmp(header, "SQLite format 3", 16) != 0)
        return;
    m_pageSize = Be16(header + 16) == 1 ? 65536 : Be16(header + 16);
    if (m_pageSize < 512 || m_pageSize > 65536 || (m_pageSize & (m_pageSize - 1)) != 0)
        return;
    m_usable = m_pageSize - header[20];
    // Only UTF-8 text is read: the program's files hold nothing else.
    if (m_usable < 480 || Be32(header + 56) != 1)
        return;
    qint64 pages = m_file.size() / m_pageSize;
    // The header's page count holds only when it was written with the change it belongs to.
    const quint32 declared = Be32(header + 28);
    if (declared > 0 && Be32(header + 92) == Be32(header + 24))
        pages = std::min<qint64>(pages, declared);
    m_pages = quint32(std::min<qint64>(pages, std::numeric_limits<quint32>::max() - 1));
    m_state.assign(size_t(m_pages) + 1, 0);
    m_readable = true;

    // The trees first, then the free list: a damaged free list never takes a page a tree reaches.
    WalkTree(-1, 1); // the schema's own tree
    for (int table = 0; table < m_tables.size(); ++table)
        WalkTree(table, quint32(std::clamp<qint64>(m_tables[table].Root, 0, std::numeric_limits<quint32>::max())));
    ReadFreeList(Be32(header + 32));

    bool anyLost = false;
    for (const std::vector<Stretch> &lost : m_lost)
        anyLost = anyLost || !lost.empty();
    if (!anyLost)
        return;
    // The leaves under a damaged page: pages no tree reaches that are not free and read as leaves.
    uchar type = 0;
    for (quint32 page = 1; page <= m_pages; ++page) {
        if (m_state[page] == 0 && ::pread(m_file.handle(), &type, 1, qint64(page - 1) * m_pageSize + HeaderOffset(page)) == 1
            && type == TableLeaf)
            m_orphans.push_back(page);
    }
}

bool PageSalvage::ReadPage(quint32 page, QByteArray &buffer)
{
    if (page < 1 || page > m_pages)
        return false;
    buffer.resize(m_pageSize);
    return ::pread(m_file.handle(), buffer.data(), size_t(m_pageSize), qint64(page - 1) * m_pageSize) == m_pageSize;
}

void PageSalvage::ReadFreeList(quint32 trunk)
{
    QByteArray buffer;
    while (trunk >= 1 && trunk <= m_pages && m_state[trunk] == 0) {
        m_state[trunk] = 1;
        if (!ReadPage(trunk, buffer))
            return;
        const uchar *p = reinterpret_cast<const uchar *>(buffer.constData());
        const quint32 count = Be32(p + 4);
        if (count > m_usable / 4 - 2)
            return;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 leaf = Be32(p + 8 + 4 * i);
            if (leaf >= 1 && leaf <= m_pages && m_state[leaf] == 0)
                m_state[leaf] = 1;
        }
        trunk = Be32(p);
    }
}

void PageSalvage::WalkTree(int table, quint32 root)
{
    struct Step {
        quint32 Page;
        Stretch Range;
        int Depth;
    };
    std::vector<Step> steps{{root, Stretch(), 0}};
    const auto lose = [&](const Stretch &range) {
        if (table >= 0)
            m_lost[size_t(table)].push_back(range);
    };
    QByteArray buffer;
    std::vector<std::pair<quint32, qint64>> children;
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        // A page beyond the file, met before (a loop, or another tree's) or too deep is damage.
        if (step.Page < 1 || step.Page > m_pages || m_state[step.Page] != 0 || step.Depth > DeepestTree) {
            lose(step.Range);
            continue;
        }
        m_state[step.Page] = 2;
        if (!ReadPage(step.Page, buffer)) {
            lose(step.Range);
            continue;
        }
        const uchar *p = reinterpret_cast<const uchar *>(buffer.constData());
        const int at = HeaderOffset(step.Page);
        const quint32 cells = Be16(p + at + 3);
        if (p[at] == TableLeaf) {
            if (at + 8 + 2 * qint64(cells) > m_usable)
                lose(step.Range);
            else if (table >= 0)
                m_leaves[size_t(table)].push_back({step.Page, step.Range});
            continue;
        }
        if (p[at] != TableInterior || at + 12 + 2 * qint64(cells) > m_usable) {
            lose(step.Range);
            continue;
        }
        // An interior page counts only when its keys rise within the stretch its parents give it;
        // otherwise the pages under it are found as leaves no tree reaches.
        children.clear();
        qint64 previous = step.Range.After;
        bool sound = true;
        for (quint32 i = 0; i < cells && sound; ++i) {
            const quint32 cell = Be16(p + at + 12 + 2 * i);
            qint64 key = 0;
            sound = cell >= at + 12 + 2 * cells && cell + 5 <= m_usable
                    && ReadVarint(p + cell + 4, m_usable - cell - 4, key) > 0 && key > previous && key <= step.Range.Upto;
            if (sound) {
                children.emplace_back(Be32(p + cell), key);
                previous = key;
            }
        }
        if (!sound) {
            lose(step.Range);
            continue;
        }
        // Pushed from the right, so the leaves are met in row order.
        steps.push_back({Be32(p + at + 8), Stretch{previous, step.Range.Upto}, step.Depth + 1});
        for (size_t i = children.size(); i-- > 0;)
            steps.push_back({children[i].first, Stretch{i == 0 ? step.Range.After : children[i - 1].second, children[i].second},
                             step.Depth + 1});
    }
}

bool PageSalvage::ReadCell(const QByteArray &page, int headerOffset, int index, int cellCount, Cell &cell) const
{
    const uchar *p = reinterpret_cast<const uchar *>(page.constData());
    const qint64 at = Be16(p + headerOffset + 8 + 2 * index);
    if (at < headerOffset + 8 + 2 * qint64(cellCount) || at >= m_usable)
        return false;
    const int sizeBytes = ReadVarint(p + at, m_usable - at, cell.PayloadSize);
    if (sizeBytes == 0)
        return false;
    const int rowidBytes = ReadVarint(p + at + sizeBytes, m_usable - at - sizeBytes, cell.Rowid);
    // A payload larger than the file is damage.
    if (rowidBytes == 0 || cell.PayloadSize < 0 || cell.PayloadSize > qint64(m_pages) * m_usable || cell.PayloadSize > (1 << 30))
        return false;
    cell.Start = int(at + sizeBytes + rowidBytes);
    // How much of the payload the page holds, as the file format divides it.
    const qint64 most = m_usable - 35;
    qint64 local = cell.PayloadSize;
    if (local > most) {
        const qint64 least = (m_usable - 12) * 32 / 255 - 23;
        const qint64 fill = least + (cell.PayloadSize - least) % (m_usable - 4);
        local = fill <= most ? fill : least;
    }
    cell.Local = int(local);
    cell.Overflow = 0;
    if (cell.Start + local > m_usable)
        return false;
    if (local < cell.PayloadSize) {
        if (cell.Start + local + 4 > m_usable)
            return false;
        cell.Overflow = Be32(p + cell.Start + local);
    }
    return true;
}

bool PageSalvage::Payload(const QByteArray &page, const Cell &cell, QByteArray &payload)
{
    payload.resize(cell.PayloadSize);
    std::memcpy(payload.data(), page.constData() + cell.Start, size_t(cell.Local));
    qint64 done = cell.Local;
    quint32 next = cell.Overflow;
    QByteArray overflow;
    // A chain of overflow pages: pages no tree or free list holds, as many as the payload needs.
    while (done < cell.PayloadSize) {
        if (next < 2 || next > m_pages || m_state[next] != 0 || !ReadPage(next, overflow))
            return false;
        const qint64 take = std::min<qint64>(cell.PayloadSize - done, m_usable - 4);
        std::memcpy(payload.data() + done, overflow.constData() + 4, size_t(take));
        done += take;
        next = Be32(reinterpret_cast<const uchar *>(overflow.constData()));
    }
    return true;
}

bool PageSalvage::Decode(const QByteArray &payload, qint64 rowid, const QList<PageColumn> &columns, QVariantList &values) const
{
    const uchar *p = reinterpret_cast<const uchar *>(payload.constData());
    const qint64 size = payload.size();
    qint64 headerSize = 0;
    const int used = ReadVarint(p, size, headerSize);
    if (used == 0 || headerSize < used || headerSize > size)
        return false;
    values.clear();
    qint64 at = used;
    qint64 body = headerSize;
    int column = 0;
    while (at < headerSize) {
        qint64 type = 0;
        const int bytes = ReadVarint(p + at, headerSize - at, type);
        if (bytes == 0 || column >= columns.size())
            return false;
        at += bytes;
        const qint64 length = SerialSize(type);
        if (length < 0 || length > size - body)
            return false;
        QVariant value;
        if (!ValueFits(columns[column], type, p + body, length, rowid, value))
            return false;
        values << value;
        body += length;
        ++column;
    }
    if (at != headerSize || body != size)
        return false;
    // Columns the record does not hold (added after it was written) are empty.
    for (; column < columns.size(); ++column) {
        if (columns[column].RowidAlias) {
            values << rowid;
        } else {
            if (columns[column].NotNull)
                return false;
            values << QVariant();
        }
    }
    return true;
}

bool PageSalvage::LeafCells(quint32 page, QByteArray &buffer, int &cellCount)
{
    if (!ReadPage(page, buffer))
        return false;
    const int at = HeaderOffset(page);
    const uchar *p = reinterpret_cast<const uchar *>(buffer.constData());
    cellCount = int(Be16(p + at + 3));
    return p[at] == TableLeaf && at + 8 + 2 * qint64(cellCount) <= m_usable;
}

RowsLost PageSalvage::Read(int table, const KeptCount &kept, const Keep &keep)
{
    RowsLost lost;
    if (!m_readable || table < 0 || table >= m_tables.size())
        return lost;
    const QList<PageColumn> &columns = m_tables[table].Columns;
    QByteArray page;
    QByteArray payload;
    QVariantList values;
    int cells = 0;
    for (const Leaf &leaf : m_leaves[size_t(table)]) {
        if (!LeafCells(leaf.Page, page, cells) || cells == 0)
            continue;
        const int at = HeaderOffset(leaf.Page);
        // A page whose rows the copy holds already (the reading through the engine reached it) is
        // passed over whole.
        Cell first, last;
        if (ReadCell(page, at, 0, cells, first) && ReadCell(page, at, cells - 1, cells, last) && first.Rowid <= last.Rowid
            && kept(first.Rowid, last.Rowid) >= cells)
            continue;
        for (int i = 0; i < cells; ++i) {
            Cell cell;
            if (!ReadCell(page, at, i, cells, cell) || !leaf.Range.Holds(cell.Rowid)) {
                ++lost.Rows;
                continue;
            }
            if (kept(cell.Rowid, cell.Rowid) > 0)
                continue;
            if (!Payload(page, cell, payload) || !Decode(payload, cell.Rowid, columns, values)) {
                ++lost.Rows;
                continue;
            }
            keep(cell.Rowid, values);
        }
    }

    const std::vector<Stretch> &stretches = m_lost[size_t(table)];
    if (stretches.empty())
        return lost;
    const auto lostBy = [&](int owner, qint64 rowid) {
        for (const Stretch &stretch : m_lost[size_t(owner)])
            if (stretch.Holds(rowid))
                return true;
        return false;
    };
    QVariantList others;
    for (const quint32 orphan : m_orphans) {
        if (!LeafCells(orphan, page, cells))
            continue;
        const int at = HeaderOffset(orphan);
        for (int i = 0; i < cells; ++i) {
            Cell cell;
            if (!ReadCell(page, at, i, cells, cell) || !lostBy(table, cell.Rowid) || kept(cell.Rowid, cell.Rowid) > 0)
                continue;
            if (!Payload(page, cell, payload) || !Decode(payload, cell.Rowid, columns, values))
                continue;
            // A row another damaged table could as well have lost is nobody's.
            bool shared = false;
            for (int other = 0; other < m_tables.size() && !shared; ++other)
                shared = other != table && lostBy(other, cell.Rowid)
                         && Decode(payload, cell.Rowid, m_tables[other].Columns, others);
            if (!shared)
                keep(cell.Rowid, values);
        }
    }
    // What the lost stretches still miss: row numbers, since the rows themselves are gone.
    for (const Stretch &stretch : stretches) {
        if (stretch.After == Lowest || stretch.Upto == Highest || quint64(stretch.Upto) - quint64(stretch.After) > (quint64(1) << 62)) {
            lost.Unknown = true;
            continue;
        }
        const qint64 missing = (stretch.Upto - stretch.After) - kept(stretch.After + 1, stretch.Upto);
        if (missing > 0) {
            lost.Rows += missing;
            lost.UpTo = true;
        }
    }
    return lost;
}

} // namespace db
