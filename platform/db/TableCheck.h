#pragma once

#include <QString>

struct sqlite3;

namespace db {

class Table;

// SQLite's quick check of one table on a connection; schema empty for the connection's own tables. False
// when damage is found (a damaged file reported on the way included); other engine errors are thrown.
bool QuickCheckPasses(sqlite3 *handle, const QString &schema, const QString &table);
// The same for any of the engine's check pragmas (quick_check, integrity_check, of a file or a table).
bool CheckPasses(sqlite3 *handle, const QString &checkPragma);

// The cheap check for every start: SQLite's quick check of one table's pages and indexes (not whether
// each index agrees with the rows, which Table::VerifyTable's full check proves). False when damage is
// found; EngineError(FileMissing) for a table that is not there, and other engine errors as they come.
bool QuickCheckTable(Table &table);

} // namespace db
