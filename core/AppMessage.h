#pragma once

#include <QString>
#include <functional>

// The program's message boxes. Every message goes through one replaceable handler so that tests can
// record the texts and script the answers.

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum {
    mbYes = 1,
    mbNo = 2,
    mbOK = 4,
    mbCancel = 8,
    mbAbort = 16,
    mbRetry = 32,
    mbIgnore = 64,
    mbAll = 128,
    mbNoToAll = 256,
    mbYesToAll = 512,
    mbHelp = 1024
};

enum {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

struct MessageRequest {
    enum Kind { Task, Plain, Dialog } kind = Task;
    QString instruction;   // the main text (the only text of Plain and Dialog)
    QString content;       // the secondary text of Task; empty otherwise
    TMsgDlgType type = mtInformation;
    int buttons = mbOK;    // already holds mbHelp when a help context was given
    int helpContext = 0;
};

using MessageHandler = std::function<int(const MessageRequest &)>;

// Installs `handler` (an empty one restores the default message boxes) and returns the previous one.
MessageHandler SetMessageHandler(MessageHandler handler);

// The default message boxes: what the windows layer shows when no handler is installed. Without them a
// message is written to the error stream and answered with its box's default button.
MessageHandler SetMessageBoxes(MessageHandler boxes);

// Called with the help context when the user presses Help in a message box. Default: nothing.
using MessageHelpHandler = std::function<void(int helpContext)>;
MessageHelpHandler SetMessageHelpHandler(MessageHelpHandler handler);
// Shows the help topic through the installed help handler (the boxes call it for their Help button).
void ShowMessageHelp(int helpContext);

// The program's message box: `instruction` as the main text, `content` below it, title "Daysaway 2".
// A help context above 0 adds the Help button. Returns the mr* result of the pressed button.
int AppMessageDlg(const QString &instruction, const QString &content, TMsgDlgType type, int buttons,
                  int helpContext = 0);
// The plain message box: the text, an OK button, the application title.
void ShowMessage(const QString &text);
// The plain message dialog, captioned by its type.
int MessageDlg(const QString &text, TMsgDlgType type, int buttons, int helpContext = 0);

// The default handler, for a recorder that wants to pass a request on to the real boxes.
int DefaultMessageHandler(const MessageRequest &request);

// The buttons a request shows, in the order they are laid out: a Plain box has OK only, and a box
// without any button gets OK (it could never be closed). mbHelp is kept as given.
int ShownButtons(const MessageRequest &request);
// The result of each button bit (mrNone for mbHelp or an unknown bit).
int ButtonResult(int bit);
// The button bits in layout order, mbHelp last.
inline constexpr int ButtonOrder[] = {mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll};
// The caption of a request's box: the program's title, or the type's name for the plain dialog.
QString CaptionOf(const MessageRequest &request);
