#include "core/records/EntryRows.h"

#include "core/data/DADataMod.h"
#include "platform/db/Cursor.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"

#include <QHash>

#include <limits>

namespace {

// The employee's own entries and the global ones between the two days, less those an exemption row
// (EmpID = minus the employee's id) takes off this employee; the employee's own entries are never taken
// off.
const QString kEntryRowsSql = QStringLiteral(
    "select D.WeekDate as WeekDate, D.ReasonID as ReasonID, D.Hours as Hours,\n"
    "       R.ReasonID as FoundReason, R.Reason as Reason\n"
    "  from Daysaway D left outer join Reason R on (R.ReasonID = D.ReasonID)\n"
    " where (D.EmpID = 0 or D.EmpID = :EmpID) and D.WeekDate between :StartDate and :EndDate\n"
    "   and not (coalesce(D.RecType, '') <> 'E' and exists (select 1 from Daysaway X\n"
    "        where X.EmpID = -(:EmpID) and X.WeekDate = D.WeekDate and X.ReasonID = D.ReasonID))\n"
    " order by D.WeekDate, D.ReasonID, D.EmpID");

const QString kReasonNotFound = QStringLiteral("<Reason Not Found>");

// The rows read straight from the statement, as long as each is as the program stores it (a plain date,
// a whole reason number, hours a number or empty, a reason name a text or empty): then they read as the
// query's conversions read them. False at the first row that is not; the caller reads them the query's
// way instead.
bool ReadPlainEntryRows(db::Session &session, int empID, const QDate &from, const QDate &to, QList<TEntryRow> &rows)
{
    using Kind = db::Cursor::Kind;
    db::Cursor cursor(session, kEntryRowsSql);
    cursor.Bind(QStringLiteral(":EmpID"), empID);
    cursor.Bind(QStringLiteral(":StartDate"), from);
    cursor.Bind(QStringLiteral(":EndDate"), to);
    QHash<int, QString> names; // one text per reason, shared by its rows
    while (cursor.Next()) {
        const Kind hours = cursor.KindOf(2);
        const Kind name = cursor.KindOf(4);
        if (cursor.KindOf(0) != Kind::Text || cursor.KindOf(1) != Kind::Integer
            || (hours != Kind::Integer && hours != Kind::Float && hours != Kind::Null)
            || (name != Kind::Text && name != Kind::Null))
            return false;
        int size = 0;
        const char *date = cursor.TextData(0, size);
        int year = 0, month = 0, day = 0;
        const long long reason = cursor.AsInt64(1);
        if (!PlainDateParts(date, size, year, month, day) || reason < std::numeric_limits<int>::min()
            || reason > std::numeric_limits<int>::max())
            return false;
        TEntryRow row;
        row.WeekDate = EncodeDate(year, month, day);
        row.ReasonID = int(reason);
        row.Hours = hours == Kind::Null ? 0.0f : float(cursor.AsDouble(2));
        if (cursor.KindOf(3) == Kind::Null) {
            row.ReasonName = kReasonNotFound;
        } else {
            auto it = names.constFind(row.ReasonID);
            if (it == names.cend()) {
                int nameSize = 0;
                const char *text = name == Kind::Text ? cursor.TextData(4, nameSize) : nullptr;
                it = names.insert(row.ReasonID, text ? QString::fromUtf8(text, nameSize) : QString());
            }
            row.ReasonName = *it;
        }
        rows << row;
    }
    return true;
}

} // namespace

QList<TEntryRow> EmployeeEntryRows(int empID, TDate fromDate, TDate toDate, TDaysawayDataMod *dataMod)
{
    QList<TEntryRow> rows;
    if (!dataMod)
        dataMod = DaysawayDataMod;
    if (!dataMod || fromDate > toDate)
        return rows;
    if (ReadPlainEntryRows(dataMod->DaysawayDB.GetSession(), empID, ToQDate(fromDate), ToQDate(toDate), rows))
        return rows;
    rows.clear();
    db::Query query(dataMod->DaysawayDB);
    query.SetSQL(kEntryRowsSql.split(QLatin1Char('\n')));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(fromDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(toDate));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TEntryRow row;
        row.WeekDate = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        row.ReasonID = query.AsInteger(QStringLiteral("ReasonID"));
        row.Hours = float(query.AsFloat(QStringLiteral("Hours")));
        row.ReasonName = query.IsNull(QStringLiteral("FoundReason")) ? kReasonNotFound : query.AsString(QStringLiteral("Reason"));
        rows << row;
    }
    return rows;
}
