#pragma once

#include <QList>

#include "platform/db/Table.h"

namespace db {

// Exclusive holds on tables (Table::HoldExclusive), let go together on every way out. Taking a hold
// throws EngineError(Locked) while another copy has that table open; the holds taken before stay until
// Release or the end of the scope.
class TableHolds {
public:
    TableHolds() = default;
    ~TableHolds() { Release(); }
    TableHolds(const TableHolds &) = delete;
    TableHolds &operator=(const TableHolds &) = delete;

    void Take(Table &table)
    {
        table.HoldExclusive();
        m_held << &table;
    }
    void Release()
    {
        for (Table *table : std::as_const(m_held))
            table->ReleaseExclusive();
        m_held.clear();
    }

private:
    QList<Table *> m_held;
};

} // namespace db
