// The help given to the desktop's browser and the program's own help window: a browser that fails to
// start leaves the page to the own window, one that starts keeps it; the own window closes by keys.
#include <QtTest>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/AppGlobals.h"
#include "core/help/HelpContexts.h"
#include "platform/system/SystemServices.h"
#include "support/ExternalTools.h"
#include "support/MessageRecorder.h"
#include "widgets/help/HelpContext.h"
#include "widgets/help/HelpViewer.h"
#include "widgets/help/HelpWindow.h"

namespace {

QString InstalledHelp()
{
    return QDir(QStringLiteral(DAYSAWAY_BIN_DIR)).filePath(QStringLiteral("help"));
}

QStringList Lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The openers the program started and has not seen end yet.
QList<QProcess *> RunningOpeners()
{
    return QCoreApplication::instance()->findChildren<QProcess *>(QString(), Qt::FindDirectChildrenOnly);
}

// A desktop without a desktop environment, in a folder of its own: the defaults (mimeapps.list) name a
// browser's desktop file for web pages, and the opener does what xdg-open does there: it runs that
// browser with the address, waits for it, and fails when the browser fails.
class BrowserDesktop {
public:
    BrowserDesktop()
    {
        if (!m_dir.isValid())
            return;
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QDir().mkpath(m_dir.filePath(QStringLiteral("share/applications")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("config")));
        WriteShellScript(bin + QStringLiteral("/xdg-mime"),
                         QStringLiteral("[ \"$1 $2\" = 'query default' ] || exit 1\n"
                                        "sed -n \"s|^$3=\\([^;]*\\).*|\\1|p\" \"$XDG_CONFIG_HOME/mimeapps.list\" | head -n 1\n"));
        WriteShellScript(bin + QStringLiteral("/xdg-open"),
                         QStringLiteral("entry=\"$XDG_DATA_HOME/applications/$(xdg-mime query default text/html)\"\n"
                                        "browser=$(sed -n 's/^Exec=\\([^ ]*\\).*/\\1/p' \"$entry\" 2>/dev/null)\n"
                                        "[ -n \"$browser\" ] || exit 3\n"
                                        "\"$browser\" \"$1\" || exit 4\n"));
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("share"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("system"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        for (const char *variable : {"BROWSER", "DEFAULT_BROWSER", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"})
            qunsetenv(variable);
    }
    bool IsValid() const { return m_dir.isValid(); }

    // The default browser for web pages: it notes the address it is given, then runs `body`.
    void SetBrowser(const QString &body)
    {
        QFile::remove(Given());
        const QString program = m_dir.filePath(QStringLiteral("bin/web-browser"));
        WriteShellScript(program, QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\n%2\n").arg(Given(), body));
        QFile entry(m_dir.filePath(QStringLiteral("share/applications/web-browser.desktop")));
        if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
            entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Web Browser\nExec=%1 %u\n"
                                       "MimeType=text/html;\nTerminal=false\n")
                            .arg(program)
                            .toUtf8());
        QFile defaults(m_dir.filePath(QStringLiteral("config/mimeapps.list")));
        if (defaults.open(QIODevice::WriteOnly | QIODevice::Truncate))
            defaults.write("[Default Applications]\ntext/html=web-browser.desktop\n");
    }
    // The addresses the browser was given.
    QStringList GivenAddresses() const { return Lines(Given()); }

private:
    QString Given() const { return m_dir.filePath(QStringLiteral("given")); }
    QTemporaryDir m_dir;
};

} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT

private:
    BrowserDesktop m_desktop;
    HelpContextHandler m_previousHelp;

private slots:
    void initTestCase()
    {
        QVERIFY(m_desktop.IsValid());
        m_previousHelp = SetHelpContextHandler({});
        InstallHelpViewer();
        SetHelpFolder(InstalledHelp());
        SetShellOpenHandler({}); // the system's own opener, here the desktop's
    }
    void cleanupTestCase()
    {
        SetHelpFolder(QString());
        SetHelpContextHandler(m_previousHelp);
        SetMessageHelpHandler({});
    }
    void cleanup()
    {
        for (QProcess *opener : RunningOpeners()) {
            opener->kill();
            opener->waitForFinished(5000);
        }
        if (THelpWindow *window = THelpWindow::Current())
            delete window;
    }

    void browserFailsOrShowsThePage_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<bool>("ownWindow");
        QTest::newRow("refuses to run as root")
            << "echo 'Running as root without --no-sandbox is not supported.' >&2\nexit 1" << true;
        QTest::newRow("hands the page over and ends") << "exit 0" << false;
        // (its output let go, so the test's own ends with the test)
        QTest::newRow("stays open with the page") << "exec sleep 30 </dev/null >/dev/null 2>&1" << false;
    }
    // The desktop's default browser gets the page at its place; when it fails, the program's own window
    // shows the page instead, at the same place and without a message. Waiting for a browser that stays
    // open holds nothing up.
    void browserFailsOrShowsThePage()
    {
        QFETCH(QString, browser);
        QFETCH(bool, ownWindow);
        m_desktop.SetBrowser(browser);
        QVERIFY(GraphicalBrowserInstalled());
        MessageRecorder messages;
        ShowHelpContext(QuickStartHelpContext);
        QTRY_COMPARE(m_desktop.GivenAddresses().size(), 1);
        const QUrl given(m_desktop.GivenAddresses().first());
        QCOMPARE(QFileInfo(given.toLocalFile()).fileName(), QStringLiteral("first-steps.html"));
        QCOMPARE(given.fragment(), QStringLiteral("quick-start"));
        if (ownWindow) {
            QTRY_VERIFY(THelpWindow::Current());
            THelpWindow *window = THelpWindow::Current();
            QVERIFY(window->isVisible());
            QCOMPARE(window->Browser()->source(), given);
            QVERIFY(!window->Browser()->toPlainText().trimmed().isEmpty());
        } else if (browser.startsWith(QLatin1String("exit"))) {
            // the opener's end is seen, and it was a success
            QTRY_VERIFY(RunningOpeners().isEmpty());
            QCoreApplication::processEvents();
            QVERIFY(!THelpWindow::Current());
        } else {
            QCOMPARE(RunningOpeners().size(), 1);
            QVERIFY(!THelpWindow::Current());
        }
        QCOMPARE(messages.Count(), 0);
    }

    // The own window closes with Escape, wherever its focus is, and its Close button has a key of its own.
    void ownWindowClosesByKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Close's key") << 0 << int(Qt::AltModifier);
    }
    void ownWindowClosesByKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QPointer<THelpWindow> window = THelpWindow::ShowAt(HelpUrl(HelpTopicFor(HelpContentsContext)));
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        if (key == 0) {
            auto *close = window->findChild<QPushButton *>(QStringLiteral("cmdClose"));
            QVERIFY(close);
            const QKeySequence mnemonic = QKeySequence::mnemonic(close->text());
            QVERIFY2(!mnemonic.isEmpty(), qPrintable(close->text()));
            for (QPushButton *other : window->findChildren<QPushButton *>())
                if (other != close)
                    QVERIFY2(QKeySequence::mnemonic(other->text()) != mnemonic, qPrintable(other->text()));
            key = mnemonic[0].key();
        }
        window->Browser()->setFocus();
        QTest::keyClick(window->Browser(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(TestHelpWindow)
#include "tst_HelpWindow.moc"
