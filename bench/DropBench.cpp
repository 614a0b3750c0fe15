// Times one drop of a reason on five picked days in a real main window, exactly as a user's drop runs it
// (five entries saved and shown, the balances recomputed, the day list reloaded), next to a same-run
// baseline: five bare inserts of the same rows through a connection of its own, one transaction each,
// with the durability the program's database layer uses. Then, apart from the drop, the drop's parts one
// by one, so a slow drop shows where its time goes.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <sqlite3.h>

#include "bench/BenchData.h"
#include "bench/BenchWindow.h"
#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"
#include "windows/main/CalendarCells.h"
#include "windows/main/Main.h"

namespace {

// Each counted run chooses a target, picks its five days in the window, drops the reason, checks
// the result, deletes the rows again and then has a second connection insert and remove the same
// rows. A second loop times the saves, display records, balances and day list on targets the first
// loop did not use. The runs share one data folder, one window and one message recorder, so a run
// must remove its rows before anything else is timed on them. A failed check ends the process
// through Fail instead of printing figures.
constexpr int DefaultRuns = 30;
// CheckDrop and the baseline check compare row counts with this, and the drop position is taken
// modulo it, so a target must hold exactly this many days.
constexpr int DaysPerDrop = 5;

// One drop's target: who, which reason, and the five free days of the four weeks shown.
struct DropTarget {
    int EmpID = 0;
    int ReasonID = 0;
    QList<TDate> Days;
};

struct Figures {
    QList<double> Ms;
    // Sorts a copy, so Ms keeps its run order. With 30 figures the result is the mean of
    // sorted[14] and sorted[15]; with 31 it is sorted[15]; with none it is 0.
    double Median() const
    {
        QList<double> sorted = Ms;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype n = sorted.size();
        if (n == 0)
            return 0;
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    // The 0.0 start value makes the sum run in double, and the empty case is taken out first
    // because it would divide by zero.
    double Mean() const { return Ms.isEmpty() ? 0 : std::accumulate(Ms.cbegin(), Ms.cend(), 0.0) / Ms.size(); }
};

double MsSince(const QElapsedTimer &timer)
{
    // Nanoseconds keep the fraction that whole milliseconds would drop: 1,500,000 ns becomes 1.5.
    return double(timer.nsecsElapsed()) / 1e6;
}

QString Ms(double value)
{
    return QString::number(value, 'f', 3);
}

// Exits without unwinding, so main's local objects are not destroyed. Being noreturn, it may stand
// as the last statement of a function that returns a value.
[[noreturn]] void Fail(const QString &why)
{
    QTextStream(stderr) << "bench_drop: " << why << '\n';
    std::exit(1);
}

// The bare inserts: the program's durability, a statement prepared once (the program caches its
// statements too), one transaction per row.
class BareInserts {
public:
    explicit BareInserts(const QString &path)
    {
        // Without the create flag a wrong path fails here instead of making an empty database.
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            Fail(QStringLiteral("cannot open %1 for the baseline").arg(path));
        // The program holds its own connection to the same file; a lock it still has is waited for
        // up to five seconds instead of failing at once.
        sqlite3_busy_timeout(m_db, 5000);
        Exec("PRAGMA journal_mode=DELETE");
        // FULL makes a commit wait for the disk, and that wait is part of what the baseline
        // measures.
        Exec("PRAGMA synchronous=FULL");
        // Preparing needs the Daysaway table to exist already, so the object can be made only
        // after the fixture's data folder is open.
        Prepare(&m_insert, "INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (?1, ?2, ?3, ?4, ?5)");
        Prepare(&m_delete, "DELETE FROM Daysaway WHERE EmpID = ?1 AND WeekDate = ?2 AND ReasonID = ?3");
    }
    ~BareInserts()
    {
        // Statements go first: sqlite3_close refuses to close a connection that still has
        // unfinalized ones. Finalizing a null statement does nothing.
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_delete);
        sqlite3_close(m_db);
    }
    // The object owns raw handles, and a copy would finalize and close them a second time.
    BareInserts(const BareInserts &) = delete;
    BareInserts &operator=(const BareInserts &) = delete;

    void Insert(const DropTarget &target, double hours)
    {
        for (TDate day : target.Days) {
            // Takes the write lock at the start, so any waiting for the other connection happens
            // here and not halfway through the transaction.
            Exec("BEGIN IMMEDIATE");
            const QByteArray date = ToQDate(day).toString(Qt::ISODate).toLatin1();
            sqlite3_bind_int(m_insert, 1, target.EmpID);
            // SQLite takes its own copy, because the binding outlives this pass of the loop while
            // the date's bytes do not. The literal bound below needs no copy.
            sqlite3_bind_text(m_insert, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(m_insert, 3, target.ReasonID);
            sqlite3_bind_double(m_insert, 4, hours);
            sqlite3_bind_text(m_insert, 5, "E", 1, SQLITE_STATIC);
            Step(m_insert);
            Exec("COMMIT");
        }
    }
    void Remove(const DropTarget &target)
    {
        // One transaction for all the days is enough, since the removal is not timed.
        Exec("BEGIN IMMEDIATE");
        for (TDate day : target.Days) {
            const QByteArray date = ToQDate(day).toString(Qt::ISODate).toLatin1();
            sqlite3_bind_int(m_delete, 1, target.EmpID);
            sqlite3_bind_text(m_delete, 2, date.constData(), int(date.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(m_delete, 3, target.ReasonID);
            Step(m_delete);
        }
        Exec("COMMIT");
    }

private:
    void Exec(const char *sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // The text is copied into a QString before the error buffer is freed; the buffer
            // belongs to the caller and can be null, in which case the connection's own message is
            // used.
            const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
            sqlite3_free(error);
            Fail(QStringLiteral("baseline: %1: %2").arg(QString::fromLatin1(sql), text));
        }
    }
    void Prepare(sqlite3_stmt **statement, const char *sql)
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, statement, nullptr) != SQLITE_OK)
            Fail(QStringLiteral("baseline: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    void Step(sqlite3_stmt *statement)
    {
        // Neither statement returns rows, so SQLITE_DONE is the only success. The reset comes
        // before the check so that the statement is ready for new bindings and no longer active
        // when COMMIT runs.
        const int rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE)
            Fail(QStringLiteral("baseline: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    sqlite3_stmt *m_delete = nullptr;
};

// Reads through the program's connection, so after the baseline it sees the other connection's
// rows only because they were committed. It adds up rows, not days: a duplicate on one of five
// saved days gives six.
int CountTargetRows(TDaysawayDataMod &dm, const DropTarget &target)
{
    int found = 0;
    db::Query query(dm.DaysawayDB);
    query.AddLine(QStringLiteral("select count(*) as N from Daysaway where EmpID = :E and ReasonID = :R and WeekDate = :W"));
    for (TDate day : target.Days) {
        query.SetParam(QStringLiteral("E"), target.EmpID);
        query.SetParam(QStringLiteral("R"), target.ReasonID);
        query.SetParam(QStringLiteral("W"), ToQDate(day));
        query.Open();
        found += query.AsInteger(QStringLiteral("N"));
        query.Close();
    }
    return found;
}

void DeleteTargetRows(TDaysawayDataMod &dm, const DropTarget &target)
{
    db::Query query(dm.DaysawayDB);
    query.AddLine(QStringLiteral("delete from Daysaway where EmpID = :E and ReasonID = :R and WeekDate = :W"));
    // One transaction covers the five deletes, which are outside the timed spans.
    dm.DaysawayDB.StartTransaction();
    for (TDate day : target.Days)
        BenchExec(query, {{"E", target.EmpID}, {"R", target.ReasonID}, {"W", ToQDate(day)}});
    dm.DaysawayDB.Commit();
}

// Run i: another employee, another four weeks in the data's last two years, another reason, and five
// days of those weeks without any entry, found from a run-dependent place.
DropTarget ChooseTarget(TfrmMain &window, const QList<AccrualEmployee> &employees, int run)
{
    // An end date of 0 means the employment is open. The order follows the employee list, so the
    // same data and run number lead to the same choice.
    QList<int> active;
    for (const AccrualEmployee &emp : employees)
        if (emp.EndDate == 0)
            active << emp.EmpID;
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Gives a run its own block of twenty numbers, so no two runs share one: run 3 has 60 to
        // 79, and its third attempt is 62.
        const int k = run * 20 + attempt;
        DropTarget target;
        target.EmpID = active[(k * 97 + 13) % active.size()];
        target.ReasonID = 1 + k % BenchReasonCount;
        // The offset is a whole number of weeks below 96, so the weekday stays that of 9 January
        // 2019. For k = 62, 4774 modulo 672 is 70 days, which gives 20 March 2019. As 11 and 96
        // share no factor, 96 successive values of k reach 96 different weeks.
        const TDate shown = FromQDate(QDate(2019, 1, 9).addDays((k * 7 * 11) % (7 * 96)));
        if (!ChooseEmployee(window, target.EmpID, target.ReasonID, shown))
            Fail(QStringLiteral("employee %1 or reason %2 is not in its box").arg(target.EmpID).arg(target.ReasonID));
        TCalendarCells &cells = window.CalendarCells();
        for (int i = 0; i < TCalendarCells::Count && target.Days.size() < DaysPerDrop; ++i) {
            // Run 3 starts at cell 15 and goes on with 18, 21, 24, 27 and then 2.
            const int index = (run * 5 + i * 3) % TCalendarCells::Count; // 3 and 28 share no factor: every cell once
            TCalendarCell &cell = cells.At(index / TCalendarCells::Rows, index % TCalendarCells::Rows);
            // The day must be free because the cleanup deletes by employee, reason and date, and
            // would take an earlier matching entry along with the new one.
            if (cell.Entries.empty() && window.Employee()->IsEmployedOn(cell.Date))
                target.Days << cell.Date;
        }
        // With fewer than five days the partial target is thrown away and the next attempt moves
        // on to other weeks. The sort is needed because the cells were visited in jumps.
        if (target.Days.size() == DaysPerDrop) {
            std::sort(target.Days.begin(), target.Days.end());
            return target;
        }
    }
    Fail(QStringLiteral("no four weeks with five free days found for run %1").arg(run));
}

void PickDays(TfrmMain &window, const DropTarget &target)
{
    for (TDate day : target.Days) {
        BenchCell cell;
        if (!FindCell(window, day, cell))
            Fail(QStringLiteral("a picked day is not shown"));
        window.grdCalendarMouseDown(Qt::LeftButton, Qt::ControlModifier, cell.Column, cell.Row);
    }
    // Checked in a second pass, after the last click, so that a click that cleared an earlier pick
    // is noticed too.
    for (TDate day : target.Days) {
        BenchCell cell;
        FindCell(window, day, cell);
        if (!window.CalendarCells().At(cell.Column, cell.Row).Pick.Picked)
            Fail(QStringLiteral("a day did not take the pick"));
    }
}

// What the drop must have done: five rows, five days showing the reason, nothing picked, no message.
void CheckDrop(TfrmMain &window, TDaysawayDataMod &dm, const DropTarget &target, const MessageRecorder &messages)
{
    // Tested first so that the message's own text is reported, not just the missing rows it may
    // have caused. The count runs from the last Clear, so a message raised while choosing or
    // picking also ends the run here.
    if (messages.Count() != 0)
        Fail(QStringLiteral("the drop showed \"%1\": %2").arg(messages.Last().instruction, messages.Last().content));
    if (CountTargetRows(dm, target) != DaysPerDrop)
        Fail(QStringLiteral("the drop did not save five entries"));
    for (TDate day : target.Days) {
        BenchCell cell;
        FindCell(window, day, cell);
        const TCalendarCell &shown = window.CalendarCells().At(cell.Column, cell.Row);
        // The empty test must come before back(). The day was free before the drop, so its last
        // entry has to be the new one.
        if (shown.Pick.Picked || shown.Entries.empty() || shown.Entries.back()->ReasonID != target.ReasonID)
            Fail(QStringLiteral("a dropped day does not show its entry"));
    }
}

// How the engine runs the day list's query: a plan that does not search the date shows as a scan.
QString DayListPlan(TDaysawayDataMod &dm, TDate day)
{
    db::Query query(dm.DaysawayDB);
    // Put in front of the query's own lines, this makes SQLite return the plan's steps, one per
    // row with the text in the detail column, instead of the day's entries.
    query.AddLine(QStringLiteral("EXPLAIN QUERY PLAN"));
    for (const QString &line : TDaysawayDataMod::FixedQueryText(QStringLiteral("qryDayView")))
        query.AddLine(line);
    query.SetParam(QStringLiteral("WeekDate"), ToQDate(day));
    query.Open();
    QStringList steps;
    for (query.First(); !query.Eof(); query.Next())
        steps << query.AsString(QStringLiteral("detail"));
    query.Close();
    return steps.join(QStringLiteral("; "));
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is built, which reads it. A platform already chosen in the
    // environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    // Text that is not a number converts to 0 and, like a negative count, becomes one run.
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : DefaultRuns;

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    TDeletedDataMod store(dm);
    const QList<AccrualEmployee> employees = BuildBenchData(dm);
    const BenchDataSize size = MeasureBenchData(dm);

    // Every message box is answered and recorded; any message during a drop fails the run.
    MessageRecorder messages;
    // Declared after the fixture and the recorder, so it is destroyed before them.
    std::unique_ptr<TfrmMain> window = OpenSignedInMainWindow(fixture, QSize(1000, 700));
    if (!window)
        Fail(QStringLiteral("the main window did not sign in (%1)").arg(messages.Last().instruction));
    // Set after the sign-in, so these values replace whatever it left in the globals.
    // DefaultAmount is also the hours of the baseline's rows and of the separately timed saves.
    UserYearMonth = 7;
    UserYearDay = 1;
    DefaultAmount = 8;
    // Messages from the sign-in must not count against the first drop.
    messages.Clear();

    BareInserts bare(fixture.DataFilePath());
    Figures drop;
    Figures paint;
    Figures baseline;
    QElapsedTimer timer;
    // Run 0 warms both sides (statements prepared, pages read) and is not counted.
    for (int run = 0; run <= runs; ++run) {
        const DropTarget target = ChooseTarget(*window, employees, run);
        PickDays(*window, target);
        // Works off the events left by choosing and picking, so that they do not end up in the
        // repaint figure.
        QCoreApplication::processEvents();
        BenchCell on;
        // The drop lands on a different one of the picked days from run to run: run 7 uses
        // Days[2].
        FindCell(*window, target.Days[run % DaysPerDrop], on);

        timer.start();
        window->DropReason(on.Column, on.Row);
        const double dropMs = MsSince(timer);
        // The repaint the drop asked for, as the event loop runs it next; reported, not in the ratio.
        timer.restart();
        QCoreApplication::processEvents();
        const double paintMs = MsSince(timer);
        CheckDrop(*window, dm, target, messages);
        // Must come after the check, which needs the rows, and before the baseline, whose own
        // count of five would otherwise include them.
        DeleteTargetRows(dm, target);

        timer.restart();
        bare.Insert(target, DefaultAmount);
        const double bareMs = MsSince(timer);
        if (CountTargetRows(dm, target) != DaysPerDrop)
            Fail(QStringLiteral("the baseline did not insert five rows"));
        bare.Remove(target);

        if (run > 0) {
            drop.Ms << dropMs;
            paint.Ms << paintMs;
            baseline.Ms << bareMs;
        }
    }

    // The drop's parts, each timed alone on fresh targets: the five saves, the five display records, the
    // balances, the day list.
    Figures saves;
    Figures displays;
    Figures balances;
    Figures dayList;
    // Run numbers go on where the first loop stopped, 31 to 60 by default, so ChooseTarget works
    // from new values of k.
    for (int run = runs + 1; run <= 2 * runs; ++run) {
        const DropTarget target = ChooseTarget(*window, employees, run);
        TDaysawayRecClass entry;
        entry.EmpID = target.EmpID;
        entry.SetReasonID(target.ReasonID);
        entry.SetHours(DefaultAmount);
        double saveMs = 0;
        double displayMs = 0;
        // Keeps the display records until the end of the run, so that destroying them falls
        // outside the timed spans.
        std::vector<std::unique_ptr<TDisplayRecType>> shown;
        for (TDate day : target.Days) {
            entry.SetWeekDate(day);
            // Restarted for each step, so setting the date is not counted. The five saves add up
            // to one figure per run, comparable with a whole drop.
            timer.restart();
            const bool saved = entry.Save(CurrentUserName);
            saveMs += MsSince(timer);
            if (!saved)
                Fail(QStringLiteral("an entry was not saved"));
            timer.restart();
            shown.push_back(std::make_unique<TDisplayRecType>(entry));
            displayMs += MsSince(timer);
        }
        timer.restart();
        // Runs while the five new rows are still stored, as in a real drop; deleting them first
        // would change what is measured.
        window->RefreshBalances();
        const double balancesMs = MsSince(timer);
        timer.restart();
        window->RefreshDayView();
        const double dayListMs = MsSince(timer);
        if (messages.Count() != 0)
            Fail(QStringLiteral("a part showed \"%1\"").arg(messages.Last().instruction));
        DeleteTargetRows(dm, target);
        saves.Ms << saveMs;
        displays.Ms << displayMs;
        balances.Ms << balancesMs;
        dayList.Ms << dayListMs;
    }

    // The lower bound avoids a division by zero. Medians of 12 ms and 8 ms give 1.50.
    const double ratio = drop.Median() / std::max(baseline.Median(), 1e-9);
    out << "Data folder: " << size.Employees << " employees, " << size.Entries << " entries\n"
        << "One drop of a reason on " << DaysPerDrop << " picked days, " << runs << " runs (ms):\n"
        << "  drop (DropReason):             median " << Ms(drop.Median()) << "  mean " << Ms(drop.Mean()) << '\n'
        << "  baseline (" << DaysPerDrop << " bare inserts):     median " << Ms(baseline.Median()) << "  mean "
        << Ms(baseline.Mean()) << '\n'
        << "  ratio of medians: " << QString::number(ratio, 'f', 2) << " (goal: at most 2)\n"
        << "  repaint after the drop:        median " << Ms(paint.Median()) << "  mean " << Ms(paint.Mean()) << '\n'
        << "The drop's parts, timed apart (ms):\n"
        << "  " << DaysPerDrop << " entry saves:                median " << Ms(saves.Median()) << "  mean "
        << Ms(saves.Mean()) << '\n'
        << "  " << DaysPerDrop << " display records:            median " << Ms(displays.Median()) << "  mean "
        << Ms(displays.Mean()) << '\n'
        << "  balances:                      median " << Ms(balances.Median()) << "  mean " << Ms(balances.Mean())
        << '\n'
        << "  day list:                      median " << Ms(dayList.Median()) << "  mean " << Ms(dayList.Mean()) << '\n'
        << "Day list query plan: " << DayListPlan(dm, window->CurrentDay()) << '\n';
    // The goal is only printed: a ratio above 2 still ends with 0, and only a failed step gives 1.
    return 0;
}
