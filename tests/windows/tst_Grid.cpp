/*
 * Exercises TStringAlignGrid through its public calls and its handler members: sorting, ownership
 * of the objects attached to cells, hidden columns, wheel, keyboard and mouse input, and drawing
 * by a handler. Fill gives a grid named rows with an id and an attached Pick each, so a test can
 * tell whether a row moved as a whole. Pick counts its living instances in a static shared by the
 * tests, so a grid that outlived its test would upset the counts of the next.
 */
#include <QtTest>

#include "widgets/controls/StringAlignGrid.h"

namespace {
// Only default construction raises the count, while every destruction lowers it, so a Pick has to
// be built in place, as make_shared does here, and not copied.
struct Pick {
    bool picked = false;
    static inline int alive = 0;
    Pick() { ++alive; }
    ~Pick() { --alive; }
};
}

class TestGrid : public QObject {
    Q_OBJECT
private:
    // Column 1 stays empty. The id is the original row number plus one, so it still tells two
    // equal names apart after a sort.
    static void Fill(TStringAlignGrid &grid, const QStringList &names)
    {
        grid.SetColCount(3);
        grid.SetRowCount(names.size());
        for (int r = 0; r < names.size(); ++r) {
            grid.SetCell(0, r, names[r]);
            grid.SetCell(2, r, QString::number(r + 1)); // the id column
            grid.SetObject(0, r, std::make_shared<Pick>());
        }
    }

private slots:
    void sortKeepsRowsTogether_data()
    {
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("ascending") << true << QStringList{"Ann", "Bob", "bob", "Cy"} << QStringList{"3", "1", "4", "2"};
        // Bob and bob compare equal without regard to case, so they keep their original order, 1
        // before 4, in both directions; descending is not the ascending order read backwards.
        QTest::newRow("descending") << false << QStringList{"Cy", "Bob", "bob", "Ann"} << QStringList{"2", "1", "4", "3"};
    }
    void sortKeepsRowsTogether()
    {
        QFETCH(bool, ascending);
        TStringAlignGrid grid;
        Fill(grid, {"Bob", "Cy", "Ann", "bob"});
        grid.Object<Pick>(0, 1)->picked = true; // Cy
        // Row 1 is Cy, which ends at row 3 ascending and at row 0 descending; the current row has
        // to go with it.
        grid.SetRow(1);
        grid.SortByColumn(0, ascending); // unbound: nothing happens
        QCOMPARE(grid.Cell(0, 0), QString("Bob"));
        grid.OnCompareCol = [](TStringAlignGrid *g, int col, int r1, int r2) {
            return QString::compare(g->Cell(col, r1), g->Cell(col, r2), Qt::CaseInsensitive);
        };
        grid.SortByColumn(0, ascending);
        QStringList order, ids;
        for (int r = 0; r < grid.RowCount(); ++r) {
            order << grid.Cell(0, r);
            ids << grid.Cell(2, r);
            QCOMPARE(grid.Object<Pick>(0, r)->picked, grid.Cell(0, r) == "Cy");
        }
        QTEST(order, "order");
        QTEST(ids, "ids");
        QCOMPARE(grid.Cell(0, grid.Row()), QString("Cy")); // the current row followed its row
        QCOMPARE(Pick::alive, 4);
    }

    void objectsAreOwned()
    {
        {
            TStringAlignGrid grid;
            Fill(grid, {"a", "b", "c"});
            QCOMPARE(Pick::alive, 3);
            grid.SetObject(0, 0, std::make_shared<Pick>()); // replaces and frees the old one
            QCOMPARE(Pick::alive, 3);
            // Dropping rows 1 and 2 frees the objects attached to them, leaving the one in row 0.
            grid.SetRowCount(1);
            QCOMPARE(Pick::alive, 1);
            QVERIFY(grid.Object<Pick>(0, 0));
            QVERIFY(!grid.Object<int>(0, 0));   // another type reads as none
            QVERIFY(!grid.Object<Pick>(1, 0));
            QVERIFY(!grid.Object<Pick>(0, 5));  // outside the grid
            grid.ClearRow(0);
            QCOMPARE(Pick::alive, 0);
            QCOMPARE(grid.Cell(0, 0), QString());
            // The refilled grid holds one object when the scope ends; its destructor has to bring
            // the count back to 0.
            Fill(grid, {"x"});
        }
        QCOMPARE(Pick::alive, 0);
    }

    void widthsHideColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("visible") << 40 << false;
        QTest::newRow("zero hides") << 0 << true;
        QTest::newRow("minus one hides") << -1 << true;
    }
    void widthsHideColumns()
    {
        QFETCH(int, width);
        QFETCH(bool, hidden);
        TStringAlignGrid grid;
        grid.SetColCount(3);
        grid.SetColWidths(1, width);
        QCOMPARE(grid.ColWidths(1), width);
        QCOMPARE(grid.isColumnHidden(1), hidden);
        if (!hidden)
            QCOMPARE(grid.columnWidth(1), width);
        grid.SetColWidths(1, 25);
        QVERIFY(!grid.isColumnHidden(1));
        QCOMPARE(grid.columnWidth(1), 25);
    }

    void wheelCanBeConsumed()
    {
        TStringAlignGrid grid;
        grid.resize(200, 100);
        grid.SetColCount(1);
        grid.SetRowCount(50);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        int downs = 0;
        grid.OnMouseWheelDown = [&](TStringAlignGrid *, Qt::KeyboardModifiers, const QPoint &, bool &handled) {
            ++downs;
            handled = true;
        };
        const QPoint at(20, 20);
        // An angle delta of -120 is one wheel notch downwards. With 50 rows in 100 pixels there is
        // room to scroll, so a value of 0 means that the handled flag stopped it.
        QWheelEvent down(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &down);
        QCOMPARE(downs, 1);
        QCOMPARE(grid.verticalScrollBar()->value(), 0);
        // The same notch without a handler must scroll, which proves that the first event could
        // have done so.
        grid.OnMouseWheelDown = nullptr;
        QWheelEvent again(at, grid.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &again);
        QVERIFY(grid.verticalScrollBar()->value() > 0);
    }

    void clickFollowsCurrentRow()
    {
        TStringAlignGrid grid;
        Fill(grid, {"a", "b", "c"});
        grid.resize(200, 100);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        int clicks = 0;
        // Set after Fill, so changes of the current row while filling are not counted.
        grid.OnClick = [&](TStringAlignGrid *) { ++clicks; };
        grid.SetRow(2);
        QCOMPARE(clicks, 1);
        grid.setFocus();
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(clicks, 2);
        int consumed = 0;
        grid.OnKeyDown = [&](TStringAlignGrid *, int &key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Down) {
                // A key set to 0 is swallowed: the grid stays on row 1 and no click is raised.
                key = 0;
                ++consumed;
            }
        };
        QTest::keyClick(&grid, Qt::Key_Down);
        QCOMPARE(grid.Row(), 1);
        QCOMPARE(consumed, 1);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.CellRect(0, 0).center());
        QCOMPARE(grid.Row(), 0);
        QCOMPARE(clicks, 3); // one click for the press-and-release, not one more for the move
    }

    void ownerDrawing()
    {
        TStringAlignGrid grid;
        Fill(grid, {"a", "b"});
        grid.resize(200, 100);
        QSet<QPair<int, int>> drawn;
        grid.SetDefaultDrawing(false);
        grid.OnDrawCell = [&](TStringAlignGrid *, int col, int row, QPainter *p, const QRect &rect, TGridDrawState) {
            drawn.insert({col, row});
            p->fillRect(rect, Qt::blue);
        };
        const QImage shot = grid.grab().toImage();
        QVERIFY(drawn.contains({0, 1}));
        // CellRect is in viewport coordinates and the picture is of the whole grid, so the point
        // is mapped first and then scaled to the picture's device pixels.
        const QPoint inside = grid.viewport()->mapTo(&grid, grid.CellRect(0, 1).center());
        QCOMPARE(shot.pixelColor(inside * shot.devicePixelRatio()), QColor(Qt::blue));
    }
};

QTEST_MAIN(TestGrid)
#include "tst_Grid.moc"
