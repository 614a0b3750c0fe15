#include <QtTest>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

// A read scope keeps the data file read-locked from its first read to its end, nests with the shared
// write transaction, and never keeps a write from being durable at its commit. Whether another copy
// can write at once tells whether this copy still holds its read lock.
class TestDbReadScope : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_folder;
    std::unique_ptr<SecondCopy> m_copy;
    std::unique_ptr<Database> m_memory;

    Database &Data() { return m_copy->GetDatabase(); }

    static void Insert(Database &database, const QString &table, int id)
    {
        Query q(database);
        q.SetSQL({QStringLiteral("insert into %1.%2 (ID) values (:ID)").arg(database.QuotedSchema(), table)});
        q.SetParam("ID", id);
        q.ExecSQL();
    }
    static int Count(Database &database, const QString &table)
    {
        Query q(database);
        q.SetSQL({QStringLiteral("select count(*) as N from %1.%2").arg(database.QuotedSchema(), table)});
        q.Open();
        return q.AsInteger("N");
    }
    // Another copy writes without waiting; false when this copy's lock is in its way.
    bool OtherCopyCanWrite(int id)
    {
        SecondCopy other(m_folder->Path());
        other.GetSession().SetLockRetryCount(0);
        try {
            Insert(other.GetDatabase(), "Item", id);
            return true;
        } catch (const EngineError &error) {
            if (error.Code() != ErrorCode::Locked)
                throw;
            return false;
        }
    }
    int CountSeenByOtherCopy()
    {
        SecondCopy other(m_folder->Path());
        return Count(other.GetDatabase(), "Item");
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempDataFolder>();
        m_copy = std::make_unique<SecondCopy>(m_folder->Path(), true);
        m_memory = std::make_unique<Database>(m_copy->GetSession(), "Memory");
        const FieldDefs fields = {{"ID", FieldType::Integer, 0, true}};
        const IndexDefs indexes = {{"", {"ID"}, true, true, false}};
        Table(Data(), "Item").CreateTable(fields, indexes);
        Table(*m_memory, "MemItem").CreateTable(fields, indexes);
    }
    void cleanup()
    {
        m_memory.reset();
        m_copy.reset();
        m_folder.reset();
    }

    void holdsTheReadLockUntilItsEnd()
    {
        {
            ReadScope scope(Data());
            QCOMPARE(Count(Data(), "Item"), 0);
            QVERIFY(!OtherCopyCanWrite(1));
            Insert(*m_memory, "MemItem", 1); // the in-memory store is written freely
            scope.End();
        }
        QVERIFY(OtherCopyCanWrite(2));
        QCOMPARE(Count(*m_memory, "MemItem"), 1);
    }

    void innerScopeLeavesTheOuterOne()
    {
        ReadScope outer(Data());
        QCOMPARE(Count(Data(), "Item"), 0);
        {
            ReadScope inner(Data());
            QCOMPARE(Count(Data(), "Item"), 0);
            inner.End();
        }
        QVERIFY(!OtherCopyCanWrite(1));
        outer.End();
        QVERIFY(OtherCopyCanWrite(1));
    }

    // An exception on its way out ends the scope as well.
    void endsWhenLeftByAnException()
    {
        try {
            ReadScope scope(Data());
            QCOMPARE(Count(Data(), "Item"), 0);
            throw std::runtime_error("out");
        } catch (const std::runtime_error &) {
        }
        QVERIFY(!Data().GetSession().InReadScope());
        QVERIFY(OtherCopyCanWrite(1));
    }

    void writeTransactionInsideAScope_data()
    {
        QTest::addColumn<bool>("commit");
        QTest::newRow("committed") << true;
        QTest::newRow("rolled back") << false;
    }
    void writeTransactionInsideAScope()
    {
        QFETCH(bool, commit);
        ReadScope scope(Data());
        QCOMPARE(Count(Data(), "Item"), 0);
        Data().StartTransaction();
        Insert(Data(), "Item", 1);
        Insert(*m_memory, "MemItem", 1);
        if (commit)
            Data().Commit();
        else
            Data().Rollback();
        // Durable (or gone) at the commit or rollback, not at the scope's end.
        QCOMPARE(CountSeenByOtherCopy(), commit ? 1 : 0);
        QCOMPARE(Count(Data(), "Item"), commit ? 1 : 0);
        QCOMPARE(Count(*m_memory, "MemItem"), commit ? 1 : 0);
        // The scope reads on under a read lock of its own again.
        QVERIFY(!OtherCopyCanWrite(2));
        scope.End();
        QVERIFY(OtherCopyCanWrite(2));
    }

    // Inside a write transaction a scope adds nothing: ending it neither commits nor releases.
    void scopeInsideAWriteTransaction()
    {
        Data().StartTransaction();
        Insert(Data(), "Item", 1);
        {
            ReadScope scope(Data());
            QCOMPARE(Count(Data(), "Item"), 1);
            scope.End();
        }
        QVERIFY(Data().InTransaction());
        QCOMPARE(CountSeenByOtherCopy(), 0);
        Data().Rollback();
        QCOMPARE(Count(Data(), "Item"), 0);
    }

    void endingTwiceIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(EngineError, Data().EndRead());
    }

    // Queries of one text share prepared statements; each still answers with its own parameters,
    // also while the other holds an open result, and after the other let its statements go.
    void queriesOfOneTextStayApart()
    {
        for (int id = 1; id <= 3; ++id)
            Insert(Data(), "Item", id);
        const QString text = QStringLiteral("select ID from Item where ID >= :From order by ID");
        Query first(Data());
        Query second(Data());
        first.SetSQL({text});
        second.SetSQL({text});
        first.SetParam("From", 2);
        second.SetParam("From", 3);
        first.Open();
        second.Open();
        QCOMPARE(first.RecordCount(), 2);
        QCOMPARE(first.AsInteger("ID"), 2);
        QCOMPARE(second.RecordCount(), 1);
        QCOMPARE(second.AsInteger("ID"), 3);
        first.Next();
        QCOMPARE(first.AsInteger("ID"), 3);

        second.UnPrepare();
        first.SetParam("From", 1);
        first.Open();
        QCOMPARE(first.RecordCount(), 3);
    }
};

QTEST_MAIN(TestDbReadScope)
#include "tst_DbReadScope.moc"
