#include <QtTest>

#include "platform/system/SingleInstance.h"

namespace {

QString HelperPath()
{
    return QStringLiteral(TEST_HELPER_DIR "/instance_helper");
}

QString UniqueName(const char *what)
{
    return QStringLiteral("DaysawayTest-%1-%2").arg(QLatin1String(what)).arg(QCoreApplication::applicationPid());
}

} // namespace

class TestSystemInstance : public QObject {
    Q_OBJECT
private slots:
    void secondCopyInThisProcessIsNotPrimary()
    {
        SingleInstance first(UniqueName("same"));
        QVERIFY(first.TryBecomePrimary());
        QSignalSpy restore(&first, &SingleInstance::RestoreRequested);
        SingleInstance second(UniqueName("same"));
        QCOMPARE(second.ServerName(), first.ServerName());
        QVERIFY(!second.TryBecomePrimary());
        QVERIFY(second.NotifyPrimary());
        QVERIFY(restore.wait(10000));
        QCOMPARE(restore.count(), 1);
    }

    void secondProcessReachesTheFirst()
    {
        SingleInstance first(UniqueName("process"));
        QVERIFY(first.TryBecomePrimary());
        QSignalSpy restore(&first, &SingleInstance::RestoreRequested);
        QProcess helper;
        helper.start(HelperPath(), {QStringLiteral("notify"), UniqueName("process")});
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("secondary"));
        QCOMPARE(helper.exitCode(), 0);
        QVERIFY(restore.count() == 1 || restore.wait(10000));
    }

    void namesDifferByBase()
    {
        SingleInstance a(UniqueName("a"));
        SingleInstance b(UniqueName("b"));
        QVERIFY(a.TryBecomePrimary());
        QVERIFY(b.TryBecomePrimary());
        QVERIFY(a.ServerName() != b.ServerName());
    }

    // A copy that crashed leaves its lock and socket behind; the next copy must still start.
    void crashedCopyIsTakenOver()
    {
        const QString name = UniqueName("crash");
        QProcess helper;
        helper.start(HelperPath(), {QStringLiteral("crash"), name});
        QVERIFY(helper.waitForFinished(20000));
        QCOMPARE(helper.readAllStandardOutput().trimmed(), QByteArray("primary"));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

        SingleInstance next(name);
        QVERIFY(QFileInfo::exists(QDir::temp().filePath(next.ServerName() + QStringLiteral(".lock"))));
        QVERIFY(next.TryBecomePrimary());
        QSignalSpy restore(&next, &SingleInstance::RestoreRequested);
        SingleInstance later(name);
        QVERIFY(!later.TryBecomePrimary());
        QVERIFY(later.NotifyPrimary());
        QVERIFY(restore.wait(10000));
    }

    void notifyWithoutAFirstCopyFails()
    {
        SingleInstance alone(UniqueName("alone"));
        QVERIFY(!alone.NotifyPrimary());
    }

    void lockIsReleasedWithTheObject()
    {
        const QString name = UniqueName("release");
        {
            SingleInstance first(name);
            QVERIFY(first.TryBecomePrimary());
        }
        SingleInstance next(name);
        QVERIFY(next.TryBecomePrimary());
    }
};

QTEST_GUILESS_MAIN(TestSystemInstance)
#include "tst_SystemInstance.moc"
