/*
 * Gives the record classes small database helpers that keep no state: reading query results,
 * cancelling a pending edit, finding a row to restore and looking up a reason's text. They differ
 * in how they treat engine errors: QueryRows, QueryInts and LocateStoredRow let them pass, while
 * CancelPending and ReasonDescription swallow them.
 */
#include "core/records/RecHelpers.h"

#include "core/data/DADataMod.h"
#include "core/records/RecErrors.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"

QList<QVariantList> QueryRows(db::Database &database, const QString &sql, const QVariantMap &params)
{
    QList<QVariantList> rows;
    db::Query query(database);
    query.AddLine(sql);
    // The keys are parameter names without the colon, so "ReasonID" fills :ReasonID.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    const QStringList names = query.FieldNames();
    for (query.First(); !query.Eof() && !query.IsEmpty(); query.Next()) {
        QVariantList row;
        for (const QString &name : names)
            row << query.Value(name);
        rows << row;
    }
    return rows;
}

QList<int> QueryInts(db::Database &database, const QString &sql, const QVariantMap &params, const QString &column)
{
    QList<int> values;
    db::Query query(database);
    query.AddLine(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    for (query.First(); !query.Eof() && !query.IsEmpty(); query.Next())
        values << query.AsInteger(column);
    return values;
}

void CancelPending(db::Table *table)
{
    try {
        // A null table, or one in neither edit nor insert state, has nothing to cancel.
        if (table && (table->State() == db::Dataset::DatasetState::Edit
                      || table->State() == db::Dataset::DatasetState::Insert))
            table->Cancel();
    } catch (const db::EngineError &) {
    }
}

void LocateStoredRow(db::Table *twin, const QVariantList &key, const QString &missingText)
{
    if (!twin)
        return;
    twin->SetIndexName(QString());
    // The key lists its values in the order of the key fields, for example employee and then
    // reason for an accrual start.
    if (!twin->FindKey(key))
        throw ERecRestoreFailedError(missingText);
}

QString ReasonDescription(int reasonID, TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod *module = dataMod ? dataMod : DaysawayDataMod;
    if (!module)
        return QStringLiteral("<Reason Not Found>");
    // An engine error and a missing row both end in the placeholder below, so a caller that only
    // shows the text needs no error handling.
    try {
        db::Query query(module->DaysawayDB);
        query.AddLine(QStringLiteral("select Reason from Reason where ReasonID = :ReasonID"));
        query.SetParam(QStringLiteral("ReasonID"), reasonID);
        query.Open();
        if (!query.IsEmpty())
            return query.AsString(QStringLiteral("Reason"));
    } catch (const db::EngineError &) {
    }
    return QStringLiteral("<Reason Not Found>");
}
