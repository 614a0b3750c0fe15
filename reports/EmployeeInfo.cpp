#include "reports/EmployeeInfo.h"

#include <QFontMetrics>
#include <memory>

#include "core/AppGlobals.h"
#include "core/records/RecErrors.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmp.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/records/TUserField.h"
#include "platform/report/PageWriter.h"
#include "reports/LayoutHelpers.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

const QList<TTabSpec> HeadingTabs{{0.75, TJustify::Left, 2.5}};
const QList<TTabSpec> DetailTabs{{0.75, TJustify::Left, 2.5},
                                 {1.0, TJustify::Left, 0.95},
                                 {2.0, TJustify::Left, 1.45},
                                 {4.0, TJustify::Left, 0.7},
                                 {4.75, TJustify::Left, 1.45}};

QList<TTabSpec> CustomItemTabs(double width)
{
    return {{0.75, TJustify::Left, 2.5}, {1.0, TJustify::Left, width}, {1.1 + width, TJustify::Left, 1.45}};
}

QList<TTabSpec> AccrualTabs(bool accrualStarts)
{
    return {{0.75, TJustify::Left, 2.5},
            {1.0, TJustify::Left, 1.95},
            accrualStarts ? TTabSpec{3.0, TJustify::Right, 0.5} : TTabSpec{3.0, TJustify::Left, 2.0},
            {3.75, TJustify::Left, 0.95},
            {4.75, TJustify::Left, 2.0}};
}

// The comments are wrapped between these edges.
constexpr double CommentLeft = 1.25;
constexpr double CommentRight = 7.5;

// A row of the details: label at tab 2, value at tab 3.
void DetailRow(TPageWriter &w, const QString &label, const QString &value)
{
    w.Tab();
    w.PrintTab(label);
    w.PrintTab(value);
    w.NewLine();
}

// The body of one job.
class TEmpInfoPrinter {
public:
    TEmpInfoPrinter(TPageWriter &w, TReportJob &job) : w(w), job(job) {}

    void Run();

private:
    void PrintEmpInfoEmployee(const TEmployeeRecClass &emp, const QString &groupName);
    void PrintDetails(const TEmployeeRecClass &emp, const QString &groupName);
    void PrintComments(const TEmployeeRecClass &emp, const QString &groupName);
    void PrintAccruals(const TEmployeeRecClass &emp, const QString &groupName);
    void PrintAccrualHeading();
    void GroupHeadingFor(const QString &groupName)
    {
        if (!groupName.isEmpty() && !job.NewPage)
            GroupHeading(w, groupName + QStringLiteral(" - Continued"), true);
    }
    // A new page, the group heading and the employee heading.
    void BreakWithHeadings(const TEmployeeRecClass &emp, const QString &groupName)
    {
        w.NewPage();
        GroupHeadingFor(groupName);
        w.SetBold(true);
        w.PrintTab(emp.GetSortName() + QStringLiteral(" - Continued"));
        FeedIn(w, 14);
    }

    TPageWriter &w;
    TReportJob &job;
    std::unique_ptr<TUserFieldListClass> m_fields;
};

void TEmpInfoPrinter::PrintDetails(const TEmployeeRecClass &emp, const QString &groupName)
{
    if (w.LinesLeft() < 4) {
        w.NewPage();
        GroupHeadingFor(groupName);
    }
    SetTabs(w, DetailTabs);
    DetailRow(w, QStringLiteral("Employee ID:"), emp.EmpCode());
    w.Tab();
    w.PrintTab(QStringLiteral("Start Date:"));
    w.PrintTab(emp.StartDate() > 0 ? DateText(emp.StartDate()) : QString());
    if (emp.EndDate() > 0) {
        w.PrintTab(QStringLiteral("Term Date:"));
        w.PrintTab(DateText(emp.EndDate()));
    }
    w.NewLine();
    DetailRow(w, QStringLiteral("Benefits:"),
              emp.EligibleFlag() ? QStringLiteral("Eligible to earn benefit hours") : QStringLiteral("Not eligible to earn benefit hours"));
    DetailRow(w, QStringLiteral("Department:"), emp.GetDeptName());
    DetailRow(w, QStringLiteral("Position:"), emp.Position());
    w.NewLine();

    if (!m_fields || m_fields->Count() == 0)
        return;
    double widest = 0;
    for (int i = 0; i < m_fields->Count(); ++i)
        widest = qMax(widest, w.TextWidth(m_fields->Items(i)->FieldDesc()));
    const QList<TTabSpec> itemTabs = CustomItemTabs(widest + 0.2);
    SetTabs(w, itemTabs);
    for (int i = 0; i < m_fields->Count(); ++i) {
        const TUserFieldRecClass *field = m_fields->Items(i);
        if (w.LinesLeft() < 1) {
            BreakWithHeadings(emp, groupName);
            SetTabs(w, itemTabs);
        }
        QString value;
        try {
            TEmpFieldRecClass item;
            item.EmpID = emp.EmpID;
            item.FieldID = field->FieldID;
            item.Load();
            value = item.FieldValue();
        } catch (const ERecError &) {
            // No value stored for this employee: the item prints empty.
        }
        DetailRow(w, field->FieldDesc() + QLatin1Char(':'), value);
    }
    w.NewLine();
}

void TEmpInfoPrinter::PrintComments(const TEmployeeRecClass &emp, const QString &groupName)
{
    if (w.LinesLeft() < 3)
        BreakWithHeadings(emp, groupName);
    SetTabs(w, DetailTabs);
    w.Tab();
    w.PrintTab(QStringLiteral("Comments:"));
    w.NewLine();
    // The comment edges hold for this section only: the page edges govern the centred lines of later
    // page headers and everything printed after the comments.
    const double left = w.SectionLeft(), right = w.SectionRight();
    const auto commentEdges = [&] {
        w.SetSectionLeft(CommentLeft);
        w.SetSectionRight(CommentRight);
    };
    const auto pageEdges = [&] {
        w.SetSectionLeft(left);
        w.SetSectionRight(right);
    };
    commentEdges();
    const QString comments = emp.Comments();
    if (comments.isEmpty()) {
        w.PrintLeft(QStringLiteral("<None>"), w.SectionLeft());
        w.NewLine();
    } else {
        w.Memo.SetText(comments);
        while (!w.Memo.Empty()) {
            w.PrintLeft(w.MemoLine(), w.SectionLeft());
            w.NewLine();
            if (!w.Memo.Empty() && w.LinesLeft() < 2) {
                pageEdges();
                BreakWithHeadings(emp, groupName);
                SetTabs(w, DetailTabs);
                w.Tab();
                w.PrintTab(QStringLiteral("Comments - Continued:"));
                w.NewLine();
                commentEdges();
            }
        }
    }
    pageEdges();
    w.NewLine();
}

void TEmpInfoPrinter::PrintAccrualHeading()
{
    SetTabs(w, AccrualTabs(job.PrintAccrualStarts));
    w.SetBold(true);
    w.SetUnderline(true);
    w.Tab();
    w.PrintTab(QStringLiteral("Accrued Benefit"));
    if (job.PrintAccrualStarts) {
        w.PrintTab(RecordInDays ? QStringLiteral("Days") : QStringLiteral("Hours"));
        w.PrintTab(QStringLiteral("As Of Date"));
    }
    if (job.PrintPolicies)
        w.PrintTab(QStringLiteral("Policy"));
    FeedIn(w, 14);
}

void TEmpInfoPrinter::PrintAccruals(const TEmployeeRecClass &emp, const QString &groupName)
{
    if (w.LinesLeft() < 3)
        BreakWithHeadings(emp, groupName);
    PrintAccrualHeading();
    TAccrualListClass starts;
    starts.EmpID = emp.EmpID;
    starts.LoadForEmployee();
    for (int i = 0; i < starts.Count(); ++i) {
        const TEmpAccrualRecClass *start = starts.Items(i);
        if (w.LinesLeft() < 1) {
            BreakWithHeadings(emp, groupName);
            PrintAccrualHeading();
        }
        w.Tab();
        w.PrintTab(start->GetReasonName());
        if (job.PrintAccrualStarts) {
            w.PrintTab(Amount(start->AccruedHours()));
            w.PrintTab(DateText(start->AccrualDate()));
        }
        if (job.PrintPolicies) {
            QString policy;
            try {
                TEmpBenefitPolicyRecClass assignment;
                assignment.EmpID = emp.EmpID;
                assignment.ReasonID = start->ReasonID;
                assignment.Load();
                policy = assignment.GetPolicyName();
            } catch (const ERecError &) {
                // No assignment: the reason's default policy applies.
            }
            if (policy.isEmpty())
                policy = GetDefaultPolicyName(start->ReasonID);
            if (policy == QLatin1String("<New Policy>"))
                policy.clear();
            w.PrintTab(policy);
        }
        w.NewLine();
    }
    w.NewLine();
}

void TEmpInfoPrinter::PrintEmpInfoEmployee(const TEmployeeRecClass &emp, const QString &groupName)
{
    if (job.PrintEmployeeInfo)
        PrintDetails(emp, groupName);
    if (job.PrintComments)
        PrintComments(emp, groupName);
    if (job.PrintAccrualStarts || job.PrintPolicies)
        PrintAccruals(emp, groupName);
}

void TEmpInfoPrinter::Run()
{
    if (job.PrintEmployeeInfo) {
        QFont font(FontName);
        font.setPointSizeF(11);
        m_fields = std::make_unique<TUserFieldListClass>(QFontMetrics(font));
    }
    const int count = job.ItemCount();
    if (job.ByEmployee) {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TEmployeeRecClass> emp = LoadEmployee(job.SelectedItems->IDs.at(i));
            if (!job.NewPage) {
                if (w.LinesLeft() < 4)
                    w.NewPage();
                SetTabs(w, HeadingTabs);
                GroupHeading(w, emp->GetSortName(), false);
            }
            PrintEmpInfoEmployee(*emp, QString());
            AfterItem(w, job, i, [&](int next) { return FullName(*LoadEmployee(job.SelectedItems->IDs.at(next))); });
        }
        return;
    }
    bool previousListed = false;
    for (int d = 0; d < count; ++d) {
        const QString deptName = job.SelectedItems->Strings.at(d);
        TIDStringList employees;
        FillDeptEmployees(employees, EmpDisplayMode, job.SelectedItems->IDs.at(d));
        if (!job.NewPage) {
            BeforeGroup(w, 6, previousListed);
            SetTabs(w, HeadingTabs);
            GroupHeading(w, deptName, true);
            if (employees.Count() == 0) {
                w.NewLine();
                w.NewLine();
            }
        } else if (d > 0) {
            job.GroupTitle = deptName;
            w.NewPage();
        }
        for (int e = 0; e < employees.Count(); ++e) {
            SetTabs(w, HeadingTabs);
            if (w.LinesLeft() < 5) {
                w.NewPage();
                if (!job.NewPage)
                    GroupHeading(w, deptName + QStringLiteral(" - Continued"), true);
            } else if (e > 0) {
                w.NewLine();
            }
            std::unique_ptr<TEmployeeRecClass> emp = LoadEmployee(employees.IDs.at(e));
            w.SetBold(true);
            w.PrintTab(emp->GetSortName());
            FeedIn(w, 14);
            PrintEmpInfoEmployee(*emp, deptName);
        }
        previousListed = employees.Count() > 0;
    }
}

} // namespace

void EmpInfoBeforePrint(TReportJob &job)
{
    if (!job.NewPage || job.ItemCount() == 0)
        return;
    job.GroupTitle = job.ByEmployee ? FullName(*LoadEmployee(job.SelectedItems->IDs.first())) : job.SelectedItems->Strings.first();
}

void PrintEmpInfoHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    double bodyTop = 1.2;
    if (job.ByEmployee) {
        if (job.NewPage) {
            w.PrintHeader(job.GroupTitle, TJustify::Center);
            bodyTop = 1.4;
        }
    } else {
        w.PrintHeader(EmployeeFilterLine(EmpDisplayMode), TJustify::Center);
        w.SetSectionTop(1.2);
        bodyTop = 1.4;
        if (job.NewPage) {
            w.PrintHeader(job.GroupTitle, TJustify::Center);
            bodyTop = 1.6;
        }
    }
    w.SetSectionTop(bodyTop);
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();
    w.SetFont(FontName, 11);
    SetTabs(w, HeadingTabs);
}

void PrintEmpInfoReport(TPageWriter &w, TReportJob &job)
{
    TEmpInfoPrinter(w, job).Run();
}
