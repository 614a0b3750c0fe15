/*
 * Drives the calendar, the combo box, the list boxes and the flat image through their public
 * calls, simulated mouse events and recorded painting, and checks what they then report. A slot
 * ending in _data fills a table, and the slot it is named after runs once for each row, reading
 * the columns by name. Widgets are built inside each test, so no state passes from one test or row
 * to the next. The calendar tests share one rule: the day number in a cell follows from the
 * month's offset, its column and its row, and numbers outside the month become grey days of its
 * neighbours.
 */
#include <QtTest>

#include "core/DateLib.h"
#include "widgets/controls/FlatImage.h"
#include "widgets/controls/QMCal.h"
#include "widgets/controls/QMCombo.h"
#include "support/TextRecorder.h"

class TestControls : public QObject {
    Q_OBJECT
private slots:
    // A box narrower than its chosen line (the longest reason, 30 characters, or department name, 50)
    // shows the line's start and an ellipsis inside its field, and its open list shows every line whole.
    void narrowBoxCutsWithEllipsis_data()
    {
        QTest::addColumn<QString>("longest");
        // W is among the widest letters of common fonts, so thirty of them cannot fit into the 120
        // pixels set below.
        QTest::newRow("reason") << QString(30, QLatin1Char('W'));
        QTest::newRow("department") << QStringLiteral("Weiterbildung und Qualifizierung Nord-West Bereich");
    }
    void narrowBoxCutsWithEllipsis()
    {
        QFETCH(QString, longest);
        TQMComboBox box;
        box.AddItem(QStringLiteral("Short"), 1);
        box.AddItem(longest, 2);
        box.setFixedWidth(120);
        box.setCurrentIndex(1);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));

        // The recorder serves as the paint device, so the test can read the strings the box draws
        // instead of comparing pixels, which vary with font and style.
        TextRecorder recorder(box.size());
        QPainter painter(&recorder);
        box.render(&painter);
        painter.end();
        QCOMPARE(recorder.Texts().size(), 1);
        const QString shown = recorder.Texts().first();
        // At least two characters must stand before the ellipsis; a lone ellipsis would tell the
        // user nothing.
        QVERIFY2(shown.endsWith(QChar(0x2026)) && shown.size() > 2, qPrintable(shown));
        // With the ellipsis taken off, the rest must be the true beginning of the line, so a cut
        // in the middle or at the front fails here.
        QVERIFY(longest.startsWith(shown.chopped(1)));
        QVERIFY(box.fontMetrics().horizontalAdvance(shown) < box.width());

        box.setCurrentIndex(0); // a line that fits stays whole
        TextRecorder whole(box.size());
        QPainter wholePainter(&whole);
        box.render(&wholePainter);
        wholePainter.end();
        QCOMPARE(whole.Texts(), QStringList{QStringLiteral("Short")});

        box.showPopup();
        QAbstractItemView *list = box.view();
        // The popup may appear with a delay, so its visibility is polled; the widths below mean
        // nothing before it is laid out.
        QTRY_VERIFY(list->isVisible());
        QVERIFY(list->width() > box.width());
        // The viewport is what remains of the list after frame and scroll bar, so it, not the
        // list's outer width, has to hold the width the lines ask for.
        QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
                 qPrintable(QStringLiteral("%1 < %2").arg(list->viewport()->width()).arg(list->sizeHintForColumn(0))));
        box.hidePopup();
    }

    // The February rows cover the Gregorian leap rule: 2004 divides by 4, 1900 divides by 100 but
    // not by 400 and stays common, 2000 divides by 400 and is a leap year.
    void daysPerMonth_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::newRow("Feb 2000") << 2000 << 2 << 29;
        QTest::newRow("Feb 1900") << 1900 << 2 << 28;
        QTest::newRow("Feb 2004") << 2004 << 2 << 29;
        QTest::newRow("Feb 2005") << 2005 << 2 << 28;
        QTest::newRow("Apr") << 2005 << 4 << 30;
        QTest::newRow("Dec") << 2005 << 12 << 31;
    }
    void daysPerMonth()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        TQMCalendar cal;
        QTEST(cal.DaysPerMonth(year, month), "days");
    }

    // The offset is the day number of the first cell below the header, and each cell adds its
    // column and seven for each further row. For 1 May 2004 the offset -5 plus column 6 gives 1;
    // the first cell, -5, counts back from 30 April to the 25th.
    void offsets_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("startOfWeek");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("col");     // where the shown day stands
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("firstCell");
        // May 2004 begins on a Saturday
        QTest::newRow("1st on Saturday") << QDate(2004, 5, 1) << 0 << -5 << 6 << 1 << "25";
        QTest::newRow("1st on Sunday") << QDate(2004, 8, 1) << 0 << 1 << 0 << 1 << "1";
        // The same month as the row above, but Sunday is now the last column: the offset falls
        // from 1 to -5 and the first cell shows 26 July.
        QTest::newRow("week from Monday") << QDate(2004, 8, 1) << 1 << -5 << 6 << 1 << "26";
        // Column 2 in row 3 holds 1 + 2 + 2 * 7 = 17.
        QTest::newRow("later day") << QDate(2004, 8, 17) << 0 << 1 << 2 << 3 << "1";
    }
    void offsets()
    {
        QFETCH(QDate, date);
        QFETCH(int, startOfWeek);
        TQMCalendar cal;
        cal.SetStartOfWeek(startOfWeek);
        cal.SetCalendarDate(FromQDate(date));
        QTEST(cal.MonthOffset(), "offset");
        QTEST(cal.Col(), "col");
        QTEST(cal.Row(), "row");
        QTEST(cal.CellText(0, 1), "firstCell");
        // An offset of 1 puts the 1st into the first cell; anything lower means that the cell
        // belongs to the previous month.
        QCOMPARE(cal.IsGreyCell(0, 1), cal.MonthOffset() < 1);
    }

    void greyDaysOfSaturdayMonth()
    {
        TQMCalendar cal;
        cal.SetCalendarDate(EncodeDate(2004, 5, 1));
        const QStringList expected = {"25", "26", "27", "28", "29", "30"};
        for (int c = 0; c < 6; ++c) {
            QCOMPARE(cal.CellText(c, 1), expected[c]);
            QVERIFY(cal.IsGreyCell(c, 1));
        }
        QCOMPARE(cal.CellText(6, 1), QString("1"));
        QVERIFY(!cal.IsGreyCell(6, 1));
        // Row 0 carries the day names. QLocale counts days from Monday as 1 to Sunday as 7, so 7
        // is the heading of the first column when the week begins on Sunday.
        QCOMPARE(cal.CellText(0, 0), QLocale().dayName(7, QLocale::ShortFormat));
    }

    // April 2004 has the offset -3. Cell (0, 6) is therefore -3 + 35 = 32, two days past the 30th,
    // and cell (0, 1) is -3, which counts back from 31 March to the 28th.
    void clickingGreyDaysSteps_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("row");
        QTest::addColumn<QDate>("result");
        // April 2004: 1st on Thursday, last row holds 2 to 8 May
        QTest::newRow("grey 2 of next month") << QDate(2004, 4, 10) << 0 << 6 << QDate(2004, 5, 2);
        QTest::newRow("grey day of previous month") << QDate(2004, 4, 10) << 0 << 1 << QDate(2004, 3, 28);
        QTest::newRow("into previous year") << QDate(2004, 1, 15) << 0 << 1 << QDate(2003, 12, 28);
        QTest::newRow("own day") << QDate(2004, 4, 10) << 3 << 3 << QDate(2004, 4, 14);
    }
    void clickingGreyDaysSteps()
    {
        QFETCH(QDate, shown);
        QFETCH(int, col);
        QFETCH(int, row);
        QFETCH(QDate, result);
        TQMCalendar cal;
        cal.resize(7 * 30 + 6, 17 + 6 * 20 + 6);
        cal.SetCalendarDate(FromQDate(shown));
        int changes = 0;
        // Hooked up after the date is set, so only changes caused by the click are counted.
        cal.OnChange = [&](TQMCalendar *) { ++changes; };
        QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(col, row).center());
        QCOMPARE(ToQDate(cal.CalendarDate()), result);
        // The number of notifications is left open, as a grey day changes the month as well as the
        // day; one is the least a listener needs.
        QVERIFY(changes >= 1);
    }

    // The day is kept where the new month has it and otherwise drops to that month's last day, so
    // 31 January plus one month gives 29 February 2004 and not a date in March.
    void monthStepping_data()
    {
        QTest::addColumn<QDate>("shown");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QDate>("result");
        QTest::newRow("31st into short month") << QDate(2004, 1, 31) << 1 << QDate(2004, 2, 29);
        QTest::newRow("back across the year") << QDate(2004, 1, 15) << -1 << QDate(2003, 12, 15);
        QTest::newRow("forward across the year") << QDate(2003, 12, 31) << 1 << QDate(2004, 1, 31);
        QTest::newRow("back from 31st") << QDate(2004, 3, 31) << -1 << QDate(2004, 2, 29);
    }
    void monthStepping()
    {
        QFETCH(QDate, shown);
        QFETCH(int, delta);
        QFETCH(QDate, result);
        TQMCalendar cal;
        cal.SetCalendarDate(FromQDate(shown));
        cal.ChangeMonth(delta);
        QCOMPARE(ToQDate(cal.CalendarDate()), result);
    }

    // Values that no month or year can have leave the date alone, while a valid month that is too
    // short for the day pulls the day back: 30 April set to month 2 becomes 29 February.
    void writingParts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("value");
        QTest::addColumn<QDate>("result");
        // The date must stay inside April and not run over into 1 May.
        QTest::newRow("day 31 in 30-day month") << "day" << 31 << QDate(2004, 4, 30);
        QTest::newRow("day 0 ignored") << "day" << 0 << QDate(2004, 4, 30);
        QTest::newRow("month 13 ignored") << "month" << 13 << QDate(2004, 4, 30);
        QTest::newRow("month 0 ignored") << "month" << 0 << QDate(2004, 4, 30);
        QTest::newRow("month 2 from the 30th") << "month" << 2 << QDate(2004, 2, 29);
        QTest::newRow("year to common year") << "year" << 2005 << QDate(2005, 4, 30);
    }
    void writingParts()
    {
        QFETCH(QString, part);
        QFETCH(int, value);
        QFETCH(QDate, result);
        TQMCalendar cal;
        cal.SetCalendarDate(EncodeDate(2004, 4, 30));
        if (part == "day")
            cal.SetDay(value);
        else if (part == "month")
            cal.SetMonth(value);
        else
            cal.SetYear(value);
        QCOMPARE(ToQDate(cal.CalendarDate()), result);
    }

    // Read-only blocks the mouse but not the setters, so a program can go on moving the date of a
    // calendar its user may not change.
    void readOnlyIgnoresClicksButNotCode()
    {
        TQMCalendar cal;
        cal.resize(216, 149);
        cal.SetCalendarDate(EncodeDate(2004, 4, 10));
        cal.SetReadOnly(true);
        // This cell is 2 May when April 2004 is shown, so a click that got through would change
        // both month and day.
        QTest::mouseClick(&cal, Qt::LeftButton, {}, cal.CellRect(0, 6).center());
        QCOMPARE(cal.CalendarDate(), EncodeDate(2004, 4, 10));
        cal.SetDay(20);
        QCOMPARE(cal.CalendarDate(), EncodeDate(2004, 4, 20));
        // Setting the day must move the selected cell along with the date, or the grid would mark
        // a different day from the one it reports.
        QCOMPARE(cal.CellText(cal.Col(), cal.Row()), QString("20"));
        cal.SetMonth(6);
        QCOMPARE(cal.CalendarDate(), EncodeDate(2004, 6, 20));
    }

    // Three pixels are left over, too few to give each of the six day rows one more, so rows stay
    // at 20 and the header does not grow beyond 17.
    void sizeSharesRows()
    {
        TQMCalendar cal;
        cal.resize(7 * 30 + 6, 17 + 6 * 20 + 6 + 3);
        cal.show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the sizes are
        // read only after that.
        QVERIFY(QTest::qWaitForWindowExposed(&cal));
        QCOMPARE(cal.DefaultColWidth(), 30);
        QCOMPARE(cal.DefaultRowHeight(), 20);
        QCOMPARE(cal.HeaderRowHeight(), 17);
    }

    // One set of steps runs against all three controls, since each must keep a 32-bit number with
    // its line in the same way.
    void itemData_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("combo") << "combo";
        QTest::newRow("list") << "list";
        QTest::newRow("checklist") << "checklist";
    }
    void itemData()
    {
        QFETCH(QString, box);
        // The numbers include zero, the largest signed 32-bit value and a negative one, so a store
        // that narrows them or treats them as unsigned fails.
        const QList<QPair<QString, qint32>> lines = {{"<No Department>", 0}, {"Sales", 17}, {"Big", 2147483647},
                                                     {"Odd", -5}};
        std::function<int(const QString &, qint32)> add;
        std::function<qint32(int)> get;
        std::function<void(int, qint32)> set;
        std::function<int(qint32)> find;
        TQMComboBox combo;
        TQMListBox list;
        TQMCheckListBox check;
        if (box == "combo") {
            add = [&](const QString &t, qint32 d) { return combo.AddItem(t, d); };
            get = [&](int i) { return combo.GetItemData(i); };
            set = [&](int i, qint32 d) { combo.SetItemData(i, d); };
            find = [&](qint32 d) { return combo.IndexOfData(d); };
        } else {
            // The pointer is local to this block, so the lambdas below copy it; captured by
            // reference it would dangle when they are called after the block. The boxes themselves
            // live until the test ends.
            TQMListBox *l = box == "list" ? &list : &check;
            add = [=](const QString &t, qint32 d) { return l->AddItem(t, d); };
            get = [=](int i) { return l->GetItemData(i); };
            set = [=](int i, qint32 d) { l->SetItemData(i, d); };
            find = [=](qint32 d) { return l->IndexOfData(d); };
        }
        for (const auto &line : lines)
            add(line.first, line.second);
        for (int i = 0; i < lines.size(); ++i)
            QCOMPARE(get(i), lines[i].second);
        set(1, 23);
        QCOMPARE(get(1), 23);
        QCOMPARE(find(23), 1);
        // The value 17 was overwritten by 23, so a search must go by the present data and report
        // -1 for no match.
        QCOMPARE(find(17), -1);
        // no line chosen reads as "no record"
        QCOMPARE(get(-1), 0);
        QCOMPARE(get(lines.size()), 0);
    }

    void checkListChecks()
    {
        TQMCheckListBox box;
        box.AddItem("Vacation", 4, true);
        box.AddItem("Sick", 5);
        QVERIFY(box.Checked(0));
        QVERIFY(!box.Checked(1));
        box.SetChecked(1, true);
        QVERIFY(box.Checked(1));
        // An index past the last line reads as unchecked instead of failing.
        QVERIFY(!box.Checked(7));
    }

    void flatImageEdges()
    {
        TFlatImage image;
        QCOMPARE(image.size(), QSize(105, 105));
        QPixmap picture(20, 10);
        picture.fill(Qt::red);
        image.SetPicture(picture);
        // The picture is centred with halves rounded down: (105 - 20) / 2 gives 42 and (105 - 10)
        // / 2 gives 47.
        QCOMPARE(image.PictureRect(), QRect(42, 47, 20, 10));
        // A top margin takes the place of vertical centring, so the picture moves up from 47 to 5.
        image.SetTopMargin(5);
        QCOMPARE(image.PictureRect().top(), 5);

        image.show();
        QVERIFY(QTest::qWaitForWindowExposed(&image));
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&image, &enter);
        QVERIFY(image.Hovered());
        int clicks = 0;
        image.OnClick = [&](TFlatImage *) { ++clicks; };
        QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(image.Pressed());
        // leaving while the button is still held loses the sunken edge
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&image, &leave);
        QVERIFY(!image.Pressed());
        QVERIFY(!image.Hovered());
        // The release lies outside the 105 pixel square and follows a leave, so the press that
        // began inside must not count as a click.
        QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(200, 200));
        QCOMPARE(clicks, 0);
        // A full click afterwards still counts once, which shows that the abandoned press left no
        // state behind.
        QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(clicks, 1);
    }
};

QTEST_MAIN(TestControls)
#include "tst_Controls.moc"
