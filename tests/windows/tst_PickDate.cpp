// The date picker: where it opens for the text it is handed, and the date it hands back.
#include <QtTest>
#include <QComboBox>
#include <QSpinBox>

#include "core/AppGlobals.h"
#include "widgets/PickDate.h"
#include "widgets/controls/QMCal.h"

// Each case builds its own picker and never shows it. DateText has to be set before RunActivate,
// which moves the calendar to it, and a chosen date comes back in DateText through OK.
class TestPickDate : public QObject {
    Q_OBJECT

private slots:
    // The format is a global used for reading and writing dates, and the texts below are spelled
    // to match it.
    void initTestCase() { DateDisplayFormat = QStringLiteral("mm/dd/yyyy"); }

    void opensOnHandedDateOrToday_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");   // 0: today
        QTest::newRow("readable date") << "03/15/2021" << EncodeDate(2021, 3, 15);
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks") << "   " << 0;
        QTest::newRow("words") << "next tuesday" << 0;
        QTest::newRow("no such day") << "02/30/2021" << 0;
        QTest::newRow("month 13") << "13/01/2021" << 0;
        QTest::newRow("trailing rubbish") << "03/15/2021x" << 0;
        // A real date, but beyond the picker's years. It opens on today and is not moved to the
        // nearest allowed year, as the year box does in yearLimitedToRange.
        QTest::newRow("year past the picker's range") << "03/15/2150" << 0;
    }
    void opensOnHandedDateOrToday()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        TfrmPickDate picker;
        picker.DateText = text;
        picker.RunActivate();
        const TDate shown = expected ? expected : Today();
        QCOMPARE(picker.Calendar()->CalendarDate(), shown);
        // The month box and the year follow the calendar.
        QCOMPARE(picker.findChild<QComboBox *>("cboMonth")->currentIndex(), Month(shown) - 1);
        QCOMPARE(picker.findChild<QSpinBox *>("UpDown")->value(), Year(shown));
    }

    void chosenDateComesBackInDisplayFormat()
    {
        TfrmPickDate picker;
        picker.DateText = QStringLiteral("01/31/2021");
        picker.RunActivate();
        // The index counts from 0. From here the year changes to 2024 and Next moves on one month,
        // so the date must end in March 2024.
        picker.cboMonthChange(1);   // February: the 31st becomes the month's last day
        picker.findChild<QSpinBox *>("UpDown")->setValue(2024);
        picker.spdNextClick();
        picker.btnOKClick();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.DateText, FormatDate(picker.Calendar()->CalendarDate(), DateDisplayFormat));
        QCOMPARE(Year(picker.Calendar()->CalendarDate()), 2024);
        QCOMPARE(Month(picker.Calendar()->CalendarDate()), 3);
    }

    void cancelLeavesDateText()
    {
        TfrmPickDate picker;
        // Unreadable text makes the picker open on today, but Cancel must hand the text back
        // untouched.
        picker.DateText = QStringLiteral("rubbish");
        picker.RunActivate();
        picker.findChild<QPushButton *>("btnCancel")->click();
        QCOMPARE(picker.result(), int(QDialog::Rejected));
        QCOMPARE(picker.DateText, QStringLiteral("rubbish"));
    }

    void yearLimitedToRange()
    {
        TfrmPickDate picker;
        picker.RunActivate();
        auto *upDown = picker.findChild<QSpinBox *>("UpDown");
        // The box cuts 1800 and 2500 to its limits, and the calendar has to take the limited year,
        // not the one asked for.
        upDown->setValue(1800);
        QCOMPARE(upDown->value(), TfrmPickDate::MinYear);
        upDown->setValue(2500);
        QCOMPARE(upDown->value(), TfrmPickDate::MaxYear);
        QCOMPARE(picker.Calendar()->Year(), TfrmPickDate::MaxYear);
    }
};

QTEST_MAIN(TestPickDate)
#include "tst_PickDate.moc"
