#include <QtTest>
#include <csignal>
#include <QDir>
#include <sys/stat.h>
#include <unistd.h>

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

    // The lock file is made for every user who may write the folder, whatever the umask of the copy
    // that happens to make it: the folder's own permissions decide who may work there.
    void lockFileIsMadeForEveryUser_data()
    {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
    }
    void lockFileIsMadeForEveryUser()
    {
        QFETCH(int, mask);
        TempDataFolder folder;
        const mode_t previous = ::umask(mode_t(mask));
        {
            SecondCopy copy(folder.Path(), true);
            Table(copy.GetDatabase(), "Employee").CreateTable({{"ID", FieldType::Integer, 0, true}}, {});
            copy.OpenTable("Employee");
        }
        ::umask(previous);
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(folder.FilePath("daysaway2.lck")).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0666);
    }

    // A lock file this user may only read (another user's, made with a narrower mode) is a matter of
    // access rights: the open is refused as such, never as a missing file or a taken semaphore.
    void lockFileThatCannotBeWrittenIsAnAccessError()
    {
        const QString lockPath = m_folder->FilePath("daysaway2.lck");
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        if (::geteuid() == 0) {
            // Root writes anything: let a process without its rights meet root's lock file of mode 0644.
            QVERIFY(QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            QVERIFY(QFile::setPermissions(m_folder->Path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                                | QFileDevice::ExeOther));
            QProcess probe;
            probe.start(QStringLiteral(TEST_HELPER_DIR "/dbholder_readonly"), {m_folder->Path(), "Employee"});
            QVERIFY(probe.waitForFinished(30000));
            const QString said = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
            QVERIFY2(said.startsWith(QStringLiteral("error %1 ").arg(ErrorCode::AccessDenied)), qPrintable(said));
            QVERIFY2(said.contains(QDir::toNativeSeparators(lockPath)), qPrintable(said));
            return;
        }
        QVERIFY(QFile::setPermissions(lockPath, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        SecondCopy second(m_folder->Path());
        second.GetSession().SetLockRetryCount(0);
        for (const bool semaphore : {false, true}) {
            try {
                if (semaphore)
                    Table(second.GetDatabase(), "Employee").LockSemaphore(1);
                else
                    second.OpenTable("Employee");
                QFAIL("a lock file that cannot be written was used");
            } catch (const EngineError &error) {
                QCOMPARE(error.Code(), ErrorCode::AccessDenied);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestDbLocks)
#include "tst_DbLocks.moc"
