// Three lists the user waits for, each next to its raw query on the same file in the same run: a month of
// everyone's entries through the report list class, the main window's employee box, and the day list of a
// company-wide day. The raw side reads the same rows through the sqlite3 library on a connection of its own
// and puts the same number of lines into a plain box. The two sides take turns; prints the medians of the
// runs' wall and CPU time and their ratios.
//
// BENCH_EMPLOYEES=<n> (default 1,000); the first argument is the number of runs (5 by default).
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QComboBox>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <sqlite3.h>

#include "bench/BenchData.h"
#include "bench/RawReader.h"
#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/records/DaysawayReportList.h"
#include "core/records/UserRights.h"
#include "support/TestDatabase.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/QMCombo.h"

namespace {

// Sorts its own copy, so the caller's samples keep their run order. With an even count it takes
// the upper of the two middle values: the third smallest of four.
qint64 Median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

// CPU time used by all threads of this process, in nanoseconds. Only the difference between two
// readings has a use here.
qint64 CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin as it is constructed. A
    // value already in the environment wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Text that is not a number converts to 0 and so becomes one run, which keeps at least one
    // sample for each median.
    const int runs = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    BuildBenchData(dm, false, BenchEmployeesFromEnvironment());
    const BenchDataSize size = MeasureBenchData(dm);
    // An administrator sees everyone.
    UserRights = urAllEntries | urEmployees | urViewing;
    // These globals, like the rights above, are set before the first timed fill, so every run
    // works under the same settings.
    CurrentEmpID = 0;
    CurrentDeptID = 0;
    EmpDisplayMode = 0;

    RawReader raw(fixture.DataFilePath());
    if (!raw.IsOpen()) {
        out << "could not open the data file a second time\n";
        return 1;
    }

    const QDate monthStart(2019, 3, 1);
    const QDate monthEnd(2019, 3, 31);
    const QDate companyDay(2019, 12, 25); // a global entry of reason 1
    // One list to compare: two closures that do the work and return their line count, then the
    // samples of each side. The cases below give only the first three members, in this order; the
    // others start empty.
    struct TCase {
        const char *name;
        std::function<int()> program;
        std::function<int()> rawQuery;
        QList<qint64> programNs = {};
        QList<qint64> rawNs = {};
        QList<qint64> programCpu = {};
        QList<qint64> rawCpu = {};
        int programCount = 0;
        int rawCount = 0;
    };

    // The closures hold these by reference, so they must live as long as the cases. They are never
    // shown, so the times cover filling them and not painting them.
    TQMComboBox empBox;
    QComboBox plainBox;
    TQMListBox dayList;
    QListWidget plainList;

    QList<TCase> cases;
    cases << TCase{"A month of everyone's entries (report list)",
                   [&] {
                       // A list of its own for each run, so none starts with rows already loaded.
                       // It is also destroyed inside the closure, so freeing its records counts in
                       // the program's time.
                       TDaysawayReportListClass list;
                       list.Selector = -2;
                       list.StartDate = FromQDate(monthStart);
                       list.EndDate = FromQDate(monthEnd);
                       list.LoadEntries();
                       return list.Count();
                   },
                   [&] {
                       // Every column of the entry, as the record holds it.
                       int sum = 0;
                       // The dates are bound as ISO text, which sorts as the dates do, and between
                       // takes in both the first and the last day.
                       const int rows = raw.Run(
                           "select EmpID, WeekDate, ReasonID, Hours, Comments, RecType, ApprovedBy, ApprovedWhen, "
                           "LockedBy from Daysaway "
                           "where WeekDate between ?1 and ?2 order by WeekDate",
                           {monthStart.toString(Qt::ISODate).toUtf8(), monthEnd.toString(Qt::ISODate).toUtf8()},
                           [&](sqlite3_stmt *stmt) {
                               sum += sqlite3_column_int(stmt, 0) + sqlite3_column_int(stmt, 2);
                               // The text is turned into a real date so that the raw side pays for
                               // this conversion too.
                               const QDate day = QDate::fromString(Text(stmt, 1), Qt::ISODate);
                               sum += day.day() + int(sqlite3_column_double(stmt, 3));
                               for (int c = 4; c <= 8; ++c)
                                   sum += int(Text(stmt, c).size());
                           });
                       // The result depends on the sum, which gives the column reads a use;
                       // without one the compiler could drop part of that work.
                       return sum == -1 ? -1 : rows;
                   }};
    cases << TCase{"The employee box",
                   [&] {
                       // Emptied inside the timed part, as is the plain box, so both sides pay for
                       // removing the previous run's lines.
                       empBox.clear();
                       FillEmployeeList(empBox, EmpDisplayMode, false, 0, true);
                       return empBox.count();
                   },
                   [&] {
                       plainBox.clear();
                       return raw.Run("select EmpID, LastName, FirstName from Employee where ActiveFlag <> 0 "
                                      "order by LastName collate nocase, FirstName collate nocase",
                                      {}, [&](sqlite3_stmt *stmt) {
                                          // The employee's ID goes in as the item's data, next to
                                          // the visible "Last, First".
                                          plainBox.addItem(Text(stmt, 1) + QStringLiteral(", ") + Text(stmt, 2),
                                                           sqlite3_column_int(stmt, 0));
                                      });
                   }};
    cases << TCase{"The day list of a company-wide day",
                   [&] {
                       FillDayViewList(dayList, FromQDate(companyDay));
                       return dayList.count();
                   },
                   [&] {
                       plainList.clear();
                       const QByteArray day = companyDay.toString(Qt::ISODate).toUtf8();
                       // The first half takes the employees' own entries. The second spreads each
                       // company-wide entry over everyone employed that day, with the start and
                       // end dates included and a missing end date meaning still employed. An
                       // entry under the negated ID cancels it: a row for -7 with the same day and
                       // reason leaves employee 7 out. With union all, someone who has both kinds
                       // appears twice.
                       return raw.Run(
                           "select 'E', E.LastName, E.FirstName, R.Reason from Daysaway T "
                           "join Reason R on R.ReasonID = T.ReasonID join Employee E on E.EmpID = T.EmpID "
                           "where T.WeekDate = ?1 and T.EmpID > 0 "
                           "union all "
                           "select 'G', E.LastName, E.FirstName, R.Reason from Daysaway T "
                           "join Reason R on R.ReasonID = T.ReasonID join Employee E "
                           "  on E.StartDate <= ?1 and (E.EndDate is null or E.EndDate >= ?1) "
                           "where T.WeekDate = ?1 and T.EmpID = 0 and not exists (select 1 from Daysaway X "
                           "  where X.EmpID = -E.EmpID and X.WeekDate = ?1 and X.ReasonID = T.ReasonID)",
                           {day}, [&](sqlite3_stmt *stmt) {
                               // The type letter runs straight into the name: E, Doe, Pat and Sick
                               // give "EDoe, Pat - Sick".
                               plainList.addItem(Text(stmt, 0) + Text(stmt, 1) + QStringLiteral(", ") + Text(stmt, 2) +
                                                 QStringLiteral(" - ") + Text(stmt, 3));
                           });
                   }};

    // Alternate the two sides so neither gains from the other's warm caches alone; the first run warms.
    QElapsedTimer timer;
    // One pass more than asked for: 5 runs make six passes, and pass 0 leaves no samples.
    for (int run = 0; run <= runs; ++run) {
        // By reference, since the samples and counts are stored in the case itself; a copy would
        // lose them.
        for (TCase &c : cases) {
            qint64 cpu = CpuNow();
            timer.start();
            c.programCount = c.program();
            const qint64 programNs = timer.nsecsElapsed();
            const qint64 programCpu = CpuNow() - cpu;
            // Read again so that the program's CPU time is not charged to the raw query.
            cpu = CpuNow();
            timer.restart();
            c.rawCount = c.rawQuery();
            const qint64 rawNs = timer.nsecsElapsed();
            const qint64 rawCpu = CpuNow() - cpu;
            if (run > 0) {
                c.programNs << programNs;
                c.rawNs << rawNs;
                c.programCpu << programCpu;
                c.rawCpu << rawCpu;
            }
        }
    }

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 3); };
    // The divisor is at least 1 ns, so a zero median cannot divide by zero. Medians of 6,000,000
    // and 2,000,000 ns print as 3.00.
    const auto ratio = [](qint64 a, qint64 b) { return QString::number(double(a) / double(std::max<qint64>(b, 1)), 'f', 2); };
    out << size.Employees << " employees, " << size.Entries << " entries; medians of " << runs
        << " runs, wall ms / CPU ms\n";
    // Wall and CPU medians are taken separately and may come from different runs. The line and row
    // counts are those of the last pass; comparing them shows whether both sides handled the same
    // amount.
    for (const TCase &c : cases) {
        const qint64 p = Median(c.programNs), pc = Median(c.programCpu);
        const qint64 r = Median(c.rawNs), rc = Median(c.rawCpu);
        out << c.name << ":\n"
            << "  program: " << ms(p) << " / " << ms(pc) << " (" << c.programCount << " lines)\n"
            << "  raw query: " << ms(r) << " / " << ms(rc) << " (" << c.rawCount << " rows)\n"
            << "  ratio: " << ratio(p, r) << " wall, " << ratio(pc, rc) << " CPU\n";
    }
    return 0;
}
