// One benefit year everywhere: the balances panel, the leave-taken report's balances, the reason-balances
// report and the benefit export all subtract the leave of the same benefit year, also around a
// 29 February anniversary, where a year starts on 28 February in common years and on 29 February in leap
// years and ends the day before the next start.
#include <QtTest>

#include <QBuffer>
#include <QTableWidget>
#include <QXmlStreamReader>

#include "core/AppGlobals.h"
#include "core/FormatFloat.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "core/records/TEmp.h"
#include "core/records/UserRights.h"
#include "exchange/ExportData.h"
#include "platform/report/PageWriter.h"
#include "plugins/common/TransferWriter.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "windows/main/Main.h"

namespace {

constexpr int EmpID = 1;
constexpr int ReasonID = 1;

// Each day's hours are a distinct power of two, so a sum names exactly the days it counted.
struct TLeaveDay {
    const char *Day;
    double Hours;
};
// The days sit on both sides of each year boundary: 27 and 28 February 2023, 28 and 29 February
// 2024, 27 and 28 February 2025. A year that starts or ends one day off changes the sum.
const TLeaveDay LeaveDays[] = {
    {"2023-02-27", 1},  {"2023-02-28", 2},   {"2023-06-01", 4},   {"2024-02-28", 8},  {"2024-02-29", 16},
    {"2024-03-01", 32}, {"2025-02-10", 64}, {"2025-02-27", 128}, {"2025-02-28", 256},
};

// The hours of the leave days from `from` to `to`.
double LeaveBetween(TDate from, TDate to)
{
    // Both ends count: 2023-02-28 to 2024-02-28 gives 2 + 4 + 8 = 14, leaving out the 16 hours of
    // the next day.
    double sum = 0;
    for (const TLeaveDay &day : LeaveDays)
        if (D(day.Day) >= from && D(day.Day) <= to)
            sum += day.Hours;
    return sum;
}

QString Hours(double value)
{
    return FormatFloat(QStringLiteral("#0.00"), value);
}

// The cells of the body line whose first cell is `first`.
QStringList LineOf(const rpt::PageSnapshot &snapshot, const QString &first)
{
    // The first match in page order wins. Without one the list is empty, and callers read it with
    // value(n), so a missing line fails a comparison and does not crash the test.
    for (const rpt::SnapshotPage &page : snapshot.Pages)
        for (const QString &line : page.TextLines()) {
            const QStringList cells = line.split(QStringLiteral(" | "));
            if (cells.first() == first)
                return cells;
        }
    return {};
}

} // namespace

class TestAccrualBenefitYear : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // The engine's accrual for reports and the export as of a date.
    float ReportAccrual(TDate asOf)
    {
        // Load() comes first because the dates handed to LoadMemDaysaway() are taken from the
        // loaded record, and the leave is loaded before the accrual is calculated.
        TEmployeeRecClass employee;
        employee.EmpID = EmpID;
        employee.Load();
        LoadMemDaysaway(EmpID, employee.StartDate(), employee.EndDate());
        return employee.CalcAccrual(ReasonID, true, asOf);
    }

    static rpt::PageSnapshot Report(const QString &key, TDate asOf)
    {
        // The host gets the address of this local list, which therefore has to live until
        // Generate() has returned.
        TIDStringList items;
        items.Add(QStringLiteral("Able, Ann"), EmpID);
        TfrmDAReport host;
        host.Job.ReportKey = key;
        host.SetSelectedItems(&items);
        host.Job.ByEmployee = true;
        host.Job.Detail = false;
        host.Job.IncludeBalances = true;
        // A period of one day, so the report's opening and closing balances differ by the leave of
        // that day alone.
        host.Job.StartDate = asOf;
        host.Job.EndDate = asOf;
        host.Job.AsOfDate = asOf;
        host.Generate(std::make_shared<rpt::FixedTextMetrics>());
        return host.Snapshot();
    }

    // The benefit export's fields of the reason: name, balance, taken, remaining.
    static QStringList ExportedBenefit(TDate asOf)
    {
        TExportSettings settings;
        settings.ExportType = etBenefits;
        // Every element is checked because the test picks the fields by position; an unchecked one
        // could shift those after it.
        settings.Elements = LoadDataElements(etBenefits, QStringLiteral(DAYSAWAY_TRANSFER_DIR));
        for (TExportFieldClass &element : settings.Elements)
            element.Checked = true;
        settings.AsOfDate = asOf;
        settings.FileName = QStringLiteral("benefits.txt");
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TTransferWriter writer(&buffer);
        WriteTransferDocument(settings, writer);
        // Finish() comes before the buffer is read, so that the reader gets the complete document.
        writer.Finish();

        QXmlStreamReader reader(buffer.data());
        QStringList fields;
        bool inDetail = false;
        // atEnd() also turns true on malformed XML, so a broken document ends the loop and gives
        // an empty list.
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == u"detail_record") {
                inDetail = true;
                // Fields gathered for an earlier reason are dropped, so the list returned holds
                // one record's fields.
                fields.clear();
            } else if (reader.isStartElement() && reader.name() == u"field" && inDetail) {
                fields << reader.readElementText();
            } else if (reader.isEndElement() && reader.name() == u"detail_record") {
                inDetail = false;
                if (fields.value(0) == u"Vacation")
                    return fields;
            }
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        // Empty tables let the fixture use id 1 throughout and keep other rows out of the sums.
        m_db.DeleteRows({"Employee", "Reason", "Dept", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual",
                         "Daysaway"});
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor) "
                                 "VALUES (:R, 'Vacation', 1, 1, 0)"),
                  {{"R", ReasonID}});
        // AccrualCode 'A' bases the benefit year on the hire date, which is what brings the 29
        // February start into play.
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) VALUES (1, :R, 'Anniversary', 'A', 'Y', 'E', 1)"),
                  {{"R", ReasonID}});
        // One band from month 0 to 960, which is 80 years, covers each as-of date used here for an
        // employee hired in 2016.
        m_db.Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                 "CarryOverHours, MaximumHours) VALUES (1, 0, 960, 800, 4000, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag) VALUES (1, 'Sales', 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) VALUES (:E, 'Able', 'Ann', :S, 1, 1, 1)"),
                  {{"E", EmpID}, {"S", QDate(2016, 2, 29)}});
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, :R, 1)"),
                  {{"E", EmpID}, {"R", ReasonID}});
        for (const TLeaveDay &day : LeaveDays)
            m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                     "VALUES (:E, :W, :R, :H, 'E')"),
                      {{"E", EmpID}, {"W", ToQDate(D(day.Day))}, {"R", ReasonID}, {"H", day.Hours}});
    }
    void init()
    {
        // These are process-wide, and the main window reads preferences into some of them, so each
        // row sets them anew.
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#0.00");
        RecordInDays = false;
        UserRights = urAdministratorDefault;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        EmpDisplayMode = 0;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void sameYearEverywhere_data()
    {
        QTest::addColumn<QString>("asOf");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        // The whole year holds 2 + 4 + 8 = 14 hours, and 2 + 4 = 6 of them lie up to the as-of
        // date.
        QTest::newRow("common year, after the start") << "2023-06-01" << "2023-02-28" << "2024-02-28";
        // The as-of date is the year's last day, so both sums are 14.
        QTest::newRow("the day before a leap-year start") << "2024-02-28" << "2023-02-28" << "2024-02-28";
        // 16 + 32 + 64 + 128 = 240 hours in the year, 16 + 32 = 48 up to the as-of date.
        QTest::newRow("after a leap-year start") << "2024-03-01" << "2024-02-29" << "2025-02-27";
        // The same year as the row above, seen from its later part: 112 of the 240 hours lie up to
        // the as-of date.
        QTest::newRow("common year, before its start") << "2025-02-10" << "2024-02-29" << "2025-02-27";
    }
    void sameYearEverywhere()
    {
        QFETCH(QString, asOf);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const TDate asOfDate = D(qPrintable(asOf));
        const TDate yearStart = D(qPrintable(start));
        const TDate yearEnd = D(qPrintable(end));
        // The panel counts the whole year, the reports and the export up to the as-of date.
        const double wholeYear = LeaveBetween(yearStart, yearEnd);
        const double toAsOf = LeaveBetween(yearStart, asOfDate);

        TEmployeeRecClass employee;
        employee.EmpID = EmpID;
        employee.Load();
        // The year itself is checked first; if a later figure is wrong while this passes, the
        // fault lies with the one that uses the year.
        const TBenefitYear year = employee.BenefitYear(ReasonID, asOfDate);
        QCOMPARE(ToQDate(year.Start), ToQDate(yearStart));
        QCOMPARE(ToQDate(year.End), ToQDate(yearEnd));

        MessageRecorder messages;
        {
            // The window lives in this block alone, so it is gone before the reports and the
            // export run.
            TfrmMain window;
            // The panel gets its rows from here, so this has to precede RefreshBalances().
            window.FillReasonBox();
            window.Employee()->EmpID = EmpID;
            window.Employee()->Load();
            window.SetAsOfDate(asOfDate);
            window.RefreshBalances();
            const QTableWidget *grid = window.BalancesGrid();
            int row = 0;
            // Column 5 holds the reason's id as text. The search stops at rowCount() when the
            // reason is missing, which the check below turns into a failure.
            while (row < grid->rowCount() && !(grid->item(row, 5) && grid->item(row, 5)->text() == u"1"))
                ++row;
            QVERIFY(row < grid->rowCount());
            QCOMPARE(grid->item(row, 0)->text(), QStringLiteral("Vacation"));
            QCOMPARE(grid->item(row, 2)->text(), Hours(wholeYear));
        }

        // The window read the preferences: the reports and the export spell hours as the panel does.
        HourDisplayFormat = QStringLiteral("#0.00");
        const float accrued = ReportAccrual(asOfDate);
        // Cell 3 is the leave taken and cell 4 what remains of the accrual after it.
        const QStringList balances = LineOf(Report(QStringLiteral("Balances"), asOfDate), QStringLiteral("Vacation"));
        QCOMPARE(balances.value(3), Hours(toAsOf));
        QCOMPARE(balances.value(4), Hours(accrued - float(toAsOf)));

        // Opening and closing of a period of the as-of date alone: the year's leave before that day, and
        // with it.
        const QStringList taken = LineOf(Report(QStringLiteral("Daysaway"), asOfDate), QStringLiteral("Vacation"));
        // For 2023-06-01 this is 4 of the 6 hours so far, so the opening balance subtracts 2 and
        // the closing balance 6.
        const double onTheDay = LeaveBetween(asOfDate, asOfDate);
        QCOMPARE(taken.value(2), Hours(accrued - float(toAsOf - onTheDay)));
        QCOMPARE(taken.value(3), Hours(accrued - float(toAsOf)));

        const QStringList exported = ExportedBenefit(asOfDate);
        QCOMPARE(exported.value(2), Hours(toAsOf));
        QCOMPARE(exported.value(3), Hours(accrued - float(toAsOf)));
        // No source of the figures may have raised a message on the way.
        QCOMPARE(messages.Count(), 0);
    }
};

QTEST_MAIN(TestAccrualBenefitYear)
#include "tst_AccrualBenefitYear.moc"
