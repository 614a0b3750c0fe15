// Times the export wizard's run (builders, transfer file, the comma-separated plug-in) of the detail export
// of every entry on the benchmarks' shared data (each employee's own entries and the company-wide days
// within the employment less the exempted ones, expanded per employee as the export does), next to a
// same-run baseline: the sqlite3 shell writing the same rows as comma-separated text from the same data
// file. Prints both, the ratio and the line counts. BENCH_EMPLOYEES as for the other benchmarks.
#include <QApplication>
#include <QProgressBar>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>

#include "bench/BenchData.h"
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

[[noreturn]] void Fail(const QString &why)
{
    QTextStream(stderr) << "bench_export: " << why << '\n';
    std::exit(1);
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
    const QList<AccrualEmployee> benchEmployees =
        BuildBenchData(database.DataMod(), false, BenchEmployeesFromEnvironment());
    const BenchDataSize size = MeasureBenchData(database.DataMod());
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
    // Each employee's own entries and the company-wide ones within the employment, less those of a day
    // and reason an exemption of the employee names.
    const QString sql = QStringLiteral(
        "select E.LastName, E.FirstName, E.EmpCode, D.DeptName, D.DeptCode, strftime('%m/%d/%Y', W.WeekDate),"
        " coalesce(R.Reason, '<Reason Not Found>'), printf('%.2f', W.Hours)"
        " from Employee E left join Dept D on D.DeptID = E.DeptID"
        " join Daysaway W on W.EmpID in (E.EmpID, 0)"
        "  and W.WeekDate between E.StartDate and coalesce(E.EndDate, '2099-12-31')"
        " left join Reason R on R.ReasonID = W.ReasonID"
        " where not (coalesce(W.RecType, '') <> 'E' and exists (select 1 from Daysaway X"
        "   where X.EmpID = -E.EmpID and X.WeekDate = W.WeekDate and X.ReasonID = W.ReasonID))"
        " order by E.LastName collate nocase, E.FirstName collate nocase, E.EmpID, W.WeekDate, W.ReasonID, W.EmpID;");
    QProcess shell;
    shell.setStandardOutputFile(shellFile);
    timer.restart();
    shell.start(sqlite3Shell, {QStringLiteral("-csv"), QStringLiteral("-readonly"), database.DataFilePath(), sql});
    if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
        Fail(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError()));
    const double shellMs = double(timer.nsecsElapsed()) / 1e6;

    out << "entries: " << size.Entries << " stored for " << size.Employees
        << " employees, with company-wide days and exemptions\n";
    out << "export run (detail, comma-separated): " << QString::number(exportMs, 'f', 1) << " ms, "
        << CountLines(settings.FileName) << " lines with the header\n";
    out << "sqlite3 -csv of the same rows:        " << QString::number(shellMs, 'f', 1) << " ms, "
        << CountLines(shellFile) << " lines\n";
    out << "ratio: " << QString::number(exportMs / shellMs, 'f', 2) << " (goal: at most 2)\n";

    // The run's parts apart: reading the entries, the whole transfer file, and the plug-in alone.
    timer.restart();
    qint64 rows = 0;
    for (const AccrualEmployee &emp : benchEmployees)
        rows += EmployeeEntryRows(emp.EmpID, emp.StartDate, emp.EndDate ? emp.EndDate : EncodeDate(2099, 12, 31)).size();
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
