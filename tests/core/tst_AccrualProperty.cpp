// The accrual engine against a plain day-by-day computation on generated employees: whatever the
// basis, the bands, the opening, the end date and the as-of date, every day between the opening and
// the range end is earned exactly once, at the rate of the band in force that day. The policies have
// no balance caps, carry-over limits nothing reaches and no leave, so nothing is cut and the
// expected figure is the opening hours plus the band rule applied piece by piece.
#include <QRandomGenerator>
#include <QtTest>

#include "core/accrual/Accrual.h"
#include "core/AppGlobals.h"
#include "core/accrual/MemDaysaway.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"

namespace {

constexpr int EmpID = 7;
constexpr int ReasonID = 3;
constexpr int PolicyID = 11;
constexpr double NoCarryLimit = 100000;

struct Band {
    int StartMonths;
    int EndMonths;
    int EarnedHours;
    int MaximumHours = 0; // 0: no cap
    int CarryOverHours = 0; // 0: nothing reaches the limit
};

struct Case {
    char Code = 'C';     // C, A or U
    bool Yearly = true;  // else monthly, as the balances panel asks
    int UserMonth = 1;
    int UserDay = 1;
    QList<Band> Bands;
    QDate Hire;
    QDate Opening;       // invalid: no accrual start
    int OpeningHours = 0;
    QDate End;           // invalid: still employed
    QDate AsOf;
    QList<std::pair<QDate, int>> Leave; // the employee's own entries

    QString Describe() const
    {
        QString bands;
        for (const Band &b : Bands)
            bands += QStringLiteral("%1-%2:%3/%4/%5 ")
                         .arg(b.StartMonths)
                         .arg(b.EndMonths)
                         .arg(b.EarnedHours)
                         .arg(b.CarryOverHours)
                         .arg(b.MaximumHours);
        for (const auto &[day, hours] : Leave)
            bands += QStringLiteral("leave %1=%2 ").arg(day.toString(Qt::ISODate)).arg(hours);
        return QStringLiteral("%1 %2 user %3/%4 bands %5hire %6 start %7=%8 end %9 as of %10")
            .arg(QChar::fromLatin1(Code))
            .arg(Yearly ? "Y" : "M")
            .arg(UserMonth)
            .arg(UserDay)
            .arg(bands, Hire.toString(Qt::ISODate), Opening.toString(Qt::ISODate))
            .arg(OpeningHours)
            .arg(End.toString(Qt::ISODate), AsOf.toString(Qt::ISODate));
    }
};

// ---- the plain computation, on QDate alone ----

QDate Clamped(int y, int m, int d)
{
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
    return QDate(y, m, std::min(d, QDate(y, m, 1).daysInMonth()));
}

// Whole months from a to b: the most months one can step from a without passing b.
int WholeMonths(const QDate &a, const QDate &b)
{
    int n = 0;
    while (a.addMonths(n + 1) <= b)
        ++n;
    return n;
}

struct Model {
    const Case &c;

    int AccrualDay() const
    {
        return c.Code == 'C' ? 1 : c.Code == 'A' ? c.Hire.day() : c.UserDay;
    }
    QDate MonthStartIn(int y, int m) const { return Clamped(y, m, AccrualDay()); }
    QDate MonthStartAfter(const QDate &x) const
    {
        const QDate s = MonthStartIn(x.year(), x.month());
        return s > x ? s : MonthStartIn(x.year(), x.month() + 1);
    }
    QDate MonthStartOnOrBefore(const QDate &x) const
    {
        const QDate s = MonthStartIn(x.year(), x.month());
        return s <= x ? s : MonthStartIn(x.year(), x.month() - 1);
    }
    QDate YearStartIn(int y) const
    {
        if (c.Code == 'C')
            return QDate(y, 1, 1);
        if (c.Code == 'A')
            return Clamped(y, c.Hire.month(), c.Hire.day());
        return Clamped(y, c.UserMonth, c.UserDay);
    }
    QDate YearStartAfter(const QDate &x) const
    {
        const QDate s = YearStartIn(x.year());
        return s > x ? s : YearStartIn(x.year() + 1);
    }

    // The first day not earned.
    QDate Stop() const
    {
        const QDate end = c.End.isValid() && c.End < c.AsOf ? c.End : c.AsOf;
        const QDate rangeEnd = c.Yearly ? YearStartAfter(end) : MonthStartAfter(end);
        return c.End.isValid() && c.End < rangeEnd ? c.End.addDays(1) : rangeEnd;
    }

    // The band in force on x: service before the hire date counts as none.
    const Band &BandOn(const QDate &x) const
    {
        for (const Band &b : c.Bands)
            if (x < c.Hire.addMonths(b.EndMonths))
                return b;
        return c.Bands.last();
    }

    // The band rule for one piece inside one accrual month.
    static double Piece(const QDate &a, const QDate &b, double rate)
    {
        const int m = WholeMonths(a, b);
        if (m >= 1)
            return m * rate / 12;
        return double(a.daysTo(b)) / a.daysInMonth() * rate / 12;
    }

    double Expected() const
    {
        const QDate opening = c.Opening.isValid() ? c.Opening : c.Hire;
        const QDate stop = Stop();
        double total = c.OpeningHours;
        for (QDate month = MonthStartOnOrBefore(opening); month < stop; month = MonthStartAfter(month)) {
            const QDate from = std::max(month, opening);
            const QDate to = std::min(MonthStartAfter(month), stop);
            if (from >= to)
                continue;
            // Cut the piece where a band ends inside it.
            QDate a = from;
            for (const Band &b : c.Bands) {
                const QDate bandEnd = c.Hire.addMonths(b.EndMonths);
                if (bandEnd > a && bandEnd < to) {
                    total += Piece(a, bandEnd, BandOn(a).EarnedHours);
                    a = bandEnd;
                }
            }
            total += Piece(a, to, BandOn(a).EarnedHours);
        }
        return total;
    }
};

// ---- generated employees ----

QDate RandomDay(QRandomGenerator &rng, const QDate &from, int days)
{
    return from.addDays(rng.bounded(days));
}

Case Generate(QRandomGenerator &rng)
{
    Case c;
    const int basis = rng.bounded(3);
    c.Code = basis == 0 ? 'C' : basis == 1 ? 'A' : 'U';
    c.Yearly = rng.bounded(2) == 0;
    c.UserMonth = 1 + rng.bounded(12);
    c.UserDay = 1 + rng.bounded(31);

    // Contiguous bands of two months or more from the hire date on. With an accrual day past the 28th
    // the bands ending off that day are left out: whole months then count from clamped days.
    const int bandCount = c.Code == 'U' && c.UserDay > 28 ? 1 : 1 + rng.bounded(3);
    int start = 0;
    for (int i = 0; i < bandCount; ++i) {
        const int end = i == bandCount - 1 ? 960 : start + 2 + rng.bounded(70);
        c.Bands << Band{start, end, 60 + rng.bounded(181)};
        start = end;
    }

    c.Hire = RandomDay(rng, QDate(2000, 1, 1), 19 * 365);
    switch (rng.bounded(3)) {
    case 0: break;                                                               // no accrual start
    case 1: c.Opening = RandomDay(rng, c.Hire, 1500); break;                     // during service
    default: c.Opening = c.Hire.addDays(-1 - rng.bounded(400)); break;           // before the hire date
    }
    c.OpeningHours = c.Opening.isValid() ? rng.bounded(41) : 0;
    const QDate first = std::max(c.Hire, c.Opening.isValid() ? c.Opening : c.Hire);
    c.AsOf = RandomDay(rng, first.addDays(1), 3000);
    if (rng.bounded(10) < 3)
        c.End = RandomDay(rng, first.addDays(1), 3000);
    return c;
}

// The shapes where month starts, band ends and year starts fall on clamped days: an accrual day of 29,
// 30 or 31 with a year starting in February or a 30-day month, one-month bands, a leaver whose last day
// is a band end or the day before one, and a hire on 29 February.
enum Shape { ClampedUserDay, OneMonthBands, LeaverOnBandEnd, LeapDayHire, ShapeCount };

Case GenerateShaped(QRandomGenerator &rng, Shape shape)
{
    static const int shortMonths[] = {2, 4, 6, 9, 11};
    Case c;
    c.Code = shape == ClampedUserDay ? 'U' : "CAU"[rng.bounded(3)];
    c.Yearly = rng.bounded(2) == 0;
    c.UserMonth = shape == ClampedUserDay || rng.bounded(2) ? shortMonths[rng.bounded(5)] : 1 + rng.bounded(12);
    c.UserDay = shape == ClampedUserDay || rng.bounded(2) ? 29 + rng.bounded(3) : 1 + rng.bounded(31);

    // Two to four bands; one-month bands often, always in their own shape.
    const int bandCount = 2 + rng.bounded(3);
    int start = 0;
    for (int i = 0; i < bandCount; ++i) {
        const bool oneMonth = shape == OneMonthBands ? rng.bounded(3) != 0 : rng.bounded(3) == 0;
        const int end = i == bandCount - 1 ? 960 : start + (oneMonth ? 1 : 2 + rng.bounded(30));
        c.Bands << Band{start, end, 60 + rng.bounded(181)};
        start = end;
    }

    if (shape == LeapDayHire) {
        c.Hire = QDate(2000 + 4 * rng.bounded(5), 2, 29);
    } else {
        // Hired near a month's end, where the clamping happens.
        const QDate month = QDate(2000, 1, 1).addMonths(rng.bounded(19 * 12));
        c.Hire = QDate(month.year(), month.month(), std::max(1, month.daysInMonth() - rng.bounded(4)));
    }
    switch (rng.bounded(3)) {
    case 0: break;
    case 1: c.Opening = RandomDay(rng, c.Hire, 1500); break;
    default: c.Opening = c.Hire.addDays(-1 - rng.bounded(400)); break;
    }
    c.OpeningHours = c.Opening.isValid() ? rng.bounded(41) : 0;
    const QDate first = std::max(c.Hire, c.Opening.isValid() ? c.Opening : c.Hire);
    c.AsOf = RandomDay(rng, first.addDays(1), 3000);
    if (shape == LeaverOnBandEnd) {
        // The last day worked is the day a band ends, or the day before, after the first day.
        for (const Band &b : c.Bands) {
            const QDate end = c.Hire.addMonths(b.EndMonths).addDays(-rng.bounded(2));
            if (end > first && b.EndMonths < 960) {
                c.End = end;
                break;
            }
        }
    } else if (rng.bounded(10) < 3) {
        c.End = RandomDay(rng, first.addDays(1), 3000);
    }
    return c;
}

} // namespace

class TestAccrualProperty : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;

    void Exec(const QString &sql, const QVariantMap &params = {}) { ExecSql(m_db.DataMod().DaysawayDB, sql, params); }

    void Store(const Case &c)
    {
        for (const char *table : {"Employee", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Daysaway"})
            Exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                            "RateIncrease, DefaultPolicy) VALUES (:P, :R, 'Generated', :A, :V, 'E', 0)"),
             {{"P", PolicyID}, {"R", ReasonID}, {"A", QString(QChar::fromLatin1(c.Code))},
              {"V", c.Yearly ? "Y" : "M"}});
        for (const Band &b : c.Bands)
            Exec(QStringLiteral("INSERT INTO BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                "CarryOverHours, MaximumHours) VALUES (:P, :S, :E, :H, :C, :M)"),
                 {{"P", PolicyID}, {"S", b.StartMonths}, {"E", b.EndMonths}, {"H", b.EarnedHours},
                  {"C", b.CarryOverHours ? double(b.CarryOverHours) : NoCarryLimit}, {"M", b.MaximumHours}});
        Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, :R, :P)"),
             {{"E", EmpID}, {"R", ReasonID}, {"P", PolicyID}});
        if (c.Opening.isValid())
            Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) "
                                "VALUES (:E, :R, :D, :H)"),
                 {{"E", EmpID}, {"R", ReasonID}, {"D", c.Opening}, {"H", c.OpeningHours}});
        Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, StartDate, EndDate, EligibleFlag) "
                            "VALUES (:E, 'Worker', :S, :T, 1)"),
             {{"E", EmpID}, {"S", c.Hire}, {"T", c.End.isValid() ? QVariant(c.End) : QVariant()}});
        for (const auto &[day, hours] : c.Leave)
            Exec(QStringLiteral("INSERT OR IGNORE INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) VALUES (:E, :W, :R, :H)"),
                 {{"E", EmpID}, {"W", day}, {"R", ReasonID}, {"H", hours}});
    }

    // The case in the tables, its organisation's year in force and its leave loaded.
    AccrualEmployee StoreAndLoad(const Case &c)
    {
        UserYearMonth = c.UserMonth;
        UserYearDay = c.UserDay;
        Store(c);
        AccrualEmployee emp;
        emp.EmpID = EmpID;
        emp.StartDate = FromQDate(c.Hire);
        emp.EndDate = FromQDate(c.End);
        LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
        return emp;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.Open());
        Exec(QStringLiteral("PRAGMA %1.synchronous = OFF").arg(m_db.DataMod().DaysawayDB.QuotedSchema()));
        Exec(QStringLiteral("DELETE FROM Reason"));
        Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, PolicyFlag) VALUES (:R, 'Vacation', 1)"),
             {{"R", ReasonID}});
    }

    // With balance caps and leave: at the end of the walk, what was earned less the leave of the benefit
    // year up to the range end never lies above the cap of the band in force. The caps do not fall from
    // band to band and the carry-over stays within the first cap, so every band starts within its cap.
    void capHeldWhileBandInForce()
    {
        QRandomGenerator rng(20240807);
        constexpr double Tolerance = 0.01;
        for (int i = 0; i < 600; ++i) {
            Case c = GenerateShaped(rng, Shape(rng.bounded(int(ShapeCount))));
            c.Yearly = false; // the panel asks month by month
            c.End = QDate();
            int maximum = 20 + rng.bounded(60);
            c.OpeningHours = std::min(c.OpeningHours, maximum);
            for (Band &b : c.Bands) {
                b.MaximumHours = maximum;
                b.CarryOverHours = 1 + rng.bounded(maximum);
                maximum += rng.bounded(30);
            }
            for (int k = rng.bounded(12); k > 0; --k)
                c.Leave << std::pair{c.Hire.addDays(rng.bounded(c.Hire.daysTo(c.AsOf) + 200) - 100), 4 + rng.bounded(5)};
            const AccrualEmployee emp = StoreAndLoad(c);

            TAccrualEngine engine(emp);
            float result = 0;
            try {
                result = engine.CalcAccrual(ReasonID, false, FromQDate(c.AsOf));
            } catch (const ERecError &e) {
                QFAIL(qPrintable(QStringLiteral("case %1 (%2) raised: %3").arg(i).arg(c.Describe(), e.Message())));
            }
            TAccrualPolicy policy;
            QVERIFY(engine.LoadPolicy(PolicyID, policy));
            const TDate rangeEnd = engine.RangeEnd(policy, false, FromQDate(c.AsOf));
            const TBenefitYear year = BenefitYearHolding(YearBasisOf(policy.AccrualCode), rangeEnd - 1, emp.StartDate);
            const double balance = double(result) - engine.GetHoursTaken(ReasonID, year.Start, rangeEnd);
            const Band &inForce = Model{c}.BandOn(ToQDate(rangeEnd - 1));
            if (balance > inForce.MaximumHours + Tolerance)
                QFAIL(qPrintable(QStringLiteral("case %1 (%2): balance %3 above the cap %4")
                                     .arg(i)
                                     .arg(c.Describe())
                                     .arg(balance, 0, 'g', 9)
                                     .arg(inForce.MaximumHours)));
        }
    }

    void cleanupTestCase()
    {
        UserYearMonth = 1;
        UserYearDay = 1;
    }

    void everyDayEarnedOnce_data()
    {
        QTest::addColumn<int>("shape");
        QTest::newRow("generated employees") << int(ShapeCount);
        QTest::newRow("accrual day clamped to a short month") << int(ClampedUserDay);
        QTest::newRow("one-month bands") << int(OneMonthBands);
        QTest::newRow("leaver's last day on a band end") << int(LeaverOnBandEnd);
        QTest::newRow("hired on 29 February") << int(LeapDayHire);
    }

    void everyDayEarnedOnce()
    {
        QFETCH(int, shape);
        QRandomGenerator rng(shape == ShapeCount ? 20240612 : 20240700 + shape);
        // The engine keeps its figures in 4-byte floats, rounding at every piece; a day at the lowest
        // generated rate is worth more than 0.16 hours, far above what the roundings add up to.
        constexpr double Tolerance = 0.01;
        const int count = shape == ShapeCount ? 1200 : 400;
        for (int i = 0; i < count; ++i) {
            const Case c = shape == ShapeCount ? Generate(rng) : GenerateShaped(rng, Shape(shape));
            const AccrualEmployee emp = StoreAndLoad(c);

            const double expected = Model{c}.Expected();
            float carried = 0;
            float result = 0;
            try {
                result = CalcAccrual(emp, ReasonID, false, FromQDate(c.AsOf), carried);
            } catch (const ERecError &e) {
                QFAIL(qPrintable(QStringLiteral("case %1 (%2) raised: %3").arg(i).arg(c.Describe(), e.Message())));
            }
            if (std::abs(double(result) - expected) > Tolerance)
                QFAIL(qPrintable(QStringLiteral("case %1 (%2): %3, expected %4")
                                     .arg(i)
                                     .arg(c.Describe())
                                     .arg(double(result), 0, 'g', 9)
                                     .arg(expected, 0, 'g', 9)));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccrualProperty)
#include "tst_AccrualProperty.moc"
