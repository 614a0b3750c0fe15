/*
 * Hands out record ids from the counter table, one row for each key word. GetNextID compares the
 * stored counter with the highest id really in use, takes the larger candidate and writes back the
 * number after it, all in one transaction.
 */
#include "core/TNextID.h"

#include "core/DADataMod.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"

namespace {

TDaysawayDataMod &Module(TDaysawayDataMod *dataMod)
{
    // The caller's module wins; the global one is used only when none is passed.
    TDaysawayDataMod *module = dataMod ? dataMod : DaysawayDataMod;
    if (!module)
        throw db::EngineError(db::ErrorCode::Misuse, QStringLiteral("No data module is open."));
    return *module;
}

QString MaxIDQuery(const QString &keyWord)
{
    // Fixed texts only: the key word picks one of them and is never spliced into the SQL.
    if (keyWord == QLatin1String("Benefit"))
        return QStringLiteral("select max(PolicyID) as MaxIDNum from BenefitPolicy");
    if (keyWord == QLatin1String("Depts"))
        return QStringLiteral("select max(DeptID) as MaxIDNum from Dept");
    if (keyWord == QLatin1String("Emps"))
        return QStringLiteral("select max(EmpID) as MaxIDNum from Employee");
    if (keyWord == QLatin1String("Fields"))
        return QStringLiteral("select max(FieldID) as MaxIDNum from Field");
    if (keyWord == QLatin1String("Reason"))
        return QStringLiteral("select max(ReasonID) as MaxIDNum from Reason");
    // Any other key word ends here, so a new kind of record needs its own branch above or it is
    // numbered after Users.
    return QStringLiteral("select max(UserID) as MaxIDNum from Users");
}

} // namespace

int GetMaxID(const QString &keyWord, TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod &module = Module(dataMod);
    db::Query query(module.DaysawayDB);
    query.AddLine(MaxIDQuery(keyWord));
    query.Open();
    // SQL's max() over an empty table gives one row holding null, which counts as 0 here.
    const int maxID = query.IsEmpty() || query.IsNull(QStringLiteral("MaxIDNum")) ? 0 : query.AsInteger(QStringLiteral("MaxIDNum"));
    query.Close();
    return maxID;
}

int GetNextID(const QString &keyWord, TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod &module = Module(dataMod);
    db::Table &table = module.tblNextID;
    // The read and the write of the counter must not interleave with another copy's.
    db::TransactionGuard guard{&module.DaysawayDB};
    table.SetIndexName(QString());
    int id;
    if (table.FindKey({keyWord})) {
        id = table.AsInteger(QStringLiteral("NextID"));
        const int maxID = GetMaxID(keyWord, &module);
        // Repairs a counter that has fallen behind: with NextID 5 and a highest id of 9, the
        // result is 10 and 11 is stored.
        if (maxID >= id)
            id = maxID + 1;
        table.Edit();
    } else {
        table.Append();
        table.SetField(QStringLiteral("TableName"), keyWord);
        const int maxID = GetMaxID(keyWord, &module);
        id = maxID <= 0 ? 1 : maxID + 1;
    }
    table.SetField(QStringLiteral("NextID"), id + 1);
    try {
        table.Post();
    } catch (...) {
        // Drops the half-written row, so the shared table is not left in edit state; the
        // transaction stays uncommitted.
        table.Cancel();
        throw;
    }
    guard.Commit();
    return id;
}
