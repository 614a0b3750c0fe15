// The import run on a real database: a table of source files in both modes with the error list and the
// rows they leave, the early stops that must leave the data as it was, the codes of new reasons and the
// delimited-text reader.
#include <QtTest>
#include <QProcess>

#include "core/data/DADataMod.h"
#include "exchange/ImportRun.h"
#include "platform/db/Database.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TempDataFolder.h"

#include "ImportFixture.h"

#include <stdexcept>

namespace {

// One row of importCases. The expected snapshot is the one taken before the run, less the lines in
// Removed and those starting with a Cleared prefix, plus Added. Every member has a default, so
// assigning {} gives a case that adds comma-separated entries and expects no change and no error.
struct TImportCase {
    int Kind = ikEntries;
    bool Replace = false;
    QString Delimiter = QStringLiteral(",");
    QByteArray Bytes;
    QStringList Errors;
    QStringList Cleared; // prefixes of the snapshot lines the mode empties
    // Whole snapshot lines, matched exactly. A changed row appears here in its old form and in
    // Added in its new one.
    QStringList Removed;
    QStringList Added;
    bool NothingImported = false; // the run says so and leaves everything as it was
};

// Maps file column i to target i, the layout the delimited test files use. Entries have six
// targets: last name, first name, employee code, date, reason, hours. A seventh column in a file
// has no target and is ignored.
QList<int> AllColumns(int kind)
{
    QList<int> targets;
    const int count = kind == ikEntries ? 6 : 9;
    for (int i = 0; i < count; ++i)
        targets << i;
    return targets;
}

QStringList Messages(const QList<TErrorRecClass> &errors)
{
    QStringList list;
    for (const TErrorRecClass &error : errors)
        list << error.Message;
    return list;
}

} // namespace

// QTest needs the type registered to carry it through addColumn and QFETCH. The macro specialises
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(TImportCase)

class TestPluginImportRun : public QObject {
    Q_OBJECT

    RecordTestDatabase m_db;
    // Shared by the tests of the class, and several data rows write the same file name again, so a
    // test must write its source before it runs an import.
    TempDataFolder m_files;

    // Builds the settings of a delimited file with the columns in target order. The dBase tests
    // take the result and then set DBase and a shorter ColumnTargets themselves.
    TImportSettings Settings(int kind, bool replace, const QString &delimiter, const QString &file) const
    {
        TImportSettings settings;
        settings.Kind = kind;
        settings.Replace = replace;
        settings.Delimiter = delimiter;
        settings.FileName = file;
        settings.Fields = ImportTargets(kind);
        settings.ColumnTargets = AllColumns(kind);
        return settings;
    }

    // Back to shared access with flushing on, outside any transaction.
    void VerifyRestored()
    {
        // A failed check returns from this helper only; the test is marked as failed, but its
        // caller runs on.
        TDaysawayDataMod &dm = m_db.DataMod();
        QVERIFY(!dm.DaysawayDB.InTransaction());
        QVERIFY(!dm.FlushSuspended);
        // A replacing run takes the tables exclusively, so each one is checked to be open again
        // and shared, not just the ones the import wrote to.
        for (db::Table *table : dm.Tables()) {
            QVERIFY2(table->IsActive(), qPrintable(table->TableName()));
            QVERIFY2(!table->Exclusive(), qPrintable(table->TableName()));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.IsValid());
        // The database is opened once for the whole class; init puts its rows back between the
        // tests.
        QVERIFY(m_db.OpenWithStore());
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Runs before each test function and each data row. The snapshots are compared line by line,
    // so they rely on the same fixture rows being there every time.
    void init()
    {
        SetImportGlobals();
        SeedImportFixture(m_db.Data());
    }

    void importCases_data()
    {
        QTest::addColumn<TImportCase>("c");
        TImportCase c;
        // A record is numbered by the line it starts on, empty lines included. The empty line is 2
        // and the Ames record spans 3 and 4, so the E5 record is number 5. The last record has no
        // line end and is still read.
        c.Bytes = "\"Baker\",\"Bo\",,06/03/2024,\"Sick\",4,\"note, with comma\"\r\n"
                  "\r\n"
                  "Ames,Al,,06/04/2024,\"Jury Duty\",\"7.5\",\"two\r\nlines\"\r\n"
                  ",,E5,06/05/2024,Sick,8\r\n"
                  ",,E4,06/06/2024,Sick,8\r\n"
                  "Cole,Cy,,02/30/2024,Sick,8\r\n"
                  "Cole,Cy,,06/07/2024,Sick\r\n"
                  "Cole,Cy,,06/08/2024\r\n"
                  "Nobody,Here,,06/09/2024,Ski Day,8\r\n"
                  "Ames,Al,,01/10/2024,Vacation,8\r\n"
                  "Evans,Eve,,06/10/2024,\"Sick \"\"flu\"\"\",2.5";
        // Record 9 lacks both reason and hours, but only the reason is listed. Record 10 names the
        // new reason Ski Day; as its employee is unknown, no such reason is expected among the
        // added lines.
        c.Errors = QStringList{
            "Record 5 - More than one Employee record has this Employee ID.",
            "Record 7 - Invalid WeekDate field",
            "Record 8 - Daysaway hours not a valid number.",
            "Record 9 - Invalid Daysaway Reason, the Reason is required.",
            "Record 10 - No Employee record found.",
            "Record 11 - A Daysaway entry already exists for this Employee for this Date and Reason",
        };
        // New reasons take the first free letter of their name. The fixture uses V, S and J, so
        // Jury Duty gets U and Sick "flu" gets I. The E4 record shows a person found by code
        // alone.
        c.Added = QStringList{"Entry|Baker|Sick|2024-06-03|4|E",
                              "Entry|Ames|Jury Duty|2024-06-04|7.5|E",
                              "Reason|Jury Duty|U|active 1|policy 0",
                              "Entry|Nowak|Sick|2024-06-06|8|E",
                              "Entry|Evans|Sick \"flu\"|2024-06-10|2.5|E",
                              "Reason|Sick \"flu\"|I|active 1|policy 0"};
        QTest::newRow("entries: quotes, empty and short lines, bad values") << c;

        c = {};
        c.Delimiter = QStringLiteral("\t");
        // The byte order mark must be dropped, or the first last name would start with it and
        // match nobody. The accented first names have to match too, though the snapshot shows last
        // names only.
        c.Bytes = QByteArray("\xEF\xBB\xBF") + QStringLiteral("Nowak\t\u0141ukasz\t\t06/11/2024\tVacation\t8\n"
                                                             "Dahl\tZo\u00eb\t\t06/12/2024\tUrlop \u015bwi\u0105teczny\t8\n")
                                                  .toUtf8();
        c.Added = QStringList{"Entry|Nowak|Vacation|2024-06-11|8|E",
                              QStringLiteral("Entry|Dahl|Urlop \u015bwi\u0105teczny|2024-06-12|8|E"),
                              QStringLiteral("Reason|Urlop \u015bwi\u0105teczny|U|active 1|policy 0")};
        QTest::newRow("entries: UTF-8 with accented names") << c;

        c = {};
        c.Delimiter = QStringLiteral(";");
        // The byte EB followed by a semicolon is not valid UTF-8, which makes the reader fall back
        // to Windows-1252 for the file.
        c.Bytes = "Dahl;Zo\xEB;;06/13/2024;Sick;3\r\n";
        c.Added = QStringList{"Entry|Dahl|Sick|2024-06-13|3|E"};
        QTest::newRow("entries: Windows-1252") << c;

        c = {};
        // Nothing detects a header: the words Date and Hours fail as values, the line costs two
        // errors and the record after it is imported as usual.
        c.Bytes = "Last,First,Code,Date,Reason,Hours\r\nBaker,Bo,,06/03/2024,Sick,4\r\n";
        c.Errors = QStringList{"Record 1 - Invalid WeekDate field", "Record 1 - Daysaway hours not a valid number."};
        c.Added = QStringList{"Entry|Baker|Sick|2024-06-03|4|E"};
        QTest::newRow("entries: a header line is a failed record") << c;

        c = {};
        c.Replace = true;
        c.Bytes = "Baker,Bo,,06/03/2024,Sick,4\r\nAmes,Al,,06/04/2024,Vacation,8\r\nZed,Zo,,06/05/2024,Sick,8\r\n";
        c.Errors = QStringList{"Record 3 - No Employee record found."};
        // Replacing entries also empties the reasons and what hangs on them, not the entries
        // alone. Employees stay, which is why Baker and Ames are still found.
        c.Cleared = QStringList{"Entry|", "Reason|", "Start|", "Assigned|", "Policy|", "Band|"};
        // With the old reasons gone their codes are free again, so Sick and Vacation get their
        // first letters S and V.
        c.Added = QStringList{"Entry|Baker|Sick|2024-06-03|4|E", "Entry|Ames|Vacation|2024-06-04|8|E",
                              "Reason|Sick|S|active 1|policy 0", "Reason|Vacation|V|active 1|policy 0"};
        QTest::newRow("entries: replace") << c;

        c = {};
        c.Kind = ikEmployees;
        // Columns are last name, first name, code, start date, term date, eligible, department,
        // department code and position. The Ames line names an existing employee: start date and
        // eligibility change, while the blank code, department and position leave the stored
        // values alone.
        c.Bytes = "Ames,Al,,03/01/2020,,y,,,\r\n"
                  "Fox,Fay,E8,05/01/2024,,,Support,SU,Agent\r\n"
                  "Gray,Gus,E9,bad,,Y,,,\r\n"
                  "Hale,,E10,05/02/2024,13/45/2024,Y,,,\r\n"
                  ",,E11,05/03/2024,,Y,,,\r\n"
                  "Ives,Ian,E12,05/04/2024,12/31/2024,T,Marketing,MK,\r\n"
                  "Jones,Jo,E13,,,Y,Legal,LG,\r\n";
        // Record 3 has a bad start date and record 4 a month 13. Record 7 has none at all, and a
        // missing start date fails like an unreadable one, whereas the empty term dates elsewhere
        // pass.
        c.Errors = QStringList{"Record 3 - Invalid Employee Start Date.", "Record 4 - Invalid Employee Term Date.",
                               "Record 5 - Invalid Empoyee Name, a name is required.",
                               "Record 7 - Invalid Employee Start Date."};
        c.Removed = QStringList{"Emp|Ames|Al|E1|2020-01-01||active 0|eligible 1|Sales|Clerk|keep me"};
        // Eligibility is 1 for an empty column, for Y and for T; the lower-case y of the Ames line
        // gives 0. Each new employee also gets a Start line for Vacation, dated with the start
        // date and holding 0.
        c.Added = QStringList{"Emp|Ames|Al|E1|2020-03-01||active 0|eligible 0|Sales|Clerk|keep me",
                              "Emp|Fox|Fay|E8|2024-05-01||active 1|eligible 1|Support|Agent|",
                              "Dept|Support|SU",
                              "Start|Fox|Vacation|2024-05-01|0",
                              "Emp|Ives|Ian|E12|2024-05-04|2024-12-31|active 1|eligible 1|Marketing||",
                              "Dept|Marketing|MK",
                              "Start|Ives|Vacation|2024-05-04|0"};
        QTest::newRow("employees: add updates a namesake") << c;

        c = {};
        c.Kind = ikEmployees;
        c.Replace = true;
        c.Bytes = "Fox,Fay,E8,05/01/2024,,,Sales,SA2,Agent\r\n";
        // Replacing employees takes their entries, departments, start and assigned rows along, and
        // one user line as well. Reasons and policies are not listed and have to survive.
        c.Cleared = QStringList{"Emp|", "Dept|", "Start|", "Assigned|", "Entry|", "User|ames"};
        // The department comes back with the code SA2 from the file, so it is made anew and not
        // matched to the old Sales. No Start line is expected here, unlike in the adding run.
        c.Added = QStringList{"Emp|Fox|Fay|E8|2024-05-01||active 1|eligible 1|Sales|Agent|", "Dept|Sales|SA2"};
        QTest::newRow("employees: replace") << c;

        // Only finite hours an entry can hold are stored; a negative amount is one.
        c = {};
        // The upper bound is inclusive: 20000 is stored and 20000.5 refused. 1e30 and 1e308 are
        // finite numbers but far beyond it, while nan and inf can be parsed as numbers and have to
        // be turned away separately.
        c.Bytes = "Baker,Bo,,06/03/2024,Sick,nan\r\n"
                  "Baker,Bo,,06/04/2024,Sick,inf\r\n"
                  "Baker,Bo,,06/05/2024,Sick,-inf\r\n"
                  "Baker,Bo,,06/06/2024,Sick,1e30\r\n"
                  "Baker,Bo,,06/07/2024,Sick,1e308\r\n"
                  "Baker,Bo,,06/10/2024,Sick,-5\r\n"
                  "Baker,Bo,,06/11/2024,Sick,20000\r\n"
                  "Baker,Bo,,06/12/2024,Sick,20000.5\r\n"
                  "Baker,Bo,,06/13/2024,Sick,NaN\r\n";
        c.Errors = QStringList{"Record 1 - Daysaway hours not a valid number.", "Record 2 - Daysaway hours not a valid number.",
                               "Record 3 - Daysaway hours not a valid number.", "Record 4 - Daysaway hours not a valid number.",
                               "Record 5 - Daysaway hours not a valid number.", "Record 8 - Daysaway hours not a valid number.",
                               "Record 9 - Daysaway hours not a valid number."};
        c.Added = QStringList{"Entry|Baker|Sick|2024-06-10|-5|E", "Entry|Baker|Sick|2024-06-11|20000|E"};
        QTest::newRow("entries: hours that are no real amount") << c;

        // A NUL or another control character inside a text is refused, a tab is kept; a quote left
        // open is the error of its own record only.
        c = {};
        // The NUL is appended as a single character because a literal would end at it. In the next
        // line the literal is split after \x01, or the e that follows would be taken as part of
        // the hex escape.
        c.Bytes = QByteArray("Baker,Bo,,06/03/2024,Vac") + '\0' + "ation,8\r\n"
                  + "Bak\x01" "er,Bo,,06/04/2024,Sick,8\r\n"
                  + "Baker,Bo,,06/05/2024,Ski\tDay,8\r\n"
                  + "Cole,Cy,,06/06/2024,Sick,8\r\n"
                  + "Baker,Bo,,06/07/2024,\"Vacation,8\r\n"
                  + "Cole,Cy,,06/08/2024,Sick,8\r\n";
        // The quote opened in record 5 is never closed. The record ends at its own line end, so
        // record 6 is still read and imported.
        c.Errors = QStringList{"Record 1 - Invalid character in Reason.", "Record 2 - Invalid character in Employee Last Name.",
                               "Record 5 - A quoted value has no closing quote."};
        c.Added = QStringList{"Entry|Baker|Ski\tDay|2024-06-05|8|E", "Reason|Ski\tDay|K|active 1|policy 0",
                              "Entry|Cole|Sick|2024-06-06|8|E", "Entry|Cole|Sick|2024-06-08|8|E"};
        QTest::newRow("entries: control characters and an open quote") << c;

        // Each refused value of a record is listed; a reason it names is not created for it.
        c = {};
        // Date and hours are both bad, and both are listed under the same record number. Brand New
        // is missing from the added lines: the failed record leaves no reason behind.
        c.Bytes = "Baker,Bo,,02/30/2024,Brand New,x\r\n"
                  "Baker,Bo,,06/03/2024,Sick,4\r\n";
        c.Errors = QStringList{"Record 1 - Invalid WeekDate field", "Record 1 - Daysaway hours not a valid number."};
        c.Added = QStringList{"Entry|Baker|Sick|2024-06-03|4|E"};
        QTest::newRow("entries: a record with two bad values") << c;

        c = {};
        c.Kind = ikEmployees;
        // Record 1 lists both of its dates. The department with the control character refuses
        // record 2 as a whole, so neither Hale nor a department line is added.
        c.Bytes = "Gray,Gus,E9,bad,13/45/2024,Y,,,\r\n"
                  "Hale,Hal,E10,05/02/2024,,Y,Sup\x07port,,\r\n"
                  "Ives,Ian,E12,05/04/2024,,Y,,,\r\n";
        c.Errors = QStringList{"Record 1 - Invalid Employee Start Date.", "Record 1 - Invalid Employee Term Date.",
                               "Record 2 - Invalid character in Department."};
        c.Added = QStringList{"Emp|Ives|Ian|E12|2024-05-04||active 1|eligible 1|||", "Start|Ives|Vacation|2024-05-04|0"};
        QTest::newRow("employees: every bad value, control characters") << c;

        // A replace whose file yields no record at all empties nothing.
        c = {};
        // Cleared stays empty although the mode is replace: with no record imported, the emptying
        // must not show in the data.
        c.Replace = true;
        c.NothingImported = true;
        QTest::newRow("entries: replace with an empty file") << c;

        // The case is not reset from here on; Replace and NothingImported carry over from the row
        // above. With a tab as delimiter each line is one single column, so the whole text is
        // looked up as a last name.
        c.Delimiter = QStringLiteral("\t");
        c.Bytes = "Baker,Bo,,06/03/2024,Sick,4\r\nAmes,Al,,06/04/2024,Vacation,8\r\n";
        c.Errors = QStringList{"Record 1 - No Employee record found.", "Record 2 - No Employee record found."};
        QTest::newRow("entries: replace with the wrong delimiter") << c;

        c.Delimiter = QStringLiteral(",");
        // The length is given because the literal holds NUL bytes and would otherwise end at the
        // first one. Its line breaks, a lone CR among them, cut it into four records.
        c.Bytes = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIH\0DR\xff\xfe,\x01", 21);
        c.Errors = QStringList{"Record 1 - No Employee record found.", "Record 2 - No Employee record found.",
                               "Record 3 - No Employee record found.", "Record 4 - Invalid character in Employee Last Name."};
        QTest::newRow("entries: replace with a binary file") << c;

        c.Kind = ikEmployees;
        c.Bytes = "\r\n\r\n";
        // Lines without content are no records and cause no errors, so the list kept from the row
        // above has to go.
        c.Errors.clear();
        QTest::newRow("employees: replace with empty lines") << c;
    }
    void importCases()
    {
        QFETCH(TImportCase, c);
        const QStringList before = ImportSnapshot(m_db.Data());
        const QString file = m_files.FilePath(QStringLiteral("source.txt"));
        QVERIFY(WriteBytes(file, c.Bytes));
        MessageRecorder messages;
        // Lets the recorder note which messages were shown while a transaction was open on this
        // database, which would keep it locked until the user answered.
        messages.WatchTransaction(m_db.Data());
        QList<TErrorRecClass> errors;
        // The result tells whether something was imported, not whether the run was free of errors:
        // a run with failed records still returns true.
        QCOMPARE(RunImport(m_db.DataMod(), Settings(c.Kind, c.Replace, c.Delimiter, file), errors), !c.NothingImported);
        QCOMPARE(Messages(errors), c.Errors);
        if (c.NothingImported) {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Nothing imported"));
            QVERIFY(messages.ShownInTransaction().isEmpty());
        } else {
            QCOMPARE(messages.Count(), 0);
        }
        VerifyRestored();

        QStringList expected;
        // Lines neither removed nor cleared must come out unchanged, so a side effect on another
        // table fails the test as well.
        for (const QString &line : before) {
            bool cleared = c.Removed.contains(line);
            for (const QString &prefix : c.Cleared)
                cleared = cleared || line.startsWith(prefix);
            if (!cleared)
                expected << line;
        }
        expected << c.Added;
        // The comparison goes by position, which needs ImportSnapshot to return its lines in this
        // same sorted order.
        expected.sort();
        QCOMPARE(ImportSnapshot(m_db.Data()), expected);
    }

    // Hours are read with the decimal separator only: a thousands separator refuses the record instead
    // of storing a thousand hours.
    void hoursUnderTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("stored"); // empty: the record is refused
        const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
        // The comma groups thousands in this locale, so "1,000" is refused although a lenient
        // reading would give 1000. For German the point plays that part, and "7,5" is the valid
        // decimal.
        QTest::newRow("en_US 1,000") << en << "1,000" << "";
        QTest::newRow("en_US 12,000.5") << en << "12,000.5" << "";
        QTest::newRow("en_US 1000") << en << "1000" << "1000";
        QTest::newRow("en_US 7.5") << en << "7.5" << "7.5";
        QTest::newRow("de_DE 1.000") << de << "1.000" << "";
        QTest::newRow("de_DE 10.000") << de << "10.000" << "";
        QTest::newRow("de_DE 1000") << de << "1000" << "1000";
        QTest::newRow("de_DE 7,5") << de << "7,5" << "7.5";
    }
    void hoursUnderTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, hours);
        QFETCH(QString, stored);
        QLocale::setDefault(locale);
        const QString file = m_files.FilePath(QStringLiteral("hours.txt"));
        // A semicolon separates the columns because the hours may contain a comma, which would
        // otherwise cut them in two.
        QVERIFY(WriteBytes(file, QStringLiteral("Baker;Bo;;06/03/2024;Sick;%1\r\n").arg(hours).toUtf8()));
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        // The result is left unchecked: it is false in the refused rows, where the only record
        // fails, and true in the others. The recorder takes the message of the former.
        RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(";"), file), errors);
        const QStringList entries = ImportSnapshot(m_db.Data()).filter(QStringLiteral("Entry|Baker"));
        if (stored.isEmpty()) {
            QCOMPARE(Messages(errors), QStringList{QStringLiteral("Record 1 - Daysaway hours not a valid number.")});
            QCOMPARE(entries, QStringList());
        } else {
            QCOMPARE(Messages(errors), QStringList());
            QCOMPARE(entries, QStringList{QStringLiteral("Entry|Baker|Sick|2024-06-03|%1|E").arg(stored)});
        }
    }

    // A two-digit year in an imported date is the nearest year around today, as when it is typed.
    void twoDigitYears()
    {
        // Two-digit years are resolved against today, so the day is pinned to keep the expected
        // centuries stable. The guard unpins it on every way out, including the early return of a
        // failed check.
        PinToday(EncodeDate(2026, 12, 18));
        const auto unpin = qScopeGuard([] { PinToday(0); });
        const QString entries = m_files.FilePath(QStringLiteral("entries.txt"));
        const QString employees = m_files.FilePath(QStringLiteral("employees.txt"));
        // With the day pinned in 2026, 24 is read as 2024 and 45 as 2045, while the employee's 60
        // becomes 1960. Months and days of a single digit are accepted too: 1/2/45 is 2 January.
        QVERIFY(WriteBytes(entries, "Baker,Bo,,06/22/24,Sick,4\r\nBaker,Bo,,1/2/45,Sick,2\r\n"));
        QVERIFY(WriteBytes(employees, "Fox,Fay,E8,03/01/60,12/31/45,Y,,,\r\n"));
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(","), entries), errors));
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEmployees, false, QStringLiteral(","), employees), errors));
        QCOMPARE(Messages(errors), QStringList());
        const QStringList rows = ImportSnapshot(m_db.Data());
        QCOMPARE(rows.filter(QStringLiteral("Entry|Baker")),
                 (QStringList{"Entry|Baker|Sick|2024-06-22|4|E", "Entry|Baker|Sick|2045-01-02|2|E"}));
        QCOMPARE(rows.filter(QStringLiteral("Emp|Fox")),
                 QStringList{"Emp|Fox|Fay|E8|1960-03-01|2045-12-31|active 1|eligible 1|||"});
    }

    // A dBase table whose header disagrees with its file or with its own fields is refused with the
    // damage named, never read by the header (records invented, garbled or passed over) nor called
    // missing; a whole one imports, whatever its last-update date or its dBase version byte says.
    void dBaseHeaderAgainstTheFile_data()
    {
        // The values -1, 0 and 0 leave record count, header length and file size as written. A
        // count of 0 is a real value to set, so it cannot stand for "unchanged".
        QTest::addColumn<int>("recordCount");
        QTest::addColumn<int>("headerLength");
        QTest::addColumn<int>("cut");
        QTest::addColumn<QList<int>>("patch"); // header bytes to set: offset, value, offset, value ...
        QTest::addColumn<QString>("fault");    // empty: imported
        // The table: a 193-byte header (five fields) and records of 95 bytes, three of them.
        const QList<int> none;
        // The header length follows from the fields: 32 bytes, 32 more for each of the five
        // descriptors and one end byte make 193.
        QTest::newRow("whole") << -1 << 0 << 0 << none << "";
        QTest::newRow("header claims more") << 5 << 0 << 0 << none << "The file is damaged: its header says 5 records, it holds 3.";
        QTest::newRow("header claims fewer") << 2 << 0 << 0 << none << "The file is damaged: its header says 2 records, it holds 3.";
        QTest::newRow("header claims none") << 0 << 0 << 0 << none << "The file is damaged: its header says 0 records, it holds 3.";
        // Three records take 285 bytes. With 6 cut off, 279 or so remain, which hold two whole
        // records and a broken third that is not counted.
        QTest::newRow("last record cut short") << -1 << 0 << 6 << none << "The file is damaged: its header says 3 records, it holds 2.";
        QTest::newRow("header longer than the file") << -1 << 60000 << 0 << none << "The file is damaged: its header is longer than the file.";
        // Bytes 10 and 11 hold the record length, low byte first: 285 is 29 + 1 * 256. One record
        // of 285 bytes is as long as three of 95, so the file size agrees with this header and
        // only the field widths give it away.
        QTest::newRow("record length of three records, count one")
            << 1 << 0 << 0 << QList<int>{10, 285 & 0xFF, 11, 285 >> 8}
            << "The file is damaged: its header says a record is 285 bytes long, its fields make records of 95 bytes.";
        QTest::newRow("record length one byte long")
            << -1 << 0 << 0 << QList<int>{10, 96}
            << "The file is damaged: its header says a record is 96 bytes long, its fields make records of 95 bytes.";
        QTest::newRow("record length one byte short")
            << -1 << 0 << 0 << QList<int>{10, 94}
            << "The file is damaged: its header says a record is 94 bytes long, its fields make records of 95 bytes.";
        // Here too the sizes add up: 98 + 4 * 95 and 193 + 3 * 95 are both 478. Reading by this
        // header would take the end of the descriptors for a record, so the header length is
        // checked against the field count.
        QTest::newRow("header length one record short, count one more")
            << 4 << 193 - 95 << 0 << none
            << "The file is damaged: its header says the header is 98 bytes long, its field descriptors take 193.";
        // These last three rows alter bytes that do not affect where records lie, so the table has
        // to import as if untouched.
        QTest::newRow("no last-update date") << -1 << 0 << 0 << QList<int>{1, 0, 2, 0, 3, 0} << "";
        QTest::newRow("last-update year byte 255") << -1 << 0 << 0 << QList<int>{1, 255} << "";
        QTest::newRow("FoxBASE version byte") << -1 << 0 << 0 << QList<int>{0, 0x02} << "";
    }
    void dBaseHeaderAgainstTheFile()
    {
        QFETCH(int, recordCount);
        QFETCH(int, headerLength);
        QFETCH(int, cut);
        QFETCH(QList<int>, patch);
        QFETCH(QString, fault);
        const QString path = m_files.FilePath(QStringLiteral("entries.dbf"));
        // The rows share one path, so the table damaged by the previous row is removed before a
        // whole one is written.
        QFile::remove(path);
        QVERIFY(WriteEntryTable(path, 3));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Confirms the layout the data rows rely on. Both lengths are stored low byte first,
            // and the shift binds tighter than the bitwise or, so 193 is byte 8 plus 256 times
            // byte 9.
            const QByteArray header = file.read(12);
            QCOMPARE(quint8(header[8]) | quint8(header[9]) << 8, 193);
            QCOMPARE(quint8(header[10]) | quint8(header[11]) << 8, 95);
        }
        QVERIFY(DamageTable(path, recordCount, headerLength, cut));
        QVERIFY(PatchBytes(path, patch));
        TImportSettings settings = Settings(ikEntries, false, QString(), path);
        settings.DBase = true;
        // The table has five columns and none for the employee code, so target 2 is left out and
        // people are found by name.
        settings.ColumnTargets = {0, 1, 3, 4, 5};
        const QStringList before = ImportSnapshot(m_db.Data());
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        QCOMPARE(RunImport(m_db.DataMod(), settings, errors), fault.isEmpty());
        // Damage concerns the file as a whole: it comes as one message, and no record is listed as
        // failed.
        QCOMPARE(Messages(errors), QStringList());
        if (fault.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(ImportSnapshot(m_db.Data()).filter(QStringLiteral("Entry|Baker")),
                     (QStringList{"Entry|Baker|Sick|2024-06-03|4|E", "Entry|Baker|Sick|2024-06-04|4|E",
                                  "Entry|Baker|Sick|2024-06-05|4|E"}));
            return;
        }
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Damaged import file"));
        QCOMPARE(messages.Last().content,
                 fault + QStringLiteral("  Nothing can be imported from it.  Please check your file selection and try again."));
        QCOMPARE(ImportSnapshot(m_db.Data()), before);
        VerifyRestored();
    }

    // A dBase numeric field holds its number with a decimal point whatever the locale ("8.00"): the
    // hours are read so under a comma locale too, at the longest width a number field allows.
    void dBaseNumbersWhateverTheLocale_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<char>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        const QLocale en(QLocale::English, QLocale::UnitedStates), de(QLocale::German, QLocale::Germany);
        // Two locales times three field shapes. The locale name starts the row name, as QTest
        // needs the rows told apart.
        for (const QLocale &locale : {en, de}) {
            const QByteArray name = locale.name().toLatin1();
            QTest::newRow(name + " N 6,2") << locale << 'N' << 6 << 2;
            QTest::newRow(name + " F 20,15") << locale << 'F' << 20 << 15;
            QTest::newRow(name + " N 20,2") << locale << 'N' << 20 << 2;
        }
    }
    void dBaseNumbersWhateverTheLocale()
    {
        QFETCH(QLocale, locale);
        QFETCH(char, type);
        QFETCH(int, width);
        QFETCH(int, decimals);
        // The reader would see "7.50" through this locale if it used it; in German the point
        // groups digits, so the value would be refused or misread.
        QLocale::setDefault(locale);
        const QString path = m_files.FilePath(QStringLiteral("numbers.dbf"));
        // Writes the number as it stands in the table, with a point and padded on the left: 7.5 in
        // a field of 6,2 becomes two blanks and "7.50". At 20,15 the value 8 takes 17 characters
        // and three blanks.
        const auto number = [&](double value) {
            return QString::number(value, 'f', decimals).rightJustified(width, QLatin1Char(' '));
        };
        const auto row = [&](const char *day, double hours) {
            return QStringList{QStringLiteral("Baker"), QStringLiteral("Bo"), QLatin1String(day), QStringLiteral("Sick"), number(hours)};
        };
        QVERIFY(dbf::WriteTable(path,
                                {{QStringLiteral("LAST"), 'C', 30}, {QStringLiteral("FIRST"), 'C', 20}, {QStringLiteral("WHEN"), 'D', 8},
                                 {QStringLiteral("REASON"), 'C', 30}, {QStringLiteral("HOURS"), type, width, decimals}},
                                {row("20240603", 8), row("20240604", 7.5), row("20240605", 0.25), row("20240606", 0)}));
        TImportSettings settings = Settings(ikEntries, false, QString(), path);
        settings.DBase = true;
        settings.ColumnTargets = {0, 1, 3, 4, 5};
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        RunImport(m_db.DataMod(), settings, errors);
        // Zero hours are refused with the same message as text that is no number. A dBase record
        // is numbered by its place in the table, hence 4.
        QCOMPARE(Messages(errors), QStringList{QStringLiteral("Record 4 - Daysaway hours not a valid number.")});
        QCOMPARE(ImportSnapshot(m_db.Data()).filter(QStringLiteral("Entry|Baker")),
                 (QStringList{"Entry|Baker|Sick|2024-06-03|8|E", "Entry|Baker|Sick|2024-06-04|7.5|E",
                              "Entry|Baker|Sick|2024-06-05|0.25|E"}));
    }

    // The error list shows the record as it stood, line breaks inside quotes included.
    void errorsCarryTheRecordText()
    {
        const QString file = m_files.FilePath(QStringLiteral("text.txt"));
        QVERIFY(WriteBytes(file, "Nobody,Here,,06/09/2024,Sick,8,\"a\nb\"\nZed\n"));
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        // Not one record imported: the run says so, and its errors still come back.
        QVERIFY(!RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(","), file), errors));
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors[0].SourceRecord, QStringLiteral("Nobody,Here,,06/09/2024,Sick,8,\"a\nb\""));
        QCOMPARE(errors[1].Message, QStringLiteral("Record 3 - No Employee record found."));
        QCOMPARE(errors[1].SourceRecord, QStringLiteral("Zed"));
    }

    // A source that cannot be read stops the run before anything is emptied.
    void missingSourceChangesNothing()
    {
        // The run below asks for replace, so an emptying done before the file is looked at would
        // show up in this comparison.
        const QStringList before = ImportSnapshot(m_db.Data());
        MessageRecorder messages;
        QList<TErrorRecClass> errors;
        QVERIFY(!RunImport(m_db.DataMod(),
                           Settings(ikEntries, true, QStringLiteral(","), m_files.FilePath(QStringLiteral("gone.txt"))),
                           errors));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Missing import file"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("The Data File you selected does not exist.  Please check your file selection and try again."));
        QCOMPARE(ImportSnapshot(m_db.Data()), before);
        VerifyRestored();
    }

    // Another copy with the tables open: exclusive access fails in the preparation. Nothing is
    // emptied, the message comes after the roll-back, and shared access is back so a later run works.
    void preparationErrorRollsBack()
    {
        const QString file = m_files.FilePath(QStringLiteral("prep.txt"));
        QVERIFY(WriteBytes(file, "Baker,Bo,,06/03/2024,Sick,4\r\n"));
        const QStringList before = ImportSnapshot(m_db.Data());
        {
            // The second copy keeps the tables open until the end of this block, which denies the
            // exclusive access a replacing run needs. The run after the block finds them free
            // again.
            auto other = m_db.SecondCopy();
            QVERIFY(other);
            MessageRecorder messages;
            messages.WatchTransaction(m_db.Data());
            QList<TErrorRecClass> errors;
            QVERIFY(!RunImport(m_db.DataMod(), Settings(ikEntries, true, QStringLiteral(","), file), errors));
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Import error"));
            QVERIFY2(messages.Last().content.startsWith(QStringLiteral("The following error occurred importing data:\r\r")),
                     qPrintable(messages.Last().content));
            QCOMPARE(messages.Last().type, mtWarning);
            QVERIFY(messages.ShownInTransaction().isEmpty());
            QCOMPARE(ImportSnapshot(m_db.Data()), before);
            // Checked while the other copy is still open: returning to shared access must not
            // depend on that copy going away.
            VerifyRestored();
        }
        QList<TErrorRecClass> errors;
        // An adding run with the same file shows that the failed one left the database usable,
        // beyond the flags checked above.
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(","), file), errors));
        QVERIFY(errors.isEmpty());
        QVERIFY(ImportSnapshot(m_db.Data()).contains(QStringLiteral("Entry|Baker|Sick|2024-06-03|4|E")));
    }

    // An unexpected error half-way through a replacing run: the emptied tables and the rows already
    // imported go back, and the error reaches the caller afterwards.
    void errorInTheMiddleRollsBackTheReplace()
    {
        const QString file = m_files.FilePath(QStringLiteral("long.txt"));
        QByteArray bytes;
        // Gives 28 * 4 = 112 records, each with its own pair of date and reason so that none is
        // refused as a duplicate. Jubilee and Leave are not among the seeded reasons, so reasons
        // made during the run have to be undone as well.
        for (int day = 1; day <= 28; ++day)
            for (const char *reason : {"Sick", "Vacation", "Jubilee", "Leave"})
                bytes += QStringLiteral("Baker,Bo,,02/%1/2024,%2,1\r\n").arg(day, 2, 10, QLatin1Char('0')).arg(QLatin1String(reason)).toLatin1();
        QVERIFY(WriteBytes(file, bytes));
        const QStringList before = ImportSnapshot(m_db.Data());
        TImportProgress progress;
        int maximum = 0;
        progress.SetProgress = [&](int max, int) { maximum = max; };
        // The exception comes out of the caller's callback and is of a type the import does not
        // raise itself, so it stands for an error nobody planned for.
        progress.ProcessMessages = [] { throw std::runtime_error("stopped"); };
        QList<TErrorRecClass> errors;
        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 RunImport(m_db.DataMod(), Settings(ikEntries, true, QStringLiteral(","), file), errors, progress));
        // The bar got its maximum before the exception, so the records had been counted by then:
        // 28 days times four reasons.
        QCOMPARE(maximum, 112);
        QCOMPARE(ImportSnapshot(m_db.Data()), before);
        VerifyRestored();
        QVERIFY(messages.ShownInTransaction().isEmpty());
    }

    // A long run shows its progress now and then, not for every record, and always ends on a full bar.
    void progressIsPacedAndEndsFull()
    {
        const QString file = m_files.FilePath(QStringLiteral("paced.txt"));
        QByteArray bytes;
        // One entry a day keeps date and reason unique; a repeated pair would be refused and the
        // list of errors not empty.
        for (int day = 0; day < 3000; ++day)
            bytes += "Baker,Bo,," + QDate(2030, 1, 1).addDays(day).toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + ",Sick,1\r\n";
        QVERIFY(WriteBytes(file, bytes));
        QList<QPair<int, int>> steps;
        int handled = 0;
        TImportProgress progress;
        progress.SetProgress = [&](int maximum, int position) { steps << qMakePair(maximum, position); };
        progress.ProcessMessages = [&] { ++handled; };
        QElapsedTimer timer;
        timer.start();
        QList<TErrorRecClass> errors;
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(","), file), errors, progress));
        QVERIFY(errors.isEmpty());
        QVERIFY(steps.size() >= 2);
        // The first step announces the total at position 0 and the last one reaches it, even when
        // the pace would have skipped the final record.
        QCOMPARE(steps.first(), qMakePair(3000, 0));
        QCOMPARE(steps.last(), qMakePair(3000, 3000));
        // Each change of the bar goes with one call to handle events; without it the new position
        // would not be painted.
        QCOMPARE(handled, steps.size());
        // Allows the first step, the last step and one for each interval that passed. With an
        // interval of 100 ms and a run of 500 ms that is 7 steps at most. The timer covers the
        // whole call, so a slow machine raises the limit along with the steps.
        QVERIFY2(steps.size() <= 2 + timer.elapsed() / progress.IntervalMs, qPrintable(QString::number(steps.size())));
    }

    // Names, codes, reasons and departments are looked up as the file's case-insensitive indexes compare
    // them: every letter in either case ("łukasz" finds "Łukasz"), the value cut to its column, no first
    // name as no value, the oldest of two namesakes. A reason made for a record that fails goes with it
    // and is made again for the next record that names it; a person imported twice is one employee.
    void lookupsCompareAsTheIndexes()
    {
        // Of the two Quinns, 21 is inserted before 20 and is the one expected below, so the older
        // row wins and not the lower ID. Employee 23 has a last name of 30 characters; the file
        // gives a longer one that matches once cut.
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, EmpCode, StartDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) VALUES "
                                 "(21, 'Quinn', 'Pat', 'Q1', '2021-01-01', 1, 1, 0), "
                                 "(20, 'Quinn', 'Pat', 'Q2', '2021-01-01', 1, 1, 0), "
                                 "(22, 'Solo', NULL, NULL, '2021-01-01', 1, 1, 0), "
                                 "(23, 'Abcdefghijklmnopqrstuvwxyz0123', 'Long', NULL, '2021-01-01', 1, 1, 0)"));
        const QString file = m_files.FilePath(QStringLiteral("lookups.txt"));
        // The hours run from 1 to 10 and serve as a label: the query sorts by them, so each result
        // line points back to its line in the file.
        QVERIFY(WriteBytes(file, QStringLiteral("AMES,al,,06/03/2024,sICK,1\n"
                                                "NOWAK,\u0142ukasz,,06/03/2024,Sick,2\n"
                                                "nowak,\u0141ukasz,,06/04/2024,Sick,3\n"
                                                ",,e7,06/03/2024,Sick,4\n"
                                                "quinn,pat,,06/03/2024,Sick,5\n"
                                                "Solo,,,06/03/2024,Sick,6\n"
                                                "abcdefghijklmnopqrstuvwxyz0123 and more,Long,,06/03/2024,Sick,7\n"
                                                "Nobody,Here,,06/05/2024,Ski Day,8\n"
                                                "Ames,Al,,06/05/2024,ski day,9\n"
                                                "Baker,Bo,,06/05/2024,SKI DAY,10\n")
                                     .toUtf8()));
        QList<TErrorRecClass> errors;
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEntries, false, QStringLiteral(","), file), errors));
        QCOMPARE(Messages(errors), (QStringList{"Record 8 - No Employee record found."}));
        db::Query entries(m_db.Data());
        // The date keeps the seeded entries out, and %g prints whole hours without a fraction, as
        // in "1:1:Sick".
        entries.AddLine(QStringLiteral("SELECT d.EmpID || ':' || printf('%g', d.Hours) || ':' || r.Reason AS Line "
                                       "FROM Daysaway d JOIN Reason r ON r.ReasonID = d.ReasonID "
                                       "WHERE d.WeekDate >= '2024-06-01' ORDER BY d.Hours"));
        entries.Open();
        QStringList lines;
        for (; !entries.Eof() && !entries.IsEmpty(); entries.Next())
            lines << entries.AsString(QStringLiteral("Line"));
        QCOMPARE(lines, (QStringList{"1:1:Sick", "4:2:Sick", "4:3:Sick", "6:4:Sick", "21:5:Sick", "22:6:Sick", "23:7:Sick",
                                     "1:9:ski day", "2:10:ski day"}));

        const QString people = m_files.FilePath(QStringLiteral("people.txt"));
        // The second line is the same person in other letter case. It updates start date and
        // position, while the stored spelling, the code E8 and the department code SU stay, as its
        // own code columns are blank.
        QVERIFY(WriteBytes(people, "Fox,Fay,E8,05/01/2024,,Y,Support,SU,Agent\r\n"
                                   "FOX,fay,,05/02/2024,,Y,SUPPORT,,Lead\r\n"
                                   "Gray,Gus,E9,05/03/2024,,Y,sales,,\r\n"));
        QVERIFY(RunImport(m_db.DataMod(), Settings(ikEmployees, false, QStringLiteral(","), people), errors));
        // The list still held the error of the first run when it was passed in, so this also shows
        // that a run starts with an empty list.
        QVERIFY(errors.isEmpty());
        const QStringList snapshot = ImportSnapshot(m_db.Data());
        QVERIFY(snapshot.contains(QStringLiteral("Emp|Fox|Fay|E8|2024-05-02||active 1|eligible 1|Support|Lead|")));
        QVERIFY(snapshot.contains(QStringLiteral("Emp|Gray|Gus|E9|2024-05-03||active 1|eligible 1|Sales||")));
        QCOMPARE(snapshot.filter(QStringLiteral("Emp|Fox|")).size(), 1);
        // "SUPPORT" and "sales" found the existing departments; a comparison that minds the case
        // would have made four of them.
        QCOMPARE(snapshot.filter(QStringLiteral("Dept|")), (QStringList{"Dept|Sales|SA", "Dept|Support|SU"}));
    }

    void newReasonCode_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        // The first column lists the codes already in use as one text. Candidates are the
        // characters of the name in order, upper-cased, then the digits 0 to 9, and at last a
        // blank.
        QTest::newRow("first letter free") << "VS" << "Jury Duty" << "J";
        QTest::newRow("next letter") << "JVS" << "Jury Duty" << "U";
        // J, U, R and Y are taken, so the search comes to the blank between the words, which is a
        // valid code of its own here.
        QTest::newRow("the blank counts") << "JURY" << "Jury Duty" << " ";
        QTest::newRow("then digits") << "JURY DT" << "Jury Duty" << "0";
        QTest::newRow("first free digit") << "JURY DT012" << "Jury Duty" << "3";
        // Characters and digits are used up, so the blank is returned although it is taken: the
        // same answer as two rows above spells a different outcome.
        QTest::newRow("nothing left") << "JURY DT0123456789" << "Jury Duty" << " ";
        // The name starts with a lower-case letter whose capital is taken, which tests
        // upper-casing outside Latin-1. The next letter is returned, also as a capital.
        QTest::newRow("beyond 8 bits") << QStringLiteral("\u0141") << QStringLiteral("\u0142\u00f3d\u017a")
                                       << QStringLiteral("\u00d3");
        QTest::newRow("upper-cased") << "" << "sick" << "S";
    }
    void newReasonCode()
    {
        QFETCH(QString, taken);
        QFETCH(QString, name);
        QFETCH(QString, code);
        const TImportSettings settings = Settings(ikEntries, false, QString(), QString());
        TImportRun run(m_db.DataMod(), settings);
        for (const QChar c : taken)
            run.ReasonCodes().insert(c);
        QCOMPARE(run.NewReasonCode(name), code);
        // The code is taken from now on, unless it is the blank of a name with nothing left.
        const bool nothingLeft = code == u" " && taken.contains(u' ');
        QCOMPARE(run.ReasonCodes().contains(code.at(0)), !nothingLeft || taken.contains(code.at(0)));
        // A second request for the same name has to move on: with V and S taken, Jury Duty gets J
        // first and then U.
        if (!nothingLeft)
            QVERIFY(run.NewReasonCode(name) != code);
    }

    // The codes in use come from every reason: its code, or the first letter of a reason without one.
    void reasonCodesInUse()
    {
        // The reason has no code, so its first letter B has to be counted as taken. Otherwise a
        // new reason could be given a letter that already stands for this one.
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag) VALUES (9, 'Bereavement', NULL, 1)"));
        const TImportSettings settings = Settings(ikEntries, false, QString(), QString());
        TImportRun run(m_db.DataMod(), settings);
        run.LoadReasonCodes();
        QCOMPARE(run.ReasonCodes(), (QSet<QChar>{u'V', u'S', u'J', u'B'}));
    }

    void textRecords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QStringList>("records"); // "<line>:" + columns joined by "|"
        QTest::newRow("tabs give four columns") << "a\tb\tc\td\r\n" << "\t" << QStringList{"1:a|b|c|d"};
        // CR, LF and CR LF each end one line, so CR LF does not raise the number by two. The last
        // record needs no line end.
        QTest::newRow("CR, LF and CR LF") << "a,b\rc,d\ne,f\r\ng" << "," << QStringList{"1:a|b", "2:c|d", "3:e|f", "4:g"};
        QTest::newRow("empty lines are no records") << "\n\na\n\n \nb\n" << "," << QStringList{"3:a", "6:b"};
        QTest::newRow("delimiters only are a record") << "\t\t\n" << "\t" << QStringList{"1:||"};
        QTest::newRow("quoted delimiter, quote, line break")
            << "\"a,b\",\"say \"\"hi\"\"\",\"x\r\ny\"\nnext" << ","
            << QStringList{"1:a,b|say \"hi\"|x\r\ny", "3:next"};
        // The blank after a delimiter is dropped when a quote follows, so the comma inside the
        // quotes does not cut the value.
        QTest::newRow("blank before a quote") << "a, \"b,c\"" << "," << QStringList{"1:a|b,c"};
        QTest::newRow("quote inside a plain value") << "5\" disk,x" << "," << QStringList{"1:5\" disk|x"};
        // With no closing quote to be found, the quote is kept as an ordinary character and the
        // value ends at its own line, instead of swallowing the rest of the file.
        QTest::newRow("quote left open reads as plain")
            << "a,\"b\nc,d\n" << "," << QStringList{"1:a|\"b", "2:c|d"};
        QTest::newRow("trailing and doubled delimiters") << "a,,b,\n" << "," << QStringList{"1:a||b|"};
        QTest::newRow("no delimiter") << "a,b\tc\n" << "" << QStringList{"1:a,b\tc"};
        // Each record is read over the one before: fewer columns, shorter or longer values, quoted
        // after plain.
        QTest::newRow("records of changing shape")
            << "long value,b,c\nx\n\"q,1\",\"\"\nlonger value still,y\n" << ","
            << QStringList{"1:long value|b|c", "2:x", "3:q,1|", "4:longer value still|y"};
    }
    void textRecords()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QStringList, records);
        const QString file = m_files.FilePath(QStringLiteral("records.txt"));
        QVERIFY(WriteBytes(file, text.toUtf8()));
        TTextImportSource source(file, delimiter);
        QVERIFY(source.Open());
        QStringList read;
        QList<QStringList> kept; // values a reader holds on to keep their text after the next record
        while (source.Next()) {
            read << QString::number(source.RecordNumber()) + QLatin1Char(':') + source.Columns.join(QLatin1Char('|'));
            // The copy shares its text with Columns until one of them changes. Should the reader
            // write into that text in place, the values kept here would change too.
            kept << source.Columns;
        }
        QCOMPARE(read, records);
        for (int i = 0; i < records.size(); ++i)
            QCOMPARE(kept[i].join(QLatin1Char('|')), records[i].mid(records[i].indexOf(QLatin1Char(':')) + 1));
        // Asked after the last record was read, so counting must not depend on where the reader
        // stands.
        QCOMPARE(source.CountRecords(), records.size());
    }

    // A long file is read a piece at a time: the source holds a small part of it, however long it is,
    // and still gives every record, those cut apart where one piece ends and the next begins included
    // (quoted values with line breaks and characters of two and three bytes among them).
    void longFileReadInPieces()
    {
        // A record covers two lines, one break inside the quotes and one at its end, and mixes
        // characters of one, two and three bytes. A piece can therefore end inside a quoted value
        // or inside a character.
        const QByteArray record = QStringLiteral("\"Smith, Jo\",\"line one\nline two\",01/02/2024,Ma\u00f1ana \u20ac,8.5\r\n").toUtf8();
        QByteArray bytes;
        const int records = 600000;
        bytes.reserve(record.size() * records);
        for (int i = 0; i < records; ++i)
            bytes += record;
        const QString file = m_files.FilePath(QStringLiteral("long.csv"));
        QVERIFY(WriteBytes(file, bytes));
        QProcess reader;
        // The reading is done in a process of its own, because this one holds the whole file in
        // memory and its peak would hide that of the reader.
        reader.start(QStringLiteral(TEST_HELPER_DIR "/sourcereader"), {file, QStringLiteral(",")});
        QVERIFY(reader.waitForFinished(120000));
        const QStringList answer = QString::fromUtf8(reader.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        QCOMPARE(answer.value(0), QStringLiteral("records"));
        QCOMPARE(answer.value(1).toInt(), records);
        QCOMPARE(answer.value(2).toInt(), records);
        // Five columns for each record, so a record cut wrongly at the end of a piece would show
        // in the sum even if the number of records were right.
        QCOMPARE(answer.value(3).toLongLong(), 5LL * records);
        // The file is 42 MB: held whole as text it would be more than twice that.
        const qint64 grewKiB = answer.value(5).toLongLong();
#ifndef __SANITIZE_ADDRESS__
        // The address sanitizer keeps freed memory in quarantine: the peak says nothing about the reader.
        QVERIFY2(grewKiB < 24 * 1024, qPrintable(QStringLiteral("the reader grew by %1 KiB").arg(grewKiB)));
#else
        Q_UNUSED(grewKiB);
#endif

        // Record by record the same as the text cut whole.
        TTextImportSource source(file, QStringLiteral(","));
        QVERIFY(source.Open());
        QVERIFY(source.ReadAsUtf8());
        // The reference: the same bytes decoded in one go and cut by CutRecord, without pieces and
        // therefore without joins between them.
        const QString text = QString::fromUtf8(bytes);
        qsizetype pos = 0;
        int line = 1;
        QStringList expected;
        int read = 0;
        while (source.Next()) {
            // Position, line and columns are passed by reference and carried from call to call, so
            // both readers move through the text in step.
            QVERIFY(TTextImportSource::CutRecord(text, pos, QLatin1Char(','), true, expected, line));
            if (source.Columns != expected || source.RecordNumber() != 2 * read + 1)
                QFAIL(qPrintable(QStringLiteral("record %1 reads %2").arg(read + 1).arg(source.Columns.join(u'|'))));
            ++read;
        }
        QCOMPARE(read, records);
    }

    void decoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("utf8");
        // The mark settles the encoding and is not part of the text.
        QTest::newRow("mark") << QByteArray("\xEF\xBB\xBFZo\xC3\xAB") << QStringLiteral("Zo\u00eb") << true;
        QTest::newRow("valid UTF-8") << QByteArray("Zo\xC3\xAB") << QStringLiteral("Zo\u00eb") << true;
        // EB before a blank is not valid UTF-8, so the text is read as Windows-1252. The byte 80
        // tells this from Latin-1, where it would be a control character and not the euro sign.
        QTest::newRow("Windows-1252") << QByteArray("Zo\xEB \x80") << QStringLiteral("Zo\u00eb \u20ac") << false;
        QTest::newRow("plain ASCII") << QByteArray("abc") << QStringLiteral("abc") << true;
    }
    void decoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(bool, utf8);
        // Starts as the opposite of the expected value, so the test fails if Decode does not set
        // it.
        bool readAsUtf8 = !utf8;
        QCOMPARE(TTextImportSource::Decode(bytes, &readAsUtf8), text);
        QCOMPARE(readAsUtf8, utf8);
    }
};

QTEST_MAIN(TestPluginImportRun)
#include "tst_PluginImportRun.moc"
