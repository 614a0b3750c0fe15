#include <QtTest>
#include <QProcess>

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

    // Another process that reads the data file in one read transaction for `ms` milliseconds; returns
    // once it has read (and so holds the file's read lock).
    bool StartReader(QProcess &reader, int ms)
    {
        reader.start(QStringLiteral(TEST_HELPER_DIR "/dbreader"), {m_items->Folder(), "Item", QString::number(ms)});
        if (!reader.waitForStarted())
            return false;
        QByteArray said;
        while (!said.contains("ready\n")) {
            if (!reader.waitForReadyRead(30000))
                return false;
            said += reader.readAllStandardOutput();
        }
        return true;
    }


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

    // Another copy reading for a second and a half is ordinary contention: with the session's own
    // settings a single post and a committed transaction both wait for it and get through.
    void savesWaitOutAnotherCopysRead_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("single post") << false;
        QTest::newRow("transaction") << true;
    }
    void savesWaitOutAnotherCopysRead()
    {
        QFETCH(bool, inTransaction);
        QProcess reader;
        QVERIFY(StartReader(reader, 1500));
        if (inTransaction) {
            Data().StartTransaction();
            InsertItem(Data(), "Item", 1);
            InsertItem(Data(), "Item", 2);
            Data().Commit();
        } else {
            InsertItem(Data(), "Item", 1);
            InsertItem(Data(), "Item", 2);
        }
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(reader.readAllStandardOutput().trimmed(), QByteArray("done"));
        QCOMPARE(m_items->CountSeenByOtherCopy(), 2);
    }

    // A write that still cannot get through says another copy has the file, and leaves nothing behind:
    // the same write goes through once the file is free.
    void writeBlockedBeyondTheWaitIsReportedAndLeavesNothing()
    {
        Data().GetSession().SetLockRetryCount(2);
        Data().GetSession().SetLockWaitTime(20);
        QProcess reader;
        QVERIFY(StartReader(reader, 3000));
        try {
            Data().StartTransaction();
            InsertItem(Data(), "Item", 1);
            Data().Commit();
            QFAIL("a commit went through another copy's read");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::Locked);
            QVERIFY2(error.Message().contains(QStringLiteral("in use by another user")), qPrintable(error.Message()));
        }
        QVERIFY(!Data().InTransaction());
        QVERIFY(!Data().GetSession().PhysicalTransactionActive());
        QVERIFY(reader.waitForFinished(30000));
        QCOMPARE(m_items->CountSeenByOtherCopy(), 0);
        InsertItem(Data(), "Item", 1);
        QCOMPARE(m_items->CountSeenByOtherCopy(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDbTransaction)
#include "tst_DbTransaction.moc"
