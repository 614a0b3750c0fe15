#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/FieldDefs.h"

namespace db {
class Database;
}
class TDataProgress;

// The layout of one table: its columns, its indexes and its description.
struct TTableSchema {
    QString Name;
    db::FieldDefs Fields;
    db::IndexDefs Indexes;
    QString Description;
};

// The thirteen tables of the data file, in the order they are created.
const QList<TTableSchema> &DaysawayTableSchemas();
QStringList DaysawayTableNames();
// The layout of a data table or of an in-memory work table; an empty schema for any other name.
TTableSchema TableSchema(const QString &tableName);

// The in-memory work tables of the accrual engine and the views.
const QList<TTableSchema> &MemoryTableSchemas();

// Creates every data table that does not exist in the database's folder. After each table, created
// or already there, the progress display (when step is true and one is given) advances by one.
// Engine errors reach the caller.
void CreateMissingTables(db::Database &database, bool step, TDataProgress *progress);

// Brings one existing table of an older release to the current layout: adds missing columns and
// indexes and widens the name columns of Employee (never narrows them). Running it again changes
// nothing. Engine errors (missing or damaged file) reach the caller.
void UpdateTableStructure(db::Database &database, const QString &tableName);

// Creates the in-memory work tables in the Memory database when they do not exist.
void CreateMemoryTables(db::Database &memory);
