#pragma once

#include <QString>

// The help in the user's browser: the program's own pages in the help folder (core/help/HelpContexts.h),
// opened through the shell (ShellOpen) at the place each help context names; where no browser can be
// started, in the program's own help window (widgets/help/HelpWindow.h).

// Opens the topic of `context`; a page that is missing is reported in a message and gives false.
bool OpenHelpContext(int context);

// Makes OpenHelpContext the program's help: the windows' help (ShowHelpContext) and the message boxes'
// Help button. InstallUiServices calls it.
void InstallHelpViewer();

// The Help menu's items, through the windows' help so that a replaced handler sees them too.
void ShowHelpContents();
void ShowQuickStart();
void ShowTechnicalSupport();

// The technical-support page shows the installation's support settings (windows/dialogs/Bugs.h): the page in
// the help folder, with its contact lines filled in, written to `target`; its links still lead into the
// help folder. False when the page cannot be read or the copy cannot be written.
bool WriteSupportPage(const QString &target);
// Where the filled-in support page is written for the browser: the user's cache folder.
QString SupportPageCopyPath();
