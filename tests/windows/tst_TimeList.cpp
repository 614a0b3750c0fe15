// The year list of leave entries on a real database: the date range of each kind of year (and the rows it
// lets through), the buttons against the rights word as the year changes, and New, Edit, Delete and Undo
// through the entry dialog, with a global entry taken off one employee only.
#include <QtTest>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/records/TDaysaway.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/DateEdit.h"
#include "widgets/controls/NumCtrl.h"
#include "widgets/controls/QMCombo.h"
#include "windows/records/EditableList.h"
#include "windows/records/TimeList.h"

namespace {

// CurrentUserName holds this name for the whole run, and newEditDeleteUndo passes the same name to
// Restore, so the entry is asked back under the user that deleted it.
const QString User = QStringLiteral("YearUser");
// Employee numbers here must not be 0, because a global entry is stored under EmpID 0.
constexpr int Emp = 7;
constexpr int OtherEmp = 8;
// These must match the ReasonID values that init() inserts: 1 is 'Vacation' and 2 is 'Jury &
// Court'.
constexpr int Vacation = 1;
constexpr int Court = 2;

// Answers the dialogs the window opens; restores the previous script when it goes.
struct DialogScript {
    // SetExecModalScript hands back the script it replaces, so scripts nest: an inner DialogScript
    // takes over for its block, and the outer one answers again afterwards.
    explicit DialogScript(std::function<int(QDialog *)> script) : previous(SetExecModalScript(std::move(script))) {}
    ~DialogScript() { SetExecModalScript(previous); }
    ExecModalScript previous;
};

// Collects one column from top to bottom, so a comparison checks the order of the rows as well as
// their content. ListEmpty is asked before the grid is read, and an empty list gives an empty
// QStringList.
QStringList Column(const TfrmRecList &list, int col)
{
    QStringList texts;
    if (list.ListEmpty())
        return texts;
    for (int r = 0; r < list.grdRecList->RowCount(); ++r)
        texts << list.grdRecList->Cell(col, r);
    return texts;
}

// The format is fixed here instead of taken from DateDisplayFormat. Comparing dates as text also
// makes a failed QCOMPARE print readable dates.
QString Us(TDate date) { return FormatDate(date, QStringLiteral("mm/dd/yyyy")); }

} // namespace

// Qt Test runs initTestCase once, then init and cleanup around every test function and every data
// row. The tests share the database and the program's global settings, so what a test changes
// there has to be put back by init.
class TestTimeList : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // An end of 0 means the employment is still open and is stored as NULL. Any other end is
    // written as a date, such as 20 August 2024 in the "clipped to employment" row.
    void AddEmployee(int id, TDate start, TDate end = 0)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) values (:E, 'Lind', 'Ada', :S, :T, 1, 1, 0)"),
                  {{"E", id}, {"S", ToQDate(start)}, {"T", end ? QVariant(ToQDate(end)) : QVariant()}});
    }
    // Writes the row straight to the table, past the entry dialog and its checks. A global entry
    // needs both empID 0 and recType "G", since the default "E" is for an employee's own entry.
    void AddEntry(int empID, TDate day, int reasonID, double hours, const QString &recType = QStringLiteral("E"))
    {
        m_db.Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) "
                                 "values (:E, :D, :R, :H, :T)"),
                  {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"H", hours}, {"T", recType}});
    }
    // Counts only rows stored under exactly this number. A global entry shown in an employee's
    // list is not in that employee's count, but Entries(0) does count it.
    int Entries(int empID) { return m_db.Count(QStringLiteral("select count(*) from Daysaway where EmpID = :E"), {{"E", empID}}); }

    // The employee and the year are set before RunActivate, so the first activation already fills
    // the list for them. The caller owns the window, and it is destroyed when the pointer leaves
    // its scope.
    std::unique_ptr<TfrmTimeList> Open(int empID, int year)
    {
        auto list = std::make_unique<TfrmTimeList>();
        list->EmpID = empID;
        list->SetYear(year);
        list->RunActivate();
        return list;
    }
    static void ChooseKind(TfrmTimeList &list, TYearKind kind)
    {
        // The handler is called by hand after the index is set, so that the choice takes effect as
        // a user's click would, without relying on a signal from a change made in code.
        list.cboYear->setCurrentIndex(list.cboYear->IndexOfData(kind));
        list.cboYearClick();
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A failed QVERIFY in initTestCase makes Qt Test skip the test functions, so none of them
        // runs against a database that did not open.
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        // The expected cell texts depend on these formats: "05/02/2024" for a date and "8.00" for
        // eight hours.
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
        // buttonsFollowTheRights expects Print to be enabled whenever the list has rows, so the
        // program must not believe that there is no printer.
        NoPrinter = false;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        // Tests overwrite these globals, for example yearRanges the user year and
        // buttonsFollowTheRights the rights. Setting them before every row keeps the tests
        // independent of their order.
        UserRights = urEditEntries | urAllEntries | urGlobalEntries;
        UserYearMonth = 1;
        UserYearDay = 1;
        RecordInDays = false;
        // With hours instead of days recorded, this amount is the "8.00" that eachNewIsANewEntry
        // finds in a new entry.
        DefaultAmount = 8;
        // Tables and store are both emptied, so that a test sees only the rows it adds itself and
        // a remembered choice does not reach the next test.
        m_db.DeleteRows({"Daysaway", "Employee", "Reason", "Prefer"});
        m_db.Store().EmptyAll();
        // The ampersand in the second reason is deliberate: Qt can take one as a shortcut mark in
        // a caption, and newEditDeleteUndo checks that the grid shows the text whole.
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor) values "
                                 "(1, 'Vacation', 1, 0), (2, 'Jury & Court', 1, 0)"));
    }
    void cleanup()
    {
        // Whatever a test does through the window, every transaction must be finished by its end.
        // One left open would fail that test here instead of disturbing the next.
        QVERIFY(!m_db.Data().InTransaction());
        QGuiApplication::restoreOverrideCursor();
    }

    void yearRanges_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("year");
        QTest::addColumn<TDate>("hire");
        QTest::addColumn<TDate>("term");
        QTest::addColumn<int>("userMonth");
        QTest::addColumn<int>("userDay");
        // Both edges are inclusive: an entry on the start day or on the end day belongs to the
        // year.
        QTest::addColumn<TDate>("start");
        QTest::addColumn<TDate>("end");
        QTest::addColumn<QString>("label");
        const TDate hire = D(2019, 3, 15);
        QTest::newRow("calendar") << int(ykCalendar) << 2024 << hire << 0 << 1 << 1 << D(2024, 1, 1)
                                  << D(2024, 12, 31) << "Jan 2024 - Dec";
        // A year is named after the calendar year in which it ends. With a hire on 15 March 2019,
        // anniversary year 2024 runs from 15 March 2023 to 14 March 2024.
        QTest::newRow("anniversary") << int(ykAnniversary) << 2024 << hire << 0 << 1 << 1 << D(2023, 3, 15)
                                     << D(2024, 3, 14) << "Mar 2023 - Mar";
        QTest::newRow("user year from July") << int(ykUserDefined) << 2024 << hire << 0 << 7 << 1 << D(2023, 7, 1)
                                             << D(2024, 6, 30) << "Jul 2023 - Jun";
        // The same naming rule gives another start here: a year from 1 January ends on 31 December
        // of the year it began in, so 2024 starts in 2024 and not in 2023.
        QTest::newRow("user year from January") << int(ykUserDefined) << 2024 << hire << 0 << 1 << 1 << D(2024, 1, 1)
                                                << D(2024, 12, 31) << "Jan 2024 - Dec";
        // Employment narrows the range but not the label. Entries on 31 May and 21 August fall
        // out, while the text still names the full year.
        QTest::newRow("clipped to employment") << int(ykCalendar) << 2024 << D(2024, 6, 1) << D(2024, 8, 20) << 1 << 1
                                               << D(2024, 6, 1) << D(2024, 8, 20) << "Jan 2024 - Dec";
        // The hire day is missing in 2023: the year starts on the nearest day and ends the day before the
        // next anniversary, which 2024 has.
        QTest::newRow("29 February hire, common year start")
            << int(ykAnniversary) << 2024 << D(2020, 2, 29) << 0 << 1 << 1 << D(2023, 2, 28) << D(2024, 2, 28)
            << "Feb 2023 - Feb";
        // The opposite case: the year can start on 29 February 2024, but the next anniversary
        // falls on 28 February 2025, so the last day is the 27th.
        QTest::newRow("29 February hire, leap year start")
            << int(ykAnniversary) << 2025 << D(2020, 2, 29) << 0 << 1 << 1 << D(2024, 2, 29) << D(2025, 2, 27)
            << "Feb 2024 - Feb";
    }
    void yearRanges()
    {
        QFETCH(int, kind);
        QFETCH(int, year);
        QFETCH(TDate, hire);
        QFETCH(TDate, term);
        QFETCH(int, userMonth);
        QFETCH(int, userDay);
        QFETCH(TDate, start);
        QFETCH(TDate, end);
        QFETCH(QString, label);
        // Set before the window opens, because the user-defined year is worked out from these two
        // values.
        UserYearMonth = userMonth;
        UserYearDay = userDay;
        AddEmployee(Emp, hire, term);
        // one entry on each side of both edges: only the two inside may show
        for (TDate day : {start - 1, start, end, end + 1})
            AddEntry(Emp, day, Vacation, 8);
        // Recording starts before the window opens, so a message raised while the list loads would
        // be counted too.
        MessageRecorder messages;
        auto list = Open(Emp, year);
        ChooseKind(*list, TYearKind(kind));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Us(list->RangeStart()), Us(start));
        QCOMPARE(Us(list->RangeEnd()), Us(end));
        QCOMPARE(list->lblYear->text(), label);
        // The rows added one day outside either edge must be missing, and the two that remain
        // stand in date order.
        QCOMPARE(Column(*list, 0), (QStringList{Us(start), Us(end)}));
    }

    // Consecutive years of a kind meet without a gap or an overlap, whatever day the year starts on.
    void consecutiveYearsMeet_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<TDate>("hire");
        QTest::addColumn<int>("userMonth");
        QTest::addColumn<int>("userDay");
        // The two kinds that do not depend on the hire day pass 0 for it below. Only the
        // anniversary rows need a real date.
        QTest::newRow("29 February hire") << int(ykAnniversary) << D(2020, 2, 29) << 1 << 1;
        QTest::newRow("31 March hire") << int(ykAnniversary) << D(2011, 3, 31) << 1 << 1;
        QTest::newRow("user year from 29 February") << int(ykUserDefined) << 0 << 2 << 29;
        QTest::newRow("user year from 1 July") << int(ykUserDefined) << 0 << 7 << 1;
        QTest::newRow("calendar") << int(ykCalendar) << 0 << 1 << 1;
    }
    void consecutiveYearsMeet()
    {
        QFETCH(int, kind);
        QFETCH(TDate, hire);
        QFETCH(int, userMonth);
        QFETCH(int, userDay);
        TDate previousEnd = 0;
        // Thirteen years take in the leap years 2024, 2028 and 2032, so a start on 29 February is
        // met both where the day exists and where it does not.
        for (int year = 2021; year <= 2033; ++year) {
            TDate start = 0, end = 0;
            // YearRange is called directly, with no window, employee row or termination date, so
            // nothing clips the years and their edges can be compared.
            QVERIFY(YearRange(TYearKind(kind), year, hire, userMonth, userDay, start, end));
            QVERIFY(end >= start);
            // previousEnd is 0 only on the first pass, which has nothing to compare with. For the
            // 29 February hire, 2024 ends on 28 February 2024, so 2025 must start on the 29th.
            if (previousEnd)
                QCOMPARE(Us(start), Us(previousEnd + 1));
            previousEnd = end;
        }
    }

    void missingEmployeeKeepsTheList()
    {
        AddEmployee(Emp, D(2019, 3, 15));
        AddEntry(Emp, D(2024, 5, 2), Vacation, 8);
        auto list = Open(Emp, 2024);
        QCOMPARE(Column(*list, 0), QStringList{"05/02/2024"});
        // The employee vanishes behind the open window, so the next year change looks for a record
        // that is gone.
        m_db.Exec(QStringLiteral("delete from Employee"));
        MessageRecorder messages;
        list->spnYear->setValue(2023);
        QVERIFY(messages.Contains(QStringLiteral("Missing record error")));
        // The failed change to 2023 must leave the rows of 2024 in place, and with rows still
        // shown Edit stays enabled.
        QCOMPARE(Column(*list, 0), QStringList{"05/02/2024"});
        QVERIFY(list->spdEdit->isEnabled());
        // the box's closing activates the window again, which must not bring the box back
        list->RunActivate();
        QCOMPARE(messages.Count(), 1);
    }

    void buttonsFollowTheRights_data()
    {
        QTest::addColumn<int>("empID");
        QTest::addColumn<int>("rights");
        // True only if the edit right comes with the right for that kind of list: urAllEntries for
        // an employee, urGlobalEntries for the global list. A view right beside the edit right is
        // not enough.
        QTest::addColumn<bool>("mayChange");
        QTest::newRow("employee, edit right") << Emp << int(urEditEntries | urAllEntries) << true;
        QTest::newRow("employee, no edit right") << Emp << int(urAllEntries) << false;
        QTest::newRow("employee, department view") << Emp << int(urEditEntries | urDeptEntriesView) << false;
        QTest::newRow("employee, all view") << Emp << int(urEditEntries | urAllEntriesView) << false;
        QTest::newRow("global, global right") << 0 << int(urEditEntries | urGlobalEntries) << true;
        QTest::newRow("global, edit right only") << 0 << int(urEditEntries) << false;
        QTest::newRow("global, global right without edit") << 0 << int(urGlobalEntries) << false;
    }
    void buttonsFollowTheRights()
    {
        QFETCH(int, empID);
        QFETCH(int, rights);
        QFETCH(bool, mayChange);
        UserRights = rights;
        AddEmployee(Emp, D(2019, 3, 15));
        AddEntry(empID, D(2024, 5, 2), Vacation, 8, empID ? QStringLiteral("E") : QStringLiteral("G"));
        auto list = Open(empID, 2024);
        const QString view = empID ? QStringLiteral("View Daysaway Entry") : QStringLiteral("View Global Daysaway Entry");
        // with rows, then an empty year, then back: a year change never grants what the rights withhold
        for (int year : {2024, 2022, 2024}) {
            // On the first pass the spin box already holds 2024, so nothing changes and the checks
            // see the window as it opened. The passes for 2022 and 2024 reload it.
            list->spnYear->setValue(year);
            const bool rows = year == 2024;
            QCOMPARE(list->ListEmpty(), !rows);
            QCOMPARE(list->spdNewRec->isEnabled(), mayChange);
            // New needs only the right, because an empty year can still take an entry, while
            // Delete needs a row to act on as well.
            QCOMPARE(list->spdDelete->isEnabled(), mayChange && rows);
            // Edit depends on rows alone. Without the right to change, the same button stays
            // usable and turns into View.
            QCOMPARE(list->spdEdit->isEnabled(), rows);
            QCOMPARE(list->spdPrint->isEnabled(), rows);
            QCOMPARE(list->spdEdit->text(), mayChange ? QStringLiteral("&Edit") : QStringLiteral("&View"));
            if (!mayChange)
                QCOMPARE(list->spdEdit->toolTip(), view);
        }
        // the handlers refuse as the buttons do
        MessageRecorder messages;
        int opened = 0;
        DialogScript script([&](QDialog *dialog) {
            ++opened;
            dialog->reject();
            return dialog->result();
        });
        // The handlers are called directly because click() does nothing on a disabled button, and
        // it is their own refusal that is tested.
        list->spdRecClick(list->spdNewRec);
        list->MakeCurrent(0);
        list->spdDeleteClick();
        // Only New opens a dialog, and it is rejected, so it adds no entry. With the right, Delete
        // then takes the single row and the count goes from 1 to 0.
        QCOMPARE(opened, mayChange ? 1 : 0);
        QCOMPARE(Entries(empID), mayChange ? 0 : 1);
    }

    void globalListOffersNoAnniversary()
    {
        // No employee is added: the global list has to work without one. It has no hire date
        // either, so the anniversary kind is absent and the other two remain.
        AddEntry(0, D(2024, 12, 25), Vacation, 8, QStringLiteral("G"));
        auto list = Open(0, 2024);
        QCOMPARE(list->cboYear->count(), 2);
        QCOMPARE(list->cboYear->IndexOfData(ykAnniversary), -1);
        QCOMPARE(list->spdNewRec->toolTip(), QStringLiteral("New Global Daysaway Entry"));
        // the dialog's return activates the window again; the removed kind stays removed
        DialogScript script([](QDialog *dialog) {
            dialog->reject();
            return dialog->result();
        });
        list->MakeCurrent(0);
        list->spdEdit->click();
        QCOMPARE(list->cboYear->count(), 2);
    }

    void yearKindIsRemembered()
    {
        AddEmployee(Emp, D(2019, 3, 15));
        {
            // The first window is destroyed at the end of this block, so the second can know the
            // chosen kind only from what was stored.
            auto list = Open(Emp, 2024);
            QCOMPARE(list->cboYear->currentIndex(), 0);
            ChooseKind(*list, ykUserDefined);
            list->reject(); // the Close button's way out, through the close query
        }
        // With the year starting in January, both the calendar and the user-defined kind would
        // read "Jan 2024 - Dec". A July start makes the label prove which one is active.
        UserYearMonth = 7;
        auto list = Open(Emp, 2024);
        QCOMPARE(list->cboYear->GetItemData(list->cboYear->currentIndex()), int(ykUserDefined));
        QCOMPARE(list->lblYear->text(), QStringLiteral("Jul 2023 - Jun"));
    }

    // Every New is a new entry of today with the default amount: OK untouched saves it, and the next New
    // in the same window starts afresh instead of bringing back the entry just saved.
    void eachNewIsANewEntry()
    {
        AddEmployee(Emp, D(2019, 3, 15));
        auto list = Open(Emp, Year(Today()));
        MessageRecorder messages;
        QStringList captions;
        QStringList dates;
        QStringList hours;
        DialogScript script([&](QDialog *dialog) {
            auto *entry = qobject_cast<TfrmDaysawayRec *>(dialog);
            auto *date = entry->findChild<TDateEdit *>("txtDate");
            captions << entry->windowTitle();
            dates << date->text();
            hours << entry->findChild<TNumEdit *>("txtHours")->text();
            // The caption was added above, so a size of 2 means the second dialog. Its day is
            // moved so that the two entries, alike in employee and reason, do not fall on the same
            // date.
            if (captions.size() == 2)
                date->setText(Us(Today() - 1)); // only the day changes
            entry->cmdOKClick();
            return dialog->result();
        });
        list->spdNewRec->click();
        list->spdNewRec->click();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(captions, (QStringList{"New Daysaway Entry", "New Daysaway Entry"}));
        // Each date was noted before the script changed it, so the second New must also have
        // opened on today.
        QCOMPARE(dates, (QStringList{Us(Today()), Us(Today())}));
        QCOMPARE(hours, (QStringList{"8.00", "8.00"}));
        // the box's first reason, "Jury & Court", on both days, with the default amount
        for (TDate day : {Today(), Today() - 1})
            QCOMPARE(m_db.Value(QStringLiteral("select Hours from Daysaway where EmpID = :E and ReasonID = :R and WeekDate = :D"),
                                {{"E", Emp}, {"R", Court}, {"D", ToQDate(day)}})
                         .toDouble(),
                     8.0);
        QCOMPARE(Entries(Emp), 2);
    }

    // The user's own Edit gives its lock back and Delete says nothing; an entry another copy holds opens
    // read-only and stops a Delete at the lock's message, and keeps its holder.
    void entryLocksAreGivenBack()
    {
        AddEmployee(Emp, D(2019, 3, 15));
        AddEntry(Emp, D(2024, 2, 1), Vacation, 8);
        AddEntry(Emp, D(2024, 3, 1), Vacation, 8);
        // Gives the lock holders in date order, such as "-,-" for two free entries. Without
        // coalesce, group_concat would skip the NULL of a free entry and the text would no longer
        // show how many rows there are.
        const auto holders = [this] {
            return m_db.Value(QStringLiteral("select group_concat(coalesce(LockedBy, '-')) from "
                                             "(select LockedBy from Daysaway where EmpID = :E order by WeekDate)"),
                              {{"E", Emp}})
                .toString();
        };
        auto list = Open(Emp, 2024);
        MessageRecorder messages;
        DialogScript script([](QDialog *) { return int(QDialog::Rejected); });
        list->spdEdit->click();
        QCOMPARE(holders(), QStringLiteral("-,-"));
        list->spdDelete->click();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Entries(Emp), 1);

        // The lock is set in the table while the window is open, after its rows were loaded, so
        // both buttons have to notice it at the click.
        m_db.Exec(QStringLiteral("update Daysaway set LockedBy = 'OtherCopy' where EmpID = :E"), {{"E", Emp}});
        list->spdEdit->click();
        list->spdDelete->click();
        QCOMPARE(messages.Count(), 2);
        QCOMPARE(messages.Requests().at(0).instruction, QStringLiteral("Record lock error"));
        QCOMPARE(messages.Requests().at(1).instruction, QStringLiteral("Record lock error"));
        QCOMPARE(Entries(Emp), 1);
        // Neither the read-only view nor the refused Delete may clear a lock that belongs to
        // someone else.
        QCOMPARE(holders(), QStringLiteral("OtherCopy"));
    }

    void newEditDeleteUndo()
    {
        AddEmployee(Emp, D(2019, 3, 15));
        AddEmployee(OtherEmp, D(2019, 3, 15));
        AddEntry(Emp, D(2024, 2, 1), Vacation, 8);
        AddEntry(0, D(2024, 12, 25), Vacation, 8, QStringLiteral("G"));
        auto list = Open(Emp, 2024);
        QCOMPARE(Column(*list, 0), (QStringList{"02/01/2024", "12/25/2024"}));

        // New: a court day in March, which becomes the current row
        DialogScript newScript([](QDialog *dialog) {
            auto *entry = qobject_cast<TfrmDaysawayRec *>(dialog);
            auto *reasons = entry->findChild<TQMComboBox *>("cboReasons");
            reasons->setCurrentIndex(reasons->IndexOfData(Court));
            // The change handler is called by hand after the index is set, so the dialog takes up
            // the reason as it would from a user's choice.
            entry->cboReasonsChange(reasons->currentIndex());
            entry->findChild<TDateEdit *>("txtDate")->setText(QStringLiteral("03/04/2024"));
            entry->findChild<TNumEdit *>("txtHours")->setText(QStringLiteral("4"));
            entry->cmdOKClick();
            return dialog->result();
        });
        list->spdNewRec->click();
        QCOMPARE(Column(*list, 0), (QStringList{"02/01/2024", "03/04/2024", "12/25/2024"}));
        QCOMPARE(list->grdRecList->Cell(1, 1), QStringLiteral("Jury & Court"));
        // The list is reloaded in date order, so the new entry lands between the two others, and
        // the current row must follow it there.
        QCOMPARE(list->CurrentRow(), 1);

        // Edit the current row's hours
        {
            // This script replaces newScript only inside the block. Left in place, newScript would
            // set the reason and date again instead of just the hours.
            DialogScript editScript([](QDialog *dialog) {
                auto *entry = qobject_cast<TfrmDaysawayRec *>(dialog);
                entry->findChild<TNumEdit *>("txtHours")->setText(QStringLiteral("6"));
                // Setting the text moves no focus, so the field's exit handler has to be called
                // before OK.
                entry->txtHoursExit();
                entry->cmdOKClick();
                return dialog->result();
            });
            list->spdEdit->click();
        }
        QCOMPARE(list->grdRecList->Cell(2, 1), QStringLiteral("6.00"));
        QCOMPARE(list->CurrentRow(), 1);

        // Delete it: gone from the table, Undo offered
        QVERIFY(!list->spdUndo->isEnabled());
        list->spdDelete->click();
        QCOMPARE(Column(*list, 0), (QStringList{"02/01/2024", "12/25/2024"}));
        QVERIFY(list->spdUndo->isEnabled());
        // The global entry moved up from row 2 into the gap and is now current, so the next Delete
        // acts on it.
        QCOMPARE(list->CurrentRow(), 1);

        // Deleting the global day off from this employee's list leaves it with everyone else
        list->spdDelete->click();
        QCOMPARE(Column(*list, 0), QStringList{"02/01/2024"});
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from Daysaway where EmpID = 0")), 1);
        auto other = Open(OtherEmp, 2024);
        QCOMPARE(Column(*other, 0), QStringList{"12/25/2024"});

        // Undo hands the restore window the entry kind and this employee
        QChar kind;
        // Starts at a value no employee has, so the test fails if Undo never calls the runner.
        int asked = -1;
        const auto previous = SetRestoreWindowRunner([&](TForm *, QChar k, int empID) {
            kind = k;
            asked = empID;
            TDaysawayRecClass entry;
            entry.EmpID = empID;
            entry.SetReasonID(Court);
            entry.SetWeekDate(D(2024, 3, 4));
            return entry.Restore(User) ? int(QDialog::Accepted) : int(QDialog::Rejected);
        });
        list->spdUndo->click();
        // The runner refers to local variables, so it is taken out before the comparisons: a
        // failed QCOMPARE leaves the function at once and would otherwise leave it installed.
        SetRestoreWindowRunner(previous);
        QCOMPARE(kind, QChar(u'T'));
        QCOMPARE(asked, Emp);
        // Undo brings back the court day only. The global entry stays off this employee's list.
        QCOMPARE(Column(*list, 0), (QStringList{"02/01/2024", "03/04/2024"}));
    }
};

// QTEST_MAIN supplies main() with an application object. The moc output has to be included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTimeList)
#include "tst_TimeList.moc"
