// Leave entries: duplicate keys, global entries and exemptions, the report selection, and list saves that
// fail part-way.
#include <QtTest>
#include <malloc.h>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/DaysawayReportList.h"
#include "core/records/TDaysaway.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SqlHelpers.h"
#include "support/TestDates.h"

namespace {

// The name the tests lock and save under. A row whose LockedBy holds another name, such as
// Someone, counts as held by another user.
const QString User = QStringLiteral("TestUser");

// Bytes of the heap in use by the process.
qint64 HeapInUse() { return qint64(mallinfo2().uordblks); }

} // namespace

// Rows are placed with plain SQL or saved by a record, the record or list under test acts, and SQL
// counts confirm what was stored. A row normally belongs to one employee (RecType E, positive
// EmpID), to everyone (G, EmpID 0), or exempts one employee from a global entry (D, the EmpID
// negated). Copies of deleted and exempted entries sit in Memory.DeletedDaysaway, reached through
// Memory(), so many tests check both tables to see that a step was completed or left no trace.
class TestDaysaway : public QObject {
    Q_OBJECT

private:
    // One database serves the whole run. The tests stay independent only because init() empties
    // the tables before each of them.
    RecordTestDatabase m_db;

    // Counts rows of every kind, so a global entry with one exemption counts as 2.
    int Rows() { return SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway")); }

    // An end date of 0 is stored as null, meaning that the employee has not left. The start date
    // matters to the report tests, since a global entry from before the hire date does not count
    // for that employee.
    void AddEmployee(int id, const QString &last, TDate start, TDate end = 0)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) values (:ID, :Last, 'A', :Start, :End, 1, 1, 0)"),
                  {{"ID", id}, {"Last", last}, {"Start", ToQDate(start)}, {"End", end ? QVariant(ToQDate(end)) : QVariant()}});
    }
    // Writes the row past the record class, so nothing checks that RecType and the sign of EmpID
    // fit together; the caller must pass a matching pair. An empty lockedBy is stored as null,
    // which marks the row as free.
    void AddRow(int empID, TDate day, int reasonID, double hours, const QString &recType,
                const QString &lockedBy = QString())
    {
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType, LockedBy) "
                                 "values (:E, :D, :R, :H, :T, :L)"),
                  {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"H", hours}, {"T", recType},
                   {"L", lockedBy.isEmpty() ? QVariant() : QVariant(lockedBy)}});
    }
    // A new entry object, never loaded.
    std::unique_ptr<TDaysawayRecClass> NewEntry(int empID, TDate day, int reasonID, float hours)
    {
        // RecType is not set here. The duplicate key test shows that saving stores G for employee
        // 0 and E for employee 5.
        auto rec = std::make_unique<TDaysawayRecClass>();
        rec->EmpID = empID;
        rec->SetReasonID(reasonID);
        rec->SetWeekDate(day);
        rec->SetHours(hours);
        return rec;
    }
    QList<QPair<int, int>> ReportKeys(TDaysawayReportListClass &list)
    {
        QList<QPair<int, int>> keys;
        for (int i = 0; i < list.Count(); ++i)
            keys << qMakePair(list.Items(i)->EmpID, list.Items(i)->ReasonID());
        return keys;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Runs before each test, and once for each row of a data table. The store of deleted entries
    // is reached through another connection and needs its own delete, or copies from an earlier
    // test would upset the counts. Only reasons 1 and 2 exist afterwards, so any other number is
    // an unknown reason.
    void init()
    {
        m_db.DeleteRows({"Daysaway", "Employee", "Reason"});
        ExecSql(m_db.Memory(), QStringLiteral("delete from Memory.DeletedDaysaway"));
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, DisplayColor) values (1, 'Vacation', 255)"));
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, DisplayColor) values (2, 'Sick', 65280)"));
    }
    // Runs after each test, so a save or lock that leaves its transaction open fails the test that
    // caused it and not a later one.
    void cleanup() { QVERIFY(!m_db.Data().InTransaction()); }

    void duplicateKeyRaises_data()
    {
        QTest::addColumn<int>("empID");
        QTest::addColumn<QString>("recType");
        QTest::addColumn<QString>("text");
        QTest::newRow("employee entry") << 5 << "E"
                                        << "A Daysaway entry already exists for this Employee for this Date and Reason.";
        QTest::newRow("global entry") << 0 << "G" << "A Global Daysaway entry already exists for this Date and Reason.";
    }
    // The key is employee, date and reason. The second entry differs only in its hours, 4 instead
    // of 8, which does not make it a new entry.
    void duplicateKeyRaises()
    {
        QFETCH(int, empID);
        QFETCH(QString, recType);
        QFETCH(QString, text);
        MessageRecorder messages;
        auto first = NewEntry(empID, D(2021, 3, 1), 1, 8);
        QVERIFY(first->Save(User));
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where RecType = :T"), {{"T", recType}}), 1);

        auto second = NewEntry(empID, D(2021, 3, 1), 1, 4);
        try {
            second->Save(User);
            // QFAIL records the failure and returns rather than throwing, so the handler below
            // cannot swallow it. The try block is written out because the text of the exception is
            // checked too.
            QFAIL("a duplicate key was saved");
        } catch (const EDuplicateDAKeyError &e) {
            QVERIFY2(e.Message().startsWith(text), qPrintable(e.Message()));
        }
        QCOMPARE(Rows(), 1);
        QCOMPARE(messages.Count(), 0); // the caller shows the duplicate, not the record
        // The refused entry stays modified, so the caller can correct its key and save it again.
        QVERIFY(second->GetModified());
    }

    // Saving does not tie a never loaded object to the row it wrote. With a new date, the next
    // save therefore inserts a second row and leaves the one for 1 March alone. The third save
    // must write nothing: another insert under the key of 2 March would be a duplicate.
    void neverLoadedObjectAddsRowPerSave()
    {
        auto rec = NewEntry(3, D(2021, 3, 1), 1, 8);
        QVERIFY(rec->Save(User));
        rec->SetWeekDate(D(2021, 3, 2));
        QVERIFY(rec->Save(User));
        QCOMPARE(Rows(), 2);
        QVERIFY(rec->Save(User)); // nothing changed: nothing written
        QCOMPARE(Rows(), 2);
    }

    void loadedEntryChangesItsOwnRow()
    {
        AddRow(3, D(2021, 3, 1), 1, 8, "E");
        TDaysawayRecClass rec;
        // The three key fields must be set before Load, which finds the row by them.
        rec.EmpID = 3;
        rec.SetReasonID(1);
        rec.SetWeekDate(D(2021, 3, 1));
        rec.Load();
        QCOMPARE(rec.Hours(), 8.0f);
        // The date is part of the key, so the save must find the row under the loaded date, 1
        // March, and then remember 4 March as the new one. If it kept the old date, the next save
        // would look for a row that is gone.
        rec.SetWeekDate(D(2021, 3, 4));
        QVERIFY(rec.Save(User));
        rec.SetHours(2);
        MessageRecorder messages;
        QVERIFY(rec.Save(User)); // the second save finds the row under its new day
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Rows(), 1);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where WeekDate = :D and Hours = 2"),
                        {{"D", ToQDate(D(2021, 3, 4))}}),
                 1);
    }

    void changingReasonDropsCachedName()
    {
        auto rec = NewEntry(3, D(2021, 3, 1), 1, 8);
        // This first read fills the cached name and colour. Without it the checks after
        // SetReasonID would pass even if the cache were never dropped.
        QCOMPARE(rec->GetReasonName(), QStringLiteral("Vacation"));
        QCOMPARE(rec->GetReasonColor(), 255);
        rec->SetReasonID(2);
        QCOMPARE(rec->GetReasonName(), QStringLiteral("Sick"));
        // Reason 9 is not in the table, so the name becomes a placeholder and the colour the
        // normal text colour, not those of reason 2.
        rec->SetReasonID(9);
        QCOMPARE(rec->GetReasonName(), QStringLiteral("<Reason Not Found>"));
        QCOMPARE(rec->GetReasonColor(), clWindowText);
    }

    void deleteAndRestoreEntry()
    {
        AddRow(3, D(2021, 3, 1), 1, 8, "E");
        TDaysawayRecClass rec;
        rec.EmpID = 3;
        rec.SetReasonID(1);
        rec.SetWeekDate(D(2021, 3, 1));
        rec.Load();
        // The row is locked before it is deleted. Delete then moves it to the store and clears the
        // record, which is why its reason reads 0 afterwards.
        QVERIFY(rec.Lock(User));
        QVERIFY(rec.Delete(User));
        QCOMPARE(rec.ReasonID(), 0);
        QCOMPARE(Rows(), 0);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway where EmpID = 3 and DeletedBy is null")), 1);

        // A fresh object with only the key is enough to restore, since the rest comes from the
        // stored copy. That copy must then disappear, or the same entry could be restored twice.
        TDaysawayRecClass back;
        back.EmpID = 3;
        back.SetReasonID(1);
        back.SetWeekDate(D(2021, 3, 1));
        QVERIFY(back.Restore(User));
        QCOMPARE(Rows(), 1);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway")), 0);
    }

    // An exemption hides a global entry from one employee only, and can be undone.
    void exemptionHidesGlobalForOneEmployee()
    {
        AddEmployee(1, "Ames", D(2020, 1, 1));
        AddEmployee(2, "Baker", D(2020, 1, 1));
        AddRow(0, D(2021, 7, 5), 1, 8, "G");
        TDaysawayRecClass global;
        global.EmpID = 0;
        global.SetReasonID(1);
        global.SetWeekDate(D(2021, 7, 5));
        global.Load();
        // The exemption leaves the global row as it is and writes two others: a D row under EmpID
        // -1 in Daysaway, which hides the entry, and a G copy under EmpID 1 in the store, from
        // which it can be undone.
        QVERIFY(global.ExemptFromGlobal(User, 1));

        // Counts what one employee's list shows for 2021. Global entries are part of that list, so
        // the same row counts 1 for employee 2 and 0 for employee 1.
        const auto listed = [this](int empID) {
            TDaysawayListClass list;
            list.EmpID = empID;
            list.StartDate = D(2021, 1, 1);
            list.EndDate = D(2021, 12, 31);
            list.LoadEntries();
            return list.Count();
        };
        QCOMPARE(listed(1), 0);
        QCOMPARE(listed(2), 1);
        for (int empID : {1, 2}) {
            TDaysawayListClass list; // the restore window's trash can follows the store copy
            list.EmpID = empID;
            list.StartDate = D(2021, 1, 1);
            list.LoadEntries();
            QCOMPARE(list.HasDeleted, empID == 1);
        }
        TDaysawayReportListClass report;
        report.Selector = 1;
        report.StartDate = D(2021, 1, 1);
        report.EndDate = D(2021, 12, 31);
        report.LoadEntries();
        QCOMPARE(report.Count(), 0);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway where EmpID = 1 and RecType = 'G' "
                                                      "and DeletedBy is null")),
                 1);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where EmpID = -1 and RecType = 'D'")), 1);

        // A second exemption of the same employee is refused and writes nothing.
        {
            MessageRecorder messages;
            QVERIFY(!global.ExemptFromGlobal(User, 1));
            QVERIFY(messages.ContainsText(QStringLiteral("You have already deleted a Daysaway record the same as this one.")));
            // The two rows are the global entry and the first exemption.
            QCOMPARE(Rows(), 2);
            QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway")), 1);
        }

        // The undo is addressed with the employee's positive number, although the exemption row
        // carries -1. Both the exemption row and the store copy must go, leaving the global entry
        // as the only row.
        TDaysawayRecClass undo;
        undo.EmpID = 1;
        undo.SetReasonID(1);
        undo.SetWeekDate(D(2021, 7, 5));
        QVERIFY(undo.UndoExemption());
        QCOMPARE(listed(1), 1);
        QCOMPARE(Rows(), 1);
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway")), 0);
    }

    void undoWithoutExemptionRowKeepsStoreRow()
    {
        AddRow(0, D(2021, 7, 5), 1, 8, "G");
        TDaysawayRecClass global;
        global.SetReasonID(1);
        global.SetWeekDate(D(2021, 7, 5));
        global.Load();
        QVERIFY(global.ExemptFromGlobal(User, 4));
        // Another user removed the exemption row in the meantime.
        m_db.Exec(QStringLiteral("delete from Daysaway where EmpID = -4"));

        TDaysawayRecClass undo;
        undo.EmpID = 4;
        undo.SetReasonID(1);
        undo.SetWeekDate(D(2021, 7, 5));
        try {
            undo.UndoExemption();
            QFAIL("a missing exemption row was not reported");
        } catch (const ERecRestoreFailedError &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Could not locate the deleted Global Daysaway record for EmpID 4")),
                     qPrintable(e.Message()));
        }
        // The undo failed, so it must not remove its store copy either: both steps succeed or
        // neither does.
        QCOMPARE(SqlInt(m_db.Memory(), QStringLiteral("select count(*) from Memory.DeletedDaysaway where EmpID = 4")), 1);
    }

    void reportSelector_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("expected"); // EmpID:ReasonID of the items, sorted
        // Selectors below 1 choose a kind of entry, and a positive one is an employee number. The
        // expected keys are sorted as text, so the exemption row of employee 2, shown as -2:2,
        // comes first.
        QTest::newRow("-2 every row, exemption rows too") << -2 << "-2:2 0:2 1:1 2:1";
        QTest::newRow("-1 employee entries") << -1 << "1:1 2:1";
        QTest::newRow("0 global entries") << 0 << "0:2";
        QTest::newRow("employee with globals") << 1 << "0:2 1:1";
        QTest::newRow("exempted employee") << 2 << "2:1";
        // Employee 3 starts on 1 June and the global entry is for 3 February, so nothing is left
        // to show.
        QTest::newRow("employee hired after the global") << 3 << "";
    }
    void reportSelector()
    {
        QFETCH(int, selector);
        QFETCH(QString, expected);
        AddEmployee(1, "Ames", D(2020, 1, 1));
        AddEmployee(2, "Baker", D(2020, 1, 1));
        AddEmployee(3, "Cole", D(2021, 6, 1));
        AddRow(1, D(2021, 2, 1), 1, 8, "E");
        AddRow(2, D(2021, 2, 2), 1, 8, "E");
        AddRow(0, D(2021, 2, 3), 2, 8, "G");
        AddRow(-2, D(2021, 2, 3), 2, 8, "D"); // employee 2 is exempted from the global entry
        // A row of employee 2 kept as a global entry on that day: the exemption takes it off too, whichever
        // selector reads it.
        AddRow(2, D(2021, 2, 3), 2, 8, "G");

        TDaysawayReportListClass list;
        list.Selector = selector;
        list.StartDate = D(2021, 1, 1);
        list.EndDate = D(2021, 12, 31);
        QVERIFY(list.LoadEntries());
        QStringList got;
        for (const auto &key : ReportKeys(list))
            got << QStringLiteral("%1:%2").arg(key.first).arg(key.second);
        got.sort();
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
        if (selector == 3)
            QCOMPARE(list.StartDate, D(2021, 6, 1)); // narrowed to the hire date
    }

    // The report list takes each entry from the row its query read; every field and the copy of the stored
    // row must be what a load of the entry by its key gives.
    void reportItemsMatchEntriesLoadedByKey()
    {
        AddEmployee(1, "Ames", D(2020, 1, 1));
        AddEmployee(2, "Baker", D(2020, 1, 1));
        const auto add = [this](int empID, TDate day, int reasonID, double hours, const QString &recType,
                                const QVariant &comments, const QVariant &lockedBy = QVariant()) {
            m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType, LockedBy) "
                                     "values (:E, :D, :R, :H, :C, :T, :L)"),
                      {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"H", hours}, {"C", comments},
                       {"T", recType}, {"L", lockedBy}});
        };
        // A null comment and an empty one are different stored values, and the rows cover both.
        // Hours of 3.7 have no exact binary form, so they also show whether both ways of loading
        // round alike.
        add(1, D(2021, 3, 1), 1, 4.5, "E", QString());                 // half day, no comment
        add(1, D(2021, 3, 2), 2, 0.25, "E", QStringLiteral(""));        // empty comment
        add(2, D(2021, 3, 2), 1, 8, "E", QStringLiteral("Dentist & co"), QStringLiteral("Someone"));
        add(0, D(2021, 12, 31), 2, 3.7, "G", QStringLiteral("Half day before the new year"));
        add(-2, D(2021, 12, 31), 2, 3.7, "D", QVariant());              // employee 2 exempted from it
        // One day after the end date. The rows of 31 December show that the end date itself is
        // included.
        add(1, D(2022, 1, 1), 1, 8, "E", QVariant());                   // outside the range

        for (const int selector : {-2, -1, 0, 1, 2}) {
            TDaysawayReportListClass list;
            list.Selector = selector;
            list.StartDate = D(2021, 1, 1);
            list.EndDate = D(2021, 12, 31);
            QVERIFY(list.LoadEntries());
            // Adding 2 turns selectors -2 to 2 into positions 0 to 4. Five rows lie in the range,
            // three of them employee entries and one global. Employee 1 has two entries and the
            // global one, which makes 3, while the exempted employee 2 has only 1.
            QCOMPARE(list.Count(), QList<int>({5, 3, 1, 3, 1})[selector + 2]);
            for (int i = 0; i < list.Count(); ++i) {
                const TDaysawayRecClass &item = *list.Items(i);
                TDaysawayRecClass byKey;
                byKey.EmpID = item.EmpID;
                byKey.SetReasonID(item.ReasonID());
                byKey.SetWeekDate(item.WeekDate());
                byKey.Load();
                const QString where = QStringLiteral("selector %1, item %2").arg(selector).arg(i);
                QVERIFY2(item.Hours() == byKey.Hours(), qPrintable(where));
                // QString treats a null and an empty string as equal, so isNull is compared
                // separately to tell the two apart.
                QVERIFY2(item.Comments() == byKey.Comments() && item.Comments().isNull() == byKey.Comments().isNull(),
                         qPrintable(where));
                QVERIFY2(item.RecType() == byKey.RecType(), qPrintable(where));
                QVERIFY2(item.Holder() == byKey.Holder(), qPrintable(where));
                QVERIFY2(item.LoadedReasonID() == byKey.LoadedReasonID(), qPrintable(where));
                QVERIFY2(item.LoadedWeekDate() == byKey.LoadedWeekDate(), qPrintable(where));
                QVERIFY2(!item.GetModified(), qPrintable(where));
            }
        }

        // The kept copy of each row equals the stored row: a change locks and stays. Only a row another
        // copy changed meanwhile is refused and shown as stored.
        TDaysawayReportListClass list;
        list.Selector = -1;
        list.StartDate = D(2021, 1, 1);
        list.EndDate = D(2021, 12, 31);
        list.LoadEntries();
        // Changes a row behind the list's back, after the list has read it, so the copy kept by
        // that one item is out of date.
        m_db.Exec(QStringLiteral("update Daysaway set Hours = 6 where EmpID = 1 and ReasonID = 2"));
        MessageRecorder messages;
        for (int i = 0; i < list.Count(); ++i) {
            TDaysawayRecClass &item = *list.Items(i);
            if (!item.Holder().isEmpty())
                continue; // held by someone else
            const bool changedElsewhere = item.EmpID == 1 && item.ReasonID() == 2;
            // The first change of an item takes the lock, and the lock compares the kept values
            // with the stored row. A mismatch drops the change and reloads the item, so this
            // comment is lost and the hours read 6.
            item.SetComments(QStringLiteral("checked"));
            QCOMPARE(item.GetModified(), !changedElsewhere);
            QCOMPARE(item.Comments(), changedElsewhere ? QString() : QStringLiteral("checked"));
            if (changedElsewhere)
                QCOMPARE(item.Hours(), 6.0f);
            QVERIFY(item.Unlock(User));
        }
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Contains(QStringLiteral("Record changed by another user")));
    }

    // What another copy changed in a row after a list read it: each column the lock compares. The first
    // change of the entry refuses and shows the stored row; unchanged, the change locks and stays. A save
    // compares too: another copy signed in as the same user saved the locked row meanwhile.
    void listRowChangedElsewhere_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("afterLock");
        // The control case: with no change from elsewhere, the edit must lock and save without a
        // message.
        QTest::newRow("nothing") << QString() << false;
        QTest::newRow("hours") << QStringLiteral("Hours = 8.1") << false;
        QTest::newRow("hours emptied") << QStringLiteral("Hours = null") << false;
        QTest::newRow("comment given") << QStringLiteral("Comments = 'late'") << false;
        // The stored comment is an empty string, so this row passes only if the comparison tells
        // empty from null.
        QTest::newRow("comment emptied to null") << QStringLiteral("Comments = null") << false;
        QTest::newRow("kind") << QStringLiteral("RecType = 'G'") << false;
        QTest::newRow("approved by") << QStringLiteral("ApprovedBy = 'Boss'") << false;
        QTest::newRow("approved when") << QStringLiteral("ApprovedWhen = '2021-03-02 10:00:00'") << false;
        // From here on the change comes after the lock was taken. The lock does not help against
        // the same user name, so only the comparison made by the save can notice it.
        QTest::newRow("hours, saved under the same user") << QStringLiteral("Hours = 2") << true;
        QTest::newRow("approved by, saved under the same user") << QStringLiteral("ApprovedBy = 'Boss'") << true;
    }
    void listRowChangedElsewhere()
    {
        QFETCH(QString, change);
        QFETCH(bool, afterLock);
        // Every column filled, so that each is compared as the list read it.
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType, "
                                 "ApprovedBy, ApprovedWhen) values (7, :D, 1, 8, '', 'E', 'Lead', '2021-03-01 09:00:00')"),
                  {{"D", ToQDate(D(2021, 3, 1))}});
        TDaysawayReportListClass list;
        list.Selector = -1;
        list.StartDate = D(2021, 3, 1);
        list.EndDate = D(2021, 3, 31);
        QVERIFY(list.LoadEntries());
        QCOMPARE(list.Count(), 1);
        TDaysawayRecClass &item = *list.Items(0);
        const auto changeElsewhere = [&] {
            if (!change.isEmpty())
                m_db.Exec(QStringLiteral("update Daysaway set ") + change);
        };
        MessageRecorder messages;
        if (!afterLock)
            changeElsewhere();
        // Takes the lock and compares. In the cases changed beforehand the refusal happens here;
        // in those changed after the lock this edit is accepted and the save below refuses.
        item.SetHours(5);
        if (afterLock) {
            QVERIFY(item.GetModified());
            changeElsewhere();
            QVERIFY(!item.Save(User));
        } else if (change.isEmpty()) {
            QVERIFY(item.GetModified());
            QVERIFY(item.Save(User));
        }
        // Read as a double and narrowed to float for the comparison with the record, as 8.1
        // differs between the two types. Emptied hours read as 0.
        const double stored = SqlValue(m_db.Data(), QStringLiteral("select Hours from Daysaway")).toDouble();
        if (change.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(stored, 5.0);
            return;
        }
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Contains(QStringLiteral("Record changed by another user")));
        QVERIFY(!item.GetModified());
        QCOMPARE(item.Hours(), float(stored)); // the record shows the stored row, not the refused change
        // The refused edit asked for 5 hours, so any other stored value shows that it was not
        // written.
        QVERIFY(stored != 5.0);
        // Shown as stored, the entry takes the next change.
        messages.Clear();
        // After a refusal the kept values are those of the stored row, so the same comparison now
        // passes. Without that refresh the entry would be refused again and again.
        item.SetHours(6);
        QVERIFY(item.GetModified());
        QVERIFY(item.Save(User));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select Hours from Daysaway")).toDouble(), 6.0);
    }

    // A month of many entries: each item of the list holds its row in fields of its own, with no copy of
    // the whole row besides, so the list takes about the memory of the rows its query read.
    void listHoldsNoCopyOfEachRow()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer's allocator reports no heap in use to measure");
#endif
        // Creates 3000 rows, each for its own employee, so that no two keys clash. Days run from
        // 01 to 28 and reasons alternate between 1 and 2: i = 29 gives 2021-03-02 and reason 2.
        m_db.Exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                 "insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, Comments, RecType) "
                                 "select i, '2021-03-' || printf('%02d', 1 + i % 28), 1 + i % 2, 8, null, 'E' from n"));
        const auto load = [] {
            auto list = std::make_unique<TDaysawayReportListClass>();
            list->Selector = -2;
            list->StartDate = D(2021, 3, 1);
            list->EndDate = D(2021, 3, 31);
            list->LoadEntries();
            return list;
        };
        // The list is dropped at once, but memory that stays allocated after a first load is now
        // part of the baseline and is not charged to the measured one.
        load(); // statements prepared, caches filled
        qint64 start = HeapInUse();
        qint64 queryBytes = 0;
        {
            // The yardstick is a query over the same rows, measured while it is open. It ends with
            // this block, so its memory is free again before the second baseline is taken.
            db::Query query(m_db.Data());
            query.AddLine(QStringLiteral("select * from Daysaway where WeekDate between :S and :E order by WeekDate"));
            query.SetParam(QStringLiteral("S"), ToQDate(D(2021, 3, 1)));
            query.SetParam(QStringLiteral("E"), ToQDate(D(2021, 3, 31)));
            query.Open();
            QCOMPARE(query.RecordCount(), 3000);
            queryBytes = HeapInUse() - start;
        }
        start = HeapInUse();
        const auto list = load();
        QCOMPARE(list->Count(), 3000);
        const qint64 listBytes = HeapInUse() - start;
        qInfo() << "bytes per entry: list" << listBytes / 3000 << "query rows" << queryBytes / 3000;
        // The list may take up to one and a half times the bytes of the query rows. If these were
        // 600,000 bytes, the list would have to stay below 900,000; a second full copy of each row
        // would bring it to about twice the size.
        QVERIFY2(listBytes < queryBytes * 3 / 2,
                 qPrintable(QStringLiteral("list %1 bytes, query rows %2 bytes").arg(listBytes).arg(queryBytes)));
    }

    void reportSelectorMissingEmployeeRaises()
    {
        TDaysawayReportListClass list;
        // The Employee table is empty here. A positive selector needs the employee's row, so an
        // unknown number raises an error instead of giving an empty report.
        list.Selector = 77;
        list.StartDate = D(2021, 1, 1);
        list.EndDate = D(2021, 12, 31);
        QVERIFY_THROWS_EXCEPTION(ERecNotFoundError, list.LoadEntries());
    }

    void listWithoutEndLoadsEverythingAfterStart()
    {
        AddRow(5, D(2021, 1, 1), 1, 8, "E");
        AddRow(5, D(2500, 1, 1), 1, 4, "E");
        AddRow(5, D(2020, 12, 31), 1, 2, "E");
        TDaysawayListClass list;
        list.EmpID = 5;
        list.StartDate = D(2021, 1, 1);
        // EndDate is not set, so LoadEntries fills in 2999-12-31. The row of 2500 is included and
        // the one from the day before the start is not: 8 + 4 gives 12 hours, where counting all
        // three would give 14.
        list.LoadEntries();
        QCOMPARE(list.Count(), 2);
        QCOMPARE(list.TotalHours, 12.0f);
        QCOMPARE(list.EndDate, D(2999, 12, 31));
    }

    // A save of several entries that fails part-way leaves no rows, no open transaction, and items that
    // write again at the next try.
    void saveAllFailingPartWay_data()
    {
        QTest::addColumn<bool>("duplicate"); // else: the second item's row is held by another user
        QTest::newRow("duplicate key") << true;
        QTest::newRow("row locked by another user") << false;
    }
    void saveAllFailingPartWay()
    {
        QFETCH(bool, duplicate);
        MessageRecorder messages;
        AddRow(5, D(2021, 4, 2), 1, 8, "E", duplicate ? QString() : QStringLiteral("Someone"));
        TDaysawayListClass list;
        list.EmpID = 5;
        // The entry that can be saved comes first, so it has already been written when the second
        // one fails. That is what makes the rollback visible.
        list.Add(NewEntry(5, D(2021, 4, 1), 1, 8));
        if (duplicate) {
            list.Add(NewEntry(5, D(2021, 4, 2), 1, 8));
        } else {
            auto held = std::make_unique<TDaysawayRecClass>();
            held->EmpID = 5;
            held->SetReasonID(1);
            held->SetWeekDate(D(2021, 4, 2));
            held->Load();
            // Marks the entry for saving directly. A setter would try to take the lock first, and
            // the row is held by Someone.
            held->SetModified(true);
            list.Add(std::move(held));
        }
        if (duplicate) {
            QVERIFY_THROWS_EXCEPTION(EDuplicateDAKeyError, list.SaveAll(User));
        } else {
            // A refusal that is reported by message makes SaveAll return the position of the
            // failing item, here 1, and -1 means that everything was saved. A duplicate key leaves
            // as an exception instead, and must undo the earlier work just the same.
            QCOMPARE(list.SaveAll(User), 1);
            QVERIFY(messages.ContainsText(QStringLiteral("The record is locked by Someone.")));
        }
        QVERIFY(!m_db.Data().InTransaction());
        // The one row is the one this test added itself. The first entry's row was rolled back, so
        // its modified flag must be set again, or the retry would skip it and lose the entry.
        QCOMPARE(Rows(), 1);
        QVERIFY(list.Items(0)->GetModified());

        // Once the obstacle is gone, the retry writes the first entry again.
        if (duplicate)
            m_db.Exec(QStringLiteral("delete from Daysaway"));
        else
            m_db.Exec(QStringLiteral("update Daysaway set LockedBy = :U"), {{"U", User}});
        QCOMPARE(list.SaveAll(User), -1);
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where WeekDate = :D"),
                        {{"D", ToQDate(D(2021, 4, 1))}}),
                 1);
    }

    // Lock and unlock address the entry's own row: when it has vanished they say so and never touch
    // the row that now stands in its place in the index.
    void lockOfAVanishedEntryNeverTakesItsNeighbour_data()
    {
        QTest::addColumn<bool>("unlock");
        QTest::newRow("lock") << false;
        QTest::newRow("unlock") << true;
    }
    void lockOfAVanishedEntryNeverTakesItsNeighbour()
    {
        QFETCH(bool, unlock);
        // The two rows are neighbours in key order. For the unlock case both are locked by the
        // user, so releasing the wrong one would succeed without a sign.
        AddRow(5, D(2021, 4, 1), 1, 8, "E", unlock ? User : QString());
        AddRow(5, D(2021, 4, 2), 1, 4, "E", unlock ? User : QString());
        TDaysawayRecClass entry;
        entry.EmpID = 5;
        entry.SetReasonID(1);
        entry.SetWeekDate(D(2021, 4, 1));
        entry.Load();
        m_db.Exec(QStringLiteral("delete from Daysaway where WeekDate = :D"), {{"D", ToQDate(D(2021, 4, 1))}});
        MessageRecorder messages;
        QVERIFY(!(unlock ? entry.Unlock(User) : entry.Lock(User)));
        QCOMPARE(messages.Count(), 1);
        QVERIFY(messages.Last().content.contains(QStringLiteral("Daysaway record no longer exists")));
        // Only the neighbour is left, so the query needs no condition. It must still be free after
        // the failed lock and still held after the failed unlock.
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select LockedBy from Daysaway")).toString(),
                 unlock ? User : QString());
    }

    // The per-employee list: another copy changed an entry after the list was loaded. Locking the list
    // refuses, the item shows the stored row, and nothing stays locked; the next lock succeeds.
    void listLockRefusesEntriesChangedByAnotherCopy()
    {
        AddRow(5, D(2021, 4, 1), 1, 8, "E");
        AddRow(5, D(2021, 4, 2), 1, 8, "E");
        TDaysawayListClass list;
        list.EmpID = 5;
        list.StartDate = D(2021, 4, 1);
        list.EndDate = D(2021, 4, 30);
        list.LoadEntries();
        {
            // A second data module stands in for another running copy of the program. The record
            // is declared after the module it uses, so it is destroyed first.
            std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
            TDaysawayRecClass theirs;
            theirs.SetDataModule(other.get());
            theirs.EmpID = 5;
            theirs.SetReasonID(1);
            theirs.SetWeekDate(D(2021, 4, 2));
            theirs.Load();
            theirs.SetHours(3);
            // Saved under the same user name, so the name cannot reveal the change; only the
            // stored values can.
            QVERIFY(theirs.Save(User));
        }
        MessageRecorder messages;
        QVERIFY(!list.LockAll(User));
        QVERIFY(messages.Contains(QStringLiteral("Record changed by another user")));
        QCOMPARE(list.Items(1)->Hours(), 3.0f);
        QVERIFY(!m_db.Data().InTransaction());
        // The first entry had not changed and could be locked, so no lock may remain on it once
        // the second is refused.
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where LockedBy is not null")), 0);

        // The refusal has refreshed the changed item, so this lock compares equal, and the
        // following save builds on the 3 hours the other copy stored.
        QVERIFY(list.LockAll(User));
        list.Items(1)->SetHours(5);
        QCOMPARE(list.SaveAll(User), -1);
        QCOMPARE(SqlValue(m_db.Data(), QStringLiteral("select Hours from Daysaway where WeekDate = :D"),
                          {{"D", ToQDate(D(2021, 4, 2))}}).toDouble(),
                 5.0);
    }

    void lockAllRollsBackOnRefusal()
    {
        AddRow(5, D(2021, 4, 1), 1, 8, "E");
        // The free row comes first and the held one second, so LockAll has something to undo when
        // it is refused.
        AddRow(5, D(2021, 4, 2), 1, 8, "E", QStringLiteral("Someone"));
        TDaysawayListClass list;
        list.EmpID = 5;
        list.StartDate = D(2021, 4, 1);
        list.EndDate = D(2021, 4, 30);
        list.LoadEntries();
        MessageRecorder messages;
        QVERIFY(!list.LockAll(User));
        // LockFailed tells the caller of the refusal after the call has returned. No row may then
        // carry the user's name, the first one included.
        QVERIFY(list.LockFailed);
        QVERIFY(!m_db.Data().InTransaction());
        QCOMPARE(SqlInt(m_db.Data(), QStringLiteral("select count(*) from Daysaway where LockedBy = :U"), {{"U", User}}), 0);
    }
};

// Runs under QCoreApplication, so nothing that a test reaches may create a widget.
QTEST_GUILESS_MAIN(TestDaysaway)
#include "tst_Daysaway.moc"
