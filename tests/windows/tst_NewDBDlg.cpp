/*
 * Drives the new-database dialog, first on its own and then through the start-up of the data
 * module that uses it. The modal loop is replaced by a script: SetExecModalScript installs a
 * lambda, Execute runs it where a user would act, and the value the lambda returns becomes the
 * dialog's result. Inside the lambda the controls are found by object name and clicked, while
 * MessageRecorder collects the messages for comparison afterwards. The script is shared by the
 * whole process, so each case puts the earlier one back once its dialogs have run.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <sqlite3.h>

#include <atomic>
#include <thread>

#include "core/AppGlobals.h"
#include "core/data/CreateTables.h"
#include "core/data/DADataMod.h"
#include "forms/NewDBDlg.h"
#include "windows/UiServices.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/registry/AppRegistry.h"
#include "support/MessageRecorder.h"
#include "support/TestDatabase.h"

// Qt Test runs the private slots one by one, and a slot with a partner ending in _data once per
// row of that partner. Child sits outside the slots section and so is not run as a test. The class
// holds no fields: each case builds its own folder or fixture and its own dialog.
class tst_NewDBDlg : public QObject {
    Q_OBJECT

    template <typename T> static T *Child(QWidget &dialog, const char *name)
    {
        // A missing control ends the whole run with its name, because a null pointer would crash
        // at the first click without telling which control it was.
        T *child = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!child)
            qFatal("no control %s", name);
        return child;
    }

private slots:
    // Calls CheckDataFiles twice on the same empty folder, once before Execute and once from
    // inside the script. Both calls must return false, but only the second may leave a message.
    void checkReportsOnlyWhenShown()
    {
        TempDataFolder dir;
        MessageRecorder messages;
        TfrmNewDBDlg dialog(DaysawayTableNames());
        dialog.SetDataPath(dir.Path());
        QVERIFY(!dialog.CheckDataFiles());
        QCOMPARE(messages.Count(), 0); // the check before showing tells nobody
        // Starts as true so that a script that never ran fails the check below.
        bool checkedWhileShown = true;
        // Runs inside Execute, so the dialog counts as shown here. The returned value is what
        // Execute must hand back.
        auto previous = SetExecModalScript([&](QDialog *) {
            checkedWhileShown = dialog.CheckDataFiles();
            return int(QDialog::Rejected);
        });
        QCOMPARE(dialog.Execute(), int(QDialog::Rejected));
        SetExecModalScript(previous);
        QVERIFY(!checkedWhileShown);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Missing data file"));
        // The folder is empty, so the message lists the full set of table names, in the order
        // DaysawayTableNames gives them.
        QCOMPARE(messages.Last().content,
                 QStringLiteral("The following data files were not located in the selected folder: \r\r")
                     + DaysawayTableNames().join(QStringLiteral(", ")) + QStringLiteral("\r\rPlease try another folder."));
    }

    // A complete set of tables passes without the dialog being shown. Then one table is removed,
    // and Find has to refuse the folder and name just that table.
    void checkFindsEveryTable()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        TfrmNewDBDlg dialog(DaysawayTableNames());
        dialog.SetDataPath(fixture.Folder());
        QVERIFY(dialog.CheckDataFiles());
        // The table is closed before it is deleted. The others stay in place, so the message can
        // name Users alone.
        fixture.DataMod().tblUsers.Close();
        fixture.DataMod().tblUsers.DeleteTable();
        MessageRecorder messages;
        auto previous = SetExecModalScript([&](QDialog *d) {
            Child<QRadioButton>(*d, "btnFind")->click();
            Child<QPushButton>(*d, "cmdOK")->click();
            // A QDialog that was neither accepted nor rejected has the result 0, which equals
            // Rejected. An OK click that is refused therefore comes out of the script as Rejected.
            return d->result();
        });
        const int result = dialog.Execute();
        // Restored before the comparisons, because a failing QCOMPARE or QVERIFY returns from the
        // slot at once and would leave a script behind whose captured locals are gone.
        SetExecModalScript(previous);
        QCOMPARE(result, int(QDialog::Rejected)); // kept open: the answer of the script is "not accepted"
        QVERIFY(!dialog.CreateMode());
        QVERIFY(messages.Last().content.endsWith(QStringLiteral("folder: \r\rUsers\r\rPlease try another folder.")));
    }

    // Another copy in the middle of a write holds the file for a moment: its tables are still there.
    void checkWaitsOutAWriter()
    {
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        // sqlite3_open_v2 expects the file name in UTF-8. The writer thread uses this array by
        // reference, which holds because the thread is joined before the slot ends.
        const QByteArray path = QDir(fixture.Folder()).filePath(QLatin1String(db::Database::DataFileName)).toUtf8();
        std::atomic<bool> held{false};
        // The writer has a connection of its own, takes the exclusive lock, keeps it for 400 ms
        // and then commits without having changed anything. The check in the main thread has to
        // outlast that time and still find the tables.
        std::thread writer([&] {
            sqlite3 *handle = nullptr;
            sqlite3_open_v2(path.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
            // Set only after BEGIN EXCLUSIVE, so the main thread does not start its check before
            // the writer has asked for the lock.
            held = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(handle);
        });
        while (!held)
            std::this_thread::yield();
        TfrmNewDBDlg dialog(DaysawayTableNames());
        dialog.SetDataPath(fixture.Folder());
        const bool found = dialog.CheckDataFiles();
        // Joined before the result is verified: QVERIFY returns on failure, and destroying a
        // std::thread that is still joinable terminates the program.
        writer.join();
        QVERIFY(found);
    }

    // Each row gives the mode, the folder and the outcome of one OK click. An empty message column
    // stands for success without any message.
    void okHandling_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("path"); // relative to a temporary folder; "-" = empty
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << true << "-" << false << "Selection required";
        QTest::newRow("create makes the whole path") << true << "a/b/c" << true << "";
        // The test puts an ordinary file called "file" in the temporary folder, so no directory
        // can be made beneath it, and creating "file/sub" must fail.
        QTest::newRow("create under a file fails") << true << "file/sub" << false << "Data folder create error";
        // The path "." is the temporary folder itself: it exists, but holds nothing except that
        // ordinary file.
        QTest::newRow("find in an empty folder") << false << "." << false << "Missing data file";
    }
    void okHandling()
    {
        QFETCH(bool, create);
        QFETCH(QString, path);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        TempDataFolder dir;
        QFile file(dir.FilePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The "-" marker becomes an empty string directly, since dir.FilePath would place the path
        // inside the temporary folder and the row would no longer test an empty entry.
        const QString folder = path == QLatin1String("-") ? QString() : dir.FilePath(path);
        MessageRecorder messages;
        TfrmNewDBDlg dialog(DaysawayTableNames());
        auto previous = SetExecModalScript([&](QDialog *d) {
            Child<QRadioButton>(*d, create ? "btnCreate" : "btnFind")->click();
            Child<QLineEdit>(*d, "txtNewPath")->setText(folder);
            Child<QPushButton>(*d, "cmdOK")->click();
            return d->result();
        });
        const int result = dialog.Execute();
        SetExecModalScript(previous);
        QCOMPARE(result == QDialog::Accepted, accepted);
        // CreateMode follows the chosen radio button even when OK is refused: the "empty" row
        // expects true and the "find in an empty folder" row false, and neither is accepted.
        QCOMPARE(dialog.CreateMode(), create);
        if (message.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
            // For "a/b/c" this proves that the missing parent folders were made as well, and the
            // next check that the dialog reports the path exactly as typed.
            QVERIFY(QFileInfo(folder).isDir());
            QCOMPARE(dialog.DataPath(), folder);
        } else {
            QCOMPARE(messages.Last().instruction, message);
        }
    }

    // An empty answer from the folder browser means that the user cancelled, so the text already
    // in the edit has to stay.
    void browsing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("chosen") << "/srv/chosen" << "/srv/chosen";
        QTest::newRow("cancelled keeps the typed folder") << "" << "/typed/folder";
    }
    void browsing()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        QString startedAt;
        // The browser hook is static and thus shared by all dialogs. It is put back before the
        // comparisons, since the lambda refers to locals of this slot.
        auto previous = TfrmNewDBDlg::SetFolderBrowser([&](QWidget *, const QString &start) {
            startedAt = start;
            return answer;
        });
        TfrmNewDBDlg dialog(DaysawayTableNames());
        Child<QLineEdit>(dialog, "txtNewPath")->setText(QStringLiteral("/typed/folder"));
        Child<QToolButton>(dialog, "spdBrowse")->click();
        TfrmNewDBDlg::SetFolderBrowser(previous);
        // The browser must open at the folder typed so far, not at a fixed place.
        QCOMPARE(startedAt, QStringLiteral("/typed/folder"));
        QCOMPARE(dialog.DataPath(), expected);
    }

    // The data module asks through this dialog: Cancel stops the start-up, a folder typed with Create
    // gets the tables there.
    void dataModuleAsksThroughTheDialog()
    {
        TestDatabase fixture;
        fixture.PrepareSettings(false);
        MessageRecorder messages;
        const QString chosen = fixture.Folder() + QStringLiteral("/elsewhere/deep");
        // SetExecModalScript returns the script it replaces, so cancel holds the one that was
        // active before this case, not the lambda given here. That is why it can be used at the
        // end to restore the earlier state.
        auto cancel = SetExecModalScript([](QDialog *) { return int(QDialog::Rejected); });
        fixture.OpenDataMod([](TDaysawayDataMod &m) { InstallDataModWindows(m); });
        QVERIFY(StartupFailed);
        QCOMPARE(messages.Count(), 0);
        // No radio button is clicked here, so the dialog must come up in Create mode by itself:
        // the chosen folder does not exist yet, and Find would refuse it.
        SetExecModalScript([&](QDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("txtNewPath"))->setText(chosen);
            dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            return dialog->result();
        });
        auto dm = fixture.OpenDataMod([](TDaysawayDataMod &m) { InstallDataModWindows(m); });
        SetExecModalScript(cancel);
        // StartupFailed is a global that the cancelled start left true, so it has to be false
        // again once the second start succeeds.
        QVERIFY(!StartupFailed);
        QCOMPARE(dm->DaysawayDB.Directory(), chosen);
        QVERIFY(QFileInfo::exists(chosen + QStringLiteral("/Daysaway2.db")));
    }

    // After an unreadable settings file was set aside the start knows no data folder: the dialog
    // offers the existing data files in the folder that file still names, and OK opens them, also
    // when the folder the start falls back on holds data files of its own (the machine's default
    // folder after an earlier first start): those are not the user's data.
    void setAsideSettingsLeadToTheExistingData_data()
    {
        QTest::addColumn<bool>("dataAtTheDefault");
        QTest::newRow("no data at the default folder") << false;
        QTest::newRow("other data at the default folder") << true;
    }
    void setAsideSettingsLeadToTheExistingData()
    {
        QFETCH(bool, dataAtTheDefault);
        TestDatabase fixture;
        QVERIFY(fixture.Open());
        {
            // The row with DeptID 7 marks the user's data. The inner block ends the query before
            // the main database is closed.
            db::Query insert(fixture.DataMod().DaysawayDB);
            insert.AddLine(QStringLiteral("INSERT INTO Dept (DeptID, DeptName) VALUES (7, 'Kept')"));
            insert.ExecSQL();
        }
        // Closed before the file is copied below and before a second data module opens it.
        fixture.CloseMain();
        // The default folder is the "Data" folder beside a program on a network drive, so that no
        // machine-wide folder decides the outcome.
        QTemporaryDir program;
        const QString defaultFolder = program.filePath(QStringLiteral("Data"));
        QVERIFY(QDir().mkpath(defaultFolder));
        // The copy is made after the insert and so contains the 'Kept' row too. It is the
        // comparison of Directory further down that tells which of the two folders was opened, not
        // the row.
        if (dataAtTheDefault)
            QVERIFY(QFile::copy(fixture.DataFilePath(), QDir(defaultFolder).filePath(QFileInfo(fixture.DataFilePath()).fileName())));
        QFile settings(AppRegistry::UserFileName());
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Writes a settings file cut off in the middle of its second name: it no longer parses as
        // JSON, yet the first entry is complete. To get the folder as an escaped JSON string, a
        // one-element array is serialised and its brackets are cut off, so ["/tmp/x"] becomes
        // "/tmp/x" with its quotes.
        settings.write("{\n    \"Folders/DaysawayDataDir\": " + QJsonDocument(QJsonArray{fixture.Folder()}).toJson(QJsonDocument::Compact).mid(1).chopped(1)
                       + ",\n    \"Folders/TempD");
        settings.close();
        QString setAside;
        // Fills setAside, which is then handed to InstallDataModWindows. This is how the start is
        // told about the file that still names the folder.
        QVERIFY(!AppRegistry::SetAsideUnreadableUserFile(&setAside).isEmpty());

        MessageRecorder messages;
        bool offeredExisting = false;
        QString offeredFolder;
        // Notes what the dialog offers and then clicks OK without changing anything, so the offer
        // itself must already be right for the start to succeed.
        auto previous = SetExecModalScript([&](QDialog *dialog) {
            offeredExisting = Child<QRadioButton>(*dialog, "btnFind")->isChecked();
            offeredFolder = Child<QLineEdit>(*dialog, "txtNewPath")->text();
            Child<QPushButton>(*dialog, "cmdOK")->click();
            return dialog->result();
        });
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) {
            // The hook refers to program, which is declared before dm and therefore destroyed
            // after it.
            m.ProgramFolder = [&] { return program.path(); };
            m.IsLocalFolder = [](const QString &) { return false; };
            InstallDataModWindows(m, setAside);
        });
        SetExecModalScript(previous);
        QVERIFY(!StartupFailed);
        QVERIFY(offeredExisting);
        QCOMPARE(offeredFolder, fixture.Folder());
        QCOMPARE(dm->DaysawayDB.Directory(), fixture.Folder());
        QVERIFY(!dm->CreateMode);
        QCOMPARE(messages.Count(), 0);
        db::Query kept(dm->DaysawayDB);
        kept.AddLine(QStringLiteral("SELECT DeptName FROM Dept WHERE DeptID = 7"));
        kept.Open();
        QCOMPARE(kept.AsString(QStringLiteral("DeptName")), QStringLiteral("Kept"));
    }

    // A data-folder value of another type (a number, a list) is a settings file broken in another way:
    // the folder the start then falls back on is a guess, so the dialog offers the existing data files,
    // never to create new ones there.
    void wrongTypedFolderLeadsToTheExistingData_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("a number") << QVariant(42);
        QTest::newRow("a list") << QVariant(QVariantList{QStringLiteral("/a"), QStringLiteral("/b")});
    }
    void wrongTypedFolderLeadsToTheExistingData()
    {
        QFETCH(QVariant, stored);
        const QString folders = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\Folders");
        TestDatabase fixture;
        fixture.PrepareSettings(false);
        fixture.Settings().SetUserValue(folders, QStringLiteral("DaysawayDataDir"), stored);
        // The list replaces the value in the file the settings object has already written, so all
        // other entries are kept.
        if (stored.typeId() == QMetaType::QVariantList) {
            // The program never writes a list: the file is edited as a person would.
            QFile file(fixture.Settings().UserFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            file.close();
            object.insert(QStringLiteral("Folders/DaysawayDataDir"), QJsonArray::fromVariantList(stored.toList()));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(QJsonDocument(object).toJson());
        }
        // The fallback: the machine's folder, which holds no data files.
        const QString fallback = fixture.Folder() + QStringLiteral("/machine");
        QVERIFY(QDir().mkpath(fallback));
        fixture.Settings().SetMachineValue(folders, QStringLiteral("DaysawayDataDir"), fallback);

        MessageRecorder messages;
        // Both flags start with the value that fails, so a start that never shows the dialog
        // cannot pass.
        bool asked = false, offeredCreate = true;
        QString offeredFolder;
        auto previous = SetExecModalScript([&](QDialog *dialog) {
            asked = true;
            offeredCreate = Child<QRadioButton>(*dialog, "btnCreate")->isChecked();
            offeredFolder = Child<QLineEdit>(*dialog, "txtNewPath")->text();
            Child<QPushButton>(*dialog, "cmdOK")->click(); // OK as offered: no folder is created into
            // Rejected is returned whatever the OK click did, so this start has to end as failed.
            // The click is there to show that accepting the offer unchanged creates no data file.
            return int(QDialog::Rejected);
        });
        auto dm = fixture.OpenDataMod([&](TDaysawayDataMod &m) { InstallDataModWindows(m); });
        SetExecModalScript(previous);
        QVERIFY(asked);
        QVERIFY(StartupFailed);
        QVERIFY(!offeredCreate);
        QCOMPARE(offeredFolder, fallback);
        // Contains is used rather than Last, because OK in Find mode on a folder without data
        // files brings up a message of its own.
        QVERIFY(messages.Contains(QStringLiteral("Preference read error")));
        QVERIFY(!QFileInfo::exists(fallback + QStringLiteral("/Daysaway2.db")));
    }

    // The other cases reach the controls by these names, so renaming one breaks them too.
    // findChild is called directly here, because Child would end the run instead of failing this
    // case alone.
    void controlsAreNamed()
    {
        TfrmNewDBDlg dialog(DaysawayTableNames());
        for (const char *name : {"lblMessage", "btnCreate", "btnFind", "txtNewPath", "spdBrowse", "lblLocation", "cmdOK", "cmdCancel"})
            QVERIFY2(dialog.findChild<QWidget *>(QString::fromLatin1(name)), name);
        QVERIFY(Child<QRadioButton>(dialog, "btnCreate")->isChecked());
        // Asks isHidden and not isVisible, since the children of a dialog that has not been shown
        // are never visible and the check would prove nothing.
        QVERIFY(Child<QWidget>(dialog, "lblLocation")->isHidden());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Create Daysaway 2 Data Files"));
    }
};

// Defines main() with an application object. The moc include has to follow because a class with
// Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(tst_NewDBDlg)
#include "tst_NewDBDlg.moc"
