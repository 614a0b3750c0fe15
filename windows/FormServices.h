#pragma once

class TDaysawayDataMod;

// What every program of the suite asks of the screen, installed once the application object exists:
// the message boxes, the hourglass and the network-settings warning. The companion programs install
// only this; the administrator program adds its own services on top (InstallUiServices).
void InstallFormServices();

// The data-folder dialog, asked for by the data module when the data files are not where the settings
// say.
void InstallDataFolderDialog(TDaysawayDataMod &dataMod);
