// The six list printouts, fed with the rows the list windows show (the record fillers' grid rows): the
// headings and centred lines, only the named columns (never the hidden ones), cells with their own text
// ("R&D" stays "R&D", "&&" stays "&&"), the rows in the order given, page breaks repeating the headings, the
// entry list's global mark and reason colours, and a grid widget handed in through GridRowsForPrint.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "platform/report/PageWriter.h"
#include "reports/ListReports.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/StringAlignGrid.h"
#include "FakePrinters.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

// The id of the department "R&D", whose single ampersand must reach the paper unchanged.
enum { Research = 50 };

// Lines six times as far apart as the fixed metrics': a page holds only a few.
class TallMetrics : public rpt::FixedTextMetrics {
public:
    // Just the height is changed. Text widths remain those of the fixed metrics, so cells fit
    // their columns as they do in the other tests.
    double LineHeight(const rpt::FontSpec &font) const override { return FixedTextMetrics::LineHeight(font) * 6; }
};

// Without metrics of its own a call uses the fixed ones. The year and employee are passed on for
// the entry list; the other lists leave them at 0.
rpt::PageSnapshot Print(const QString &key, const TGridRows &rows, std::shared_ptr<const rpt::TextMetrics> metrics = {},
                        int year = 0, int empID = 0)
{
    TfrmDAReport host;
    host.Job.ReportKey = key;
    // The job holds the address of the caller's rows. That is enough here, because the report is
    // generated before this function returns and the snapshot goes back by value.
    host.Job.ListRows = &rows;
    host.Job.EntryListYear = year;
    host.Job.EntryListEmpID = empID;
    host.Generate(metrics ? metrics : std::make_shared<rpt::FixedTextMetrics>());
    return host.Snapshot();
}

// The body lines of a page: everything below the common header's two lines.
QStringList Body(const rpt::SnapshotPage &page)
{
    return page.TextLines().mid(2);
}

} // namespace

class TestListReports : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
        // Users and custom items are emptied so that the lists show exactly the rows inserted
        // below, with ids that cannot clash.
        m_db.DeleteRows({"Users", "Field"});
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag) VALUES (:D, 'R&D', 1)"), {{"D", int(Research)}});
        // Cid carries an ampersand in both his code and his department, so one printed row covers
        // two columns.
        m_db.Exec(QStringLiteral("UPDATE Employee SET DeptID = :D, EmpCode = 'C&3' WHERE EmpID = :E"),
                  {{"D", int(Research)}, {"E", int(Cid)}});
        // The reason really contains two ampersands. On screen they are doubled once more, so
        // undoing the doubling twice, or on text that was not doubled, would print "Sick & Care"
        // and fail.
        m_db.Exec(QStringLiteral("UPDATE Reason SET Reason = 'Sick && Care' WHERE ReasonID = :R"), {{"R", int(Sick)}});
        // The second item is inactive and still expected in the list, ahead of the first: the rows
        // come by name, not by id.
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Shirt Size', 1), (2, 'Q&A', 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess) VALUES (1, 'admin', 'A'), (2, 'r&d', 'M')"));
    }
    void init()
    {
        // Runs before each test and each data row. The row fillers are called under these global
        // settings, so a test must not inherit them from the one before.
        EnglishSettings();
        EmpDisplayMode = 1;
        UserRights = urAllEntries;
        CurrentEmpID = 0;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void everyList_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("body");
        // The expected lines hold just the printed columns. A hidden column that slipped through
        // would appear as an extra cell and break the comparison.
        QTest::newRow("reasons") << "ReasonList" << "Daysaway Reason List"
                                 << QStringList{"Daysaway Reason | Active | Policy", "Personal | Yes | Yes",
                                                "Sick && Care | Yes | No", "Vacation | Yes | Yes"};
        // Ann and Bob have no employee code. An empty cell leaves no separator, so their lines go
        // straight from the name to the start date, while Cid's has one cell more.
        QTest::newRow("employees") << "EmployeeList" << "Employee List"
                                   << QStringList{"Current Employees Only",
                                                  "Name | Employee ID | Start Date | Term Date | Benefits | Department",
                                                  "Able, Ann | 03/15/2015 | Yes | Sales", "Baker, Bob | 01/01/2019 | Yes | Sales",
                                                  "Cole, Cid | C&3 | 06/01/2020 | Yes | R&D"};
        QTest::newRow("users") << "UserList" << "Daysaway User List"
                               << QStringList{"User ID | User Type", "admin | Administrator", "r&d | Manager"};
        // The cells are the grid's own short words, such as "Emp Anniv", and are printed as they
        // stand. The policy detail report words the same codes differently.
        QTest::newRow("policies") << "BenefitList" << "Benefit Policy List"
                                  << QStringList{"Benefit | Policy | Default | Benefit Year | Earned Time | Rate Change",
                                                 "Personal | Policy 2 | Yes | Anniversary | Annually | Emp Anniv",
                                                 "Vacation | Policy 1 | Yes | Calendar | Annually | Emp Anniv"};
        QTest::newRow("data items") << "UserFieldList" << "Custom Employee Data Item List"
                                    << QStringList{"Data Item Name | Active", "Q&A | No", "Shirt Size | Yes"};
    }
    void everyList()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        QFETCH(QStringList, body);
        // Each key is paired with the filler of its list window. The last branch takes any key not
        // named above it, so a new row in the table needs a branch of its own here.
        const TGridRows rows = key == u"ReasonList"     ? ReasonGridRows()
                               : key == u"EmployeeList" ? EmployeeGridRows()
                               : key == u"UserList"     ? UserGridRows()
                               : key == u"BenefitList"  ? PolicyGridRows()
                                                        : FieldGridRows();
        const rpt::PageSnapshot snapshot = Print(key, rows);
        QCOMPARE(snapshot.PageCount(), 1);
        QCOMPARE(snapshot.Pages.first().TextLines().at(1), title);
        // The reason list's own "&&" stays as typed: only the screen's doubling is undone.
        QCOMPARE(Body(snapshot.Pages.first()), body);
        // The column headings are the first body line, unless that line has no separator, as
        // "Current Employees Only" has not; then they are the second. The text before the first
        // separator is the heading looked up, "Name" for the employees.
        const rpt::TextRun *heading = snapshot.Pages.first().Find(body.at(body.first().contains(u'|') ? 0 : 1).section(u'|', 0, 0).trimmed());
        QVERIFY(heading->Font.Bold && heading->Font.Underline && heading->Font.Size == 11);
    }

    void entryList_data()
    {
        // Employee 0 stands for the global entries. Ann's own list includes the global entry of
        // 07/04 as well, marked in its reason cell.
        QTest::addColumn<int>("empID");
        QTest::addColumn<QString>("groupLine");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("employee") << int(Ann) << "Ann Able - 2024"
                                  << QStringList{"02/05/2024 | Vacation | 8.00", "03/01/2024 | Sick && Care | 4.00",
                                                 "07/04/2024 | Vacation - Global | 8.00"};
        QTest::newRow("global entries") << 0 << "Global Daysaway - 2024" << QStringList{"07/04/2024 | Vacation - Global | 8.00"};
    }
    void entryList()
    {
        QFETCH(int, empID);
        QFETCH(QString, groupLine);
        QFETCH(QStringList, rows);
        // A comment on the global entry marks its record type "G*": still a global entry.
        m_db.Exec(QStringLiteral("UPDATE Daysaway SET Comments = 'Holiday' WHERE EmpID = 0"));
        // The rows are read while the comment is in place. After that the report works from this
        // copy, so the comment can be taken away before printing and before any check that could
        // end the test early.
        const TGridRows grid = DaysawayGridRows(empID, D(2024, 1, 1), D(2024, 12, 31));
        m_db.Exec(QStringLiteral("UPDATE Daysaway SET Comments = NULL WHERE EmpID = 0"));
        const rpt::PageSnapshot snapshot = Print(QStringLiteral("DaysawayList"), grid, {}, 2024, empID);
        QCOMPARE(snapshot.Pages.first().TextLines().at(1), QStringLiteral(" Daysaway List"));
        QCOMPARE(Body(snapshot.Pages.first()), QStringList({groupLine, QStringLiteral("Date | Daysaway Reason | Hours")}) + rows);
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(page.Find(QStringLiteral("8.00"))->Font.Color, qRgb(0, 0, 0));
        // "Date" centred over its column in the heading; the dates themselves from the left edge.
        const rpt::TextRun *date = page.Find(QStringLiteral("Date"));
        // The column starts at 1.5 in and is 0.75 in wide, so the middle of the heading must lie
        // at 1.875 in.
        QVERIFY(qAbs(date->X + date->Width / 2 - (1.5 + 0.75 / 2)) < 1e-9);
        const rpt::TextRun *amount = page.Find(QStringLiteral("8.00"));
        // Right-justified: the text ends 0.02 in before the column's right edge, at 4.55 + 0.5 -
        // 0.02 = 5.03 in.
        QVERIFY(qAbs(amount->X + amount->Width - (4.55 + 0.5 - 0.02)) < 1e-9);
    }

    // The reason prints in its colour on a printer that shows more than 256 colours, and in the text colour
    // without one; the rest of the row is in the text colour either way.
    void entryReasonColourFollowsThePrinter_data()
    {
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QRgb>("reasonColor");
        QTest::newRow("colour printer") << QStringList{QStringLiteral("Laser")} << qRgb(255, 0, 0);
        QTest::newRow("no printer") << QStringList() << qRgb(0, 0, 0);
    }
    void entryReasonColourFollowsThePrinter()
    {
        QFETCH(QStringList, printers);
        QFETCH(QRgb, reasonColor);
        QTemporaryDir dir;
        // The fake printers must be in place before the report is generated, since the expected
        // colour depends on them. As a local, the object lasts until the end of the test.
        FakePrinters fake(printers, dir.filePath(QStringLiteral("unused.pdf")));
        const TGridRows grid = DaysawayGridRows(int(Ann), D(2024, 1, 1), D(2024, 12, 31));
        const rpt::PageSnapshot snapshot = Print(QStringLiteral("DaysawayList"), grid, {}, 2024, int(Ann));
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(page.Find(QStringLiteral("Vacation - Global"))->Font.Color, reasonColor);
        // Both amounts of 8.00 on this page belong to vacation entries, so whichever is found
        // stands in a row whose reason may be coloured.
        QCOMPARE(page.Find(QStringLiteral("8.00"))->Font.Color, qRgb(0, 0, 0));
    }

    void rowsInTheOrderGiven()
    {
        // The filler returns the reasons by name. Turning them round gives an order that the
        // report could not produce by sorting.
        TGridRows rows = ReasonGridRows();
        std::reverse(rows.Rows.begin(), rows.Rows.end());
        const QStringList body = Body(Print(QStringLiteral("ReasonList"), rows).Pages.first());
        QCOMPARE(body.mid(1), QStringList({"Vacation | Yes | Yes", "Sick && Care | Yes | No", "Personal | Yes | Yes"}));
    }

    void pageBreaksRepeatTheHeadings()
    {
        TGridRows rows;
        // Each row has five cells although the list prints three; the last two must not show up.
        // Two-digit numbers make the first and last row easy to name.
        for (int i = 0; i < 20; ++i)
            rows.Rows << QStringList{QStringLiteral("Reason %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Yes"),
                                     QStringLiteral("No"), QStringLiteral("255"), QString::number(i)};
        const rpt::PageSnapshot snapshot = Print(QStringLiteral("ReasonList"), rows, std::make_shared<TallMetrics>());
        // At least three pages, so that there is a middle page with a break both before and after
        // it.
        QVERIFY(snapshot.PageCount() > 2);
        QStringList printed;
        for (const rpt::SnapshotPage &page : snapshot.Pages) {
            const QStringList body = Body(page);
            // The headings must open every page. They are taken off before the rows are collected,
            // so the collected list holds data rows alone.
            QCOMPARE(body.first(), QStringLiteral("Daysaway Reason | Active | Policy"));
            printed += body.mid(1);
            for (const rpt::TextRun &run : page.Texts)
                QVERIFY2(run.Y <= 10.5 + 1e-9, qPrintable(run.Text));
        }
        // Twenty rows in and twenty out, with the right first and last: no row is lost or printed
        // twice at a break.
        QCOMPARE(printed.size(), 20);
        QCOMPARE(printed.first(), QStringLiteral("Reason 00 | Yes | No"));
        QCOMPARE(printed.last(), QStringLiteral("Reason 19 | Yes | No"));
    }

    void gridHandedInByTheWindow()
    {
        // What a list window's Print button hands over: its grid's rows, as the screen holds them.
        TStringAlignGrid grid;
        // The filler reports through this argument; the test needs it for the call and does not
        // look at the value.
        bool deletedExist = false;
        FillReasonGrid(&grid, deletedExist);
        const TGridRows rows = GridRowsForPrint(grid);
        QCOMPARE(rows.Rows.size(), 3);
        // The text is back to what the database holds: the doubling made for the screen is gone,
        // the reason's own two ampersands remain.
        QCOMPARE(rows.Rows.at(1).first(), QStringLiteral("Sick && Care"));
        QCOMPARE(Body(Print(QStringLiteral("ReasonList"), rows).Pages.first()).at(2), QStringLiteral("Sick && Care | Yes | No"));

        // The window's button runs the job through the host; previewed here instead of printed.
        const ExecModalScript previous = SetExecModalScript([](QDialog *) { return int(QDialog::Accepted); });
        // The host is created inside PrintListRows and cannot be reached from here, so the metrics
        // and the window hook are set through its static members.
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        QStringList windows;
        TfrmDAReport::WindowCreatedHook = [&](QWidget *window) { windows << window->windowTitle(); };
        MessageRecorder messages;
        const bool shown = PrintListRows(nullptr, QStringLiteral("ReasonList"), rows, {}, TReportDestination::Preview);
        // All three global hooks are put back before the first check, because a failing one
        // returns at once and would leave them set for later tests. The window hook also refers to
        // the local list above and must not outlive it.
        TfrmDAReport::MetricsOverride.reset();
        TfrmDAReport::WindowCreatedHook = nullptr;
        SetExecModalScript(previous);
        QVERIFY(shown);
        QCOMPARE(messages.Count(), 0);
        // The status window is created first, then the preview; the hook records the titles in
        // that order.
        QCOMPARE(windows, QStringList({"Report Status", "Report Preview"}));
    }

    void departmentListPrintsTheDepartmentReport()
    {
        // The department list window prints its departments, in its order, as the department report.
        TGridRows rows = DeptGridRows();
        std::reverse(rows.Rows.begin(), rows.Rows.end());
        rows.Rows << QStringList{}; // the empty row of a grid without records
        const TIDStringList items = DepartmentItemsOf(rows);
        // Names and ids must stay in step, in the reversed order of the rows. Four entries from
        // five rows show that the empty one is skipped.
        QCOMPARE(items.Strings, QStringList({"Support", "Sales", "R&D", "Archive"}));
        QCOMPARE(items.IDs, QList<int>({Support, Sales, Research, Gone}));
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("Department");
        host.SetSelectedItems(&items);
        host.Generate(std::make_shared<rpt::FixedTextMetrics>());
        QCOMPARE(host.Snapshot().Pages.first().TextLines().at(1), QStringLiteral("Department List"));
        QCOMPARE(Body(host.Snapshot().Pages.first()).at(3), QStringLiteral("R&D | Yes | <No Manager>"));

        const ExecModalScript previous = SetExecModalScript([](QDialog *) { return int(QDialog::Accepted); });
        TfrmDAReport::MetricsOverride = std::make_shared<rpt::FixedTextMetrics>();
        MessageRecorder messages;
        // The same rows now go the way of the window's button, including the empty one. The hooks
        // are again put back before the result is checked.
        const bool shown = PrintDepartmentRows(nullptr, rows, TReportDestination::Preview);
        TfrmDAReport::MetricsOverride.reset();
        SetExecModalScript(previous);
        QVERIFY(shown);
        QCOMPARE(messages.Count(), 0);
    }
};

QTEST_MAIN(TestListReports)
#include "tst_ListReports.moc"
