/*
 * Turns each message call into a MessageRequest and passes it to a replaceable handler.
 * AppMessageDlg, ShowMessage and MessageDlg fill the request, and Dispatch gives it to the handler
 * set by SetMessageHandler or, without one, to DefaultMessageHandler. That function tries the
 * boxes set by SetMessageBoxes and otherwise prints the text to the error stream and picks an
 * answer itself.
 */
#include "core/AppMessage.h"

#include <cstdio>

#include "core/AppGlobals.h"
#include "core/WaitCursor.h"

namespace {

MessageHandler &CurrentHandler()
{
    // A local static is built on first use, so a handler can be installed even from another file's
    // static initialiser.
    static MessageHandler handler;
    return handler;
}

MessageHandler &CurrentBoxes()
{
    static MessageHandler boxes;
    return boxes;
}

MessageHelpHandler &CurrentHelpHandler()
{
    static MessageHelpHandler handler;
    return handler;
}

int Dispatch(const MessageRequest &request)
{
    // Runs before either handler, so that the box does not open under a wait cursor.
    ResetCursor();
    if (const MessageHandler &handler = CurrentHandler())
        return handler(request);
    return DefaultMessageHandler(request);
}

int WithHelp(int buttons, int helpContext)
{
    // A positive help context adds the Help button by itself, so callers need not pass mbHelp.
    return helpContext > 0 ? buttons | mbHelp : buttons;
}

} // namespace

MessageHandler SetMessageHandler(MessageHandler handler)
{
    // The old handler is returned so that the caller can put it back later; setting an empty one
    // brings back the default route.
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

void ShowMessageHelp(int helpContext)
{
    if (const MessageHelpHandler &showHelp = CurrentHelpHandler())
        showHelp(helpContext);
}

QString CaptionOf(const MessageRequest &request)
{
    const QString title = QString::fromLatin1(ApplicationTitle);
    // Only a Dialog request is captioned by its type; Plain and Task show the application title
    // even for an error.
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

int ButtonResult(int bit)
{
    switch (bit) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    // mbHelp has no result of its own and gives mrNone, as does a combination of bits.
    default: return mrNone;
    }
}

int ShownButtons(const MessageRequest &request)
{
    int buttons = request.kind == MessageRequest::Plain ? int(mbOK) : request.buttons;
    // Help alone does not count as a button: 0 becomes mbOK, and mbHelp becomes mbHelp with mbOK.
    if ((buttons & ~mbHelp) == 0)
        buttons |= mbOK;   // a box without any button could never be closed
    return buttons;
}

MessageHandler SetMessageBoxes(MessageHandler boxes)
{
    MessageHandler previous = std::move(CurrentBoxes());
    CurrentBoxes() = std::move(boxes);
    return previous;
}

int DefaultMessageHandler(const MessageRequest &request)
{
    if (const MessageHandler &boxes = CurrentBoxes())
        return boxes(request);
    // No windows in this process: say it on the error stream and take the box's default answer.
    std::fprintf(stderr, "%s\n", qPrintable(request.instruction));
    if (!request.content.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(request.content));
    // The sequence in ButtonOrder decides the answer: its first entry among the shown buttons is
    // returned, and nothing waits for input.
    const int buttons = ShownButtons(request);
    for (int bit : ButtonOrder) {
        if (buttons & bit)
            return ButtonResult(bit);
    }
    return mrOk;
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
