// Times the export wizard's run (builders, transfer file, the comma-separated plug-in) of the detail export
// of every entry on the benchmarks' shared data (each employee's own entries and the company-wide days
// within the employment less the exempted ones, expanded per employee as the export does), next to two
// same-run floors, taking turns for BENCH_ROUNDS rounds (5 by default): the transfer-file floor (the same
// rows read once through the sqlite3 library, the same transfer file written once and read back once line
// by line, the same comma-separated file written from it) and the sqlite3 shell writing the same rows with
// -csv from the same data file. Prints the medians of wall and CPU time, the ratios and the line counts,
// then the run's parts apart. BENCH_EMPLOYEES as for the other benchmarks.
#include <QApplication>
#include <QProgressBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>
#include <sqlite3.h>

#include "bench/BenchData.h"
#include "bench/RawReader.h"
#include "bench/TimedRuns.h"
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

// The rows of the export in its order, with the employee's id first: each employee's own entries and the
// company-wide ones within the employment, less those of a day and reason an exemption of the employee
// names.
QString ExportRowsSql(bool withEmpID)
{
    return QStringLiteral("select ") + (withEmpID ? QStringLiteral("E.EmpID, ") : QString())
           + QStringLiteral(
               "E.LastName, E.FirstName, E.EmpCode, D.DeptName, D.DeptCode, strftime('%m/%d/%Y', W.WeekDate),"
               " coalesce(R.Reason, '<Reason Not Found>'), printf('%.2f', W.Hours)"
               " from Employee E left join Dept D on D.DeptID = E.DeptID"
               " join Daysaway W on W.EmpID in (E.EmpID, 0)"
               "  and W.WeekDate between E.StartDate and coalesce(E.EndDate, '2099-12-31')"
               " left join Reason R on R.ReasonID = W.ReasonID"
               " where not (coalesce(W.RecType, '') <> 'E' and exists (select 1 from Daysaway X"
               "   where X.EmpID = -E.EmpID and X.WeekDate = W.WeekDate and X.ReasonID = W.ReasonID))"
               " order by E.LastName collate nocase, E.FirstName collate nocase, E.EmpID, W.WeekDate, W.ReasonID,"
               " W.EmpID;");
}

void AppendEscaped(QByteArray &out, const char *text, int size)
{
    for (int i = 0; i < size; ++i) {
        switch (text[i]) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        default: out += text[i]; break;
        }
    }
}

// One value line of the transfer file as the program writes it.
void AppendField(QByteArray &out, int indent, int id, sqlite3_stmt *stmt, int column)
{
    out.append(indent, ' ');
    out += "<field id=\"";
    out += QByteArray::number(id);
    out += '"';
    const int size = sqlite3_column_bytes(stmt, column);
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    bool blank = true;
    for (int i = 0; i < size && blank; ++i)
        blank = text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n';
    if (blank) {
        out += "/>\r\n";
        return;
    }
    out += '>';
    AppendEscaped(out, text, size);
    out += "</field>\r\n";
}

// The floor's first half: the rows read once, the transfer file written once, as the program writes it.
qint64 WriteFloorTransfer(const QString &dataFile, const QString &transferPath, const QString &outputPath,
                          const QStringList &fieldNames)
{
    RawReader reader(dataFile);
    QFile file(transferPath);
    if (!reader.IsOpen() || !file.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("the floor cannot open its files"));
    QByteArray out;
    out.reserve((1 << 20) + 4096);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<transfer transfertype=\"Export\">\r\n";
    out += "  <filename>" + outputPath.toUtf8() + "</filename>\r\n";
    out += "  <exporttype details=\"yes\">daysaway</exporttype>\r\n  <field_records delimiter=\"\">\r\n";
    for (int i = 0; i < fieldNames.size(); ++i)
        out += "    <field_description field_id=\"" + QByteArray::number(i + 1) + "\">\r\n      <field_name>"
               + fieldNames[i].toUtf8() + "</field_name>\r\n    </field_description>\r\n";
    out += "  </field_records>\r\n  <data_records>\r\n";
    qint64 lastEmp = -1;
    const int rows = reader.Run(ExportRowsSql(true), {}, [&](sqlite3_stmt *stmt) {
        const qint64 emp = sqlite3_column_int64(stmt, 0);
        if (emp != lastEmp) {
            if (lastEmp >= 0)
                out += "      </detail_records>\r\n    </data_record>\r\n";
            out += "    <data_record>\r\n";
            for (int f = 0; f < 5; ++f)
                AppendField(out, 6, f + 1, stmt, f + 1);
            out += "      <detail_records>\r\n";
            lastEmp = emp;
        }
        out += "        <detail_record>\r\n";
        for (int f = 5; f < 8; ++f)
            AppendField(out, 10, f + 1, stmt, f + 1);
        out += "        </detail_record>\r\n";
        if (out.size() >= (1 << 20)) {
            file.write(out);
            out.clear();
        }
    });
    if (rows < 0)
        Fail(QStringLiteral("the floor's query failed: ") + reader.Error());
    if (lastEmp >= 0)
        out += "      </detail_records>\r\n    </data_record>\r\n";
    out += "  </data_records>\r\n</transfer>\r\n";
    file.write(out);
    return rows;
}

QByteArray Unescaped(QByteArrayView value)
{
    if (!value.contains('&'))
        return value.toByteArray();
    QByteArray out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        const qsizetype end = value.indexOf(';', i);
        const QByteArrayView entity = value.sliced(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity.startsWith('#'))
            out += char(entity.sliced(1).toInt());
        i = end;
    }
    return out;
}

// The floor's second half: the transfer file read back once, line by line (each element is on a line of
// its own), and the comma-separated file written from its values as the plug-in writes it.
void ReadFloorTransfer(const QString &transferPath, const QString &outputPath, const QStringList &fieldNames)
{
    QFile in(transferPath), out(outputPath);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        Fail(QStringLiteral("the floor cannot open its files"));
    QByteArray lines = fieldNames.join(QLatin1Char(',')).toLatin1() + "\r\n";
    QList<QByteArray> values(fieldNames.size());
    QByteArray buffer;
    qsizetype used = 0;
    const auto writeRecord = [&] {
        for (int i = 0; i < values.size(); ++i) {
            if (i)
                lines += ',';
            QByteArray value = values[i];
            value.replace('\r', QByteArrayView());
            if (value.contains('"') || value.contains('\n') || value.contains(','))
                lines += '"' + value.replace("\"", "\"\"") + '"';
            else
                lines += value;
        }
        lines += "\r\n";
        if (lines.size() >= (1 << 20)) {
            out.write(lines);
            lines.clear();
        }
    };
    for (;;) {
        buffer.remove(0, used);
        used = 0;
        const QByteArray piece = in.read(1 << 20);
        if (piece.isEmpty())
            break;
        buffer += piece;
        for (;;) {
            const qsizetype end = buffer.indexOf('\n', used);
            if (end < 0)
                break;
            QByteArrayView line = QByteArrayView(buffer).sliced(used, end - used).trimmed();
            used = end + 1;
            if (line.startsWith("<field id=\"")) {
                const qsizetype quote = line.indexOf('"', 11);
                const int id = line.sliced(11, quote - 11).toInt();
                if (id < 1 || id > values.size())
                    continue;
                if (line[quote + 1] == '/')
                    values[id - 1].clear();
                else
                    values[id - 1] = Unescaped(line.sliced(quote + 2, line.size() - quote - 2 - 8));
            } else if (line == "</detail_record>") {
                writeRecord();
                for (int i = 5; i < values.size(); ++i)
                    values[i].clear();
            } else if (line == "</data_record>") {
                for (QByteArray &value : values)
                    value.clear();
            }
        }
    }
    out.write(lines);
}

bool SameBytes(const QString &a, const QString &b)
{
    QFile left(a), right(b);
    if (!left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly) || left.size() != right.size())
        return false;
    while (!left.atEnd())
        if (left.read(1 << 20) != right.read(1 << 20))
            return false;
    return true;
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

    // BENCH_TRANSFER_DIR: the plug-ins and field files of a kept copy of a build, to time two builds.
    const QString transferDir = qEnvironmentVariableIsSet("BENCH_TRANSFER_DIR") ? qEnvironmentVariable("BENCH_TRANSFER_DIR")
                                                                                : QStringLiteral(DAYSAWAY_TRANSFER_DIR);
    TEIPluginListClass plugins;
    LoadPlugin(QStringLiteral("EICommaSep.plg"), plugins, transferDir, QStringLiteral("E"));
    if (plugins.Count() != 1)
        Fail(QStringLiteral("the comma-separated plug-in did not load"));

    TExportSettings settings;
    settings.ExportType = etDetail;
    settings.Elements = LoadDataElements(etDetail, transferDir);
    for (TExportFieldClass &element : settings.Elements)
        element.Checked = true;
    settings.SelectedRange = false;
    settings.StartDate = EncodeDate(1900, 1, 1);
    settings.EndDate = EncodeDate(2999, 12, 31);
    settings.FileName = database.Folder() + QStringLiteral("/export.csv");

    QStringList fieldNames;
    for (const TExportFieldClass &element : std::as_const(settings.Elements))
        fieldNames << element.FieldName;
    const QString floorTransfer = database.Folder() + QStringLiteral("/floor.xml");
    const QString floorFile = database.Folder() + QStringLiteral("/floor.csv");
    const QString shellFile = database.Folder() + QStringLiteral("/shell.csv");

    // The wizard's bar, shown and kept up to date as the wizard keeps it.
    QProgressBar bar;
    bar.show();
    QCoreApplication::processEvents(); // painted once, as it is before the user starts the run
    const auto program = [&] { RunExportFile(settings, *plugins.Items(0), TWizardBase::BarProgress(&bar)); };
    const auto floor = [&] {
        WriteFloorTransfer(database.DataFilePath(), floorTransfer, floorFile, fieldNames);
        ReadFloorTransfer(floorTransfer, floorFile, fieldNames);
        QFile::remove(floorTransfer); // the program's transfer file goes too
    };
    const auto shellRun = [&] {
        QProcess shell;
        shell.setStandardOutputFile(shellFile);
        shell.start(sqlite3Shell, {QStringLiteral("-csv"), QStringLiteral("-readonly"), database.DataFilePath(),
                                   ExportRowsSql(false)});
        if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
            Fail(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError()));
    };
    const int rounds = qMax(1, qEnvironmentVariableIntValue("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 5);
    TimedSide programSide, floorSide, shellSide;
    // One round that warms the file cache, then the timed ones; the sides take turns in a rotating order.
    program();
    floor();
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 3; ++turn) {
            switch ((round + turn) % 3) {
            case 0: programSide.Add(TimeRun(program)); break;
            case 1: floorSide.Add(TimeRun(floor)); break;
            case 2: shellSide.Add(TimeRun(shellRun)); break;
            }
        }
    }

    const auto ms = [](double value) { return QString::number(value, 'f', 1).rightJustified(10); };
    const auto ratio = [](double a, double b) { return QString::number(a / b, 'f', 2); };
    out << "entries: " << size.Entries << " stored for " << size.Employees
        << " employees, with company-wide days and exemptions; medians of " << rounds << " rounds\n";
    out << "                                   wall ms     CPU ms   lines\n";
    out << "export run (detail, comma-sep.) " << ms(programSide.MedianWall()) << ' ' << ms(programSide.MedianCpu())
        << "  " << CountLines(settings.FileName) << " with the header\n";
    out << "floor: transfer file once       " << ms(floorSide.MedianWall()) << ' ' << ms(floorSide.MedianCpu()) << "  "
        << CountLines(floorFile) << (SameBytes(floorFile, settings.FileName) ? ", the same bytes\n" : ", DIFFERENT bytes\n");
    out << "sqlite3 -csv of the same rows   " << ms(shellSide.MedianWall()) << ' ' << ms(shellSide.MedianCpu()) << "  "
        << CountLines(shellFile) << '\n';
    out << "ratio to the floor: " << ratio(programSide.MedianWall(), floorSide.MedianWall()) << " wall, "
        << ratio(programSide.MedianCpu(), floorSide.MedianCpu()) << " CPU (goal: at most 1.5)\n";
    out << "ratio to sqlite3 -csv: " << ratio(programSide.MedianWall(), shellSide.MedianWall()) << " wall, "
        << ratio(programSide.MedianCpu(), shellSide.MedianCpu()) << " CPU\n";

    // The run's parts apart, each once, next to the floor's halves: reading the entries, the whole
    // transfer file, and the plug-in alone; CPU per row shows which part grows faster than the rows.
    const auto part = [&](const char *what, const TimedRun &run, qint64 perRows) {
        out << "  " << what << ": " << QString::number(run.WallMs, 'f', 1) << " ms wall, " << QString::number(run.CpuMs, 'f', 1)
            << " ms CPU, " << QString::number(run.CpuMs * 1e3 / double(qMax<qint64>(perRows, 1)), 'f', 2) << " us CPU a row\n";
    };
    qint64 rows = 0;
    const TimedRun reading = TimeRun([&] {
        for (const AccrualEmployee &emp : benchEmployees)
            rows += EmployeeEntryRows(emp.EmpID, emp.StartDate, emp.EndDate ? emp.EndDate : EncodeDate(2099, 12, 31)).size();
    });
    out << "  (" << rows << " entries)\n";
    part("reading the entries", reading, rows);
    const QString transferPath = database.Folder() + QStringLiteral("/transfer.xml");
    const TimedRun writing = TimeRun([&] {
        QFile transfer(transferPath);
        transfer.open(QIODevice::WriteOnly);
        TTransferWriter writer(&transfer);
        WriteTransferDocument(settings, writer);
        writer.Finish();
    });
    part("writing the transfer file (the entries read)", writing, rows);
    out << "    " << QFileInfo(transferPath).size() / (1 << 20) << " MB\n";
    part("the plug-in on it", TimeRun([&] { plugins.Items(0)->FileExport(transferPath); }), rows);
    part("floor: the transfer file written", TimeRun([&] {
             WriteFloorTransfer(database.DataFilePath(), floorTransfer, floorFile, fieldNames);
         }), rows);
    part("floor: the transfer file read", TimeRun([&] { ReadFloorTransfer(floorTransfer, floorFile, fieldNames); }), rows);
    return 0;
}
