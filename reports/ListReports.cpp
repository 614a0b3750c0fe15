/*
 * Prints list windows from one table of layouts. Each public header and body function only names a
 * key; the shared header and row printers look up that member and take tabs, headings and columns
 * from it. The header must run before the rows, since it leaves the body's tabs and font in place.
 * PrintListRows lends a window's grid rows to a report job and runs it, while the department list
 * goes another way and hands over department ids for the department report.
 */
#include "reports/ListReports.h"

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"
#include "core/records/TEmp.h"
#include "platform/report/PageWriter.h"
#include "reports/LayoutHelpers.h"
#include "widgets/controls/StringAlignGrid.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

// Says where the line under the page's top comes from: the job's group title, or the text for the
// current EmpDisplayMode.
enum class TCentredLine { None, GroupTitle, EmployeeFilter };

// One member of the family: its centred line, where its body starts, its tabs with their column headings
// and the grid column printed at each.
struct TListMember {
    // Besides finding the member, the key switches on the special handling of "DaysawayList" in
    // both printers.
    const char *Key;
    TCentredLine Line;
    // Members with a centred line, which is printed at 0.9, start their body at 1.4; those without
    // one start at 1.1.
    double BodyTop;
    // Tabs, Headings and Columns run in parallel: entry n of each describes the same printed
    // column. Texts are placed by stepping to the next tab, so an entry added to or removed from
    // one list needs the same change in the other two.
    QList<TTabSpec> Tabs;
    QStringList Headings;
    QList<int> Columns;
};

// Built on the first call and kept until the program ends, so references to its members stay
// valid. The empty third heading of "DaysawayList" is filled in when the header is printed.
const QList<TListMember> &Members()
{
    static const QList<TListMember> members{
        {"DaysawayList",
         TCentredLine::GroupTitle,
         1.4,
         {{1.5, TJustify::Left, 0.75}, {2.5, TJustify::Left, 2.0}, {4.55, TJustify::Right, 0.5}},
         {QStringLiteral("Date"), QStringLiteral("Daysaway Reason"), QString()},
         {0, 1, 2}},
        {"ReasonList",
         TCentredLine::None,
         1.1,
         {{1.75, TJustify::Left, 2.5}, {4.3, TJustify::Left, 0.5}, {4.95, TJustify::Left, 0.5}},
         {QStringLiteral("Daysaway Reason"), QStringLiteral("Active"), QStringLiteral("Policy")},
         {0, 1, 2}},
        {"EmployeeList",
         TCentredLine::EmployeeFilter,
         1.4,
         {{0.7, TJustify::Left, 1.95},
          {2.65, TJustify::Left, 1.25},
          {3.95, TJustify::Left, 0.75},
          {4.75, TJustify::Left, 0.8},
          {5.6, TJustify::Center, 0.6},
          {6.25, TJustify::Left, 1.5}},
         {QStringLiteral("Name"), QStringLiteral("Employee ID"), QStringLiteral("Start Date"), QStringLiteral("Term Date"),
          QStringLiteral("Benefits"), QStringLiteral("Department")},
         {0, 1, 2, 3, 4, 5}},
        {"UserList",
         TCentredLine::None,
         1.1,
         {{2.75, TJustify::Left, 2.0}, {4.8, TJustify::Left, 0.5}},
         {QStringLiteral("User ID"), QStringLiteral("User Type")},
         {0, 1}},
        {"BenefitList",
         TCentredLine::None,
         1.1,
         {{0.75, TJustify::Left, 2.05},
          {2.35, TJustify::Left, 1.5},
          {4.3, TJustify::Left, 0.55},
          {4.95, TJustify::Left, 0.95},
          {6.0, TJustify::Left, 1.0},
          {7.05, TJustify::Left, 1.0}},
         {QStringLiteral("Benefit"), QStringLiteral("Policy"), QStringLiteral("Default"), QStringLiteral("Benefit Year"),
          QStringLiteral("Earned Time"), QStringLiteral("Rate Change")},
         {0, 1, 2, 3, 4, 5}},
        {"UserFieldList",
         TCentredLine::None,
         1.1,
         {{2.75, TJustify::Left, 2.0}, {4.8, TJustify::Left, 0.5}},
         {QStringLiteral("Data Item Name"), QStringLiteral("Active")},
         {0, 1}},
    };
    return members;
}

const TListMember &Member(const char *key)
{
    for (const TListMember &member : Members())
        if (qstrcmp(member.Key, key) == 0)
            return member;
    // An unknown key gets the first member of the table, "DaysawayList", so moving that entry
    // changes the fallback.
    return Members().first();
}

// A cell holds the record's own text ("R&D" is "R&D"), on the screen and on paper.
QString CellText(const QStringList &row, int column)
{
    // A row shorter than expected gives an empty text here, which still takes its tab and keeps
    // the later columns in place.
    return row.value(column);
}

// Hidden columns of the entry list: the record type (with "*" for a comment) and the reason's colour.
constexpr int EntryTypeColumn = 3;
constexpr int EntryColorColumn = 5;

void PrintHeaderOf(TPageWriter &w, const TReportJob &job, const TListMember &member)
{
    w.SetCutToColumns(true); // texts of plain columns stop at the next column
    w.SetFont(FontName, 14);
    w.SetBold(true);
    if (member.Line != TCentredLine::None) {
        w.SetSectionTop(0.9);
        QString line = job.GroupTitle;
        if (member.Line == TCentredLine::EmployeeFilter)
            line = EmployeeFilterLine(EmpDisplayMode);
        w.PrintHeader(line, TJustify::Center);
    }
    w.SetSectionTop(member.BodyTop);
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();
    w.SetFont(FontName, 11);
    // Headings and their tabs are copied because the entry list adjusts them below, while the
    // table is shared by every later print.
    QList<TTabSpec> headingTabs = member.Tabs;
    QStringList headings = member.Headings;
    if (qstrcmp(member.Key, "DaysawayList") == 0) {
        headingTabs[0].Justify = TJustify::Center; // "Date" stands centred over its column
        // The unit is looked up at each header, so the heading follows the RecordInDays setting in
        // force at that moment.
        headings[2] = RecordInDays ? QStringLiteral("Days") : QStringLiteral("Hours");
    }
    SetTabs(w, headingTabs);
    w.SetBold(true);
    w.SetUnderline(true);
    for (const QString &heading : headings)
        w.PrintTab(heading);
    FeedIn(w, 14);
    // The body's own tabs replace the heading tabs here. PrintRowsOf sets none itself, so without
    // this the entry list's dates would be centred like their heading.
    SetTabs(w, member.Tabs);
}

void PrintRowsOf(TPageWriter &w, const TReportJob &job, const TListMember &member)
{
    if (!job.ListRows)
        return;
    const bool entries = qstrcmp(member.Key, "DaysawayList") == 0;
    // The printer is asked once for the whole list, only for leave entries, and only when the job
    // supplies the function.
    const bool reasonColors = entries && job.PrinterShowsColors && job.PrinterShowsColors();
    for (const QStringList &row : job.ListRows->Rows) {
        // With a single line left the row moves to a new page, so the last line of a page stays
        // empty.
        if (w.LinesLeft() < 2)
            w.NewPage();
        for (int column : member.Columns) {
            QString text = CellText(row, column);
            // The reason column of the entry list also shows whether an entry is global. The
            // comment mark is removed before the comparison, so types "G" and "G*" both turn
            // "Vacation" into "Vacation - Global".
            if (entries && column == 1) {
                QString type = row.value(EntryTypeColumn);
                type.remove(QLatin1Char('*'));
                if (type == QLatin1String("G"))
                    text += QStringLiteral(" - Global");
                PrintInColor(w, text, ReportColor(row.value(EntryColorColumn).toInt()), reasonColors);
                // PrintInColor has already used this column's tab; printing again below would
                // shift the rest of the row.
                continue;
            }
            w.PrintTab(text);
        }
        w.NewLine();
    }
}

} // namespace

// Must run before the header, which prints this title. An id of 0 or less stands for the global
// entries and gives, for the year 2020, "Global Daysaway - 2020"; otherwise the employee is loaded
// just for the name, and a missing one raises an error.
void EntryListBeforePrint(TReportJob &job)
{
    const QString who = job.EntryListEmpID > 0 ? FullName(*LoadEmployee(job.EntryListEmpID)) : QStringLiteral("Global Daysaway");
    job.GroupTitle = who + QStringLiteral(" - ") + QString::number(job.EntryListYear);
}

// Each pair passes the same key to both halves, so headings and rows share one layout. The field
// list's key is "UserFieldList", unlike its function names.
void PrintEntryListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("DaysawayList")); }
void PrintEntryList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("DaysawayList")); }
void PrintReasonListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("ReasonList")); }
void PrintReasonList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("ReasonList")); }
void PrintEmployeeListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("EmployeeList")); }
void PrintEmployeeList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("EmployeeList")); }
void PrintUserListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("UserList")); }
void PrintUserList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("UserList")); }
void PrintBenefitListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("BenefitList")); }
void PrintBenefitList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("BenefitList")); }
void PrintFieldListHeader(TPageWriter &w, const TReportJob &job) { PrintHeaderOf(w, job, Member("UserFieldList")); }
void PrintFieldList(TPageWriter &w, TReportJob &job) { PrintRowsOf(w, job, Member("UserFieldList")); }

// Cells keep their grid position, so the column numbers in the table and the entry type and colour
// columns are plain grid columns. Leaving out a hidden column here would shift those after it.
TGridRows GridRowsForPrint(const TStringAlignGrid &grid)
{
    TGridRows rows;
    for (int r = 0; r < grid.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.ColCount(); ++c)
            cells << grid.Cell(c, r);
        rows.Rows << cells;
    }
    return rows;
}

// The job only points at `rows`, and the host is gone when this function returns, so the caller's
// rows need to live just as long as the call. The wait cursor covers the same span.
bool PrintListRows(QWidget *owner, const QString &reportKey, const TGridRows &rows, const TEntryListOptions &entryList,
                   TReportDestination destination)
{
    TWaitCursor wait;
    TfrmDAReport host(owner);
    host.Job.ReportKey = reportKey;
    host.Job.ListRows = &rows;
    // Set for every key; lists other than the entry list simply carry the defaults, year 0 and
    // employee 0.
    host.Job.EntryListYear = entryList.Year;
    host.Job.EntryListEmpID = entryList.EmpID;
    host.Job.EntryListOrder = entryList.Order;
    return host.Execute(destination);
}

TIDStringList DepartmentItemsOf(const TGridRows &rows)
{
    constexpr int DeptIDColumn = 4;
    TIDStringList items;
    for (const QStringList &row : rows.Rows) {
        bool ok = false;
        const int id = row.value(DeptIDColumn).toInt(&ok);
        // Both tests are needed: an empty or non-numeric cell fails the conversion, while "0" and
        // "-1" convert but are no department ids. A cell with "7" adds the row's name with id 7.
        if (ok && id > 0)
            items.Add(CellText(row, 0), id);
    }
    return items;
}

bool PrintDepartmentRows(QWidget *owner, const TGridRows &rows, TReportDestination destination)
{
    TWaitCursor wait;
    // Declared before the host and therefore destroyed after it, which keeps the address given to
    // SetSelectedItems valid for the host's whole life.
    const TIDStringList items = DepartmentItemsOf(rows);
    TfrmDAReport host(owner);
    host.Job.ReportKey = QStringLiteral("Department");
    host.SetSelectedItems(&items);
    return host.Execute(destination);
}
