#pragma once

class TDaysawayDataMod;

// What the core asks of the administrator program's screen, installed once the application object
// exists: the form services every program has (message boxes, hourglass, network-settings warning), the
// help viewer and the default printer. The program does this first thing; tests of windows that want the
// real boxes or cursor do it in their set-up.
void InstallUiServices();

// The data module's windows: the data-folder dialog when data files are missing (see
// InstallDataFolderDialog for setAsideSettings), and the progress window while a new database is built or
// an older one upgraded.
void InstallDataModWindows(TDaysawayDataMod &dataMod, const QString &setAsideSettings = QString());
