/*
 * Checks the table layer through real files: each test gets a fresh temporary folder and a data
 * file holding an empty Dept table, made in init and dropped in cleanup. Tests work on it through
 * Table and compare positions, values, events and error codes. Several then open a second copy on
 * the same folder, so that what they read comes from the file and not from the first table's own
 * state. Failures are expected as EngineError with a given code, and a table whose Post failed is
 * cancelled before it is used further. The helpers at the top supply definitions, rows and walks
 * in both directions.
 */
#include <QtTest>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

namespace {

// Each entry gives name, type, size and whether a value is required. DeptID alone is required
// here, which is what the test of a missing required field relies on.
FieldDefs DeptFields()
{
    return {{"DeptID", FieldType::Integer, 0, true}, {"DeptName", FieldType::String, 50, false},
            {"DeptCode", FieldType::String, 15, false}, {"ActiveFlag", FieldType::Boolean, 0, false},
            {"ManagerID", FieldType::Integer, 0, false}, {"LockedBy", FieldType::String, 30, false}};
}

// The primary index has an empty name. The three flags are primary, unique and case-insensitive,
// so two departments may not differ in the letter case of their names alone.
IndexDefs DeptIndexes()
{
    return {{"", {"DeptID"}, true, true, false}, {"DeptName", {"DeptName"}, false, true, true}};
}

// One column for each kind of value under test. Name is kept at 5 characters so that a longer text
// shows the cut to size.
FieldDefs SampleFields()
{
    return {{"ID", FieldType::Integer, 0, true},    {"Name", FieldType::String, 5, false},
            {"Small", FieldType::SmallInt, 0, false}, {"Flag", FieldType::Boolean, 0, false},
            {"Amount", FieldType::Float, 0, false},   {"Day", FieldType::Date, 0, false},
            {"Stamp", FieldType::DateTime, 0, false}, {"Notes", FieldType::Memo, 0, false}};
}

// Appends and posts one row, which stays the current one. When Post throws, the insert is still
// pending, so a caller that goes on with the table has to call Cancel first.
void AddDept(Table &table, int id, const QString &name, const QString &code = QString())
{
    table.Append();
    table.SetField("DeptID", id);
    table.SetField("DeptName", name);
    table.SetField("DeptCode", code);
    table.Post();
}

// Walks the table from First to Eof by the active index and filter, and leaves the cursor at the
// end. The IsEmpty test keeps the loop from reading a field when there is no row.
QList<int> IdsInOrder(Table &table)
{
    QList<int> ids;
    for (table.First(); !table.Eof() && !table.IsEmpty(); table.Next())
        ids << table.AsInteger("DeptID");
    return ids;
}

// The same walk from Last to Bof. It uses Prior on its own, so a comparison with the reversed
// forward list shows whether both directions agree on the order.
QList<int> IdsBackwards(Table &table)
{
    QList<int> ids;
    for (table.Last(); !table.Bof() && !table.IsEmpty(); table.Prior())
        ids << table.AsInteger("DeptID");
    return ids;
}

} // namespace

class TestDbTable : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_folder;
    // Declared after the folder and so destroyed before it, the same order that cleanup follows.
    std::unique_ptr<SecondCopy> m_copy;

    // Valid between init and cleanup; outside of these m_copy is null.
    Database &Db() { return m_copy->GetDatabase(); }

private slots:
    // Qt Test runs this before every test function and again for every data row, so no row sees
    // what another one wrote. The local Table goes away at the end, while the Dept table it
    // created stays in the file for the test to open.
    void init()
    {
        m_folder = std::make_unique<TempDataFolder>();
        QVERIFY(m_folder->IsValid());
        m_copy = std::make_unique<SecondCopy>(m_folder->Path(), true);
        Table dept(Db(), "Dept");
        dept.CreateTable(DeptFields(), DeptIndexes(), "Departments");
    }
    // The copy works on a file inside the folder, so it is released first and the folder after it.
    void cleanup()
    {
        m_copy.reset();
        m_folder.reset();
    }

    // Reads the definitions through a new Table object, not the one that created them in init.
    // Fields are compared by position, so their order has to survive as well as their content.
    void definitionsReadBack()
    {
        Table dept(Db(), "Dept");
        QVERIFY(dept.Exists());
        QVERIFY(QFileInfo::exists(m_folder->FilePath("Daysaway2.db")));
        const FieldDefs fields = dept.FieldDefs();
        QCOMPARE(fields.size(), DeptFields().size());
        for (int i = 0; i < fields.size(); ++i) {
            QCOMPARE(fields[i].Name, DeptFields()[i].Name);
            QCOMPARE(fields[i].Type, DeptFields()[i].Type);
            QCOMPARE(fields[i].Size, DeptFields()[i].Size);
            QCOMPARE(fields[i].Required, DeptFields()[i].Required);
        }
        const IndexDefs indexes = dept.IndexDefs();
        QCOMPARE(indexes.size(), 2);
        QVERIFY(indexes[0].Primary);
        // The primary index reads back with the empty name it was created with and comes first in
        // the list.
        QCOMPARE(indexes[0].Name, QString());
        QCOMPARE(indexes[0].Fields, QStringList{"DeptID"});
        QCOMPARE(indexes[1].Name, QString("DeptName"));
        QVERIFY(indexes[1].Unique);
        QVERIFY(indexes[1].CaseInsensitive);
        QVERIFY(!indexes[1].Primary);
        QCOMPARE(dept.Description(), QString("Departments"));
        QCOMPARE(dept.EngineVersion(), QString("4.30"));
        QVERIFY(!Table(Db(), "Reason").Exists());
    }

    // Each row names a column of Sample, the value to write and the value to expect. An invalid
    // QVariant as the expected value stands for NULL.
    void everyTypeReadsBackFromAnotherSession_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("expected"); // null: the column holds NULL
        QTest::newRow("string") << "Name" << QVariant("abc") << QVariant("abc");
        // Eight characters go into a column of size 5: the first five are kept and no error is
        // raised.
        QTest::newRow("string cut to size") << "Name" << QVariant("abcdefgh") << QVariant("abcde");
        QTest::newRow("empty string is null") << "Name" << QVariant("") << QVariant();
        QTest::newRow("small int") << "Small" << QVariant(-12) << QVariant(-12);
        QTest::newRow("boolean true") << "Flag" << QVariant(true) << QVariant(true);
        // False has to come back as a value; a reading that took it for empty would turn it into
        // NULL.
        QTest::newRow("boolean false") << "Flag" << QVariant(false) << QVariant(false);
        QTest::newRow("float") << "Amount" << QVariant(7.25) << QVariant(7.25);
        QTest::newRow("date") << "Day" << QVariant(QDate(2024, 2, 29)) << QVariant(QDate(2024, 2, 29));
        QTest::newRow("empty date is null") << "Day" << QVariant(QDate()) << QVariant();
        QTest::newRow("date time") << "Stamp" << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)))
                                   << QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
        // Under a numeric column type SQLite would turn this text into the number 1.5 and lose the
        // trailing zero.
        QTest::newRow("memo keeps digits as text") << "Notes" << QVariant("1.50") << QVariant("1.50");
        QTest::newRow("empty memo is null") << "Notes" << QVariant("") << QVariant();
    }
    // Checks one value three times: in the table right after Post, in a second copy that reads the
    // file, and in raw SQL that shows the stored form. The first two must agree, or a user would
    // see something else after reopening the table.
    void everyTypeReadsBackFromAnotherSession()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, written);
        QFETCH(QVariant, expected);
        Table sample(Db(), "Sample");
        sample.CreateTable(SampleFields(), {{"", {"ID"}, true, true, false}});
        sample.Open();
        sample.Append();
        sample.SetField("ID", 1);
        sample.SetField(field, written);
        sample.Post();
        // The posted row as the table holds it is the row as the file holds it.
        const QVariant posted = sample.Value(field);
        // Taken before Close, while the posted row is still the current one.
        const bool postedNull = sample.IsNull(field);
        sample.Close();

        SecondCopy other(m_folder->Path());
        auto reread = other.OpenTable("Sample");
        QVERIFY(!reread->IsEmpty());
        QCOMPARE(reread->IsNull(field), !expected.isValid());
        QCOMPARE(postedNull, !expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(reread->Value(field), expected);
            QCOMPARE(posted, expected);
        }
        // What the file holds, by its SQL representation.
        Query raw(other.GetDatabase());
        // The column name is put into the SQL text, since a name can't be a bound parameter; it
        // comes from the data rows above. Both places marked %1 receive it.
        raw.SetSQL({QStringLiteral("select typeof(%1) as T, %1 as V from Sample").arg(field)});
        raw.Open();
        // The stored form matters for NULL, dates and booleans: dates are text in year-month-day
        // order, which also sorts by time, and a boolean is an integer. For the other types the
        // comparison of values above is enough.
        if (!expected.isValid())
            QCOMPARE(raw.AsString("T"), QString("null"));
        else if (field == "Day")
            QCOMPARE(raw.AsString("V"), QString("2024-02-29"));
        else if (field == "Stamp")
            QCOMPARE(raw.AsString("V"), QString("2023-12-31 23:59:58"));
        else if (field == "Flag")
            QCOMPARE(raw.AsString("T"), QString("integer"));
    }

    void requiredFieldMissingIsRefused()
    {
        Table dept(Db(), "Dept");
        dept.Open();
        dept.Append();
        dept.SetField("DeptName", "No id");
        try {
            dept.Post();
            QFAIL("a row without its required field was posted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::RequiredField);
        }
        // A refused Post leaves the row in the Insert state, so the user can fill in the field and
        // post again. Cancel then drops it, and the count of 0 shows that nothing reached the
        // table.
        QCOMPARE(dept.State(), Dataset::DatasetState::Insert);
        dept.Cancel();
        QCOMPARE(dept.RecordCount(), 0);
    }

    // A stored date reads back as the date its text names, and as nothing when it names none; the fast
    // reading of the stored form agrees with the general one on every shape of text.
    void storedDateTexts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << "2024-03-07" << QDate(2024, 3, 7);
        QTest::newRow("with a time") << "2024-12-31 00:00:00" << QDate(2024, 12, 31);
        QTest::newRow("leap day") << "2024-02-29" << QDate(2024, 2, 29);
        // 2023 is not a leap year, so the text has the right shape but names no day. The row above
        // has the same day in 2024, which exists.
        QTest::newRow("no such day") << "2023-02-29" << QDate();
        QTest::newRow("month 13") << "2024-13-01" << QDate();
        QTest::newRow("month 0") << "2024-00-10" << QDate();
        QTest::newRow("letters") << "2024-0a-10" << QDate();
        QTest::newRow("slashes") << "2024/03/07" << QDate();
        QTest::newRow("surrounding blanks") << "  2024-03-07 " << QDate(2024, 3, 7);
        QTest::newRow("empty") << "" << QDate();
    }
    void storedDateTexts()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, expected);
        const QVariant read = db::FromStorage(db::FieldType::Date, stored);
        QCOMPARE(read.toDate(), expected);
        // A text that names no date must give an invalid QVariant, not a valid one that holds an
        // invalid date, because toDate() looks the same for both.
        QCOMPARE(read.isValid(), expected.isValid());
        // Holds the expected column itself against Qt's general parser, on the trimmed text cut to
        // 10 characters: "2024-12-31 00:00:00" is read as "2024-12-31".
        QCOMPARE(expected, QDate::fromString(stored.trimmed().left(10), QStringLiteral("yyyy-MM-dd")));
    }

    void duplicateKeysNameTheIndex_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("index");
        // The id 2 is free, so the clash with row 1, "Sales", can come from the name index alone.
        QTest::newRow("case-only duplicate in CI index") << 2 << "SALES" << "index 'DeptName'";
        // The name is free, so the clash comes from the key. The primary index has no name of its
        // own and is reported as 'Primary'.
        QTest::newRow("primary key") << 1 << "Other" << "index 'Primary'";
    }
    void duplicateKeysNameTheIndex()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, index);
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 1, "Sales");
        try {
            AddDept(dept, id, name);
            QFAIL("duplicate accepted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::DuplicateKey);
            QVERIFY2(error.Message().contains(index), qPrintable(error.Message()));
            QVERIFY2(error.Message().contains("'Dept'"), qPrintable(error.Message()));
        }
        // The refused row is still pending in the table; it has to be dropped before the count and
        // the next Append.
        dept.Cancel();
        QCOMPARE(dept.RecordCount(), 1);
        // The refused insert left its statement ready for the next one.
        AddDept(dept, 7, "Fresh");
        QCOMPARE(dept.RecordCount(), 2);
    }

    void navigationFollowsActiveIndex_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("primary") << "" << "" << QVariantMap() << QList<int>{1, 2, 3, 4, 5};
        // Case-insensitive order: alpha < Beta < charlie; an empty name (NULL) sorts first.
        QTest::newRow("name, CI, null first") << "DeptName" << "" << QVariantMap() << QList<int>{5, 4, 2, 3, 1};
        // Rows 3 and 4 have the code X. In name order alpha (4) comes before charlie (3), so the
        // filter must keep the order of the index.
        QTest::newRow("filtered by bound value")
            << "DeptName" << "DeptCode = :Code" << QVariantMap{{"Code", "X"}} << QList<int>{4, 3};
        // This text is the whole code of row 1. Bound as a value it matches that row and no other;
        // read as SQL, its quote and OR would change the condition.
        QTest::newRow("injection stays a value")
            << "" << "DeptCode = :Code" << QVariantMap{{"Code", "x' OR 1=1 --"}} << QList<int>{1};
    }
    // The rows go in as 3, 1, 4, 2, 5, so neither expected order can come from the order of
    // insertion. The walk is made both ways, and RecordCount has to count the filtered rows, not
    // the whole table.
    void navigationFollowsActiveIndex()
    {
        QFETCH(QString, index);
        QFETCH(QString, filter);
        QFETCH(QVariantMap, params);
        QFETCH(QList<int>, expected);
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 3, "charlie", "X");
        AddDept(dept, 1, "delta", "x' OR 1=1 --");
        AddDept(dept, 4, "alpha", "X");
        AddDept(dept, 2, "Beta", "Y");
        AddDept(dept, 5, "", "Z");
        dept.SetIndexName(index);
        dept.SetFilter(filter, params);
        QCOMPARE(IdsInOrder(dept), expected);
        QList<int> backwards = expected;
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(IdsBackwards(dept), backwards);
        QCOMPARE(dept.RecordCount(), expected.size());
    }

    void duplicateKeysOfNonUniqueIndexKeepEveryRow()
    {
        // Equal keys of a non-unique index are all visited, both ways, with NULLs among them.
        Table emp(Db(), "Employee");
        // EmpName is neither primary nor unique and ignores case, so "Smith", "smith" and "SMITH"
        // are equal keys in it.
        emp.CreateTable({{"EmpID", FieldType::Integer, 0, true}, {"LastName", FieldType::String, 30, false},
                         {"FirstName", FieldType::String, 20, false}},
                        {{"", {"EmpID"}, true, true, false}, {"EmpName", {"LastName", "FirstName"}, false, false, true}});
        emp.Open();
        const QList<std::tuple<int, QString, QString>> rows = {
            {1, "Smith", "Ann"}, {2, "smith", ""}, {3, "SMITH", "ann"}, {4, "", "Zed"}, {5, "Adams", "Bo"}, {6, "Smith", ""}};
        for (const auto &[id, last, first] : rows) {
            emp.Append();
            emp.SetField("EmpID", id);
            emp.SetField("LastName", last);
            emp.SetField("FirstName", first);
            emp.Post();
        }
        emp.SetIndexName("EmpName");
        QList<int> forward, backward;
        for (emp.First(); !emp.Eof(); emp.Next())
            forward << emp.AsInteger("EmpID");
        for (emp.Last(); !emp.Bof(); emp.Prior())
            backward << emp.AsInteger("EmpID");
        // Row 4 has no last name and sorts first, then Adams (5). Among the Smiths the missing
        // first names (2, 6) come before Ann (1, 3). Rows with equal keys follow EmpID, and this
        // tie-break is what lets a walk pass through them without skipping or repeating one.
        QCOMPARE(forward, (QList<int>{4, 5, 2, 6, 1, 3}));
        std::reverse(backward.begin(), backward.end());
        QCOMPARE(backward, forward);
    }

    void findKeyOnActiveIndex_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QVariantList>("key");
        QTest::addColumn<int>("found"); // 0: not found, position unchanged
        QTest::newRow("primary") << "" << QVariantList{3} << 3;
        QTest::newRow("primary missing") << "" << QVariantList{9} << 0;
        QTest::newRow("CI index, other case") << "DeptName" << QVariantList{"BETA"} << 2;
        QTest::newRow("CI index, injection text") << "DeptName" << QVariantList{"x' OR 1=1 --"} << 0;
    }
    // The keys that exist belong to rows 2 and 3, while First lands on row 1 under either index,
    // so a successful search must be seen to move. A failed one returns false and leaves the
    // cursor where it was.
    void findKeyOnActiveIndex()
    {
        QFETCH(QString, index);
        QFETCH(QVariantList, key);
        QFETCH(int, found);
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 1, "alpha");
        AddDept(dept, 2, "Beta");
        AddDept(dept, 3, "gamma");
        dept.SetIndexName(index);
        dept.First();
        const int before = dept.AsInteger("DeptID");
        QCOMPARE(dept.FindKey(key), found != 0);
        QCOMPARE(dept.AsInteger("DeptID"), found ? found : before);
    }

    void editPostDeleteAndEvents()
    {
        Table dept(Db(), "Dept");
        QStringList events;
        // The handlers add to one list, so the test can check the order of events across inserts,
        // edits, deletes and the close.
        dept.AfterInsert = [&](Table &) { events << "insert"; };
        dept.AfterPost = [&](Table &) { events << "post"; };
        dept.AfterDelete = [&](Table &) { events << "delete"; };
        dept.BeforeClose = [&](Table &) { events << "close"; };
        dept.Open();
        AddDept(dept, 1, "One");
        AddDept(dept, 2, "Two");
        AddDept(dept, 3, "Three");
        QVERIFY(dept.FindKey({2}));
        dept.Edit();
        dept.SetField("DeptName", "Deux");
        dept.Post();
        QCOMPARE(dept.AsString("DeptName"), QString("Deux"));
        dept.Delete(); // moves to the next row
        QCOMPARE(dept.AsInteger("DeptID"), 3);
        dept.Delete(); // the last row: moves back
        QCOMPARE(dept.AsInteger("DeptID"), 1);
        dept.Close();
        // Each AddDept gives insert and then post. The edit of row 2 gives a post without an
        // insert, which is the seventh entry; the two deletes and the close follow.
        QCOMPARE(events, (QStringList{"insert", "post", "insert", "post", "insert", "post", "post", "delete", "delete", "close"}));

        SecondCopy other(m_folder->Path());
        auto reread = other.OpenTable("Dept");
        QCOMPARE(reread->RecordCount(), 1);
        QCOMPARE(reread->AsString("DeptName"), QString("One"));
    }

    // Posts prepare once and read nothing back: every insert runs the one statement prepared for the
    // table, an update the one for the set of fields it changes, and the row posted is current in the
    // active index's order. Each statement a post runs is logged with how often it ran before.
    void postsReuseTheirStatementsAndReadNothingBack()
    {
        Table dept(Db(), "Dept");
        dept.Open();
        dept.SetIndexName("DeptName");
        struct Trace {
            bool on = false;
            QStringList runs; // "<verb> <earlier runs>"
        } trace;
        // SQLite calls this as a statement starts, with the statement in p. A plain function
        // pointer can't capture anything, so the log is passed through the context argument.
        sqlite3_trace_v2(
            Db().GetSession().Handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *context, void *p, void *) {
                auto *t = static_cast<Trace *>(context);
                auto *stmt = static_cast<sqlite3_stmt *>(p);
                // The log takes the first word of the SQL and the statement's run counter. The
                // last argument 0 leaves the counter as it is, so a statement used again shows 1,
                // 2 and so on, while a newly prepared one starts again at 0.
                if (t->on)
                    t->runs << QString::fromUtf8(sqlite3_sql(stmt)).section(QLatin1Char(' '), 0, 0) + QLatin1Char(' ')
                                   + QString::number(sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_RUN, 0));
                return 0;
            },
            &trace);
        // Logging is on during Post alone, so statements run by Append, FindKey or a change of
        // index do not appear in the lists.
        const auto post = [&] {
            trace.on = true;
            dept.Post();
            trace.on = false;
        };
        const QStringList names{"kilo", "alpha", "mike", "echo", "golf"};
        for (int i = 0; i < names.size(); ++i) {
            dept.Append();
            dept.SetField("DeptID", i + 1);
            dept.SetField("DeptName", names[i]);
            post();
        }
        // The name's unique index ignores letter case, so each post also probes the other rows by the
        // folded name in its transaction; the insert itself is still prepared once.
        QCOMPARE(trace.runs.filter(QStringLiteral("INSERT")), (QStringList{"INSERT 0", "INSERT 1", "INSERT 2", "INSERT 3", "INSERT 4"}));
        // The last row posted was golf. By name the rows are alpha, echo, golf, kilo, mike, so
        // Next gives kilo, and two steps back from there give echo.
        dept.Next();
        QCOMPARE(dept.AsString("DeptName"), QString("kilo"));
        dept.Prior();
        dept.Prior();
        QCOMPARE(dept.AsString("DeptName"), QString("echo"));

        trace.runs.clear();
        // Three sets of fields occur: the name, the code, and both. The fourth edit repeats the
        // second set and the fifth repeats the third, so these two are the ones expected to find
        // their statement already prepared.
        const QList<QVariantMap> edits{{{"DeptName", "Hotel"}},
                                       {{"DeptCode", "C1"}},
                                       {{"DeptName", "India"}, {"DeptCode", "C2"}},
                                       {{"DeptCode", "C3"}},
                                       {{"DeptCode", "C4"}, {"DeptName", "juliet"}}};
        for (int i = 0; i < edits.size(); ++i) {
            // FindKey searches the active index, so the primary one is made active to look up an
            // id. Going back to DeptName keeps the current row, and the post then has to place the
            // row in name order.
            dept.SetIndexName(QString());
            QVERIFY(dept.FindKey({i + 1}));
            dept.SetIndexName("DeptName");
            dept.Edit();
            // QVariantMap iterates by sorted key, so DeptCode is set before DeptName in both edits
            // that change the two, however they are written above.
            for (auto it = edits[i].cbegin(); it != edits[i].cend(); ++it)
                dept.SetField(it.key(), it.value());
            post();
        }
        QCOMPARE(trace.runs.filter(QStringLiteral("UPDATE")), (QStringList{"UPDATE 0", "UPDATE 0", "UPDATE 0", "UPDATE 1", "UPDATE 1"}));
        QCOMPARE(dept.AsString("DeptName"), QString("juliet"));
        // After the edits the order by name is alpha, echo, Hotel, India, juliet, so the row
        // before juliet is India.
        dept.Prior();
        QCOMPARE(dept.AsString("DeptName"), QString("India"));
        // The trace points at a local variable, while the session lives on until cleanup; it is
        // switched off before that variable goes away.
        sqlite3_trace_v2(Db().GetSession().Handle(), 0, nullptr, nullptr);
        dept.Close();

        SecondCopy other(m_folder->Path());
        Query rows(other.GetDatabase());
        // In SQL, joining a text with NULL gives NULL. Row 1 has no code, and without IFNULL its
        // whole line would be lost.
        rows.AddLine("SELECT DeptID || ':' || DeptName || ':' || IFNULL(DeptCode, '') AS Line FROM Dept ORDER BY DeptID");
        rows.Open();
        QStringList lines;
        for (; !rows.Eof(); rows.Next())
            lines << rows.AsString("Line");
        QCOMPARE(lines, (QStringList{"1:Hotel:", "2:alpha:C1", "3:India:C2", "4:echo:C3", "5:juliet:C4"}));
    }

    void refreshSeesOtherCopiesAndSkipsVanishedRow()
    {
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 1, "One");
        AddDept(dept, 2, "Two");
        AddDept(dept, 3, "Three");
        QVERIFY(dept.FindKey({2}));

        SecondCopy other(m_folder->Path());
        auto theirs = other.OpenTable("Dept");
        QVERIFY(theirs->FindKey({2}));
        theirs->Edit();
        theirs->SetField("LockedBy", "ANNE");
        theirs->Post();
        dept.Refresh();
        QCOMPARE(dept.AsString("LockedBy"), QString("ANNE"));

        theirs->Delete();
        // The current row, 2, is gone from the file, so Refresh moves on to the next one in order,
        // row 3.
        dept.Refresh();
        QCOMPARE(dept.AsInteger("DeptID"), 3);
        // Editing a row someone else deleted is reported, not silently lost.
        QVERIFY(theirs->FindKey({3}));
        theirs->Delete();
        // Edit still succeeds, because the table holds row 3 as it last read it. The loss is
        // noticed when Post finds no row to update.
        dept.Edit();
        dept.SetField("DeptName", "Gone");
        try {
            dept.Post();
            QFAIL("posting a deleted row succeeded");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::RecordDeleted);
        }
        dept.Cancel();
    }

    // The flag is set before Open. The refusal comes from Append itself, before a user could type
    // a row that can't be saved.
    void readOnlyTableRefusesWrites()
    {
        Table dept(Db(), "Dept");
        dept.SetReadOnly(true);
        dept.Open();
        try {
            dept.Append();
            QFAIL("append on a read-only table");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::ReadOnly);
        }
    }

    // A save that finds the disk full says which folder's disk it is, so the user knows where to make
    // room; the engine's own words stay in front.
    void fullDiskNamesTheFolder()
    {
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 1, "Sales");
        // The schema name limits the attached data file and not the session's other databases.
        // SQLite keeps this limit with the connection, so it is not written to the file.
        Session &session = m_copy->GetSession();
        // The file may not grow past its size now (the engine keeps it at least that large).
        session.Exec(QStringLiteral("PRAGMA %1.max_page_count = 1").arg(Db().QuotedSchema()));
        try {
            // Pages that are already there still have room, so some rows get in before the error.
            // The test does not depend on which one fails, just on 2000 long rows being too many.
            for (int id = 2; id < 2000; ++id)
                AddDept(dept, id, QStringLiteral("Department number %1 with a long name").arg(id), QStringLiteral("CODE%1").arg(id));
            QFAIL("the file grew past its limit");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::IoError);
            QCOMPARE(error.Message(), QStringLiteral("database or disk is full: not enough free space in ")
                                          + QDir::toNativeSeparators(QFileInfo(m_folder->Path()).absoluteFilePath()));
        }
    }

    // Two different losses share one code: a table that is not in an existing data file, and a
    // data file that is not in its folder.
    void missingTableOrFileIsFileMissing()
    {
        Table reason(Db(), "Reason");
        try {
            reason.Open();
            QFAIL("opened a missing table");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::FileMissing);
        }
        TempDataFolder empty;
        Session session;
        session.Open();
        Database database(session, "DaysawayDatabase");
        database.SetDirectory(empty.Path());
        try {
            database.Connect();
            QFAIL("connected to a missing data file");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::FileMissing);
        }
        // SQLite can create a missing file on opening. Connect must not, or a wrong folder would
        // look like an empty database.
        QVERIFY(!QFileInfo::exists(empty.FilePath("Daysaway2.db")));
        // With no connection the question is answered with no instead of an exception.
        QVERIFY(!Table(database, "Dept").Exists());
    }

    // Makes a table with narrow columns, stores one row, then widens two columns and adds a column
    // and an index. The row and the table's description have to survive the change.
    void alterAddsColumnAndIndexAndWidensKeepingData()
    {
        Table emp(Db(), "Employee");
        emp.CreateTable({{"EmpID", FieldType::Integer, 0, true}, {"LastName", FieldType::String, 20, false},
                         {"FirstName", FieldType::String, 10, false}},
                        {{"", {"EmpID"}, true, true, false}}, "Employee Information");
        emp.Open();
        emp.Append();
        emp.SetField("EmpID", 7);
        emp.SetField("LastName", "Abcdefghijklmnopqrstuvwxyz");
        emp.SetField("FirstName", "Jo");
        emp.Post();
        emp.Close();

        // AlterTable takes the complete new lists, so the test starts from the current definitions
        // and changes copies of them.
        FieldDefs fields = emp.FieldDefs();
        fields[1].Size = 30;
        fields[2].Size = 20;
        fields << FieldDef{"EmpCode", FieldType::String, 15, false};
        IndexDefs indexes = emp.IndexDefs();
        indexes << IndexDef{"EmpName", {"LastName", "FirstName"}, false, false, true};
        emp.AlterTable(fields, indexes);

        const FieldDefs after = emp.FieldDefs();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after[1].Size, 30);
        QCOMPARE(after[3].Name, QString("EmpCode"));
        QCOMPARE(IndexOfIndex(emp.IndexDefs(), "EmpName"), 1);
        QCOMPARE(emp.Description(), QString("Employee Information"));
        emp.Open();
        // The 26 letters were cut to 20 when first posted, and widening can't bring the rest back.
        // The edit below shows that the new size of 30 applies to later posts.
        QCOMPARE(emp.AsString("LastName"), QString("Abcdefghijklmnopqrst"));
        QVERIFY(emp.IsNull("EmpCode"));
        emp.Edit();
        emp.SetField("LastName", "Abcdefghijklmnopqrstuvwxyz");
        emp.Post();
        QCOMPARE(emp.AsString("LastName"), QString("Abcdefghijklmnopqrstuvwxyz"));
        emp.SetIndexName("EmpName");
        // The index has two fields and the key gives a value for the first one, in capitals. A
        // partial key must still find the row.
        QVERIFY(emp.FindKey({"ABCDEFGHIJKLMNOPQRSTUVWXYZ"}));
    }

    // EmptyTable runs on the open table and leaves it open with no rows; DeleteTable comes after
    // Close. Creating the table again under the same name must not bring back the old description.
    void emptyAndDeleteTable()
    {
        Table dept(Db(), "Dept");
        dept.Open();
        AddDept(dept, 1, "One");
        dept.EmptyTable();
        QVERIFY(dept.IsEmpty());
        QCOMPARE(dept.RecordCount(), 0);
        dept.Close();
        dept.DeleteTable();
        QVERIFY(!dept.Exists());
        dept.CreateTable(DeptFields(), DeptIndexes(), "Again");
        QCOMPARE(dept.Description(), QString("Again"));
    }

    // The database named "Memory" belongs to the session and has no file, so disconnecting the
    // data file of the same session must leave its open table and rows alone.
    void memoryTablesLiveWithTheSessionAndSurviveDisconnect()
    {
        Database memory(m_copy->GetSession(), "Memory");
        QVERIFY(memory.IsMemory());
        Table mem(memory, "MemDaysaway");
        mem.CreateTable({{"ReasonID", FieldType::Integer, 0, true}, {"WeekDate", FieldType::Date, 0, true},
                         {"EmpID", FieldType::Integer, 0, true}, {"Hours", FieldType::Float, 0, false}},
                        {{"", {"ReasonID", "WeekDate", "EmpID"}, true, true, true}});
        mem.Open();
        mem.Append();
        mem.SetField("ReasonID", 1);
        mem.SetField("WeekDate", QDate(2024, 1, 8));
        mem.SetField("EmpID", 3);
        mem.SetField("Hours", 8.0);
        mem.Post();
        QVERIFY(!QFileInfo::exists(m_folder->FilePath("Memory")));
        Db().Disconnect();
        QVERIFY(!Db().IsConnected());
        mem.Refresh();
        QCOMPARE(mem.AsDate("WeekDate"), QDate(2024, 1, 8));
        // The key lists its values in the order of the index fields: reason, date, employee.
        QVERIFY(mem.FindKey({1, QDate(2024, 1, 8), 3}));
        // Another session has its own in-memory database.
        SecondCopy other(m_folder->Path());
        Database otherMemory(other.GetSession(), "Memory");
        QVERIFY(!Table(otherMemory, "MemDaysaway").Exists());
    }
};

// Provides main with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestDbTable)
#include "tst_DbTable.moc"
