// The list windows of departments, users, reasons and data items on a real database: New and Edit with
// the row that is current afterwards, a record deleted by another user, single and block deletes with
// their rules (the last administrator, a block that stops at a locked row), Undo, Print and the sort rules;
// the first size that shows every column, cut names that end in an ellipsis, the size the user gives a
// window, and the policies' header fit.
#include <QtTest>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/Globals.h"
#include "core/records/TDept.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SettingsSandbox.h"
#include "support/TextRecorder.h"
#include "windows/records/Benefits.h"
#include "windows/records/DeptRec.h"
#include "windows/records/Depts.h"
#include "windows/records/Emps.h"
#include "windows/records/Fields.h"
#include "windows/records/Reasons.h"
#include "windows/records/Users.h"

namespace {

// Name under which the tests act: initTestCase makes it CurrentUserName and the Undo test passes
// it to Restore. Rows locked by 'someone' therefore belong to somebody else.
const QString User = QStringLiteral("ListUser");

// Answers the dialogs the window opens; restores the previous script when it goes.
struct DialogScript {
    // The new script goes in and the one it displaces comes back in the same call, so scripts can
    // nest as long as they are destroyed in reverse order.
    explicit DialogScript(std::function<int(QDialog *)> script) : previous(SetExecModalScript(std::move(script))) {}
    // The scripts mostly capture locals of a test by reference. Restoring in the destructor keeps
    // them from outliving those locals, even when a failed QCOMPARE leaves the test early.
    ~DialogScript() { SetExecModalScript(previous); }
    ExecModalScript previous;
};

// Reads one column from the top row down, so a single comparison with an expected list checks the
// texts, their order and the number of rows.
QStringList Column(const TfrmRecList &list, int col)
{
    QStringList texts;
    for (int r = 0; r < list.grdRecList->RowCount(); ++r)
        texts << list.grdRecList->Cell(col, r);
    return texts;
}

// The list window of a kind: reasons, departments, data items, employees, policies or users.
std::unique_ptr<TfrmRecList> MakeList(const QString &kind)
{
    if (kind == QLatin1String("R"))
        return std::make_unique<TfrmReasons>();
    if (kind == QLatin1String("D"))
        return std::make_unique<TfrmDepts>();
    if (kind == QLatin1String("F"))
        return std::make_unique<TfrmFields>();
    if (kind == QLatin1String("E"))
        return std::make_unique<TfrmEmps>();
    if (kind == QLatin1String("P"))
        return std::make_unique<TfrmBenefits>();
    // "U" and any unknown letter end here, so a mistyped kind shows up as a users window and not
    // as an error.
    return std::make_unique<TfrmUsers>();
}

// Adds up the sections' present widths, to be compared with the width of the header control: a
// larger sum means that columns run past its edge.
int SectionsWidth(const TfrmRecList &list)
{
    int width = 0;
    for (int i = 0; i < list.hdrRecList->Sections().Count(); ++i)
        width += list.hdrRecList->Sections()[i]->Width();
    return width;
}

// Picks grid rows, counted from 0, as a block for the next Delete. These are positions in the
// current sort order and not record ids, so the list must be filled before this is called.
void PickBlock(TfrmRecList &list, const QList<int> &rows)
{
    // The current row is picked already, as MakeCurrent leaves it. Without clearing, that row
    // would join the block even when it is not in `rows`.
    list.ClearPicks();
    for (int r : rows)
        list.SetPicked(r, true);
    list.MultiPick = true;
}

} // namespace

// Drives the list windows through their own buttons, keys and header handler, then compares the
// grid with the database. Most tests insert rows first and then call RunActivate, which fills the
// list without showing the window; the size and drawing tests show it instead. Record windows are
// answered by a DialogScript and message boxes are caught by a MessageRecorder, so nothing waits
// for a person. The tests share one database, which init empties before each of them, and
// therefore they can use the same ids again.
class TestListWindows : public QObject {
    Q_OBJECT

private:
    // Opened once in initTestCase and shared by all tests; only the rows are renewed between them.
    RecordTestDatabase m_db;

    // Gives ids from 10 upwards in the order of `names`, which need not be the order shown: Alpha,
    // Beta, Gamma, Delta get 10 to 13, yet Delta with id 13 is listed above Gamma with id 12. Each
    // call starts at 10 again, so call it once per test.
    void AddDepts(const QStringList &names)
    {
        int id = 10;
        for (const QString &name : names)
            m_db.Exec(QStringLiteral("insert into Dept (DeptID, DeptName, DeptCode, ActiveFlag, ManagerID) "
                                     "values (:I, :N, '', 1, 0)"),
                      {{"I", id++}, {"N", name}});
    }
    // The table name is pasted into the statement as it is, so pass only fixed names from the test
    // code.
    int Count(const QString &table) { return m_db.Count(QStringLiteral("select count(*) from ") + table); }

    // Two records of the kind behind each window, ids 10 and 11, and the window on them.
    std::unique_ptr<TfrmRecList> OpenKind(const QString &kind)
    {
        // All four tables are filled whatever the kind. In each of them the record with id 10 also
        // comes first by name, so row 0 is the one that DeleteBehind removes.
        AddDepts({"Alpha", "Beta"});
        // Both users are administrators. Deleting alice then passes the rule that one must remain,
        // and the test gets as far as the missing record.
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values (10, 'alice', 'A', 0), "
                                 "(11, 'bob', 'A', 0)"));
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (10, 'Jury', 1, 0), "
                                 "(11, 'Sick', 1, 0)"));
        m_db.Exec(QStringLiteral("insert into Field (FieldID, FieldDesc, ActiveFlag) values (10, 'Badge', 1), (11, 'Car', 1)"));
        std::unique_ptr<TfrmRecList> list;
        if (kind == QLatin1String("D"))
            list = std::make_unique<TfrmDepts>();
        else if (kind == QLatin1String("U"))
            list = std::make_unique<TfrmUsers>();
        else if (kind == QLatin1String("R"))
            list = std::make_unique<TfrmReasons>();
        else
            list = std::make_unique<TfrmFields>();
        // The list is filled here, before any DeleteBehind, so the window goes on showing a record
        // that is already gone from the table.
        list->RunActivate();
        return list;
    }
    // Another user deletes the record with id 10 behind the window's back.
    void DeleteBehind(const QString &kind, const QString &table)
    {
        // Goes straight to the database and tells the window nothing. The id column is chosen by
        // kind, with FieldID for any letter other than D, U and R; the record with id 11 stays.
        m_db.Exec(QStringLiteral("delete from %1 where %2 = 10")
                      .arg(table, kind == QLatin1String("D")   ? QStringLiteral("DeptID")
                                  : kind == QLatin1String("U") ? QStringLiteral("UserID")
                                  : kind == QLatin1String("R") ? QStringLiteral("ReasonID")
                                                               : QStringLiteral("FieldID")));
    }

private slots:
    void initTestCase()
    {
        // When a check fails here, Qt Test runs none of the test functions, but it still calls
        // cleanupTestCase.
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        NoPrinter = false;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        // Runs before every test function and every data row. Rows left from the test before would
        // clash with the fixed ids and upset the counts.
        m_db.DeleteRows({"Users", "Employee", "Dept", "Reason", "Field", "EmpField"});
        // Deleted records kept for Undo have to go too: one test expects Undo to be disabled at
        // first, another expects exactly one row in Memory.DeletedDept.
        m_db.Store().EmptyAll();
    }
    void cleanup()
    {
        // Also runs after refused deletes and blocks that stop midway, so each of those paths has
        // to end its transaction as well.
        QVERIFY(!m_db.Data().InTransaction());
        // Takes off one override cursor if a test left one set; without one the call does nothing.
        QGuiApplication::restoreOverrideCursor();
    }

    // Row 2 is Delta. Cancelling New must leave it both current and picked, and must add no
    // department.
    void newThenCancelKeepsTheCurrentRow()
    {
        AddDepts({"Alpha", "Beta", "Gamma", "Delta"});
        TfrmDepts list;
        list.RunActivate();
        QCOMPARE(Column(list, 0), (QStringList{"Alpha", "Beta", "Delta", "Gamma"}));
        list.MakeCurrent(2);
        bool opened = false;
        // Called where the dialog would otherwise run modally; what it returns is the result the
        // list window gets.
        DialogScript script([&](QDialog *dialog) {
            opened = true;
            auto *edit = qobject_cast<TfrmDeptRec *>(dialog);
            edit->txtDeptName->setText(QStringLiteral("Omega"));
            // The answer has to be ready before reject, because the changed name makes the dialog
            // ask while it is closing.
            MessageRecorder messages;
            messages.Answer(mrNo); // "Save Changes ?": no
            dialog->reject();
            return dialog->result();
        });
        list.spdNewRec->click();
        // Without this check the test would also pass if the New button did nothing, since the row
        // and the count would be unchanged.
        QVERIFY(opened);
        QCOMPARE(list.CurrentRow(), 2);
        QCOMPARE(list.PickedRows(), QList<int>{2});
        QCOMPARE(Count(QStringLiteral("Dept")), 4);
    }

    void newOnAnEmptyListBecomesTheOnlyRow()
    {
        TfrmDepts list;
        list.RunActivate();
        QVERIFY(list.ListEmpty());
        QVERIFY(!list.spdEdit->isEnabled());
        DialogScript script([](QDialog *dialog) {
            qobject_cast<TfrmDeptRec *>(dialog)->txtDeptName->setText(QStringLiteral("R&D"));
            // Clicking OK runs the record window's own checks and saving. The script then hands on
            // the result that the window arrived at, not a fixed one.
            qobject_cast<TfrmDeptRec *>(dialog)->cmdOK->click();
            return dialog->result();
        });
        list.spdNewRec->click();
        QCOMPARE(list.grdRecList->RowCount(), 1);
        QCOMPARE(list.CurrentRow(), 0);
        // the name as typed: grids show "&" as it is
        QCOMPARE(list.grdRecList->Cell(0, 0), QStringLiteral("R&D"));
        QVERIFY(list.spdEdit->isEnabled());
        // the record is given back: nobody holds the row
        QCOMPARE(m_db.Value(QStringLiteral("select count(*) from Dept where LockedBy is not null")).toInt(), 0);
    }

    // Alpha, id 10, is renamed to Zeta and so moves from row 0 to row 2. The selection must follow
    // the record and not stay on the old position.
    void editedRecordStaysCurrentWhereverItSorts()
    {
        AddDepts({"Alpha", "Beta", "Gamma"});
        TfrmDepts list;
        list.RunActivate();
        QCOMPARE(list.CurrentRow(), 0);
        QString caption;
        DialogScript script([&](QDialog *dialog) {
            auto *edit = qobject_cast<TfrmDeptRec *>(dialog);
            caption = edit->windowTitle();
            edit->txtDeptName->setText(QStringLiteral("Zeta"));
            edit->cmdOK->click();
            return dialog->result();
        });
        list.spdEdit->click();
        QCOMPARE(caption, QStringLiteral("Edit Department"));
        // the window's activation after the dialog does not undo the reselection
        QCOMPARE(Column(list, 0), (QStringList{"Beta", "Gamma", "Zeta"}));
        QCOMPARE(list.CurrentRow(), 2);
        // The id proves that row 2 is the edited record itself and not just a row that happens to
        // be current.
        QCOMPARE(list.RowID(2), 10);
        QCOMPARE(list.PickedRows(), QList<int>{2});
        QCOMPARE(m_db.Value(QStringLiteral("select count(*) from Dept where LockedBy is not null")).toInt(), 0);
    }

    // The wording differs from window to window, so each row carries its full title and text.
    void recordDeletedByAnotherUser_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        QTest::newRow("departments") << "D" << "Dept" << "Missing Department record"
                                     << "This Department has been deleted by another user and is no longer available.";
        QTest::newRow("users") << "U" << "Users" << "Missing User record"
                               << "This Daysaway User has been deleted by another user and is no longer available.";
        QTest::newRow("reasons") << "R" << "Reason" << "Missing Reason record"
                                 << "This Daysaway Reason has been deleted by another user and is no longer available.";
        QTest::newRow("data items") << "F" << "Field" << "Missing record error"
                                    << "This User Defined Field has been deleted by another user and is no longer available.";
    }
    void recordDeletedByAnotherUser()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, title);
        QFETCH(QString, content);
        const std::unique_ptr<TfrmRecList> list = OpenKind(kind);
        QCOMPARE(list->RowID(0), 10);
        DeleteBehind(kind, table);
        MessageRecorder messages;
        bool opened = false;
        // The record window must not open at all. If it does, the script turns it down at once, so
        // the test fails on `opened` and does not wait in a dialog.
        DialogScript script([&](QDialog *) {
            opened = true;
            return int(QDialog::Rejected);
        });
        list->spdEdit->click();
        QVERIFY(!opened);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().content, content);
        QCOMPARE(messages.Last().type, mtWarning);
    }

    // `refilled` tells whether the window reloads after the warning: reasons and data items do,
    // while departments and users go on showing the vanished row.
    void deletingAVanishedRecord_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("refilled");
        QTest::newRow("departments") << "D" << "Dept" << "Delete error" << false;
        QTest::newRow("users") << "U" << "Users" << "Delete error" << false;
        QTest::newRow("reasons") << "R" << "Reason" << "Reason delete error" << true;
        QTest::newRow("data items") << "F" << "Field" << "Delete error" << true;
    }
    void deletingAVanishedRecord()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, title);
        QFETCH(bool, refilled);
        const std::unique_ptr<TfrmRecList> list = OpenKind(kind);
        DeleteBehind(kind, table);
        MessageRecorder messages;
        list->spdDelete->click();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        QCOMPARE(messages.Last().type, mtWarning);
        QVERIFY(messages.Last().content.startsWith(QStringLiteral("Could not locate")));
        // Two rows were listed and one is gone from the table, so a reloaded list has 1 row and
        // one left alone still has 2.
        QCOMPARE(list->grdRecList->RowCount(), refilled ? 1 : 2);
        // The record with id 11 must survive: a delete that misses its target may not take a
        // neighbour.
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from ") + table), 1);
    }

    // Beta is deleted from row 1 and Gamma moves up into it. Deleting Gamma by key then leaves no
    // row 1, so row 0 becomes current.
    void deleteSingleAndByKey()
    {
        AddDepts({"Alpha", "Beta", "Gamma"});
        TfrmDepts list;
        list.RunActivate();
        list.MakeCurrent(1);
        list.spdDelete->click();
        QCOMPARE(Column(list, 0), (QStringList{"Alpha", "Gamma"}));
        QCOMPARE(list.CurrentRow(), 1); // the deleted row's place, now the next record
        QVERIFY(list.spdUndo->isEnabled());
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from Memory.DeletedDept")), 1);
        // the last row deleted: the current row moves up
        QTest::keyClick(list.grdRecList, Qt::Key_Delete);
        QCOMPARE(Column(list, 0), QStringList{"Alpha"});
        QCOMPARE(list.CurrentRow(), 0);
    }

    // A1 and A2 are deleted, A3 is locked and ends the run, A4 is picked but not reached, and A5
    // was not picked. Rows deleted before the stop stay deleted.
    void blockDeleteStopsAtALockedRow()
    {
        AddDepts({"A1", "A2", "A3", "A4", "A5"});
        // A row counts as held by another user when LockedBy has a name in it, so writing the
        // column is enough to play that user.
        m_db.Exec(QStringLiteral("update Dept set LockedBy = 'someone' where DeptName = 'A3'"));
        MessageRecorder messages;
        TfrmDepts list;
        list.RunActivate();
        PickBlock(list, {0, 1, 2, 3});
        list.spdDelete->click();
        QCOMPARE(Count(QStringLiteral("Dept")), 3);
        // The inner select sorts the names before they are joined, so that the expected text does
        // not hang on the order of the rows in the table.
        QCOMPARE(m_db.Value(QStringLiteral("select group_concat(DeptName) from (select DeptName from Dept order by 1)"))
                     .toString(),
                 QStringLiteral("A3,A4,A5"));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record lock error"));
        // not refilled, still picked: the user sees where it stopped
        QCOMPARE(list.grdRecList->RowCount(), 5);
        QVERIFY(list.MultiPick);
        QCOMPARE(list.PickedRows(), (QList<int>{0, 1, 2, 3}));
        // nor when the message box's closing activates the window again
        list.RunActivate();
        QCOMPARE(list.grdRecList->RowCount(), 5);
        QCOMPARE(list.PickedRows(), (QList<int>{0, 1, 2, 3}));
    }

    // The rows sort as alice, bob, dora, so picks 0 and 2 are the two administrators. Deleting
    // alice takes AdminCount from 2 to 1, and dora is refused because she is now the last one.
    void lastAdministratorIsKept()
    {
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values "
                                 "(1, 'alice', 'A', 0), (2, 'dora', 'A', 0), (3, 'bob', 'M', 0)"));
        MessageRecorder messages;
        TfrmUsers list;
        list.RunActivate();
        QCOMPARE(list.AdminCount, 2);
        // both administrators picked: the first goes, the second is refused
        PickBlock(list, {0, 2});
        list.spdDelete->click();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Administrator user required"));
        QCOMPARE(messages.Last().content, QStringLiteral("Daysaway User dora cannot be deleted at this time.  You must "
                                                         "have at least 1 Administrator user."));
        // Unlike a stop at a locked row, this refusal ends with a refilled list and the block pick
        // switched off.
        QCOMPARE(Column(list, 0), (QStringList{"bob", "dora"}));
        QCOMPARE(list.AdminCount, 1);
        QVERIFY(!list.MultiPick);
        // alone
        list.MakeCurrent(1);
        list.spdDelete->click();
        QCOMPARE(messages.Count(), 2);
        // A single delete speaks of "This Daysaway User", whereas a block delete gives the name,
        // since several rows are picked there.
        QCOMPARE(messages.Last().content, QStringLiteral("This Daysaway User cannot be deleted at this time.  You must "
                                                         "have at least 1 Administrator user."));
        QCOMPARE(Count(QStringLiteral("Users")), 2);
        QCOMPARE(list.CurrentRow(), 1);
    }

    // AdminCount may drop only when a delete succeeds. If the refused delete of alice had lowered
    // it from 2 to 1, dora would wrongly be taken for the last administrator and kept.
    void refusedDeleteKeepsTheAdministratorCount()
    {
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID, LockedBy) values "
                                 "(1, 'alice', 'A', 0, 'someone'), (2, 'dora', 'A', 0, null)"));
        MessageRecorder messages;
        TfrmUsers list;
        list.RunActivate();
        list.spdDelete->click(); // alice: held by another user
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record lock error"));
        QCOMPARE(list.AdminCount, 2);
        list.MakeCurrent(1);
        list.spdDelete->click(); // dora may go: alice is still an administrator
        QCOMPARE(Column(list, 0), QStringList{"alice"});
        QCOMPARE(list.AdminCount, 1);
    }

    // Alpha is deleted and Gamma, then in row 1, is made current. After the restore Alpha is back
    // in row 0 and row 1 holds Beta: the position is kept here, not the record.
    void undoBringsTheRowBack()
    {
        AddDepts({"Alpha", "Beta", "Gamma"});
        TfrmDepts list;
        list.RunActivate();
        QVERIFY(!list.spdUndo->isEnabled());
        list.MakeCurrent(0);
        list.spdDelete->click();
        QVERIFY(list.spdUndo->isEnabled());
        list.MakeCurrent(1);
        QChar asked;
        TForm *owner = nullptr;
        // Stands in for the restore window. It notes who asked and for which kind, and restores
        // the department with id 10 itself, so that the list has a real change to show when it
        // reloads.
        const auto previous = SetRestoreWindowRunner([&](TForm *by, QChar kind) {
            asked = kind;
            owner = by;
            TDeptRecClass dept;
            dept.DeptID = 10;
            return dept.Restore(User) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        list.spdUndo->click();
        // Put back before the checks, because a failing check returns at once and the runner
        // refers to locals of this test.
        SetRestoreWindowRunner(previous);
        QCOMPARE(asked, QChar(u'D'));
        QCOMPARE(owner, static_cast<TForm *>(&list));
        QCOMPARE(Column(list, 0), (QStringList{"Alpha", "Beta", "Gamma"}));
        QCOMPARE(list.CurrentRow(), 1);
        // The only deleted department has been restored, so nothing is left to undo.
        QVERIFY(!list.spdUndo->isEnabled());
    }

    void printReachesThePrinterStep()
    {
        AddDepts({"Alpha"});
        m_db.Exec(QStringLiteral("insert into Field (FieldID, FieldDesc, ActiveFlag) values (1, 'Badge', 1)"));
        // One recorder covers both windows, so the count of 2 means one message from each
        // printout.
        MessageRecorder messages;
        TfrmDepts depts;
        depts.RunActivate();
        depts.spdPrint->click();
        TfrmFields fields;
        fields.RunActivate();
        fields.spdPrint->click();
        // Both printouts exist; without an installed printer the job stops at the printer.
        QCOMPARE(messages.Count(), 2);
        for (const MessageRequest &request : messages.Requests())
            QCOMPARE(request.instruction, QStringLiteral("No printers installed!"));
    }

    // Ties in the second column are settled by name. A second click on the same heading turns the
    // whole order round, names included, and not just the groups.
    void sortRules()
    {
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values "
                                 "(1, 'carl', 'M', 0), (2, 'Bea', 'A', 0), (3, 'adam', 'M', 0), (4, 'Dan', 'A', 0)"));
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values "
                                 "(1, 'R&D Day', 1, 0), (2, 'holiday', 0, 255), (3, 'Jury', 1, 0)"));
        TfrmUsers users;
        users.RunActivate();
        QCOMPARE(Column(users, 0), (QStringList{"adam", "Bea", "carl", "Dan"}));
        // The header's click handler is called directly, so the test needs no shown window or
        // mouse position.
        users.hdrRecListSectionClick(users.hdrRecList->Sections()[1]);
        // equal groups in name order, letter case ignored
        QCOMPARE(Column(users, 0), (QStringList{"Bea", "Dan", "adam", "carl"}));
        users.hdrRecListSectionClick(users.hdrRecList->Sections()[1]);
        QCOMPARE(Column(users, 0), (QStringList{"carl", "adam", "Dan", "Bea"}));

        TfrmReasons reasons;
        reasons.RunActivate();
        QCOMPARE(Column(reasons, 0), (QStringList{"holiday", "Jury", "R&D Day"}));
        // The inactive reason comes first, as No sorts before Yes, and the two active ones follow
        // by name. That equals the order before the click, so the second column is checked as
        // well.
        reasons.hdrRecListSectionClick(reasons.hdrRecList->Sections()[1]);
        QCOMPARE(Column(reasons, 0), (QStringList{"holiday", "Jury", "R&D Day"}));
        QCOMPARE(Column(reasons, 1), (QStringList{"No", "Yes", "Yes"}));
    }

    // A list window's own re-sort keeps the order the list was filled in under every locale: the C
    // locale too reads names as English does, as the lists themselves do.
    void resortKeepsTheNameOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("C") << "C";
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("de_DE") << "de_DE";
    }
    void resortKeepsTheNameOrder()
    {
        QFETCH(QString, locale);
        const QLocale before;
        // A default-constructed QLocale is the default in force at that moment. The guard brings
        // it back even when a comparison fails, so the other tests do not run under this locale.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        // Must come before the window is made and filled, so that the filling and the later
        // re-sort both work under the locale being tested.
        QLocale::setDefault(QLocale(locale));
        m_db.Exec(QStringLiteral("insert into Users (UserID, UserName, UserAccess, EmpID) values "
                                 "(1, 'Zeta', 'A', 0), (2, '\u00C9tudes', 'A', 0), (3, 'eva', 'A', 0), (4, 'Arbeit', 'A', 0)"));
        // By plain character codes the order would be Arbeit, Zeta, eva, Études, since capitals
        // come before small letters and É after both. The expected order treats É as E and ignores
        // case.
        const QStringList order{QStringLiteral("Arbeit"), QStringLiteral("\u00C9tudes"), QStringLiteral("eva"), QStringLiteral("Zeta")};
        TfrmUsers users;
        users.RunActivate();
        QCOMPARE(Column(users, 0), order);
        users.hdrRecListSectionClick(users.hdrRecList->Sections()[1]); // one access group: name order decides
        QCOMPARE(Column(users, 0), order);
    }

    // --- sizes ------------------------------------------------------------------------------------

    void firstSizeShowsEveryColumn_data()
    {
        // The widths in these rows are unscaled; the test passes them through ScaleByDPI before
        // comparing, and takes them as a minimum.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("lastDesigned"); // the last column's designed width
        QTest::newRow("reasons") << "R" << 53;
        QTest::newRow("departments") << "D" << 119;
        QTest::newRow("data items") << "F" << 55;
        QTest::newRow("employees") << "E" << 135;
        QTest::newRow("benefit policies") << "P" << 83;
        QTest::newRow("users") << "U" << 95;
    }
    // A window opens wide enough for every heading and column on a 1366 x 768 screen; the size the
    // user gives it is the size it opens at next time.
    void firstSizeShowsEveryColumn()
    {
        QFETCH(QString, kind);
        QFETCH(int, lastDesigned);
        // One sandbox spans both windows, because the second has to find the size that the first
        // one left.
        SettingsSandbox settings;
        auto list = MakeList(kind);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));

        // A smaller screen squeezes every window to fit, whatever width it asked for.
        if (list->screen()->availableGeometry().width() < 1366)
            QSKIP("the screen is narrower than 1366 px");
        // no wider than a 1366 x 768 screen
        QVERIFY(list->frameGeometry().width() <= 1366);
        TQMHeaderSections &sections = list->hdrRecList->Sections();
        const QFontMetrics metrics(list->hdrRecList->font());
        // The section must be wider than its text, not just equal to it, so that no heading is
        // cut.
        for (int i = 0; i < sections.Count(); ++i)
            QVERIFY2(sections[i]->Width() > metrics.horizontalAdvance(sections[i]->Text()), qPrintable(sections[i]->Text()));
        QVERIFY(sections[sections.Count() - 1]->Width() >= ScaleByDPI(lastDesigned));
        QVERIFY(SectionsWidth(*list) <= list->hdrRecList->width());

        // Differs from the first size in both directions; a window that simply opened at its usual
        // size again would fail the comparison below.
        const QSize given = list->size() + QSize(90, 60);
        list->resize(given);
        // The first window has to be closed before the second is made, as the size is expected to
        // carry over from one opening to the next.
        QVERIFY(list->close());
        auto again = MakeList(kind);
        again->show();
        QVERIFY(QTest::qWaitForWindowExposed(again.get()));
        QCOMPARE(again->size(), given);
        QVERIFY(again->close());
    }

    void cutTextsEndInAnEllipsis_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("departments") << "D";
        QTest::newRow("reasons, in their colours") << "R";
    }
    // A name wider than its column at the window's first size shows its start and an ellipsis within the
    // column; the names that fit show whole.
    void cutTextsEndInAnEllipsis()
    {
        QFETCH(QString, kind);
        const QString name = QStringLiteral("Bereavement, Family and Compassionate Leave of the Northern Sites");
        if (kind == u"D")
            AddDepts({name, "Beta"});
        else
            m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values "
                                     "(10, :N, 1, 255), (11, 'Sick', 1, 0)"),
                      {{"N", name}});
        SettingsSandbox settings;
        auto list = MakeList(kind);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        const int column = list->grdRecList->ColWidths(0);
        // Guards the premise: with a font or column in which the whole name fits, nothing would be
        // cut and the checks below would mean nothing.
        QVERIFY2(QFontMetrics(list->grdRecList->font()).horizontalAdvance(name) > column, "the name fits its column");
        // Neither row is the highlighted one: the reason keeps its own colour.
        list->grdRecList->setCurrentCell(-1, -1);

        // The painter draws into the recorder, which collects the texts as they are painted. That
        // is what the user sees, whatever the cell itself holds.
        TextRecorder recorder(list->grdRecList->size());
        QPainter painter(&recorder);
        list->grdRecList->render(&painter);
        painter.end();
        const QStringList texts = recorder.Texts();
        // The short name shows that the rows really were recorded; otherwise the absence of the
        // long name would prove nothing.
        QVERIFY2(texts.contains(kind == u"D" ? QStringLiteral("Beta") : QStringLiteral("Sick")), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.contains(name), "the long name is drawn whole, past its column");
        QString cut;
        // Looks for a text that, without its last character, is the beginning of the name, such as
        // "Bereavement" plus an ellipsis. One-character texts are left out because they would
        // shrink to an empty text, with which every name starts.
        for (const QString &text : texts)
            if (text.size() > 1 && name.startsWith(text.chopped(1)))
                cut = text;
        // If nothing matched, `cut` is still empty and fails here, with all the recorded texts in
        // the message.
        QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(texts.join(u'|')));
        // At least four characters of the name must remain before the ellipsis, so a bare ellipsis
        // does not pass.
        QVERIFY(cut.size() > 4);
        QVERIFY(QFontMetrics(list->grdRecList->font()).horizontalAdvance(cut) <= column);
        list->close();
    }

    // A policies window narrower than its six columns takes the difference off the first one.
    void policiesHeaderFitsANarrowWindow()
    {
        SettingsSandbox settings;
        TfrmBenefits list;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.resize(list.width() - 60, list.height());
        TQMHeaderSections &sections = list.hdrRecList->Sections();
        // Waits with a time limit, since the header may be laid out again only after events have
        // been processed.
        QTRY_COMPARE(SectionsWidth(list), list.hdrRecList->width());
        // The last column keeps at least its designed width, so the missing pixels do not come
        // from it.
        QVERIFY(sections[5]->Width() >= ScaleByDPI(83));
        QVERIFY(sections[0]->Width() < 130);
        // The grid column follows its heading section but is 3 px narrower: a section of 100 px
        // gives a column of 97.
        QCOMPARE(list.grdRecList->ColWidths(0), sections[0]->Width() - 3);
        list.close();
    }
};

// The windows are sized for a 1366 x 768 screen. The offscreen platform's own screen is smaller and would
// squeeze every window to fit whatever width it asked for, so it is given one of that size.
int main(int argc, char *argv[])
{
    // Declared first so that it outlives the application; the folder and the screen description in
    // it are removed when main returns.
    QTemporaryDir folder;
    // Only the bare name is replaced. Another platform, or "offscreen" with parameters of its own,
    // is left as the caller set it.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && folder.isValid()) {
        const QString config = folder.filePath(QStringLiteral("screen.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly))
            file.write(R"({"screens": [{"name": "Screen1366", "x": 0, "y": 0, "width": 1366, "height": 768,
                          "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closing writes out what is still buffered, so the file is complete before the platform
        // plugin reads it.
        file.close();
        // Has to be set before QApplication is constructed, because the platform plugin is chosen
        // and loaded there.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    }
    QApplication app(argc, argv);
    // Fonts are then measured at 96 dpi whatever the real screen reports, which keeps text widths
    // comparable with the designed column widths.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestListWindows test;
    // Records this source file's folder for Qt Test's lookup of test data, as QTEST_MAIN would do;
    // it is needed because main is written by hand.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ListWindows.moc"
