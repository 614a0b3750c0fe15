// Times the import run on 150,000 delimited leave rows (Add mode, existing employees and reasons, the
// wizard's progress bar shown and kept up to date) next to a same-run baseline: the sqlite3 shell's
// .import of the same file into a plain table, and into a twin keyed like the entries table. Prints the medians and the ratios; without the sqlite3 shell only the
// import is timed. The first argument sets the number of runs (5 by default).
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
#include "exchange/ImportRun.h"
#include "exchange/WizardBase.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {

constexpr int Employees = 1000;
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
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!shell(QStringLiteral(".mode csv\n.import '%1' %2\n").arg(source, table), &error))
            Fail(QStringLiteral("the sqlite3 shell failed: ") + error);
        return double(timer.nsecsElapsed()) / 1e6;
    };

    // The machine is shared: the sides take turns, each timed several times, and the medians count.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    // The wizard's bar, shown and kept up to date as the wizard keeps it.
    QProgressBar bar;
    bar.show();
    QCoreApplication::processEvents(); // painted once, as it is before the user starts the run
    const TImportProgress progress = TWizardBase::BarProgress(&bar);
    QList<TErrorRecClass> errors;
    QList<double> importMs, plainMs, keyedMs;
    for (int run = 0; run < runs; ++run) {
        db::Query clear(database.DataMod().DaysawayDB);
        clear.AddLine(QStringLiteral("DELETE FROM Daysaway"));
        clear.ExecSQL();
        QElapsedTimer timer;
        timer.start();
        if (!RunImport(database.DataMod(), settings, errors, progress))
            Fail(QStringLiteral("the import stopped"));
        importMs << double(timer.nsecsElapsed()) / 1e6;
        if (!errors.isEmpty())
            Fail(QStringLiteral("the import refused %1 rows, the first: %2").arg(errors.size()).arg(errors.first().Message));
        if (!shellPath.isEmpty()) {
            plainMs << shellImport(QStringLiteral("t"));
            keyedMs << shellImport(QStringLiteral("k"));
        }
    }
    const auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        const qsizetype n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    };
    const auto ms = [](double value) { return QString::number(value, 'f', 1) + QStringLiteral(" ms"); };
    out << "rows: " << Employees * DaysPerEmployee << ", runs: " << runs << " (medians)\n";
    out << "import run (entries, add):        " << ms(median(importMs)) << '\n';
    if (shellPath.isEmpty()) {
        out << "sqlite3 shell not installed: no baseline\n";
        return 0;
    }
    out << "sqlite3 .import, plain table:     " << ms(median(plainMs)) << '\n';
    out << "sqlite3 .import, keyed twin:      " << ms(median(keyedMs)) << '\n';
    out << "note: the entries table has a primary key (employee, date, reason) and a date-and-reason index;\n"
           "      the plain table has neither, the keyed twin has both (on names and texts)\n";
    out << "ratio to the plain table: " << QString::number(median(importMs) / median(plainMs), 'f', 2)
        << " (goal: at most 2.5)\n";
    out << "ratio to the keyed twin:  " << QString::number(median(importMs) / median(keyedMs), 'f', 2) << '\n';
    return 0;
}
