// F1 in every kind of window opens the window's place in the help: pressed where the keys are (the
// window's first field), it reaches the window and asks the help handler for the window's context, the
// one of the page shown where a window has pages.
#include <QtTest>

#include "core/AppGlobals.h"
#include "core/help/HelpContexts.h"
#include "core/records/TBenefit.h"
#include "core/records/TDept.h"
#include "core/records/TEmp.h"
#include "core/records/UserRights.h"
#include "exchange/ExportWizard.h"
#include "exchange/ImportErrors.h"
#include "exchange/ImportWizard.h"
#include "reports/Selection.h"
#include "support/MessageRecorder.h"
#include "support/RecordTestDatabase.h"
#include "support/SettingsSandbox.h"
#include "widgets/PickDate.h"
#include "widgets/help/HelpContext.h"
#include "windows/dialogs/DayTip.h"
#include "windows/glance/MonthGlance.h"
#include "windows/main/Main.h"
#include "windows/prefs/Preferences.h"
#include "windows/records/AccrualRec.h"
#include "windows/records/BenefitWizard.h"
#include "windows/records/DeptRec.h"
#include "windows/records/Depts.h"
#include "windows/records/EmpRec.h"
#include "windows/records/TimeList.h"
#include "windows/records/TimeRec.h"
#include "windows/records/UnDelete.h"

namespace {

// Presses F1 where a user would: in the field that has the keys when the window opens (its focus
// widget, else the first field of its tab chain), or on the window itself when it has no field.
void PressF1In(QWidget *window)
{
    // A child that already holds the window's focus wins. focusWidget() gives it even while the
    // window is not active, so the test needs no window activation by the desktop.
    QWidget *field = window->focusWidget();
    // The focus chain is a ring, so coming back to the window means every widget has been tried. A
    // click-only field fails the TabFocus bit test, while StrongFocus passes because it includes
    // that bit. The loop ends at the first match, since field is then set.
    for (QWidget *w = window->nextInFocusChain(); !field && w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            field = w;
    // The key goes straight to the field. If the field leaves F1 unhandled, Qt passes the event up
    // from parent to parent, which is how it reaches the window.
    QTest::keyClick(field ? field : window, Qt::Key_F1);
}

} // namespace

// Each row names a kind of window. MakeWindow builds it, PressF1In sends the key, and the handler
// installed in initTestCase adds the requested context to m_opened, which the row compares with
// its own number.
class TestHelpKeys : public QObject {
    Q_OBJECT

private:
    RecordTestDatabase m_db;
    SettingsSandbox m_settings;
    HelpContextHandler m_previousHelp;
    // The contexts the help handler was asked for, in order; init() empties it before every test
    // function and data row.
    QList<int> m_opened;

    // The window of a row, made as its caller makes it.
    std::unique_ptr<QWidget> MakeWindow(const QString &kind, TDeptRecClass &dept, TEmployeeRecClass &employee,
                                        TBenefitRecClass &policy)
    {
        if (kind == u"main window")
            return std::make_unique<TfrmMain>();
        if (kind == u"list window")
            return std::make_unique<TfrmDepts>();
        if (kind == u"year list") {
            auto list = std::make_unique<TfrmTimeList>();
            // The context is set from outside, on the finished list; the "year list" row expects
            // this same 550.
            list->HelpContextID = 550;
            return list;
        }
        if (kind == u"edit dialog") {
            auto dialog = std::make_unique<TfrmDeptRec>();
            // The record belongs to the calling test, which declares it before the window, so it
            // is destroyed after the dialog.
            dialog->SetRecord(&dept);
            return dialog;
        }
        if (kind == u"employee editor, comments page") {
            auto editor = std::make_unique<TfrmEmpRec>();
            editor->SetEmployee(&employee);
            // The page must be chosen before F1 is pressed, as the row expects 450 for this page.
            editor->ShowPage(3);
            return editor;
        }
        if (kind == u"entry dialog")
            return std::make_unique<TfrmDaysawayRec>();
        if (kind == u"accrual start")
            return std::make_unique<TfrmAccrualRec>();
        if (kind == u"restore window") {
            auto window = std::make_unique<TfrmUnDelete>();
            window->SetKind(QLatin1Char('D'));
            return window;
        }
        if (kind == u"preferences, access page") {
            auto dialog = std::make_unique<TfrmPreferences>();
            dialog->RunActivate();
            // This dialog's pages are chosen by their button, not by a number as in the employee
            // editor.
            dialog->ShowPage(dialog->PageButton(6));
            return dialog;
        }
        if (kind == u"month at a glance")
            return std::make_unique<TfrmMonthGlance>();
        if (kind == u"policy wizard") {
            auto wizard = std::make_unique<TfrmBenefitWizard>();
            wizard->SetPolicy(&policy);
            return wizard;
        }
        if (kind == u"export wizard, second page") {
            auto wizard = std::make_unique<TfrmExport>(nullptr, QDir::tempPath());
            // Pages count from 0, so 1 is the second page, for which the row expects 1411.
            wizard->CurrentPage = 1;
            wizard->ShowPage();
            return wizard;
        }
        if (kind == u"import wizard")
            return std::make_unique<TfrmImport>(m_db.DataMod(), nullptr, QDir::tempPath());
        if (kind == u"import errors")
            return std::make_unique<TfrmImportErrors>();
        if (kind == u"tips")
            return std::make_unique<TfrmTips>();
        if (kind == u"date picker")
            return std::make_unique<TfrmPickDate>();
        // A kind that matches no branch ends here, and the QVERIFY on the window then fails that
        // row before F1 is sent to a null pointer.
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.IsValid());
        QVERIFY(m_db.OpenWithStore());
        CurrentUserName = QStringLiteral("HelpKeysUser");
        UserRights = urAdministratorDefault;
        AdminRights = urAdministratorDefault;
        // Without the program's help pages the built-in topics answer (the date picker's 50).
        SetHelpFolder(QDir::tempPath() + QStringLiteral("/no-help-here"));
        // The handler only notes the number, so no page or browser opens. It captures this test
        // object, so the previous handler is kept and put back in cleanupTestCase.
        m_previousHelp = SetHelpContextHandler([this](int context) { m_opened << context; });
    }
    void cleanupTestCase()
    {
        SetHelpContextHandler(m_previousHelp);
        SetHelpFolder(QString());
        m_db.CloseStore();
    }
    void init() { m_opened.clear(); }

    void f1OpensTheWindowsPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("context");
        // The second value must match a string in MakeWindow exactly; the row's name is only a
        // label and may be shorter, as for the export wizard.
        QTest::newRow("main window") << "main window" << 1110;
        QTest::newRow("list window") << "list window" << 210;
        QTest::newRow("year list") << "year list" << 550;
        QTest::newRow("edit dialog") << "edit dialog" << 220;
        QTest::newRow("employee editor") << "employee editor, comments page" << 450;
        QTest::newRow("entry dialog") << "entry dialog" << 520;
        QTest::newRow("accrual start") << "accrual start" << 470;
        QTest::newRow("restore window") << "restore window" << 1210;
        QTest::newRow("preferences") << "preferences, access page" << 1240;
        QTest::newRow("month at a glance") << "month at a glance" << 710;
        QTest::newRow("policy wizard") << "policy wizard" << 160;
        QTest::newRow("export wizard") << "export wizard, second page" << 1411;
        QTest::newRow("import wizard") << "import wizard" << 1310;
        QTest::newRow("import errors") << "import errors" << 1350;
        QTest::newRow("tips: the table of contents") << "tips" << HelpContentsContext;
        QTest::newRow("date picker") << "date picker" << 50;
    }
    void f1OpensTheWindowsPlace()
    {
        QFETCH(QString, kind);
        QFETCH(int, context);
        MessageRecorder messages;
        TDeptRecClass dept;
        TEmployeeRecClass employee;
        TBenefitRecClass policy;
        const std::unique_ptr<QWidget> window = MakeWindow(kind, dept, employee, policy);
        QVERIFY(window);
        PressF1In(window.get());
        // Comparing the whole list also catches a repeated request: for the list window, {210}
        // passes, while {} and {210, 210} both fail.
        QCOMPARE(m_opened, QList<int>{context});
    }

    // The report options take their report's place from the Report menu's item that opens them.
    void f1InTheReportOptions()
    {
        MessageRecorder messages;
        TfrmMain owner;
        // The script is handed the options dialog, presses F1 in it and answers Rejected, so the
        // test needs no user to close the dialog.
        const ExecModalScript previous = SetExecModalScript([](QDialog *dialog) {
            PressF1In(dialog);
            return int(QDialog::Rejected);
        });
        ShowReportSelection(&owner, QStringLiteral("Balances"));
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and the script would stay in place.
        SetExecModalScript(previous);
        QCOMPARE(m_opened, QList<int>{2130});
    }
};

QTEST_MAIN(TestHelpKeys)
#include "tst_HelpKeys.moc"
