#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <initializer_list>
#include <memory>

#include "core/data/DADelDataMod.h"
#include "support/TestDatabase.h"

namespace db {
class Database;
}

// A test database for the suites of record classes: the main data module opened together with the
// deleted-records store that deletes copy into, and shorthands for fixture rows. The store goes
// before the data module it works on, also when the suite does not close it itself.
class RecordTestDatabase : public TestDatabase {
public:
    // Opens the main module and, when that succeeded, the store on it.
    bool OpenWithStore();
    void CloseStore() { m_store.reset(); }
    TDeletedDataMod &Store() { return *m_store; }

    db::Database &Data() { return DataMod().DaysawayDB; }
    db::Database &Memory() { return DataMod().MemoryDB; }

    // Fixture SQL on the data database, every value a bound parameter.
    void Exec(const QString &sql, const QVariantMap &params = {});
    // The first column of the first row, or an invalid value when there is no row.
    QVariant Value(const QString &sql, const QVariantMap &params = {});
    int Count(const QString &sql, const QVariantMap &params = {}) { return Value(sql, params).toInt(); } // 0: no row

    // Empties the given data tables.
    void DeleteRows(std::initializer_list<const char *> tables);
    // Empties every table of the store through SQL, the way a fresh session starts.
    void EmptyStoreTables();

private:
    std::unique_ptr<TDeletedDataMod> m_store;
};
