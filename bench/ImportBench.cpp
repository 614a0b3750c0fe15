// Times the import run on 150,000 delimited leave rows (Add mode, existing employees and reasons) next to
// a same-run baseline: the sqlite3 shell's .import of the same file into a plain table. Prints both and
// the ratio; without the sqlite3 shell only the import is timed.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "platform/db/Query.h"
#include "platform/db/TransactionGuard.h"
#include "BenchData.h"
#include "exchange/ImportRun.h"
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
    // The machine is shared: each side is timed three times and the best run counts.
    constexpr int Runs = 3;
    QList<TErrorRecClass> errors;
    QElapsedTimer timer;
    double importMs = 0;
    for (int run = 0; run < Runs; ++run) {
        db::Query clear(database.DataMod().DaysawayDB);
        clear.AddLine(QStringLiteral("DELETE FROM Daysaway"));
        clear.ExecSQL();
        timer.start();
        if (!RunImport(database.DataMod(), settings, errors))
            Fail(QStringLiteral("the import stopped"));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        importMs = run == 0 ? ms : qMin(importMs, ms);
    }
    out << "rows: " << Employees * DaysPerEmployee << ", errors: " << errors.size() << '\n';
    out << "import run (entries, add):   " << QString::number(importMs, 'f', 1) << " ms (best of " << Runs << ")\n";

    const QString shellPath = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (shellPath.isEmpty()) {
        out << "sqlite3 shell not installed: no baseline\n";
        return 0;
    }
    const QString plain = database.Folder() + QStringLiteral("/plain.db");
    QProcess create;
    create.start(shellPath, {plain, QStringLiteral("CREATE TABLE t(LastName, FirstName, EmpCode, WeekDate, Reason, Hours);")});
    if (!create.waitForFinished(-1) || create.exitCode() != 0)
        Fail(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(create.readAllStandardError()));
    double shellMs = 0;
    for (int run = 0; run < Runs; ++run) {
        QProcess empty;
        empty.start(shellPath, {plain, QStringLiteral("DELETE FROM t;")});
        empty.waitForFinished(-1);
        QProcess shell;
        timer.restart();
        shell.start(shellPath, {QStringLiteral("-csv"), plain, QStringLiteral(".import %1 t").arg(source)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            Fail(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError()));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        shellMs = run == 0 ? ms : qMin(shellMs, ms);
    }
    out << "sqlite3 .import of the file: " << QString::number(shellMs, 'f', 1) << " ms (best of " << Runs << ")\n";
    out << "ratio: " << QString::number(importMs / shellMs, 'f', 2) << " (goal: at most 2.5)\n";
    return 0;
}
