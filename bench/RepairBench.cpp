// The start-up repair of one damaged page of the entries, next to the sqlite3 shell's .dump of the same
// damaged file read into a new file by a second shell (the floor: every row a reader reaches written
// into a new file once, indexes built after the rows).
//
// The bench folder is built once (BENCH_EMPLOYEES, 1,000 by default), one leaf page in the middle of the
// entries is overwritten, and that damaged file is the start of every round. Each round, in turns, runs
// the program's opening on a fresh copy of it in a process of its own (the data module's start: the
// quick check finds the damage, the repair rebuilds the file) and the floor's two shells. For each it
// takes wall and CPU time, the bytes written (the processes' block output) and the peak resident
// memory, and counts the entries the result holds. Medians of the rounds (5 by default, the first
// argument) and the ratios; the memory and the writes are those of the program's process alone.
//
// BENCH_KEEP=<file> keeps a copy of the damaged file. Needs the sqlite3 shell.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <sqlite3.h>
#include <sys/resource.h>

#include "bench/BenchData.h"
#include "core/data/DADataMod.h"
#include "support/HelperCopy.h"
#include "support/TestDatabase.h"

namespace {

struct Usage {
    double CpuSeconds = 0;
    qint64 WrittenBytes = 0;
};

Usage ChildrenUsage()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    Usage result;
    result.CpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    result.WrittenBytes = qint64(usage.ru_oublock) * 512;
    return result;
}

struct Run {
    double WallSeconds = 0;
    double CpuSeconds = 0;
    qint64 WrittenBytes = 0;
    qint64 PeakKiB = 0; // the program only
    qint64 Entries = -1;
};

qint64 CountEntries(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM Daysaway", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

// Overwrites a leaf page in the middle of the entries' rows, keeping its first bytes.
bool DamageMiddleLeaf(const QString &path)
{
    sqlite3 *db = nullptr;
    qint64 page = 0;
    qint64 pageSize = 0;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'Daysaway' AND pagetype = 'leaf' ORDER BY pageno",
                               -1, &stmt, nullptr) == SQLITE_OK) {
            QList<qint64> pages;
            while (sqlite3_step(stmt) == SQLITE_ROW)
                pages << sqlite3_column_int64(stmt, 0);
            if (!pages.isEmpty())
                page = pages[pages.size() / 2];
        }
        sqlite3_finalize(stmt);
        if (sqlite3_prepare_v2(db, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            pageSize = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    if (page <= 0 || pageSize <= 0)
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek((page - 1) * pageSize + 8)
           && file.write(QByteArray(int(pageSize) - 8, char(0x5A))) == pageSize - 8;
}

// The program's side, in the child process: the data module's opening on the folder the settings name.
int OpenInChild(const QString &settingsPath)
{
    QTextStream out(stdout);
    QElapsedTimer timer;
    timer.start();
    bool opened = false;
    {
        TDaysawayDataMod dataMod;
        opened = StartHelperCopy(dataMod, settingsPath, QStringLiteral("Bench"), out);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    out << "peak " << usage.ru_maxrss << " wall " << timer.nsecsElapsed() << (opened ? " opened" : " failed") << '\n';
    return opened ? 0 : 1;
}

double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--open")
        return OpenInChild(QString::fromLocal8Bit(argv[2]));
    QTextStream out(stdout);
    const int rounds = argc > 1 ? std::max(1, QString::fromLatin1(argv[1]).toInt()) : 5;

    TestDatabase fixture;
    if (!fixture.Open()) {
        out << "could not open a data folder\n";
        return 1;
    }
    BuildBenchData(fixture.DataMod(), false, BenchEmployeesFromEnvironment());
    const BenchDataSize size = MeasureBenchData(fixture.DataMod());
    fixture.CloseMain();
    QTemporaryDir work;
    const QString damaged = work.filePath(QStringLiteral("damaged.db"));
    QFile::rename(fixture.DataFilePath(), damaged);
    if (!DamageMiddleLeaf(damaged)) {
        out << "could not damage the entries\n";
        return 1;
    }
    if (const QString keep = qEnvironmentVariable("BENCH_KEEP"); !keep.isEmpty())
        QFile::copy(damaged, keep);
    const qint64 fileBytes = QFileInfo(damaged).size();
    const auto clearFolder = [&] {
        for (const QString &name : QDir(fixture.Folder()).entryList(QDir::Files))
            QFile::remove(QDir(fixture.Folder()).filePath(name));
    };

    const auto program = [&]() {
        clearFolder();
        QFile::copy(damaged, fixture.DataFilePath());
        ::sync();
        Run run;
        const Usage before = ChildrenUsage();
        QElapsedTimer timer;
        timer.start();
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), fixture.Settings().Path()});
        child.waitForFinished(-1);
        run.WallSeconds = double(timer.nsecsElapsed()) / 1e9;
        const Usage after = ChildrenUsage();
        run.CpuSeconds = after.CpuSeconds - before.CpuSeconds;
        run.WrittenBytes = after.WrittenBytes - before.WrittenBytes;
        const QString said = QString::fromUtf8(child.readAllStandardOutput());
        const QStringList words = said.section(QStringLiteral("peak "), 1).split(QLatin1Char(' '));
        run.PeakKiB = words.value(0).toLongLong();
        if (!said.contains(QLatin1String("Repair succeeded")) || !said.contains(QLatin1String(" opened")))
            out << "the program did not repair the file:\n" << said;
        run.Entries = CountEntries(fixture.DataFilePath());
        return run;
    };
    const auto floor = [&]() {
        const QString target = work.filePath(QStringLiteral("dumped.db"));
        QFile::remove(target);
        ::sync();
        Run run;
        const Usage before = ChildrenUsage();
        QElapsedTimer timer;
        timer.start();
        QProcess shell;
        shell.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("sqlite3 \"$0\" .dump | sed 's/^ROLLBACK; -- due to errors$/COMMIT;/' | sqlite3 \"$1\" >/dev/null"),
                                             damaged, target});
        shell.waitForFinished(-1);
        run.WallSeconds = double(timer.nsecsElapsed()) / 1e9;
        const Usage after = ChildrenUsage();
        run.CpuSeconds = after.CpuSeconds - before.CpuSeconds;
        run.WrittenBytes = after.WrittenBytes - before.WrittenBytes;
        run.Entries = CountEntries(target);
        return run;
    };

    QList<double> programWall, programCpu, programWritten, programPeak, floorWall, floorCpu, floorWritten;
    qint64 programEntries = 0, floorEntries = 0;
    for (int round = 0; round < rounds; ++round) {
        const bool floorFirst = round % 2 == 1;
        Run p, f;
        if (floorFirst) {
            f = floor();
            p = program();
        } else {
            p = program();
            f = floor();
        }
        programWall << p.WallSeconds;
        programCpu << p.CpuSeconds;
        programWritten << double(p.WrittenBytes);
        programPeak << double(p.PeakKiB);
        floorWall << f.WallSeconds;
        floorCpu << f.CpuSeconds;
        floorWritten << double(f.WrittenBytes);
        programEntries = p.Entries;
        floorEntries = f.Entries;
        out << "round " << round + 1 << ": program " << p.WallSeconds << " s wall, " << p.CpuSeconds << " s CPU, "
            << double(p.WrittenBytes) / fileBytes << "x the file written, peak " << p.PeakKiB / 1024 << " MB; floor "
            << f.WallSeconds << " s wall, " << f.CpuSeconds << " s CPU, " << double(f.WrittenBytes) / fileBytes
            << "x written\n";
        out.flush();
    }
    const double mb = 1024.0 * 1024.0;
    out << size.Employees << " employees, " << size.Entries << " entries, data file " << QString::number(fileBytes / mb, 'f', 0)
        << " MB, one leaf page of the entries damaged\n"
        << "Program (median of " << rounds << "): " << Median(programWall) << " s wall, " << Median(programCpu)
        << " s CPU, peak " << QString::number(Median(programPeak) / 1024, 'f', 0) << " MB, "
        << QString::number(Median(programWritten) / fileBytes, 'f', 2) << "x the file written, " << programEntries
        << " entries kept\n"
        << "Floor, .dump into a new file: " << Median(floorWall) << " s wall, " << Median(floorCpu) << " s CPU, "
        << QString::number(Median(floorWritten) / fileBytes, 'f', 2) << "x the file written, " << floorEntries << " entries\n"
        << "Ratio program/floor: " << QString::number(Median(programWall) / Median(floorWall), 'f', 2) << " wall, "
        << QString::number(Median(programCpu) / Median(floorCpu), 'f', 2) << " CPU\n";
    return 0;
}
