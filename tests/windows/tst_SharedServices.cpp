// Typed dates, the file dialog hook, version strings and the tool-button pictures and styles.
#include <QToolButton>
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/SharedServices.h"
#include "widgets/SharedServices.h"

class TestSharedServices : public QObject {
    Q_OBJECT

private:
    // The date format found at the start. parseUserDate overwrites the global for each data row,
    // and cleanup() puts this value back after each of them, failed ones included.
    QString m_format;

private slots:
    // Short years are read around a fixed today, 18 December 2026.
    void initTestCase()
    {
        m_format = DateDisplayFormat;
        // Without a fixed today, the two-digit years expected below would shift as the calendar
        // moves on.
        PinToday(EncodeDate(2026, 12, 18));
    }
    void cleanupTestCase() { PinToday(0); }
    void cleanup() { DateDisplayFormat = m_format; }

    void parseUserDate_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");   // invalid: refused
        const QString dmy = QStringLiteral("dd/mm/yyyy"), mdy = QStringLiteral("mm/dd/yyyy"), ymd = QStringLiteral("yyyy-mm-dd");
        QTest::newRow("dmy two-digit year, this century") << dmy << "1/2/03" << QDate(2003, 2, 1);
        QTest::newRow("dmy two-digit year, last century") << dmy << "5/6/95" << QDate(1995, 6, 5);
        // With today in 2026 this row and the next mark the edges of a hundred-year window from
        // 1946 to 2045: 45 becomes 2045, 19 years ahead, while 46 would be 20 years ahead and
        // becomes 1946.
        QTest::newRow("dmy 45 is 19 years ahead") << dmy << "5/6/45" << QDate(2045, 6, 5);
        QTest::newRow("dmy 46 is 80 years back") << dmy << "5/6/46" << QDate(1946, 6, 5);
        QTest::newRow("mdy 24 is this century") << mdy << "06/22/24" << QDate(2024, 6, 22);
        QTest::newRow("mdy 30 is this century") << mdy << "1/2/30" << QDate(2030, 1, 2);
        QTest::newRow("dmy one-digit year") << dmy << "3/4/5" << QDate(2005, 4, 3);
        QTest::newRow("dmy full") << dmy << "31/12/2003" << QDate(2003, 12, 31);
        QTest::newRow("mdy full") << mdy << "12/31/2003" << QDate(2003, 12, 31);
        QTest::newRow("mdy short") << mdy << "1/2/03" << QDate(2003, 1, 2);
        QTest::newRow("mdy leap day") << mdy << "2/29/2004" << QDate(2004, 2, 29);
        QTest::newRow("ymd") << ymd << "2003-1-2" << QDate(2003, 1, 2);
        QTest::newRow("surrounding spaces") << mdy << " 1/2/2003 " << QDate(2003, 1, 2);
        QTest::newRow("no second separator") << dmy << "12/2003" << QDate();
        QTest::newRow("no separator") << dmy << "12122003" << QDate();
        // The year must not be cut to its first four digits: 20031 is refused as a whole, not read
        // as 2003.
        QTest::newRow("trailing digit after year") << mdy << "1/2/20031" << QDate();
        QTest::newRow("trailing letters") << mdy << "1/2/2003x" << QDate();
        QTest::newRow("third separator") << mdy << "1/2/2003/4" << QDate();
        QTest::newRow("empty year") << dmy << "1/2/" << QDate();
        QTest::newRow("not a day") << dmy << "31/2/2003" << QDate();
        QTest::newRow("not a month") << mdy << "13/1/2003" << QDate();
        QTest::newRow("letters") << dmy << "a/b/c" << QDate();
        QTest::newRow("sign") << dmy << "-1/2/2003" << QDate();
        QTest::newRow("leap day in common year") << mdy << "2/29/2003" << QDate();
        QTest::newRow("empty") << dmy << "" << QDate();
    }
    void parseUserDate()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        DateDisplayFormat = format;
        // A valid expected date has to be returned; an invalid one means the call must throw, and
        // a normal return is reported as a failure.
        if (expected.isValid()) {
            QCOMPARE(ToQDate(ParseUserDate(text)), expected);
            return;
        }
        try {
            ParseUserDate(text);
            QFAIL("the date was accepted");
        } catch (const EConvertError &e) {
            // The message quotes the text exactly as typed and the format exactly as set, so both
            // are put in here unchanged.
            QCOMPARE(e.Message(), QStringLiteral("The date you entered - ") + text
                                      + QStringLiteral(" - is not valid.\n\n Please make sure your date is in the \"")
                                      + format + QStringLiteral("\" format."));
        }
    }

    void fileDialogGoesThroughHandler_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("indexIn");
        QTest::addColumn<QString>("nameOut");
        QTest::addColumn<int>("indexOut");
        // The handler swaps filter 1 and 2, so each indexOut shows that its answer came back: 2
        // returns as 1, 1 returns as 2, and 0 is first raised to 1 and so returns as 2.
        QTest::newRow("confirmed") << true << 2 << "/data/chosen.zip" << 1;
        QTest::newRow("cancelled keeps the name, reports the index") << false << 1 << "start.zip" << 2;
        QTest::newRow("index 0 becomes 1") << false << 0 << "start.zip" << 2;
    }
    void fileDialogGoesThroughHandler()
    {
        QFETCH(bool, confirm);
        QFETCH(int, indexIn);
        QFETCH(QString, nameOut);
        QFETCH(int, indexOut);
        FileDialogRequest seen;
        const FileDialogHandler previous = SetFileDialogHandler([&](FileDialogRequest &request) {
            // Copied before the handler changes anything, so the checks below see what
            // ShowFileDialog passed in and not the answer.
            seen = request;
            request.filterIndex = request.filterIndex == 1 ? 2 : 1;
            if (confirm)
                request.fileName = QStringLiteral("/data/chosen.zip");
            return confirm;
        });
        QString fileName = QStringLiteral("start.zip");
        int index = indexIn;
        const bool result = ShowFileDialog(nullptr, QStringLiteral("zip"), QStringLiteral("Daysaway Backup (*.zip)|*.zip"),
                                           QStringLiteral("/data"), QStringLiteral("Backup"), fileName, index, true,
                                           false, true, true, false);
        // Put back before the first check, because a failing QCOMPARE leaves the function at once.
        // The handler refers to local variables and must not stay installed after they are gone.
        SetFileDialogHandler(previous);
        QCOMPARE(result, confirm);
        // A cancelled dialog leaves the name alone, whereas the filter index is handed back either
        // way.
        QCOMPARE(fileName, nameOut);
        QCOMPARE(index, indexOut);
        QCOMPARE(seen.fileName, QStringLiteral("start.zip"));
        QCOMPARE(seen.filterIndex, qMax(indexIn, 1));
        QVERIFY(!seen.open);
        QVERIFY(seen.fileMustExist);
        QCOMPARE(seen.filter, QStringLiteral("Daysaway Backup (*.zip)|*.zip"));
    }

    void versionInfo()
    {
        const QString program = QCoreApplication::applicationFilePath();
        Q_UNUSED(program);
        // A file that does not exist gives an empty string instead of an error, for a usual item
        // name as well as an unknown one. QCOMPARE takes null and empty strings as equal, so
        // either would pass.
        QCOMPARE(GetVersionInfoString(QStringLiteral("/nonexistent/file"), QStringLiteral("FileVersion")), QString());
        QCOMPARE(GetVersionInfoString(QStringLiteral("/nonexistent/file"), QStringLiteral("NoSuchItem")), QString());
    }

    void glyphsLoadByButtonName_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picture");
        QTest::newRow("new") << "spdNewRec" << "New";
        QTest::newRow("list") << "spdDaysawayView" << "List";
        QTest::newRow("dates") << "spdDate" << "Dates";
        QTest::newRow("glance") << "spdGlance" << "Glance";
        QTest::newRow("no picture") << "spdOther" << "";
    }
    void glyphsLoadByButtonName()
    {
        QFETCH(QString, button);
        QFETCH(QString, picture);
        // The resource name is the picture name followed by the size, as in "New16"; a button name
        // without a picture gives an empty string.
        QCOMPARE(GlyphResourceName(button, 16), picture.isEmpty() ? QString() : picture + QStringLiteral("16"));
        // Both sizes are loaded from each library name, so the number in a library's name does not
        // restrict which size can be asked for.
        for (const QString &library : {QStringLiteral("Glyphpack8"), QStringLiteral("Glyphpack24")}) {
            QToolButton tool;
            tool.setObjectName(button);
            QCOMPARE(LoadGlyph16(&tool, library), !picture.isEmpty());
            QCOMPARE(tool.icon().isNull(), picture.isEmpty());
            // A second button, so that the icon set by LoadGlyph16 cannot make the 24 pixel check
            // pass.
            QToolButton big;
            big.setObjectName(button);
            QCOMPARE(LoadGlyph24(&big, library), !picture.isEmpty());
            // value(0) gives an invalid size when the icon has none, so the comparison fails
            // instead of reading past the end of the list.
            if (!picture.isEmpty())
                QCOMPARE(big.icon().availableSizes().value(0), QSize(24, 24));
        }
        QToolButton tool;
        tool.setObjectName(button);
        // An unknown library is refused even for a button name that does have a picture.
        QVERIFY(!LoadGlyph16(&tool, QStringLiteral("NoSuchLibrary")));
    }

    void toolbarStyles_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("borders");
        QTest::addColumn<int>("height");      // -1: unchanged
        QTest::addColumn<bool>("square");
        QTest::addColumn<int>("shift");       // left move of the Tag 3 button
        QTest::addColumn<int>("iconSize");
        // Styles 0 and 2 show only icons on square buttons, while 1 and 3 add captions; 0 and 1
        // use 16 pixel icons, 2 and 3 use 24. If ScaleByDPI left its numbers unchanged, style 0
        // would give height 27 and move the button from x 200 to 166.
        QTest::newRow("small icons") << 0 << false << ScaleByDPI(27) << true << ScaleByDPI(17) * 2 << 16;
        QTest::newRow("small with captions") << 1 << true << ScaleByDPI(40) << false << 0 << 16;
        QTest::newRow("large icons") << 2 << false << ScaleByDPI(32) << true << ScaleByDPI(12) * 2 << 24;
        QTest::newRow("large with captions") << 3 << true << -1 << false << 0 << 24;
    }
    void toolbarStyles()
    {
        QFETCH(int, style);
        QFETCH(bool, borders);
        QFETCH(int, height);
        QFETCH(bool, square);
        QFETCH(int, shift);
        QFETCH(int, iconSize);
        // Both globals have to be set before ApplyToolbarStyle is called. Every data row sets
        // them, so no row depends on the one before.
        ToolBarStyle = style;
        ButtonBorders = borders;
        QWidget panel;
        auto *button = new QToolButton(&panel);
        button->setObjectName(QStringLiteral("spdPrint"));
        button->setText(QStringLiteral("Print"));
        button->setProperty("Tag", 3);
        // Width and height start out different, so a square result must come from the style. The
        // height of 50 is also what style 3 is expected to leave as it is.
        button->setGeometry(200, 4, 60, 50);
        auto *untagged = new QToolButton(&panel);
        untagged->setObjectName(QStringLiteral("spdHelp"));
        untagged->setGeometry(300, 4, 60, 50);
        ApplyToolbarStyle(&panel);
        QCOMPARE(button->height(), height < 0 ? 50 : height);
        if (square)
            QCOMPARE(button->width(), button->height());
        QCOMPARE(button->x(), 200 - shift);
        QCOMPARE(button->autoRaise(), !borders);
        QCOMPARE(button->iconSize(), QSize(iconSize, iconSize));
        QVERIFY(!button->icon().isNull());
        // Compares two truths: the button must be icon-only in the square styles and must not be
        // in the captioned ones.
        QCOMPARE(button->toolButtonStyle() == Qt::ToolButtonIconOnly, square);
        // The caption stays on the button even where only the icon is shown, so a later change to
        // a captioned style still has its text.
        QCOMPARE(button->text(), QStringLiteral("Print"));
        // Tag 0 is left alone.
        QCOMPARE(untagged->geometry(), QRect(300, 4, 60, 50));
        QVERIFY(untagged->icon().isNull());
    }
};

QTEST_MAIN(TestSharedServices)
#include "tst_SharedServices.moc"
