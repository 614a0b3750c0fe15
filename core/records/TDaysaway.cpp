/*
 * Reads, locks, saves, deletes and restores entries addressed by employee, day and reason, alone
 * or as a list over a date range. A record remembers the key it was loaded with, apart from the
 * key it shows, so a changed day or reason still finds the old row and moves it. The first change
 * takes the lock, and a save checks the holder and releases the row in the same write. EmpID 0
 * marks an entry global; an employee is exempted from one by a row under the negated EmpID plus a
 * row in the store, and lists leave such entries out.
 */
#include "core/records/TDaysaway.h"

#include <functional>

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/RecHelpers.h"
#include "platform/db/Cursor.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "core/WaitCursor.h"

namespace {

const QString DeleteErrorTitle = QStringLiteral("Daysaway delete error");
const QString RestoreErrorTitle = QStringLiteral("Daysaway restore error");
const QString AlreadyDeletedText =
    QStringLiteral("You have already deleted a Daysaway record the same as this one.  This record cannot be deleted.");

// Far enough ahead for "no end" in every range.
TDate OpenEnd() { return EncodeDate(2999, 12, 31); }

QString EngineText(const db::EngineError &e) { return QStringLiteral("%1 - %2").arg(e.Code()).arg(e.Message()); }

// A delete or restore moves the row between the data file and the store in one transaction over both. The
// step's own failure shows its pending message; a duplicate on the other side or an engine error is shown
// under the title.
template <typename DuplicateError>
bool InStoreTransaction(TSQLRecClass &rec, const std::function<bool(TSQLRecClass::PendingMessage &)> &step,
                        const QString &title, const QString &duplicateText, const QString &failedText)
{
    TSQLRecClass::PendingMessage message;
    try {
        db::TransactionGuard guard{rec.DataDatabase(), rec.StoreDatabase()};
        if (!step(message)) {
            // The transaction ends before the message opens, so the databases are not held while
            // the user reads it.
            guard.Rollback();
            message.Show();
            return false;
        }
        // Inside the try, so an engine error raised by the commit is reported like one raised by
        // the step.
        guard.Commit();
    } catch (const DuplicateError &) {
        RecordMessageDlg(title, duplicateText, mtWarning, mbOK);
        return false;
    } catch (const db::EngineError &e) {
        RecordMessageDlg(title, failedText + EngineText(e) + QStringLiteral("."), mtWarning, mbOK);
        return false;
    }
    return true;
}

// A lock or unlock whose engine error is shown with the action's words; the row stays as it was.
bool ReportingEngineError(const std::function<bool()> &step, const QString &title, const QString &failedText,
                          const QString &notDoneText)
{
    try {
        return step();
    } catch (const db::EngineError &e) {
        RecordMessageDlg(title, failedText + e.Message() + notDoneText, mtWarning, mbOK);
        return false;
    }
}

} // namespace

// --- TEntryColumns ---------------------------------------------------------------------------------

TEntryColumns::TEntryColumns(const db::FieldDefs &fields)
{
    // Positions and types are looked up once for a result set, so that LoadFromRow can read its
    // rows by index. A missing column raises NoSuchField here, before a row is read.
    const auto find = [&fields](const QString &name) {
        const int at = db::IndexOfField(fields, name);
        if (at < 0)
            throw db::EngineError(db::ErrorCode::NoSuchField, QStringLiteral("Field '%1' not found.").arg(name));
        return TColumn{at, fields[at].Type};
    };
    EmpID = find(QStringLiteral("EmpID"));
    WeekDate = find(QStringLiteral("WeekDate"));
    ReasonID = find(QStringLiteral("ReasonID"));
    Hours = find(QStringLiteral("Hours"));
    Comments = find(QStringLiteral("Comments"));
    RecType = find(QStringLiteral("RecType"));
    ApprovedBy = find(QStringLiteral("ApprovedBy"));
    ApprovedWhen = find(QStringLiteral("ApprovedWhen"));
    LockedBy = find(QStringLiteral("LockedBy"));
}

// --- TDaysawayRecClass -----------------------------------------------------------------------------

TDaysawayRecClass::TDaysawayRecClass()
{
    m_description = QStringLiteral("Daysaway");
    m_componentName = QStringLiteral("tblDaysaway");
    Clear();
}

// Leaves EmpID, the day and the reason to the caller: Load and LoadFromRow clear the record after
// the key is set and still need that key afterwards. A loaded reason of 0 is the mark for "not
// loaded from a row", which LocateLoaded, Save and Lock test.
void TDaysawayRecClass::Clear()
{
    TSQLRecClass::Clear();
    m_hours = 0;
    m_comments.clear();
    m_recType.clear();
    m_loadedReasonID = 0;
    m_loadedWeekDate = 0;
    m_reasonName.clear();
    m_reasonColor = clWindowText;
    m_read = {};
}

void TDaysawayRecClass::SetModified(bool value)
{
    // The lock is taken on the step from unmodified to modified; further changes find the flag set
    // and go straight to the assignment below.
    if (value && !m_modified) {
        Lock(CurrentUserName);
        if (TakeReloaded())
            return; // another copy changed the row: the record shows that now
    }
    m_modified = value;
}

// The setters call this after comparing values, so setting an equal value takes no lock. On false
// they drop the new value: if hours of 8 are changed to 4 but the lock reloads a row with 6, the
// record shows 6 and stays unmodified.
bool TDaysawayRecClass::BeginChange()
{
    SetModified(true);
    return m_modified; // false when the lock found the row changed by another copy and reloaded it
}

void TDaysawayRecClass::SetReasonID(int value)
{
    if (value == m_reasonID)
        return;
    if (!BeginChange())
        return;
    m_reasonID = value;
    // The cached name belongs to the old reason.
    m_reasonName.clear();
    m_reasonColor = clWindowText;
}

void TDaysawayRecClass::SetWeekDate(TDate value)
{
    if (value == m_weekDate)
        return;
    if (!BeginChange())
        return;
    // Changes the shown day while m_loadedWeekDate keeps the old one; the next save finds the row
    // by the old day and writes the new one.
    m_weekDate = value;
}

void TDaysawayRecClass::SetHours(float value)
{
    if (value == m_hours)
        return;
    if (!BeginChange())
        return;
    m_hours = value;
}

void TDaysawayRecClass::SetComments(const QString &value)
{
    if (value == m_comments)
        return;
    if (!BeginChange())
        return;
    m_comments = value;
}

// Undoes a save's bookkeeping after a rollback: the row as read, the modified flag and the loaded
// key. The shown day, reason, hours and comments are left as entered, so the next save writes them
// again, starting from the old key.
void TDaysawayRecClass::SetState(const SavedState &state)
{
    m_read = state.Read;
    m_modified = state.Modified;
    m_loadedReasonID = state.LoadedReasonID;
    m_loadedWeekDate = state.LoadedWeekDate;
}

QString TDaysawayRecClass::KeyText(TDate date, int reasonID) const
{
    return QStringLiteral("EmpID %1, WeekDate %2 and ReasonID %3")
        .arg(EmpID)
        .arg(FormatDate(date, DateDisplayFormat))
        .arg(reasonID);
}

// Name and color are fetched together on first use, and a non-empty name means they are cached.
// Clear and SetReasonID empty the name to force a new lookup.
void TDaysawayRecClass::ReadReason()
{
    if (!m_reasonName.isEmpty())
        return;
    // Set before the lookup, so a reason without a row, or a record without a data module, is
    // cached under this text too and is not queried again by the next call.
    m_reasonName = QStringLiteral("<Reason Not Found>");
    m_reasonColor = clWindowText;
    TDaysawayDataMod *dataMod = DataModule();
    if (!dataMod)
        return;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select Reason, DisplayColor from Reason where ReasonID = :ReasonID"));
    query.SetParam(QStringLiteral("ReasonID"), m_reasonID);
    query.Open();
    if (!query.IsEmpty()) {
        m_reasonName = query.AsString(QStringLiteral("Reason"));
        m_reasonColor = query.AsInteger(QStringLiteral("DisplayColor"));
    }
}

QString TDaysawayRecClass::GetReasonName()
{
    ReadReason();
    return m_reasonName;
}

int TDaysawayRecClass::GetReasonColor()
{
    ReadReason();
    return m_reasonColor;
}

// Reads the row named by EmpID and the current day and reason; with reason 0 it returns and leaves
// the record as it was. When the row is missing the exception leaves a cleared record that counts
// as not loaded.
void TDaysawayRecClass::Load()
{
    if (m_reasonID == 0)
        return;
    Clear();
    db::Table *table = LiveTable();
    if (!table)
        throw ERecNotFoundError(QStringLiteral("The DataSet name for this record was not initialized."));
    table->SetIndexName(QString());
    if (!table->FindKey({EmpID, ToQDate(m_weekDate), m_reasonID}))
        throw ERecNotFoundError(QStringLiteral("Could not locate the Daysaway record for ") + KeyText(m_weekDate, m_reasonID)
                                + QStringLiteral("."));
    // Has to come before TakeLoadedRow, which fills the shown fields from the values kept here.
    KeepStoredRow(*table);
    TakeLoadedRow(table->AsString(QStringLiteral("LockedBy")));
}

// Does the work of Load from a row the caller has already fetched, with no search in the table.
// With reason 0 the key is still taken over, but the other fields keep their old values.
void TDaysawayRecClass::LoadFromRow(const db::Cursor &row, const TEntryColumns &columns)
{
    const auto value = [&row](const TEntryColumns::TColumn &column) { return row.Value(column.At, column.Type); };
    // As a query row gives them: the key's fields read as integers and a date.
    EmpID = int(value(columns.EmpID).toLongLong());
    m_reasonID = int(value(columns.ReasonID).toLongLong());
    // Read as a date whatever type the result set gives the column, since the day is part of the
    // key used for later searches.
    m_weekDate = FromQDate(row.Value(columns.WeekDate.At, db::FieldType::Date).toDate());
    if (m_reasonID == 0)
        return;
    Clear();
    // Filled after Clear, which empties m_read.
    m_read.Kept = true;
    m_read.Hours = value(columns.Hours);
    m_read.Comments = value(columns.Comments);
    m_read.RecType = value(columns.RecType);
    m_read.ApprovedBy = value(columns.ApprovedBy);
    m_read.ApprovedWhen = value(columns.ApprovedWhen);
    m_stored = true;
    TakeLoadedRow(value(columns.LockedBy).toString());
}

// Shared end of both loads: from here on the shown key and the loaded key agree, until a setter
// changes the shown one. The holder is the user name in LockedBy, which LockAll compares to skip
// rows already held.
void TDaysawayRecClass::TakeLoadedRow(const QString &holder)
{
    m_loadedWeekDate = m_weekDate;
    m_loadedReasonID = m_reasonID;
    ShowRowAsRead();
    m_holder = holder;
}

// Takes over the row's current hours, comments and type. The loaded key, the shown day and reason,
// and the holder are not touched.
void TDaysawayRecClass::ReloadStoredRow(const db::Table &table)
{
    KeepStoredRow(table);
    ShowRowAsRead();
}

// Values are kept as the variants the row gave, so a null stays distinct from 0 or an empty text,
// a difference the shown fields lose. The approval columns are kept here though the shown fields
// do not include them.
void TDaysawayRecClass::KeepStoredRow(const db::Dataset &row)
{
    m_read.Kept = true;
    m_read.Hours = row.Value(QStringLiteral("Hours"));
    m_read.Comments = row.Value(QStringLiteral("Comments"));
    m_read.RecType = row.Value(QStringLiteral("RecType"));
    m_read.ApprovedBy = row.Value(QStringLiteral("ApprovedBy"));
    m_read.ApprovedWhen = row.Value(QStringLiteral("ApprovedWhen"));
    m_stored = true;
}

// Gives an empty map until a row has been read. LockedBy is not part of the map, so a lock on the
// row does not show in it.
QVariantMap TDaysawayRecClass::RowAsRead() const
{
    if (!m_read.Kept)
        return {};
    // The key is the loaded one: the row a lock or save addresses.
    return {{QStringLiteral("EmpID"), EmpID},
            {QStringLiteral("WeekDate"), ToQDate(m_loadedWeekDate)},
            {QStringLiteral("ReasonID"), m_loadedReasonID},
            {QStringLiteral("Hours"), m_read.Hours},
            {QStringLiteral("Comments"), m_read.Comments},
            {QStringLiteral("RecType"), m_read.RecType},
            {QStringLiteral("ApprovedBy"), m_read.ApprovedBy},
            {QStringLiteral("ApprovedWhen"), m_read.ApprovedWhen}};
}

// Null hours become 0 and null texts become empty.
void TDaysawayRecClass::ShowRowAsRead()
{
    m_hours = float(m_read.Hours.toDouble());
    m_comments = m_read.Comments.toString();
    m_recType = m_read.RecType.toString();
}

// Besides the answer, this leaves the live table standing on the row, and callers build on that:
// Save edits the current row, and Lock and Unlock hand over to the base class without passing a
// key. False also covers a record that was never loaded.
bool TDaysawayRecClass::LocateLoaded()
{
    db::Table *table = LiveTable();
    if (!table || m_loadedReasonID == 0)
        return false;
    table->SetIndexName(QString());
    return table->FindKey({EmpID, ToQDate(m_loadedWeekDate), m_loadedReasonID});
}

// True lets the save go on: the record is new, its row is still there, or the user agreed to
// create it again. A new record has no row to miss, so it is not asked about.
bool TDaysawayRecClass::ConfirmIfMissing()
{
    if (m_loadedReasonID == 0 || LocateLoaded())
        return true;
    return ConfirmRecreate(QStringLiteral("Daysaway is missing"),
                           QStringLiteral("The Daysaway record no longer exists in the database.  Do you want to "
                                          "re-create the record?"));
}

// Returns true at once for an unmodified record. A loaded entry is found under its old key and
// edited: loaded with reason 3 and changed to 5, it is searched with 3 and written with 5. New and
// re-created entries are appended. A false result means the save was refused or its error was
// shown; a duplicate key is thrown instead.
bool TDaysawayRecClass::Save(const QString &user)
{
    if (!m_modified)
        return true;
    db::Table *table = LiveTable();
    if (!table) {
        RecordMessageDlg(QStringLiteral("Internal error."), QStringLiteral("The DataSet name for this record was not initialized."),
                         mtError, mbOK);
        return false;
    }
    PendingMessage message;
    const RecreateAnswerScope answer{m_recreateConfirmed};
    try {
        const bool loaded = m_loadedReasonID != 0;
        // Asked before the transaction opens, so the table is not held for as long as the dialog
        // stands.
        if (!ConfirmIfMissing())
            return false;
        {
            // The holder check and the write in one write transaction: nobody takes the row between them.
            db::TransactionGuard guard{&table->GetDatabase()};
            // Searched again inside the transaction: the row may have gone since the question, and
            // the table has to stand on it for the edit.
            if (loaded && LocateLoaded()) {
                if (!CheckSaveHolder(user, message)) {
                    guard.Rollback();
                    message.Show();
                    return false;
                }
                table->Edit();
            } else {
                if (loaded && !m_recreateConfirmed) { // vanished after the question
                    guard.Rollback();
                    ReportVanished();
                    return false;
                }
                table->Append();
                // Set on a new row only; an edited row keeps the employee it was found under.
                table->SetField(QStringLiteral("EmpID"), EmpID);
            }
            table->SetField(QStringLiteral("ReasonID"), m_reasonID);
            table->SetField(QStringLiteral("WeekDate"), ToQDate(m_weekDate));
            table->SetField(QStringLiteral("Hours"), double(m_hours));
            table->SetField(QStringLiteral("Comments"), m_comments);
            // Follows from the employee: EmpID 12 gives "E", EmpID 0 gives "G".
            table->SetField(QStringLiteral("RecType"), EmpID != 0 ? QStringLiteral("E") : QStringLiteral("G"));
            // The write that stores the values also releases the lock, so a saved row needs no
            // separate unlock.
            table->SetField(QStringLiteral("LockedBy"), QVariant());
            table->Post();
            guard.Commit();
        }
        // A loaded entry now lives under its new day and reason; later saves, locks and unlocks address that
        // row. A never-loaded object keeps adding rows, which the calendar's drop on several days relies on.
        if (loaded) {
            m_loadedWeekDate = m_weekDate;
            m_loadedReasonID = m_reasonID;
        }
        m_recType = EmpID != 0 ? QStringLiteral("E") : QStringLiteral("G");
        // The row is read back under its new key, so that RowAsRead describes what the table holds
        // now and not the state before the save.
        if (loaded && LocateLoaded())
            KeepStoredRow(*table);
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        // A failed Post can leave the table in the middle of an edit or append; that has to be
        // dropped before the table is used again.
        CancelPending(table);
        ResetCursor();
        // The day and reason are already taken for this employee, for example when an entry moves
        // from Monday to a Tuesday that has the same reason. Thrown, so that callers can tell it
        // from a save that has already shown its message; SaveAll puts its items back and passes
        // it on.
        if (e.Code() == db::ErrorCode::DuplicateKey) {
            if (EmpID != 0)
                throw EDuplicateDAKeyError(
                    QStringLiteral("A Daysaway entry already exists for this Employee for this Date and Reason.\r\r"
                                   "Please select the employee again and make changes to the existing entry."));
            throw EDuplicateDAKeyError(
                QStringLiteral("A Global Daysaway entry already exists for this Date and Reason.\r\r"
                               "Please select the entries again and make changes to the new entry."));
        }
        RecordMessageDlg(QStringLiteral("Daysaway save error"),
                         RecordErrorText(QStringLiteral("saving"), QString()) + EngineText(e)
                             + QStringLiteral("\r\rThe record was NOT saved."),
                         mtWarning, mbOK);
        return false;
    }
}

// Works on the loaded key, so an unsaved change of day or reason does not send the delete to
// another row. A row missing at the start raises ERecDeleteFailedError; other failures are shown
// and give false.
bool TDaysawayRecClass::Delete(const QString &user)
{
    if (!LiveTable() || !TwinTable())
        return TSQLRecClass::Delete(user); // the "not initialized" message
    if (!LocateLoaded())
        throw ERecDeleteFailedError(QStringLiteral("Could not locate Daysaway record for ")
                                    + KeyText(m_loadedWeekDate, m_loadedReasonID) + QStringLiteral("."));
    // The row is located once more inside the transaction, because the copy works from the table's
    // position and the row may have gone in between.
    if (!InStoreTransaction<ERecDeleteDuplicateError>(
            *this, [&](PendingMessage &message) { return LocateLoaded() && CopyToStore(user, message); },
            DeleteErrorTitle, AlreadyDeletedText,
            RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Daysaway")) + QStringLiteral("\r\r")))
        return false;
    Clear();
    // Clear leaves the reason, so it is reset here; with 0, a later Load does nothing. Assigned
    // directly because SetReasonID would take a lock and mark the record modified.
    m_reasonID = 0;
    return true;
}

// Takes the shown key, not the loaded one: the caller sets EmpID, day and reason to name a row in
// the store. The search leaves the store table on that row for the copy, which is given no key.
bool TDaysawayRecClass::Restore(const QString &user)
{
    db::Table *twin = TwinTable();
    if (!LiveTable() || !twin)
        return TSQLRecClass::Restore(user);
    twin->SetIndexName(QString());
    if (!twin->FindKey({EmpID, ToQDate(m_weekDate), m_reasonID}))
        throw ERecRestoreFailedError(QStringLiteral("Could not locate Daysaway record for ") + KeyText(m_weekDate, m_reasonID)
                                     + QStringLiteral("."));
    if (!InStoreTransaction<ERecRestoreDuplicateError>(
            *this, [&](PendingMessage &message) { return CopyFromStore(user, message); }, RestoreErrorTitle,
            QStringLiteral("The selected Daysaway record has already been re-created.  This record can not be "
                           "restored."),
            RecordErrorText(QStringLiteral("restoring"), QStringLiteral("Daysaway")) + QStringLiteral("\r\r")))
        return false;
    Clear();
    m_reasonID = 0;
    return true;
}

// A row found under the loaded key is locked in the table by the base class. For a loaded record
// whose row is gone the loss is reported, and a new record just notes the user as holder.
bool TDaysawayRecClass::Lock(const QString &user)
{
    return ReportingEngineError(
        [&] {
            if (LocateLoaded())
                return TSQLRecClass::Lock(user);
            if (m_loadedReasonID != 0) // its row is gone: the table stands elsewhere now
                return ReportMissingRow(true);
            m_holder = user; // not saved yet: nothing to mark in the table
            return true;
        },
        QStringLiteral("Record lock error"), QStringLiteral("The following error occurred locking the Daysaway record: "),
        QStringLiteral("\r\rThe record was NOT locked."));
}

// Takes the same three ways as Lock; for a new record the holder is simply forgotten.
bool TDaysawayRecClass::Unlock(const QString &user)
{
    return ReportingEngineError(
        [&] {
            if (LocateLoaded())
                return TSQLRecClass::Unlock(user);
            if (m_loadedReasonID != 0)
                return ReportMissingRow(false);
            m_holder.clear();
            return true;
        },
        QStringLiteral("Record unlock error"), QStringLiteral("The following error occurred unlocking the Daysaway record: "),
        QStringLiteral("\r\rThe record was NOT unlocked."));
}

// Exempts one employee from a global entry without touching the entry itself, so it still holds
// for the others. For employee 12 the store gets a row with EmpID 12 and type "G", which can be
// listed and undone, and the live table gets one with EmpID -12 and type "D", which LoadExemptions
// reads back as employee 12.
bool TDaysawayRecClass::ExemptFromGlobal(const QString &user, int exemptEmpID)
{
    Q_UNUSED(user);
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin)
        return TSQLRecClass::Delete(user);
    // The loaded key is preferred because the global row stands under it even when the shown day
    // or reason has been changed; a record that was never loaded uses the shown key.
    const TDate weekDate = m_loadedReasonID != 0 ? m_loadedWeekDate : m_weekDate;
    const int reasonID = m_loadedReasonID != 0 ? m_loadedReasonID : m_reasonID;
    // Tells a transaction that could not be opened from a write that failed after it, as the two
    // are reported in different words.
    bool starting = true;
    try {
        db::TransactionGuard guard{DataDatabase(), StoreDatabase()};
        starting = false;
        try {
            twin->Append();
            twin->SetField(QStringLiteral("EmpID"), exemptEmpID);
            twin->SetField(QStringLiteral("ReasonID"), reasonID);
            twin->SetField(QStringLiteral("WeekDate"), ToQDate(weekDate));
            twin->SetField(QStringLiteral("Hours"), double(m_hours));
            twin->SetField(QStringLiteral("RecType"), QStringLiteral("G"));
            // Left null because LoadEntries and DeletedEntryKeys count just the store rows without
            // a name in DeletedBy.
            twin->SetField(QStringLiteral("DeletedBy"), QVariant());
            twin->Post();
            table->Append();
            table->SetField(QStringLiteral("EmpID"), -exemptEmpID);
            table->SetField(QStringLiteral("ReasonID"), reasonID);
            table->SetField(QStringLiteral("WeekDate"), ToQDate(weekDate));
            table->SetField(QStringLiteral("Hours"), double(m_hours));
            table->SetField(QStringLiteral("RecType"), QStringLiteral("D"));
            table->Post();
        } catch (...) {
            // Both unfinished rows are dropped while the transaction is still open; the rethrown
            // error then leaves the guard's scope and is reported by the outer catch.
            CancelPending(twin);
            CancelPending(table);
            throw;
        }
        guard.Commit();
        return true;
    } catch (const db::EngineError &e) {
        ResetCursor();
        if (starting)
            RecordMessageDlg(DeleteErrorTitle,
                             RecordErrorText(QStringLiteral("deleting"), QStringLiteral("Daysaway")) + QStringLiteral("\r\r") + EngineText(e)
                                 + QStringLiteral("."),
                             mtWarning, mbOK);
        else if (e.Code() == db::ErrorCode::DuplicateKey)
            RecordMessageDlg(DeleteErrorTitle, AlreadyDeletedText, mtWarning, mbOK);
        else
            RecordMessageDlg(DeleteErrorTitle,
                             QStringLiteral("The following error occurred deleting the Global Daysaway record for this "
                                         "employee: ")
                                 + EngineText(e) + QStringLiteral("\r\rThe record has NOT been deleted."),
                             mtWarning, mbOK);
        return false;
    }
}

// Reverses ExemptFromGlobal. EmpID is the employee's positive number, as in the store row: for 12
// it removes store row 12 and live row -12, after which the global entry applies to the employee
// again.
bool TDaysawayRecClass::UndoExemption()
{
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin)
        return TSQLRecClass::Restore(CurrentUserName);
    // Both rows are found before anything is removed, so a missing exemption leaves the store row in place.
    twin->SetIndexName(QString());
    if (!twin->FindKey({EmpID, ToQDate(m_weekDate), m_reasonID}))
        throw ERecRestoreFailedError(QStringLiteral("Could not locate Daysaway record for ") + KeyText(m_weekDate, m_reasonID)
                                     + QStringLiteral("."));
    table->SetIndexName(QString());
    if (!table->FindKey({-EmpID, ToQDate(m_weekDate), m_reasonID}))
        throw ERecRestoreFailedError(QStringLiteral("Could not locate the deleted Global Daysaway record for ")
                                     + KeyText(m_weekDate, m_reasonID) + QStringLiteral("."));
    try {
        // Both searches are repeated inside the transaction, since either row may have gone
        // meanwhile; they also place the two tables on the rows that the deletes below remove.
        db::TransactionGuard guard{DataDatabase(), StoreDatabase()};
        if (!twin->FindKey({EmpID, ToQDate(m_weekDate), m_reasonID})
            || !table->FindKey({-EmpID, ToQDate(m_weekDate), m_reasonID}))
            throw ERecRestoreFailedError(QStringLiteral("Could not locate the deleted Global Daysaway record for ")
                                         + KeyText(m_weekDate, m_reasonID) + QStringLiteral("."));
        twin->Delete();
        table->Delete();
        guard.Commit();
    } catch (const db::EngineError &e) {
        RecordMessageDlg(RestoreErrorTitle,
                         QStringLiteral("The following error occurred restoring the Global Daysaway record for this "
                                     "Employee: \r\r")
                             + EngineText(e) + QStringLiteral("."),
                         mtWarning, mbOK);
        return false;
    }
    Clear();
    m_reasonID = 0;
    return true;
}

// --- exemptions ------------------------------------------------------------------------------------

void LoadExemptions(TExemptionList &list, int empID, TDate startDate, TDate endDate, TDaysawayDataMod *dataMod)
{
    // Without a module of its own the caller gets the application's one.
    if (!dataMod)
        dataMod = DaysawayDataMod;
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select EmpID, ReasonID, WeekDate from Daysaway"));
    // Exemptions are stored under negated numbers: employee 12 is searched as -12, and 0 asks for
    // the exemptions of all employees.
    if (empID != 0) {
        query.AddLine(QStringLiteral(" where EmpID = :ExemptID"));
        query.SetParam(QStringLiteral("ExemptID"), -empID);
    } else {
        query.AddLine(QStringLiteral(" where EmpID < 0"));
    }
    query.AddLine(QStringLiteral(" and WeekDate between :StartDate and :EndDate"));
    query.SetParam(QStringLiteral("StartDate"), ToQDate(startDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(endDate));
    query.Open();
    // Negated back on the way in, so the list holds 12 for a row stored as -12 and can be searched
    // with the plain employee number.
    for (query.First(); !query.Eof(); query.Next())
        list.Add(FromQDate(query.AsDate(QStringLiteral("WeekDate"))), -query.AsInteger(QStringLiteral("EmpID")),
                 query.AsInteger(QStringLiteral("ReasonID")));
}

// An employee's own "E" entry cannot be exempted, nor can anything in a list that is not for a
// single employee, whose EmpID is 0 or below.
bool CanBeExempt(const QString &recType, int empID)
{
    return recType != QLatin1String("E") && empID > 0;
}

// The type is tested first because an own entry may share its day and reason with an exempted
// global one; it must still be shown.
bool IsExempt(const TExemptionList &list, const QString &recType, int empID, int reasonID, TDate date)
{
    return CanBeExempt(recType, empID) && list.Contains(date, empID, reasonID);
}

// --- TDaysawayListClass ----------------------------------------------------------------------------

TDaysawayDataMod *TDaysawayListClass::DataModule() const { return m_dataMod ? m_dataMod : DaysawayDataMod; }

void TDaysawayListClass::ClearItems()
{
    m_items.clear();
    TotalHours = 0;
    LockFailed = false;
    HasDeleted = false;
}

// Replaces the items with the entries from StartDate to EndDate and adds up their hours: entries
// of 8 and 4 give a total of 12. Exempted global entries are left out of both the items and the
// total.
bool TDaysawayListClass::LoadEntries()
{
    ClearItems();
    // An end of 0 means an open range. The replacement date stays in EndDate after the call.
    if (EndDate == 0)
        EndDate = OpenEnd();
    TDaysawayDataMod *dataMod = DataModule();
    TExemptionList exemptions;
    if (EmpID > 0)
        LoadExemptions(exemptions, EmpID, StartDate, EndDate, dataMod);

    db::Query query(dataMod->DaysawayDB);
    query.SetSQL(TDaysawayDataMod::FixedQueryText(QStringLiteral("qryDaysawayList")));
    query.SetParam(QStringLiteral("EmpID"), EmpID);
    query.SetParam(QStringLiteral("StartDate"), ToQDate(StartDate));
    query.SetParam(QStringLiteral("EndDate"), ToQDate(EndDate));
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        const TDate day = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        const int reasonID = query.AsInteger(QStringLiteral("ReasonID"));
        // The list's employee is passed, not the row's: a global row carries EmpID 0, which
        // CanBeExempt would turn down.
        if (IsExempt(exemptions, query.AsString(QStringLiteral("RecType")), EmpID, reasonID, day))
            continue;
        auto item = std::make_unique<TDaysawayRecClass>();
        item->SetDataModule(m_dataMod);
        item->EmpID = query.AsInteger(QStringLiteral("EmpID"));
        // Set directly, as the setters would lock the row and mark the item modified. Load then
        // reads the row under this key and raises ERecNotFoundError if it has gone since the
        // query.
        item->m_reasonID = reasonID;
        item->m_weekDate = day;
        item->Load();
        TotalHours += item->Hours();
        m_items.push_back(std::move(item));
    }

    // The store that belongs to this data module comes first, then the application's one; with
    // neither, HasDeleted stays false.
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(dataMod);
    if (!store)
        store = DeletedDataMod;
    if (store) {
        db::Query deleted(store->StoreDatabase());
        deleted.AddLine(QStringLiteral("select count(*) as Found from Memory.DeletedDaysaway"));
        deleted.AddLine(QStringLiteral(" where EmpID = :EmpID and (DeletedBy is null or DeletedBy = '')"));
        deleted.SetParam(QStringLiteral("EmpID"), EmpID);
        deleted.Open();
        HasDeleted = deleted.AsInteger(QStringLiteral("Found")) > 0;
    }
    return true;
}

// Saves the items in one transaction and returns -1, or the index of the item that stopped it. If
// items 0 and 1 are written and item 2 refuses, the rollback removes both rows, items 0 and 1 are
// put back as modified, and the result is 2.
int TDaysawayListClass::SaveAll(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    // Taken before the first save, because a successful Save clears the modified flag and moves
    // the loaded key, even if a later item makes the whole transaction roll back.
    std::vector<TDaysawayRecClass::SavedState> before;
    for (const auto &item : m_items)
        before.push_back(item->State());
    const auto putBack = [&]() {
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->SetState(before[i]);
    };
    // The rows written so far are gone again after a rollback of this call's transaction, so the items
    // must write them at the next try. Inside a caller's transaction the caller decides.
    bool started = false;
    // The re-create questions come before the transaction: nobody may wait on them. The answers hold
    // for this call only.
    struct ForgetAnswers {
        std::vector<std::unique_ptr<TDaysawayRecClass>> &items;
        ~ForgetAnswers()
        {
            for (const auto &item : items)
                item->m_recreateConfirmed = false;
        }
    } forget{m_items};
    // A declined question ends the call before anything is written.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Modified() && !m_items[i]->ConfirmIfMissing())
            return int(i);
    try {
        db::TransactionGuard guard{&dataMod->DaysawayDB};
        // False when a caller's transaction was already open.
        started = guard.StartedAny();
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (!m_items[i]->Save(user)) {
                guard.Rollback();
                if (started)
                    putBack();
                return int(i);
            }
        }
        // Inside the try, so a failing commit also puts the items back.
        guard.Commit();
    } catch (...) {
        if (started)
            putBack();
        throw;
    }
    return -1;
}

// Locks the items this list may edit, stopping at the first refusal.
bool TDaysawayListClass::LockAll(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    db::TransactionGuard guard{&dataMod->DaysawayDB};
    for (const auto &item : m_items) {
        // Rows already held by this user need no second lock.
        if (item->Holder() == user)
            continue;
        // In the list of employee 12, rows with EmpID 12 are locked and global rows are passed
        // over; the global list, with EmpID 0, locks its global rows.
        const bool employeeEntry = item->EmpID > 0;
        const bool globalInGlobalList = EmpID == 0 && item->EmpID == 0;
        if (!employeeEntry && !globalInGlobalList)
            continue;
        if (!item->Lock(user)) {
            // Takes back the row locks written earlier in this pass. LockFailed then stays set
            // until ClearItems.
            guard.Rollback();
            LockFailed = true;
            return false;
        }
    }
    guard.Commit();
    return true;
}

// Stops at the first item that cannot be unlocked and rolls back the unlocks written before it.
bool TDaysawayListClass::UnlockAll(const QString &user)
{
    TDaysawayDataMod *dataMod = DataModule();
    db::TransactionGuard guard{&dataMod->DaysawayDB};
    for (const auto &item : m_items) {
        if (!item->Unlock(user)) {
            guard.Rollback();
            return false;
        }
    }
    guard.Commit();
    return true;
}

// --- the store's deleted entries ---------------------------------------------------------------------

QList<TDeletedEntryKey> DeletedEntryKeys(int empID)
{
    // Stays empty when there is no store to read.
    QList<TDeletedEntryKey> keys;
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(DaysawayDataMod);
    if (!store)
        store = DeletedDataMod;
    if (!store)
        return keys;
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select EmpID, WeekDate, ReasonID, RecType from Memory.DeletedDaysaway"));
    // The same condition that sets HasDeleted in LoadEntries. Rows written by ExemptFromGlobal
    // pass it, as they carry the employee's number and a null DeletedBy.
    query.AddLine(QStringLiteral(" where EmpID = :EmpID and (DeletedBy is null or DeletedBy = '')"));
    query.AddLine(QStringLiteral(" order by WeekDate, ReasonID"));
    query.SetParam(QStringLiteral("EmpID"), empID);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
        TDeletedEntryKey key;
        key.WeekDate = FromQDate(query.AsDate(QStringLiteral("WeekDate")));
        key.ReasonID = query.AsInteger(QStringLiteral("ReasonID"));
        // EmpID alone is not enough: an exemption of employee 12 is stored under 12, and its type
        // "G" is what tells it from an entry of the employee's own.
        key.Global = query.AsInteger(QStringLiteral("EmpID")) == 0
                     || query.AsString(QStringLiteral("RecType")) == QLatin1String("G");
        keys << key;
    }
    return keys;
}
