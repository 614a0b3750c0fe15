// The employee editor's two small dialogs: the date-conflict dialog's texts and choice, and the
// accrual-start dialog's reasons, earliest date, and OK that fills the start only from a good date and
// a reason.
#include <QtTest>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/AppGlobals.h"
#include "core/records/TAccrual.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "windows/records/AccrualRec.h"
#include "windows/records/TermDate.h"

namespace {

const QString User = QStringLiteral("DatesUser");

// Finds a control by type and object name. It ends the whole run when there is none, so callers
// use the result without a null check; QVERIFY would not compile here, since it returns without a
// value.
template <typename T> T *Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

} // namespace

// The dialogs are never shown or run modally: each test calls RunActivate() for the opening step
// and then the handlers directly, and reads the outcome from the controls and the record.
class TestTermDate : public QObject {
    Q_OBJECT

private:
    // One database serves all tests, opened in initTestCase() and closed in cleanupTestCase(). A
    // test that needs rows of its own, as in EmpAccrual, first deletes what is there.
    RecordTestDatabase m_db;

    // A list holding a start for reason 1 (Vacation) of employee 7.
    void ListWithVacation(TAccrualListClass &list)
    {
        list.EmpID = 7;
        auto start = std::make_unique<TEmpAccrualRecClass>();
        start->EmpID = 7;
        start->SetReasonID(1);
        // The list takes over the record, so `start` is empty after this line.
        list.Add(std::move(start));
    }

private slots:
    void initTestCase()
    {
        // The tests type and compare formatted text such as "1,234.5" and "06/15/2020". Fixing the
        // locale and both display formats keeps them independent of the machine's settings.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
        // With exactly two reasons the counts below follow: Vacation taken leaves one, both taken
        // leave none.
        m_db.DeleteRows({"Reason"});
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (1, 'Vacation', 1, 1)"));
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (2, 'Sick', 1, 1)"));
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Takes off a wait cursor that a test may have left behind; without one the call does nothing.
    void cleanup() { QGuiApplication::restoreOverrideCursor(); }

    void conflictDialogTexts_data()
    {
        // Both rows use the same two dates. In the termination row the entry of 03/01 is not
        // really after 03/10, which does not matter here: the dialog only puts the dates into its
        // texts and does not compare them.
        QTest::addColumn<bool>("startMode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("useDate");
        QTest::newRow("start") << true << "Start Date Error" << "This employee has a daysaway entry before the Start Date entered."
                               << "Remove all entries before the entered Start Date (03/10/2021)."
                               << "Use the date of the first entry (03/01/2021) as the Start Date.";
        QTest::newRow("term") << false << "Termination Date Error" << "This employee has a daysaway entry after the Term Date entered."
                              << "Remove all entries after the entered Term Date (03/10/2021)."
                              << "Use the date of the last entry (03/01/2021) as the Term Date.";
    }
    // The texts of each mode; confirmed untouched the choice removes the entries, and the radio buttons
    // switch it both ways.
    void conflictDialogTexts()
    {
        QFETCH(bool, startMode);
        TfrmTermDate dialog;
        // Mode, entry date and date text have to be set before RunActivate(), which builds the
        // texts from them. EntryDate is a date that the dialog formats, DateText is used as given.
        dialog.Mode = startMode ? TfrmTermDate::TMode::StartDate : TfrmTermDate::TMode::TermDate;
        dialog.EntryDate = D(2021, 3, 1);
        dialog.DateText = QStringLiteral("03/10/2021");
        dialog.RunActivate();
        // QTEST compares with the named column of the current row, so no QFETCH is needed for the
        // texts.
        QTEST(dialog.windowTitle(), "caption");
        QTEST(Child<QLabel>(dialog, "lblMessage")->text(), "message");
        QTEST(Child<QRadioButton>(dialog, "btnRemove")->text(), "remove");
        QTEST(Child<QRadioButton>(dialog, "btnUseDate")->text(), "useDate");
        QVERIFY(!dialog.UseDate());
        Child<QRadioButton>(dialog, "btnUseDate")->click();
        QVERIFY(dialog.UseDate());
        Child<QRadioButton>(dialog, "btnRemove")->click();
        QVERIFY(!dialog.UseDate());
    }

    // A new start offers only the reasons without one, opens on the earliest date, turns an earlier
    // date into it and fills the start on OK.
    void newStartTakesTheEarliestDate()
    {
        TAccrualListClass list;
        ListWithVacation(list);
        // Declared before the dialog, which keeps a pointer to it and fills it on OK, so the
        // record outlives the dialog.
        TEmpAccrualRecClass start;
        start.EmpID = 7;
        TfrmAccrualRec dialog;
        dialog.SetMinimumDate(D(2020, 6, 15));
        dialog.SetAccrual(&start);
        dialog.SetAccrualList(&list);
        dialog.RunActivate();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Benefit Accrual Start"));
        auto *reasons = Child<TQMComboBox>(dialog, "cboReasonBox");
        // Of reasons 1 and 2 the list already holds 1, so only Sick is offered, with its ReasonID
        // as the item's data.
        QCOMPARE(reasons->count(), 1);
        QCOMPARE(reasons->GetItemData(0), 2);
        auto *date = Child<TDateEdit>(dialog, "txtAsOfDate");
        QCOMPARE(date->text(), QStringLiteral("06/15/2020"));

        MessageRecorder messages;
        // Setting the text does not leave the field, so the exit handler is called by hand. It
        // returns true although the date was too early: 01/02/2020 is replaced by the minimum,
        // 06/15/2020, without a message.
        date->setText(QStringLiteral("01/02/2020"));
        QVERIFY(dialog.txtAsOfDateExit());
        QCOMPARE(date->text(), QStringLiteral("06/15/2020"));
        Child<TNumEdit>(dialog, "txtHours")->setText(QStringLiteral("1,234.5"));
        dialog.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(start.ReasonID, 2);
        QCOMPARE(start.AccrualDate(), D(2020, 6, 15));
        // 1234.5 has an exact float representation, so comparing for equality is reliable here.
        QCOMPARE(start.AccruedHours(), 1234.5f);
    }

    // An employee without a start date: today is the earliest date, so the dialog opens on it, an earlier
    // date typed is turned into it and OK stores it.
    void withoutStartDateTodayIsTheEarliest()
    {
        TAccrualListClass list;
        ListWithVacation(list);
        TEmpAccrualRecClass start;
        start.EmpID = 7;
        TfrmAccrualRec dialog;
        // Zero stands for no minimum date; the dialog then uses today in its place.
        dialog.SetMinimumDate(0);
        dialog.SetAccrual(&start);
        dialog.SetAccrualList(&list);
        dialog.RunActivate();
        auto *date = Child<TDateEdit>(dialog, "txtAsOfDate");
        QCOMPARE(date->Date(), Today());

        MessageRecorder messages;
        date->setText(QStringLiteral("01/02/2020"));
        QVERIFY(dialog.txtAsOfDateExit());
        QCOMPARE(date->Date(), Today());
        Child<TNumEdit>(dialog, "txtHours")->setText(QStringLiteral("8"));
        dialog.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(start.AccrualDate(), Today());
    }

    // Every reason has a start already: the box is empty and OK cannot be pressed.
    void noReasonLeftDisablesOK()
    {
        TAccrualListClass list;
        ListWithVacation(list);
        // Only the reason is set, not the employee: that is enough for Sick to count as taken.
        auto sick = std::make_unique<TEmpAccrualRecClass>();
        sick->SetReasonID(2);
        list.Add(std::move(sick));
        TEmpAccrualRecClass start;
        start.EmpID = 7;
        TfrmAccrualRec dialog;
        dialog.SetAccrual(&start);
        dialog.SetAccrualList(&list);
        dialog.RunActivate();
        QCOMPARE(Child<TQMComboBox>(dialog, "cboReasonBox")->count(), 0);
        QVERIFY(!Child<QPushButton>(dialog, "cmdOK")->isEnabled());
        // Calls the handler past the disabled button. With no reason to choose it must leave the
        // record alone: the reason stays 0 and nothing is marked as modified.
        dialog.cmdOKClick();
        QCOMPARE(start.ReasonID, 0);
        QVERIFY(!start.Modified());
    }

    void okAfterABadDateStaysOpen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        // Two ways to fail, each with its own title: no text at all, and a day that the calendar
        // does not have.
        QTest::newRow("empty") << "" << "Required field";
        QTest::newRow("unreadable") << "02/31/2021" << "Invalid date";
    }
    // The date check fails: its message shows, the dialog stays open and the start keeps what it had.
    void okAfterABadDateStaysOpen()
    {
        QFETCH(QString, text);
        QFETCH(QString, title);
        m_db.DeleteRows({"EmpAccrual"});
        // Loading a stored row makes this an existing start, so the dialog opens in its edit form:
        // its own reason is the only one in the box and cannot be changed.
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (7, 1, 16, '2020-03-01')"));
        TEmpAccrualRecClass start;
        start.EmpID = 7;
        start.ReasonID = 1;
        start.Load();
        TfrmAccrualRec dialog;
        dialog.SetMinimumDate(D(2020, 1, 1));
        dialog.SetAccrual(&start);
        dialog.RunActivate();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Benefit Accrual Start"));
        auto *reasons = Child<TQMComboBox>(dialog, "cboReasonBox");
        QCOMPARE(reasons->count(), 1);
        QVERIFY(!reasons->isEnabled());
        QCOMPARE(Child<TDateEdit>(dialog, "txtAsOfDate")->text(), QStringLiteral("03/01/2020"));

        MessageRecorder messages;
        Child<TDateEdit>(dialog, "txtAsOfDate")->setText(text);
        dialog.cmdOKClick();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        // Rejected is also the result of a dialog that has not been closed yet, so this shows only
        // that OK did not accept it.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(start.AccrualDate(), D(2020, 3, 1));
        QVERIFY(!start.Modified());

        // corrected, the same OK goes through
        Child<TDateEdit>(dialog, "txtAsOfDate")->setText(QStringLiteral("04/01/2020"));
        // The failed attempt must not block the next one. 04/01/2020 lies after the minimum of
        // 01/01/2020, so it is stored as typed.
        dialog.cmdOKClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(start.AccrualDate(), D(2020, 4, 1));
    }
};

QTEST_MAIN(TestTermDate)
#include "tst_TermDate.moc"
