// The statement cursor reads values as stored and the write stamp tells a reader when to read again.
#include <QtTest>

#include "platform/db/Cursor.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"

using namespace db;

class TestDbCursor : public QObject {
    Q_OBJECT

    std::unique_ptr<Session> m_session;

private slots:
    void init()
    {
        m_session = std::make_unique<Session>(QStringLiteral("cursor"));
        m_session->Open();
        m_session->Exec(QStringLiteral("create table T (A, B, C)"));
        m_session->Exec(QStringLiteral("insert into T values (1, 'x', null), (2.5, x'00', 'text'), "
                                       "('2024-01-01', 3, 4.25)"));
    }
    void cleanup() { m_session.reset(); }

    void valuesAsStored()
    {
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
        const QString sql = QStringLiteral("select A from T order by rowid");
        {
            Cursor first(*m_session, sql);
            QVERIFY(first.Next());
            QVERIFY(first.Next());
        }
        Cursor again(*m_session, sql);
        QVERIFY(again.Next());
        QCOMPARE(again.AsDouble(0), 1.0);
    }

    void failuresThrow()
    {
        QVERIFY_THROWS_EXCEPTION(EngineError, Cursor(*m_session, QStringLiteral("select Nope from T")));
        QVERIFY_THROWS_EXCEPTION(EngineError, Cursor(*m_session, QStringLiteral("   ")));
        // A step that fails throws, and the statement is ready for the next reader.
        const QString overflow = QStringLiteral("select abs(-9223372036854775807 - 1)");
        for (int round = 0; round < 2; ++round) {
            Cursor cursor(*m_session, overflow);
            QVERIFY_THROWS_EXCEPTION(EngineError, cursor.Next());
        }
    }

    void writeStampMovesWithWrites()
    {
        const WriteStamp before = CurrentWriteStamp(*m_session);
        {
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
