/*
 * Moves single records between memory, their live table and the deleted-records store, under row
 * locks kept in the table itself. TSQLRecClass works on the row its table stands on: it locks and
 * unlocks it, checks its holder before a save and moves it to or from the store. TKeyedRecClass
 * finds that row by key first and wraps the steps in transactions, so LocateRow has to come before
 * the base operations. Both rely on the snapshot from KeepStoredRow to notice that the row has
 * changed since it was read. Messages are gathered during the work and shown after it, held back
 * while a transaction is open.
 */
#include "core/records/TSQLRec.h"
#include "core/records/RecHelpers.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/data/TNextID.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Sql.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"

namespace {

// Goes into the SQL text of the lock and unlock statements as it stands, without QuoteIdentifier,
// and also serves as the field name for table access.
const QString LockedByField = QStringLiteral("LockedBy");
const QString DeletedByField = QStringLiteral("DeletedBy");
const QString NotInitialized = QStringLiteral("The DataSet name for this record was not initialized.");

// The primary key of the table's current row: the row a lock or unlock is meant for, taken before any
// refresh (which moves on to a neighbour when the row has vanished).
struct RowKey {
    // Parallel lists: Values[i] belongs to Fields[i]. A primary key over two columns gives two
    // entries in each.
    QStringList Fields;
    QVariantList Values;
    // False for an empty table and for one without a primary index. Callers then treat the row as
    // missing instead of building a WHERE without terms.
    bool Valid() const { return !Fields.isEmpty(); }
};

// Reads the key from the table's own index definitions, so the base class can address a row
// without knowing KeyValues of the keyed class. It must run before Refresh, while the table still
// stands on the wanted row.
RowKey CurrentRowKey(db::Table &table)
{
    RowKey key;
    if (table.IsEmpty())
        return key;
    const db::IndexDefs indexes = table.IndexDefs();
    for (const db::IndexDef &index : indexes) {
        if (!index.Primary)
            continue;
        for (const QString &field : index.Fields) {
            key.Fields << field;
            key.Values << table.Value(field);
        }
        // The first primary index settles the key; fields of further indexes would only add terms
        // to the WHERE.
        break;
    }
    return key;
}

// Whether the table stands on the row with this key (after a refresh it may stand on a neighbour).
bool OnRow(db::Table &table, const RowKey &key)
{
    // A key without fields would match any row in the loop below, so it is turned down here.
    if (table.IsEmpty() || !key.Valid())
        return false;
    for (int i = 0; i < key.Fields.size(); ++i)
        if (table.Value(key.Fields[i]) != key.Values[i])
            return false;
    return true;
}

// The WHERE terms that pick the row by its key, with their values bound on the query.
QString KeyCondition(const RowKey &key, db::Query &query)
{
    QStringList terms;
    for (int i = 0; i < key.Fields.size(); ++i) {
        // Parameters are numbered by position: a key of two fields gives two terms, bound to :Key0
        // and :Key1 and joined by AND. Numbers avoid parameter names made from column names, and
        // they don't clash with :LockUser.
        const QString name = QStringLiteral("Key%1").arg(i);
        terms << db::QuoteIdentifier(key.Fields[i]) + QStringLiteral(" = :") + name;
        query.SetParam(name, key.Values[i]);
    }
    return terms.join(QStringLiteral(" AND "));
}

// A lock or save found the row changed since the record read it (lost updates between copies, two copies
// signed in as one user included): the record now shows the stored row and the change was not made.
void SetChangedRowMessage(TSQLRecClass::PendingMessage &message, const QString &description)
{
    message.Set(QStringLiteral("Record changed by another user"),
                QStringLiteral("The ") + description
                    + QStringLiteral(" record was changed by another user after you opened it.  Their changes are shown "
                                     "now, and your change was not made.")
                    + QStringLiteral("\n\nPlease make your change again."),
                mtInformation, LockHelpContext);
}

// Schema and table name, both quoted, because the lock statements go through a query of their own
// and not through the table object.
QString QualifiedName(db::Table &table)
{
    return table.GetDatabase().QuotedSchema() + QLatin1Char('.') + db::QuoteIdentifier(table.TableName());
}

} // namespace

// A holder that starts with an asterisk is shown as "another user"; other names come back
// unchanged. Use it for wording: the ownership checks compare the raw holder with the user.
QString HolderDisplayName(const QString &holder)
{
    return holder.startsWith(QLatin1Char('*')) ? QStringLiteral("another user") : holder;
}

namespace {

// What a message box needs, copied by value, since the record that raised the message may be gone
// by the time it is shown. Buttons are not kept: only messages with a single OK button get here.
struct KeptMessage {
    QString Instruction, Content;
    TMsgDlgType Type;
    int HelpContext;
};

// A static inside the function is built on first use, so the list is ready however early a record
// operation reports something.
QList<KeptMessage> &KeptMessages()
{
    static QList<KeptMessage> kept;
    return kept;
}

// Runs when the last open transaction has ended. The loop tests AnyOpen again for each message: if
// one of them leads to a new transaction, the rest wait in the list until that one ends.
void ShowKeptMessages()
{
    // Taken out first: a message shown here may lead to another record operation.
    while (!KeptMessages().isEmpty() && !db::TransactionGuard::AnyOpen()) {
        const KeptMessage message = KeptMessages().takeFirst();
        AppMessageDlg(message.Instruction, message.Content, message.Type, mbOK, message.HelpContext);
    }
}

} // namespace

// Shows a message at once, or keeps it for later when a transaction is open, so that row locks in
// the database don't wait for someone to press OK. Questions can't be put off, as the caller needs
// the answer; they are shown at once even inside a transaction.
int RecordMessageDlg(const QString &instruction, const QString &content, TMsgDlgType type, int buttons,
                     int helpContext)
{
    if (buttons == mbOK && db::TransactionGuard::AnyOpen()) {
        // The initialiser of a static local runs once, so the hook is set by the first message
        // that has to wait and not again.
        static const bool hooked = [] {
            db::TransactionGuard::SetAfterLastEnd(ShowKeptMessages);
            return true;
        }();
        Q_UNUSED(hooked);
        KeptMessages().append({instruction, content, type, helpContext});
        // OK is the one answer such a message can have, so the caller can go on as if it had been
        // shown.
        return mrOk;
    }
    return AppMessageDlg(instruction, content, type, buttons, helpContext);
}

// Does nothing when no message was set, which lets callers call it after success and failure
// alike.
void TSQLRecClass::PendingMessage::Show() const
{
    if (Any)
        RecordMessageDlg(Title, Text, TMsgDlgType(Type), mbOK, HelpContext);
}

// Builds the opening of an error text; the caller appends the engine's message. "saving" with an
// empty name gives "The following error occurred saving the record: ", and "deleting" with "Leave"
// gives "The following error occurred deleting the Leave record: ".
QString RecordErrorText(const QString &doing, const QString &what)
{
    return QStringLiteral("The following error occurred ") + doing + QStringLiteral(" the ")
           + (what.isEmpty() ? QString() : what + QLatin1Char(' ')) + QStringLiteral("record: ");
}

void TSQLRecClass::PendingMessage::SetLockError(bool locking, const QString &description, const QString &engineMessage)
{
    Set(locking ? QStringLiteral("Record lock error") : QStringLiteral("Record unlock error"),
        RecordErrorText(locking ? QStringLiteral("locking") : QStringLiteral("unlocking"), description) + engineMessage
            + (locking ? QStringLiteral("\n\nThe record was NOT locked.") : QStringLiteral("\n\nThe record was NOT unlocked.")),
        mtWarning);
}

// --- TSQLRecClass ------------------------------------------------------------------------------

TSQLRecClass::TSQLRecClass()
{
    // The virtual constructor's part: a fresh record is clean and not refused.
    m_deletionTag.clear();
    m_modified = false;
    m_refused = false;
}

TSQLRecClass::~TSQLRecClass() = default;

// Forgets the row read earlier, the holder and an earlier refusal, so the next lock attempt is a
// real one again. It changes memory only: a lock already written to the table stays there until
// Unlock or a save removes it. The deletion tag is kept as well.
void TSQLRecClass::Clear()
{
    m_stored = false;
    m_storedRow.clear();
    m_modified = false;
    m_holder.clear();
    m_refused = false;
}

// A record may be given a data module of its own; without one it uses the global one. The result
// can be null, which LiveTable turns into a null table.
TDaysawayDataMod *TSQLRecClass::DataModule() const
{
    return m_dataMod ? m_dataMod : DaysawayDataMod;
}

TDeletedDataMod *TSQLRecClass::Store() const
{
    // Only the store on the record's own session: a delete and its copy must share one transaction.
    return TDeletedDataMod::ForDataModule(DataModule());
}

// Null when the record has no component name or no data module. The operations check for this
// before they touch the table.
db::Table *TSQLRecClass::LiveTable() const
{
    TDaysawayDataMod *dataMod = DataModule();
    if (m_componentName.isEmpty() || !dataMod)
        return nullptr;
    return dataMod->TableByName(m_componentName);
}

// The store's table is found by name alone: the live component name with "Delete" added, so "Abc"
// pairs with "AbcDelete".
db::Table *TSQLRecClass::TwinTable() const
{
    TDeletedDataMod *store = Store();
    if (m_componentName.isEmpty() || !store)
        return nullptr;
    return store->TableByName(m_componentName + QStringLiteral("Delete"));
}

db::Database *TSQLRecClass::DataDatabase() const
{
    db::Table *table = LiveTable();
    return table ? &table->GetDatabase() : nullptr;
}

db::Database *TSQLRecClass::StoreDatabase() const
{
    TDeletedDataMod *store = Store();
    return store ? &store->StoreDatabase() : nullptr;
}

// A table without a lock column reports the asking user as the holder. Such records pass the
// ownership checks for save, delete and lock without special cases there.
QString TSQLRecClass::ReadHolder(db::Table &table, const QString &user) const
{
    return table.FindField(LockedByField) ? table.AsString(LockedByField) : user;
}

// Takes the snapshot that StoredRowChanged compares with later. The lock column is left out,
// because locking and unlocking change it and would otherwise look like someone's edit. Call it
// whenever the fields have been read again from the table, so that fields and snapshot describe
// the same row.
void TSQLRecClass::KeepStoredRow(const db::Dataset &row)
{
    m_storedRow.clear();
    const db::FieldDefs fields = row.Fields();
    for (const db::FieldDef &field : fields)
        if (field.Name.compare(LockedByField, Qt::CaseInsensitive) != 0)
            m_storedRow.insert(field.Name, row.Value(field.Name));
    m_stored = true;
}

// Compares the table's current row with the snapshot column by column. One differing value is
// enough, even in a column the record itself doesn't use. The table must be refreshed and on the
// right row first.
bool TSQLRecClass::StoredRowChanged(const db::Table &table) const
{
    const QVariantMap stored = RowAsRead();
    if (stored.isEmpty())
        return false; // never read: nothing to compare with
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (table.Value(it.key()) != it.value())
            return true;
    return false;
}

// A yes is remembered in m_recreateConfirmed, so the later steps of the same save neither ask
// again nor refuse the missing row.
bool TSQLRecClass::ConfirmRecreate(const QString &title, const QString &question)
{
    if (m_recreateConfirmed)
        return true;
    // No question is put while a transaction is open, since the transaction would have to wait for
    // the answer. The row is reported as gone and the save ends.
    if (db::TransactionGuard::AnyOpen()) {
        ReportVanished();
        return false;
    }
    m_recreateConfirmed = RecordMessageDlg(title, question, mtConfirmation, mbYes | mbNo) == mrYes;
    return m_recreateConfirmed;
}

void TSQLRecClass::ReportVanished()
{
    RecordMessageDlg(m_description + QStringLiteral(" is missing"),
                     QStringLiteral("The ") + m_description
                         + QStringLiteral(" record no longer exists in the database.\n\nThe record was NOT saved."),
                     mtWarning, mbOK);
}

// Decides whether a save may go ahead: the user must hold the row's lock and the row must still
// match the snapshot. It writes nothing and shows nothing; the reason for a refusal goes into
// message, so the caller can roll back before showing it.
bool TSQLRecClass::CheckSaveHolder(const QString &user, PendingMessage &message)
{
    db::Table *table = LiveTable();
    if (!table) {
        message.Set(QStringLiteral("Internal error."), NotInitialized, mtError);
        return false;
    }
    try {
        // The holder must come from the database as it is now, not from the table's copy, which
        // may date from before another user's lock or unlock.
        table->Refresh();
        m_holder = ReadHolder(*table, user);
    } catch (const db::EngineError &e) {
        message.Set(m_description + QStringLiteral(" save error"),
                    RecordErrorText(QStringLiteral("saving"), QString()) + QStringLiteral("%1 - %2\n\nThe record was NOT saved.")
                        .arg(e.Code()).arg(e.Message()),
                    mtWarning);
        return false;
    }
    const QString opening = QStringLiteral("An error occurred saving the ") + m_description + QStringLiteral(" record.");
    // An empty holder is a refusal too: without the lock, others were free to take and change the
    // row in the meantime.
    if (m_holder.isEmpty()) {
        message.Set(QStringLiteral("Record save error"),
                    opening + QStringLiteral("  The record has been unlocked by another user.")
                        + QStringLiteral("\n\nPlease select the record again to enter your changes."),
                    mtInformation, LockHelpContext);
        return false;
    }
    if (m_holder == user || HolderDisplayName(m_holder) == QLatin1String("an Unknown User")) {
        // Holding the lock is not enough: another copy signed in as the same user holds it too, and may
        // have saved since this record was read. The lock stays; the record shows the stored row.
        if (StoredRowChanged(*table)) {
            // Fields first, then the snapshot from the same row. With m_modified cleared, a
            // repeated save of a keyed record has nothing to write until the user enters the
            // change again.
            ReloadStoredRow(*table);
            KeepStoredRow(*table);
            m_modified = false;
            SetChangedRowMessage(message, m_description);
            return false;
        }
        return true;
    }
    message.Set(QStringLiteral("Record save error"),
                opening + QStringLiteral("  The record is locked by ") + HolderDisplayName(m_holder)
                    + QStringLiteral(".") + QStringLiteral("\n\nPlease try your changes again later."),
                mtInformation, LockHelpContext);
    return false;
}

// Only the check; it stores nothing. TKeyedRecClass::Save does the writing and calls
// CheckSaveHolder itself, inside its transaction.
bool TSQLRecClass::Save(const QString &user)
{
    PendingMessage message;
    const bool ok = CheckSaveHolder(user, message);
    message.Show();
    return ok;
}

// Copies every column of the target that the source has too, by name, but the one named skip (the
// lock column going into the store, the deletion tag coming out of it).
static void CopyColumns(const db::Table &source, db::Table &target, const QString &skip)
{
    for (const QString &name : target.FieldNames()) {
        if (name.compare(skip, Qt::CaseInsensitive) == 0)
            continue;
        // Columns the source lacks are left as Append set them, so the two tables need not have
        // the same layout.
        if (source.FindField(name))
            target.SetField(name, source.Value(name));
    }
}

// Moves the current row into the store if the user holds its lock; a delete therefore needs a lock
// first when the table has a lock column. Returns false with message set when it refuses, but lets
// ERecDeleteDuplicateError through from MoveRow.
bool TSQLRecClass::CopyToStore(const QString &user, PendingMessage &message)
{
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin) {
        message.Set(QStringLiteral("Internal error."), NotInitialized, mtError);
        return false;
    }
    try {
        // As before a save, the holder is read fresh. The snapshot is not compared here: a row
        // changed since it was read goes into the store as it stands now.
        table->Refresh();
        const QString holder = ReadHolder(*table, user);
        if (holder.isEmpty()) {
            message.Set(QStringLiteral("Record delete error"),
                        QStringLiteral("An error occurred deleting the ") + m_description + QStringLiteral(" record.")
                            + QStringLiteral(" The record has been unlocked by another user.")
                            + QStringLiteral("\n\nPlease select the record again to enter your changes."),
                        mtInformation, LockHelpContext);
            return false;
        }
        if (holder != user && HolderDisplayName(holder) != QLatin1String("an Unknown User")) {
            message.Set(QStringLiteral("Record delete error"),
                        QStringLiteral("The record is locked by ") + HolderDisplayName(holder) + QStringLiteral(".")
                            + QStringLiteral("\n\nPlease try your delete again later."),
                        mtInformation, LockHelpContext);
            return false;
        }
    } catch (const db::EngineError &e) {
        SetMoveErrorMessage(message, StoreMove::Delete, e);
        return false;
    }
    return MoveRow(*table, *twin, StoreMove::Delete, message);
}

bool TSQLRecClass::Delete(const QString &user)
{
    PendingMessage message;
    const bool ok = CopyToStore(user, message);
    message.Show();
    return ok;
}

// The user plays no part: a row in the store is not checked for a lock. The caller must have
// placed the store's table on the row to bring back.
bool TSQLRecClass::CopyFromStore(const QString &user, PendingMessage &message)
{
    Q_UNUSED(user);
    db::Table *table = LiveTable();
    db::Table *twin = TwinTable();
    if (!table || !twin) {
        message.Set(QStringLiteral("Internal error"), NotInitialized, mtError);
        return false;
    }
    return MoveRow(*twin, *table, StoreMove::Restore, message);
}

// The row moves between the live table and the deleted-records store: appended to the target with
// every column the source has, but the lock column going into the store (which gets the deletion tag
// instead) and the tag coming out of it; then removed from the source. A key already in the target
// raises the move's duplicate error; any other engine error is the move's message.
bool TSQLRecClass::MoveRow(db::Table &source, db::Table &target, StoreMove move, PendingMessage &message)
{
    const bool deleting = move == StoreMove::Delete;
    try {
        target.Append();
        // The skipped name is a column of the target. Going into the store it is the deletion tag,
        // which the next step fills from m_deletionTag; coming back it is the lock column, so the
        // restored row doesn't take over a holder.
        CopyColumns(source, target, deleting ? DeletedByField : LockedByField);
        if (deleting)
            target.SetField(DeletedByField, m_deletionTag);
        // The new row is posted before the old one is removed, so a failed insert leaves the
        // source untouched. A failure between the two would leave the row in both tables, which is
        // why the keyed class wraps the move in a transaction.
        target.Post();
        source.Delete();
        return true;
    } catch (const db::EngineError &e) {
        // Takes the target out of the unfinished append, or the table would still carry it into
        // the next operation.
        CancelPending(&target);
        // A duplicate is thrown and not put into message, so it passes through the caller's
        // transaction guard and gets its own wording there, with the record's name.
        if (e.Code() == db::ErrorCode::DuplicateKey) {
            if (deleting)
                throw ERecDeleteDuplicateError(e.Message());
            throw ERecRestoreDuplicateError(e.Message());
        }
        SetMoveErrorMessage(message, move, e);
        return false;
    }
}

void TSQLRecClass::SetMoveErrorMessage(PendingMessage &message, StoreMove move, const db::EngineError &e) const
{
    const bool deleting = move == StoreMove::Delete;
    message.Set(deleting ? QStringLiteral("Record delete error") : QStringLiteral("Record restore error"),
                RecordErrorText(deleting ? QStringLiteral("deleting") : QStringLiteral("restoring"), m_description) + e.Message()
                    + (deleting ? QStringLiteral("\n\nThe record has NOT been deleted.")
                                : QStringLiteral("\n\nThe record has NOT been restored.")),
                mtWarning);
}

bool TSQLRecClass::Restore(const QString &user)
{
    PendingMessage message;
    const bool ok = CopyFromStore(user, message);
    message.Show();
    return ok;
}

// Locking adds that nothing was locked. Unlocking says no more than that the row is gone, since
// its lock went with it.
void TSQLRecClass::SetMissingRowMessage(PendingMessage &message, bool locking) const
{
    message.Set(locking ? QStringLiteral("Record lock error") : QStringLiteral("Record unlock error"),
                QStringLiteral("The ") + m_description
                    + QStringLiteral(" record no longer exists in the database.  It may have been deleted by another "
                                     "user.")
                    + (locking ? QStringLiteral("\n\nThe record was NOT locked.") : QString()),
                mtInformation, LockHelpContext);
}

// Takes the lock in steps: note the row's key, refresh, see who holds it, then claim it with a
// conditional UPDATE and compare the row with the snapshot. False comes with a message, except
// after an earlier refusal. The table must already stand on the record's row.
bool TSQLRecClass::LockRow(const QString &user, PendingMessage &message)
{
    db::Table *table = LiveTable();
    if (!table) {
        message.Set(QStringLiteral("Internal error"), NotInitialized + QStringLiteral(" The record has not been locked."),
                    mtError);
        return false;
    }
    m_reloaded = false; // tells only about this lock
    // Once refused, later attempts fail without a message, so the user isn't told again at each
    // change. Clear, and with it a fresh load, lifts this.
    if (m_refused)
        return false;
    const auto heldMessage = [this, &message](const QString &holder) {
        message.Set(QStringLiteral("Record lock error"),
                    QStringLiteral("The ") + m_description + QStringLiteral(" record is already locked by ")
                        + HolderDisplayName(holder) + QStringLiteral(".  You may view the information but may ")
                        + QStringLiteral("not save any changes.") + QStringLiteral("\n\nPlease try your update ")
                        + QStringLiteral("again later."),
                    mtInformation, LockHelpContext);
        m_refused = true;
    };
    const auto missingMessage = [this, &message]() { SetMissingRowMessage(message, true); };
    try {
        // The lock goes on the row the record stands for, found by its key: when that row has vanished
        // the refresh stands on a neighbour, which must never be taken instead.
        const RowKey key = CurrentRowKey(*table);
        if (!key.Valid()) {
            missingMessage();
            return false;
        }
        table->Refresh();
        if (!OnRow(*table, key)) {
            missingMessage();
            return false;
        }
        QString holder = ReadHolder(*table, user);
        // The lock is already this user's, perhaps from another copy signed in under the same
        // name. The row is not compared here; CheckSaveHolder does that before anything is
        // written.
        if (holder == user) {
            m_holder = holder;
            return true;
        }
        // The text "(null)" counts as no holder, as it does in the UPDATE below; the two tests
        // have to agree on what is free.
        if (!holder.isEmpty() && holder != QLatin1String("(null)")) {
            m_holder = holder;
            heldMessage(holder);
            return false;
        }
        // Check and write in one statement: the row is taken only while it is still free, so two copies
        // that both saw it free cannot both take it.
        db::Query update(table->GetDatabase());
        // One arg call fills each place with the same number, so LockedByField appears once here
        // and four times in the condition two lines on.
        update.AddLine(QStringLiteral("UPDATE %1 SET %2 = :LockUser").arg(QualifiedName(*table), LockedByField));
        update.AddLine(QStringLiteral("WHERE %1").arg(KeyCondition(key, update)));
        update.AddLine(QStringLiteral("AND (%1 IS NULL OR %1 = '' OR %1 = '(null)' OR %1 = :LockUser)").arg(LockedByField));
        update.SetParam(QStringLiteral("LockUser"), user);
        update.ExecSQL();
        const int taken = update.RowsAffected();
        // The UPDATE went through its own query, so the table's copy of the row is out of date
        // until this refresh.
        table->Refresh();
        // No row matched: it was deleted, or someone took the lock after the check above. The key
        // tells the two apart, and the holder is read again to name whoever has it now.
        if (taken == 0) {
            if (!OnRow(*table, key)) {
                missingMessage();
                return false;
            }
            holder = ReadHolder(*table, user);
            m_holder = holder;
            heldMessage(holder);
            return false;
        }
        if (StoredRowChanged(*table)) {
            // Taken, but the row is no longer the one this record shows: a save now would write the
            // other copy's changes over with old values. Give the lock back and show the stored row.
            db::Query release(table->GetDatabase());
            release.AddLine(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(QualifiedName(*table), LockedByField));
            // Bound to this user, so the lock is given back only if it is still the one just
            // taken.
            release.AddLine(QStringLiteral("WHERE %1 AND %2 = :LockUser").arg(KeyCondition(key, release), LockedByField));
            release.SetParam(QStringLiteral("LockUser"), user);
            release.ExecSQL();
            table->Refresh();
            ReloadStoredRow(*table);
            KeepStoredRow(*table);
            m_holder.clear();
            m_modified = false;
            // Tells the caller that the lock failed because the fields now show newer values, not
            // because someone else holds the row. m_refused stays false, so the next attempt can
            // succeed at once.
            m_reloaded = true;
            SetChangedRowMessage(message, m_description);
            return false;
        }
        m_holder = user;
        return true;
    } catch (const db::EngineError &e) {
        message.SetLockError(true, m_description, e.Message());
        return false;
    }
}

bool TSQLRecClass::Lock(const QString &user)
{
    PendingMessage message;
    const bool ok = LockRow(user, message);
    message.Show();
    return ok;
}

// Clears the lock column by key, and only where it names this user. True means the row doesn't
// need unlocking by this user any more, which includes the case where there was nothing to clear.
bool TSQLRecClass::UnlockRow(const QString &user, PendingMessage &message)
{
    db::Table *table = LiveTable();
    if (!table) {
        message.Set(QStringLiteral("Internal error"),
                    NotInitialized + QStringLiteral(" The record has not been unlocked."), mtError);
        return false;
    }
    try {
        // By key, like the lock: a vanished row is reported, and a neighbour's lock is never cleared.
        const RowKey key = CurrentRowKey(*table);
        if (key.Valid())
            table->Refresh();
        if (!key.Valid() || !OnRow(*table, key)) {
            SetMissingRowMessage(message, false);
            m_holder.clear();
            return false;
        }
        // No lock column, or a lock that isn't this user's: there is nothing to write.
        if (!table->FindField(LockedByField) || table->AsString(LockedByField) != user)
            return true;
        // Cleared only while it is still this user's: another user's lock is never removed.
        db::Query update(table->GetDatabase());
        update.AddLine(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(QualifiedName(*table), LockedByField));
        update.AddLine(QStringLiteral("WHERE %1 AND %2 = :LockUser").arg(KeyCondition(key, update), LockedByField));
        update.SetParam(QStringLiteral("LockUser"), user);
        update.ExecSQL();
        table->Refresh();
        m_holder.clear();
        return true;
    } catch (const db::EngineError &e) {
        message.SetLockError(false, m_description, e.Message());
        return false;
    }
}

bool TSQLRecClass::Unlock(const QString &user)
{
    PendingMessage message;
    const bool ok = UnlockRow(user, message);
    message.Show();
    return ok;
}

// --- TKeyedRecClass ----------------------------------------------------------------------------

void TKeyedRecClass::ReloadStoredRow(const db::Table &table)
{
    // The base class can't know the fields, so it calls this hook after finding a changed row; the
    // record then shows what the table holds.
    ReadFields(table);
}

// Tells a saved record from a new one by its key alone. Each part must be filled: 0, an empty
// text, an invalid date or a null means no key. A key of 7 and 3 counts, 7 and 0 doesn't, and
// neither does an empty list.
bool TKeyedRecClass::HasKey() const
{
    const QVariantList values = KeyValues();
    if (values.isEmpty())
        return false;
    for (const QVariant &value : values) {
        if (!value.isValid() || value.isNull())
            return false;
        switch (value.typeId()) {
        case QMetaType::QString:
            if (value.toString().isEmpty())
                return false;
            break;
        case QMetaType::QDate:
            if (!value.toDate().isValid())
                return false;
            break;
        default:
            if (value.toLongLong() == 0)
                return false;
        }
    }
    return true;
}

// The default just reports the engine's error and returns, after which Save returns false. A
// record class overrides it to throw an exception of its own for a duplicate.
void TKeyedRecClass::RaiseDuplicate(const db::EngineError &error)
{
    RecordMessageDlg(m_description + QStringLiteral(" save error"),
                     RecordErrorText(QStringLiteral("saving"), QString()) + QStringLiteral("%1 - %2\n\nThe record was NOT saved.")
                         .arg(error.Code())
                         .arg(error.Message()),
                     mtWarning, mbOK);
}

QString TKeyedRecClass::MissingRecordText() const
{
    return QStringLiteral("The ") + m_description + QStringLiteral(" record for ") + KeyWording()
           + QStringLiteral(" no longer exists in the database.\n\nDo you want to re-create the record?");
}

// Finds a row through the named index, whose columns must match values in order, and fills the
// record from it. The record is cleared first, so after a failed load it has no snapshot and no
// holder left from an earlier row.
void TKeyedRecClass::LoadRow(const QVariantList &values, const QString &keyWording, const QString &indexName)
{
    Clear();
    db::Table *table = LiveTable();
    if (!table)
        throw ERecNotFoundError(NotInitialized);
    table->SetIndexName(indexName);
    bool found = false;
    try {
        found = table->FindKey(values);
    } catch (...) {
        // The table object is shared by the records of this kind, so the index has to go back to
        // the default on this way out too; LocateRow searches it by KeyValues.
        table->SetIndexName(QString());
        throw;
    }
    if (found) {
        ReadFields(*table);
        KeepStoredRow(*table);
        // Unlike ReadHolder, a missing lock column gives an empty holder here: loading a row
        // doesn't make the reader its holder.
        m_holder = table->FindField(LockedByField) ? table->AsString(LockedByField) : QString();
    }
    // Put back only after the fields and the snapshot have been read, so reading doesn't depend on
    // where the table stands after the change of index.
    table->SetIndexName(QString());
    if (!found)
        throw ERecNotFoundError(QStringLiteral("Could not locate the ") + m_description + QStringLiteral(" record for ")
                                + keyWording + QStringLiteral("."));
    m_modified = false;
}

// Besides answering whether the row exists, this places the table on it, and the base class's
// lock, save and delete steps work on that position. False for a record without a full key.
bool TKeyedRecClass::LocateRow()
{
    db::Table *table = LiveTable();
    if (!table || !HasKey())
        return false;
    table->SetIndexName(QString());
    return table->FindKey(KeyValues());
}

// The result isn't needed here: a refused lock has shown its message, and a save checks the holder
// in the table again.
void TKeyedRecClass::LockOnFirstChange()
{
    Lock(CurrentUserName);
}

// True for a new record and for one whose row is there. Only a record that has a key but no row
// leads to the question.
bool TKeyedRecClass::ConfirmIfMissing()
{
    if (!HasKey() || LocateRow())
        return true;
    return ConfirmRecreate(m_description + QStringLiteral(" is missing"), MissingRecordText());
}

// Writes the record if it was changed: edits its row, appends a new one under a fresh id, or
// re-creates a vanished one once the user has agreed. On success the lock is gone and the record
// shows the row as stored. On failure the changes stay in memory, unless CheckSaveHolder replaced
// them with the stored row.
bool TKeyedRecClass::Save(const QString &user)
{
    // An unchanged record counts as saved, but nothing is written, so a lock it holds stays until
    // Unlock.
    if (!m_modified)
        return true;
    db::Table *table = LiveTable();
    if (!table) {
        RecordMessageDlg(QStringLiteral("Internal error."), NotInitialized, mtError, mbOK);
        return false;
    }
    PendingMessage message;
    bool assignedNewID = false;
    const RecreateAnswerScope answer{m_recreateConfirmed}; // asked before the write transaction starts
    try {
        // Runs before the guard opens, because ConfirmRecreate would refuse to ask inside a
        // transaction.
        if (!ConfirmIfMissing())
            return false;
        {
            // The holder check and the write run in one write transaction, so nobody can take the row
            // between them.
            db::TransactionGuard guard{&table->GetDatabase()};
            // The row is looked up again although ConfirmIfMissing just did so: it may have been
            // deleted while the question was on screen or before the transaction began.
            if (HasKey() && LocateRow()) {
                if (!CheckSaveHolder(user, message)) {
                    // Rolled back before the message is shown. With the transaction still open,
                    // RecordMessageDlg would put the message off.
                    guard.Rollback();
                    message.Show();
                    return false;
                }
                table->Edit();
            } else if (HasKey()) {
                if (!m_recreateConfirmed) { // vanished after the question
                    guard.Rollback();
                    ReportVanished();
                    return false;
                }
                table->Append(); // re-created under its old key
            } else {
                if (!CounterName().isEmpty()) {
                    // The record gets its id before WriteFields runs, so the key can be written
                    // with the other fields. The flag lets the error path take the id back.
                    AssignNewID(GetNextID(CounterName(), DataModule()));
                    assignedNewID = true;
                }
                table->Append();
            }
            WriteFields(*table);
            // Null goes in by the same Post as the values, so the save and the unlock can't come
            // apart.
            if (table->FindField(LockedByField))
                table->SetField(LockedByField, QVariant()); // a save also unlocks
            table->Post();
            guard.Commit();
        }
        table->Refresh(); // the row as stored (texts cut to their columns), which later locks compare with
        // The fields are read back before the snapshot is taken. If a text of 60 characters were
        // stored as 50, a record still showing 60 would differ from its own snapshot.
        ReadFields(*table);
        KeepStoredRow(*table);
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        // Ends an edit or append that was under way when the error came, so the table can be moved
        // and used again.
        CancelPending(table);
        // The row was never written: a retry must ask for a new id again, not for a missing record.
        if (assignedNewID)
            ClearKey();
        if (e.Code() == db::ErrorCode::DuplicateKey) {
            RaiseDuplicate(e);
            return false;
        }
        RecordMessageDlg(m_description + QStringLiteral(" save error"),
                         RecordErrorText(QStringLiteral("saving"), QString()) + QStringLiteral("%1 - %2\n\nThe record was NOT saved.")
                             .arg(e.Code())
                             .arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
}

// Moves the row and what depends on it into the store in one transaction, then leaves an empty
// record without a key. It throws ERecDeleteFailedError when the row can't be found at the start;
// refusals and engine errors are shown and give false.
bool TKeyedRecClass::Delete(const QString &user)
{
    db::Table *table = LiveTable();
    if (!table || !TwinTable()) {
        RecordMessageDlg(QStringLiteral("Internal error."), NotInitialized, mtError, mbOK);
        return false;
    }
    if (!LocateRow())
        throw ERecDeleteFailedError(QStringLiteral("Could not locate ") + m_description + QStringLiteral(" record for ")
                                    + KeyWording() + QStringLiteral("."));
    PendingMessage message;
    try {
        {
            // Covers the live database and the store, so neither the copy nor the removal stays
            // without the other.
            db::TransactionGuard guard{&table->GetDatabase(), StoreDatabase()};
            // The order counts: LocateRow places the table, CopyToStore checks the lock and moves
            // the row, and DeleteDependents runs only after that. The first to fail stops the
            // rest, and the rollback undoes what was done.
            if (!LocateRow() || !CopyToStore(user, message) || !DeleteDependents(user)) {
                guard.Rollback();
                message.Show();
                return false;
            }
            guard.Commit();
        }
    } catch (const ERecDeleteDuplicateError &) {
        // The guard's block has been left by the time this runs, so the transaction has ended and
        // the message can be shown at once.
        RecordMessageDlg(m_description + QStringLiteral(" delete error"),
                         QStringLiteral("You have already deleted a ") + m_description + QStringLiteral(" record for ")
                             + DisplayName() + QStringLiteral(".  This record cannot be deleted."),
                         mtWarning, mbOK);
        return false;
    } catch (const db::EngineError &e) {
        RecordMessageDlg(m_description + QStringLiteral(" delete error"),
                         RecordErrorText(QStringLiteral("deleting"), m_description) + QStringLiteral("\n\n%1 - %2.").arg(e.Code()).arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
    // Clear leaves the key alone, so ClearKey has to follow; otherwise a later save would look for
    // the deleted row and ask to re-create it.
    Clear();
    ClearKey();
    return true;
}

// Brings a deleted row back by key, with its dependents, in one transaction over both databases.
// The key must be set beforehand. The record ends up empty even on success, so load it again to
// show the restored row.
bool TKeyedRecClass::Restore(const QString &user)
{
    db::Table *twin = TwinTable();
    if (!LiveTable() || !twin) {
        RecordMessageDlg(QStringLiteral("Internal error"), NotInitialized, mtError, mbOK);
        return false;
    }
    twin->SetIndexName(QString());
    if (!HasKey() || !twin->FindKey(KeyValues()))
        throw ERecRestoreFailedError(QStringLiteral("Could not locate the deleted ") + m_description
                                     + QStringLiteral(" record for ") + KeyWording() + QStringLiteral("."));
    ReadFields(*twin); // the deleted row's values name it in the messages
    // Taken while the fields still hold the deleted row, for the message about a row that has been
    // re-created in the meantime.
    const QString name = DisplayName();
    PendingMessage message;
    try {
        {
            db::TransactionGuard guard{DataDatabase(), StoreDatabase()};
            // The main row goes back first, so rows that refer to it find it there when
            // RestoreDependents adds them.
            if (!CopyFromStore(user, message) || !RestoreDependents(user)) {
                guard.Rollback();
                message.Show();
                return false;
            }
            guard.Commit();
        }
    } catch (const ERecRestoreDuplicateError &) {
        RecordMessageDlg(m_description + QStringLiteral(" restore error"),
                         QStringLiteral("The ") + name + QStringLiteral(" ") + m_description
                             + QStringLiteral(" record has already been re-created.  ")
                             + QStringLiteral("This record can not be restored."),
                         mtWarning, mbOK);
        return false;
    } catch (const db::EngineError &e) {
        RecordMessageDlg(m_description + QStringLiteral(" restore error"),
                         RecordErrorText(QStringLiteral("restoring"), m_description) + QStringLiteral("\n\n%1 - %2.").arg(e.Code()).arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
    Clear();
    ClearKey();
    return true;
}

// Returns false in each case, so callers can report and leave in one statement. For an unlock the
// holder is forgotten too, as there is no row left to hold.
bool TSQLRecClass::ReportMissingRow(bool locking)
{
    PendingMessage message;
    SetMissingRowMessage(message, locking);
    if (!locking)
        m_holder.clear();
    message.Show();
    return false;
}

// Places the table by key before the base class locks whatever row it stands on. Three cases: the
// row is there and is locked, it was read once and is now gone, or the record has never been
// stored.
bool TKeyedRecClass::Lock(const QString &user)
{
    try {
        if (LocateRow())
            return TSQLRecClass::Lock(user);
        // m_stored tells a vanished row from a new record. Without the test, a deleted record
        // would count as locked.
        if (m_stored) // its row is gone: the table stands elsewhere now
            return ReportMissingRow(true);
    } catch (const db::EngineError &e) {
        PendingMessage message;
        message.SetLockError(true, m_description, e.Message());
        message.Show();
        return false;
    }
    // Not saved yet: nothing to mark in the table.
    m_holder = user;
    return true;
}

// Mirrors Lock: the row is found by key first, a vanished one is reported, and a record not yet
// stored only forgets its holder.
bool TKeyedRecClass::Unlock(const QString &user)
{
    try {
        if (LocateRow())
            return TSQLRecClass::Unlock(user);
        if (m_stored)
            return ReportMissingRow(false);
    } catch (const db::EngineError &e) {
        PendingMessage message;
        message.SetLockError(false, m_description, e.Message());
        message.Show();
        return false;
    }
    m_holder.clear();
    return true;
}

// Runs body in a transaction on the global data module's database and commits only if it returns
// true. False, or an exception leaving body, ends it without a commit. Without a data module, body
// isn't run and the result is false.
bool RunInDataTransaction(const std::function<bool()> &body)
{
    if (!DaysawayDataMod)
        return false;
    db::TransactionGuard guard{&DaysawayDataMod->DaysawayDB};
    if (!body())
        return false; // the guard rolls back what it started
    guard.Commit();
    return true;
}

// --- TRecordLock ------------------------------------------------------------------------------------------

TRecordLock::TRecordLock(TSQLRecClass &record, const QString &user)
    : m_record(record), m_user(user), m_held(record.Lock(user))
{
}

// Gives the lock back at the end of the scope unless Release has already done so. An exception
// must not leave a destructor, as that would end the program, so it is caught here.
TRecordLock::~TRecordLock()
{
    try {
        Release();
    } catch (...) {
        // Leaving by an error already on its way: the lock is the other copies' to see as stale.
    }
}

// Call it directly when the result of the unlock matters, since the destructor drops it. True when
// there was nothing to release, be it a lock that was refused or one already given back.
bool TRecordLock::Release()
{
    if (!m_held)
        return true;
    // Cleared before Unlock is called, so a failed or throwing unlock isn't tried a second time by
    // the destructor.
    m_held = false;
    return m_record.Unlock(m_user);
}
