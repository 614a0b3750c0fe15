#pragma once

#include <QString>

class TForm;
class TfrmPreferences;

// The settings the preferences dialog edits, as the run holds them (core/AppGlobals.h).
struct TPreferenceValues {
    QString HourFormat;
    int UserDay = 1;
    int UserMonth = 1;
    int ToolBar = 3;
    bool ShowButtonBorder = false;
    int EmpDisplay = 0;
    bool RecordTime = false; // true: amounts in days
    float DefaultHours = 8;
    int AdminSecLevel = 0;
    int ManagerSecLevel = 0;
    int EmpSecLevel = 0;
    int EmpDaysPast = 0;

    bool operator==(const TPreferenceValues &) const = default;
};

// The run's settings now, and making values the run's settings (nothing is saved).
TPreferenceValues CurrentPreferenceValues();
void SetRunPreferences(const TPreferenceValues &values);
// Hands the values to the dialog before it is shown, and reads them back after Save.
void PutPreferenceValues(TfrmPreferences &dialog, const TPreferenceValues &values);
TPreferenceValues TakePreferenceValues(const TfrmPreferences &dialog);

// Makes the values the run's settings and saves them all: the user's own in the registry, the shared
// ones in one database transaction, so that another copy sees either all of them or none. False when
// the shared ones could not be saved (a lock held by another copy, an engine error): the message has
// been shown and the run keeps the new values, which are saved again when the program closes.
// UserRights is left to the caller, who knows the signed-in user's group.
bool SavePreferenceValues(const TPreferenceValues &values);

// What the main window needs after the dialog: whether it ended with Save, the values before and
// after (to refresh what changed and to work out the signed-in user's new rights), and whether they
// were saved.
struct TPreferencesOutcome {
    bool Accepted = false;
    bool Saved = false;
    TPreferenceValues Before;
    TPreferenceValues After;
};

// The Edit menu's Preferences: the dialog on the run's settings, modal from `owner`; on Save the values
// are taken over and saved (SavePreferenceValues). The cursor is back to normal when it returns.
TPreferencesOutcome EditPreferences(TForm *owner);
