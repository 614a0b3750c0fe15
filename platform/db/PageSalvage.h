#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <limits>
#include <vector>

#include "platform/db/FieldDefs.h"

namespace db {

// One column of a table as the file declares it (`PRAGMA table_info`): what a row read off a page must
// hold there to count as a row of the table.
struct PageColumn {
    QString DeclaredType;
    bool NotNull = false;
    bool RowidAlias = false; // an INTEGER PRIMARY KEY: the record holds NULL, the value is the rowid
    // The declared type read (by the reader itself): a type it does not know takes any value.
    bool Known = false;
    FieldType Type = FieldType::Memo;
    int Size = 0;
};

// A table of the file: its root page and its columns.
struct PageTable {
    qint64 Root = 0;
    QList<PageColumn> Columns;
};

// How many rows of a table the repair could not keep: rows met on its pages that did not read as rows of
// it, and the row numbers of stretches of it that no page still holds. A stretch that runs to the end of
// the row numbers has no count.
struct RowsLost {
    qint64 Rows = 0;
    bool UpTo = false;    // part of the count is row numbers of lost stretches, some of which may never have held a row
    bool Unknown = false; // a lost stretch has no end, so more rows may be lost than counted
    bool Any() const { return Rows > 0 || Unknown; }
};

// The rows of the file's tables read straight off its pages, as the file format lays them out, without
// the engine: a leaf page whose parent page is damaged, or that a file cut short still holds whole, is
// out of the engine's reach but not of this reader's.
//
// Each table's tree is walked from its root. Its leaf pages give their rows, each checked against the
// stretch of row numbers its parents give the page; a page that cannot be read leaves its stretch lost.
// A leaf page that no tree reaches and that is not on the free list (the leaves under a damaged page)
// gives its rows to the table whose lost stretch holds each row number and whose columns the row fits;
// a row two tables could take goes to neither. Every row is checked against the table's declared
// columns (storage class, width, dates, required values), so what a damaged page holds is never
// taken for a row.
//
// The file is read a page at a time; what is held is a few bytes for each page of the file.
class PageSalvage {
public:
    using Keep = std::function<void(qint64 rowid, const QVariantList &values)>;
    // How many rows with row numbers from `first` to `last` (both included) the copy already holds.
    using KeptCount = std::function<qint64(qint64 first, qint64 last)>;

    // `tables` are all the tables of the file (their indexes are not needed: their pages are never a
    // table's leaves). A file whose header cannot be read gives no rows.
    PageSalvage(const QString &path, const QList<PageTable> &tables);

    // Hands each row of table `table` (its place in the list given) that the copy does not hold yet to
    // `keep`, and returns what could not be kept once they are in.
    RowsLost Read(int table, const KeptCount &kept, const Keep &keep);

private:
    static constexpr qint64 Lowest = std::numeric_limits<qint64>::min();
    static constexpr qint64 Highest = std::numeric_limits<qint64>::max();

    // A stretch of row numbers (After, Upto]: what a page's parents allow on it.
    struct Stretch {
        qint64 After = Lowest;
        qint64 Upto = Highest;
        bool Holds(qint64 rowid) const { return rowid > After && rowid <= Upto; }
    };
    struct Leaf {
        quint32 Page = 0;
        Stretch Range;
    };
    struct Cell {
        qint64 Rowid = 0;
        qint64 PayloadSize = 0;
        int Local = 0;          // payload bytes on the page
        int Start = 0;          // where the payload starts on the page
        quint32 Overflow = 0;   // the first overflow page, 0 when none
    };

    bool ReadPage(quint32 page, QByteArray &buffer);
    int HeaderOffset(quint32 page) const { return page == 1 ? 100 : 0; }
    void ReadFreeList(quint32 firstTrunk);
    void WalkTree(int table, quint32 root);
    bool ReadCell(const QByteArray &page, int headerOffset, int index, int cellCount, Cell &cell) const;
    bool Payload(const QByteArray &page, const Cell &cell, QByteArray &payload);
    bool Decode(const QByteArray &payload, qint64 rowid, const QList<PageColumn> &columns, QVariantList &values) const;
    bool LeafCells(quint32 page, QByteArray &buffer, int &cellCount);

    QFile m_file;
    bool m_readable = false;
    qint64 m_pageSize = 0;
    qint64 m_usable = 0;
    quint32 m_pages = 0; // whole pages the file holds
    QList<PageTable> m_tables;
    // For each page: 0 not met, 1 on the free list, 2 part of a table's tree.
    std::vector<quint8> m_state;
    std::vector<std::vector<Leaf>> m_leaves;       // each table's leaves, in tree order
    std::vector<std::vector<Stretch>> m_lost;      // each table's stretches no readable page holds
    std::vector<quint32> m_orphans;                // leaf pages no tree reaches and not free
};

} // namespace db
