/*
 * Tests the export of XML transfer files at three levels: plug-ins called in this process, a
 * plug-in run in a helper process whose memory growth is measured, and the scanner on its own. The
 * plug-in list is filled once before the tests, which then share it; their files go into a
 * temporary folder made afresh in each test. A test's _data function supplies rows, and the test
 * body runs once for each row. Transfer texts carry placeholders such as @OUTPUT@, which the run
 * helpers fill in just before the export. Export failures arrive as EExportImportError, and the
 * tests compare both its message and what is left in the output folder.
 */
#include <QtTest>

#include "ScannerTrace.h"
#include "exchange/EIPlugin.h"
#include "support/FileSizeLimit.h"
#include "support/TempDataFolder.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>

namespace {

const QString kDataDir = QStringLiteral(TEST_DATA_DIR "/transfer/");

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a test
// that must tell the two apart has to check that the file exists first, as exportsByteForByte
// does.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A transfer file as the program writes it, with one field and two records; @VALUE@ is the first
// record's value as it stands in the file (on line 14), @ID@ its field's id attribute.
const QByteArray kSmallTransfer = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                  "<transfer transfertype=\"Export\">\r\n"
                                  "  <filename>@OUTPUT@</filename>\r\n"
                                  "  <exporttype details=\"no\">employee</exporttype>\r\n"
                                  "  <field_records delimiter=\"\">\r\n"
                                  "    <field_description field_id=\"1\">\r\n"
                                  "      <field_name>NAME</field_name>\r\n"
                                  "      <datatype>S</datatype>\r\n"
                                  "      <maxlength>20</maxlength>\r\n"
                                  "    </field_description>\r\n"
                                  "  </field_records>\r\n"
                                  "  <data_records>\r\n"
                                  "    <data_record>\r\n"
                                  "      <field id=\"@ID@\">@VALUE@</field>\r\n"
                                  "    </data_record>\r\n"
                                  "    <data_record>\r\n"
                                  "      <field id=\"1\">Baker</field>\r\n"
                                  "    </data_record>\r\n"
                                  "  </data_records>\r\n"
                                  "</transfer>\r\n";

// The output file of an earlier export, which a failed one must leave as it is.
bool WriteEarlierExport(const QString &path)
{
    QFile earlier(path);
    // The 16 is the full length of the text: 14 characters and the two of the line end. A short
    // write therefore counts as failure too. The file is closed when the local object goes, before
    // the caller starts an export over it.
    return earlier.open(QIODevice::WriteOnly) && earlier.write("earlier export\r\n") == 16;
}

QByteArray SmallTransfer(const QByteArray &value, const QByteArray &id = "1")
{
    // The copy is needed because replace works in place and the template is shared by the rows.
    // Value and id go in as raw bytes without escaping, which lets a test put broken markup there;
    // @OUTPUT@ stays for the run helper to fill in.
    return QByteArray(kSmallTransfer).replace("@VALUE@", value).replace("@ID@", id);
}

// A transfer file of fields fields of the given width (type "S", or "F" for every other one) and records
// records, each value a few characters long; @OUTPUT@ stands for the output path.
QByteArray WideTransfer(int fields, int width, int records)
{
    // The whole text is built in memory. Values stay short while the declared width is large, so
    // the input remains small although the padded output does not: 400 fields of width 65535 make
    // lines of about 26 MB.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<transfer transfertype=\"Export\">\r\n"
                     "  <filename>@OUTPUT@</filename>\r\n  <exporttype details=\"no\">employee</exporttype>\r\n"
                     "  <field_records delimiter=\"\">\r\n";
    for (int f = 1; f <= fields; ++f) {
        // Odd field numbers get type S and even ones F, so the first two columns of a line already
        // show both types; wideRecordsWrittenAsMade checks just those two.
        xml += "    <field_description field_id=\"" + QByteArray::number(f) + "\"><field_name>F" + QByteArray::number(f)
               + "</field_name><datatype>" + (f % 2 ? "S" : "F") + "</datatype><maxlength>" + QByteArray::number(width)
               + "</maxlength></field_description>\r\n";
    }
    xml += "  </field_records>\r\n  <data_records>\r\n";
    // Every field of a record holds the same value, "v" and the record's number from zero: v0 in
    // the first record, v1 in the second. A line read from the output can thus be told from its
    // neighbour.
    for (int r = 0; r < records; ++r) {
        xml += "    <data_record>";
        for (int f = 1; f <= fields; ++f)
            xml += "<field id=\"" + QByteArray::number(f) + "\">v" + QByteArray::number(r) + "</field>";
        xml += "</data_record>\r\n";
    }
    return xml + "  </data_records>\r\n</transfer>\r\n";
}

// Runs the plug-in's export in a process of its own (tests/helpers/pluginexporter) on the transfer file
// written from xml, @OUTPUT@ replaced by output; the growth of the process's peak memory during the
// export, in KiB, or -1 when it failed.
qint64 ExportInProcess(const QString &plugin, QByteArray xml, const QString &transfer, const QString &output)
{
    // The path becomes element text, so an ampersand or angle bracket in it must be escaped or the
    // transfer file would no longer be well-formed.
    xml.replace("@OUTPUT@", output.toHtmlEscaped().toUtf8());
    QFile file(transfer);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size())
        return -1;
    // The helper process opens the file by name, so the bytes must have left this object's buffer
    // before it starts.
    file.close();
    xml.clear();
    QProcess exporter;
    exporter.start(QStringLiteral(TEST_HELPER_DIR "/pluginexporter"), {plugin, transfer});
    // Waits at most four minutes. A helper that could not be started ends here too, since waiting
    // for it also gives false.
    if (!exporter.waitForFinished(240000))
        return -1;
    // The answer is words parted by blanks: the first must be "exported" and the third is the
    // growth in KiB. Any other first word makes the whole answer a warning in the test log.
    // value() gives an empty string for a word that is not there, so an empty answer takes the
    // failure path without an index out of range.
    const QStringList answer = QString::fromUtf8(exporter.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (answer.value(0) != QStringLiteral("exported")) {
        qWarning() << answer.join(QLatin1Char(' '));
        return -1;
    }
    return answer.value(2).toLongLong();
}

// Reads a file with the scanner, as the plug-ins do: the number of tokens, or -1 when it is refused.
qint64 CountTokens(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // Unbuffered keeps QIODevice from putting a buffer of its own between the bytes and the
    // scanner, whose own reading is what is under test.
    buffer.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    TTransferScanner scanner(&buffer);
    qint64 tokens = 0;
    // The loop ends only with the end of the document, which is not counted, or with an invalid
    // token. An empty root element therefore counts as two: its start and its end.
    for (;;) {
        const TTransferScanner::Token token = scanner.Next();
        if (token == TTransferScanner::EndDocument)
            return tokens;
        if (token == TTransferScanner::Invalid) {
            qWarning() << scanner.ErrorString();
            return -1;
        }
        ++tokens;
    }
}

} // namespace

// Hand-written transfer files go through the built plug-ins, loaded by the host the way the export
// wizard loads them, and the output is compared byte for byte.
class TestTransferExport : public QObject {
    Q_OBJECT

    TEIPluginListClass m_plugins;

    // Looks the plug-in up by its exact file name, letter case included. The result is null when
    // it was not loaded, so callers check it before they call FileExport.
    const TEIPluginRecClass *Plugin(const QString &fileName) const
    {
        for (int i = 0; i < m_plugins.Count(); ++i) {
            if (m_plugins.Items(i)->FileName == fileName)
                return m_plugins.Items(i);
        }
        return nullptr;
    }

    // Writes the fixture into a private temporary transfer file with its output path and delimiter,
    // and runs the plug-in's export on it.
    void RunExport(const QString &plugin, const QString &fixture, const QString &output, const QString &delimiter,
                   const QString &tail = QString())
    {
        // A QVERIFY that fails in this helper returns from the helper alone: the failure is
        // recorded, but the calling test goes on with its next statement. An exception from the
        // export, by contrast, passes through to the caller, and the failure tests rely on that.
        const TEIPluginRecClass *rec = Plugin(plugin);
        QVERIFY2(rec, qPrintable(plugin + QStringLiteral(" was not loaded")));
        QString xml = QString::fromUtf8(ReadAll(kDataDir + fixture));
        QVERIFY2(!xml.isEmpty(), qPrintable(fixture));
        // Both replacements are escaped as XML, quotes included, so a path with "&" or a delimiter
        // such as "<" leaves the fixture well-formed.
        xml.replace(QStringLiteral("@OUTPUT@"), output.toHtmlEscaped());
        xml.replace(QStringLiteral("@DELIMITER@"), delimiter.toHtmlEscaped());
        // Comes after the fixture's last byte and is not escaped, so a test can add markup behind
        // the root element.
        xml += tail;

        // The temporary file object lives until the end of this function, also when the export
        // throws, so the name stays reserved while the plug-in reads it. The text is written
        // through a second QFile on the same name.
        std::unique_ptr<QTemporaryFile> transfer = GetTempTransferName();
        QFile file(transfer->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        // Closing writes out what is still buffered; the plug-in opens the file by name and would
        // otherwise find it empty or cut.
        file.close();
        rec->FileExport(transfer->fileName());
    }

    // Runs the comma-separated plug-in on the transfer file's bytes as they stand, @OUTPUT@ replaced.
    void RunRawExport(QByteArray xml, const QString &output)
    {
        // Differs from RunExport in working on bytes all the way. A detour through QString would
        // turn bytes that are not UTF-8 into replacement characters, and the rows with wrongly
        // encoded content would no longer test anything.
        const TEIPluginRecClass *rec = Plugin(QStringLiteral("EICommaSep.plg"));
        QVERIFY(rec);
        xml.replace("@OUTPUT@", output.toHtmlEscaped().toUtf8());
        std::unique_ptr<QTemporaryFile> transfer = GetTempTransferName();
        QFile file(transfer->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml);
        file.close();
        rec->FileExport(transfer->fileName());
    }

private slots:
    void initTestCase()
    {
        LoadPlugins(m_plugins, QStringLiteral(DAYSAWAY_TRANSFER_DIR), QStringLiteral("E"));
        // The tests look up three plug-ins by name. If the count is wrong, this function fails and
        // Qt Test runs none of the tests, which spares a row of failures with the same cause.
        QCOMPARE(m_plugins.Count(), 3);
    }

    void exportsByteForByte_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("expected");
        const QString csv = QStringLiteral("EICommaSep.plg");
        const QString text = QStringLiteral("EISplitRows.plg");
        const QString fixed = QStringLiteral("EIColumnar.plg");
        // An empty delimiter makes EISplitRows pad its columns, while the word TAB, spelled out
        // and not a tab character, makes it separate them. EICommaSep must give the same file
        // either way, so its two rows share one expected file.
        QTest::newRow("comma") << csv << "details.xml" << QString() << "details-comma.csv";
        QTest::newRow("comma ignores the delimiter") << csv << "details.xml" << "TAB" << "details-comma.csv";
        QTest::newRow("delimited by tab") << text << "details.xml" << "TAB" << "details-tab.txt";
        QTest::newRow("delimited, padded") << text << "details.xml" << QString() << "details-padded.txt";
        QTest::newRow("fixed width") << fixed << "details.xml" << QString() << "details-fixed.txt";
        QTest::newRow("comma, width 70000") << csv << "wide.xml" << QString() << "wide-comma.csv";
        QTest::newRow("padded, width 70000") << text << "wide.xml" << QString() << "wide-padded.txt";
        QTest::newRow("fixed, width 70000") << fixed << "wide.xml" << QString() << "wide-fixed.txt";
        // With no records the delimited and the fixed-width export must give the same bytes, hence
        // their common expected file. The comma-separated one has its own, as that format starts
        // with a line of field names.
        QTest::newRow("comma, no records") << csv << "empty.xml" << QString() << "empty-comma.csv";
        QTest::newRow("delimited, no records") << text << "empty.xml" << "TAB" << "empty-text.txt";
        QTest::newRow("fixed, no records") << fixed << "empty.xml" << QString() << "empty-text.txt";
    }
    void exportsByteForByte()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, fixture);
        QFETCH(QString, delimiter);
        QFETCH(QString, expected);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.txt"));
        RunExport(plugin, fixture, output, delimiter);
        // Needed before the comparison: ReadAll gives an empty array for a missing file, which
        // would match an expected file that is empty.
        QVERIFY2(QFile::exists(output), "no output file");
        QCOMPARE(ReadAll(output), ReadAll(kDataDir + expected));
    }

    void otherDelimiters_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("firstLine");
        // The delimited format has no line of names, so the first line is already the first
        // record. Nothing in it is quoted: with a comma as delimiter the value "R&D, Lab" keeps
        // its own comma and the quotes around Jr are not doubled.
        QTest::newRow("semicolon") << ";" << QByteArray("Smith \"Jr\";R&D, Lab;01/02/2024;Jury;8.00\r\n");
        QTest::newRow("comma, unquoted") << "," << QByteArray("Smith \"Jr\",R&D, Lab,01/02/2024,Jury,8.00\r\n");
    }
    void otherDelimiters()
    {
        QFETCH(QString, delimiter);
        QFETCH(QByteArray, firstLine);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.txt"));
        RunExport(QStringLiteral("EISplitRows.plg"), QStringLiteral("details.xml"), output, delimiter);
        QVERIFY(ReadAll(output).startsWith(firstLine));
    }

    // Lets an independent CSV reader judge the quoting: commas, quotes and a line break inside a
    // value must come back as one cell. Where python3 is missing the test is skipped, not failed.
    void csvReadsBackInPython()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        RunExport(QStringLiteral("EICommaSep.plg"), QStringLiteral("details.xml"), output, QString());

        QProcess process;
        // newline='' hands the line ends to the csv module untouched, so a break inside a quoted
        // cell is kept and not taken for the end of a row. The file is decoded as cp1252, the code
        // page of the output. json.dump escapes what is not ASCII, so the encoding of standard
        // output does not matter.
        process.start(python, {QStringLiteral("-c"),
                               QStringLiteral("import csv, json, sys\n"
                                              "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                                              "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                               output});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();

        // The line of names and four records. A letter that cp1252 lacks has become "?" in the
        // fourth row, whereas the u with umlaut and the euro sign in the last row exist there and
        // must survive.
        const QList<QStringList> expected{
            {"LASTNAME", "DEPT, \"NM\"", "DATE", "REASON", "HOURS"},
            {"Smith \"Jr\"", "R&D, Lab", "01/02/2024", "Jury", "8.00"},
            {"Smith \"Jr\"", "R&D, Lab", "01/03/2024", "Sick, \"flu\"\nLeave", "1,234.50"},
            {"?ukasz", "", "12/31/2024", "", "0.50"},
            {QStringLiteral("M\u00fcller \u20ac"), "Sales <East>", "", "", ""},
        };
        // Comparing the sizes first keeps expected.at(r) in range in the loop below.
        QCOMPARE(rows.size(), expected.size());
        for (int r = 0; r < rows.size(); ++r) {
            QStringList row;
            for (const QJsonValue &cell : rows.at(r).toArray())
                row << cell.toString();
            QCOMPARE(row, expected.at(r));
        }
    }

    void outputPathStaysUnicode_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::newRow("comma") << "EICommaSep.plg";
        QTest::newRow("delimited") << "EISplitRows.plg";
        QTest::newRow("fixed") << "EIColumnar.plg";
    }
    // File contents are limited to the code page, the output path is not. The folder and file
    // names mix letters cp1252 has, letters it lacks, and characters that need escaping in XML; a
    // plug-in that took the path through the code page would create a file of another name.
    void outputPathStaysUnicode()
    {
        QFETCH(QString, plugin);
        TempDataFolder folder;
        const QString dir = folder.FilePath(QStringLiteral("\u0141\u00f3d\u017a \u65e5\u672c & <co>"));
        QVERIFY(QDir().mkpath(dir));
        const QString output = dir + QStringLiteral("/\u0142\u00e9ave \u20ac.out");
        RunExport(plugin, QStringLiteral("empty.xml"), output, QString());
        QVERIFY2(QFile::exists(output), qPrintable(output));
        // Exactly one file may be there: a second would be a copy under a mangled name or a
        // working file left behind.
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1);
    }

    void failuresLeaveNoOutput_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("outputBlocked");
        QTest::addColumn<QString>("messageStart");
        // Three plug-ins times three failures make nine rows. The plug-in's name begins the row's
        // name, so that rows stay distinct and a failure shows whose it is.
        const QStringList plugins{"EICommaSep.plg", "EISplitRows.plg", "EIColumnar.plg"};
        for (const QString &plugin : plugins) {
            const QByteArray tag = plugin.toLatin1();
            QTest::newRow(tag + " broken transfer") << plugin << "broken.xml" << false << "Error reading Transfer file ";
            QTest::newRow(tag + " no output named") << plugin << "nofilename.xml" << false
                                                    << "The transfer file names no output file.";
            QTest::newRow(tag + " unwritable output") << plugin << "details.xml" << true << "Cannot open Output file ";
        }
    }
    void failuresLeaveNoOutput()
    {
        QFETCH(QString, plugin);
        QFETCH(QString, fixture);
        QFETCH(bool, outputBlocked);
        QFETCH(QString, messageStart);
        TempDataFolder folder;
        // A regular file where a folder should be: no one, not even root, can create the output.
        QFile blocker(folder.FilePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // In the blocked case the path leads through the regular file "blocker" as if it were a
        // folder. In the other two cases the output could be created, so its absence afterwards is
        // due to the plug-in.
        const QString output = outputBlocked ? folder.FilePath(QStringLiteral("blocker/out.txt"))
                                             : folder.FilePath(QStringLiteral("out.txt"));
        try {
            RunExport(plugin, fixture, output, QString());
            // QFAIL records the failure and returns from the test; it throws nothing, so the
            // handler below does not see it.
            QFAIL("the failed export was reported as success");
        } catch (const EExportImportError &error) {
            QVERIFY2(error.Message().startsWith(messageStart), qPrintable(error.Message()));
            // Only the blocked case can compare more than the start, since its message goes on
            // with the output path and a line end before the reason.
            if (outputBlocked)
                QVERIFY(error.Message().startsWith(messageStart + output + QStringLiteral("\r\n")));
        }
        // QDir::Hidden makes files with a leading dot count as well, so a hidden working file
        // would not escape the check. Only the blocker made above may remain.
        const QStringList left = QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, QStringList{QStringLiteral("blocker")});
    }

    // An export that fails, wherever in the file, leaves the earlier output as it was, and a read-only
    // output file is refused rather than replaced.
    void failedExportKeepsEarlierFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("messageStart");
        QTest::newRow("broken transfer") << "broken.xml" << "" << false << "Error reading Transfer file ";
        // The added root element follows a complete transfer file, so the fault comes to light
        // only after all records have been read. The earlier output survives this only if the
        // plug-in does not replace it before it has reached the end of the input.
        QTest::newRow("text after the end tag") << "details.xml" << "<transfer/>" << false
                                                << "Error reading Transfer file ";
        // The output path is not known while the rows are made, so the expected message carries
        // @OUTPUT@ too, and the test body fills it in.
        QTest::newRow("read-only output") << "details.xml" << "" << true << "Cannot write Output file @OUTPUT@\r\n";
    }
    void failedExportKeepsEarlierFile()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, tail);
        QFETCH(bool, readOnly);
        QFETCH(QString, messageStart);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        QVERIFY(WriteEarlierExport(output));
        // Read rights alone, for owner, group and others. The folder stays writable, so replacing
        // the file by a new one would be possible there; the test wants it refused all the same.
        const QFileDevice::Permissions readOnlyMode = QFileDevice::ReadOwner | QFileDevice::ReadUser
                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (readOnly)
            QVERIFY(QFile::setPermissions(output, readOnlyMode));
        try {
            RunExport(QStringLiteral("EICommaSep.plg"), fixture, output, QString(), tail);
            QFAIL("the failed export was reported as success");
        } catch (const EExportImportError &error) {
            messageStart.replace(QStringLiteral("@OUTPUT@"), output);
            QVERIFY2(error.Message().startsWith(messageStart), qPrintable(error.Message()));
        }
        QCOMPARE(ReadAll(output), QByteArray("earlier export\r\n"));
        // The write bits must still be off afterwards. A file swapped in under the same name could
        // have brought usual rights with it.
        if (readOnly)
            QVERIFY(!(QFile::permissions(output) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }

    // A disk that fills up under the output: the export fails with the system's reason, never "Unknown
    // error" and never as a success that leaves an empty or cut file, and the earlier output stays.
    void fullDiskNamesTheReasonAndKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("room");
        // Room is in bytes. One byte does not even hold the line of names. In the second row 40000
        // records make about 549000 bytes of output against 65536 allowed, so writing fails after
        // a good part has gone through.
        QTest::newRow("a small export, no room") << 2 << 1;
        QTest::newRow("a large export, room for part of it") << 40000 << 64 * 1024;
    }
    void fullDiskNamesTheReasonAndKeepsEarlierFile()
    {
        QFETCH(int, records);
        QFETCH(int, room);
        const TEIPluginRecClass *rec = Plugin(QStringLiteral("EICommaSep.plg"));
        QVERIFY(rec);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        QVERIFY(WriteEarlierExport(output));
        QByteArray more;
        // The template already has two records, so counting starts at 2 and the row with two
        // records adds nothing. The new ones go in before the closing data_records tag, behind the
        // template's own.
        for (int i = 2; i < records; ++i)
            more += "    <data_record>\r\n      <field id=\"1\">Record " + QByteArray::number(i) + "</field>\r\n    </data_record>\r\n";
        QByteArray xml = SmallTransfer("Ames").replace("  </data_records>", more + "  </data_records>");
        xml.replace("@OUTPUT@", output.toHtmlEscaped().toUtf8());
        std::unique_ptr<QTemporaryFile> transfer = GetTempTransferName();
        QFile file(transfer->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(xml), xml.size());
        // The transfer file has to be complete before the limit below is set, or the limit would
        // apply to writing it as well.
        file.close();

        // The handler only stores the message, and the checks follow once the limit's block has
        // ended. If the export reports no failure, the message stays empty and the first check
        // fails.
        QString message;
        {
            const FileSizeLimit limit(room);
            try {
                rec->FileExport(transfer->fileName());
            } catch (const EExportImportError &error) {
                message = error.Message();
            }
        }
        // The shortage is brought about by a limit on file size, so the system's reason is that of
        // EFBIG, not that of a full disk. strerror gives text in the local encoding, hence
        // fromLocal8Bit.
        QVERIFY2(message.startsWith(QStringLiteral("Cannot write Output file ") + output + QStringLiteral("\r\n")
                                    + QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(message));
        QCOMPARE(ReadAll(output), QByteArray("earlier export\r\n"));
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }

    // The forms of well-formed XML that a transfer file may take read as the program's own form does,
    // also where a value or a tag is longer than the reader takes from the file at a time.
    void wellFormedFormsReadAlike_data()
    {
        QTest::addColumn<QByteArray>("transfer");
        QTest::addColumn<QByteArray>("firstValue");
        const QByteArray plain = SmallTransfer("Ames &amp; Co");
        QTest::newRow("as the program writes it") << plain << QByteArray("Ames & Co");
        // The declaration's length is taken from the text with CR LF, where the first line feed's
        // index less one leaves out the CR. Removing it leaves the line end behind, so this input
        // starts with an empty line.
        QTest::newRow("line feeds, no declaration")
            << QByteArray(plain).replace("\r\n", "\n").replace(plain.left(plain.indexOf('\n') - 1), "")
            << QByteArray("Ames & Co");
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + plain << QByteArray("Ames & Co");
        // Comments and instructions vanish without a trace: "Ames ", "&" and " Co", each on its
        // own side of one, must join to "Ames & Co".
        QTest::newRow("comments and instructions")
            << SmallTransfer("Ames <!-- - -->&amp;<?note x?> Co").replace("<transfer ", "<!-- c --><?pi?>\r\n<transfer ")
            << QByteArray("Ames & Co");
        QTest::newRow("comment and instruction after the root, each on a line")
            << plain + "<!-- end -->\r\n<?note x?>\r\n" << QByteArray("Ames & Co");
        // chopped(2) takes off the last CR LF, so the comment follows the root's end tag directly.
        QTest::newRow("comment and instruction right after the root")
            << plain.chopped(2) + "<!-- end --><?note x?>" << QByteArray("Ames & Co");
        QTest::newRow("CDATA section") << SmallTransfer("Ames <![CDATA[& <Co>]]>") << QByteArray("Ames & <Co>");
        // The references give "A", "&", "C", a line feed and a carriage return. In the output the
        // line feed stays and the carriage return is gone, and the line break is why the value
        // stands in quotes.
        QTest::newRow("character references") << SmallTransfer("&#65;mes &#x26; &#x43;o&#10;&#13;x")
                                              << QByteArray("\"Ames & Co\nx\"");
        // The id reads as " 1 " once its reference is resolved and must still match field 1. In
        // the output the value's own double quote is doubled, and with the closing one that makes
        // three in a row.
        QTest::newRow("quotes, blanks and references in tags")
            << SmallTransfer("Ames &apos;&quot;")
                   .replace("<field id=\"1\">Ames", "<field  id = ' &#49; ' >Ames")
                   .replace("</field>\r\n    </data_record>\r\n    <data_record>", "</field >\r\n    </data_record>\r\n    <data_record>")
            << QByteArray("\"Ames '\"\"\"");
        // The first record's field carries a prefix bound to another namespace than the root's
        // default, yet it must be read as a plain field element.
        QTest::newRow("namespaces") << QByteArray(plain)
                                           .replace("<transfer ", "<transfer xmlns=\"urn:a\" xmlns:t=\"urn:t\" ")
                                           .replace("<field id=\"1\">Ames", "<t:field id=\"1\">Ames")
                                           .replace("Co</field>", "Co</t:field>")
                                    << QByteArray("Ames & Co");
        // The first character takes four bytes in the input and becomes a single "?". The euro
        // sign and the accented e exist in cp1252 and become the bytes 80 and E9.
        QTest::newRow("characters beyond the code page") << SmallTransfer("\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9")
                                                         << QByteArray("? \x80 \xE9");
        // Megabytes of two-byte characters and of references: the reader's buffer ends within one of them,
        // at one of the two offsets if not at the other.
        const QByteArray wide = QByteArray("\xC3\xA9").repeated(1800000);
        QTest::newRow("a value longer than the buffer") << SmallTransfer(wide) << QByteArray("\xE9").repeated(1800000);
        QTest::newRow("... a byte further on") << SmallTransfer("!" + wide) << "!" + QByteArray("\xE9").repeated(1800000);
        QTest::newRow("references across the buffer's end") << SmallTransfer(QByteArray("&amp;").repeated(900000))
                                                            << QByteArray(900000, '&');
        // Three MiB of blanks come before the 1 in the id. The attribute must be put together over
        // several reads and then match field 1 just as id="1" does.
        QTest::newRow("an attribute longer than the buffer")
            << SmallTransfer("Ames", QByteArray(3 << 20, ' ') + "1") << QByteArray("Ames");
    }
    void wellFormedFormsReadAlike()
    {
        QFETCH(QByteArray, transfer);
        QFETCH(QByteArray, firstValue);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        try {
            RunRawExport(transfer, output);
        } catch (const EExportImportError &error) {
            QFAIL(qPrintable(error.Message()));
        }
        // The whole file is compared, so the second record, Baker, also shows that reading went on
        // correctly behind the unusual form.
        QCOMPARE(ReadAll(output), "NAME\r\n" + firstValue + "\r\nBaker\r\n");
    }

    // A transfer file that is not well-formed is refused with the reason and the line it was found on,
    // and the earlier output file stays as it was, with nothing left beside it.
    void malformedTransferIsRefused_data()
    {
        QTest::addColumn<QByteArray>("transfer");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("line");
        const QByteArray plain = SmallTransfer("Ames &amp; Co");
        QTest::newRow("cut in a value") << plain.left(plain.indexOf("Ames") + 4) << "Premature end of document." << 14;
        QTest::newRow("cut in a tag") << plain.left(plain.indexOf("id=\"1\">Ames") + 5) << "Premature end of document." << 14;
        QTest::newRow("cut after a record") << plain.left(plain.indexOf("  </data_records>")) << "Premature end of document." << 19;
        QTest::newRow("empty file") << QByteArray() << "Premature end of document." << 1;
        QTest::newRow("unknown entity") << SmallTransfer("Ames &nbsp; Co") << "Entity 'nbsp' not declared." << 14;
        QTest::newRow("entity without its semicolon") << SmallTransfer("Ames &amp Co") << "Expected ';', but got ' '." << 14;
        QTest::newRow("bare ampersand") << SmallTransfer("Ames & Co") << "Expected '#' or '[a-zA-Z]', but got ' '." << 14;
        QTest::newRow("\"<\" in a value") << SmallTransfer("Ames < Co") << "Unexpected ' '." << 14;
        QTest::newRow("\"<\" in an attribute") << SmallTransfer("Ames", "<1") << "Unexpected '<'." << 14;
        // The missing end tag is noticed only when the record's own end tag comes, one line later,
        // hence 15. In the next row the wrong tag stands on the value's own line.
        QTest::newRow("element not closed") << QByteArray(plain).replace("Co</field>", "Co") << "Opening and ending tag mismatch."
                                            << 15;
        QTest::newRow("another element's end tag") << QByteArray(plain).replace("Co</field>", "Co</fields>")
                                                   << "Opening and ending tag mismatch." << 14;
        QTest::newRow("attribute without quotes") << SmallTransfer("Ames").replace("<field id=\"1\">Ames", "<field id=1>Ames")
                                                  << "Expected ''' or '\"', but got '1'." << 14;
        // The inserted text closes the quotes and opens a second attribute, which gives id="1"
        // id="1".
        QTest::newRow("attribute twice") << SmallTransfer("Ames", "1\" id=\"1") << "Attribute 'id' redefined." << 14;
        const QByteArray huge = SmallTransfer("Ames", QByteArray(3 << 20, 'x'));
        // Keeps two MiB of the three MiB value, so the input stops before the closing quote and
        // the scanner has to give up at the end of the file.
        QTest::newRow("a huge attribute never closed") << huge.left(huge.indexOf("xxx") + (2 << 20)) << "Premature end of document."
                                                       << 14;
        QTest::newRow("\"]]>\" in a value") << SmallTransfer("Ames ]]> Co") << "Sequence ']]>' not allowed in content." << 14;
        QTest::newRow("bytes that are not UTF-8") << SmallTransfer("Ames \xE9 Co") << "Encountered incorrectly encoded content." << 14;
        // These three bytes would decode to D800, half of a surrogate pair, which UTF-8 may not
        // encode. The row after it writes "&" (26 hex) in two bytes where one is due, which is
        // also forbidden.
        QTest::newRow("UTF-8 of a surrogate") << SmallTransfer("Ames \xED\xA0\x80 Co") << "Encountered incorrectly encoded content."
                                              << 14;
        QTest::newRow("overlong UTF-8") << SmallTransfer("Ames \xC0\xA6 Co") << "Encountered incorrectly encoded content." << 14;
        QTest::newRow("control character") << SmallTransfer("Ames \x01 Co") << "Invalid XML character." << 14;
        QTest::newRow("reference to a control character") << SmallTransfer("Ames &#1; Co") << "Invalid character reference." << 14;
        // The highest Unicode character is 10FFFF hex, so this reference is the first one beyond
        // it.
        QTest::newRow("reference past Unicode") << SmallTransfer("Ames &#x110000; Co") << "Invalid character reference." << 14;
        QTest::newRow("document type with an entity")
            << QByteArray(plain).replace("<transfer ", "<!DOCTYPE transfer [<!ENTITY e \"Ames\">]>\r\n<transfer ")
            << "A document type declaration is not allowed here." << 2;
        QTest::newRow("second declaration") << QByteArray(plain).replace("<transfer ", "<?xml version=\"1.0\"?><transfer ")
                                            << "XML declaration not at start of document." << 2;
        QTest::newRow("other encoding") << QByteArray(plain).replace("UTF-8", "ISO-8859-1") << "Encoding ISO-8859-1 is unsupported"
                                        << 1;
        QTest::newRow("text after the end tag") << plain + "Ames" << "Extra content at end of document." << 21;
        QTest::newRow("element after the end tag") << plain + "<transfer/>" << "Extra content at end of document." << 21;
        QTest::newRow("CDATA after the end tag") << plain + "<![CDATA[x]]>" << "Extra content at end of document." << 21;
        QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "Premature end of document." << 1;
        QTest::newRow("instruction target not UTF-8") << SmallTransfer("Ames <?not\xE9 x?> Co")
                                                     << "Encountered incorrectly encoded content." << 14;
        QTest::newRow("instruction without a blank after its target")
            << SmallTransfer("Ames <?note\"x\"?> Co") << "Expected blank or '?>', but got '\"'." << 14;
        QTest::newRow("comment after the root not closed") << plain + "<!-- end" << "Premature end of document." << 21;
        QTest::newRow("undeclared prefix")
            << QByteArray(plain).replace("<filename>", "<t:filename>").replace("</filename>", "</t:filename>")
            << "Namespace prefix 't' not declared" << 3;
    }
    void malformedTransferIsRefused()
    {
        QFETCH(QByteArray, transfer);
        QFETCH(QString, reason);
        QFETCH(int, line);
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        QVERIFY(WriteEarlierExport(output));
        try {
            RunRawExport(transfer, output);
            QFAIL("the malformed transfer file was read as good");
        } catch (const EExportImportError &error) {
            // Static, so that the pattern is compiled once for all rows. It captures the path, the
            // reason, the line and the column; reason and line are compared, while the column only
            // has to be present as a number.
            static const QRegularExpression shape(
                QStringLiteral("^Error reading Transfer file (.+)\r\n(.+) \\(line (\\d+), column (\\d+)\\)$"));
            const QRegularExpressionMatch match = shape.match(error.Message());
            QVERIFY2(match.hasMatch(), qPrintable(error.Message()));
            QCOMPARE(match.captured(2), reason);
            QCOMPARE(match.captured(3).toInt(), line);
        }
        QCOMPARE(ReadAll(output), QByteArray("earlier export\r\n"));
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }

    // A file reads the same whether the device gives it whole or in pieces of a few bytes, each piece
    // taken into a buffer of a few bytes: every token is cut somewhere, a byte-order mark and a
    // character of several bytes included. The fuzz target of scripts/fuzz-transfer checks the same on
    // made-up files; the files it found wrong are kept here (fuzz-*.xml).
    void readsAlikeInPieces_data()
    {
        QTest::addColumn<QByteArray>("transfer");
        // Has something to cut in many ways: a named reference, a character of two bytes, one of
        // four bytes both as reference and as bytes, and "]]", after which the reader must see one
        // more character to know that it is not the forbidden "]]>".
        const QByteArray plain = SmallTransfer("Ames &amp; \xC3\xA9 &#x1F600;\xF0\x9F\x98\x80 ]] Co");
        QTest::newRow("as the program writes it") << plain;
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + plain;
        QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF");
        // Two of the mark's three bytes are no mark yet. The input ends while the reader may still
        // be waiting for the third, and the outcome must not depend on how the two bytes arrived.
        QTest::newRow("part of a byte-order mark") << QByteArray("\xEF\xBB");
        QTest::newRow("comment and instruction after the root") << plain + "<!-- end -->\r\n<?note x?>\r\n";
        QTest::newRow("namespaces")
            << QByteArray(plain)
                   .replace("<transfer ", "<transfer xmlns=\"urn:a\" xmlns:t=\"urn:t\" ")
                   .replace("<field id=\"1\">Ames", "<t:field xmlns=\"\" xmlns:t=\"urn:u\" t:id=\"1\" xml:lang=\"en\">Ames")
                   .replace("Co</field>", "Co</t:field>");
        QTest::newRow("cut in a value") << plain.left(plain.indexOf("Ames") + 4);
        QTest::newRow("bytes that are not UTF-8") << SmallTransfer("Ames \xE9 Co");
        // The fixtures go in as they stand, placeholders unreplaced, since only the readings are
        // compared with each other. An XML file added to the folder becomes a row by itself.
        const QStringList files = QDir(kDataDir).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << ReadAll(kDataDir + file);
    }
    void readsAlikeInPieces()
    {
        QFETCH(QByteArray, transfer);
        QBuffer whole;
        whole.setData(transfer);
        QVERIFY(whole.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const QString expected = ScanTrace(&whole);
        // Each list gives the sizes of the pieces the device hands out. Four lists with three
        // chunk sizes make twelve readings for a row, all compared with the one reading of the
        // whole buffer. A malformed input has to agree as well, not only a good one.
        const std::vector<std::vector<qint64>> cuts{{1}, {2}, {3, 1, 4, 1, 5}, {7, 64, 2}};
        for (const std::vector<qint64> &pieces : cuts) {
            for (qsizetype chunk : {1, 2, 5}) {
                // Reading uses the device up, so every combination needs a fresh one.
                TPieceDevice device(transfer, pieces);
                QCOMPARE(ScanTrace(&device, chunk), expected);
            }
        }
    }

    // What a tag or a nesting holds costs in step with its length: two hundred thousand attributes on one
    // element, and as many nested elements each declaring a prefix, are read in a moment (each name
    // compared with every earlier one, they take many minutes). The names share a long stem, as a file
    // made to be slow would have them.
    void hostileShapesReadInOnePass_data()
    {
        QTest::addColumn<QByteArray>("transfer");
        QTest::addColumn<qint64>("tokens");
        const int many = 200000;
        // Sixty equal characters at the front force a comparison of two names to run to their ends
        // before it finds a difference.
        const QByteArray stem(60, 'a');
        QByteArray attributes = "<transfer";
        // An attribute takes 71 bytes: a blank, 60 of stem, 7 digits and three for the empty
        // value. Counting from 1000000 keeps the digits at seven throughout, so the names are all
        // of one length.
        attributes.reserve(72 * many);
        for (int i = 0; i < many; ++i)
            attributes += ' ' + stem + QByteArray::number(1000000 + i) + "=''";
        QTest::newRow("many attributes") << attributes + "/>" << qint64(2);
        // The prefix ending in 0 is declared on the root alone and used by every nested element,
        // so finding it must not mean a walk through all levels. The one ending in 1 is declared
        // anew at each level.
        QByteArray nested = "<" + stem + "0:transfer xmlns:" + stem + "0='urn:t'>";
        nested.reserve(200 * many);
        for (int i = 0; i < many; ++i)
            nested += "<" + stem + "0:e xmlns:" + stem + "1='urn:p'>";
        for (int i = 0; i < many; ++i)
            nested += "</" + stem + "0:e>";
        nested += "</" + stem + "0:transfer>";
        // A start and an end token for each nested element, and two for the root: 400002 in all.
        QTest::newRow("many nested declarations") << nested << qint64(2) * many + 2;
    }
    void hostileShapesReadInOnePass()
    {
        QFETCH(QByteArray, transfer);
        QFETCH(qint64, tokens);
        QCOMPARE(CountTokens(transfer), tokens);
    }

    // A value far longer than the reader's buffer is not copied over and over on its way to the output:
    // the export holds it about once, as text, where it took ten times its size.
    void longValueHeldOnce()
    {
        // 24 MiB, or 25165824 bytes. Held once as UTF-16 text that is about 48 MiB; the bound
        // checked at the end is four times the size, 96 MiB, and so leaves no room for many
        // copies.
        const qsizetype size = 24 << 20;
        QByteArray value(size, 'x');
        qsizetype wide = 0;
        // Steps of 3595117 bytes from 0 give eight positions, the last at 25165819, where the two
        // bytes still fit. Each overwrites two x, so the length in the file stays the same while
        // the output becomes one byte shorter per position.
        for (qsizetype at = 0; at + 2 <= size; at += size / 7, ++wide)
            value.replace(at, 2, "\xC3\xA9"); // a few characters of two bytes, one in the output
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        // A process of its own makes the peak meaningful: here the earlier tests and the building
        // of the input would already have raised it.
        const qint64 grewKiB = ExportInProcess(QStringLiteral("EICommaSep.plg"), SmallTransfer(value),
                                               folder.FilePath(QStringLiteral("long.xml")), output);
        QVERIFY(grewKiB >= 0);
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // sizeof counts a literal's closing zero, hence the - 1. With the numbers: 6 for the
        // names, 25165824 - 8 for the value, 2 for its line end and 7 for Baker give 25165831
        // bytes.
        QCOMPARE(written.size(), qint64(sizeof "NAME\r\n" - 1) + size - wide + 2 + qint64(sizeof "Baker\r\n" - 1));
        QCOMPARE(written.read(8), QByteArray("NAME\r\n\xE9x"));
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer keeps freed memory in quarantine: the peak says nothing about the export.
        QVERIFY2(grewKiB < 4 * size / 1024, qPrintable(QStringLiteral("the export grew by %1 KiB").arg(grewKiB)));
#endif
    }

    // Records of many wide fields are written as they are made: the padded and fixed-width exports hold
    // a little of a line, not the line (nor its columns and their copies), and every line comes whole.
    void wideRecordsWrittenAsMade_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::newRow("delimited, padded") << "EISplitRows.plg";
        QTest::newRow("fixed width") << "EIColumnar.plg";
    }
    void wideRecordsWrittenAsMade()
    {
        QFETCH(QString, plugin);
        const int fields = 400;
        const int width = 65535;
        const int records = 2;
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.txt"));
        const qint64 grewKiB = ExportInProcess(plugin, WideTransfer(fields, width, records),
                                               folder.FilePath(QStringLiteral("wide.xml")), output);
        QVERIFY(grewKiB >= 0);
        // No separators and no line of names in these two formats, so a line is its columns and
        // the line end: 400 * 65535 + 2 = 26214002 bytes, and the file is two of them. The cast
        // makes the product 64 bits wide.
        const qint64 lineSize = qint64(fields) * width + 2;
        QFile written(output);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.size(), records * lineSize);
        // The last line's first two columns and its end, as the plug-in pads them.
        QVERIFY(written.seek(lineSize));
        // The file now stands at the start of the second line, so the values are v1, not v0. A
        // column is 65535 wide, the two characters of the value and 65533 blanks.
        const QByteArray start = written.read(2 * width);
        // The second field has type F. EISplitRows puts the blanks before such a value and
        // EIColumnar puts them after it, as it does for type S; the first column is padded alike
        // in both.
        const bool numbersAtFront = plugin == u"EISplitRows.plg";
        QCOMPARE(start, "v1" + QByteArray(width - 2, ' ')
                            + (numbersAtFront ? QByteArray(width - 2, ' ') + "v1" : "v1" + QByteArray(width - 2, ' ')));
        QVERIFY(written.seek(2 * lineSize - 2));
        QCOMPARE(written.read(2), QByteArray("\r\n"));
        QFile::remove(output);
#ifndef __SANITIZE_ADDRESS__
        // Half a line is the limit, 12799 KiB here. An export that gathered a whole line before
        // writing it would need about twice that.
        QVERIFY2(grewKiB < lineSize / 2 / 1024, qPrintable(QStringLiteral("the export grew by %1 KiB").arg(grewKiB)));
#endif
    }

    void missingTransferFile()
    {
        // Calls FileExport directly, because RunExport would create the very file that has to be
        // missing.
        const TEIPluginRecClass *rec = Plugin(QStringLiteral("EIColumnar.plg"));
        QVERIFY(rec);
        TempDataFolder folder;
        const QString path = folder.FilePath(QStringLiteral("gone.xml"));
        try {
            rec->FileExport(path);
            QFAIL("a missing transfer file was reported as success");
        } catch (const EExportImportError &error) {
            QVERIFY2(error.Message().startsWith(QStringLiteral("Cannot open Transfer file ") + path), qPrintable(error.Message()));
        }
    }

    // Runs the same loaded plug-in twice, each time to a new output file, and compares both with
    // the same expected bytes. Anything the first run left behind in the plug-in, such as fields
    // or records, would show in the second.
    void secondExportReusesLoadedPlugin()
    {
        TempDataFolder folder;
        for (int run = 0; run < 2; ++run) {
            const QString output = folder.FilePath(QStringLiteral("out%1.csv").arg(run));
            RunExport(QStringLiteral("EICommaSep.plg"), QStringLiteral("details.xml"), output, QString());
            QCOMPARE(ReadAll(output), ReadAll(kDataDir + QStringLiteral("details-comma.csv")));
        }
    }
};

// The tests need an application object but no windows, so this main function runs without a
// display. The moc file is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestTransferExport)
#include "tst_TransferExport.moc"
