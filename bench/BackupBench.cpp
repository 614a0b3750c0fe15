// Backup of a data folder whose data file is about 100 MB, next to the same file copied with the
// sqlite3 command's .backup and packed with zip -q, in the same run. Goal: at most 1.3 times the baseline.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "maintenance/Maintenance.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"

namespace {

// Arguments go straight to the program, with no shell between, so an argument with a space in it
// arrives whole. The wait has no time limit. A program that cannot be started, one that crashes
// and one that ends with a nonzero code all give false.
bool Run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestDatabase database;
    if (!database.IsValid() || !database.Open()) {
        std::fprintf(stderr, "cannot open a data folder\n");
        return 1;
    }
    // The hex form of 90 random bytes is 180 characters, so 380,000 rows carry about 68 MB in
    // those characters alone; the other columns and the table's own storage come on top.
    TDaysawayDataMod &mod = database.DataMod();
    // About 100 MB of leave entries with comments that compress as ordinary text does.
    ExecSql(mod.DaysawayDB,
            QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType) "
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 380000) "
                           "SELECT i, date('2000-01-01', '+' || (i % 3000) || ' days'), 1 + i % 7, 8, "
                           "'Entry ' || i || ' ' || hex(randomblob(90)), 'E' FROM n"));
    const qint64 size = QFileInfo(database.DataFilePath()).size();
    QTemporaryDir out;

    MessageRecorder quiet;
    QElapsedTimer timer;
    timer.start();
    const bool ok = BackupDatabase(mod, out.filePath(QStringLiteral("ours.zip")), false);
    const qint64 ours = timer.elapsed();

    // The baseline's time includes starting two processes. The && matters: zip packs the copy.db
    // that sqlite3 has just written, and both names are relative to the temporary folder.
    timer.restart();
    const bool baseline = Run(QStringLiteral("sqlite3"), {database.DataFilePath(), QStringLiteral(".backup copy.db")}, out.path())
                          && Run(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("copy.zip"), QStringLiteral("copy.db")}, out.path());
    const qint64 theirs = timer.elapsed();
    // A side that failed early would look fast, so no ratio is printed unless both finished.
    if (!ok || !baseline) {
        std::fprintf(stderr, "backup %s, baseline %s\n", ok ? "ok" : "failed", baseline ? "ok" : "failed");
        return 1;
    }
    std::printf("data file %.1f MB\n", double(size) / 1e6);
    std::printf("backup (archive and test): %lld ms, %.1f MB\n", ours, double(QFileInfo(out.filePath(QStringLiteral("ours.zip"))).size()) / 1e6);
    std::printf("sqlite3 .backup + zip -q:  %lld ms, %.1f MB\n", theirs, double(QFileInfo(out.filePath(QStringLiteral("copy.zip"))).size()) / 1e6);
    // The goal is only printed: 2600 ms against 2000 ms shows 1.30, and a higher ratio still exits
    // with 0.
    std::printf("ratio %.2f (goal at most 1.30)\n", theirs > 0 ? double(ours) / double(theirs) : 0.0);
    return 0;
}
