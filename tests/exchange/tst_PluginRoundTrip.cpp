// Exports of a small real database through the builders, the transfer file and every shipped plug-in,
// read back and compared with the values the database holds.
#include <QtTest>

#include "core/FormatFloat.h"
#include "core/accrual/MemDaysaway.h"
#include "core/records/TEmp.h"
#include "exchange/EIPlugin.h"
#include "exchange/ExportData.h"
#include "plugins/common/AnsiText.h"
#include "plugins/common/TransferWriter.h"
#include "support/FileSizeLimit.h"
#include "support/MessageRecorder.h"
#include "support/TempDataFolder.h"

#include "ExportFixture.h"

#include <QBuffer>
#include <cerrno>
#include <cstring>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

namespace {

using Rows = QList<QStringList>;

// The one day used both as AsOfDate in Settings and inside Balance, so exported and expected
// balances refer to the same date. The hours taken that Expected lists for the benefits run up to
// it, the latest entry being 05/27/2024; an earlier date than that would put them out of step.
const TDate AsOf = EncodeDate(2024, 6, 30);

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty one. The tests compare with
    // non-empty bytes, so a missing file still fails the comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // QVERIFY returns from this helper alone: the test is marked as failed, but the caller goes on
    // with its next statement. The macro also needs a function returning void.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The common starting point of the tests: every field checked, the whole of 2024 as range and AsOf
// as the balance date. The result is a copy the caller may alter; SelectedRange and AllReasons
// keep their defaults unless a test sets them.
TExportSettings Settings(int type, const QString &output, const QString &delimiter = QString())
{
    TExportSettings settings;
    settings.ExportType = type;
    settings.Elements = LoadDataElements(type, QStringLiteral(DAYSAWAY_TRANSFER_DIR));
    // The loop takes references, so the flags land in the settings' own list. With every element
    // checked, column i of an expected row belongs to Elements[i], which the header and the column
    // widths rely on.
    for (TExportFieldClass &element : settings.Elements)
        element.Checked = true;
    settings.StartDate = EncodeDate(2024, 1, 1);
    settings.EndDate = EncodeDate(2024, 12, 31);
    settings.AsOfDate = AsOf;
    settings.FileName = output;
    settings.Delimiter = delimiter;
    return settings;
}

// Builds the transfer document in memory, so a test can look at the XML without running a plug-in.
// Finish is called before the bytes are taken from the buffer.
QByteArray Document(const TExportSettings &settings)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TTransferWriter writer(&buffer);
    WriteTransferDocument(settings, writer);
    writer.Finish();
    return buffer.data();
}

// The text of the first field of every data record, in document order.
QStringList FirstFields(const QByteArray &document)
{
    // A data_record arms the flag and the first field after it is collected and disarms it, so
    // later fields, also those in nested detail_record elements, are passed over. A department
    // record with the employee Nowak inside yields just the department's name. A parse error ends
    // the loop too and leaves a shorter list.
    QStringList found;
    QXmlStreamReader reader(document);
    bool atRecord = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"data_record") {
            atRecord = true;
        } else if (reader.isStartElement() && reader.name() == u"field" && atRecord) {
            found << reader.readElementText();
            atRecord = false;
        }
    }
    return found;
}

// The balance of a reason the way the balances panel and the reports compute it.
QString Balance(int empID, int reasonID, float *value)
{
    TEmployeeRecClass employee;
    employee.EmpID = empID;
    employee.Load();
    // The period comes from the loaded record, so EmpID must be set and Load called before this
    // line. The entries are loaded for the whole employment, not just for the exported range.
    LoadMemDaysaway(empID, employee.StartDate(), employee.EndDate());
    try {
        *value = employee.CalcAccrual(reasonID, true, AsOf);
        return FormatFloat(QStringLiteral("#0.00"), *value);
    } catch (const ERecError &) {
        // No balance is reported as an empty text, and *value then keeps what the caller put
        // there. Callers start it at 0 and must look at the text to tell a missing balance from a
        // balance of zero.
        return QString();
    }
}

} // namespace

// The tests share one seeded database and one list of loaded plug-ins, both set up in
// initTestCase, while init renews the global settings. Most of them build settings with Settings,
// then either run RunExportFile and compare the output file, or take the XML from Document and
// look at it directly. The expected rows are written out by hand in Expected, except for balances,
// which it computes through the accrual code.
class TestPluginRoundTrip : public QObject {
    Q_OBJECT

    TempDataFolder m_tempFolder; // the process's temporary folder: every transfer file goes there
    // Seeded once and then read by all tests, so a test that changes a table has to restore it
    // before it ends, as fetchErrorLeavesNoOutput does.
    RecordTestDatabase m_db;
    TEIPluginListClass m_plugins;

    // Looks for an exact file name among the loaded plug-ins and gives null when none has it. The
    // pointer refers to an entry of m_plugins, which is filled once in initTestCase.
    const TEIPluginRecClass *Plugin(const QString &fileName) const
    {
        for (int i = 0; i < m_plugins.Count(); ++i)
            if (m_plugins.Items(i)->FileName == fileName)
                return m_plugins.Items(i);
        return nullptr;
    }

    QStringList LeftoverTransferFiles() const
    {
        // Hidden files are listed as well, so a leftover whose name starts with a dot is noticed.
        // Subfolders and the files in them do not count.
        return QDir(m_tempFolder.Path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The values of the fixture as each export type should write them, one row per output line.
    Rows Expected(const QString &kind)
    {
        const QString ames = QStringLiteral("Ames, Jr."), al = QStringLiteral("Al \"Ace\"");
        const QString sales = QStringLiteral("Sales, \"East\""), lodz = QStringLiteral("\u0141\u00f3d\u017a Ops");
        const QString lukasz = QStringLiteral("\u0141ukasz"), sick = QStringLiteral("Sick, \"flu\"");
        const QString gone = QStringLiteral("<Reason Not Found>");
        const QStringList amesKey{ames, al, "E1", "R&D", "RD"}, bakerKey{"Baker", "Bo", "E2", sales, "SE"};
        const QStringList coleKey{"Cole", "Cy", "E4", "", ""}, nowakKey{"Nowak", lukasz, "E3", lodz, "LO"};
        // One line for each employee and reason, with the hours in the range added up. Ames's
        // vanished reason shows 3.50, the sum of the 2.00 and 1.50 in the detail rows, and comes
        // after the named reasons. His Vacation stays at 8.00 because the entry of 12/20/2023 lies
        // before the range.
        if (kind == u"summary") {
            return {amesKey + QStringList{"R&D Day", "8.00"}, amesKey + QStringList{sick, "4.50"},
                    amesKey + QStringList{"Vacation", "8.00"}, amesKey + QStringList{gone, "3.50"},
                    bakerKey + QStringList{"Vacation", "1,234.50"}, coleKey + QStringList{"R&D Day", "8.00"},
                    nowakKey + QStringList{"R&D Day", "8.00"}, nowakKey + QStringList{"Vacation", "8.00"}};
        }
        // One line for each entry, by date within each employee, where the summary goes by reason.
        if (kind == u"detail") {
            return {amesKey + QStringList{"01/10/2024", "Vacation", "8.00"},
                    amesKey + QStringList{"02/05/2024", sick, "4.50"},
                    amesKey + QStringList{"03/01/2024", gone, "2.00"},
                    amesKey + QStringList{"03/04/2024", gone, "1.50"},
                    amesKey + QStringList{"05/27/2024", "R&D Day", "8.00"},
                    bakerKey + QStringList{"04/01/2024", "Vacation", "1,234.50"},
                    coleKey + QStringList{"05/27/2024", "R&D Day", "8.00"},
                    nowakKey + QStringList{"04/02/2024", "Vacation", "8.00"},
                    nowakKey + QStringList{"05/27/2024", "R&D Day", "8.00"}};
        }
        // The same rows plus the one entry before 2024. It belongs to Ames, who comes first, and
        // is his earliest, so it goes to the very top.
        if (kind == u"detail, every entry") {
            Rows rows = Expected(QStringLiteral("detail"));
            rows.prepend(amesKey + QStringList{"12/20/2023", "Vacation", "8.00"});
            return rows;
        }
        if (kind.startsWith(u"benefits")) {
            // Hours taken in the calendar year up to the as-of date, from the entries of the fixture.
            const QList<QPair<int, QStringList>> taken{{1, {"8.00", "4.50", "8.00"}}, {2, {"0.00", "0.00", "1,234.50"}},
                                                        {4, {"8.00", "0.00", "0.00"}}, {3, {"8.00", "0.00", "8.00"}}};
            // The keys run parallel to the list of hours taken. Both are in name order, which is
            // why the employee numbers read 1, 2, 4, 3: Cole is number 4 and comes before Nowak,
            // number 3.
            const QStringList keys[] = {amesKey, bakerKey, coleKey, nowakKey};
            const QStringList reasons{"R&D Day", sick, "Vacation"};
            // Reason numbers in the order of the names above, which is also the order of the three
            // hour values of each employee. All three lists must change together.
            const int reasonIDs[] = {3, 2, 1};
            Rows rows;
            for (int e = 0; e < 4; ++e) {
                for (int r = 0; r < 3; ++r) {
                    float value = 0;
                    const QString balance = Balance(taken[e].first, reasonIDs[r], &value);
                    const QString hours = taken[e].second[r];
                    // Plain "benefits" keeps all 4 x 3 = 12 lines, even those without balance and
                    // time. The variant with AllReasons off drops a line only when both are
                    // missing: a balance alone or hours alone keeps it.
                    if (kind != u"benefits" && balance.isEmpty() && hours == u"0.00")
                        continue;
                    // Hours such as "1,234.50" carry a grouping comma, which QString::toFloat does
                    // not accept, so the locale has to parse them. A balance of 20 with 8.00 taken
                    // leaves 12.00. Without a balance the value is still 0 and the difference is
                    // meaningless, so the column is left blank.
                    const float remaining = value - QLocale().toFloat(hours);
                    rows << keys[e] + QStringList{reasons[r], balance, hours,
                                                  balance.isEmpty() ? QString() : FormatFloat(HourDisplayFormat, remaining)};
                }
            }
            return rows;
        }
        if (kind == u"employees") {
            return {{ames, al, "E1", "01/01/2020", "", "Y", "R&D", "RD", "Lead\r\nEngineer", "XL"},
                    {"Baker", "Bo", "E2", "03/15/2023", "", "Y", sales, "SE", "Clerk", ""},
                    {"Cole", "Cy", "E4", "01/01/2022", "", "N", "", "", "", ""},
                    {"Nowak", lukasz, "E3", "01/01/2021", "06/30/2024", "Y", lodz, "LO", "", ""}};
        }
        // Departments, in the locale's order ("Ł" with "L"): Idle has no employee and so no line.
        return {{lodz, "LO", "", "Nowak", lukasz, "E3"},
                {"R&D", "RD", "", ames, al, "E1"},
                {sales, "SE", "Baker, Bo", "Baker", "Bo", "E2"}};
    }

    // Goes by the start of the name, so "detail, every entry" and "benefits, with balance or time"
    // find their type. A name that matches nothing falls through to departments, as it does in
    // Expected.
    static int TypeOf(const QString &kind)
    {
        if (kind.startsWith(u"summary"))
            return etSummary;
        if (kind.startsWith(u"detail"))
            return etDetail;
        if (kind.startsWith(u"benefits"))
            return etBenefits;
        return kind == u"employees" ? etEmployees : etDepartments;
    }

    Rows ReadCsvInPython(const QString &path)
    {
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            return {};
        QProcess process;
        // A CSV reader independent of the program judges the quoting. Opening with newline=''
        // leaves line breaks inside quoted values to the csv module, and json.dump writes
        // non-ASCII letters as escapes, so the encoding of the output stream does not matter. If
        // the script fails and prints no JSON, the result is an empty list.
        process.start(python, {QStringLiteral("-c"),
                               QStringLiteral("import csv, json, sys\n"
                                              "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
                                              "    json.dump(list(csv.reader(f)), sys.stdout)\n"),
                               path});
        process.waitForFinished(60000);
        Rows rows;
        for (const QJsonValue &row : QJsonDocument::fromJson(process.readAllStandardOutput()).array()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            rows << cells;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tempFolder.IsValid());
        // QDir::tempPath follows TMPDIR on Unix, so this has to be set before any export runs.
        // LeftoverTransferFiles would otherwise look into a folder the transfer files do not use.
        qputenv("TMPDIR", QFile::encodeName(m_tempFolder.Path()));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        SeedExportFixture(m_db);
        SetExportGlobals();
        LoadPlugins(m_plugins, QStringLiteral(DAYSAWAY_TRANSFER_DIR), QStringLiteral("E"));
        // A plug-in that is not loaded stops the whole run here, because QtTest runs no test
        // functions after initTestCase fails.
        QCOMPARE(m_plugins.Count(), 3);
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // QtTest calls this before each test function and each data row. It is needed because
    // fieldDescriptionsAndBlankValues changes HourDisplayFormat and employeesChosenByRights
    // changes the rights and the current user, and neither puts them back.
    void init() { SetExportGlobals(); }

    void everyTypeThroughEveryPlugin_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("plugin");
        const QStringList kinds{"summary", "detail", "benefits", "employees", "departments"};
        for (const QString &kind : kinds) {
            // Five kinds through three plug-ins make 15 rows. The two rows added below vary which
            // lines are chosen, not how they are written, and go through the comma-separated
            // plug-in alone.
            for (const char *plugin : {"EICommaSep.plg", "EISplitRows.plg", "EIColumnar.plg"})
                QTest::addRow("%s, %s", qPrintable(kind), plugin) << kind << QString::fromLatin1(plugin);
        }
        QTest::newRow("detail, every entry") << "detail, every entry" << "EICommaSep.plg";
        QTest::newRow("benefits, with balance or time") << "benefits, with balance or time" << "EICommaSep.plg";
    }
    void everyTypeThroughEveryPlugin()
    {
        QFETCH(QString, kind);
        QFETCH(QString, plugin);
        const TEIPluginRecClass *rec = Plugin(plugin);
        QVERIFY(rec);
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("out & \u00fcber.txt"));
        const bool tabs = plugin == u"EISplitRows.plg";
        TExportSettings settings = Settings(TypeOf(kind), output, tabs ? QStringLiteral("TAB") : QString());
        // With the range switched off, StartDate still says 1 January 2024, yet the entry of
        // 12/20/2023 has to appear.
        settings.SelectedRange = kind != u"detail, every entry";
        settings.AllReasons = kind != u"benefits, with balance or time";
        const Rows expected = Expected(kind);

        MessageRecorder messages;
        // Each type carries two values outside Windows-1252: the first name and the department of Nowak.
        QCOMPARE(RunExportFile(settings, *rec), 2);
        QCOMPARE(messages.Count(), 0);
        QVERIFY(LeftoverTransferFiles().isEmpty());

        // Only the comma-separated output is expected to start with a line of field names; the
        // other two are compared without one.
        QStringList header;
        for (const TExportFieldClass &element : settings.Elements)
            header << element.FieldName;
        if (plugin == u"EICommaSep.plg") {
            const Rows rows = ReadCsvInPython(output);
            // The test is skipped only when there are no rows and no python3. With python3
            // present, an empty result goes on to the comparison and fails there, since the wanted
            // rows hold at least the header. The export, its return value and the cleanup have
            // been checked by this point in either case.
            if (rows.isEmpty() && QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
                QSKIP("python3 is not installed");
            Rows wanted{header};
            for (QStringList row : expected) {
                // The row is a copy, so the shared expected values stay as they are. Letters
                // outside Windows-1252 get their replacement, and carriage returns go:
                // "Lead\r\nEngineer" is expected back as "Lead\nEngineer".
                for (QString &value : row)
                    value = ei::AnsiSafe(value).remove(QLatin1Char('\r'));
                wanted << row;
            }
            QCOMPARE(rows, wanted);
            return;
        }
        // These two formats are compared byte for byte. They have no quoting, so the line break in
        // Ames's value is expected unchanged in the middle of his row.
        QByteArray wanted;
        for (const QStringList &row : expected) {
            QString line;
            for (int i = 0; i < row.size(); ++i) {
                if (tabs) {
                    // Tabs stand between values, with none before the first or after the last.
                    // Empty trailing values therefore still show as tabs.
                    line += (i ? QStringLiteral("\t") : QString()) + row[i];
                } else {
                    // Every column starts where the widths of the field file put it.
                    line += row[i].leftJustified(settings.Elements[i].MaxLength, QLatin1Char(' '));
                }
            }
            wanted += ei::ToAnsi(line) + "\r\n";
        }
        QCOMPARE(ReadAll(output), wanted);
    }

    // Guards the benefits rows. Expected takes its balances from the same accrual code as the
    // program, so if every balance came out empty, blank columns would match blank columns and
    // nothing would be noticed.
    void benefitBalancesAreComputed()
    {
        // The fixture's policy gives the three assigned employees a balance to compare with.
        for (int emp : {1, 2, 3}) {
            float value = 0;
            QVERIFY2(!Balance(emp, 1, &value).isEmpty(), qPrintable(QString::number(emp)));
        }
    }

    void xmllintAcceptsTheTransferFile_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("summary") << int(etSummary);
        QTest::newRow("detail") << int(etDetail);
        QTest::newRow("benefits") << int(etBenefits);
        QTest::newRow("employees") << int(etEmployees);
        QTest::newRow("departments") << int(etDepartments);
    }
    void xmllintAcceptsTheTransferFile()
    {
        QFETCH(int, type);
        const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
        if (xmllint.isEmpty())
            QSKIP("xmllint is not installed");
        TempDataFolder folder;
        const QString path = folder.FilePath(QStringLiteral("transfer.xml"));
        // The lone quote as delimiter ends up in an attribute and the file name in element text,
        // so both kinds of escaping meet a real XML parser.
        TExportSettings settings = Settings(type, QStringLiteral("/tmp/a \"quoted\" & <odd> name.txt"), QStringLiteral("\""));
        WriteFile(path, Document(settings));
        QProcess process;
        process.start(xmllint, {QStringLiteral("--noout"), path});
        QVERIFY(process.waitForFinished(60000));
        // Compared before the exit code, so that a rejected document fails with xmllint's own
        // message in the log.
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitCode(), 0);
    }

    void escaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("attribute");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("markup") << "a&b<c>d\"e" << false << "a&amp;b&lt;c&gt;d\"e";
        QTest::newRow("markup in an attribute") << "a&b<c>d\"e" << true << "a&amp;b&lt;c&gt;d&quot;e";
        // An XML parser turns a bare CR LF into LF, so the carriage return has to travel as a
        // character reference to survive. In an attribute, line feeds and tabs would be read back
        // as spaces, which is why the next row expects references for them too.
        QTest::newRow("line breaks") << "a\r\nb\tc" << false << "a&#13;\nb\tc";
        QTest::newRow("line breaks in an attribute") << "a\r\nb\tc" << true << "a&#13;&#10;b&#9;c";
        // U+0001, U+001F and U+FFFF are not allowed in XML 1.0, not even as references, so they
        // are dropped.
        QTest::newRow("control characters") << QStringLiteral("a\u0001b\u001fc\uffff") << false << "abc";
        QTest::newRow("plain") << QStringLiteral("\u0141\u00f3d\u017a") << true << QStringLiteral("\u0141\u00f3d\u017a");
    }
    void escaping()
    {
        QFETCH(QString, text);
        QFETCH(bool, attribute);
        QFETCH(QString, escaped);
        QCOMPARE(EscapeXml(text, attribute), escaped);
        // Whatever a stored value holds, the document stays readable and gives the value back, less
        // only the characters XML cannot carry.
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        TTransferWriter writer(&buffer);
        writer.WriteDeclaration();
        // The text goes in as content and as attribute whatever the row's attribute flag says; the
        // flag matters only for the direct call of EscapeXml.
        writer.TextElement("field", text, {{"id", text}});
        writer.Finish();
        QXmlStreamReader reader(buffer.data());
        while (!reader.isStartElement() && !reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QString kept = text;
        // Tab, line feed and carriage return are left out of the class, because XML can carry them
        // and they must come back.
        kept.remove(QRegularExpression(QStringLiteral("[\\x{1}-\\x{8}\\x{b}\\x{c}\\x{e}-\\x{1f}\\x{fffe}\\x{ffff}]")));
        // The attributes have to be read first: readElementText moves the reader on to the end
        // tag, where they are no longer available.
        QCOMPARE(reader.attributes().value(QStringLiteral("id")).toString(), kept);
        QCOMPARE(reader.readElementText(), kept);
    }

    void documentLayout()
    {
        TExportSettings settings = Settings(etDepartments, QStringLiteral("/tmp/out & more.txt"), QStringLiteral("\""));
        // Elements 0 and 3 are one department field and one employee field. In the document they
        // are numbered 1 and 2, so field ids count the checked fields and not the positions in the
        // list.
        for (int i = 0; i < settings.Elements.size(); ++i)
            settings.Elements[i].Checked = i == 0 || i == 3;
        // Department fields sit directly in the data_record, employee fields in the detail records
        // below it. Idle has no employee but keeps its record with an empty detail_records,
        // although the plug-ins write no line for it.
        const QString expected = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<transfer transfertype=\"Export\">\n"
            "  <filename>/tmp/out &amp; more.txt</filename>\n"
            "  <exporttype details=\"yes\">department</exporttype>\n"
            "  <field_records delimiter=\"&quot;\">\n"
            "    <field_description field_id=\"1\">\n"
            "      <field_name>DEPTNAME</field_name>\n"
            "      <datatype>S</datatype>\n"
            "      <maxlength>40</maxlength>\n"
            "    </field_description>\n"
            "    <field_description field_id=\"2\">\n"
            "      <field_name>LASTNAME</field_name>\n"
            "      <datatype>S</datatype>\n"
            "      <maxlength>30</maxlength>\n"
            "    </field_description>\n"
            "  </field_records>\n"
            "  <data_records>\n"
            "    <data_record>\n"
            "      <field id=\"1\">Idle</field>\n"
            "      <detail_records/>\n"
            "    </data_record>\n"
            "    <data_record>\n"
            "      <field id=\"1\">\u0141\u00f3d\u017a Ops</field>\n"
            "      <detail_records>\n"
            "        <detail_record>\n"
            "          <field id=\"2\">Nowak</field>\n"
            "        </detail_record>\n"
            "      </detail_records>\n"
            "    </data_record>\n"
            "    <data_record>\n"
            "      <field id=\"1\">R&amp;D</field>\n"
            "      <detail_records>\n"
            "        <detail_record>\n"
            "          <field id=\"2\">Ames, Jr.</field>\n"
            "        </detail_record>\n"
            "      </detail_records>\n"
            "    </data_record>\n"
            "    <data_record>\n"
            "      <field id=\"1\">Sales, \"East\"</field>\n"
            "      <detail_records>\n"
            "        <detail_record>\n"
            "          <field id=\"2\">Baker</field>\n"
            "        </detail_record>\n"
            "      </detail_records>\n"
            "    </data_record>\n"
            "  </data_records>\n"
            "</transfer>\n");
        // The literal is written with plain line feeds, while the document ends its lines with CR
        // LF.
        QCOMPARE(QString::fromUtf8(Document(settings)), QString(expected).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
    }

    void fieldDescriptionsAndBlankValues_data()
    {
        QTest::addColumn<QString>("hourFormat");
        QTest::addColumn<QString>("precision");
        QTest::newRow("two decimals") << "#,##0.00" << "2";
        QTest::newRow("one decimal") << "#,##0.0" << "1";
        QTest::newRow("whole hours") << "#,##0" << "0";
    }
    void fieldDescriptionsAndBlankValues()
    {
        QFETCH(QString, hourFormat);
        QFETCH(QString, precision);
        // Set before the document is built, because the precision follows the decimals of this
        // format: "#,##0.0" gives 1.
        HourDisplayFormat = hourFormat;
        const QString doc = QString::fromUtf8(Document(Settings(etEmployees, QStringLiteral("/tmp/x.txt"))));
        // Only the number elements carry a precision; none of the employee file is one.
        QVERIFY(!doc.contains(QStringLiteral("<precision>")));
        // The custom data item comes last, named by its escaped description.
        QVERIFY(doc.contains(QStringLiteral("<field_description field_id=\"10\">\r\n      <field_name>Shirt &amp; Size</field_name>\r\n"
                                            "      <datatype>S</datatype>\r\n      <maxlength>50</maxlength>\r\n")));
        // An empty value is an empty-element tag: Cole has no department.
        QVERIFY(doc.contains(QStringLiteral("<field id=\"7\"/>")));

        const QString summary = QString::fromUtf8(Document(Settings(etSummary, QStringLiteral("/tmp/x.txt"))));
        // The hours are the one number among the summary's fields. With whole hours the precision
        // is still written, as 0.
        QCOMPARE(summary.count(QStringLiteral("<precision>")), 1);
        QVERIFY(summary.contains(QStringLiteral("<maxlength>10</maxlength>\r\n      <precision>") + precision
                                 + QStringLiteral("</precision>\r\n    </field_description>")));
    }

    void employeesChosenByRights_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("empID");
        QTest::addColumn<int>("deptID");
        QTest::addColumn<int>("display");
        QTest::addColumn<TDate>("rangeStart");
        QTest::addColumn<QStringList>("names");
        const TDate jan = EncodeDate(2024, 1, 1), jul = EncodeDate(2024, 7, 1);
        const QString ames = QStringLiteral("Ames, Jr.");
        const QString lodz = QStringLiteral("\u0141\u00f3d\u017a Ops");
        const QStringList all{ames, "Baker", "Cole", "Nowak"};
        QTest::newRow("entries, all employees") << int(etSummary) << 8 << 0 << 0 << 0 << jan << all;
        QTest::newRow("entries, all by 4096") << int(etDetail) << 4096 << 9 << 11 << 0 << jan << all;
        QTest::newRow("entries, own department") << int(etSummary) << 4 << 2 << 11 << 0 << jan << QStringList{"Baker"};
        QTest::newRow("entries, department by 2048") << int(etDetail) << 2048 << 1 << 10 << 0 << jan << QStringList{ames};
        QTest::newRow("entries, no right") << int(etSummary) << 1 << 0 << 0 << 0 << jan << QStringList{};
        // A range from 1 July drops Nowak, whose employment ends on 06/30/2024.
        QTest::newRow("entries, employed in the range") << int(etSummary) << 8 << 0 << 0 << 0 << jul
                                                        << QStringList{ames, "Baker", "Cole"};
        QTest::newRow("benefits, current") << int(etBenefits) << 8 << 0 << 0 << 1 << jan << QStringList{ames, "Baker", "Cole"};
        QTest::newRow("benefits, former") << int(etBenefits) << 8 << 0 << 0 << 2 << jan << QStringList{"Nowak"};
        QTest::newRow("benefits, no right") << int(etBenefits) << 2 << 0 << 0 << 0 << jan << QStringList{};
        QTest::newRow("employees, own department") << int(etEmployees) << 4 << 3 << 12 << 0 << jan << QStringList{"Nowak"};
        QTest::newRow("employees, no right") << int(etEmployees) << 0 << 0 << 0 << 0 << jan << QStringList{};
        QTest::newRow("departments, all") << int(etDepartments) << 1 << 0 << 0 << 0 << jan
                                          << QStringList{"Idle", lodz, "R&D", "Sales, \"East\""};
        // Right 8 opens every employee in the rows for entries, but here a user linked to employee
        // 2 gets just the one department. The row above gets all four with right 1 and no linked
        // employee.
        QTest::newRow("departments, linked user") << int(etDepartments) << 8 << 2 << 11 << 0 << jan
                                                  << QStringList{"Sales, \"East\""};
    }
    void employeesChosenByRights()
    {
        QFETCH(int, type);
        QFETCH(int, rights);
        QFETCH(int, empID);
        QFETCH(int, deptID);
        QFETCH(int, display);
        QFETCH(TDate, rangeStart);
        QFETCH(QStringList, names);
        UserRights = rights;
        CurrentEmpID = empID;
        CurrentDeptID = deptID;
        EmpDisplayMode = display;
        TExportSettings settings = Settings(type, QStringLiteral("/tmp/x.txt"));
        settings.StartDate = rangeStart;
        const QByteArray doc = Document(settings);
        // Each employee must appear once, though Ames has several summary lines: the lines of one
        // employee share a single data_record.
        QCOMPARE(FirstFields(doc), names);
        // FirstFields also returns an empty list for a document it cannot read, so the empty case
        // must show the empty data_records element itself.
        if (names.isEmpty())
            QVERIFY(doc.contains("\r\n  <data_records/>\r\n"));
    }

    // The three faults of the export that cost users data or trust.
    void fetchErrorLeavesNoOutput_data()
    {
        QTest::addColumn<int>("type");
        // The three types whose hours come from the Daysaway table, which the test takes away.
        QTest::newRow("summary") << int(etSummary);
        QTest::newRow("detail") << int(etDetail);
        QTest::newRow("benefits") << int(etBenefits);
    }
    void fetchErrorLeavesNoOutput()
    {
        QFETCH(int, type);
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("old.csv"));
        WriteFile(output, "an earlier export\r\n");
        // The entries cannot be read once the table is gone; put it back however the test ends.
        m_db.Exec(QStringLiteral("ALTER TABLE Daysaway RENAME TO DaysawayAway"));
        // QVERIFY2 and QCOMPARE return from the function when they fail, and the guard runs then
        // too. Without it, later tests would find no Daysaway table.
        const auto restore = qScopeGuard([this] { m_db.Exec(QStringLiteral("ALTER TABLE DaysawayAway RENAME TO Daysaway")); });
        MessageRecorder messages;
        QString error;
        try {
            RunExportFile(Settings(type, output), *Plugin(QStringLiteral("EICommaSep.plg")));
        } catch (const ERecordFetchError &e) {
            error = e.Message();
        }
        // Only the beginning is compared, since the database's own reason follows. Employee 1 is
        // Ames, the first in name order. If nothing was thrown, the text is empty and the check
        // fails.
        QVERIFY2(error.startsWith(QStringLiteral("The following error occurred obtaining the Daysaway records for Employee 1: ")),
                 qPrintable(error));
        QCOMPARE(ReadAll(output), QByteArray("an earlier export\r\n"));
        QVERIFY(LeftoverTransferFiles().isEmpty());
    }

    // A temporary folder whose disk is full: the transfer file cannot be written, the export says why
    // (the system's reason, the file it could not write) and the earlier output stays.
    void fullTemporaryFolderNamesTheReason()
    {
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("old.csv"));
        WriteFile(output, "an earlier export\r\n");
        QString error;
        {
            // The limit is held by the inner block, so the earlier output is written before it
            // applies and the comparisons below run after it is gone.
            const FileSizeLimit limit(1);
            try {
                RunExportFile(Settings(etEmployees, output), *Plugin(QStringLiteral("EICommaSep.plg")));
            } catch (const EExportImportError &e) {
                error = e.Message();
            }
        }
        QVERIFY2(error.startsWith(QStringLiteral("Cannot write the transfer file ")), qPrintable(error));
        // EFBIG, the system's error for a file grown past the limit, stands in for a full disk.
        // The message has to end with the .tmp file's name, a line break and the system's text for
        // that error.
        QVERIFY2(error.endsWith(QStringLiteral(".tmp\r\n") + QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(error));
        QCOMPARE(ReadAll(output), QByteArray("an earlier export\r\n"));
        QVERIFY(LeftoverTransferFiles().isEmpty());
    }

    void reasonNotFoundKeepsItsHours()
    {
        // The vanished reason's 3.5 hours keep their own line, so the employee's lines add up to every
        // hour of the range.
        TExportSettings settings = Settings(etSummary, QStringLiteral("/tmp/x.txt"));
        const QString doc = QString::fromUtf8(Document(settings));
        // Five employee and department columns come first, so the reason is field 6 and the hours
        // are field 7. The 3.50 is 2.00 plus 1.50.
        QVERIFY(doc.contains(QStringLiteral("<field id=\"6\">&lt;Reason Not Found&gt;</field>\r\n          <field id=\"7\">3.50</field>")));
        // Two entries have lost their reason, but they must share one line. The search leaves out
        // the angle brackets, which are escaped in the document.
        QCOMPARE(doc.count(QStringLiteral("Reason Not Found")), 1);
    }

    void failingPluginKeepsTheOldFile()
    {
        // A separate list, so the throwing plug-in does not join the three shipped ones in
        // m_plugins.
        TEIPluginListClass fixtures;
        LoadPlugin(QStringLiteral("EIThrowing.plg"), fixtures, QStringLiteral(PLUGIN_FIXTURE_DIR), QStringLiteral("E"));
        QCOMPARE(fixtures.Count(), 1);
        TempDataFolder out;
        const QString output = out.FilePath(QStringLiteral("old.csv"));
        WriteFile(output, "kept");
        QVERIFY_THROWS_EXCEPTION(EExportImportError, RunExportFile(Settings(etEmployees, output), *fixtures.Items(0)));
        QCOMPARE(ReadAll(output), QByteArray("kept"));
        QVERIFY(LeftoverTransferFiles().isEmpty());
    }
};

// Runs the private slots in the order they are declared, between initTestCase and cleanupTestCase.
// The .moc include below is needed because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestPluginRoundTrip)
#include "tst_PluginRoundTrip.moc"
