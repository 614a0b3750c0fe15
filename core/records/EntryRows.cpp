#include "core/records/EntryRows.h"

#include "core/data/DADataMod.h"
#include "platform/db/Query.h"

QList<TEntryRow> EmployeeEntryRows(int empID, TDate fromDate, TDate toDate, TDaysawayDataMod *dataMod)
{
    QList<TEntryRow> rows;
    if (!dataMod)
        dataMod = DaysawayDataMod;
    if (!dataMod || fromDate > toDate)
        return rows;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select D.WeekDate as WeekDate, D.ReasonID as ReasonID, D.Hours as Hours,"));
    query.AddLine(QStringLiteral("       R.ReasonID as FoundReason, R.Reason as Reason"));
    query.AddLine(QStringLiteral("  from Daysaway D left outer join Reason R on (R.ReasonID = D.ReasonID)"));
    query.AddLine(QStringLiteral(" where (D.EmpID = 0 or D.EmpID = :EmpID) and D.WeekDate between :StartDate and :EndDate"));
    // An exemption row (EmpID = minus the employee's id) takes a global entry of its day and reason off
    // this employee; the employee's own entries are never taken off.
    query.AddLine(QStringLiteral("   and not (coalesce(D.RecType, '') <> 'E' and exists (select 1 from Daysaway X"));
    query.AddLine(QStringLiteral("        where X.EmpID = -(:EmpID) and X.WeekDate = D.WeekDate and X.ReasonID = D.ReasonID))"));
    query.AddLine(QStringLiteral(" order by D.WeekDate, D.ReasonID, D.EmpID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(fromDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(toDate));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TEntryRow row;
        row.WeekDate = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        row.ReasonID = query.AsInteger(QStringLiteral("ReasonID"));
        row.Hours = float(query.AsFloat(QStringLiteral("Hours")));
        row.ReasonName = query.IsNull(QStringLiteral("FoundReason")) ? QStringLiteral("<Reason Not Found>")
                                                                     : query.AsString(QStringLiteral("Reason"));
        rows << row;
    }
    return rows;
}
