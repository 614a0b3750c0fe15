#include <QtTest>

#include <sys/stat.h>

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

int Mode(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets an environment variable for one case and puts the old value back.
struct EnvScope {
    QByteArray name;
    QByteArray saved;
    bool had;
    EnvScope(const char *n, const QByteArray &value) : name(n), saved(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    ~EnvScope()
    {
        if (had)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

} // namespace

class TestSystemInstance : public QObject {
    Q_OBJECT

    // Every case runs in a runtime folder of its own, as a desktop session gives one.
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // The lock and the socket live in a folder only this user may enter: the session's runtime folder
    // when it is private, else a folder of the user's own made with mode 0700.
    void lockAndSocketStayInAPrivateFolder_data()
    {
        QTest::addColumn<QString>("runtime");   // "private", "open" (mode 0755) or "" (unset)
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << "private" << true;
        QTest::newRow("runtime folder others may enter") << "open" << false;
        QTest::newRow("no runtime folder") << "" << false;
    }
    void lockAndSocketStayInAPrivateFolder()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QTemporaryDir runtimeDir;
        QTemporaryDir home;
        QVERIFY(runtimeDir.isValid() && home.isValid());
        const auto mode = runtime == QLatin1String("open") ? 0755 : 0700;
        QCOMPARE(::chmod(QFile::encodeName(runtimeDir.path()).constData(), mode_t(mode)), 0);
        EnvScope xdg("XDG_RUNTIME_DIR", runtime.isEmpty() ? QByteArray() : QFile::encodeName(runtimeDir.path()));
        EnvScope cache("XDG_CACHE_HOME", QByteArray());
        EnvScope homeVar("HOME", QFile::encodeName(home.path()));

        const QString folder = SingleInstance::RuntimeFolder();
        QVERIFY(!folder.isEmpty());
        QCOMPARE(folder == runtimeDir.path(), inRuntime);
        if (!inRuntime)
            QCOMPARE(folder, home.path() + QStringLiteral("/.cache/daysaway2-run"));
        QCOMPARE(Mode(folder), 0700);

        SingleInstance first(UniqueName("private"));
        QVERIFY(first.TryBecomePrimary());
        QCOMPARE(QFileInfo(first.LockFilePath()).absolutePath(), folder);
        QCOMPARE(QFileInfo(first.SocketFilePath()).absolutePath(), folder);
        QVERIFY(QFileInfo::exists(first.LockFilePath()));
        QVERIFY(QFileInfo::exists(first.SocketFilePath()));
        QSignalSpy restore(&first, &SingleInstance::RestoreRequested);
        SingleInstance second(UniqueName("private"));
        QVERIFY(!second.TryBecomePrimary());
        QVERIFY(second.NotifyPrimary());
        QVERIFY(restore.wait(10000));
    }

    // A private folder of the user's that was left open is closed again; one of someone else's (here:
    // a link to the shared temporary folder) is never used.
    void ownFallbackFolderIsClosedAndALinkRefused()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        EnvScope xdg("XDG_RUNTIME_DIR", QByteArray());
        EnvScope cache("XDG_CACHE_HOME", QByteArray());
        EnvScope homeVar("HOME", QFile::encodeName(home.path()));
        const QString folder = home.path() + QStringLiteral("/.cache/daysaway2-run");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
        QCOMPARE(SingleInstance::RuntimeFolder(), folder);
        QCOMPARE(Mode(folder), 0700);

        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(QDir::tempPath(), folder));
        QCOMPARE(SingleInstance::RuntimeFolder(), QString());
        SingleInstance unguarded(UniqueName("link"));
        QVERIFY(unguarded.TryBecomePrimary());   // runs, rather than not at all
        QCOMPARE(unguarded.LockFilePath(), QString());
    }

    // Anyone may put files into the shared temporary folder: one under the program's name there must
    // not keep the program from starting.
    void strangersFileInTheSharedTempFolderIsHarmless()
    {
        const QString name = UniqueName("stranger");
        SingleInstance probe(name);
        const QString planted = QDir::temp().filePath(probe.ServerName() + QStringLiteral(".lock"));
        QVERIFY(QDir().mkpath(planted));   // a folder where the lock file would go: no lock can be taken
        const auto cleanup = qScopeGuard([&] { QDir(planted).removeRecursively(); });
        SingleInstance first(name);
        QVERIFY(first.TryBecomePrimary());
    }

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
        QVERIFY(QFileInfo::exists(next.LockFilePath()));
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
