// Numbers typed into the dialogs' numeric boxes, key by key over the number the box shows, reach the
// saved record as typed: the policy wizard's band, the accrual start and the leave entry, in English and
// German. A text that cannot be read is refused with the box's message and nothing of it is kept.
#include <QtTest>
#include <QPushButton>

#include "core/AppGlobals.h"
#include "core/records/TAccrual.h"
#include "core/records/TBenefit.h"
#include "core/records/TDaysaway.h"
#include "core/records/UserRights.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "windows/records/TimeRec.h"
#include "widgets/controls/NumCtrl.h"
#include "windows/records/AccrualRec.h"
#include "windows/records/BenefitWizard.h"

namespace {

const QString User = QStringLiteral("TypingUser");
constexpr int Emp = 7;

template <typename T> T *Child(QWidget &window, const char *name)
{
    T *child = window.findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// Shows the window as the user would meet it: on screen and active.
bool ShowActive(QWidget &window)
{
    window.show();
    QApplication::setActiveWindow(&window);
    return QTest::qWaitForWindowActive(&window);
}

// Goes into the box, types the keys over its whole number (selected, as tabbing in leaves it) and clicks
// the button, which takes the focus from the box as a mouse click does.
void TypeOverAndClick(TNumEdit *box, const QString &keys, QPushButton *button)
{
    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    box->selectAll();
    QVERIFY(!box->selectedText().isEmpty());
    QTest::keyClicks(box, keys);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

QString Refusal(const QString &text) { return QStringLiteral("'%1' is not a valid floating point value").arg(text); }

} // namespace

class TestTypedNumbers : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;

    // The wizard's rules page for a new policy: up to 80 years (the open end that leads to Finish)
    // unless the up-to box is the one typed into.
    QVariant ThroughWizard(const QString &field, const QString &keys, MessageRecorder &messages)
    {
        TBenefitRecClass policy;
        policy.SetReasonID(1);
        policy.SetPolicyName(QStringLiteral("Accrual"));
        if (!policy.Lock(User))
            return QStringLiteral("not locked");
        TfrmBenefitWizard wizard;
        wizard.SetPolicy(&policy);
        if (!ShowActive(wizard))
            return QStringLiteral("not active");
        for (int step = 0; step < 3 && wizard.PageIndex() < 2; ++step)
            wizard.cmdNextClick();
        auto *next = Child<QPushButton>(wizard, "cmdNext");
        Child<TNumEdit>(wizard, "txtEnd")->SetValue(80);
        Child<TNumEdit>(wizard, "txtHours")->SetValue(40);
        TypeOverAndClick(Child<TNumEdit>(wizard, qPrintable(field)), keys, next);
        if (messages.Count() > 0 || wizard.PageIndex() != 3)
            return QVariant();
        next->click(); // Finish
        if (wizard.result() != QDialog::Accepted)
            return QVariant();
        return m_db.Value(QStringLiteral("SELECT %1 FROM BenefitDetail")
                              .arg(field == QLatin1String("txtEnd") ? QStringLiteral("EndMonths") : QStringLiteral("EarnedHours")));
    }

    // The accrual start of employee 7 for reason 1, stored with 16 hours, edited in its dialog.
    QVariant ThroughAccrualStart(const QString &keys)
    {
        m_db.Exec(QStringLiteral("INSERT INTO EmpAccrual (EmpID, ReasonID, AccruedHours, AccrualDate) VALUES (:E, 1, 16, '2020-03-01')"),
                  {{"E", Emp}});
        TEmpAccrualRecClass start;
        start.EmpID = Emp;
        start.ReasonID = 1;
        start.Load();
        TfrmAccrualRec dialog;
        dialog.SetMinimumDate(EncodeDate(2020, 1, 1));
        dialog.SetAccrual(&start);
        if (!ShowActive(dialog))
            return QStringLiteral("not active");
        dialog.RunActivate();
        TypeOverAndClick(Child<TNumEdit>(dialog, "txtHours"), keys, Child<QPushButton>(dialog, "cmdOK"));
        if (dialog.result() != QDialog::Accepted)
            return QVariant();
        return double(start.AccruedHours());
    }

    // A new leave entry of employee 7, today, for the first reason, saved by its dialog.
    QVariant ThroughEntry(const QString &keys)
    {
        TDaysawayRecClass entry;
        entry.EmpID = Emp;
        entry.SetWeekDate(Today());
        TfrmDaysawayRec dialog;
        dialog.EmpID = Emp;
        dialog.SetEntry(&entry);
        if (!ShowActive(dialog))
            return QStringLiteral("not active");
        dialog.RunActivate();
        TypeOverAndClick(Child<TNumEdit>(dialog, "txtHours"), keys, Child<QPushButton>(dialog, "cmdOK"));
        return m_db.Value(QStringLiteral("SELECT Hours FROM Daysaway WHERE EmpID = :E"), {{"E", Emp}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = User;
        UserRights = urAdministratorDefault;
        DateDisplayFormat = QStringLiteral("mm/dd/yyyy");
        HourDisplayFormat = QStringLiteral("#,##0.00");
        RecordInDays = false;
        DefaultAmount = 8;
    }
    void cleanupTestCase() { m_db.CloseStore(); }
    void init()
    {
        m_db.DeleteRows({"Reason", "BenefitPolicy", "BenefitDetail", "EmpBenefit", "EmpAccrual", "Daysaway", "Employee"});
        m_db.EmptyStoreTables();
        m_db.Exec(QStringLiteral("INSERT INTO Reason (ReasonID, Reason, ActiveFlag, PolicyFlag, DisplayColor) VALUES (1, 'Vacation', 1, 1, 0)"));
        m_db.Exec(QStringLiteral("INSERT INTO Employee (EmpID, LastName, FirstName, StartDate, ActiveFlag, EligibleFlag, DeptID) "
                                 "VALUES (:E, 'Lind', 'Ada', '2001-01-01', 1, 1, 0)"),
                  {{"E", Emp}});
    }
    void cleanup()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QGuiApplication::restoreOverrideCursor();
    }

    void typedKeysReachTheRecord_data()
    {
        QTest::addColumn<QString>("dialog");   // "wizard txtEnd", "wizard txtHours", "accrual", "entry"
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("saved");   // invalid: nothing saved
        QTest::addColumn<QString>("message");  // empty: none

        // The minus and the decimal separator replace the selected number like any other key.
        QTest::newRow("wizard: -5 years over 80") << "wizard txtEnd" << "en_US" << "-5" << QVariant() << "Period range error";
        QTest::newRow("wizard: -5 Jahre over 80") << "wizard txtEnd" << "de_DE" << "-5" << QVariant() << "Period range error";
        QTest::newRow("wizard: .5 hours over 40") << "wizard txtHours" << "en_US" << ".5" << QVariant(0.5) << "";
        QTest::newRow("entry: -1 over 8.00") << "entry" << "en_US" << "-1" << QVariant(-1.0) << "";
        QTest::newRow("entry: -1 over 8,00") << "entry" << "de_DE" << "-1" << QVariant(-1.0) << "";
        QTest::newRow("accrual: -8 over 16.00") << "accrual" << "en_US" << "-8" << QVariant(-8.0) << "";
        QTest::newRow("accrual: ,5 over 16,00") << "accrual" << "de_DE" << ",5" << QVariant(0.5) << "";

        // A point that cannot group thousands where it stands is the decimal separator (a keypad's point).
        QTest::newRow("wizard: 7.5 hours, German") << "wizard txtHours" << "de_DE" << "7.5" << QVariant(7.5) << "";
        QTest::newRow("wizard: 7,5 hours, German") << "wizard txtHours" << "de_DE" << "7,5" << QVariant(7.5) << "";
        QTest::newRow("wizard: 1.234,25 hours, German") << "wizard txtHours" << "de_DE" << "1.234,25" << QVariant(1234.25) << "";
        QTest::newRow("wizard: 1,234.25 hours") << "wizard txtHours" << "en_US" << "1,234.25" << QVariant(1234.25) << "";
        QTest::newRow("wizard: 1.000 years, German") << "wizard txtEnd" << "de_DE" << "1.000" << QVariant(960) << "";
        QTest::newRow("accrual: 1.5, German") << "accrual" << "de_DE" << "1.5" << QVariant(1.5) << "";
        QTest::newRow("accrual: 12.50, German") << "accrual" << "de_DE" << "12.50" << QVariant(12.5) << "";
        QTest::newRow("accrual: 1.500, German") << "accrual" << "de_DE" << "1.500" << QVariant(1500.0) << "";
        QTest::newRow("accrual: 1,5") << "accrual" << "en_US" << "1,5" << QVariant(1.5) << "";
        QTest::newRow("accrual: 1.234.5, German") << "accrual" << "de_DE" << "1.234.5" << QVariant(1234.5) << "";
        QTest::newRow("entry: 7.5, German") << "entry" << "de_DE" << "7.5" << QVariant(7.5) << "";
        QTest::newRow("entry: -7.5, German") << "entry" << "de_DE" << "-7.5" << QVariant(-7.5) << "";

        // What can be read neither way is refused whole.
        QTest::newRow("wizard: 1.5 years, German") << "wizard txtEnd" << "de_DE" << "1.5" << QVariant() << Refusal("1.5");
        QTest::newRow("entry: 1.5.3, German") << "entry" << "de_DE" << "1.5.3" << QVariant() << Refusal("1.5.3");
        QTest::newRow("entry: 1.5,3, German") << "entry" << "de_DE" << "1.5,3" << QVariant() << Refusal("1.5,3");
        QTest::newRow("entry: 1,5.3") << "entry" << "en_US" << "1,5.3" << QVariant() << Refusal("1,5.3");
        QTest::newRow("accrual: 8-0") << "accrual" << "en_US" << "8-0" << QVariant() << Refusal("8-0");
    }
    void typedKeysReachTheRecord()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, locale);
        QFETCH(QString, keys);
        QFETCH(QVariant, saved);
        QFETCH(QString, message);
        QLocale::setDefault(QLocale(locale));
        MessageRecorder messages;
        QVariant result;
        if (dialog.startsWith(QLatin1String("wizard")))
            result = ThroughWizard(dialog.section(' ', 1), keys, messages);
        else if (dialog == QLatin1String("accrual"))
            result = ThroughAccrualStart(keys);
        else
            result = ThroughEntry(keys);
        QCOMPARE(messages.Count(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(messages.Last().instruction, message);
        if (!saved.isValid()) {
            QVERIFY2(!result.isValid(), qPrintable(result.toString()));
            return;
        }
        QVERIFY2(result.isValid(), "nothing saved");
        QCOMPARE(result.toDouble(), saved.toDouble());
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "tst_TypedNumbers.moc"
