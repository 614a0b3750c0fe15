/*
 * Checks the helpers that tell network file systems and drives from local ones, give the logon
 * name, special folders and versions, and open targets through the shell. Functions ending in
 * _data supply rows, and the test of the same name runs once for each. The set-up switches
 * standard paths to test mode before the cases run. Some cases depend on the machine: the
 * temporary folder must be on a local drive, and the special folders must exist or be creatable.
 */
#include <QtTest>

#include "platform/system/SystemServices.h"

class TestSystem : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void fileSystemTypes_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("network");
        // The upper-case row shows that case is ignored. A "fuse." prefix does not decide by
        // itself: fuse.sshfs is a network type, fuse.portal below is not.
        for (const char *t : {"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "NFS"})
            QTest::newRow(t) << QByteArray(t) << true;
        // An empty type counts as not network; its row is named "unknown" so that it can be told
        // apart in the output.
        for (const char *t : {"ext4", "xfs", "btrfs", "tmpfs", "overlay", "vfat", "fuse.portal", ""})
            QTest::newRow(*t ? t : "unknown") << QByteArray(t) << false;
    }
    void fileSystemTypes()
    {
        QFETCH(QByteArray, type);
        QFETCH(bool, network);
        QCOMPARE(IsNetworkFileSystemType(type), network);
    }

    void localDrives_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("local");
        QTest::newRow("temp folder") << QDir::tempPath() << true;
        // A path that does not exist yet must still get an answer, here the same as the temporary
        // folder above it.
        QTest::newRow("missing folder below temp") << QDir::tempPath() + "/no/such/folder" << true;
        QTest::newRow("share path") << "//server/share/Daysaway 2" << false;
        QTest::newRow("share path, backslashes") << "\\\\server\\share" << false;
    }
    void localDrives()
    {
        QFETCH(QString, path);
        QFETCH(bool, local);
        QCOMPARE(IsLocalDrive(path), local);
    }

    void logonName()
    {
        const QString name = LogonName();
        QVERIFY(!name.isEmpty());
        QVERIFY(!name.contains(u'/'));
    }

    void specialFoldersExistAndAreWritable_data()
    {
        QTest::addColumn<int>("kind");
        // The kind travels as an int, which QFETCH can read without a registered metatype, and is
        // cast back in the test.
        QTest::newRow("common app data") << int(SpecialFolderKind::CommonAppData);
        QTest::newRow("local app data") << int(SpecialFolderKind::LocalAppData);
        QTest::newRow("documents") << int(SpecialFolderKind::Personal);
    }
    void specialFoldersExistAndAreWritable()
    {
        QFETCH(int, kind);
        const QString folder = SpecialFolder(SpecialFolderKind(kind));
        QVERIFY(!folder.isEmpty());
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(QFileInfo(folder).isWritable());
        // With no slash at the end, "/name" can be appended without doubling it.
        QVERIFY(!folder.endsWith(u'/'));
    }

    void shellOpenGoesThroughTheHandler()
    {
        QStringList opened;
        ShellOpenHandler previous = SetShellOpenHandler([&](const QString &target) {
            opened << target;
            return true;
        });
        QVERIFY(ShellOpen(QStringLiteral("mailto:support@example.com")));
        QVERIFY(ShellOpen(QStringLiteral("/tmp/report.pdf")));
        // The handler holds a reference to the local list, so it must not outlive this function.
        // It is put back before the comparison, which returns early when it fails.
        SetShellOpenHandler(previous);
        QCOMPARE(opened, QStringList({QStringLiteral("mailto:support@example.com"),
                                      QStringLiteral("/tmp/report.pdf")}));
    }

    void versions()
    {
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
        // Without an argument the compiled-in version wins, and the application version set above
        // is used only when that one is empty.
        QCOMPARE(ProgramVersion(), QStringLiteral(DAYSAWAY_COMPILED_VERSION).isEmpty()
                                       ? QStringLiteral("1.2.3")
                                       : QStringLiteral(DAYSAWAY_COMPILED_VERSION));
        QCOMPARE(ProgramVersion("2.0.0"), QStringLiteral("2.0.0"));
        // An empty argument is not a version: the result is the application version.
        QCOMPARE(ProgramVersion(""), QStringLiteral("1.2.3"));
        QCOMPARE(FileVersion(QCoreApplication::applicationFilePath(), "2.0.0"), QStringLiteral("2.0.0"));
        // Only the running program's own file takes the given version; another file gives an empty
        // string, whether it exists or not.
        QCOMPARE(FileVersion(QStringLiteral("/bin/sh"), "2.0.0"), QString());
        QCOMPARE(FileVersion(QStringLiteral("/no/such/file"), "2.0.0"), QString());
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_System.moc"
