#include <QtTest>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

// The data database and Memory share one physical transaction; what another session sees tells
// whether it was committed.
class TestDbTransaction : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_folder;
    std::unique_ptr<SecondCopy> m_copy;
    std::unique_ptr<Database> m_memory;

    Database &Data() { return m_copy->GetDatabase(); }

    void Insert(Database &database, const QString &table, int id)
    {
        Query q(database);
        q.SetSQL({QStringLiteral("insert into %1.%2 (ID) values (:ID)").arg(database.QuotedSchema(), table)});
        q.SetParam("ID", id);
        q.ExecSQL();
    }
    int Count(Database &database, const QString &table)
    {
        Query q(database);
        q.SetSQL({QStringLiteral("select count(*) as N from %1.%2").arg(database.QuotedSchema(), table)});
        q.Open();
        return q.AsInteger("N");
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

    void commitsOnlyWhenLastLogicalCommits()
    {
        Data().StartTransaction();
        m_memory->StartTransaction();
        Insert(Data(), "Item", 1);
        Insert(*m_memory, "MemItem", 1);
        Data().Commit();
        QVERIFY(!Data().InTransaction());
        QVERIFY(m_memory->InTransaction());
        QCOMPARE(CountSeenByOtherCopy(), 0); // still uncommitted
        m_memory->Commit();
        QCOMPARE(CountSeenByOtherCopy(), 1);
        QCOMPARE(Count(*m_memory, "MemItem"), 1);
    }

    void rollbackOfEitherRollsBackBoth()
    {
        Data().StartTransaction();
        m_memory->StartTransaction();
        Insert(Data(), "Item", 1);
        Insert(*m_memory, "MemItem", 1);
        m_memory->Rollback();
        QVERIFY(!Data().InTransaction());
        QVERIFY(!m_memory->InTransaction());
        QCOMPARE(Count(Data(), "Item"), 0);
        QCOMPARE(Count(*m_memory, "MemItem"), 0);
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
            TransactionGuard guard({&Data(), m_memory.get()});
            Insert(Data(), "Item", 1);
            Insert(*m_memory, "MemItem", 1);
            Insert(Data(), "Item", 1); // duplicate key throws
            guard.Commit();
            QFAIL("duplicate accepted");
        } catch (const EngineError &error) {
            QCOMPARE(error.Code(), ErrorCode::DuplicateKey);
        }
        QVERIFY(!Data().InTransaction());
        QVERIFY(!m_memory->InTransaction());
        QCOMPARE(Count(Data(), "Item"), 0);
        QCOMPARE(Count(*m_memory, "MemItem"), 0);
    }

    void guardLeavesOuterTransactionToItsOwner()
    {
        Data().StartTransaction();
        Insert(Data(), "Item", 1);
        {
            TransactionGuard guard({&Data(), m_memory.get()}); // starts only Memory
            Insert(*m_memory, "MemItem", 1);
            guard.Commit();
        }
        QVERIFY(Data().InTransaction());
        QVERIFY(!m_memory->InTransaction());
        QCOMPARE(CountSeenByOtherCopy(), 0);
        Data().Commit();
        QCOMPARE(CountSeenByOtherCopy(), 1);
        QCOMPARE(Count(*m_memory, "MemItem"), 1);
    }

    void guardWithoutCommitRollsBackWhatItStarted()
    {
        {
            TransactionGuard guard({&Data()});
            Insert(Data(), "Item", 1);
        }
        QVERIFY(!Data().InTransaction());
        QCOMPARE(Count(Data(), "Item"), 0);
    }
};

QTEST_GUILESS_MAIN(TestDbTransaction)
#include "tst_DbTransaction.moc"
