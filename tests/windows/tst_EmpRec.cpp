// The employee editor's save: leave entries outside the employment (removed from the table and the
// deleted-records store, or the date moved to them, or the save abandoned), a failure after the
// employee's row was written rolling everything back so that a retry saves, a refused date stopping
// OK, the starts of a new employee, and the read-only editor of an employee another copy holds; every page
// reached by keys, the question on closing after a custom data change, and the accrual page's columns.
#include <QtTest>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/AppGlobals.h"
#include "core/records/TAccrual.h"
#include "core/records/TDaysaway.h"
#include "core/records/TEmp.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "widgets/controls/DateEdit.h"
#include "windows/records/EmpRec.h"
#include "windows/records/TermDate.h"
#include "windows/records/UnDelete.h"
#include "widgets/controls/QMCombo.h"
#include "widgets/controls/QMHeaderDesign.h"
#include "widgets/controls/StringAlignGrid.h"
#include <QToolButton>

namespace {

const QString User = QStringLiteral("EditorUser");
constexpr int Emp = 4;

template <typename T> T *Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// Answers the date-conflict dialogs: "remove", "use" or "cancel"; counts them and keeps their captions.
struct ConflictAnswers {
    QString answer;
    QStringList captions;
    ExecModalScript previous;
    explicit ConflictAnswers(const QString &a) : answer(a)
    {
        previous = SetExecModalScript([this](QDialog *dialog) {
            auto *conflict = qobject_cast<TfrmTermDate *>(dialog);
            if (!conflict)
                return int(QDialog::Rejected);
            captions << conflict->windowTitle();
            if (answer == QLatin1String("cancel"))
                return int(QDialog::Rejected);
            if (answer == QLatin1String("use"))
                conflict->findChild<QRadioButton *>(QStringLiteral("btnUseDate"))->click();
            return int(QDialog::Accepted);
        });
    }
    ~ConflictAnswers() { SetExecModalScript(previous); }
};

} // namespace

class TestEmpRec : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    void AddEntry(TDate day)
    {
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :D, 1, 8, 'E')"),
                  {{"E", Emp}, {"D", ToQDate(day)}});
    }
    // An entry that the user deleted this run: it waits in the store.
    void AddDeletedEntry(TDate day)
    {
        AddEntry(day);
        TDaysawayRecClass entry;
        entry.EmpID = Emp;
        entry.SetReasonID(1);
        entry.SetWeekDate(day);
        entry.Load();
        QVERIFY(entry.Lock(User));
        QVERIFY(entry.Delete(User));
    }
    QList<QDate> Entries(const QString &table)
    {
        QList<QDate> days;
        const int count = m_db.Count(QStringLiteral("SELECT count(*) FROM %1 WHERE EmpID = :E").arg(table), {{"E", Emp}});
        for (int i = 0; i < count; ++i)
            days << m_db.Value(QStringLiteral("SELECT WeekDate FROM %1 WHERE EmpID = :E ORDER BY WeekDate LIMIT 1 OFFSET :N").arg(table),
                               {{"E", Emp}, {"N", i}})
                        .toDate();
        return days;
    }
    QVariant Stored(const char *column)
    {
        return m_db.Value(QStringLiteral("SELECT %1 FROM Employee WHERE EmpID = :E").arg(QLatin1String(column)), {{"E", Emp}});
    }
    // The employee loaded and locked as the list window hands it over.
    void LoadEmployee(TEmployeeRecClass &employee)
    {
        employee.EmpID = Emp;
        employee.Load();
        employee.Lock(User);
    }
    void TypeDate(TfrmEmpRec &editor, const char *name, const QString &text)
    {
        Child<TDateEdit>(editor, name)->setText(text);
        if (QByteArray(name) == "txtStartDate")
            editor.txtStartDateExit();
        else
            editor.txtEndDateExit();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        UserRights = urAdministratorDefault;
        CurrentDeptID = 0;
        NoPrinter = true;
        m_db.DeleteRows({"Reason", "Dept", "Employee", "Field", "EmpField", "BenefitPolicy", "BenefitDetail", "EmpAccrual",
                         "EmpBenefit", "Daysaway", "NextID"});
        m_db.EmptyStoreTables();
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (1, 'Vacation', 1, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (:E, 'Hale', 'Ida', '2021-03-01', 1, 0, 0)"),
                  {{"E", Emp}});
    }
    void cleanup() { QGuiApplication::restoreOverrideCursor(); }

    void dateConflicts_data()
    {
        QTest::addColumn<bool>("startMode");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("storedDate");   // the start or term date in the table afterwards
        QTest::addColumn<QList<QDate>>("table");
        QTest::addColumn<QList<QDate>>("store");
        const QDate d1(2021, 3, 1), d2(2021, 3, 2), d5(2021, 3, 5), d12(2021, 3, 12), d20(2021, 3, 20);
        const QList<QDate> allTable{d1, d5, d12}, allStore{d2, d20};
        QTest::newRow("start, remove") << true << "remove" << true << "2021-03-10" << QList<QDate>{d12} << QList<QDate>{d20};
        QTest::newRow("start, use date") << true << "use" << true << "2021-03-01" << allTable << allStore;
        QTest::newRow("start, cancel") << true << "cancel" << false << "2021-03-01" << allTable << allStore;
        QTest::newRow("term, remove") << false << "remove" << true << "2021-03-08" << QList<QDate>{d1, d5} << QList<QDate>{d2};
        QTest::newRow("term, use date") << false << "use" << true << "2021-03-12" << allTable << allStore;
        QTest::newRow("term, cancel") << false << "cancel" << false << "" << allTable << allStore;
    }
    // Entries on the 1st, 5th and 12th, and deleted ones of the 2nd and 20th waiting in the store. The start
    // moved to the 10th, or a term date set to the 8th, meets them; each answer of the dialog is followed.
    void dateConflicts()
    {
        QFETCH(bool, startMode);
        QFETCH(QString, answer);
        QFETCH(bool, saved);
        QFETCH(QString, storedDate);
        AddEntry(D(2021, 3, 1));
        AddEntry(D(2021, 3, 5));
        AddEntry(D(2021, 3, 12));
        AddDeletedEntry(D(2021, 3, 2));
        AddDeletedEntry(D(2021, 3, 20));

        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        QCOMPARE(editor.windowTitle(), QStringLiteral("Edit Employee"));
        if (startMode)
            TypeDate(editor, "txtStartDate", QStringLiteral("03/10/2021"));
        else
            TypeDate(editor, "txtEndDate", QStringLiteral("03/08/2021"));

        ConflictAnswers dialogs(answer);
        MessageRecorder messages;
        messages.WatchTransaction(m_db.Data());
        editor.cmdOKClick();
        QCOMPARE(dialogs.captions, QStringList{startMode ? "Start Date Error" : "Termination Date Error"});
        QCOMPARE(editor.result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
        QVERIFY(messages.ShownInTransaction().isEmpty());
        QVERIFY(!m_db.Data().InTransaction());
        const QVariant stored = Stored(startMode ? "StartDate" : "EndDate");
        QCOMPARE(stored.isNull() ? QString() : stored.toDate().toString(Qt::ISODate), storedDate);
        QTEST(Entries(QStringLiteral("Daysaway")), "table");
        QTEST(Entries(QStringLiteral("Memory.DeletedDaysaway")), "store");
        if (!saved) {
            // the user is back at the date, and the change is still there to save or drop
            QCOMPARE(editor.CurrentPage(), 1);
            QVERIFY(employee.GetModified());
        }
    }

    void failureAfterTheEmployeeRollsBack_data()
    {
        QTest::addColumn<bool>("newEmployee");
        QTest::newRow("existing") << false;
        QTest::newRow("new") << true;
    }
    // The second accrual start cannot be saved (another copy wrote a start of the same key meanwhile)
    // after the employee's row, the first start and the removal of entries went in: all of it is rolled
    // back, the objects are as before the save, and once the obstacle is gone the same OK saves exactly
    // once, the new employee (when new) closed without a question.
    void failureAfterTheEmployeeRollsBack()
    {
        QFETCH(bool, newEmployee);
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (2, 'Sick', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (3, 'Travel', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) VALUES (10, 2, 'Standard', 'C', 'Y', 'E', 1)"));
        AddEntry(D(2021, 3, 1));
        AddEntry(D(2021, 3, 12));
        const int expectedID = newEmployee ? Emp + 1 : Emp;

        TEmployeeRecClass employee;
        if (!newEmployee)
            LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        // what another copy wrote meanwhile: the start the editor is about to add
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (:E, 3, 3)"), {{"E", expectedID}});
        Child<QLineEdit>(editor, "txtLastName")->setText(QStringLiteral("Moss"));
        editor.TextFieldExit(Child<QLineEdit>(editor, "txtLastName"));
        TypeDate(editor, "txtStartDate", QStringLiteral("03/10/2021"));
        if (!newEmployee) {
            // starts of the editor's own for the benefit reasons
            for (int reason : {2, 3}) {
                auto start = std::make_unique<TEmpAccrualRecClass>();
                start->SetReasonID(reason);
                start->SetAccrualDate(D(2021, 3, 10));
                editor.AccrualList().Add(std::move(start));
            }
        }
        QCOMPARE(editor.AccrualList().Count(), 2);
        const auto before = employee.State();

        ConflictAnswers dialogs(QStringLiteral("remove"));
        MessageRecorder messages;
        editor.cmdOKClick();
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QVERIFY(messages.Count() >= 1); // the start's own save error
        QVERIFY(!m_db.Data().InTransaction());
        QCOMPARE(employee.EmpID, before.EmpID);
        QVERIFY(employee.GetModified());
        QCOMPARE(employee.Holder(), before.Holder);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee WHERE LastName = 'Moss'")), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway WHERE EmpID = :E"), {{"E", Emp}}), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual")), 1);
        QCOMPARE(editor.AccrualList().Count(), 2);
        QVERIFY(editor.AccrualList().Items(0)->Modified());
        if (newEmployee) {
            // still a new employee, not one whose row vanished
            messages.Clear();
            QVERIFY(employee.Lock(User));
            QCOMPARE(messages.Count(), 0);
        }

        m_db.Exec(QStringLiteral("DELETE FROM EmpAccrual"));
        messages.Clear();
        editor.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(employee.EmpID, expectedID);
        QVERIFY(!employee.GetModified());
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee WHERE LastName = 'Moss'")), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = :E"), {{"E", expectedID}}), 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway WHERE EmpID = :E"), {{"E", Emp}}), newEmployee ? 2 : 1);
    }

    // A new employee gets one start per benefit reason at the start date with nothing carried in, moved
    // with the start date typed before saving.
    void newEmployeeStartsPerBenefitReason()
    {
        for (int reason : {2, 3}) {
            m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (:R, :N, 1, 1)"),
                      {{"R", reason}, {"N", QStringLiteral("Benefit %1").arg(reason)}});
            m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                     "RateIncrease, DefaultPolicy) VALUES (:P, :R, 'Standard', 'C', 'Y', 'E', 1)"),
                      {{"P", reason * 10}, {"R", reason}});
        }
        TEmployeeRecClass employee;
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        QCOMPARE(editor.windowTitle(), QStringLiteral("New Employee"));
        QVERIFY(!employee.GetModified());
        Child<QLineEdit>(editor, "txtFirstName")->setText(QStringLiteral("Ned"));
        editor.TextFieldExit(Child<QLineEdit>(editor, "txtFirstName"));
        TypeDate(editor, "txtStartDate", QStringLiteral("02/01/2022"));
        TypeDate(editor, "txtStartDate", QStringLiteral("02/14/2022"));
        QCOMPARE(editor.AccrualList().Count(), 2);

        MessageRecorder messages;
        editor.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        const QVariantMap id{{"E", employee.EmpID}};
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = :E AND AccrualDate = '2022-02-14' "
                                           "AND AccruedHours = 0"),
                            id),
                 2);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = :E"), id), 2);
    }

    void refusedDateStopsOK_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("start") << "txtStartDate";
        QTest::newRow("term") << "txtEndDate";
    }
    // An unreadable date: its message shows once and OK saves nothing, not even the other changes with
    // the last stored dates.
    void refusedDateStopsOK()
    {
        QFETCH(QString, field);
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        Child<QLineEdit>(editor, "txtLastName")->setText(QStringLiteral("Moss"));
        editor.TextFieldExit(Child<QLineEdit>(editor, "txtLastName"));
        Child<TDateEdit>(editor, field.toLatin1().constData())->setText(QStringLiteral("02/31/2021"));

        MessageRecorder messages;
        editor.cmdOKClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Invalid date format"));
        QCOMPARE(editor.result(), int(QDialog::Rejected));
        QCOMPARE(Stored("LastName").toString(), QStringLiteral("Hale"));
        // a second OK with the date still unreadable asks again rather than saving
        editor.cmdOKClick();
        QCOMPARE(messages.Count(), 2);
        QCOMPARE(Stored("LastName").toString(), QStringLiteral("Hale"));
    }

    // Another copy holds the employee: the editor shows it with OK disabled.
    void heldByAnotherCopyIsReadOnly()
    {
        m_db.Exec(QStringLiteral("UPDATE Employee SET LockedBy = 'OtherCopy' WHERE EmpID = :E"), {{"E", Emp}});
        TEmployeeRecClass employee;
        {
            MessageRecorder messages;
            LoadEmployee(employee);
        }
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        QVERIFY(!Child<QPushButton>(editor, "cmdOK")->isEnabled());
        QVERIFY(!Child<QLineEdit>(editor, "txtLastName")->isEnabled());
    }

    // A start of a reason without a policy can be deleted on the accrual page, at once, and Undo brings
    // it back into the table and the page through the restore window.
    void accrualStartDeletedAndRestored()
    {
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 1, 8, '2021-03-01')"),
                  {{"E", Emp}});
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        QCOMPARE(editor.AccrualList().Count(), 1);
        QVERIFY(Child<QToolButton>(editor, "spdDelete")->isEnabled());
        QVERIFY(!Child<QToolButton>(editor, "spdUndo")->isEnabled());

        editor.spdDeleteClick();
        QCOMPARE(editor.AccrualList().Count(), 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual")), 0);
        QVERIFY(Child<QToolButton>(editor, "spdUndo")->isEnabled());

        int listed = -1;
        const ExecModalScript previous = SetExecModalScript([&listed](QDialog *dialog) {
            auto *window = qobject_cast<TfrmUnDelete *>(dialog);
            if (!window)
                return int(QDialog::Rejected);
            listed = window->List()->count();
            window->List()->selectAll();
            window->cmdOKClick();
            return int(QDialog::Accepted);
        });
        editor.spdUndoClick();
        SetExecModalScript(previous);
        QCOMPARE(listed, 1);
        QCOMPARE(editor.AccrualList().Count(), 1);
        QCOMPARE(Child<TStringAlignGrid>(editor, "grdAccruals")->Cell(0, 0), QStringLiteral("Vacation"));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = :E"), {{"E", Emp}}), 1);
    }

    void benefitStartCannotBeDeleted_data()
    {
        QTest::addColumn<bool>("newEmployee");
        QTest::newRow("stored start, on opening") << false;
        QTest::newRow("new employee, after the start date") << true;
    }
    // A start of a reason that carries a policy belongs to the reason: Delete is off on its row from the
    // moment the page shows it, before any click on the grid.
    void benefitStartCannotBeDeleted()
    {
        QFETCH(bool, newEmployee);
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (2, 'Holiday', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) VALUES (20, 2, 'Standard', 'C', 'Y', 'E', 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 2, 8, '2021-03-01')"),
                  {{"E", Emp}});
        TEmployeeRecClass employee;
        if (!newEmployee)
            LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        if (newEmployee)
            TypeDate(editor, "txtStartDate", QStringLiteral("02/01/2022"));
        auto *grid = Child<TStringAlignGrid>(editor, "grdAccruals");
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(grid->Cell(0, 0), QStringLiteral("Holiday"));
        QVERIFY(Child<QToolButton>(editor, "spdEdit")->isEnabled());
        QVERIFY(!Child<QToolButton>(editor, "spdDelete")->isEnabled());
    }

    // A row another copy holds stops the operation at its lock: the lock's message alone, and the row
    // keeps what it had. An accrual start deleted on the accrual page, a custom data value saved by OK.
    void heldRowStopsTheOperation_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("accrual start deleted") << "EmpAccrual";
        QTest::newRow("custom data value saved") << "EmpField";
    }
    void heldRowStopsTheOperation()
    {
        QFETCH(QString, table);
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Badge', 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO EmpField (EmpID, FieldID, FieldValue) VALUES (:E, 1, 'A-1')"), {{"E", Emp}});
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 1, 8, '2021-03-01')"),
                  {{"E", Emp}});
        m_db.Exec(QStringLiteral("UPDATE %1 SET LockedBy = 'OtherCopy' WHERE EmpID = :E").arg(table), {{"E", Emp}});
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        MessageRecorder messages;
        if (table == QLatin1String("EmpAccrual")) {
            editor.spdDeleteClick();
            QCOMPARE(editor.AccrualList().Count(), 1);
        } else {
            auto *value = Child<QLineEdit>(editor, "txtOther0");
            value->setText(QStringLiteral("B-17"));
            editor.TextFieldExit(value);
            editor.cmdOKClick();
            QVERIFY(editor.result() != int(QDialog::Accepted));
        }
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Record lock error"));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = :E"), {{"E", Emp}}), 1);
        QCOMPARE(m_db.Value(QStringLiteral("SELECT FieldValue FROM EmpField WHERE EmpID = :E"), {{"E", Emp}}).toString(),
                 QStringLiteral("A-1"));
    }

    // Both names empty: the name is asked for on page 1; a first name alone is enough.
    void nameRequired()
    {
        TEmployeeRecClass employee;
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        editor.ShowPage(3);
        MessageRecorder messages;
        editor.cmdOKClick();
        QCOMPARE(messages.Last().content, QStringLiteral("Please enter a name for this employee."));
        QCOMPARE(editor.CurrentPage(), 1);
        Child<QLineEdit>(editor, "txtFirstName")->setText(QStringLiteral("Ned"));
        editor.TextFieldExit(Child<QLineEdit>(editor, "txtFirstName"));
        editor.cmdOKClick();
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }

    // Names of blanks are no names.
    void blankNamesAreNoName()
    {
        TEmployeeRecClass employee;
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        for (const char *field : {"txtFirstName", "txtLastName"}) {
            Child<QLineEdit>(editor, field)->setText(QStringLiteral("   "));
            editor.TextFieldExit(Child<QLineEdit>(editor, field));
        }
        MessageRecorder messages;
        editor.cmdOKClick();
        QCOMPARE(messages.Last().content, QStringLiteral("Please enter a name for this employee."));
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Employee")), 1);
    }

    // Ctrl+Tab and Ctrl+PgDn step forward round the end, Ctrl+Shift+Tab and Ctrl+PgUp back, Alt and the
    // underlined letter open a page, and the page buttons take the focus and are pressed by Space. Each
    // page puts the focus on its first field.
    void everyPageReachedByKeys()
    {
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Badge', 1)"));
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        MessageRecorder messages;
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers) {
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
        const QStringList firstFields{"txtFirstName", "txtOther0", "txtComments", "grdAccruals", "P5"};
        for (const int page : {2, 3, 4, 5, 1}) {
            press(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(editor.CurrentPage(), page);
            QCOMPARE(QApplication::focusWidget()->objectName(), firstFields[page - 1]);
        }
        press(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(editor.CurrentPage(), 2);
        press(Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(editor.CurrentPage(), 1);
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor.CurrentPage(), 5);

        const QList<QPair<Qt::Key, int>> letters{{Qt::Key_C, 2}, {Qt::Key_O, 3}, {Qt::Key_A, 4}, {Qt::Key_L, 5}, {Qt::Key_M, 1}};
        for (const auto &[key, page] : letters) {
            press(key, Qt::AltModifier);
            QCOMPARE(editor.CurrentPage(), page);
        }

        auto *button = Child<QWidget>(editor, "P3");
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(editor.CurrentPage(), 3);
        QCOMPARE(messages.Count(), 0);
        editor.hide();
    }

    void customDataChangeAsksToSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("stored"); // rows holding the typed value
        QTest::newRow("Yes saves") << int(mrYes) << true << 1;
        QTest::newRow("No discards") << int(mrNo) << true << 0;
        QTest::newRow("Cancel stays") << int(mrCancel) << false << 0;
    }
    // A value typed on the custom data page is a change like any other: closing asks before it is lost.
    void customDataChangeAsksToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, stored);
        m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (1, 'Badge', 1)"));
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.RunActivate();
        QSignalSpy finished(&editor, &QDialog::finished);
        editor.ShowPage(2);
        Child<QLineEdit>(editor, "txtOther0")->setText(QStringLiteral("B-17")); // still in the field
        MessageRecorder messages;
        messages.Answer(answer);
        Child<QPushButton>(editor, "cmdCancel")->click();

        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Save Changes ?"));
        QCOMPARE(finished.size(), closes ? 1 : 0);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpField WHERE EmpID = :E AND FieldValue = 'B-17'"),
                            {{"E", Emp}}),
                 stored);
    }

    void accrualColumnsShowWhole_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("dateFormat");
        QTest::newRow("en_US") << "en_US" << "mm/dd/yyyy";
        QTest::newRow("de_DE") << "de_DE" << "dd.mm.yyyy";
    }
    // Every heading of the accrual page shows whole, and so does every date and amount under it.
    void accrualColumnsShowWhole()
    {
        QFETCH(QString, locale);
        QFETCH(QString, dateFormat);
        QLocale::setDefault(QLocale(locale));
        DateDisplayFormat = dateFormat;
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 1, 1234.5, '2021-03-01')"),
                  {{"E", Emp}});
        TEmployeeRecClass employee;
        LoadEmployee(employee);
        TfrmEmpRec editor;
        editor.SetEmployee(&employee);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.ShowPage(4);
        auto *header = Child<TQMHeaderControl>(editor, "hdrAccruals");
        auto *grid = Child<TStringAlignGrid>(editor, "grdAccruals");
        QTRY_VERIFY(header->width() > 0);
        const QFontMetrics headings(header->font());
        const QFontMetrics cells(grid->font());
        int total = 0;
        for (int i = 0; i < 3; ++i) {
            const TQMHeaderSection *section = header->Sections()[i];
            QVERIFY2(section->Width() > headings.horizontalAdvance(section->Text()), qPrintable(section->Text()));
            QVERIFY2(grid->ColWidths(i) > cells.horizontalAdvance(grid->Cell(i, 0)), qPrintable(grid->Cell(i, 0)));
            total += section->Width();
        }
        QCOMPARE(header->Sections()[2]->Text(), QStringLiteral("As Of Date"));
        QVERIFY(total <= header->width());
        editor.hide();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
    }
};

QTEST_MAIN(TestEmpRec)
#include "tst_EmpRec.moc"
