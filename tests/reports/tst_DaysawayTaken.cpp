// The leave-taken report on a small real database, read from the page snapshot with fixed font metrics:
// the common page header in both orientations, detail and summary rows, the totals per employee,
// department and report, a chosen reason limiting rows and tallies, the balances against the engine's
// own figures, continuation headings and the footer on every page of a page that holds few lines, and the
// same report written as PDF, RTF, HTML and text, holding one page in memory at a time.
#include <QtTest>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "core/AppGlobals.h"
#include "core/SharedServices.h"
#include "core/accrual/MemDaysaway.h"
#include "core/records/TEmp.h"
#include "platform/report/FileRenderers.h"
#include "platform/report/PageWriter.h"
#include "core/FormatFloat.h"
#include "reports/DaysawayTaken.h"
#include "reports/QMPleaseWait.h"
#include "reports/Preview.h"
#include "support/ExternalTools.h"
#include "support/MessageRecorder.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

// Lines six times as far apart as the fixed metrics': a page holds only a few.
class TallMetrics : public rpt::FixedTextMetrics {
public:
    // Overrides only the line height. Widths still come from the fixed metrics, so columns and
    // text cutting stay as in the other tests while the pages fill six times faster.
    double LineHeight(const rpt::FontSpec &font) const override { return FixedTextMetrics::LineHeight(font) * 6; }
};

// Builds the left part of the header line from the same global date format that the report header
// uses, so it has to be called after init() has set the formats.
QString Today8()
{
    return QStringLiteral("Date: ") + FormatDate(Today(), DateDisplayFormat);
}

} // namespace

// QtTest runs the private slots in the order of declaration and calls a function once for each row
// of its _data partner. All of them work on one database, so a test that adds rows has to remove
// them again, or later counts and totals change.
class TestDaysawayTaken : public QObject {
    Q_OBJECT

private:
    // Opened and filled once in initTestCase() and closed in cleanupTestCase(); in between every
    // report reads from it.
    RecordTestDatabase m_db;

    // Runs the report without an output file and returns its pages by value, so a result can be
    // kept while the host is used again. A test passes its own metrics only to change how much
    // fits on a page.
    rpt::PageSnapshot Generate(TfrmDAReport &host, std::shared_ptr<const rpt::TextMetrics> metrics = {})
    {
        // Without metrics from the caller the fixed ones are used, because the exact positions
        // checked below must not depend on the fonts of the machine.
        host.Generate(metrics ? metrics : std::make_shared<rpt::FixedTextMetrics>());
        return host.Snapshot();
    }

    // Fills in the job for the leave-taken report. With byEmployee the items are employee IDs,
    // otherwise department IDs. A reasonID of 0 reports every reason, and the default period is
    // the whole of 2024.
    static void SetJob(TfrmDAReport &host, const TIDStringList &items, bool byEmployee, bool detail, bool newPage,
                       bool balances = false, int reasonID = 0, TDate start = D(2024, 1, 1), TDate end = D(2024, 12, 31))
    {
        host.Job.ReportKey = QStringLiteral("Daysaway");
        // The list goes in by address. Each test declares its items before the host, so the list
        // outlives every run of the report; a temporary list here would leave a dangling pointer.
        host.SetSelectedItems(&items);
        host.Job.ByEmployee = byEmployee;
        host.Job.Detail = detail;
        host.Job.NewPage = newPage;
        host.Job.IncludeBalances = balances;
        host.Job.ReasonID = reasonID;
        host.Job.StartDate = start;
        host.Job.EndDate = end;
    }

    // The body lines of a page: everything below the common header's two lines.
    static QStringList Body(const rpt::SnapshotPage &page) { return page.TextLines().mid(2); }

private slots:
    void initTestCase()
    {
        // Each QVERIFY leaves the function when it fails, so Fill() runs only on a store that did
        // open.
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
    }
    // QtTest calls this before every test function and before every data row. That matters because
    // the header test overwrites the global OrganizationName and finally clears it.
    void init() { EnglishSettings(); }
    void cleanupTestCase() { m_db.CloseStore(); }

    void pageHeaderInBothOrientations_data()
    {
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<double>("titleCentre");
        QTest::addColumn<double>("pageRight");
        QTest::addColumn<QString>("organisation");
        QTest::addColumn<QString>("shown");
        // 18 pt bold at half an em per character: 40 characters fill 5 inches.
        const QString long78 = QString(QStringLiteral("Organisation ")).repeated(6);
        // The centre field starts at 1.75 in and is 5 in wide in portrait, which puts its middle
        // at 4.25 in. The page number ends 0.02 in inside its field, at 7.98 in.
        const double portraitCentre = 1.75 + 2.5, portraitRight = 6.75 + 1.25 - 0.02;
        // The name is 13 characters repeated six times, 78 in all. Portrait keeps the first 40,
        // while the landscape row expects the whole text.
        QTest::newRow("portrait") << false << portraitCentre << portraitRight << long78 << long78.left(40);
        QTest::newRow("landscape") << true << 1.75 + 3.75 << 9.25 + 1.25 - 0.02 << long78 << long78;
        // the portrait cut falls inside a character: the whole character goes
        const QString x39(39, u'x');
        // The emoji takes two UTF-16 units, numbers 40 and 41 of the text. A plain cut after 40
        // units would leave half of a surrogate pair, so only the 39 letters before it are
        // expected.
        QTest::newRow("portrait, emoji at the edge")
            << false << portraitCentre << portraitRight << x39 + QString::fromUtf8("\xF0\x9F\x8E\x89") + QStringLiteral("zz") << x39;
        // The letter and its combining accent are two units but one character. The expected text
        // holds them composed into a single unit, which fits as number 40.
        QTest::newRow("portrait, typed accent at the edge")
            << false << portraitCentre << portraitRight << x39 + QStringLiteral("e\u0301zz") << x39 + QStringLiteral("\u00E9");
    }
    void pageHeaderInBothOrientations()
    {
        QFETCH(bool, landscape);
        QFETCH(double, titleCentre);
        QFETCH(double, pageRight);
        QFETCH(QString, organisation);
        QFETCH(QString, shown);
        OrganizationName = organisation;
        rpt::TPageWriter writer(std::make_shared<rpt::FixedTextMetrics>());
        writer.SetLandscape(landscape);
        // The handler asks the writer for its orientation instead of capturing the test's flag, so
        // the header follows what SetLandscape() set.
        writer.OnPrintHeader = [](rpt::TPageWriter &w) {
            PrintPageHeader(w, QStringLiteral("Daysaway Taken"), w.Landscape());
        };
        // The only content is one page break, which gives two pages. The checks then look at the
        // second, to show that the header also prints after a break and counts on.
        writer.OnPrint = [](rpt::TPageWriter &w) { w.NewPage(); };
        writer.Execute();
        const rpt::PageSnapshot snapshot = writer.TakeSnapshot();
        QCOMPARE(snapshot.PageCount(), 2);
        const rpt::SnapshotPage &page = snapshot.Pages.at(1);
        QCOMPARE(page.TextLines(), QStringList({Today8() + QStringLiteral(" | ") + shown + QStringLiteral(" | Page: 2"),
                                                QStringLiteral("Daysaway Taken")}));
        // The comparison of the text lines has already shown that these runs exist, so the
        // pointers from Find() are used without a null check.
        const rpt::TextRun *org = page.Find(shown);
        QVERIFY(org->Font.Bold && org->Font.Size == 18);
        QVERIFY(qAbs(org->Y - 0.5) < 1e-9);
        const rpt::TextRun *number = page.Find(QStringLiteral("Page: 2"));
        // The number is right-justified, so its right edge is checked and not its start, which
        // moves with the number of digits.
        QVERIFY(qAbs(number->X + number->Width - pageRight) < 1e-9);
        const rpt::TextRun *title = page.Find(QStringLiteral("Daysaway Taken"));
        // Half the width added to the left edge gives the middle of the text, whatever its length.
        QVERIFY(qAbs(title->X + title->Width / 2 - titleCentre) < 1e-9);
        QVERIFY(qAbs(title->Y - 0.9) < 1e-9 && title->Font.Size == 14 && title->Font.Bold);

        // Without an organisation the centre stays empty.
        OrganizationName.clear();
        // The same writer runs a second time with its handlers still set. The page number starts
        // again at 1, and the empty name leaves no run between date and page.
        writer.Execute();
        QCOMPARE(writer.Snapshot().Pages.first().TextLines().first(), Today8() + QStringLiteral(" | Page: 1"));
    }

    // The global day of 4 July is listed under each employee and counts for each: Ann has 8 + 8 =
    // 16 hours of Vacation, Bob the same, and the report total is 32. A reason without hours gets
    // no totals line, and an entry without a comment ends after its hours.
    void detailByEmployee()
    {
        const TIDStringList items = Items({{"Able, Ann", Ann}, {"Baker, Bob", Bob}});
        TfrmDAReport host;
        SetJob(host, items, true, true, false);
        host.Job.UseReasonColors = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        QCOMPARE(Body(snapshot.Pages.first()), QStringList({
            QStringLiteral("From 01/01/2024 to 12/31/2024 - Detail Report"),
            QStringLiteral("Date | Reason | Hours | Comments"),
            QStringLiteral("Able, Ann"),
            QStringLiteral("02/05/2024 | Vacation | 8.00 | Ski trip"),
            QStringLiteral("03/01/2024 | Sick | 4.00"),
            QStringLiteral("07/04/2024 | Vacation | 8.00"),
            QStringLiteral("Totals:"),
            QStringLiteral("Sick | 4.00"),
            QStringLiteral("Vacation | 16.00"),
            QStringLiteral("Baker, Bob"),
            QStringLiteral("02/06/2024 | Vacation | 8.00"),
            QStringLiteral("04/01/2024 | Personal | 2.00"),
            QStringLiteral("07/04/2024 | Vacation | 8.00"),
            QStringLiteral("Totals:"),
            QStringLiteral("Personal | 2.00"),
            QStringLiteral("Vacation | 16.00"),
            QStringLiteral("Report Period Totals"),
            QStringLiteral("Personal | 2.00"),
            QStringLiteral("Sick | 4.00"),
            QStringLiteral("Vacation | 32.00"),
        }));
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        // Vacation is the red reason here, while Sick prints in black although reason colours are
        // switched on.
        QCOMPARE(page.Find(QStringLiteral("Vacation"))->Font.Color, qRgb(255, 0, 0));
        QCOMPARE(page.Find(QStringLiteral("Sick"))->Font.Color, qRgb(0, 0, 0));
        QCOMPARE(page.Find(QStringLiteral("8.00"))->Font.Color, qRgb(0, 0, 0)); // the colour ends with the name
        QVERIFY(page.Find(QStringLiteral("Able, Ann"))->Font.Bold);
        // Amounts end at their right-justified tab (4.0 + 0.37 - 0.02).
        const rpt::TextRun *amount = page.Find(QStringLiteral("4.00"));
        // The position of the right edge proves the justification: 4.0 + 0.37 - 0.02 = 4.35 in.
        QVERIFY(qAbs(amount->X + amount->Width - 4.35) < 1e-9);
    }

    void entryOfAVanishedReason()
    {
        // An entry whose reason row is gone is listed but counted in no tally.
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :W, 9, 5, 'E')"),
                  {{"E", Cid}, {"W", ToQDate(D(2024, 8, 1))}});
        const TIDStringList items = Items({{"Cole, Cid", Cid}});
        TfrmDAReport host;
        SetJob(host, items, true, true, false);
        const rpt::PageSnapshot snapshot = Generate(host);
        // The row is deleted before the comparison, because a failing QCOMPARE returns at once and
        // would leave it behind for the following tests.
        m_db.Exec(QStringLiteral("DELETE FROM Daysaway WHERE ReasonID = 9"));
        QCOMPARE(Body(snapshot.Pages.first()).mid(2), QStringList({
            QStringLiteral("Cole, Cid"),
            QStringLiteral("05/01/2024 | Sick | 8.00"),
            QStringLiteral("08/01/2024 | <Reason Not Found> | 5.00"),
            QStringLiteral("Totals:"),
            QStringLiteral("Sick | 8.00"),
            QStringLiteral("Report Period Totals"),
            QStringLiteral("Sick | 8.00"),
        }));
    }

    void entriesKeepToTheEmployment()
    {
        // Hired in June: the global day of February is not hers, the one of July is.
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (5, 'Eve', 'Ewing', :S, 1, 1, :D)"),
                  {{"S", ToQDate(D(2024, 6, 1))}, {"D", int(Support)}});
        // A global entry is stored under employee 0 with record type 'G', so it is no employee's
        // own row and the report has to decide whom it applies to.
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (0, :W, :R, 4, 'G')"),
                  {{"W", ToQDate(D(2024, 2, 1))}, {"R", int(Personal)}});
        const TIDStringList items = Items({{"Ewing, Eve", 5}});
        TfrmDAReport host;
        SetJob(host, items, true, true, false);
        const rpt::PageSnapshot snapshot = Generate(host);
        m_db.Exec(QStringLiteral("DELETE FROM Employee WHERE EmpID = 5"));
        // The date in the condition matters: the global day of 4 July is also stored under
        // employee 0, and other tests need it.
        m_db.Exec(QStringLiteral("DELETE FROM Daysaway WHERE EmpID = 0 AND WeekDate = :W"), {{"W", ToQDate(D(2024, 2, 1))}});
        // The totals heading directly after the July line shows that the February day was left
        // out. The first two body lines, period and column headings, are skipped.
        QCOMPARE(Body(snapshot.Pages.first()).mid(2, 3), QStringList({QStringLiteral("Ewing, Eve"),
                                                                      QStringLiteral("07/04/2024 | Vacation | 8.00"),
                                                                      QStringLiteral("Totals:")}));
    }

    void byDepartmentWithOneReason()
    {
        // Archive's only employee left before the period: it prints nothing and leaves no empty page.
        const TIDStringList items = Items({{"Archive", Gone}, {"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        // Departments, summary, a new page for each and no balances. Only Vacation is reported, so
        // Ann's Sick hours and Bob's Personal hours appear nowhere.
        SetJob(host, items, false, false, true, false, Vacation);
        const rpt::PageSnapshot snapshot = Generate(host);
        // One page for Sales, one for Support and one for the report totals. An empty page for
        // Archive would make it four.
        QCOMPARE(snapshot.PageCount(), 3);
        QCOMPARE(Body(snapshot.Pages.at(0)), QStringList({
            QStringLiteral("From 01/01/2024 to 12/31/2024 - Summary Report"),
            QStringLiteral("Sales"),
            QStringLiteral("Reason | Hours"),
            QStringLiteral("Able, Ann"),
            QStringLiteral("Vacation | 16.00"),
            QStringLiteral("Baker, Bob"),
            QStringLiteral("Vacation | 16.00"),
            QStringLiteral("Sales Totals"),
            QStringLiteral("Vacation | 32.00"),
        }));
        // Cid's only Vacation day is the global one he is exempted from: no row, no department total.
        QCOMPARE(Body(snapshot.Pages.at(1)).mid(1), QStringList({QStringLiteral("Support"), QStringLiteral("Reason | Hours"),
                                                                 QStringLiteral("Cole, Cid"), QStringLiteral("Support Totals")}));
        // The closing page has its own heading, "Report Totals"; without new pages the same
        // figures stand under "Report Period Totals".
        QCOMPARE(Body(snapshot.Pages.at(2)).mid(1), QStringList({QStringLiteral("Report Totals"), QStringLiteral("Reason | Hours"),
                                                                 QStringLiteral("Vacation | 32.00")}));
        QVERIFY(snapshot.Pages.at(0).Find(QStringLiteral("Sales Totals"))->Font.Underline);

        // The same without new pages: headings in the body, one page.
        TfrmDAReport flat;
        SetJob(flat, items, false, false, false, false, Vacation);
        const rpt::PageSnapshot one = Generate(flat);
        QCOMPARE(one.PageCount(), 1);
        const QStringList lines = Body(one.Pages.first());
        QVERIFY(!lines.contains(QStringLiteral("Archive")));
        // In this layout the column headings belong to the top of the page, so the department name
        // is followed directly by its first employee. With new pages they come below the
        // department name.
        QCOMPARE(lines.mid(2, 2), QStringList({QStringLiteral("Sales"), QStringLiteral("Able, Ann")}));
        QCOMPARE(lines.mid(lines.size() - 2), QStringList({QStringLiteral("Report Period Totals"), QStringLiteral("Vacation | 32.00")}));
        // The department total is underlined only when each department has its own page.
        QVERIFY(!one.Pages.first().Find(QStringLiteral("Sales Totals"))->Font.Underline);
    }

    void balancesAreTheEngines()
    {
        // The period ends on 30 June, so the global day of 4 July falls outside and Ann's Vacation
        // hours are 8.00 instead of 16.00.
        const TDate start = D(2024, 1, 1), end = D(2024, 6, 30);
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        TfrmDAReport host;
        SetJob(host, items, true, false, false, true, 0, start, end);
        MessageRecorder messages;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(messages.Count(), 0);

        TEmployeeRecClass emp;
        emp.EmpID = Ann;
        // Load() comes first because the dates passed to LoadMemDaysaway() are read from the
        // loaded record.
        emp.Load();
        LoadMemDaysaway(Ann, emp.StartDate(), emp.EndDate());
        // A balance is the accrual up to a date less the hours taken since the start of the
        // benefit year. For the opening balance the hours stop at start - 1, so leave on the first
        // day of the period counts as taken within it, while the accrual runs to the first day
        // itself.
        const auto balance = [&](int reasonID, TDate date, TDate yearStart, TDate takenTo) {
            return FormatFloat(HourDisplayFormat, emp.CalcAccrual(reasonID, true, date) - emp.GetHoursTaken(reasonID, yearStart, takenTo));
        };
        // Vacation runs on the calendar year, Personal on the anniversary of 15 March.
        const QString vacation = QStringLiteral("Vacation | 8.00 | %1 | %2 | Cal")
                                     .arg(balance(Vacation, start, D(2024, 1, 1), start - 1), balance(Vacation, end, D(2024, 1, 1), end));
        // On 1 January 2024 the year in force began on 15 March 2023, and on 30 June it began on
        // 15 March 2024. The two balances therefore use different year starts, unlike those for
        // Vacation.
        const QString personal = QStringLiteral("Personal | 0.00 | %1 | %2 | Anniv |  (03/15/2015)")
                                     .arg(balance(Personal, start, D(2023, 3, 15), start - 1), balance(Personal, end, D(2024, 3, 15), end));
        // Guards the comparison below: if the engine gave zero for both figures, a report printing
        // zeros would pass as well.
        QVERIFY(vacation != QStringLiteral("Vacation | 8.00 | 0.00 | 0.00 | Cal"));
        const QStringList lines = Body(snapshot.Pages.first());
        QCOMPARE(lines.mid(0, 3), QStringList({QStringLiteral("From 01/01/2024 to 06/30/2024 - Summary Report"),
                                               QStringLiteral("Opening | Closing"),
                                               QStringLiteral("Reason | Hours | Balance | Balance | * | Year")}));
        // Sick has no policy and no accrual start: its balance is dropped, its row stays.
        QCOMPARE(lines.mid(3, 4), QStringList({QStringLiteral("Able, Ann"), personal, QStringLiteral("Sick | 4.00"), vacation}));
        // The totals page shows only the reason and amount headings; the footnote is on the page.
        QCOMPARE(lines.mid(7), QStringList({QStringLiteral("Report Period Totals"), QStringLiteral("Sick | 4.00"),
                                            QStringLiteral("Vacation | 8.00"),
                                            QStringLiteral("* Closing Balance may not reflect Opening Balance minus Time Taken.")}));

    }

    void smallPagesRepeatHeadingsAndFooter()
    {
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        SetJob(host, items, false, true, false, true);
        MessageRecorder messages;
        // The tall lines force breaks in the middle of departments and employees, which the small
        // test data would not cause at normal line height.
        const rpt::PageSnapshot snapshot = Generate(host, std::make_shared<TallMetrics>());
        QVERIFY(snapshot.PageCount() >= 5);
        QStringList all;
        for (int p = 0; p < snapshot.PageCount(); ++p) {
            const rpt::SnapshotPage &page = snapshot.Pages.at(p);
            const QStringList lines = page.TextLines();
            QCOMPARE(lines.first(), Today8() + QStringLiteral(" | Quellmark Test Organisation | Page: %1").arg(p + 1));
            QCOMPARE(lines.last(), QStringLiteral("* Closing Balance may not reflect Opening Balance minus Time Taken."));
            // Text must not start below 10.65 in, even when a continued heading and the footer
            // share a page with few entries.
            for (const rpt::TextRun &run : page.Texts)
                QVERIFY2(run.Y <= 10.65 + 1e-9, qPrintable(run.Text));
            // Drops the period line at the top and the footnote at the bottom, leaving the lines
            // of the report proper. With six body lines this takes those at index 1 to 4.
            all += Body(page).mid(1, Body(page).size() - 2);
        }
        // Breaks inside an employee repeat the department and the employee; every entry prints once.
        QVERIFY(all.contains(QStringLiteral("Able, Ann - Continued")) || all.contains(QStringLiteral("Baker, Bob - Continued")));
        QVERIFY(all.contains(QStringLiteral("Sales - Continued")));
        QCOMPARE(all.filter(QStringLiteral("Ski trip")).size(), 1);
        // Three entries for Ann, three for Bob and one for Cid make seven. The pattern is tied to
        // the start of the line, so the dates in a period line or an anniversary do not count.
        QCOMPARE(all.filter(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/2024 \\|"))).size(), 7);
        QCOMPARE(all.filter(QStringLiteral("Report Period Totals")).size(), 1);
    }

    // A report for a file holds the page it is writing in memory, not the whole report: the finished pages
    // wait in a temporary file. The file is the one that the report held in memory gives.
    void fileJobHoldsOnePageInMemory()
    {
        QTemporaryDir dir;
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        MessageRecorder messages;
        TfrmDAReport host;
        SetJob(host, items, false, true, true, true);
        const QString path = dir.filePath(QStringLiteral("taken.txt"));
        QVERIFY(host.Execute(TReportDestination::File, QStringLiteral("TXT"), path));
        // More than one page is needed for the next check to mean anything, as a report of a
        // single page would hold one page in any case.
        QVERIFY(host.Snapshot().PageCount() >= 3);
        QCOMPARE(host.Snapshot().Pages.HeldPages(), 1);

        TfrmDAReport inMemory;
        SetJob(inMemory, items, false, true, true, true);
        // Called without the fixed metrics that the helper supplies, because Execute() above was
        // given none either. Both layouts have to come from the same metrics for the texts to be
        // equal.
        inMemory.Generate();
        QCOMPARE(inMemory.Snapshot().Pages.HeldPages(), host.Snapshot().PageCount());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), rpt::TextOf(inMemory.Snapshot()));
    }

    void savedAsEveryFileType()
    {
        QTemporaryDir dir;
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        // Writes the report in one file type and returns the path with the number of pages, which
        // the checks for each format compare with the file. The host ends with the lambda, so the
        // file is read after the report is gone.
        const auto save = [&](const QString &type, const QString &name) {
            TfrmDAReport host;
            SetJob(host, items, false, true, true, true);
            const QString path = dir.filePath(name);
            MessageRecorder messages;
            // QVERIFY contains a plain return, which does not compile in a lambda that returns a
            // value, so it sits in a small void lambda. A failure there is recorded, but the rest
            // of save() still runs.
            [&] { QVERIFY(host.Execute(TReportDestination::File, type, path)); }();
            // The please-wait window names the file type and stays until the host goes.
            [&] { QVERIFY(host.WaitWindow && host.WaitWindow->isVisible()); }();
            return std::make_pair(path, host.Snapshot().PageCount());
        };

        const auto [pdf, pages] = save(QStringLiteral("PDF"), QStringLiteral("taken.pdf"));
        QVERIFY(QFileInfo(pdf).size() > 0);
        // The PDF is examined with an outside program only where one is found; elsewhere the check
        // of the file size has to do.
        if (!Tool("pdfinfo").isEmpty()) {
            QProcess info;
            info.start(Tool("pdfinfo"), {pdf});
            QVERIFY(info.waitForFinished());
            const QString out = QString::fromUtf8(info.readAllStandardOutput());
            // The word boundary keeps a count of 3 from matching 30, and the pattern allows any
            // amount of space after the label.
            QVERIFY2(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))), qPrintable(out));
        }
        if (!Tool("pdftotext").isEmpty()) {
            QProcess text;
            // The final "-" makes pdftotext write to standard output, and -layout keeps the
            // columns in their places on the page.
            text.start(Tool("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished());
            const QString out = QString::fromUtf8(text.readAllStandardOutput());
            for (const char *expected : {"Able, Ann", "Baker, Bob", "Cole, Cid", "Sales Totals", "Report Totals", "32.00"})
                QVERIFY2(out.contains(QString::fromLatin1(expected)), expected);
        }

        const auto [html, htmlPages] = save(QStringLiteral("HTML"), QStringLiteral("taken.html"));
        // The pages are separate files, and each must be well-formed XML. The reader also reports
        // its end at an error, so the loop stops there and hasError() tells the two cases apart.
        for (const QString &page : rpt::HtmlPageFiles(html, htmlPages)) {
            QFile file(page);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page));
            QXmlStreamReader xml(&file);
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        }

        const auto [txt, txtPages] = save(QStringLiteral("TXT"), QStringLiteral("taken.txt"));
        QFile text(txt);
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(text.readAll());
        // Form feeds stand between pages and not after the last one, so there is one fewer than
        // pages.
        QCOMPARE(content.count(QLatin1Char('\f')), txtPages - 1);
        for (const QString &line : content.split(QLatin1Char('\n')))
            QVERIFY2(line.size() <= 80, qPrintable(line));
        QVERIFY(content.contains(QStringLiteral("Able, Ann")));

        const auto [rtf, rtfPages] = save(QStringLiteral("RTF"), QStringLiteral("taken.rtf"));
        QFile rtfFile(rtf);
        QVERIFY(rtfFile.open(QIODevice::ReadOnly));
        const QByteArray data = rtfFile.readAll();
        QVERIFY(data.startsWith("{\\rtf1"));
        // The first page needs no break before it, so the count is again one less than the number
        // of pages.
        QCOMPARE(data.count("\\pagebb"), rtfPages - 1);
        QVERIFY(data.contains("Able, Ann"));
    }

    void failedFileIsReported()
    {
        QTemporaryDir dir;
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        TfrmDAReport host;
        SetJob(host, items, true, true, false);
        MessageRecorder messages;
        // The folders in this path do not exist in the fresh temporary directory, so the file
        // cannot be created.
        const QString path = dir.filePath(QStringLiteral("missing/folder/taken.pdf"));
        QVERIFY(!host.Execute(TReportDestination::File, QStringLiteral("PDF"), path));
        QVERIFY(messages.Contains(QStringLiteral("File busy error")));
        // The double space before "saved" is part of the message text and has to stay in the
        // expected string.
        QVERIFY(messages.Last().content.startsWith(QStringLiteral("The report information cannot be  saved to ") + path));
        QVERIFY(!QFileInfo::exists(path));
        // After a failure the wait window still exists but is hidden, whereas after a successful
        // run it stays visible.
        QVERIFY(!host.WaitWindow->isVisible());
    }
};

// Supplies main() and the application object. Because the class is declared in this source file,
// its moc output has to be included at the end.
QTEST_MAIN(TestDaysawayTaken)
#include "tst_DaysawayTaken.moc"
