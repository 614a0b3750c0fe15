// The employee fillers: which employees each keeps, their order and item data, and the grid under the
// signed-in user's rights.
#include <QtTest>
#include <sqlite3.h>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TEmp.h"
#include "core/records/UserRights.h"
#include "support/SqlHelpers.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/StringAlignGrid.h"

namespace {

} // namespace

// Fills lists, a combo box and the employee grid from one small set of employees, then compares
// ids, order and cell text with fixed answers. initTestCase opens the database and inserts seven
// employees once; the later slots share them through m_db, so a slot that adds a row has to remove
// it again. Each _data slot supplies rows that Qt Test feeds one by one to the slot of the same
// name. The grid slots also set global mode, user and rights values, which stay set after the slot
// returns.
class TestEmpFill : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // A start or end of 0 is stored as NULL, which is how the tests express "no hire date" and
    // "still employed".
    void AddEmployee(int id, const QString &last, TDate start, TDate end, bool active = true, int dept = 10)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                                 "EligibleFlag, DeptID, EmpCode) values (:I, :L, 'Jo', :S, :E, :A, 1, :D, :C)"),
                  {{"I", id}, {"L", last}, {"S", start ? QVariant(ToQDate(start)) : QVariant()},
              {"E", end ? QVariant(ToQDate(end)) : QVariant()}, {"A", active}, {"D", dept},
              {"C", QStringLiteral("C%1").arg(id)}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
        // Out of name order on purpose; lower case sorts among upper case.
        AddEmployee(1, QStringLiteral("Stays"), D(2019, 1, 1), 0);
        // Ids 2 and 3 straddle the limit for an as-of date of 2020-06-10: an end six days earlier
        // (June 4) is still listed, seven days earlier (June 3) is not.
        AddEmployee(2, QStringLiteral("leftSixDaysBefore"), D(2019, 1, 1), D(2020, 6, 4));
        AddEmployee(3, QStringLiteral("LeftSevenDaysBefore"), D(2019, 1, 1), D(2020, 6, 3));
        AddEmployee(4, QStringLiteral("HiredDayAfter"), D(2020, 6, 11), 0);
        AddEmployee(5, QStringLiteral("Inactive"), D(2019, 1, 1), 0, false);
        AddEmployee(6, QStringLiteral("LeavesNextYear"), D(2019, 1, 1), D(2030, 1, 1), true, 20);
        AddEmployee(7, QStringLiteral("Smith & Sons"), 0, 0, true, 20);
        // Only department 10 gets a record. Employees 6 and 7 point at 20, which has none, and the
        // grid test relies on that gap.
        m_db.Exec(QStringLiteral("insert into Dept (DeptID, DeptName) values (10, 'R&D')"));
    }
    void cleanupTestCase() { m_db.CloseStore(); }

    void employeeList_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("asOf");
        QTest::addColumn<bool>("activeOnly");
        QTest::addColumn<QList<int>>("ids"); // in name order
        // Employee 3 falls out by the seven-day gap and 4 because the hire date is June 11.
        // Employee 7, without a hire date, still counts as employed.
        QTest::newRow("as of, six-day rule") << 0 << D(2020, 6, 10) << false << QList<int>{5, 6, 2, 7, 1};
        QTest::newRow("as of, active only") << 0 << D(2020, 6, 10) << true << QList<int>{6, 2, 7, 1};
        QTest::newRow("as of ignores the filter") << 2 << D(2020, 6, 10) << false << QList<int>{5, 6, 2, 7, 1};
        // An asOf of 0 means no date is given, so the filter decides: 1 keeps rows without an end
        // date, 2 those with one, 0 both.
        QTest::newRow("current: no end date") << 1 << 0 << false << QList<int>{4, 5, 7, 1};
        QTest::newRow("former: any end date, future too") << 2 << 0 << false << QList<int>{6, 3, 2};
        QTest::newRow("all, active only") << 0 << 0 << true << QList<int>{4, 6, 3, 2, 7, 1};
    }
    void employeeList()
    {
        QFETCH(int, filter);
        QFETCH(int, asOf);
        QFETCH(bool, activeOnly);
        QFETCH(QList<int>, ids);
        TIDStringList list;
        FillEmployeeList(list, filter, false, asOf, activeOnly);
        QCOMPARE(list.IDs, ids);

        TQMComboBox combo;
        FillEmployeeList(combo, filter, true, asOf, activeOnly);
        // The third argument puts "<New Employee>" with id 0 in front, so the combo holds one item
        // more and employee i sits at index i + 1.
        QCOMPARE(combo.count(), ids.size() + 1);
        QCOMPARE(combo.itemText(0), QStringLiteral("<New Employee>"));
        QCOMPARE(combo.GetItemData(0), 0);
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(combo.GetItemData(i + 1), ids[i]);
    }

    void employeesInRange()
    {
        TIDStringList list;
        // Hired on the range end (4) and left on the range start (3) both count.
        FillEmployeesInRange(list, -1, D(2020, 6, 3), D(2020, 6, 11));
        QCOMPARE(list.IDs, (QList<int>{4, 5, 6, 3, 2, 7, 1}));
        // The same list is filled again and must hold only the new result. Here 20 limits it to
        // one department, where -1 above took everyone.
        FillEmployeesInRange(list, 20, D(2020, 6, 3), D(2020, 6, 11));
        QCOMPARE(list.IDs, (QList<int>{6, 7}));
        QCOMPARE(list.Strings.last(), QStringLiteral("Smith & Sons, Jo")); // lists take names unchanged
    }

    void deptEmployees()
    {
        TQMListBox box;
        // Filter 2 in department 10 gives ids 3 and 2. Employee 6 has an end date too but belongs
        // to department 20.
        FillDeptEmployees(box, 2, 10);
        QCOMPARE(box.count(), 2);
        QCOMPARE(box.GetItemData(0), 3);
        QCOMPARE(box.GetItemData(1), 2);
    }

    // A department's lists (everyone by the filter, or everyone employed in a range) hold that department's
    // employees in name order, and read no other employee's row: a report walks department after
    // department. Department 0 is everyone without a department; 20 has employees but no record.
    void deptListsReadTheirDepartmentOnly_data()
    {
        QTest::addColumn<int>("dept");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("ids");    // by the filter, in name order
        QTest::addColumn<QList<int>>("members"); // the whole department, in name order
        // The filter leaves two ids, yet the test expects five rows read: the whole department may
        // be fetched and filtered afterwards, but nobody outside it.
        QTest::newRow("former of 10") << 10 << 2 << QList<int>{3, 2} << QList<int>{4, 5, 3, 2, 1};
        QTest::newRow("current of 10") << 10 << 1 << QList<int>{4, 5, 1} << QList<int>{4, 5, 3, 2, 1};
        QTest::newRow("all of a department without a record") << 20 << 0 << QList<int>{6, 7} << QList<int>{6, 7};
        QTest::newRow("without a department") << 0 << 0 << QList<int>{8} << QList<int>{8};
        QTest::newRow("a department nobody is in") << 30 << 0 << QList<int>{} << QList<int>{};
    }
    void deptListsReadTheirDepartmentOnly()
    {
        QFETCH(int, dept);
        QFETCH(int, filter);
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, members);
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag) "
                                 "values (8, 'Nowhere', 'Jo', '2019-01-01', 1, 1)"));
        // A failing QCOMPARE returns from the slot at once, so the guard does the delete. A
        // leftover employee 8 would make the grid tests count eight rows instead of seven.
        const auto removed = qScopeGuard([&] { m_db.Exec(QStringLiteral("delete from Employee where EmpID = 8")); });

        int rowsRead = 0;
        sqlite3 *handle = m_db.Data().GetSession().Handle();
        // SQLite calls back for each row a statement returns on this connection, so the count
        // shows what was fetched, not what was kept. Tracing starts after the insert above and
        // covers just the fillers.
        sqlite3_trace_v2(
            handle, SQLITE_TRACE_ROW,
            [](unsigned, void *context, void *, void *) {
                ++*static_cast<int *>(context);
                return 0;
            },
            &rowsRead);
        // Guards run in reverse order of declaration, so tracing stops while rowsRead still exists
        // and before employee 8 is deleted.
        const auto untraced = qScopeGuard([&] { sqlite3_trace_v2(handle, 0, nullptr, nullptr); });

        TIDStringList list;
        FillDeptEmployees(list, filter, dept);
        QCOMPARE(list.IDs, ids);
        QCOMPARE(rowsRead, members.size());

        rowsRead = 0;
        // The range is wide enough to take in every employee of the department, so ids and rows
        // read both match members.
        FillEmployeesInRange(list, dept, D(1900, 1, 1), D(2999, 12, 31));
        QCOMPARE(list.IDs, members);
        QCOMPARE(rowsRead, members.size());
    }

    void employeeGridRights_data()
    {
        QTest::addColumn<int>("currentEmp");
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("rows");
        QTest::newRow("administrator sees all") << 0 << urAdministratorDefault << 7;
        // 23 is 16 + 4 + 2 + 1, so bit 8 is off and just the five employees of department 10
        // remain; 31 adds the 8 and brings back all seven.
        QTest::newRow("manager without bit 8 sees the own department") << 1 << 23 << 5;
        QTest::newRow("manager with bit 8 sees all") << 1 << 31 << 7;
    }
    void employeeGridRights()
    {
        QFETCH(int, currentEmp);
        QFETCH(int, rights);
        QFETCH(int, rows);
        EmpDisplayMode = 0;
        CurrentEmpID = currentEmp;
        CurrentDeptID = 10;
        UserRights = rights;
        TStringAlignGrid grid;
        QVERIFY(!FillEmployeeGrid(grid));
        QCOMPARE(grid.RowCount(), rows);
    }

    void employeeGridCells()
    {
        EmpDisplayMode = 0;
        // Set again because the rights test leaves a manager signed in, with employee 1 as the
        // current one.
        CurrentEmpID = 0;
        UserRights = urAdministratorDefault;
        TStringAlignGrid grid;
        FillEmployeeGrid(grid);
        // Rows are found by the employee id in column 6, so the cell checks don't depend on the
        // sort order. The -1 marks an id that was not found and must be ruled out before the cells
        // are read.
        int smith = -1, stays = -1;
        for (int r = 0; r < grid.RowCount(); ++r) {
            if (grid.Cell(6, r) == QLatin1String("7"))
                smith = r;
            if (grid.Cell(6, r) == QLatin1String("1"))
                stays = r;
        }
        QVERIFY(smith >= 0 && stays >= 0);
        QCOMPARE(grid.Cell(0, smith), QStringLiteral("Smith & Sons, Jo"));
        QCOMPARE(grid.Cell(2, smith), QString());        // no hire date
        QCOMPARE(grid.Cell(5, smith), QStringLiteral("<No Department>")); // department 20 does not exist
        QCOMPARE(grid.Cell(2, stays), QStringLiteral("01/01/2019"));
        QCOMPARE(grid.Cell(4, stays), QStringLiteral("Yes"));
        QCOMPARE(grid.Cell(5, stays), QStringLiteral("R&D"));
    }
};

QTEST_MAIN(TestEmpFill)
#include "tst_EmpFill.moc"
