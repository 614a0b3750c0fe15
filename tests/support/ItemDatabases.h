#pragma once

#include <QString>
#include <memory>

#include "platform/db/Database.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

// A new data folder opened by one copy, with a table "Item" in its data database and a table
// "MemItem" in its Memory database, each with a unique whole-number ID: enough to watch what a
// transaction or a lock lets another copy see or do.
class ItemDatabases {
public:
    ItemDatabases();
    ~ItemDatabases();
    ItemDatabases(const ItemDatabases &) = delete;
    ItemDatabases &operator=(const ItemDatabases &) = delete;

    QString Folder() const { return m_folder.Path(); }
    db::Database &Data() { return m_copy->GetDatabase(); }
    db::Database &Memory() { return *m_memory; }
    // Rows of "Item" as another copy, opened for the purpose, sees them.
    int CountSeenByOtherCopy();

private:
    TempDataFolder m_folder;
    std::unique_ptr<SecondCopy> m_copy;
    std::unique_ptr<db::Database> m_memory;
};

// Adds the row `id` to `table` (Item or MemItem) of `database`.
void InsertItem(db::Database &database, const QString &table, int id);
// The rows of `table` in `database`.
int CountItems(db::Database &database, const QString &table);
