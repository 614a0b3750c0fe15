/*
 * Runs FormatFloat over a table of masks and values and compares the texts exactly. format_data
 * fills the table and Qt Test calls format once per row, so a new case needs only a new row. The
 * locale is set once for the process, before the first row.
 */
#include <QtTest>

#include "core/FormatFloat.h"

class TestFormatFloat : public QObject {
    Q_OBJECT
private slots:
    // the expected texts use the English separators
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void format_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");

        // the hour masks the windows use
        QTest::newRow("grouped") << "#,##0.00" << 1234567.5 << "1,234,567.50";
        QTest::newRow("grouped small") << "#,##0.00" << 12.0 << "12.00";
        // 0.125 is exact in binary, so this is a true tie: rounding half to even would give 0.12.
        QTest::newRow("half away from zero .125") << "#,##0.00" << 0.125 << "0.13";
        QTest::newRow("half away from zero .375") << "#,##0.00" << 0.375 << "0.38";
        // The double nearest 1.005 lies just below it and would round to 1.00. Taken to 15 digits
        // first it is 1.005 again, which rounds up.
        QTest::newRow("15 digits decide 1.005") << "0.00" << 1.005 << "1.01";
        // Grouping comes after rounding, or the new fourth digit would get no separator.
        QTest::newRow("carry into new digit") << "#,##0.00" << 999.996 << "1,000.00";
        QTest::newRow("leading zero kept") << "#0.00" << 0.5 << "0.50";
        QTest::newRow("no integer zero") << "#.00" << 0.5 << ".50";
        QTest::newRow("whole number mask") << "#,##0" << 1234.5 << "1,235";
        QTest::newRow("more digits than placeholders") << "##0.00" << 123456.0 << "123456.00";
        QTest::newRow("optional decimals dropped") << "0.##" << 3.0 << "3";
        QTest::newRow("optional decimals kept") << "0.##" << 3.1 << "3.1";
        QTest::newRow("literal text") << "0.00 \"hrs\"" << 8.0 << "8.00 hrs";

        // sections
        QTest::newRow("negative uses positive with minus") << "#,##0.00" << -1234.5 << "-1,234.50";
        QTest::newRow("negative section") << "0.00;(0.00)" << -2.5 << "(2.50)";
        QTest::newRow("empty negative section") << "0.00;;\"none\"" << -2.5 << "-2.50";
        QTest::newRow("zero section") << "0.00;-0.00;\"none\"" << 0.0 << "none";
        // The section is chosen by the rounded value: 0.001 becomes 0.00 and so counts as zero.
        QTest::newRow("rounds to zero takes zero section") << "0.00;-0.00;\"none\"" << 0.001 << "none";
        QTest::newRow("tiny negative is not minus zero") << "0.00" << -0.001 << "0.00";
        QTest::newRow("empty zero section") << "0.00;-0.00;" << 0.0 << "0.00";
        QTest::newRow("semicolon in quotes") << "0 \";\"" << 4.0 << "4 ;";

        // degenerate masks
        QTest::newRow("empty mask general") << "" << 2.5 << "2.5";
        QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1.23E+04";
        // 0.00125 is 1.25E-3, and one decimal rounds that to 1.3.
        QTest::newRow("scientific negative exponent") << "0.0E-0" << 0.00125 << "1.3E-3";
    }
    void format()
    {
        QFETCH(QString, mask);
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(FormatFloat(mask, value), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormatFloat)
#include "tst_FormatFloat.moc"
