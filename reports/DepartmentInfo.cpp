#include "reports/DepartmentInfo.h"

#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "platform/report/PageWriter.h"
#include "reports/LayoutHelpers.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

const QList<TTabSpec> DeptTabs{{1.25, TJustify::Left, 2.5},
                               {1.5, TJustify::Left, 2.5},
                               {3.8, TJustify::Left, 1.1},
                               {4.95, TJustify::Left, 0.5},
                               {5.6, TJustify::Left, 1.75}};

// `text` at tab 1 in italic on a line of its own.
void ItalicLine(TPageWriter &w, const QString &text)
{
    w.SetItalic(true);
    w.PrintTab(text);
    w.NewLine();
    w.SetItalic(false);
}

// A name at tab 2 on a line of its own.
void NameLine(TPageWriter &w, const QString &name)
{
    w.Tab();
    w.PrintTab(name);
    w.NewLine();
}

} // namespace

void PrintDeptHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    if (job.IncludeEmployees) {
        w.PrintHeader(EmployeeFilterLine(job.EmployeeFilter), TJustify::Center);
        w.SetSectionTop(1.4);
    } else {
        w.SetSectionTop(1.2);
    }
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();
    w.SetFont(FontName, 11);
    SetTabs(w, DeptTabs);
    w.SetBold(true);
    w.SetUnderline(true);
    w.PrintTab(QStringLiteral("Department"));
    w.Tab();
    w.PrintTab(QStringLiteral("Dept ID"));
    w.PrintTab(QStringLiteral("Active"));
    w.PrintTab(QStringLiteral("Manager"));
    FeedIn(w, 14);
}

void PrintDeptReport(TPageWriter &w, TReportJob &job)
{
    bool printed = false;
    bool unassigned = false;
    for (int i = 0; i < job.ItemCount(); ++i) {
        // The "<No Department>" line stands for no record (id 0), whatever its text reads.
        const int deptID = job.SelectedItems->IDs.at(i);
        if (deptID == 0)
            unassigned = true;
        if (deptID <= 0)
            continue;
        TDeptRecClass dept;
        dept.DeptID = deptID;
        dept.Load();
        if (job.NewPage && printed)
            w.NewPage();
        else if (w.LinesLeft() < 2)
            w.NewPage();
        else if (job.IncludeEmployees && printed)
            w.NewLine();
        w.PrintTab(dept.DeptName());
        w.Tab();
        w.PrintTab(dept.DeptCode());
        w.PrintTab(dept.ActiveFlag() ? QStringLiteral("Yes") : QStringLiteral("No"));
        w.PrintTab(dept.GetManagerFullName());
        w.NewLine();
        printed = true;
        if (!job.IncludeEmployees)
            continue;
        TIDStringList employees;
        FillDeptEmployees(employees, job.EmployeeFilter, deptID);
        for (const QString &name : employees.Strings) {
            if (w.LinesLeft() < 2) {
                w.NewPage();
                w.PrintTab(dept.DeptName() + QStringLiteral(" - Continued"));
                w.NewLine();
            }
            NameLine(w, name);
        }
    }
    if (!job.IncludeEmployees || !unassigned)
        return;
    if (w.LinesLeft() < 3 || (job.NewPage && printed))
        w.NewPage();
    else if (printed)
        w.NewLine();
    ItalicLine(w, QStringLiteral("Unassigned Employees"));
    TIDStringList employees;
    FillDeptEmployees(employees, job.EmployeeFilter, 0);
    for (const QString &name : employees.Strings) {
        if (w.LinesLeft() < 1) {
            w.NewPage();
            ItalicLine(w, QStringLiteral("Unassigned Employees - Continued"));
        }
        NameLine(w, name);
    }
}
