/*
 * Checks that the Daysaway tables are created with the expected columns, indexes and descriptions,
 * and that tables in older layouts are upgraded without losing their records. Tests build a
 * starting state through Table or raw SQLite, call CreateMissingTables, UpdateTableStructure or
 * CreateMemoryTables, and read the result back. Layouts are turned into short texts, so a whole
 * table compares in one step and a mismatch shows as readable text. The tests share one folder,
 * session and database, which are set up afresh before each run. Where raw SQLite reads or changes
 * the data file, the database is disconnected first.
 */
#include <QtTest>
#include <sqlite3.h>

#include "core/data/CreateTables.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/HelperProcess.h"
#include "support/MessageRecorder.h"
#include "support/TempDataFolder.h"
#include "support/TestDatabase.h"

using namespace db;

namespace {

// Columns written the way the table list reads: "Name T [n] [req]" joined by "; ".
QString DescribeFields(const FieldDefs &fields)
{
    // The size is written for strings only, so a required string of 20 gives "PreferID S20 req"
    // and a required integer "DeptID I32 req". Fields keep their stored order, which makes column
    // order part of the comparison.
    QStringList parts;
    for (const FieldDef &f : fields) {
        QString type;
        switch (f.Type) {
        case FieldType::String: type = QStringLiteral("S%1").arg(f.Size); break;
        case FieldType::SmallInt: type = QStringLiteral("I16"); break;
        case FieldType::Integer: type = QStringLiteral("I32"); break;
        case FieldType::Boolean: type = QStringLiteral("B"); break;
        case FieldType::Float: type = QStringLiteral("F"); break;
        case FieldType::Date: type = QStringLiteral("D"); break;
        case FieldType::DateTime: type = QStringLiteral("DT"); break;
        case FieldType::Memo: type = QStringLiteral("M"); break;
        }
        parts << f.Name + QLatin1Char(' ') + type + (f.Required ? QStringLiteral(" req") : QString());
    }
    return parts.join(QStringLiteral("; "));
}

// Indexes as "P on A;B" or "\"Name\" on A;B U CI", sorted so the order of reading does not matter.
QString DescribeIndexes(const IndexDefs &indexes)
{
    QStringList parts;
    for (const IndexDef &i : indexes) {
        // A primary index is written as P without its name, and its Unique flag is not written
        // either. A unique, case-folding index on DeptName becomes "DeptName" on DeptName U CI,
        // with the name in quotes.
        QString text = (i.Primary ? QStringLiteral("P") : QLatin1Char('"') + i.Name + QLatin1Char('"')) + QStringLiteral(" on ")
                       + i.Fields.join(QLatin1Char(';'));
        if (!i.Primary && i.Unique)
            text += QStringLiteral(" U");
        if (i.CaseInsensitive)
            text += QStringLiteral(" CI");
        parts << text;
    }
    // The quote character sorts before the letter P, so expected texts list the named indexes
    // first, in order of name, and the primary index last.
    parts.sort();
    return parts.join(QStringLiteral("; "));
}

// The whole stored layout of the data file, to prove that a second upgrade changes nothing.
QString SchemaText(const QString &path)
{
    // Reads through a read-only connection of its own, independent of Session and Database.
    // Callers disconnect the database before they call this.
    sqlite3 *handle = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // SQLite stores no SQL text for the indexes it makes itself, and joining a null would turn the
    // whole line into null; ifnull keeps the type and name of such entries. Sorting by name keeps
    // the text independent of the order in which entries were created.
    sqlite3_prepare_v2(handle, "SELECT type || ' ' || name || ' ' || ifnull(sql, '') FROM sqlite_master ORDER BY name", -1,
                       &stmt, nullptr);
    QStringList lines;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        lines << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
    return lines.join(QLatin1Char('\n'));
}

// Short form for one column of a hand-built table. The size matters for strings, so other types
// pass 0 when they only need to reach the required flag.
FieldDef F(const char *name, FieldType type, int size = 0, bool required = false)
{
    return FieldDef{QString::fromLatin1(name), type, size, required};
}

// The name stays empty, and Unique is set together with Primary. The order of the fields given
// here is the order of the key.
IndexDef PrimaryOn(QStringList fields)
{
    IndexDef i;
    i.Fields = fields;
    i.Primary = i.Unique = true;
    return i;
}

} // namespace

// Qt Test runs each private slot as a test, except init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name. A test with rows runs once per row, with
// init before and cleanup after each one.
class tst_Schema : public QObject {
    Q_OBJECT

    TempDataFolder m_dir;
    // Declared before m_db on purpose: members are destroyed in reverse order, so the database
    // goes before the session it was built on.
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Database> m_db;

    // Replaces both engine objects and points the new database at the folder. It also works in the
    // middle of a test, which the missing-file test uses to move to another folder.
    void OpenEngine(const QString &folder)
    {
        // The old database has to go first, because the assignment on the next line destroys the
        // session that it refers to.
        m_db.reset();
        m_session = std::make_unique<Session>();
        m_session->Open();
        m_db = std::make_unique<Database>(*m_session, QStringLiteral("DaysawayDatabase"));
        m_db->SetDirectory(folder);
    }

private slots:
    void init()
    {
        // Clearing the folder removes the data file of the run before, so each test and each data
        // row starts without tables.
        QDir(m_dir.Path()).removeRecursively();
        QDir().mkpath(m_dir.Path());
        OpenEngine(m_dir.Path());
    }
    void cleanup()
    {
        // Same order as in OpenEngine: the database is released while its session still exists.
        m_db.reset();
        m_session.reset();
    }

    // One row for each of the 13 tables, with its columns in stored order, its indexes as sorted
    // by DescribeIndexes, and its description. A change to the schema needs the matching change
    // here, and a new table also changes the step counts of 13 further down.
    void newDatabaseHasEveryTable_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("indexes");
        QTest::addColumn<QString>("description");
        QTest::newRow("BenefitDetail") << "BenefitDetail"
            << "PolicyID I32 req; StartMonths I16 req; DisplayStartPeriod S1; EndMonths I16; DisplayEndPeriod S1; "
               "EarnedHours F; DisplayEarnedHours F; DisplayEarnedPeriod S1; CarryOverHours F; MaximumHours F"
            << "P on PolicyID;StartMonths" << "Benefit Accrual Policy Details";
        QTest::newRow("BenefitPolicy") << "BenefitPolicy"
            << "PolicyID I32 req; ReasonID I32; PolicyName S30; AccrualCode S1; ValidateCode S1; RateIncrease S1; "
               "DefaultPolicy B; LockedBy S30"
            << "\"PolicyName\" on ReasonID;PolicyName U CI; P on PolicyID" << "Benefit Policies";
        QTest::newRow("Dept") << "Dept"
            << "DeptID I32 req; DeptName S50; DeptCode S15; ActiveFlag B; ManagerID I32; LockedBy S30"
            << "\"DeptName\" on DeptName U CI; P on DeptID" << "Departments";
        QTest::newRow("EmpAccrual") << "EmpAccrual"
            << "EmpID I32 req; ReasonID I32 req; AccruedHours F; AccrualDate D; LockedBy S30"
            << "P on EmpID;ReasonID" << "Employee Benefit Accruals";
        // This table is expected to have no description, so the empty text is a real expectation
        // and is compared like the others.
        QTest::newRow("EmpBenefit") << "EmpBenefit" << "EmpID I32 req; ReasonID I32 req; PolicyID I32; LockedBy S30"
            << "P on EmpID;ReasonID" << "";
        QTest::newRow("EmpField") << "EmpField" << "EmpID I32 req; FieldID I32 req; FieldValue S30; LockedBy S30"
            << "P on EmpID;FieldID" << "Employee values for User Defined fields";
        QTest::newRow("Employee") << "Employee"
            << "EmpID I32 req; LastName S30; FirstName S20; StartDate D; EndDate D; ActiveFlag B; EligibleFlag B; "
               "EmpCode S15; DeptID I32; Position S30; Comments M; LockedBy S30"
            << "\"EmpCode\" on EmpCode CI; \"EmpName\" on LastName;FirstName CI; P on EmpID" << "Employee Information";
        QTest::newRow("Field") << "Field" << "FieldID I32 req; FieldDesc S30; ActiveFlag B; LockedBy S30"
            << "\"FieldName\" on FieldDesc U CI; P on FieldID" << "User Defined Employee Information Fields";
        QTest::newRow("NextID") << "NextID" << "TableName S10 req; NextID I32 req" << "P on TableName"
            << "Next Table ID Number";
        QTest::newRow("Prefer") << "Prefer" << "PreferID S20 req; PreferValue S50; LockedBy S30" << "P on PreferID"
            << "User Preferences and Parameters";
        QTest::newRow("Reason") << "Reason"
            << "ReasonID I32 req; Reason S30; ReasonCode S1; ActiveFlag B; PaidFlag B; OvertimeFlag B; PolicyFlag B; "
               "DisplayColor I32; LockedBy S30"
            << "\"ReasonCode\" on ReasonCode CI; \"ReasonName\" on Reason U CI; P on ReasonID" << "Daysaway Reasons";
        QTest::newRow("Daysaway") << "Daysaway"
            << "EmpID I32 req; WeekDate D req; ReasonID I32 req; Hours F; Comments M; RecType S1; ApprovedBy S10; "
               "ApprovedWhen DT; LockedBy S30"
            << "\"DateReason\" on WeekDate;ReasonID; P on EmpID;WeekDate;ReasonID" << "Employee Daysaway";
        QTest::newRow("Users") << "Users" << "UserID I32 req; UserName S30; UserAccess S1; EmpID I32; LockedBy S30"
            << "\"UserName\" on UserName U CI; P on UserID" << "Daysaway Users";
    }
    void newDatabaseHasEveryTable()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, indexes);
        QFETCH(QString, description);
        // All tables are created again for each row, although a row checks just one of them.
        CountingProgress progress;
        CreateMissingTables(*m_db, true, &progress);
        // One step per table. The count is the same for every row because the folder was empty
        // before the call.
        QCOMPARE(progress.Steps, 13);
        Table t(*m_db, table);
        QVERIFY(t.Exists());
        QCOMPARE(DescribeFields(t.FieldDefs()), columns);
        QCOMPARE(DescribeIndexes(t.IndexDefs()), indexes);
        QCOMPARE(t.Description(), description);
    }

    // For Reason and Field the index name differs from the column name, for example ReasonName on
    // column Reason. Those rows prove that the error names the index and not the column.
    void caseOnlyDuplicateNamesTheIndex_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("keyField");
        QTest::addColumn<QString>("nameField");
        QTest::addColumn<QString>("index");
        QTest::newRow("Dept") << "Dept" << "DeptID" << "DeptName" << "DeptName";
        QTest::newRow("Reason") << "Reason" << "ReasonID" << "Reason" << "ReasonName";
        QTest::newRow("Field") << "Field" << "FieldID" << "FieldDesc" << "FieldName";
        QTest::newRow("Users") << "Users" << "UserID" << "UserName" << "UserName";
    }
    void caseOnlyDuplicateNamesTheIndex()
    {
        QFETCH(QString, table);
        QFETCH(QString, keyField);
        QFETCH(QString, nameField);
        QFETCH(QString, index);
        CreateMissingTables(*m_db, false, nullptr);
        Table t(*m_db, table);
        t.Open();
        t.Append();
        t.SetField(keyField, 1);
        t.SetField(nameField, QStringLiteral("Sales"));
        t.Post();
        t.Append();
        // A new key value, so the primary index has no objection and only the name index can
        // refuse the record.
        t.SetField(keyField, 2);
        t.SetField(nameField, QStringLiteral("SALES"));
        try {
            // The post has to throw. If it returns, QFAIL ends the test on the next line.
            t.Post();
            QFAIL("a case-only duplicate was accepted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::DuplicateKey);
            // The name is looked for inside its quotes, as in index 'FieldName', so a message that
            // mentions only the column does not pass.
            QVERIFY2(error.Message().contains(QStringLiteral("index '%1'").arg(index)), qPrintable(error.Message()));
        }
        // Gives up the refused record before counting, so that the count shows just the first one.
        t.Cancel();
        QCOMPARE(t.RecordCount(), 1);
    }

    // The unique index covers ReasonID and PolicyName together, so a name may repeat under another
    // reason but not under the same one, whatever its case.
    void policyNameIsUniquePerReason()
    {
        CreateMissingTables(*m_db, false, nullptr);
        Table t(*m_db, QStringLiteral("BenefitPolicy"));
        t.Open();
        const auto add = [&](int id, int reason, const char *name) {
            t.Append();
            t.SetField(QStringLiteral("PolicyID"), id);
            t.SetField(QStringLiteral("ReasonID"), reason);
            t.SetField(QStringLiteral("PolicyName"), QString::fromLatin1(name));
            t.Post();
        };
        add(1, 1, "Standard");
        add(2, 2, "standard"); // another reason: allowed
        // PolicyID 3 is new, but reason 1 with STANDARD folds to the same pair as reason 1 with
        // Standard from the first record, so the name index refuses it.
        QVERIFY_THROWS_EXCEPTION(EngineError, add(3, 1, "STANDARD"));
    }

    void createSkipsExistingTablesButStillSteps()
    {
        {
            // A cut-down Dept with two columns, no name index and one record. Each of these would
            // show if the creation replaced or altered the table.
            Table dept(*m_db, QStringLiteral("Dept"));
            dept.CreateTable({F("DeptID", FieldType::Integer, 0, true), F("DeptName", FieldType::String, 50)},
                             {PrimaryOn({QStringLiteral("DeptID")})});
            dept.Open();
            dept.Append();
            dept.SetField(QStringLiteral("DeptID"), 7);
            dept.SetField(QStringLiteral("DeptName"), QStringLiteral("Kept"));
            dept.Post();
            dept.Close();
            // Users is made from the program's own schema, so the creation meets one existing
            // table that differs from the current layout and one that matches it.
            const TTableSchema users = TableSchema(QStringLiteral("Users"));
            Table(*m_db, users.Name).CreateTable(users.Fields, users.Indexes, users.Description);
        }
        CountingProgress progress;
        progress.Begin(QString(), 13);
        CreateMissingTables(*m_db, true, &progress);
        // Only 11 tables were missing, yet all 13 count as steps, so a progress display reaches
        // its end even when tables are skipped.
        QCOMPARE(progress.Steps, 13);
        for (const QString &name : DaysawayTableNames())
            QVERIFY2(Table(*m_db, name).Exists(), qPrintable(name));
        Table dept(*m_db, QStringLiteral("Dept"));
        dept.Open();
        QCOMPARE(dept.RecordCount(), 1);
        QCOMPARE(dept.AsString(QStringLiteral("DeptName")), QStringLiteral("Kept"));
        // The existing table was left as it was: no index was added to it by the creation.
        QCOMPARE(IndexOfIndex(dept.IndexDefs(), QStringLiteral("DeptName")), -1);

        // With the flag false no step is reported, even though a progress object is passed.
        CountingProgress quiet;
        CreateMissingTables(*m_db, false, &quiet);
        QCOMPARE(quiet.Steps, 0);
    }

    void upgradeBringsOlderLayoutUp()
    {
        // Older layouts: no RateIncrease and no PolicyName index; short name columns, no name indexes.
        Table policy(*m_db, QStringLiteral("BenefitPolicy"));
        // Seven columns, the last being LockedBy at position 6. The position check after the
        // upgrade relies on this.
        policy.CreateTable({F("PolicyID", FieldType::Integer, 0, true), F("ReasonID", FieldType::Integer),
                            F("PolicyName", FieldType::String, 30), F("AccrualCode", FieldType::String, 1),
                            F("ValidateCode", FieldType::String, 1), F("DefaultPolicy", FieldType::Boolean),
                            F("LockedBy", FieldType::String, 30)},
                           {PrimaryOn({QStringLiteral("PolicyID")})});
        policy.Open();
        policy.Append();
        // ReasonID is left unset, so the upgrade has to build the index on ReasonID and PolicyName
        // over a record that lacks the first of the two.
        policy.SetField(QStringLiteral("PolicyID"), 1);
        policy.SetField(QStringLiteral("PolicyName"), QStringLiteral("Vacation"));
        policy.Post();
        policy.Close();

        Table emp(*m_db, QStringLiteral("Employee"));
        // Name widths of 20 and 15, which the upgrade must widen to 30 and 20 while keeping the
        // record.
        emp.CreateTable({F("EmpID", FieldType::Integer, 0, true), F("LastName", FieldType::String, 20),
                         F("FirstName", FieldType::String, 15), F("EmpCode", FieldType::String, 15)},
                        {PrimaryOn({QStringLiteral("EmpID")})});
        emp.Open();
        emp.Append();
        emp.SetField(QStringLiteral("EmpID"), 5);
        emp.SetField(QStringLiteral("LastName"), QStringLiteral("Abernathy"));
        emp.SetField(QStringLiteral("FirstName"), QStringLiteral("Constance"));
        emp.Post();
        emp.Close();

        Table dept(*m_db, QStringLiteral("Dept"));
        dept.CreateTable({F("DeptID", FieldType::Integer, 0, true), F("DeptName", FieldType::String, 50)},
                         {PrimaryOn({QStringLiteral("DeptID")})});

        // The tables were closed or never opened before this point, so the upgrade does not run
        // against a cursor of this test.
        for (const char *name : {"BenefitPolicy", "Employee", "Dept"})
            UpdateTableStructure(*m_db, QString::fromLatin1(name));

        const FieldDefs policyFields = policy.FieldDefs();
        // The old columns fill positions 0 to 6, so the added one lands at 7. In a newly created
        // table RateIncrease stands at 5, so code must find columns by name and not by position.
        QCOMPARE(IndexOfField(policyFields, QStringLiteral("RateIncrease")), 7); // behind LockedBy
        QCOMPARE(policyFields[7].Size, 1);
        QVERIFY(IndexOfIndex(policy.IndexDefs(), QStringLiteral("PolicyName")) >= 0);
        policy.Open();
        QCOMPARE(policy.AsString(QStringLiteral("PolicyName")), QStringLiteral("Vacation"));
        policy.Close();

        const FieldDefs empFields = emp.FieldDefs();
        QCOMPARE(empFields[IndexOfField(empFields, QStringLiteral("LastName"))].Size, 30);
        QCOMPARE(empFields[IndexOfField(empFields, QStringLiteral("FirstName"))].Size, 20);
        QCOMPARE(DescribeIndexes(emp.IndexDefs()),
                 QStringLiteral("\"EmpCode\" on EmpCode CI; \"EmpName\" on LastName;FirstName CI; P on EmpID"));
        emp.Open();
        QCOMPARE(emp.AsString(QStringLiteral("FirstName")), QStringLiteral("Constance"));
        emp.Close();
        QCOMPARE(DescribeIndexes(dept.IndexDefs()), QStringLiteral("\"DeptName\" on DeptName U CI; P on DeptID"));

        // Twice changes nothing.
        m_db->Disconnect();
        // Taken after disconnecting, so the text is read from the file while this test's database
        // has no connection to it.
        const QString before = SchemaText(m_db->DataFilePath());
        for (const char *name : {"BenefitPolicy", "Employee", "Dept"})
            UpdateTableStructure(*m_db, QString::fromLatin1(name));
        m_db->Disconnect();
        QCOMPARE(SchemaText(m_db->DataFilePath()), before);
    }

    // Old widths, then the widths expected after the upgrade. Widths 20 and 15 grow to 30 and 20,
    // while 25 and 40 become 30 and 40 because the first name is already wider. With the last name
    // at 30, a first name of 10 stays at 10, so reaching 30 counts as already upgraded.
    void upgradeNeverNarrowsNames_data()
    {
        QTest::addColumn<int>("lastSize");
        QTest::addColumn<int>("firstSize");
        QTest::addColumn<int>("expectedLast");
        QTest::addColumn<int>("expectedFirst");
        QTest::newRow("short last, short first") << 20 << 15 << 30 << 20;
        QTest::newRow("short last, wide first") << 25 << 40 << 30 << 40;
        QTest::newRow("30 with another first width") << 30 << 10 << 30 << 10;
        QTest::newRow("wider than current") << 45 << 35 << 45 << 35;
    }
    void upgradeNeverNarrowsNames()
    {
        QFETCH(int, lastSize);
        QFETCH(int, firstSize);
        QFETCH(int, expectedLast);
        QFETCH(int, expectedFirst);
        Table emp(*m_db, QStringLiteral("Employee"));
        emp.CreateTable({F("EmpID", FieldType::Integer, 0, true), F("LastName", FieldType::String, lastSize),
                         F("FirstName", FieldType::String, firstSize), F("EmpCode", FieldType::String, 15)},
                        {PrimaryOn({QStringLiteral("EmpID")})});
        // Fills the old column to its full width, for example 45 letters in the last row, so a
        // shortened value would show when it is read back.
        const QString longLast = QString(lastSize, QLatin1Char('L'));
        emp.Open();
        emp.Append();
        emp.SetField(QStringLiteral("EmpID"), 1);
        emp.SetField(QStringLiteral("LastName"), longLast);
        emp.Post();
        emp.Close();
        UpdateTableStructure(*m_db, QStringLiteral("Employee"));
        const FieldDefs fields = emp.FieldDefs();
        QCOMPARE(fields[IndexOfField(fields, QStringLiteral("LastName"))].Size, expectedLast);
        QCOMPARE(fields[IndexOfField(fields, QStringLiteral("FirstName"))].Size, expectedFirst);
        emp.Open();
        QCOMPARE(emp.AsString(QStringLiteral("LastName")), longLast);
    }

    // Files of an older release fold case on the date of the date index, which keeps the engine from
    // using it for "WeekDate = ?": the upgrade builds it again, and the day's rows are then found through it.
    void upgradeRebuildsTheDateIndex()
    {
        // Starts from the current layout; only the date index is then put back into its older
        // form.
        CreateMissingTables(*m_db, false, nullptr);
        m_db->Disconnect();
        const QByteArray path = m_db->DataFilePath().toUtf8();
        // Opens and closes a connection for each statement, so none is left when the upgrade runs.
        // It returns the last column of each row, joined by a bar: for a query plan that is the
        // detail text, for a count the number itself, and for a statement without rows an empty
        // text.
        const auto run = [&path](const char *sql) {
            sqlite3 *handle = nullptr;
            sqlite3_open(path.constData(), &handle);
            QStringList details;
            sqlite3_stmt *stmt = nullptr;
            sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
            while (sqlite3_step(stmt) == SQLITE_ROW)
                details << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, sqlite3_column_count(stmt) - 1)));
            sqlite3_finalize(stmt);
            sqlite3_close(handle);
            return details.join(QLatin1Char('|'));
        };
        // The stored index name is the table name, a dollar sign and the index name. The older
        // form must take the same name, or the upgrade would not find it as DateReason.
        run("DROP INDEX \"Daysaway$DateReason\"");
        run("CREATE INDEX \"Daysaway$DateReason\" ON Daysaway (\"WeekDate\" COLLATE NOCASE, \"ReasonID\" COLLATE NOCASE)");
        run("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours) VALUES (1, '2024-05-14', 3, 8)");
        // The condition on EmpID offers the planner the primary key as another way in, so the plan
        // shows which index it prefers.
        const char *plan = "EXPLAIN QUERY PLAN SELECT * FROM Daysaway WHERE WeekDate = '2024-05-14' AND EmpID >= 0";
        // Confirms the starting state: with the case-folding index the plan must not use it,
        // otherwise the check after the upgrade would prove nothing.
        QVERIFY(!run(plan).contains(QLatin1String("DateReason")));

        UpdateTableStructure(*m_db, QStringLiteral("Daysaway"));
        m_db->Disconnect();
        QVERIFY2(run(plan).contains(QLatin1String("Daysaway$DateReason")), qPrintable(run(plan)));
        // The row was inserted while the old index was in place, so finding it shows that the
        // rebuilt index covers existing rows.
        QCOMPARE(run("SELECT count(*) FROM Daysaway WHERE WeekDate = '2024-05-14'"), QStringLiteral("1"));
        // A second run must leave the stored layout as it is, so the rebuild happens only when the
        // index has the older form.
        const QString before = SchemaText(m_db->DataFilePath());
        UpdateTableStructure(*m_db, QStringLiteral("Daysaway"));
        m_db->Disconnect();
        QCOMPARE(SchemaText(m_db->DataFilePath()), before);
    }

    void upgradeWithoutLastNameTellsAndGoesOn()
    {
        // Must exist before the upgrade runs, so that it catches the message.
        MessageRecorder messages;
        Table emp(*m_db, QStringLiteral("Employee"));
        emp.CreateTable({F("EmpID", FieldType::Integer, 0, true), F("EmpCode", FieldType::String, 15)},
                        {PrimaryOn({QStringLiteral("EmpID")})});
        // No exception is expected here: the missing name columns are reported as a message, and
        // the upgrade still goes on to add the EmpCode index.
        UpdateTableStructure(*m_db, QStringLiteral("Employee"));
        QVERIFY(messages.Contains(QStringLiteral("Failed to fix Employee name fields.")));
        QVERIFY(IndexOfIndex(emp.IndexDefs(), QStringLiteral("EmpCode")) >= 0);
    }

    // Another copy that has the table open, though it holds no presence slot yet, keeps the upgrade
    // off the table; once it is gone the upgrade goes through.
    void upgradeIsRefusedWhileAnotherCopyHasTheTableOpen()
    {
        Table dept(*m_db, QStringLiteral("Dept"));
        dept.CreateTable({F("DeptID", FieldType::Integer, 0, true), F("DeptName", FieldType::String, 50)},
                         {PrimaryOn({QStringLiteral("DeptID")})});
        // A separate process holds the table, since the test is about another running copy and not
        // a second object in this one.
        HelperProcess other(QStringLiteral("tableholder"), {m_dir.Path(), QStringLiteral("Dept")});
        // Waits until the helper reports ready; without this the upgrade could run before the
        // table is held and succeed.
        QVERIFY2(other.WaitReady(), qPrintable(other.Output()));
        try {
            UpdateTableStructure(*m_db, QStringLiteral("Dept"));
            QFAIL("the structure changed under another copy");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::Locked);
        }
        // The refusal must come before any change, so the name index is still absent.
        QCOMPARE(IndexOfIndex(dept.IndexDefs(), QStringLiteral("DeptName")), -1);
        other.Kill();
        // The same call now succeeds, which shows that the refused attempt left nothing behind
        // that blocks a later one.
        UpdateTableStructure(*m_db, QStringLiteral("Dept"));
        QVERIFY(IndexOfIndex(dept.IndexDefs(), QStringLiteral("DeptName")) >= 0);
    }

    void upgradeOfMissingTableRaisesMissing()
    {
        // The data file exists for the first half, so an unknown table name is tested apart from a
        // missing file.
        CreateMissingTables(*m_db, false, nullptr);
        try {
            UpdateTableStructure(*m_db, QStringLiteral("NoSuchTable"));
        } catch (...) {
            QFAIL("a table without upgrades must be left alone");
        }
        // Moves to a folder in which no table is ever created, so there is no data file. Reason,
        // unlike the unknown name above, must then raise FileMissing.
        OpenEngine(m_dir.FilePath(QStringLiteral("empty")));
        QDir().mkpath(m_dir.FilePath(QStringLiteral("empty")));
        try {
            UpdateTableStructure(*m_db, QStringLiteral("Reason"));
            QFAIL("no error for a missing data file");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::FileMissing);
        }
    }

    void memoryTablesAreCreatedOnce()
    {
        // Gets no folder, unlike m_db, but shares its session. It lives until the end of the test,
        // and its rows outlast closing and reopening the table.
        Database memory(*m_session, QStringLiteral("Memory"));
        CreateMemoryTables(memory);
        Table mem(memory, QStringLiteral("MemDaysaway"));
        mem.Open();
        mem.Append();
        mem.SetField(QStringLiteral("ReasonID"), 1);
        mem.SetField(QStringLiteral("WeekDate"), QDate(2024, 1, 2));
        mem.SetField(QStringLiteral("EmpID"), 3);
        mem.Post();
        mem.Close();
        CreateMemoryTables(memory); // exists: left with its rows
        mem.Open();
        QCOMPARE(mem.RecordCount(), 1);
        QCOMPARE(DescribeFields(mem.FieldDefs()), QStringLiteral("ReasonID I32 req; WeekDate D req; EmpID I32 req; Hours F"));
        Table accrue(memory, QStringLiteral("MemAccrue"));
        QCOMPARE(DescribeFields(accrue.FieldDefs()), QStringLiteral("YearNo I32; MonthNo I32; Hours F; RecCount I32"));
        // Nothing in this test creates a table through m_db, so a data file here would mean that
        // the memory tables had reached the disk.
        QVERIFY(!QFileInfo::exists(m_db->DataFilePath()));
    }
};

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_Schema)
#include "tst_Schema.moc"
