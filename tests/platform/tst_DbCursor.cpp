// The statement cursor reads values as stored and the write stamp tells a reader when to read again.
#include <QtTest>

#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"

using namespace db;

// Every test starts from a session of its own with a three-row table T, so one test's writes or
// half-read statements can't reach the next. The tests read T through a Cursor by column position
// and compare what comes back with the literals that init() inserted.
class TestDbCursor : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> m_session;

private slots:
    void init()
    {
        m_session = std::make_unique<Session>(QStringLiteral("cursor"));
        m_session->Open();
        // The columns carry no declared type, so SQLite applies no affinity and keeps each literal
        // in its own form: 1 stays an integer, 2.5 a float, x'00' a blob. With declared types some
        // values could be converted on insert, and the kind checks in valuesAsStored() would no
        // longer hold.
        m_session->Exec(QStringLiteral("create table T (A, B, C)"));
        m_session->Exec(QStringLiteral("insert into T values (1, 'x', null), (2.5, x'00', 'text'), "
                                       "('2024-01-01', 3, 4.25)"));
    }
    void cleanup() { m_session.reset(); }

    void valuesAsStored()
    {
        // The checks go by row position, so the order has to be fixed; rowid order is the order of
        // the insert.
        Cursor cursor(*m_session, QStringLiteral("select A, B, C from T order by rowid"));
        QVERIFY(cursor.Next());
        QCOMPARE(cursor.KindOf(0), Cursor::Kind::Integer);
        QVERIFY(cursor.IsNumber(0));
        QCOMPARE(cursor.AsDouble(0), 1.0);
        QCOMPARE(cursor.KindOf(1), Cursor::Kind::Text);
        QCOMPARE(cursor.AsText(1), QByteArray("x"));
        QCOMPARE(cursor.KindOf(2), Cursor::Kind::Null);
        QVERIFY(cursor.Next());
        QCOMPARE(cursor.KindOf(0), Cursor::Kind::Float);
        QCOMPARE(cursor.AsDouble(0), 2.5);
        QCOMPARE(cursor.KindOf(1), Cursor::Kind::Blob);
        QVERIFY(!cursor.IsNumber(1));
        QCOMPARE(cursor.AsText(2), QByteArray("text"));
        QVERIFY(cursor.Next());
        // A date is text as stored, never read as a number.
        QCOMPARE(cursor.KindOf(0), Cursor::Kind::Text);
        QVERIFY(!cursor.IsNumber(0));
        QCOMPARE(cursor.AsText(0), QByteArray("2024-01-01"));
        QCOMPARE(cursor.AsDouble(2), 4.25);
        QVERIFY(!cursor.Next());
    }

    // The cached statement starts from its first row for every cursor, also after one left it half read.
    void eachCursorStartsAtTheFirstRow()
    {
        // Both cursors take exactly this text, so that they meet on the same cached statement.
        const QString sql = QStringLiteral("select A from T order by rowid");
        {
            Cursor first(*m_session, sql);
            QVERIFY(first.Next());
            // Two of the three rows are read before the block ends. Were that position kept, the
            // next cursor would begin at the third row, '2024-01-01', and not at 1.
            QVERIFY(first.Next());
        }
        Cursor again(*m_session, sql);
        QVERIFY(again.Next());
        QCOMPARE(again.AsDouble(0), 1.0);
    }

    void failuresThrow()
    {
        // Both statements are refused while the cursor is being constructed, before any Next():
        // one names an unknown column, the other is blank.
        QVERIFY_THROWS_EXCEPTION(EngineError, Cursor(*m_session, QStringLiteral("select Nope from T")));
        QVERIFY_THROWS_EXCEPTION(EngineError, Cursor(*m_session, QStringLiteral("   ")));
        // A step that fails throws, and the statement is ready for the next reader.
        const QString overflow = QStringLiteral("select abs(-9223372036854775807 - 1)");
        // The smallest 64-bit integer has no positive counterpart, so abs() fails with an overflow
        // only when the row is computed. The cursor is therefore built outside the macro:
        // preparing must succeed in both rounds, and only Next() may throw.
        for (int round = 0; round < 2; ++round) {
            Cursor cursor(*m_session, overflow);
            QVERIFY_THROWS_EXCEPTION(EngineError, cursor.Next());
        }
    }

    // A reader that takes typed values by position from the cursor gets what a query's row gives by name,
    // for every declared type and whatever form a value was stored in: the usual forms, read straight from
    // the engine, and the odd ones a file from elsewhere may hold.
    void typedValuesMatchAQueryRow()
    {
        Database memory(*m_session, QStringLiteral("Memory"));
        Table(memory, QStringLiteral("V"))
            .CreateTable({{"S", FieldType::String, 10, false},
                          {"N", FieldType::SmallInt, 0, false},
                          {"I", FieldType::Integer, 0, false},
                          {"B", FieldType::Boolean, 0, false},
                          {"F", FieldType::Float, 0, false},
                          {"D", FieldType::Date, 0, false},
                          {"W", FieldType::DateTime, 0, false},
                          {"M", FieldType::Memo, 0, false}},
                         {});
        // The rows go from usual to odd: row 1 holds the expected forms, row 2 close variants such
        // as a leading space or a 'T' between date and time, row 3 only nulls. The rest hold
        // mismatches, such as '8,5' for a float, a number for a date, or 2021-02-30, a day that
        // doesn't exist.
        m_session->Exec(QStringLiteral(
            "insert into Memory.V values "
            "('Ames', 3, 7, 1, 8.5, '2021-03-01', '2021-03-02 10:00:00', 'Dentist & co'), "
            "('', 3.0, 7.0, 0, 8, ' 2021-03-01', '2021-03-02T10:00:00', ''), "
            "(null, null, null, null, null, null, null, null), "
            "('\u00e9t\u00e9', '12abc', 'x', 'T', '8,5', '2021-3-1', 'soon', x'41'), "
            "(42, 2.5, 9.75, 2, '4.25', '2021-02-30', '2021-03-02', 17), "
            "(x'00', '', ' ', '', 'x', '2021-03-01 08:00', 20210302, 2.5), "
            "('x', 1, 2, 3, 4, 20210301, '2021-02-30 10:00:00', '2021-03-01')"));
        const QString sql = QStringLiteral("select * from Memory.V order by rowid");
        // Query and cursor run the same text with the same fixed order, so that row n of one can
        // be compared with row n of the other.
        Query query(memory);
        query.AddLine(sql);
        query.Open();
        Cursor cursor(*m_session, sql);
        const FieldDefs fields = cursor.Fields();
        // A failed QCOMPARE leaves the test, so the loop below can use one index for both lists.
        QCOMPARE(fields.size(), query.Fields().size());
        for (int c = 0; c < fields.size(); ++c) {
            QCOMPARE(fields[c].Name, query.Fields()[c].Name);
            QCOMPARE(int(fields[c].Type), int(query.Fields()[c].Type));
            QCOMPARE(fields[c].Size, query.Fields()[c].Size);
        }
        int rows = 0;
        // The query drives the loop and the cursor takes one step per row. A cursor that ends
        // early fails here; one with rows left over fails at the last check.
        for (query.First(); !query.Eof(); query.Next()) {
            QVERIFY(cursor.Next());
            ++rows;
            for (int c = 0; c < fields.size(); ++c) {
                const QVariant fromQuery = query.Value(fields[c].Name);
                const QVariant fromCursor = cursor.Value(c, fields[c].Type);
                const QString where = QStringLiteral("row %1, column %2: %3 / %4")
                                          .arg(rows)
                                          .arg(fields[c].Name, fromCursor.toString(), fromQuery.toString());
                // Equality alone would let differences through: QVariant can compare numbers of
                // different types as equal, and a null QString equals an empty one. Type, null
                // state and the null state of the text are therefore compared too.
                QVERIFY2(fromCursor.typeId() == fromQuery.typeId() && fromCursor == fromQuery &&
                             fromCursor.isNull() == fromQuery.isNull() &&
                             fromCursor.toString().isNull() == fromQuery.toString().isNull(),
                         qPrintable(where));
            }
        }
        // Without this count, a query that returned no rows would pass with nothing compared.
        QCOMPARE(rows, 7);
        QVERIFY(!cursor.Next());
    }

    void writeStampMovesWithWrites()
    {
        const WriteStamp before = CurrentWriteStamp(*m_session);
        {
            // The cursor reads to the end and is gone before the stamp is taken again, so a whole
            // read is shown to leave the stamp alone.
            Cursor cursor(*m_session, QStringLiteral("select A from T"));
            while (cursor.Next()) {
            }
        }
        QVERIFY(CurrentWriteStamp(*m_session) == before);
        m_session->Exec(QStringLiteral("update T set A = 7 where rowid = 1"));
        const WriteStamp after = CurrentWriteStamp(*m_session);
        QVERIFY(!(after == before));

        // Another connection's stamp never matches this one's.
        Session other(QStringLiteral("other"));
        other.Open();
        other.Exec(QStringLiteral("create table T (A)"));
        other.Exec(QStringLiteral("insert into T values (1), (2), (3)"));
        QVERIFY(!(CurrentWriteStamp(other) == after));
    }
};

QTEST_GUILESS_MAIN(TestDbCursor)
#include "tst_DbCursor.moc"
