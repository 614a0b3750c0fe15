// The restore window: every kind restores its picked records through the record class, a failed restore
// in the middle is reported under the kind's title without stopping the others, and leave entries are
// restored from their keys (with a global entry taken off an employee given back to that employee).
#include <QtTest>
#include <QApplication>
#include <QPushButton>

#include "core/AppGlobals.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDaysaway.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/TReason.h"
#include "core/records/TUser.h"
#include "core/records/TUserField.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/TestDates.h"
#include "widgets/controls/QMCombo.h"
#include "windows/records/UnDelete.h"

namespace {

const QString User = QStringLiteral("RestoreUser");

// Where each kind's rows live: the data table, its twin in the store and the key column.
struct KindTables {
    const char *Table;
    const char *StoreTable;
    const char *Key;
};
KindTables TablesOf(char kind)
{
    switch (kind) {
    case 'R': return {"Reason", "DeletedReason", "ReasonID"};
    case 'D': return {"Dept", "DeletedDept", "DeptID"};
    case 'E': return {"Employee", "DeletedEmployee", "EmpID"};
    case 'F': return {"Field", "DeletedField", "FieldID"};
    case 'P': return {"BenefitPolicy", "DeletedBenefit", "PolicyID"};
    case 'U': return {"Users", "DeletedUsers", "UserID"};
    default: return {"EmpAccrual", "DeletedEmpAccrual", "ReasonID"};
    }
}

} // namespace

class TestUnDelete : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // Three records of the kind with ids 11 to 13 (reasons 1 to 3 stand behind policies and starts).
    void AddRecord(char kind, int id)
    {
        const QVariantMap key{{"N", id}, {"Name", QStringLiteral("Name %1").arg(id)}};
        switch (kind) {
        case 'R':
            m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (:N, :Name, 1, 0)"), key);
            break;
        case 'D':
            m_db.Exec(QStringLiteral("INSERT INTO Dept (DeptID, DeptName, ActiveFlag, ManagerID) VALUES (:N, :Name, 1, 0)"), key);
            break;
        case 'E':
            m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                     "VALUES (:N, :Name, 'Ann', '2020-01-01', 1, 0, 0)"),
                      key);
            break;
        case 'F':
            m_db.Exec(QStringLiteral("INSERT INTO Field (FieldID, FieldDesc, ActiveFlag) VALUES (:N, :Name, 1)"), key);
            break;
        case 'P':
            m_db.Exec(QStringLiteral("INSERT INTO BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                     "RateIncrease, DefaultPolicy) VALUES (:N, 1, :Name, 'C', 'Y', 'E', 0)"),
                      key);
            break;
        case 'U':
            m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (:N, :Name, 'M', 0)"), key);
            break;
        case 'A':
            m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (7, :N, 8, '2020-01-01')"),
                      key);
            break;
        }
    }
    template <typename Rec> bool DeleteLoaded(Rec &record)
    {
        return record.Lock(User) && record.Delete(User);
    }
    bool DeleteRecord(char kind, int id, int empID = 7)
    {
        switch (kind) {
        case 'R': { TReasonRecClass r; r.ReasonID = id; r.Load(); return DeleteLoaded(r); }
        case 'D': { TDeptRecClass r; r.DeptID = id; r.Load(); return DeleteLoaded(r); }
        case 'E': { TEmployeeRecClass r; r.EmpID = id; r.Load(); return DeleteLoaded(r); }
        case 'F': { TUserFieldRecClass r; r.FieldID = id; r.Load(); return DeleteLoaded(r); }
        case 'P': { TBenefitRecClass r; r.PolicyID = id; r.Load(); return DeleteLoaded(r); }
        case 'U': { TUserRecClass r; r.UserID = id; return r.Load() && DeleteLoaded(r); }
        default: { TEmpAccrualRecClass r; r.EmpID = empID; r.ReasonID = id; r.Load(); return DeleteLoaded(r); }
        }
    }
    int Live(char kind, int id)
    {
        const KindTables t = TablesOf(kind);
        return m_db.Count(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = :N").arg(QLatin1String(t.Table), QLatin1String(t.Key)),
                          {{"N", id}});
    }
    void AddEntry(int empID, TDate day, int reasonID, const QString &recType)
    {
        m_db.Exec(QStringLiteral("INSERT INTO Daysaway (EmpID, WeekDate, ReasonID, Hours, RecType) VALUES (:E, :D, :R, 8, :T)"),
                  {{"E", empID}, {"D", ToQDate(day)}, {"R", reasonID}, {"T", recType}});
    }
    int Entries(int empID) { return m_db.Count(QStringLiteral("SELECT count(*) FROM Daysaway WHERE EmpID = :E"), {{"E", empID}}); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        UserRights = urAdministratorDefault;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        m_db.DeleteRows({"Reason", "Dept", "Employee", "Field", "BenefitPolicy", "BenefitDetail", "Users", "EmpAccrual",
                         "EmpBenefit", "EmpField", "Daysaway"});
        m_db.EmptyStoreTables();
        for (int reason = 1; reason <= 3; ++reason)
            m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag) VALUES (:N, :Name, 1, 1)"),
                      {{"N", reason}, {"Name", QStringLiteral("Leave %1").arg(reason)}});
        m_db.Exec(QStringLiteral("INSERT INTO Users (UserID, UserName, UserAccess, EmpID) VALUES (1, :U, 'A', 0)"), {{"U", User}});
    }
    void cleanup() { QGuiApplication::restoreOverrideCursor(); }

    void eachKindRestoresAroundAFailure_data()
    {
        QTest::addColumn<char>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("reasons") << 'R' << "Restore Daysaway Reasons" << "Reason restore error";
        QTest::newRow("departments") << 'D' << "Restore Departments" << "Department restore error";
        QTest::newRow("employees") << 'E' << "Restore Employees" << "Employee restore error";
        QTest::newRow("data items") << 'F' << "Restore Custom Employee Data Items" << "Custom Employee Data Item restore error";
        QTest::newRow("policies") << 'P' << "Restore Benefit Policies" << "Benefit Policy restore error";
        QTest::newRow("users") << 'U' << "Restore Daysaway Users" << "Daysaway User restore error";
        QTest::newRow("accrual starts") << 'A' << "Restore Accrual Starts" << "Benefit Accrual restore error";
    }
    // Three records deleted; the middle one's store row disappears after the list was filled. OK restores
    // the first and the last, and reports the middle one under the kind's title.
    void eachKindRestoresAroundAFailure()
    {
        QFETCH(char, kind);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        const QList<int> ids = kind == 'A' ? QList<int>{1, 2, 3} : QList<int>{11, 12, 13};
        for (int id : ids) {
            AddRecord(kind, id);
            QVERIFY(DeleteRecord(kind, id));
            QCOMPARE(Live(kind, id), 0);
        }
        if (kind == 'A') {
            // another employee's deleted start is not this editor's to restore
            m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours) VALUES (8, 1, 4)"));
            QVERIFY(DeleteRecord('A', 1, 8));
        }

        TfrmUnDelete window;
        window.EmpID = 7;
        window.SetKind(QLatin1Char(kind));
        QCOMPARE(window.windowTitle(), caption);
        QCOMPARE(window.List()->count(), 3);

        const KindTables t = TablesOf(kind);
        const QString where = kind == 'A' ? QStringLiteral("EmpID = 7 AND ReasonID = :N") : QStringLiteral("%1 = :N").arg(QLatin1String(t.Key));
        m_db.Exec(QStringLiteral("DELETE FROM Memory.%1 WHERE %2").arg(QLatin1String(t.StoreTable), where), {{"N", ids[1]}});

        MessageRecorder messages;
        window.List()->selectAll();
        window.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(Live(kind, ids[0]), 1);
        QCOMPARE(Live(kind, ids[1]), 0);
        QCOMPARE(Live(kind, ids[2]), 1);
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, title);
        if (kind == 'A')
            QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM EmpAccrual WHERE EmpID = 8")), 0);

        // What came back left the store: a new window lists nothing of it.
        TfrmUnDelete again;
        again.EmpID = 7;
        again.SetKind(QLatin1Char(kind));
        QCOMPARE(again.List()->count(), 0);
    }

    // An employee's list holds an entry of the employee's own and a global entry taken off the employee;
    // both come back by their keys whatever the date format shows, the global one as the end of the
    // exemption (the global row itself was never deleted).
    void entriesRestoreByTheirKeys()
    {
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (4, 'Hale', 'Ida', '2020-01-01', 1, 1, 0)"));
        AddEntry(4, D(2021, 3, 9), 1, QStringLiteral("E"));
        AddEntry(0, D(2021, 3, 9), 2, QStringLiteral("G"));
        {
            TDaysawayRecClass own;
            own.EmpID = 4;
            own.SetReasonID(1);
            own.SetWeekDate(D(2021, 3, 9));
            own.Load();
            QVERIFY(own.Lock(User));
            QVERIFY(own.Delete(User));
            TDaysawayRecClass global;
            global.EmpID = 0;
            global.SetReasonID(2);
            global.SetWeekDate(D(2021, 3, 9));
            global.Load();
            QVERIFY(global.ExemptFromGlobal(User, 4));
        }
        QCOMPARE(Entries(4), 0);
        QCOMPARE(Entries(-4), 1);

        // a day-first format of another width: a shown text cut at a fixed place would not read back
        DateDisplayFormat = QStringLiteral("d.m.yyyy");
        TfrmUnDelete window;
        window.EmpID = 4;
        window.SetKind(QLatin1Char('T'));
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        QCOMPARE(window.windowTitle(), QStringLiteral("Restore Daysaway"));
        QCOMPARE(window.List()->count(), 2);
        QCOMPARE(window.List()->item(0)->data(TfrmUnDelete::GlobalRole).toBool(), false);
        QCOMPARE(window.List()->item(1)->data(TfrmUnDelete::GlobalRole).toBool(), true);

        // a double-click restores what is picked and closes at once
        MessageRecorder messages;
        window.List()->selectAll();
        window.lstDeletedDblClick();
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Entries(4), 1);
        QCOMPARE(Entries(-4), 0);
        QCOMPARE(Entries(0), 1);
        QCOMPARE(m_db.Count(QStringLiteral("SELECT count(*) FROM Memory.DeletedDaysaway")), 0);
    }

    // In the global list every line is restored as an entry; nothing is an exemption there.
    void globalListRestoresEntries()
    {
        AddEntry(0, D(2021, 12, 24), 2, QStringLiteral("G"));
        {
            TDaysawayRecClass global;
            global.EmpID = 0;
            global.SetReasonID(2);
            global.SetWeekDate(D(2021, 12, 24));
            global.Load();
            QVERIFY(global.Lock(User));
            QVERIFY(global.Delete(User));
        }
        QCOMPARE(Entries(0), 0);
        TfrmUnDelete window;
        window.EmpID = 0;
        window.SetKind(QLatin1Char('T'));
        QCOMPARE(window.windowTitle(), QStringLiteral("Restore Global Daysaway"));
        QCOMPARE(window.List()->count(), 1);
        window.List()->item(0)->setSelected(true);
        MessageRecorder messages;
        window.cmdOKClick();
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Entries(0), 1);
    }

    // By the keys alone: the list has them when the window opens, its current line shows the focus mark,
    // the arrows move it, and Enter restores the current line (picked by the arrow or not) as OK does.
    void byKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("restored");
        QTest::newRow("Enter on the first line") << QList<int>{} << 11;
        QTest::newRow("Down, Enter") << QList<int>{Qt::Key_Down} << 12;
        QTest::newRow("Down, Up, Enter") << QList<int>{Qt::Key_Down, Qt::Key_Up} << 11;
        QTest::newRow("Ctrl+Down (moves without picking), Enter") << QList<int>{int(Qt::CTRL | Qt::Key_Down)} << 12;
    }
    void byKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, restored);
        for (int id : {11, 12}) {
            AddRecord('D', id);
            QVERIFY(DeleteRecord('D', id));
        }
        TfrmUnDelete window;
        window.SetKind(QLatin1Char('D'));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        TQMListBox *list = window.List();
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentRow(), 0);
        QVERIFY(list->selectedItems().isEmpty());

        // The current line's frame: dots of the text colour along the top of the line, where the line's
        // own text never reaches.
        const QRect line = list->visualItemRect(list->item(0));
        const QImage shown = list->viewport()->grab().toImage();
        const QRgb text = list->palette().color(QPalette::Text).rgb();
        int dots = 0;
        for (int x = line.left(); x <= line.right(); ++x)
            dots += shown.pixel(x, line.top()) == text ? 1 : 0;
        QVERIFY2(dots >= line.width() / 4, qPrintable(QString::number(dots)));

        for (int key : keys)
            QTest::keyClick(list, Qt::Key(key & ~Qt::KeyboardModifierMask), Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        MessageRecorder messages;
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QVERIFY(!window.isVisible());
        QCOMPARE(messages.Count(), 0);
        QCOMPARE(Live('D', restored), 1);
        QCOMPARE(Live('D', restored == 11 ? 12 : 11), 0);
    }

    // Nothing picked: OK restores nothing and still closes with OK.
    void okWithNothingPicked()
    {
        TfrmUnDelete window;
        window.SetKind(QLatin1Char('D'));
        QCOMPARE(window.List()->count(), 0);
        window.cmdOKClick();
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TestUnDelete)
#include "tst_UnDelete.moc"
