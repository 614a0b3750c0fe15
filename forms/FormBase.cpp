#include "forms/FormBase.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <exception>

#include "core/AppMessage.h"
#include "core/WaitCursor.h"

namespace {

ExecModalScript &CurrentScript()
{
    static ExecModalScript script;
    return script;
}

FormHelpHandler &CurrentFormHelp()
{
    static FormHelpHandler handler;
    return handler;
}

} // namespace

TForm::TForm(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

TForm::~TForm()
{
    // Only TForm's own (empty) FormDestroy can run from here; concrete windows call RunFormDestroy in
    // their destructors, or are closed with Release().
    m_destroyed = true;
}

void TForm::FinishCreate()
{
    if (m_created)
        return;
    m_created = true;
    FormCreate();
}

void TForm::RunActivate()
{
    FinishCreate();
    if (m_inActivate)   // an activation handler that shows a message must not run itself again
        return;
    m_inActivate = true;
    m_inFirstActivation = !m_activated;
    m_activated = true;
    FormActivate();
    m_inFirstActivation = false;
    m_inActivate = false;
}

void TForm::RunFormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    FormDestroy();
}

void TForm::Release()
{
    RunFormDestroy();
    deleteLater();
}

int TForm::ExecModal(QDialog *dialog)
{
    if (!dialog)
        return QDialog::Rejected;
    // The command that opens the dialog may have set the hourglass while making it; the user now
    // works in the dialog.
    ResetCursor();
    int result;
    QPointer<QDialog> guard(dialog);
    if (const ExecModalScript &script = CurrentScript()) {
        // The dialog is not shown, so do for a form what showing it would do.
        if (auto *form = qobject_cast<TForm *>(dialog))
            form->RunActivate();
        result = script(dialog);
    } else {
        result = dialog->exec();
    }
    // Nothing the dialog set outlives it: an hourglass it showed on closing, for work its caller does
    // next, has no owner to take it back. A caller whose work goes on shows its own again
    // (TWaitCursor::Resume).
    ResetCursor();
    // The window system will tell this window it is active again; that is this activation, not another.
    m_skipActivateEvent = isVisible();
    RunActivate();
    return result;
}

void TForm::done(int result)
{
    if (!FormCloseQuery())
        return;
    QDialog::done(result);
    if (testAttribute(Qt::WA_DeleteOnClose))
        RunFormDestroy();
}

void TForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_activated && !event->spontaneous()) {
        m_skipActivateEvent = true;
        RunActivate();
    }
}

void TForm::closeEvent(QCloseEvent *event)
{
    // QDialog turns a close into reject(), which asks FormCloseQuery through done().
    QDialog::closeEvent(event);
}

bool TForm::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (m_skipActivateEvent)
            m_skipActivateEvent = false;
        else
            RunActivate();
        break;
    case QEvent::WindowDeactivate:
        m_skipActivateEvent = false;
        break;
    default:
        break;
    }
    return QDialog::event(event);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // The controls leave F1 alone, so it reaches the window from wherever the focus is.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (const FormHelpHandler &showHelp = CurrentFormHelp())
            showHelp(HelpContext());
        return;
    }
    QDialog::keyPressEvent(event);
}

FormHelpHandler SetFormHelpHandler(FormHelpHandler handler)
{
    FormHelpHandler previous = std::move(CurrentFormHelp());
    CurrentFormHelp() = std::move(handler);
    return previous;
}

ExecModalScript SetExecModalScript(ExecModalScript script)
{
    ExecModalScript previous = std::move(CurrentScript());
    CurrentScript() = std::move(script);
    return previous;
}

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        AppMessageDlg(QString::fromUtf8(error.what()), QString(), mtError, mbOK);
    } catch (...) {
        AppMessageDlg(QStringLiteral("An unexpected error occurred."), QString(), mtError, mbOK);
    }
    return false;
}
