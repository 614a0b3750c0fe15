#include "core/AppMessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

#include "core/AppGlobals.h"
#include "core/Globals.h"

namespace {

MessageHandler &CurrentHandler()
{
    static MessageHandler handler;
    return handler;
}

MessageHelpHandler &CurrentHelpHandler()
{
    static MessageHelpHandler handler;
    return handler;
}

struct ButtonMap {
    int bit;
    QMessageBox::StandardButton standard;   // NoButton: a button of our own
    const char *text;
    QMessageBox::ButtonRole role;
    int result;
};

// In the order the class library lays the buttons out.
const ButtonMap Buttons[] = {
    {mbYes, QMessageBox::Yes, nullptr, QMessageBox::YesRole, mrYes},
    {mbNo, QMessageBox::No, nullptr, QMessageBox::NoRole, mrNo},
    {mbOK, QMessageBox::Ok, nullptr, QMessageBox::AcceptRole, mrOk},
    {mbCancel, QMessageBox::Cancel, nullptr, QMessageBox::RejectRole, mrCancel},
    {mbAbort, QMessageBox::Abort, nullptr, QMessageBox::RejectRole, mrAbort},
    {mbRetry, QMessageBox::Retry, nullptr, QMessageBox::AcceptRole, mrRetry},
    {mbIgnore, QMessageBox::Ignore, nullptr, QMessageBox::AcceptRole, mrIgnore},
    {mbAll, QMessageBox::NoButton, "&All", QMessageBox::YesRole, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, nullptr, QMessageBox::NoRole, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, nullptr, QMessageBox::YesRole, mrYesToAll},
};

QMessageBox::Icon IconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

QString CaptionOf(const MessageRequest &request)
{
    const QString title = QString::fromLatin1(ApplicationTitle);
    if (request.kind != MessageRequest::Dialog)
        return title;
    switch (request.type) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    return title;
}

int Dispatch(const MessageRequest &request)
{
    ResetCursor();
    const MessageHandler &handler = CurrentHandler();
    return handler ? handler(request) : DefaultMessageHandler(request);
}

int WithHelp(int buttons, int helpContext)
{
    return helpContext > 0 ? buttons | mbHelp : buttons;
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    MessageHandler previous = std::move(CurrentHandler());
    CurrentHandler() = std::move(handler);
    return previous;
}

MessageHelpHandler SetMessageHelpHandler(MessageHelpHandler handler)
{
    MessageHelpHandler previous = std::move(CurrentHelpHandler());
    CurrentHelpHandler() = std::move(handler);
    return previous;
}

int DefaultMessageHandler(const MessageRequest &request)
{
    int buttons = request.buttons;
    if (request.kind == MessageRequest::Plain)
        buttons = mbOK;
    if ((buttons & ~mbHelp) == 0)
        buttons |= mbOK;   // a box without any button could never be closed

    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // No windows in this process: say it on the error stream and take the box's default answer.
        std::fprintf(stderr, "%s\n", qPrintable(request.instruction));
        if (!request.content.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(request.content));
        for (const ButtonMap &b : Buttons) {
            if (buttons & b.bit)
                return b.result;
        }
        return mrOk;
    }

    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(CaptionOf(request));
    box.setIcon(request.kind == MessageRequest::Plain ? QMessageBox::NoIcon : IconOf(request.type));
    box.setText(request.instruction);
    if (!request.content.isEmpty())
        box.setInformativeText(request.content);

    QList<QPair<QAbstractButton *, int>> results;
    for (const ButtonMap &b : Buttons) {
        if (!(buttons & b.bit))
            continue;
        QAbstractButton *button = b.standard != QMessageBox::NoButton
                                      ? static_cast<QAbstractButton *>(box.addButton(b.standard))
                                      : box.addButton(QString::fromLatin1(b.text), b.role);
        results.append({button, b.result});
    }
    QAbstractButton *help = (buttons & mbHelp) ? box.addButton(QMessageBox::Help) : nullptr;

    for (;;) {
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        if (clicked && clicked == help) {
            // Help answers nothing: show the topic and ask again.
            if (const MessageHelpHandler &showHelp = CurrentHelpHandler())
                showHelp(request.helpContext);
            continue;
        }
        for (const auto &[button, result] : results) {
            if (button == clicked)
                return result;
        }
        // Closed without a button (Escape with no Cancel, the window's close box).
        return (buttons & mbCancel) ? mrCancel : mrNone;
    }
}

int AppMessageDlg(const QString &instruction, const QString &content, TMsgDlgType type, int buttons,
                  int helpContext)
{
    MessageRequest request;
    request.kind = MessageRequest::Task;
    request.instruction = instruction;
    request.content = content;
    request.type = type;
    request.buttons = WithHelp(buttons, helpContext);
    request.helpContext = helpContext;
    return Dispatch(request);
}

void ShowMessage(const QString &text)
{
    MessageRequest request;
    request.kind = MessageRequest::Plain;
    request.instruction = text;
    request.type = mtCustom;
    request.buttons = mbOK;
    Dispatch(request);
}

int MessageDlg(const QString &text, TMsgDlgType type, int buttons, int helpContext)
{
    MessageRequest request;
    request.kind = MessageRequest::Dialog;
    request.instruction = text;
    request.type = type;
    request.buttons = WithHelp(buttons, helpContext);
    request.helpContext = helpContext;
    return Dispatch(request);
}
