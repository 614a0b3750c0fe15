// The employee information, department and policy-detail reports on a small real database, read from the
// page snapshot with fixed font metrics: the employee's sections with custom items, comments, accrual
// starts and the policy fallback; the department rows with their employees and the employees without a
// department; the policy rows with their band and code texts and the assigned employees.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/records/RecErrors.h"
#include "platform/report/PageWriter.h"
#include "reports/EmployeeInfo.h"
#include "reports/PolicyDetail.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "TakenFixture.h"

using namespace taken;

// departmentRows passes item lists through its test table. QTest keeps table cells as QVariant, so
// the type is registered with Qt's meta type system here, at global scope and ahead of its first
// use as a column.
Q_DECLARE_METATYPE(TIDStringList)

namespace {

// Her row is inserted with DeptID 0 and a NULL start date, so she covers both the missing
// department and the missing date.
enum { Eve = 5 };             // without a department
enum { NamedLikeNone = 40 };  // a real department whose name reads "<No Department>"
enum { PartTime = 3 };        // Personal's second policy, not its default

// This text is stored in the database and compared with the wrapped lines joined by single blanks,
// so keep single blanks between its words. It has to stay long enough to wrap, and
// commentEdgesComeBack finds its first line by the word "Works".
const QString LongComment = QStringLiteral(
    "Works the early shift on Mondays and Thursdays and covers the front desk whenever the regular clerk is away "
    "on leave or training.");

} // namespace

class TestInfoReports : public QObject {
    Q_OBJECT

private:
    // One database serves all the tests of the class. It is filled once in initTestCase, so a test
    // that changes a row has to change it back.
    RecordTestDatabase m_db;

    // An exception thrown while the report is generated passes straight through to the caller,
    // which missingRecordEndsTheJob relies on. The snapshot is returned by value and stays usable
    // after the host is gone.
    static rpt::PageSnapshot Generate(TfrmDAReport &host)
    {
        host.Generate(std::make_shared<rpt::FixedTextMetrics>());
        return host.Snapshot();
    }

    // The body lines of a page: everything below the common header's two lines.
    static QStringList Body(const rpt::SnapshotPage &page) { return page.TextLines().mid(2); }

    // Joins the pages into one list, so a test can look at the order of lines without knowing
    // where the pages break. The common header is cut off each page separately, because it is
    // printed on each of them.
    static QStringList AllBodies(const rpt::PageSnapshot &snapshot)
    {
        QStringList lines;
        for (const rpt::SnapshotPage &page : snapshot.Pages)
            lines += Body(page);
        return lines;
    }

    // The host receives the address of the item list. The callers declare the list before the
    // host, so it is destroyed after it; keep that order in new tests. The four section flags come
    // in the order in which the sections print.
    static void EmpInfoJob(TfrmDAReport &host, const TIDStringList &items, bool info, bool comments, bool starts,
                           bool policies, bool newPage = false, bool byEmployee = true)
    {
        host.Job.ReportKey = QStringLiteral("EmpInfo");
        host.SetSelectedItems(&items);
        host.Job.PrintEmployeeInfo = info;
        host.Job.PrintComments = comments;
        host.Job.PrintAccrualStarts = starts;
        host.Job.PrintPolicies = policies;
        host.Job.NewPage = newPage;
        host.Job.ByEmployee = byEmployee;
    }

private slots:
    // The order matters: Fill lays down the common rows first, and the statements after it update
    // or extend them. The expected texts of the tests below depend on these values.
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
        // Clearing both tables first leaves the ids 1 and 2 free for the custom items inserted
        // below and makes those two the whole set.
        m_db.DeleteRows({"Field", "EmpField"});
        // Ann gets a code, a position and a comment, so each of her lines has something to show.
        m_db.Exec(QStringLiteral("UPDATE Employee SET EmpCode = 'A-1', Position = 'Clerk', Comments = :C WHERE EmpID = 1"),
                  {{"C", LongComment}});
        // Without the flag Bob prints as not eligible and also drops out of the employees that a
        // default policy takes in.
        m_db.Exec(QStringLiteral("UPDATE Employee SET EmpCode = 'B-2', EligibleFlag = 0 WHERE EmpID = 2"));
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (:E, 'Eve', 'Ewing', NULL, 1, 1, 0)"),
                  {{"E", int(Eve)}});
        // The name equals the text printed for employees without a department, but the id is 40
        // and not 0. A report that compared names instead of ids would take this row for the
        // missing department.
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag) VALUES (:D, '<No Department>', 'X', 0)"),
                  {{"D", int(NamedLikeNone)}});
        // Sales is the one department given a manager here, so its row shows "Ann Able" while
        // Support shows "<No Manager>".
        m_db.Exec(QStringLiteral("UPDATE Dept SET DeptCode = 'S1', ManagerID = 1 WHERE DeptID = :D"), {{"D", int(Sales)}});
        // Two active items, of which Ann has a value for the first alone. The second shows that an
        // item without a value still prints its label.
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Shirt Size', 1), (2, 'Badge', 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (1, 1, 'L')"));
        // Ann's vacation row goes in before her personal one, yet the report lists Personal first,
        // so the printed order does not come from the order of insertion. Bob's row is for Sick, a
        // reason without a policy.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES "
                                 "(1, :V, 24, :D1), (1, :P, 4, :D2), (2, :S, 8, :D3)"),
                  {{"V", int(Vacation)}, {"P", int(Personal)}, {"S", int(Sick)}, {"D1", ToQDate(D(2015, 3, 15))},
                   {"D2", ToQDate(D(2016, 1, 1))}, {"D3", ToQDate(D(2019, 1, 1))}});
        // The three codes are expected back as words: 'U' as "User Year", 'M' as "Monthly" and 'B'
        // as "Benefit Year". DefaultPolicy is 0, so employees get this policy by assignment and
        // not by fallback.
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) VALUES (:P, :R, 'Part Time', 'U', 'M', 'B', 0)"),
                  {{"P", int(PartTime)}, {"R", int(Personal)}});
        // The bands meet at 30 months, but each is shown in its own unit: the first ends at "2
        // years", the second starts at "30 months". In the second, the earned hours (16) differ
        // from the displayed ones (4), and the report is expected to print 4.00. The maximum of 0
        // in the first band prints as an empty cell, the 24 in the second as an amount.
        m_db.Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, DisplayStartPeriod, EndMonths, DisplayEndPeriod, "
                                 "EarnedHours, DisplayEarnedHours, DisplayEarnedPeriod, CarryOverHours, MaximumHours) VALUES "
                                 "(:P, 0, 'Y', 30, 'Y', 8, 8, 'Y', 0, 0), (:P, 30, 'M', 999, 'M', 16, 4, 'P', 8, 24)"),
                  {{"P", int(PartTime)}});
        // This assignment is what puts "Part Time" beside Ann's personal hours. She has no such
        // row for Vacation, which therefore falls back to the default policy.
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (1, :R, :P)"),
                  {{"R", int(Personal)}, {"P", int(PartTime)}});
    }
    void init()
    {
        // QTest calls init before each test function and again before each row of a data table, so
        // these global settings are put back even when an earlier row changed them.
        EnglishSettings();
        EmpDisplayMode = 1;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    // --- employee information ---------------------------------------------------------------------

    void employeeEditorPrintout()
    {
        // The employee editor prints one employee with only the accrual starts, a page of its own.
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        TfrmDAReport host;
        // Here the name line reads "Ann Able", while everySection, which prints a running list,
        // finds "Able, Ann".
        EmpInfoJob(host, items, false, false, true, false, true);
        const rpt::PageSnapshot snapshot = Generate(host);
        // The page break asked for each employee must not leave an empty page before or after a
        // single one.
        QCOMPARE(snapshot.PageCount(), 1);
        QCOMPARE(Body(snapshot.Pages.first()), QStringList({
            QStringLiteral("Ann Able"),
            QStringLiteral("Accrued Benefit | Hours | As Of Date"),
            QStringLiteral("Personal | 4.00 | 01/01/2016"),
            QStringLiteral("Vacation | 24.00 | 03/15/2015"),
        }));
        const rpt::TextRun *amount = snapshot.Pages.first().Find(QStringLiteral("24.00"));
        QVERIFY(qAbs(amount->X + amount->Width - 3.48) < 1e-9); // right-justified at 3.0 + 0.5 - 0.02
    }

    void everySection()
    {
        // The three employees differ on purpose: Ann has a value in nearly every place, Bob is not
        // eligible and has no comment, and Eve has neither department, start date nor accrual
        // start.
        const TIDStringList items = Items({{"Able, Ann", Ann}, {"Baker, Bob", Bob}, {"Ewing, Eve", Eve}});
        TfrmDAReport host;
        EmpInfoJob(host, items, true, true, true, true);
        const QStringList lines = AllBodies(Generate(host));
        // The name lines serve as borders. Each block runs from its own name up to the next one,
        // and Eve's runs to the end of the list. The check that the positions ascend also proves
        // that the employees print in the order of the items.
        const int ann = lines.indexOf(QStringLiteral("Able, Ann"));
        const int bob = lines.indexOf(QStringLiteral("Baker, Bob"));
        const int eve = lines.indexOf(QStringLiteral("Ewing, Eve"));
        QVERIFY(ann >= 0 && bob > ann && eve > bob);
        const QStringList annBlock = lines.mid(ann, bob - ann);
        // Index 0 of the block is the name, so the fixed lines and the two custom items fill 1 to
        // 7. An empty cell leaves neither text nor separator in a line, which is why "Badge:"
        // stands alone.
        QCOMPARE(annBlock.mid(1, 7), QStringList({
            QStringLiteral("Employee ID: | A-1"),
            QStringLiteral("Start Date: | 03/15/2015"),
            QStringLiteral("Benefits: | Eligible to earn benefit hours"),
            QStringLiteral("Department: | Sales"),
            QStringLiteral("Position: | Clerk"),
            QStringLiteral("Shirt Size: | L"),
            QStringLiteral("Badge:"),
        }));
        QCOMPARE(annBlock.at(8), QStringLiteral("Comments:"));
        // The comment wraps inside 1.25 to 7.5 in and keeps every word.
        const int heading = annBlock.indexOf(QStringLiteral("Accrued Benefit | Hours | As Of Date | Policy"));
        // "Comments:" is at index 8 and its text starts at 9, so a heading beyond 10 means that
        // the comment took at least two lines and really wrapped.
        QVERIFY(heading > 10);
        // The joined lines equal the stored text only if each break replaced exactly one blank and
        // no word was cut or lost.
        QCOMPARE(annBlock.mid(9, heading - 9).join(QLatin1Char(' ')), LongComment);
        // The assigned policy, else the reason's default.
        QCOMPARE(annBlock.mid(heading + 1), QStringList({
            QStringLiteral("Personal | 4.00 | 01/01/2016 | Part Time"),
            QStringLiteral("Vacation | 24.00 | 03/15/2015 | Policy 1"),
        }));
        const QStringList bobBlock = lines.mid(bob, eve - bob);
        QVERIFY(bobBlock.contains(QStringLiteral("Benefits: | Not eligible to earn benefit hours")));
        // The line right after the label is the placeholder, since Bob was given no comment.
        QCOMPARE(bobBlock.at(bobBlock.indexOf(QStringLiteral("Comments:")) + 1), QStringLiteral("<None>"));
        // Sick has no policy at all: an empty policy cell.
        QCOMPARE(bobBlock.last(), QStringLiteral("Sick | 8.00 | 01/01/2019"));
        const QStringList eveBlock = lines.mid(eve);
        QVERIFY(eveBlock.contains(QStringLiteral("Start Date:")));
        QVERIFY(eveBlock.contains(QStringLiteral("Department: | <No Department>")));
        // Without accrual starts the heading row still prints.
        QCOMPARE(eveBlock.last(), QStringLiteral("Accrued Benefit | Hours | As Of Date | Policy"));
    }

    void termDateAndNoCustomItems()
    {
        // With both items inactive, the expected body ends at "Position:" and has no custom lines.
        m_db.Exec(QStringLiteral("UPDATE Field SET ActiveFlag = 0"));
        const TIDStringList items = Items({{"Dunn, Dee", Dee}});
        TfrmDAReport host;
        EmpInfoJob(host, items, true, false, false, false);
        const rpt::PageSnapshot snapshot = Generate(host);
        // The items are switched on again before the first check. A failing QCOMPARE returns from
        // the function at once, and a restore placed after it would be skipped, leaving the later
        // tests without custom items.
        m_db.Exec(QStringLiteral("UPDATE Field SET ActiveFlag = 1"));
        const QStringList body = Body(snapshot.Pages.first());
        QCOMPARE(body, QStringList({
            QStringLiteral("Dunn, Dee"),
            QStringLiteral("Employee ID:"),
            // Half an em a character, the label is wider than its column: it ends before the date.
            QStringLiteral("Start Date: | 01/01/2010 | Term Dat") + QChar(rpt::CutMark) + QStringLiteral(" | 12/31/2020"),
            QStringLiteral("Benefits: | Eligible to earn benefit hours"),
            QStringLiteral("Department: | Archive"),
            QStringLiteral("Position:"),
        }));
    }

    void commentEdgesComeBack()
    {
        // The page writer itself tells where the section edges stand once the comments are printed.
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        // The job is set up by hand and the writer driven directly, because the section edges have
        // to be read inside the print callback, just before and after the report runs.
        TReportJob job;
        job.ReportKey = QStringLiteral("EmpInfo");
        job.SelectedItems = &items;
        job.ByEmployee = true;
        job.PrintComments = true;
        // Both callbacks capture locals by reference, so the job and the two results must stay
        // alive until Execute has returned.
        rpt::TPageWriter writer(std::make_shared<rpt::FixedTextMetrics>());
        double left = 0, right = 0;
        writer.OnPrintHeader = [&job](rpt::TPageWriter &w) { PrintEmpInfoHeader(w, job); };
        writer.OnPrint = [&](rpt::TPageWriter &w) {
            // The edges are compared with their own values before the call, so the test does not
            // depend on the actual page margins.
            const double pageLeft = w.SectionLeft(), pageRight = w.SectionRight();
            PrintEmpInfoReport(w, job);
            left = w.SectionLeft() - pageLeft;
            right = w.SectionRight() - pageRight;
        };
        writer.Execute();
        // QCOMPARE allows no tolerance against 0.0, so the edges must come back exactly and not
        // just nearly. Both variables start at 0 as well; that the callback ran at all is shown by
        // the printed text checked below.
        QCOMPARE(left, 0.0);
        QCOMPARE(right, 0.0);
        // The wrapped lines themselves start at 1.25 in.
        const rpt::TextRun *first = writer.Snapshot().Pages.first().Find(QStringLiteral("Comments:"));
        QVERIFY(first);
        // The first comment line is found by its opening word and must begin at 1.25 in. The lines
        // after it start with other words and are not looked at here.
        bool wrapped = false;
        for (const rpt::TextRun &run : writer.Snapshot().Pages.first().Texts)
            wrapped |= run.Text.startsWith(QStringLiteral("Works")) && qAbs(run.X - 1.25) < 1e-9;
        QVERIFY(wrapped);
    }

    void byDepartment()
    {
        // With ByEmployee off, the ids are those of departments. They are deliberately not in
        // alphabetical order, so the result shows that the given order is kept.
        const TIDStringList items = Items({{"Sales", Sales}, {"Archive", Gone}, {"Support", Support}});
        TfrmDAReport host;
        EmpInfoJob(host, items, false, false, true, false, false, false);
        const rpt::PageSnapshot snapshot = Generate(host);
        const QStringList body = Body(snapshot.Pages.first());
        QCOMPARE(body.first(), QStringLiteral("Current Employees Only"));
        // The anchored pattern lets through whole lines that are just a department or one of three
        // current employees; headings and accrual rows drop out. What remains shows each employee
        // under the right department and a department that still prints with none of these
        // employees.
        QCOMPARE(body.filter(QRegularExpression(QStringLiteral("^(Sales|Archive|Support|Able, Ann|Baker, Bob|Cole, Cid)$"))),
                 QStringList({"Sales", "Able, Ann", "Baker, Bob", "Archive", "Support", "Cole, Cid"}));
    }

    // --- departments ------------------------------------------------------------------------------

    void departmentRows_data()
    {
        QTest::addColumn<TIDStringList>("items");
        QTest::addColumn<bool>("withEmployees");
        QTest::addColumn<QStringList>("body");
        // Without employees the item with id 0 has nothing to show, so no line is expected for it
        // between Sales and Support.
        QTest::newRow("rows only")
            << Items({{"Sales", Sales}, {"<No Department>", 0}, {"Support", Support}}) << false
            << QStringList{"Department | Dept ID | Active | Manager", "Sales | S1 | Yes | Ann Able", "Support | Yes | <No Manager>"};
        // The line that stands for no department is known by its id, not by its text.
        QTest::newRow("no department by id")
            << Items({{"Sales", Sales}, {"(none)", 0}}) << true
            << QStringList{"Current Employees Only", "Department | Dept ID | Active | Manager",
                           "Sales | S1 | Yes | Ann Able", "Able, Ann", "Baker, Bob", "Unassigned Employees", "Ewing, Eve"};
        // An id other than 0 makes this an ordinary row with its code and active state, and no
        // "Unassigned Employees" section follows.
        QTest::newRow("department named like none")
            << Items({{"<No Department>", NamedLikeNone}}) << true
            << QStringList{"Current Employees Only", "Department | Dept ID | Active | Manager",
                           "<No Department> | X | No | <No Manager>"};
    }
    void departmentRows()
    {
        QFETCH(TIDStringList, items);
        QFETCH(bool, withEmployees);
        QFETCH(QStringList, body);
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("Department");
        host.SetSelectedItems(&items);
        host.Job.IncludeEmployees = withEmployees;
        // The filter is set for all rows of the table, but "Current Employees Only" is expected
        // just where the employees are printed too.
        host.Job.EmployeeFilter = 1;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        // The second header line is the report's title, and it changes with the choice of printing
        // employees.
        QCOMPARE(snapshot.Pages.first().TextLines().at(1),
                 withEmployees ? QStringLiteral("Department Information List") : QStringLiteral("Department List"));
        QCOMPARE(Body(snapshot.Pages.first()), body);
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        const rpt::TextRun *heading = page.Find(QStringLiteral("Department"));
        QVERIFY(heading->Font.Bold && heading->Font.Underline);
        // Just one row of the table prints this section, so its style is checked only when the
        // line is found.
        if (const rpt::TextRun *unassigned = page.Find(QStringLiteral("Unassigned Employees")))
            QVERIFY(unassigned->Font.Italic);
    }

    // --- policies ---------------------------------------------------------------------------------

    void bandTexts_data()
    {
        // The start and end are counted in months whatever period they are shown in; the period
        // columns choose the unit of the text.
        QTest::addColumn<bool>("days");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("startPeriod");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("endPeriod");
        QTest::addColumn<QString>("earnedPeriod");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QStringList>("texts");
        // 30 months shown in years give 30 / 12 = 2.5, printed as 2. A start of 0 reads "0 months"
        // even though its period is years, and a maximum of 0 gives an empty text instead of "0.00
        // hours".
        QTest::newRow("from 0 shown in years") << false << 0 << "Y" << 30 << "Y" << "Y" << 0.0
                                               << QStringList{"  0 months", "  2 years", "  8.00 hours per year", "  12.50 hours", ""};
        QTest::newRow("months") << false << 30 << "M" << 999 << "M" << "P" << 24.0
                                << QStringList{" 30 months", "999 months", "  8.00 hours for the period", "  12.50 hours",
                                               " 24.00 hours"};
        // Working in days changes the word after the amounts and nothing in the numbers: 12.5
        // stays 12.50. The band limits still come from months, 36 / 12 = 3 and 120 / 12 = 10
        // years.
        QTest::newRow("days") << true << 36 << "Y" << 120 << "Y" << "Y" << 5.0
                              << QStringList{"  3 years", " 10 years", "  8.00 days per year", " 12.50 days", "  5.00 days"};
    }
    void bandTexts()
    {
        QFETCH(bool, days);
        QFETCH(int, start);
        QFETCH(QString, startPeriod);
        QFETCH(int, end);
        QFETCH(QString, endPeriod);
        QFETCH(QString, earnedPeriod);
        QFETCH(double, maximum);
        QFETCH(QStringList, texts);
        // The unit is a global setting and not an argument, so it has to be set before the call.
        RecordInDays = days;
        // The earned amount (8) and the carry over (12.5) are the same for every row. The texts
        // come back in column order: start, end, earned, carry over, maximum.
        QCOMPARE(PolicyBandTexts(start, startPeriod, end, endPeriod, 8, earnedPeriod, 12.5, maximum), texts);
    }

    void policiesByBenefit()
    {
        // ByPolicy stays unset here, so the ids are those of reasons; policiesByPolicy passes
        // policy ids instead.
        const TIDStringList items = Items({{"Personal", Personal}, {"Sick", Sick}, {"Vacation", Vacation}});
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("PolicyDetail");
        host.SetSelectedItems(&items);
        host.Job.ByEmployee = true;
        host.Job.PrintPolicyDetails = true;
        host.Job.PrintAssignedEmployees = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        const QStringList lines = AllBodies(snapshot);
        QCOMPARE(snapshot.Pages.first().TextLines().at(1), QStringLiteral("Policy Detail List"));
        // Policies in name order ("Part Time" before "Policy 2"), codes as words, bands as the wizard
        // shows them. Ann is assigned to Part Time; the default policy takes in every eligible employee
        // without an assignment for its reason (not Bob, who is not eligible); a benefit without
        // policies prints its heading only.
        QCOMPARE(lines.mid(0, 20), QStringList({
            QStringLiteral("Policy | Default | Benefit Year | Earned Time | Rate Change"),
            QStringLiteral("Personal"),
            QStringLiteral("Part Time | No | User Year | Monthly | Benefit Year"),
            QStringLiteral("At Least | Up To | Earns | Carry Over | Balance Maximum"),
            QStringLiteral("  0 months |   2 years |   8.00 hours per year |    0.00 hours"),
            // The earning's words end before the next column's amount; its own amount stays whole.
            QStringLiteral(" 30 months | 999 months |   4.00 hours for the") + QChar(rpt::CutMark) +
                QStringLiteral(" |    8.00 hours |  24.00 hours"),
            QStringLiteral("Assigned Employees"),
            QStringLiteral("Able, Ann"),
            QStringLiteral("Policy 2 | Yes | Anniversary Year | Anually | Employee Anniversary"),
            QStringLiteral("At Least | Up To | Earns | Carry Over | Balance Maximum"),
            QStringLiteral("  0 months |  83 years |   0.00 hours per year |   40.00 hours"),
            QStringLiteral("Assigned Employees"),
            QStringLiteral("Cole, Cid"),
            QStringLiteral("Dunn, Dee"),
            QStringLiteral("Ewing, Eve"),
            QStringLiteral("Sick"),
            QStringLiteral("Vacation"),
            QStringLiteral("Policy 1 | Yes | Calendar Year | Anually | Employee Anniversary"),
            QStringLiteral("At Least | Up To | Earns | Carry Over | Balance Maximum"),
            QStringLiteral("  0 months |  83 years |   0.00 hours per year |   40.00 hours"),
        }));
        const rpt::TextRun *band = snapshot.Pages.first().Find(QStringLiteral("At Least"));
        QVERIFY(band->Font.Italic && band->Font.Underline);
    }

    void policiesByPolicy_data()
    {
        QTest::addColumn<bool>("newPage");
        QTest::newRow("one list") << false;
        QTest::newRow("page each") << true;
    }
    void policiesByPolicy()
    {
        QFETCH(bool, newPage);
        // These ids are policies, and each item's text becomes the heading above its policy.
        // Vacation before Personal shows that the given order is kept.
        const TIDStringList items = Items({{"Vacation - Policy 1", 1}, {"Personal - Part Time", PartTime}});
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("PolicyDetail");
        host.SetSelectedItems(&items);
        host.Job.ByPolicy = true;
        host.Job.NewPage = newPage;
        const rpt::PageSnapshot snapshot = Generate(host);
        // The two layouts put the policy's name in different places. In one list the item's text
        // stands above the row and the name cell is empty; on separate pages it is the page title,
        // above the column headings, and the row names the policy again.
        if (!newPage) {
            // The heading names the policy; its row leaves the name cell empty.
            QCOMPARE(Body(snapshot.Pages.first()).mid(1), QStringList({
                QStringLiteral("Vacation - Policy 1"),
                QStringLiteral("Yes | Calendar Year | Anually | Employee Anniversary"),
                QStringLiteral("Personal - Part Time"),
                QStringLiteral("No | User Year | Monthly | Benefit Year"),
            }));
            return;
        }
        // A page for each policy, each titled by its policy: the first one too.
        QCOMPARE(snapshot.PageCount(), 2);
        QCOMPARE(Body(snapshot.Pages.at(0)).mid(0, 3), QStringList({
            QStringLiteral("Vacation - Policy 1"),
            QStringLiteral("Policy | Default | Benefit Year | Earned Time | Rate Change"),
            QStringLiteral("Policy 1 | Yes | Calendar Year | Anually | Employee Anniversary")}));
        QCOMPARE(Body(snapshot.Pages.at(1)).at(0), QStringLiteral("Personal - Part Time"));
    }

    void missingRecordEndsTheJob()
    {
        // No row has the id 999, so looking up the record has to fail in each of the three
        // reports.
        const TIDStringList items = Items({{"Gone", 999}});
        for (const char *key : {"EmpInfo", "PolicyDetail", "Department"}) {
            // A new host for each report keeps one failed job from affecting the next. All the
            // choices are set together, so one setup serves the three keys.
            TfrmDAReport host;
            host.Job.ReportKey = QString::fromLatin1(key);
            host.SetSelectedItems(&items);
            host.Job.ByEmployee = true;
            host.Job.ByPolicy = true;
            host.Job.PrintEmployeeInfo = true;
            QVERIFY_THROWS_EXCEPTION(ERecNotFoundError, Generate(host));
        }
    }
};

// The test class is declared in this source file, so the output of moc for it has to be included
// at the end.
QTEST_MAIN(TestInfoReports)
#include "tst_InfoReports.moc"
