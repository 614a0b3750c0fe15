/*
 * Reads, saves, deletes and locks named preferences kept either in the registry or in rows of a
 * shared table; the prefer type picks the path. The list builds its records in a fixed order in
 * LoadAll, filling gaps with defaults. GetValue and SetValue then work on these records in memory,
 * and SaveAll writes the modified ones through Save. Before LoadAll the list is empty, so lookups
 * find nothing and SaveAll succeeds without writing. Saving a row and changing all locks each run
 * in one transaction, and messages about holders wait until it has ended.
 */
#include "core/settings/TPrefer.h"

#include <QHash>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/Globals.h"
#include "core/records/UserRights.h"
#include "platform/db/EngineError.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/registry/AppRegistry.h"

namespace {

// Ends in a separator so that RegistryKey can append the section name directly.
const QString ProgramKey = QStringLiteral("\\Software\\Quellmark\\Daysaway 2\\");

// Gives an empty text when the key cannot be opened or the value cannot be read as a string. Load
// takes empty as absent, so a value stored as an empty text is treated like one never written.
QString ReadRegistryValue(AppRegistry::Root root, const QString &key, const QString &name)
{
    AppRegistry registry;
    registry.SetRoot(root);
    if (!registry.OpenKeyReadOnly(key))
        return QString();
    try {
        return registry.ReadString(name);
    } catch (const ERegistryException &) {
        return QString(); // a value of another type counts as absent
    }
}

// One row of the table below: place is the prefer type LoadAll hands to SetPreferType, so 2 sends
// the key to the shared table and 0 to the registry.
struct GlobalPreference {
    const char *key;
    int place;
};

// In load order; "DefaultHours" and "FontSettings" take their defaults from elsewhere.
const GlobalPreference GlobalPreferences[] = {
    {"HourFormat", 0},    {"EmpDisplay", 0}, {"RecordTime", 2},      {"DefaultHours", 0},
    {"EmpDaysPast", 2},   {"ListOrder", 0},  {"UserMonth", 2},       {"UserDay", 2},
    {"ShowButtonBorder", 0}, {"ToolBar", 0}, {"FontSettings", 0},    {"StartupState", 0},
    {"Printer", 0},       {"AdminSecLevel", 2}, {"ManagerSecLevel", 2}, {"EmpSecLevel", 2},
};

} // namespace

// --- TPreferenceRecClass -----------------------------------------------------------------------

TPreferenceRecClass::TPreferenceRecClass()
{
    m_description = QStringLiteral("Preferences");
    m_componentName = QStringLiteral("tblPreferences");
    Clear();
    SetPreferType(0);
}

// Leaves the key, type, holder and modified mark alone. Load relies on this, since it clears first
// and then searches by the key.
void TPreferenceRecClass::Clear()
{
    m_value.clear();
}

// Any type other than 1 gets the section Initialization; for type 2 that name plays no part in
// loading or saving, which go by the key alone.
void TPreferenceRecClass::SetPreferType(int type)
{
    m_preferType = type;
    m_section = type == 1 ? QStringLiteral("Folders") : QStringLiteral("Initialization");
}

// Compares before marking, so setting "3" over "3" causes no save while "3" over "0" does. Load
// fills m_value directly and therefore does not mark the record.
void TPreferenceRecClass::SetPreferValue(const QString &value)
{
    if (value != m_value)
        m_modified = true;
    m_value = value;
}

QString TPreferenceRecClass::RegistryKey() const
{
    return ProgramKey + m_section;
}

// Positions the table on the row of m_key and tells whether there is one. Without a table it
// throws, so a closed data module is not taken for a missing row; Delete depends on this when it
// uses LiveTable() unchecked after a true result.
bool TPreferenceRecClass::LocateRow()
{
    db::Table *table = LiveTable();
    if (!table)
        throw db::EngineError(db::ErrorCode::Misuse, QStringLiteral("No data module is open."));
    table->SetIndexName(QString());
    return table->FindKey({m_key});
}

// False means absent, while an EngineError from the table passes through to the caller; LoadAll
// treats the two differently. On a miss a registry preference keeps its earlier value, whereas a
// table preference has already been emptied.
bool TPreferenceRecClass::Load()
{
    if (m_preferType != 2) {
        QString value = ReadRegistryValue(AppRegistry::LocalMachine, RegistryKey(), m_key);
        // The user's value is consulted only when the machine's is empty, so a value written by
        // Save takes effect only while the machine scope has none.
        if (value.isEmpty())
            value = ReadRegistryValue(AppRegistry::CurrentUser, RegistryKey(), m_key);
        if (value.isEmpty())
            return false;
        m_value = value;
        return true;
    }
    Clear();
    db::Table *table = LiveTable();
    if (!table)
        return false;
    table->Refresh();
    if (!LocateRow())
        return false;
    m_value = table->AsString(QStringLiteral("PreferValue"));
    // The holder is kept with the value because UnlockAll later picks the rows to release by
    // comparing it with the user.
    m_holder = table->AsString(QStringLiteral("LockedBy"));
    return true;
}

// Writes whether or not the record is marked modified; SaveAll does that filtering. For a registry
// preference the user argument plays no part.
bool TPreferenceRecClass::Save(const QString &user)
{
    if (m_preferType != 2) {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        // A value that could not be written is not reported as saved.
        if (!registry.OpenKey(RegistryKey(), true))
            return false;
        try {
            registry.WriteString(m_key, m_value);
        } catch (const ERegistryException &) {
            return false;
        }
        m_modified = false;
        return true;
    }
    db::Table *table = LiveTable();
    if (!table) {
        RecordMessageDlg(QStringLiteral("Internal error."), QStringLiteral("The DataSet name for this record was not initialized."),
                         mtError, mbOK);
        return false;
    }
    PendingMessage message;
    try {
        {
            // Holder check and write in one write transaction.
            db::TransactionGuard guard{&table->GetDatabase()};
            // A preference without a row gets a new one under its key, and then there is no holder
            // to check.
            if (!LocateRow()) {
                table->Append();
                table->SetField(QStringLiteral("PreferID"), m_key);
            } else {
                if (!CheckSaveHolder(user, message)) {
                    // Rolled back before the message is shown, so the transaction does not stay
                    // open while the user reads it.
                    guard.Rollback();
                    message.Show();
                    return false;
                }
                table->Edit();
            }
            table->SetField(QStringLiteral("PreferValue"), m_value);
            // Saving also gives up the lock: the holder is emptied in the same Post as the value.
            table->SetField(QStringLiteral("LockedBy"), QVariant());
            table->Post();
            guard.Commit();
        }
        // Memory follows the row only after Commit, so a failed save leaves a modified record
        // marked and the next SaveAll tries it again.
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        // The failure may have come between Append or Edit and Post, so an unfinished edit is
        // cancelled here. An error from the cancelling itself is dropped, because the first one is
        // what the user is told.
        try {
            if (table->State() != db::Dataset::DatasetState::Browse)
                table->Cancel();
        } catch (const db::EngineError &) {
        }
        RecordMessageDlg(QStringLiteral("Record save error"),
                         QStringLiteral("The following error occurred saving the preference: ") + e.Message()
                             + QStringLiteral("\n\nThe record was NOT saved."),
                         mtWarning, mbOK);
        return false;
    }
}

// For the table, false means either that there is no such row or that an error was reported, and
// the value in memory is emptied only after the row is gone. The registry branch works in the
// user's scope alone and leaves the value in memory as it was.
bool TPreferenceRecClass::Delete(const QString &user)
{
    Q_UNUSED(user);
    if (m_preferType != 2) {
        AppRegistry registry;
        registry.SetRoot(AppRegistry::CurrentUser);
        if (!registry.OpenKey(QStringLiteral("Software\\Quellmark\\Daysaway 2\\") + m_section, true))
            return false;
        registry.DeleteValue(m_key);
        return true;
    }
    try {
        if (!LocateRow())
            return false;
        LiveTable()->Delete();
        Clear();
        return true;
    } catch (const db::EngineError &e) {
        RecordMessageDlg(QStringLiteral("Delete error"),
                         RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Preferences")) + QStringLiteral("\n\n%1 - %2.").arg(e.Code()).arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
}

bool TPreferenceRecClass::LockQuiet(const QString &user, PendingMessage &message)
{
    return ChangeLockQuiet(true, user, message);
}

bool TPreferenceRecClass::UnlockQuiet(const QString &user, PendingMessage &message)
{
    return ChangeLockQuiet(false, user, message);
}

// Only the table preferences have a row to lock; the others are taken as held at once.
bool TPreferenceRecClass::ChangeLockQuiet(bool locking, const QString &user, PendingMessage &message)
{
    if (m_preferType != 2)
        return true;
    try {
        if (LocateRow())
            return locking ? LockRow(user, message) : UnlockRow(user, message);
    } catch (const db::EngineError &e) {
        message.SetLockError(locking, m_description, e.Message());
        return false;
    }
    // With no row yet there is nothing to lock in the table, so the holder is noted in memory
    // only. UnlockAll needs it there to pick this preference again.
    m_holder = locking ? user : QString();
    return true;
}

// Shows its message before returning, so inside an open transaction LockQuiet is the one to call.
bool TPreferenceRecClass::Lock(const QString &user)
{
    PendingMessage message;
    const bool ok = LockQuiet(user, message);
    message.Show();
    return ok;
}

bool TPreferenceRecClass::Unlock(const QString &user)
{
    PendingMessage message;
    const bool ok = UnlockQuiet(user, message);
    message.Show();
    return ok;
}

// --- TPreferenceListClass ----------------------------------------------------------------------

TPreferenceListClass::TPreferenceListClass() = default;

TPreferenceListClass::~TPreferenceListClass()
{
    ClearItems();
}

// The list owns its entries through plain pointers, so they are deleted before it is emptied.
// Pointers obtained from Item dangle afterwards, also after LoadAll, which starts with this call.
void TPreferenceListClass::ClearItems()
{
    qDeleteAll(m_items);
    m_items.clear();
}

QStringList TPreferenceListClass::GlobalKeys()
{
    QStringList keys;
    for (const GlobalPreference &g : GlobalPreferences)
        keys << QLatin1String(g.key);
    return keys;
}

// An unknown key also gives 0, the same answer as for a registry preference, so the result does
// not show whether the key exists.
int TPreferenceListClass::GlobalPlace(const QString &key)
{
    for (const GlobalPreference &g : GlobalPreferences)
        if (key == QLatin1String(g.key))
            return g.place;
    return 0;
}

// DefaultHours depends on the RecordTime value passed in: "0" gives "8", anything else "1".
// FontSettings is worked out at each call, whereas the table is filled once, at the first call. An
// unknown key gives an empty text.
QString TPreferenceListClass::DefaultValue(const QString &key, const QString &recordTime)
{
    static const QHash<QString, QString> defaults = {
        {QStringLiteral("HourFormat"), QStringLiteral("#,##0.0")}, {QStringLiteral("EmpDisplay"), QStringLiteral("0")},
        {QStringLiteral("RecordTime"), QStringLiteral("0")},       {QStringLiteral("EmpDaysPast"), QStringLiteral("0")},
        {QStringLiteral("ListOrder"), QStringLiteral("0")},        {QStringLiteral("UserMonth"), QStringLiteral("1")},
        {QStringLiteral("UserDay"), QStringLiteral("1")},          {QStringLiteral("ShowButtonBorder"), QStringLiteral("1")},
        {QStringLiteral("ToolBar"), QStringLiteral("3")},          {QStringLiteral("StartupState"), QStringLiteral("0")},
        {QStringLiteral("Printer"), QStringLiteral("0")},          {QStringLiteral("AdminSecLevel"), QString::number(urAdministratorDefault)},
        {QStringLiteral("ManagerSecLevel"), QString::number(urManagerDefault)},
        {QStringLiteral("EmpSecLevel"), QString::number(urEmployeeDefault)},
    };
    if (key == QLatin1String("DefaultHours"))
        return recordTime == QLatin1String("0") ? QStringLiteral("8") : QStringLiteral("1");
    if (key == QLatin1String("FontSettings"))
        return QString::number(ScreenDPI);
    return defaults.value(key);
}

bool TPreferenceListClass::LoadAll()
{
    ClearItems();
    // Carries the RecordTime value forward to the default of DefaultHours, which works only
    // because RecordTime stands earlier in the load order. With a stored "1" the default is "1";
    // in the reverse order it would be worked out from this initial "0".
    QString recordTime = QStringLiteral("0");
    QStringList unread;
    QString readError;
    for (const GlobalPreference &g : GlobalPreferences) {
        auto *entry = new Entry{QLatin1String(g.key), std::make_unique<TPreferenceRecClass>()};
        m_items << entry;
        TPreferenceRecClass &pref = *entry->Pref;
        // Module, type and key must be set before Load, which finds the value by them.
        pref.SetDataModule(m_dataMod);
        pref.SetPreferType(g.place);
        pref.SetKey(entry->Key);
        const QString fallback = DefaultValue(entry->Key, recordTime);
        try {
            // Only a preference that is really absent takes its default, marked for the next save.
            if (!pref.Load())
                pref.SetPreferValue(fallback);
        } catch (const db::EngineError &e) {
            // A stored value that could not be read (another copy holding the file) is not an absent
            // one: the default serves this run, unmodified, so no save writes it over the stored value.
            pref.SetPreferValue(fallback);
            // Has to follow SetPreferValue, which has just marked the record because the default
            // differs from the empty value.
            pref.SetModified(false);
            unread << entry->Key;
            if (readError.isEmpty())
                readError = e.Message();
        }
        if (entry->Key == QLatin1String("RecordTime"))
            recordTime = pref.PreferValue();
    }
    if (unread.isEmpty())
        return true;
    // One message covers the whole pass: it names every unread key but quotes only the first
    // error.
    AppMessageDlg(QStringLiteral("Preference read error"),
                  QStringLiteral("The following error occurred reading the Daysaway preferences: ") + readError
                      + QStringLiteral("\n\nThe default values are used for ") + unread.join(QStringLiteral(", "))
                      + QStringLiteral(" until Daysaway is started again.  The stored values were not changed."),
                  mtWarning, mbOK);
    return false;
}

TPreferenceRecClass *TPreferenceListClass::Item(const QString &key) const
{
    for (Entry *entry : m_items)
        if (entry->Key == key)
            return entry->Pref.get();
    return nullptr;
}

QStringList TPreferenceListClass::Keys() const
{
    QStringList keys;
    for (Entry *entry : m_items)
        keys << entry->Key;
    return keys;
}

QString TPreferenceListClass::GetValue(const QString &key) const
{
    TPreferenceRecClass *pref = Item(key);
    return pref ? pref->PreferValue() : QString();
}

bool TPreferenceListClass::SetValue(const QString &key, const QString &value)
{
    TPreferenceRecClass *pref = Item(key);
    if (!pref)
        return false;
    pref->SetPreferValue(value);
    return true;
}

// Records saved before a failure stay saved and lose their mark, so another call resumes with the
// one that failed.
bool TPreferenceListClass::SaveAll()
{
    for (Entry *entry : m_items)
        if (entry->Pref->Modified() && !entry->Pref->Save(CurrentUserName))
            return false;
    return true;
}

namespace {

// A module set on the list wins over the program's own; nullptr when there is neither.
db::Database *PreferenceDatabase(TDaysawayDataMod *dataMod)
{
    TDaysawayDataMod *module = dataMod ? dataMod : DaysawayDataMod;
    return module ? &module->DaysawayDB : nullptr;
}

} // namespace

bool TPreferenceListClass::LockAll(const QString &user)
{
    return ChangeLocks(true, user);
}

bool TPreferenceListClass::UnlockAll(const QString &user)
{
    return ChangeLocks(false, user);
}

// Locks every preference, or unlocks those the user holds, in one transaction: all or none.
bool TPreferenceListClass::ChangeLocks(bool locking, const QString &user)
{
    TSQLRecClass::PendingMessage message;
    bool ok = true;
    try {
        db::TransactionGuard guard{PreferenceDatabase(m_dataMod)};
        for (Entry *entry : m_items) {
            // When unlocking, rows held by somebody else are passed over rather than counted as
            // failures.
            if (!locking && entry->Pref->Holder() != user)
                continue;
            if (!entry->Pref->ChangeLockQuiet(locking, user, message)) {
                // One refusal ends the loop, and without Commit the locks taken so far are not
                // kept: if the third of the seven shared rows is refused, the first two go as
                // well.
                ok = false;
                break;
            }
        }
        if (ok)
            guard.Commit();
    } catch (const db::EngineError &e) {
        ok = false;
        message.SetLockError(locking, QStringLiteral("Preferences"), e.Message());
    }
    // The guard's scope has ended by now, so no transaction of this method waits on the dialog.
    message.Show();
    return ok;
}

QString ReadPreferenceValue(int type, const QString &key)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(type);
    preference.SetKey(key);
    return preference.Load() ? preference.PreferValue() : QString();
}

// There is no Load first and Save ignores the modified mark, so the value is written even when it
// is empty or already stored.
bool SavePreferenceValue(int type, const QString &key, const QString &value, const QString &user)
{
    TPreferenceRecClass preference;
    preference.SetPreferType(type);
    preference.SetKey(key);
    preference.SetPreferValue(value);
    return preference.Save(user);
}
