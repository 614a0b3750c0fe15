// The reason-balances report on a small real database, read from the page snapshot with fixed font
// metrics: the rows and their "---" cells, "Include All" and a chosen reason, the figures against the
// accrual engine's own, department and report totals, and the page structure by department (no empty
// first page, no page of report totals alone, the totals pages without the year heading).
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/FormatFloat.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "core/data/DADataMod.h"
#include "core/records/TEmp.h"
#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/report/PageWriter.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "TakenFixture.h"

using namespace taken;

Q_DECLARE_METATYPE(TIDStringList)

namespace {

enum { Jury = 4 }; // a reason without a policy and without entries

// Lines six times as far apart as the fixed metrics': a page holds only a few.
class TallMetrics : public rpt::FixedTextMetrics {
public:
    double LineHeight(const rpt::FontSpec &font) const override { return FixedTextMetrics::LineHeight(font) * 6; }
};

} // namespace

class TestBalancesReport : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    static rpt::PageSnapshot Generate(TfrmDAReport &host, std::shared_ptr<const rpt::TextMetrics> metrics = {})
    {
        host.Generate(metrics ? metrics : std::make_shared<rpt::FixedTextMetrics>());
        return host.Snapshot();
    }

    static void SetJob(TfrmDAReport &host, const TIDStringList &items, bool byEmployee, bool newPage, bool totals = false,
                       bool includeAll = false, int reasonID = 0, TDate asOf = D(2024, 6, 30))
    {
        host.Job.ReportKey = QStringLiteral("Balances");
        host.SetSelectedItems(&items);
        host.Job.ByEmployee = byEmployee;
        host.Job.NewPage = newPage;
        host.Job.IncludeTotals = totals;
        host.Job.IncludeAllReasons = includeAll;
        host.Job.ReasonID = reasonID;
        host.Job.AsOfDate = asOf;
    }

    // The body lines of a page: everything below the common header's two lines.
    static QStringList Body(const rpt::SnapshotPage &page) { return page.TextLines().mid(2); }

    // The engine's own figures for one employee and reason as of a date: carried, earned and remaining.
    static QStringList EngineRow(int empID, int reasonID, TDate asOf, TDate yearStart)
    {
        TEmployeeRecClass emp;
        emp.EmpID = empID;
        emp.Load();
        LoadMemDaysaway(empID, emp.StartDate(), emp.EndDate());
        TAccrualEngine engine(emp.AsAccrualEmployee());
        const float accrued = engine.CalcAccrual(reasonID, true, asOf);
        const float carried = engine.CarriedHours;
        const float used = engine.GetHoursTaken(reasonID, yearStart, asOf);
        return {FormatFloat(HourDisplayFormat, carried), FormatFloat(HourDisplayFormat, accrued - carried),
                FormatFloat(HourDisplayFormat, used), FormatFloat(HourDisplayFormat, accrued - used)};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag, PolicyFlag, DisplayColor) "
                                 "VALUES (:R, 'Jury', 'J', 1, 0, 0)"),
                  {{"R", int(Jury)}});
    }
    void init()
    {
        EnglishSettings();
        EmpDisplayMode = 1;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void rowsByEmployee()
    {
        const TIDStringList items = Items({{"Able, Ann", Ann}, {"Baker, Bob", Bob}});
        TfrmDAReport host;
        SetJob(host, items, true, false);
        host.Job.UseReasonColors = true;
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        const QStringList body = Body(snapshot.Pages.first());
        QCOMPARE(body.mid(0, 3), QStringList({
            QStringLiteral("As of 06/30/2024"),
            QStringLiteral("Carry | Remaining"),
            QStringLiteral("Daysaway Reason | Over | Earned | Used | Balance | Year"),
        }));
        // Vacation has a policy: carry-over, earned and remaining against the engine's own figures; Sick
        // has none and only its used hours; Personal earns but was not used: 0 used.
        const QStringList ann = EngineRow(Ann, Vacation, D(2024, 6, 30), D(2024, 1, 1));
        QVERIFY(body.contains(QStringLiteral("Vacation | ") + ann.join(QStringLiteral(" | ")) + QStringLiteral(" | Cal")));
        QVERIFY(body.contains(QStringLiteral("Sick | --- | --- | 4.00 | --- | Cal")));
        QCOMPARE(body.filter(QStringLiteral("Jury")).size(), 0);
        const rpt::SnapshotPage &page = snapshot.Pages.first();
        QCOMPARE(page.Find(QStringLiteral("Vacation"))->Font.Color, qRgb(255, 0, 0));
        QCOMPARE(page.Find(QStringLiteral("---"))->Font.Color, qRgb(0, 0, 0));
        // Amounts end at their right-justified tab (3.4 + 0.5 - 0.02 for the carry-over).
        const rpt::TextRun *dash = page.Find(QStringLiteral("---"));
        QVERIFY(qAbs(dash->X + dash->Width - 3.88) < 1e-9);
    }

    // Each employee's leave is read straight into memory, as the balances panel reads it: the report
    // writes nothing on the connection while it reads (no copy of anyone's leave into the in-memory leave
    // table), and every employee's figures are still the engine's.
    void readsLeaveWithoutWriting()
    {
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        SetJob(host, items, false, false, true);
        const db::Session &session = DaysawayDataMod->DaysawayDB.GetSession();
        const db::WriteStamp before = db::CurrentWriteStamp(session);
        const QStringList body = Body(Generate(host).Pages.first());
        QVERIFY2(db::CurrentWriteStamp(session) == before, "the report wrote on the connection");
        for (const int emp : {int(Ann), int(Bob), int(Cid)}) {
            const QStringList vacation = EngineRow(emp, Vacation, D(2024, 6, 30), D(2024, 1, 1));
            QVERIFY2(body.contains(QStringLiteral("Vacation | ") + vacation.join(QStringLiteral(" | ")) + QStringLiteral(" | Cal")),
                     qPrintable(QStringLiteral("employee %1:\n").arg(emp) + body.join(QLatin1Char('\n'))));
        }
    }

    // Amount texts are kept for one run only: a report after a change of the hour format prints the new one.
    void amountsInEachRunsFormat()
    {
        const TIDStringList items = Items({{"Able, Ann", Ann}, {"Baker, Bob", Bob}});
        for (const auto &[format, used] : {std::pair{QStringLiteral("0.00"), QStringLiteral("4.00")},
                                           std::pair{QStringLiteral("0.0"), QStringLiteral("4.0")}}) {
            HourDisplayFormat = format;
            TfrmDAReport host;
            SetJob(host, items, true, false);
            const QStringList body = Body(Generate(host).Pages.first());
            QVERIFY2(body.contains(QStringLiteral("Sick | --- | --- | ") + used + QStringLiteral(" | --- | Cal")),
                     qPrintable(body.join(QLatin1Char('\n'))));
        }
    }

    void includeAllAndChosenReason_data()
    {
        QTest::addColumn<bool>("includeAll");
        QTest::addColumn<int>("reasonID");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("balances and used only") << false << 0 << QStringList{"Personal", "Sick", "Vacation"};
        QTest::newRow("include all") << true << 0 << QStringList{"Jury", "Personal", "Sick", "Vacation"};
        QTest::newRow("one reason") << false << int(Sick) << QStringList{"Sick"};
        QTest::newRow("one reason without figures") << false << int(Jury) << QStringList{};
    }
    void includeAllAndChosenReason()
    {
        QFETCH(bool, includeAll);
        QFETCH(int, reasonID);
        QFETCH(QStringList, reasons);
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        TfrmDAReport host;
        SetJob(host, items, true, false, true, includeAll, reasonID);
        const QStringList body = Body(Generate(host).Pages.first());
        QStringList printed;
        const int totals = body.indexOf(QStringLiteral("Report Totals"));
        QVERIFY(totals > 0);
        for (const QString &line : body.mid(4, totals - 4))
            printed << line.section(QStringLiteral(" | "), 0, 0);
        QCOMPARE(printed, reasons);
        if (includeAll)
            QVERIFY(body.contains(QStringLiteral("Jury | --- | --- | --- | --- | Cal")));
        // The totals list the reasons with a figure; a reason with nothing added stays out.
        QStringList totalled;
        for (const QString &line : body.mid(totals + 1))
            totalled << line.section(QStringLiteral(" | "), 0, 0);
        reasons.removeAll(QStringLiteral("Jury"));
        QCOMPARE(totalled, reasons);
    }

    void departmentsWithTotals()
    {
        // Archive's only employee left long ago: with current employees only it has no one to print.
        const TIDStringList items = Items({{"Archive", Gone}, {"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        SetJob(host, items, false, false, true);
        const rpt::PageSnapshot snapshot = Generate(host);
        QCOMPARE(snapshot.PageCount(), 1);
        const QStringList body = Body(snapshot.Pages.first());
        QCOMPARE(body.at(1), QStringLiteral("Current Employees Only"));
        QCOMPARE(body.filter(QStringLiteral("Archive")).size(), 0);
        const int sales = body.indexOf(QStringLiteral("Sales Totals"));
        const int support = body.indexOf(QStringLiteral("Support Totals"));
        const int report = body.indexOf(QStringLiteral("Report Totals"));
        QVERIFY(sales > 0 && support > sales && report > support);
        // Sums per department and for the report; Sick earns nothing, so "---" but for its used hours.
        QCOMPARE(body.mid(sales + 1, 3), QStringList({
            QStringLiteral("Personal | 80.00 | 32.00 | 2.00 | 110.00"),
            QStringLiteral("Sick | --- | --- | 4.00 | ---"),
            QStringLiteral("Vacation | 80.00 | 160.00 | 16.00 | 224.00"),
        }));
        QCOMPARE(body.mid(support + 1, 3), QStringList({
            QStringLiteral("Personal | 40.00 | 16.00 | 0.00 | 56.00"),
            QStringLiteral("Sick | --- | --- | 8.00 | ---"),
            QStringLiteral("Vacation | 40.00 | 80.00 | 0.00 | 120.00"),
        }));
        QCOMPARE(body.mid(report + 1), QStringList({
            QStringLiteral("Personal | 120.00 | 48.00 | 2.00 | 166.00"),
            QStringLiteral("Sick | --- | --- | 12.00 | ---"),
            QStringLiteral("Vacation | 120.00 | 240.00 | 16.00 | 344.00"),
        }));
        // Department headings underlined; the totals headings without a page each are not.
        QVERIFY(snapshot.Pages.first().Find(QStringLiteral("Sales"))->Font.Underline);
        QVERIFY(!snapshot.Pages.first().Find(QStringLiteral("Sales Totals"))->Font.Underline);
    }

    void pagesByDepartment_data()
    {
        QTest::addColumn<TIDStringList>("items");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<QStringList>("groupLines");
        // A department without anyone to print neither starts nor titles a page.
        QTest::newRow("empty department first")
            << Items({{"Archive", Gone}, {"Sales", Sales}}) << true << QStringList{"Sales", "Report Totals"};
        QTest::newRow("empty department between")
            << Items({{"Sales", Sales}, {"Archive", Gone}, {"Support", Support}}) << false << QStringList{"Sales", "Support"};
        // Nothing printed: no page of report totals alone.
        QTest::newRow("nobody at all") << Items({{"Archive", Gone}}) << true << QStringList{"Archive"};
    }
    void pagesByDepartment()
    {
        QFETCH(TIDStringList, items);
        QFETCH(bool, totals);
        QFETCH(QStringList, groupLines);
        TfrmDAReport host;
        SetJob(host, items, false, true, totals);
        const rpt::PageSnapshot snapshot = Generate(host);
        QStringList titles;
        for (const rpt::SnapshotPage &page : snapshot.Pages)
            titles << Body(page).at(2);
        QCOMPARE(titles, groupLines);
        for (const rpt::SnapshotPage &page : snapshot.Pages) {
            const bool totalsPage = Body(page).at(2) == QLatin1String("Report Totals");
            QCOMPARE(Body(page).at(4), totalsPage ? QStringLiteral("Daysaway Reason | Over | Earned | Used | Balance")
                                                  : QStringLiteral("Daysaway Reason | Over | Earned | Used | Balance | Year"));
            if (!totalsPage && items.Count() > 1)
                QVERIFY(Body(page).size() > 5);
        }
    }

    void continuationOnShortPages()
    {
        const TIDStringList items = Items({{"Sales", Sales}, {"Support", Support}});
        TfrmDAReport host;
        SetJob(host, items, false, false, true, true);
        const rpt::PageSnapshot snapshot = Generate(host, std::make_shared<TallMetrics>());
        QVERIFY(snapshot.PageCount() > 3);
        QStringList all;
        for (const rpt::SnapshotPage &page : snapshot.Pages) {
            for (const rpt::TextRun &run : page.Texts)
                QVERIFY2(run.Y <= 10.5 + 1e-9, qPrintable(run.Text));
            all += Body(page).mid(3);
        }
        QVERIFY(all.filter(QStringLiteral(" - Continued")).size() > 0);
        // Every reason row of every employee prints once: 4 reasons for each of Ann, Bob and Cid.
        QCOMPARE(all.filter(QRegularExpression(QStringLiteral("^(Jury|Personal|Sick|Vacation) \\|.*\\| (Cal|Anniv|User)"))).size(),
                 12);
        QCOMPARE(all.filter(QStringLiteral("Report Totals")).size(), 1);
    }

    void usedFromTheHireDate()
    {
        // Hired in March: a stray entry of February is not in her benefit year.
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, FirstName, LastName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (6, 'Fay', 'Fox', :S, 1, 1, :D)"),
                  {{"S", ToQDate(D(2024, 3, 1))}, {"D", int(Support)}});
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES "
                                 "(6, :A, :R, 4, 'E'), (6, :B, :R, 2, 'E')"),
                  {{"A", ToQDate(D(2024, 2, 10))}, {"B", ToQDate(D(2024, 4, 10))}, {"R", int(Sick)}});
        const TIDStringList items = Items({{"Fox, Fay", 6}});
        TfrmDAReport host;
        SetJob(host, items, true, false, false, false, Sick);
        const QStringList body = Body(Generate(host).Pages.first());
        m_db.Exec(QStringLiteral("DELETE FROM Daysaway WHERE EmpID = 6"));
        m_db.Exec(QStringLiteral("DELETE FROM Employee WHERE EmpID = 6"));
        QCOMPARE(body.mid(3), QStringList({QStringLiteral("Fox, Fay"), QStringLiteral("Sick | --- | --- | 2.00 | --- | Cal")}));
    }

    void anniversaryDateOncePerEmployee()
    {
        const TIDStringList items = Items({{"Able, Ann", Ann}});
        TfrmDAReport host;
        SetJob(host, items, true, false);
        const rpt::PageSnapshot snapshot = Generate(host);
        const QStringList body = Body(snapshot.Pages.first());
        const QStringList personal = body.filter(QStringLiteral("Personal"));
        QCOMPARE(personal.size(), 1);
        QVERIFY2(personal.first().endsWith(QStringLiteral("Anniv |  (03/15/2015)")), qPrintable(personal.first()));
        QCOMPARE(snapshot.Pages.first().Find(QStringLiteral(" (03/15/2015)"))->Font.Size, 9.0);
    }
};

QTEST_MAIN(TestBalancesReport)
#include "tst_BalancesReport.moc"
