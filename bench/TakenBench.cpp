// Times the leave-taken report (detail, by department, with opening and closing balances) and the
// reason-balances report (every reason, by department) for every employee over a year of entries, each
// written to a PDF file through the report host, next to a floor for each on the same data in the same
// run: what any program writing that report cannot do without. The floor reads through the sqlite3
// library on a connection of its own every per-month sum of leave that the balances are walked over
// (own entries, and company-wide ones within the employment less the exempted ones), the employees of
// the report and, for the leave-taken report, the detail rows it lists; then a bare QPdfWriter loop
// writes the very texts of the report's pages at their places in their fonts, each distinct text of a font
// laid out once. The program and the floors take turns, the first round warms; prints the medians of wall
// and CPU time and each report's ratio to its floor (goal: at most 2), then the balance sweep of the
// balances panel (every employee and reason as of the period end) for reference, and each report's parts
// apart (the pages alone, the PDF from them).
//
// BENCH_EMPLOYEES=<n> (default 1,000); the first argument is the number of timed rounds (5 by default);
// BENCH_DUMP=<file> writes every text of both reports' pages with its place and font, to prove that two
// builds print the same. With "memory" as the first argument it writes the leave-taken report to PDF once
// and prints the process's peak resident memory before and while it does (run it under /usr/bin/time -v
// for the whole process's peak). BENCH_REPORT=taken or BENCH_REPORT=balances times that report alone,
// without the sweep (the larger sizes take long).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <sqlite3.h>

#include "bench/BenchData.h"
#include "bench/RawReader.h"
#include "core/AppGlobals.h"
#include "core/accrual/Accrual.h"
#include "core/accrual/MemDaysaway.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/FileRenderers.h"
#include "platform/report/PagePainter.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {

constexpr int DeptCount = 10;

// Wall and CPU time of one piece of work, in nanoseconds.
struct TTimes {
    qint64 Wall = 0;
    qint64 Cpu = 0;
};

qint64 CpuNow()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

TTimes Timed(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const qint64 cpu = CpuNow();
    wall.start();
    work();
    return {wall.nsecsElapsed(), CpuNow() - cpu};
}

// The medians of the timed rounds.
struct TSeries {
    QList<qint64> Wall;
    QList<qint64> Cpu;

    void Add(const TTimes &times)
    {
        Wall << times.Wall;
        Cpu << times.Cpu;
    }
    static qint64 Median(QList<qint64> values)
    {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? 0 : values[values.size() / 2];
    }
    TTimes Medians() const { return {Median(Wall), Median(Cpu)}; }
};

// Every per-month sum of leave of every employee by reason: the employee's own entries, and the
// company-wide entries within the employment that the employee is not exempted from. Two plain reads,
// no union for the engine to sort.
const QString OwnMonthSums = QStringLiteral(
    "select EmpID, ReasonID, substr(WeekDate, 1, 7), sum(Hours) from Daysaway where EmpID > 0 "
    " group by EmpID, ReasonID, substr(WeekDate, 1, 7)");
const QString GlobalMonthSums = QStringLiteral(
    "select e.EmpID, g.ReasonID, substr(g.WeekDate, 1, 7), sum(g.Hours) from Employee e "
    "  join Daysaway g on g.EmpID = 0 and g.WeekDate >= coalesce(e.StartDate, '0001-01-01') "
    "                 and g.WeekDate <= coalesce(e.EndDate, '2999-12-31') "
    " where not exists (select 1 from Daysaway x where x.EmpID = -e.EmpID and x.WeekDate = g.WeekDate "
    "                     and x.ReasonID = g.ReasonID) "
    " group by e.EmpID, g.ReasonID, substr(g.WeekDate, 1, 7)");
// The employees of the selected departments as the reports list them, in department and name order;
// ?1 and ?2 bound to the period (the reason-balances report lists everyone: the whole of time).
const QString EmployeeRows = QStringLiteral(
    "select E.DeptID, E.EmpID, E.LastName, E.FirstName, E.StartDate, E.EndDate, E.EligibleFlag from Employee E "
    " where E.DeptID between 1 and %1 and coalesce(E.StartDate, '0001-01-01') <= ?2 "
    "   and coalesce(E.EndDate, '2999-12-31') >= ?1 "
    " order by E.DeptID, E.LastName collate nocase, E.FirstName collate nocase")
                                 .arg(DeptCount);
// The detail rows of the leave-taken report: every entry of the period within each employee's employment,
// own and company-wide less the exempted, with the reason's name, in department, name and date order.
const QString DetailRows = QStringLiteral(
    "with Emp as (select EmpID, DeptID, LastName, FirstName, "
    "                    max(coalesce(StartDate, '0001-01-01'), ?1) as S, min(coalesce(EndDate, '2999-12-31'), ?2) as T "
    "               from Employee where DeptID between 1 and %1) "
    "select e.DeptID, e.LastName, e.FirstName, e.EmpID, d.WeekDate, r.Reason, d.Hours, d.Comments from ("
    "  select e.EmpID as Who, x.WeekDate, x.ReasonID, x.Hours, x.Comments from Emp e "
    "    join Daysaway x on x.EmpID = e.EmpID and x.WeekDate between e.S and e.T "
    "  union all "
    "  select e.EmpID, g.WeekDate, g.ReasonID, g.Hours, g.Comments from Emp e "
    "    join Daysaway g on g.EmpID = 0 and g.WeekDate between e.S and e.T "
    "   where not exists (select 1 from Daysaway x where x.EmpID = -e.EmpID and x.WeekDate = g.WeekDate "
    "                       and x.ReasonID = g.ReasonID)) d "
    "  join Emp e on e.EmpID = d.Who left join Reason r on r.ReasonID = d.ReasonID "
    " order by e.DeptID, e.LastName collate nocase, e.FirstName collate nocase, d.WeekDate")
                               .arg(DeptCount);

// Writes the texts of `snapshot`'s pages at their places in their fonts with nothing else: a font is set
// only where it changes, and each distinct text of a font is laid out once and its glyphs drawn wherever
// it recurs. What a PDF of these pages costs at the least.
bool BarePdf(const rpt::PageSnapshot &snapshot, const QString &path)
{
    // Straight into the file, as the program writes its PDF.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        const rpt::SnapshotPage first = snapshot.Pages.value(0);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(first.Width, first.Height), QPageSize::Inch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        const double dpi = writer.resolution();
        const double scale = dpi / std::max(1, writer.logicalDpiY());
        QList<std::pair<rpt::FontSpec, QHash<QString, QList<QGlyphRun>>>> fonts;
        QHash<QString, QList<QGlyphRun>> *glyphs = nullptr;
        std::optional<rpt::FontSpec> current; // a copy: a page read back from the spool goes with the next
        for (qsizetype p = 0; p < snapshot.Pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            const rpt::SnapshotPage &page = snapshot.Pages.at(p);
            for (const rpt::TextRun &run : page.Texts) {
                if (!current || !(run.Font == *current)) {
                    QFont font(run.Font.Name);
                    font.setPointSizeF(run.Font.Size * scale);
                    font.setBold(run.Font.Bold);
                    font.setItalic(run.Font.Italic);
                    font.setUnderline(run.Font.Underline);
                    font.setHintingPreference(QFont::PreferNoHinting);
                    painter.setFont(font);
                    painter.setPen(QColor::fromRgb(run.Font.Color));
                    current = run.Font;
                    const auto known = std::find_if(fonts.begin(), fonts.end(), [&](const auto &f) { return f.first == run.Font; });
                    glyphs = &(known != fonts.end() ? known->second : fonts.emplaceBack(run.Font, QHash<QString, QList<QGlyphRun>>()).second);
                }
                auto found = glyphs->constFind(run.Text);
                if (found == glyphs->constEnd()) {
                    found = glyphs->insert(run.Text, rpt::ShapeText(painter.font(), run.Text, &writer));
                }
                for (const QGlyphRun &glyphRun : *found)
                    painter.drawGlyphRun(QPointF(run.X * dpi, run.Y * dpi), glyphRun);
            }
        }
        if (!painter.end())
            return false;
    }
    return file.error() == QFileDevice::NoError;
}

// Every text of the pages with its place and font, one a line.
void DumpSnapshot(QTextStream &dump, const QString &name, const rpt::PageSnapshot &snapshot)
{
    for (int p = 0; p < snapshot.PageCount(); ++p) {
        dump << name << " page " << p + 1 << '\n';
        const rpt::SnapshotPage &page = snapshot.Pages.at(p);
        for (const rpt::TextRun &run : page.Texts)
            dump << QString::number(run.X, 'g', 17) << ' ' << QString::number(run.Y, 'g', 17) << ' '
                 << QString::number(run.Width, 'g', 17) << ' ' << run.Font.Name << ' ' << run.Font.Size << ' '
                 << int(run.Font.Bold) << int(run.Font.Italic) << int(run.Font.Underline) << ' '
                 << QString::number(run.Font.Color, 16) << ' ' << run.Text << '\n';
    }
}

// The process's peak resident memory in KiB ("VmHWM"), and its reset to the present size.
qint64 PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

void ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool memoryOnly = argc > 1 && QString::fromLatin1(argv[1]) == QLatin1String("memory");
    const int rounds = argc > 1 && !memoryOnly ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    TDaysawayDataMod &dm = fixture.DataMod();
    UserYearMonth = 7;
    UserYearDay = 1;
    EmpDisplayMode = 0;
    OrganizationName = QStringLiteral("Benchmark Organisation");
    const QList<AccrualEmployee> employees = BuildBenchData(dm, false, BenchEmployeesFromEnvironment());
    const BenchDataSize size = MeasureBenchData(dm);

    // The bench data has no departments: ten of them, the employees dealt out in turn.
    TIDStringList depts;
    db::Query insert(dm.DaysawayDB);
    insert.AddLine(QStringLiteral("insert into Dept (DeptID, DeptName, ActiveFlag) values (:D, :N, 1)"));
    for (int d = 1; d <= DeptCount; ++d) {
        const QString name = QStringLiteral("Department %1").arg(d, 2, 10, QLatin1Char('0'));
        BenchExec(insert, {{"D", d}, {"N", name}});
        depts.Add(name, d);
    }
    db::Query assign(dm.DaysawayDB);
    assign.AddLine(QStringLiteral("update Employee set DeptID = (EmpID % :N) + 1"));
    BenchExec(assign, {{"N", DeptCount}});

    RawReader raw(fixture.DataFilePath());
    if (!raw.IsOpen()) {
        out << "could not open the data file a second time\n";
        return 1;
    }

    const TDate start = EncodeDate(2019, 1, 1), end = EncodeDate(2019, 12, 31);
    const QByteArray startText = ToQDate(start).toString(Qt::ISODate).toUtf8();
    const QByteArray endText = ToQDate(end).toString(Qt::ISODate).toUtf8();
    MessageRecorder messages; // leavers' expired accruals are answered, not waited on
    QTemporaryDir dir;

    // The program: each report through the report host to a PDF file, as the report-options dialog runs it.
    const auto setTakenJob = [&](TfrmDAReport &host) {
        host.Job.ReportKey = QStringLiteral("Daysaway");
        host.Job.Detail = true;
        host.Job.ByEmployee = false;
        host.Job.IncludeBalances = true;
        host.Job.StartDate = start;
        host.Job.EndDate = end;
        host.SetSelectedItems(&depts);
    };
    const auto setBalancesJob = [&](TfrmDAReport &host) {
        host.Job.ReportKey = QStringLiteral("Balances");
        host.Job.ByEmployee = false;
        host.Job.IncludeAllReasons = true;
        host.Job.AsOfDate = end;
        host.SetSelectedItems(&depts);
    };
    if (memoryOnly) {
        const QString file = dir.filePath(QStringLiteral("taken.pdf"));
        const qint64 before = PeakResidentKiB();
        ResetPeakResident();
        TfrmDAReport host;
        setTakenJob(host);
        bool written = false;
        const TTimes times = Timed([&] { written = host.Execute(TReportDestination::File, QStringLiteral("PDF"), file); });
        out << size.Employees << " employees: leave-taken report to PDF " << (written ? "written" : "NOT written") << ", "
            << host.Snapshot().PageCount() << " pages, " << QFileInfo(file).size() / 1024 << " KiB, in "
            << times.Wall / 1000000 << " ms (CPU " << times.Cpu / 1000000 << " ms)\n"
            << "  peak resident memory before the report " << before / 1024 << " MiB, while it was written "
            << PeakResidentKiB() / 1024 << " MiB\n";
        return written ? 0 : 1;
    }

    struct TReport {
        const char *Name;
        std::function<void(TfrmDAReport &)> SetJob;
        bool Detail;
        QString File;
        rpt::PageSnapshot Pages = {}; // the last run's, for the floor's texts
        qint64 Bytes = 0;
        TSeries Program = {};
        TSeries Floor = {};
        TSeries FloorReads = {}; // of the floor: the reads alone
        int FloorRows = 0;
    };
    QList<TReport> reports;
    reports << TReport{"leave-taken report (detail, by department, balances)", setTakenJob, true,
                       dir.filePath(QStringLiteral("taken.pdf"))};
    reports << TReport{"reason-balances report (every reason, by department)", setBalancesJob, false,
                       dir.filePath(QStringLiteral("balances.pdf"))};

    const QString only = qEnvironmentVariable("BENCH_REPORT");
    if (!only.isEmpty()) {
        const QString kept = only == QLatin1String("balances") ? QStringLiteral("reason-balances") : QStringLiteral("leave-taken");
        reports.removeIf([&](const TReport &report) { return !QString::fromLatin1(report.Name).startsWith(kept); });
    }

    bool failed = false;
    const auto runProgram = [&](TReport &report) {
        TfrmDAReport host;
        report.SetJob(host);
        if (!host.Execute(TReportDestination::File, QStringLiteral("PDF"), report.File))
            failed = true;
        report.Pages = host.Snapshot();
    };

    // The floor of one report: the sums, the employees, the detail rows, the bare PDF of the same texts.
    double floorSum = 0;
    const auto runFloor = [&](TReport &report) -> TTimes {
        int rows = 0;
        const auto add = [&](int n) {
            if (n < 0)
                failed = true;
            rows += std::max(n, 0);
        };
        const TTimes reads = Timed([&] {
            raw.Begin();
            for (const QString &sql : {OwnMonthSums, GlobalMonthSums})
                add(raw.Run(sql, {}, [&](sqlite3_stmt *stmt) {
                    floorSum += sqlite3_column_int(stmt, 0) + sqlite3_column_int(stmt, 1) + sqlite3_column_double(stmt, 3) +
                                QDate::fromString(Text(stmt, 2) + QStringLiteral("-01"), Qt::ISODate).month();
                }));
            const QList<QByteArray> period = report.Detail ? QList<QByteArray>{startText, endText}
                                                           : QList<QByteArray>{QByteArrayLiteral("0001-01-01"),
                                                                               QByteArrayLiteral("2999-12-31")};
            add(raw.Run(EmployeeRows, period, [&](sqlite3_stmt *stmt) {
                floorSum += sqlite3_column_int(stmt, 1) + (Text(stmt, 2) + Text(stmt, 3)).size() +
                            QDate::fromString(Text(stmt, 4), Qt::ISODate).day();
            }));
            if (report.Detail)
                add(raw.Run(DetailRows, period, [&](sqlite3_stmt *stmt) {
                    floorSum += sqlite3_column_int(stmt, 3) + QDate::fromString(Text(stmt, 4), Qt::ISODate).day() +
                                Text(stmt, 5).size() + sqlite3_column_double(stmt, 6) + Text(stmt, 7).size();
                }));
            raw.End();
        });
        if (!BarePdf(report.Pages, dir.filePath(QStringLiteral("floor.pdf"))))
            failed = true;
        report.FloorRows = rows;
        return reads;
    };

    // Reference: the balances panel's sweep as of the period end, every employee and reason.
    double checksum = 0;
    const auto sweep = [&] {
        for (const AccrualEmployee &emp : employees) {
            db::ReadScope scope(dm.DaysawayDB);
            LoadMemDaysaway(emp.EmpID, emp.StartDate, emp.EndDate);
            TAccrualEngine engine(emp);
            for (int r = 1; r <= BenchReasonCount; ++r) {
                try {
                    const float accrued = engine.CalcAccrual(r, false, end);
                    const TBenefitYear year = engine.BenefitYear(r, end);
                    checksum += accrued - engine.GetHoursTaken(r, year.Start, year.End);
                } catch (const ERecError &) {
                }
            }
            scope.End();
        }
    };
    TSeries sweeps;

    // The program first in round 0 (the floor writes the program's texts), which only warms; then the
    // sides take turns.
    for (int round = 0; round <= rounds && !failed; ++round) {
        for (TReport &report : reports) {
            const TTimes program = Timed([&] { runProgram(report); });
            TTimes reads;
            const TTimes floor = Timed([&] { reads = runFloor(report); });
            if (round > 0) {
                report.Program.Add(program);
                report.Floor.Add(floor);
                report.FloorReads.Add(reads);
            }
        }
        if (!only.isEmpty())
            continue;
        const TTimes swept = Timed(sweep);
        if (round > 0)
            sweeps.Add(swept);
    }
    if (failed || std::any_of(reports.cbegin(), reports.cend(), [](const TReport &r) { return r.Pages.PageCount() == 0; })) {
        out << "a report or its floor was not written " << raw.Error() << "\n";
        return 1;
    }
    for (TReport &report : reports)
        report.Bytes = QFileInfo(report.File).size();

    QFile dumpFile(qEnvironmentVariable("BENCH_DUMP"));
    if (!dumpFile.fileName().isEmpty() && reports.size() == 2) {
        if (!dumpFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            out << "could not write " << dumpFile.fileName() << "\n";
            return 1;
        }
        QTextStream dump(&dumpFile);
        DumpSnapshot(dump, QStringLiteral("taken"), reports[0].Pages);
        DumpSnapshot(dump, QStringLiteral("balances"), reports[1].Pages);
    }

    // The parts of each report: the pages alone, and the PDF file alone from the same pages.
    struct TParts {
        qint64 PagesNs = 0;
        qint64 FileNs = 0;
    };
    const auto timeParts = [&](const TReport &report) {
        TParts parts;
        TfrmDAReport host;
        report.SetJob(host);
        parts.PagesNs = Timed([&] { host.Generate(); }).Wall;
        parts.FileNs = Timed([&] { rpt::RenderPdf(host.Snapshot(), dir.filePath(QStringLiteral("again.pdf"))); }).Wall;
        return parts;
    };

    const auto ms = [](qint64 ns) { return QString::number(double(ns) / 1e6, 'f', 1); };
    const auto ratio = [](qint64 a, qint64 b) { return QString::number(double(a) / double(std::max<qint64>(b, 1)), 'f', 2); };
    const TTimes swept = sweeps.Medians();
    out << size.Employees << " employees in " << DeptCount << " departments, " << BenchReasonCount << " reasons, "
        << size.Entries << " entries; reports over " << ToQDate(start).toString(Qt::ISODate) << " to "
        << ToQDate(end).toString(Qt::ISODate) << "; medians of " << rounds << " rounds, wall (CPU)\n";
    for (const TReport &report : reports) {
        const TTimes program = report.Program.Medians();
        const TTimes floor = report.Floor.Medians();
        out << "  " << report.Name << " to PDF: " << ms(program.Wall) << " ms (" << ms(program.Cpu) << "), "
            << report.Pages.PageCount() << " pages, " << report.Bytes / 1024 << " KiB\n"
            << "    floor (sums, employees" << (report.Detail ? ", detail rows" : "") << ": " << report.FloorRows
            << " rows; bare PDF of the same texts): " << ms(floor.Wall) << " ms (" << ms(floor.Cpu) << "), of which the reads "
            << ms(report.FloorReads.Medians().Wall) << " ms\n"
            << "    ratio to the floor: " << ratio(program.Wall, floor.Wall) << " (CPU " << ratio(program.Cpu, floor.Cpu)
            << "; goal: at most 2)";
        if (only.isEmpty())
            out << ", to the sweep: " << ratio(program.Wall, swept.Wall);
        out << "\n";
    }
    if (only.isEmpty())
        out << "  balance sweep (every employee and reason as of " << ToQDate(end).toString(Qt::ISODate)
            << "): " << ms(swept.Wall) << " ms (" << ms(swept.Cpu) << ")\n";
    for (const TReport &report : reports) {
        const TParts parts = timeParts(report);
        out << "  of the " << report.Name << ": the pages " << ms(parts.PagesNs) << " ms, the PDF file from them "
            << ms(parts.FileNs) << " ms\n";
    }
    out << "(" << messages.Count() << " accrual warnings answered; checksums " << checksum << ", " << floorSum << ")\n";
    return 0;
}
