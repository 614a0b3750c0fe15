#pragma once

#include <QString>
#include <functional>
#include <optional>

// The global preferences of the run and the process-wide values (core/AppGlobals.h) they fill.

class TPreferenceListClass;

// The global preferences of the run (loaded by LoadSettings, saved by SaveSettings).
TPreferenceListClass &GlobalPreferenceList();

// Loads the sixteen global preferences into the globals above, finds the default printer and, when the
// screen resolution changed since the last save, drops the saved column layouts ("State").
void LoadSettings();
// The same without the printer: finding the default printer loads the printing system, which a
// window can do without until it prints (LoadPrinterSettings).
void LoadSettingsButPrinter();
// NoPrinter, PrinterName and PrinterLandscape from the default printer and the "Printer" preference.
void LoadPrinterSettings();
// Puts the globals back into the preferences and saves them when every shared one could be locked;
// false when nothing was saved.
bool SaveSettings();
// OrganizationName from the shared "Organization" preference; empty when there is none.
void LoadOrganizationName();

// The main window's placement for "StartupState" ("0" maximised, else "top,left,width,height"); none
// installed keeps the loaded value.
extern std::function<QString()> StartupStateProvider;

// The name of the default printer, or nothing when no printer is installed or no printing service runs.
// Replaceable for tests; the default asks the print system.
using DefaultPrinterLookup = std::function<std::optional<QString>()>;
DefaultPrinterLookup SetDefaultPrinterLookup(DefaultPrinterLookup lookup);
// The system's default printer through that lookup; none without it.
std::optional<QString> DefaultPrinterName();
