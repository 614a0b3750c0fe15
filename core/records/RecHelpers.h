#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class TDaysawayDataMod;
namespace db {
class Database;
class Table;
} // namespace db

// Small steps the record classes share: reading the keys of dependent rows, undoing a half-written row,
// checking that a row to restore is in the store.

// Every row of the query's result, each as its values in the order of the select list.
QList<QVariantList> QueryRows(db::Database &database, const QString &sql, const QVariantMap &params);

// One integer column of every row of the query's result.
QList<int> QueryInts(db::Database &database, const QString &sql, const QVariantMap &params, const QString &column);

// Drops an edit or append still pending on the table; an engine error on the way is of no further use.
void CancelPending(db::Table *table);

// Positions the store's table on the row to restore; throws ERecRestoreFailedError with missingText when
// it is not there. Without a store table nothing is checked: the restore itself reports that.
void LocateStoredRow(db::Table *twin, const QVariantList &key, const QString &missingText);

// The reason's description, "<Reason Not Found>" when it cannot be read.
QString ReasonDescription(int reasonID, TDaysawayDataMod *dataMod = nullptr);
