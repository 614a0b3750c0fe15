#pragma once

namespace db {

class Table;

// The cheap check for every start: SQLite's quick check of one table's pages and indexes (not whether
// each index agrees with the rows, which Table::VerifyTable's full check proves). False when damage is
// found; EngineError(FileMissing) for a table that is not there, and other engine errors as they come.
bool QuickCheckTable(Table &table);

} // namespace db
