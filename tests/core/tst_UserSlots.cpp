/*
 * Checks how running copies of the program count each other and keep each other out. A copy holds
 * a numbered slot, a semaphore on the employees table; an exclusive operation takes semaphore 1 on
 * the reasons table, then counts the slots and runs only if no other copy holds one. Most tests
 * play several copies within one process through extra data modules. The last two start real
 * helper processes and kill them, to show that a slot is freed even when its owner never released
 * it. Lock retry settings are given unusual values beforehand to see that they are restored.
 */
#include <QtTest>
#include <QProcess>
#include <csignal>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "platform/db/BackgroundCheck.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

namespace {

const QString LockRefused = QStringLiteral("Unable to lock database for Backup. Please try again later.");
const QString OthersOn = QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to backup the database.  Please try again later.");

// One running helper copy, talked to line by line.
class Holder {
public:
    // The offscreen platform lets the helper start without a display.
    explicit Holder(const QString &settingsFolder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(TEST_HELPER_DIR "/slotholder"), {settingsFolder});
    }
    // A helper that has already ended is skipped. A live one is asked to quit and gets ten seconds
    // before it is killed, so no test leaves a copy behind holding a slot.
    ~Holder()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }
    // The next line of its output that starts with `prefix`, without the prefix.
    QString Expect(const QString &prefix)
    {
        // Lines with another prefix are dropped, so answers must be awaited in the order they are
        // written. The 30 seconds apply to each wait, and the loop also ends when the helper has
        // died; the text returned then equals none of the expected values, so the test's
        // comparison fails.
        for (;;) {
            while (!m_process.canReadLine())
                if (!m_process.waitForReadyRead(30000))
                    return QStringLiteral("<no answer>");
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            if (line.startsWith(prefix))
                return line.mid(prefix.size()).trimmed();
        }
    }
    QString Ask(const char *command, const QString &prefix)
    {
        m_process.write(command);
        m_process.write("\n");
        return Expect(prefix);
    }
    // SIGKILL leaves the helper no chance to release anything itself. Waiting for its end makes
    // sure the system has closed its files before the test asks again.
    void KillHard()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
};

} // namespace

class tst_UserSlots : public QObject {
    Q_OBJECT

private slots:
    void init() { StartupFailed = false; }

    void aloneTheProtocolRunsAndFreesTheLock()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        dm.DaysawaySession.SetLockRetryCount(7);
        dm.DaysawaySession.SetLockWaitTime(30);
        const int slot = AcquireUserSlot(dm);
        QCOMPARE(slot, 1);
        QCOMPARE(CountActiveUsers(dm), 1); // the own slot counts
        MessageRecorder messages;
        bool ran = false;
        QVERIFY(RunExclusive(dm, LockRefused, OthersOn, [&]() {
            ran = true;
            // While it runs, the lock is held: another copy is refused (here at its deferred start; its
            // opening, which would refuse it first, is told to go on).
            auto second = fixture.OpenDataMod([](TDaysawayDataMod &m) { m.Options.RefuseDuringExclusiveOperation = false; });
            QVERIFY(ExclusiveOperationRunning(*second));
        }));
        QVERIFY(ran);
        QCOMPARE(messages.Count(), 0);
        QVERIFY(!ExclusiveOperationRunning(dm));
        QCOMPARE(dm.DaysawaySession.LockRetryCount(), 7);
        QCOMPARE(dm.DaysawaySession.LockWaitTime(), 30);
        ReleaseUserSlot(dm, slot);
        // Slot 0 means none was taken; releasing it must do no harm.
        ReleaseUserSlot(dm, 0);
        QCOMPARE(CountActiveUsers(dm), 0);
    }

    void refusalsShowTheCallersMessage_data()
    {
        QTest::addColumn<bool>("otherHoldsLock");
        QTest::addColumn<QString>("message");
        // The second copy holds a slot in both rows, so this one also shows that the lock is tried
        // before the users are counted.
        QTest::newRow("lock taken elsewhere") << true << LockRefused;
        QTest::newRow("another copy connected") << false << OthersOn;
    }
    void refusalsShowTheCallersMessage()
    {
        QFETCH(bool, otherHoldsLock);
        QFETCH(QString, message);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        auto second = fixture.SecondCopy();
        AcquireUserSlot(dm);
        const int otherSlot = AcquireUserSlot(*second);
        QCOMPARE(otherSlot, 2);
        // Takes the exclusive lock by hand, as a running operation would.
        if (otherHoldsLock)
            QVERIFY(second->tblReasons.LockSemaphore(1));
        dm.DaysawaySession.SetLockRetryCount(3);
        MessageRecorder messages;
        bool ran = false;
        QVERIFY(!RunExclusive(dm, LockRefused, OthersOn, [&]() { ran = true; }));
        QVERIFY(!ran);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, ExclusiveAccessError);
        QCOMPARE(messages.Last().content, message);
        QCOMPARE(dm.DaysawaySession.LockRetryCount(), 3);
        // Refused for other users, the lock was given back.
        if (!otherHoldsLock)
            QVERIFY(!ExclusiveOperationRunning(*second));
    }

    void aFailingOperationStillFreesTheLock()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TDaysawayDataMod &dm = fixture.DataMod();
        dm.DaysawaySession.SetLockRetryCount(4);
        // The exception must reach the caller, yet only after the lock and the retry count have
        // been put back.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 RunExclusive(dm, LockRefused, OthersOn, []() { throw std::runtime_error("boom"); }));
        QCOMPARE(dm.DaysawaySession.LockRetryCount(), 4);
        auto second = fixture.SecondCopy();
        QVERIFY(!ExclusiveOperationRunning(*second));
    }

    void slotsAreTakenLowestFirst()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        auto second = fixture.SecondCopy();
        auto third = fixture.SecondCopy();
        QCOMPARE(AcquireUserSlot(fixture.DataMod()), 1);
        QCOMPARE(AcquireUserSlot(*second), 2);
        // Frees slot 1 while 2 stays taken: the third copy must fill the gap rather than go on to
        // 3, leaving two users.
        ReleaseUserSlot(fixture.DataMod(), 1);
        QCOMPARE(AcquireUserSlot(*third), 1);
        QCOMPARE(CountActiveUsers(*second), 2);
    }

    void noFreeSlotIsReported()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        auto other = fixture.SecondCopy();
        // One other copy occupies every slot by itself, so the next request finds none.
        for (int n = 1; n <= MaxUserSlots; ++n)
            QVERIFY(other->tblEmps.LockSemaphore(n));
        TDaysawayDataMod &dm = fixture.DataMod();
        dm.DaysawaySession.SetLockRetryCount(2);
        QVERIFY_THROWS_EXCEPTION(ENoUserSlot, AcquireUserSlot(dm));
        QCOMPARE(dm.DaysawaySession.LockRetryCount(), 2);
        QCOMPARE(CountActiveUsers(dm), MaxUserSlots);
        // With 700 as the single gap, the search has to pass 699 taken slots to find it.
        other->tblEmps.UnlockSemaphore(700);
        QCOMPARE(AcquireUserSlot(dm), 700);
    }

    void twoProcesses()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain(); // the two helpers are the copies
        Holder first(fixture.Settings().Path());
        const QString firstSlot = first.Expect(QStringLiteral("SLOT"));
        Holder second(fixture.Settings().Path());
        const QString secondSlot = second.Expect(QStringLiteral("SLOT"));
        QCOMPARE(QSet<QString>({firstSlot, secondSlot}), QSet<QString>({"1", "2"}));
        QCOMPARE(first.Ask("count", QStringLiteral("COUNT")), QStringLiteral("2"));
        QCOMPARE(second.Ask("count", QStringLiteral("COUNT")), QStringLiteral("2"));
        // Nothing follows REFUSED on its line; a timeout would give a different text and fail
        // here.
        QCOMPARE(first.Ask("exclusive", QStringLiteral("REFUSED")), QString());

        second.KillHard();
        // The killed copy's slot no longer counts, so the first is alone and its exclusive run
        // passes.
        QCOMPARE(first.Ask("count", QStringLiteral("COUNT")), QStringLiteral("1"));
        QCOMPARE(first.Ask("exclusive", QStringLiteral("PASS")), QString());
    }

    // Under a running copy the start checks no table, so the check beside the start is not begun at
    // all: it would only read the file from under the start until it is cancelled. Asking costs no
    // file of the folder, and a slot freed by a copy that died is free again.
    void aConnectedCopyStartsNoEarlyCheck()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        fixture.CloseMain();
        const QString folder = fixture.Folder();
        {
            // The check is destroyed at the end of this block, so that it does not overlap with
            // the helper's start.
            std::unique_ptr<db::BackgroundCheck> alone = StartEarlyCheck(folder);
            QVERIFY(alone);
            QCOMPARE(alone->Verdict(QStringLiteral("Employee")), db::CheckVerdict::Sound);
        }

        Holder other(fixture.Settings().Path());
        // Waiting for the slot line matters: before it, the helper may not be connected yet.
        QCOMPARE(other.Expect(QStringLiteral("SLOT")), QStringLiteral("1"));
        QVERIFY(CopyConnectedTo(folder));
        QVERIFY(!StartEarlyCheck(folder));

        other.KillHard();
        QVERIFY(!CopyConnectedTo(folder));
        QVERIFY(StartEarlyCheck(folder));

        TempDataFolder empty;
        QVERIFY(!CopyConnectedTo(empty.Path()));
        // The question alone must not create the lock file in a folder without a database.
        QVERIFY(!QFileInfo::exists(empty.FilePath(QLatin1String(db::Database::LockFileName))));
        QVERIFY(!StartEarlyCheck(QString()));
    }
};

QTEST_GUILESS_MAIN(tst_UserSlots)
#include "tst_UserSlots.moc"
