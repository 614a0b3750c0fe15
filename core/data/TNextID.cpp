#include "core/data/TNextID.h"

#include "core/data/DADataMod.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"

namespace {

TDaysawayDataMod &Module(TDaysawayDataMod *dataMod)
{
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
    return QStringLiteral("select max(UserID) as MaxIDNum from Users");
}

} // namespace

int GetMaxID(const QString &keyWord, TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod &module = Module(dataMod);
    db::Query query(module.DaysawayDB);
    query.AddLine(MaxIDQuery(keyWord));
    query.Open();
    const int maxID = query.IsEmpty() || query.IsNull(QStringLiteral("MaxIDNum")) ? 0 : query.AsInteger(QStringLiteral("MaxIDNum"));
    query.Close();
    return maxID;
}

void SetNextID(const QString &keyWord, int next, TDaysawayDataMod *dataMod)
{
    db::Table &table = Module(dataMod).tblNextID;
    table.SetIndexName(QString());
    const bool found = table.FindKey({keyWord});
    try {
        if (found) {
            table.Edit();
        } else {
            table.Append();
            table.SetField(QStringLiteral("TableName"), keyWord);
        }
        table.SetField(QStringLiteral("NextID"), next);
        table.Post();
    } catch (...) {
        // The counters table serves every later id: it never stays in edit or insert state. Cancel
        // leaves that state before it reads the row again, so its own failure changes nothing here.
        try {
            table.Cancel();
        } catch (const db::EngineError &) {
        }
        throw;
    }
}

int GetNextID(const QString &keyWord, TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod &module = Module(dataMod);
    db::Table &table = module.tblNextID;
    // The read and the write of the counter must not interleave with another copy's.
    db::TransactionGuard guard{&module.DaysawayDB};
    table.SetIndexName(QString());
    const bool found = table.FindKey({keyWord});
    // Everything that can fail on the way is read before the row is put in edit or insert state.
    const int counter = found ? table.AsInteger(QStringLiteral("NextID")) : 0;
    const int maxID = GetMaxID(keyWord, &module);
    const int id = found ? (maxID >= counter ? maxID + 1 : counter) : (maxID <= 0 ? 1 : maxID + 1);
    SetNextID(keyWord, id + 1, &module);
    guard.Commit();
    return id;
}
