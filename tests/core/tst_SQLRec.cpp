// The record base: the holder protocol, the store copy on delete and restore, the record shape's
// transactions, and the lock race between two running copies.
#include <QtTest>
#include <functional>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TSQLRec.h"
#include "platform/db/EngineError.h"
#include "support/HelperRace.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"

namespace {

// A department record written the way every record class is: key, columns, texts, cascade.
class TTestDeptRec : public TKeyedRecClass {
public:
    // The in-class initialisers of the members run before this body, so Clear works on constructed
    // members. Inside a constructor the virtual call reaches this class's own Clear.
    TTestDeptRec()
    {
        m_description = QStringLiteral("Department");
        m_componentName = QStringLiteral("tblDepts");
        Clear();
    }
    void Clear() override
    {
        TKeyedRecClass::Clear();
        m_name.clear();
        m_code.clear();
    }
    // The key list holds one value per key column, in the order KeyValues returns them. The second
    // argument is the wording used when the row is missing: for ID 42 the error ends in "for
    // department ID 42."
    void LoadByID(int id) { LoadRow({id}, QStringLiteral("department ID %1").arg(id)); }
    // The third argument names the index to search in place of the key. That index ignores case,
    // so loading "SERVICE" finds the row named "Service".
    void LoadByName(const QString &name)
    {
        LoadRow({name}, QStringLiteral("department name %1").arg(name), QStringLiteral("DeptName"));
    }
    int DeptID() const { return m_deptID; }
    // Sets only the key and reads nothing. Restore and Delete can then look for a row that was
    // never loaded into this record.
    void SetKey(int id) { m_deptID = id; }
    QString DeptName() const { return m_name; }
    // Change compares before it assigns. An equal value leaves the record unmodified and takes no
    // lock. A different one first asks for the lock when LocksOnFirstChange is true, and the
    // member keeps its old value if the row turns out to have changed since it was read.
    void SetDeptName(const QString &name) { Change(m_name, name); }
    void SetDeptCode(const QString &code) { Change(m_code, code); }

    // Tests turn this off to reach Save with a modified record whose row has not been locked by
    // the change itself.
    bool lockOnChange = true;
    // Runs as the delete's dependent step, with the deleting user's name. Left empty, it counts as
    // success; returning false or throwing makes the whole delete fail.
    std::function<bool(const QString &user)> cascade;

protected:
    QVariantList KeyValues() const override { return {m_deptID}; }
    void ClearKey() override { m_deptID = 0; }
    // Must stay in step with the wording passed by LoadByID. Delete uses this one when the row for
    // a key is missing, as in "for department ID 5."
    QString KeyWording() const override { return QStringLiteral("department ID %1").arg(m_deptID); }
    QString DisplayName() const override { return m_name; }
    void ReadFields(const db::Dataset &row) override
    {
        m_deptID = row.AsInteger(QStringLiteral("DeptID"));
        m_name = row.AsString(QStringLiteral("DeptName"));
        m_code = row.AsString(QStringLiteral("DeptCode"));
    }
    // Writes the key along with the data, so the same routine serves new and existing rows.
    // LockedBy is not written here, and ActiveFlag is set to true on every save whatever the row
    // held before.
    void WriteFields(db::Table &table) override
    {
        table.SetField(QStringLiteral("DeptID"), m_deptID);
        table.SetField(QStringLiteral("DeptName"), m_name);
        table.SetField(QStringLiteral("DeptCode"), m_code);
        table.SetField(QStringLiteral("ActiveFlag"), true);
    }
    // Names the counter that supplies IDs for new rows; the number it yields arrives through
    // AssignNewID.
    QString CounterName() const override { return QStringLiteral("Depts"); }
    void AssignNewID(int id) override { m_deptID = id; }
    bool LocksOnFirstChange() const override { return lockOnChange; }
    bool DeleteDependents(const QString &user) override { return cascade ? cascade(user) : true; }

private:
    int m_deptID = 0;
    QString m_name;
    QString m_code;
};

// The base record class on whatever row of tblDepts the table stands on.
class TCurrentDeptRec : public TSQLRecClass {
public:
    // With no key of its own, this record acts on whichever row tblDepts is positioned on, so a
    // test must call FindKey on the table before it locks or unlocks.
    TCurrentDeptRec()
    {
        m_description = QStringLiteral("Department");
        m_componentName = QStringLiteral("tblDepts");
    }
};

// Has to equal the literal "TestUser" in the holder table and in the expected message texts,
// otherwise the rows meant as "held by me" would become rows held by somebody else.
const QString User = QStringLiteral("TestUser");

} // namespace

// QtTest runs the private slots in the order they are declared, and a slot with a matching _data
// function once per data row. All of them share one database, so each test first puts the Dept
// table into a known state instead of relying on what the previous one left.
class TestSQLRec : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // One department row with the given holder, and an empty store.
    void ResetDept(const QString &holder, const QString &name = QStringLiteral("Sales"))
    {
        // Removes rows left by earlier tests, including second departments and the many rows of
        // the lock race, before department 1 is inserted again.
        m_db.Exec(QStringLiteral("DELETE FROM Dept"));
        // An empty holder is bound as NULL, not as an empty string, so "free" means that LockedBy
        // has no value.
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag, LockedBy) "
                                 "VALUES (1, :Name, 'S1', 1, :Holder)"),
                  {{QStringLiteral("Name"), name}, {QStringLiteral("Holder"), holder.isEmpty() ? QVariant() : holder}});
        // The store has to be emptied too: a leftover copy of department 1 would make the next
        // delete of that key fail as a duplicate.
        ExecSql(m_db.Memory(), QStringLiteral("DELETE FROM Memory.DeletedDept"));
    }
    // A NULL holder converts to an empty string, so a free row compares equal to QString().
    QString LockedBy(int id = 1)
    {
        return m_db.Value(QStringLiteral("SELECT LockedBy FROM Dept WHERE DeptID = :ID"),
                          {{QStringLiteral("ID"), id}})
            .toString();
    }
    // The table text is appended to the statement unchanged. It can therefore carry the "Memory."
    // prefix for the store or a WHERE clause, as in "Dept WHERE DeptID = 1".
    int Count(db::Database &database, const QString &table)
    {
        return SqlValue(database, QStringLiteral("SELECT count(*) FROM ") + table).toInt();
    }

private slots:
    // A failed check here keeps QtTest from running any of the tests. The user name is set last,
    // once the database and its store are known to be open.
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        QVERIFY(!StartupFailed);
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    // Builds 18 rows: six holder values, each tried with Lock, Save and Delete. The columns must
    // be filled in the order they are added here.
    void holderProtocol_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("title");   // empty: no message
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("holderAfter"); // "<gone>": the row was deleted

        // The texts are compared character by character, so the double spaces and blank lines
        // matter. Those with %1 receive the holder's wording case by case; the "unlocked" texts
        // name nobody and have no placeholder.
        const QString lockHeld = QStringLiteral("The Department record is already locked by %1.  You may view the "
                                                "information but may not save any changes.\n\nPlease try your update again later.");
        const QString saveHeld = QStringLiteral("An error occurred saving the Department record.  The record is locked by "
                                                "%1.\n\nPlease try your changes again later.");
        const QString saveFree = QStringLiteral("An error occurred saving the Department record.  The record has been "
                                                "unlocked by another user.\n\nPlease select the record again to enter your changes.");
        const QString deleteHeld = QStringLiteral("The record is locked by %1.\n\nPlease try your delete again later.");
        const QString deleteFree = QStringLiteral("An error occurred deleting the Department record. The record has been "
                                                  "unlocked by another user.\n\nPlease select the record again to enter your changes.");
        const QString lockErr = QStringLiteral("Record lock error"), saveErr = QStringLiteral("Record save error"),
                      deleteErr = QStringLiteral("Record delete error"), gone = QStringLiteral("<gone>");
        // Three groups of title, text, holder afterwards and result, one for each operation on the
        // same starting holder. An empty title means that no message may appear.
        struct Case {
            const char *holder;
            QString lockTitle, lockText, lockAfter;
            bool lockOk;
            QString saveTitle, saveText, saveAfter;
            bool saveOk;
            QString deleteTitle, deleteText, deleteAfter;
            bool deleteOk;
        };
        // Lock needs a free row or one's own, while Save and Delete need the lock to be held
        // already, so a free row passes Lock and fails the other two. "(null)" counts as free for
        // Lock but as a holder for Save and Delete. "*x" is refused everywhere and worded as
        // "another user". "an Unknown User" blocks Lock, yet Save and Delete go through and Save
        // clears the holder.
        const QList<Case> cases = {
            {"", {}, {}, User, true, saveErr, saveFree, QString(), false, deleteErr, deleteFree, QString(), false},
            {"TestUser", {}, {}, User, true, {}, {}, QString(), true, {}, {}, gone, true},
            {"Other", lockErr, lockHeld.arg("Other"), "Other", false, saveErr, saveHeld.arg("Other"), "Other", false,
             deleteErr, deleteHeld.arg("Other"), "Other", false},
            {"(null)", {}, {}, User, true, saveErr, saveHeld.arg("(null)"), "(null)", false, deleteErr,
             deleteHeld.arg("(null)"), "(null)", false},
            {"*x", lockErr, lockHeld.arg("another user"), "*x", false, saveErr, saveHeld.arg("another user"), "*x", false,
             deleteErr, deleteHeld.arg("another user"), "*x", false},
            {"an Unknown User", lockErr, lockHeld.arg("an Unknown User"), "an Unknown User", false, {}, {}, QString(),
             true, {}, {}, gone, true},
        };
        for (const Case &c : cases) {
            const QString h = QString::fromLatin1(c.holder);
            // An empty holder gets a visible tag, so its rows appear as "<empty> lock" and so on
            // in the test output.
            const QByteArray tag = h.isEmpty() ? QByteArray("<empty>") : h.toUtf8();
            QTest::newRow(tag + " lock") << h << "Lock" << c.lockOk << c.lockTitle << c.lockText << c.lockAfter;
            QTest::newRow(tag + " save") << h << "Save" << c.saveOk << c.saveTitle << c.saveText << c.saveAfter;
            QTest::newRow(tag + " delete") << h << "Delete" << c.deleteOk << c.deleteTitle << c.deleteText << c.deleteAfter;
        }
    }
    void holderProtocol()
    {
        QFETCH(QString, holder);
        QFETCH(QString, operation);
        QFETCH(bool, result);
        QFETCH(QString, title);
        QFETCH(QString, content);
        QFETCH(QString, holderAfter);

        ResetDept(holder);
        TTestDeptRec rec;
        rec.LoadByID(1);
        // Created after the load, just before the operation under test, whose messages are the
        // ones counted below.
        MessageRecorder messages;
        bool ok = false;
        if (operation == QLatin1String("Lock")) {
            ok = rec.Lock(User);
            // Here the refusal flag is the exact opposite of the result: a lock held by someone
            // else marks the record as refused. A row that merely changed meanwhile does not, as
            // lockRefusesARowChangedMeanwhile shows.
            QCOMPARE(rec.Refused(), !result);
        } else if (operation == QLatin1String("Save")) {
            // Must come before the change. With locking on first change, SetDeptName would take a
            // free row's lock itself, and the case that expects "unlocked by another user" would
            // save successfully.
            rec.lockOnChange = false;
            rec.SetDeptName(QStringLiteral("Renamed"));
            ok = rec.Save(User);
        } else {
            ok = rec.Delete(User);
        }
        QCOMPARE(ok, result);
        if (title.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
        } else {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, title);
            QCOMPARE(messages.Last().content, content);
            QCOMPARE(messages.Last().helpContext, 7100);
        }
        // A successful delete moves the row, giving 0 live and 1 stored; every other outcome must
        // leave 1 live and 0 stored. Checking both sides catches a copy without a delete as well
        // as a delete without a copy.
        const int liveRows = Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept"));
        const int storeRows = Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept"));
        if (holderAfter == QLatin1String("<gone>")) {
            QCOMPARE(liveRows, 0);
            QCOMPARE(storeRows, 1);
        } else {
            QCOMPARE(liveRows, 1);
            QCOMPARE(storeRows, 0);
            QCOMPARE(LockedBy(), holderAfter);
            const QString name = m_db.Value(QStringLiteral("SELECT DeptName FROM Dept")).toString();
            // The new name may be in the table only after a successful save. A refused save, like
            // any lock, must leave "Sales".
            QCOMPARE(name, operation == QLatin1String("Save") && result ? QStringLiteral("Renamed") : QStringLiteral("Sales"));
        }
    }

    // A refused record stays refused: a second Lock says nothing and takes nothing.
    void refusedRecordStaysReadOnly()
    {
        ResetDept(QStringLiteral("Other"));
        TTestDeptRec rec;
        rec.LoadByID(1);
        MessageRecorder messages;
        QVERIFY(!rec.Lock(User));
        // The row is freed behind the record's back, so the second Lock would succeed if it looked
        // at the row again. It still fails because the record remembers the refusal, and the
        // message count stays at 1.
        m_db.Exec(QStringLiteral("UPDATE Dept SET LockedBy = NULL"));
        QVERIFY(!rec.Lock(User));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(LockedBy(), QString());
    }

    void firstChangeLocksAndSaveUnlocks()
    {
        ResetDept(QString());
        TTestDeptRec rec;
        rec.LoadByID(1);
        rec.SetDeptName(QStringLiteral("Sales"));   // the same value: no change, no lock
        QVERIFY(!rec.Modified());
        QCOMPARE(LockedBy(), QString());
        // The first real change takes the lock in the database at once, before anything is saved.
        rec.SetDeptName(QStringLiteral("Service"));
        QVERIFY(rec.Modified());
        QCOMPARE(LockedBy(), User);
        // A further change while the lock is already held. The single Save then writes both
        // columns and releases the lock.
        rec.SetDeptCode(QStringLiteral("SV"));
        QVERIFY(rec.Save(User));
        QVERIFY(!rec.Modified());
        QCOMPARE(LockedBy(), QString());
        TTestDeptRec again;
        // Loads through a fresh record, which shows that the new name reached the table and not
        // just the first record's members.
        again.LoadByName(QStringLiteral("SERVICE"));   // the name index ignores case
        QCOMPARE(again.DeptID(), 1);
    }

    void unlockLeavesOtherHoldersAlone_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("after");
        QTest::newRow("mine") << User << QString();
        QTest::newRow("another's") << QStringLiteral("Other") << QStringLiteral("Other");
        QTest::newRow("free") << QString() << QString();
    }
    void unlockLeavesOtherHoldersAlone()
    {
        QFETCH(QString, holder);
        QFETCH(QString, after);
        ResetDept(holder);
        TTestDeptRec rec;
        rec.LoadByID(1);
        MessageRecorder messages;
        // Unlock reports success in all three cases, even when there was nothing of the user's to
        // release. Only the user's own name is removed from the row.
        QVERIFY(rec.Unlock(User));
        QCOMPARE(LockedBy(), after);
        QCOMPARE(messages.Count(), 0);
    }

    // A lock or unlock of a row that vanished after it was read reports it as missing; the row that now
    // stands in its place in the index (the table's refresh moves there) is never touched.
    void vanishedRowIsReportedNotItsNeighbour_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<bool>("unlock");
        QTest::newRow("current row, lock") << false << false;
        QTest::newRow("current row, unlock") << false << true;
        QTest::newRow("loaded record, lock") << true << false;
        QTest::newRow("loaded record, unlock") << true << true;
    }
    void vanishedRowIsReportedNotItsNeighbour()
    {
        QFETCH(bool, keyed);
        QFETCH(bool, unlock);
        // For the unlock cases the row must be held by the user, because unlocking a free row
        // succeeds without doing anything.
        const QString holder = unlock ? User : QString();
        ResetDept(holder);
        // The neighbour starts in the same state as row 1, so a stray operation on it would show:
        // a lock would write the user's name into a free row 2, and an unlock would clear the name
        // it holds.
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag, LockedBy) VALUES (2, 'Service', 1, :H)"),
                  {{QStringLiteral("H"), unlock ? QVariant(User) : QVariant()}});
        TCurrentDeptRec current;
        TTestDeptRec loaded;
        // The two records have different types, so the choice is made through their common base.
        // Lock and Unlock below then run on either one.
        TSQLRecClass &rec = keyed ? static_cast<TSQLRecClass &>(loaded) : current;
        // The loaded record finds its row by its own key, whereas the current one depends on the
        // table's position, set here with FindKey.
        if (keyed)
            loaded.LoadByID(1);
        else
            QVERIFY(m_db.DataMod().tblDepts.FindKey({1}));
        // Deleted by plain SQL after the row was read, so neither the record nor the table has
        // been told that it is gone.
        m_db.Exec(QStringLiteral("DELETE FROM Dept WHERE DeptID = 1"));
        MessageRecorder messages;
        QVERIFY(!(unlock ? rec.Unlock(User) : rec.Lock(User)));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, unlock ? QStringLiteral("Record unlock error") : QStringLiteral("Record lock error"));
        QVERIFY(messages.Last().content.startsWith(QStringLiteral("The Department record no longer exists in the database.")));
        // Row 2 must hold exactly what it was inserted with: the user's name in the unlock cases,
        // nothing in the lock cases.
        QCOMPARE(LockedBy(2), holder);
    }

    // Another copy changed the row after this record read it: taking the lock gives it back at once,
    // the record shows the stored row, and the change that asked for the lock is not made.
    void lockRefusesARowChangedMeanwhile()
    {
        ResetDept(QString());
        TTestDeptRec rec;
        rec.LoadByID(1);
        // Only the code changes and the row stays free, so the holder column alone gives no reason
        // for a refusal. The difference has to be found by comparing the row with what was read.
        m_db.Exec(QStringLiteral("UPDATE Dept SET DeptCode = 'X9'"));
        MessageRecorder messages;
        // Makes the recorder note messages shown while a transaction is open. A message box waits
        // for the user, and an open transaction could hold up other copies for that long.
        messages.WatchTransaction(m_db.Data());
        rec.SetDeptName(QStringLiteral("Service"));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record changed by another user"));
        QCOMPARE(rec.DeptName(), QStringLiteral("Sales"));
        QVERIFY(!rec.Modified());
        // Not being marked as refused is what allows the same change to be tried again below.
        QVERIFY(!rec.Refused());
        QCOMPARE(LockedBy(), QString());
        // Made again, the change goes through and keeps the other copy's code.
        rec.SetDeptName(QStringLiteral("Service"));
        // The record now carries the reloaded code, so saving gives "Service/X9". Had it kept the
        // values first read, the save would have put S1 back.
        QVERIFY(rec.Save(User));
        QCOMPARE(m_db.Value(QStringLiteral("SELECT DeptName || '/' || DeptCode FROM Dept")).toString(), QStringLiteral("Service/X9"));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.ShownInTransaction(), QStringList());
    }

    // Two copies signed in as one user both hold the lock: the later save finds the row changed since
    // it read it and is refused the same way, keeps the lock, and shows the stored row; made again, it
    // goes through on top of the first copy's change.
    void saveRefusesARowChangedUnderTheSameUser()
    {
        ResetDept(QString());
        // Declared before the record that uses it, so it is destroyed after that record.
        std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
        QVERIFY(!StartupFailed);
        TTestDeptRec mine;
        mine.LoadByID(1);
        QVERIFY(mine.Lock(User));
        TTestDeptRec theirs;
        // The data module is set before the load, so that the row is read through the second
        // copy's own connection.
        theirs.SetDataModule(other.get());
        theirs.LoadByID(1);
        // Succeeds because the lock is recorded by user name, and both copies use the same one.
        // The name alone cannot tell them apart.
        QVERIFY(theirs.Lock(User));
        // Changes only this record's memory for now. The row still reads Sales/S1 until the other
        // record saves.
        theirs.SetDeptCode(QStringLiteral("T1"));
        mine.SetDeptName(QStringLiteral("Service"));
        QVERIFY(mine.Save(User));
        // The save just before this released the lock. Taking it again means the other copy's save
        // finds the user's name in place and is refused for the changed contents, not for a
        // missing lock.
        QVERIFY(mine.Lock(User)); // the list window's next edit, before the other copy saves

        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        QVERIFY(!theirs.Save(User));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record changed by another user"));
        QCOMPARE(messages.ShownInTransaction(), QStringList());
        // Holds the first copy's name and the old code: nothing of the refused save was written.
        QCOMPARE(m_db.Value(QStringLiteral("SELECT DeptName || '/' || DeptCode FROM Dept")).toString(), QStringLiteral("Service/S1"));
        QCOMPARE(LockedBy(), User);
        QCOMPARE(theirs.DeptName(), QStringLiteral("Service"));
        QVERIFY(!theirs.Modified());

        // The refusal replaced the record's values with the stored ones, so the code has to be
        // entered again. The save then adds T1 to the name "Service" already in the row.
        theirs.SetDeptCode(QStringLiteral("T1"));
        QVERIFY(theirs.Save(User));
        QCOMPARE(m_db.Value(QStringLiteral("SELECT DeptName || '/' || DeptCode FROM Dept")).toString(), QStringLiteral("Service/T1"));
        QCOMPARE(messages.Count(), 1);
    }

    void loadMissingRowRaises()
    {
        ResetDept(QString());
        TTestDeptRec rec;
        try {
            rec.LoadByID(42);
            // QFAIL leaves the function, so a load that returns normally fails the test instead of
            // passing unnoticed.
            QFAIL("no exception");
        } catch (const ERecNotFoundError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Could not locate the Department record for department ID 42."));
        }
    }

    void newRecordGetsCounterIdAndLockWritesNothing()
    {
        ResetDept(QString());
        // With the counter table empty, the new ID has to be worked out from the rows that exist:
        // department 1 is there, so the new one becomes 2.
        m_db.Exec(QStringLiteral("DELETE FROM NextID"));
        TTestDeptRec rec;
        MessageRecorder messages;
        // A new record has no row that could carry a holder. The lock is kept in the record, where
        // Holder returns it, and department 1 stays free.
        QVERIFY(rec.Lock(User));          // never saved: only noted
        QCOMPARE(rec.Holder(), User);
        QCOMPARE(LockedBy(), QString());
        rec.SetDeptName(QStringLiteral("Payroll"));
        QVERIFY(rec.Save(User));
        QCOMPARE(rec.DeptID(), 2);        // above the existing department 1
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept")), 2);
        QVERIFY(rec.Unlock(User));
        QCOMPARE(messages.Count(), 0);
    }

    void vanishedRowAsksToRecreate_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saved");
        QTest::newRow("yes") << int(mrYes) << true;
        QTest::newRow("no") << int(mrNo) << false;
    }
    void vanishedRowAsksToRecreate()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        ResetDept(QString());
        TTestDeptRec rec;
        rec.LoadByID(1);
        // With this off, the change leaves the row as it was, and it is Save that discovers the
        // row is missing.
        rec.lockOnChange = false;
        rec.SetDeptName(QStringLiteral("Again"));
        m_db.Exec(QStringLiteral("DELETE FROM Dept"));
        MessageRecorder messages;
        // Set before Save, because the question is asked and answered while Save is running.
        messages.Answer(answer);
        QCOMPARE(rec.Save(User), saved);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Department is missing"));
        QVERIFY(messages.Last().content.endsWith(QStringLiteral("Do you want to re-create the record?")));
        // Answering yes inserts the row again under its old key 1; answering no leaves the table
        // empty.
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept WHERE DeptID = 1")), saved ? 1 : 0);
    }

    void deleteCopiesWithTagAndRestoreBringsBack()
    {
        ResetDept(User);
        TTestDeptRec rec;
        rec.LoadByID(1);
        // The tag takes the place of the user's name in the store copy's DeletedBy column, which
        // is why "E7" is expected there below.
        rec.SetDeletionTag(QStringLiteral("E7"));
        QVERIFY(rec.Delete(User));
        // A successful delete also clears the record, so its key is back to 0.
        QCOMPARE(rec.DeptID(), 0);
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept")), 0);
        QCOMPARE(SqlValue(m_db.Memory(), QStringLiteral("SELECT DeletedBy || '/' || DeptName || '/' || DeptCode "
                                                    "FROM Memory.DeletedDept WHERE DeptID = 1"))
                     .toString(),
                 QStringLiteral("E7/Sales/S1"));

        // A new record with nothing but the key is enough, since Restore takes the other columns
        // from the store copy.
        TTestDeptRec back;
        back.SetKey(1);
        QVERIFY(back.Restore(User));
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept")), 0);
        // The row was held by the user when it was deleted but comes back free. Joining NULL to a
        // text gives NULL in SQL, so coalesce turns the empty holder into "-", giving
        // "Sales/S1/-".
        QCOMPARE(m_db.Value(QStringLiteral("SELECT DeptName || '/' || DeptCode || '/' || "
                                           "coalesce(LockedBy, '-') FROM Dept WHERE DeptID = 1"))
                     .toString(),
                 QStringLiteral("Sales/S1/-"));
    }

    void secondDeleteOfSameKeyIsRefused()
    {
        ResetDept(User);
        TTestDeptRec first;
        first.LoadByID(1);
        QVERIFY(first.Delete(User));
        // The key comes back by other means (an import, say) and is deleted again in the same run.
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, LockedBy) VALUES (1, 'Sales', :U)"),
                  {{QStringLiteral("U"), User}});
        // The store still has the copy from the first delete under key 1. The second delete has to
        // stop there, leaving one live row and one stored row.
        TTestDeptRec second;
        second.LoadByID(1);
        MessageRecorder messages;
        QVERIFY(!second.Delete(User));
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Department delete error"));
        QCOMPARE(messages.Last().content, QStringLiteral("You have already deleted a Department record for Sales.  "
                                                         "This record cannot be deleted."));
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept")), 1);
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept")), 1);

        // The base operation itself raises the exception for its caller.
        TTestDeptRec raw;
        // This record has no key loaded, and the qualified call skips the keyed class's override,
        // so the table must first stand on the row to delete. Where the keyed version shows a
        // message and returns false, this one throws.
        m_db.DataMod().tblDepts.FindKey({1});
        QVERIFY_THROWS_EXCEPTION(ERecDeleteDuplicateError, raw.TSQLRecClass::Delete(User));
    }

    void restoreOverRecreatedKeyIsRefused()
    {
        ResetDept(User);
        TTestDeptRec rec;
        rec.LoadByID(1);
        QVERIFY(rec.Delete(User));
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (1, 'New Sales')"));
        TTestDeptRec back;
        back.SetKey(1);
        MessageRecorder messages;
        // Key 1 is live again under another name. The message says "Sales", the name in the store
        // copy, and not "New Sales" from the live row.
        QVERIFY(!back.Restore(User));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Department restore error"));
        QCOMPARE(messages.Last().content, QStringLiteral("The Sales Department record has already been re-created.  "
                                                         "This record can not be restored."));
        // A refused restore keeps the store copy.
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept")), 1);
        TTestDeptRec missing;
        missing.SetKey(99);
        // A key with no store copy is reported by an exception, unlike the re-created row above,
        // which gives a message and false.
        QVERIFY_THROWS_EXCEPTION(ERecRestoreFailedError, missing.Restore(User));
    }

    void deleteOfMissingRowRaises()
    {
        ResetDept(QString());
        TTestDeptRec rec;
        rec.SetKey(5);
        try {
            // Nothing was loaded, so the key set above is all that Delete has to look for the row.
            rec.Delete(User);
            QFAIL("no exception");
        } catch (const ERecDeleteFailedError &e) {
            QCOMPARE(e.Message(), QStringLiteral("Could not locate Department record for department ID 5."));
        }
    }

    // A cascade that fails after writing to both databases leaves neither changed.
    void failingCascadeRollsBackBoth_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("cascade returns false") << false;
        QTest::newRow("cascade raises an engine error") << true;
    }
    void failingCascadeRollsBackBoth()
    {
        QFETCH(bool, throws);
        ResetDept(User);
        m_db.Exec(QStringLiteral("DELETE FROM Users"));
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName) VALUES (3, 'Child')"));
        ExecSql(m_db.Memory(), QStringLiteral("DELETE FROM Memory.DeletedUsers"));
        TTestDeptRec rec;
        rec.LoadByID(1);
        // Writes to both databases before it fails, so the checks below can tell a rollback of
        // both from a rollback of just one.
        rec.cascade = [&](const QString &) {
            // The child goes to the store with its parent's tag, then the cascade fails.
            ExecSql(m_db.Memory(), QStringLiteral("INSERT INTO Memory.DeletedUsers (UserID, UserName, DeletedBy) "
                                                  "VALUES (3, 'Child', 'X1')"));
            m_db.Exec(QStringLiteral("DELETE FROM Users WHERE UserID = 3"));
            if (throws)
                throw db::EngineError(db::ErrorCode::General, QStringLiteral("disk trouble"));
            return false;
        };
        MessageRecorder messages;
        QVERIFY(!rec.Delete(User));
        // The record keeps its key after the failed delete, in contrast to a successful one, which
        // clears it.
        QCOMPARE(rec.DeptID(), 1);
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept")), 1);
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Users")), 1);
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept")), 0);
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedUsers")), 0);
        // Neither database may be left inside a transaction, or later work would silently join it
        // and depend on a commit that nobody makes.
        QVERIFY(!m_db.DataMod().DaysawayDB.InTransaction());
        QVERIFY(!m_db.DataMod().MemoryDB.InTransaction());
        // The message comes from the engine error: its code 20001 and its text are appended to the
        // fixed sentence. For a cascade that just returns false, no message count is checked.
        if (throws) {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Department delete error"));
            QCOMPARE(messages.Last().content, QStringLiteral("The following error occurred deleting the Department record: "
                                                             "\n\n20001 - disk trouble."));
        }
    }

    // An outer transaction is the caller's: the delete neither commits nor rolls it back.
    void deleteJoinsCallersTransaction()
    {
        ResetDept(User);
        m_db.DataMod().DaysawayDB.StartTransaction();
        TTestDeptRec rec;
        rec.LoadByID(1);
        QVERIFY(rec.Delete(User));
        // Still open after a successful delete, so the outcome is left to whoever started the
        // transaction.
        QVERIFY(m_db.DataMod().DaysawayDB.InTransaction());
        // Undoing the caller's transaction brings the live row back and also takes the copy out of
        // the store, so the two sides cannot disagree.
        m_db.DataMod().DaysawayDB.Rollback();
        QCOMPARE(Count(m_db.DataMod().DaysawayDB, QStringLiteral("Dept")), 1);
        QCOMPARE(Count(m_db.DataMod().MemoryDB, QStringLiteral("Memory.DeletedDept")), 0);
    }

    // A second copy's lock is seen at once, and the second copy cannot take a row the first holds.
    void secondCopySeesTheLock()
    {
        ResetDept(QString());
        std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
        QVERIFY(!StartupFailed);
        TTestDeptRec mine;
        mine.LoadByID(1);
        TTestDeptRec theirs;
        theirs.SetDataModule(other.get());
        // Both records read the row while it is free. The refusal below therefore has to come from
        // looking at the row again when locking, not from what was loaded.
        theirs.LoadByID(1);
        MessageRecorder messages;
        QVERIFY(mine.Lock(User));
        QVERIFY(!theirs.Lock(QStringLiteral("Colleague")));
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Last().content.contains(QStringLiteral("already locked by TestUser")));
        QCOMPARE(LockedBy(), User);
    }

    // Two processes try to lock the same rows at the same moments: every row has exactly one winner,
    // and the row names it.
    void twoCopiesRaceForLocks()
    {
        const int rows = 60;
        m_db.Exec(QStringLiteral("DELETE FROM Dept"));
        for (int id = 1; id <= rows; ++id)
            m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (:ID, :N)"),
                      {{QStringLiteral("ID"), id}, {QStringLiteral("N"), QStringLiteral("D%1").arg(id)}});
        // The same path goes to both helper processes and to the race object, which gives them one
        // common start signal.
        const QString go = m_db.Settings().Path() + QStringLiteral("/go-lock");
        const QString helper = QStringLiteral(TEST_HELPER_DIR "/lockracer");
        HelperRace race(helper,
                        {QStringLiteral("lock"), m_db.Settings().Path(), QStringLiteral("Alpha"), QString::number(rows), go},
                        {QStringLiteral("lock"), m_db.Settings().Path(), QStringLiteral("Beta"), QString::number(rows), go},
                        go);
        QVERIFY(race.Started());
        // Both helpers must be ready before the signal is given; otherwise one could lock many
        // rows before the other has started.
        QVERIFY2(race.WaitReady(), qPrintable(race.EarlyOutput()));
        race.Go();
        QVERIFY(race.WaitFinished());
        const QString outA = race.Output(0), outB = race.Output(1);
        QCOMPARE(race.Process(0).exitCode(), 0);
        QCOMPARE(race.Process(1).exitCode(), 0);
        // Collects the row numbers from a helper's output: the line "won 17" is cut after its
        // first four characters and adds 17. Other lines are ignored.
        const auto won = [](const QString &out) {
            QSet<int> ids;
            for (const QString &line : out.split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("won ")))
                    ids.insert(line.mid(4).toInt());
            return ids;
        };
        const QSet<int> wonA = won(outA), wonB = won(outB);
        // No row may have two winners. Together with the sizes adding up to 60, this proves that
        // each row was won exactly once.
        QVERIFY2(!wonA.intersects(wonB), qPrintable(outA + outB));
        QCOMPARE(wonA.size() + wonB.size(), rows);
        // Compares what the helpers claimed with what the table holds, so a win that was reported
        // but not stored, or was overwritten later, is found.
        for (int id = 1; id <= rows; ++id)
            QCOMPARE(LockedBy(id), wonA.contains(id) ? QStringLiteral("Alpha") : QStringLiteral("Beta"));
    }

    // Two processes signed in as one user add 1 to one field 50 times each in the list windows' order
    // (load, lock, change, save, unlock): every save that reported success counts, none is lost.
    void sameUserCopiesLoseNoIncrement()
    {
        const int rounds = 50;
        ResetDept(QString());
        // ResetDept does not set this field, so it gets an explicit start value. From 0, the final
        // value equals the number of increments that were stored.
        m_db.Exec(QStringLiteral("UPDATE Dept SET ManagerID = 0"));
        const QString go = m_db.Settings().Path() + QStringLiteral("/go-increment");
        const QStringList args{QStringLiteral("increment"), m_db.Settings().Path(), QStringLiteral("Office"),
                               QString::number(rounds), go};
        // Both processes get identical arguments, including the user name, so the holder column
        // cannot keep them apart and lost updates must be prevented by comparing the row.
        HelperRace race(QStringLiteral(TEST_HELPER_DIR "/lockracer"), args, args, go);
        QVERIFY(race.Started());
        QVERIFY2(race.WaitReady(), qPrintable(race.EarlyOutput()));
        race.Go();
        QVERIFY(race.WaitFinished());
        const QString outA = race.Output(0), outB = race.Output(1);
        QCOMPARE(race.Process(0).exitCode(), 0);
        QCOMPARE(race.Process(1).exitCode(), 0);
        // Counts successes, not attempts. A save may be refused because the other process changed
        // the row first, so the total can be below 100.
        const int saved = int(outA.count(QStringLiteral("saved\n")) + outB.count(QStringLiteral("saved\n")));
        // Without this, a run in which no save succeeded would pass, because 0 stored would equal
        // 0 reported.
        QVERIFY2(saved > 0, qPrintable(outA + outB));
        QCOMPARE(m_db.Value(QStringLiteral("SELECT ManagerID FROM Dept WHERE DeptID = 1")).toInt(), saved);
        QCOMPARE(LockedBy(), QString());
    }
};

// Runs the tests with a core application and no graphical interface, so they do not need a
// display.
QTEST_GUILESS_MAIN(TestSQLRec)
#include "tst_SQLRec.moc"
