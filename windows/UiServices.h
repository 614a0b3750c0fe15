#pragma once

class TDaysawayDataMod;

// What the core asks of the screen, installed once the application object exists: the message boxes,
// the hourglass and the network-settings warning. The program does this first thing; tests of windows
// that want the real boxes or cursor do it in their set-up.
void InstallUiServices();

// The data module's windows: the data-folder dialog when data files are missing, and the progress
// window while a new database is built. After the start set an unreadable settings file aside
// (setAsideSettings: where it is now) the data folder is not known rather than missing: the dialog then
// starts on the existing data files, in the folder that file still names when it names one.
void InstallDataModWindows(TDaysawayDataMod &dataMod, const QString &setAsideSettings = QString());
