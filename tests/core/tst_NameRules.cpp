// Names as people write them, through every rule that compares, orders or cuts them: letter case of
// every script where a name must be unique ignoring it and at sign-in, the locale's order in the lists
// and boxes, cuts to a column's width by whole characters, and the one sort name of an employee.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/CreateTables.h"
#include "core/records/MonthGrid.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmpBenefitPolicy.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "platform/db/FieldDefs.h"
#include "platform/text/NameOrder.h"
#include "support/ExternalTools.h"
#include "support/HelperRace.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"

namespace {

// Passed to Save, Lock, Delete and Restore throughout, and put into CurrentUserName by
// initTestCase, so the records and the globals name the same person.
const QString User = QStringLiteral("TestUser");

// One kind of record whose name must be unique ignoring letter case.
enum class Kind { Dept, Reason, Item, User };

// Saves a new record of the kind under `name`; "saved", "duplicate" or the failure.
QString SaveNamed(Kind kind, const QString &name, int serial)
{
    // A refused name comes out of Save as an exception with a type of its own for each kind.
    // Folding the four types into one word lets a table-driven test compare a plain string. An
    // exception of another type is not caught here, so it cannot pass for a duplicate.
    try {
        switch (kind) {
        case Kind::Dept: {
            TDeptRecClass dept;
            dept.SetDeptName(name);
            dept.SetActiveFlag(true);
            return dept.Save(User) ? QStringLiteral("saved") : QStringLiteral("failed");
        }
        case Kind::Reason: {
            TReasonRecClass reason;
            reason.SetReason(name);
            // The code follows the serial, 0 giving A and 8 giving I, so reasons saved in one test
            // differ in code and a refusal is about the description.
            reason.SetReasonCode(QString(QChar(u'A' + serial)));
            reason.SetActiveFlag(true);
            return reason.Save(User) ? QStringLiteral("saved") : QStringLiteral("failed");
        }
        case Kind::Item: {
            TUserFieldRecClass item;
            item.SetFieldDesc(name);
            item.SetActiveFlag(true);
            return item.Save(User) ? QStringLiteral("saved") : QStringLiteral("failed");
        }
        case Kind::User: {
            TUserRecClass user;
            user.SetUserName(name);
            user.SetUserAccess(QStringLiteral("A"));
            return user.Save(User) ? QStringLiteral("saved") : QStringLiteral("failed");
        }
        }
    } catch (const EDupDeptNameError &) {
        return QStringLiteral("duplicate");
    } catch (const EDupReasonDescError &) {
        return QStringLiteral("duplicate");
    } catch (const EDupFieldNameError &) {
        return QStringLiteral("duplicate");
    } catch (const EDupUserNameError &) {
        return QStringLiteral("duplicate");
    }
    // Reached only with a number that is none of the four kinds, as the tests cast the kind back
    // from an int.
    return QStringLiteral("failed");
}

// A table name cannot be bound as an SQL parameter, so the tests append this one to the statement
// text. Data items are kept in the table Field.
QString TableOf(Kind kind)
{
    switch (kind) {
    case Kind::Dept: return QStringLiteral("Dept");
    case Kind::Reason: return QStringLiteral("Reason");
    case Kind::Item: return QStringLiteral("Field");
    case Kind::User: return QStringLiteral("Users");
    }
    return {};
}

// Pairs of names from every script the program meets: the same name ignoring letter case, or not.
struct NamePair {
    const char *tag;
    // The stored name is in the table first; the typed one is then saved as a second record or
    // used to sign in.
    QString stored, typed;
    // True means that a second save is refused and that a sign-in succeeds.
    bool same;
};

QList<NamePair> NamePairs()
{
    return {
        {"ASCII", QStringLiteral("Sales"), QStringLiteral("SALES"), true},
        {"ASCII other name", QStringLiteral("Sales"), QStringLiteral("Sale"), false},
        {"Latin-1 umlaut", QStringLiteral("Küche"), QStringLiteral("KÜCHE"), true},
        {"Latin-1 accent", QStringLiteral("Congé"), QStringLiteral("CONGÉ"), true},
        {"Latin-1 accent is no case", QStringLiteral("Conge"), QStringLiteral("Congé"), false},
        {"sharp s kept", QStringLiteral("Größe"), QStringLiteral("GRÖßE"), true},
        {"sharp s as SS", QStringLiteral("Straße"), QStringLiteral("STRASSE"), true},
        {"Greek final sigma", QStringLiteral("σίσυφος"), QStringLiteral("ΣΊΣΥΦΟΣ"), true},
        {"Cyrillic", QStringLiteral("москва"), QStringLiteral("МОСКВА"), true},
        {"CJK", QStringLiteral("東京"), QStringLiteral("東京"), true},
        {"CJK other name", QStringLiteral("東京"), QStringLiteral("京都"), false},
        {"CJK extension B", QString::fromUtf8("\xF0\xA0\xAE\xB7野家"), QString::fromUtf8("\xF0\xA0\xAE\xB7野家"), true},
        {"emoji", QString::fromUtf8("Team \xF0\x9F\x8E\x89"), QString::fromUtf8("TEAM \xF0\x9F\x8E\x89"), true},
        {"emoji other", QString::fromUtf8("Team \xF0\x9F\x8E\x89"), QString::fromUtf8("Team \xF0\x9F\x8E\x88"), false},
        {"combining accent", QStringLiteral("Cafe\u0301"), QStringLiteral("CAFÉ"), true},
        {"capital sharp s", QStringLiteral("Straße"), QStringLiteral("STRA\u1E9EE"), true},
        {"capital sharp s as SS", QStringLiteral("STRA\u1E9EE"), QStringLiteral("strasse"), true},
        {"dotless i is no i", QStringLiteral("K\u0131l\u0131\u00E7"), QStringLiteral("Kili\u00E7"), false},
        {"dotless i in capitals", QStringLiteral("K\u0131l\u0131\u00E7"), QStringLiteral("KILIÇ"), false},
        {"capital I with dot", QStringLiteral("\u0130zmir"), QStringLiteral("i\u0307zmir"), true},
    };
}

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around every data row, and feeds a test
// from the function of the same name ending in _data. The tests share one database and the
// program's global variables, so whatever a test changes beyond what init resets has to be put
// back by the test itself, as the default locale is.
class TestNameRules : public QObject {
    Q_OBJECT

private:
    // Stays open from initTestCase to cleanupTestCase. Its files are real ones on disk, which lets
    // the sqlite3 shell and the racing helper processes open the same data by path.
    RecordTestDatabase m_db;

    // Writes the row by plain SQL, past the employee record class, so the name lies in the table
    // just as given and under an id the test chooses. An empty first name is stored as NULL, the
    // case that managerBySortName needs.
    void AddEmployee(int id, const QString &last, const QString &first)
    {
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, DeptID, ActiveFlag, EligibleFlag)"
                                 " VALUES (:E, :L, :F, 0, 1, 1)"),
                  {{"E", id}, {"L", last}, {"F", first.isEmpty() ? QVariant() : QVariant(first)}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        // Opening is checked twice, by the result of the call and by this global flag.
        QVERIFY(!StartupFailed);
        CurrentUserName = User;
        AdminRights = urAdministratorDefault;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        // Every test counts on empty tables, many by counting rows without a WHERE. NextID is
        // cleared with the rest, so ids start from 1 again. A test that writes to another table
        // must add it here, or its rows reach the tests that follow.
        m_db.DeleteRows({"Dept", "Reason", "Field", "Users", "Employee", "NextID", "BenefitPolicy", "EmpBenefit",
                         "EmpAccrual", "Daysaway"});
        // Deleted records are kept in the store, apart from the tables above, so what
        // restoreMeetsTakenName and the list test leave there has to go separately.
        m_db.EmptyStoreTables();
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        EmpDisplayMode = 0;
    }
    // Runs after each data row, so a save, restore or sign-in that leaves its transaction open is
    // reported on the row that caused it and not on a later one.
    void cleanup() { QVERIFY(!m_db.Data().InTransaction()); }

    void uniqueIgnoringCase_data()
    {
        // The kind travels as its number and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("same");
        const QList<std::pair<Kind, const char *>> kinds{
            {Kind::Dept, "department"}, {Kind::Reason, "reason"}, {Kind::Item, "data item"}, {Kind::User, "user"}};
        // Four kinds times twenty pairs make 80 rows. The kind goes into the tag, as in "reason:
        // Cyrillic", because the pair's tag alone would occur four times.
        for (const auto &[kind, kindName] : kinds)
            for (const NamePair &pair : NamePairs())
                QTest::addRow("%s: %s", kindName, pair.tag) << int(kind) << pair.stored << pair.typed << pair.same;
    }
    // Two saves of new records, then a count. The count shows that a refused save left nothing
    // behind: one row for the same name, two for different ones.
    void uniqueIgnoringCase()
    {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, same);
        MessageRecorder messages;
        QCOMPARE(SaveNamed(Kind(kind), stored, 0), QStringLiteral("saved"));
        QCOMPARE(SaveNamed(Kind(kind), typed, 1), same ? QStringLiteral("duplicate") : QStringLiteral("saved"));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM ") + TableOf(Kind(kind))), same ? 1 : 2);
    }

    // A data file that an older release let twins into still opens; both rows stay, each stays editable
    // under its own name, and neither may take the other's; the file stays one that the plain sqlite3
    // shell checks without anything of the program.
    void twinsFromOlderFilesStay()
    {
        // Plain SQL, because Save would refuse the second name. That both inserts succeed also
        // shows that the table itself has no constraint against twins.
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag, ManagerID) VALUES (1, 'Küche', 1, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag, ManagerID) VALUES (2, 'KÜCHE', 1, 0)"));
        AddEmployee(7, QStringLiteral("Smith"), QStringLiteral("Ann"));
        MessageRecorder messages;
        TDeptRecClass dept;
        // The name stays as it is and only manager and code change, so the save must pass although
        // department 1 has the same name but for letter case.
        dept.DeptID = 2;
        dept.Load();
        dept.SetManagerID(7);
        dept.SetDeptCode(QStringLiteral("K2"));
        QVERIFY(dept.Save(User));
        QCOMPARE(m_db.Value(QStringLiteral("SELECT DeptCode FROM Dept WHERE DeptID = 2")).toString(), QStringLiteral("K2"));
        TDeptRecClass other;
        other.DeptID = 1;
        other.Load();
        // The new spelling also matches department 2 ignoring case. The save must still pass,
        // because it is this record's own name too.
        other.SetDeptName(QStringLiteral("küche")); // its own name in another case
        QVERIFY(other.Save(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), 2);

        // The checks of the program itself are done by now, so a machine without the shell skips
        // just the two below.
        const QString shell = Tool("sqlite3");
        if (shell.isEmpty())
            QSKIP("sqlite3 shell not installed");
        // The shell knows nothing of functions or collations that a program registers for itself.
        // An index built on one of those would make this check fail.
        QCOMPARE(ToolOutput("sqlite3", {m_db.DataFilePath(), QStringLiteral("PRAGMA integrity_check;")}).trimmed(),
                 QStringLiteral("ok"));
        // Ordered by id, the output shows the first twin in its new spelling and the second one
        // untouched.
        QCOMPARE(ToolOutput("sqlite3", {m_db.DataFilePath(), QStringLiteral("SELECT DeptName FROM Dept ORDER BY DeptID;")}),
                 QStringLiteral("küche\nKÜCHE\n"));
    }

    // Two running copies add the same departments at once, one in lower and one in upper case: the check
    // and the insert share one write transaction, so each name is saved exactly once.
    void copiesRacingWithCaseTwins()
    {
        const int rounds = 20;
        // The two helpers and the race object get the same path, so one signal starts both copies.
        const QString go = m_db.Settings().Path() + QStringLiteral("/go-names");
        // The order of the arguments is the one the helper program reads. The two calls differ in
        // the name alone, so each round of one copy meets the same department in the other.
        const auto args = [&](const QString &name) {
            return QStringList{QStringLiteral("name"), m_db.Settings().Path(), QStringLiteral("Office"),
                               QString::number(rounds), go, name};
        };
        HelperRace race(QStringLiteral(TEST_HELPER_DIR "/lockracer"), args(QStringLiteral("küche")),
                        args(QStringLiteral("KÜCHE")), go);
        QVERIFY(race.Started());
        // Both copies must be up and waiting before Go. Otherwise the first could finish its
        // rounds before the second has started, and nothing would be raced.
        QVERIFY2(race.WaitReady(), qPrintable(race.EarlyOutput()));
        race.Go();
        QVERIFY(race.WaitFinished());
        const QString outA = race.Output(0), outB = race.Output(1);
        QCOMPARE(race.Process(0).exitCode(), 0);
        QCOMPARE(race.Process(1).exitCode(), 0);
        // Which copy wins a round is open, so only the sums are fixed. If one saves 13 and meets 7
        // duplicates, the other saves 7 and meets 13, which gives 20 of each and 20 rows.
        QCOMPARE(outA.count(QStringLiteral("saved\n")) + outB.count(QStringLiteral("saved\n")), rounds);
        QCOMPARE(outA.count(QStringLiteral("duplicate\n")) + outB.count(QStringLiteral("duplicate\n")), rounds);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), rounds);
    }

    // Bringing a deleted record back runs into a name taken meanwhile in another letter case.
    void restoreMeetsTakenName()
    {
        MessageRecorder messages;
        QCOMPARE(SaveNamed(Kind::Dept, QStringLiteral("Küche"), 0), QStringLiteral("saved"));
        TDeptRecClass dept;
        dept.DeptID = m_db.Value(QStringLiteral("SELECT DeptID FROM Dept")).toInt();
        // Kept aside for the restore, which starts from a fresh record that knows nothing but the
        // id.
        const int id = dept.DeptID;
        dept.Load();
        // The record is loaded and locked before it is deleted, in that order.
        QVERIFY(dept.Lock(User));
        QVERIFY(dept.Delete(User));
        // The name is free while the first department is deleted, so this save must pass and the
        // conflict arises at the restore.
        QCOMPARE(SaveNamed(Kind::Dept, QStringLiteral("KÜCHE"), 1), QStringLiteral("saved"));
        TDeptRecClass restore;
        restore.DeptID = id;
        // Unlike Save, which throws for a taken name, Restore returns false and tells the user by
        // a message, hence the count of messages below. The single row left is the later
        // department.
        QVERIFY(!restore.Restore(User));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Dept")), 1);
        QVERIFY(messages.Count() > 0);
    }

    void signInIgnoresCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signedIn");
        // The verdict of each pair becomes the expected result of signing in: a name that would be
        // refused as a duplicate is one that finds its user.
        for (const NamePair &pair : NamePairs())
            QTest::newRow(pair.tag) << pair.stored << pair.typed << pair.same;
    }
    void signInIgnoresCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, signedIn);
        // No typed name matches "boss", so this user cannot be the one a successful sign-in finds.
        // With the row below it makes the count of two checked at the end.
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (1, 'boss', 'A', 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (2, :N, 'M', 0)"),
                  {{"N", stored}});
        MessageRecorder messages;
        QCOMPARE(SignInNetworkUser(typed, typed), signedIn);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Users")), 2); // nobody added
    }

    // The lists people read follow their locale: accented and other-case letters stand with their base
    // letters, each script in its own alphabet's order. These orders are the same under English and German
    // (the order of the English locale is the one expected here, whatever the locale the test runs in).
    void listsInTheLocalesOrder()
    {
        const QLocale before;
        // The guard puts the default locale back however the function is left. A failing QCOMPARE
        // or QVERIFY returns at once, and without the guard the tests after it would run under
        // this locale.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UserRights = urAdministratorDefault;
        // Wrong order within every script: Zeta before Arbeit, Ωμέγα before άλφα, Юрий before
        // анна. A list that merely keeps the order of saving fails, and so does one sorted by
        // character codes, which puts Zeta before eva and Ärger after both.
        const QStringList typedOrder{QStringLiteral("eva"), QStringLiteral("Zeta"), QStringLiteral("Études"),
                                     QStringLiteral("Ärger"), QStringLiteral("Arbeit"), QStringLiteral("Ωμέγα"),
                                     QStringLiteral("άλφα"), QStringLiteral("Юрий"), QStringLiteral("анна")};
        // Returns an empty string when the names stand in order, else a text for the failure
        // report. Neighbours are compared by position, so other lines may stand between them:
        // Arbeit at 0 and Ärger at 2 pass. A name that is absent has position -1 and counts as a
        // fault, so an empty list cannot pass.
        const auto expectInOrder = [](const QStringList &shown, const QStringList &before, const char *where) {
            for (qsizetype i = 1; i < before.size(); ++i) {
                const qsizetype a = shown.indexOf(before[i - 1]), b = shown.indexOf(before[i]);
                if (a < 0 || b < 0 || a >= b)
                    return QStringLiteral("%1: %2 before %3 in %4").arg(QLatin1String(where), before[i - 1], before[i], shown.join(u'|'));
            }
            return QString();
        };
        // One order for each script. How the scripts stand to each other is left open.
        const QList<QStringList> orders{
            {QStringLiteral("Arbeit"), QStringLiteral("Ärger"), QStringLiteral("Études"), QStringLiteral("eva"), QStringLiteral("Zeta")},
            {QStringLiteral("άλφα"), QStringLiteral("Ωμέγα")},
            {QStringLiteral("анна"), QStringLiteral("Юрий")},
        };
        MessageRecorder messages;
        int serial = 0;
        for (const QString &name : typedOrder) {
            QCOMPARE(SaveNamed(Kind::Dept, name, serial), QStringLiteral("saved"));
            QCOMPARE(SaveNamed(Kind::Reason, name, serial), QStringLiteral("saved"));
            QCOMPARE(SaveNamed(Kind::Item, name, serial), QStringLiteral("saved"));
            QCOMPARE(SaveNamed(Kind::User, name, serial), QStringLiteral("saved"));
            AddEmployee(100 + serial, name, QStringLiteral("Ann"));
            ++serial;
        }
        // Policies of one reason named by the same names, deleted ones in the store, every employee a
        // member of the first policy with an entry on one day, and an accrual start of every reason for
        // the first employee.
        const int policyReason = 900;
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ReasonCode, ActiveFlag, PolicyFlag) VALUES (:R, 'Leave', '#', 1, 1)"),
                  {{"R", policyReason}});
        serial = 0;
        // Living policies get ids 100 to 108 and deleted ones 200 to 208. All nine employees join
        // policy 100 and have their entry on 5 March 2024, the day that the month grid is asked
        // for below.
        for (const QString &name : typedOrder) {
            m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                     "RateIncrease, DefaultPolicy) VALUES (:P, :R, :N, 'Y', 'Y', 'E', 0)"),
                      {{"P", 100 + serial}, {"R", policyReason}, {"N", name}});
            m_db.Exec(QStringLiteral("INSERT INTO Memory.DeletedBenefit (PolicyID, ReasonID, PolicyName) VALUES (:P, :R, :N)"),
                      {{"P", 200 + serial}, {"R", policyReason}, {"N", name}});
            m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (:E, :R, 100)"),
                      {{"E", 100 + serial}, {"R", policyReason}});
            m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, '2024-03-05', :R, 8, 'T')"),
                      {{"E", 100 + serial}, {"R", policyReason}});
            // The reason ids were handed out by Save, so the statement looks each one up by name.
            m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccrualDate, AccruedHours) "
                                     "SELECT 100, ReasonID, '2024-01-01', 8 FROM Reason WHERE Reason = :N"),
                      {{"N", name}});
            ++serial;
        }
        // Keeps what follows the first " - ", so "Leave - eva" gives "eva". A line without the
        // separator gives an empty string, which then shows up as a missing name.
        const auto afterDash = [](const QStringList &lines) {
            QStringList names;
            for (const QString &line : lines)
                names << line.section(QStringLiteral(" - "), 1);
            return names;
        };
        // Cuts at the first comma, so "eva, Ann" gives "eva"; a line without a comma stays whole.
        const auto lastNames = [](const QStringList &lines) {
            QStringList names;
            for (const QString &line : lines)
                names << line.section(QStringLiteral(", "), 0, 0);
            return names;
        };
        const auto column0 = [](const TGridRows &grid) {
            QStringList names;
            for (const QStringList &row : grid.Rows)
                names << row.first();
            return names;
        };
        QStringList employees;
        TIDStringList box;
        FillEmployeeList(box, 0, true, 0, false);
        // This entry stands ahead of the sorted names. It does no harm to the order check, which
        // passes over lines that are not in the expected order.
        QCOMPARE(box.Strings.first(), QStringLiteral("<New Employee>"));
        for (const QString &line : box.Strings)
            employees << line.section(QStringLiteral(", "), 0, 0);
        // Sixteen lists under the label used in a failure report. The lambdas among them run at
        // once while this list is built, for those whose names need some picking out first. A new
        // list of names in the program gets its line here.
        const QList<std::pair<const char *, QStringList>> shown{
            {"department box", DeptComboRows(true, false, 0).Strings},
            {"department list", column0(DeptGridRows())},
            {"reason box", ReasonComboRows(false, false, 0).Strings},
            {"reason list", column0(ReasonGridRows())},
            {"data item list", column0(FieldGridRows())},
            {"user list", column0(UserGridRows())},
            {"employee box", employees},
            {"employee list", lastNames(column0(EmployeeGridRows()))},
            {"policy box", PolicyComboRows(policyReason, true).Strings},
            {"policy names", [&] {
                 QStringList names;
                 QList<int> ids;
                 FillPolicyCombo(names, ids, policyReason);
                 return names;
             }()},
            {"policy list", afterDash(PolicyListRows().Strings)},
            {"policy grid", [&] {
                 QStringList names;
                 // The policy's name is in the second column of this grid.
                 for (const QStringList &row : PolicyGridRows().Rows)
                     names << row.at(1);
                 return names;
             }()},
            {"deleted policies", afterDash(DeletedPolicyRows().Strings)},
            {"accrual starts", [&] {
                 TAccrualListClass starts;
                 starts.EmpID = 100;
                 starts.LoadForEmployee();
                 QStringList names;
                 // An accrual start holds the id of its reason and not the name, so the names are
                 // looked up in the order of the list.
                 for (int i = 0; i < starts.Count(); ++i)
                     names << m_db.Value(QStringLiteral("SELECT Reason FROM Reason WHERE ReasonID = :R"),
                                         {{"R", starts.Items(i)->ReasonID}}).toString();
                 return names;
             }()},
            {"policy members", [&] {
                 QStringList members;
                 FillPolicyMembers(members, 100, policyReason, false);
                 return lastNames(members);
             }()},
            {"month at a glance", [&] {
                 TMonthGrid month;
                 // Build fixes the month, and the entries are loaded into it after that.
                 month.Build(2024, 3);
                 month.LoadEntries();
                 const TDate day = EncodeDate(2024, 3, 5);
                 QStringList lines;
                 // The day is turned into the column and week row of its cell. The cell can hold
                 // other lines too, so those with " - " are taken as the entries.
                 for (const TGlanceLine &line : month.Lines(TMonthGrid::ColumnOf(day), TMonthGrid::WeekRowOf(day)))
                     if (line.Text.contains(QStringLiteral(" - ")))
                         lines << line.Text;
                 return lastNames(lines);
             }()},
        };
        for (const auto &[where, names] : shown)
            for (const QStringList &order : orders) {
                const QString fault = expectInOrder(names, order, where);
                QVERIFY2(fault.isEmpty(), qPrintable(fault));
            }
    }

    // Names of plain ASCII letters are put in order without the collation tables: the order must be the
    // collator's all the same, letter case and spaces included.
    void plainNamesInTheCollatorsOrder()
    {
        QStringList names{QStringLiteral("eva"), QStringLiteral("Eva"), QStringLiteral("EVA"), QStringLiteral("evan"),
                          QStringLiteral("Ev a"), QStringLiteral("e2"), QStringLiteral("Zeta"), QStringLiteral("zeta"),
                          QStringLiteral("ZETA"), QStringLiteral("eVa"), QStringLiteral("Ev"), QStringLiteral("10 Main"),
                          QStringLiteral("9 Main"), QStringLiteral("McAdam"), QStringLiteral("Mcadam"), QStringLiteral("Mac Adam")};
        // The names mix what a simple comparison would treat differently from a collator: twins
        // and triplets of case, a space inside a name, digits at the start and a capital in the
        // middle. Whether "10 Main" comes before "9 Main" is left to the collator.
        SortNames(names);
        const QCollator collator = NameCollator();
        // Ties are allowed, since this checks the order of neighbours and not that they differ.
        for (qsizetype i = 1; i < names.size(); ++i)
            QVERIFY2(collator.compare(names[i - 1], names[i]) <= 0, qPrintable(names.join(u'|')));
        // the windows' own comparison agrees, pair by pair
        const auto sign = [](int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; };
        // Sixteen names against each other and themselves make 256 comparisons. The two functions
        // may return different numbers for the same verdict, so just the signs are compared.
        for (const QString &a : std::as_const(names))
            for (const QString &b : std::as_const(names))
                QVERIFY2(sign(CompareNames(a, b)) == sign(collator.compare(a, b)), qPrintable(a + u'|' + b));
    }

    // The employee lists come in the engine's order without case and are sorted only when that is not
    // the name order already: twins of case stored in the wrong order, and a name of other letters among
    // plain ones, must still come out in the order the sort gives.
    void employeeListsCheckTheEnginesOrder_data()
    {
        QTest::addColumn<QStringList>("stored"); // last names in the order they are stored, first name "ann"/"Ann"
        QTest::newRow("plain, in order") << QStringList{QStringLiteral("Baker"), QStringLiteral("Cole"), QStringLiteral("Dunn")};
        // To an order without case these three are equal, so the engine may return them as they
        // were stored. The list must notice that and sort.
        QTest::newRow("case twins, upper first") << QStringList{QStringLiteral("SMITH"), QStringLiteral("Smith"), QStringLiteral("smith")};
        QTest::newRow("other letters among plain") << QStringList{QStringLiteral("Zeta"), QStringLiteral("Études"), QStringLiteral("Eva")};
    }
    void employeeListsCheckTheEnginesOrder()
    {
        QFETCH(QStringList, stored);
        QList<std::pair<QString, QString>> names;
        int id = 500;
        // Every last name is stored twice, with "ann" and then "Ann", so three last names make six
        // employees, and letter case matters in both parts of the name.
        for (const QString &last : stored)
            for (const QString &first : {QStringLiteral("ann"), QStringLiteral("Ann")}) {
                AddEmployee(++id, last, first);
                names << std::pair{last, first};
            }
        // The last name comes first in the key, then the first name. The lists are measured
        // against this sort, and caseTwinsByFirstName checks the sort itself against a written-out
        // order.
        SortByNames(names, [](const std::pair<QString, QString> &n) { return QStringList{n.first, n.second}; });
        QStringList expected;
        // Built by the same function as the sort name, so that whole lines can be compared.
        for (const auto &[last, first] : names)
            expected << EmpSortName(last, first);
        TIDStringList box;
        FillEmployeeList(box, 0, false, 0, false);
        QStringList shown;
        // Drops lines that are no employees of this test. The match is exact in letter case, so
        // "SMITH, ann" and "Smith, ann" stay two lines.
        for (const QString &line : box.Strings)
            if (expected.contains(line))
                shown << line;
        QCOMPARE(shown, expected);
        QStringList grid;
        for (const QStringList &row : EmployeeGridRows().Rows)
            if (expected.contains(row.first()))
                grid << row.first();
        QCOMPARE(grid, expected);
    }

    // Employees whose last names differ only in letter case stand in the order of the engine's index,
    // the last name without case and then the first name, whether or not a name outside A-Z in the list
    // sends the sort through the collation.
    void caseTwinsByFirstName_data()
    {
        QTest::addColumn<bool>("otherLetters");
        QTest::newRow("plain names") << false;
        QTest::newRow("with a name outside A-Z") << true;
    }
    void caseTwinsByFirstName()
    {
        QFETCH(bool, otherLetters);
        const QLocale before;
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        AddEmployee(1, QStringLiteral("smith"), QStringLiteral("Bob"));
        AddEmployee(2, QStringLiteral("Smith"), QStringLiteral("alice"));
        AddEmployee(3, QStringLiteral("SMITH"), QStringLiteral("Carl"));
        // É lies outside A-Z and sends the whole sort through the collation, where the three twins
        // must come out as before.
        if (otherLetters)
            AddEmployee(4, QStringLiteral("\u00C9tudes"), QStringLiteral("Ann"));
        // The first names alice, Bob, Carl decide. If the case of the last name counted before the
        // first name, lower-case "smith, Bob" and "Smith, alice" would change places under the
        // collation.
        const QStringList expected{QStringLiteral("Smith, alice"), QStringLiteral("smith, Bob"), QStringLiteral("SMITH, Carl")};
        // Leaves out the fourth employee and other lines, so one expected list serves both data
        // rows.
        const auto smiths = [](const QStringList &lines) {
            QStringList found;
            for (const QString &line : lines)
                if (line.startsWith(QStringLiteral("smith"), Qt::CaseInsensitive))
                    found << line;
            return found;
        };
        TIDStringList box;
        FillEmployeeList(box, 0, false, 0, false);
        QCOMPARE(smiths(box.Strings), expected);
        QStringList grid;
        for (const QStringList &row : EmployeeGridRows().Rows)
            grid << row.first();
        QCOMPARE(smiths(grid), expected);
        // The sort is also called directly, on a list that starts in another order than the
        // expected one, so that an unsorted list cannot pass.
        QList<std::pair<QString, QString>> names{{QStringLiteral("smith"), QStringLiteral("Bob")},
                                                 {QStringLiteral("SMITH"), QStringLiteral("Carl")},
                                                 {QStringLiteral("Smith"), QStringLiteral("alice")}};
        if (otherLetters)
            names << std::pair{QStringLiteral("\u00C9tudes"), QStringLiteral("Ann")};
        SortByNames(names, [](const std::pair<QString, QString> &n) { return QStringList{n.first, n.second}; });
        QStringList sorted;
        for (const auto &[last, first] : names)
            sorted << EmpSortName(last, first);
        QCOMPARE(smiths(sorted), expected);
    }

    // Every fixed-width text column keeps whole characters when a value is cut to its width: no half of
    // a character outside the 16-bit range, no accent torn from its letter.
    void cutsKeepWholeCharacters_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("kept"); // what is left of the tail
        // A letter typed with a separate accent is composed before the cut and, composed, fits.
        const QList<std::tuple<const char *, QString, QString>> tails{
            {"emoji", QString::fromUtf8("\xF0\x9F\x8E\x89"), QString()},
            {"CJK extension B", QString::fromUtf8("\xF0\xA0\xAE\xB7"), QString()},
            {"flag", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), QString()},
            {"combining accent", QStringLiteral("e\u0301"), QStringLiteral("\u00E9")},
            {"accent with no composed letter", QStringLiteral("q\u0301"), QString()},
        };
        int columns = 0;
        // The columns come from the schemas, so a text column added there is tested without a
        // change here.
        for (const TTableSchema &schema : DaysawayTableSchemas())
            for (const db::FieldDef &field : schema.Fields)
                if (field.Type == db::FieldType::String && field.Size >= 1 && field.Name != u"LockedBy") {
                    ++columns;
                    for (const auto &[tag, tail, kept] : tails)
                        QTest::addRow("%s.%s %s", qPrintable(schema.Name), qPrintable(field.Name), tag)
                            << schema.Name << field.Name << field.Size << tail << kept;
                }
        // Guards against a loop that finds nothing and so tests nothing. Twelve columns with five
        // tails each make at least 60 rows.
        QVERIFY(columns >= 12);
    }
    void cutsKeepWholeCharacters()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(int, size);
        QFETCH(QString, tail);
        QFETCH(QString, kept);
        // The value's last whole character straddles the width.
        const QString value = QString(size - 1, u'x') + tail;
        // The conversion is called on its own with a definition made up for the column, so no row
        // is written.
        const QVariant stored = db::ToStorage(db::FieldDef{field, db::FieldType::String, size, false}, value);
        QCOMPARE(stored.toString(), QString(size - 1, u'x') + kept);
        // The table's name serves the row's tag and nothing else.
        Q_UNUSED(table);
    }

    // A cut written through a record and read back from the file.
    void cutNamesReadBack_data()
    {
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<QString>("storedAs");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\x89");
        QTest::newRow("ASCII") << QString(35, u'a') << QString(30, u'a');
        QTest::newRow("Latin-1") << QString(35, u'ü') << QString(30, u'ü');
        QTest::newRow("sharp s") << QString(35, u'ß') << QString(30, u'ß');
        QTest::newRow("Greek") << QString(35, u'Ω') << QString(30, u'Ω');
        QTest::newRow("Cyrillic") << QString(35, u'Ж') << QString(30, u'Ж');
        QTest::newRow("CJK") << QString(35, u'東') << QString(30, u'東');
        // The width of 30 counts 16-bit units and an emoji takes two. After 29 letters there is
        // room for one unit, so neither emoji stays; in the next row 15 of them fill the width
        // exactly.
        QTest::newRow("emoji at the width") << QString(29, u'a') + emoji + emoji << QString(29, u'a');
        QTest::newRow("emoji within") << emoji.repeated(20) << emoji.repeated(15);
        // Typed apart these are 40 units, composed just 20, so nothing may be cut. Cutting before
        // composing would lose five letters.
        QTest::newRow("accents typed apart") << QStringLiteral("e\u0301").repeated(20) << QStringLiteral("\u00E9").repeated(20);
    }
    void cutNamesReadBack()
    {
        QFETCH(QString, lastName);
        QFETCH(QString, storedAs);
        MessageRecorder messages;
        TEmployeeRecClass emp;
        emp.SetLastName(lastName);
        emp.SetFirstName(QStringLiteral("Ann"));
        QVERIFY(emp.Save(User));
        // Read by SQL and not through the record, so the value is the one in the table. The
        // employee just saved is the only one there.
        QCOMPARE(m_db.Value(QStringLiteral("SELECT LastName FROM Employee")).toString(), storedAs);
    }

    // A department's manager and a policy's members go by the employee's one sort name; the department
    // grid writes the manager's name as written, with a blank only between two names.
    void managerBySortName_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("manager");
        QTest::addColumn<QString>("written");
        QTest::newRow("both names") << "Smith" << "Ann" << "Smith, Ann" << "Ann Smith";
        QTest::newRow("no first name") << "Smith" << "" << "Smith" << "Smith";
        QTest::newRow("Cyrillic, no first name") << "Иванов" << "" << "Иванов" << "Иванов";
    }
    // The same employee is read in four places: the department record, the department grid, the
    // policy's members and the user record. Without a first name the sort name must have no comma
    // and the written name no blank.
    void managerBySortName()
    {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, manager);
        QFETCH(QString, written);
        AddEmployee(7, last, first);
        MessageRecorder messages;
        TDeptRecClass dept;
        dept.SetDeptName(QStringLiteral("Sales"));
        dept.SetManagerID(7);
        QVERIFY(dept.Save(User));
        QCOMPARE(dept.GetManagerName(), manager);
        QCOMPARE(dept.GetManagerFullName(), written);
        // An absent row or column gives an empty string here instead of a crash, and the
        // comparison then fails.
        QCOMPARE(DeptGridRows().Rows.value(0).value(3), written);
        // Neither policy 1 nor reason 1 exists in its table; the membership row alone must be
        // enough to list the employee.
        m_db.Exec(QStringLiteral("INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID) VALUES (7, 1, 1)"));
        QStringList members;
        FillPolicyMembers(members, 1, 1, false);
        QCOMPARE(members, QStringList{manager});
        TUserRecClass user;
        user.SetUserName(QStringLiteral("ann"));
        user.SetUserAccess(QStringLiteral("M"));
        user.SetEmpID(7);
        QCOMPARE(user.GetEmployeeName(), dept.GetManagerName());
    }
};

// Makes a main function without a GUI application, so the test runs where there is no display. The
// moc file is included after it because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestNameRules)
#include "tst_NameRules.moc"
