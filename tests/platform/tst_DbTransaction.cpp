#include <QtTest>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "support/ItemDatabases.h"
#include "support/SecondCopy.h"

using namespace db;

// The data database and Memory share one physical transaction; what another session sees tells
// whether it was committed.
class TestDbTransaction : public QObject {
    Q_OBJECT

    std::unique_ptr<ItemDatabases> m_items;

    Database &Data() { return m_items->Data(); }
    Database &Memory() { return m_items->Memory(); }


private slots:
    void init() { m_items = std::make_unique<ItemDatabases>(); }
    void cleanup() { m_items.reset(); }

    void commitsOnlyWhenLastLogicalCommits()
    {
        Data().StartTransaction();
        Memory().StartTransaction();
        InsertItem(Data(), "Item", 1);
        InsertItem(Memory(), "MemItem", 1);
        Data().Commit();
        QVERIFY(!Data().InTransaction());
        QVERIFY(Memory().InTransaction());
        QCOMPARE(m_items->CountSeenByOtherCopy(), 0); // still uncommitted
        Memory().Commit();
        QCOMPARE(m_items->CountSeenByOtherCopy(), 1);
        QCOMPARE(CountItems(Memory(), "MemItem"), 1);
    }

    void rollbackOfEitherRollsBackBoth()
    {
        Data().StartTransaction();
        Memory().StartTransaction();
        InsertItem(Data(), "Item", 1);
        InsertItem(Memory(), "MemItem", 1);
        Memory().Rollback();
        QVERIFY(!Data().InTransaction());
        QVERIFY(!Memory().InTransaction());
        QCOMPARE(CountItems(Data(), "Item"), 0);
        QCOMPARE(CountItems(Memory(), "MemItem"), 0);
    }

    void secondStartOnOneDatabaseIsRefused()
    {
        Data().StartTransaction();
        try {
            Data().StartTransaction();
            QFAIL("nested start accepted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::Misuse);
        }
        QVERIFY(Data().InTransaction());
        Data().Rollback();
    }

    void guardRollsBackBothOnException()
    {
        try {
            TransactionGuard guard({&Data(), &Memory()});
            InsertItem(Data(), "Item", 1);
            InsertItem(Memory(), "MemItem", 1);
            InsertItem(Data(), "Item", 1); // duplicate key throws
            guard.Commit();
            QFAIL("duplicate accepted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::DuplicateKey);
        }
        QVERIFY(!Data().InTransaction());
        QVERIFY(!Memory().InTransaction());
        QCOMPARE(CountItems(Data(), "Item"), 0);
        QCOMPARE(CountItems(Memory(), "MemItem"), 0);
    }

    void guardLeavesOuterTransactionToItsOwner()
    {
        Data().StartTransaction();
        InsertItem(Data(), "Item", 1);
        {
            TransactionGuard guard({&Data(), &Memory()}); // starts only Memory
            InsertItem(Memory(), "MemItem", 1);
            guard.Commit();
        }
        QVERIFY(Data().InTransaction());
        QVERIFY(!Memory().InTransaction());
        QCOMPARE(m_items->CountSeenByOtherCopy(), 0);
        Data().Commit();
        QCOMPARE(m_items->CountSeenByOtherCopy(), 1);
        QCOMPARE(CountItems(Memory(), "MemItem"), 1);
    }

    // An inner guard that rolls back what it started takes the one physical transaction with it. The
    // outer guard's commit must fail rather than report work that is gone, also when a transaction
    // started since makes its database look busy again; that later transaction stays its owner's.
    void commitAfterInnerRollbackThrows_data()
    {
        QTest::addColumn<bool>("restarted");
        QTest::newRow("nothing open after") << false;
        QTest::newRow("a later transaction open") << true;
    }
    void commitAfterInnerRollbackThrows()
    {
        QFETCH(bool, restarted);
        {
            TransactionGuard outer({&Data()});
            InsertItem(Data(), "Item", 1);
            {
                TransactionGuard middle({&Data()}); // starts nothing: it rides on the outer one
                {
                    TransactionGuard inner({&Data(), &Memory()}); // starts Memory only
                    InsertItem(Memory(), "MemItem", 1);
                    inner.Rollback();
                }
                QVERIFY(middle.Broken());
                QVERIFY_THROWS_EXCEPTION(EngineError, middle.Commit());
            }
            QVERIFY(outer.Broken());
            if (restarted)
                Data().StartTransaction();
            QVERIFY_THROWS_EXCEPTION(EngineError, outer.Commit());
            QCOMPARE(Data().InTransaction(), restarted);
        }
        QCOMPARE(Data().InTransaction(), restarted); // neither committed nor rolled back by the guard
        if (restarted)
            Data().Rollback();
        QCOMPARE(CountItems(Data(), "Item"), 0);
        QCOMPARE(m_items->CountSeenByOtherCopy(), 0);
    }

    // The hook that shows kept-back messages runs once the last guarded transaction has ended, never
    // while one is still open.
    void lastEndHookRunsWhenNothingIsOpen()
    {
        QList<bool> openAtHook;
        TransactionGuard::SetAfterLastEnd([&openAtHook] { openAtHook << TransactionGuard::AnyOpen(); });
        {
            TransactionGuard outer({&Data()});
            QVERIFY(TransactionGuard::AnyOpen());
            {
                TransactionGuard inner({&Data(), &Memory()});
                inner.Commit();
            }
            QVERIFY(openAtHook.isEmpty());
            outer.Commit();
        }
        {
            TransactionGuard rolledBack({&Data()});
        }
        TransactionGuard::SetAfterLastEnd({});
        QCOMPARE(openAtHook, QList<bool>({false, false}));
        QVERIFY(!TransactionGuard::AnyOpen());
    }

    void guardWithoutCommitRollsBackWhatItStarted()
    {
        {
            TransactionGuard guard({&Data()});
            InsertItem(Data(), "Item", 1);
        }
        QVERIFY(!Data().InTransaction());
        QCOMPARE(CountItems(Data(), "Item"), 0);
    }
};

QTEST_GUILESS_MAIN(TestDbTransaction)
#include "tst_DbTransaction.moc"
