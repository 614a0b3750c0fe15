#include <QtTest>

#include "exchange/EIPlugin.h"
#include "support/TempDataFolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

const QString kDataDir = QStringLiteral(TEST_DATA_DIR "/transfer/");

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Hand-written transfer files go through the built plug-ins, loaded by the host the way the export
// wizard loads them, and the output is compared byte for byte.
class TestTransferExport : public QObject {
    Q_OBJECT

    TEIPluginListClass m_plugins;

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
        const TEIPluginRecClass *rec = Plugin(plugin);
        QVERIFY2(rec, qPrintable(plugin + QStringLiteral(" was not loaded")));
        QString xml = QString::fromUtf8(ReadAll(kDataDir + fixture));
        QVERIFY2(!xml.isEmpty(), qPrintable(fixture));
        xml.replace(QStringLiteral("@OUTPUT@"), output.toHtmlEscaped());
        xml.replace(QStringLiteral("@DELIMITER@"), delimiter.toHtmlEscaped());
        xml += tail;

        std::unique_ptr<QTemporaryFile> transfer = GetTempTransferName();
        QFile file(transfer->fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        file.close();
        rec->FileExport(transfer->fileName());
    }

private slots:
    void initTestCase()
    {
        LoadPlugins(m_plugins, QStringLiteral(DAYSAWAY_TRANSFER_DIR), QStringLiteral("E"));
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
        QTest::newRow("comma") << csv << "details.xml" << QString() << "details-comma.csv";
        QTest::newRow("comma ignores the delimiter") << csv << "details.xml" << "TAB" << "details-comma.csv";
        QTest::newRow("delimited by tab") << text << "details.xml" << "TAB" << "details-tab.txt";
        QTest::newRow("delimited, padded") << text << "details.xml" << QString() << "details-padded.txt";
        QTest::newRow("fixed width") << fixed << "details.xml" << QString() << "details-fixed.txt";
        QTest::newRow("comma, width 70000") << csv << "wide.xml" << QString() << "wide-comma.csv";
        QTest::newRow("padded, width 70000") << text << "wide.xml" << QString() << "wide-padded.txt";
        QTest::newRow("fixed, width 70000") << fixed << "wide.xml" << QString() << "wide-fixed.txt";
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
        QVERIFY2(QFile::exists(output), "no output file");
        QCOMPARE(ReadAll(output), ReadAll(kDataDir + expected));
    }

    void otherDelimiters_data()
    {
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QByteArray>("firstLine");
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

    void csvReadsBackInPython()
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        TempDataFolder folder;
        const QString output = folder.FilePath(QStringLiteral("out.csv"));
        RunExport(QStringLiteral("EICommaSep.plg"), QStringLiteral("details.xml"), output, QString());

        QProcess process;
        process.start(python, {QStringLiteral("-c"),
                               QStringLiteral("import csv, json, sys\n"
                                              "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                                              "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                               output});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        const QJsonArray rows = QJsonDocument::fromJson(process.readAllStandardOutput()).array();

        const QList<QStringList> expected{
            {"LASTNAME", "DEPT, \"NM\"", "DATE", "REASON", "HOURS"},
            {"Smith \"Jr\"", "R&D, Lab", "01/02/2024", "Jury", "8.00"},
            {"Smith \"Jr\"", "R&D, Lab", "01/03/2024", "Sick, \"flu\"\nLeave", "1,234.50"},
            {"?ukasz", "", "12/31/2024", "", "0.50"},
            {QStringLiteral("M\u00fcller \u20ac"), "Sales <East>", "", "", ""},
        };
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
    void outputPathStaysUnicode()
    {
        QFETCH(QString, plugin);
        TempDataFolder folder;
        const QString dir = folder.FilePath(QStringLiteral("\u0141\u00f3d\u017a \u65e5\u672c & <co>"));
        QVERIFY(QDir().mkpath(dir));
        const QString output = dir + QStringLiteral("/\u0142\u00e9ave \u20ac.out");
        RunExport(plugin, QStringLiteral("empty.xml"), output, QString());
        QVERIFY2(QFile::exists(output), qPrintable(output));
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1);
    }

    void failuresLeaveNoOutput_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("outputBlocked");
        QTest::addColumn<QString>("messageStart");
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
        const QString output = outputBlocked ? folder.FilePath(QStringLiteral("blocker/out.txt"))
                                             : folder.FilePath(QStringLiteral("out.txt"));
        try {
            RunExport(plugin, fixture, output, QString());
            QFAIL("the failed export was reported as success");
        } catch (const EExportImportError &error) {
            QVERIFY2(error.Message().startsWith(messageStart), qPrintable(error.Message()));
            if (outputBlocked)
                QVERIFY(error.Message().startsWith(messageStart + output + QStringLiteral("\r\n")));
        }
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
        QTest::newRow("text after the end tag") << "details.xml" << "<transfer/>" << false
                                                << "Error reading Transfer file ";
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
        QFile earlier(output);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\r\n");
        earlier.close();
        const QFileDevice::Permissions readOnlyMode = QFileDevice::ReadOwner | QFileDevice::ReadUser
                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (readOnly)
            QVERIFY(earlier.setPermissions(readOnlyMode));
        try {
            RunExport(QStringLiteral("EICommaSep.plg"), fixture, output, QString(), tail);
            QFAIL("the failed export was reported as success");
        } catch (const EExportImportError &error) {
            messageStart.replace(QStringLiteral("@OUTPUT@"), output);
            QVERIFY2(error.Message().startsWith(messageStart), qPrintable(error.Message()));
        }
        QCOMPARE(ReadAll(output), QByteArray("earlier export\r\n"));
        if (readOnly)
            QVERIFY(!(QFile::permissions(output) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        QCOMPARE(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.csv")});
    }

    void missingTransferFile()
    {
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

QTEST_GUILESS_MAIN(TestTransferExport)
#include "tst_TransferExport.moc"
