// The windows' record fillers put what the record classes give into boxes and grids: the same lines and
// rows, stale contents gone, a pick object on each record row, one empty row when there are no records.
#include <QtTest>

#include <functional>

#include "core/AppGlobals.h"
#include "core/records/DaysawayViews.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "support/RecordTestDatabase.h"
#include "widgets/RecordFillers.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/StringAlignGrid.h"

namespace {

// Pairs the two halves of one kind of list, so that a single test body can check every grid: Rows
// gives the expected texts, Fill puts them into a grid, and both read the same database.
struct GridFiller {
    int Columns;                                  // the least the filler gives the grid
    std::function<bool(TStringAlignGrid &)> Fill; // returns whether deleted records exist
    std::function<TGridRows()> Rows;              // the record class's half
};

bool Flagged(const std::function<void(bool &)> &fill)
{
    // Some fillers report deleted records through a reference instead of a return value; this
    // brings them into the form of GridFiller::Fill. The flag starts false, so true can only come
    // from the filler.
    bool deletedExist = false;
    fill(deletedExist);
    return deletedExist;
}

QMap<QString, GridFiller> GridFillers()
{
    // The year covers both leave entries that Seed writes, 3 May and 1 June 2021; their EmpID 0
    // matches the 0 passed below. The lambdas copy the dates, since they are called after this
    // function has returned.
    const TDate from = EncodeDate(2021, 1, 1), to = EncodeDate(2021, 12, 31);
    return {
        {"users", {3, [](TStringAlignGrid &g) { return FillUserGrid(g); }, UserGridRows}},
        {"employees", {7, [](TStringAlignGrid &g) { return FillEmployeeGrid(g); }, EmployeeGridRows}},
        {"departments", {5, [](TStringAlignGrid &g) { return Flagged([&g](bool &d) { FillDeptGrid(&g, d); }); }, DeptGridRows}},
        {"reasons", {5, [](TStringAlignGrid &g) { return Flagged([&g](bool &d) { FillReasonGrid(&g, d); }); }, ReasonGridRows}},
        {"data items", {3, [](TStringAlignGrid &g) { return Flagged([&g](bool &d) { FillFieldGrid(&g, d); }); }, FieldGridRows}},
        {"policies", {7, [](TStringAlignGrid &g) { return FillPolicyGrid(&g); }, PolicyGridRows}},
        {"leave entries", {6, [=](TStringAlignGrid &g) { return FillDaysawayGrid(g, 0, from, to); },
                           [=] { return DaysawayGridRows(0, from, to); }}},
    };
}

// A grid left over from an earlier fill: more rows than any fill here gives, texts and pick objects on each.
void MakeStale(TStringAlignGrid &grid)
{
    // Two columns are fewer than any filler here needs, so a filler must widen the grid as well as
    // shorten it. Nine rows leave leftovers visible, because Seed gives no list more than three.
    grid.SetColCount(2);
    grid.SetRowCount(9);
    for (int r = 0; r < 9; ++r) {
        grid.SetCell(0, r, QStringLiteral("stale"));
        grid.SetCell(1, r, QStringLiteral("stale"));
        auto pick = std::make_shared<TBlockPickClass>();
        // A picked object makes reuse visible: a filler that kept it would leave its row picked,
        // and the tests expect unpicked rows.
        pick->Picked = true;
        grid.SetObject(0, r, pick);
    }
}

QStringList Texts(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

QStringList Texts(const QListWidget &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.item(i)->text();
    return texts;
}

// Takes the combo box and the list box alike, as both offer count() and GetItemData(). The ids
// come in item order and can be compared directly with the expected order.
template <typename Box> QList<int> Ids(const Box &box)
{
    QList<int> ids;
    for (int i = 0; i < box.count(); ++i)
        ids << box.GetItemData(i);
    return ids;
}

} // namespace

class TestRecordFillers : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    void Seed()
    {
        // The ids deliberately run against the names: zed is 1 and amy is 2, Sales is 10 and Admin
        // is 11. A list in id order therefore cannot pass for one in name order.
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess) VALUES (1, 'zed', 'A'), (2, 'amy', 'M')"));
        m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, DeptCode, ActiveFlag) VALUES (10, 'Sales', 'S', 1), "
                                 "(11, 'Admin', 'A', 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (1, 'Ames', 'Al', '2019-01-01', 1, 1, 10), (2, 'Baker', 'Bo', '2019-01-01', 1, 0, 11)"));
        // "R&R" contains the character that Qt widgets often read as a shortcut mark; it has to
        // arrive in the boxes unchanged. Sick has both flags at 0, so it shows which fills leave
        // such a reason out.
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor) VALUES "
                                 "(1, 'Vacation', 1, 1, 255), (2, 'Sick', 0, 0, 0), (3, 'R&R', 1, 1, 7)"));
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Size', 1), (2, 'Badge', 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) VALUES (1, 1, 'Full', 'C', 'M', 'B', 1), "
                                 "(2, 1, 'Part', 'A', 'B', 'E', 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES "
                                 "(0, '2021-05-03', 1, 8, 'G'), (0, '2021-06-01', 3, 4, 'G')"));
    }

private slots:
    void initTestCase()
    {
        // The database has to be usable before the store is opened on it. A failure here makes
        // QtTest skip the test functions, which could not work without it.
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        DateDisplayFormat = QStringLiteral("MM/dd/yyyy");
        HourDisplayFormat = QStringLiteral("0.0");
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        // Every data row starts from empty tables, and the tests that want records call Seed
        // themselves. The globals are reset along with them, so that employee, department, rights
        // and display mode are the same for each run.
        m_db.DeleteRows({"Users", "Dept", "Employee", "Reason", "Field", "BenefitPolicy", "Daysaway", "EmpAccrual"});
        m_db.EmptyStoreTables();
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        UserRights = urAdministratorDefault;
        EmpDisplayMode = 0;
    }

    void gridFillers_data()
    {
        QTest::addColumn<QString>("filler");
        QTest::addColumn<bool>("seeded");
        // Only the name goes into the data table; the test looks the filler up again by it. Seven
        // fillers, each with and without records, make 14 runs.
        for (const QString &name : GridFillers().keys()) {
            QTest::newRow(qPrintable(name + QStringLiteral(", records"))) << name << true;
            QTest::newRow(qPrintable(name + QStringLiteral(", none"))) << name << false;
        }
    }
    void gridFillers()
    {
        QFETCH(QString, filler);
        QFETCH(bool, seeded);
        if (seeded)
            Seed();
        const GridFiller f = GridFillers().value(filler);
        const TGridRows rows = f.Rows();
        // Keeps the comparison below from passing on nothing: seeded tables must give rows, and
        // empty ones must give none.
        QCOMPARE(rows.Rows.isEmpty(), !seeded);

        TStringAlignGrid grid;
        MakeStale(grid);
        QCOMPARE(f.Fill(grid), rows.DeletedExist);
        // A filler may give the grid more columns than the record class fills, so this is a lower
        // bound, and only the first Columns cells of a row are compared.
        QVERIFY(grid.ColCount() >= f.Columns);
        if (!seeded) {
            // Without records the grid shrinks from nine rows to one, and that row must have lost
            // both the text and the pick object MakeStale gave it.
            QCOMPARE(grid.RowCount(), 1);
            QVERIFY(grid.Cell(0, 0).isEmpty());
            QVERIFY(!grid.HasObject(0, 0));
            return;
        }
        QCOMPARE(grid.RowCount(), rows.Rows.size());
        for (int r = 0; r < rows.Rows.size(); ++r) {
            QCOMPARE(rows.Rows[r].size(), f.Columns);
            for (int c = 0; c < f.Columns; ++c)
                QCOMPARE(grid.Cell(c, r), rows.Rows[r][c]);
            const TBlockPickClass *pick = grid.Object<TBlockPickClass>(0, r);
            // The null test comes first, so a row without an object fails here instead of
            // crashing.
            QVERIFY(pick && !pick->Picked);
        }
    }

    void boxFillersCarryTheRecordIds()
    {
        Seed();
        TQMComboBox combo;
        // The leftover item with id 99 would turn up in both comparisons if the filler only added
        // to the box.
        combo.AddItem(QStringLiteral("stale"), 99);
        FillReasonCombo(&combo, true, true, 0);
        const TIDStringList withNew = ReasonComboRows(true, true, 0);
        QCOMPARE(Texts(combo), withNew.Strings);
        QCOMPARE(Ids(combo), withNew.IDs);
        // Written out in full, because the comparisons above only show that the box agrees with
        // ReasonComboRows. Sick is missing here but appears in the list box below, where the
        // second flag is false.
        QCOMPARE(Texts(combo), (QStringList{"<New Daysaway Reason>", "R&R", "Vacation"}));

        // The list box form never offers the new-reason line.
        TQMListBox list;
        list.AddItem(QStringLiteral("stale"), 99);
        FillReasonCombo(&list, true, false, 0);
        QCOMPARE(Ids(list), (QList<int>{3, 2, 1}));

        // The list box still holds the reasons, so this also checks that they are cleared. Name
        // order puts Admin, 11, before Sales, 10, behind the fixed first line with id 0.
        FillDeptList(&list, true, false);
        QCOMPARE(Texts(list), (QStringList{"<No Department>", "Admin", "Sales"}));
        QCOMPARE(Ids(list), (QList<int>{0, 11, 10}));

        FillPolicyCombo(&combo, 1, false);
        QCOMPARE(Texts(combo), (QStringList{"Full", "Part"}));
        QCOMPARE(Ids(combo), (QList<int>{1, 2}));
    }

    void accrualGridKeepsTheListOrder()
    {
        Seed();
        // The second accrual has no date, so the grid also gets a row built from a NULL date.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES "
                                 "(7, 1, 4, '2020-01-01'), (7, 3, 2, NULL)"));
        TAccrualListClass list;
        // LoadForEmployee takes no argument, so the employee has to be set on the list beforehand.
        list.EmpID = 7;
        QVERIFY(list.LoadForEmployee());
        TStringAlignGrid grid;
        MakeStale(grid);
        QVERIFY(!FillAccrualGrid(&grid, list));
        QCOMPARE(grid.ColCount(), 5);
        QCOMPARE(grid.RowCount(), 2);
        QCOMPARE(grid.Row(), 0);
        const TGridRows rows = AccrualGridRows(list);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 5; ++c)
                QCOMPARE(grid.Cell(c, r), rows.Rows[r][c]);
        // Counted from 0, so the second row holds 1. It leads from a grid row back to its entry in
        // the list.
        QCOMPARE(grid.Cell(3, 1), QStringLiteral("1")); // the row's place in the list
    }
};

QTEST_MAIN(TestRecordFillers)
#include "tst_RecordFillers.moc"
