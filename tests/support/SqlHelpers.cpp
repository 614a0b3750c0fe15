/*
 * Runs one statement per call on a fresh query object: text first, then parameters, then
 * execution, so no parameter carries over to the next call.
 */
#include "support/SqlHelpers.h"

#include "platform/db/Query.h"

namespace {

void Bind(db::Query &query, const QVariantMap &params)
{
    // Keys come without the colon: {"R", 3} fills :R.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
}

} // namespace

void ExecSql(db::Database &database, const QString &sql, const QVariantMap &params)
{
    db::Query query(database);
    query.AddLine(sql);
    Bind(query, params);
    query.ExecSQL();
}

QVariant SqlValue(db::Database &database, const QString &sql, const QVariantMap &params)
{
    db::Query query(database);
    query.AddLine(sql);
    Bind(query, params);
    query.Open();
    // Keeps an empty result apart from a row whose first column is NULL.
    if (query.RecordCount() == 0)
        return QVariant();
    return query.Value(query.FieldNames().value(0));
}

int SqlInt(db::Database &database, const QString &sql, const QVariantMap &params, int noRow)
{
    db::Query query(database);
    query.AddLine(sql);
    Bind(query, params);
    query.Open();
    if (query.RecordCount() == 0)
        return noRow;
    return query.AsInteger(query.FieldNames().value(0));
}
