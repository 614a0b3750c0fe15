/*
 * Pins which engine error numbers db::IsCorruptionCode must class as corruption, with one data row
 * per code; the two false rows, 9729 and 11010, keep a duplicate key and a missing file outside
 * that class.
 */
#include <QtTest>

#include "platform/db/EngineError.h"

class TestEngineError : public QObject {
    Q_OBJECT
private slots:
    void corruptionSet_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("corrupt");
        for (int c : {8711, 8961, 8962, 8963, 8965, 9217, 9218, 9998, 10023, 10029})
            QTest::newRow(qPrintable(QString::number(c))) << c << true;
        QTest::newRow("duplicate key") << 9729 << false;
        QTest::newRow("missing file") << 11010 << false;
    }
    void corruptionSet()
    {
        QFETCH(int, code);
        QFETCH(bool, corrupt);
        QCOMPARE(db::IsCorruptionCode(code), corrupt);
    }
};

QTEST_GUILESS_MAIN(TestEngineError)
#include "tst_EngineError.moc"
