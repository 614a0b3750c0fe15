#pragma once

class TDaysawayDataMod;

// What the core asks of the screen, installed once the application object exists: the message boxes,
// the hourglass and the network-settings warning. The program does this first thing; tests of windows
// that want the real boxes or cursor do it in their set-up.
void InstallUiServices();

// The data module's windows: the data-folder dialog when data files are missing, and the progress
// window while a new database is built.
void InstallDataModWindows(TDaysawayDataMod &dataMod);
