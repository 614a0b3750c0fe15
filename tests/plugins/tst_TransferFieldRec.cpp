/*
 * Checks the 48-byte binary field record in both directions, first with hand-built bytes and then
 * with the field files the program ships. Encoding is compared byte for byte, while decoding is
 * fed a record whose unused bytes are not zero. The file test chains the two: it reads a shipped
 * file, encodes the records back to the same bytes, then writes a copy and reads that again.
 * Functions ending in _data supply the rows that QFETCH picks up by column name in the test of the
 * same name.
 */
#include <QtTest>

#include "plugins/common/ExportImportError.h"
#include "plugins/common/TransferFieldRec.h"
#include "support/TempDataFolder.h"

namespace {

QByteArray Zeros(int n)
{
    return QByteArray(n, '\0');
}

} // namespace

class TestTransferFieldRec : public QObject {
    Q_OBJECT
private slots:
    void encodesByteExactly_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fieldName");
        QTest::addColumn<QString>("dataType");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QByteArray>("bytes");
        // Each string is a length byte plus fixed room padded with zeros: 1 + 30 for the caption,
        // 1 + 10 for the field name, 1 + 1 for the type. The width follows as four bytes, low byte
        // first, so 30 is 1e000000 and the total is 31 + 11 + 2 + 4 = 48.
        QTest::newRow("plain") << "Last Name" << "LASTNAME" << "S" << 30
                               << QByteArray::fromHex("094c617374204e616d65") + Zeros(21)
                                      + QByteArray::fromHex("084c4153544e414d45") + Zeros(2)
                                      + QByteArray::fromHex("0153") + QByteArray::fromHex("1e000000");
        // The length byte holds the cut length, not the original: 35 becomes 30 (1e), 12 becomes
        // 10 (0a), and "FX" keeps only "F". The width is signed, so -2 is feffffff.
        QTest::newRow("cut to room, negative width")
            << QString(35, QLatin1Char('a')) << "ABCDEFGHIJKL" << "FX" << -2
            << QByteArray::fromHex("1e") + QByteArray(30, 'a') + QByteArray::fromHex("0a4142434445464748494a")
                   + QByteArray::fromHex("0146") + QByteArray::fromHex("feffffff");
        // The euro sign has a single-byte code, 80; the last two characters have none and become
        // one "?" each, even the emoji, which takes two QChars.
        QTest::newRow("code page") << QStringLiteral("Caf\u00e9 \u20ac\u0141\U0001F600") << "" << "" << 70000
                                   << QByteArray::fromHex("08436166e920803f3f") + Zeros(31 - 9) + Zeros(11) + Zeros(2)
                                          + QByteArray::fromHex("70110100");
    }
    void encodesByteExactly()
    {
        QFETCH(QString, caption);
        QFETCH(QString, fieldName);
        QFETCH(QString, dataType);
        QFETCH(int, maxLength);
        QFETCH(QByteArray, bytes);
        QCOMPARE(bytes.size(), TTransferFieldRec::kSize);
        const TTransferFieldRec rec{caption, fieldName, dataType, maxLength};
        QCOMPARE(rec.Encode().toHex(' '), bytes.toHex(' '));
    }

    void decodesIgnoringUnusedBytes()
    {
        // Unused bytes behind the strings carry garbage; a length byte past its room is cut to it;
        // a trailing part shorter than a record is not a record.
        QByteArray bytes(48, char(0xAA));
        // Length 200 is cut to 30, and below, length 5 at offset 42 is cut to 1.
        bytes[0] = char(200);
        bytes[31] = 3;
        bytes.replace(32, 3, "ABC");
        bytes[42] = 5;
        bytes[43] = 'D';
        bytes.replace(44, 4, QByteArray::fromHex("0a000080"));
        const QList<TTransferFieldRec> records = DecodeFieldRecords(bytes + QByteArray(20, 'z'));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Caption, QString(30, QChar(0xAA)));
        QCOMPARE(records[0].FieldName, QStringLiteral("ABC"));
        QCOMPARE(records[0].DataType, QStringLiteral("D"));
        QCOMPARE(records[0].MaxLength, std::int32_t(0x8000000A));
    }

    void shippedFilesRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("datePositions"); // targets the import wizard checks as dates
        QTest::newRow("leave summary") << "daysaways.ted" << 7 << QList<int>{};
        QTest::newRow("leave detail") << "daysawayd.ted" << 8 << QList<int>{};
        QTest::newRow("benefits") << "benefit.ted" << 9 << QList<int>{};
        QTest::newRow("employees") << "employee.ted" << 9 << QList<int>{};
        QTest::newRow("departments") << "dept.ted" << 6 << QList<int>{};
        QTest::newRow("import entries") << "daysaway.tid" << 6 << QList<int>{3};
        QTest::newRow("import employees") << "employee.tid" << 9 << QList<int>{3, 4};
    }
    void shippedFilesRoundTrip()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        QFETCH(QList<int>, datePositions);
        const QString path = QStringLiteral(DAYSAWAY_TRANSFER_DIR "/") + file;
        QFile in(path);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = in.readAll();
        // Decoding drops a trailing partial record silently, so the size is checked on the raw
        // bytes.
        QCOMPARE(bytes.size(), count * TTransferFieldRec::kSize);

        const QList<TTransferFieldRec> records = ReadFieldFile(path);
        QCOMPARE(records.size(), count);
        for (const TTransferFieldRec &rec : records) {
            QVERIFY(!rec.Caption.isEmpty() && !rec.FieldName.isEmpty());
            // contains() also accepts an empty string or a run such as "SI", hence the size check.
            QVERIFY2(QStringLiteral("SIDTF").contains(rec.DataType) && rec.DataType.size() == 1, qPrintable(rec.Caption));
            QVERIFY(rec.MaxLength > 0);
        }
        for (int position : datePositions)
            QVERIFY2(records[position].Caption.contains(QStringLiteral(" Date")), qPrintable(records[position].Caption));
        // This holds only if the bytes behind each string in the shipped file are zero, as
        // encoding writes them.
        QCOMPARE(EncodeFieldRecords(records), bytes);

        TempDataFolder folder;
        const QString copy = folder.FilePath(file);
        WriteFieldFile(copy, records);
        QCOMPARE(ReadFieldFile(copy), records);
    }

    void missingFileIsAnError()
    {
        TempDataFolder folder;
        QVERIFY_THROWS_EXCEPTION(EExportImportError, ReadFieldFile(folder.FilePath(QStringLiteral("none.ted"))));
    }
};

QTEST_GUILESS_MAIN(TestTransferFieldRec)
#include "tst_TransferFieldRec.moc"
