#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>


// The start-up pieces that run before any data is opened: who the program acts for, and whether the
// machine's network file-caching settings are safe for shared data files.

// --- The logon name -----------------------------------------------------------------------------------

// Asks the operating system for the logon name of the current session. Reading UserName gives the
// empty string when the name cannot be had.
class TQMNetworkUser : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName)
public:
    explicit TQMNetworkUser(QObject *owner = nullptr);
    QString UserName() const;
};

// Where TQMNetworkUser gets the name; tests install one that returns a chosen name or throws. An empty
// provider restores the system's. Returns the previous provider.
using LogonNameProvider = std::function<QString()>;
LogonNameProvider SetLogonNameProvider(LogonNameProvider provider);

// --- The user the program acts for ----------------------------------------------------------------------

// The room of the LockedBy columns: a longer name would be cut there and never match its own locks.
inline constexpr int MaxUserNameLength = 30;
// The name used when neither the command line nor the system gives one.
inline const char *const DefaultUserName = "DaysawayUser_1";

// Settles CurrentUserName from the command line as QCoreApplication::arguments() gives it (the program
// first): the first argument after the program, else the logon name, else "DaysawayUser_1"; cut to
// MaxUserNameLength characters. A failure to get the logon name is shown in the plain message box and
// the default is used. Returns the settled name.
QString SettleCurrentUserName(const QStringList &commandLine);

// True when the name selects the migration-only mode ("CONVERTONLY" in any letter case).
bool IsConvertOnlyMode(const QString &userName);
// The same for the settled CurrentUserName.
bool IsConvertOnlyMode();

// --- Opening the program's data -------------------------------------------------------------------------

class TDaysawayDataMod;
class TDeletedDataMod;

// The start-up steps from the data modules to the program's folder: StartupFailed cleared, the main data
// module opened, the deleted-records store created into `store`, DaysawayDir written. A module that stops
// has shown its own message. A failure that escapes them (a settings file that cannot be written, an
// engine error) and a DaysawayDir that cannot be saved are shown here; each ends the start-up with
// StartupFailed set. True when the main window may follow.
bool OpenProgramData(TDaysawayDataMod &dataMod, std::unique_ptr<TDeletedDataMod> &store);

// Writes DaysawayDir for CurrentUserName: the program's folder without a trailing separator. False when
// it could not be saved.
bool SaveProgramFolder();

// --- The network-settings check -------------------------------------------------------------------------

// The operating-system families whose network redirector settings are known. Anything else (Linux)
// has no such settings, so nothing is tested there.
enum class RegistryFamily { Other, WindowsNT, Windows9x };

// The family the check believes it runs on; tests set WindowsNT or Windows9x to check seeded values.
// Returns the previous family.
RegistryFamily SetRegistryFamily(RegistryFamily family);
RegistryFamily CurrentRegistryFamily();

// Shows the warning about unsafe network settings, modally (the windows layer installs TfrmRegUpdate;
// none installed: nothing is shown). Returns the previous one.
using NetworkWarningWindow = std::function<void()>;
NetworkWarningWindow SetNetworkWarningWindow(NetworkWarningWindow show);

// True when start-up may continue. Unsafe settings show the network warning modally and give false; a value
// of the wrong type or any other failure shows its message and gives false. Nothing is ever created in
// the machine scope: a key that cannot be opened is skipped.
bool CheckNetworkRegistry();

// Where the download page of the network-settings tool lives: the "LinkprobeURL" value of section
// Initialization (machine scope first, then the user's), else the built-in address.
QString LinkprobeDownloadAddress();
inline const char *const DefaultLinkprobeAddress = "https://www.quellmark.example/downloads/linkprobe";

// --- The program's names ----------------------------------------------------------------------------

// The organisation and application names the settings and the system know the program by. No display
// name is set: the window system would append it to every window title ("... - Administrator — Daysaway 2").
// The companion programs give their own application name.
void SetApplicationNames();
void SetApplicationNames(const QString &applicationName);
