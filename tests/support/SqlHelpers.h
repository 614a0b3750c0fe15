#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace db {
class Database;
}

// Fixture rows written and read straight through SQL, with every value a bound parameter.
void ExecSql(db::Database &database, const QString &sql, const QVariantMap &params = {});
// The first column of the first row, or an invalid value when there is no row.
QVariant SqlValue(db::Database &database, const QString &sql, const QVariantMap &params = {});
// The first column of the first row as a whole number (NULL reads 0), or `noRow` when there is no row.
int SqlInt(db::Database &database, const QString &sql, const QVariantMap &params = {}, int noRow = -1);
