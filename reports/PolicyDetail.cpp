/*
 * Prints benefit policies as blocks: a row of columns, then, if the job asks, the rate bands and
 * the assigned employees. PolicyBeforePrint and PrintPolicyHeader supply the group title and
 * column heads, and TPolicyPrinter walks either the selected policies or the policies of each
 * selected benefit. Tab stops are shared state: bands and members replace the policy stops, which
 * must be set again before the next block. Space is tested ahead of blocks, sections and rows, so
 * that headings can be repeated on a new page.
 */
#include "reports/PolicyDetail.h"

#include <QLocale>

#include "core/AppGlobals.h"
#include "core/records/TBenefit.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "platform/report/PageWriter.h"
#include "reports/LayoutHelpers.h"

using namespace layout;
using rpt::TJustify;
using rpt::TPageWriter;

namespace {

// Six stops for five columns: a bare Tab passes the first one, which is left to headings that
// stand further out. BandTabs works the same way.
const QList<TTabSpec> PolicyTabs{{0.5, TJustify::Left, 2.0},  {0.75, TJustify::Left, 2.0}, {2.8, TJustify::Left, 0.75},
                                 {3.6, TJustify::Left, 1.25}, {5.0, TJustify::Left, 1.35}, {6.4, TJustify::Left, 1.5}};
const QList<TTabSpec> BandTabs{{1.0, TJustify::Left, 2.0},  {1.25, TJustify::Left, 1.0}, {2.25, TJustify::Left, 1.0},
                               {3.25, TJustify::Left, 1.75}, {5.0, TJustify::Left, 1.25}, {6.25, TJustify::Left, 1.5}};
const QList<TTabSpec> AssignedTabs{{1.0, TJustify::Left, 2.0}, {1.25, TJustify::Left, 1.0}};

// A count right-aligned in three places, as the policy wizard shows its periods.
QString Period(int value, const char *unit)
{
    return QString::number(value).rightJustified(3) + QLatin1Char(' ') + QLatin1String(unit);
}

// Two decimals in the user's notation, right-aligned in `width` places.
QString Fixed(double value, int width)
{
    return QLocale().toString(value, 'f', 2).rightJustified(width);
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Only C and A are tested; any other code, an empty one included, reads as the user year.
// FrequencyText and RateText also give their last text to every code they don't test.
QString AccrualText(const QString &code)
{
    return code == QLatin1String("C")   ? QStringLiteral("Calendar Year")
           : code == QLatin1String("A") ? QStringLiteral("Anniversary Year")
                                        : QStringLiteral("User Year");
}

QString FrequencyText(const QString &code)
{
    return code == QLatin1String("Y")   ? QStringLiteral("Anually")
           : code == QLatin1String("M") ? QStringLiteral("Monthly")
                                        : QStringLiteral("Bi-Weekly");
}

QString RateText(const QString &code)
{
    return code == QLatin1String("B") ? QStringLiteral("Benefit Year") : QStringLiteral("Employee Anniversary");
}

// Reads the policy afresh on each call. The record belongs to the caller; a temporary one, as in
// *LoadPolicy(id), lives until the whole statement around it is done.
std::unique_ptr<TBenefitRecClass> LoadPolicy(int policyID)
{
    auto policy = std::make_unique<TBenefitRecClass>();
    policy->PolicyID = policyID;
    policy->Load();
    return policy;
}

QString PolicyTitle(const TBenefitRecClass &policy)
{
    return policy.GetReasonName() + QStringLiteral(" - ") + policy.PolicyName();
}

// Called from the page header, so the policy stops are in force at the top of a new page;
// ContinuedPolicy counts on that.
void PrintPolicyColumnHeading(TPageWriter &w)
{
    w.SetFont(FontName, 11);
    SetTabs(w, PolicyTabs);
    w.SetBold(true);
    w.SetUnderline(true);
    w.Tab();
    for (const char *text : {"Policy", "Default", "Benefit Year", "Earned Time", "Rate Change"})
        w.PrintTab(QString::fromLatin1(text));
    FeedIn(w, 14);
}

void PrintBandHeading(TPageWriter &w)
{
    w.SetFont(FontName, 11);
    SetTabs(w, BandTabs);
    w.SetItalic(true);
    w.SetUnderline(true);
    w.Tab();
    for (const char *text : {"At Least", "Up To", "Earns", "Carry Over", "Balance Maximum"})
        w.PrintTab(QString::fromLatin1(text));
    FeedIn(w, 14);
}

void PrintAssignedHeading(TPageWriter &w)
{
    w.SetFont(FontName, 11);
    SetTabs(w, AssignedTabs);
    w.SetUnderline(true);
    w.PrintTab(QStringLiteral("Assigned Employees"));
    FeedIn(w, 14);
}

// The body of one job.
class TPolicyPrinter {
public:
    TPolicyPrinter(TPageWriter &w, TReportJob &job) : w(w), job(job) {}

    void Run();

private:
    void PrintPolicyBlock(const TBenefitRecClass &policy, const QString &groupName);
    void PolicyGroupHeading(const TBenefitRecClass &policy, const QString &groupName)
    {
        // Only benefits that share running pages need this heading; with a page per benefit the
        // page header names it. groupName merely says whether there is a group, the text comes
        // from the policy's reason.
        if (!groupName.isEmpty() && !job.NewPage)
            GroupHeading(w, policy.GetReasonName() + QStringLiteral(" - Continued"), true);
    }
    // A new page inside a policy's bands or members: the headings and the policy's name again.
    void ContinuedPolicy(const TBenefitRecClass &policy, const QString &groupName)
    {
        // The caller prints its band or member heading afterwards, which also brings back its own
        // tab stops.
        w.NewPage();
        PolicyGroupHeading(policy, groupName);
        w.SetBold(true);
        w.PrintTab(policy.PolicyName() + QStringLiteral(" - Continued"));
        FeedIn(w, 14);
    }

    TPageWriter &w;
    TReportJob &job;
};

void TPolicyPrinter::PrintPolicyBlock(const TBenefitRecClass &policy, const QString &groupName)
{
    if (w.LinesLeft() < 4) {
        w.NewPage();
        PolicyGroupHeading(policy, groupName);
    }
    w.Tab();
    if (job.ByPolicy && !job.NewPage)
        w.Tab(); // the heading above names it
    else
        w.PrintTab(policy.PolicyName());
    w.PrintTab(YesNo(policy.DefaultPolicy()));
    w.PrintTab(AccrualText(policy.AccrualCode()));
    w.PrintTab(FrequencyText(policy.ValidateCode()));
    w.PrintTab(RateText(policy.RateIncrease()));

    if (job.PrintPolicyDetails) {
        // The policy row is still open at this point, so both branches end it before the band
        // heading is printed.
        if (w.LinesLeft() >= 4) {
            FeedIn(w, 14);
        } else {
            w.NewLine();
            w.NewPage();
            PolicyGroupHeading(policy, groupName);
        }
        PrintBandHeading(w);
        for (int b = 0; b < policy.BandCount(); ++b) {
            const TBenefitDetailRecClass *band = policy.Bands(b);
            // Tested before a band rather than after it, so no page is started once the last band
            // is out.
            if (w.LinesLeft() < 1) {
                ContinuedPolicy(policy, groupName);
                PrintBandHeading(w);
            }
            w.Tab();
            for (const QString &text : PolicyBandTexts(band->StartMonths, band->DisplayStartPeriod(), band->EndMonths(),
                                                       band->DisplayEndPeriod(), band->DisplayEarnedHours(),
                                                       band->DisplayEarnedPeriod(), band->CarryOverHours(), band->MaximumHours()))
                w.PrintTab(text);
            w.NewLine();
        }
    }
    if (job.PrintAssignedEmployees) {
        QStringList members;
        // The names are gathered before the space is tested. If there are none, the heading is
        // still printed.
        FillPolicyMembers(members, policy.PolicyID, policy.ReasonID(), policy.DefaultPolicy());
        if (w.LinesLeft() >= 4) {
            FeedIn(w, 14);
        } else {
            w.NewPage();
            PolicyGroupHeading(policy, groupName);
        }
        PrintAssignedHeading(w);
        for (const QString &member : members) {
            if (w.LinesLeft() < 1) {
                ContinuedPolicy(policy, groupName);
                PrintAssignedHeading(w);
            }
            w.Tab();
            w.PrintTab(member);
            w.NewLine();
        }
    }
    // A detail section moves on from the policy row itself; with neither of them, the row is ended
    // here.
    if (!job.PrintPolicyDetails && !job.PrintAssignedEmployees)
        w.NewLine();
}

void TPolicyPrinter::Run()
{
    const int count = job.ItemCount();
    if (job.ByPolicy) {
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TBenefitRecClass> policy = LoadPolicy(job.SelectedItems->IDs.at(i));
            // The previous policy may have left the band or member stops in force.
            SetTabs(w, PolicyTabs);
            if (!job.NewPage) {
                if (w.LinesLeft() < 4)
                    w.NewPage();
                w.Tab();
                GroupHeading(w, PolicyTitle(*policy), false);
            }
            PrintPolicyBlock(*policy, QString());
            AfterItem(w, job, i, [&](int next) { return PolicyTitle(*LoadPolicy(job.SelectedItems->IDs.at(next))); });
        }
        return;
    }
    // Tells BeforeGroup whether the benefit before had policies. One without any has already moved
    // down two lines by itself, and the first has nothing before it.
    bool previousListed = false;
    for (int r = 0; r < count; ++r) {
        const QString benefit = job.SelectedItems->Strings.at(r);
        QStringList names;
        QList<int> ids;
        FillPolicyCombo(names, ids, job.SelectedItems->IDs.at(r));
        if (!job.NewPage) {
            BeforeGroup(w, 6, previousListed);
            SetTabs(w, PolicyTabs);
            GroupHeading(w, benefit, true);
            if (ids.isEmpty()) {
                w.NewLine();
                w.NewLine();
            }
        } else if (r > 0) {
            // The first benefit's title comes from PolicyBeforePrint. Later titles must be set
            // before NewPage, whose header prints them. A benefit without policies still gets its
            // page.
            job.GroupTitle = benefit;
            w.NewPage();
        }
        for (int p = 0; p < ids.size(); ++p) {
            SetTabs(w, PolicyTabs);
            // Five lines are asked for because the blank line between policies takes one: with 5
            // left, NewLine leaves 4, and the test for 4 in PrintPolicyBlock still passes.
            if (w.LinesLeft() < 5) {
                w.NewPage();
                if (!job.NewPage)
                    GroupHeading(w, benefit + QStringLiteral(" - Continued"), true);
            } else if (p > 0) {
                w.NewLine();
            }
            SetTabs(w, PolicyTabs);
            PrintPolicyBlock(*LoadPolicy(ids.at(p)), benefit);
        }
        previousListed = !ids.isEmpty();
    }
}

} // namespace

// Months become whole years unless the period code is "M": 24 with "Y" gives 2 years, and so does
// 30. A start of 0 reads as months whatever its code. RecordInDays picks days or hours for all
// amounts: 80 earned with "P" in hours gives "80.00 hours for the period", padded on the left. A
// maximum of 0 or less gives an empty text, so the list keeps its five entries and the cells stay
// in step with the band heading.
QStringList PolicyBandTexts(int startMonths, const QString &startPeriod, int endMonths, const QString &endPeriod,
                            double earned, const QString &earnedPeriod, double carryOver, double maximum)
{
    const bool days = RecordInDays;
    const bool period = earnedPeriod == QLatin1String("P");
    return {
        startMonths != 0 && startPeriod != QLatin1String("M") ? Period(startMonths / 12, "years") : Period(startMonths, "months"),
        endPeriod != QLatin1String("M") ? Period(endMonths / 12, "years") : Period(endMonths, "months"),
        Fixed(earned, 6) + (days ? QStringLiteral(" days") : QStringLiteral(" hours")) +
            (period ? QStringLiteral(" for the period") : QStringLiteral(" per year")),
        days ? Fixed(carryOver, 6) + QStringLiteral(" days") : Fixed(carryOver, 7) + QStringLiteral(" hours"),
        maximum > 0 ? Fixed(maximum, 6) + (days ? QStringLiteral(" days") : QStringLiteral(" hours")) : QString(),
    };
}

void PolicyBeforePrint(TReportJob &job)
{
    // Without a page per item the header uses no group title, and without items there is no first
    // one to read.
    if (!job.NewPage || job.ItemCount() == 0)
        return;
    // By policy the first page names its policy as every later page does.
    job.GroupTitle = job.ByPolicy ? PolicyTitle(*LoadPolicy(job.SelectedItems->IDs.first())) : job.SelectedItems->Strings.first();
}

void PrintPolicyHeader(TPageWriter &w, const TReportJob &job)
{
    w.SetSectionTop(0.9);
    w.SetFont(FontName, 14);
    w.SetBold(true);
    if (job.NewPage) {
        w.PrintHeader(job.GroupTitle, TJustify::Center);
        w.SetSectionTop(1.4);
    } else {
        w.SetSectionTop(1.2);
    }
    w.SetTopOfPage();
    w.SetSectionBottom(10.5);
    w.Home();
    // Comes last, as it leaves the policy tab stops set for the body.
    PrintPolicyColumnHeading(w);
}

void PrintPolicyReport(TPageWriter &w, TReportJob &job)
{
    TPolicyPrinter(w, job).Run();
}
