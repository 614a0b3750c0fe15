// The main window's four-week calendar on a real data folder: its start and markers, picking, the three
// drops and their refusals, the trash can, scrolling, and what another copy sees.
#include <QtTest>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>

#include "core/AppGlobals.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TEmp.h"
#include "core/records/TUser.h"
#include "core/records/UserRights.h"
#include "platform/db/EngineError.h"
#include "support/FileHold.h"
#include "support/MessageRecorder.h"
#include "support/SecondCopy.h"
#include "support/SqlHelpers.h"
#include "support/TestDatabase.h"
#include "support/TestDates.h"
#include "windows/main/CalendarCells.h"
#include "windows/main/Main.h"
#include "widgets/PickDate.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/QMCal.h"
#include "widgets/controls/QMCombo.h"

namespace {

constexpr int Ann = 7;
constexpr int Bob = 8;
constexpr int Vacation = 3;
constexpr int Sick = 4;

// The calendar cell of a date in the four weeks shown.
struct CellPos {
    int column = -1;
    int row = -1;
};

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private:
    TestDatabase m_db;
    std::unique_ptr<TDeletedDataMod> m_store;
    // Every message box of the run is answered and recorded instead of shown.
    std::unique_ptr<MessageRecorder> m_quiet;

    void Exec(const QString &sql, const QVariantMap &params = {})
    {
        ExecSql(m_db.DataMod().DaysawayDB, sql, params);
    }
    int Count(const QString &where, const QVariantMap &params = {})
    {
        return SqlValue(m_db.DataMod().DaysawayDB, QStringLiteral("select count(*) from Daysaway where ") + where, params)
            .toInt();
    }
    void AddEmployee(int id, const QString &last, TDate hire, TDate end = 0)
    {
        Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                            "EligibleFlag, DeptID) values (:E, :L, 'Pat', :S, :T, 1, 1, 1)"),
             {{"E", id}, {"L", last}, {"S", ToQDate(hire)}, {"T", end ? QVariant(ToQDate(end)) : QVariant()}});
    }
    void AddEntry(int empID, int reasonID, TDate day, const QString &comments = QString())
    {
        Exec(QStringLiteral("insert into Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType, Comments) "
                            "values (:E, :W, :R, 8, :T, :C)"),
             {{"E", empID}, {"W", ToQDate(day)}, {"R", reasonID},
              {"T", empID == 0 ? QStringLiteral("G") : QStringLiteral("E")},
              {"C", comments.isEmpty() ? QVariant() : QVariant(comments)}});
    }
    int Rows(int empID, int reasonID, TDate day)
    {
        return Count(QStringLiteral("EmpID = :E and ReasonID = :R and WeekDate = :W"),
                     {{"E", empID}, {"R", reasonID}, {"W", ToQDate(day)}});
    }
    QVariant LockedBy(int empID, int reasonID, TDate day)
    {
        return SqlValue(m_db.DataMod().DaysawayDB,
                        QStringLiteral("select LockedBy from Daysaway where EmpID = :E and ReasonID = :R and WeekDate = :W"),
                        {{"E", empID}, {"R", reasonID}, {"W", ToQDate(day)}});
    }

    // A signed-in looking window with the reasons filled and the employee chosen, showing the four weeks
    // around the date, with the reason box on the given reason.
    std::unique_ptr<TfrmMain> Window(int empID, TDate shown, int reasonID = Vacation)
    {
        auto window = std::make_unique<TfrmMain>();
        window->FillReasonBox();
        window->FillEmployeeBox();
        auto *empBox = window->findChild<TQMComboBox *>(QStringLiteral("cboEmpBox"));
        auto *reasonBox = window->findChild<TQMComboBox *>(QStringLiteral("cboReasonBox"));
        for (int i = 0; i < empBox->count(); ++i)
            if (empBox->GetItemData(i) == empID)
                empBox->setCurrentIndex(i);
        for (int i = 0; i < reasonBox->count(); ++i)
            if (reasonBox->GetItemData(i) == reasonID)
                reasonBox->setCurrentIndex(i);
        window->SetCalendarStart(shown);
        window->cboEmpBoxClick();
        return window;
    }
    static CellPos Pos(TfrmMain &window, TDate day)
    {
        CellPos pos;
        window.CalendarCells().Find(day, pos.column, pos.row);
        return pos;
    }
    static TCalendarCell &CellOf(TfrmMain &window, TDate day)
    {
        const CellPos pos = Pos(window, day);
        return window.CalendarCells().At(pos.column, pos.row);
    }
    static QStringList Shown(TfrmMain &window, TDate day)
    {
        QStringList reasons;
        for (const auto &entry : CellOf(window, day).Entries)
            reasons << entry->ReasonText + QLatin1Char('/') + entry->RecType;
        return reasons;
    }
    static void CtrlPick(TfrmMain &window, TDate day)
    {
        const CellPos pos = Pos(window, day);
        window.grdCalendarMouseDown(Qt::LeftButton, Qt::ControlModifier, pos.column, pos.row);
    }

private slots:
    void initTestCase()
    {
        // the expected texts spell numbers, dates and month names the English way
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(m_db.Open());
        m_store = std::make_unique<TDeletedDataMod>(m_db.DataMod());
        m_quiet = std::make_unique<MessageRecorder>();
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
    }
    void cleanupTestCase()
    {
        m_quiet.reset();
        m_store.reset();
    }
    void init()
    {
        for (const char *table : {"Employee", "Reason", "Daysaway", "DeletedDaysaway"})
            Exec(QStringLiteral("delete from ") + QLatin1String(table));
        Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor) "
                            "values (3, 'Vacation', 1, 0, 255), (4, 'Sick', 1, 0, 0)"));
        AddEmployee(Ann, QStringLiteral("Able"), D("2020-03-10"));
        AddEmployee(Bob, QStringLiteral("Baker"), D("2019-01-01"));
        UserRights = urAdministratorDefault;
        CurrentEmpID = 0;
        CurrentDeptID = 0;
        CurrentUserName = QStringLiteral("ADMIN");
        DefaultAmount = 8;
        UserYearMonth = 1;
        UserYearDay = 1;
    }

    void calendarStart_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("asOf");
        QTest::newRow("a Wednesday: the Sunday before, into the next month") << "2024-01-31" << "2024-01-28" << 3
                                                                            << "January 2024 - February 2024"
                                                                            << "2024-02-17";
        QTest::newRow("a Sunday: four weeks inside one month") << "2024-09-01" << "2024-09-01" << 0
                                                               << "September 2024" << "2024-09-21";
        QTest::newRow("across the new year") << "2024-12-28" << "2024-12-22" << 6 << "December 2024 - January 2025"
                                             << "2025-01-11";
    }
    void calendarStart()
    {
        QFETCH(QString, date);
        QFETCH(QString, first);
        QFETCH(int, currentColumn);
        QFETCH(QString, caption);
        QFETCH(QString, asOf);
        TfrmMain window;
        window.SetCalendarStart(FromQDate(QDate::fromString(date, Qt::ISODate)));
        const TCalendarCells &cells = window.CalendarCells();
        QCOMPARE(ToQDate(cells.At(0, 0).Date), QDate::fromString(first, Qt::ISODate));
        QCOMPARE(ToQDate(cells.At(6, 3).Date), QDate::fromString(first, Qt::ISODate).addDays(27));
        QCOMPARE(cells.At(0, 0).Text, QDate::fromString(first, Qt::ISODate).toString(QStringLiteral("MM/dd/yyyy")));
        QCOMPARE(window.CalendarGrid()->currentRow(), 0);
        QCOMPARE(window.CalendarGrid()->currentColumn(), currentColumn);
        QCOMPARE(window.MonthCaption(), caption);
        QCOMPARE(ToQDate(window.AsOfDate()), QDate::fromString(asOf, Qt::ISODate));
    }

    void dayMarkers_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("hire");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("userMonth");
        QTest::addColumn<QString>("marker");
        QTest::newRow("plain day") << "2024-05-14" << "2020-03-10" << "" << 1 << "";
        QTest::newRow("user year start") << "2024-07-01" << "2020-03-10" << "" << 7 << "*User Year";
        QTest::newRow("hire date") << "2020-03-10" << "2020-03-10" << "" << 1 << "*Started";
        QTest::newRow("anniversary") << "2024-03-10" << "2020-03-10" << "" << 1 << "*Anniversary";
        QTest::newRow("termination") << "2024-05-14" << "2020-03-10" << "2024-05-14" << 1 << "*Terminated";
        QTest::newRow("user year and hire date") << "2020-03-01" << "2020-03-01" << "" << 3 << "*User/Started";
        QTest::newRow("user year and anniversary") << "2024-03-01" << "2020-03-01" << "" << 3 << "*User/Anniv";
        QTest::newRow("termination on the user year start") << "2024-07-01" << "2020-03-10" << "2024-07-01" << 7
                                                            << "*User Year*Terminated";
        QTest::newRow("29 February anniversary in a common year") << "2023-02-28" << "2016-02-29" << "" << 1
                                                                  << "*Anniversary";
        QTest::newRow("no anniversary on 1 March then") << "2023-03-01" << "2016-02-29" << "" << 1 << "";
    }
    void dayMarkers()
    {
        QFETCH(QString, day);
        QFETCH(QString, hire);
        QFETCH(QString, end);
        QFETCH(int, userMonth);
        QFETCH(QString, marker);
        const auto date = [](const QString &iso) { return iso.isEmpty() ? 0 : FromQDate(QDate::fromString(iso, Qt::ISODate)); };
        QCOMPARE(DayMarker(date(day), date(hire), date(end), userMonth, 1), marker);
    }

    // The loaded calendar: markers in their days, own and global entries in order, exemptions left out,
    // nothing outside the four weeks; the trash follows the store.
    void loadShowsMarkersAndEntries()
    {
        Exec(QStringLiteral("update Employee set EndDate = :T where EmpID = :E"),
             {{"T", ToQDate(D("2024-03-22"))}, {"E", Ann}});
        AddEntry(Ann, Vacation, D("2024-03-05"), QStringLiteral("dentist"));
        AddEntry(0, Sick, D("2024-03-05"));
        AddEntry(0, Vacation, D("2024-03-06"));
        AddEntry(-Ann, Vacation, D("2024-03-06")); // Ann is exempted from that global entry
        AddEntry(Ann, Sick, D("2024-04-15"));      // after the four weeks
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-03-06"));
        QStringList both = Shown(*window, D("2024-03-05"));
        both.sort();
        QCOMPARE(both, QStringList({"Sick/G", "Vacation/E"}));
        QVERIFY(Shown(*window, D("2024-03-06")).isEmpty());
        QCOMPARE(CellOf(*window, D("2024-03-10")).Text, QStringLiteral("03/10/2024*Anniversary"));
        QCOMPARE(CellOf(*window, D("2024-03-10")).Marker(), QStringLiteral("Anniversary"));
        QCOMPARE(CellOf(*window, D("2024-03-22")).Text, QStringLiteral("03/22/2024*Terminated"));
        QCOMPARE(CellOf(*window, D("2024-03-11")).Text, QStringLiteral("03/11/2024"));
        QVERIFY(!window->TrashFull());
        QCOMPARE(messages.Count(), 0);

        // Bob is not exempted: he sees the global Vacation.
        auto bobs = Window(Bob, D("2024-03-06"));
        QCOMPARE(Shown(*bobs, D("2024-03-06")), QStringList({"Vacation/G"}));
    }

    // Three picked days, one of which already has the reason: two entries are saved, that day stays
    // picked with the duplicate message, the others are done with.
    void dropOnPickedDays()
    {
        AddEntry(Ann, Vacation, D("2024-05-15"));
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-05-14"));
        for (const char *day : {"2024-05-14", "2024-05-15", "2024-05-16"})
            CtrlPick(*window, D(day));
        const CellPos on = Pos(*window, D("2024-05-16"));
        QVERIFY(window->grdCalendarDragOver(TDragSource::ReasonBox, on.column, on.row));
        window->DropReason(on.column, on.row);

        for (const char *day : {"2024-05-14", "2024-05-15", "2024-05-16"})
            QCOMPARE(Rows(Ann, Vacation, D(day)), 1);
        QCOMPARE(Count(QStringLiteral("EmpID = 7")), 3);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Duplicate entry error"));
        QVERIFY(!CellOf(*window, D("2024-05-14")).Pick.Picked);
        QVERIFY(CellOf(*window, D("2024-05-15")).Pick.Picked);
        QVERIFY(!CellOf(*window, D("2024-05-16")).Pick.Picked);
        QCOMPARE(Shown(*window, D("2024-05-14")), QStringList({"Vacation/E"}));
        QCOMPARE(Shown(*window, D("2024-05-15")), QStringList({"Vacation/E"}));
        QCOMPARE(Shown(*window, D("2024-05-16")), QStringList({"Vacation/E"}));

        // A drop on a day that is not picked adds to that day alone.
        const CellPos single = Pos(*window, D("2024-05-20"));
        window->DropReason(single.column, single.row);
        QCOMPARE(Rows(Ann, Vacation, D("2024-05-20")), 1);
        QCOMPARE(Count(QStringLiteral("EmpID = 7")), 4);
    }

    // Picked days before the hire date get no entry and stay picked, and the user hears why.
    void dropSkipsDaysOutsideEmployment()
    {
        MessageRecorder messages;
        auto window = Window(Ann, D("2020-03-10"));
        for (const char *day : {"2020-03-09", "2020-03-10", "2020-03-11"})
            CtrlPick(*window, D(day));
        const CellPos before = Pos(*window, D("2020-03-09"));
        QVERIFY(!window->grdCalendarDragOver(TDragSource::ReasonBox, before.column, before.row));
        const CellPos on = Pos(*window, D("2020-03-10"));
        window->DropReason(on.column, on.row);
        QCOMPARE(Rows(Ann, Vacation, D("2020-03-09")), 0);
        QCOMPARE(Rows(Ann, Vacation, D("2020-03-10")), 1);
        QCOMPARE(Rows(Ann, Vacation, D("2020-03-11")), 1);
        QVERIFY(CellOf(*window, D("2020-03-09")).Pick.Picked);
        QVERIFY(!CellOf(*window, D("2020-03-10")).Pick.Picked);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Date outside employment"));
        QVERIFY(messages.Last().content.contains(QStringLiteral("03/09/2020")));
    }

    // Without the right to change entries nothing is dropped, moved or thrown away.
    void dropsNeedTheEditRight_data()
    {
        QTest::addColumn<int>("rights");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("all entries and editing") << (urAllEntries | urEditEntries) << true;
        QTest::newRow("all entries without editing") << int(urAllEntries) << false;
        QTest::newRow("view only") << int(urAllEntriesView) << false;
    }
    void dropsNeedTheEditRight()
    {
        QFETCH(int, rights);
        QFETCH(bool, allowed);
        AddEntry(Ann, Sick, D("2024-05-14"));
        auto window = Window(Ann, D("2024-05-14"));
        UserRights = rights;
        const CellPos from = Pos(*window, D("2024-05-14"));
        const CellPos to = Pos(*window, D("2024-05-17"));
        window->PickUpEntry(from.column, from.row);
        QCOMPARE(window->grdCalendarDragOver(TDragSource::ReasonBox, to.column, to.row), allowed);
        QCOMPARE(window->grdCalendarDragOver(TDragSource::Calendar, to.column, to.row), allowed);
        QCOMPARE(window->imgTrashDragOver(TDragSource::Calendar), allowed);
        window->DropReason(to.column, to.row);
        window->MoveEntry(to.column, to.row);
        QCOMPARE(Rows(Ann, Vacation, D("2024-05-17")), allowed ? 1 : 0);
        QCOMPARE(Rows(Ann, Sick, D("2024-05-17")), allowed ? 1 : 0);
        QCOMPARE(Rows(Ann, Sick, D("2024-05-14")), allowed ? 0 : 1);
    }

    // A move onto a day that has the reason already fails: the entry stays where it was, unlocked; a
    // move onto a free day carries row and display along.
    void moveEntry()
    {
        AddEntry(Ann, Sick, D("2024-05-14"), QStringLiteral("flu"));
        AddEntry(Ann, Sick, D("2024-05-15"));
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-05-14"));
        const CellPos from = Pos(*window, D("2024-05-14"));
        QVERIFY(window->PickUpEntry(from.column, from.row));
        const CellPos taken = Pos(*window, D("2024-05-15"));
        window->MoveEntry(taken.column, taken.row);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Duplicate entry error"));
        QCOMPARE(Rows(Ann, Sick, D("2024-05-14")), 1);
        QVERIFY(LockedBy(Ann, Sick, D("2024-05-14")).toString().isEmpty());
        QCOMPARE(Shown(*window, D("2024-05-14")), QStringList({"Sick/E"}));
        QCOMPARE(Shown(*window, D("2024-05-15")), QStringList({"Sick/E"}));

        const CellPos free = Pos(*window, D("2024-05-21"));
        window->MoveEntry(free.column, free.row);
        QCOMPARE(Rows(Ann, Sick, D("2024-05-14")), 0);
        QCOMPARE(Rows(Ann, Sick, D("2024-05-21")), 1);
        QVERIFY(LockedBy(Ann, Sick, D("2024-05-21")).toString().isEmpty());
        QVERIFY(Shown(*window, D("2024-05-14")).isEmpty());
        QCOMPARE(Shown(*window, D("2024-05-21")), QStringList({"Sick/E"}));
        QCOMPARE(CellOf(*window, D("2024-05-21")).Entries.back()->Comment, QStringLiteral("flu"));
    }

    // A global entry cannot be moved; on the trash it is taken off this employee alone, and the day
    // then takes that reason as the employee's own entry.
    void globalEntryOnTheTrash()
    {
        AddEntry(0, Vacation, D("2024-05-14"));
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-05-14"));
        const CellPos day = Pos(*window, D("2024-05-14"));
        QVERIFY(window->PickUpEntry(day.column, day.row));
        const CellPos other = Pos(*window, D("2024-05-16"));
        QVERIFY(!window->grdCalendarDragOver(TDragSource::Calendar, other.column, other.row));
        QVERIFY(window->imgTrashDragOver(TDragSource::Calendar));
        window->TrashEntry();

        QCOMPARE(Rows(0, Vacation, D("2024-05-14")), 1);
        QCOMPARE(Rows(-Ann, Vacation, D("2024-05-14")), 1);
        QVERIFY(LockedBy(0, Vacation, D("2024-05-14")).toString().isEmpty());
        QVERIFY(Shown(*window, D("2024-05-14")).isEmpty());
        QVERIFY(window->TrashFull());
        QCOMPARE(messages.Count(), 0);
        auto bobs = Window(Bob, D("2024-05-14"));
        QCOMPARE(Shown(*bobs, D("2024-05-14")), QStringList({"Vacation/G"}));

        window->DropReason(day.column, day.row);
        QCOMPARE(Rows(Ann, Vacation, D("2024-05-14")), 1);
        QCOMPARE(Shown(*window, D("2024-05-14")), QStringList({"Vacation/E"}));
    }

    // An employee entry on the trash is deleted, and the reloaded calendar still shows the full trash.
    void employeeEntryOnTheTrash()
    {
        AddEntry(Ann, Sick, D("2024-05-14"));
        auto window = Window(Ann, D("2024-05-14"));
        const CellPos day = Pos(*window, D("2024-05-14"));
        QVERIFY(window->PickUpEntry(day.column, day.row));
        window->TrashEntry();
        QCOMPARE(Rows(Ann, Sick, D("2024-05-14")), 0);
        QVERIFY(window->TrashFull());
        window->LoadCalendarEntries();
        QVERIFY(window->TrashFull());
        QVERIFY(Shown(*window, D("2024-05-14")).isEmpty());
    }

    // Another copy: it deletes an entry this one still shows, and it sees what this one adds.
    void anotherCopy()
    {
        AddEntry(Ann, Sick, D("2024-05-14"));
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-05-14"));
        SecondCopy other(m_db.Folder());
        {
            auto daysaway = other.OpenTable(QStringLiteral("Daysaway"));
            QVERIFY(daysaway->FindKey({Ann, ToQDate(D("2024-05-14")), Sick}));
            daysaway->Delete();
        }
        const CellPos day = Pos(*window, D("2024-05-14"));
        QCOMPARE(Shown(*window, D("2024-05-14")), QStringList({"Sick/E"}));
        QVERIFY(!window->PickUpEntry(day.column, day.row));
        QCOMPARE(messages.Last().instruction, QStringLiteral("Missing Daysaway entry"));
        QVERIFY(Shown(*window, D("2024-05-14")).isEmpty()); // reloaded

        window->DropReason(day.column, day.row);
        auto daysaway = other.OpenTable(QStringLiteral("Daysaway"));
        daysaway->Refresh();
        QVERIFY(daysaway->FindKey({Ann, ToQDate(D("2024-05-14")), Vacation}));

        // What the other copy adds shows here after the reload.
        daysaway->Append();
        daysaway->SetField(QStringLiteral("EmpID"), Ann);
        daysaway->SetField(QStringLiteral("WeekDate"), ToQDate(D("2024-05-22")));
        daysaway->SetField(QStringLiteral("ReasonID"), Sick);
        daysaway->SetField(QStringLiteral("Hours"), 4.0);
        daysaway->SetField(QStringLiteral("RecType"), QStringLiteral("E"));
        daysaway->Post();
        QVERIFY(Shown(*window, D("2024-05-22")).isEmpty());
        window->LoadCalendarEntries();
        QCOMPARE(Shown(*window, D("2024-05-22")), QStringList({"Sick/E"}));
    }

    // A double-click opens the day's entries locked for this user and unlocks them afterwards; a day
    // emptied by another copy meanwhile says so and shows what is there now.
    void editADay()
    {
        AddEntry(Ann, Sick, D("2024-05-14"));
        AddEntry(Ann, Vacation, D("2024-05-14"));
        MessageRecorder messages;
        auto window = Window(Ann, D("2024-05-14"));
        QStringList heldWhileOpen;
        bool entryDialog = false;
        auto previous = SetExecModalScript([&](QDialog *dialog) {
            heldWhileOpen << LockedBy(Ann, Sick, D("2024-05-14")).toString()
                          << LockedBy(Ann, Vacation, D("2024-05-14")).toString();
            entryDialog = qobject_cast<TfrmDaysawayRec *>(dialog) != nullptr;
            return int(QDialog::Rejected);
        });
        window->grdCalendarDblClick(); // the current day is the 14th
        QCOMPARE(heldWhileOpen, QStringList({"ADMIN", "ADMIN"}));
        QVERIFY(entryDialog);
        QVERIFY(LockedBy(Ann, Sick, D("2024-05-14")).isNull());
        QVERIFY(LockedBy(Ann, Vacation, D("2024-05-14")).isNull());

        Exec(QStringLiteral("delete from Daysaway"));
        heldWhileOpen.clear();
        window->grdCalendarDblClick();
        SetExecModalScript(previous);
        QVERIFY(heldWhileOpen.isEmpty()); // no dialog
        QCOMPARE(messages.Last().instruction, QStringLiteral("Missing Daysaway entry"));
        QVERIFY(Shown(*window, D("2024-05-14")).isEmpty());
    }

    // A double-click that fails on the way (another copy keeps the data file to itself) gives the
    // cursor back: the hourglass never outlives the work it stands for.
    void failedDoubleClickResetsTheHourglass()
    {
        AddEntry(Ann, Sick, D("2024-05-14"));
        auto window = Window(Ann, D("2024-05-14"));
        bool failed = false;
        {
            FileHold hold(m_db.Folder(), m_db.DataMod());
            try {
                window->grdCalendarDblClick(); // the current day is the 14th
            } catch (const db::EngineError &) {
                failed = true;
            }
        }
        QVERIFY(failed);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(LockedBy(Ann, Sick, D("2024-05-14")).isNull());
    }

    // The Dates button moves the calendar to the picked date and shows its entries.
    void datesButton()
    {
        AddEntry(Ann, Sick, D("2025-02-12"));
        auto window = Window(Ann, D("2024-05-14"));
        auto previous = SetExecModalScript([](QDialog *dialog) {
            auto *picker = qobject_cast<TfrmPickDate *>(dialog);
            picker->Calendar()->SetCalendarDate(FromQDate(QDate(2025, 2, 12)));
            picker->btnOKClick();
            return dialog->result();
        });
        window->spdDateClick();
        SetExecModalScript(previous);
        QCOMPARE(ToQDate(window->CalendarCells().Start()), QDate(2025, 2, 9));
        QCOMPARE(window->CalendarGrid()->currentColumn(), 3);
        QCOMPARE(Shown(*window, D("2025-02-12")), QStringList({"Sick/E"}));
        QCOMPARE(window->CurrentDay(), D("2025-02-12"));
    }

    // Mouse and keyboard picking: Shift spans reading order from the current day, Ctrl toggles, a plain
    // click clears; Shift-arrows add days.
    void picking()
    {
        auto window = Window(Ann, D("2024-05-14"));
        TCalendarGrid *grid = window->CalendarGrid();
        grid->setCurrentCell(0, 5);
        window->grdCalendarMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
        int picked = 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 7; ++c)
                picked += window->CalendarCells().At(c, r).Pick.Picked;
        QCOMPARE(picked, 4); // Friday and Saturday of week 1, Sunday and Monday of week 2
        QVERIFY(window->CalendarCells().At(6, 0).Pick.Picked && window->CalendarCells().At(1, 1).Pick.Picked);
        QVERIFY(grid->MultiPick);
        window->grdCalendarMouseDown(Qt::LeftButton, Qt::ControlModifier, 6, 0);
        QVERIFY(!window->CalendarCells().At(6, 0).Pick.Picked);
        window->grdCalendarMouseDown(Qt::LeftButton, Qt::NoModifier, 3, 3);
        QVERIFY(!grid->MultiPick);
        QVERIFY(!window->CalendarCells().At(1, 1).Pick.Picked);

        grid->setCurrentCell(2, 2);
        window->grdCalendarKeyDown(Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(window->CalendarCells().At(3, 2).Pick.Picked);
        QVERIFY(grid->MultiPick);
        grid->setCurrentCell(3, 6);
        window->grdCalendarKeyDown(Qt::Key_Down, Qt::NoModifier); // at the bottom edge it stays and picks
        QVERIFY(window->CalendarCells().At(6, 3).Pick.Picked);
        QVERIFY(!grid->MultiPick);
    }

    // Real events on the shown grid: Ctrl-clicks pick days, and a dropped reason lands where the mouse is.
    void eventsReachTheCalendar()
    {
        auto window = Window(Ann, D("2024-05-14"));
        // The grid alone on screen, still wired to its window (showing the window would sign in).
        TCalendarGrid *grid = window->CalendarGrid();
        grid->setParent(nullptr);
        const std::unique_ptr<TCalendarGrid> shown(grid);
        grid->resize(700, 400);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(grid));
        const auto centre = [grid](TfrmMain &w, const char *day) {
            const CellPos pos = Pos(w, D(day));
            return grid->visualRect(grid->model()->index(pos.row, pos.column)).center();
        };
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(*window, "2024-05-15"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre(*window, "2024-05-16"));
        QVERIFY(CellOf(*window, D("2024-05-15")).Pick.Picked && CellOf(*window, D("2024-05-16")).Pick.Picked);

        const QPoint at = centre(*window, "2024-05-16");
        std::unique_ptr<QMimeData> data(DragSourceData(TDragSource::ReasonBox));
        // The application hands moves and drops to the widget that accepted the drag's entry.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        QVERIFY(move.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &drop);
        QCOMPARE(Rows(Ann, Vacation, D("2024-05-15")), 1);
        QCOMPARE(Rows(Ann, Vacation, D("2024-05-16")), 1);

        // Something that is no drag of ours is refused.
        QMimeData text;
        text.setText(QStringLiteral("Vacation"));
        QDragEnterEvent foreign(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &foreign);
        QVERIFY(!foreign.isAccepted());
    }

    // A held scroll button: a week at once, the next after 300 ms, then one every 150 ms.
    void weekScrolling()
    {
        auto window = Window(Ann, D("2024-05-14"));
        const TDate start = window->CalendarCells().Start();
        window->spdCalendarScrollMouseDown(QStringLiteral("spdCalendarDown"));
        QCOMPARE(window->CalendarCells().Start(), start + 7);
        QCOMPARE(window->Timer()->interval(), 300);
        QVERIFY(window->Timer()->isActive());
        window->Timer1Timer();
        QCOMPARE(window->CalendarCells().Start(), start + 14);
        QCOMPARE(window->Timer()->interval(), 150);
        window->spdCalendarScrollMouseUp();
        QVERIFY(!window->Timer()->isActive());
        window->spdCalendarScrollMouseDown(QStringLiteral("spdCalendarUp"));
        window->spdCalendarScrollMouseUp();
        QCOMPARE(window->CalendarCells().Start(), start + 7);
    }

    // The comments of a day show on the status bar while the mouse is over it.
    void commentsOnTheStatusBar()
    {
        AddEntry(Ann, Sick, D("2024-05-14"), QStringLiteral("flu"));
        AddEntry(Ann, Vacation, D("2024-05-14"), QStringLiteral("beach"));
        auto window = Window(Ann, D("2024-05-14"));
        auto *status = window->findChild<QStatusBar *>();
        const CellPos day = Pos(*window, D("2024-05-14"));
        window->grdCalendarMouseMove(day.column, day.row);
        QCOMPARE(status->currentMessage(), QStringLiteral("COMMENT: beach / flu"));
        window->grdCalendarMouseMove(-1, -1);
        QVERIFY(status->currentMessage().isEmpty());
    }
};

QTEST_MAIN(TestCalendar)
#include "tst_Calendar.moc"
