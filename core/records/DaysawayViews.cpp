/*
 * Builds the text rows that windows show for leave entries, reading the main database and the
 * store of deleted entries. DaysawayGridRows and DeletedDaysawayRows work for one employee,
 * DayViewRows for everybody on one date. Global entries are stored once under EmpID 0, so they are
 * filtered by exemption for a single employee and spread over the employees for the day view. The
 * functions use the global DaysawayDataMod, which must be open, and the day view also depends on
 * the signed-in user's UserRights and CurrentDeptID.
 */
#include "core/records/DaysawayViews.h"

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/FormatFloat.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "core/records/TUser.h"
#include "platform/db/Query.h"

namespace {

// Prefers the store that belongs to the current data module and falls back on the global one. The
// result can be null, and both callers then report no deleted entries.
TDeletedDataMod *TheStore()
{
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(DaysawayDataMod);
    return store ? store : DeletedDataMod;
}

bool SeesAllEmployees() { return (UserRights & urAllEntriesAny) != 0; }
bool SeesOwnDepartment() { return (UserRights & urDeptEntriesAny) != 0; }

// Gives, for kind "E", reason "Vacation" and comment "half day", an "E", the name, then " -
// Vacation (half day)". An empty comment adds no brackets.
QString DayViewText(const QString &kind, const QString &lastName, const QString &firstName, const QString &reason,
                    const QString &comment)
{
    QString text = kind + EmpSortName(lastName, firstName) + QStringLiteral(" - ") + reason;
    if (!comment.isEmpty())
        text += QStringLiteral(" (") + comment + QStringLiteral(")");
    return text;
}

} // namespace

bool HasDeletedEntries(int empID)
{
    TDeletedDataMod *store = TheStore();
    if (!store)
        return false;
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select count(*) as Found from Memory.DeletedDaysaway"));
    // DeletedBy is empty or null for the entries a user deleted; rows with another value there are
    // left out. DeletedDaysawayRows uses the same condition, so the two must change together or
    // the flag and the list disagree.
    query.AddLine(QStringLiteral(" where EmpID = :EmpID and (DeletedBy is null or DeletedBy = '')"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    // A count without grouping returns one row even when nothing matches, so the field can be read
    // without a test for an empty result.
    return query.AsInteger(QStringLiteral("Found")) > 0;
}

TGridRows DaysawayGridRows(int empID, TDate startDate, TDate endDate)
{
    TGridRows grid;

    TExemptionList exemptions;
    // With empID 0 the list stays empty, as exemptions belong to single employees.
    if (empID > 0)
        LoadExemptions(exemptions, empID, startDate, endDate);

    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select EmpID, T.ReasonID as ReasonID, WeekDate, Hours, RecType,"));
    query.AddLine(QStringLiteral("  CASE WHEN Comments IS NULL OR Comments = '' THEN 'N' ELSE 'Y' END as CommentFlag,"));
    query.AddLine(QStringLiteral("  CASE WHEN Reason IS NULL THEN '<Reason Not Found>' ELSE Reason END as Reason,"));
    query.AddLine(QStringLiteral("  CASE WHEN DisplayColor IS NULL THEN -16777208 ELSE DisplayColor END as DisplayColor"));
    // The outer join keeps an entry whose reason row is gone; an inner join would silently drop
    // it. The CASE expressions above supply a name and a colour for such a row.
    query.AddLine(QStringLiteral("  from Daysaway T LEFT OUTER JOIN Reason R on (T.ReasonID = R.ReasonID)"));
    query.AddLine(QStringLiteral(" where (EmpID = 0 or EmpID = :EmpID)"));
    query.AddLine(QStringLiteral("   and WeekDate between :StartDate and :EndDate order by WeekDate"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(startDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(endDate));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const TDate day = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        const int reasonID = query.AsInteger(QStringLiteral("ReasonID"));
        const QString recType = query.AsString(QStringLiteral("RecType"));
        // The query fetches all global entries in the range, and the exempted ones are dropped
        // here, one row at a time.
        if (IsExempt(exemptions, recType, empID, reasonID, day))
            continue;
        // the grid draws its cells as plain text, so an "&" in a reason is shown as typed
        grid.Rows << QStringList{FormatDate(day, DateDisplayFormat), query.AsString(QStringLiteral("Reason")),
                                 FormatFloat(HourDisplayFormat, query.AsFloat(QStringLiteral("Hours"))),
                                 recType + (query.AsString(QStringLiteral("CommentFlag")) == QLatin1String("Y")
                                                ? QStringLiteral("*") : QString()),
                                 QString::number(reasonID),
                                 QString::number(query.AsInteger(QStringLiteral("DisplayColor")))};
    }
    // Not limited to the date range: the flag can be true while the grid has no rows.
    grid.DeletedExist = HasDeletedEntries(empID);
    return grid;
}

TIDStringList DeletedDaysawayRows(int empID)
{
    TIDStringList rows;
    TDeletedDataMod *store = TheStore();
    if (!store)
        return rows;
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select EmpID, WeekDate, ReasonID, Hours, RecType from Memory.DeletedDaysaway"));
    query.AddLine(QStringLiteral(" where EmpID = :EmpID and (DeletedBy is null or DeletedBy = '')"));
    query.AddLine(QStringLiteral(" order by WeekDate, ReasonID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    // One query serves all rows: each pass sets a new ReasonID, opens it, and closes it again
    // before the next.
    db::Query reason(DaysawayDataMod->DaysawayDB);
    reason.AddLine(QStringLiteral("select Reason from Reason where ReasonID = :ReasonID"));
    for (query.First(); !query.Eof(); query.Next()) {
        const int reasonID = query.AsInteger(QStringLiteral("ReasonID"));
        reason.SetParam(QStringLiteral("ReasonID"), reasonID);
        reason.Open();
        const QString reasonName = reason.IsEmpty() ? QStringLiteral("<Reason Not Found>")
                                                    : reason.AsString(QStringLiteral("Reason"));
        reason.Close();
        // Either sign is enough: a row stored under employee 7 with record type "G" is still
        // marked as global.
        const bool global = query.AsInteger(QStringLiteral("EmpID")) == 0
                            || query.AsString(QStringLiteral("RecType")) == QLatin1String("G");
        const QString text = FormatDate(FromQDate(query.AsDate(QStringLiteral("WeekDate"))), DateDisplayFormat)
                             + QLatin1Char('|') + (global ? QLatin1Char('G') : QLatin1Char('T')) + reasonName
                             + QLatin1Char('|') + FormatFloat(HourDisplayFormat, query.AsFloat(QStringLiteral("Hours")));
        // The reason's id travels beside the text, because the name cannot stand in for it: two
        // missing reasons both read "<Reason Not Found>".
        rows.Add(text, reasonID);
    }
    return rows;
}

// Walks the day's entries once. An employee entry gives one line or none, while a global entry
// runs a second query and gives a line for each employee it finds, possibly none.
QStringList DayViewRows(TDate date)
{
    QStringList rows;
    db::Database &database = DaysawayDataMod->DaysawayDB;
    db::Query entries(database);
    entries.SetSQL(TDaysawayDataMod::FixedQueryText(QStringLiteral("qryDayView")));
    entries.SetParam(QStringLiteral("WeekDate"), ToQDate(date));
    entries.Open();
    for (entries.First(); !entries.Eof(); entries.Next()) {
        QString comment = entries.AsString(QStringLiteral("Comments"));
        // Keeps a two-line comment on one row of the list: "a\r\nb" becomes "a b".
        comment.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        const QString reason = entries.AsString(QStringLiteral("Reason"));
        const int empID = entries.AsInteger(QStringLiteral("EmpID"));
        if (empID != 0) {
            // The right to all entries is enough alone; the department right also needs the
            // entry's DeptID to equal the user's own.
            const bool shown = SeesAllEmployees()
                               || (SeesOwnDepartment() && entries.AsInteger(QStringLiteral("DeptID")) == CurrentDeptID);
            if (shown)
                rows << DayViewText(QStringLiteral("E"), entries.AsString(QStringLiteral("LastName")),
                                    entries.AsString(QStringLiteral("FirstName")), reason, comment);
            continue;
        }
        // A global entry names every employee employed that day whom the user may see and who is not exempted.
        db::Query employees(database);
        employees.AddLine(QStringLiteral("select LastName, FirstName from Employee"));
        // Both ends count: somebody whose EndDate is the 14th is listed on the 14th but not on the
        // 15th, and a null EndDate means no end.
        employees.AddLine(QStringLiteral(" where StartDate <= :Day and (EndDate is Null or EndDate >= :Day)"));
        if (!SeesAllEmployees()) {
            employees.AddLine(QStringLiteral(" and DeptID = :DeptID"));
            // Set in the same branch as the condition that names it, since the statement has no
            // :DeptID otherwise.
            employees.SetParam(QStringLiteral("DeptID"), CurrentDeptID);
        }
        // An exemption is a row with the employee's id negated: a row with EmpID -7 for this
        // reason and day takes employee 7 off the list.
        employees.AddLine(QStringLiteral(" and EmpID not in (select (EmpID * -1) from Daysaway"));
        employees.AddLine(QStringLiteral("      where ReasonID = :ReasonID and WeekDate = :Day)"));
        employees.SetParam(QStringLiteral("Day"), ToQDate(date));
        employees.SetParam(QStringLiteral("ReasonID"), entries.AsInteger(QStringLiteral("ReasonID")));
        employees.Open();
        for (employees.First(); !employees.Eof(); employees.Next())
            rows << DayViewText(QStringLiteral("G"), employees.AsString(QStringLiteral("LastName")),
                                employees.AsString(QStringLiteral("FirstName")), reason, comment);
    }
    return rows;
}
