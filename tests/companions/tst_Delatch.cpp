/*
 * Runs the lock-clearing program on a temporary data folder and checks what it changes, refuses
 * and gives back. The tests of the whole run share one path: a first copy seeds marked rows and
 * closes, the program's module and a second module open the same folder, the window's button is
 * clicked, and then the message, the tables and the locks seen by the second module are compared.
 * Dump, MarkedRows and Counter take the measurements before and after. Separate tests cover the
 * counters alone, the window's texts and the reduced opening of the data files.
 */
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "companions/Delatch/DelatchRun.h"
#include "companions/Delatch/Delatchs.h"
#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/registry/AppRegistry.h"
#include "support/HelperProcess.h"
#include "support/MessageRecorder.h"
#include "support/SecondCopy.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "forms/FormServices.h"

namespace {

const QString FoldersKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
const QString InitializationKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

// One row in every table; every row with a lock column is marked by a copy that is gone, but for
// department 1 and employee 1, which the killed copy of a test locks itself.
void SeedLockedRows(db::Database &db)
{
    // The highest ids here decide the counters the tests expect after a run: department 2 gives 3,
    // employee 8 gives 9, reason 6 gives 7 and policy 3 gives 4.
    const char *const rows[] = {
        "INSERT INTO Dept (DeptID, DeptName) VALUES (1, 'Sales')",
        "INSERT INTO Dept (DeptID, DeptName, LockedBy) VALUES (2, 'Plant', 'Gone')",
        "INSERT INTO Reason (ReasonID, Reason, ReasonCode, LockedBy) VALUES (6, 'Vacation', 'V', 'Gone')",
        "INSERT INTO Prefer (PreferID, PreferValue, LockedBy) VALUES ('DelatchTest', '1', 'Gone')",
        "INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, LockedBy) VALUES (3, 6, 'Policy', 'Gone')",
        "INSERT INTO BenefitDetail (PolicyID, StartMonths, EarnedHours) VALUES (3, 0, 80)",
        "INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, LockedBy) VALUES (1, '2026-01-05', 6, 8, 'Gone')",
        "INSERT INTO Field (FieldID, FieldDesc, LockedBy) VALUES (2, 'Shirt size', 'Gone')",
        "INSERT INTO Employee (EmpID, LastName, FirstName) VALUES (1, 'Smith', 'Ann')",
        "INSERT INTO Employee (EmpID, LastName, FirstName, LockedBy) VALUES (8, 'Jones', 'Bob', 'Gone')",
        "INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, LockedBy) VALUES (1, 6, 4, 'Gone')",
        "INSERT INTO EmpField (EmpID, FieldID, FieldValue, LockedBy) VALUES (1, 2, 'L', 'Gone')",
        "INSERT INTO EmpBenefit (EmpID, ReasonID, PolicyID, LockedBy) VALUES (1, 6, 3, 'Gone')",
        "INSERT INTO Users (UserID, UserName, UserAccess, LockedBy) VALUES (4, 'admin', 'A', 'Gone')",
    };
    for (const char *sql : rows)
        ExecSql(db, QString::fromLatin1(sql));
}

// MarkedRows asks this first, because a query naming LockedBy fails on a table without that
// column.
bool HasLockColumn(db::Table &table)
{
    return db::IndexOfField(table.FieldDefs(), QStringLiteral("LockedBy")) >= 0;
}

// A table name cannot be bound as a query parameter, so it goes into the SQL text as a quoted
// identifier.
QString Quoted(db::Table &table)
{
    return db::QuoteIdentifier(table.TableName());
}

// Rows still marked by some copy, over all tables.
int MarkedRows(TDaysawayDataMod &dm)
{
    int marked = 0;
    for (db::Table *table : dm.Tables())
        if (HasLockColumn(*table))
            marked += SqlInt(dm.DaysawayDB, QStringLiteral("SELECT count(*) FROM %1 WHERE LockedBy IS NOT NULL").arg(Quoted(*table)));
    return marked;
}

// Every row of every table, as text: what "changes nothing" is measured against.
QString Dump(TDaysawayDataMod &dm, bool withLocks = true, const QString &skipTable = QString())
{
    QString text;
    for (db::Table *table : dm.Tables()) {
        if (table->TableName() == skipTable)
            continue;
        db::Query query(dm.DaysawayDB);
        // The fixed row order lets two dumps of unchanged tables compare equal as plain strings.
        query.AddLine(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(Quoted(*table)));
        query.Open();
        text += table->TableName() + QLatin1Char('\n');
        for (query.First(); !query.Eof(); query.Next()) {
            // Without locks the LockedBy column is left out, so a dump before the run can equal
            // one after it although the marks are gone.
            for (const QString &name : query.FieldNames())
                if (withLocks || name.compare(QStringLiteral("LockedBy"), Qt::CaseInsensitive) != 0)
                    text += name + QLatin1Char('=') + query.AsString(name) + QLatin1Char(' ');
            text += QLatin1Char('\n');
        }
        query.Close();
    }
    return text;
}

// The key is a counter word, which need not be the table's name: Depts counts Dept, Emps counts
// Employee and Benefit counts BenefitPolicy.
int Counter(TDaysawayDataMod &dm, const QString &keyWord)
{
    return SqlInt(dm.DaysawayDB, QStringLiteral("SELECT NextID FROM NextID WHERE TableName = :K"), {{QStringLiteral("K"), keyWord}});
}

// The lock-clearing program's data module on the fixture's folder.
std::unique_ptr<TDaysawayDataMod> OpenDelatchModule(TestDatabase &fixture)
{
    return fixture.OpenDataMod([](TDaysawayDataMod &dm) {
        dm.Options = TDataModOptions::OpenOnly();
        InstallDataFolderDialog(dm);
    });
}

// A data folder with locked rows, set up by a copy that has closed again; then the lock-clearing
// program's module on it, and another copy that holds no presence slot.
struct LockedFolder {
    // The optional setup runs after the seeding and before the copy closes, so it can add to or
    // alter the seeded rows while the database is still open.
    bool Prepare(const std::function<void(db::Database &)> &setup = {})
    {
        if (!Fixture.Open())
            return false;
        SeedLockedRows(Fixture.DataMod().DaysawayDB);
        if (setup)
            setup(Fixture.DataMod().DaysawayDB);
        Fixture.CloseMain();
        return true;
    }
    bool OpenModules()
    {
        // A failed opening is reported through the global StartupFailed, not through the returned
        // pointer, so the flag is tested after each module.
        Delatch = OpenDelatchModule(Fixture);
        if (StartupFailed)
            return false;
        Other = Fixture.SecondCopy();
        return !StartupFailed;
    }

    // Members are destroyed in reverse order, so both modules close before the fixture that owns
    // their folder. Keep the fixture first.
    TestDatabase Fixture;
    std::unique_ptr<TDaysawayDataMod> Delatch;
    std::unique_ptr<TDaysawayDataMod> Other;
};

QProgressBar *Bar(TfrmDelatchs &window)
{
    return window.findChild<QProgressBar *>(QStringLiteral("ProgressBar"));
}

QLabel *Label(TfrmDelatchs &window, const char *name)
{
    return window.findChild<QLabel *>(QString::fromLatin1(name));
}

} // namespace

class tst_Delatch : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a failed opening in one
    // is not taken for a failure in the next.
    void init() { StartupFailed = false; }

    // The program names itself without a display name, so its window's title stands alone: the display
    // name follows the application's name rather than a fixed one.
    void namesSetNoDisplayName()
    {
        const QString organization = QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName();
        // A failing comparison returns from the test at once; the guard restores the process-wide
        // names even then.
        const auto restore = qScopeGuard([&]() {
            QCoreApplication::setOrganizationName(organization);
            QCoreApplication::setApplicationName(application);
        });
        SetDelatchNames();
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quellmark"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Delatchs"));
        // Qt falls back to the application name when no display name is set. Only a changed name
        // tells that fallback from a display name fixed to the same text, so the value is read
        // while the name is \"probe\".
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString display = QGuiApplication::applicationDisplayName();
        SetDelatchNames();
        QCOMPARE(display, QStringLiteral("probe"));
    }

    // The program's purpose end to end: an administrator copy locks rows and is killed; while it
    // runs the window refuses and changes nothing, once it is gone every mark is cleared and the
    // counters rebuilt, and the exclusive access is held until the window goes.
    void clearsWhatAKilledCopyLeftOnlyOnceItIsGone()
    {
        LockedFolder folder;
        QVERIFY(folder.Prepare());
        HelperProcess copy(QStringLiteral("lockleaver"),
                           {folder.Fixture.Settings().Path(), QStringLiteral("Gone"), QStringLiteral("1"), QStringLiteral("1")});
        // The helper must have taken its locks before the modules open and the rows are read;
        // otherwise the test would race against its start.
        QVERIFY2(copy.WaitReady(), qPrintable(copy.Output()));
        QVERIFY(folder.OpenModules());
        TDaysawayDataMod *dm = folder.Delatch.get();
        TDaysawayDataMod *other = folder.Other.get();
        QCOMPARE(SqlValue(dm->DaysawayDB, QStringLiteral("SELECT LockedBy FROM Dept WHERE DeptID = 1")).toString(), QStringLiteral("Gone"));
        QCOMPARE(SqlValue(dm->DaysawayDB, QStringLiteral("SELECT LockedBy FROM Employee WHERE EmpID = 1")).toString(), QStringLiteral("Gone"));
        const QString before = Dump(*dm);
        // The full dump serves the refusal, where nothing may change. This one leaves out the
        // marks and the counters, the two things a successful run does alter.
        const QString dataBefore = Dump(*dm, false, QStringLiteral("NextID"));

        MessageRecorder messages;
        auto window = std::make_unique<TfrmDelatchs>(*dm);
        window->show();
        QCOMPARE(window->Run().Slot(), 2); // the live copy holds slot 1
        window->cmdDelatchsClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Exclusive access failed"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to remove locks. Please try again later."));
        QCOMPARE(Dump(*dm), before);
        // The bar is back at its start while the arrow still points at the access check, the step
        // at which the run stopped.
        QCOMPARE(Bar(*window)->value(), 0);
        // The refused run must also have given up the exclusive lock, as seen from the other
        // module.
        QVERIFY(!ExclusiveOperationRunning(*other));
        QCOMPARE(window->ArrowStep(), Label(*window, "lblAccess"));

        // A killed process cannot clear its own marks, so they stay in the rows while its presence
        // ends. That is the state the second click has to accept.
        copy.Kill();
        messages.Clear();
        window->cmdDelatchsClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Delatch succeeded"));
        QCOMPARE(messages.Last().content, QStringLiteral("All record locks have been cleared.  You may now resume use of Daysaway 2."));
        QCOMPARE(MarkedRows(*dm), 0);
        QCOMPARE(Dump(*dm, false, QStringLiteral("NextID")), dataBefore);
        // Departments go up to 2 and employees up to 8, hence 3 and 9.
        QCOMPARE(Counter(*dm, QStringLiteral("Depts")), 3);
        QCOMPARE(Counter(*dm, QStringLiteral("Emps")), 9);
        // The bar advances once for each of the 13 tables and once for each of the six counters,
        // 19 steps in all.
        QCOMPARE(Bar(*window)->value(), dm->TableCount + 6);
        QCOMPARE(Bar(*window)->maximum(), 13 + 6);
        QCOMPARE(window->ArrowStep(), Label(*window, "lblNextID"));
        QVERIFY(window->isHidden());

        // Held until the program ends: no copy starts meanwhile.
        QVERIFY(ExclusiveOperationRunning(*other));
        // Destroying the window releases both the lock and its slot. The other module never took a
        // slot, so the count of active users falls to zero.
        window.reset();
        QVERIFY(!ExclusiveOperationRunning(*other));
        QCOMPARE(CountActiveUsers(*other), 0);
    }

    // Every counter becomes one more than its table's highest id, whatever it said before.
    void countersAreRebuiltFromTheTables()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        db::Database &db = fixture.DataMod().DaysawayDB;
        ExecSql(db, QStringLiteral("DELETE FROM NextID"));
        // The rows cover a counter that is ahead, behind, right or absent. Employee 9 is inserted
        // before employee 3, so taking the last row instead of the highest id would give 4 rather
        // than 10.
        const char *const rows[] = {
            "INSERT INTO Reason (ReasonID, Reason, ReasonCode) VALUES (9, 'Sick', 'S')",
            "INSERT INTO NextID (TableName, NextID) VALUES ('Reason', 12)", // ahead of the table
            "INSERT INTO Dept (DeptID, DeptName) VALUES (4, 'Sales')",      // no counter row
            "INSERT INTO Employee (EmpID, LastName) VALUES (9, 'Smith')",
            "INSERT INTO Employee (EmpID, LastName) VALUES (3, 'Jones')",
            "INSERT INTO NextID (TableName, NextID) VALUES ('Emps', 2)",    // behind the table
            "INSERT INTO NextID (TableName, NextID) VALUES ('Fields', 5)",  // empty table
            "INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName) VALUES (7, 9, 'P')",
            "INSERT INTO NextID (TableName, NextID) VALUES ('Benefit', 8)", // already right
            "INSERT INTO NextID (TableName, NextID) VALUES ('Users', 7)",   // empty Users
            "INSERT INTO NextID (TableName, NextID) VALUES ('Other', 33)",  // not one of the six
        };
        for (const char *sql : rows)
            ExecSql(db, QString::fromLatin1(sql));
        // With no rows left there is no highest id, and the counters must restart at 1 although
        // they said 7 and 5.
        ExecSql(db, QStringLiteral("DELETE FROM Users"));
        ExecSql(db, QStringLiteral("DELETE FROM Field"));

        auto dm = OpenDelatchModule(fixture);
        MessageRecorder messages;
        // The run is used without its window here, so the rebuilding is tested apart from the
        // access checks and the clearing of locks.
        TDelatchRun run(*dm);
        int steps = 0;
        run.StepProgress = [&]() { ++steps; };
        QVERIFY(run.ValidateNextIDs());
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(steps, 6);
        const QList<QPair<QString, int>> expected = {{QStringLiteral("Reason"), 10}, {QStringLiteral("Depts"), 5},
                                                     {QStringLiteral("Emps"), 10},   {QStringLiteral("Fields"), 1},
                                                     {QStringLiteral("Benefit"), 8}, {QStringLiteral("Users"), 1},
                                                     {QStringLiteral("Other"), 33}};
        for (const auto &[keyWord, next] : expected)
            QCOMPARE(Counter(*dm, keyWord), next);
        // Six counter words and the unrelated Other make seven rows: the absent Depts row was
        // added once and no row was doubled.
        QCOMPARE(SqlInt(dm->DaysawayDB, QStringLiteral("SELECT count(*) FROM NextID")), 7);
        // Browse state shows that no edit or insert was left pending on the counter table.
        QCOMPARE(dm->tblNextID.State(), db::Dataset::DatasetState::Browse);
    }

    // A step that fails leaves nothing half-done: its own writes are rolled back, the message names
    // the table or counter, and the exclusive access is given back so the run can start again.
    void aFailedStepIsUndoneAndTheRunCanStartAgain_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<bool>("locksCleared");

        // Users holds a marked row, so clearing it fires the trigger. The marks cleared in earlier
        // tables must come back as well, which is why no lock counts as cleared.
        QTest::newRow("clearing a late table")
            << "CREATE TRIGGER %1.Refuse BEFORE UPDATE ON Users BEGIN SELECT RAISE(ABORT, 'refused'); END"
            << "Delatch failed" << "The following error occurred clearing locks from table Users: " << false;
        // Four counters have rows and are updated; Benefit is the first that must be inserted, so
        // the trigger stops the run there. The locks were cleared in an earlier step and stay
        // cleared.
        QTest::newRow("a missing counter row")
            << "CREATE TRIGGER %1.Refuse BEFORE INSERT ON NextID BEGIN SELECT RAISE(ABORT, 'refused'); END"
            << "ID validation failed" << "The following error occurred validating NextID Benefit: " << true;
    }

    void aFailedStepIsUndoneAndTheRunCanStartAgain()
    {
        QFETCH(QString, trigger);
        QFETCH(QString, title);
        QFETCH(QString, opening);
        QFETCH(bool, locksCleared);

        LockedFolder folder;
        QVERIFY(folder.Prepare([&](db::Database &setup) {
            ExecSql(setup, QStringLiteral("DELETE FROM NextID"));
            // The value 50 differs from any rebuilt counter, so an update that was not rolled back
            // would show.
            for (const char *word : {"Reason", "Depts", "Emps", "Fields"})
                ExecSql(setup, QStringLiteral("INSERT INTO NextID (TableName, NextID) VALUES (:K, 50)"),
                        {{QStringLiteral("K"), QString::fromLatin1(word)}});
            // The trigger comes last: the one that refuses inserts into NextID would otherwise
            // reject the four rows above.
            ExecSql(setup, trigger.arg(setup.QuotedSchema()));
        }));
        QVERIFY(folder.OpenModules());
        TDaysawayDataMod *dm = folder.Delatch.get();
        TDaysawayDataMod *other = folder.Other.get();
        const int marked = MarkedRows(*dm);
        QVERIFY(marked > 0);

        MessageRecorder messages;
        // The recorder notes whether a message appears while a transaction is open. An open
        // transaction would hold the database for as long as the user leaves the message standing.
        messages.WatchTransaction(dm->DaysawayDB);
        TfrmDelatchs window(*dm);
        window.show();
        window.cmdDelatchsClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QVERIFY2(messages.Last().content.startsWith(opening), qPrintable(messages.Last().content));
        QVERIFY(messages.Last().content.contains(QStringLiteral("refused")));
        QVERIFY(messages.ShownInTransaction().isEmpty());
        QCOMPARE(MarkedRows(*dm), locksCleared ? 0 : marked);
        // Both rows expect 50: in the first the counters were not reached, in the second their
        // updates were undone with the failed insert.
        for (const char *word : {"Reason", "Depts", "Emps", "Fields"})
            QCOMPARE(Counter(*dm, QString::fromLatin1(word)), 50);
        QCOMPARE(Bar(window)->value(), 0);
        QVERIFY(!ExclusiveOperationRunning(*other));

        // Once the cause is removed, the same window has to succeed, which it could not do if the
        // first attempt had left a lock or a transaction behind.
        ExecSql(dm->DaysawayDB, QStringLiteral("DROP TRIGGER %1.Refuse").arg(dm->DaysawayDB.QuotedSchema()));
        messages.Clear();
        window.cmdDelatchsClick();
        QCOMPARE(messages.Last().instruction, QStringLiteral("Delatch succeeded"));
        QCOMPARE(MarkedRows(*dm), 0);
        // Reason is updated from 50 to 7, one above reason 6; Benefit had no row and is inserted
        // as 4, one above policy 3.
        QCOMPARE(Counter(*dm, QStringLiteral("Reason")), 7);
        QCOMPARE(Counter(*dm, QStringLiteral("Benefit")), 4);
    }

    // Refusals change nothing and leave the session's lock settings and the other copy's holds as
    // they were. An exclusive operation elsewhere (a backup, an import) holds the lock; a connected
    // copy holds a slot, which counts also when this program could not take one of its own.
    void refusalsChangeNothing_data()
    {
        QTest::addColumn<bool>("otherLocks");
        QTest::addColumn<bool>("ownSlot");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");

        const QString lockText = QStringLiteral("Unable to lock database to remove locks. Please try again later.");
        const QString usersText = QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to remove locks. Please try again later.");
        QTest::newRow("exclusive operation elsewhere") << true << true << "Delatch failed" << lockText;
        QTest::newRow("copy connected") << false << true << "Exclusive access failed" << usersText;
        QTest::newRow("copy connected, no own slot") << false << false << "Exclusive access failed" << usersText;
    }

    void refusalsChangeNothing()
    {
        QFETCH(bool, otherLocks);
        QFETCH(bool, ownSlot);
        QFETCH(QString, title);
        QFETCH(QString, text);

        LockedFolder folder;
        QVERIFY(folder.Prepare());
        QVERIFY(folder.OpenModules());
        TDaysawayDataMod *dm = folder.Delatch.get();
        TDaysawayDataMod *other = folder.Other.get();
        // The other copy takes its slot before the window is shown, so it is already counted when
        // the window takes its own. Zero means that this case uses the lock instead.
        const int otherSlot = otherLocks ? 0 : AcquireUserSlot(*other);
        if (otherLocks)
            QVERIFY(other->tblReasons.LockSemaphore(1));
        const QString before = Dump(*dm);

        MessageRecorder messages;
        TfrmDelatchs window(*dm);
        window.show();
        // Without a slot of its own the program must not deduct itself from the count, or the one
        // connected copy would pass for itself and the run would go ahead.
        if (!ownSlot)
            window.Run().ReleaseSlot();
        window.cmdDelatchsClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().content, text);
        QCOMPARE(Dump(*dm), before);
        QCOMPARE(Bar(window)->value(), 0);
        QVERIFY(!window.isHidden());
        // Where the other copy holds the lock it must still hold it; in the other two cases the
        // refused run must have released what it took itself.
        QCOMPARE(!other->tblReasons.IsSemaphoreFree(1), otherLocks);
        // User slots are semaphores on the employee table, so the other copy's slot can be tested
        // there directly.
        if (otherSlot)
            QVERIFY(!other->tblEmps.IsSemaphoreFree(otherSlot));
        // The session is back at its default retry count and wait time, so a refusal leaves no
        // changed lock settings for later operations.
        QCOMPARE(dm->DaysawaySession.LockRetryCount(), db::Session::DefaultLockRetryCount);
        QCOMPARE(dm->DaysawaySession.LockWaitTime(), db::Session::DefaultLockWaitTime);
    }

    // While the locks are cleared no copy can start or count itself alone: the lock and the own slot
    // are held at every step, and an exception on the way gives both back.
    void theExclusiveAccessHoldsForTheWholeRun()
    {
        LockedFolder folder;
        QVERIFY(folder.Prepare());
        QVERIFY(folder.OpenModules());
        TDaysawayDataMod *dm = folder.Delatch.get();
        TDaysawayDataMod *other = folder.Other.get();

        MessageRecorder messages;
        TfrmDelatchs window(*dm);
        window.show();
        // The single active user is the window itself, since the other module opened without
        // taking a slot.
        QCOMPARE(CountActiveUsers(*other), 1);
        int steps = 0;
        bool heldThroughout = true;
        // The check runs inside each step and asks through the other module, so it sees the lock
        // and the slot as another copy would. One lapse keeps the flag false to the end.
        window.Run().StepProgress = [&]() {
            ++steps;
            heldThroughout = heldThroughout && ExclusiveOperationRunning(*other) && CountActiveUsers(*other) == 1;
            // Thirteen steps belong to the tables, so the fifteenth falls among the counters, and
            // both phases have been observed before the exception.
            if (steps == 15)
                throw std::runtime_error("stopped");
        };
        // The exception has to reach the caller; the checks below show that the lock, the bar and
        // the flush setting were restored on its way out.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, window.cmdDelatchsClick());
        QCOMPARE(steps, 15);
        QVERIFY(heldThroughout);
        QVERIFY(!ExclusiveOperationRunning(*other));
        QCOMPARE(Bar(window)->value(), 0);
        QVERIFY(!dm->FlushSuspended);

        // Closing the window gives the slot back.
        window.close();
        QCOMPARE(window.Run().Slot(), 0);
        QCOMPARE(CountActiveUsers(*other), 0);
    }

    void windowShowsTheThreeSteps()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        auto dm = OpenDelatchModule(fixture);
        TfrmDelatchs window(*dm);
        QCOMPARE(window.windowTitle(), QStringLiteral("Clear Daysaway 2 Record Locks"));
        const QList<QPair<const char *, QString>> labels = {
            {"lblAccess", QStringLiteral("Checking for exclusive access")},
            {"lblLocked", QStringLiteral("Releasing records that are locked")},
            {"lblNextID", QStringLiteral("Validating next record ID numbers")}};
        for (const auto &[name, text] : labels) {
            QLabel *label = Label(window, name);
            QVERIFY(label);
            QCOMPARE(label->text(), text);
            QVERIFY(!label->font().bold());
        }
        // Before a run no step is current: the arrow points nowhere and no label is bold.
        QVERIFY(!window.ArrowStep());
        QCOMPARE(window.findChild<QPushButton *>(QStringLiteral("cmdDelatchs"))->text(), QStringLiteral("Delatchs"));
        QPushButton *cancel = window.findChild<QPushButton *>(QStringLiteral("cmdCancel"));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        window.show();
        // The slot is held while the window is shown. Cancel hides the window and must give the
        // slot back without destroying it.
        QVERIFY(window.Run().Slot() != 0);
        cancel->click();
        QVERIFY(window.isHidden());
        QCOMPARE(window.Run().Slot(), 0);
    }

    // The reduced opening takes the data files as it finds them: it never creates, moves, upgrades
    // or remembers anything.
    void theOpeningOnlyLocatesExistingFiles()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        // An index missing from a table is what the full opening's structure update puts back.
        db::Database &setup = fixture.DataMod().DaysawayDB;
        const int fullIndexes = int(fixture.DataMod().tblDepts.IndexDefs().size());
        // SQLite stores no SQL text for the indexes it creates for constraints, and those cannot
        // be dropped, so the condition picks one that can.
        const QString index = SqlValue(setup, QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'index' AND tbl_name = 'Dept' AND sql IS NOT NULL").arg(setup.QuotedSchema())).toString();
        QVERIFY(!index.isEmpty());
        ExecSql(setup, QStringLiteral("DROP INDEX %1.%2").arg(setup.QuotedSchema(), db::QuoteIdentifier(index)));
        fixture.CloseMain();
        const QString empty = fixture.Folder() + QStringLiteral("-empty");
        QVERIFY(QDir().mkpath(empty));
        // The stored folder exists but holds no data files, so the opening has to ask where they
        // are.
        fixture.Settings().SetUserValue(FoldersKey, QStringLiteral("DaysawayDataDir"), empty);
        // Automatic creation is switched on in the settings, and the folder must still be empty
        // after the reduced opening.
        fixture.Settings().SetUserValue(InitializationKey, QStringLiteral("AutoCreateDatabase"), QStringLiteral("Y"));
        // Comparing the raw bytes of the settings file reveals any write, whichever key it
        // touches.
        const auto userSettings = [&]() {
            QFile file(fixture.Settings().UserFile());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray settingsBefore = userSettings();

        MessageRecorder messages;
        // Cancel in the locate dialog ends the program; nothing was created.
        QString caption;
        bool offersCreate = true;
        bool asksWhere = false;
        // The script stands in for the user at a modal dialog: it reads the dialog's state and
        // answers Cancel. The previous script is kept so that it can be put back.
        auto previous = SetExecModalScript([&](QDialog *dialog) {
            caption = dialog->windowTitle();
            // isHidden reports an explicit hide, whereas isVisible would also be false for a
            // control whose dialog is not on the screen.
            offersCreate = !dialog->findChild<QRadioButton *>(QStringLiteral("btnCreate"))->isHidden();
            asksWhere = !dialog->findChild<QLabel *>(QStringLiteral("lblLocation"))->isHidden();
            return int(QDialog::Rejected);
        });
        OpenDelatchModule(fixture);
        QVERIFY(StartupFailed);
        QCOMPARE(caption, QStringLiteral("Locate Daysaway 2 Data Files"));
        QVERIFY(!offersCreate);
        QVERIFY(asksWhere);
        QVERIFY(QDir(empty).isEmpty());
        QCOMPARE(messages.Count(), 0);

        // Pointing to the real folder opens it as it is, and the stored folder stays.
        SetExecModalScript([&](QDialog *dialog) {
            // The path goes in through the dialog's own field and button, and the script returns
            // the dialog's result, so the dialog still decides whether to accept the folder.
            dialog->findChild<QLineEdit *>(QStringLiteral("txtNewPath"))->setText(fixture.Folder());
            dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            return dialog->result();
        });
        auto dm = OpenDelatchModule(fixture);
        // The old script returns before the checks, since a failing check leaves the test at once.
        SetExecModalScript(previous);
        QVERIFY(!StartupFailed);
        QCOMPARE(dm->DaysawayDB.Directory(), fixture.Folder());
        QCOMPARE(dm->TableCount, 13);
        for (db::Table *table : dm->Tables())
            QVERIFY2(table->IsActive(), qPrintable(table->TableName()));
        // One index fewer than at the start shows that the reduced opening did not put back the
        // dropped one.
        QCOMPARE(int(dm->tblDepts.IndexDefs().size()), fullIndexes - 1);
        QCOMPARE(userSettings(), settingsBefore);
        QVERIFY(QDir(empty).isEmpty());
        dm.reset();
        // The chosen folder was not remembered, so the setting still names the empty one and has
        // to be corrected before the next opening.
        fixture.Settings().SetUserValue(FoldersKey, QStringLiteral("DaysawayDataDir"), fixture.Folder());
        // An ordinary copy does restore the index, which proves that the lower count above came
        // from the reduced opening.
        QCOMPARE(int(fixture.SecondCopy()->tblDepts.IndexDefs().size()), fullIndexes);
    }

    // A program folder on a network drive with a "Data" folder beside it is not where the reduced
    // opening looks: only the stored folder or the common default.
    void noDataFolderBesideTheProgram()
    {
        SettingsSandbox settings;
        QTemporaryDir program;
        QVERIFY(QDir(program.path()).mkpath(QStringLiteral("Data")));
        // The full opening runs first as a control: it must find the folder beside the program, or
        // the negative result of the reduced one would prove nothing.
        for (bool openOnly : {false, true}) {
            TDaysawayDataMod dm;
            if (openOnly)
                dm.Options = TDataModOptions::OpenOnly();
            dm.ProgramFolder = [&]() { return program.path(); };
            // Every folder is reported as not local, so the temporary program folder passes for
            // one on a network drive.
            dm.IsLocalFolder = [](const QString &) { return false; };
            const bool beside = dm.GetDataFolder() == program.filePath(QStringLiteral("Data"));
            QCOMPARE(beside, !openOnly);
        }
    }
};

QTEST_MAIN(tst_Delatch)
#include "tst_Delatch.moc"
