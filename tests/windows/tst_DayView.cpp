// The entry views: the day list under the user's rights, the year grid and the restore list with
// global entries and exemptions.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TDaysaway.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/StringAlignGrid.h"

namespace {

const QString User = QStringLiteral("TestUser");

// Returns the texts sorted, so the tests compare which lines a list holds and not their order;
// expected lists must be sorted as well.
QStringList Items(const TQMListBox &list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.item(i)->text();
    items.sort();
    return items;
}

} // namespace

class TestDayView : public QObject {
    Q_OBJECT

private:
    // One database serves all tests in the class, so each of them relies on init to bring it back
    // to the same rows.
    RecordTestDatabase m_db;

    // An end of 0 means still employed and is stored as null, not as a date.
    void AddEmployee(int id, const QString &last, int dept, TDate start, TDate end = 0)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, DeptID) "
                                 "values (:I, :L, 'Al', :S, :E, :D)"),
                  {{"I", id}, {"L", last}, {"S", ToQDate(start)}, {"E", end ? QVariant(ToQDate(end)) : QVariant()}, {"D", dept}});
    }
    // Each entry counts 8 hours. Empty comments are stored as null, so only entries with real text
    // count as commented.
    void AddEntry(int empID, TDate day, int reasonID, const QString &recType, const QString &comments = QString())
    {
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType, Comments) "
                                 "values (:E, :D, :R, 8, :T, :C)"),
                  {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"T", recType},
                   {"C", comments.isEmpty() ? QVariant() : QVariant(comments)}});
    }

private slots:
    void initTestCase()
    {
        // the expected texts spell numbers, dates and month names the English way
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        // These globals stand for a signed-in session; the formats decide how the dates and hours
        // expected below are spelled.
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.0");
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // QTest calls this before each test and each data row, so changes made by one row cannot reach
    // the next.
    void init()
    {
        m_db.DeleteRows({"Daysaway", "Employee", "Reason"});
        // The store is emptied separately from the tables, or entries deleted in one run could
        // still be offered for restoring in another.
        m_db.Store().EmptyAll();
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, DisplayColor) values (1, 'Vacation', 255), "
                                 "(2, 'Sick', 0), (3, 'Holiday', 12)"));
        const TDate day = D(2021, 5, 3);
        AddEmployee(1, QStringLiteral("Ames"), 10, D(2020, 1, 1));
        AddEmployee(2, QStringLiteral("Baker"), 20, D(2020, 1, 1));
        AddEmployee(3, QStringLiteral("Cole"), 10, day + 1);                 // starts the day after
        AddEmployee(4, QStringLiteral("Dunn"), 10, D(2020, 1, 1));           // exempted from the holiday
        AddEmployee(5, QStringLiteral("Eads"), 10, D(2020, 1, 1), day - 1);  // left the day before
        // The line break matters: the day list has to show both lines as one, joined by a space.
        AddEntry(1, day, 1, QStringLiteral("E"), QStringLiteral("first line\r\nsecond line"));
        AddEntry(2, day, 2, QStringLiteral("E"));
        // Employee number 0 with type G makes one entry that applies to everyone.
        AddEntry(0, day, 3, QStringLiteral("G"));
        // The negated employee number with type D takes employee 4 out of the global entry of the
        // same day and reason.
        AddEntry(-4, day, 3, QStringLiteral("D"));
    }

    // Each text starts with the record type, directly followed by the name. The single holiday
    // record yields a line per employee, but none for Cole, Dunn or Eads, who had not started,
    // were exempted or had left.
    void dayViewRights_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<QStringList>("expected");
        const QString ames = QStringLiteral("EAmes, Al - Vacation (first line second line)");
        const QString baker = QStringLiteral("EBaker, Al - Sick");
        const QString gAmes = QStringLiteral("GAmes, Al - Holiday");
        const QString gBaker = QStringLiteral("GBaker, Al - Holiday");
        QTest::newRow("all employees (8)") << 8 << QStringList{ames, baker, gAmes, gBaker};
        QTest::newRow("all employees, view only (4096)") << 4096 << QStringList{ames, baker, gAmes, gBaker};
        QTest::newRow("own department (4)") << 4 << QStringList{ames, gAmes};
        QTest::newRow("own department, view only (2048)") << 2048 << QStringList{ames, gAmes};
        // 3 contains none of the four rights above. Personal entries then disappear, yet the
        // holiday still shows for the user's own department.
        QTest::newRow("neither") << 3 << QStringList{gAmes};
    }
    void dayViewRights()
    {
        QFETCH(int, rights);
        QFETCH(QStringList, expected);
        UserRights = rights;
        // Ames works in department 10 and Baker in 20, so the narrower rights drop Baker's lines.
        CurrentDeptID = 10;
        TQMListBox list;
        FillDayViewList(list, D(2021, 5, 3));
        expected.sort();
        QCOMPARE(Items(list), expected);
    }

    void yearGridAppliesExemptions_data()
    {
        QTest::addColumn<int>("empID");
        QTest::addColumn<QStringList>("rows"); // reason|type of each row
        QTest::newRow("global entries alone") << 0 << QStringList{"Holiday|G"};
        // The star after the type marks an entry that has comments.
        QTest::newRow("employee with comments") << 1 << QStringList{"Vacation|E*", "Holiday|G"};
        QTest::newRow("exempted employee") << 4 << QStringList{};
    }
    void yearGridAppliesExemptions()
    {
        QFETCH(int, empID);
        QFETCH(QStringList, rows);
        TStringAlignGrid grid;
        FillDaysawayGrid(grid, empID, D(2021, 1, 1), D(2021, 12, 31));
        QStringList got;
        // A grid without entries still has one blank row, so rows without a reason are left out.
        for (int r = 0; r < grid.RowCount(); ++r)
            if (!grid.Cell(1, r).isEmpty())
                got << grid.Cell(1, r) + QLatin1Char('|') + grid.Cell(3, r);
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
        if (!rows.isEmpty()) {
            // Both entries fall on the same day with the same hours, so row 0 can be checked
            // whichever of them comes first.
            QCOMPARE(grid.Cell(0, 0), QStringLiteral("05/03/2021"));
            QCOMPARE(grid.Cell(2, 0), QStringLiteral("8.0"));
            QVERIFY(grid.Object<TBlockPickClass>(0, 0));
        }
    }

    void restoreListMarksGlobalAndOwn()
    {
        MessageRecorder messages;
        // No employee is set here, unlike in the second record, so Load finds the holiday kept
        // under number 0; the exemption is then made for employee 1.
        TDaysawayRecClass global;
        global.SetReasonID(3);
        global.SetWeekDate(D(2021, 5, 3));
        global.Load();
        QVERIFY(global.ExemptFromGlobal(User, 1));
        TDaysawayRecClass own;
        own.EmpID = 1;
        own.SetReasonID(1);
        own.SetWeekDate(D(2021, 5, 3));
        own.Load();
        // The record is locked under the user's name before that user deletes it.
        QVERIFY(own.Lock(User));
        QVERIFY(own.Delete(User));
        QVERIFY(HasDeletedEntries(1));
        QVERIFY(!HasDeletedEntries(2));

        TQMListBox list;
        FillDeletedDaysawayList(list, 1);
        // G marks a global entry the employee was exempted from, T an own entry that was deleted;
        // both can be restored from this list.
        QCOMPARE(Items(list), (QStringList{"05/03/2021|GHoliday|8.0", "05/03/2021|TVacation|8.0"}));

        TStringAlignGrid grid;
        // Finding nothing is not a failure: the fill still returns true and leaves the one blank
        // row checked below.
        QVERIFY(FillDaysawayGrid(grid, 1, D(2021, 1, 1), D(2021, 12, 31)));
        QCOMPARE(grid.RowCount(), 1);
        QVERIFY(grid.Cell(1, 0).isEmpty()); // neither the deleted entry nor the exempted holiday
    }
};

QTEST_MAIN(TestDayView)
#include "tst_DayView.moc"
