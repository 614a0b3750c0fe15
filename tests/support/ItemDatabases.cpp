/*
 * Builds one table in the data database and one in Memory, both through the same session, and
 * offers row inserts and counts on either. A count through a second copy shows what the first has
 * made visible to others.
 */
#include "support/ItemDatabases.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

ItemDatabases::ItemDatabases()
{
    m_copy = std::make_unique<SecondCopy>(m_folder.Path(), true);
    m_memory = std::make_unique<db::Database>(m_copy->GetSession(), "Memory");
    const db::FieldDefs fields = {{"ID", db::FieldType::Integer, 0, true}};
    const db::IndexDefs indexes = {{"", {"ID"}, true, true, false}};
    db::Table(Data(), "Item").CreateTable(fields, indexes);
    db::Table(*m_memory, "MemItem").CreateTable(fields, indexes);
}

ItemDatabases::~ItemDatabases()
{
    // The Memory database lives on the copy's session, and the copy on the folder.
    m_memory.reset();
    m_copy.reset();
}

int ItemDatabases::CountSeenByOtherCopy()
{
    // Opened anew for each count and closed on return, so it keeps no earlier view of the table.
    SecondCopy other(m_folder.Path());
    return CountItems(other.GetDatabase(), "Item");
}

void InsertItem(db::Database &database, const QString &table, int id)
{
    db::Query q(database);
    // A table name cannot be a bound parameter, so it goes into the text as it stands; only the ID
    // is bound.
    q.SetSQL({QStringLiteral("insert into %1.%2 (ID) values (:ID)").arg(database.QuotedSchema(), table)});
    q.SetParam("ID", id);
    q.ExecSQL();
}

int CountItems(db::Database &database, const QString &table)
{
    db::Query q(database);
    q.SetSQL({QStringLiteral("select count(*) as N from %1.%2").arg(database.QuotedSchema(), table)});
    q.Open();
    return q.AsInteger("N");
}
