// The main window's commands: backup and restore through the menu under the exclusive-operation lock
// (the file is asked for only once the lock is held), what the window shows after a restore, and the
// refusals while another copy is connected.
#include <QtTest>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/StartUp.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/help/HelpContexts.h"
#include "core/settings/AppSettings.h"
#include "core/settings/TPrefer.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "reports/Selection.h"
#include "support/TestDates.h"
#include "forms/FormBase.h"
#include "widgets/SharedServices.h"
#include "windows/records/TimeRec.h"
#include "windows/UiServices.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "windows/main/Main.h"
#include "windows/prefs/Preferences.h"
#include "windows/records/TimeList.h"

namespace {

// The logon provider, CurrentUserName and the Users row all take this one name, and the lock test
// expects to find it in Employee.LockedBy. Giving any of them a different literal would part the
// signed-in user from that user's row.
const QString User = QStringLiteral("cmduser");

// Answers the file dialogs with a chosen file (or Cancel when it is empty) and records their titles.
struct FileDialogScript {
    QString Answer;
    QStringList Titles;
    QStringList InitialFolders;
    QStringList FileNames;
    // The handler that was active before this object, put back by the destructor. Scripts must
    // therefore end in the reverse order of their creation, which local variables do by
    // themselves.
    FileDialogHandler Previous;
    FileDialogScript()
    {
        // The handler captures this, so the object must stay at its address for as long as it is
        // installed. Each request is recorded before the answer is chosen, so a cancelled dialog
        // leaves its entry too, and empty Titles prove that no file was asked for.
        Previous = SetFileDialogHandler([this](FileDialogRequest &request) {
            Titles << request.title;
            InitialFolders << request.initialDir;
            // Read before Answer overwrites the field below, so FileNames holds the name the
            // program proposed and not the one the script chose.
            FileNames << request.fileName;
            if (Answer.isEmpty())
                return false;
            request.fileName = Answer;
            return true;
        });
    }
    ~FileDialogScript() { SetFileDialogHandler(Previous); }
};

// Answers every modal dialog through `answer`, recording the class names shown.
struct DialogScript {
    // Class names in the order the dialogs opened. A dialog opened from inside another one's
    // answer comes after its parent.
    QStringList Shown;
    ExecModalScript Previous;
    explicit DialogScript(std::function<int(QDialog *)> answer)
    {
        // The answer is copied into the handler, but whatever it captured by reference still
        // belongs to the test and must outlive this object. The name is stored before the answer
        // runs, so a dialog whose answer throws is still listed in Shown.
        Previous = SetExecModalScript([this, answer](QDialog *dialog) {
            Shown << QString::fromLatin1(dialog->metaObject()->className());
            return answer(dialog);
        });
    }
    ~DialogScript() { SetExecModalScript(Previous); }
};

} // namespace

// All tests share one database, which init() empties and refills before each of them, while every
// test builds its own main window. Dialogs and messages are answered by local script objects
// created after the window, so they are uninstalled before the window is destroyed.
class TestMainCommands : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    LogonNameProvider m_previousLogon;
    DefaultPrinterLookup m_previousPrinter;

    void Exec(const QString &sql, const QVariantMap &params = {}) { ExecSql(m_db.DataMod().DaysawayDB, sql, params); }
    int Count(const QString &sql) { return SqlInt(m_db.DataMod().DaysawayDB, sql); }

    // Builds and shows a main window for the user that init() has put in the table, so rows and
    // rights a test wants in force at sign-in must be changed before this call. It returns null
    // when sign-in failed, and callers check that before they use the window. The timer handler is
    // called directly, so no test has to wait for the event loop to fire it.
    std::unique_ptr<TfrmMain> StartedWindow()
    {
        auto window = std::make_unique<TfrmMain>();
        window->show();
        if (!window->SignedIn())
            return nullptr;
        window->Timer1Timer();
        return window;
    }
    // Finds the item by its object name and triggers it; directly connected handlers have finished
    // when this returns, so callers can check the result on the next line. A failed QVERIFY leaves
    // only this helper: the test is marked as failed, but its own code runs on.
    static void Trigger(TfrmMain &window, const char *item)
    {
        QAction *action = window.MenuItem(QString::fromLatin1(item));
        QVERIFY(action);
        action->trigger();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.Open());
        InstallUiServices();
        CurrentUserName = User;
        // The logon name and the default printer are replaced for the whole run, so the results do
        // not depend on the account or the printers of the machine. The former providers are kept
        // for cleanupTestCase().
        m_previousLogon = SetLogonNameProvider([]() { return User; });
        m_previousPrinter = SetDefaultPrinterLookup([]() { return std::optional<QString>(QStringLiteral("Office")); });
        const QString init = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Initialization");
        m_db.Settings().SetUserValue(init, QStringLiteral("FirstTime"), QStringLiteral("N"));
        m_db.Settings().SetUserValue(init, QStringLiteral("ShowTips"), QStringLiteral("1"));
    }
    void cleanupTestCase()
    {
        SetLogonNameProvider(m_previousLogon);
        SetDefaultPrinterLookup(m_previousPrinter);
    }
    // Runs before each test and leaves exactly one reason, one user with access 'A' and one
    // employee, all with ID 1. Counts in the tests build on this: a test that adds a second reason
    // expects to see 2.
    void init()
    {
        // A table name cannot be bound as an SQL parameter, so it is joined into the statement;
        // the names come only from this fixed list.
        for (const char *table : {"Users", "Employee", "Reason", "Daysaway", "Prefer"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (1, 'Vacation', 1, 0)"));
        Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (1, :N, 'A', 0)"), {{"N", User}});
        // The start date matters to the entry dialog test, which uses 2014-12-31, one day earlier,
        // as a date that must be refused.
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, "
                            "DeptID) values (1, 'Adams', 'Ann', '2015-01-01', 1, 1, 0)"));
        // These are globals that outlive a window, and tests change them, so the values of the
        // previous test must not reach the next one.
        UserRights = urAdministratorDefault;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
    }

    void backupThenRestoreThroughTheMenu()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        // One level above the data folder, so the archive does not lie among the files being
        // backed up.
        const QString archive = m_db.Folder() + QStringLiteral("/../menu-backup.zip");
        // An archive left by an earlier run would satisfy the existence check below even if this
        // backup wrote nothing.
        QFile::remove(archive);
        FileDialogScript dialogs;
        MessageRecorder messages;

        dialogs.Answer = archive;
        Trigger(*window, "mnuFileBackup");
        QVERIFY(QFileInfo::exists(archive));
        QCOMPARE(dialogs.Titles, QStringList{QStringLiteral("Backup Daysaway Data")});
        QCOMPARE(ReadPreferenceValue(1, QStringLiteral("LastBackup")), archive);
        QVERIFY(!ExclusiveOperationRunning(m_db.DataMod()));

        // Choose the employee, then lose the reason: the restore brings it back and nobody is chosen.
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        // The index was set from code, so the test calls the handler itself, as the user's click
        // in the box would. The other tests that need a chosen employee use the same pair of
        // calls.
        window->cboEmpBoxClick();
        QVERIFY(window->EmployeeChosen());
        // The reason is removed after the backup was written, so the live table has 0 rows and the
        // archive has 1. The count of 1 after the restore can only come from the archive.
        Exec(QStringLiteral("delete from Reason"));
        messages.Clear();
        Trigger(*window, "mnuFileRestore");
        QCOMPARE(dialogs.Titles.last(), QStringLiteral("Restore from Daysaway Backup"));
        QVERIFY(messages.Contains(QStringLiteral("Restore complete")));
        QCOMPARE(Count(QStringLiteral("select count(*) from Reason")), 1);
        QVERIFY(window->ReasonsExist());
        // With reasons but no employee, the window must offer the global entries and not the
        // employee's own. The two menu checks that follow hold both halves of that state, so a
        // restore that refreshed only one of them would fail.
        QVERIFY(!window->EmployeeChosen());
        QVERIFY(!window->MenuItem(QStringLiteral("mnuEditDaysaway"))->isEnabled());
        QVERIFY(window->MenuItem(QStringLiteral("mnuEditGlobal"))->isEnabled());
        QVERIFY(!ExclusiveOperationRunning(m_db.DataMod()));

        // Cancel in the file dialog: nothing happens and the lock is given back.
        dialogs.Answer.clear();
        // The messages of the successful restore are dropped first, so the count of 0 below speaks
        // for the cancelled one alone.
        messages.Clear();
        Trigger(*window, "mnuFileRestore");
        QCOMPARE(messages.Count(), 0);
        QVERIFY(!ExclusiveOperationRunning(m_db.DataMod()));
        QFile::remove(archive);
    }

    void backupOutcomeIsNotCoveredByThePleaseWaitWindow_data()
    {
        QTest::addColumn<QString>("archive");   // in the data folder's parent
        QTest::addColumn<QString>("outcome");
        QTest::newRow("written") << "waited-backup.zip" << "Backup successful";
        // The folder is not there, so the archive cannot be created and the command takes its
        // failure path. Both rows then go through the same checks on the wait window.
        QTest::newRow("not writable") << "no-such-folder/waited-backup.zip" << "Backup failed";
    }
    // The "Please wait..." window stays on top of everything: it is gone before the backup's outcome is
    // shown, whether the backup worked or not.
    void backupOutcomeIsNotCoveredByThePleaseWaitWindow()
    {
        QFETCH(QString, archive);
        QFETCH(QString, outcome);
        auto window = StartedWindow();
        QVERIFY(window);
        FileDialogScript dialogs;
        dialogs.Answer = m_db.Folder() + QStringLiteral("/../") + archive;
        QFile::remove(dialogs.Answer);
        MessageRecorder messages;
        QStringList coveredBy;
        // Guards against an empty success: coveredBy would also stay empty if the message came
        // after the wait window had been destroyed, or if no such window had been made at all.
        bool waitWindowExists = false;
        // Setting an empty handler is the way to get hold of the current one, which the
        // MessageRecorder above has just installed. The wrapper below looks at the windows first
        // and then passes the request on, so messages still fills up.
        const MessageHandler recorder = SetMessageHandler({});
        SetMessageHandler([&](const MessageRequest &request) {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                // Existence is noted whether or not the window is visible, while the next test
                // counts only windows that are visible and stay on top. A hidden wait window
                // therefore sets the flag without being reported as covering the message.
                waitWindowExists |= top->objectName() == QLatin1String("frmProgress");
                if (top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
                    coveredBy << request.instruction + QStringLiteral(" under ") + top->windowTitle();
            }
            return recorder(request);
        });
        Trigger(*window, "mnuFileBackup");
        // Done before the first check, because a failing check returns from the test at once. The
        // wrapper refers to local variables and must not stay installed after they are gone; the
        // recorder also has to be back before its own destructor runs.
        SetMessageHandler(recorder);
        QVERIFY(messages.Contains(outcome));
        QVERIFY(waitWindowExists); // the outcome comes while the backup's window still exists
        QCOMPARE(coveredBy, QStringList());
        QFile::remove(dialogs.Answer);
    }

    void anotherCopyConnectedRefusesBeforeAskingForAFile()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
        // The second copy takes a user slot, which is what makes it count as connected. It keeps
        // the slot through all three commands and gives it back at the end.
        const int theirs = AcquireUserSlot(*other);
        FileDialogScript dialogs;
        // A usable answer is ready although none should be requested. If a command did ask, the
        // title would be recorded and a backup could write the file, and the checks after the loop
        // would show either.
        dialogs.Answer = m_db.Folder() + QStringLiteral("/../refused.zip");
        MessageRecorder messages;
        for (const char *item : {"mnuFileBackup", "mnuFileRestore", "mnuFileImport"}) {
            messages.Clear();
            Trigger(*window, item);
            // Exactly one message for each command: the refusal must end the command, with no
            // second report of a failed or cancelled operation.
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, ExclusiveAccessError);
            QVERIFY(messages.Last().content.startsWith(QStringLiteral("Other users are currently accessing Daysaway")));
        }
        // This is the proof of the order: the lock is tried first, so a refused user is never made
        // to choose a file for nothing.
        QVERIFY(dialogs.Titles.isEmpty());
        QVERIFY(!QFileInfo::exists(dialogs.Answer));
        // Asked through the other copy's connection: a refused attempt must leave no trace of an
        // exclusive operation that would block the copy still working.
        QVERIFY(!ExclusiveOperationRunning(*other));
        ReleaseUserSlot(*other, theirs);
    }

    void firstArchiveWithoutADocumentsFolderStartsAtHome_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("backup") << "mnuFileBackup";
        QTest::newRow("restore") << "mnuFileRestore";
    }
    // No file remembered and no documents folder: the file dialog opens on the home folder with no name
    // proposed (a folder that does not exist would be offered as the file name).
    void firstArchiveWithoutADocumentsFolderStartsAtHome()
    {
        QFETCH(QString, item);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // qgetenv returns a null array for a variable that is not set and an empty one for a
        // variable set to nothing. The guard below uses this to unset XDG_CONFIG_HOME again
        // instead of leaving it defined but empty.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // A scope guard, because a failing check returns early and the changed environment would
        // leak into later tests. It is declared after the temporary folder, so the old values are
        // back before that folder is deleted.
        const auto restoreEnvironment = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
        });
        // Checks the premise of the test: in a fresh home nothing has created a documents folder.
        // If one existed, the expectation below would be about a different case.
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
        for (const char *key : {"LastBackup", "LastRestore"})
            SavePreferenceValue(1, QLatin1String(key), QString(), User);
        auto window = StartedWindow();
        QVERIFY(window);
        FileDialogScript dialogs;
        // The script has no answer, so the dialog counts as cancelled once its request is
        // recorded. Only the proposed folder and name matter here, and no archive is read or
        // written.
        Trigger(*window, item.toLatin1().constData());
        QCOMPARE(dialogs.InitialFolders, QStringList{QDir::homePath()});
        QCOMPARE(dialogs.FileNames, QStringList{QString()});
    }

    void reasonListRefreshesTheMainWindowAndSilencesHints()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        QStatusBar *status = window->findChild<QStatusBar *>();
        QVERIFY(status);
        // Starts as true, so the check passes only if the dialog really opened and the hint sent
        // during that time was not shown.
        bool hintShown = true;
        DialogScript dialogs([&](QDialog *) {
            // While the list is open the main window's automatic hints stay off.
            QStatusTipEvent tip(QStringLiteral("a hint"));
            QCoreApplication::sendEvent(window.get(), &tip);
            hintShown = status->currentMessage() == QStringLiteral("a hint");
            // The row is added while the list is open, and the list is then closed with Rejected.
            // The main window must therefore reload its reason box whatever the dialog returns: 1
            // reason from init() plus this one gives 2.
            Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) "
                                "values (2, 'Sick', 1, 0)"));
            return int(QDialog::Rejected);
        });
        Trigger(*window, "mnuEditReason");
        QCOMPARE(dialogs.Shown, QStringList{QStringLiteral("TfrmReasons")});
        QVERIFY(!hintShown);
        QCOMPARE(window->findChild<TQMComboBox *>(QStringLiteral("cboReasonBox"))->count(), 2);
        // Hints are back afterwards.
        QStatusTipEvent tip(QStringLiteral("after"));
        QCoreApplication::sendEvent(window.get(), &tip);
        QCOMPARE(status->currentMessage(), QStringLiteral("after"));
    }

    void yearListShowsTheEmployeeOrTheGlobalEntries()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        window->cboEmpBoxClick();
        QStringList captions;
        DialogScript dialogs([&](QDialog *dialog) {
            // One dialog class serves both kinds of entries, so the class name alone cannot tell
            // them apart; the caption does.
            captions << dialog->windowTitle();
            return int(QDialog::Rejected);
        });
        // Order matters to the comparison below: the employee's list comes first, then the global
        // list once through the menu and once through its tool button.
        window->findChild<QToolButton *>(QStringLiteral("spdDaysawayView"))->click();
        Trigger(*window, "mnuEditGlobal");
        window->findChild<QToolButton *>(QStringLiteral("spdGlobal"))->click();
        QCOMPARE(dialogs.Shown, QStringList(3, QStringLiteral("TfrmTimeList")));
        QCOMPARE(captions, (QStringList{QStringLiteral("Employee Daysaway"), QStringLiteral("Global Daysaway"),
                                        QStringLiteral("Global Daysaway")}));
    }

    void preferencesGiveTheSignedInGroupItsNewWord()
    {
        // A manager whose group had the same word as the administrators: the new Manager word is theirs.
        Exec(QStringLiteral("update Users set UserAccess = 'M' where UserName = :N"), {{"N", User}});
        auto window = StartedWindow();
        QVERIFY(window);
        QCOMPARE(UserRights, ManagerRights);
        // Makes both words equal, so comparing UserRights with them cannot tell which group the
        // user belongs to. Code that looked at the administrators first would leave UserRights at
        // the old value and fail the last check.
        AdminRights = ManagerRights;
        const int newManagerWord = 1 | 2 | 4;
        DialogScript dialogs([&](QDialog *dialog) {
            auto *preferences = qobject_cast<TfrmPreferences *>(dialog);
            // Any other dialog is turned away, and it would also show up in Shown, where exactly
            // one preferences dialog is expected.
            if (!preferences)
                return int(QDialog::Rejected);
            preferences->SetManagerSecLevel(newManagerWord);
            return int(QDialog::Accepted);
        });
        Trigger(*window, "mnuEditPreferences");
        QCOMPARE(dialogs.Shown, QStringList{QStringLiteral("TfrmPreferences")});
        QCOMPARE(ManagerRights, newManagerWord);
        QCOMPARE(UserRights, newManagerWord);
    }

    void reportMenuOpensTheOptionsDialogForItsReport()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        QStringList captions;
        QList<int> helps;
        DialogScript dialogs([&](QDialog *dialog) {
            captions << dialog->windowTitle();
            // A help context is added only when the cast succeeds, so the list of two values also
            // confirms the type of both dialogs.
            if (auto *selection = qobject_cast<TfrmSelection *>(dialog))
                helps << selection->HelpContext();
            return int(QDialog::Rejected);
        });
        Trigger(*window, "mnuReportBalances");
        Trigger(*window, "mnuReportPolicyDetail");
        QCOMPARE(dialogs.Shown, QStringList(2, QStringLiteral("TfrmSelection")));
        QCOMPARE(captions, (QStringList{QStringLiteral("Daysaway Balances Report Selection"),
                                        QStringLiteral("Benefit Policy Information Selection")}));
        // In the order of the two triggers: 2130 belongs to the balances report and 2160 to the
        // policy report. Both reports share one dialog class, so caption and help context are what
        // set them apart.
        QCOMPARE(helps, (QList<int>{2130, 2160}));
    }

    void everyCommandOpensItsWindow()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        // An employee is chosen before the loop because mnuEditDaysaway is disabled without one,
        // as the restore test shows, and its window would then not open.
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        window->cboEmpBoxClick();
        QList<int> helpContexts;
        const HelpContextHandler previousHelp = SetHelpContextHandler([&](int context) { helpContexts << context; });
        DialogScript dialogs([](QDialog *) { return int(QDialog::Rejected); });
        // Menu items and tool buttons, each with the window it opens or the help context it asks for.
        static const struct {
            const char *control;
            // Null for a command that opens no dialog; the loop then checks the help context
            // instead. For rows with a window the help column is 0 and is not looked at.
            const char *window;
            int help;
        } commands[] = {
            {"mnuFileSetup", "QPrintDialog", 0},      {"mnuFileImport", "TfrmImport", 0},
            {"mnuFileExport", "TfrmExport", 0},       {"mnuEditDaysaway", "TfrmTimeList", 0},
            {"mnuEditGlobal", "TfrmTimeList", 0},     {"mnuEditEmp", "TfrmEmps", 0},
            {"mnuEditDept", "TfrmDepts", 0},          {"mnuEditFields", "TfrmFields", 0},
            {"mnuEditBenefit", "TfrmBenefits", 0},    {"mnuEditReason", "TfrmReasons", 0},
            {"mnuEditUsers", "TfrmUsers", 0},         {"mnuEditPreferences", "TfrmPreferences", 0},
            {"mnuReportDaysaway", "TfrmSelection", 0}, {"mnuReportCalendar", "TfrmSelection", 0},
            {"mnuReportGlance", "TfrmMonthGlance", 0}, {"mnuReportBalances", "TfrmSelection", 0},
            {"mnuReportDeptInfo", "TfrmSelection", 0}, {"mnuReportEmpInfo", "TfrmSelection", 0},
            {"mnuReportPolicyDetail", "TfrmSelection", 0}, {"mnuHelpContents", nullptr, HelpContentsContext},
            {"mnuHelpQuickStart", nullptr, 10},       {"mnuHelpTechSupport", nullptr, 30},
            {"mnuHelpTip", "TfrmTips", 0},            {"mnuHelpBugs", "TfrmBugs", 0},
            {"mnuHelpAbout", "TAboutBox", 0},         {"spdDaysawayView", "TfrmTimeList", 0},
            {"spdEmp", "TfrmEmpRec", 0},              {"spdGlobal", "TfrmTimeList", 0},
            {"spdGlance", "TfrmMonthGlance", 0},      {"spdDate", "TfrmPickDate", 0},
            {"spdHelp", nullptr, 1110},
        };
        for (const auto &command : commands) {
            const QString name = QString::fromLatin1(command.control);
            // Both records are emptied for each command, so a window or help call left over from
            // the row before cannot satisfy this one.
            dialogs.Shown.clear();
            helpContexts.clear();
            // The name decides the route: names beginning with spd are tool buttons and are
            // clicked, all others are menu items and go through Trigger().
            if (name.startsWith(u"spd")) {
                auto *button = window->findChild<QToolButton *>(name);
                QVERIFY2(button, command.control);
                button->click();
            } else {
                Trigger(*window, command.control);
            }
            // A window only has to be among those shown, so a command may open others as well. A
            // help command must ask for its context exactly once and for no other.
            if (command.window)
                QVERIFY2(dialogs.Shown.contains(QString::fromLatin1(command.window)),
                         qPrintable(name + QStringLiteral(": ") + dialogs.Shown.join(u',')));
            else
                QVERIFY2(helpContexts == QList<int>{command.help}, command.control);
            // Checked after every row, so the command that kept the exclusive lock or left a wait
            // cursor behind is named in the failure, rather than a later one that suffers from it.
            QVERIFY2(!ExclusiveOperationRunning(m_db.DataMod()), command.control);
            QVERIFY2(!QGuiApplication::overrideCursor(), command.control);
        }
        // Triggered last and kept out of the table, because it closes the window that all the
        // other commands need.
        Trigger(*window, "mnuFileExit");
        QVERIFY(!window->isVisible());
        SetHelpContextHandler(previousHelp);
    }

    void employeeButtonHoldsTheEmployeeWhileTheEditorIsOpen()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        window->cboEmpBoxClick();
        QString holder;
        bool okEnabled = false;
        DialogScript dialogs([&](QDialog *dialog) {
            // Read from the table while the editor is open, which is the only time the lock can be
            // seen; it must be empty again after the click has returned. The same script serves
            // both openings, so okEnabled describes the latest one.
            holder = SqlValue(m_db.DataMod().DaysawayDB, QStringLiteral("select LockedBy from Employee where EmpID = 1"))
                         .toString();
            if (auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK")))
                okEnabled = ok->isEnabled();
            return int(QDialog::Rejected);
        });
        window->findChild<QToolButton *>(QStringLiteral("spdEmp"))->click();
        QCOMPARE(dialogs.Shown, QStringList{QStringLiteral("TfrmEmpRec")});
        QCOMPARE(holder, User);
        QVERIFY(okEnabled);
        // Given back when the editor closes.
        QVERIFY(SqlValue(m_db.DataMod().DaysawayDB, QStringLiteral("select LockedBy from Employee where EmpID = 1"))
                    .toString()
                    .isEmpty());

        // Held by another copy: the lock message, and the editor shows the employee without OK.
        Exec(QStringLiteral("update Employee set LockedBy = '*other' where EmpID = 1"));
        MessageRecorder messages;
        window->findChild<QToolButton *>(QStringLiteral("spdEmp"))->click();
        QCOMPARE(messages.Count(), 1);
        QVERIFY(!okEnabled);
        Exec(QStringLiteral("update Employee set LockedBy = null where EmpID = 1"));
    }

    void entryDialogOkLeavesNoHourglass_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("refusedFirst"); // an OK refused with a message before the OK that saves
        QTest::newRow("year list, New") << "new" << false;
        QTest::newRow("year list, Edit") << "edit" << false;
        QTest::newRow("year list, New refused once") << "new" << true;
        QTest::newRow("calendar day") << "day" << false;
        QTest::newRow("calendar day refused once") << "day" << true;
    }
    // OK in the entry dialog saves and leaves no hourglass over the window the user goes back to: the
    // year list that stays open, or the main window after a double-click on a calendar day.
    void entryDialogOkLeavesNoHourglass()
    {
        QFETCH(QString, way);
        QFETCH(bool, refusedFirst);
        // Taken once and used for the row, the as-of date and the query, so they agree even if
        // midnight passes during the test.
        const TDate today = Today();
        const auto hoursToday = [&] {
            return SqlValue(m_db.DataMod().DaysawayDB,
                            QStringLiteral("select Hours from Daysaway where EmpID = 1 and WeekDate = :D"),
                            {{"D", ToQDate(today)}});
        };
        // Editing and the calendar day start from a stored entry of 8 hours, while a new entry
        // starts from none. Each way must end with 4 hours, so for the first two the check proves
        // that the old value was replaced.
        if (way != QLatin1String("new"))
            Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) values (1, :D, 1, 8, 'E')"),
                 {{"D", ToQDate(today)}});
        auto window = StartedWindow();
        QVERIFY(window);
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        window->cboEmpBoxClick();
        window->SetAsOfDate(today); // the year list shows the as-of date's year
        MessageRecorder messages;
        bool hourglassOverTheList = false;
        bool listShown = false;
        // The script is entered twice when the year list is used: the click on its button opens
        // the entry dialog, which comes back here before the click returns. The cursor is thus
        // examined after the save, while the list is still open.
        DialogScript dialogs([&](QDialog *dialog) -> int {
            if (auto *list = qobject_cast<TfrmTimeList *>(dialog)) {
                listShown = true;
                (way == QLatin1String("new") ? list->spdNewRec : list->spdEdit)->click();
                hourglassOverTheList = QGuiApplication::overrideCursor() != nullptr;
                return int(QDialog::Rejected);
            }
            auto *entry = qobject_cast<TfrmDaysawayRec *>(dialog);
            if (!entry)
                return int(QDialog::Rejected);
            auto *date = entry->findChild<TDateEdit *>(QStringLiteral("txtDate"));
            if (refusedFirst) {
                // One day before the employee's start date of 2015-01-01, so OK must refuse with a
                // message and keep the dialog open. The date is then corrected and the same dialog
                // is confirmed again.
                date->setText(FormatDate(D(2014, 12, 31), DateDisplayFormat)); // before the hire date
                entry->cmdOKClick();
                date->setText(FormatDate(today, DateDisplayFormat));
            }
            entry->findChild<TNumEdit *>(QStringLiteral("txtHours"))->setText(QStringLiteral("4"));
            // Setting text from code does not move the focus, so the handler for leaving the field
            // is called by hand before OK.
            entry->txtHoursExit();
            entry->cmdOKClick();
            // Hands back what the OK handler set on the dialog. The script does not claim success
            // by itself, so an OK that was refused would reach the caller as such.
            return entry->result();
        });
        if (way == QLatin1String("day")) {
            window->grdCalendarDblClick(); // the current day is today
            QVERIFY(!QGuiApplication::overrideCursor());
        } else {
            Trigger(*window, "mnuEditDaysaway");
            QVERIFY(listShown);
            QVERIFY(!hourglassOverTheList);
        }
        // One entry dialog even when the first OK was refused, because the correction happens in
        // the same dialog. The refusal is then the only message, and a save without one gives 0.
        QCOMPARE(dialogs.Shown.count(QStringLiteral("TfrmDaysawayRec")), 1);
        QCOMPARE(messages.Count(), refusedFirst ? 1 : 0);
        QCOMPARE(hoursToday().toDouble(), 4.0);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The entry dialog from the year list, by the keyboard alone: it opens in the reason box, Down picks
    // the next reason, Tab leads through the date (and its calendar button), hours and comment, and Enter in the comment saves.
    void entryDialogByKeyboardOnly()
    {
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (2, 'Sick', 1, 0)"));
        // The final query looks for this day, so the row is found only if the typed date was the
        // one saved.
        const TDate day = Today() - 1;
        auto window = StartedWindow();
        QVERIFY(window);
        window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        window->cboEmpBoxClick();
        MessageRecorder messages;
        QStringList focusPath;
        QString picked;
        DialogScript dialogs([&](QDialog *dialog) -> int {
            if (auto *list = qobject_cast<TfrmTimeList *>(dialog)) {
                list->spdNewRec->click();
                return int(QDialog::Rejected);
            }
            // The script stands in for the modal loop, so the dialog has to be shown here. Without
            // an active window no widget would have the focus, and the keys would have nowhere to
            // go.
            dialog->show();
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return int(QDialog::Rejected);
            // Looked up again for every key and not stored, because each Tab moves the focus and
            // the next key must go where the user's would.
            const auto focused = [] { return QApplication::focusWidget(); };
            const auto key = [&](int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
                QTest::keyClick(focused(), Qt::Key(k), modifiers);
            };
            focusPath << focused()->objectName();
            auto *reasons = qobject_cast<QComboBox *>(focused());
            const QString first = reasons ? reasons->currentText() : QString();
            key(Qt::Key_Down);
            picked = reasons ? reasons->currentText() : QString();
            // If Down left the choice unchanged, picked is emptied, and the check after the
            // command reports it. Otherwise the default reason would be saved and the key would
            // seem to have worked.
            if (picked == first)
                picked.clear();
            key(Qt::Key_Tab);
            focusPath << focused()->objectName();
            // Selects the text already in the field, so that typing replaces it; the hours field
            // gets the same treatment.
            key(Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focused(), FormatDate(day, DateDisplayFormat));
            key(Qt::Key_Tab);
            focusPath << focused()->objectName();
            key(Qt::Key_Tab);
            focusPath << focused()->objectName();
            key(Qt::Key_A, Qt::ControlModifier);
            // Typed with the decimal sign of the current locale, for example 2,5 where a comma is
            // used. The stored number is the same and still reads as 2.5 in the query.
            QTest::keyClicks(focused(), QLocale().toString(2.5, 'f', 1));
            key(Qt::Key_Tab);
            focusPath << focused()->objectName();
            QTest::keyClicks(focused(), QStringLiteral("by keys"));
            key(Qt::Key_Return);
            return dialog->result();
        });
        Trigger(*window, "mnuEditDaysaway");
        // The starting field and the four Tab presses give five names, so a changed tab order or
        // an extra stop fails here.
        QCOMPARE(focusPath, (QStringList{"cboReasons", "txtDate", "spdDate", "txtHours", "txtComments"}));
        QVERIFY(!picked.isEmpty());
        QCOMPARE(messages.Count(), 0);
        // Reason, hours and comment are joined into one text, so a single comparison covers the
        // whole row. If Down landed on Sick, it is Sick/2.5/by keys; a missing row gives an empty
        // text and fails.
        QCOMPARE(SqlValue(m_db.DataMod().DaysawayDB,
                          QStringLiteral("select r.Reason || '/' || d.Hours || '/' || d.Comments from Daysaway d join Reason r "
                                         "on r.ReasonID = d.ReasonID where d.EmpID = 1 and d.WeekDate = :D"),
                          {{"D", ToQDate(day)}})
                     .toString(),
                 picked + QStringLiteral("/2.5/by keys"));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void aRightTakenOrGivenInThePreferencesShowsAtOnce_data()
    {
        QTest::addColumn<QString>("box");           // the Administrators' rights box the user unticks
        QTest::addColumn<QStringList>("hidden");    // menu items and tool buttons that go
        QTest::addColumn<QString>("command");       // tried anyway
        QTest::addColumn<QString>("window");        // the window it must no longer open
        QTest::newRow("departments") << "chkALevel6" << QStringList{"mnuEditDept", "mnuReportDeptInfo"} << "mnuEditDept"
                                     << "TfrmDepts";
        QTest::newRow("employees") << "chkALevel5" << QStringList{"mnuEditEmp", "mnuReportEmpInfo", "spdEmp"} << "spdEmp"
                                   << "TfrmEmpRec";
        QTest::newRow("global entries") << "chkALevel8" << QStringList{"mnuEditGlobal", "spdGlobal"} << "spdGlobal"
                                        << "TfrmTimeList";
    }
    // The preferences take a right from the signed-in user's own group: its menu items and tool buttons
    // hide at once, and the command reached anyway (a triggered item, a clicked button) opens nothing.
    // Given back, they show again at once and the command opens its window.
    void aRightTakenOrGivenInThePreferencesShowsAtOnce()
    {
        QFETCH(QString, box);
        QFETCH(QStringList, hidden);
        QFETCH(QString, command);
        QFETCH(QString, window);
        auto main = StartedWindow();
        QVERIFY(main);
        main->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"))->setCurrentIndex(0);
        main->cboEmpBoxClick();
        // A menu item is looked for first, then a tool button of that name. isVisibleTo() asks
        // whether the button would show if the main window did. An unknown name counts as hidden,
        // but the check before the first change would already have failed on it.
        const auto shownControl = [&](const QString &name) -> bool {
            if (QAction *item = main->MenuItem(name))
                return item->isVisible();
            auto *button = main->findChild<QToolButton *>(name);
            return button && button->isVisibleTo(main.get());
        };
        for (const QString &name : hidden)
            QVERIFY2(shownControl(name), qPrintable(name));
        MessageRecorder messages;
        bool tick = false; // the state the box is given
        DialogScript dialogs([&](QDialog *dialog) -> int {
            auto *preferences = qobject_cast<TfrmPreferences *>(dialog);
            if (!preferences)
                return int(QDialog::Rejected);
            preferences->ShowPage(preferences->PageButton(6));
            auto *right = preferences->findChild<QCheckBox *>(box);
            // The click only toggles the box, so it is made only when the box is not yet in the
            // wanted state. A missing box or one already in that state rejects the dialog, and the
            // visibility checks that follow then fail.
            if (!right || right->isChecked() == tick)
                return int(QDialog::Rejected);
            right->click();
            preferences->accept();
            return preferences->result();
        });
        const auto tryCommand = [&] {
            dialogs.Shown.clear();
            if (command.startsWith(u"spd")) {
                auto *button = main->findChild<QToolButton *>(command);
                // click() does nothing on a disabled button. Enabling it first makes the attempt
                // reach the command, so the refusal tested is that of the command itself.
                button->setEnabled(true); // as choosing an employee enables it
                button->click();
            } else {
                Trigger(*main, qPrintable(command));
            }
            return dialogs.Shown.contains(window);
        };
        Trigger(*main, "mnuEditPreferences");
        for (const QString &name : hidden)
            QVERIFY2(!shownControl(name), qPrintable(name));
        // The right is gone, so the control is hidden and the attempt must open nothing. The
        // second round sets tick to true and expects the opposite from the same attempt, which
        // shows that the attempt itself can succeed.
        QVERIFY2(!tryCommand(), qPrintable(dialogs.Shown.join(u',')));

        tick = true;
        Trigger(*main, "mnuEditPreferences");
        for (const QString &name : hidden)
            QVERIFY2(shownControl(name), qPrintable(name));
        QVERIFY2(tryCommand(), qPrintable(dialogs.Shown.join(u',')));
        // The command without the right ends silently, and neither change of the preferences
        // brings up a message.
        QCOMPARE(messages.Count(), 0);
    }

    void aWindowThatFailsStillGivesBackCursorAndHints()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        // Throwing from the script imitates a window that fails while it is open. The cursor and
        // the hints must then be given back during the unwinding, since the code after the dialog
        // call is skipped.
        DialogScript dialogs([](QDialog *) -> int { throw std::runtime_error("window failed"); });
        // Called as the handler itself: an exception must not travel through the signal that a menu item
        // emits (the application's event filter catches it there).
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, window->mnuEditDeptClick());
        QCOMPARE(dialogs.Shown, QStringList{QStringLiteral("TfrmDepts")});
        QVERIFY(!QGuiApplication::overrideCursor());
        QStatusTipEvent tip(QStringLiteral("after"));
        QCoreApplication::sendEvent(window.get(), &tip);
        QCOMPARE(window->findChild<QStatusBar *>()->currentMessage(), QStringLiteral("after"));
    }
};

// QTEST_MAIN supplies main() with the application object that the widgets need. The class with
// Q_OBJECT is declared in this source file and not in a header, so the generated moc code has to
// be included after it.
QTEST_MAIN(TestMainCommands)
#include "tst_MainCommands.moc"
