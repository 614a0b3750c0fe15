// The record-list base: picking rows with mouse, keys and wheel, the stored sort order (malformed values
// included) and column widths across a reopen, the room kept for the scroll bar, and activations that
// must leave the picks alone.
#include <QtTest>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "support/SettingsSandbox.h"
#include "forms/ScreenMetrics.h"
#include "windows/records/RecList.h"

namespace {

// The sort tests write TestListSort beneath this key before a list is built. The value name is the
// ListName of TTestList followed by "Sort", so a change to either the key or that name has to be
// made in both places.
const QString StateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");

// A list of numbered rows: "Row 00".. in column 0, a code counting down in column 1, the id in the hidden
// column 2. It sorts by the text of the column.
class TTestList : public TfrmRecList {
public:
    // FinishCreate comes last, once the name, id column, columns, comparison and size are in
    // place. The 400 by 300 size matters to lastColumnLeavesRoomForTheScrollBar, which expects
    // nine and ten rows to give different column widths.
    explicit TTestList(int rows) : m_rows(rows)
    {
        ListName = QStringLiteral("TestList");
        IdColumn = 2;
        AddColumn(QStringLiteral("Name"), 120);
        AddColumn(QStringLiteral("Code"), 80);
        SetHiddenColumns(1);
        // The sign of QString::compare gives the order of two rows. Both columns are padded to two
        // digits so that text order equals number order: "Row 09" sorts before "Row 10". Lists of
        // more than 100 rows would lose this.
        grdRecList->OnCompareCol = [](TStringAlignGrid *grid, int col, int row1, int row2) {
            return QString::compare(grid->Cell(col, row1), grid->Cell(col, row2));
        };
        resize(400, 300);
        FinishCreate();
    }
    void RefreshList() override
    {
        // Shrinking to one row and clearing it drops whatever an earlier fill left. With m_rows 0
        // that single blank row stays and gets no pick object, so the grid still has a row 0
        // although the list counts as empty.
        grdRecList->SetRowCount(1);
        grdRecList->ClearRow(0);
        grdRecList->SetRowCount(qMax(1, m_rows));
        for (int r = 0; r < m_rows; ++r) {
            grdRecList->SetObject(0, r, std::make_shared<TBlockPickClass>());
            grdRecList->SetCell(0, r, QStringLiteral("Row %1").arg(r, 2, 10, QLatin1Char('0')));
            // The codes run against the names: with 12 rows, "Row 00" gets C12 and "Row 11" gets
            // C01. Sorting column 1 ascending therefore turns column 0 upside down, which lets the
            // sort tests tell the two columns apart.
            grdRecList->SetCell(1, r, QStringLiteral("C%1").arg(m_rows - r, 2, 10, QLatin1Char('0')));
            grdRecList->SetCell(2, r, QString::number(r + 1));
        }
        // The base refresh runs after the rows exist, so it works on the finished contents.
        // Refills then lets a test see whether an activation has filled the list again.
        TfrmRecList::RefreshList();
        ++Refills;
    }
    void spdRecClick(QObject *sender) override
    {
        // The base handler runs first because CancelAction is read as it stands afterwards. Opened
        // counts calls, cancelled ones included, so a test has to look at LastCancel as well to
        // know whether a record would really open.
        TfrmRecList::spdRecClick(sender);
        ++Opened;
        LastCancel = CancelAction;
    }
    // Runs a further activation directly, standing in for the one that follows when a message box
    // closes.
    void Activate() { RunActivate(); }

    int Refills = 0;
    int Opened = 0;
    bool LastCancel = false;

protected:
    void FormActivate() override
    {
        // Only the first activation fills the rows. A refill on each activation would put new pick
        // objects on every row and so lose the picks that laterActivationsKeepThePicks expects to
        // find again.
        if (FirstActivation())
            RefreshList();
        TfrmRecList::FormActivate();
    }

private:
    int m_rows;
};

QPoint RowPoint(TStringAlignGrid *grid, int row)
{
    // The point is in viewport coordinates, so the mouse events built from it have to be sent to
    // the viewport and not to the grid itself. Column 0 is one of the visible columns.
    return grid->CellRect(0, row).center();
}

void Wheel(TStringAlignGrid *grid, bool down, Qt::KeyboardModifiers modifiers)
{
    // One call is one notch: an angle delta of 120 units, negative for turning down. sendEvent
    // delivers it before returning, so the caller can check the list at once.
    const QPointF pos = grid->viewport()->rect().center();
    QWheelEvent event(pos, grid->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &event);
}

// Runs one step of a pick script: "c5" plain click on row 5, "s5" Shift-click, "t5" Ctrl-click, "D"/"U"
// arrow keys, "SD"/"SU" with Shift, "W"/"w" wheel down/up, "SW"/"Sw" with Shift.
void Step(TStringAlignGrid *grid, const QString &step)
{
    // Case matters: a small s is a Shift-click followed by a row number, a capital S is a prefix
    // for a key or wheel step. The row is everything after the first letter, so "c11" clicks row
    // 11.
    const QChar kind = step.at(0);
    if (kind == u'c' || kind == u's' || kind == u't') {
        const Qt::KeyboardModifiers mods = kind == u's' ? Qt::ShiftModifier
                                           : kind == u't' ? Qt::ControlModifier
                                                          : Qt::NoModifier;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, RowPoint(grid, step.mid(1).toInt()));
        return;
    }
    const bool shift = kind == u'S';
    // For "SD" the second character says what to do, for "D" the first. D and U become arrow keys;
    // everything else becomes a wheel turn, down for W and up otherwise, which is how w is read.
    const QChar what = shift ? step.at(1) : kind;
    const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
    if (what == u'D' || what == u'U')
        QTest::keyClick(grid, what == u'D' ? Qt::Key_Down : Qt::Key_Up, mods);
    else
        Wheel(grid, what == u'W', mods);
}

// Asks each row for its highlight instead of using PickedRows, because the two can differ: after
// "c2 s4 D" only row 5 is picked, while rows 2, 3 and 5 are highlighted.
QList<int> HighlightedRows(const TfrmRecList &list)
{
    QList<int> rows;
    for (int r = 0; r < list.grdRecList->RowCount(); ++r)
        if (list.RowHighlighted(r))
            rows << r;
    return rows;
}

} // namespace

class TestRecList : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SettingsSandbox> m_settings;

private slots:
    void init()
    {
        // Runs before every test and every data row, so a sort or width stored by one list is not
        // found by the next test. NoPrinter is reset here because noPrinter() sets it and leaves
        // it set.
        m_settings = std::make_unique<SettingsSandbox>();
        NoPrinter = false;
    }
    void cleanup()
    {
        m_settings.reset();
        // Takes off one override cursor that a test may have left behind; with none set the call
        // does nothing.
        QGuiApplication::restoreOverrideCursor();
    }

    void picking_data()
    {
        // Each script runs on a new list of 12 rows, numbered 0 to 11. The multi column is the
        // block-picking mode and not the number of picks: a block can shrink to one row and still
        // be a block.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QList<int>>("picked");      // what counts as picked
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("multi");

        using L = QList<int>;
        QTest::newRow("opened: row 0") << "" << L{0} << L{0} << 0 << false;
        QTest::newRow("plain click") << "c3" << L{3} << L{3} << 3 << false;
        QTest::newRow("shift range") << "c2 s7" << L{2, 3, 4, 5, 6, 7} << L{2, 3, 4, 5, 6, 7} << 7 << true;
        // The anchor moves with every click, Shift-clicks included. "c2 s7" picks 2 to 7 and
        // leaves the anchor on 7, so "s4" picks 4 to 7 and not 2 to 4.
        QTest::newRow("shift again ranges from the last click") << "c2 s7 s4" << L{4, 5, 6, 7} << L{4, 5, 6, 7} << 4 << true;
        QTest::newRow("shift upwards") << "c6 s3" << L{3, 4, 5, 6} << L{3, 4, 5, 6} << 3 << true;
        QTest::newRow("ctrl adds rows") << "c1 t4 t6" << L{1, 4, 6} << L{1, 4, 6} << 6 << true;
        // The second Ctrl-click takes row 4 out of the picks, yet row 4 stays current and
        // MultiPick stays on with only row 1 left.
        QTest::newRow("ctrl toggles a row off") << "c1 t4 t4" << L{1} << L{1} << 4 << true;
        QTest::newRow("plain click ends the block") << "c1 s5 c8" << L{8} << L{8} << 8 << false;
        QTest::newRow("shift-down picks the next row and moves") << "c3 SD" << L{3, 4} << L{3, 4} << 4 << true;
        QTest::newRow("shift-up twice") << "c5 SU SU" << L{3, 4, 5} << L{3, 4, 5} << 3 << true;
        // Unlike Shift with the down key, the wheel extends the picks without moving the current
        // row: 4 is added while 3 stays current.
        QTest::newRow("shift-wheel picks the next row and stays") << "c3 SW" << L{3, 4} << L{3, 4} << 3 << true;
        QTest::newRow("down arrow moves the pick") << "c3 D" << L{4} << L{4} << 4 << false;
        QTest::newRow("up arrow at the top stays") << "c0 U" << L{0} << L{0} << 0 << false;
        QTest::newRow("down arrow at the bottom stays") << "c11 D" << L{11} << L{11} << 11 << false;
        // The two turns down go from 3 to 4 to 5 and the turn up goes back to 4, leaving just that
        // row picked.
        QTest::newRow("wheel moves the pick") << "c3 W W w" << L{4} << L{4} << 4 << false;
        // after a block a plain key leaves block picking and unpicks the row it leaves, but the rows
        // picked before stay highlighted
        QTest::newRow("plain key after a block") << "c2 s4 D" << L{5} << L{2, 3, 5} << 5 << false;
        QTest::newRow("plain click after key clears") << "c2 s4 D c9" << L{9} << L{9} << 9 << false;
        // Plain arrow keys move the anchor too: 1 goes to 2, then to 3, and the Shift-click on 6
        // picks 3 to 6.
        QTest::newRow("shift-click after keys ranges from there") << "c1 D D s6" << L{3, 4, 5, 6} << L{3, 4, 5, 6} << 6 << true;
    }
    void picking()
    {
        QFETCH(QString, script);
        QFETCH(QList<int>, picked);
        QFETCH(QList<int>, highlighted);
        QFETCH(int, current);
        QFETCH(bool, multi);

        TTestList list(12);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // SkipEmptyParts turns the empty script into no steps at all; Step reads the first
        // character of its argument and needs at least one.
        for (const QString &step : script.split(u' ', Qt::SkipEmptyParts))
            Step(list.grdRecList, step);
        QCOMPARE(list.PickedRows(), picked);
        QCOMPARE(HighlightedRows(list), highlighted);
        QCOMPARE(list.CurrentRow(), current);
        QCOMPARE(list.MultiPick, multi);
    }

    void otherKeysAreIgnored()
    {
        TTestList list(12);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Row 4 lies between the first and the last row, so a reaction to Home, End or Page Down
        // would show as a changed current row.
        Step(list.grdRecList, QStringLiteral("c4"));
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Return, Qt::Key_R})
            QTest::keyClick(list.grdRecList, key);
        QCOMPARE(list.CurrentRow(), 4);
        QCOMPARE(list.PickedRows(), QList<int>{4});
    }

    void doubleClick()
    {
        TTestList list(12);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QTest::mouseDClick(list.grdRecList->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list.grdRecList, 2));
        QCOMPARE(list.Opened, 1);
        QVERIFY(!list.LastCancel);
        // during block picking a double-click would open one of several picked records: it opens nothing
        QTest::mouseDClick(list.grdRecList->viewport(), Qt::LeftButton, Qt::ShiftModifier, RowPoint(list.grdRecList, 5));
        QVERIFY(list.MultiPick);
        // LastCancel was false after the first double-click, so true here also proves that the
        // handler ran a second time and was cancelled. Opened would not tell, as it counts
        // cancelled calls too.
        QVERIFY(list.LastCancel);
    }

    void emptyList()
    {
        TTestList list(0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The grid has one blank row at this point, so emptiness cannot be read from RowCount.
        QVERIFY(list.ListEmpty());
        QVERIFY(!list.spdEdit->isEnabled());
        QVERIFY(!list.spdDelete->isEnabled());
        QVERIFY(!list.spdPrint->isEnabled());
        QVERIFY(list.spdNewRec->isEnabled());
        // Row 0 exists and can be hit, but it has no record. Clicks, keys and wheel must neither
        // start a block nor pick or highlight it.
        for (const char *step : {"s0", "t0", "SD", "D", "W", "SW"})
            Step(list.grdRecList, QLatin1String(step));
        QVERIFY(!list.MultiPick);
        QVERIFY(list.PickedRows().isEmpty());
        QVERIFY(HighlightedRows(list).isEmpty());
        // a double-click still reaches the window (it opens a new record there)
        QTest::mouseDClick(list.grdRecList->viewport(), Qt::LeftButton, Qt::NoModifier, RowPoint(list.grdRecList, 0));
        QCOMPARE(list.Opened, 1);
        QVERIFY(!list.LastCancel);
        // The direct call goes past the disabled button, so the handler itself has to refuse when
        // there is nothing to delete.
        list.spdDeleteClick();
        QVERIFY(list.CancelAction);
    }

    void noPrinter()
    {
        // Set before the list is built, so the whole creation and first fill happen without a
        // printer.
        NoPrinter = true;
        TTestList list(3);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QVERIFY(list.spdEdit->isEnabled());
        QVERIFY(!list.spdPrint->isEnabled());
        // A second fill must not switch the print button back on just because there are rows.
        list.RefreshList();
        QVERIFY(!list.spdPrint->isEnabled());
    }

    void laterActivationsKeepThePicks()
    {
        // A message box or dialog of the list closing activates it again; the code that opened it
        // decides what becomes current, and a stopped block delete leaves its picks in place.
        TTestList list(12);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        Step(list.grdRecList, QStringLiteral("c2"));
        Step(list.grdRecList, QStringLiteral("s5"));
        list.Activate();
        // Refills still at 1 shows that the picks checked below sit on the pick objects of the
        // first fill and were not rebuilt.
        QCOMPARE(list.Refills, 1);
        QVERIFY(list.MultiPick);
        QCOMPARE(list.PickedRows(), (QList<int>{2, 3, 4, 5}));
        QCOMPARE(list.CurrentRow(), 5);
    }

    void storedSort_data()
    {
        QTest::addColumn<QString>("stored");   // "<none>" for no value
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QString>("firstRow"); // column 0 of row 0 after the sort

        // The stored text is column, comma, direction, where 0 means ascending. If the column is
        // unusable the whole value is dropped, direction included: "a,1" gives column 0 ascending,
        // not descending. Only columns 0 and 1 can be sorted, as 2 is hidden.
        QTest::newRow("none") << "<none>" << 0 << true << "Row 00";
        QTest::newRow("column 0 descending") << "0,1" << 0 << false << "Row 11";
        QTest::newRow("second column ascending") << "1,0" << 1 << true << "Row 11";
        QTest::newRow("second column descending") << "1,1" << 1 << false << "Row 00";
        QTest::newRow("any other direction is descending") << "0,x" << 0 << false << "Row 11";
        QTest::newRow("not a number") << "a,1" << 0 << true << "Row 00";
        QTest::newRow("empty column") << ",1" << 0 << true << "Row 00";
        QTest::newRow("hidden column") << "2,1" << 0 << true << "Row 00";
        QTest::newRow("past the header") << "7,1" << 0 << true << "Row 00";
        QTest::newRow("negative") << "-1,1" << 0 << true << "Row 00";
        QTest::newRow("no comma") << "1" << 0 << true << "Row 00";
        QTest::newRow("empty") << "" << 0 << true << "Row 00";
    }
    void storedSort()
    {
        QFETCH(QString, stored);
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(QString, firstRow);

        if (stored != QLatin1String("<none>"))
            m_settings->SetUserValue(StateKey, QStringLiteral("TestListSort"), stored);
        TTestList list(12);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QCOMPARE(list.SortColumn, column);
        QCOMPARE(list.SortAscending, ascending);
        QCOMPARE(list.grdRecList->Cell(0, 0), firstRow);
        // ascending shows the downward arrow (image 1), descending the upward one (image 0)
        QCOMPARE(list.hdrRecList->Sections()[column]->ImageIndex(), ascending ? 1 : 0);
        // With two visible columns, 1 - column is the other one; it must show no arrow.
        QCOMPARE(list.hdrRecList->Sections()[1 - column]->ImageIndex(), -1);
    }

    void sortByHeaderIsKeptAcrossAReopen()
    {
        {
            // The inner scope destroys the first list before the second is built, so the sort
            // order can reach the second one only through the stored settings.
            TTestList list(12);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            TQMHeaderSections &sections = list.hdrRecList->Sections();
            list.hdrRecListSectionClick(sections[0]); // the sorted column: reversed
            QVERIFY(!list.SortAscending);
            QCOMPARE(list.grdRecList->Cell(0, 0), QStringLiteral("Row 11"));
            list.hdrRecListSectionClick(sections[0]); // and back
            QVERIFY(list.SortAscending);
            list.hdrRecListSectionClick(sections[1]);
            list.hdrRecListSectionClick(sections[1]);
            list.hdrRecListSectionClick(sections[0]); // another column always starts ascending
            QCOMPARE(list.SortColumn, 0);
            QVERIFY(list.SortAscending);
            // Column 0 is sorted at this point, so the first click sorts column 1 ascending and
            // the second reverses it. Descending codes start with C12, which belongs to "Row 00"
            // with id 1.
            list.hdrRecListSectionClick(sections[1]);
            list.hdrRecListSectionClick(sections[1]);
            QCOMPARE(sections[0]->ImageIndex(), -1);
            QCOMPARE(sections[1]->ImageIndex(), 0);
            // the id travels with its row
            QCOMPARE(list.grdRecList->Cell(0, 0), QStringLiteral("Row 00"));
            QCOMPARE(list.RowID(0), 1);
            list.close();
        }
        TTestList reopened(12);
        reopened.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reopened));
        QCOMPARE(reopened.SortColumn, 1);
        QVERIFY(!reopened.SortAscending);
        QCOMPARE(reopened.grdRecList->Cell(1, 0), QStringLiteral("C12"));
    }

    void widthsAreKeptAcrossAReopen()
    {
        int lastWidth = 0;
        {
            TTestList list(3);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            TQMHeaderSections &sections = list.hdrRecList->Sections();
            list.hdrRecListSectionTrack(sections[0], 150, tsTrackMove);
            QCOMPARE(sections[0]->Width(), 150);
            // The grid column is one pixel narrower than its header section: 150 gives 149.
            QCOMPARE(list.grdRecList->ColWidths(0), 149);
            // the last section fills the header
            QCOMPARE(sections[1]->Width(), list.hdrRecList->width() - 150);
            // Kept outside the scope because this width follows from the header's real width and
            // cannot be written down as a fixed number.
            lastWidth = sections[1]->Width();
            list.close();
        }
        TTestList reopened(3);
        reopened.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reopened));
        QCOMPARE(reopened.hdrRecList->Sections()[0]->Width(), 150);
        QCOMPARE(reopened.hdrRecList->Sections()[1]->Width(), lastWidth);
        QCOMPARE(reopened.grdRecList->ColWidths(0), 149);
        QVERIFY(reopened.grdRecList->isColumnHidden(2));
    }

    void lastColumnLeavesRoomForTheScrollBar()
    {
        int widths[2] = {0, 0};
        // Nine and ten rows lie on either side of the point where room for the scroll bar is kept;
        // rows - 9 turns them into the indexes 0 and 1.
        for (int rows : {9, 10}) {
            TTestList list(rows);
            list.show();
            QVERIFY(QTest::qWaitForWindowExposed(&list));
            // Filled again after showing, so that the widths are measured on a grid that is
            // already laid out.
            list.RefreshList();
            widths[rows - 9] = list.grdRecList->ColWidths(1);
            // Together the two visible columns leave 2 pixels free with nine rows, and 3 plus the
            // scroll bar's width with ten. If that width were 16, ten rows would leave 19 pixels.
            QCOMPARE(widths[rows - 9] + list.grdRecList->ColWidths(0),
                     list.grdRecList->width() - (rows < 10 ? 2 : 3 + ScrollWidth()));
        }
        QVERIFY(widths[1] < widths[0]);
    }
};

QTEST_MAIN(TestRecList)
#include "tst_RecList.moc"
