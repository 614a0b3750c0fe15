#pragma once

#include <QString>

struct sqlite3;

namespace db {

// The small table inside each database file that keeps what SQLite's own schema cannot: the
// engine version of the file and the tables' descriptions.
constexpr const char *MetaTableName = "EngineMeta";
constexpr const char *CurrentEngineVersion = "4.30";

void EnsureMeta(sqlite3 *handle, const QString &quotedSchema);
QString ReadMeta(sqlite3 *handle, const QString &quotedSchema, const QString &kind, const QString &name);
void WriteMeta(sqlite3 *handle, const QString &quotedSchema, const QString &kind, const QString &name,
               const QString &value); // an empty value removes the entry

} // namespace db
