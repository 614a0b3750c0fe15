// The employee and policy list windows on a real database: the employees sort their term dates as dates
// with the still-employed last, and a benefit's default policy is never deleted, alone or in a block.
#include <QtTest>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "core/AppGlobals.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "forms/FormBase.h"
#include "windows/records/Benefits.h"
#include "windows/records/Emps.h"

namespace {

// Drives the employee and benefit policy windows against a real database by setting their public
// state and clicking their buttons, then checks the grid columns and the table counts. init
// empties the tables and the store before every run, so each test inserts what it needs and can
// reuse the same ids. Message boxes are captured by a MessageRecorder, and the modal restore
// window is answered by a script, so no run waits for a user.
const QString User = QStringLiteral("listuser");

// Takes the cells from top to bottom, so comparing the result checks row order as well as content.
QStringList Column(const TfrmRecList &list, int col)
{
    QStringList texts;
    for (int r = 0; r < list.grdRecList->RowCount(); ++r)
        texts << list.grdRecList->Cell(col, r);
    return texts;
}

} // namespace

class TestEmpPolicyLists : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // An empty end is bound as NULL, meaning still employed; otherwise the ISO text is stored as
    // given.
    void AddEmployee(int id, const QString &last, const QString &end)
    {
        m_db.Exec(QStringLiteral("insert into Employee (EmpID, LastName, FirstName, StartDate, EndDate, ActiveFlag, "
                                 "EligibleFlag, DeptID) values (:I, :L, 'Ann', '2010-01-01', :E, 1, 1, 0)"),
                  {{"I", id}, {"L", last}, {"E", end.isEmpty() ? QVariant() : QVariant(end)}});
    }
    // Each policy belongs to reason 1, which the test inserts itself, and gets exactly one detail
    // row, so the detail count can later show whether details went with their policies.
    void AddPolicy(int id, const QString &name, bool isDefault)
    {
        m_db.Exec(QStringLiteral("insert into BenefitPolicy (PolicyID, ReasonID, PolicyName, AccrualCode, ValidateCode, "
                                 "RateIncrease, DefaultPolicy) values (:I, 1, :N, 'C', 'Y', 'E', :D)"),
                  {{"I", id}, {"N", name}, {"D", isDefault}});
        m_db.Exec(QStringLiteral("insert into BenefitDetail (PolicyID, StartMonths, EndMonths, EarnedHours, "
                                 "CarryOverHours, MaximumHours) values (:I, 0, 960, 80, 0, 0)"),
                  {{"I", id}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        UserRights = urAdministratorDefault;
        EmpDisplayMode = 0;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    // Qt Test calls this before each test function and again before each data row, which is why
    // ids 1, 2, 20 and 21 can be inserted repeatedly.
    void init()
    {
        m_db.DeleteRows({"Employee", "Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit"});
        m_db.Store().EmptyAll();
    }

    void termDatesSortAsDatesWithCurrentEmployeesLast()
    {
        AddEmployee(1, QStringLiteral("Current"), QString());
        AddEmployee(2, QStringLiteral("Left2020"), QStringLiteral("2020-03-01"));
        AddEmployee(3, QStringLiteral("Left2019"), QStringLiteral("2019-12-31"));
        AddEmployee(4, QStringLiteral("Left2021"), QStringLiteral("2021-01-15"));
        TfrmEmps list;
        list.RunActivate();
        QCOMPARE(list.lblEmpDisplay->text(), QStringLiteral("All Employees"));
        // Column 3 holds the term date. The expected order by id is 3, 2, 4, 1, which neither
        // insertion order nor name order would give, as both put Current first.
        list.SortColumn = 3;
        list.SortAscending = true;
        list.RefreshList();
        // As text, "12/31/2019" would sort after "03/01/2020".
        QCOMPARE(Column(list, 0), (QStringList{"Left2019, Ann", "Left2020, Ann", "Left2021, Ann", "Current, Ann"}));
    }

    // Delete a row, then Undo through the real restore window (every line picked, OK): the row is back.
    void deleteThenUndoRoundTrip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("employees") << "E" << "Employee";
        QTest::newRow("policies") << "P" << "BenefitPolicy";
    }
    void deleteThenUndoRoundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        AddEmployee(1, QStringLiteral("Able"), QString());
        AddEmployee(2, QStringLiteral("Baker"), QString());
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor, PolicyFlag) "
                                 "values (1, 'Vacation', 1, 0, 1)"));
        AddPolicy(20, QStringLiteral("Standard"), true);
        AddPolicy(21, QStringLiteral("Senior"), false);
        // Both windows are handled through their common base, so the same delete and undo steps
        // run for either kind.
        std::unique_ptr<TfrmEditableList> list;
        if (kind == u"E")
            list = std::make_unique<TfrmEmps>();
        else
            list = std::make_unique<TfrmBenefits>();
        list->RunActivate();
        const QStringList before = Column(*list, 0);
        const int count = m_db.Count(QStringLiteral("select count(*) from ") + table);
        // Created before the first click so that a message from either the delete or the undo is
        // counted; the end of the test expects none.
        MessageRecorder messages;
        list->MakeCurrent(0); // "Able" or the non-default "Senior"
        list->spdDelete->click();
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from ") + table), count - 1);
        QVERIFY(list->spdUndo->isEnabled());

        // The script stands in for the user once the restore window opens. If a widget is missing
        // it rejects the dialog, nothing is restored and the count check below fails. The int cast
        // gives both return statements the same type, which the lambda needs.
        const ExecModalScript previous = SetExecModalScript([](QDialog *dialog) {
            auto *lines = dialog->findChild<QListWidget *>(QStringLiteral("lstDeleted"));
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("cmdOK"));
            if (!lines || !ok)
                return int(QDialog::Rejected);
            lines->selectAll();
            // Clicking the real button runs the dialog's own handling, and its result is then
            // passed back as if a user had closed it.
            ok->click();
            return dialog->result();
        });
        list->spdUndo->click();
        // Put back before the comparisons, because a failing QCOMPARE leaves the function and
        // would otherwise leave the script in place for later tests.
        SetExecModalScript(previous);
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from ") + table), count);
        QCOMPARE(Column(*list, 0), before);
        QVERIFY(!list->spdUndo->isEnabled());
        QCOMPARE(messages.Count(), 0);
    }

    void defaultPolicyIsNeverDeleted()
    {
        m_db.Exec(QStringLiteral("insert into Reason (ReasonID, Reason, ActiveFlag, DisplayColor, PolicyFlag) "
                                 "values (1, 'Vacation', 1, 0, 1)"));
        AddPolicy(20, QStringLiteral("Standard"), true);
        AddPolicy(21, QStringLiteral("Senior"), false);
        AddPolicy(22, QStringLiteral("Trainee"), false);
        TfrmBenefits list;
        list.RunActivate();
        // Names come out sorted, so Standard, the default policy, is row 1 and is the one picked
        // for the single delete.
        QCOMPARE(Column(list, 1), (QStringList{"Senior", "Standard", "Trainee"}));
        QCOMPARE(Column(list, 2), (QStringList{"No", "Yes", "No"}));

        // Alone: refused with the rule, nothing deleted.
        MessageRecorder messages;
        list.MakeCurrent(1);
        list.spdDelete->click();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(messages.Last().instruction, QStringLiteral("Delete error"));
        // Only the beginning is compared, so further text may follow the rule.
        QVERIFY(messages.Last().content.startsWith(
            QStringLiteral("You cannot delete the Standard Vacation policy because it is the default policy.")));
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from BenefitPolicy")), 3);

        // In a block with the two others: the default one is skipped, the others go.
        messages.Clear();
        list.ClearPicks();
        for (int r : {0, 1, 2})
            list.SetPicked(r, true);
        // Makes the delete act on the picked rows 0, 1 and 2 rather than on the current row alone.
        list.MultiPick = true;
        list.spdDelete->click();
        QCOMPARE(messages.Count(), 1);
        QCOMPARE(Column(list, 1), QStringList{"Standard"});
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from BenefitPolicy")), 1);
        // Three details were inserted, one per policy; one left shows that those of Senior and
        // Trainee went with them.
        QCOMPARE(m_db.Count(QStringLiteral("select count(*) from BenefitDetail")), 1);
    }
};

// Supplies main and the application object that the windows need before they can be created.
QTEST_MAIN(TestEmpPolicyLists)
#include "tst_EmpPolicyLists.moc"
