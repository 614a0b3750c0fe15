// The calendar and month-at-a-glance printouts on a small real database, read from the page snapshot with
// fixed font metrics: leading and trailing boxes, the day numbers and month names, month shading over
// more than a year, month cutting, global entries once per day or per employee, department headings,
// an employee not employed in the period, and the glance printout of the window's grid in its modes.
#include <QtTest>

#include <QHeaderView>

#include "core/AppGlobals.h"
#include "core/records/UserRights.h"
#include "platform/report/PageWriter.h"
#include "reports/Preview.h"
#include "support/SettingsSandbox.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/glance/MonthGlance.h"
#include "TakenFixture.h"

using namespace taken;

namespace {

// Every text run of every page, in order, with its page.
struct Found {
    int Page = -1;
    rpt::TextRun Run;
};

QList<Found> FindAll(const rpt::PageSnapshot &snapshot, const QString &text)
{
    QList<Found> found;
    for (int p = 0; p < snapshot.PageCount(); ++p)
        for (const rpt::TextRun &run : snapshot.Pages.at(p).Texts)
            if (run.Text == text)
                found << Found{p, run};
    return found;
}

// The shade behind a text run (0 when none).
int ShadeBehind(const rpt::PageSnapshot &snapshot, const Found &found)
{
    for (const rpt::ShadeRun &shade : snapshot.Pages.at(found.Page).Shades)
        if (shade.Rect.contains(QPointF(found.Run.X + 0.01, found.Run.Y - 0.02)))
            return shade.Percent;
    return 0;
}

// The day-number line of the first week and of the last: runs of the line holding `day`.
QStringList LineOf(const rpt::PageSnapshot &snapshot, const QString &text)
{
    for (const rpt::SnapshotPage &page : snapshot.Pages)
        for (const QList<rpt::TextRun> &line : page.RunLines())
            for (const rpt::TextRun &run : line)
                if (run.Text == text) {
                    QStringList texts;
                    for (const rpt::TextRun &r : line)
                        texts << r.Text;
                    return texts;
                }
    return {};
}

// The left edges of the boxes (vertical lines) on the line whose top lies at `top`.
int BoxesAt(const rpt::SnapshotPage &page, double baseline)
{
    int count = 0;
    for (const rpt::LineRun &line : page.Lines)
        if (qAbs(line.X1 - line.X2) < 1e-9 && line.Y1 < baseline && line.Y2 > baseline - 0.01)
            ++count;
    return count;
}

} // namespace

class TestCalendarReports : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    static rpt::PageSnapshot Generate(TfrmDAReport &host)
    {
        host.Generate(std::make_shared<rpt::FixedTextMetrics>());
        return host.Snapshot();
    }

    static void CalendarJob(TfrmDAReport &host, const TIDStringList &items, bool byEmployee, TDate start, TDate end)
    {
        host.Job.ReportKey = QStringLiteral("Calendar");
        host.SetSelectedItems(&items);
        host.Job.ByEmployee = byEmployee;
        host.Job.StartDate = start;
        host.Job.EndDate = end;
        host.Job.ColumnMode = QStringLiteral("Even");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
    }
    void init()
    {
        EnglishSettings();
        UserRights = urAllEntries;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    // A period from a Wednesday to a Thursday: three empty boxes before the first day, two after the last.
    void leadingAndTrailingBoxes()
    {
        const TIDStringList items = Items({{"Cole, Cid", Cid}});
        TfrmDAReport host;
        CalendarJob(host, items, true, D(2024, 5, 1), D(2024, 5, 16));
        host.Job.NewPage = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(LineOf(snapshot, QStringLiteral(" May 1")), QStringList({" May 1", " 2", " 3", " 4"}));
        QCOMPARE(LineOf(snapshot, QStringLiteral(" 16")), QStringList({" 12", " 13", " 14", " 15", " 16"}));
        // All seven boxes are drawn on both rows (left and right sides of each)
        const rpt::TextRun *first = page.Find(QStringLiteral(" May 1"));
        const rpt::TextRun *last = page.Find(QStringLiteral(" 16"));
        QCOMPARE(BoxesAt(page, first->Y), 14);
        QCOMPARE(BoxesAt(page, last->Y), 14);
        // The first empty box starts at 0.5 in, the first day's in the fourth column.
        QVERIFY(qAbs(first->X - (0.5 + 3 * 10.0 / 7 + 0.02)) < 1e-9);
        QVERIFY(page.TextLines().contains(QStringLiteral("Cole, Cid - Sick")));
        QVERIFY(page.TextLines().contains(QStringLiteral("From 05/01/2024 to 05/16/2024")));
        QVERIFY(page.TextLines().contains(QStringLiteral("Cole, Cid")));
        QVERIFY(page.TextLines().contains(QStringLiteral("Sunday | Monday | Tuesday | Wednesday | Thursday | Friday | Saturday")));
    }

    void monthNameBeforeOrAfterDay_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("first");
        QTest::newRow("month first") << "mm/dd/yyyy" << " Jun 1";
        QTest::newRow("day first") << "dd.mm.yyyy" << " 1 Jun";
    }
    void monthNameBeforeOrAfterDay()
    {
        QFETCH(QString, format);
        QFETCH(QString, first);
        DateDisplayFormat = format;
        const TIDStringList items = Items({{"Sales", Sales}});
        TfrmDAReport host;
        CalendarJob(host, items, false, D(2024, 5, 20), D(2024, 6, 10));
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(FindAll(snapshot, first).size(), 1);
        // With a page per month every day reads as its number alone.
        host.Job.NewMonth = true;
        const rpt::PageSnapshot cut = Generate(host);
        QVERIFY(FindAll(cut, first).isEmpty());
        QCOMPARE(FindAll(cut, QStringLiteral(" 1")).size(), 1);
    }

    // Successive months are shaded alternately, also past a year: the thirteenth month is unshaded like
    // the first.
    void monthShadingOverMoreThanAYear()
    {
        const TIDStringList items = Items({{"Sales", Sales}});
        TfrmDAReport host;
        CalendarJob(host, items, false, D(2024, 1, 2), D(2025, 2, 28));
        const rpt::PageSnapshot snapshot = Generate(host);
        const auto shadeOf = [&](const char *text, int occurrence) {
            const QList<Found> found = FindAll(snapshot, QString::fromLatin1(text));
            return found.size() > occurrence ? ShadeBehind(snapshot, found.at(occurrence)) : -1;
        };
        QCOMPARE(shadeOf(" 2", 0), 0);       // 2 January 2024, the report's month
        QCOMPARE(shadeOf(" Feb 1", 0), 5);
        QCOMPARE(shadeOf(" Mar 1", 0), 0);
        QCOMPARE(shadeOf(" Dec 1", 0), 5);
        QCOMPARE(shadeOf(" Jan 1", 0), 0);   // January 2025
        QCOMPARE(shadeOf(" Feb 1", 1), 5);   // February 2025
        QVERIFY(snapshot.PageCount() > 1);
    }

    // A page per month: the period cut at month ends, the month named under the title, the last day
    // printed also when it is the first of a month.
    void monthCutting()
    {
        const TIDStringList items = Items({{"Able, Ann", Ann}, {"Baker, Bob", Bob}});
        TfrmDAReport host;
        CalendarJob(host, items, true, D(2024, 1, 30), D(2024, 3, 1));
        host.Job.NewMonth = true;
        host.Job.NewPage = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 6);
        const QStringList months{"January 2024", "February 2024", "March 2024"};
        for (int p = 0; p < 6; ++p) {
            const QStringList lines = snapshot.Pages.at(p).TextLines();
            QVERIFY2(lines.contains(QStringLiteral("  ") + months.at(p % 3) + QStringLiteral(" | ") +
                                    (p < 3 ? QStringLiteral("Able, Ann") : QStringLiteral("Baker, Bob"))),
                     qPrintable(lines.join('\n')));
        }
        QCOMPARE(LineOf(snapshot, QStringLiteral(" 30")), QStringList({" 30", " 31"}));
        QCOMPARE(snapshot.Pages.at(2).TextLines().mid(5, 1), QStringList{" 1"});
        QVERIFY(snapshot.Pages.at(1).TextLines().contains(QStringLiteral("Able, Ann - Vacation")));
        QVERIFY(snapshot.Pages.at(4).TextLines().contains(QStringLiteral("Baker, Bob - Vacation")));
    }

    // Global entries once per day: "Company" and the reason first, in bold; once for each employee: a line
    // for each employee employed that day and not exempted.
    void globalEntries_data()
    {
        QTest::addColumn<bool>("oncePerDay");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("once per day") << true << QStringList{"Company Vacation"};
        QTest::newRow("once for each employee") << false << QStringList{"Able, Ann - Vacation", "Baker, Bob - Vacation"};
    }
    void globalEntries()
    {
        QFETCH(bool, oncePerDay);
        QFETCH(QStringList, lines);
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}, {"Archive", Gone}});
        TfrmDAReport host;
        CalendarJob(host, items, false, D(2024, 7, 1), D(2024, 7, 6));
        host.Job.OncePerDay = oncePerDay;
        host.Job.UseReasonColors = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        const QStringList body = snapshot.Pages.first().TextLines();
        const int day = int(body.indexOf(QStringLiteral(" Jul 1 | 2 | 3 | 4 | 5 | 6").replace(" | ", " |  ")));
        QVERIFY2(day > 0, qPrintable(body.join('\n')));
        QCOMPARE(body.mid(day + 1), lines);
        const rpt::TextRun *run = snapshot.Pages.first().Find(lines.first());
        QCOMPARE(run->Font.Bold, oncePerDay);
        QCOMPARE(run->Font.Size, oncePerDay ? 9.0 : 8.0);
        QCOMPARE(QColor(run->Font.Color), QColor(Qt::red));
    }

    // With department names on one calendar each day lists a department's heading only where it has entries.
    void departmentHeadings()
    {
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        CalendarJob(host, items, false, D(2024, 2, 4), D(2024, 2, 10));
        host.Job.IncludeDeptName = true;
        rpt::PageSnapshot snapshot = Generate(host);
        QStringList body = snapshot.Pages.first().TextLines();
        const int days = int(body.indexOf(QStringLiteral(" 4 |  5 |  6 |  7 |  8 |  9 |  10")));
        QVERIFY2(days > 0, qPrintable(body.join('\n')));
        QCOMPARE(body.mid(days + 1), QStringList({"Sales | Sales", "Able, Ann - Vacation | Baker, Bob - Vacation"}));
        QVERIFY(snapshot.Pages.first().Find(QStringLiteral("Sales"))->Font.Bold);
        QVERIFY(!snapshot.Pages.first().Find(QStringLiteral("Support")));

        host.Job.IncludeDeptName = false;
        snapshot = Generate(host);
        body = snapshot.Pages.first().TextLines();
        QCOMPARE(body.mid(days + 1), QStringList({"Able, Ann - Vacation | Baker, Bob - Vacation"}));
    }

    // An employee who left before the period gets a calendar without employee lines; the job goes on.
    void employeeNotEmployedInPeriod()
    {
        const TIDStringList items = Items({{"Dunn, Dee", Dee}, {"Able, Ann", Ann}});
        TfrmDAReport host;
        CalendarJob(host, items, true, D(2024, 7, 1), D(2024, 7, 6));
        host.Job.NewPage = true;
        host.Job.OncePerDay = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 2);
        const QStringList dee = snapshot.Pages.at(0).TextLines();
        QVERIFY(dee.contains(QStringLiteral("Dunn, Dee")));
        QVERIFY(dee.contains(QStringLiteral("Company Vacation")));
        for (const QString &line : dee)
            QVERIFY2(!line.contains(QStringLiteral(" - ")), qPrintable(line));
        QVERIFY(snapshot.Pages.at(1).TextLines().contains(QStringLiteral("Able, Ann")));
        QVERIFY(snapshot.Pages.at(1).TextLines().contains(QStringLiteral("Company Vacation")));
    }

    // A week that needs more lines than are left moves to the next page behind a closing line.
    void weekMovesToNextPage()
    {
        const TIDStringList items = Items({{"Sales", Sales}});
        TfrmDAReport host;
        CalendarJob(host, items, false, D(2024, 1, 1), D(2024, 12, 31));
        const rpt::PageSnapshot snapshot = Generate(host);
        QVERIFY(snapshot.PageCount() > 1);
        for (const rpt::SnapshotPage &page : snapshot.Pages) {
            // each page ends with a closing line: the lowest horizontal line spans the seven columns
            double lowest = 0;
            double left = 99, right = 0;
            for (const rpt::LineRun &line : page.Lines)
                if (qAbs(line.Y1 - line.Y2) < 1e-9 && line.Y1 >= lowest - 1e-9) {
                    if (line.Y1 > lowest + 1e-9) {
                        left = 99;
                        right = 0;
                    }
                    lowest = line.Y1;
                    left = std::min(left, line.X1);
                    right = std::max(right, line.X2);
                }
            QVERIFY(lowest <= 8.2 + 1e-9);
            QVERIFY(qAbs(left - 0.5) < 1e-9 && qAbs(right - 10.5) < 1e-9);
        }
    }

    // The glance printout of a 31-day month starting on a Friday: six weeks, the last holding only Sunday
    // the 31st; the entries and the company day as the window holds them.
    void glanceReport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("Even") << "Even";
        QTest::newRow("Weekend") << "Weekend";
        QTest::newRow("Custom") << "Custom";
    }
    void glanceReport()
    {
        QFETCH(QString, mode);
        SettingsSandbox settings;
        TfrmMonthGlance glance;
        glance.SetMonth(D(2024, 3, 10));
        glance.show();
        glance.RunActivate();
        const QList<int> screen{100, 50, 50, 50, 50, 50, 150};
        for (int c = 0; c < 7; ++c)
            glance.grdCalendar->SetColWidths(c, screen.at(c));
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("Glance");
        host.Job.StartDate = D(2024, 3, 1);
        host.Job.ColumnMode = mode;
        host.GlanceGrid = glance.grdCalendar;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        const QStringList lines = snapshot.Pages.first().TextLines();
        QVERIFY(lines.contains(QStringLiteral("Month At A Glance")));
        QVERIFY(lines.contains(QStringLiteral("March 2024")));
        QCOMPARE(LineOf(snapshot, QStringLiteral(" 1")), QStringList({" 1", " 2"}));
        QCOMPARE(LineOf(snapshot, QStringLiteral(" 31")), QStringList({" 31"}));
        // The columns as the window has them now (custom widths stretch the last one to the edge).
        QList<double> shown;
        double total = 0;
        for (int c = 0; c < 7; ++c) {
            shown << glance.grdCalendar->columnWidth(c);
            total += shown.last();
        }
        double left = 0.5, friday = 10.0 / 7;
        if (mode == QLatin1String("Even")) {
            left += 5 * friday;
        } else if (mode == QLatin1String("Custom")) { // in proportion, 10 in in all
            for (int c = 0; c < 5; ++c)
                left += shown.at(c) / total * 10;
            friday = shown.at(5) / total * 10;
        } else { // Sunday and Saturday as wide as "Saturday" in 14 pt bold, the weekdays sharing the rest
            const double weekend = 8 * 7 / 72.0;
            friday = (10 - 2 * weekend) / 5;
            left += weekend + 4 * friday;
        }
        const rpt::TextRun *day1 = snapshot.Pages.first().Find(QStringLiteral(" 1"));
        QVERIFY2(qAbs(day1->X - (left + 0.02)) < 1e-6, qPrintable(QString::number(day1->X)));
        // Ann's entry of the 1st, cut to its column when it is narrow.
        const rpt::TextRun *ann = nullptr;
        for (const rpt::TextRun &run : snapshot.Pages.first().Texts)
            if (run.Text.startsWith(QStringLiteral("Able, Ann")))
                ann = &run;
        QVERIFY(ann);
        QVERIFY(QStringLiteral("Able, Ann - Sick").startsWith(ann->Text));
        QVERIFY(ann->Width <= friday - 0.03 + 1e-9);
        QCOMPARE(ann->Text == QStringLiteral("Able, Ann - Sick"), 16 * 4 / 72.0 <= friday - 0.03);
        glance.reject();
    }

    void glanceCompanyLine()
    {
        SettingsSandbox settings;
        TfrmMonthGlance glance;
        glance.SetMonth(D(2024, 7, 4));
        glance.show();
        glance.RunActivate();
        TfrmDAReport host;
        host.Job.ReportKey = QStringLiteral("Glance");
        host.Job.StartDate = D(2024, 7, 1);
        host.Job.ColumnMode = QStringLiteral("Even");
        host.GlanceGrid = glance.grdCalendar;
        const rpt::PageSnapshot snapshot = Generate(host);
        const rpt::TextRun *company = snapshot.Pages.first().Find(QStringLiteral("Company Vacation"));
        QVERIFY(company);
        QVERIFY(company->Font.Bold);
        QCOMPARE(company->Font.Size, 9.0);
        QCOMPARE(QColor(company->Font.Color), QColor(Qt::black));
        glance.reject();
    }
};

QTEST_MAIN(TestCalendarReports)
#include "tst_CalendarReports.moc"
