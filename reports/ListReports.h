#pragma once

#include "reports/Preview.h"
#include "reports/ReportJob.h"

class QWidget;
class TStringAlignGrid;

namespace rpt {
class TPageWriter;
}

// The six list printouts: the rows of a list window's grid as the window shows them, one printed row per
// grid row, the named columns at the member's tab stops. The rows come in the job's ListRows.

// The year list of leave entries ("DaysawayList").
void EntryListBeforePrint(TReportJob &job);
void PrintEntryListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintEntryList(rpt::TPageWriter &report, TReportJob &job);
// The reason, employee, user, benefit policy and custom data item lists.
void PrintReasonListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintReasonList(rpt::TPageWriter &report, TReportJob &job);
void PrintEmployeeListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintEmployeeList(rpt::TPageWriter &report, TReportJob &job);
void PrintUserListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintUserList(rpt::TPageWriter &report, TReportJob &job);
void PrintBenefitListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintBenefitList(rpt::TPageWriter &report, TReportJob &job);
void PrintFieldListHeader(rpt::TPageWriter &report, const TReportJob &job);
void PrintFieldList(rpt::TPageWriter &report, TReportJob &job);

// A grid's rows from the top down, every cell of every column: what a list window hands to its printout.
TGridRows GridRowsForPrint(const TStringAlignGrid &grid);

// What a list window's Print button runs: the key's printout of `rows` on the printer, after the print
// setup window. The year list of entries also gives its year, employee (0 or less: the global entries)
// and order. False when nothing was printed.
struct TEntryListOptions {
    int Year = 0;
    int EmpID = 0;
    QString Order;
};
bool PrintListRows(QWidget *owner, const QString &reportKey, const TGridRows &rows,
                   const TEntryListOptions &entryList = {},
                   TReportDestination destination = TReportDestination::Printer);

// The department list window prints the department report ("Department List", no employees) of the
// departments it lists, in its order: the names and ids of its grid rows (name in column 0, DeptID in
// column 4), rows without an id left out.
TIDStringList DepartmentItemsOf(const TGridRows &rows);
bool PrintDepartmentRows(QWidget *owner, const TGridRows &rows, TReportDestination destination = TReportDestination::Printer);
