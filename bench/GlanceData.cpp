/*
 * Builds a made-up office inside one transaction: first the reasons and departments, then each
 * employee followed at once by that employee's leave for twelve months, and last the two
 * company-wide days. One query object per table is reused with new values for each row. The days
 * and reasons come from one generator with a fixed seed, so the rows depend on the order of the
 * draws: one added, dropped or moved changes what follows it.
 */
#include "bench/GlanceData.h"

#include <QRandomGenerator>
#include <QStringList>

#include "bench/BenchData.h"
#include "core/data/DADataMod.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

// The stored colour form: red in the low byte, blue in the high one.
int Stored(int red, int green, int blue)
{
    // Each part must lie in 0 to 255, or it spills into its neighbour: Stored(0, 110, 200) gives
    // 0xC86E00.
    return red | (green << 8) | (blue << 16);
}

} // namespace

int BuildGlanceOffice(TDaysawayDataMod &dm, int employees, int year, int month)
{
    // A reason's ID is its position plus one. The company-wide days below use ID 5, "Holiday", so
    // a new order here changes what they mean, and a new length must reach both the insert loop
    // and the draw of 8.
    static const struct {
        const char *name;
        int color;
    } reasons[] = {{"Vacation", Stored(0, 110, 200)},  {"Sick", Stored(200, 40, 40)},   {"Personal", Stored(0, 140, 70)},
                   {"Training", Stored(150, 80, 0)},   {"Holiday", Stored(120, 0, 160)}, {"Jury Duty", Stored(90, 90, 90)},
                   {"Volunteer", Stored(0, 130, 130)}, {"Bereavement", Stored(60, 60, 140)}};
    static const char *const lastNames[] = {"Abbott", "Baxter", "Carver", "Dalton", "Ellis",   "Foster", "Garner", "Hughes",
                                            "Ingram", "Jensen", "Keller", "Lawson", "Morgan",  "Norris", "Osborne", "Porter",
                                            "Quinn",  "Reeves", "Sutton", "Turner", "Underwood", "Vaughn", "Walsh", "Young"};
    static const char *const firstNames[] = {"Alex", "Beth", "Chris", "Dana", "Evan", "Fay",  "Glen", "Hana",
                                             "Ivan", "Jill", "Kurt",  "Lena", "Mark", "Nina", "Owen", "Pia"};
    QRandomGenerator random(20240501);
    dm.DaysawayDB.StartTransaction();
    db::Query reason(dm.DaysawayDB);
    reason.AddLine(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (:I, :N, 1, :C)"));
    for (int r = 0; r < 8; ++r)
        BenchExec(reason, {{"I", r + 1}, {"N", QString::fromLatin1(reasons[r].name)}, {"C", reasons[r].color}});
    db::Query dept(dm.DaysawayDB);
    dept.AddLine(QStringLiteral("insert into Dept (DeptID, DeptName, ActiveFlag) values (:I, :N, 1)"));
    for (int d = 1; d <= 10; ++d)
        BenchExec(dept, {{"I", d}, {"N", QStringLiteral("Department %1").arg(d)}});
    db::Query emp(dm.DaysawayDB);
    emp.AddLine(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID)"));
    emp.AddLine(QStringLiteral(" values (:I, :L, :F, :S, 1, 1, :D)"));
    db::Query entry(dm.DaysawayDB);
    entry.AddLine(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) values (:E, :W, :R, 8, :T)"));
    // Employee 0 stands for the whole company and turns the record type from E to G.
    const auto add = [&](int empID, TDate day, int reasonID) {
        BenchExec(entry, {{"E", empID}, {"W", ToQDate(day)}, {"R", reasonID}, {"T", empID ? QStringLiteral("E") : QStringLiteral("G")}});
    };
    const int lastCount = int(std::size(lastNames)), firstCount = int(std::size(firstNames));
    int inMonth = 0;
    for (int e = 1; e <= employees; ++e) {
        // The name pair repeats after 48 employees, the least common multiple of 24 and 16:
        // numbers 1 and 49 are both Abbott, Hana.
        BenchExec(emp, {{"I", e}, {"L", QString::fromLatin1(lastNames[(e - 1) % lastCount])}, {"F", QString::fromLatin1(firstNames[(e * 7) % firstCount])},
                        {"S", ToQDate(EncodeDate(2010, 1, 1))}, {"D", (e % 10) + 1}});
        for (int m = 1; m <= 12; ++m) {
            const TDate first = EncodeDate(year, m, 1);
            const int days = DaysInMonth(first);
            // two different days, weekdays mostly: the office is away on working days
            int a = int(random.bounded(days)), b = int(random.bounded(days));
            // Equal draws move the second to the next day, wrapping at the month's end: 30 and 30
            // in a month of 31 days become 30 and 0.
            if (b == a)
                b = (a + 1) % days;
            for (int day : {a, b}) {
                const TDate date = first + day;
                // Reason 1 gets 60 in 100 outright and an eighth of the other 40, so 65 in all;
                // the other seven get 5 each.
                const int reasonID = 1 + int(random.bounded(100) < 60 ? 0 : random.bounded(8));
                if (DayOfWeek(date) == 1 || DayOfWeek(date) == 7) // weekends rarely
                    if (random.bounded(4) != 0)
                        continue;
                add(e, date, reasonID);
                if (m == month)
                    ++inMonth;
            }
        }
    }
    // Two company-wide days in the month.
    add(0, EncodeDate(year, month, 1), 5);
    add(0, EncodeDate(year, month, std::min(27, DaysInMonth(EncodeDate(year, month, 1)))), 5);
    dm.DaysawayDB.Commit();
    // The company-wide days bypass the counter in the loop, hence the 2.
    return inMonth + 2;
}
