// Times the import run on delimited leave rows, 150 a day for each of BENCH_EMPLOYEES employees (1,000 by
// default: 150,000 rows; Add mode, existing employees and reasons, the wizard's progress bar shown and
// kept up to date) next to a same-run baseline: the sqlite3 shell's .import of the same file into a plain
// table, and into a twin keyed like the entries table. The sides take turns; prints the medians of wall
// and CPU time and the ratios; without the sqlite3 shell only the import is timed. The first argument sets
// the number of runs (5 by default). Then the import's peak memory: a child process (`bench_import
// memory`) imports BENCH_MEMORY_EMPLOYEES employees' rows (20,000 by default: 3 million rows) once and
// prints its peak resident memory before and after the run.
#include <algorithm>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "BenchData.h"
#include "TimedRuns.h"
#include "exchange/ImportRun.h"
#include "exchange/WizardBase.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {

int Employees = 1000;
constexpr int DaysPerEmployee = 150;
constexpr int Reasons = 8;
const char *const ReasonNames[Reasons] = {"Vacation", "Sick", "Personal", "Jury", "Bereavement", "Training", "Unpaid",
                                          "Holiday"};

[[noreturn]] void Fail(const QString &why)
{
    QTextStream(stderr) << "bench_import: " << why << '\n';
    std::exit(1);
}

// The employees and reasons the rows name, in one transaction.
void Seed(TDaysawayDataMod &dm)
{
    db::TransactionGuard guard{&dm.DaysawayDB};
    db::Query reason(dm.DaysawayDB);
    reason.AddLine(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag, PolicyFlag) "
                                  "VALUES (:ID, :Name, :Code, 1, 0)"));
    for (int r = 0; r < Reasons; ++r)
        BenchExec(reason, {{"ID", r + 1}, {"Name", QLatin1String(ReasonNames[r])},
                           {"Code", QString(QLatin1Char(ReasonNames[r][0]))}});
    db::Query employee(dm.DaysawayDB);
    employee.AddLine(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, EmpCode, StartDate, ActiveFlag, "
                                    "EligibleFlag, DeptID) VALUES (:ID, :Last, 'Pat', :Code, '2014-01-01', 1, 1, 0)"));
    for (int e = 1; e <= Employees; ++e)
        BenchExec(employee, {{"ID", e}, {"Last", QStringLiteral("Worker %1").arg(e, 5, 10, QLatin1Char('0'))},
                             {"Code", QStringLiteral("E%1").arg(e)}});
    guard.Commit();
}

void WriteSource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("cannot write %1").arg(path));
    QByteArray chunk;
    const QDate first(2020, 1, 1);
    for (int e = 1; e <= Employees; ++e) {
        const QByteArray last = QStringLiteral("Worker %1").arg(e, 5, 10, QLatin1Char('0')).toLatin1();
        for (int d = 0; d < DaysPerEmployee; ++d) {
            chunk += last + ",Pat,," + first.addDays(d).toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + ','
                     + ReasonNames[(e + d) % Reasons] + ',' + (d % 3 ? "8" : "4.5") + "\r\n";
        }
        if (chunk.size() > (1 << 20)) {
            file.write(chunk);
            chunk.clear();
        }
    }
    file.write(chunk);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const bool memoryRun = argc > 1 && qstrcmp(argv[1], "memory") == 0;
    Employees = memoryRun ? qEnvironmentVariableIntValue("BENCH_MEMORY_EMPLOYEES") : BenchEmployeesFromEnvironment();
    if (Employees <= 0)
        Employees = 20000;

    TestDatabase database;
    if (!database.IsValid() || !database.Open())
        Fail(QStringLiteral("cannot open a data folder"));
    Seed(database.DataMod());
    MessageRecorder messages;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
    CurrentUserName = QStringLiteral("Bench");

    const QString source = database.Folder() + QStringLiteral("/entries.csv");
    WriteSource(source);

    TImportSettings settings;
    settings.Kind = ikEntries;
    settings.FileName = source;
    settings.Delimiter = QStringLiteral(",");
    for (int i = 0; i < 6; ++i) {
        TImportFieldClass field;
        field.Position = i;
        settings.Fields << field;
        settings.ColumnTargets << i;
    }
    // The child's run: the import once, and the process's peak resident memory before and after it.
    if (memoryRun) {
        QProgressBar bar;
        bar.show();
        QCoreApplication::processEvents();
        const double before = PeakResidentMb();
        QList<TErrorRecClass> errors;
        QElapsedTimer timer;
        timer.start();
        if (!RunImport(database.DataMod(), settings, errors, TWizardBase::BarProgress(&bar)) || !errors.isEmpty())
            Fail(QStringLiteral("the import stopped"));
        const double after = PeakResidentMb();
        const qint64 rows = qint64(Employees) * DaysPerEmployee;
        out << "peak memory, " << rows << " rows: " << QString::number(before, 'f', 1) << " MB before the run, "
            << QString::number(after, 'f', 1) << " MB after (" << QString::number((after - before) * 1048576.0 / double(rows), 'f', 1)
            << " bytes a row), the run " << QString::number(double(timer.elapsed()) / 1000.0, 'f', 1) << " s\n";
        return 0;
    }

    const QString shellPath = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const QString plain = database.Folder() + QStringLiteral("/plain.db");
    // The shell on its own file, with the statements given on its input. False when it failed.
    const auto shell = [&](const QString &statements, QString *error = nullptr) {
        QProcess process;
        process.start(shellPath, {QStringLiteral("-batch"), plain});
        process.write(statements.toUtf8());
        process.closeWriteChannel();
        const bool finished = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit;
        const QByteArray messages = process.readAllStandardError();
        const bool ok = finished && process.exitCode() == 0 && messages.isEmpty();
        if (!ok && error)
            *error = QString::fromUtf8(messages);
        return ok;
    };
    // The plain table is the baseline; the keyed twin has keys like those of the entries table (its
    // primary key and its date-and-reason index), to show what the two indexes cost on their own.
    if (!shellPath.isEmpty()) {
        QString error;
        if (!shell(QStringLiteral("CREATE TABLE t(LastName, FirstName, EmpCode, WeekDate, Reason, Hours);\n"
                                  "CREATE TABLE k(LastName, FirstName, EmpCode, WeekDate, Reason, Hours, "
                                  "PRIMARY KEY (LastName, FirstName, WeekDate, Reason));\n"
                                  "CREATE INDEX k_date ON k (WeekDate, Reason);\n"),
                   &error))
            Fail(QStringLiteral("the sqlite3 shell failed: ") + error);
    }
    const auto shellImport = [&](const QString &table) {
        if (!shell(QStringLiteral("DELETE FROM %1;\n").arg(table)))
            Fail(QStringLiteral("the sqlite3 shell failed emptying %1").arg(table));
        return TimeRun([&] {
            QString error;
            if (!shell(QStringLiteral(".mode csv\n.import '%1' %2\n").arg(source, table), &error))
                Fail(QStringLiteral("the sqlite3 shell failed: ") + error);
        });
    };

    // The machine is shared: the sides take turns, each timed several times, and the medians count.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // The wizard's bar, shown and kept up to date as the wizard keeps it.
    QProgressBar bar;
    bar.show();
    QCoreApplication::processEvents(); // painted once, as it is before the user starts the run
    const TImportProgress progress = TWizardBase::BarProgress(&bar);
    QList<TErrorRecClass> errors;
    TimedSide importSide, plainSide, keyedSide;
    for (int run = 0; run < runs; ++run) {
        db::Query clear(database.DataMod().DaysawayDB);
        clear.AddLine(QStringLiteral("DELETE FROM Daysaway"));
        clear.ExecSQL();
        importSide.Add(TimeRun([&] {
            if (!RunImport(database.DataMod(), settings, errors, progress))
                Fail(QStringLiteral("the import stopped"));
        }));
        if (!errors.isEmpty())
            Fail(QStringLiteral("the import refused %1 rows, the first: %2").arg(errors.size()).arg(errors.first().Message));
        if (!shellPath.isEmpty()) {
            plainSide.Add(shellImport(QStringLiteral("t")));
            keyedSide.Add(shellImport(QStringLiteral("k")));
        }
    }
    const auto ms = [](double value) { return QString::number(value, 'f', 1).rightJustified(10); };
    const auto ratio = [](double a, double b) { return QString::number(a / b, 'f', 2); };
    out << "rows: " << Employees * DaysPerEmployee << " for " << Employees << " employees, runs: " << runs
        << " (medians)\n";
    out << "                                      wall ms     CPU ms\n";
    out << "import run (entries, add):        " << ms(importSide.MedianWall()) << ' ' << ms(importSide.MedianCpu()) << '\n';
    if (shellPath.isEmpty()) {
        out << "sqlite3 shell not installed: no baseline\n";
    } else {
        out << "sqlite3 .import, plain table:     " << ms(plainSide.MedianWall()) << ' ' << ms(plainSide.MedianCpu()) << '\n';
        out << "sqlite3 .import, keyed twin:      " << ms(keyedSide.MedianWall()) << ' ' << ms(keyedSide.MedianCpu()) << '\n';
        out << "note: the entries table has a primary key (employee, date, reason) and a date-and-reason index;\n"
               "      the plain table has neither, the keyed twin has both (on names and texts)\n";
        out << "ratio to the plain table: " << ratio(importSide.MedianWall(), plainSide.MedianWall()) << " wall, "
            << ratio(importSide.MedianCpu(), plainSide.MedianCpu()) << " CPU (goal: at most 2.5)\n";
        out << "ratio to the keyed twin:  " << ratio(importSide.MedianWall(), keyedSide.MedianWall()) << " wall, "
            << ratio(importSide.MedianCpu(), keyedSide.MedianCpu()) << " CPU\n";
    }
    out.flush();

    // The peak memory of one import in a process of its own, so that nothing of the runs above counts.
    if (qEnvironmentVariableIsSet("BENCH_NO_MEMORY"))
        return 0;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("memory")});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        Fail(QStringLiteral("the memory run failed"));
    out << child.readAllStandardOutput();
    return 0;
}
