// The splash window: its version line and its part in the start-up sequence.
#include <QtTest>
#include <QDialog>
#include <QLabel>
#include <QPointer>

#include "windows/dialogs/Splash.h"

class TestSplash : public QObject {
    Q_OBJECT

private slots:
    void cleanup()
    {
        ReleaseStartupSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void versionParts_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("build");

        QTest::newRow("release shown") << "3.2.1.45" << "Version 3.2.1" << "45";
        QTest::newRow("release 0 left out") << "3.2.0.45" << "Version 3.2" << "45";
        QTest::newRow("three parts: no build") << "2.0.0" << "Version 2.0" << "";
        QTest::newRow("three parts with release") << "2.1.3" << "Version 2.1.3" << "";
        QTest::newRow("two parts") << "4.1" << "Version 4.1" << "";
        QTest::newRow("no version") << "" << "" << "";
        QTest::newRow("build cut to 15") << "1.0.2.1234567890123456789" << "Version 1.0.2" << "123456789012345";
        QTest::newRow("build is all after the third point") << "1.0.2.7.9" << "Version 1.0.2" << "7.9";
    }

    void versionParts()
    {
        QFETCH(QString, fileVersion);
        QFETCH(QString, line);
        QFETCH(QString, build);
        QCOMPARE(VersionLineText(fileVersion), line);
        QCOMPARE(VersionBuildText(fileVersion), build);
    }

    // Shown at once over everything, sized to its picture, the hourglass up for the data modules.
    void startupRole()
    {
        TfrmSplash *splash = ShowStartupSplash();
        QVERIFY(splash);
        QCOMPARE(StartupSplash(), splash);
        QVERIFY(splash->isVisible());
        QVERIFY(!splash->BuildFlag);
        QVERIFY(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(splash->size(), QSize(TfrmSplash::PictureWidth, TfrmSplash::PictureHeight));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

        auto *version = splash->findChild<QLabel *>(QStringLiteral("lblVersion"));
        auto *edition = splash->findChild<QLabel *>(QStringLiteral("lblEdition"));
        QVERIFY(version && edition);
        QCOMPARE(edition->text(), QStringLiteral("Administrator"));
        QVERIFY(!ProgramFileVersion().isEmpty());
        QCOMPARE(version->text(), VersionLineText(ProgramFileVersion()));
        for (QLabel *label : {version, edition}) {
            QVERIFY(label->font().bold());
            QVERIFY(QRect(QPoint(0, 0), splash->size()).contains(label->geometry()));
        }
    }

    // The data module releases it on a failure, the main window at its deferred start; either may come
    // second.
    void releasedOnce()
    {
        QPointer<TfrmSplash> splash = ShowStartupSplash();
        ReleaseStartupSplash();
        QVERIFY(!StartupSplash());
        QVERIFY(splash && !splash->isVisible());
        ReleaseStartupSplash();
        RepaintStartupSplash();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!splash);
    }

    // The splash stays on top of everything: the first question or message of the start-up (a modal
    // window: the data-folder dialog, a folder browser, a message box) must not open under it. Windows
    // that ask nothing, such as the main window, leave it up.
    void modalWindowOfTheStartReleasesIt()
    {
        QPointer<TfrmSplash> splash = ShowStartupSplash();
        QWidget plain;
        plain.show();
        QCOMPARE(StartupSplash(), splash.data());
        QVERIFY(splash->isVisible());

        QDialog question;
        bool splashUpWhileAsked = true;
        QTimer::singleShot(0, &question, [&]() {
            splashUpWhileAsked = splash && splash->isVisible();
            question.reject();
        });
        question.exec();
        QVERIFY(!splashUpWhileAsked);
        QVERIFY(!StartupSplash());

        // Once released, a later modal window finds nothing to do, and a new splash is guarded again.
        QDialog later;
        QTimer::singleShot(0, &later, [&later]() { later.reject(); });
        later.exec();
        QPointer<TfrmSplash> again = ShowStartupSplash();
        QDialog another;
        QTimer::singleShot(0, &another, [&another]() { another.reject(); });
        another.exec();
        QVERIFY(!StartupSplash());
        QVERIFY(again && !again->isVisible());
    }

    void buildFlag_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<bool>("buildFlag");
        QTest::addColumn<QString>("line");

        QTest::newRow("start-up role: no build") << "3.2.1.45" << false << "Version 3.2.1";
        QTest::newRow("build flag") << "3.2.1.45" << true << "Version 3.2.1   Build 45";
        QTest::newRow("build flag, release 0") << "3.2.0.45" << true << "Version 3.2   Build 45";
        QTest::newRow("build flag without a build") << "2.0.0" << true << "Version 2.0";
    }

    void buildFlag()
    {
        QFETCH(QString, fileVersion);
        QFETCH(bool, buildFlag);
        QFETCH(QString, line);

        TfrmSplash splash;
        splash.ShowVersion(fileVersion);
        splash.BuildFlag = buildFlag;
        splash.RunActivate();
        splash.RunActivate();   // activated again: the build is not added twice
        QCOMPARE(splash.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), line);
    }
};

QTEST_MAIN(TestSplash)
#include "tst_Splash.moc"
