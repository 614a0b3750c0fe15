#include <QtTest>
#include <csignal>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/Table.h"
#include "support/SecondCopy.h"
#include "support/TempDataFolder.h"

using namespace db;

// Coordination between copies through the lock file: exclusive opens and semaphores.
class TestDbLocks : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDataFolder> m_folder;
    std::unique_ptr<SecondCopy> m_first;

    static bool OpenRefused(SecondCopy &copy, const QString &table, bool exclusive)
    {
        try {
            copy.OpenTable(table, exclusive);
            return false;
        } catch (const EngineError &error) {
            return error.Code() == ErrorCode::Locked;
        }
    }

private slots:
    void init()
    {
        m_folder = std::make_unique<TempDataFolder>();
        m_first = std::make_unique<SecondCopy>(m_folder->Path(), true);
        for (const char *name : {"Employee", "Reason"})
            Table(m_first->GetDatabase(), name).CreateTable({{"ID", FieldType::Integer, 0, true}}, {{"", {"ID"}, true, true, false}});
        m_first->GetSession().SetLockRetryCount(0);
    }
    void cleanup()
    {
        m_first.reset();
        m_folder.reset();
    }

    void exclusiveOpenRefusedWhileOtherCopyHasTableOpen()
    {
        SecondCopy second(m_folder->Path());
        auto shared = m_first->OpenTable("Employee");
        QVERIFY(OpenRefused(second, "Employee", true));
        QVERIFY(!OpenRefused(second, "Reason", true)); // other tables are not affected
        shared->Close();
        auto exclusive = second.OpenTable("Employee", true);
        QVERIFY(exclusive->IsActive());
        // And the other way round: a shared open waits for the exclusive holder to close.
        QVERIFY(OpenRefused(*m_first, "Employee", false));
        exclusive->Close();
        QVERIFY(!OpenRefused(*m_first, "Employee", false));
    }

    void sharedOpensOfOneSessionAreCounted()
    {
        // Two tables of one copy on one table: closing one must not let another copy in.
        SecondCopy second(m_folder->Path());
        auto a = m_first->OpenTable("Employee");
        auto b = m_first->OpenTable("Employee");
        a->Close();
        QVERIFY(OpenRefused(second, "Employee", true));
        b->Close();
        QVERIFY(!OpenRefused(second, "Employee", true));
    }

    void semaphoreHeldByOneCopyIsRefusedToOther()
    {
        SecondCopy second(m_folder->Path());
        second.GetSession().SetLockRetryCount(0);
        Table mine(m_first->GetDatabase(), "Employee");
        Table theirs(second.GetDatabase(), "Employee");
        Table otherTable(second.GetDatabase(), "Reason");
        QVERIFY(mine.IsSemaphoreFree(1));
        QVERIFY(mine.LockSemaphore(1));
        QVERIFY(!mine.IsSemaphoreFree(1));  // the own hold counts as taken
        QVERIFY(!mine.LockSemaphore(1));     // and is not granted twice
        QVERIFY(!theirs.IsSemaphoreFree(1));
        QVERIFY(!theirs.LockSemaphore(1));
        QVERIFY(theirs.LockSemaphore(2));
        QVERIFY(otherTable.LockSemaphore(1)); // semaphores are per table
        theirs.UnlockSemaphore(1);            // not held by them: nothing happens
        QVERIFY(!theirs.IsSemaphoreFree(1));
        mine.UnlockSemaphore(1);
        QVERIFY(theirs.IsSemaphoreFree(1));
        QVERIFY(theirs.LockSemaphore(1));
    }

    void semaphoreRetriedPerSessionSettings()
    {
        SecondCopy second(m_folder->Path());
        Table mine(m_first->GetDatabase(), "Employee");
        Table theirs(second.GetDatabase(), "Employee");
        QVERIFY(mine.LockSemaphore(5));
        second.GetSession().SetLockRetryCount(3);
        second.GetSession().SetLockWaitTime(1);
        QVERIFY(!theirs.LockSemaphore(5));
        QVERIFY_THROWS_EXCEPTION(EngineError, theirs.LockSemaphore(0));
        QVERIFY_THROWS_EXCEPTION(EngineError, theirs.LockSemaphore(1025));
    }

    void semaphoreOfKilledProcessIsFreeAgain()
    {
        QProcess holder;
        holder.start(QStringLiteral(TEST_HELPER_DIR "/dbholder"), {m_folder->Path(), "Employee", "3"});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));
        Table mine(m_first->GetDatabase(), "Employee");
        QVERIFY(!mine.IsSemaphoreFree(3));
        QVERIFY(!mine.LockSemaphore(3));
        QVERIFY(OpenRefused(*m_first, "Employee", true)); // the holder has the table open too
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(30000));
        QVERIFY(mine.IsSemaphoreFree(3));
        QVERIFY(mine.LockSemaphore(3));
        QVERIFY(!OpenRefused(*m_first, "Employee", true));
    }
};

QTEST_GUILESS_MAIN(TestDbLocks)
#include "tst_DbLocks.moc"
