// The main window's frame: menus by the rights word, the deferred start against a running exclusive
// operation, what the first start shows, the employee box and the saved placement.
#include <QtTest>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/StartUp.h"
#include "core/settings/TPrefer.h"
#include "core/records/TEmp.h"
#include "core/data/UserSlots.h"
#include "platform/db/Query.h"
#include "platform/registry/AppRegistry.h"
#include "support/MessageRecorder.h"
#include "support/FileHold.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "support/TestDates.h"
#include "windows/dialogs/DayTip.h"
#include "core/help/HelpContexts.h"
#include "platform/system/SystemServices.h"
#include "widgets/help/HelpContext.h"
#include "widgets/help/HelpViewer.h"
#include "widgets/help/HelpWindow.h"
#include "windows/main/Main.h"
#include "widgets/controls/QMCombo.h"
#include "core/settings/AppSettings.h"
#include "core/records/UserRights.h"

namespace {

// The same name serves as the network logon, as CurrentUserName and as the row that init() puts
// into Users, so a test that changes nothing signs in as itself. Tests of a refused sign-in break
// that match by changing CurrentUserName or the Users rows.
const QString User = QStringLiteral("mainuser");
// Per-user key under which the start flags FirstTime and ShowTips and the Printer value are kept.
// Tests seed it before they build a window.
const QString InitKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");

// The mnemonic letter of a caption ("E&mp" gives "M"), empty when it has none ("&&" is a plain "&").
QString Mnemonic(const QString &caption)
{
    // The loop stops one character before the end because a lone "&" in last place has no letter
    // after it. In "E&mp" the match comes at i = 1 and the result is "M".
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        // Steps over the second "&" of a pair. Without it "A&&B" would be read again from that
        // second "&" and wrongly yield "B".
        ++i;
    }
    return QString();
}

// Captions whose mnemonic another one of the list already uses, as "caption/other".
QStringList SharedMnemonics(const QStringList &captions)
{
    // Maps each letter to the last caption seen with it, not the first. With "&File", "&Find" and
    // "&Fax" the result is "&Find/&File" and "&Fax/&Find", so a letter used three times gives two
    // entries.
    QMap<QString, QString> owners;
    QStringList shared;
    for (const QString &caption : captions) {
        const QString letter = Mnemonic(caption);
        // Captions without a mnemonic must drop out here, or they would all meet under the empty
        // key and be reported as sharing it.
        if (letter.isEmpty())
            continue;
        if (owners.contains(letter))
            shared << caption + QLatin1Char('/') + owners[letter];
        owners.insert(letter, caption);
    }
    return shared;
}

// Days of the calendar that are picked, as "column,row".
QStringList PickedDays(TfrmMain &window)
{
    // The scan goes column by column in a fixed order, so two results can be compared as plain
    // lists to see whether the picks changed.
    QStringList picked;
    for (int c = 0; c < TCalendarCells::Columns; ++c)
        for (int r = 0; r < TCalendarCells::Rows; ++r)
            if (window.CalendarCells().At(c, r).Pick.Picked)
                picked << QStringLiteral("%1,%2").arg(c).arg(r);
    return picked;
}

// Records the help contexts asked for and the modal dialogs opened, answering them with Cancel.
struct StartRecorder {
    QList<int> helpContexts;
    QStringList dialogs;
    HelpContextHandler previousHelp;
    ExecModalScript previousScript;
    StartRecorder()
    {
        // Both handlers capture this, so the recorder has to stay where it was built until its
        // destructor has put the old handlers back. Tests declare it before the window, which
        // makes the window go first and keeps its closing under the recorder too.
        previousHelp = SetHelpContextHandler([this](int context) { helpContexts << context; });
        previousScript = SetExecModalScript([this](QDialog *dialog) {
            // The class name from the meta object, such as "TfrmTips" or "TfrmExport", is what the
            // tests compare, so renaming a dialog class changes their expected values.
            dialogs << QString::fromLatin1(dialog->metaObject()->className());
            return int(QDialog::Rejected);
        });
    }
    ~StartRecorder()
    {
        SetHelpContextHandler(previousHelp);
        SetExecModalScript(previousScript);
    }
};

} // namespace

// One database is opened for the whole run, and init() brings its tables, the start flags and the
// rights globals back to a known state before each test row. Most tests build a window, run its
// deferred start by calling Timer1Timer() directly, and then look at the window, the database and
// the recorded messages.
class TestMain : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    LogonNameProvider m_previousLogon;
    DefaultPrinterLookup m_previousPrinter;

    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    void AddEmployee(int id, const QString &last, const QString &first, int dept, TDate end, bool active = true)
    {
        // An end date of 0 is stored as null, which marks a current employee; a real date makes a
        // former one. The start date is fixed at 1 January 2015, so an end date passed in should
        // be later than that.
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                            "EligibleFlag, DeptID) values (:ID, :L, :F, :S, :E, :A, 1, :D)"),
             {{"ID", id}, {"L", last}, {"F", first}, {"S", ToQDate(D(2015, 1, 1))},
              {"E", end ? QVariant(ToQDate(end)) : QVariant()}, {"A", active}, {"D", dept}});
    }
    // A main window shown and signed in, its deferred start not yet run.
    std::unique_ptr<TfrmMain> SignedInWindow()
    {
        // Showing the window is what signs it in, so SignedIn() is asked right after show(). A
        // refused sign-in gives a null pointer and destroys the window; callers must check with
        // QVERIFY(window) before using it.
        auto window = std::make_unique<TfrmMain>();
        window->show();
        if (!window->SignedIn())
            return nullptr;
        return window;
    }
    // A main window past its deferred start: boxes filled, enabled, the calendar focused.
    std::unique_ptr<TfrmMain> StartedWindow()
    {
        auto window = SignedInWindow();
        // A refused sign-in passes through as null, so the caller's own check still catches it.
        if (window)
            window->Timer1Timer();
        return window;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.Open());
        // These globals belong to the whole test process. A test that changes CurrentUserName has
        // to put it back, because init() does not reset it.
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        // Replaces the real logon lookup, so the results do not depend on the account that runs
        // the tests.
        m_previousLogon = SetLogonNameProvider([]() { return User; });
        // Reports a printer by default. Tests that expect no message after the deferred start rely
        // on this, since a missing printer brings up "Printer not detected".
        m_previousPrinter = SetDefaultPrinterLookup([]() { return std::optional<QString>(QStringLiteral("Office")); });
    }
    void cleanupTestCase()
    {
        SetLogonNameProvider(m_previousLogon);
        SetDefaultPrinterLookup(m_previousPrinter);
    }
    void init()
    {
        // Each row starts with one reason, one administrator and no employees. Tests that need the
        // employee box filled add their own employees.
        for (const char *table : {"Users", "Employee", "Reason", "Daysaway"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (1, 'Vacation', 1, 0)"));
        // A known user on a machine where the user has started the program before and turned tips off.
        Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (1, :N, 'A', 0)"), {{"N", User}});
        // With "N" and "1" the start shows neither the quick start nor the tips, so a test sees
        // only the help and dialogs it causes itself. startupHelpDecisions() overwrites or deletes
        // these two values.
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("FirstTime"), QStringLiteral("N"));
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("ShowTips"), QStringLiteral("1"));
        // Sign-in and several tests write these globals, so what one row leaves behind must not
        // reach the next.
        UserRights = urAdministratorDefault;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        EmpDisplayMode = 0;
    }

    // Each row names what must be hidden, and the test requires every other "mnu" action to be
    // visible. A new menu item with a rights mask therefore has to be added to the rows where it
    // disappears.
    void menusFollowRights_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<QStringList>("hidden");
        // Hidden whenever the administration right is missing. Each of the later rows starts from
        // this list because none of their rights words contains that right.
        const QStringList admin = {"mnuFileBackup", "mnuFileRestore", "mnuFileBar1", "mnuFileImport", "mnuEditUsers"};
        QTest::newRow("administrator") << urAdministratorDefault << QStringList();
        // Clears just the administration right from the full word, which shows that the five items
        // depend on it and that nothing else does.
        QTest::newRow("everything but administration") << (urAdministratorDefault & ~urAdministration) << admin;
        QTest::newRow("own entries only")
            << 1
            << (admin + QStringList{"mnuFileExport", "mnuFileBar3", "mnuEditGlobal", "mnuEditEmp", "mnuEditDept",
                                    "mnuEditFields", "mnuEditBar2", "mnuEditBenefit", "mnuEditReason", "mnuEditBar3",
                                    "mnuReportBar1", "mnuReportDeptInfo", "mnuReportEmpInfo", "mnuReportPolicyDetail",
                                    "mnuHelpQuickStart"});
        QTest::newRow("global entries only: no report menu")
            << 128
            << (admin + QStringList{"mnuFileExport", "mnuFileBar3", "mnuEditDaysaway", "mnuEditEmp", "mnuEditDept",
                                    "mnuEditFields", "mnuEditBar2", "mnuEditBenefit", "mnuEditReason", "mnuEditBar3",
                                    "mnuReport", "mnuReportDaysaway", "mnuReportCalendar", "mnuReportBalances",
                                    "mnuReportBar1", "mnuReportDeptInfo", "mnuReportEmpInfo", "mnuReportPolicyDetail"});
        // mnuReport is hidden here, yet mnuReportDaysaway, mnuReportCalendar and mnuReportBalances
        // are not in the list. An action keeps its own visible state when the menu above it is
        // hidden, so these three must still report themselves as visible.
        QTest::newRow("department viewer")
            << 2048
            << (admin + QStringList{"mnuFileBar3", "mnuEditGlobal", "mnuEditBar1", "mnuEditEmp", "mnuEditDept",
                                    "mnuEditFields", "mnuEditBar2", "mnuEditBenefit", "mnuEditReason", "mnuEditBar3",
                                    "mnuReport", "mnuReportBar1", "mnuReportDeptInfo", "mnuReportEmpInfo",
                                    "mnuReportPolicyDetail", "mnuHelpQuickStart"});
        QTest::newRow("no rights at all")
            << 0
            << (admin + QStringList{"mnuFileExport", "mnuFileBar3", "mnuEditDaysaway", "mnuEditGlobal", "mnuEditBar1",
                                    "mnuEditEmp", "mnuEditDept", "mnuEditFields", "mnuEditBar2", "mnuEditBenefit",
                                    "mnuEditReason", "mnuEditBar3", "mnuReport", "mnuReportDaysaway",
                                    "mnuReportCalendar", "mnuReportBalances", "mnuReportBar1", "mnuReportDeptInfo",
                                    "mnuReportEmpInfo", "mnuReportPolicyDetail", "mnuHelpQuickStart"});
    }
    void menusFollowRights()
    {
        QFETCH(int, rights);
        QFETCH(QStringList, hidden);
        TfrmMain window;
        // The rights are set after the window is built, and the window is never shown, so no
        // sign-in runs that could replace them.
        UserRights = rights;
        window.ApplyMenuRights();
        int checked = 0;
        for (QAction *action : window.findChildren<QAction *>()) {
            // Actions whose object name lacks the "mnu" prefix are left out of the check, because
            // the hidden lists say nothing about them.
            const QString name = action->objectName();
            if (!name.startsWith(QLatin1String("mnu")))
                continue;
            ++checked;
            QVERIFY2(action->isVisible() == !hidden.contains(name), qPrintable(name));
        }
        // Keeps the loop from passing on an empty or nearly empty search. The longest hidden list
        // has 26 names, so more than 30 checked items also means that some visible ones were
        // covered in every row.
        QVERIFY(checked > 30);
        // Commands without a mask stay whatever the rights.
        QVERIFY(window.MenuItem("mnuFileExit")->isVisible());
        QVERIFY(window.MenuItem("mnuEditPreferences")->isVisible());
        // A later, wider rights word shows them again.
        UserRights = urAdministratorDefault;
        // Rights must be applied in both directions: an item hidden under the narrow word has to
        // come back, not just stay as the last call left it.
        window.ApplyMenuRights();
        for (const QString &name : hidden)
            QVERIFY2(window.MenuItem(name)->isVisible(), qPrintable(name));
    }

    void deferredStartRefusedWhileExclusiveOperationRuns()
    {
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        auto other = m_db.SecondCopy();
        // The second copy takes the lock after this window has signed in and before its deferred
        // start. This is the gap the test is about: the sign-in succeeded, but the start must
        // still be refused.
        QVERIFY(other->tblReasons.LockSemaphore(1));
        window->Timer1Timer();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Daysaway access error"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("A Backup or Restore of the Daysaway database or a Data import process is in progress.  "
                                "Please try again later."));
        // The refusal must leave nothing behind: no visible window, no slot, no user counted as
        // active, and a stopped timer so that the start is not tried again.
        QVERIFY(!window->isVisible());
        QCOMPARE(window->UserSlot(), 0);
        QCOMPARE(CountActiveUsers(m_db.DataMod()), 0);
        QVERIFY(!window->Timer()->isActive());
        other->tblReasons.UnlockSemaphore(1);
    }

    // The window shows without asking for the default printer, which loads the printing system; the
    // deferred start asks once, before anything can print, and says when there is none.
    void printerFoundAtDeferredStart_data()
    {
        // An empty name stands for no printer and becomes std::nullopt in the lookup, because a
        // test data column of type QString cannot hold a missing value.
        QTest::addColumn<QString>("printer");
        QTest::newRow("a default printer") << QStringLiteral("Office");
        QTest::newRow("no printer") << QString();
    }
    void printerFoundAtDeferredStart()
    {
        QFETCH(QString, printer);
        int lookups = 0;
        // The lookup captures local variables by reference. The guard below puts the previous
        // lookup back on every way out, including the early return of a failed check, before those
        // variables go away.
        const DefaultPrinterLookup previous = SetDefaultPrinterLookup([&]() -> std::optional<QString> {
            ++lookups;
            return printer.isEmpty() ? std::nullopt : std::optional<QString>(printer);
        });
        const auto restore = qScopeGuard([&] { SetDefaultPrinterLookup(previous); });
        // Seeded with the opposite of the expected result: true when "Office" will be found, false
        // when nothing will. The later comparison can pass only if the deferred start really sets
        // it.
        NoPrinter = !printer.isEmpty();
        PrinterName = QStringLiteral("left from before");
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        // Showing and signing in must not have asked yet; the count moves from 0 to exactly 1
        // during Timer1Timer().
        QCOMPARE(lookups, 0);
        window->Timer1Timer();
        QCOMPARE(lookups, 1);
        QCOMPARE(NoPrinter, printer.isEmpty());
        QVERIFY(window->isEnabled());
        if (printer.isEmpty()) {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, QStringLiteral("Printer not detected"));
            // Without a printer the window is still usable, but the setup command is disabled.
            QVERIFY(!window->MenuItem(QStringLiteral("mnuFileSetup"))->isEnabled());
        } else {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(PrinterName, printer);
            QVERIFY(window->MenuItem(QStringLiteral("mnuFileSetup"))->isEnabled());
        }
        window->close();
    }
    // Closed before its deferred start, the window has not looked the printer up: the stored page
    // orientation stays as it was.
    void closedBeforeDeferredStartKeepsPrinterOrientation()
    {
        m_db.Settings().SetUserValue(InitKey, QStringLiteral("Printer"), QStringLiteral("1"));
        // Gives both globals known values, because the printer test leaves NoPrinter set to true
        // after its last row.
        NoPrinter = false;
        PrinterLandscape = false;
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        window->close();
        // The window is destroyed before the value is read, so anything its closing or its
        // destructor might write is included in the check.
        window.reset();
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        QVERIFY(registry.OpenKeyReadOnly(InitKey));
        QCOMPARE(registry.ReadString(QStringLiteral("Printer")), QStringLiteral("1"));
    }

    void deferredStartTakesSlotAndFillsBoxes()
    {
        // One current employee is needed for EmployeesExist() to be true; the reason comes from
        // init().
        AddEmployee(1, QStringLiteral("Able"), QStringLiteral("Ann"), 1, 0);
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        // Until the deferred start has run, the window is visible but disabled, so the user cannot
        // act on boxes that are not filled yet.
        QVERIFY(!window->isEnabled());
        window->Timer1Timer();
        QCOMPARE(messages.Count(), 0);
        QVERIFY(window->isVisible());
        QVERIFY(window->isEnabled());
        QVERIFY(window->UserSlot() > 0);
        QCOMPARE(CountActiveUsers(m_db.DataMod()), 1);
        QVERIFY(window->ReasonsExist());
        QVERIFY(window->EmployeesExist());
        QVERIFY(window->MenuItem("mnuEditGlobal")->isEnabled());
        // Another copy's exclusive operation now sees this copy present.
        auto other = m_db.SecondCopy();
        // The count is taken through the second copy's own data module, which proves that the slot
        // is visible in the shared database and not just in this process.
        QCOMPARE(CountActiveUsers(*other), 1);
        window->close();
        window.reset();
        // Closing and destroying the window must free the slot. A slot left taken would make this
        // copy look present to a later exclusive operation.
        QCOMPARE(CountActiveUsers(m_db.DataMod()), 0);
    }

    void signInRefusedClosesWindow_data()
    {
        QTest::addColumn<QString>("requested");  // the name the program was started for
        // A compact list in which "%1" stands for the logon name. "boss:A,%1:M" gives two rows,
        // boss with ID 1 in group A and mainuser with ID 2 in group M.
        QTest::addColumn<QString>("users");      // name:group, ...
        QTest::addColumn<QString>("says");       // part of the message
        const QString notFound = QStringLiteral("(%1) was not found among the Daysaway users").arg(User);
        QTest::newRow("not a user") << User << "someone else:A" << notFound;
        const QString notAdmin = QStringLiteral("Daysaway was started as the user boss.  Only a Daysaway administrator "
                                                "may start Daysaway under another user's name, and your network user "
                                                "ID (%1) is not a Daysaway administrator.")
                                     .arg(User);
        QTest::newRow("a manager's logon asks for an administrator") << "boss" << "boss:A,%1:M" << notAdmin;
        // The requested name does exist here and is an administrator. The refusal depends on the
        // rights of the logon, not on those of the name asked for.
        QTest::newRow("a logon that is no user asks for a user") << "boss" << "boss:A" << notAdmin;
        // The logon is an administrator and may ask for another name, so the refusal and its
        // wording are about "zed" itself.
        QTest::newRow("an administrator asks for a name that is no user")
            << "zed" << "%1:A" << "Daysaway was started as the user zed, which is not a Daysaway user.";
    }
    // A refused sign-in says why and closes the window: a name that is no user, or a name given for
    // another user by a logon that is no administrator (the name may well be a user).
    void signInRefusedClosesWindow()
    {
        QFETCH(QString, requested);
        QFETCH(QString, users);
        QFETCH(QString, says);
        Exec(QStringLiteral("delete from Users"));
        int id = 0;
        // The replacement works on a copy because QString::replace changes the string it is called
        // on. Each part is then split at the colon into name and group, so a part without a colon
        // would fail at parts.at(1).
        for (const QString &user : QString(users).replace(QStringLiteral("%1"), User).split(u',')) {
            const QStringList parts = user.split(u':');
            Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (:I, :N, :A, 0)"),
                 {{"I", ++id}, {"N", parts.at(0)}, {"A", parts.at(1)}});
        }
        // the logon name is User's
        const auto backToUser = qScopeGuard([] { CurrentUserName = User; });
        // Only the requested name changes; the logon provider still returns User. When the two
        // differ, the sign-in has to weigh the rights of the logon.
        CurrentUserName = requested;
        MessageRecorder messages;
        TfrmMain window;
        // The window is built here and not by SignedInWindow(), which would destroy it on a
        // refused sign-in before it could be examined.
        window.show();
        QVERIFY(!window.SignedIn());
        QCOMPARE(messages.Last().instruction, QStringLiteral("Invalid Daysaway user"));
        QVERIFY2(messages.Last().content.contains(says), qPrintable(messages.Last().content));
        // The window may be hidden only once later events are handled, so the check is repeated
        // for a while instead of made once.
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.Timer()->isActive());
        window.Timer1Timer();   // a stray tick does nothing without a sign-in
        QCOMPARE(window.UserSlot(), 0);
    }

    // An engine failure while signing in (another copy keeps the data file to itself) is reported and
    // closes the window, as a refused sign-in does: the disabled window never stays without a way out.
    void signInEngineErrorClosesWindow()
    {
        MessageRecorder messages;
        TfrmMain window;
        {
            // The file is held only while the window is shown, so the constructor before it and
            // the checks after it run with the data file free again.
            FileHold hold(m_db.Folder(), m_db.DataMod());
            window.show();
        }
        QVERIFY(!window.SignedIn());
        QCOMPARE(messages.Last().instruction, QStringLiteral("Daysaway sign-in error"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("in use by another user")));
        // A wait cursor set during the sign-in must be taken off on the failure path as well, or
        // it would stay over the whole application.
        QVERIFY(!QGuiApplication::overrideCursor());
        QTRY_VERIFY(!window.isVisible());
        QVERIFY(!window.Timer()->isActive());
    }

    void startupHelpDecisions_data()
    {
        QTest::addColumn<QString>("firstTime");   // empty: missing
        QTest::addColumn<QString>("showTips");
        QTest::addColumn<bool>("quickStart");
        QTest::addColumn<bool>("tips");
        // A missing ShowTips would bring up the tips on a later run, as the third row shows, but
        // on a first run the quick start takes their place. Any FirstTime other than "N" in these
        // rows counts as a first run.
        QTest::newRow("first run: quick start, no tips") << "" << "" << true << false;
        QTest::newRow("first run marked Y") << "Y" << "0" << true << false;
        QTest::newRow("later run, tips missing") << "N" << "" << false << true;
        QTest::newRow("later run, tips on") << "N" << "0" << false << true;
        // The value reads the other way round from its name: "1" turns the tips off, while "0" or
        // a missing value leaves them on.
        QTest::newRow("later run, tips off") << "N" << "1" << false << false;
    }
    void startupHelpDecisions()
    {
        QFETCH(QString, firstTime);
        QFETCH(QString, showTips);
        QFETCH(bool, quickStart);
        QFETCH(bool, tips);
        // init() has already written both values, so an empty column must delete the value.
        // Writing an empty string would test a different state from a missing one.
        const auto seed = [this](const QString &name, const QString &value) {
            if (!value.isEmpty()) {
                m_db.Settings().SetUserValue(InitKey, name, value);
                return;
            }
            AppRegistry registry;
            registry.SetRoot(AppRegistry::CurrentUser);
            if (registry.OpenKey(InitKey, true))
                registry.DeleteValue(name);
        };
        seed(QStringLiteral("FirstTime"), firstTime);
        seed(QStringLiteral("ShowTips"), showTips);
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        window->Timer1Timer();
        // Help context 10 must be asked for exactly when the quick start is expected. Both checks
        // use contains(), so other contexts or dialogs in the lists do not fail the test.
        QCOMPARE(recorder.helpContexts.contains(10), quickStart);
        QCOMPARE(recorder.dialogs.contains(QStringLiteral("TfrmTips")), tips);
        window->close();
    }

    void employeeBoxByRights_data()
    {
        QTest::addColumn<int>("rights");
        // The rows show the modes: 0 lists current and former employees, 1 only current ones and 2
        // only former ones. The rights decide whether that covers everyone, the own department or
        // just the own record.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("empID");
        QTest::addColumn<int>("deptID");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("chosen");
        QTest::newRow("all employees") << 8 << 0 << 0 << 0 << QStringList{"Able, Ann", "Baker, Bob", "Cole, Cy"} << -1;
        QTest::newRow("all current employees") << 4096 << 1 << 0 << 0 << QStringList{"Able, Ann", "Baker, Bob"} << -1;
        QTest::newRow("former employees") << 16384 << 2 << 0 << 0 << QStringList{"Cole, Cy"} << -1;
        // Department 1 holds Able and Cole. Mode 1 drops Cole, who has an end date, and Baker
        // belongs to department 2, so only Able is left.
        QTest::newRow("own department, current") << 4 << 1 << 1 << 1 << QStringList{"Able, Ann"} << -1;
        // The user's own record is the only entry and is selected at once, at index 0. In the
        // other rows nothing is selected and the index is -1.
        QTest::newRow("own entries only") << 1 << 0 << 2 << 2 << QStringList{"Baker, Bob"} << 0;
        // An employee ID with no record behind it must give an empty box, just like the ID 0 of
        // the next row.
        QTest::newRow("own employee deleted") << 1 << 0 << 99 << 0 << QStringList() << -1;
        QTest::newRow("no employee linked") << 1 << 0 << 0 << 0 << QStringList() << -1;
    }
    void employeeBoxByRights()
    {
        QFETCH(int, rights);
        QFETCH(int, mode);
        QFETCH(int, empID);
        QFETCH(int, deptID);
        QFETCH(QStringList, names);
        QFETCH(int, chosen);
        AddEmployee(1, QStringLiteral("Able"), QStringLiteral("Ann"), 1, 0);
        AddEmployee(2, QStringLiteral("Baker"), QStringLiteral("Bob"), 2, 0);
        AddEmployee(3, QStringLiteral("Cole"), QStringLiteral("Cy"), 1, D(2019, 5, 31));
        // Drake is inactive and appears in none of the expected lists, so the active flag is
        // filtered on whatever the mode and rights are.
        AddEmployee(4, QStringLiteral("Drake"), QStringLiteral("Dee"), 2, 0, false);
        TfrmMain window;
        // The globals are set after construction and the window is not shown, so FillEmployeeBox()
        // works with these values and not with those of a sign-in.
        UserRights = rights;
        EmpDisplayMode = mode;
        CurrentEmpID = empID;
        CurrentDeptID = deptID;
        window.FillEmployeeBox();
        auto *box = window.findChild<TQMComboBox *>("cboEmpBox");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        QCOMPARE(shown, names);
        QCOMPARE(box->currentIndex(), chosen);
        QCOMPARE(window.EmployeesExist(), !names.isEmpty());
        // A selected entry must also have loaded its employee record, not just moved the index of
        // the box.
        if (chosen >= 0)
            QCOMPARE(window.Employee()->EmpID, empID);
    }

    void windowPlacement_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRect>("geometry");   // null: the designed placement
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximised") << "0" << QRect() << true;
        // The stored order is top, left, width, height, while QRect takes left before top.
        // "10,20,800,560" therefore becomes QRect(20, 10, 800, 560).
        QTest::newRow("saved placement") << "10,20,800,560" << QRect(20, 10, 800, 560) << false;
        QTest::newRow("blanks around numbers") << " 10, 20 ,800,560" << QRect(20, 10, 800, 560) << false;
        QTest::newRow("empty") << "" << QRect() << false;
        QTest::newRow("words") << "maximised" << QRect() << false;
        QTest::newRow("three numbers") << "10,20,700" << QRect() << false;
        QTest::newRow("five numbers") << "10,20,700,500,1" << QRect() << false;
        QTest::newRow("negative width") << "10,20,-700,500" << QRect() << false;
        QTest::newRow("zero height") << "10,20,700,0" << QRect() << false;
        QTest::newRow("not numbers") << "a,b,c,d" << QRect() << false;
        // A well-formed placement that no screen shows is dropped like a malformed one; otherwise
        // the window would open where the user cannot reach it.
        QTest::newRow("on no screen") << "-90000,-90000,700,500" << QRect() << false;
    }
    void windowPlacement()
    {
        QFETCH(QString, state);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);
        TfrmMain window;
        // The preference is set after the window is built, so the restore that is tested is the
        // explicit call below.
        GlobalPreferenceList().SetValue(QStringLiteral("StartupState"), state);
        window.RestoreWindowState();
        QCOMPARE(window.isMaximized(), maximized);
        if (maximized) {
            QCOMPARE(window.WindowStateText(), QStringLiteral("0"));
            return;
        }
        if (!geometry.isNull()) {
            QCOMPARE(window.geometry(), geometry);
            // The text is written back in its plain form, so the row with blanks around its
            // numbers also has to come out as "10,20,800,560".
            QCOMPARE(window.WindowStateText(), QStringLiteral("10,20,800,560"));
            return;
        }
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected size is the designed one, cut to the available screen area but never below
        // the minimum. A designed width of 1000 on an area 800 wide gives 800, unless the minimum
        // width is larger than that.
        QCOMPARE(window.size(),
                 QSize(std::max(std::min(TfrmMain::DesignWidth, area.width()), window.minimumWidth()),
                       std::max(std::min(TfrmMain::DesignHeight, area.height()), window.minimumHeight())));
        QVERIFY(area.intersects(window.geometry()));
    }

    // Tab walks the typed-input controls in order; inside the calendar only the arrow keys move, so
    // tabbing through never picks a day (a later drop would book on every day passed).
    // File > Export Data opens the export wizard.
    void exportCommandOpensTheWizard()
    {
        AddEmployee(1, QStringLiteral("Able"), QStringLiteral("Ann"), 1, 0);
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = SignedInWindow();
        QVERIFY(window);
        window->Timer1Timer();
        // Drops whatever the start itself opened, so the exact comparison below sees only the
        // dialog of the menu command.
        recorder.dialogs.clear();
        // The recorder answers the wizard with Cancel, so trigger() returns and the test does not
        // wait for a user.
        window->MenuItem("mnuFileExport")->trigger();
        QCOMPARE(recorder.dialogs, QStringList{QStringLiteral("TfrmExport")});
        window->close();
    }

    void tabLeavesTheCalendarWithoutPicking()
    {
        AddEmployee(1, QStringLiteral("Able"), QStringLiteral("Ann"), 1, 0);
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = StartedWindow();
        QVERIFY(window);
        window->activateWindow();
        // Keyboard focus exists only in an active window. Without this wait
        // QApplication::focusWidget() could be null when the first key is sent.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        const QStringList pickedBefore = PickedDays(*window);
        const int columnBefore = window->CalendarGrid()->currentColumn();
        const int rowBefore = window->CalendarGrid()->currentRow();

        window->findChild<QWidget *>(QStringLiteral("cboEmpBox"))->setFocus();
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            // Each Tab goes to whatever has the focus at that moment, so the five names trace the
            // real tab chain and not an assumed one.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        // The calendar appears only once: the next Tab leaves it for spdAsOfDate. If Tab moved
        // from day to day, grdCalendar would fill the following places too.
        QCOMPARE(order, (QStringList{"cboReasonBox", "grdCalendar", "spdAsOfDate", "grdBalances", "lstViewDay"}));
        QCOMPARE(PickedDays(*window), pickedBefore);
        QCOMPARE(window->CalendarGrid()->currentColumn(), columnBefore);
        QCOMPARE(window->CalendarGrid()->currentRow(), rowBefore);

        // The arrow keys still move the current day inside the calendar.
        window->CalendarGrid()->setFocus();
        // Starts away from the edge so both keys have room to move: from column 1, row 1, Right
        // gives column 2 and Down then gives row 2.
        window->CalendarGrid()->setCurrentCell(1, 1);
        QTest::keyClick(window->CalendarGrid(), Qt::Key_Right);
        QCOMPARE(window->CalendarGrid()->currentColumn(), 2);
        QTest::keyClick(window->CalendarGrid(), Qt::Key_Down);
        QCOMPARE(window->CalendarGrid()->currentRow(), 2);
        window->close();
    }

    // Alt plus a letter must reach one caption: in the window (menu bar, tool-button captions, labels)
    // and in each menu.
    void mnemonicsUniquePerWindow_data()
    {
        QTest::addColumn<int>("style");
        for (int style = 0; style <= 3; ++style)
            QTest::newRow(qPrintable(QStringLiteral("tool bar style %1").arg(style))) << style;
    }
    void mnemonicsUniquePerWindow()
    {
        QFETCH(int, style);
        TfrmMain window;
        ToolBarStyle = style; // after the window has read the preferences
        window.ApplyToolBarPreference();
        QStringList captions;
        for (QAction *action : window.findChild<QMenuBar *>()->actions())
            captions << action->text();
        // Buttons without text are harmless in the list, since SharedMnemonics() skips captions
        // that have no letter.
        for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
            captions << button->text();
        // A label's mnemonic works only when it has a buddy to pass the focus to, so other labels
        // cannot take a letter from anything.
        for (QLabel *label : window.findChildren<QLabel *>())
            if (label->buddy())
                captions << label->text();
        // Makes sure the menu bar captions were really collected; an empty list would have no
        // shared letters and pass.
        QVERIFY(captions.contains(QStringLiteral("&Help")));
        QCOMPARE(SharedMnemonics(captions), QStringList());
        // Each menu is checked by itself, because the letters inside an open menu compete only
        // with one another and may repeat those of the window.
        for (QMenu *menu : window.findChildren<QMenu *>()) {
            QStringList items;
            for (QAction *action : menu->actions())
                items << action->text();
            QVERIFY2(SharedMnemonics(items).isEmpty(),
                     qPrintable(menu->title() + QStringLiteral(": ") + SharedMnemonics(items).join(QStringLiteral(", "))));
        }
    }

    // The long part of a hint shows in the status bar while the mouse is over the control, and goes
    // when it leaves.
    void statusBarShowsHints_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("hint");
        QTest::newRow("tool button") << "spdDate" << "Click to select a beginning date for the calendar";
        QTest::newRow("help button") << "spdHelp" << "Click to display help for the Main Screen";
        QTest::newRow("week scroll") << "spdCalendarDown" << "Click to scroll the calendar forward a week";
        QTest::newRow("as-of button") << "spdAsOfDate" << "Click to select a Reason Balances date";
        QTest::newRow("reason box") << "cboReasonBox" << "Drag the Reason to the selected date(s) to add a Daysaway entry.";
    }
    void statusBarShowsHints()
    {
        QFETCH(QString, control);
        QFETCH(QString, hint);
        TfrmMain window;
        auto *widget = window.findChild<QWidget *>(control);
        QVERIFY(widget);
        const QStatusBar *bar = window.findChild<QStatusBar *>(QStringLiteral("StatusBar"));
        // The enter and leave events are sent straight to the control, so the test does not depend
        // on where the real mouse is. They are handled before sendEvent() returns, so the status
        // bar can be read at once.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QApplication::sendEvent(widget, &enter);
        QCOMPARE(bar->currentMessage(), hint);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
        QCOMPARE(bar->currentMessage(), QString());
    }

    // The first size shows the four weeks with a date and three entry lines per day, the minimum size
    // still a date and two lines; the last week is never cut.
    void calendarFitsWeeksAndLines_data()
    {
        QTest::addColumn<bool>("minimum");
        QTest::addColumn<int>("entryLines");
        QTest::newRow("first size") << false << 3;
        QTest::newRow("minimum size") << true << 2;
    }
    void calendarFitsWeeksAndLines()
    {
        QFETCH(bool, minimum);
        QFETCH(int, entryLines);
        StartRecorder recorder;
        MessageRecorder messages;
        // An empty text selects the designed placement, so no saved or maximised state interferes
        // with the sizes tested here.
        GlobalPreferenceList().SetValue(QStringLiteral("StartupState"), QString());
        auto window = SignedInWindow();
        QVERIFY(window);
        window->resize(minimum ? window->minimumSize() : QSize(TfrmMain::DesignWidth, TfrmMain::DesignHeight));
        const TCalendarGrid *grid = window->CalendarGrid();
        QFont bold = grid->font();
        bold.setBold(true);
        // One bold line for the date, the entry lines in the normal font and 8 pixels to spare.
        // With a bold height of 16 and a normal height of 15, three lines need 16 + 45 + 8 = 69
        // pixels.
        const int needed = QFontMetrics(bold).height() + entryLines * QFontMetrics(grid->font()).height() + 8;
        // The grid fits its rows on a zero timer after the resize.
        const auto rowsFit = [&]() -> QString {
            for (int r = 0; r < TCalendarCells::Rows; ++r)
                if (grid->rowHeight(r) < needed)
                    return QStringLiteral("row %1: %2 < %3").arg(r).arg(grid->rowHeight(r)).arg(needed);
            const int last = TCalendarCells::Rows - 1;
            if (grid->rowViewportPosition(last) + grid->rowHeight(last) > grid->viewport()->height())
                return QStringLiteral("the last row runs past the grid");
            return QString();
        };
        QTRY_COMPARE(rowsFit(), QString());
        // The lower edge of the grid must not run over the panel below it, even when all rows fit
        // inside the grid.
        QVERIFY(grid->mapTo(window.get(), QPoint(0, grid->height())).y()
                <= window->findChild<QWidget *>(QStringLiteral("pnlBottom"))->y());
        window->close();
    }

    // Narrowing the window, or leaving the maximised state, keeps every balances column with its heading
    // in view or within reach of the scroll bar.
    void balancesColumnsSurviveResizing()
    {
        // Adds a second reason to the one from init(), so the balances have more than one reason
        // to show.
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (2, 'Sick', 1, 0)"));
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = StartedWindow();
        QVERIFY(window);
        const QTableWidget *grid = window->BalancesGrid();
        const QHeaderView *header = grid->horizontalHeader();
        // What is wrong with the columns after a step, or nothing.
        const auto columnsFault = [&](const QString &step) -> QString {
            if (header->isHidden())
                return step + QStringLiteral(": the heading is hidden");
            const QScrollBar *scroll = grid->horizontalScrollBar();
            for (int c = 0; c < 5; ++c) {
                if (grid->isColumnHidden(c) || header->sectionSize(c) < 20)
                    return QStringLiteral("%1: column %2 is hidden or narrow").arg(step).arg(c);
                // What lies beyond the visible part must be reachable by scrolling.
                const int beyond = header->sectionViewportPosition(c) + header->sectionSize(c) - grid->viewport()->width();
                // With a viewport 300 wide, a column that spans 280 to 360 lies 60 pixels beyond
                // it. That is fine if the scroll bar can still move 60, and a fault if it cannot.
                if (beyond > scroll->maximum() - scroll->value())
                    return QStringLiteral("%1: column %2 is %3 pixels out of reach").arg(step).arg(c).arg(beyond);
            }
            // The last column is held to the width its heading asks for, a stricter rule than the
            // 20 pixels every column must have.
            if (header->sectionSize(4) < header->sectionSizeHint(4))
                return step + QStringLiteral(": the last column is narrower than its heading");
            return QString();
        };
        // The grid lays its columns out on a zero timer after each step.
        const auto check = [&](const QString &step) { QTRY_COMPARE(columnsFault(step), QString()); };
        // The steps build on each other: each starts from the width and layout the one before it
        // left, so their order is part of the test.
        const QList<std::pair<QString, std::function<void()>>> steps = {
            // As a window that started this wide: the rows are filled at this width.
            {QStringLiteral("1150 wide"), [&]() {
                 window->resize(1150, 700);
                 // Delivers the pending layout requests at once, so the grid already has its new
                 // width when FillReasonBox() fills the rows.
                 QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                 window->FillReasonBox();
             }},
            {QStringLiteral("1000 wide"), [&]() { window->resize(1000, 700); }},
            {QStringLiteral("minimum width"), [&]() { window->resize(window->minimumWidth(), 700); }},
            {QStringLiteral("maximised"), [&]() { window->setWindowState(Qt::WindowMaximized); }},
            {QStringLiteral("back from maximised"), [&]() {
                 window->setWindowState(Qt::WindowNoState);
                 window->resize(window->minimumSize());
             }},
        };
        for (const auto &[step, act] : steps) {
            act();
            check(step);
            // A failed QTRY_COMPARE inside the lambda returns only from the lambda. Without this
            // test the remaining steps would run on after a failure.
            if (QTest::currentTestFailed())
                return;
        }
        window->close();
    }

    // The balances are as of the Saturday of the calendar's third week from the start on: the sign-in
    // must not put today back into the as-of line.
    void asOfDateAfterStart()
    {
        StartRecorder recorder;
        MessageRecorder messages;
        auto window = StartedWindow();
        QVERIFY(window);
        // DayOfWeek() counts Sunday as 1. On a Wednesday it gives 4, so Sunday is today minus 3,
        // and 20 days after that is the Saturday that ends the third week.
        const TDate sunday = Today() - (DayOfWeek(Today()) - 1);
        QCOMPARE(window->AsOfDate(), sunday + 20);
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblAsOfDate"))->text(),
                 FormatDate(sunday + 20, DateDisplayFormat));
        window->close();
    }

    void globalButtonHiddenWithoutRight()
    {
        StartRecorder recorder;
        MessageRecorder messages;
        // Managers without the global right: the group's rights word is what sign-in hands out.
        Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (2, 'admin2', 'A', 0)"));
        // Sign-in sets the rights from the user's group, so the test changes the group in the
        // table; setting UserRights directly would be overwritten. The second administrator is
        // added first, so the table is never without one.
        Exec(QStringLiteral("update Users set UserAccess = 'M' where UserID = 1"));
        auto window = SignedInWindow();
        QVERIFY(window);
        window->AppActivate();
        QVERIFY(!window->FirstTime());
        // isHidden() tells whether the button itself was hidden, whatever the state of the widgets
        // around it, so both buttons are judged by their own setting.
        QVERIFY(window->findChild<QToolButton *>("spdGlobal")->isHidden());
        QVERIFY(!window->findChild<QToolButton *>("spdGlance")->isHidden());
        window->close();
    }

    // File > Exit ends the program while its own help window is open (the Quick Start of a first run): the
    // process ends and its presence slot is free again for another copy's backup.
    void exitEndsTheProgramWithItsHelpOpen()
    {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        QVERIFY(registry.OpenKey(InitKey, true));
        // A missing FirstTime makes the helper's start a first run, which is what opens the Quick
        // Start window.
        registry.DeleteValue(QStringLiteral("FirstTime"));
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child process draws to no real screen, so it can run on a machine without a desktop
        // and opens nothing in front of the user.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        // The helper gets this test's settings path and user name, and runs as a process of its
        // own because the point is whether a whole program ends.
        program.start(QStringLiteral(TEST_HELPER_DIR "/mainexit"), {m_db.Settings().Path(), User});
        const bool ended = program.waitForFinished(60000);
        if (!ended) {
            // A program that hangs is killed so that it cannot outlive the test. ended keeps its
            // false value, so the test still fails below, with the output collected so far.
            program.kill();
            program.waitForFinished(10000);
        }
        const QString output = QString::fromUtf8(program.readAll());
        // Confirms that the help window was really open; otherwise a clean exit would prove
        // nothing. The next check makes sure the helper had taken a slot, so finding none in use
        // afterwards means that it was freed.
        QVERIFY2(output.contains(QLatin1String("help open")), qPrintable(output));
        QVERIFY2(!output.contains(QLatin1String("slot 0")), qPrintable(output));
        QVERIFY2(ended && program.exitCode() == 0 && output.contains(QLatin1String("ended 0")), qPrintable(output));
        QCOMPARE(CountActiveUsers(m_db.DataMod()), 0);
        MessageRecorder messages;
        // The exclusive operation does nothing itself. It only has to be allowed to run, which it
        // would not be if the ended program still counted as present.
        QVERIFY(RunExclusive(m_db.DataMod(), QStringLiteral("Unable to lock database."),
                             QStringLiteral("Other users are currently accessing Daysaway."), []() {}));
    }

    // On a first run without a printer, the Quick Start in the program's own window (no browser) is in
    // front of the main window once the user has answered "Printer not detected".
    void quickStartInFrontAfterPrinterMessage()
    {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        QVERIFY(registry.OpenKey(InitKey, true));
        registry.DeleteValue(QStringLiteral("FirstTime"));
        const DefaultPrinterLookup previousPrinter = SetDefaultPrinterLookup([]() { return std::optional<QString>(); });
        // Returning false says that nothing outside the program opened the help, so it has to
        // appear in the program's own window.
        const ShellOpenHandler previousShell = SetShellOpenHandler([](const QString &) { return false; });
        // This test needs the real help viewer, so the handler is cleared before
        // InstallHelpViewer() and no StartRecorder is used, which would only note the request and
        // open nothing.
        const HelpContextHandler previousHelp = SetHelpContextHandler({});
        InstallHelpViewer();
        SetHelpFolder(QStringLiteral(DAYSAWAY_BIN_DIR "/help"));
        const auto restore = qScopeGuard([&] {
            SetDefaultPrinterLookup(previousPrinter);
            SetShellOpenHandler(previousShell);
            SetHelpContextHandler(previousHelp);
            SetMessageHelpHandler({});
            SetHelpFolder(QString());
            // The help window is not owned by the main window's pointer here, so one that is still
            // open has to be deleted or it would be found by later code through Current().
            if (THelpWindow *help = THelpWindow::Current())
                delete help;
        });
        // The message box, as the window system closes it: the window it belonged to is active again.
        QStringList messages;
        TfrmMain *owner = nullptr;
        const MessageHandler previousMessages = SetMessageHandler([&](const MessageRequest &request) {
            messages << request.instruction;
            // Activating the main window here recreates what a closing message box does, which is
            // what could push the help behind it. owner is null until the sign-in has succeeded,
            // so earlier messages activate nothing.
            if (owner)
                owner->activateWindow();
            return int(mrOk);
        });
        const auto restoreMessages = qScopeGuard([&] { SetMessageHandler(previousMessages); });
        auto window = SignedInWindow();
        QVERIFY(window);
        owner = window.get();
        window->showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->Timer1Timer();
        QCOMPARE(messages, QStringList{QStringLiteral("Printer not detected")});
        // A QPointer turns null if the help window is deleted while events are handled, so the
        // later checks do not touch a dead object.
        QPointer<THelpWindow> help = THelpWindow::Current();
        QVERIFY(help);
        QVERIFY(help->isVisible());
        QCOMPARE(help->Browser()->source().fragment(), QStringLiteral("quick-start"));
        // Activation arrives through the window system's events, so the check is repeated until
        // the help window is the active one or the time runs out.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(help.data()));
        window->close();
    }
};

// Creates the QApplication the widgets need and runs the private slots: initTestCase() once at the
// start, init() before each data row and cleanupTestCase() at the end.
QTEST_MAIN(TestMain)
#include "tst_Main.moc"
