// The main window's balances panel (per-reason values over the benefit year of the as-of date, the
// stored sort) and its day list (what the rights word lets the user see).
#include <QtTest>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include "core/accrual/Accrual.h"
#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/FormatFloat.h"
#include "core/accrual/MemDaysaway.h"
#include "core/records/TEmp.h"
#include "platform/db/Query.h"
#include "platform/registry/AppRegistry.h"
#include "core/settings/AltRegistry.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "support/TestDates.h"
#include "windows/main/Balances.h"
#include "windows/main/Main.h"
#include "widgets/controls/ImageList.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/SortImages.h"

namespace {

const QString StateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");
constexpr int EmpID = 7;
constexpr int ReasonID = 3;

// A cell without an item reads as empty text, so a row of -1 from RowOfReason() gives an empty
// string and a failed comparison, not a crash.
QString Cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

// Finds the row by the id in column 5, because the panel's sort decides where a reason stands.
// Returns -1 when the reason has no row.
int RowOfReason(const QTableWidget *grid, int reasonID)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (Cell(grid, r, 5) == QString::number(reasonID))
            return r;
    return -1;
}

QStringList Items(const QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// Reads the stored text past the window, so a test sees what was really saved. A key that cannot
// be opened reads as empty text.
QString StoredSort()
{
    TAltRegistry registry;
    if (!registry.OpenKeyReadOnly(StateKey))
        return QString();
    return registry.ReadString(QStringLiteral("BalancesSort"));
}

} // namespace

class TestBalances : public QObject {
    Q_OBJECT

private:
    // One data module serves the whole suite; init() empties the tables between tests.
    TestDatabase m_db;

    // Statements go to the data database, and through the prefix "Memory." they also reach the
    // tables in memory.
    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    void AddReason(int id, const QString &name)
    {
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor) "
                            "values (:R, :N, 1, 1, 0)"),
             {{"R", id}, {"N", name}});
    }
    // An end date of 0 is stored as NULL, which means the employee has not left.
    void AddEmployee(int id, const QString &last, const QString &first, int dept, TDate hire, TDate end,
                     bool eligible = true)
    {
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                            "EligibleFlag, DeptID) values (:E, :L, :F, :S, :T, 1, :G, :D)"),
             {{"E", id}, {"L", last}, {"F", first}, {"S", ToQDate(hire)},
              {"T", end ? QVariant(ToQDate(end)) : QVariant()}, {"G", eligible}, {"D", dept}});
    }
    // Employee 0 makes a global entry (RecType 'G'), which the day list shows for the employees it
    // applies to; other ids give a personal one ('T'). Empty comments are stored as NULL.
    void AddEntry(int empID, int reasonID, TDate day, double hours, const QString &comments = QString())
    {
        Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType, Comments) "
                            "values (:E, :W, :R, :H, :T, :C)"),
             {{"E", empID}, {"W", ToQDate(day)}, {"R", reasonID}, {"H", hours},
              {"T", empID == 0 ? QStringLiteral("G") : QStringLiteral("T")},
              {"C", comments.isEmpty() ? QVariant() : QVariant(comments)}});
    }
    // An 80-hour yearly policy on the given year basis ("C", "A" or "U"), assigned to the employee.
    void AddPolicy(const QString &code)
    {
        Exec(QStringLiteral("insert into BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                            "RateIncrease, DefaultPolicy) values (1, :R, 'Standard', :A, 'Y', 'E', 1)"),
             {{"R", ReasonID}, {"A", code}});
        // A MaximumHours of 0 leaves the band without a cap; engineErrorsReported() raises it to
        // 20 to get a capped one.
        Exec(QStringLiteral("insert into BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, CarryOverHours, "
                            "MaximumHours) values (1, 0, 960, 80, 40, 0)"));
        Exec(QStringLiteral("insert into EmpBenefit (EmpID, ReasonID, PolicyID) values (:E, :R, 1)"),
             {{"E", EmpID}, {"R", ReasonID}});
    }

private slots:
    void initTestCase()
    {
        // the expected texts spell numbers, dates and month names the English way
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.Open());
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#0.00");
    }
    void init()
    {
        // Emptying the tables lets the tests use the same ids again and data rows run one after
        // another.
        for (const char *table : {"Employee", "Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual",
                                  "Daysaway"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        // An empty text gives the default order, by reason name ascending, whatever an earlier
        // test saved.
        m_db.Settings().SetUserValue(StateKey, QStringLiteral("BalancesSort"), QString());
        // These globals outlast a test: dayListFollowsRights() narrows the rights and sets a
        // department, and other tests move the start of the user year.
        UserRights = urAdministratorDefault;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        UserYearMonth = 1;
        UserYearDay = 1;
        RecordInDays = false;
    }

    // Each entry's hours are a distinct power of two, so the Sched figure names exactly the days counted.
    void balancesOverBenefitYear_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("userMonth");
        QTest::addColumn<QString>("hire");
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("eligible");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("sched");

        // The as-of date is 2024-03-15 throughout. The calendar year 2024 holds 8 + 16 + 32 + 64 =
        // 120 hours, most of them on days after the as-of date.
        QTest::newRow("calendar year counts later days of the year") << "C" << 1 << "2015-01-01" << ""
                                                                      << true << "Cal" << "120.00";
        // The year runs from 2023-04-01 to 2024-03-31: 2 + 4 + 8 + 16 = 30, with an entry on each
        // of its two end days.
        QTest::newRow("user year from 1 April") << "U" << 4 << "2015-01-01" << "" << true << "User" << "30.00";
        // On 15 March the July anniversary is still ahead, so the year is 2023-07-01 to
        // 2024-06-30: 4 + 8 + 16 + 32 = 60.
        QTest::newRow("anniversary not yet reached this year") << "A" << 1 << "2015-07-01" << "" << true << "Anniv"
                                                               << "60.00";
        // The hire date cuts off the 8 hours of 1 January: 120 - 8 = 112.
        QTest::newRow("hired mid-year: counted from the hire date") << "C" << 1 << "2024-03-01" << "" << true
                                                                    << "Cal" << "112.00";
        // The end date is itself counted, so 8 + 16 + 32 = 56 remain and the 64 hours of the
        // following day drop out.
        QTest::newRow("terminated: counted up to the end date") << "C" << 1 << "2015-01-01" << "2024-06-30"
                                                                << true << "Cal" << "56.00";
        // Eligibility decides whether leave is earned, not whether it was taken, so Sched equals
        // that of the first row.
        QTest::newRow("not eligible: no Available, Sched still shown") << "C" << 1 << "2015-01-01" << ""
                                                                       << false << "Cal" << "120.00";
    }
    void balancesOverBenefitYear()
    {
        QFETCH(QString, code);
        QFETCH(int, userMonth);
        QFETCH(QString, hire);
        QFETCH(QString, end);
        QFETCH(bool, eligible);
        QFETCH(QString, basis);
        QFETCH(QString, sched);

        AddReason(ReasonID, QStringLiteral("Vacation"));
        AddEmployee(EmpID, QStringLiteral("Able"), QStringLiteral("Ann"), 1, D(hire), D(end), eligible);
        AddPolicy(code);
        const QStringList days = {"2023-03-31", "2023-04-01", "2023-07-01", "2023-12-31", "2024-01-01",
                                  "2024-03-31", "2024-06-30", "2024-07-01", "2024-12-31", "2025-01-01"};
        // Each value belongs to the day at the same index. The two zeros get no entry, since a day
        // with 0 hours could not show up in the sum.
        const double hours[] = {1, 2, 4, 0, 8, 16, 32, 64, 0, 128};
        for (int i = 0; i < days.size(); ++i)
            if (hours[i] != 0)
                AddEntry(EmpID, ReasonID, D(days[i]), hours[i]);
        const TDate asOf = D(QStringLiteral("2024-03-15"));

        MessageRecorder messages;
        TfrmMain window;
        UserYearMonth = userMonth; // after the window has read the preferences
        // Creates the panel's rows from the reason table; RefreshBalances() then fills in the
        // figures for the loaded employee and the as-of date.
        window.FillReasonBox();
        window.Employee()->EmpID = EmpID;
        window.Employee()->Load();
        window.SetAsOfDate(asOf);
        window.RefreshBalances();

        const QTableWidget *grid = window.BalancesGrid();
        const int row = RowOfReason(grid, ReasonID);
        QVERIFY(row >= 0);
        QCOMPARE(Cell(grid, row, 0), QStringLiteral("Vacation"));
        QCOMPARE(Cell(grid, row, 1), basis);
        QCOMPARE(Cell(grid, row, 2), sched);

        // Available is what the accrual engine gives for the as-of date, computed here on its own.
        TEmployeeRecClass employee;
        employee.EmpID = EmpID;
        employee.Load();
        // Without an end date a far future day is used, so leave after the as-of date is loaded as
        // well.
        LoadMemDaysaway(EmpID, employee.StartDate(), employee.EndDate() ? employee.EndDate() : D("2999-12-31"));
        QString available;
        // For an employee who is not eligible the calculation throws; the text then stays empty,
        // just as the panel's cell should.
        try {
            available = FormatFloat(QStringLiteral("#0.00"), employee.CalcAccrual(ReasonID, false, asOf));
        } catch (const ERecError &) {
        }
        QCOMPARE(available.isEmpty(), !eligible);
        QCOMPARE(Cell(grid, row, 3), available);
        // The balance is worked out from the two texts and not from the unrounded values, and
        // stays empty when there is no Available.
        const QString balance = available.isEmpty()
            ? QString()
            : FormatFloat(QStringLiteral("#0.00"), available.toFloat() - sched.toFloat());
        QCOMPARE(Cell(grid, row, 4), balance);
        QCOMPARE(messages.Count(), 0);

        // Clearing keeps the names and ids.
        window.ClearBalances();
        // Columns 1 to 4 are basis, Sched, Available and Balance; the id in column 5 has to stay
        // so that the row can be found again.
        for (int c = 1; c <= 4; ++c)
            QVERIFY(Cell(grid, row, c).isEmpty());
        QCOMPARE(Cell(grid, row, 0), QStringLiteral("Vacation"));
        QCOMPARE(Cell(grid, row, 5), QString::number(ReasonID));
    }

    // A first start has no reasons: the grid shows no row, so no blank row stands highlighted; the first
    // reason's row is highlighted once there is one.
    void firstStartShowsNoHighlightedRow()
    {
        TfrmMain window;
        window.resize(1000, 700);
        QTableWidget *grid = window.BalancesGrid();
        // Looks for the highlight colour in the painted picture, because a selection in the model
        // does not tell what the user sees. Both palette groups are tried, as a window without
        // focus paints its selection in the inactive colour.
        const auto highlighted = [grid]() {
            const QImage picture = grid->viewport()->grab().toImage();
            const QRgb highlight = grid->palette().color(QPalette::Active, QPalette::Highlight).rgb();
            const QRgb inactive = grid->palette().color(QPalette::Inactive, QPalette::Highlight).rgb();
            // The alpha bits are forced on before comparing, since the palette colours are opaque
            // and a picture's pixels may carry other alpha values.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (const QRgb pixel = picture.pixel(x, y) | 0xff000000; pixel == highlight || pixel == inactive)
                        return true;
            return false;
        };
        window.FillReasonBox();
        QCOMPARE(grid->rowCount(), 0);
        QVERIFY(!highlighted());

        AddReason(ReasonID, QStringLiteral("Vacation"));
        // The same window is filled again, so this also covers the change from an empty grid to
        // its first row.
        window.FillReasonBox();
        QCOMPARE(grid->rowCount(), 1);
        QVERIFY(highlighted());
    }

    // An item view shows a name as it is: only menu and button captions need "&" doubled.
    void reasonNamesShownAsTheyAre()
    {
        AddReason(1, QStringLiteral("R&D"));
        AddReason(2, QStringLiteral("Volunteer & Charity"));
        // This name catches code that turns a doubled "&" into a single one; the two names above
        // catch code that drops or doubles it.
        AddReason(4, QStringLiteral("Plain && Doubled"));
        TfrmMain window;
        window.FillReasonBox();
        const QTableWidget *grid = window.BalancesGrid();
        QCOMPARE(Cell(grid, RowOfReason(grid, 1), 0), QStringLiteral("R&D"));
        QCOMPARE(Cell(grid, RowOfReason(grid, 2), 0), QStringLiteral("Volunteer & Charity"));
        QCOMPARE(Cell(grid, RowOfReason(grid, 4), 0), QStringLiteral("Plain && Doubled"));
    }

    // Sched always shows "#0.00" (0.00 without entries), and Balance is Available less Sched as the two
    // are shown, so the three figures agree to the cent whatever the unrounded sums.
    void figuresAgreeAsShown_data()
    {
        QTest::addColumn<QList<double>>("hours");
        QTest::addColumn<QString>("sched");
        QTest::newRow("no entries") << QList<double>{} << "0.00";
        // 10.125 has an exact binary form, so the rounding of the half decides the text here and
        // not an error in the stored number.
        QTest::newRow("sum rounds up") << QList<double>{10.125} << "10.13";
        // 0.25 + 4.0625 = 4.3125, shown as 4.31. Rounding each entry first would give 0.25 + 4.06,
        // which is 4.31 too, so this row tests the direction of rounding, not its order.
        QTest::newRow("sum rounds down") << QList<double>{0.25, 4.0625} << "4.31";
    }
    void figuresAgreeAsShown()
    {
        QFETCH(QList<double>, hours);
        QFETCH(QString, sched);
        AddReason(ReasonID, QStringLiteral("Vacation"));
        AddEmployee(EmpID, QStringLiteral("Able"), QStringLiteral("Ann"), 1, D("2015-01-01"), 0);
        AddPolicy(QStringLiteral("C"));
        // The entries fall on successive days from here, within the calendar year of the as-of
        // date.
        TDate day = D(QStringLiteral("2024-02-05"));
        for (double h : hours)
            AddEntry(EmpID, ReasonID, day++, h);

        MessageRecorder messages;
        TfrmMain window;
        window.FillReasonBox();
        window.Employee()->EmpID = EmpID;
        window.Employee()->Load();
        window.SetAsOfDate(D(QStringLiteral("2024-03-15")));
        window.RefreshBalances();
        const QTableWidget *grid = window.BalancesGrid();
        const int row = RowOfReason(grid, ReasonID);
        QCOMPARE(Cell(grid, row, 2), sched);
        const QString available = Cell(grid, row, 3);
        // An empty text would convert to 0 and let the comparison below run on a figure that is
        // not there.
        QVERIFY(!available.isEmpty());
        QCOMPARE(Cell(grid, row, 4),
                 FormatFloat(QStringLiteral("#0.00"), available.toDouble() - sched.toDouble()));
        // The number the cell is drawn from is the same figure.
        QCOMPARE(grid->item(row, 4)->data(Qt::UserRole).toDouble(), Cell(grid, row, 4).toDouble());
        QCOMPARE(messages.Count(), 0);
    }

    // The as-of line shows the date the figures are for: the calendar start sets it to the Saturday of
    // the third week, and the balances are computed for exactly that date (here in the next year, where
    // another benefit year's entries count).
    void asOfDateIsTheComputedDate()
    {
        AddReason(ReasonID, QStringLiteral("Vacation"));
        AddEmployee(EmpID, QStringLiteral("Able"), QStringLiteral("Ann"), 1, D("2015-01-01"), 0);
        AddPolicy(QStringLiteral("C"));
        AddEntry(EmpID, ReasonID, D(QStringLiteral("2023-12-20")), 1);
        AddEntry(EmpID, ReasonID, D(QStringLiteral("2024-01-10")), 2);

        MessageRecorder messages;
        TfrmMain window;
        window.FillReasonBox();
        window.Employee()->EmpID = EmpID;
        window.Employee()->Load();
        // 20 December 2023 is a Wednesday. The Saturdays of the three weeks from there are 23
        // December, 30 December and 6 January, so the as-of date lands in 2024.
        window.SetCalendarStart(D(QStringLiteral("2023-12-20")));
        const TDate saturday = D(QStringLiteral("2024-01-06"));
        QCOMPARE(window.AsOfDate(), saturday);
        QCOMPARE(window.findChild<QLabel *>(QStringLiteral("lblAsOfDate"))->text(), QStringLiteral("01/06/2024"));
        window.RefreshBalances();
        const QTableWidget *grid = window.BalancesGrid();
        const int row = RowOfReason(grid, ReasonID);
        // The entry of 10 January counts although it follows the as-of date, since it lies in the
        // same calendar year; the hour from December belongs to the year before.
        QCOMPARE(Cell(grid, row, 2), QStringLiteral("2.00"));
        TEmployeeRecClass employee;
        employee.EmpID = EmpID;
        employee.Load();
        LoadMemDaysaway(EmpID, employee.StartDate(), D("2999-12-31"));
        // Available has to match an accrual calculated for that Saturday, not for the calendar's
        // start or for today.
        QCOMPARE(Cell(grid, row, 3), FormatFloat(QStringLiteral("#0.00"), employee.CalcAccrual(ReasonID, false, saturday)));
    }

    // Each row gives the basis, the user year's start, the as-of date and the employment dates,
    // then the first and last day expected. An empty date becomes 0 through D(), which means there
    // is no such limit.
    void benefitYearRange_data()
    {
        QTest::addColumn<TYearBasis>("basis");
        QTest::addColumn<int>("userMonth");
        QTest::addColumn<int>("userDay");
        QTest::addColumn<QString>("asOf");
        QTest::addColumn<QString>("hire");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("last");
        // 15 March comes before 1 April, so the year that contains it began in 2023.
        QTest::newRow("user year before its start day") << TYearBasis::User << 4 << 1 << "2024-03-15" << "2015-01-01" << ""
                                                        << "2023-04-01" << "2024-03-31";
        // The start day already belongs to the new year, so the result moves on a full year from
        // the row above.
        QTest::newRow("user year on its start day") << TYearBasis::User << 4 << 1 << "2024-04-01" << "2015-01-01" << ""
                                                    << "2024-04-01" << "2025-03-31";
        QTest::newRow("anniversary the day before") << TYearBasis::Anniversary << 1 << 1 << "2024-03-14" << "2015-03-15"
                                                    << "" << "2023-03-15" << "2024-03-14";
        // With no hire date the start is not cut off, and the user year stands as it is.
        QTest::newRow("user year without a hire date") << TYearBasis::User << 7 << 1 << "2024-03-14" << "" << ""
                                                       << "2023-07-01" << "2024-06-30";
        QTest::newRow("anniversary without a hire date is the calendar year")
            << TYearBasis::Anniversary << 1 << 1 << "2024-03-14" << "" << "" << "2024-01-01" << "2024-12-31";
        // A 29 February start is 28 February in common years and 29 February in leap years; each year
        // ends the day before the next one's start.
        QTest::newRow("anniversary on 29 February, common year") << TYearBasis::Anniversary << 1 << 1 << "2023-03-10" << "2016-02-29"
                                                                 << "" << "2023-02-28" << "2024-02-28";
        // The as-of date is the start day itself. The next start is 2025-02-28, so this year ends
        // on 27 February.
        QTest::newRow("29 February start, its leap-year day") << TYearBasis::Anniversary << 1 << 1 << "2024-02-29"
                                                              << "2012-02-29" << "" << "2024-02-29" << "2025-02-27";
        QTest::newRow("29 February start, the day before it") << TYearBasis::Anniversary << 1 << 1 << "2024-02-28"
                                                              << "2016-02-29" << "" << "2023-02-28" << "2024-02-28";
        QTest::newRow("29 February start, in the following common year")
            << TYearBasis::Anniversary << 1 << 1 << "2025-02-10" << "2016-02-29" << "" << "2024-02-29" << "2025-02-27";
        // A day that the month does not have becomes the month's last day: 29 February in 2024 and
        // 28 February in 2025, which puts the end at 2025-02-27.
        QTest::newRow("user year from 30 February") << TYearBasis::User << 2 << 30 << "2024-03-01" << "2015-01-01" << ""
                                                    << "2024-02-29" << "2025-02-27";
        // The calendar year 2024 is cut to the time of employment at both ends.
        QTest::newRow("calendar, both ends clipped") << TYearBasis::Calendar << 1 << 1 << "2024-05-01" << "2024-02-01"
                                                     << "2024-09-30" << "2024-02-01" << "2024-09-30";
    }
    void benefitYearRange()
    {
        QFETCH(TYearBasis, basis);
        QFETCH(int, userMonth);
        QFETCH(int, userDay);
        QFETCH(QString, asOf);
        QFETCH(QString, hire);
        QFETCH(QString, end);
        QFETCH(QString, start);
        QFETCH(QString, last);
        // BenefitYearOf() takes no user start day as an argument, so it has to be set in the
        // globals before the call. For the other two bases the values make no difference.
        UserYearMonth = userMonth;
        UserYearDay = userDay;
        const TBenefitYear year = BenefitYearOf(basis, D(asOf), D(hire), D(end));
        QCOMPARE(ToQDate(year.Start), QDate::fromString(start, Qt::ISODate));
        QCOMPARE(ToQDate(year.End), QDate::fromString(last, Qt::ISODate));
    }

    // An engine error while the panel reads is reported once and leaves no figure on the panel: reading
    // the leave, and the month table of a capped band on the way the engine takes for a date that is
    // not a plain date.
    void engineErrorsReported_data()
    {
        QTest::addColumn<QString>("breaking");
        QTest::addColumn<QString>("mending");
        QTest::addColumn<bool>("plainDates");
        QTest::addColumn<QString>("instruction");
        // Renaming keeps the rows of the table, and the second statement gives it its name back
        // for the tests that follow.
        QTest::newRow("reading the leave") << "alter table Daysaway rename to DaysawayAway"
                                           << "alter table DaysawayAway rename to Daysaway" << true
                                           << "Record fetch error";
        // The tables in memory need no mending statement, because the test calls
        // CreateMemoryTables() after each row.
        QTest::newRow("filling the leave table") << "drop table Memory.MemDaysaway" << "" << false
                                                 << "Record fetch error";
        QTest::newRow("the month table of a capped band") << "drop table Memory.MemAccrue" << "" << false
                                                          << "Accrual data error";
    }
    void engineErrorsReported()
    {
        QFETCH(QString, breaking);
        QFETCH(QString, mending);
        QFETCH(bool, plainDates);
        QFETCH(QString, instruction);
        AddReason(ReasonID, QStringLiteral("Vacation"));
        AddEmployee(EmpID, QStringLiteral("Able"), QStringLiteral("Ann"), 1, D("2015-01-01"), 0);
        AddPolicy(QStringLiteral("C"));
        // The month table comes into play for a band with a cap, so the policy from AddPolicy()
        // gets one here.
        Exec(QStringLiteral("update BenefitDetail set MaximumHours = 20"));
        AddEntry(EmpID, ReasonID, D("2024-02-05"), 8);
        // A time after the date makes this value more than a plain date, which sends the engine
        // the way that uses the tables in memory.
        if (!plainDates)
            Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                "values (:E, '2024-02-06 08:00', :R, 2, 'T')"),
                 {{"E", EmpID}, {"R", ReasonID}});

        MessageRecorder messages;
        TfrmMain window;
        window.FillReasonBox();
        window.Employee()->EmpID = EmpID;
        window.Employee()->Load();
        window.SetAsOfDate(D("2024-03-15"));
        // The break comes after the window has loaded its reasons and the employee, so
        // RefreshBalances() is the step that meets the error.
        Exec(breaking);
        window.RefreshBalances();
        // Mended before the first check: a failing QCOMPARE leaves the function at once, and the
        // broken table would then spoil the later rows and tests.
        if (!mending.isEmpty())
            Exec(mending);
        m_db.DataMod().CreateMemoryTables();

        // One failure may touch several reads, but the user should see a single message for it.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, instruction);
        QVERIFY(messages.Last().content.startsWith(
            QStringLiteral("The following error occurred obtaining the Daysaway records for Employee 7: ")));
        const QTableWidget *grid = window.BalancesGrid();
        const int row = RowOfReason(grid, ReasonID);
        QVERIFY(row >= 0);
        // Figures written before the error struck must be gone as well, so no column may keep a
        // value.
        for (int c = 1; c <= 4; ++c)
            QVERIFY2(Cell(grid, row, c).isEmpty(), qPrintable(Cell(grid, row, c)));
    }

    void negativeBalanceDrawnAsNegative()
    {
        // Amount columns are spelled with this format, so it is set here and not taken from what
        // an earlier window read.
        HourDisplayFormat = QStringLiteral("#0.00");
        bool negative = false;
        QCOMPARE(TBalancesDelegate::CellText(4, QStringLiteral("-8.5"), &negative), QStringLiteral("-8.50"));
        QVERIFY(negative);
        // The flag is still true from the call before, so this also shows that CellText() sets it
        // back for an amount that is not negative.
        QCOMPARE(TBalancesDelegate::CellText(3, QStringLiteral("12"), &negative), QStringLiteral("12.00"));
        QVERIFY(!negative);
        // The reason name is never read as an amount, whatever it looks like.
        QCOMPARE(TBalancesDelegate::CellText(0, QStringLiteral("-1"), &negative), QStringLiteral("-1"));
        QVERIFY(!negative);
    }

    // A reason's name too long for its column ends in an ellipsis; an amount is never shortened into
    // another number.
    void longNamesEndInAnEllipsis()
    {
        const QFontMetrics metrics(QApplication::font());
        const QString name = QStringLiteral("Bereavement and Family Leave");
        const int whole = metrics.horizontalAdvance(name);
        // Half the name's own width is too little in whatever font the test runs with, so the name
        // has to be cut.
        const QString cut = TBalancesDelegate::FittedText(metrics, 0, name, whole / 2);
        QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
        QVERIFY(metrics.horizontalAdvance(cut) <= whole / 2);
        QCOMPARE(TBalancesDelegate::FittedText(metrics, 0, name, whole + 1), name);
        // Ten pixels are far too few for this amount, yet it has to come back whole, as "-1,2"
        // would read as another figure.
        QCOMPARE(TBalancesDelegate::FittedText(metrics, 4, QStringLiteral("-1,234.50"), 10), QStringLiteral("-1,234.50"));
    }

    // The stored text is "column,direction", with direction 0 for ascending and 1 for descending.
    // Text that does not fit this form is refused as a whole: "9,1" gives column 0 ascending, and
    // its valid direction is not kept.
    void sortText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::newRow("ascending") << "0,0" << 0 << true;
        QTest::newRow("descending") << "0,1" << 0 << false;
        // A stored column other than 0 is remembered, though the rows are still ordered by name.
        QTest::newRow("other column kept") << "3,1" << 3 << false;
        QTest::newRow("empty") << "" << 0 << true;
        QTest::newRow("no comma") << "1" << 0 << true;
        QTest::newRow("column not a number") << "x,1" << 0 << true;
        QTest::newRow("column beyond the grid") << "9,1" << 0 << true;
        QTest::newRow("negative column") << "-1,1" << 0 << true;
        QTest::newRow("unknown direction") << "0,2" << 0 << true;
        QTest::newRow("direction missing") << "0," << 0 << true;
    }
    void sortText()
    {
        QFETCH(QString, stored);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        // Stored before the window is created, so that it is there whenever the window reads its
        // preferences.
        m_db.Settings().SetUserValue(StateKey, QStringLiteral("BalancesSort"), stored);
        AddReason(1, QStringLiteral("Alpha"));
        AddReason(2, QStringLiteral("Beta & Co"));
        AddReason(4, QStringLiteral("Gamma"));
        TfrmMain window;
        window.FillReasonBox();
        QCOMPARE(window.BalancesSortColumn(), column);
        QCOMPARE(window.BalancesAscending(), ascending);
        const QTableWidget *grid = window.BalancesGrid();
        QStringList names;
        for (int r = 0; r < grid->rowCount(); ++r)
            names << Cell(grid, r, 0);
        // The names are expected in this order or reversed, whichever column is stored, since the
        // direction alone affects the rows.
        QStringList expected = {"Alpha", "Beta & Co", "Gamma"};
        if (!ascending)
            std::reverse(expected.begin(), expected.end());
        QCOMPARE(names, expected);
        QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        // The selection belongs to the top row after sorting; it must not travel with a reason to
        // another place.
        QCOMPARE(grid->currentRow(), 0);
        // The Reason heading carries the sort glyph of the order (the second image ascending, the first
        // descending); no other heading has one.
        TImageList images;
        LoadSortImages(&images);
        const QIcon glyph = grid->horizontalHeaderItem(0)->icon();
        QVERIFY(!glyph.isNull());
        // Both pictures are brought to one pixel format first, because images that look alike but
        // differ in format may not compare as equal.
        QCOMPARE(glyph.pixmap(images.Width(), images.Height()).toImage().convertToFormat(QImage::Format_ARGB32),
                 images.Image(ascending ? 1 : 0).toImage().convertToFormat(QImage::Format_ARGB32));
        // Columns 1 to 4 are the other visible headings; column 5 holds the id.
        for (int c = 1; c < 5; ++c)
            QVERIFY(grid->horizontalHeaderItem(c)->icon().isNull());
    }

    void sortRoundTrip()
    {
        // Starts from a stored column other than 0 to see whether clicks and saving leave it
        // alone.
        m_db.Settings().SetUserValue(StateKey, QStringLiteral("BalancesSort"), QStringLiteral("2,0"));
        AddReason(1, QStringLiteral("Alpha"));
        AddReason(2, QStringLiteral("Beta"));
        {
            TfrmMain window;
            window.FillReasonBox();
            window.hdrBalancesSectionClick(3); // only the reason names sort
            QVERIFY(window.BalancesAscending());
            // The order was ascending, so a click on the name heading turns it round and "Beta"
            // comes first.
            window.hdrBalancesSectionClick(0);
            QVERIFY(!window.BalancesAscending());
            QCOMPARE(Cell(window.BalancesGrid(), 0, 0), QStringLiteral("Beta"));
            window.SaveBalancesSort();
        }
        // The click changed the direction from 0 to 1, and the column stays the 2 that was stored.
        QCOMPARE(StoredSort(), QStringLiteral("2,1"));
        // A second window has to pick the saved order up from the settings by itself, and another
        // click takes it back to ascending.
        TfrmMain again;
        again.FillReasonBox();
        QCOMPARE(again.BalancesSortColumn(), 2);
        QVERIFY(!again.BalancesAscending());
        QCOMPARE(Cell(again.BalancesGrid(), 0, 0), QStringLiteral("Beta"));
        again.hdrBalancesSectionClick(0);
        again.SaveBalancesSort();
        QCOMPARE(StoredSort(), QStringLiteral("2,0"));
    }

    void columnWidthsRoundTrip()
    {
        {
            TfrmMain window;
            window.BalancesGrid()->setColumnWidth(0, 150);
            window.BalancesGrid()->setColumnWidth(2, 70);
            window.SaveBalanceWidths();
        }
        // The first window is gone by now, so these widths can come from nowhere but the settings.
        TfrmMain again;
        QCOMPARE(again.BalancesGrid()->columnWidth(0), 150);
        QCOMPARE(again.BalancesGrid()->columnWidth(2), 70);
        // A malformed value leaves the designed widths.
        m_db.Settings().SetUserValue(StateKey, QStringLiteral("BalancesSettings"), QStringLiteral("150,x,70"));
        TfrmMain designed;
        // The first number in the text is readable, yet it must not be applied: one bad part makes
        // the whole value count as missing.
        QVERIFY(designed.BalancesGrid()->columnWidth(0) != 150);
    }

    // The balances panel and the day list sort themselves; under every locale, C included, they keep the
    // order the reason box and the lists give (C reads as English).
    void panelAndDayListInTheNameOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    void panelAndDayListInTheNameOrder()
    {
        QFETCH(QString, locale);
        // Puts the English locale back even when a check fails and leaves the function early; the
        // other tests expect English texts.
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); });
        QLocale::setDefault(QLocale(locale));
        const QStringList names{QStringLiteral("Arbeit"), QStringLiteral("\u00C4rger"), QStringLiteral("\u00C9tudes"),
                                QStringLiteral("eva"), QStringLiteral("Zeta")};
        const TDate day = D(QStringLiteral("2024-05-08"));
        int id = 0;
        // The names go in out of order, with "Zeta" as id 1 and "Arbeit" as id 5, so neither the
        // ids nor the order of insertion can pass for the right result.
        for (const QString &name : {names[4], names[2], names[3], names[1], names[0]}) {
            ++id;
            AddReason(id, name);
            AddEmployee(id, name, QStringLiteral("Ann"), 1, D("2015-01-01"), 0);
            // The entries share reason 1, so the lines differ by employee alone.
            AddEntry(id, 1, day, 8);
        }
        UserRights = 8;
        TfrmMain window;
        window.FillReasonBox();
        const QTableWidget *grid = window.BalancesGrid();
        QStringList panel;
        for (int r = 0; r < grid->rowCount(); ++r)
            panel << Cell(grid, r, 0);
        QCOMPARE(panel, names);
        window.SetCurrentDay(day);
        QStringList expected;
        // "E" marks a personal entry; after it come the last name, the first name and the reason,
        // which is "Zeta" for each line.
        for (const QString &name : names)
            expected << QStringLiteral("E") + name + QStringLiteral(", Ann - Zeta");
        QCOMPARE(Items(window.DayList()), expected);
    }

    void dayListFollowsRights_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<QStringList>("expected");
        // Personal entries start with "E" and global ones with "G", where one global entry yields
        // a line per employee. The line break inside the comment is shown as a single space.
        const QStringList everyone = {"EAble, Ann - Vacation (first line second line)", "EBaker, Bob - Vacation",
                                      "GAble, Ann - Holiday", "GBaker, Bob - Holiday"};
        const QStringList ownDept = {"EAble, Ann - Vacation (first line second line)", "GAble, Ann - Holiday"};
        QTest::newRow("all entries") << 8 << everyone;
        QTest::newRow("all entries, view only") << 4096 << everyone;
        // The user's department is 1, which is Able's; Baker belongs to department 2, so both of
        // his lines drop out.
        QTest::newRow("own department") << 4 << ownDept;
        QTest::newRow("own department, view only") << 2048 << ownDept;
        // No employee is set as the current one, so there are no own entries to show and the
        // global line of the department is what remains.
        QTest::newRow("own entries only: global ones of the department") << 1 << QStringList{"GAble, Ann - Holiday"};
        QTest::newRow("no viewing bit") << 16 << QStringList();
    }
    void dayListFollowsRights()
    {
        QFETCH(int, rights);
        QFETCH(QStringList, expected);
        const TDate day = D(QStringLiteral("2024-05-08"));
        AddReason(1, QStringLiteral("Vacation"));
        AddReason(2, QStringLiteral("Holiday"));
        AddEmployee(1, QStringLiteral("Able"), QStringLiteral("Ann"), 1, D("2015-01-01"), 0);
        AddEmployee(2, QStringLiteral("Baker"), QStringLiteral("Bob"), 2, D("2015-01-01"), 0);
        // Cole is in the user's department but left a week before the day shown, so the global
        // holiday must not produce a line for him.
        AddEmployee(3, QStringLiteral("Cole"), QStringLiteral("Cy"), 1, D("2015-01-01"), D("2024-05-01"));
        AddEntry(1, 1, day, 8, QStringLiteral("first line\r\nsecond line"));
        AddEntry(2, 1, day, 8);
        AddEntry(1, 1, day + 1, 8); // another day
        // Employee 0 makes this the global entry behind the two "G" lines.
        AddEntry(0, 2, day, 8);

        TfrmMain window;
        // A list filled with everything first: a narrower user must not go on seeing it.
        UserRights = 8;
        window.SetCurrentDay(day);
        // Two personal and two global lines; the entry on the following day is not among them.
        QCOMPARE(window.DayList()->count(), 4);
        UserRights = rights;
        CurrentDeptID = 1;
        // The same day is set again on the same window, so the list must be rebuilt for the new
        // rights even though the date has not changed.
        window.SetCurrentDay(day);
        QCOMPARE(Items(window.DayList()), expected);
        QCOMPARE(window.DayViewCaption(), QStringLiteral("Entries for ") + ToQDate(day).toString(QStringLiteral("dddd,  MMMM d")));
    }
};

QTEST_MAIN(TestBalances)
#include "tst_Balances.moc"
