// Every view the user works in by keyboard shows where its focus stands: the main window's calendar,
// balances grid and day list, and the string grids the record lists paint themselves. A view looks
// different with the focus than without it, at its current cell and nowhere else.
#include <QtTest>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "support/TestDates.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/main/CalendarGrid.h"
#include "windows/main/Balances.h"
#include "windows/main/CalendarCells.h"

namespace {

// The view's picture with the focus on it, and with the focus on `elsewhere` in the same window.
void WithAndWithoutFocus(QAbstractItemView *view, QWidget *elsewhere, QImage &focused, QImage &unfocused)
{
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), 2000);
    focused = view->viewport()->grab().toImage();
    elsewhere->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(!view->hasFocus(), 2000);
    unfocused = view->viewport()->grab().toImage();
}

// The pixels that differ between two pictures of one size lie inside the rectangle.
bool DiffersOnlyInside(const QImage &one, const QImage &other, const QRect &inside, bool *differs)
{
    *differs = false;
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < one.width(); ++x)
            if (one.pixel(x, y) != other.pixel(x, y)) {
                *differs = true;
                if (!inside.contains(x, y))
                    return false;
            }
    return true;
}

} // namespace

class TestFocusMarks : public QObject {
    Q_OBJECT

private:
    void VerifyMark(QAbstractItemView *view, QWidget *elsewhere)
    {
        const QModelIndex current = view->currentIndex();
        QVERIFY(current.isValid());
        QImage focused;
        QImage unfocused;
        WithAndWithoutFocus(view, elsewhere, focused, unfocused);
        QCOMPARE(focused.size(), unfocused.size());
        bool differs = false;
        const QRect cell = view->visualRect(current);
        QVERIFY2(DiffersOnlyInside(focused, unfocused, cell, &differs), "the focus changes more than the current cell");
        QVERIFY2(differs, "the focus shows nowhere");
    }

private slots:
    void mainWindowViews_data()
    {
        QTest::addColumn<QString>("view");
        QTest::newRow("calendar") << "calendar";
        QTest::newRow("balances") << "balances";
        QTest::newRow("day list") << "day list";
    }
    // The main window's views, each in a window of its own beside a box that takes the focus away.
    void mainWindowViews()
    {
        QFETCH(QString, view);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QAbstractItemView *shown = nullptr;
        if (view == u"calendar") {
            auto *calendar = new TCalendarGrid(&window);
            for (int c = 0; c < TCalendarCells::Columns; ++c)
                for (int r = 0; r < TCalendarCells::Rows; ++r) {
                    calendar->Cells().At(c, r).Date = D("2024-09-01") + c + 7 * r;
                    calendar->Cells().At(c, r).Text = QString::number(1 + c + 7 * r);
                }
            calendar->setCurrentCell(1, 2);
            shown = calendar;
        } else if (view == u"balances") {
            auto *balances = new QTableWidget(2, 5, &window);
            balances->setItemDelegate(new TBalancesDelegate(balances));
            balances->setSelectionBehavior(QAbstractItemView::SelectRows);
            balances->setItem(0, 0, new QTableWidgetItem(QStringLiteral("Vacation")));
            balances->setItem(1, 0, new QTableWidgetItem(QStringLiteral("Sick")));
            balances->setCurrentCell(0, 0);
            shown = balances;
        } else {
            auto *dayList = new QListWidget(&window);
            dayList->setItemDelegate(new TDayViewDelegate(dayList));
            dayList->addItems({QStringLiteral("TVacation 8.00"), QStringLiteral("GHoliday 8.00")});
            dayList->setCurrentRow(0);
            shown = dayList;
        }
        auto *elsewhere = new QLineEdit(&window);
        layout->addWidget(shown);
        layout->addWidget(elsewhere);
        window.resize(600, 400);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        VerifyMark(shown, elsewhere);
    }

    // A list draws its cells itself; the grid adds the mark over them.
    void selfDrawnGrid()
    {
        QWidget window;
        auto *grid = new TStringAlignGrid(&window);
        auto *elsewhere = new QLineEdit(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(elsewhere);
        grid->SetColCount(2);
        grid->SetRowCount(3);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid->SetCell(c, r, QStringLiteral("cell %1 %2").arg(c).arg(r));
        grid->OnDrawCell = [grid](TStringAlignGrid *, int col, int row, QPainter *painter, const QRect &rect,
                                  TGridDrawState state) {
            painter->fillRect(rect, (state & gdSelected) ? grid->palette().highlight() : grid->palette().base());
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, grid->Cell(col, row));
        };
        grid->setCurrentCell(1, 0);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        VerifyMark(grid, elsewhere);
    }
};

QTEST_MAIN(TestFocusMarks)
#include "tst_FocusMarks.moc"
