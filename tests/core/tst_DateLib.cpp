/*
 * Checks calendar arithmetic on TDate, a plain day count in which 0 stands for no date, and the
 * date and label texts built beside it. Results are compared with ISO text, day numbers and QDate,
 * so Qt's calendar serves as the independent reference. Qt Test pairs a slot with the one of the
 * same name ending in _data: that one fills a table of named rows, and the test body runs once for
 * each row, fetching the columns by name. One further test checks by brute force that AddMonths
 * and MonthDiff agree.
 */
#include <QtTest>

#include "core/DateLib.h"
#include "support/TestDates.h"

namespace {

// ISO text makes a failed comparison print readable dates instead of day counts. Date 0 becomes an
// invalid QDate and so an empty string.
QString Iso(TDate date)
{
    return ToQDate(date).toString(Qt::ISODate);
}

} // namespace

class TestDateLib : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The C locale has English day and month names, which
    // expected texts such as "Sunday, January 2, 2005" need on whatever machine runs the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A short year is the one nearest today: from 80 years back to 19 ahead.
    void nearestFullYear_data()
    {
        // The window holds exactly 100 years, so a two-digit year has one match in it. For 2026 it
        // runs from 1946 to 2045: 45 gives 2045, but 2046 would lie one year too far ahead, so 46
        // gives 1946.
        QTest::addColumn<int>("todayYear");
        QTest::addColumn<int>("shortYear");
        QTest::addColumn<int>("year");
        QTest::newRow("2026: 24 this century") << 2026 << 24 << 2024;
        QTest::newRow("2026: 0") << 2026 << 0 << 2000;
        QTest::newRow("2026: 45, 19 years ahead") << 2026 << 45 << 2045;
        QTest::newRow("2026: 46, 80 years back") << 2026 << 46 << 1946;
        QTest::newRow("2026: 99") << 2026 << 99 << 1999;
        QTest::newRow("2026: 5") << 2026 << 5 << 2005;
        // The century follows from today's year, not from a fixed pivot. In 1995 the window is
        // 1915 to 2014, so 24 is 1924; in 2090 it is 2010 to 2109, so 9 is 2109.
        QTest::newRow("1995: 24 last century") << 1995 << 24 << 1924;
        QTest::newRow("1995: 14 ahead") << 1995 << 14 << 2014;
        QTest::newRow("2090: 9 next century") << 2090 << 9 << 2109;
        QTest::newRow("2090: 10 back") << 2090 << 10 << 2010;
    }
    void nearestFullYear()
    {
        QFETCH(int, todayYear);
        QFETCH(int, shortYear);
        QFETCH(int, year);
        QCOMPARE(NearestFullYear(shortYear, EncodeDate(todayYear, 6, 15)), year);
        // The window turns with the year, not within it.
        QCOMPARE(NearestFullYear(shortYear, EncodeDate(todayYear, 1, 1)), year);
        QCOMPARE(NearestFullYear(shortYear, EncodeDate(todayYear, 12, 31)), year);
    }

    void pinnedToday()
    {
        PinToday(EncodeDate(2031, 3, 4));
        QCOMPARE(Iso(Today()), QStringLiteral("2031-03-04"));
        // Passing 0 lifts the pin. The pin is not tied to this object, so without this call the
        // 2031 date would stay in force for later code that asks for today.
        PinToday(0);
        QCOMPARE(ToQDate(Today()), QDate::currentDate());
    }

    void dayNumbers_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("weekday");
        // Day 0 is 1899-12-30, so 1899-12-31 is day 1 and 1899-12-01, 29 days before day 0, is
        // -29. Weekdays run from 1 for Sunday to 7 for Saturday: 2000-01-01, a Saturday, gives 7.
        QTest::newRow("day after day zero") << 1899 << 12 << 31 << 1 << 1;
        QTest::newRow("1900-01-01") << 1900 << 1 << 1 << 2 << 2;
        QTest::newRow("2000-01-01") << 2000 << 1 << 1 << 36526 << 7;
        QTest::newRow("leap day 2024") << 2024 << 2 << 29 << 45351 << 5;
        QTest::newRow("before day zero") << 1899 << 12 << 1 << -29 << 6;
        QTest::newRow("2999-12-31") << 2999 << 12 << 31 << 401768 << 3;
        QTest::newRow("9999-12-31") << 9999 << 12 << 31 << 2958465 << 6;
    }
    void dayNumbers()
    {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(int, day);
        QFETCH(int, weekday);
        // One date goes through the conversions both ways, so encoding, splitting and the QDate
        // bridge cannot drift apart. The FormatDate check also fixes that lower-case mm means the
        // month, where Qt's own formats use MM.
        const TDate date = EncodeDate(y, m, d);
        QCOMPARE(date, day);
        QCOMPARE(Year(date), y);
        QCOMPARE(Month(date), m);
        QCOMPARE(Day(date), d);
        QCOMPARE(DayOfWeek(date), weekday);
        QCOMPARE(ToQDate(date), QDate(y, m, d));
        QCOMPARE(FromQDate(ToQDate(date)), date);
        QCOMPARE(FormatDate(date, QStringLiteral("yyyy-mm-dd")), QDate(y, m, d).toString(Qt::ISODate));
    }

    void emptyDate()
    {
        // The functions pass an empty date on instead of raising. An impossible date such as 29
        // February 2023 also encodes to 0, so callers can test for 0. The price is that
        // 1899-12-30, whose day number is 0, cannot be told from no date.
        QVERIFY(!ToQDate(0).isValid());
        QCOMPARE(FromQDate(QDate()), 0);
        QCOMPARE(EncodeDate(2023, 2, 29), 0);
        QCOMPARE(EncodeDate(2023, 13, 1), 0);
        QCOMPARE(Year(0), 0);
        QCOMPARE(DaysInMonth(0), 0);
        QCOMPARE(FormatDate(0, QStringLiteral("mm/dd/yyyy")), QString());
        QCOMPARE(AddMonths(3, 0), 0);
        QCOMPARE(MonthDiff(0, D(2024, 1, 1)), 0);
    }

    void daysInMonth_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("days");
        QTest::newRow("January") << D(2023, 1, 17) << 31;
        QTest::newRow("April") << D(2023, 4, 30) << 30;
        QTest::newRow("February common year") << D(2023, 2, 1) << 28;
        QTest::newRow("February leap year") << D(2024, 2, 10) << 29;
        // Century years are leap years only when divisible by 400, so 1900 has 28 days in February
        // and 2000 has 29.
        QTest::newRow("February 1900, not leap") << D(1900, 2, 1) << 28;
        QTest::newRow("February 2000, leap") << D(2000, 2, 1) << 29;
        QTest::newRow("December 9999") << D(9999, 12, 31) << 31;
    }
    void daysInMonth()
    {
        QFETCH(int, date);
        QFETCH(int, days);
        QCOMPARE(DaysInMonth(date), days);
    }

    void addMonths_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("expected");
        // The day is kept if the target month has it and otherwise drops to that month's last day,
        // in both directions. The count comes before the date in the call, and both are plain
        // integers here, so a swap would compile.
        QTest::newRow("31 Jan + 1, common year") << 1 << D(2023, 1, 31) << "2023-02-28";
        QTest::newRow("31 Jan + 1, leap year") << 1 << D(2024, 1, 31) << "2024-02-29";
        QTest::newRow("31 Mar - 1") << -1 << D(2024, 3, 31) << "2024-02-29";
        QTest::newRow("31 May + 1") << 1 << D(2023, 5, 31) << "2023-06-30";
        QTest::newRow("15 Nov + 3 crosses the year") << 3 << D(2023, 11, 15) << "2024-02-15";
        QTest::newRow("15 Feb - 3 crosses the year") << -3 << D(2024, 2, 15) << "2023-11-15";
        QTest::newRow("31 Dec - 12") << -12 << D(2024, 12, 31) << "2023-12-31";
        QTest::newRow("29 Feb + 12") << 12 << D(2024, 2, 29) << "2025-02-28";
        QTest::newRow("zero") << 0 << D(2024, 2, 29) << "2024-02-29";
        // The move is one step from the start date, so the 31st survives. Sixty single steps would
        // clamp to 30 in September, 29 in February 2020 and 28 in February 2021, and end on
        // 2024-08-28.
        QTest::newRow("band end of 60 months") << 60 << D(2019, 8, 31) << "2024-08-31";
    }
    void addMonths()
    {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(QString, expected);
        QCOMPARE(Iso(AddMonths(count, from)), expected);
    }

    void addYears_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("expected");
        QTest::newRow("29 Feb + 1") << 1 << D(2024, 2, 29) << "2025-02-28";
        QTest::newRow("29 Feb - 1") << -1 << D(2024, 2, 29) << "2023-02-28";
        QTest::newRow("29 Feb + 4") << 4 << D(2024, 2, 29) << "2028-02-29";
        QTest::newRow("ordinary day") << 1 << D(2023, 7, 14) << "2024-07-14";
    }
    void addYears()
    {
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(QString, expected);
        QCOMPARE(Iso(AddYears(count, from)), expected);
    }

    void nearestValidDate_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("expected");
        // An out-of-range month carries into the neighbouring year before the day is fitted, so
        // month 13 with day 31 is 31 January 2025. The day never carries: 31 April becomes 30
        // April, not 1 May.
        QTest::newRow("month 0") << 2024 << 0 << 15 << "2023-12-15";
        QTest::newRow("month 13") << 2024 << 13 << 1 << "2025-01-01";
        QTest::newRow("month 13, day 31") << 2024 << 13 << 31 << "2025-01-31";
        QTest::newRow("31 Feb, common year") << 2023 << 2 << 31 << "2023-02-28";
        QTest::newRow("30 Feb, leap year") << 2024 << 2 << 30 << "2024-02-29";
        QTest::newRow("31 Apr") << 2024 << 4 << 31 << "2024-04-30";
        QTest::newRow("valid date unchanged") << 2024 << 6 << 15 << "2024-06-15";
        QTest::newRow("day 0 gives the first") << 2024 << 6 << 0 << "2024-06-01";
    }
    void nearestValidDate()
    {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(QString, expected);
        const TDate date = NearestValidDate(y, m, d);
        QCOMPARE(Iso(date), expected);
        // The accrual walk detects a clamped day this way.
        QCOMPARE(Day(date) == d, QDate::fromString(expected, Qt::ISODate).day() == d);
    }

    void monthDiff_data()
    {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("months");
        // The count is the furthest AddMonths can go from the first date without passing the
        // second, so it inherits the month-end clamp. One month after 31 January is 28 February in
        // 2023, which counts 1, but 29 February in 2024, so 28 February there counts 0.
        QTest::newRow("same day") << D(2024, 3, 5) << D(2024, 3, 5) << 0;
        QTest::newRow("one day short of a month") << D(2024, 1, 15) << D(2024, 2, 14) << 0;
        QTest::newRow("exactly a month") << D(2024, 1, 15) << D(2024, 2, 15) << 1;
        QTest::newRow("31 Jan to 28 Feb") << D(2023, 1, 31) << D(2023, 2, 28) << 1;
        QTest::newRow("31 Jan to 27 Feb") << D(2023, 1, 31) << D(2023, 2, 27) << 0;
        QTest::newRow("31 Jan to 28 Feb, leap year") << D(2024, 1, 31) << D(2024, 2, 28) << 0;
        QTest::newRow("28 Feb to 31 Mar") << D(2023, 2, 28) << D(2023, 3, 31) << 1;
        QTest::newRow("29 Feb to 28 Feb a year on") << D(2024, 2, 29) << D(2025, 2, 28) << 12;
        QTest::newRow("years of service") << D(2010, 6, 30) << D(2024, 6, 29) << 167;
        // Going backwards, the count is negative and still rounds toward zero. One month before 14
        // February is 14 January, which passes 15 January, so that row gives 0 and not -1.
        QTest::newRow("later first, a month back") << D(2024, 2, 15) << D(2024, 1, 15) << -1;
        QTest::newRow("later first, under a month") << D(2024, 2, 14) << D(2024, 1, 15) << 0;
        QTest::newRow("later first, 31 Mar to 29 Feb") << D(2024, 3, 31) << D(2024, 2, 29) << -1;
    }
    void monthDiff()
    {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, months);
        QCOMPARE(MonthDiff(a, b), months);
    }

    // The accrual walk steps from a position by MonthDiff to a target and must never pass it, and a
    // band end made with AddMonths must count as exactly that many months. Check both over every pair
    // of days in a span with two February ends (one leap) and every month length.
    void monthDiffLawsOverASpan()
    {
        // The span has 517 days, so the loops below compare about 267,000 pairs. The message is
        // therefore built only when a pair fails.
        const TDate first = D(2023, 11, 1);
        const TDate last = D(2025, 3, 31);
        for (TDate x = first; x <= last; ++x) {
            for (int n = -30; n <= 30; ++n) {
                const TDate moved = AddMonths(n, x);
                if (MonthDiff(x, moved) != n)
                    QFAIL(qPrintable(QStringLiteral("MonthDiff(%1, AddMonths(%2)) != %2").arg(Iso(x)).arg(n)));
            }
            for (TDate y = first; y <= last; ++y) {
                const int n = MonthDiff(x, y);
                const TDate reached = AddMonths(n, x);
                // One more month in the direction of travel must overshoot, which shows that n is
                // the largest count and not just a possible one. From 31 January to 28 February
                // 2024 n is 0, as one month on is 29 February.
                const TDate beyond = AddMonths(n + (x <= y ? 1 : -1), x);
                const bool ok = x <= y ? (reached <= y && beyond > y) : (reached >= y && beyond < y);
                if (!ok)
                    QFAIL(qPrintable(QStringLiteral("MonthDiff(%1, %2) = %3").arg(Iso(x), Iso(y)).arg(n)));
            }
        }
    }

    void formatDate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // The test date is 2 January 2005: day and month differ and are both below 10, so swapped
        // fields and lost leading zeros show up.
        QTest::newRow("mm/dd/yyyy") << "mm/dd/yyyy" << "01/02/2005";
        QTest::newRow("dd.mm.yyyy") << "dd.mm.yyyy" << "02.01.2005";
        QTest::newRow("upper-case letters") << "MM/dd/YYYY" << "01/02/2005";
        QTest::newRow("short fields") << "d/m/yy" << "2/1/05";
        QTest::newRow("names") << "dddd, mmmm d, yyyy" << "Sunday, January 2, 2005";
        QTest::newRow("short names") << "ddd d mmm" << "Sun 2 Jan";
        QTest::newRow("quoted text") << "'Day' d \"of\" m" << "Day 2 of 1";
    }
    void formatDate()
    {
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(FormatDate(D(2005, 1, 2), format), expected);
    }

    void dateFormatFollowsLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << "en_US" << "mm/dd/yyyy";
        QTest::newRow("en_GB") << "en_GB" << "dd/mm/yyyy";
        QTest::newRow("de_DE") << "de_DE" << "dd.mm.yyyy";
        QTest::newRow("sv_SE") << "sv_SE" << "yyyy-mm-dd";
    }
    void dateFormatFollowsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        QCOMPARE(DateFormatForLocale(QLocale(locale)), expected);
    }

    void dateFormatHasAllFields()
    {
        const QString format = DateFormat();
        QVERIFY2(format.contains(QStringLiteral("dd")) && format.contains(QStringLiteral("mm"))
                     && format.contains(QStringLiteral("yyyy")),
                 qPrintable(format));
        QCOMPARE(format.size(), 10);
    }

    void andAdjustment_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Sick Leave" << "Sick Leave";
        QTest::newRow("ampersand") << "R&D" << "R&&D";
        QTest::newRow("two ampersands") << "A & B & C" << "A && B && C";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("cut to 255") << QString(300, u'x') << QString(255, u'x');
        // The text is cut to 255 characters before ampersands are doubled, so the result may be
        // longer: 254 x and one remaining ampersand become 256 characters. Doubling first and then
        // cutting would split a pair and leave a lone ampersand.
        QTest::newRow("cut before doubling") << QString(254, u'x') + "&&&" << QString(254, u'x') + "&&";
    }
    void andAdjustment()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AndAdjustment(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestDateLib)
#include "tst_DateLib.moc"
