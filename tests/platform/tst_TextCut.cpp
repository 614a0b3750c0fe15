/*
 * Checks three ways of shortening text to a width counted in UTF-16 units: cutting it, finding the
 * cut point without changing the text, and cutting with an ellipsis. All of them step back when
 * the limit falls inside a character, so a result may be shorter than the width allows. Table rows
 * give text, width and expected result to the test of the same name.
 */
#include <QtTest>

#include "platform/text/TextCut.h"

// Cuts by whole characters: no half of a pair, no mark without its letter.
class TestTextCut : public QObject {
    Q_OBJECT
private slots:
    void cutsWholeCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        const QString cjkB = QString::fromUcs4(U"\U00020BB7");   // two UTF-16 units
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        const QString eAcuteDecomposed = QStringLiteral("e\u0301");
        QTest::newRow("ascii fits") << "Smith" << 5 << "Smith";
        QTest::newRow("ascii cut") << "Smithson" << 5 << "Smith";
        QTest::newRow("latin-1") << QStringLiteral("Müller") << 2 << QStringLiteral("Mü");
        QTest::newRow("sharp s") << QStringLiteral("Größe") << 3 << QStringLiteral("Grö");
        QTest::newRow("greek") << QStringLiteral("Ωμέγα") << 3 << QStringLiteral("Ωμέ");
        QTest::newRow("cyrillic") << QStringLiteral("Жуков") << 1 << QStringLiteral("Ж");
        // The text has four units, so a cut at 3 would keep half of the pair; the cut moves back
        // to 2.
        QTest::newRow("cjk B pair kept out") << "ab" + cjkB << 3 << "ab";
        QTest::newRow("cjk B pair kept whole") << "ab" + cjkB << 4 << "ab" + cjkB;
        QTest::newRow("emoji not split") << emoji + emoji << 3 << emoji;
        // Five units become four once e and its accent are composed, so the whole word fits.
        QTest::newRow("typed accent composed before the cut") << "Cafe\u0301" << 4 << "Caf\u00E9";
        // No single code point exists for x with an acute, so the text stays at five units. A cut
        // at 4 would part x from its mark, and both go.
        QTest::newRow("mark with no composed letter stays with it") << "Cafx\u0301" << 4 << "Caf";
        // Text that already fits comes back as it is, not composed.
        QTest::newRow("decomposed letter whole") << "Caf" + eAcuteDecomposed << 5 << "Caf" + eAcuteDecomposed;
        QTest::newRow("zero width") << "abc" << 0 << "";
        QTest::newRow("negative width") << "abc" << -2 << "";
    }
    void cutsWholeCharacters()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString cut = CutToWidth(text, width);
        QCOMPARE(cut, expected);
        // The negative width row must give an empty result, hence the lower bound of 0.
        QVERIFY(cut.size() <= qMax(width, 0));
        QVERIFY(cut.isValidUtf16());
    }

    // The cut point inside the text as it stands, for callers that go on from there: never composed.
    void cutPointInTheTextAsItStands()
    {
        // Units 3 and 4 are e and its mark. A limit of 4 falls between them and gives 3, while 5
        // takes in both.
        QCOMPARE(WholeCharactersIn(u"Cafe\u0301s", 4), 3);
        QCOMPARE(WholeCharactersIn(u"Cafe\u0301s", 5), 5);
        // A limit past the end gives the text's length, a negative one 0.
        QCOMPARE(WholeCharactersIn(u"ab", 5), 2);
        QCOMPARE(WholeCharactersIn(u"ab", -1), 0);
    }

    void ellipsisFollowsAWholeCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("fits, no ellipsis") << "Holiday" << 7 << "Holiday";
        // Eight units do not fit in 7; the three dots leave room for four letters.
        QTest::newRow("cut with ellipsis") << "Holidays" << 7 << "Holi...";
        // Six units do not fit in 5. The dots leave two, which would split the pair, so only "a"
        // remains and the result has four units.
        QTest::newRow("pair before the ellipsis") << "a" + QString::fromUcs4(U"\U0001F600") + "bcd" << 5 << "a...";
        // Where not even three dots fit, the dots themselves are cut to the width.
        QTest::newRow("narrower than the ellipsis") << "Holidays" << 2 << "..";
    }
    void ellipsisFollowsAWholeCut()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(CutWithEllipsis(text, width), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextCut)
#include "tst_TextCut.moc"
