// Start-up pieces: who the program acts for, and the network-settings check over seeded machine values.
#include <QtTest>
#include <QLabel>
#include <csignal>
#include <sys/resource.h>
#include <stdexcept>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/StartUp.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"
#include "forms/FormBase.h"
#include "forms/RegUpdate.h"
#include "windows/UiServices.h"
#include "support/MessageRecorder.h"
#include "support/SettingsSandbox.h"
#include "support/TestDatabase.h"

namespace {

// Each network key belongs to one registry family: the LanmanServer, LanmanWorkstation and NetWare
// keys are checked for NT, the FileSystem, Vredir, Novell and Nwredir keys for 9x. The helpers
// below match seeds to these constants by exact text, so a key spelled differently in a seed would
// not be found.
const QString LanmanServer = QStringLiteral("\\System\\CurrentControlSet\\Services\\LanmanServer\\Parameters");
const QString LanmanWorkstation = QStringLiteral("\\System\\CurrentControlSet\\Services\\LanmanWorkstation\\Parameters");
const QString NetWare = QStringLiteral("\\System\\CurrentControlSet\\Services\\NetWareWorkstation\\Parameters");
const QString FileSystem = QStringLiteral("\\System\\CurrentControlSet\\Control\\FileSystem");
const QString Vredir = QStringLiteral("\\System\\CurrentControlSet\\Services\\VxD\\VREDIR");
const QString Novell = QStringLiteral("\\Network\\Novell\\System Config\\Netware Dos Requester");
const QString Nwredir = QStringLiteral("\\System\\CurrentControlSet\\Services\\VxD\\NWREDIR");
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

// One registry value to write before the check runs. The type held by `value` matters as much as
// its content: the check reads some settings as integers, some as text and some as binary, and a
// setting stored as another type gives an access error, not a warning.
struct Seed {
    QString key;
    QString name;
    QVariant value;   // QString, int or QByteArray; invalid leaves the value out
};
using Seeds = QList<Seed>;

// The NT baseline: two values under each of three keys, all integer 0. No name occurs twice in the
// list, so With() can pick a value by its name alone.
Seeds SafeNT()
{
    return {{LanmanServer, "CachedOpenLimit", 0}, {LanmanServer, "EnableOpLocks", 0},
            {LanmanWorkstation, "UseOpportunisticLocking", 0}, {LanmanWorkstation, "UtilizeNtCaching", 0},
            {NetWare, "File Caching", 0}, {NetWare, "Opportunistic Locking", 0}};
}

// The 9x baseline mixes all three types. The explicit lengths are needed for the binary values:
// built without one, "\x00" would end at its first byte and give an empty array, which is the
// separate case of a binary that holds no setting.
Seeds Safe9x()
{
    return {{FileSystem, "AsyncFileCommit", QByteArray("\x01", 1)}, {FileSystem, "SoftCompatMode", 0},
            {Vredir, "DiscardCacheOnOpen", QByteArray("\x01", 1)}, {Novell, "Cache Writes", QStringLiteral("No")},
            {Novell, "Opportunistic Locking", QStringLiteral("No")}, {Nwredir, "ReadCaching", QByteArray("\x00", 1)}};
}

// The safe set with one value replaced (or left out when `value` is invalid).
Seeds With(Seeds seeds, const QString &name, const QVariant &value)
{
    // The list came in by value, so the caller's baseline stays as it was. A name that matches no
    // seed changes nothing and raises no error: a misspelled name in a row would quietly test the
    // unchanged set.
    for (Seed &seed : seeds) {
        if (seed.name == name)
            seed.value = value;
    }
    return seeds;
}

Seeds Without(Seeds seeds, const QString &key)
{
    // Drops every value of the key, so that seeding never creates the key itself. That differs
    // from With() and an invalid value, where the key still exists through its other value: the NT
    // check passes over an absent key but fails on an absent value.
    seeds.removeIf([&](const Seed &seed) { return seed.key == key; });
    return seeds;
}

QByteArray ReadAll(const QString &path)
{
    // A file that cannot be opened reads as empty. When a row seeds nothing and no machine file
    // exists, before and after then compare equal, while a file written by the check would show up
    // as a difference.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Lets addColumn() and QFETCH carry these types inside a QVariant. The macro has to stand at
// global scope, so it follows the end of the unnamed namespace.
Q_DECLARE_METATYPE(Seeds)
Q_DECLARE_METATYPE(RegistryFamily)

class TestStartUp : public QObject {
    Q_OBJECT

private:
    // The user name and the registry family are global to the program. init() saves them here and
    // cleanup() puts them back, so no test sees what an earlier one chose.
    QString m_previousUser;
    RegistryFamily m_previousFamily = RegistryFamily::Other;

private slots:
    void initTestCase() { InstallUiServices(); }

    // The program's names are set without a display name, so the window system adds nothing to the
    // windows' titles: the display name follows the application's name rather than a fixed one.
    void noDisplayNameJoinsTheTitles()
    {
        // The display name falls back to the application's name only while none has been set.
        // Renaming the application to "probe" shows which case holds: a display name set by
        // SetApplicationNames() would not follow the change.
        SetApplicationNames();
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quellmark"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Daysaway 2"));
        const QString name = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        const QString display = QGuiApplication::applicationDisplayName();
        // The real name goes back before the comparison, because a failing QCOMPARE leaves the
        // function at once and later tests would run as "probe".
        QCoreApplication::setApplicationName(name);
        QCOMPARE(display, QStringLiteral("probe"));
    }

    // Runs before each test function, and before each row of those that have data; cleanup()
    // follows each one, also after a failure.
    void init()
    {
        m_previousUser = CurrentUserName;
        m_previousFamily = CurrentRegistryFamily();
    }
    // The hooks must go as well as the globals: the modal script and the shell handler capture
    // local variables of the test by reference, and those no longer exist once the test function
    // has returned.
    void cleanup()
    {
        CurrentUserName = m_previousUser;
        SetRegistryFamily(m_previousFamily);
        SetLogonNameProvider({});
        SetExecModalScript({});
        SetShellOpenHandler({});
    }

    void settleUserName_data()
    {
        // The first element of `commandLine` is the program's own path, so the user name is the
        // second one; anything after it, such as "extra", is ignored.
        QTest::addColumn<QStringList>("commandLine");
        QTest::addColumn<QString>("logonName");
        QTest::addColumn<bool>("logonFails");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("convertOnly");

        const QString program = QStringLiteral("/opt/daysaway/Daysaway2");
        // 25 letters and 10 more make 35 characters; the expected name keeps 25 + 5 = 30 of them.
        const QString longName = QStringLiteral("A").repeated(25) + QStringLiteral("BCDEFGHIJ");
        const QString cut = QStringLiteral("A").repeated(25) + QStringLiteral("BCDEF");
        // A character outside the basic plane takes two units; cutting between them would leave half of it.
        const QString wide = QStringLiteral("x").repeated(29) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("y");

        QTest::newRow("argument wins over logon name") << QStringList{program, "jsmith", "extra"} << "logon" << false
                                                       << "jsmith" << false;
        QTest::newRow("no argument: logon name") << QStringList{program} << "mjones" << false << "mjones" << false;
        QTest::newRow("empty logon name: default") << QStringList{program} << "" << false << "DaysawayUser_1" << false;
        QTest::newRow("logon lookup fails: default") << QStringList{program} << "" << true << "DaysawayUser_1" << false;
        QTest::newRow("empty argument names nobody") << QStringList{program, ""} << "mjones" << false << "mjones" << false;
        // Blanks count as no name, yet the row with " Pat O'Neil " keeps its outer spaces: the
        // test for an empty name disregards spaces, but the name itself is not trimmed.
        QTest::newRow("blank argument names nobody") << QStringList{program, "   "} << "" << false << "DaysawayUser_1"
                                                     << false;
        QTest::newRow("long argument cut to lock room") << QStringList{program, longName} << "" << false << cut << false;
        QTest::newRow("long logon name cut to lock room") << QStringList{program} << longName << false << cut << false;
        QTest::newRow("cut keeps whole characters") << QStringList{program, wide} << "" << false
                                                    << QStringLiteral("x").repeated(29) << false;
        QTest::newRow("argument kept verbatim") << QStringList{program, " Pat O'Neil "} << "" << false << " Pat O'Neil "
                                                << false;
        // The mode is recognised in either case, while the name stays as typed. The whole argument
        // has to match, so "CONVERTONLY2" is an ordinary user.
        QTest::newRow("migration mode, lower case") << QStringList{program, "convertonly"} << "mjones" << false
                                                    << "convertonly" << true;
        QTest::newRow("migration mode, upper case") << QStringList{program, "CONVERTONLY"} << "" << false
                                                    << "CONVERTONLY" << true;
        QTest::newRow("similar name is a user") << QStringList{program, "CONVERTONLY2"} << "" << false
                                                << "CONVERTONLY2" << false;
    }

    void settleUserName()
    {
        QFETCH(QStringList, commandLine);
        QFETCH(QString, logonName);
        QFETCH(bool, logonFails);
        QFETCH(QString, expected);
        QFETCH(bool, convertOnly);

        // The provider stays installed until cleanup(), after this function's variables are gone,
        // so it holds copies of them.
        SetLogonNameProvider([=]() -> QString {
            if (logonFails)
                throw std::runtime_error("Access is denied");
            return logonName;
        });
        MessageRecorder messages;
        // A known leftover value shows that the call really assigns the global; otherwise a name
        // from the row before could match by chance.
        CurrentUserName = QStringLiteral("previous");

        QCOMPARE(SettleCurrentUserName(commandLine), expected);
        QCOMPARE(CurrentUserName, expected);
        QVERIFY(CurrentUserName.size() <= MaxUserNameLength);
        QCOMPARE(IsConvertOnlyMode(), convertOnly);
        // Only a failing lookup is reported, with the exception's own text in the message. An
        // empty logon name leads to the same default without a message.
        if (logonFails) {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().kind, MessageRequest::Plain);
            QCOMPARE(messages.Last().instruction,
                     QStringLiteral("The following error occurred obtaining the Network UserID\n\nAccess is denied\n\n"
                                    "A default value will be used."));
        } else {
            QCOMPARE(messages.Count(), 0);
        }
    }

    void checkNetworkRegistry_data()
    {
        // A failed check ends in one of two ways, which is why the result and the warning have
        // separate columns. An unsafe or absent value opens the warning window and gives no
        // message; a value of the wrong type gives the access error message and no window.
        QTest::addColumn<RegistryFamily>("family");
        QTest::addColumn<Seeds>("seeds");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<bool>("warningShown");
        QTest::addColumn<QString>("messageText");   // part of the registry error message, empty for none

        const QString accessError = QStringLiteral("Unable to properly update Registry settings");
        const auto NT = RegistryFamily::WindowsNT;
        const auto W9x = RegistryFamily::Windows9x;

        QTest::newRow("no Windows family: nothing tested")
            << RegistryFamily::Other << With(SafeNT(), "EnableOpLocks", 1) << true << false << QString();
        QTest::newRow("NT: all values present and 0") << NT << SafeNT() << true << false << QString();
        QTest::newRow("NT: no keys at all are skipped") << NT << Seeds{} << true << false << QString();
        // Compare this row with "value absent from an existing key" below: without its key a
        // setting is passed over, but with the key present a missing value counts as unsafe.
        QTest::newRow("NT: absent key skipped, never created") << NT << Without(SafeNT(), NetWare) << true << false
                                                               << QString();
        QTest::newRow("NT: non-zero value") << NT << With(SafeNT(), "EnableOpLocks", 1) << false << true << QString();
        QTest::newRow("NT: value absent from an existing key")
            << NT << With(SafeNT(), "UtilizeNtCaching", QVariant()) << false << true << QString();
        // The text "0" is not accepted in place of the number 0: the type is judged before the
        // content.
        QTest::newRow("NT: value stored as text") << NT << With(SafeNT(), "CachedOpenLimit", QStringLiteral("0"))
                                                  << false << false << accessError;
        QTest::newRow("NT: the older family's unsafe keys are not looked at")
            << NT << SafeNT() + With(Safe9x(), "Cache Writes", QStringLiteral("Yes")) << true << false << QString();
        QTest::newRow("9x: all safe") << W9x << Safe9x() << true << false << QString();
        QTest::newRow("9x: string not No") << W9x << With(Safe9x(), "Cache Writes", QStringLiteral("Yes")) << false
                                           << true << QString();
        QTest::newRow("9x: first byte wrong") << W9x << With(Safe9x(), "ReadCaching", QByteArray("\x01", 1)) << false
                                              << true << QString();
        QTest::newRow("9x: integer not 0") << W9x << With(Safe9x(), "SoftCompatMode", 2) << false << true << QString();
        // Three binary lengths, three outcomes: one byte is compared with the wanted one, an empty
        // value counts as unsafe and shows the warning, and two bytes are an access error even
        // though the first is the right 01.
        QTest::newRow("9x: empty binary holds no setting")
            << W9x << With(Safe9x(), "DiscardCacheOnOpen", QByteArray()) << false << true << QString();
        QTest::newRow("9x: binary longer than one byte")
            << W9x << With(Safe9x(), "AsyncFileCommit", QByteArray("\x01\x00", 2)) << false << false << accessError;
        QTest::newRow("9x: integer where binary is read") << W9x << With(Safe9x(), "AsyncFileCommit", 1) << false
                                                          << false << accessError;
        QTest::newRow("9x: integer where text is read") << W9x << With(Safe9x(), "Opportunistic Locking", 0) << false
                                                        << false << accessError;
        QTest::newRow("9x: the NT family's unsafe keys are not looked at")
            << W9x << Safe9x() + With(SafeNT(), "EnableOpLocks", 1) << true << false << QString();
    }

    void checkNetworkRegistry()
    {
        QFETCH(RegistryFamily, family);
        QFETCH(Seeds, seeds);
        QFETCH(bool, passes);
        QFETCH(bool, warningShown);
        QFETCH(QString, messageText);

        SettingsSandbox settings;
        // Seeding comes before the snapshot of the machine file, so any later difference stems
        // from the check.
        for (const Seed &seed : seeds) {
            if (seed.value.isValid())
                settings.SetMachineValue(seed.key, seed.name, seed.value);
        }
        // A key whose value is left out still exists through its other values.
        const QByteArray machineBefore = ReadAll(settings.MachineFile());

        SetRegistryFamily(family);
        int warnings = 0;
        // Answers every modal dialog with Accepted so that the check never waits for a user, but
        // counts only the registry warning.
        SetExecModalScript([&](QDialog *dialog) {
            if (qobject_cast<TfrmRegUpdate *>(dialog))
                ++warnings;
            return int(QDialog::Accepted);
        });
        MessageRecorder messages;

        QCOMPARE(CheckNetworkRegistry(), passes);
        QCOMPARE(warnings, warningShown ? 1 : 0);
        if (messageText.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
        } else {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Registry access error"));
            QVERIFY(messages.Last().content.startsWith(messageText));
            QCOMPARE(messages.Last().type, mtInformation);
        }
        // The check only ever reads the machine scope.
        QCOMPARE(ReadAll(settings.MachineFile()), machineBefore);
        // Confirms through the registry itself that the check did not create the key. For the row
        // without NetWare no seed matches, so KeyExists() has to be false; for the safe NT set it
        // has to be true.
        AppRegistry registry;
        registry.SetRoot(AppRegistry::LocalMachine);
        QCOMPARE(registry.KeyExists(NetWare), std::any_of(seeds.begin(), seeds.end(), [](const Seed &s) {
                     return s.key == NetWare && s.value.isValid();
                 }));
    }

    void downloadLink_data()
    {
        QTest::addColumn<QString>("machineValue");
        QTest::addColumn<QString>("userValue");
        QTest::addColumn<QString>("opened");

        // An empty column means that the value is not written at all. The rows give the order of
        // precedence: the machine's setting, then the user's, then the built-in address.
        QTest::newRow("built-in address") << "" << "" << QString::fromLatin1(DefaultLinkprobeAddress);
        QTest::newRow("user setting") << "" << "https://intranet.example/tools/lp" << "https://intranet.example/tools/lp";
        QTest::newRow("installation setting first") << "https://mirror.example/lp" << "https://intranet.example/tools/lp"
                                                    << "https://mirror.example/lp";
    }

    void downloadLink()
    {
        QFETCH(QString, machineValue);
        QFETCH(QString, userValue);
        QFETCH(QString, opened);

        SettingsSandbox settings;
        if (!machineValue.isEmpty())
            settings.SetMachineValue(InitKey, QStringLiteral("LinkprobeURL"), machineValue);
        if (!userValue.isEmpty())
            settings.SetUserValue(InitKey, QStringLiteral("LinkprobeURL"), userValue);
        QStringList targets;
        // Takes the place of opening a browser: the handler notes the target and reports success.
        // Comparing the whole list also proves that one click opens exactly one address.
        SetShellOpenHandler([&](const QString &target) {
            targets << target;
            return true;
        });

        TfrmRegUpdate warning;
        auto *link = warning.findChild<QLabel *>(QStringLiteral("Label4"));
        QVERIFY(link);
        QCOMPARE(link->text(), QStringLiteral("Download Linkprobe Utility"));
        QVERIFY(link->font().bold());
        QTest::mouseClick(link, Qt::LeftButton);
        QCOMPARE(targets, QStringList{opened});
    }

    void warningWindowTexts()
    {
        TfrmRegUpdate warning;
        QCOMPARE(warning.windowTitle(), QStringLiteral("Daysaway 2"));
        QStringList texts;
        for (QLabel *label : warning.findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral(
            "These changes should not affect your network access and have been recommended by Microsoft.")));
        auto *ok = warning.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        QVERIFY(ok);
        // Runs in place of the modal loop and presses the window's own button. A dialog's result
        // starts as Rejected, so Accepted at the end shows that cmdOK is wired to accept the
        // window.
        SetExecModalScript([](QDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            return dialog->result();
        });
        TForm owner;
        QCOMPARE(owner.ExecModal(&warning), int(QDialog::Accepted));
    }

    // Settings that cannot be written end the start-up with a message, never silently: while the data
    // module opens (it notes every start in them) and when the program's folder is saved afterwards.
    void unwritableSettingsEndStartupWithMessage_data()
    {
        // `late` decides when writing stops working. If false, the limit is in place before
        // anything opens; if true, it is set at the first RepaintSplash call inside
        // OpenProgramData(), so the settings written before that still succeed and the later save
        // fails.
        QTest::addColumn<bool>("late");
        QTest::addColumn<QString>("detail");
        QTest::newRow("while the data opens") << false << "Failed to set data for 'AutoCreateDatabase'";
        QTest::newRow("saving the program folder") << true << "Unable to save the Daysaway settings in ";
    }
    void unwritableSettingsEndStartupWithMessage()
    {
        QFETCH(bool, late);
        QFETCH(QString, detail);
        TestDatabase db;
        QVERIFY(db.Open());

        // A file-size limit below any settings file lets nothing be written, even for root; reads go on.
        struct rlimit previousLimit = {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &previousLimit), 0);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the program can report.
        const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        // Serves twice: it keeps the late case from setting the limit again at each repaint, and
        // it is verified at the end, so the test cannot pass if the limit was never applied.
        bool limited = false;
        const auto limitWrites = [&]() {
            // Only the soft limit is lowered, to 8 bytes. The hard limit stays as it was, which
            // lets the old value be restored without special rights.
            struct rlimit tiny = previousLimit;
            tiny.rlim_cur = 8;
            limited = ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
        };
        if (!late)
            limitWrites();

        TDaysawayDataMod dataMod;
        // The hooks replace what would disturb a test run: progress is only counted, and a request
        // to terminate does nothing, so the checks below are still reached.
        dataMod.MakeProgress = []() { return std::make_unique<CountingProgress>(); };
        dataMod.TerminateApplication = []() {};
        int released = 0;
        dataMod.ReleaseSplash = [&released]() { ++released; };
        dataMod.RepaintSplash = [&]() {
            if (!limited)
                limitWrites();
        };
        MessageRecorder messages;
        std::unique_ptr<TDeletedDataMod> store;
        // The limit and the signal handler are restored directly after this call and before any
        // check, because a failing check returns at once and would leave the rest of the run
        // unable to write files.
        const bool opened = OpenProgramData(dataMod, store);
        ::setrlimit(RLIMIT_FSIZE, &previousLimit);
        std::signal(SIGXFSZ, previousSignal);

        QVERIFY(limited);
        QVERIFY(!opened);
        QVERIFY(StartupFailed);
        QVERIFY(released > 0);
        // Exactly one message: the failure must not be reported again on its way out of
        // OpenProgramData().
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Daysaway start-up error"));
        QVERIFY2(messages.Last().content.contains(detail), qPrintable(messages.Last().content));
        QVERIFY(messages.Last().content.endsWith(QStringLiteral("Daysaway will now close.")));
        // The flag is global and init() does not save it, so it is cleared here for the next row.
        StartupFailed = false;
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_StartUp.moc"
