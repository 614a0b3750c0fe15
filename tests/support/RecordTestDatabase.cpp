/*
 * Gives record tests a store object on top of the opened data module, and short ways to run SQL on
 * the data database and to empty tables.
 */
#include "support/RecordTestDatabase.h"

#include "platform/db/Database.h"
#include "support/SqlHelpers.h"

bool RecordTestDatabase::OpenWithStore()
{
    if (!Open())
        return false;
    // Built only after Open succeeded, since it works on the opened data module.
    m_store = std::make_unique<TDeletedDataMod>(DataMod());
    return true;
}

void RecordTestDatabase::Exec(const QString &sql, const QVariantMap &params)
{
    ExecSql(Data(), sql, params);
}

QVariant RecordTestDatabase::Value(const QString &sql, const QVariantMap &params)
{
    return SqlValue(Data(), sql, params);
}

void RecordTestDatabase::DeleteRows(std::initializer_list<const char *> tables)
{
    // Tables are emptied in the order given, each name going into the SQL unquoted.
    for (const char *table : tables)
        ExecSql(Data(), QStringLiteral("DELETE FROM ") + QLatin1String(table));
}

void RecordTestDatabase::EmptyStoreTables()
{
    // Only the rows go; the tables stay in the Memory database for further use.
    for (const QString &table : DeletedTableNames())
        ExecSql(Memory(), QStringLiteral("DELETE FROM Memory.") + table);
}
