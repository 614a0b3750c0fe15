/*
 * Carries the preference settings between three places: the run's globals, the dialog's controls
 * and the saved settings. Four functions copy the same twelve fields, two for the globals and two
 * for the dialog, one in each direction, so a further setting has to be added to all four or it is
 * lost on the way. EditPreferences runs the whole path: it takes a snapshot of the globals, fills
 * the dialog, reads it back after Save and passes the result to SavePreferenceValues, which
 * updates the globals before it saves.
 */
#include "windows/prefs/PreferenceValues.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/WaitCursor.h"
#include "core/data/DADataMod.h"
#include "core/settings/AppSettings.h"
#include "platform/db/EngineError.h"
#include "platform/db/TransactionGuard.h"
#include "windows/prefs/Preferences.h"

TPreferenceValues CurrentPreferenceValues()
{
    TPreferenceValues values;
    values.HourFormat = HourDisplayFormat;
    values.UserDay = UserYearDay;
    values.UserMonth = UserYearMonth;
    values.ToolBar = ToolBarStyle;
    values.ShowButtonBorder = ButtonBorders;
    values.EmpDisplay = EmpDisplayMode;
    values.RecordTime = RecordInDays;
    values.DefaultHours = DefaultAmount;
    values.AdminSecLevel = AdminRights;
    values.ManagerSecLevel = ManagerRights;
    values.EmpSecLevel = EmployeeRights;
    values.EmpDaysPast = EmpDaysPastCount;
    return values;
}

// The day goes in before the month: the day spinner still accepts 1 to 31 then, and SetUserMonth
// does not narrow it. The dialog cuts the day to the month's length at its first activation, when
// both are known.
void PutPreferenceValues(TfrmPreferences &dialog, const TPreferenceValues &values)
{
    dialog.SetHourFormat(values.HourFormat);
    dialog.SetUserDay(values.UserDay);
    dialog.SetUserMonth(values.UserMonth);
    dialog.SetToolBar(values.ToolBar);
    dialog.SetShowButtonBorder(values.ShowButtonBorder);
    dialog.SetEmpDisplay(values.EmpDisplay);
    // The unit first: the amount's remembered texts depend on it.
    dialog.SetRecordTime(values.RecordTime);
    dialog.SetDefaultHours(values.DefaultHours);
    dialog.SetAdminSecLevel(values.AdminSecLevel);
    dialog.SetManagerSecLevel(values.ManagerSecLevel);
    dialog.SetEmpSecLevel(values.EmpSecLevel);
    dialog.SetEmpDaysPast(values.EmpDaysPast);
}

TPreferenceValues TakePreferenceValues(const TfrmPreferences &dialog)
{
    TPreferenceValues values;
    values.HourFormat = dialog.HourFormat();
    values.UserDay = dialog.UserDay();
    values.UserMonth = dialog.UserMonth();
    values.ToolBar = dialog.ToolBar();
    values.ShowButtonBorder = dialog.ShowButtonBorder();
    values.EmpDisplay = dialog.EmpDisplay();
    values.RecordTime = dialog.RecordTime();
    values.DefaultHours = dialog.DefaultHours();
    values.AdminSecLevel = dialog.AdminSecLevel();
    values.ManagerSecLevel = dialog.ManagerSecLevel();
    values.EmpSecLevel = dialog.EmpSecLevel();
    values.EmpDaysPast = dialog.EmpDaysPast();
    return values;
}

void SetRunPreferences(const TPreferenceValues &values)
{
    HourDisplayFormat = values.HourFormat;
    UserYearDay = values.UserDay;
    UserYearMonth = values.UserMonth;
    ToolBarStyle = values.ToolBar;
    ButtonBorders = values.ShowButtonBorder;
    EmpDisplayMode = values.EmpDisplay;
    RecordInDays = values.RecordTime;
    DefaultAmount = values.DefaultHours;
    AdminRights = values.AdminSecLevel;
    ManagerRights = values.ManagerSecLevel;
    EmployeeRights = values.EmpSecLevel;
    EmpDaysPastCount = values.EmpDaysPast;
}

bool SavePreferenceValues(const TPreferenceValues &values)
{
    // SaveSettings is handed no values, so the globals must hold the new ones before it runs.
    SetRunPreferences(values);
    TWaitCursor hourglass;
    // Without a data module there is no database to open a transaction on, so the settings are
    // saved without a guard.
    if (!DaysawayDataMod)
        return SaveSettings();
    // The shared rows are locked, written and unlocked as one: a failure part way rolls all of them
    // back, so no copy ever reads half of an administrator's change. Messages kept back meanwhile are
    // shown once the transaction has ended.
    QString failure;
    bool saved = false;
    try {
        db::TransactionGuard guard{&DaysawayDataMod->DaysawayDB};
        saved = SaveSettings();
        if (saved)
            guard.Commit();
    } catch (const db::EngineError &e) {
        // The exception may also come from Commit, when saved is already true, so it has to be
        // taken back here.
        saved = false;
        failure = e.Message();
    }
    if (!failure.isEmpty()) {
        AppMessageDlg(QStringLiteral("Record save error"),
                      QStringLiteral("The following error occurred saving the preference: ") + failure
                          + QStringLiteral("\n\nThe record was NOT saved."),
                      mtWarning, mbOK);
    }
    return saved;
}

TPreferencesOutcome EditPreferences(TForm *owner)
{
    TPreferencesOutcome outcome;
    outcome.Before = CurrentPreferenceValues();
    // After a Cancel both halves are equal, so a caller comparing them finds nothing to refresh.
    outcome.After = outcome.Before;
    auto *dialog = new TfrmPreferences(owner);
    PutPreferenceValues(*dialog, outcome.Before);
    const int result = owner ? owner->ExecModal(dialog) : dialog->exec();
    if (result == QDialog::Accepted) {
        const TWaitCursor wait;
        outcome.Accepted = true;
        outcome.After = TakePreferenceValues(*dialog);
        outcome.Saved = SavePreferenceValues(outcome.After);
    }
    // The dialog goes last, since TakePreferenceValues reads straight from its controls.
    dialog->Release();
    return outcome;
}
