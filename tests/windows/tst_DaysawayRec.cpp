// The leave-entry dialog: its checks before saving, paging between the entries of a day, read-only
// state and caption, an inactive reason that must survive being chosen again, and Enter in the comment.
#include <QtTest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/records/TDaysaway.h"
#include "core/records/TUser.h"
#include "core/records/UserRights.h"
#include "platform/db/Query.h"
#include "support/MessageRecorder.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "support/TestDates.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"

namespace {

// Goes into CurrentUserName and also to LockAll and UnlockAll, so the locks a case takes belong to
// the same user the dialog runs as.
const QString User = QStringLiteral("EntryUser");
constexpr int Emp = 5;

} // namespace

// One test database serves the whole run, and init() empties and refills its tables before each
// case. The cases reach the dialog's boxes through findChild by object name, so renaming a widget
// in the dialog breaks them. Messages go to a MessageRecorder, and what was saved is mostly read
// back with SQL, past the record objects the dialog worked on.
class TestDaysawayRec : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;

    // Parameter names are given without the colon: the key "E" fills :E in the statement.
    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    QVariant Value(const QString &sql, const QVariantMap &params = {})
    {
        db::Query query(m_db.DataMod().DaysawayDB);
        query.AddLine(sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            query.SetParam(it.key(), it.value());
        query.Open();
        return query.IsEmpty() ? QVariant() : query.Value(query.FieldNames().value(0));
    }
    // Writes the row straight into the table, past the record classes. The type and the employee
    // belong together: callers pass "E" with an employee's ID and "G" with 0.
    void AddRow(int empID, TDate day, int reasonID, double hours, const QString &recType)
    {
        Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) values (:E, :D, :R, :H, :T)"),
             {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"H", hours}, {"T", recType}});
    }
    // With the same day as start and end, the list holds the entries of that one day. A failed
    // QVERIFY returns from this helper only; the calling case is marked as failed but runs on.
    void LoadDay(TDaysawayListClass &list, int empID, TDate day)
    {
        list.EmpID = empID;
        list.StartDate = day;
        list.EndDate = day;
        QVERIFY(list.LoadEntries());
    }
    // A dialog on a new entry of the employee, activated.
    std::unique_ptr<TfrmDaysawayRec> NewEntryDialog(TDaysawayRecClass &entry, TDate start, TDate term)
    {
        // The dialog is given a pointer to the caller's entry, so the entry has to outlive it;
        // callers declare the entry first. Both carry the employee's ID, and the employment dates
        // are set before SetEntry and RunActivate. A term of 0 stands for no termination date:
        // cases that pass it save an entry of 06/01/2020.
        entry.EmpID = Emp;
        auto dialog = std::make_unique<TfrmDaysawayRec>();
        dialog->EmpID = Emp;
        dialog->StartDate = start;
        dialog->TermDate = term;
        dialog->SetEntry(&entry);
        // Stands in for the activation that showing the window would bring, so most cases work on
        // a dialog that is not on the screen.
        dialog->RunActivate();
        return dialog;
    }
    // Counts the whole table. As init() empties it, the number is what the running case has put
    // there.
    int Rows() { return Value(QStringLiteral("select count(*) from Daysaway")).toInt(); }

private slots:
    void initTestCase()
    {
        // the cases spell hours the English way; the locale case sets its own
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.Open());
        CurrentUserName = User;
        // The data rows write dates month first, as in 06/01/2020 for the first of June, and rely
        // on this format being set before a dialog reads them.
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
    }
    // Puts back the global settings that cases or dialogs may have changed, such as UserRights in
    // readOnlyAndCaption, so the order of the cases does not matter. DefaultAmount is what a new
    // entry's hours box starts with: savesHoursTypedInTheLocale expects 8 there.
    void init()
    {
        UserRights = urAdministratorDefault;
        RecordInDays = false;
        DefaultAmount = 8;
        for (const char *table : {"Daysaway", "Employee", "Reason"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        // Vacation goes in first and has the lower ID, yet okChecksBeforeSaving expects Sick, ID
        // 2, on the box's first line: the lines do not follow the IDs. Reason 3 is the inactive
        // one that inactiveReasonChosenAgainKeepsItsId needs.
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (1, 'Vacation', 1, 0)"));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (2, 'Sick', 1, 0)"));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values (3, 'Retired Leave', 0, 0)"));
        // The start date is the same 10 January 2020 that the cases hand to the dialog as
        // StartDate.
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                            "values (:E, 'Lind', 'Ada', :S, 1, 1, 0)"),
             {{"E", Emp}, {"S", ToQDate(D(2020, 1, 10))}});
    }
    // Takes back an override cursor that a case may have left behind; with none set, Qt does
    // nothing here.
    void cleanup() { QGuiApplication::restoreOverrideCursor(); }

    // A refused row has one wrong field, so its message can come from one check only. The limits
    // are tested from both sides: 20000 hours are saved and 20000.01 refused, 01/10/2020 is saved
    // and 01/09/2020 refused.
    void okChecksBeforeSaving_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("title");     // empty: saved
        QTest::addColumn<QString>("content");
        QTest::newRow("hours at the limit") << "06/01/2020" << "20000" << "" << "";
        QTest::newRow("hours with separators") << "06/01/2020" << "1,234.50" << "" << "";
        QTest::newRow("hours just over") << "06/01/2020" << "20000.01" << "Invalid Hours entry"
                                         << "Daysaway is unable to store the number of hours you have entered.  "
                                            "Please make an adjustment and try again.";
        // An empty content beside a title means that the title alone is compared; the same holds
        // for the unreadable date below.
        QTest::newRow("hours not a number") << "06/01/2020" << "1.2.3" << "Invalid Hours entry" << "";
        QTest::newRow("first day of employment") << "01/10/2020" << "8" << "" << "";
        QTest::newRow("day before employment") << "01/09/2020" << "8" << "Invalid Daysaway date"
                                               << "The Date may not be before the employee's start date (01/10/2020).";
        QTest::newRow("last day of employment") << "12/31/2020" << "8" << "" << "";
        QTest::newRow("day after termination") << "01/01/2021" << "8" << "Invalid Daysaway date"
                                               << "The Date may not be after the employee's termination date (12/31/2020).";
        QTest::newRow("no date") << "" << "8" << "Daysaway date required" << "Please enter a date for the Daysaway entry.";
        QTest::newRow("unreadable date") << "06/41/2020" << "8" << "Invalid date format" << "";
    }
    void okChecksBeforeSaving()
    {
        QFETCH(QString, date);
        QFETCH(QString, hours);
        QFETCH(QString, title);
        QFETCH(QString, content);
        MessageRecorder messages;
        TDaysawayRecClass entry;
        auto dialog = NewEntryDialog(entry, D(2020, 1, 10), D(2020, 12, 31));
        // setText moves no focus, so the dialog must have picked up both texts by the time
        // cmdOKClick checks them, without the user having left the boxes.
        dialog->findChild<TDateEdit *>("txtDate")->setText(date);
        dialog->findChild<TNumEdit *>("txtHours")->setText(hours);
        dialog->cmdOKClick();
        if (title.isEmpty()) {
            QCOMPARE(messages.Count(), 0);
            QCOMPARE(dialog->result(), int(QDialog::Accepted));
            QCOMPARE(Rows(), 1);
            QCOMPARE(Value(QStringLiteral("select ReasonID from Daysaway")).toInt(), 2);   // the box's first line, "Sick"
            // The typed text has to come back unchanged after the trip through the entry's date.
            // Qt writes the month as MM, where DateDisplayFormat has mm.
            QCOMPARE(ToQDate(entry.WeekDate()).toString("MM/dd/yyyy"), date);
            return;
        }
        // Exactly one message: the first check that fails ends the save, and no second complaint
        // follows.
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        if (!content.isEmpty())
            QCOMPARE(messages.Last().content, content);
        // A QDialog that has not finished reports Rejected, which is 0, so this shows that OK did
        // not accept, not that the dialog closed.
        QVERIFY(dialog->result() != QDialog::Accepted);
        QCOMPARE(Rows(), 0);
    }

    void enterInTheComment_data()
    {
        QTest::addColumn<QString>("comment"); // in the box before the key
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("saves");      // else the key breaks the line
        // The modifiers travel as int and are turned back into Qt::KeyboardModifiers in the test.
        // The rows differ in two things, the key combination and whether the comment already has a
        // line break, since plain Enter depends on both.
        QTest::newRow("Enter in an empty comment") << "" << int(Qt::NoModifier) << true;
        QTest::newRow("Enter in a one-line comment") << "Dentist" << int(Qt::NoModifier) << true;
        QTest::newRow("Enter on the keypad") << "Dentist" << int(Qt::KeypadModifier) << true;
        QTest::newRow("Shift+Enter") << "Dentist" << int(Qt::ShiftModifier) << false;
        QTest::newRow("Enter in a comment of lines") << "Dentist\nat nine" << int(Qt::NoModifier) << false;
        QTest::newRow("Ctrl+Enter in a comment of lines") << "Dentist\nat nine" << int(Qt::ControlModifier) << true;
    }
    // Tab from the hours lands in the comment: there Enter saves as OK does while the comment is one
    // line; in a comment of several lines Enter adds one more and Ctrl+Enter saves.
    void enterInTheComment()
    {
        QFETCH(QString, comment);
        QFETCH(int, modifiers);
        QFETCH(bool, saves);
        MessageRecorder messages;
        TDaysawayRecClass entry;
        auto dialog = NewEntryDialog(entry, D(2020, 1, 10), 0);
        dialog->findChild<TDateEdit *>("txtDate")->setText(QStringLiteral("06/01/2020"));
        auto *box = dialog->findChild<QPlainTextEdit *>("txtComments");
        box->setPlainText(comment);
        // setPlainText leaves the cursor at the start. Without this move a line break would land
        // before "Dentist", and the comparison with the comment plus '\n' would fail.
        box->moveCursor(QTextCursor::End);
        // Qt tells the two keys apart: the main one is Key_Return, the one on the keypad Key_Enter
        // with KeypadModifier.
        const Qt::Key key = (modifiers & Qt::KeypadModifier) ? Qt::Key_Enter : Qt::Key_Return;
        QTest::keyClick(box, key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dialog->result(), saves ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(Rows(), saves ? 1 : 0);
        if (saves)
            QCOMPARE(entry.Comments(), comment);
        else
            QCOMPARE(box->toPlainText(), comment + QLatin1Char('\n'));
    }

    void readOnlyAndCaption_data()
    {
        QTest::addColumn<int>("dialogEmp");   // 0: global mode
        QTest::addColumn<QString>("kind");    // "E", "G" or "new"
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("caption");
        QTest::newRow("global mode with the right") << 0 << "G" << 128 << false << "Edit Global Daysaway Entry";
        // Takes the one right away from the administrator's set, so the read-only result can be
        // put down to that right alone.
        QTest::newRow("global mode without it") << 0 << "G" << (urAdministratorDefault & ~urGlobalEntries) << true << "Global Daysaway Entry";
        QTest::newRow("new global entry") << 0 << "new" << 128 << false << "New Global Daysaway Entry";
        QTest::newRow("employee entry") << Emp << "E" << 2 << false << "Edit Daysaway Entry";
        QTest::newRow("global entry in employee mode") << Emp << "G" << urAdministratorDefault << true << "Global Daysaway Entry";
        // The rights are bits. With 2 alone the employee entry above is editable; with 2048 added
        // to it the same entry turns read-only, so the added bit outweighs the first.
        QTest::newRow("department viewer") << Emp << "E" << (2048 | 2) << true << "Employee Daysaway Entry";
        QTest::newRow("all-employee viewer") << Emp << "E" << 4096 << true << "Employee Daysaway Entry";
        QTest::newRow("new employee entry") << Emp << "new" << 2 << false << "New Daysaway Entry";
    }
    void readOnlyAndCaption()
    {
        QFETCH(int, dialogEmp);
        QFETCH(QString, kind);
        QFETCH(int, rights);
        QFETCH(bool, readOnly);
        QFETCH(QString, caption);
        // Set before the dialog is built, so that whichever step reads the rights finds the row's
        // value.
        UserRights = rights;
        TfrmDaysawayRec dialog;
        dialog.EmpID = dialogEmp;
        TDaysawayListClass list;
        TDaysawayRecClass fresh;
        if (kind == QLatin1String("new")) {
            fresh.EmpID = dialogEmp;
            dialog.SetEntry(&fresh);
        } else {
            // A global entry is stored under employee 0. Loading the day for employee 5 still has
            // to bring it, which the count of 1 confirms for the row "global entry in employee
            // mode".
            AddRow(kind == QLatin1String("G") ? 0 : Emp, D(2020, 6, 1), 1, 8, kind);
            LoadDay(list, dialogEmp, D(2020, 6, 1));
            QCOMPARE(list.Count(), 1);
            dialog.SetEntries(&list);
        }
        dialog.RunActivate();
        QCOMPARE(dialog.IsReadOnly(), readOnly);
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.findChild<QPushButton *>("cmdOK")->isEnabled(), !readOnly);
        QCOMPARE(dialog.findChild<TQMComboBox *>("cboReasons")->isEnabled(), !readOnly);
        QCOMPARE(dialog.findChild<TDateEdit *>("txtDate")->isReadOnly(), readOnly);
        // isHidden() and not isVisible(): the dialog is not shown here, so isVisible() would be
        // false for each child whatever the dialog did with it.
        QCOMPARE(dialog.findChild<QToolButton *>("spdDate")->isHidden(), readOnly);
    }

    void inactiveReasonChosenAgainKeepsItsId()
    {
        AddRow(Emp, D(2020, 6, 1), 3, 8, "E");
        TDaysawayListClass list;
        LoadDay(list, Emp, D(2020, 6, 1));
        // The entries are locked for the user before the dialog edits them, and given back with
        // UnlockAll at the end.
        QVERIFY(list.LockAll(User));
        MessageRecorder messages;
        TfrmDaysawayRec dialog;
        dialog.EmpID = Emp;
        dialog.SetEntries(&list);
        auto *reasons = dialog.findChild<TQMComboBox *>("cboReasons");
        QCOMPARE(reasons->currentText(), QStringLiteral("Retired Leave"));
        // The line is remembered by its position while it is still the current one, because the
        // case comes back to it after another reason was chosen.
        const int inactiveLine = reasons->currentIndex();
        // The handler gets the line number directly, without the box's signals. The entry changes
        // at once, 3 to 1 and back to 3, before OK is pressed.
        dialog.cboReasonsChange(reasons->IndexOfData(1));
        QCOMPARE(list.Items(0)->ReasonID(), 1);
        dialog.cboReasonsChange(inactiveLine);
        QCOMPARE(list.Items(0)->ReasonID(), 3);
        dialog.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(Value(QStringLiteral("select ReasonID from Daysaway where EmpID = :E"), {{"E", Emp}}).toInt(), 3);
        list.UnlockAll(User);
    }

    // The third column is compared with the message's instruction. Paging puts the whole sentence
    // about the date there, while OK uses a short title and puts a similar sentence into the
    // content.
    void pagingChecksTheShownEntry_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("message");   // empty: the page turns
        QTest::newRow("valid edit") << "06/02/2020" << "6" << "";
        QTest::newRow("before start") << "01/09/2020" << "8"
                                      << "The daysaway date may not be before the employee's start date (01/10/2020).";
        QTest::newRow("after termination") << "01/01/2021" << "8"
                                           << "The daysaway date may not be after the employee's termination date (12/31/2020).";
        QTest::newRow("hours over the limit") << "06/01/2020" << "20001" << "Invalid Hours entry";
    }
    void pagingChecksTheShownEntry()
    {
        QFETCH(QString, date);
        QFETCH(QString, hours);
        QFETCH(QString, message);
        // Three entries on one day, alike but for the reason, give the scroll bar the pages 0 to
        // 2.
        for (int reason : {1, 2, 3})
            AddRow(Emp, D(2020, 6, 1), reason, 8, "E");
        TDaysawayListClass list;
        LoadDay(list, Emp, D(2020, 6, 1));
        QCOMPARE(list.Count(), 3);
        QVERIFY(list.LockAll(User));
        MessageRecorder messages;
        TfrmDaysawayRec dialog;
        dialog.EmpID = Emp;
        dialog.StartDate = D(2020, 1, 10);
        dialog.TermDate = D(2020, 12, 31);
        dialog.SetEntries(&list);
        auto *scroll = dialog.findChild<QScrollBar *>("barScroll");
        QVERIFY(!scroll->isHidden());
        QCOMPARE(scroll->maximum(), 2);
        // The pointer identifies the entry, so the case can tell whether the page turned without
        // relying on the order of the reasons. The list keeps owning it.
        TDaysawayRecClass *first = dialog.ShownEntry();
        dialog.findChild<TDateEdit *>("txtDate")->setText(date);
        dialog.findChild<TNumEdit *>("txtHours")->setText(hours);
        // Moving the bar makes the dialog check the shown entry before it turns the page. On a
        // refusal the bar goes back from 1 to 0, and the single message shows that this way back
        // does not raise the complaint again.
        scroll->setValue(1);
        if (!message.isEmpty()) {
            QCOMPARE(messages.Count(), 1);
            QCOMPARE(messages.Last().instruction, message);
            QCOMPARE(dialog.ShownIndex(), 0);
            QCOMPARE(scroll->value(), 0);
            QCOMPARE(dialog.ShownEntry(), first);
            list.UnlockAll(User);
            return;
        }
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dialog.ShownIndex(), 1);
        QVERIFY(dialog.ShownEntry() != first);
        // The edits of the entry left behind are kept and saved with the others.
        QCOMPARE(first->WeekDate(), D(2020, 6, 2));
        QCOMPARE(first->Hours(), 6.0f);
        dialog.cmdOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Only the edited entry has moved to 2 June, so the date finds one row; the other two stay
        // on 1 June. If nothing had been saved, the empty result would read as 0 and fail.
        QCOMPARE(Value(QStringLiteral("select Hours from Daysaway where WeekDate = :D"), {{"D", ToQDate(D(2020, 6, 2))}})
                     .toDouble(),
                 6.0);
        list.UnlockAll(User);
    }

    // Hours typed the way the user's locale writes numbers are shown plainly (no currency sign), read
    // back and saved.
    void savesHoursTypedInTheLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("hours");
        QTest::newRow("en_US") << "en_US.UTF-8" << "7.5" << "7.50" << 7.5;
        QTest::newRow("en_US grouped") << "en_US.UTF-8" << "1,234.25" << "1,234.25" << 1234.25;
        QTest::newRow("de_DE decimal comma") << "de_DE.UTF-8" << "7,5" << "7,50" << 7.5;
        QTest::newRow("de_DE grouped") << "de_DE.UTF-8" << "1.234,25" << "1.234,25" << 1234.25;
    }
    void savesHoursTypedInTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, hours);
        // A default-constructed QLocale is a copy of the current default, so this keeps the locale
        // that initTestCase set.
        const QLocale saved;
        // Only the part before the dot is used: "de_DE.UTF-8" becomes "de_DE".
        QLocale::setDefault(QLocale(locale.section('.', 0, 0)));
        // The guard also runs when a failed comparison returns early. Otherwise later cases would
        // read texts such as "20000.01" by German rules.
        const auto restore = qScopeGuard([&] { QLocale::setDefault(saved); });
        MessageRecorder messages;
        TDaysawayRecClass entry;
        auto dialog = NewEntryDialog(entry, D(2020, 1, 10), 0);
        // Focus and typed keys are part of this case, so the window really has to be shown and
        // active.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        auto *box = dialog->findChild<TNumEdit *>("txtHours");
        QCOMPARE(box->text(), QLocale().toString(8.0, 'f', 2));   // the default amount, plain
        dialog->findChild<TDateEdit *>("txtDate")->setText("06/01/2020");
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // The typed text must replace the default amount; without the selection it would be added
        // to "8.00".
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::mouseClick(dialog->findChild<QPushButton *>("cmdOK"), Qt::LeftButton);
        QCOMPARE(messages.Count(), 0);
        // After OK the box shows the hours written out with two decimals in the same locale: "7,5"
        // becomes "7,50", while "1.234,25" stays as it is.
        QCOMPARE(box->text(), shown);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(Rows(), 1);
        // Plain equality works because 7.5 and 1234.25 have exact binary values.
        QCOMPARE(Value(QStringLiteral("select Hours from Daysaway")).toDouble(), hours);
    }

    void hoursFormatFollowsPreference_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("decimals");
        QTest::newRow("whole") << "#,##0" << 0;
        QTest::newRow("one decimal") << "#,##0.0" << 1;
        QTest::newRow("two decimals") << "#,##0.00" << 2;
    }
    void hoursFormatFollowsPreference()
    {
        QFETCH(QString, format);
        QFETCH(int, decimals);
        // Has to come before the dialog is built: no entry is set and no activation runs, so the
        // box takes its decimals from the format during construction.
        HourDisplayFormat = format;
        TfrmDaysawayRec dialog;
        QCOMPARE(dialog.findChild<TNumEdit *>("txtHours")->Decimals(), decimals);
        // init() does not reset this setting, so the case puts the two decimals back itself.
        HourDisplayFormat = QStringLiteral("#,##0.00");
    }
};

// Builds the main function that creates the application object and runs the private slots. The
// .moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestDaysawayRec)
#include "tst_DaysawayRec.moc"
