/*
 * Keeps small text values in a table inside a database file, each found by a kind and a name.
 * Readers take a missing table as an empty value, while a writer storing a value needs the table
 * made beforehand, as the repair does before it leaves its note.
 */
#include "platform/db/Meta.h"

#include "platform/db/Sql.h"

namespace db {

// Stamps the engine version only on a table it has just created; one already there, such as one
// copied over by a repair, keeps its version.
void EnsureMeta(sqlite3 *handle, const QString &quotedSchema)
{
    {
        Statement exists(handle, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1")
                                     .arg(quotedSchema));
        exists.Bind(1, QString::fromLatin1(MetaTableName));
        if (exists.Step())
            return;
    }
    // Name ignores ASCII case but Kind does not: ("repair", "note") meets the row of ("repair",
    // "Note"), ("Repair", "Note") does not.
    Statement(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS %1.%2 (Kind TEXT NOT NULL, Name TEXT NOT NULL "
                                     "COLLATE NOCASE, Value TEXT, PRIMARY KEY (Kind, Name))")
                          .arg(quotedSchema, QLatin1String(MetaTableName)))
        .Run();
    WriteMeta(handle, quotedSchema, QStringLiteral("engine"), QStringLiteral("Version"),
              QString::fromLatin1(CurrentEngineVersion));
}

QString ReadMeta(sqlite3 *handle, const QString &quotedSchema, const QString &kind, const QString &name)
{
    // Looked up first, since preparing a SELECT on a missing table is an error.
    Statement exists(handle, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1")
                                 .arg(quotedSchema));
    exists.Bind(1, QString::fromLatin1(MetaTableName));
    if (!exists.Step())
        return QString();
    Statement read(handle, QStringLiteral("SELECT Value FROM %1.%2 WHERE Kind = ?1 AND Name = ?2")
                               .arg(quotedSchema, QLatin1String(MetaTableName)));
    read.Bind(1, kind).Bind(2, name);
    return read.Step() ? read.Column(0).toString() : QString();
}

void WriteMeta(sqlite3 *handle, const QString &quotedSchema, const QString &kind, const QString &name,
               const QString &value)
{
    if (value.isEmpty()) {
        Statement remove(handle, QStringLiteral("DELETE FROM %1.%2 WHERE Kind = ?1 AND Name = ?2")
                                     .arg(quotedSchema, QLatin1String(MetaTableName)));
        remove.Bind(1, kind).Bind(2, name).Run();
        return;
    }
    // The primary key makes a second write replace the first.
    Statement write(handle, QStringLiteral("INSERT OR REPLACE INTO %1.%2 (Kind, Name, Value) VALUES (?1, ?2, ?3)")
                                .arg(quotedSchema, QLatin1String(MetaTableName)));
    write.Bind(1, kind).Bind(2, name).Bind(3, value).Run();
}

} // namespace db
