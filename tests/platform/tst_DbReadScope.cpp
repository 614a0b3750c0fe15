#include <QtTest>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/ItemDatabases.h"
#include "support/SecondCopy.h"

using namespace db;

// A read scope keeps the data file read-locked from its first read to its end, nests with the shared
// write transaction, and never keeps a write from being durable at its commit. Whether another copy
// can write at once tells whether this copy still holds its read lock.
class TestDbReadScope : public QObject {
    Q_OBJECT

    std::unique_ptr<ItemDatabases> m_items;

    Database &Data() { return m_items->Data(); }
    Database &Memory() { return m_items->Memory(); }

    // Another copy writes without waiting; false when this copy's lock is in its way.
    bool OtherCopyCanWrite(int id)
    {
        SecondCopy other(m_items->Folder());
        other.GetSession().SetLockRetryCount(0);
        try {
            InsertItem(other.GetDatabase(), "Item", id);
            return true;
        } catch (const EngineError &error) {
            if (error.Code() != ErrorCode::Locked)
                throw;
            return false;
        }
    }

private slots:
    void init() { m_items = std::make_unique<ItemDatabases>(); }
    void cleanup() { m_items.reset(); }

    void holdsTheReadLockUntilItsEnd()
    {
        {
            ReadScope scope(Data());
            QCOMPARE(CountItems(Data(), "Item"), 0);
            QVERIFY(!OtherCopyCanWrite(1));
            InsertItem(Memory(), "MemItem", 1); // the in-memory store is written freely
            scope.End();
        }
        QVERIFY(OtherCopyCanWrite(2));
        QCOMPARE(CountItems(Memory(), "MemItem"), 1);
    }

    void innerScopeLeavesTheOuterOne()
    {
        ReadScope outer(Data());
        QCOMPARE(CountItems(Data(), "Item"), 0);
        {
            ReadScope inner(Data());
            QCOMPARE(CountItems(Data(), "Item"), 0);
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
            QCOMPARE(CountItems(Data(), "Item"), 0);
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
        QCOMPARE(CountItems(Data(), "Item"), 0);
        Data().StartTransaction();
        InsertItem(Data(), "Item", 1);
        InsertItem(Memory(), "MemItem", 1);
        if (commit)
            Data().Commit();
        else
            Data().Rollback();
        // Durable (or gone) at the commit or rollback, not at the scope's end.
        QCOMPARE(m_items->CountSeenByOtherCopy(), commit ? 1 : 0);
        QCOMPARE(CountItems(Data(), "Item"), commit ? 1 : 0);
        QCOMPARE(CountItems(Memory(), "MemItem"), commit ? 1 : 0);
        // The scope reads on under a read lock of its own again.
        QVERIFY(!OtherCopyCanWrite(2));
        scope.End();
        QVERIFY(OtherCopyCanWrite(2));
    }

    // Inside a write transaction a scope adds nothing: ending it neither commits nor releases.
    void scopeInsideAWriteTransaction()
    {
        Data().StartTransaction();
        InsertItem(Data(), "Item", 1);
        {
            ReadScope scope(Data());
            QCOMPARE(CountItems(Data(), "Item"), 1);
            scope.End();
        }
        QVERIFY(Data().InTransaction());
        QCOMPARE(m_items->CountSeenByOtherCopy(), 0);
        Data().Rollback();
        QCOMPARE(CountItems(Data(), "Item"), 0);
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
            InsertItem(Data(), "Item", id);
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

QTEST_GUILESS_MAIN(TestDbReadScope)
#include "tst_DbReadScope.moc"
