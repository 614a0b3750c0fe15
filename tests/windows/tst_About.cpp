// The Help menu's about box and problem-report window.
#include <QtTest>
#include <QLabel>
#include <QPushButton>

#include "core/AppGlobals.h"
#include "core/settings/SupportContacts.h"
#include "platform/system/SystemServices.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/TestDatabase.h"
#include "windows/dialogs/About.h"
#include "windows/dialogs/Bugs.h"
#include "windows/dialogs/Splash.h"
#include "windows/UiServices.h"

namespace {
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
}

// The tests share two process-wide states, the shell-open handler and the stack of override
// cursors. cleanup() resets both after each test, also after a failed one, so no test starts with
// what another left.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InstallUiServices(); }

    void cleanup()
    {
        // The handler set in problemReport() captures that function's locals by reference, so it
        // must not outlive the test.
        SetShellOpenHandler({});
        // Override cursors are stacked; a single restore would uncover an earlier one.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void aboutShowsProgram()
    {
        TAboutBox about;
        // The box is not shown here, so its activation step is run by hand before the labels are
        // read.
        about.RunActivate();
        QCOMPARE(about.windowTitle(), QStringLiteral("About Daysaway 2"));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblProductName"))->text(), QStringLiteral("Daysaway 2"));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblEdition"))->text(), QStringLiteral("Administrator"));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
                 VersionLineText(ProgramFileVersion()));
        QVERIFY(!about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text().isEmpty());
        QVERIFY(!about.findChild<QLabel *>(QStringLiteral("lblCopyright"))->text().isEmpty());
        auto *ok = about.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        QVERIFY(ok);
        ok->click();
        QCOMPARE(about.result(), int(QDialog::Accepted));
    }

    void aboutVersionLine_data()
    {
        QTest::addColumn<QString>("fileVersion");
        QTest::addColumn<bool>("buildFlag");
        QTest::addColumn<QString>("line");

        QTest::newRow("with build") << "3.2.1.45" << true << "Version 3.2.1   (Build 45)";
        QTest::newRow("without build flag") << "3.2.1.45" << false << "Version 3.2.1";
        QTest::newRow("release 0") << "3.2.0.45" << true << "Version 3.2   (Build 45)";
        // The release number is not a build.
        QTest::newRow("three-part version") << "2.0.3" << true << "Version 2.0.3";
    }

    void aboutVersionLine()
    {
        QFETCH(QString, fileVersion);
        QFETCH(bool, buildFlag);
        QFETCH(QString, line);

        TAboutBox about;
        about.ShowVersion(fileVersion);
        // Set after ShowVersion(), so the finished line has to follow the flag as it stands when
        // the box is activated.
        about.BuildFlag = buildFlag;
        about.RunActivate();
        about.RunActivate();   // again after its own message box: the build is not added twice
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), line);
    }

    void aboutResetsCursor()
    {
        // Stands for a wait cursor left on by whatever ran before the box was opened.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        TAboutBox about;
        about.RunActivate();
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void dataFileLocation()
    {
        TestDatabase db;
        // The database has to be open before the double click, since the message is expected to
        // name its folder.
        QVERIFY(db.Open());
        MessageRecorder messages;
        TAboutBox about;
        auto *icon = about.findChild<QLabel *>(QStringLiteral("ProgramIcon"));
        QVERIFY(icon);
        QTest::mouseDClick(icon, Qt::LeftButton);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Data file location"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("Daysaway Data files are located in: ") + QDir::toNativeSeparators(db.Folder()));
        QCOMPARE(messages.Last().type, mtInformation);
    }

    void problemReport_data()
    {
        QTest::addColumn<QString>("emailSetting");
        QTest::addColumn<QString>("shownAddress");
        QTest::addColumn<QString>("opened");

        QTest::newRow("built-in address") << "" << SupportEmailAddress() << "mailto:" + SupportEmailAddress();
        QTest::newRow("installation address") << "help@payroll.example" << "help@payroll.example"
                                              << "mailto:help@payroll.example";
        // A setting cannot smuggle headers into the new message.
        QTest::newRow("no extra mail fields") << "help@payroll.example?bcc=x@evil.example"
                                              << "help@payroll.example?bcc=x@evil.example"
                                              << "mailto:help@payroll.example%3Fbcc=x@evil.example";
    }

    void problemReport()
    {
        QFETCH(QString, emailSetting);
        QFETCH(QString, shownAddress);
        QFETCH(QString, opened);

        SettingsSandbox settings;
        // The row with an empty setting writes nothing at all, so it covers a missing value and
        // not a stored empty one.
        if (!emailSetting.isEmpty())
            settings.SetMachineValue(InitKey, QStringLiteral("SupportEmail"), emailSetting);
        QStringList targets;
        QCursor *cursorDuringOpen = nullptr;
        bool hourglass = false;
        // Takes the place of the real shell call, so no mail program starts; returning true
        // reports the opening as successful.
        SetShellOpenHandler([&](const QString &target) {
            targets << target;
            // The cursor has to be looked at in here: by the time the click returns, the override
            // is expected to be gone again.
            cursorDuringOpen = QGuiApplication::overrideCursor();
            hourglass = cursorDuringOpen && cursorDuringOpen->shape() == Qt::WaitCursor;
            return true;
        });

        TfrmBugs bugs;
        bugs.RunActivate();
        QCOMPARE(bugs.windowTitle(), QStringLiteral("Reporting Problems"));
        auto *email = bugs.findChild<QLabel *>(QStringLiteral("lblEmail"));
        QVERIFY(email);
        QCOMPARE(email->text(), shownAddress);
        QVERIFY(email->font().underline());
        QTest::mouseClick(email, Qt::LeftButton);
        // Comparing the whole list also catches a link that is opened twice.
        QCOMPARE(targets, QStringList{opened});
        QVERIFY(hourglass);
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestAbout)
#include "tst_About.moc"
