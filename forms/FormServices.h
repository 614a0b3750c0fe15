#pragma once

class TDaysawayDataMod;

// What every program of the suite asks of the screen, installed once the application object exists:
// the message boxes, the hourglass and the network-settings warning. The companion programs install
// only this; the administrator program adds its own services on top (InstallUiServices).
void InstallFormServices();

// The data-folder dialog, asked for by the data module when the data files are not where the settings
// say. After the start set an unreadable settings file aside (setAsideSettings: where it is now) the data
// folder is not known rather than missing: the dialog then starts on the existing data files, in the
// folder that file still names when it names one.
void InstallDataFolderDialog(TDaysawayDataMod &dataMod, const QString &setAsideSettings = QString());
