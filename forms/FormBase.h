#pragma once

#include <QApplication>
#include <QDialog>
#include <functional>

// The base of the program's windows. A QDialog, because every window of the program is either shown
// modally with a result (OK/Cancel) or shown on its own, and QDialog serves both: exec() or
// ExecModal() for the one, show() for the other, with accept()/reject() as the modal result.
//
// Lifecycle hooks, in the order a classic form class library calls them:
//   FormCreate()     once, after the window's controls exist (FinishCreate() at the end of the most
//                    derived constructor, or at the latest just before the window is first shown);
//   FormActivate()   when the window is first shown (FirstActivation() is true then), when it becomes
//                    the active window again, and after every modal dialog it opened through ExecModal;
//   FormCloseQuery() before the window closes or ends its modal run; false keeps it open;
//   FormDestroy()    once, from RunFormDestroy(): called by Release(), by a close with
//                    Qt::WA_DeleteOnClose, or by a concrete window's destructor.
class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TForm() override;

    // Runs FormCreate once.
    void FinishCreate();
    // Runs the activation handler now (first activation when it never ran).
    void RunActivate();
    // Runs FormDestroy once.
    void RunFormDestroy();
    // FormDestroy, then deletion once control returns to the event loop.
    void Release();

    bool FirstActivation() const { return m_inFirstActivation; }
    bool WasActivated() const { return m_activated; }

    // The window's place in the help, which F1 opens wherever the focus is in the window (0: the table
    // of contents). A window whose place changes with its page or tab gives it here.
    virtual int HelpContext() const { return m_helpContext; }
    void SetHelpContext(int context) { m_helpContext = context; }

    // Shows `dialog` modally (or hands it to the installed script) and returns its result. The owner's
    // activation handler runs again before this returns, so the caller's reselect code runs last. The
    // hourglass is taken away before the dialog shows and again when it ends: a caller's guard has lost
    // its own and shows it again with Resume() where work goes on after the dialog.
    int ExecModal(QDialog *dialog);

    void done(int result) override;

protected:
    virtual void FormCreate() {}
    virtual void FormActivate() {}
    virtual bool FormCloseQuery() { return true; }
    virtual void FormDestroy() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    // F1 opens the window's help (HelpContext) through the form help handler.
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_helpContext = 0;
    bool m_created = false;
    bool m_destroyed = false;
    bool m_activated = false;
    bool m_inFirstActivation = false;
    bool m_inActivate = false;
    // An activation just ran in code; the window system's own activation event for the same moment is
    // not a new activation.
    bool m_skipActivateEvent = false;
};

// Tests drive modal dialogs without a nested event loop: the script receives the dialog (already
// created and activated when it is a TForm), may set its controls or press its buttons, and returns the
// dialog's result. An empty script restores exec(). Returns the previous script.
using ExecModalScript = std::function<int(QDialog *)>;
ExecModalScript SetExecModalScript(ExecModalScript script);

// F1 in a window hands the window's help context to this handler. The windows library installs the
// program's help (ShowHelpContext) as it loads; the companion programs have none, and F1 does nothing.
using FormHelpHandler = std::function<void(int context)>;
FormHelpHandler SetFormHelpHandler(FormHelpHandler handler);

// The application object: an exception that escapes an event handler is shown in the program's
// message box and the program keeps running.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
