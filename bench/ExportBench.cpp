// Times the export wizard's run (builders, transfer file, the comma-separated plug-in) on 1.5 million
// leave entries of the detail export, next to a same-run baseline: the sqlite3 shell writing the same
// rows as comma-separated text from the same data file. Prints both, the ratio and the line counts.
#include <QApplication>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>
#include <sqlite3.h>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "exchange/EIPlugin.h"
#include "exchange/ExportData.h"
#include "exchange/WizardBase.h"
#include "core/records/EntryRows.h"
#include "core/records/TEmp.h"
#include "plugins/common/TransferWriter.h"
#include <QFileInfo>
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {

constexpr int Employees = 1500;
constexpr int EntriesPerEmployee = 1000;
constexpr int Departments = 10;
constexpr int Reasons = 8;

[[noreturn]] void Fail(const QString &why)
{
    QTextStream(stderr) << "bench_export: " << why << '\n';
    std::exit(1);
}

void Exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK)
        Fail(QString::fromUtf8(error ? error : "sqlite3_exec failed"));
}

// The rows go in through a connection of their own: the figures are about reading them.
void Seed(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        Fail(QStringLiteral("cannot open %1").arg(path));
    sqlite3_busy_timeout(db, 10000);
    Exec(db, "BEGIN IMMEDIATE");
    for (int d = 1; d <= Departments; ++d) {
        const QByteArray sql = QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) "
                                              "VALUES (%1, 'Department %1', 'D%1', 1, 0)").arg(d).toUtf8();
        Exec(db, sql.constData());
    }
    static const char *const names[Reasons] = {"Vacation", "Sick", "Personal", "Jury", "Bereavement", "Training",
                                               "Unpaid", "Holiday"};
    for (int r = 0; r < Reasons; ++r) {
        const QByteArray sql = QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) "
                                              "VALUES (%1, '%2', 1, 0)").arg(r + 1).arg(QLatin1String(names[r])).toUtf8();
        Exec(db, sql.constData());
    }
    sqlite3_stmt *emp = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Employee (EmpID, LastName, FirstName, EmpCode, StartDate, ActiveFlag, "
                           "EligibleFlag, DeptID, Position) VALUES (?1, ?2, ?3, ?4, '2014-01-01', 1, 1, ?5, 'Clerk')",
                       -1, &emp, nullptr);
    sqlite3_stmt *entry = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (?1, ?2, ?3, ?4, 'E')",
                       -1, &entry, nullptr);
    const QDate first(2015, 1, 1);
    for (int e = 1; e <= Employees; ++e) {
        const QByteArray last = QStringLiteral("Worker %1").arg(e, 5, 10, QLatin1Char('0')).toUtf8();
        const QByteArray code = QStringLiteral("E%1").arg(e).toUtf8();
        sqlite3_bind_int(emp, 1, e);
        sqlite3_bind_text(emp, 2, last.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(emp, 3, "Pat", -1, SQLITE_STATIC);
        sqlite3_bind_text(emp, 4, code.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(emp, 5, 1 + e % Departments);
        sqlite3_step(emp);
        sqlite3_reset(emp);
        for (int i = 0; i < EntriesPerEmployee; ++i) {
            const QByteArray day = first.addDays(i + e % 7).toString(Qt::ISODate).toUtf8();
            sqlite3_bind_int(entry, 1, e);
            sqlite3_bind_text(entry, 2, day.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(entry, 3, 1 + (i + e) % Reasons);
            sqlite3_bind_double(entry, 4, i % 3 ? 8.0 : 4.5);
            if (sqlite3_step(entry) != SQLITE_DONE)
                Fail(QString::fromUtf8(sqlite3_errmsg(db)));
            sqlite3_reset(entry);
        }
    }
    sqlite3_finalize(emp);
    sqlite3_finalize(entry);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

qint64 CountLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd())
        lines += file.read(1 << 20).count('\n');
    return lines;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QString sqlite3Shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (sqlite3Shell.isEmpty())
        Fail(QStringLiteral("the sqlite3 shell is not installed"));

    TestDatabase database;
    if (!database.IsValid() || !database.Open())
        Fail(QStringLiteral("cannot open a data folder"));
    Seed(database.DataFilePath());
    MessageRecorder messages;
    DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
    HourDisplayFormat = QStringLiteral("#,##0.00");
    UserRights = 8;
    CurrentEmpID = 0;
    EmpDisplayMode = 0;

    TEIPluginListClass plugins;
    LoadPlugin(QStringLiteral("EICommaSep.plg"), plugins, QStringLiteral(DAYSAWAY_TRANSFER_DIR), QStringLiteral("E"));
    if (plugins.Count() != 1)
        Fail(QStringLiteral("the comma-separated plug-in did not load"));

    TExportSettings settings;
    settings.ExportType = etDetail;
    settings.Elements = LoadDataElements(etDetail, QStringLiteral(DAYSAWAY_TRANSFER_DIR));
    for (TExportFieldClass &element : settings.Elements)
        element.Checked = true;
    settings.SelectedRange = false;
    settings.StartDate = EncodeDate(1900, 1, 1);
    settings.EndDate = EncodeDate(2999, 12, 31);
    settings.FileName = database.Folder() + QStringLiteral("/export.csv");

    // The wizard's bar, shown and kept up to date as the wizard keeps it.
    QProgressBar bar;
    bar.show();
    QCoreApplication::processEvents(); // painted once, as it is before the user starts the run
    QElapsedTimer timer;
    timer.start();
    RunExportFile(settings, *plugins.Items(0), TWizardBase::BarProgress(&bar));
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;

    const QString shellFile = database.Folder() + QStringLiteral("/shell.csv");
    const QString sql = QStringLiteral(
        "select E.LastName, E.FirstName, E.EmpCode, D.DeptName, D.DeptCode, strftime('%m/%d/%Y', W.WeekDate),"
        " R.Reason, printf('%.2f', W.Hours) from Employee E left join Dept D on D.DeptID = E.DeptID"
        " join Daysaway W on W.EmpID = E.EmpID left join Reason R on R.ReasonID = W.ReasonID"
        " order by E.LastName collate nocase, E.FirstName collate nocase, W.WeekDate, W.ReasonID;");
    QProcess shell;
    shell.setStandardOutputFile(shellFile);
    timer.restart();
    shell.start(sqlite3Shell, {QStringLiteral("-csv"), QStringLiteral("-readonly"), database.DataFilePath(), sql});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        Fail(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError()));
    const double shellMs = double(timer.nsecsElapsed()) / 1e6;

    out << "entries: " << Employees * EntriesPerEmployee << " of " << Employees << " employees\n";
    out << "export run (detail, comma-separated): " << QString::number(exportMs, 'f', 1) << " ms, "
        << CountLines(settings.FileName) << " lines with the header\n";
    out << "sqlite3 -csv of the same rows:        " << QString::number(shellMs, 'f', 1) << " ms, "
        << CountLines(shellFile) << " lines\n";
    out << "ratio: " << QString::number(exportMs / shellMs, 'f', 2) << " (goal: at most 2)\n";

    // The run's parts apart: reading the entries, the whole transfer file, and the plug-in alone.
    timer.restart();
    qint64 rows = 0;
    TIDStringList employees;
    FillEmployeesInRange(employees, -1, settings.StartDate, settings.EndDate);
    for (int id : employees.IDs)
        rows += EmployeeEntryRows(id, EncodeDate(2014, 1, 1), EncodeDate(2099, 12, 31)).size();
    out << "  reading the " << rows << " entries: " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) << " ms\n";
    const QString transferPath = database.Folder() + QStringLiteral("/transfer.xml");
    timer.restart();
    {
        QFile transfer(transferPath);
        transfer.open(QIODevice::WriteOnly);
        TTransferWriter writer(&transfer);
        WriteTransferDocument(settings, writer);
        writer.Finish();
    }
    out << "  writing the transfer file: " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) << " ms, "
        << QFileInfo(transferPath).size() / (1 << 20) << " MB\n";
    timer.restart();
    plugins.Items(0)->FileExport(transferPath);
    out << "  the plug-in on it: " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 1) << " ms\n";
    return 0;
}
