#pragma once

#include <QList>
#include <QString>
#include <QUrl>

// The program's help: HTML pages of its own in the folder "help" beside the program. Every help
// context a window, a message box or a menu item passes leads to one page and a place on it.

struct THelpTopic {
    int Context = 0;
    QString Page;   // file name in the help folder
    QString Anchor; // id of the place on the page; empty for the page's top
};

// Help contexts the menus ask for by name.
inline constexpr int HelpContentsContext = 0;
inline constexpr int QuickStartHelpContext = 10;
inline constexpr int TechSupportHelpContext = 30;

// The page of the table of contents, and the technical-support page (whose contact lines are the
// installation's support settings).
inline const char *const HelpContentsPage = "index.html";
inline const char *const TechSupportPage = "support.html";

// Every help context the program knows, in ascending order.
const QList<THelpTopic> &HelpTopics();
// The topic of a context; a context without a topic of its own opens the table of contents.
THelpTopic HelpTopicFor(int context);
bool HasHelpTopic(int context);

// The help folder: "help" beside the program, or the one set (tests, a copy run from elsewhere).
QString HelpFolder();
void SetHelpFolder(const QString &folder); // empty: beside the program again
// Whether the help folder holds the program's help (its table of contents).
bool HelpInstalled();
// The address of a topic in `folder` (the help folder when empty): a file URL with the anchor as its
// fragment.
QUrl HelpUrl(const THelpTopic &topic, const QString &folder = QString());
