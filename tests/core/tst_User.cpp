// Program users and sign-in: who may sign in as whom, the first user, the last administrator, duplicate
// names and the transactions of save and delete.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TUser.h"
#include "core/records/UserRights.h"
#include "platform/db/TransactionGuard.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"

namespace {

const QString User = QStringLiteral("TestUser");

} // namespace

// The tests share one database and one store of deleted records, opened once; init() empties both
// before each test. Records are changed through TUserRecClass and then read back with plain SQL,
// so a save or delete is judged by the table and not by the record's own word.
class TestUser : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // Writes the row by SQL, past TUserRecClass, so the seed does not depend on the code under
    // test. An empID of 0 means no linked employee.
    void AddUser(int id, const QString &name, const QString &access, int empID = 0)
    {
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (:I, :N, :A, :E)"),
                  {{"I", id}, {"N", name}, {"A", access}, {"E", empID}});
    }
    // alice administrator; bob manager of employee 1 (department 10); carl manager of a missing employee;
    // eve an Employee-group user.
    void SeedUsers()
    {
        AddUser(1, QStringLiteral("alice"), QStringLiteral("A"));
        AddUser(2, QStringLiteral("bob"), QStringLiteral("M"), 1);
        AddUser(3, QStringLiteral("carl"), QStringLiteral("M"), 9);
        AddUser(4, QStringLiteral("eve"), QStringLiteral("E"));
    }
    // A failed QVERIFY in here leaves only this helper: the test is marked as failed, but its
    // caller runs on with the unloaded record.
    void LoadUser(TUserRecClass &rec, int id)
    {
        rec.UserID = id;
        QVERIFY(rec.Load());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        AdminRights = urAdministratorDefault;
        // The two group rights differ from each other and from the -1 of init(), so the expected
        // numbers in signIn_data() show where they came from: 23 is a manager's, 3 an employee's.
        ManagerRights = 23;
        EmployeeRights = 3;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        m_db.DeleteRows({"Users", "Employee"});
        // A copy left in the store would make a later delete of the same UserID fail, as
        // deleteWithKeyAlreadyInStore() shows.
        m_db.Store().EmptyAll();
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, DeptID) values (1, 'Ames', 'Bo', 10)"));
        // -1 is an expected value only for the employee group, where it shows that sign-in threw
        // without changing these globals.
        UserRights = -1;
        CurrentEmpID = -1;
        CurrentDeptID = -1;
    }
    // Runs after every test, failed ones included, and catches a save or delete that left its
    // transaction open.
    void cleanup() { QVERIFY(!m_db.Data().InTransaction()); }

    // The logon is the network name, requested the name asked for; the last four columns are the
    // globals and the row count expected after the call. A refusal still sets the globals, to
    // employee rights with employee and department 0, so 3, 0, 0 goes with every "refused".
    void signIn_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QString>("logon");
        QTest::addColumn<QString>("requested");
        QTest::addColumn<QString>("outcome"); // "in", "refused" or "wrong group"
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("empID");
        QTest::addColumn<int>("deptID");
        QTest::addColumn<int>("users");      // rows of Users afterwards

        // With no users yet, the logon itself becomes the administrator, hence one row afterwards;
        // if it asks for another name, as in the next row, nothing is added.
        QTest::newRow("first user of a new database") << false << "first" << "first" << "in" << urAdministratorDefault << 0 << 0 << 1;
        QTest::newRow("new database, another name asked for") << false << "first" << "boss" << "refused" << 3 << 0 << 0 << 0;
        QTest::newRow("unknown name once an administrator exists") << true << "zed" << "zed" << "refused" << 3 << 0 << 0 << 4;
        QTest::newRow("administrator") << true << "alice" << "alice" << "in" << urAdministratorDefault << 0 << 0 << 4;
        QTest::newRow("name differing only in case") << true << "ALICE" << "Alice" << "in" << urAdministratorDefault << 0 << 0 << 4;
        QTest::newRow("manager with employee") << true << "bob" << "bob" << "in" << 23 << 1 << 10 << 4;
        // The link to employee 9 is kept though the employee is missing; only the department falls
        // back to 0.
        QTest::newRow("manager of a missing employee") << true << "carl" << "carl" << "in" << 23 << 9 << 0 << 4;
        QTest::newRow("employee group") << true << "eve" << "eve" << "wrong group" << -1 << -1 << -1 << 4;
        QTest::newRow("manager asks to be the administrator") << true << "bob" << "alice" << "refused" << 3 << 0 << 0 << 4;
        QTest::newRow("unknown logon asks to be the administrator") << true << "zed" << "alice" << "refused" << 3 << 0 << 0 << 4;
        // The session takes over bob's rights, employee and department; alice's administrator
        // group only decides that she may ask.
        QTest::newRow("administrator acts for a manager") << true << "alice" << "bob" << "in" << 23 << 1 << 10 << 4;
        QTest::newRow("administrator asks for an unknown name") << true << "alice" << "nobody" << "refused" << 3 << 0 << 0 << 4;
    }
    void signIn()
    {
        QFETCH(bool, seeded);
        QFETCH(QString, logon);
        QFETCH(QString, requested);
        QFETCH(QString, outcome);
        QFETCH(int, rights);
        QFETCH(int, empID);
        QFETCH(int, deptID);
        QFETCH(int, users);
        MessageRecorder messages;
        if (seeded)
            SeedUsers();
        QString result;
        // SignInNetworkUser() has three ways out: true, false, or an EUserTypeError for the
        // Employee group. They are folded into one string so that a single table covers them; the
        // message text names eve, the one row that throws.
        try {
            result = SignInNetworkUser(logon, requested) ? QStringLiteral("in") : QStringLiteral("refused");
        } catch (const EUserTypeError &e) {
            result = QStringLiteral("wrong group");
            QVERIFY(e.Message().startsWith(QStringLiteral("Your Network UserID - eve - has been added to Daysaway as an "
                                                          "Employee User")));
        }
        QCOMPARE(result, outcome);
        QCOMPARE(UserRights, rights);
        QCOMPARE(CurrentEmpID, empID);
        QCOMPARE(CurrentDeptID, deptID);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users")), users);
        if (!seeded && outcome == QLatin1String("in"))
            QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users where UserName = :N and UserAccess = 'A'"), {{"N", logon}}), 1);
        QCOMPARE(messages.Count(), 0);
    }

    // Names are compared without case, so BOB collides with the seeded bob. The same object is
    // then saved under a free name: its state after the failure must still lead to an insert,
    // giving 4 + 1 = 5 rows.
    void caseOnlyDuplicateNameRaises()
    {
        MessageRecorder messages;
        SeedUsers();
        TUserRecClass rec;
        rec.SetUserName(QStringLiteral("BOB"));
        rec.SetUserAccess(QStringLiteral("M"));
        QVERIFY_THROWS_EXCEPTION(EDupUserNameError, rec.Save(User));
        QCOMPARE(rec.UserID, 0); // the failed insert keeps no id
        QVERIFY(rec.GetModified());
        rec.SetUserName(QStringLiteral("bobby"));
        QVERIFY(rec.Save(User));
        QVERIFY(!messages.ContainsText(QStringLiteral("is missing")));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users")), 5);
    }

    void saveJoinsCallersTransaction()
    {
        TUserRecClass rec;
        rec.SetUserName(QStringLiteral("inner"));
        rec.SetUserAccess(QStringLiteral("M"));
        {
            // With this transaction already open, Save() must not commit on its own: the rollback
            // has to take the new row with it, which the count of 0 confirms.
            db::TransactionGuard outer{&m_db.Data()};
            QVERIFY(rec.Save(User));
            QVERIFY(m_db.Data().InTransaction()); // the caller's transaction is still the caller's
            outer.Rollback();
        }
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users")), 0);
    }

    void deleteWithKeyAlreadyInStore()
    {
        MessageRecorder messages;
        SeedUsers();
        ExecSql(m_db.Memory(),
                QStringLiteral("insert into Memory.DeletedUsers (UserID, UserName, UserAccess) values (2, 'bob', 'M')"));
        TUserRecClass rec;
        LoadUser(rec, 2);
        QVERIFY(rec.Lock(User));
        QVERIFY(!rec.Delete(User));
        QVERIFY(messages.ContainsText(
            QStringLiteral("You have already deleted a Daysaway User record for bob.  This record cannot be deleted.")));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users where UserID = 2")), 1);
    }

    void deleteAndRestore()
    {
        SeedUsers();
        TUserRecClass rec;
        LoadUser(rec, 2);
        QVERIFY(rec.Lock(User));
        QVERIFY(rec.Delete(User));
        QCOMPARE(rec.UserID, 0);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users where UserID = 2")), 0);
        TUserRecClass back;
        back.UserID = 2;
        QVERIFY(back.Restore(User));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users where UserID = 2")), 1);
    }

    // The last Administrator-group user can neither be deleted nor given another group.
    void lastAdministratorStays_data()
    {
        QTest::addColumn<bool>("secondAdmin");
        QTest::addColumn<bool>("demote"); // else delete
        QTest::newRow("delete the only administrator") << false << false;
        QTest::newRow("demote the only administrator") << false << true;
        QTest::newRow("delete one of two") << true << false;
        QTest::newRow("demote one of two") << true << true;
    }
    void lastAdministratorStays()
    {
        QFETCH(bool, secondAdmin);
        QFETCH(bool, demote);
        MessageRecorder messages;
        SeedUsers();
        if (secondAdmin)
            AddUser(5, QStringLiteral("zoe"), QStringLiteral("A"));
        TUserRecClass rec;
        LoadUser(rec, 1);
        bool done;
        // The demotion is a plain save, the delete is preceded by Lock(); both must meet the same
        // rule about the last administrator.
        if (demote) {
            rec.SetUserAccess(QStringLiteral("M"));
            done = rec.Save(User);
        } else {
            QVERIFY(rec.Lock(User));
            done = rec.Delete(User);
        }
        QCOMPARE(done, secondAdmin);
        // One administrator remains in every case: alice when the change was refused, zoe when it
        // went through.
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Users where UserAccess = 'A'")), 1);
        QCOMPARE(messages.Count(), secondAdmin ? 0 : 1);
    }

    // Row columns are the name, the group in words and the UserID as text. The grid is a snapshot,
    // so it is fetched again after carl's delete; DeletedExist then turns true, and the deleted
    // list pairs the name carl with ID 3 at the same index.
    void userGrid()
    {
        SeedUsers();
        TGridRows grid = UserGridRows();
        QVERIFY(!grid.DeletedExist);
        QCOMPARE(grid.Rows.size(), 4);
        QCOMPARE(grid.Rows[1][0], QStringLiteral("bob"));
        QCOMPARE(grid.Rows[0][1], QStringLiteral("Administrator"));
        QCOMPARE(grid.Rows[1][1], QStringLiteral("Manager"));
        QCOMPARE(grid.Rows[3][1], QStringLiteral("Employee"));
        QCOMPARE(grid.Rows[3][2], QStringLiteral("4"));

        TUserRecClass rec;
        LoadUser(rec, 3);
        QVERIFY(rec.Lock(User));
        QVERIFY(rec.Delete(User));
        grid = UserGridRows();
        QVERIFY(grid.DeletedExist);
        QCOMPARE(grid.Rows.size(), 3);
        const TIDStringList list = DeletedUserRows();
        QCOMPARE(list.Strings, QStringList{QStringLiteral("carl")});
        QCOMPARE(list.IDs, QList<int>{3});
    }
};

QTEST_GUILESS_MAIN(TestUser)
#include "tst_User.moc"
