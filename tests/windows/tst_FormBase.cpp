/*
 * Checks the order in which a TForm runs its hooks, how ExecModal hands control back to its owner,
 * and what becomes of exceptions thrown by event handlers. LoggingForm writes each hook into a
 * string list owned by the test, and the tests compare that list, or count entries in it, after
 * driving the form. ScriptGuard puts a function in place of the modal loop, so a dialog can be
 * answered without a user.
 */
#include <QtTest>
#include <QLineEdit>
#include <QPushButton>
#include <stdexcept>

#include "support/MessageRecorder.h"
#include "forms/FormBase.h"

namespace {

// A window that writes down every hook as it runs.
class LoggingForm : public TForm {
public:
    // The log must outlive the form, since the destructor still writes to it. FinishCreate comes
    // last, when the child widgets and both members exist; FormCreate then reaches the override
    // below, because the object is already a LoggingForm while this constructor's body runs.
    explicit LoggingForm(QStringList *log, const QString &name, QWidget *parent = nullptr)
        : TForm(parent), m_log(log), m_name(name)
    {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("txtName"));
        auto *ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        FinishCreate();
    }
    // Has to be called here: once ~TForm runs, the object is no longer a LoggingForm and a virtual
    // call would not reach the override of FormDestroy.
    ~LoggingForm() override { RunFormDestroy(); }

    bool allowClose = true;

protected:
    void FormCreate() override { *m_log << m_name + ":create"; }
    void FormActivate() override { *m_log << m_name + (FirstActivation() ? ":first" : ":activate"); }
    bool FormCloseQuery() override
    {
        *m_log << m_name + ":closequery";
        return allowClose;
    }
    void FormDestroy() override { *m_log << m_name + ":destroy"; }

private:
    QStringList *m_log;
    QString m_name;
};

// Throws from its event handler, as a faulty click handler would.
class Thrower : public QObject {
public:
    // User throws a std::exception, User + 1 throws an int, and User + 2 is counted, which shows
    // that events after a throwing one still arrive.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("Disk full");
        if (e->type() == QEvent::User + 1)
            throw 42;
        if (e->type() == QEvent::User + 2) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
    int handled = 0;
};

// Installs a script for the length of a scope. SetExecModalScript returns the script it replaces,
// and the destructor puts that one back even when a failed QCOMPARE returns early, so the next
// test starts without it.
struct ScriptGuard {
    explicit ScriptGuard(ExecModalScript script) : previous(SetExecModalScript(std::move(script))) {}
    ~ScriptGuard() { SetExecModalScript(previous); }
    ExecModalScript previous;
};

} // namespace

class TestFormBase : public QObject {
    Q_OBJECT
private slots:
    void createAndFirstActivationRunOnce()
    {
        QStringList log;
        LoggingForm form(&log, QStringLiteral("main"));
        form.FinishCreate();
        form.show();
        form.hide();
        // Showing the form a second time must add nothing: the log stays at create and first, with
        // no activate entry.
        form.show();
        QCOMPARE(log, QStringList({QStringLiteral("main:create"), QStringLiteral("main:first")}));
        QVERIFY(form.WasActivated());
        QVERIFY(!form.FirstActivation());
    }

    // The owner's activation runs after the dialog closed and before ExecModal returns, so the
    // caller's own code after ExecModal comes last.
    void execModalReactivatesTheOwnerAndObeysTheScript()
    {
        QStringList log;
        LoggingForm owner(&log, QStringLiteral("owner"));
        owner.show();
        LoggingForm dialog(&log, QStringLiteral("dialog"), &owner);
        log.clear();
        ScriptGuard guard([&](QDialog *d) {
            log << QStringLiteral("script");
            d->findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("Sick Leave"));
            d->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            return d->result();
        });
        const int result = owner.ExecModal(&dialog);
        log << QStringLiteral("caller");
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("txtName"))->text(), QStringLiteral("Sick Leave"));
        QCOMPARE(log, QStringList({QStringLiteral("dialog:first"), QStringLiteral("script"),
                                   QStringLiteral("dialog:closequery"), QStringLiteral("owner:activate"),
                                   QStringLiteral("caller")}));
    }

    void execModalReturnsWhatTheScriptSays_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << int(QDialog::Rejected);
        QTest::newRow("ok") << int(QDialog::Accepted);
        // 7 is neither Rejected (0) nor Accepted (1), so ExecModal must pass the number through
        // instead of reducing it to yes or no.
        QTest::newRow("custom result") << 7;
    }
    void execModalReturnsWhatTheScriptSays()
    {
        QFETCH(int, answer);
        QStringList log;
        LoggingForm owner(&log, QStringLiteral("owner"));
        QDialog plain;   // not every dialog is one of ours
        QDialog *seen = nullptr;
        ScriptGuard guard([&](QDialog *d) {
            seen = d;
            return answer;
        });
        QCOMPARE(owner.ExecModal(&plain), answer);
        QCOMPARE(seen, &plain);
        QCOMPARE(log.last(), QStringLiteral("owner:first"));   // never shown before: its first activation
    }

    void execModalWithoutScriptRunsTheDialog()
    {
        QStringList log;
        LoggingForm owner(&log, QStringLiteral("owner"));
        owner.show();
        LoggingForm dialog(&log, QStringLiteral("dialog"), &owner);
        log.clear();
        // The timer is set before ExecModal blocks; it fires once the dialog's own event loop
        // runs, and clicks OK there. Without it nothing would end the dialog.
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click(); });
        QCOMPARE(owner.ExecModal(&dialog), int(QDialog::Accepted));
        QVERIFY(log.contains(QStringLiteral("dialog:first")));
        QCOMPARE(log.last(), QStringLiteral("owner:activate"));
    }

    void closeQueryCanKeepTheWindowOpen()
    {
        QStringList log;
        LoggingForm form(&log, QStringLiteral("edit"));
        form.show();
        form.allowClose = false;
        // -1 is neither Rejected nor Accepted, so it shows whether a refused accept() touched the
        // result.
        form.setResult(-1);
        form.accept();
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), -1);
        form.reject();
        QVERIFY(form.isVisible());
        form.close();
        QVERIFY(form.isVisible());
        form.allowClose = true;
        form.reject();
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // One question for each of accept, reject, close and the last reject; close() must not ask
        // twice on its way.
        QCOMPARE(log.count(QStringLiteral("edit:closequery")), 4);
    }

    void destroyRunsOnce()
    {
        QStringList log;
        {
            LoggingForm form(&log, QStringLiteral("a"));
            // The destructor calls this again at the end of the scope, and the second call must
            // log nothing.
            form.RunFormDestroy();
        }
        QCOMPARE(log.count(QStringLiteral("a:destroy")), 1);

        auto *released = new LoggingForm(&log, QStringLiteral("b"));
        QPointer<LoggingForm> watch(released);
        // The destroy hook must have run when Release returns, while the deletion may wait for the
        // event loop. The second count, after the QPointer went null, shows that the destructor
        // did not run the hook again.
        released->Release();
        QCOMPARE(log.count(QStringLiteral("b:destroy")), 1);
        QTRY_VERIFY(watch.isNull());
        QCOMPARE(log.count(QStringLiteral("b:destroy")), 1);

        auto *closing = new LoggingForm(&log, QStringLiteral("c"));
        closing->setAttribute(Qt::WA_DeleteOnClose);
        closing->show();
        QPointer<LoggingForm> watchClosing(closing);
        closing->close();
        QCOMPARE(log.count(QStringLiteral("c:destroy")), 1);
        QTRY_VERIFY(watchClosing.isNull());
    }

    void exceptionGuardShowsTheMessageAndGoesOn()
    {
        MessageRecorder recorder;
        Thrower thrower;
        QEvent failing(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&thrower, &failing));
        QCOMPARE(recorder.Count(), 1);
        QCOMPARE(recorder.Last().instruction, QStringLiteral("Disk full"));
        QCOMPARE(recorder.Last().type, mtError);
        QCOMPARE(recorder.Last().buttons, int(mbOK));

        // Also from inside the event loop, and for something that is not a std::exception.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
        // Posted events of equal priority keep their order, so once handled is 1 both throwing
        // events have been dealt with. That makes three messages: one from the sent event, two
        // from the posted ones.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 2)));
        QTRY_COMPARE(thrower.handled, 1);
        QCOMPARE(recorder.Count(), 3);
        QCOMPARE(recorder.Requests().at(1).instruction, QStringLiteral("Disk full"));
        QVERIFY(!recorder.Requests().at(2).instruction.isEmpty());
    }
};

// Written out because QTEST_MAIN would create a plain QApplication instead of a TApplication.
int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TestFormBase test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_FormBase.moc"
