/*
 * Checks how field descriptions read as text become typed records, and how the list holding them
 * is addressed and cleared. Ids count from 1 in the order of adding, and an id outside the list
 * gives a null pointer. Bad numbers in the text do not stop the conversion: they end up as 0 or,
 * for lengths, reduced to 16 bits.
 */
#include <QtTest>

#include <limits>

#include "plugins/common/RecDesc.h"

class TestRecDesc : public QObject {
    Q_OBJECT
private slots:
    void readsDescriptionTexts_data()
    {
        QTest::addColumn<QString>("fieldId");
        QTest::addColumn<QString>("maxLength");
        QTest::addColumn<QString>("precision");
        QTest::addColumn<int>("expectedId");
        QTest::addColumn<int>("expectedLength");
        QTest::addColumn<float>("expectedPrecision");
        QTest::newRow("plain") << "3" << "30" << "2" << 3 << 30 << 2.0f;
        QTest::newRow("no precision") << "1" << "10" << "" << 1 << 10 << 0.0f;
        // The length keeps its low 16 bits: 70000 - 65536 = 4464, and -1 in the next row becomes
        // 65535.
        QTest::newRow("width past 16 bits") << "1" << "70000" << "0" << 1 << 4464 << 0.0f;
        QTest::newRow("negative width") << "1" << "-1" << "0" << 1 << 65535 << 0.0f;
        QTest::newRow("not numbers") << "x" << "abc" << "two" << 0 << 0 << 0.0f;
        // A number too large for 32 bits counts as unreadable and gives 0. It is not wrapped like
        // the lengths above, which would leave 59391.
        QTest::newRow("past 32 bits") << "99999999999" << "99999999999" << "1" << 0 << 0 << 1.0f;
    }
    void readsDescriptionTexts()
    {
        QFETCH(QString, fieldId);
        QFETCH(QString, maxLength);
        QFETCH(QString, precision);
        QFETCH(int, expectedId);
        QFETCH(int, expectedLength);
        QFETCH(float, expectedPrecision);
        TDataDescRecStringClass texts;
        texts.FieldID = fieldId;
        texts.FieldName = QStringLiteral("NAME");
        texts.DataType = QStringLiteral("F");
        texts.MaxLength = maxLength;
        texts.Precision = precision;
        const TDataDescRecClass rec(texts);
        QCOMPARE(rec.FieldID, expectedId);
        QCOMPARE(int(rec.MaxLength), expectedLength);
        QCOMPARE(rec.Precision, expectedPrecision);
        QCOMPARE(rec.FieldName, QStringLiteral("NAME"));
        // A record made from a description starts without a value and as a master field.
        QVERIFY(!rec.HasValue && rec.Value.isEmpty() && !rec.IsDetail);
    }

    void clearsDetailOrAllValues()
    {
        TDataDescListClass list;
        // The order matters: the master record gets id 1 and the detail record id 2, which the
        // checks below rely on.
        for (bool detail : {false, true}) {
            auto rec = std::make_unique<TDataDescRecClass>();
            rec->Value = detail ? QStringLiteral("detail") : QStringLiteral("master");
            rec->HasValue = true;
            rec->IsDetail = detail;
            list.Add(std::move(rec));
        }
        QVERIFY(list.ById(0) == nullptr && list.ById(3) == nullptr);
        // True clears detail records only, so the master value must survive; false, further down,
        // clears the master value too. Clearing resets both the text and HasValue, and the records
        // stay in the list.
        list.ClearValues(true);
        QCOMPARE(list.ById(1)->Value, QStringLiteral("master"));
        QVERIFY(list.ById(1)->HasValue);
        QVERIFY(list.ById(2)->Value.isEmpty() && !list.ById(2)->HasValue);
        list.ClearValues(false);
        QVERIFY(list.ById(1)->Value.isEmpty() && !list.ById(1)->HasValue);
    }

    // A field id comes straight from the file: the extremes of int must address nothing, without
    // overflowing on the way (the sanitizer build stops on the overflow).
    void idsOutsideTheListAddressNothing_data()
    {
        QTest::addColumn<int>("id");
        // Turning this id into an index by subtracting 1 before checking its range would overflow.
        QTest::newRow("lowest int") << std::numeric_limits<int>::min();
        QTest::newRow("highest int") << std::numeric_limits<int>::max();
        QTest::newRow("negative") << -1;
        QTest::newRow("zero") << 0;
        // The list in the test holds one record, so 2 is the first id beyond it.
        QTest::newRow("one past the end") << 2;
    }
    void idsOutsideTheListAddressNothing()
    {
        QFETCH(int, id);
        TDataDescListClass list;
        list.Add(std::make_unique<TDataDescRecClass>());
        // Id 1 must be found first, so that a null pointer below is due to the id and not to an
        // empty list.
        QVERIFY(list.ById(1) != nullptr);
        QVERIFY(list.ById(id) == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestRecDesc)
#include "tst_RecDesc.moc"
