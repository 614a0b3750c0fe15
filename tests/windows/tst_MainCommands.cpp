// The main window's commands: backup and restore through the menu under the exclusive-operation lock
// (the file is asked for only once the lock is held), what the window shows after a restore, and the
// refusals while another copy is connected.
#include <QtTest>
#include <QAction>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/StartUp.h"
#include "core/data/DADataMod.h"
#include "core/data/UserSlots.h"
#include "core/settings/AppSettings.h"
#include "core/settings/TPrefer.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "windows/SharedServices.h"
#include "windows/controls/QMCombo.h"
#include "windows/main/Main.h"

namespace {

const QString User = QStringLiteral("cmduser");

// Answers the file dialogs with a chosen file (or Cancel when it is empty) and records their titles.
struct FileDialogScript {
    QString Answer;
    QStringList Titles;
    QStringList InitialFolders;
    FileDialogHandler Previous;
    FileDialogScript()
    {
        Previous = SetFileDialogHandler([this](FileDialogRequest &request) {
            Titles << request.title;
            InitialFolders << request.initialDir;
            if (Answer.isEmpty())
                return false;
            request.fileName = Answer;
            return true;
        });
    }
    ~FileDialogScript() { SetFileDialogHandler(Previous); }
};

} // namespace

class TestMainCommands : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    LogonNameProvider m_previousLogon;
    DefaultPrinterLookup m_previousPrinter;

    void Exec(const QString &sql, const QVariantMap &params = {}) { ExecSql(m_db.DataMod().DaysawayDB, sql, params); }
    int Count(const QString &sql) { return SqlInt(m_db.DataMod().DaysawayDB, sql); }

    std::unique_ptr<TfrmMain> StartedWindow()
    {
        auto window = std::make_unique<TfrmMain>();
        window->show();
        if (!window->SignedIn())
            return nullptr;
        window->Timer1Timer();
        return window;
    }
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
        CurrentUserName = User;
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
    void init()
    {
        for (const char *table : {"Users", "Employee", "Reason", "Daysaway"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (1, 'Vacation', 1, 0)"));
        Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (1, :N, 'A', 0)"), {{"N", User}});
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, "
                            "DeptID) values (1, 'Adams', 'Ann', '2015-01-01', 1, 1, 0)"));
        UserRights = 2047;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
    }

    void backupThenRestoreThroughTheMenu()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        const QString archive = m_db.Folder() + QStringLiteral("/../menu-backup.zip");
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
        window->cboEmpBoxClick();
        QVERIFY(window->EmployeeChosen());
        Exec(QStringLiteral("delete from Reason"));
        messages.Clear();
        Trigger(*window, "mnuFileRestore");
        QCOMPARE(dialogs.Titles.last(), QStringLiteral("Restore from Daysaway Backup"));
        QVERIFY(messages.Contains(QStringLiteral("Restore complete")));
        QCOMPARE(Count(QStringLiteral("select count(*) from Reason")), 1);
        QVERIFY(window->ReasonsExist());
        QVERIFY(!window->EmployeeChosen());
        QVERIFY(!window->MenuItem(QStringLiteral("mnuEditDaysaway"))->isEnabled());
        QVERIFY(window->MenuItem(QStringLiteral("mnuEditGlobal"))->isEnabled());
        QVERIFY(!ExclusiveOperationRunning(m_db.DataMod()));

        // Cancel in the file dialog: nothing happens and the lock is given back.
        dialogs.Answer.clear();
        messages.Clear();
        Trigger(*window, "mnuFileRestore");
        QCOMPARE(messages.Count(), 0);
        QVERIFY(!ExclusiveOperationRunning(m_db.DataMod()));
        QFile::remove(archive);
    }

    void anotherCopyConnectedRefusesBeforeAskingForAFile()
    {
        auto window = StartedWindow();
        QVERIFY(window);
        std::unique_ptr<TDaysawayDataMod> other = m_db.SecondCopy();
        const int theirs = AcquireUserSlot(*other);
        FileDialogScript dialogs;
        dialogs.Answer = m_db.Folder() + QStringLiteral("/../refused.zip");
        MessageRecorder messages;
        for (const char *item : {"mnuFileBackup", "mnuFileRestore"}) {
            messages.Clear();
            Trigger(*window, item);
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, ExclusiveAccessError);
            QVERIFY(messages.Last().content.startsWith(QStringLiteral("Other users are currently accessing Daysaway")));
        }
        QVERIFY(dialogs.Titles.isEmpty());
        QVERIFY(!QFileInfo::exists(dialogs.Answer));
        QVERIFY(!ExclusiveOperationRunning(*other));
        ReleaseUserSlot(*other, theirs);
    }
};

QTEST_MAIN(TestMainCommands)
#include "tst_MainCommands.moc"
