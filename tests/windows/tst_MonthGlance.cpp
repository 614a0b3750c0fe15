// The month at a glance: the month grid's layout, its entries under each rights word, the column widths,
// and the window offscreen (stepping, column modes, row heights, preferences surviving a reopen, print
// and preview through the report host, the first size).
#include <QtTest>
#include <QScreen>

#include <QComboBox>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/records/MonthGrid.h"
#include "reports/WeekPage.h"
#include "core/records/UserRights.h"
#include "reports/PrinterRender.h"
#include "reports/Preview.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "widgets/controls/StringAlignGrid.h"
#include "windows/glance/MonthGlance.h"
#include "reports/TakenFixture.h"

using namespace taken;

namespace {

// A busy first of May 2024 (a Wednesday): Ann and Bob of Sales, Cid of Support and a company day.
void AddMay(RecordTestDatabase &db)
{
    // Employee 0 stands for the whole company and gets RecType "G"; an employee's entry gets "E".
    // Every entry is for 8 hours.
    const auto entry = [&](int emp, TDate date, int reasonID) {
        db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :W, :R, 8, :T)"),
                {{"E", emp}, {"W", ToQDate(date)}, {"R", reasonID}, {"T", emp ? QStringLiteral("E") : QStringLiteral("G")}});
    };
    // No entry is added for Cid, though the tests expect his Sick on 1 May, so that one must
    // already be in the database.
    entry(Ann, D(2024, 5, 1), Vacation);
    entry(Bob, D(2024, 5, 1), Personal);
    entry(0, D(2024, 5, 1), Vacation);
    entry(Ann, D(2024, 5, 31), Sick);
}

// The cells' texts of the grid, row by row, skipping empty ones.
QStringList NonEmptyCells(const TMonthGrid &grid, int row)
{
    // The list has seven strings, Sunday first, with an empty string for a cell that holds no day.
    // Weeks start at row 1 in TMonthGrid, but at row 0 in the window's grdCalendar.
    QStringList cells;
    for (int c = 0; c < 7; ++c)
        cells << grid.CellText(c, row);
    return cells;
}

// Sets the two global rights values for one scope. The destructor puts the old ones back, also
// when a failed check returns early.
struct Rights {
    Rights(int rights, int dept)
    {
        // The old values must be saved before the globals are overwritten below.
        m_rights = UserRights;
        m_dept = CurrentDeptID;
        UserRights = rights;
        CurrentDeptID = dept;
    }
    ~Rights()
    {
        UserRights = m_rights;
        CurrentDeptID = m_dept;
    }
    int m_rights, m_dept;
};

} // namespace

// One database, filled once, serves all the tests, which only read its entries. The settings and
// the global values are set up afresh for each test, so a saved window placement or a changed
// right does not reach the next one.
class TestMonthGlance : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;
    // Held by pointer so that each test can have a new sandbox within the life of the one test
    // object.
    std::unique_ptr<SettingsSandbox> m_settings;

private slots:
    void initTestCase()
    {
        // If a check fails here, Qt Test runs none of the test functions, so they can rely on an
        // open and filled database.
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        Fill(m_db);
        AddMay(m_db);
    }
    // Runs before each test function and each data row. It undoes what an earlier test left in the
    // globals, such as the NoPrinter = true at the end of the print test.
    void init()
    {
        EnglishSettings();
        UserRights = urAllEntries;
        CurrentDeptID = 0;
        NoPrinter = false;
        m_settings = std::make_unique<SettingsSandbox>();
    }
    // Dropped here and not left to init(): make_unique would build the new sandbox before the
    // assignment destroyed the old one, so two would exist for a moment.
    void cleanup() { m_settings.reset(); }
    void cleanupTestCase() { m_db.CloseStore(); }

    void gridRows_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<QStringList>("finalRow");
        // February of a common year starting on a Sunday fills exactly four rows.
        QTest::newRow("Feb 2026 from Sunday") << 2026 << 2 << 4 << QStringList{"1", "2", "3", "4", "5", "6", "7"}
                                              << QStringList{"22", "23", "24", "25", "26", "27", "28"};
        // A 31-day month starting on a Saturday reaches row 6.
        QTest::newRow("Aug 2026 from Saturday") << 2026 << 8 << 6 << QStringList{"", "", "", "", "", "", "1"}
                                                << QStringList{"30", "31", "", "", "", "", ""};
        // Day 1 is in column 5, so day 31 falls 30 cells later at index 35: 35 / 7 = 5 full weeks,
        // which puts it alone in column 0 of row 6.
        QTest::newRow("Mar 2024 from Friday") << 2024 << 3 << 6 << QStringList{"", "", "", "", "", "1", "2"}
                                              << QStringList{"31", "", "", "", "", "", ""};
    }
    void gridRows()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, lastRow);
        QFETCH(QStringList, firstRow);
        QFETCH(QStringList, finalRow);
        TMonthGrid grid;
        grid.Build(year, month);
        QCOMPARE(grid.LastRow(), lastRow);
        QCOMPARE(NonEmptyCells(grid, 1), firstRow);
        QCOMPARE(NonEmptyCells(grid, lastRow), finalRow);
        // Rows after the last week must be blank. For February 2026 these are rows 5 and 6; with a
        // last row of 6 the loop does nothing.
        for (int row = lastRow + 1; row <= 6; ++row)
            QCOMPARE(NonEmptyCells(grid, row), QStringList(7, QString()));
    }

    void rightsRule_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<int>("dept");
        QTest::addColumn<QStringList>("lines");
        // Follows the same "last, first - reason" pattern as the people, with an empty first name,
        // hence the two spaces after the comma.
        const QString company = QStringLiteral("*Company*,  - Vacation");
        const QString ann = QStringLiteral("Able, Ann - Vacation");
        const QString bob = QStringLiteral("Baker, Bob - Personal");
        const QString cid = QStringLiteral("Cole, Cid - Sick");
        QTest::newRow("all entries (8)") << int(urAllEntries) << 0 << QStringList{company, ann, bob, cid};
        // The department is Sales, yet Cid of Support is expected too: with this right the
        // department does not narrow the list.
        QTest::newRow("all, view only (4096)") << int(urAllEntriesView) << int(Sales) << QStringList{company, ann, bob, cid};
        QTest::newRow("own department (4)") << int(urDeptEntries) << int(Sales) << QStringList{company, ann, bob};
        QTest::newRow("own department, view only (2048)") << int(urDeptEntriesView) << int(Support) << QStringList{company, cid};
        // With these rights, as with none at all, no employee's entry appears, but the company day
        // still does.
        QTest::newRow("own entries only (1|2)") << int(urViewOwnEntries | urEditEntries) << int(Sales) << QStringList{company};
        QTest::newRow("no rights") << 0 << 0 << QStringList{company};
    }
    void rightsRule()
    {
        QFETCH(int, rights);
        QFETCH(int, dept);
        QFETCH(QStringList, lines);
        // The rights must be in force before LoadEntries(), which picks the entries by them.
        Rights scope(rights, dept);
        TMonthGrid grid;
        grid.Build(2024, 5);
        grid.LoadEntries();
        // 1 May 2024 is a Wednesday in the first week.
        QCOMPARE(GlanceCellLines(grid.CellText(3, 1)), QStringList{"1"} + lines);
        // One more than the entries, because the first line of the cell is the day number.
        QCOMPARE(grid.Lines(3, 1).size(), lines.size() + 1);
        QCOMPARE(grid.Lines(3, 1).first().Color, GlanceTextColor);
        QCOMPARE(grid.Lines(3, 1).at(1).Color, 0x0000FF); // the reason's colour
        // Counts entries only, without the day number. The window needs this number to set the
        // height of the week's row.
        QCOMPARE(grid.EntryLines(1), int(lines.size()));
        // The stored line and the line shown to the user differ: the stars, the comma and the dash
        // of the company entry are gone.
        QCOMPARE(GlanceShownLine(lines.first()), QStringLiteral("Company Vacation"));
    }

    // Whole pixels only, and in each row the seven widths add up to the full width. In weekend
    // mode Saturday and Sunday get the text width plus 6, such as 50 + 6 = 56, and the five
    // weekdays share the rest.
    void columnWidths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("weekendText");
        QTest::addColumn<QList<int>>("even");
        QTest::addColumn<QList<int>>("weekend");
        // 565 = 7 x 80 + 5: the middle five get the remaining pixels.
        QTest::newRow("565") << 565 << 50 << QList<int>{80, 81, 81, 81, 81, 81, 80} << QList<int>{56, 90, 91, 91, 91, 90, 56};
        // Even mode divides exactly. In weekend mode 560 - 2 x 56 = 448, two short of 5 x 90, so
        // Monday and Friday are one pixel narrower.
        QTest::newRow("560") << 560 << 50 << QList<int>{80, 80, 80, 80, 80, 80, 80} << QList<int>{56, 89, 90, 90, 90, 89, 56};
        // The single spare pixel goes to Wednesday. In weekend mode 561 - 112 = 449, one short of
        // 5 x 90, and again Wednesday takes the difference.
        QTest::newRow("561") << 561 << 50 << QList<int>{80, 80, 80, 81, 80, 80, 80} << QList<int>{56, 90, 90, 89, 90, 90, 56};
        // Six spare pixels go to all but Sunday. In weekend mode 566 - 2 x 57 = 452 = 5 x 90 + 2,
        // and the two extra pixels go to Tuesday and Thursday.
        QTest::newRow("566") << 566 << 51 << QList<int>{80, 81, 81, 81, 81, 81, 81} << QList<int>{57, 90, 91, 90, 91, 90, 57};
    }
    void columnWidths()
    {
        QFETCH(int, width);
        QFETCH(int, weekendText);
        QFETCH(QList<int>, even);
        QFETCH(QList<int>, weekend);
        const auto list = [](const std::array<int, 7> &a) { return QList<int>(a.begin(), a.end()); };
        QCOMPARE(list(EvenColumnWidths(width)), even);
        QCOMPARE(list(WeekendColumnWidths(width, weekendText)), weekend);
    }

    void reportWidths()
    {
        // The widths are fractions such as 10 / 7, so they are compared within a small tolerance
        // and not for equality.
        const auto near = [](const std::array<double, 7> &a, QList<double> b) {
            for (int c = 0; c < 7; ++c)
                if (qAbs(a[size_t(c)] - b[c]) > 1e-9)
                    return false;
            return true;
        };
        const double s = 10.0 / 7;
        QVERIFY(near(weekpage::ReportColumnWidths("Even", 10, 1.2), {s, s, s, s, s, s, s}));
        // The two weekend columns take 1.0 each, and the remaining 8 is shared by five days: 1.6
        // each.
        QVERIFY(near(weekpage::ReportColumnWidths("Weekend", 10, 1.0), {1, 1.6, 1.6, 1.6, 1.6, 1.6, 1}));
        // The saved widths are only proportions. They add up to 500 for a report width of 10, so
        // 100 becomes 2, 50 becomes 1 and 150 becomes 3.
        QVERIFY(near(weekpage::ReportColumnWidths("Custom", 10, 1.0, {100, 50, 50, 50, 50, 50, 150}), {2, 1, 1, 1, 1, 1, 3}));
        // Columns that sum to nothing cannot be shared in proportion: even widths.
        QVERIFY(near(weekpage::ReportColumnWidths("Custom", 10, 1.0, {0, 0, 0, 0, 0, 0, 0}), {s, s, s, s, s, s, s}));
        // A negative sum is treated like a sum of zero.
        QVERIFY(near(weekpage::ReportColumnWidths("Custom", 10, 1.0, {-1, 0, 0, 0, 0, 0, 0}), {s, s, s, s, s, s, s}));
    }

    void windowShowsMonthAndRowHeights()
    {
        TfrmMonthGlance glance;
        glance.SetMonth(D(2024, 5, 15));
        glance.show();
        glance.RunActivate();
        QCOMPARE(glance.windowTitle(), QStringLiteral("Month At A Glance"));
        QCOMPARE(glance.grdCalendar->ColumnHeaders().first(), QStringLiteral("Sunday"));
        // The window joins the lines of a cell with '|', the day number first. This is row 0 here
        // but row 1 in TMonthGrid.
        QCOMPARE(glance.grdCalendar->Cell(3, 0), QStringLiteral("1|*Company*,  - Vacation|Able, Ann - Vacation|Baker, Bob - Personal|Cole, Cid - Sick"));
        QCOMPARE(glance.grdCalendar->Cell(5, 4), QStringLiteral("31|Able, Ann - Sick"));
        // four entry lines: five lines of 15 pixels and 2 more; an ordinary week keeps the 39 of design
        QCOMPARE(glance.grdCalendar->rowHeight(0), ScaleByDPI(15) * 5 + 2);
        QCOMPARE(glance.grdCalendar->rowHeight(1), ScaleByDPI(39));
        // The week of the 31st has one entry: two lines would need only 15 x 2 + 2 = 32, so the
        // row keeps its design height of 39.
        QCOMPARE(glance.grdCalendar->rowHeight(4), ScaleByDPI(39));
        glance.reject();
    }

    // Without a remembered placement the window opens well above its least size, within the screen.
    void firstSizeGivesTheDaysRoom()
    {
        TfrmMonthGlance glance;
        glance.show();
        QVERIFY(QTest::qWaitForWindowExposed(&glance));
        const QRect screen = glance.screen()->availableGeometry();
        // The smaller of the two limits counts, so the check also holds on a small screen: one 800
        // pixels wide asks for at least 780, not 900.
        QVERIFY(glance.width() >= qMin(ScaleByDPI(900), screen.width() - 20));
        QVERIFY(glance.height() >= qMin(ScaleByDPI(560), screen.height() - 45));
        QVERIFY(glance.width() <= qMin(1366, screen.width()));
        QVERIFY(glance.height() <= qMin(768, screen.height()));
        // Nothing saved: even widths, every day's name whole in its heading.
        QCOMPARE(glance.ColumnMode(), TGlanceColumnMode::Even);
        QHeaderView *header = glance.grdCalendar->horizontalHeader();
        for (int c = 0; c < 7; ++c) {
            // Even widths may differ by one pixel when the grid's width is not a multiple of
            // seven.
            QVERIFY(qAbs(glance.grdCalendar->columnWidth(c) - glance.grdCalendar->columnWidth(0)) <= 1);
            // sectionSizeHint() is the width the heading needs for its whole text, so a smaller
            // section would cut off the day's name.
            QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString::number(c)));
        }
        glance.reject();
    }

    void stepping_data()
    {
        QTest::addColumn<TDate>("start");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("back from January 2010") << D(2010, 1, 20) << -1 << 2009 << 12;
        QTest::newRow("next from December 2023") << D(2023, 12, 1) << 1 << 2024 << 1;
        // Starts on the 31st although June has 30 days: the step must land in June and not run
        // over into July.
        QTest::newRow("next from May") << D(2024, 5, 31) << 1 << 2024 << 6;
        // This row and the next start at the ends of the range, where a click must leave the month
        // unchanged.
        QTest::newRow("next stops at December 9999") << D(9999, 12, 31) << 1 << 9999 << 12;
        QTest::newRow("back stops at January 1900") << D(1900, 1, 1) << -1 << 1900 << 1;
    }
    void stepping()
    {
        QFETCH(TDate, start);
        QFETCH(int, delta);
        QFETCH(int, year);
        QFETCH(int, month);
        TfrmMonthGlance glance;
        glance.SetMonth(start);
        glance.show();
        glance.RunActivate();
        (delta < 0 ? glance.spdBack : glance.spdNext)->click();
        QCOMPARE(glance.ShownYear(), year);
        QCOMPARE(glance.ShownMonth(), month);
        QCOMPARE(glance.spnYear->value(), year);
        // The loaded grid must have moved too, not only the month and year shown in the controls.
        QCOMPARE(glance.MonthGrid().Year(), year);
        QCOMPARE(glance.MonthGrid().Month(), month);
        // A step button is disabled only at its own end of the range, so after a step away from an
        // end both are enabled.
        QCOMPARE(glance.spdNext->isEnabled(), !(year == 9999 && month == 12));
        QCOMPARE(glance.spdBack->isEnabled(), !(year == 1900 && month == 1));
        glance.reject();
    }

    void monthBoxAndYearReload()
    {
        TfrmMonthGlance glance;
        glance.SetMonth(D(2024, 4, 1));
        glance.show();
        glance.RunActivate();
        QCOMPARE(glance.grdCalendar->Cell(1, 0), QStringLiteral("1|Baker, Bob - Personal")); // a Monday
        glance.cboMonth->setCurrentIndex(4);
        // Qt emits activated() only when the user picks an item, not from setCurrentIndex(), so
        // the test emits it itself. Index 4 is May, as the list counts from 0.
        emit glance.cboMonth->activated(4);
        QCOMPARE(glance.MonthGrid().Month(), 5);
        QVERIFY(glance.grdCalendar->Cell(3, 0).startsWith(QStringLiteral("1|*Company*")));
        // Unlike the combo box, a spin box signals a changed value by itself when it is stepped,
        // so nothing is emitted by hand here.
        glance.spnYear->stepBy(1);
        QCOMPARE(glance.MonthGrid().Year(), 2025);
        // Only the day number is left, which shows that the entries of May 2024 were cleared when
        // the year changed.
        QCOMPARE(glance.grdCalendar->Cell(4, 0), QStringLiteral("1")); // 1 May 2025, a Thursday
        glance.reject();
    }

    void columnModes()
    {
        TfrmMonthGlance glance;
        glance.resize(800, 500);
        glance.show();
        glance.RunActivate();
        QVERIFY(QTest::qWaitForWindowExposed(&glance));
        const auto widths = [&] {
            QList<int> list;
            for (int c = 0; c < 7; ++c)
                list << glance.grdCalendar->columnWidth(c);
            return list;
        };
        const auto list = [](const std::array<int, 7> &a) { return QList<int>(a.begin(), a.end()); };
        glance.btnEven->click();
        // The columns share the viewport's width, which leaves out the grid's frame and any scroll
        // bar.
        QCOMPARE(widths(), list(EvenColumnWidths(glance.grdCalendar->viewport()->width())));
        glance.btnWeekend->click();
        QVERIFY(widths().first() < widths().at(3));
        QCOMPARE(widths().first(), widths().last());
        // The window grows: the chosen mode follows.
        glance.resize(1000, 500);
        // Lets pending resize events reach the grid before the widths are read.
        QCoreApplication::processEvents();
        QCOMPARE(glance.ColumnMode(), TGlanceColumnMode::Weekend);
        glance.btnEven->click();
        glance.resize(900, 500);
        QCoreApplication::processEvents();
        QCOMPARE(widths(), list(EvenColumnWidths(glance.grdCalendar->viewport()->width())));
        // Dragging a column border switches to custom widths.
        glance.grdCalendar->horizontalHeader()->resizeSection(2, 150);
        QVERIFY(glance.btnCustom->isChecked());
        QCOMPARE(glance.ColumnMode(), TGlanceColumnMode::Custom);
        glance.reject();
    }

    // Opens the window four times in the same settings sandbox. Each one must start as the one
    // before it was left, whether that was closed with its button or with reject().
    void preferencesSurviveReopen()
    {
        QList<int> dragged;
        QRect placed;
        {
            TfrmMonthGlance glance;
            glance.show();
            glance.RunActivate();
            glance.setGeometry(40, 50, 700, 450);
            // Resizing a section also switches to custom mode, which the next window must come
            // back with.
            glance.grdCalendar->horizontalHeader()->resizeSection(0, 44);
            glance.grdCalendar->horizontalHeader()->resizeSection(6, 45);
            for (int c = 0; c < 7; ++c)
                dragged << glance.grdCalendar->columnWidth(c);
            placed = glance.geometry();
            glance.cmdClose->click();
        }
        {
            TfrmMonthGlance glance;
            // Checked without show(), so the constructor alone must have restored the mode, the
            // widths and the placement.
            QVERIFY(glance.btnCustom->isChecked());
            for (int c = 0; c < 6; ++c) // the last column stretches to the grid's edge
                QCOMPARE(glance.grdCalendar->columnWidth(c), dragged.at(c));
            QCOMPARE(glance.geometry(), placed);
            glance.btnWeekend->click();
            glance.showMaximized();
            glance.reject();
        }
        {
            TfrmMonthGlance glance;
            QCOMPARE(glance.ColumnMode(), TGlanceColumnMode::Weekend);
            // The maximized state is remembered along with the mode, and is already set before the
            // window is shown.
            QVERIFY(glance.windowState() & Qt::WindowMaximized);
            glance.btnEven->click();
            glance.reject();
        }
        TfrmMonthGlance glance;
        QCOMPARE(glance.ColumnMode(), TGlanceColumnMode::Even);
    }

    void printShowsSetupFirstPreviewDoesNot()
    {
        QTemporaryDir dir;
        const QString output = dir.filePath(QStringLiteral("printed.pdf"));
        // The made-up printer list and the factory that prints to a PDF file make the test
        // independent of the printers on the machine.
        PrinterListLookup listBefore = SetPrinterListLookup([] { return QStringList{QStringLiteral("Office Laser")}; });
        PrinterFactory factoryBefore = SetPrinterFactory([output](const QString &) {
            auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return printer;
        });
        TfrmMonthGlance glance;
        glance.SetMonth(D(2024, 5, 1));
        glance.show();
        glance.RunActivate();
        // Every modal window of a job is answered here; its class name is kept.
        QStringList shown;
        // The script below captures this by reference, so a new value changes the reply to later
        // dialogs without installing another script.
        int answer = QDialog::Rejected;
        QStringList previewed;
        const ExecModalScript scriptBefore = SetExecModalScript([&](QDialog *dialog) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            // The report host is the dialog's parent. Its first page is copied as text here, while
            // the dialog is being answered.
            if (auto *host = qobject_cast<TfrmDAReport *>(dialog->parent()))
                previewed = host->Snapshot().Pages.first().TextLines();
            return answer;
        });
        // Cancel in the print setup window prints nothing.
        glance.cmdPrint->click();
        QCOMPARE(shown, QStringList{"TQMSetupForm"});
        // The file appears only once something is printed, so its absence proves that Cancel
        // stopped the job.
        QVERIFY(!QFile::exists(output));
        shown.clear();
        answer = QDialog::Accepted;
        glance.cmdPrint->click();
        QCOMPARE(shown, QStringList{"TQMSetupForm"});
        QVERIFY(QFile::exists(output));
        shown.clear();
        // The list was cleared, so the exact match below also proves that no setup window came
        // before the preview.
        glance.cmdPreview->click();
        QCOMPARE(shown, QStringList{"TQMPreviewForm"});
        QVERIFY(previewed.contains(QStringLiteral("May 2024")));
        // The script refers to local variables, so it is replaced before they go out of scope.
        SetExecModalScript(scriptBefore);
        SetPrinterListLookup(listBefore);
        SetPrinterFactory(factoryBefore);
        glance.reject();

        // Without a printer Print is off and Preview stays.
        NoPrinter = true;
        TfrmMonthGlance none;
        QVERIFY(!none.cmdPrint->isEnabled());
        QVERIFY(none.cmdPreview->isEnabled());
    }
};

QTEST_MAIN(TestMonthGlance)
#include "tst_MonthGlance.moc"
