// The edit dialogs of reasons, departments, data items and users: the user dialog's checks in their
// order, what each dialog saves, the question on closing with its three answers, boxes that find the
// manager or employee by id, a record another user holds, and the description limit of a data item; the
// keyboard: the focus on the first field, Tab in the order of the layout, and Enter that saves.
#include <QtTest>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>

#include "core/AppGlobals.h"
#include "core/records/TDaysaway.h"
#include "core/records/TDept.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/TextLimit.h"
#include "windows/records/DeptRec.h"
#include "windows/records/FieldRec.h"
#include "windows/records/ReasonRec.h"
#include "windows/records/UserRec.h"

namespace {

// Prepare() locks records under this name and initTestCase makes it the current user, so the
// dialogs work on records held by their own user.
const QString User = QStringLiteral("EditUser");

// Chooses a line as a user would. setCurrentIndex does not emit activated, which Qt reserves for a
// choice made by the user, so the signal is sent by hand. The line is found by ID and not by text,
// since two employees here share one name.
void Pick(TQMComboBox *box, int id)
{
    const int index = box->IndexOfData(id);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Fills a field as if the user had also left it: setText does not emit editingFinished, so the
// signal is sent by hand. Cases that want the text still waiting in the field call setText
// directly.
void Type(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

// Types `text` key by key as a keyboard does: one key event for each character, a character outside the
// 16-bit range in one event, a combining accent in an event of its own.
void TypeKeys(QLineEdit *edit, const QString &text)
{
    // A character outside the 16-bit range is a high and a low surrogate, and n is 2 so that both
    // travel in one event. For "e" followed by U+0301, n is 1 twice, which makes two events. The
    // test of i + 1 keeps a high surrogate at the very end from reaching past the text.
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // The line edit inserts the event's text, so the key code can stay unknown.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n;
    }
}

} // namespace

// The cases follow one path: init() lays down a small fixed set of rows, a record is loaded or
// left new and then locked, a dialog gets it through SetRecord and is activated, and the outcome
// is read from three places: the recorder's messages, the dialog's finished signal and the
// database. The dialogs keep a pointer to the record, so it has to stay alive while they are used.
class TestEditDialogs : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // The record as a list window hands it over: loaded and locked for the user.
    template <typename R> void Prepare(R &record)
    {
        // New records, which have no ID yet, are locked in the same way as loaded ones, and the
        // lock has to succeed for them too.
        QVERIFY(record.Lock(User));
    }
    // A dialog on the record, activated as showing it would.
    template <typename D, typename R> std::unique_ptr<D> Open(R &record)
    {
        // The record is set before the activation, so the activation finds it in place. The window
        // is not shown; cases that need real focus or painting build the dialog themselves and
        // call show().
        auto dialog = std::make_unique<D>();
        dialog->SetRecord(&record);
        dialog->RunActivate();
        return dialog;
    }
    // A department as the list hands it over.
    void LoadDept(TDeptRecClass &record, int id)
    {
        // For departments that exist. A case that expects the lock to fail has to load the record
        // itself, because Prepare() treats a refused lock as a failure.
        record.DeptID = id;
        record.Load();
        Prepare(record);
    }
    // Reads the table and not the record object, so the comparison sees what was really written.
    QVariant Stored(const QString &sql, const QVariantMap &params = {}) { return m_db.Value(sql, params); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        // The store opened here is closed again in cleanupTestCase, after the last case.
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        // The tables are emptied before each case, so queries without a condition, such as the one
        // on Field, find just what the case saved.
        m_db.DeleteRows({"Users", "Employee", "Dept", "Reason", "Field", "EmpField"});
        // two current employees of the same name, and one who has left
        for (const auto &[id, end] : {std::pair{1, QVariant()}, std::pair{2, QVariant()},
                                      std::pair{3, QVariant(QDate(2020, 6, 30))}})
            m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag) "
                                     "values (:I, :L, :F, '2019-01-01', :E, 1)"),
                      {{"I", id}, {"L", id == 3 ? "Cole" : "Ames"}, {"F", id == 3 ? "Cy" : "Bo"}, {"E", end}});
        // Two administrators and one manager. Bob is linked to employee 2, the second of the two
        // named Ames, Bo, so a lookup by name would be likely to find the wrong one.
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values "
                                 "(1, 'alice', 'A', 0), (2, 'dora', 'A', 0), (3, 'bob', 'M', 2)"));
        // Sales is managed by employee 2, again the second of the namesakes, and Stores by
        // employee 3, whose end date in 2020 keeps him out of the manager box.
        m_db.Exec(QStringLiteral("insert into Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) values "
                                 "(1, 'Sales', 'S', 1, 2), (2, 'Stores', 'ST', 1, 3)"));
    }
    void cleanup()
    {
        // Runs after each case: a save that neither committed nor rolled back its transaction is
        // caught here, at the case that caused it.
        QVERIFY(!m_db.Data().InTransaction());
        QGuiApplication::restoreOverrideCursor();
    }

    // --- the user dialog ---------------------------------------------------------------------------

    void userChecks_data()
    {
        // The rows with several faults at once fix the order of the checks: first the user ID,
        // then the last administrator, then the missing employee. An empty name for alice, made a
        // manager without employee while she counts as the last administrator, breaks three rules
        // and must report the ID.
        QTest::addColumn<int>("userID");      // 0: a new user
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("empID");       // the employee picked; 0 for none
        QTest::addColumn<int>("adminCount");
        QTest::addColumn<QString>("title");   // empty: saved
        QTest::addColumn<QString>("content");

        // These texts are compared letter by letter, including the double spaces in the next one.
        const QString id = QStringLiteral("Please assign a User ID to this Daysaway User.");
        const QString last = QStringLiteral("This Daysaway User cannot be changed from the  Administrator Access Group at "
                                            "this time.  You must have at least 1 Administrator user.");
        // The %1 takes the group with its article, "a Manager" or "an Employee".
        const QString needsEmp = QStringLiteral("This Daysaway User must be assigned an Employee Name in order to access "
                                                "information correctly as %1.");
        QTest::newRow("no user id") << 0 << "" << "M" << 1 << 2 << "Required field" << id;
        QTest::newRow("user id of blanks") << 0 << "   " << "M" << 1 << 2 << "Required field" << id;
        QTest::newRow("no user id before the last administrator")
            << 1 << "" << "M" << 0 << 1 << "Required field" << id;
        QTest::newRow("last administrator before the employee")
            << 1 << "alice" << "M" << 0 << 1 << "Administrator user required" << last;
        QTest::newRow("last administrator made an employee")
            << 1 << "alice" << "E" << 1 << 1 << "Administrator user required" << last;
        QTest::newRow("manager without employee") << 0 << "nina" << "M" << 0 << 2 << "Required field"
                                                  << needsEmp.arg(QStringLiteral("a Manager"));
        QTest::newRow("employee without employee") << 0 << "nina" << "E" << 0 << 2 << "Required field"
                                                   << needsEmp.arg(QStringLiteral("an Employee"));
        QTest::newRow("administrator needs no employee") << 0 << "nina" << "A" << 0 << 2 << "" << "";
        QTest::newRow("new manager") << 0 << "nina" << "M" << 1 << 2 << "" << "";
        // The same change that is refused with a count of 1 goes through with 2.
        QTest::newRow("one of two administrators to manager") << 1 << "alice" << "M" << 1 << 2 << "" << "";
        // This row passes the dialog's other checks, so what stops it is the name: "BOB" has to be
        // taken as equal to the stored "bob".
        QTest::newRow("name taken, letter case aside") << 0 << "BOB" << "M" << 1 << 2 << "Duplicate User record"
                                                       << "This User ID has already been used.  Please try another one.";
    }
    void userChecks()
    {
        QFETCH(int, userID);
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(int, empID);
        QFETCH(int, adminCount);
        QFETCH(QString, title);
        QFETCH(QString, content);

        MessageRecorder messages;
        TUserRecClass record;
        // An ID of 0 marks a new user, for whom there is nothing to load.
        record.UserID = userID;
        if (userID)
            QVERIFY(record.Load());
        Prepare(record);
        TfrmUserRec dialog;
        dialog.SetRecord(&record);
        // The count comes from the data row and not from the table. With 1, alice is treated as
        // the last administrator although dora is stored as one too.
        dialog.AdminCount = adminCount;
        dialog.RunActivate();
        // result() is Rejected from the start, so it cannot tell an open dialog from a cancelled
        // one. The number of finished signals can.
        QSignalSpy finished(&dialog, &QDialog::finished);

        Type(dialog.txtUserID, name);
        QRadioButton *button = group == QLatin1String("A")   ? dialog.btnAdministrator
                               : group == QLatin1String("M") ? dialog.btnManager
                                                             : dialog.btnEmployee;
        button->click();
        // The employee box is disabled for an administrator, so there is nothing to pick. For the
        // other groups the pick follows the click on the group, and an ID of 0 chooses the line
        // for no employee.
        if (group != QLatin1String("A"))
            Pick(dialog.cboEmployees, empID);
        dialog.cmdOK->click();

        if (title.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(finished.size(), 1);
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The save has to hand the new user's ID back to the record; the query below depends
            // on it.
            QVERIFY(record.UserID > 0);
            // The row is joined into one text and compared at once: a new manager nina with
            // employee 1 gives "nina/M/1", an administrator gives "nina/A/0".
            QCOMPARE(Stored(QStringLiteral("select UserName || '/' || UserAccess || '/' || EmpID from Users where UserID = :I"),
                            {{"I", record.UserID}})
                         .toString(),
                     QStringLiteral("%1/%2/%3").arg(name, group).arg(group == QLatin1String("A") ? 0 : empID));
        } else {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, title);
            QCOMPARE(messages.Last().content, content);
            QVERIFY(finished.isEmpty());
            // A refusal must leave the table as init() filled it: three users, with alice still an
            // administrator.
            QCOMPARE(Stored(QStringLiteral("select count(*) from Users")).toInt(), 3);
            QCOMPARE(Stored(QStringLiteral("select UserAccess from Users where UserID = 1")).toString(), QStringLiteral("A"));
        }
    }

    void newUserStartsAsManager()
    {
        MessageRecorder messages;
        TUserRecClass record;
        Prepare(record);
        TfrmUserRec dialog;
        dialog.SetRecord(&record);
        dialog.AdminCount = 2;
        dialog.RunActivate();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Daysaway User"));
        QVERIFY(dialog.btnManager->isChecked());
        // The dialog itself gives a new record the manager's group, yet the record does not count
        // as modified by that.
        QCOMPARE(record.UserAccess(), QStringLiteral("M"));
        QVERIFY(!record.Modified()); // closing untouched asks nothing
        QVERIFY(dialog.cboEmployees->isEnabled());
        QCOMPARE(dialog.cboEmployees->currentText(), QStringLiteral("<No Employee Name Assigned>"));

        // the employee's choice survives a failed check and the activation that follows its message
        Type(dialog.txtUserID, QStringLiteral("nina"));
        dialog.btnEmployee->click();
        dialog.cmdOK->click();
        QVERIFY(messages.Contains(QStringLiteral("Required field")));
        // Stands for the activation a window gets when a message box over it closes. The default
        // of manager belongs to the first activation; applied again, it would undo the choice of
        // employee.
        dialog.RunActivate();
        QVERIFY(dialog.btnEmployee->isChecked());
        QCOMPARE(record.UserAccess(), QStringLiteral("E"));
        QVERIFY(record.Modified());

        // The employee box follows the group in both directions: choosing administrator disables
        // it, choosing manager enables it again.
        dialog.btnAdministrator->click();
        QVERIFY(!dialog.cboEmployees->isEnabled());
        dialog.btnManager->click();
        QVERIFY(dialog.cboEmployees->isEnabled());
    }

    void employeeBoxFindsTheEmployeeById()
    {
        TUserRecClass record;
        record.UserID = 3; // bob, linked to the second "Ames, Bo"
        QVERIFY(record.Load());
        Prepare(record);
        const auto dialogPtr = Open<TfrmUserRec>(record);
        TfrmUserRec &dialog = *dialogPtr;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Daysaway User"));
        // Employees 1 and 2 show the same text in the box, so only the ID behind the line proves
        // that the right one was found.
        QCOMPARE(dialog.cboEmployees->GetItemData(dialog.cboEmployees->currentIndex()), 2);
        // an administrator's box starts disabled
        TUserRecClass admin;
        admin.UserID = 1;
        QVERIFY(admin.Load());
        Prepare(admin);
        const auto adminDialogPtr = Open<TfrmUserRec>(admin);
        TfrmUserRec &adminDialog = *adminDialogPtr;
        // Taken from the record when the dialog opens; alice is stored with the group A.
        QVERIFY(adminDialog.WasAdministrator);
        QVERIFY(!adminDialog.cboEmployees->isEnabled());
    }

    // --- the department dialog ---------------------------------------------------------------------

    void closingAsksToSave_data()
    {
        // The first column is the answer given to the question. The last is the department's name
        // in the table afterwards, which changes only for Yes.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes saves") << int(mrYes) << true << "Sales East";
        QTest::newRow("No discards") << int(mrNo) << true << "Sales";
        QTest::newRow("Cancel stays") << int(mrCancel) << false << "Sales";
    }
    void closingAsksToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(QString, stored);

        MessageRecorder messages;
        TDeptRecClass record;
        LoadDept(record, 1);
        const auto dialogPtr = Open<TfrmDeptRec>(record);
        TfrmDeptRec &dialog = *dialogPtr;
        QSignalSpy finished(&dialog, &QDialog::finished);
        // Type() is not used on purpose of the case: without editingFinished the record does not
        // yet know the new name. Were it not written before the dialog looks for changes, no
        // question would come up.
        dialog.txtDeptName->setText(QStringLiteral("Sales East")); // still in the field: closing writes it
        // The answer has to be ready before the click, because the question is asked and answered
        // while the click is being handled.
        messages.Answer(answer);
        dialog.cmdCancel->click();

        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Save Changes ?"));
        QCOMPARE(messages.Last().content,
                 QStringLiteral("This Department record has been modified. Do you want to save your changes?"));
        // The mask leaves just the three answers to compare, so a further button on the message
        // would not fail the case.
        QCOMPARE(messages.Last().buttons & (mbYes | mbNo | mbCancel), mbYes | mbNo | mbCancel);
        // Yes and No end the dialog once, Cancel not at all. The result is the same for the three
        // answers, so the signal count is what separates them.
        QCOMPARE(finished.size(), closes ? 1 : 0);
        // only OK's own save ends the dialog with OK
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Stored(QStringLiteral("select DeptName from Dept where DeptID = 1")).toString(), stored);
    }

    void departmentSaveAndManagerById()
    {
        // One recorder serves the blocks below, while each block has its own record and dialog,
        // gone before the next block starts.
        MessageRecorder messages;
        {
            // the manager is the second of two employees with one name
            TDeptRecClass record;
            LoadDept(record, 1);
            const auto dialogPtr = Open<TfrmDeptRec>(record);
            TfrmDeptRec &dialog = *dialogPtr;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Department"));
            QCOMPARE(dialog.cboManagers->itemText(0), QStringLiteral("<No Manager>"));
            QCOMPARE(dialog.cboManagers->GetItemData(dialog.cboManagers->currentIndex()), 2);
            // The three lines are "<No Manager>" and the two employees named Ames.
            QCOMPARE(dialog.cboManagers->count(), 3); // the employee who left is not offered
        }
        {
            // a manager who has left shows no manager, and the save keeps him
            TDeptRecClass record;
            LoadDept(record, 2);
            const auto dialogPtr = Open<TfrmDeptRec>(record);
            TfrmDeptRec &dialog = *dialogPtr;
            // An index of -1 means no line at all, which differs from "<No Manager>" at 0. It lets
            // the save below leave the stored manager 3 alone while the code changes to "ST2".
            QCOMPARE(dialog.cboManagers->currentIndex(), -1);
            Type(dialog.txtDeptCode, QStringLiteral("ST2"));
            dialog.cmdOK->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(Stored(QStringLiteral("select DeptCode || '/' || ManagerID from Dept where DeptID = 2")).toString(),
                     QStringLiteral("ST2/3"));
        }
        {
            TDeptRecClass record;
            Prepare(record);
            const auto dialogPtr = Open<TfrmDeptRec>(record);
            TfrmDeptRec &dialog = *dialogPtr;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("New Department"));
            // A new department stands on "<No Manager>", unlike the one above whose stored manager
            // is not in the box.
            QCOMPARE(dialog.cboManagers->currentIndex(), 0);
            // The & has to be kept as plain text and not be swallowed as the mark of a shortcut
            // key.
            Type(dialog.txtDeptName, QStringLiteral("R&D"));
            Type(dialog.txtDeptCode, QStringLiteral("RD"));
            dialog.chkActive->click(); // new departments start active
            Pick(dialog.cboManagers, 1);
            dialog.cmdOK->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // The 0 comes from the click on the active box, the 1 from the manager picked by ID.
            QCOMPARE(Stored(QStringLiteral("select DeptName || '/' || DeptCode || '/' || ActiveFlag || '/' || ManagerID "
                                           "from Dept where DeptID = :I"),
                            {{"I", record.DeptID}})
                         .toString(),
                     QStringLiteral("R&D/RD/0/1"));
        }
        {
            // a name taken: the dialog stays open on the name
            TDeptRecClass record;
            Prepare(record);
            const auto dialogPtr = Open<TfrmDeptRec>(record);
            TfrmDeptRec &dialog = *dialogPtr;
            QSignalSpy finished(&dialog, &QDialog::finished);
            // Differs from the stored "Sales" in letter case only, and still counts as taken.
            Type(dialog.txtDeptName, QStringLiteral("sales"));
            dialog.cmdOK->click();
            QCOMPARE(messages.Last().instruction, QStringLiteral("Duplicate record error"));
            QCOMPARE(messages.Last().type, mtInformation);
            QVERIFY(finished.isEmpty());
        }
        // Two departments from init() and "R&D"; the refused "sales" adds none.
        QCOMPARE(Stored(QStringLiteral("select count(*) from Dept")).toInt(), 3);
    }

    void recordHeldByAnotherUser()
    {
        // The lock is a name in the record's own row, so writing another one there makes the
        // record look held by someone else.
        m_db.Exec(QStringLiteral("update Dept set LockedBy = 'someone' where DeptID = 1"));
        MessageRecorder messages;
        TDeptRecClass record;
        record.DeptID = 1;
        record.Load();
        QVERIFY(!record.Lock(User));
        // Drops whatever the refused lock may have reported, so that the count further down speaks
        // of the dialog alone.
        messages.Clear();
        // The dialog opens on a record that could not be locked. It still shows the data, but OK
        // is disabled.
        const auto dialogPtr = Open<TfrmDeptRec>(record);
        TfrmDeptRec &dialog = *dialogPtr;
        QVERIFY(!dialog.cmdOK->isEnabled());
        QSignalSpy finished(&dialog, &QDialog::finished);
        // An edit is made on purpose, since an untouched record would close without a question
        // anyway.
        Type(dialog.txtDeptName, QStringLiteral("Mine now"));
        dialog.cmdCancel->click();
        QCOMPARE(messages.Count(), 0); // the question needs an enabled OK
        QCOMPARE(finished.size(), 1);
        QCOMPARE(Stored(QStringLiteral("select DeptName from Dept where DeptID = 1")).toString(), QStringLiteral("Sales"));
    }

    // --- the data-item dialog ----------------------------------------------------------------------

    void dataItemKeepsWhatTheColumnHolds()
    {
        TUserFieldRecClass record;
        Prepare(record);
        const auto dialogPtr = Open<TfrmFieldRec>(record);
        TfrmFieldRec &dialog = *dialogPtr;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Custom Employee Data Item"));
        // This part is 32 characters long and the whole typed text 45. The first 30, which the box
        // keeps, end with "and the".
        const QString typed = QStringLiteral("Emergency contact name and the n");
        // The text goes in key by key, so the limit has to stop it while typing.
        QTest::keyClicks(dialog.txtFieldName, typed + QStringLiteral("umber to call"));
        QCOMPARE(dialog.txtFieldName->text(), typed.left(30));
        dialog.cmdOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Both the table and the record must hold the shortened text; a longer one in the record
        // would differ from what was saved.
        QCOMPARE(Stored(QStringLiteral("select FieldDesc from Field")).toString(), typed.left(30));
        QCOMPARE(record.FieldDesc(), typed.left(30));
    }

    // --- the reason dialog -------------------------------------------------------------------------

    void reasonSave()
    {
        TReasonRecClass record;
        Prepare(record);
        const auto dialogPtr = Open<TfrmReasonRec>(record);
        TfrmReasonRec &dialog = *dialogPtr;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Daysaway Reason"));
        Type(dialog.txtReason, QStringLiteral("Jury & Court"));
        // Changing the index is enough here: the colour box reacts without the activated signal
        // that Pick() sends for the other boxes. The description takes the colour at once, before
        // OK.
        dialog.cboColorBox->setCurrentIndex(dialog.cboColorBox->findText(QStringLiteral("Red")));
        QCOMPARE(dialog.txtReason->palette().color(QPalette::Text), QColor(Qt::red));
        dialog.cmdOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Red is stored as 255 because these colour numbers keep red in the lowest byte, unlike
        // Qt's own RGB values.
        QCOMPARE(Stored(QStringLiteral("select Reason || '/' || DisplayColor || '/' || ActiveFlag from Reason")).toString(),
                 QStringLiteral("Jury & Court/255/1"));

        // reopened: the colour shows, and the default button puts the text colour back
        TReasonRecClass again;
        // The first save gave the record its ID, and the second record is loaded by it, so what
        // the dialog shows comes from the table.
        again.ReasonID = record.ReasonID;
        again.Load();
        Prepare(again);
        const auto editPtr = Open<TfrmReasonRec>(again);
        TfrmReasonRec &edit = *editPtr;
        QCOMPARE(edit.windowTitle(), QStringLiteral("Edit Daysaway Reason"));
        QCOMPARE(edit.cboColorBox->currentText(), QStringLiteral("Red"));
        // The button changes the record straight away; the table follows with OK.
        edit.spdDefault->click();
        QCOMPARE(again.DisplayColor(), TReasonRecClass::DefaultDisplayColor);
        edit.cmdOK->click();
        QCOMPARE(Stored(QStringLiteral("select DisplayColor from Reason")).toInt(), TReasonRecClass::DefaultDisplayColor);
    }

    void longNamesShowWhole_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("reason, 30 letters") << "R";
        QTest::newRow("department, 50 letters") << "D";
    }
    // A name as long as the field takes opens whole, from its first letter to its last, in a window that
    // still fits the screen.
    void longNamesShowWhole()
    {
        QFETCH(QString, kind);
        // The full name has 57 characters and is cut to 30 for the reason and to 50 for the
        // department.
        QString name = QStringLiteral("Bereavement and Family Leave, Warehouse and Dispatch West");
        std::unique_ptr<TfrmRecEdit> dialog;
        QLineEdit *edit = nullptr;
        TReasonRecClass reason;
        TDeptRecClass dept;
        if (kind == u"R") {
            name.truncate(30);
            reason.SetReason(name);
            Prepare(reason);
            auto made = std::make_unique<TfrmReasonRec>();
            made->SetRecord(&reason);
            // The pointer to the field is taken while the dialog's own type is known. Moving the
            // unique_ptr hands over ownership but leaves the dialog where it is, so the pointer
            // stays good.
            edit = made->txtReason;
            dialog = std::move(made);
        } else {
            name.truncate(50);
            dept.SetDeptName(name);
            Prepare(dept);
            auto made = std::make_unique<TfrmDeptRec>();
            made->SetRecord(&dept);
            edit = made->txtDeptName;
            dialog = std::move(made);
        }
        // Secures the premise: if a field's limit changed, the name would no longer fill it and
        // the measurement below would prove less.
        QCOMPARE(name.size(), TextLimit(edit));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(edit->text(), name);
        // The box scrolls as little as its cursor needs (it works out how far when it paints): from the
        // first letter to the last the cursor travels the text's whole width only when nothing of it is
        // out of view.
        edit->home(false);
        // repaint() paints at once, where update() would wait for the event loop. The position of
        // the cursor has to be read after the scrolling is worked out.
        edit->repaint();
        const int first = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        edit->end(false);
        edit->repaint();
        const int last = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        // The 1 allows for rounding in the two cursor positions. A name 300 pixels wide must move
        // the cursor by at least 299; with 40 pixels of it out of view the cursor would travel
        // about 260 and the case would fail.
        QVERIFY2(last - first >= QFontMetrics(edit->font()).horizontalAdvance(name) - 1,
                 qPrintable(QStringLiteral("%1 of %2").arg(last - first).arg(QFontMetrics(edit->font()).horizontalAdvance(name))));
        QVERIFY(dialog->frameGeometry().width() <= 1024);
        dialog->reject();
    }

    void reasonColors_data()
    {
        QTest::addColumn<QVariant>("stored");   // the reason's colour in the file beforehand; none for a new reason
        QTest::addColumn<QString>("pick");      // the box's line chosen; empty to leave it
        QTest::addColumn<QString>("shown");     // the line the box shows on reopening
        QTest::addColumn<int>("saved");
        QTest::addColumn<QColor>("drawn");      // the description's colour on a dark theme
        const QColor light(Qt::white);
        // Window text is a system colour with no fixed value, so on the dark palette of the test
        // it is drawn white. A stored 0 is real black and stays black there, hard to read as that
        // may be.
        QTest::newRow("new reason") << QVariant() << "" << "Default" << int(clWindowText) << light;
        QTest::newRow("Default picked") << QVariant(255) << "Default" << "Default" << int(clWindowText) << light;
        QTest::newRow("Black picked") << QVariant() << "Black" << "Black" << 0 << QColor(Qt::black);
        QTest::newRow("stored 0 stays black") << QVariant(0) << "" << "Black" << 0 << QColor(Qt::black);
        QTest::newRow("stored window text") << QVariant(int(clWindowText)) << "" << "Default" << int(clWindowText) << light;
    }
    // "Default" is the window-text colour, drawn as the theme draws text; "Black" is black and reopens
    // as "Black".
    void reasonColors()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, pick);
        QFETCH(QString, shown);
        QFETCH(int, saved);
        QFETCH(QColor, drawn);
        TReasonRecClass record;
        // An invalid variant means a new reason; otherwise the row is written with a fixed ID and
        // loaded, so the dialog meets a colour it did not save itself.
        if (stored.isValid()) {
            m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (7, 'Court', 1, :C)"),
                      {{"C", stored}});
            record.ReasonID = 7;
            record.Load();
        }
        Prepare(record);
        {
            // The inner block ends this dialog before the reason is opened a second time.
            const auto dialog = Open<TfrmReasonRec>(record);
            if (!stored.isValid())
                Type(dialog->txtReason, QStringLiteral("Court"));
            if (!pick.isEmpty())
                dialog->cboColorBox->setCurrentIndex(dialog->cboColorBox->findText(pick));
            dialog->cmdOK->click();
        }
        QCOMPARE(Stored(QStringLiteral("select DisplayColor from Reason")).toInt(), saved);

        TReasonRecClass again;
        again.ReasonID = record.ReasonID;
        again.Load();
        Prepare(again);
        // Only the window text and the background of fields are set, enough to make the text light
        // on dark.
        QPalette dark;
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Base, Qt::black);
        const QPalette before = QApplication::palette();
        // The dark palette has to be in force while the dialog is built and activated, for that is
        // when the text colour is chosen.
        QApplication::setPalette(dark);
        const auto dialog = Open<TfrmReasonRec>(again);
        // Put back before the comparisons: a failed one returns at once and would leave the dark
        // palette to the cases that follow.
        QApplication::setPalette(before);
        QCOMPARE(dialog->cboColorBox->currentText(), shown);
        QCOMPARE(dialog->txtReason->palette().color(QPalette::Text), drawn);
    }

    // The help pages describe the reason dialog as it is: no code, paid or overtime field that the
    // dialog does not have.
    void helpDescribesTheReasonDialog()
    {
        TReasonRecClass record;
        Prepare(record);
        const auto dialog = Open<TfrmReasonRec>(record);
        QStringList fields;
        // Collects the text fields the dialog offers, by the prefix of their object names.
        // isHidden() is used because the dialog is not on the screen, where isVisible() would be
        // false for each child.
        for (const QWidget *child : dialog->findChildren<QWidget *>())
            if (!child->isHidden() && child->objectName().startsWith(QLatin1String("txt")))
                fields << child->objectName();
        QCOMPARE(fields, QStringList{QStringLiteral("txtReason")});
        // The anchor marks where a page starts to speak of reasons: a heading text on one page, an
        // id attribute on the other. Changing either in the help breaks this case.
        for (const auto &[page, anchor] : {std::pair{"first-steps.html", "Set up your leave reasons"}, std::pair{"records.html", "id=\"reason\""}}) {
            // DAYSAWAY_BIN_DIR is a string literal set by the build and is joined to "/help" when
            // compiling.
            QFile file(QDir(QStringLiteral(DAYSAWAY_BIN_DIR "/help")).filePath(QLatin1String(page)));
            QVERIFY2(file.open(QIODevice::ReadOnly), page);
            const QString text = QString::fromUtf8(file.readAll());
            const qsizetype from = text.indexOf(QLatin1String(anchor));
            QVERIFY2(from >= 0, anchor);
            // up to the end of its paragraph or list item
            const QRegularExpression end(QStringLiteral("</(p|li)>"));
            // simplified() turns line breaks and runs of blanks in the page source into single
            // blanks, so the message shown on a failure reads as one line.
            const QString part = text.mid(from, text.indexOf(end, from) - from).simplified();
            // The search is for parts of words in any letter case, so "Unpaid" or "codes" in that
            // passage would fail as well.
            for (const char *missing : {"code", "paid", "overtime"})
                QVERIFY2(!part.contains(QLatin1String(missing), Qt::CaseInsensitive), qPrintable(part));
            QVERIFY2(part.contains(QLatin1String("colour")), qPrintable(part));
        }
    }

    // --- every name box ----------------------------------------------------------------------------

    // A name whose last character crosses the box's length, typed, pasted or set: the box keeps whole
    // characters (composed), OK saves exactly what it shows and asks nothing.
    void nameBoxesKeepWholeCharacters_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("tail");
        QTest::addColumn<QString>("kept");
        // Each entry has a tag, the tail typed after the filling and what the box should keep of
        // it. The tails take two 16-bit units, the flag four. The accent is the one that may stay:
        // "e" and U+0301 compose to the single U+00E9, which fits in the last place.
        const QList<std::tuple<const char *, QString, QString>> tails{
            {"emoji", QString::fromUtf8("\xF0\x9F\x8E\x89"), QString()},
            {"CJK extension B", QString::fromUtf8("\xF0\xA0\xAE\xB7"), QString()},
            {"flag", QString::fromUtf8("\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"), QString()},
            {"combining accent", QStringLiteral("e\u0301"), QStringLiteral("\u00E9")},
        };
        // Four dialogs, three ways of entry and four tails make 48 rows.
        for (const char *kind : {"department", "reason", "data item", "user"})
            for (const char *how : {"typed", "pasted", "set"})
                for (const auto &[tag, tail, kept] : tails)
                    QTest::addRow("%s, %s, %s", kind, how, tag) << QString::fromLatin1(kind) << QString::fromLatin1(how) << tail << kept;
    }
    void nameBoxesKeepWholeCharacters()
    {
        QFETCH(QString, kind);
        QFETCH(QString, how);
        QFETCH(QString, tail);
        QFETCH(QString, kept);
        MessageRecorder messages;
        TDeptRecClass dept;
        TReasonRecClass reason;
        TUserFieldRecClass item;
        TUserRecClass user;
        std::unique_ptr<TfrmRecEdit> dialog;
        QLineEdit *box = nullptr;
        QString stored;
        if (kind == u"department") {
            Prepare(dept);
            auto made = Open<TfrmDeptRec>(dept);
            box = made->txtDeptName;
            dialog = std::move(made);
            // Each of these queries finds the one new row: the departments and users of init() are
            // left out by their IDs, and the other two tables start empty.
            stored = QStringLiteral("select DeptName from Dept where DeptID not in (1, 2)");
        } else if (kind == u"reason") {
            Prepare(reason);
            auto made = Open<TfrmReasonRec>(reason);
            box = made->txtReason;
            dialog = std::move(made);
            stored = QStringLiteral("select Reason from Reason");
        } else if (kind == u"data item") {
            Prepare(item);
            auto made = Open<TfrmFieldRec>(item);
            box = made->txtFieldName;
            dialog = std::move(made);
            stored = QStringLiteral("select FieldDesc from Field");
        } else {
            Prepare(user);
            auto made = Open<TfrmUserRec>(user);
            // A new user starts as a manager and could not be saved without an employee. An
            // administrator needs none, so the name is the only thing under test.
            made->btnAdministrator->click();
            box = made->txtUserID;
            dialog = std::move(made);
            stored = QStringLiteral("select UserName from Users where UserID > 3");
        }
        const int width = TextLimit(box);
        QVERIFY(width >= 30);
        // With a limit of 30 this is 29 letters and the tail. An emoji brings it to 31 units, and
        // a plain cut at 30 would leave half a character in the box.
        const QString name = QString(width - 1, u'x') + tail;
        box->setFocus();
        if (how == u"typed") {
            // Typed this way, the "e" has already filled the last place when its accent arrives.
            // The box must still take the accent and compose the two.
            TypeKeys(box, name);
        } else if (how == u"pasted") {
            QGuiApplication::clipboard()->setText(name);
            box->paste();
        } else {
            box->setText(name);
        }
        // For the tails that do not fit, one place stays free: 29 letters with a limit of 30.
        const QString shown = QString(width - 1, u'x') + kept;
        QCOMPARE(box->text(), shown);
        dialog->cmdOK->click();
        // A cut name is not a reason for a message, neither while typing nor on OK.
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Stored(stored).toString(), shown);
    }

    // --- the keyboard -------------------------------------------------------------------------------

    void keysFollowTheLayout_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("tabOrder"); // from the first field, where the focus starts
        QTest::addColumn<QString>("stored");       // counts what Enter after a typed name saved

        // These three close the order in each dialog, so they are kept in one list and appended to
        // the fields.
        const QStringList buttons{"cmdOK", "cmdCancel", "cmdHelp"};
        QTest::newRow("reason") << "R"
                                << QStringList{"txtReason", "chkActive", "chkPolicy", "cboColorBox", "spdDefault"} + buttons
                                << "select count(*) from Reason where Reason = 'Typed'";
        QTest::newRow("department") << "D" << QStringList{"txtDeptName", "txtDeptCode", "chkActive", "cboManagers"} + buttons
                                    << "select count(*) from Dept where DeptName = 'Typed'";
        QTest::newRow("data item") << "F" << QStringList{"txtFieldName", "chkActive"} + buttons
                                   << "select count(*) from Field where FieldDesc = 'Typed'";
        // a new user is a manager, whom Enter cannot save without an employee: the dialog says so
        QTest::newRow("user") << "U" << QStringList{"txtUserID", "cboEmployees", "btnManager"} + buttons
                              << "select count(*) - 1 from Users where UserName = 'Typed'";
    }
    void keysFollowTheLayout()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, tabOrder);
        QFETCH(QString, stored);

        MessageRecorder messages;
        TReasonRecClass reason;
        TDeptRecClass dept;
        TUserFieldRecClass field;
        TUserRecClass user;
        // The base class is enough for the rest of the case, which finds the fields by object
        // name. The records are prepared and set through the dialogs' own types in the branches
        // below.
        std::unique_ptr<TfrmRecEdit> dialog;
        if (kind == QLatin1String("R")) {
            Prepare(reason);
            auto made = std::make_unique<TfrmReasonRec>();
            made->SetRecord(&reason);
            dialog = std::move(made);
        } else if (kind == QLatin1String("D")) {
            Prepare(dept);
            auto made = std::make_unique<TfrmDeptRec>();
            made->SetRecord(&dept);
            dialog = std::move(made);
        } else if (kind == QLatin1String("F")) {
            Prepare(field);
            auto made = std::make_unique<TfrmFieldRec>();
            made->SetRecord(&field);
            dialog = std::move(made);
        } else {
            Prepare(user);
            auto made = std::make_unique<TfrmUserRec>();
            made->SetRecord(&user);
            // With two administrators the check for the last one cannot get in the way of the
            // expected message.
            made->AdminCount = 2;
            dialog = std::move(made);
        }
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        dialog->show();
        dialog->activateWindow();
        // Without an active window QApplication has no focus widget, and the walk below could not
        // start.
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));

        // Tab walks the list down, Backtab from its end walks it up again; either may stop on every button of
        // a radio group or on its checked one only.
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            const bool back = key == Qt::Key_Backtab;
            // The walk down begins wherever the dialog put the focus on opening, which also checks
            // that this is the first field. Only the walk up needs its start set.
            if (back)
                dialog->findChild<QWidget *>(tabOrder.last())->setFocus(Qt::TabFocusReason);
            for (int n = 0; n < tabOrder.size(); ++n) {
                // The reason dialog has 8 stops: going back, n = 0 expects number 7, cmdHelp, and
                // n = 7 expects number 0, txtReason.
                const QString &expected = tabOrder[back ? tabOrder.size() - 1 - n : n];
                QWidget *focus = QApplication::focusWidget();
                // Radio buttons other than the expected one are passed over with the same key, at
                // most three times, as the group has three buttons. A wrong stop on another kind
                // of widget is not skipped and fails the comparison.
                for (int skips = 0; focus && qobject_cast<QRadioButton *>(focus) && focus->objectName() != expected && skips < 3;
                     ++skips) {
                    QTest::keyClick(focus, key);
                    focus = QApplication::focusWidget();
                }
                QVERIFY(focus);
                QCOMPARE(focus->objectName(), expected);
                // Moves on to the next stop, which the next turn of the loop then checks.
                QTest::keyClick(focus, key);
            }
        }

        auto *name = dialog->findChild<QLineEdit *>(tabOrder.first());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("Typed"));
        // By now the focus has been through the whole dialog twice, and that alone must not have
        // changed what Enter does in the first field.
        QTest::keyClick(name, Qt::Key_Return);
        const bool saves = kind != QLatin1String("U");
        QCOMPARE(finished.size(), saves ? 1 : 0);
        QCOMPARE(dialog->result(), saves ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // For the user the one message is the missing employee, and the dialog stays open; the
        // others save in silence.
        QCOMPARE(messages.Count(), saves ? 0 : 1);
        if (!saves)
            QCOMPARE(messages.Last().instruction, QStringLiteral("Required field"));
        QCOMPARE(Stored(stored).toInt(), saves ? 1 : -1);
        // Hiding sends no close event, so the user dialog, still open with an unsaved name, goes
        // away without a question.
        dialog->hide();
    }

    // Tab stops on the access group once, at the checked button, also after the arrow keys or a click
    // changed it: the arrow keys check the button they reach.
    void userAccessGroupTakesTabAtItsCheckedButton()
    {
        TUserRecClass user;
        Prepare(user);
        TfrmUserRec dialog;
        dialog.SetRecord(&user);
        dialog.AdminCount = 2;
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // Starts at the name box, presses Tab as often as asked and returns the widget reached.
        // Each press goes to the widget that has the focus at that moment, as with a real
        // keyboard.
        const auto tabsFromName = [&dialog](int presses) {
            dialog.txtUserID->setFocus(Qt::TabFocusReason);
            for (int i = 0; i < presses; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            return QApplication::focusWidget();
        };
        // The first press reaches the employee box, the second the checked button of the group.
        QCOMPARE(tabsFromName(2), dialog.btnManager);
        // Qt moves the focus to the neighbouring button of an exclusive group on an arrow key and
        // checks it.
        QTest::keyClick(dialog.btnManager, Qt::Key_Down);
        QVERIFY(dialog.btnEmployee->isChecked());
        QCOMPARE(tabsFromName(2), dialog.btnEmployee);
        // The third press already leaves the group, so the two unchecked buttons are no stops of
        // their own.
        QCOMPARE(tabsFromName(3), dialog.cmdOK);
        dialog.btnAdministrator->click(); // no employee of its own: the box is passed by
        QVERIFY(!dialog.cboEmployees->isEnabled());
        // With the employee box disabled the way is one stop shorter: the button comes after one
        // press and OK after two.
        QCOMPARE(tabsFromName(1), dialog.btnAdministrator);
        QCOMPARE(tabsFromName(2), dialog.cmdOK);
        // Going backwards must also enter the group at its checked button, not at its last one.
        QTest::keyClick(dialog.cmdOK, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), dialog.btnAdministrator);
        dialog.hide();
    }

    void reasonFromThePolicyWizardNeedsADescription()
    {
        // The same empty description is tried both ways. The recorder is made anew in each pass,
        // so the first pass's message cannot count in the second.
        for (const bool fromWizard : {true, false}) {
            MessageRecorder messages;
            TReasonRecClass record;
            Prepare(record);
            TfrmReasonRec dialog;
            dialog.SetRecord(&record);
            // A disabled policy box is how the dialog learns that the reason is made for a
            // benefit. It is set before the activation and before OK.
            dialog.chkPolicy->setEnabled(!fromWizard);
            dialog.RunActivate();
            QSignalSpy finished(&dialog, &QDialog::finished);
            dialog.cmdOK->click();
            QCOMPARE(messages.Contains(QStringLiteral("Required field")), fromWizard);
            // With the box enabled the dialog ends without asking for a description; with it
            // disabled it stays open after the message.
            QCOMPARE(finished.size(), fromWizard ? 0 : 1);
            if (fromWizard)
                QCOMPARE(messages.Last().content,
                         QStringLiteral("Please enter the description for the Daysaway Reason to be used with this benefit."));
        }
    }
};

// As the cases use widgets, the main function made here creates a QApplication before it runs
// them.
QTEST_MAIN(TestEditDialogs)
#include "tst_EditDialogs.moc"
