// The help: every help context the program passes leads to an installed page and a place on it, the
// pages' own links hold, and the windows' help, the message boxes' Help button, the Help menu's items and
// the first start open the right address.
#include <QtTest>
#include <QDirIterator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/help/HelpContexts.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"
#include "support/ExternalTools.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "windows/dialogs/DayTip.h"
#include "widgets/help/HelpViewer.h"
#include "widgets/help/HelpWindow.h"
#include "windows/main/Main.h"

namespace {

const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

QString InstalledHelp()
{
    return QDir(QStringLiteral(DAYSAWAY_BIN_DIR)).filePath(QStringLiteral("help"));
}

QString SourceRoot()
{
    return QDir::cleanPath(QStringLiteral(TEST_DATA_DIR) + QStringLiteral("/../.."));
}

QString ReadText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QSet<QString> Ids(const QString &page)
{
    QSet<QString> ids;
    static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
    for (const QRegularExpressionMatch &match : id.globalMatch(page))
        ids.insert(match.captured(1));
    return ids;
}

// "page.html#anchor" of a help address in `folder`; the address itself when it lies elsewhere.
QString PlaceOf(const QString &target, const QString &folder)
{
    const QUrl url(target);
    const QFileInfo file(url.toLocalFile());
    if (!url.isLocalFile() || QDir(file.absolutePath()) != QDir(folder))
        return target;
    return file.fileName() + (url.hasFragment() ? QLatin1Char('#') + url.fragment() : QString());
}

// The block that holds the place named `anchor`.
QTextBlock AnchorBlock(const QTextDocument &document, const QString &anchor)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return block;
    return QTextBlock();
}

// A desktop of its own on PATH: an opener that notes what it was given and shows nothing, as xdg-open
// does with a console browser or none, and an answer to `xdg-mime query default text/html` with the
// applications folders it is looked up in.
class FakeDesktop {
public:
    FakeDesktop()
    {
        if (!m_dir.isValid())
            return;
        const QString bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QDir().mkpath(Applications());
        WriteShellScript(bin + QStringLiteral("/xdg-open"),
                         QStringLiteral("printf '%s\\n' \"$1\" >> '%1'\n").arg(OpenedList()));
        WriteShellScript(bin + QStringLiteral("/xdg-mime"),
                         QStringLiteral("[ \"$*\" = 'query default text/html' ] && cat '%1' 2>/dev/null\nexit 0\n")
                             .arg(m_dir.filePath(QStringLiteral("html-handler"))));
        qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("share"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_dir.filePath(QStringLiteral("system"))));
        for (const char *variable : {"BROWSER", "DEFAULT_BROWSER"})
            qunsetenv(variable);
    }
    bool IsValid() const { return m_dir.isValid(); }

    // The handler the desktop names for web pages: "graphical" (installed), "console" (installed, run in a
    // terminal), "not installed" (a name without its desktop file) or "none".
    void SetHtmlHandler(const QString &kind)
    {
        QFile::remove(OpenedList());
        QString name;
        if (kind == QLatin1String("graphical") || kind == QLatin1String("console")) {
            name = kind + QStringLiteral("-browser.desktop");
            QFile entry(Applications() + QLatin1Char('/') + name);
            if (entry.open(QIODevice::WriteOnly | QIODevice::Truncate))
                entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=Browser\nExec=browser %u\n"
                                           "MimeType=text/html;\nTerminal=%1\n")
                                .arg(kind == QLatin1String("console") ? QStringLiteral("true") : QStringLiteral("false"))
                                .toUtf8());
        } else if (kind == QLatin1String("not installed")) {
            name = QStringLiteral("removed-browser.desktop");
        }
        QFile answer(m_dir.filePath(QStringLiteral("html-handler")));
        if (answer.open(QIODevice::WriteOnly | QIODevice::Truncate) && !name.isEmpty())
            answer.write(name.toUtf8() + '\n');
    }
    // What the opener was given, one address a line.
    QStringList Opened() const
    {
        const QString text = ReadText(OpenedList());
        return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString Applications() const { return m_dir.filePath(QStringLiteral("share/applications")); }
    QString OpenedList() const { return m_dir.filePath(QStringLiteral("opened")); }
    QTemporaryDir m_dir;
};

} // namespace

class TestHelpContexts : public QObject {
    Q_OBJECT

private:
    SettingsSandbox m_settings;
    QTemporaryDir m_cache;
    FakeDesktop m_desktop;
    QStringList m_opened;
    bool m_shellWorks = true;
    HelpContextHandler m_previousHelp;
    QString m_previousUser;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.IsValid());
        QVERIFY(m_desktop.IsValid());
        // The filled-in support page goes to the user's cache: a private one here.
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        QVERIFY(SupportPageCopyPath().startsWith(m_cache.path()));
        m_previousUser = CurrentUserName;
        CurrentUserName = QStringLiteral("HelpReader");
        m_previousHelp = SetHelpContextHandler({});
        InstallHelpViewer();
    }
    void cleanupTestCase()
    {
        SetHelpContextHandler(m_previousHelp);
        SetMessageHelpHandler({});
        CurrentUserName = m_previousUser;
    }
    void init()
    {
        m_opened.clear();
        m_shellWorks = true;
        m_desktop.SetHtmlHandler(QStringLiteral("graphical"));
        SetHelpFolder(InstalledHelp());
        SetShellOpenHandler([this](const QString &target) {
            m_opened << target;
            return m_shellWorks;
        });
    }
    void cleanup()
    {
        SetShellOpenHandler({});
        SetHelpFolder(QString());
    }

    // Every topic's page is installed beside the program and holds the topic's place.
    void everyTopicHasItsPage()
    {
        QVERIFY(!HelpTopics().isEmpty());
        for (const THelpTopic &topic : HelpTopics()) {
            const QString path = QDir(InstalledHelp()).filePath(topic.Page);
            QVERIFY2(QFileInfo::exists(path), qPrintable(QStringLiteral("%1: no page %2").arg(topic.Context).arg(path)));
            if (!topic.Anchor.isEmpty())
                QVERIFY2(Ids(ReadText(path)).contains(topic.Anchor),
                         qPrintable(QStringLiteral("%1: %2 has no place \"%3\"").arg(topic.Context).arg(topic.Page, topic.Anchor)));
        }
    }

    // Every help context written in the program's sources has a topic of its own.
    void everyContextInTheSourcesHasATopic()
    {
        const QList<QRegularExpression> patterns{
            QRegularExpression(QStringLiteral("ShowHelpContext\\(\\s*(\\d+)\\s*\\)")),
            QRegularExpression(QStringLiteral("SetHelpContext\\(\\s*(\\d+)\\s*\\)")),
            QRegularExpression(QStringLiteral("[Hh]elpContext\\w*\\s*(?:=|\\{)\\s*(\\d+)")),
            QRegularExpression(QStringLiteral("AppMessageDlg\\([^;]*?,\\s*(\\d{2,})\\s*\\)\\s*;")),
            QRegularExpression(QStringLiteral("RecordMessageDlg\\([^;]*?,\\s*(\\d{2,})\\s*\\)\\s*;")),
        };
        // A wizard's pages take their contexts from its base onwards.
        const QRegularExpression wizard(QStringLiteral("TWizardBase\\([^;{]*?,\\s*(\\d{3,})\\s*,"));
        constexpr int WizardPages = 6;

        QMap<int, QString> found;
        for (const char *folder : {"core", "windows", "reports", "exchange", "maintenance", "companions", "app"}) {
            QDirIterator files(QDir(SourceRoot()).filePath(QLatin1String(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                const QString text = ReadText(path);
                for (const QRegularExpression &pattern : patterns)
                    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
                        found.insert(match.captured(1).toInt(), QFileInfo(path).fileName());
                for (const QRegularExpressionMatch &match : wizard.globalMatch(text))
                    for (int page = 0; page < WizardPages; ++page)
                        found.insert(match.captured(1).toInt() + page, QFileInfo(path).fileName());
            }
        }
        // The scan finds what it should: the lock conflicts, the main window, the entry dialog, the
        // preferences and the export wizard.
        for (int known : {7100, 1110, 10, 520, 1220, 1415})
            QVERIFY2(found.contains(known), qPrintable(QStringLiteral("scan missed %1").arg(known)));
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            QVERIFY2(HasHelpTopic(it.key()), qPrintable(QStringLiteral("%1 (%2) has no help topic").arg(it.key()).arg(it.value())));
    }

    // The pages' links lead to installed pages and to places that exist.
    void linksBetweenPagesHold()
    {
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#:]*)(?:#([^\"]*))?\""));
        const QDir folder(InstalledHelp());
        int links = 0;
        for (const QString &name : folder.entryList({QStringLiteral("*.html")}, QDir::Files)) {
            const QString page = ReadText(folder.filePath(name));
            for (const QRegularExpressionMatch &match : link.globalMatch(page)) {
                const QString target = match.captured(1).isEmpty() ? name : match.captured(1);
                QVERIFY2(folder.exists(target), qPrintable(name + QStringLiteral(" links to missing ") + target));
                if (!match.captured(2).isEmpty())
                    QVERIFY2(Ids(ReadText(folder.filePath(target))).contains(match.captured(2)),
                             qPrintable(name + QStringLiteral(" links to missing place ") + target + '#' + match.captured(2)));
                ++links;
            }
        }
        QVERIFY(links > 20);
    }

    // Where each way of asking for help leads.
    void helpOpensItsPlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("place");
        QTest::newRow("contents") << "menu contents" << 0 << "index.html";
        QTest::newRow("quick start") << "menu quick start" << 0 << "first-steps.html#quick-start";
        QTest::newRow("main window") << "window" << 1110 << "calendar.html#main-window";
        QTest::newRow("managers' access tab") << "window" << 1242 << "first-steps.html#access-managers";
        QTest::newRow("export wizard's last page") << "window" << 1415 << "exchange.html#export-summary";
        QTest::newRow("print setup") << "window" << 284000 << "reports.html#print-setup";
        QTest::newRow("context without a topic") << "window" << 999 << "index.html";
        QTest::newRow("lock conflict message") << "message" << 7100 << "copies.html#record-in-use";
        QTest::newRow("refused sign-in message") << "message" << 7400 << "first-steps.html#sign-in";
    }
    void helpOpensItsPlace()
    {
        QFETCH(QString, how);
        QFETCH(int, context);
        QFETCH(QString, place);
        if (how == QLatin1String("menu contents"))
            ShowHelpContents();
        else if (how == QLatin1String("menu quick start"))
            ShowQuickStart();
        else if (how == QLatin1String("window"))
            ShowHelpContext(context);
        else
            ShowMessageHelp(context);
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened.first().startsWith(QLatin1String("file://")));
        QCOMPARE(PlaceOf(m_opened.first(), InstalledHelp()), place);
    }

    // Technical Support shows the installation's support settings, as text, with links still leading
    // into the help folder.
    void technicalSupportShowsTheSettings()
    {
        m_settings.SetMachineValue(InitKey, QStringLiteral("SupportEmail"), QStringLiteral("desk@example.org"));
        m_settings.SetMachineValue(InitKey, QStringLiteral("SupportFax"), QStringLiteral("<b>0800</b> & 1"));
        ShowTechnicalSupport();
        QCOMPARE(m_opened.size(), 1);
        const QUrl opened(m_opened.first());
        QCOMPARE(opened.toLocalFile(), SupportPageCopyPath());
        QCOMPARE(opened.fragment(), QStringLiteral("support"));
        const QString page = ReadText(SupportPageCopyPath());
        QVERIFY(page.contains(QStringLiteral("<a href=\"mailto:desk@example.org\">desk@example.org</a>")));
        QVERIFY(page.contains(QStringLiteral("&lt;b&gt;0800&lt;/b&gt; &amp; 1")));
        QVERIFY(!page.contains(QStringLiteral("<b>0800")));
        QVERIFY(page.contains(QStringLiteral("(555) 010-0142"))); // the built-in voice mail, not set here
        QVERIFY(Ids(page).contains(QStringLiteral("support")));
        const QString base = QUrl::fromLocalFile(QDir(InstalledHelp()).absolutePath() + '/').toString();
        QVERIFY2(page.contains(QStringLiteral("<base href=\"%1\"").arg(base)), qPrintable(page.left(300)));
        // The installed page itself is left as it is.
        QVERIFY(ReadText(QDir(InstalledHelp()).filePath(QStringLiteral("support.html"))).contains(QStringLiteral("support@quellmark.example")));
        QFile::remove(m_settings.MachineFile());
    }

    // A missing page is reported, never passed over in silence.
    void failuresAreReported()
    {
        MessageRecorder messages;
        QTemporaryDir empty;
        SetHelpFolder(empty.path());
        QVERIFY(!OpenHelpContext(1110));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Help not available"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("calendar.html")));
        QVERIFY(!THelpWindow::Current());
    }

    void withoutABrowserTheOwnWindowShowsThePlace_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QString>("htmlHandler"); // what the desktop names for web pages
        QTest::newRow("first start's quick start, a console browser")
            << "first start" << 10 << "first-steps.html" << "quick-start" << "console";
        QTest::newRow("export wizard's last page, no browser")
            << "window" << 1415 << "exchange.html" << "export-summary" << "none";
        QTest::newRow("contents, a browser since removed") << "window" << 0 << "index.html" << "" << "not installed";
        QTest::newRow("lock conflict message, a console browser")
            << "message" << 7100 << "copies.html" << "record-in-use" << "console";
        QTest::newRow("technical support, no browser") << "window" << 30 << "support.html" << "support" << "none";
    }
    // No graphical browser on the desktop, though its opener starts and says it succeeded: the program's
    // own help window shows the page at the topic's place, with no message, and its links lead on through
    // the help folder; the opener is given nothing.
    void withoutABrowserTheOwnWindowShowsThePlace()
    {
        QFETCH(QString, how);
        QFETCH(int, context);
        QFETCH(QString, page);
        QFETCH(QString, anchor);
        QFETCH(QString, htmlHandler);
        m_desktop.SetHtmlHandler(htmlHandler);
        SetShellOpenHandler({}); // the system's own opener
        MessageRecorder messages;
        if (how == QLatin1String("first start")) {
            AppRegistry registry;
            registry.SetRoot(AppRegistry::CurrentUser);
            registry.DeleteKey(InitKey);
            ShowStartupHelp(nullptr);
        } else if (how == QLatin1String("message")) {
            ShowMessageHelp(context);
        } else {
            ShowHelpContext(context);
        }
        QCOMPARE(messages.Count(), 0);
        QPointer<THelpWindow> window = THelpWindow::Current();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        THelpBrowser *browser = window->Browser();
        QCOMPARE(QFileInfo(browser->source().toLocalFile()).fileName(), page);
        QCOMPARE(browser->source().fragment(), anchor);
        QVERIFY(!browser->toPlainText().trimmed().isEmpty());
        QCOMPARE(window->windowTitle(), browser->documentTitle());
        // the place is in view, at its top unless the page ends before it could get there
        if (!anchor.isEmpty()) {
            const QTextBlock place = AnchorBlock(*browser->document(), anchor);
            QVERIFY(place.isValid());
            const int top = browser->cursorRect(QTextCursor(place)).top();
            const QScrollBar *bar = browser->verticalScrollBar();
            QVERIFY2(top >= 0 && top < browser->viewport()->height() && (top < 40 || bar->value() == bar->maximum()),
                     qPrintable(QString::number(top)));
        }
        if (context == 30)
            QVERIFY(browser->toPlainText().contains(QStringLiteral("(555) 010-0142")));
        // a link into the help folder, from whichever folder the page was shown from
        browser->setSource(QUrl(QStringLiteral("records.html")));
        QCOMPARE(browser->documentTitle(), QStringLiteral("Keeping the records - Daysaway 2 Help"));
        window->close();
        QTRY_VERIFY(!window);
        QVERIFY(m_desktop.Opened().isEmpty());
    }

    // A graphical browser named by the desktop gets the page at its place through the system's opener,
    // and the program opens no window of its own.
    void aGraphicalBrowserGetsThePage()
    {
        SetShellOpenHandler({});
        MessageRecorder messages;
        ShowHelpContext(1415);
        QTRY_COMPARE(m_desktop.Opened().size(), 1);
        QCOMPARE(PlaceOf(m_desktop.Opened().first(), InstalledHelp()), QStringLiteral("exchange.html#export-summary"));
        QVERIFY(!THelpWindow::Current());
        QCOMPARE(messages.Count(), 0);
    }

    // Help asked for from a modal dialog opens a window that belongs to the dialog, so the dialog does
    // not block it; help asked for afterwards takes the same window or, with the dialog gone, a new one.
    void helpWindowBesideAModalDialog()
    {
        m_shellWorks = false;
        QDialog dialog;
        dialog.setModal(true);
        dialog.show();
        QTRY_COMPARE(QApplication::activeModalWidget(), &dialog);
        ShowHelpContext(520);
        QPointer<THelpWindow> window = THelpWindow::Current();
        QVERIFY(window);
        QVERIFY(window->parentWidget() == &dialog);
        QVERIFY(window->isWindow());
        ShowHelpContext(1110);
        QVERIFY(THelpWindow::Current() == window.data());
        QCOMPARE(QFileInfo(window->Browser()->source().toLocalFile()).fileName(), QStringLiteral("calendar.html"));
        dialog.close();
        ShowHelpContext(1110);
        QTRY_VERIFY(!window);
        QVERIFY(THelpWindow::Current());
        QVERIFY(!THelpWindow::Current()->parentWidget());
        THelpWindow::Current()->close();
    }

    // The first start of a user shows the quick start once; later starts show the tips or nothing.
    void firstStartShowsQuickStart()
    {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        registry.DeleteKey(InitKey);
        m_settings.SetUserValue(InitKey, QStringLiteral("ShowTips"), QStringLiteral("1"));
        ShowStartupHelp(nullptr);
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(PlaceOf(m_opened.first(), InstalledHelp()), QStringLiteral("first-steps.html#quick-start"));
        ShowStartupHelp(nullptr);
        QCOMPARE(m_opened.size(), 1);
    }
};

QTEST_MAIN(TestHelpContexts)
#include "tst_HelpContexts.moc"
