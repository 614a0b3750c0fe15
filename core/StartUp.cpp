/*
 * Settles which user the program acts for, checks the registry's network caching values and opens
 * the data modules one after another. The logon-name provider, the warning window and the registry
 * family each sit in a function-local static that a setter swaps, handing back the previous value.
 * Results travel through globals as well as return values: SettleCurrentUserName fills
 * CurrentUserName, and a failed opening leaves StartupFailed set. The user name must be settled
 * before OpenProgramData runs, because the program's folder is saved under that name.
 */
#include "core/StartUp.h"
#include "platform/text/TextCut.h"

#include <QCoreApplication>
#include <QDir>
#include <stdexcept>
#include <vector>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/WaitCursor.h"
#include "core/settings/TPrefer.h"
#include "platform/registry/AppRegistry.h"
#include "platform/system/SystemServices.h"

namespace {

NetworkWarningWindow &CurrentNetworkWarning()
{
    // Built on the first call and empty until a window is installed, so callers test it before
    // calling it.
    static NetworkWarningWindow show;
    return show;
}

} // namespace

NetworkWarningWindow SetNetworkWarningWindow(NetworkWarningWindow show)
{
    // The old window is moved out before the new one goes in. A moved-from std::function has no
    // dependable content, so the assignment that follows must stay.
    NetworkWarningWindow previous = std::move(CurrentNetworkWarning());
    CurrentNetworkWarning() = std::move(show);
    return previous;
}

namespace {

LogonNameProvider &CurrentLogonProvider()
{
    static LogonNameProvider provider;
    return provider;
}

RegistryFamily &FamilySetting()
{
    // Only the Windows families have redirector settings worth checking.
#ifdef Q_OS_WIN
    static RegistryFamily family = RegistryFamily::WindowsNT;
#else
    // With Other as the starting value, CheckNetworkRegistry returns true here without opening a
    // key, unless SetRegistryFamily chose another family first.
    static RegistryFamily family = RegistryFamily::Other;
#endif
    return family;
}

// Cuts a name to the room of the lock columns, by whole characters.
QString CutToLockRoom(const QString &name)
{
    return CutToWidth(name, MaxUserNameLength);
}

// --- the redirector rules ---

enum class Rule { IntegerZero, BinaryFirstByte, StringNo };

// One registry value and the test it must pass. The zeros given as expectedByte for the other two
// rules are only fillers that ValueIsSafe does not read.
struct ValueRule {
    const char *name;
    Rule rule;
    int expectedByte;   // BinaryFirstByte only
};

// A key under the local-machine root with the values to test in it. The path is stored without its
// leading backslash, which SettingsAreSafe adds when opening the key.
struct KeyRules {
    const char *key;
    std::vector<ValueRule> values;
};

const std::vector<KeyRules> &NTRules()
{
    // Once a key opens, each value listed for it must exist and read as 0. An EnableOpLocks of 1,
    // or none at all, makes the whole check fail.
    static const std::vector<KeyRules> rules = {
        {"System\\CurrentControlSet\\Services\\LanmanServer\\Parameters",
         {{"CachedOpenLimit", Rule::IntegerZero, 0}, {"EnableOpLocks", Rule::IntegerZero, 0}}},
        {"System\\CurrentControlSet\\Services\\LanmanWorkstation\\Parameters",
         {{"UseOpportunisticLocking", Rule::IntegerZero, 0}, {"UtilizeNtCaching", Rule::IntegerZero, 0}}},
        {"System\\CurrentControlSet\\Services\\NetWareWorkstation\\Parameters",
         {{"File Caching", Rule::IntegerZero, 0}, {"Opportunistic Locking", Rule::IntegerZero, 0}}},
    };
    return rules;
}

const std::vector<KeyRules> &Windows9xRules()
{
    // The expected byte differs from value to value: AsyncFileCommit passes with a first byte of
    // 1, ReadCaching with 0.
    static const std::vector<KeyRules> rules = {
        {"System\\CurrentControlSet\\Control\\FileSystem",
         {{"AsyncFileCommit", Rule::BinaryFirstByte, 1}, {"SoftCompatMode", Rule::IntegerZero, 0}}},
        {"System\\CurrentControlSet\\Services\\VxD\\VREDIR", {{"DiscardCacheOnOpen", Rule::BinaryFirstByte, 1}}},
        {"Network\\Novell\\System Config\\Netware Dos Requester",
         {{"Cache Writes", Rule::StringNo, 0}, {"Opportunistic Locking", Rule::StringNo, 0}}},
        {"System\\CurrentControlSet\\Services\\VxD\\NWREDIR", {{"ReadCaching", Rule::BinaryFirstByte, 0}}},
    };
    return rules;
}

// True when the value in the open key satisfies its rule. A value of the wrong type raises the
// registry layer's ERegistryException.
bool ValueIsSafe(const AppRegistry &registry, const ValueRule &value)
{
    const QString name = QString::fromLatin1(value.name);
    // A missing value fails the check although a missing key does not: SettingsAreSafe skips a key
    // it cannot open, but expects an opened one to hold all its listed values.
    if (!registry.ValueExists(name))
        return false;
    switch (value.rule) {
    case Rule::IntegerZero:
        return registry.ReadInteger(name) == 0;
    case Rule::BinaryFirstByte: {
        const QByteArray data = registry.ReadBinaryData(name);
        // The value is one byte; anything longer is not the setting we know.
        if (data.size() > 1)
            throw ERegistryException(QStringLiteral("Invalid data size for '%1'").arg(name));
        // An empty value holds no setting at all, which is not a safe one.
        return data.size() == 1 && quint8(data.at(0)) == value.expectedByte;
    }
    case Rule::StringNo:
        // The comparison is exact and case-sensitive, so "no" or "NO" does not pass.
        return registry.ReadString(name) == QLatin1String("No");
    }
    return false;
}

bool SettingsAreSafe(const std::vector<KeyRules> &rules)
{
    AppRegistry registry;
    registry.SetRoot(AppRegistry::LocalMachine);
    // The loops do not stop at the first failed value. A value further on that raises
    // ERegistryException therefore still reaches CheckNetworkRegistry, which then shows the access
    // message instead of the warning window.
    bool safe = true;
    for (const KeyRules &key : rules) {
        // The machine scope is read-only to us: a key we cannot open (or that is absent) is skipped.
        if (!registry.OpenKeyReadOnly(QLatin1Char('\\') + QString::fromLatin1(key.key)))
            continue;
        for (const ValueRule &value : key.values) {
            if (!ValueIsSafe(registry, value))
                safe = false;
        }
        // One registry object serves all the keys, so each opened key is closed before the next is
        // tried.
        registry.CloseKey();
    }
    return safe;
}

} // namespace

// --- Opening the program's data --------------------------------------------------------------------------

namespace {

// Ends the start-up after a failure no data module reported itself: the program must never just vanish.
void StopStartupWith(TDaysawayDataMod &dataMod, const QString &detail)
{
    // The hook is optional, so it is tested first. It runs before the message box, which waits for
    // the user.
    if (dataMod.ReleaseSplash)
        dataMod.ReleaseSplash();
    AppMessageDlg(QStringLiteral("Daysaway start-up error"),
                  QStringLiteral("The following error occurred starting Daysaway: ") + detail
                      + QStringLiteral("\n\nDaysaway will now close."),
                  mtError, mbOK);
    StartupFailed = true;
}

} // namespace

bool SaveProgramFolder()
{
    TPreferenceRecClass dir;
    dir.SetPreferType(1);
    dir.SetKey(QStringLiteral("DaysawayDir"));
    QString folder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    // The size test keeps a bare root: "/opt/app/" becomes "/opt/app", while "/" stays as it is
    // instead of becoming empty.
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    dir.SetPreferValue(folder);
    return dir.Save(CurrentUserName);
}

bool OpenProgramData(TDaysawayDataMod &dataMod, std::unique_ptr<TDeletedDataMod> &store)
{
    // The modules report failure through this flag rather than by a return value, so a true left
    // from an earlier attempt would stop a good start at the first test below.
    StartupFailed = false;
    try {
        dataMod.DataModuleCreate();
        // The module can stop without throwing, so the flag is tested after each creation. It has
        // shown its own message by then, and StopStartupWith would show a second one.
        if (StartupFailed)
            return false;
        if (dataMod.RepaintSplash)
            dataMod.RepaintSplash();
        // The pointer is assigned only after the constructor has finished, so an exception leaves
        // `store` as it was. When the constructor only sets StartupFailed, `store` does hold the
        // new object although the result is false.
        store = std::make_unique<TDeletedDataMod>(dataMod);
        if (StartupFailed)
            return false;
        if (!SaveProgramFolder()) {
            StopStartupWith(dataMod, QStringLiteral("Unable to save the Daysaway settings in ")
                                         + QDir::toNativeSeparators(AppRegistry::UserFileName()) + QLatin1Char('.'));
            return false;
        }
    } catch (const std::exception &error) {
        // Catches what either module or the saving of the folder throws, so no std::exception
        // leaves this function from those steps.
        StopStartupWith(dataMod, QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

// --- TQMNetworkUser ---------------------------------------------------------------------------------------

TQMNetworkUser::TQMNetworkUser(QObject *owner)
    : QObject(owner)
{
}

QString TQMNetworkUser::UserName() const
{
    // An installed provider replaces the system call completely: its empty result is returned as
    // it is, without falling back to LogonName(). What it throws passes to the caller, and
    // SettleCurrentUserName catches it.
    if (const LogonNameProvider &provider = CurrentLogonProvider())
        return provider();
    return LogonName();
}

LogonNameProvider SetLogonNameProvider(LogonNameProvider provider)
{
    LogonNameProvider previous = std::move(CurrentLogonProvider());
    CurrentLogonProvider() = std::move(provider);
    return previous;
}

// --- CurrentUserName ----------------------------------------------------------------------------------------

QString SettleCurrentUserName(const QStringList &commandLine)
{
    QString name;
    // An empty or blank argument names nobody: every unlocked row would look locked by it.
    if (commandLine.size() > 1 && !commandLine.at(1).trimmed().isEmpty()) {
        // Trimming serves only the test above; the name itself keeps any spaces around it.
        name = commandLine.at(1);
    } else {
        try {
            TQMNetworkUser networkUser;
            name = networkUser.UserName();
        } catch (const std::exception &error) {
            ShowMessage(QStringLiteral("The following error occurred obtaining the Network UserID\n\n")
                        + QString::fromUtf8(error.what()) + QStringLiteral("\n\nA default value will be used."));
            // An empty name sends the failure into the same default branch as a logon name that
            // came back blank.
            name.clear();
        }
        if (name.trimmed().isEmpty())
            name = QString::fromLatin1(DefaultUserName);
    }
    // The cut applies whatever the source of the name: 35 characters from the command line come
    // down to at most 30, and the 14 of the default fit unchanged.
    CurrentUserName = CutToLockRoom(name);
    return CurrentUserName;
}

bool IsConvertOnlyMode(const QString &userName)
{
    // The whole name must match: "ConvertOnly" selects the mode, but the same word with a space
    // before it does not.
    return userName.compare(QLatin1String("CONVERTONLY"), Qt::CaseInsensitive) == 0;
}

bool IsConvertOnlyMode()
{
    // Gives a useful answer only after SettleCurrentUserName has run.
    return IsConvertOnlyMode(CurrentUserName);
}

// --- CheckNetworkRegistry -----------------------------------------------------------------------------------

RegistryFamily SetRegistryFamily(RegistryFamily family)
{
    const RegistryFamily previous = FamilySetting();
    FamilySetting() = family;
    return previous;
}

RegistryFamily CurrentRegistryFamily()
{
    return FamilySetting();
}

bool CheckNetworkRegistry()
{
    try {
        bool safe = true;
        switch (CurrentRegistryFamily()) {
        case RegistryFamily::WindowsNT:
            safe = SettingsAreSafe(NTRules());
            break;
        case RegistryFamily::Windows9x:
            safe = SettingsAreSafe(Windows9xRules());
            break;
        // No rules exist for this family, so `safe` keeps its initial true.
        case RegistryFamily::Other:
            break;
        }
        if (safe)
            return true;
        // Takes back every hourglass before the modal window opens, so the user does not face a
        // busy cursor while answering it.
        ResetCursor();
        if (const NetworkWarningWindow &show = CurrentNetworkWarning())
            show();
        return false;
    } catch (const ERegistryException &) {
        // Reached when a value has the wrong type or a binary value is longer than one byte. The
        // text is fixed, and the exception's own wording is not shown.
        AppMessageDlg(QStringLiteral("Registry access error"),
                      QStringLiteral("Unable to properly update Registry settings to prevent data corruption in "
                                     "Daysaway.  Please make sure you have the proper access to update System "
                                     "settings in the Registry and either reinstall Daysaway or use the Linkprobe "
                                     "utility found in your Daysaway application folder."),
                      mtInformation, mbOK);
        return false;
    } catch (const std::exception &error) {
        // Also covers a std::exception thrown by the installed warning window, since that call is
        // made inside the try block.
        AppMessageDlg(QStringLiteral("Registry access error"),
                      QStringLiteral("The following error occurred checking your Registry settings to prevent data "
                                     "corruption in Daysaway:\n\n")
                          + QString::fromUtf8(error.what()),
                      mtWarning, mbOK);
        return false;
    }
}

QString LinkprobeDownloadAddress()
{
    TPreferenceRecClass preference;
    preference.SetPreferType(0);
    preference.SetKey(QStringLiteral("LinkprobeURL"));
    // A blank stored value counts as none, so the built-in address is used for it too. Spaces
    // around a stored address are removed.
    if (preference.Load() && !preference.PreferValue().trimmed().isEmpty())
        return preference.PreferValue().trimmed();
    return QString::fromLatin1(DefaultLinkprobeAddress);
}

void SetApplicationNames()
{
    SetApplicationNames(QString::fromLatin1(ApplicationTitle));
}

void SetApplicationNames(const QString &applicationName)
{
    // Qt derives the default locations of QSettings and QStandardPaths from these two names, so
    // they must be set before anything asks for such a location.
    QCoreApplication::setOrganizationName(QStringLiteral("Quellmark"));
    QCoreApplication::setApplicationName(applicationName);
}
