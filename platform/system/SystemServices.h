#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Services of the operating system the program needs: who is logged on, well-known folders, local or
// network drives, version strings and opening documents with their default program.

// The operating-system user of this process; empty when unknown.
QString LogonName();

enum class SpecialFolderKind {
    CommonAppData,   // data shared by every user of the machine
    LocalAppData,    // the user's own application data on this machine
    Personal         // the user's documents
};
// The folder's path, created when missing; empty when no usable folder could be found or made.
QString SpecialFolder(SpecialFolderKind kind);

// False for a path on a network file system (or a "//server/share" path), true otherwise.
bool IsLocalDrive(const QString &path);
bool IsNetworkFileSystemType(const QByteArray &fileSystemType);

QString TempFolder();

#ifdef DAYSAWAY_VERSION
#define DAYSAWAY_COMPILED_VERSION DAYSAWAY_VERSION
#else
#define DAYSAWAY_COMPILED_VERSION ""
#endif
// The program's version. The default argument is taken where the call is compiled, so the program's own
// build number is used wherever it is known; otherwise the application's version.
QString ProgramVersion(const char *compiledVersion = DAYSAWAY_COMPILED_VERSION);
// The version of a program file: the program's own for its own file, empty for any other (Linux
// executables carry no version resource).
QString FileVersion(const QString &path, const char *compiledVersion = DAYSAWAY_COMPILED_VERSION);

// Opens a document, folder or address with its default program. Goes through a replaceable handler
// (tests install a recorder); the default starts the desktop's opener (xdg-open) where there is one,
// else asks QDesktopServices. False when the opener could not be started. The opener ends with a
// failure when the program it hands the address to fails (a browser that refuses to run); `failed`
// runs, later, from the event loop, when it does so within OpenerWatchMilliseconds. An opener still
// running then is taken to show the address (some openers wait for the program they started), and the
// program's window is never held up waiting for it.
using ShellOpenHandler = std::function<bool(const QString &target)>;
ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler);   // empty restores the default
constexpr int OpenerWatchMilliseconds = 15000;
bool ShellOpen(const QString &target, const std::function<void()> &failed = {});

// Whether the desktop names an installed graphical program for web pages: the desktop file that
// `xdg-mime query default text/html` answers, found among the applications folders and not run in a
// terminal. The opener started by ShellOpen cannot tell: it hands a page to a console browser, or to
// nothing, and still ends with success.
bool GraphicalBrowserInstalled();
