/*
 * Moves the stored preferences into the program's global variables and back. One shared preference
 * list is the source for loading and the target for saving. Loading comes in two steps, the
 * printer last, and a pending flag between them keeps a save from writing an orientation that was
 * not loaded yet. Values that are missing or unreadable fall back to defaults.
 */
#include "core/settings/AppSettings.h"

#include <charconv>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/Globals.h"
#include "core/records/UserRights.h"
#include "core/settings/TPrefer.h"
#include "platform/registry/AppRegistry.h"

// While this is empty, SaveSettings leaves the stored StartupState as it is.
std::function<QString()> StartupStateProvider;

namespace {

// Created on the first call, so a lookup can be installed whatever the order in which static
// objects are built. The reference lets SetDefaultPrinterLookup replace it.
DefaultPrinterLookup &PrinterLookup()
{
    static DefaultPrinterLookup lookup;
    return lookup;
}

// Set while the preferences are loaded and the printer not yet looked up: the orientation in the globals
// is then not the stored one, and saving must not put it over it.
bool &PrinterPending()
{
    static bool pending = false;
    return pending;
}

// Blanks around the number are ignored, so " 12 " gives 12. Empty text, other characters and
// numbers too large for an int give the fallback.
int ToInt(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The shortest decimal text that reads back as the same single-precision number.
QString FloatText(float value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the length has to come from the end pointer it
    // returns.
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

} // namespace

std::optional<QString> DefaultPrinterName()
{
    // Without the windows layer's lookup there is no printer to know of.
    if (PrinterLookup())
        return PrinterLookup()();
    return std::nullopt;
}

// Returns the lookup that was in place, so the caller can put it back later.
DefaultPrinterLookup SetDefaultPrinterLookup(DefaultPrinterLookup lookup)
{
    DefaultPrinterLookup previous = PrinterLookup();
    PrinterLookup() = std::move(lookup);
    return previous;
}

TPreferenceListClass &GlobalPreferenceList()
{
    static TPreferenceListClass list;
    return list;
}

// The order matters: the first call sets the pending flag and the second clears it. The other way
// round, the flag would stay set and SaveSettings would skip the orientation.
void LoadSettings()
{
    LoadSettingsButPrinter();
    LoadPrinterSettings();
}

void LoadPrinterSettings()
{
    TPreferenceListClass &list = GlobalPreferenceList();
    // After LoadSettingsButPrinter the list is already filled and is used as it stands.
    if (list.Keys().isEmpty())
        list.LoadAll();
    PrinterPending() = false;
    if (const std::optional<QString> printer = DefaultPrinterName()) {
        NoPrinter = false;
        PrinterName = *printer;
        PrinterLandscape = list.GetValue(QStringLiteral("Printer")) != QLatin1String("0");
    } else {
        // PrinterName and PrinterLandscape keep their earlier values; NoPrinter keeps SaveSettings
        // from storing the orientation.
        NoPrinter = true;
    }
}

void LoadSettingsButPrinter()
{
    TPreferenceListClass &list = GlobalPreferenceList();
    list.LoadAll();
    PrinterPending() = true;
    const auto value = [&list](const char *key) { return list.GetValue(QLatin1String(key)); };

    HourDisplayFormat = value("HourFormat");
    const QString empDisplay = value("EmpDisplay");
    EmpDisplayMode = empDisplay == QLatin1String("0") ? 0 : empDisplay == QLatin1String("1") ? 1 : 2;
    // Must be read before the default amount, whose fallback depends on it: 1 when recording in
    // days, 8 otherwise.
    RecordInDays = value("RecordTime") != QLatin1String("0");
    bool ok = false;
    const float amount = value("DefaultHours").trimmed().toFloat(&ok);
    // Unreadable text falls back to the default instead of stopping the program.
    DefaultAmount = ok ? amount : (RecordInDays ? 1.0f : 8.0f);
    EmpDaysPastCount = ToInt(value("EmpDaysPast"), 0);
    UserYearMonth = ToInt(value("UserMonth"), 1);
    UserYearDay = ToInt(value("UserDay"), 1);
    // The stored value is inverted, "0" meaning that borders are shown. SaveSettings writes it the
    // same way round.
    ButtonBorders = value("ShowButtonBorder") == QLatin1String("0");
    const QString toolBar = value("ToolBar");
    ToolBarStyle = toolBar == QLatin1String("0") ? 0 : toolBar == QLatin1String("1") ? 1 : toolBar == QLatin1String("2") ? 2 : 3;
    // A stored word replaces the default as a whole. The defaults come to 2 * 1024 - 1 = 2047 for
    // administrators, 1 + 2 + 4 + 16 = 23 for managers and 1 + 2 = 3 for employees.
    AdminRights = ToInt(value("AdminSecLevel"), urAdministratorDefault);
    ManagerRights = ToInt(value("ManagerSecLevel"), urManagerDefault);
    EmployeeRights = ToInt(value("EmpSecLevel"), urEmployeeDefault);

    // The fallback -1 matches no real resolution, so a missing or unreadable value also discards
    // the saved state. SaveSettings stores the current ScreenDPI, and after that the two agree.
    // Remembered window sizes lie under the same key and go with the column widths.
    if (ToInt(value("FontSettings"), -1) != ScreenDPI) {
        // The saved column widths and sort orders were made for another screen.
        const QString stateKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\State");
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        // A missing key has nothing left to delete.
        if (registry.KeyExists(stateKey) && !registry.DeleteKey(stateKey))
            ShowMessage(QStringLiteral("Failed to Delete State Key"));
    }
}

// Copies the globals into the shared list as text first and only then locks and writes it. When
// the lock is refused nothing is written, but the list keeps the new texts.
bool SaveSettings()
{
    TPreferenceListClass &list = GlobalPreferenceList();
    if (list.Keys().isEmpty())
        list.LoadAll();
    const auto set = [&list](const char *key, const QString &text) { list.SetValue(QLatin1String(key), text); };
    set("HourFormat", HourDisplayFormat);
    set("EmpDisplay", QString::number(EmpDisplayMode));
    set("RecordTime", RecordInDays ? QStringLiteral("1") : QStringLiteral("0"));
    set("DefaultHours", FloatText(DefaultAmount));
    set("EmpDaysPast", QString::number(EmpDaysPastCount));
    set("ShowButtonBorder", ButtonBorders ? QStringLiteral("0") : QStringLiteral("1"));
    set("UserMonth", QString::number(UserYearMonth));
    set("UserDay", QString::number(UserYearDay));
    set("ToolBar", QString::number(ToolBarStyle));
    // The orientation is stored only when a printer was found and its setting has been loaded;
    // otherwise the stored one stays.
    if (!NoPrinter && !PrinterPending())
        set("Printer", PrinterLandscape ? QStringLiteral("1") : QStringLiteral("0"));
    if (StartupStateProvider)
        set("StartupState", StartupStateProvider());
    set("FontSettings", QString::number(ScreenDPI));
    set("AdminSecLevel", QString::number(AdminRights));
    set("ManagerSecLevel", QString::number(ManagerRights));
    set("EmpSecLevel", QString::number(EmployeeRights));

    if (!list.LockAll(CurrentUserName))
        return false;
    // The result is kept so that the entries are unlocked after a failed save as well as a
    // successful one.
    const bool saved = list.SaveAll();
    list.UnlockAll(CurrentUserName);
    return saved;
}

// Reads a single preference through a record of its own, so the shared list need not be loaded. A
// missing record empties OrganizationName instead of leaving the previous name.
void LoadOrganizationName()
{
    TPreferenceRecClass pref;
    pref.SetPreferType(2);
    pref.SetKey(QStringLiteral("Organization"));
    OrganizationName = pref.Load() ? pref.PreferValue() : QString();
}
