#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/AppMessage.h"
#include "core/records/RecErrors.h"

class TDaysawayDataMod;
class TDeletedDataMod;
namespace db {
class Database;
class Dataset;
class EngineError;
class Table;
} // namespace db

// How every record's engine-error message opens: "The following error occurred <doing> the <what>
// record: " (without a `what`: "... the record: ").
QString RecordErrorText(const QString &doing, const QString &what);

// Help context of every lock-conflict message.
constexpr int LockHelpContext = 7100;

class TSQLRecClass;

// Holds a record's lock for as long as it lives, as a pair of Lock and Unlock would: leaving, an error on
// the way included, unlocks (the user's own mark only). Held() says whether the lock was had; Release()
// unlocks early and says whether that worked; Dismiss() forgets the lock of a row that is gone.
class TRecordLock {
public:
    TRecordLock(TSQLRecClass &record, const QString &user);
    ~TRecordLock();
    TRecordLock(const TRecordLock &) = delete;
    TRecordLock &operator=(const TRecordLock &) = delete;

    bool Held() const { return m_held; }
    bool Release();
    void Dismiss() { m_held = false; }

private:
    TSQLRecClass &m_record;
    QString m_user;
    bool m_held;
};

// "another user" for a holder beginning with "*", else the holder itself.
QString HolderDisplayName(const QString &holder);

// The message box of the record operations. While a write transaction is open every other copy that
// wants to write waits on it, so a plain message (OK only) is kept back then and shown, in order, once
// the last open transaction has ended. A question cannot wait: it is shown at once, and callers ask
// theirs before their transaction starts.
int RecordMessageDlg(const QString &instruction, const QString &content, TMsgDlgType type, int buttons,
                     int helpContext = 0);

// The base of every record class: one row of one table held in fields of the object. Rows being edited
// are marked by the user's name in their LockedBy column instead of engine record locks; deleted rows go
// to the deleted-records store, from which they can be restored in the same run. The base operations
// work on the table's current row, which the subclass positions first.
class TSQLRecClass {
public:
    TSQLRecClass();
    virtual ~TSQLRecClass();
    TSQLRecClass(const TSQLRecClass &) = delete;
    TSQLRecClass &operator=(const TSQLRecClass &) = delete;

    virtual void Clear();
    virtual bool Save(const QString &user);    // the holder check
    virtual bool Delete(const QString &user);  // current row into the store, then deleted
    virtual bool Restore(const QString &user); // current row of the store back into the table
    virtual bool Lock(const QString &user);
    virtual bool Unlock(const QString &user);

    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    QString Holder() const { return m_holder; }
    bool Refused() const { return m_refused; }
    QString Description() const { return m_description; }
    QString ComponentName() const { return m_componentName; }
    QString DeletionTag() const { return m_deletionTag; }
    void ForgetRecreateAnswer() { m_recreateConfirmed = false; }
    void SetDeletionTag(const QString &tag) { m_deletionTag = tag; }

    // The data module the record works through; the program's own (DaysawayDataMod) unless bound to
    // another (a second copy in tests). The store is the data module's.
    void SetDataModule(TDaysawayDataMod *dataMod) { m_dataMod = dataMod; }
    TDaysawayDataMod *DataModule() const;
    TDeletedDataMod *Store() const;
    db::Table *LiveTable() const;   // nullptr without a component name or data module
    db::Table *TwinTable() const;   // the store's component name + "Delete"
    db::Database *DataDatabase() const;
    db::Database *StoreDatabase() const;

    // A message the caller shows once the transaction it runs in has ended, so that no copy waits on
    // another while a message box is open.
    struct PendingMessage {
        bool Any = false;
        QString Title, Text;
        int Type = 0; // TMsgDlgType
        int HelpContext = 0;
        void Set(const QString &title, const QString &text, int type, int help = 0)
        {
            Any = true;
            Title = title;
            Text = text;
            Type = type;
            HelpContext = help;
        }
        void Show() const;
        // "The following error occurred locking (unlocking) the <description> record: ...".
        void SetLockError(bool locking, const QString &description, const QString &engineMessage);
    };

protected:
    // Whether a record whose row has vanished may be written again under its key: the re-create
    // question, asked only while no write transaction is open. Inside one (a caller's) it cannot be
    // asked; the save is refused then and says so once the transaction has ended. The answer holds
    // for the save that follows (a list asks for all its items before it starts writing).
    bool ConfirmRecreate(const QString &title, const QString &question);
    // Refuses to write a row that vanished without the user's yes.
    void ReportVanished();
    bool m_recreateConfirmed = false;
    // Forgets the answer when the save that asked for it ends, however it ends.
    struct RecreateAnswerScope {
        bool &confirmed;
        ~RecreateAnswerScope() { confirmed = false; }
    };

    // The steps of the base operations without their messages; each returns false with the message left
    // in `message`. Engine errors other than duplicates are turned into messages too.
    bool CheckSaveHolder(const QString &user, PendingMessage &message);
    bool CopyToStore(const QString &user, PendingMessage &message);   // ERecDeleteDuplicateError
    bool CopyFromStore(const QString &user, PendingMessage &message); // ERecRestoreDuplicateError
    // Moving the row into the deleted-records store or back out of it: one step with two directions.
    enum class StoreMove { Delete, Restore };
    bool MoveRow(db::Table &source, db::Table &target, StoreMove move, PendingMessage &message);
    void SetMoveErrorMessage(PendingMessage &message, StoreMove move, const db::EngineError &e) const;
    bool LockRow(const QString &user, PendingMessage &message);
    bool UnlockRow(const QString &user, PendingMessage &message);
    // A lock or unlock of a row that has vanished: "no longer exists", never a neighbour's row.
    void SetMissingRowMessage(PendingMessage &message, bool locking) const;
    bool ReportMissingRow(bool locking); // shows it; false
    // The current row's LockedBy; the user for a table without that column.
    QString ReadHolder(db::Table &table, const QString &user) const;

    bool m_modified = false;
    QString m_holder;
    QString m_description;
    QString m_componentName;
    bool m_refused = false;
    QString m_deletionTag;
    // The record was read from its row or written to it: a row that is not found is then one that
    // vanished, not one that was never saved.
    bool m_stored = false;

    // Lost updates between copies: the row as this record last read or wrote it (every column but
    // LockedBy). When the record takes its lock and the stored row differs, another copy changed it
    // meanwhile: the lock is given back, the record reloads the stored row, and the change is refused.
    // `row` is the table positioned on the record's row, or a query row over every column of the table.
    virtual void KeepStoredRow(const db::Dataset &row);
    // The row as kept, which a lock or a save compares with the row on disk; empty when the record never
    // read it. A record that holds its row's columns in fields of its own gives it from them instead of
    // a copy of the row: a list of many records then keeps no copy of each, and the comparison is made
    // only for the row being changed, locked or saved.
    virtual QVariantMap RowAsRead() const { return m_storedRow; }
    // The row as kept, for the states a rolled-back transaction puts back: a save that was undone must
    // not leave its own write behind as the row this record last saw.
    const QVariantMap &StoredRow() const { return m_storedRow; }
    void SetStoredRow(const QVariantMap &row) { m_storedRow = row; }
    // Reads the stored row into the record's fields (the current row of the table). Default: nothing.
    virtual void ReloadStoredRow(const db::Table &table) { Q_UNUSED(table); }
    // Set by a lock that reloaded the record; the setter that asked for the lock then drops its change.
    bool TakeReloaded()
    {
        const bool reloaded = m_reloaded;
        m_reloaded = false;
        return reloaded;
    }

private:
    bool StoredRowChanged(const db::Table &table) const;

    TDaysawayDataMod *m_dataMod = nullptr;
    QVariantMap m_storedRow;
    bool m_reloaded = false;
};

// The shape every record class follows: load by key, setters that lock on the first change, Save with the
// re-create question, Delete and Restore in one transaction over the data file and the store with the
// record's cascades, Lock and Unlock by key. A record class gives its columns, key, texts and cascades
// through the hooks below.
class TKeyedRecClass : public TSQLRecClass {
public:
    bool Save(const QString &user) override;
    // A known key whose row has vanished: the re-create question (see ConfirmRecreate). True when the
    // row is there, the key is new, or the user said yes.
    bool ConfirmIfMissing();
    bool Delete(const QString &user) override;
    bool Restore(const QString &user) override;
    bool Lock(const QString &user) override;
    bool Unlock(const QString &user) override;

protected:
    // --- hooks ---------------------------------------------------------------------------------
    virtual QVariantList KeyValues() const = 0;          // in the order of the primary index
    virtual bool HasKey() const;                         // every key value set (not 0, not empty)
    virtual void ClearKey() = 0;                         // key fields to 0 or empty
    virtual QString KeyWording() const = 0;              // "department ID 5": "... record for " + this
    virtual QString DisplayName() const = 0;             // the record's name in delete and restore texts
    virtual void ReadFields(const db::Dataset &row) = 0; // every column (key included) into the fields
    virtual void WriteFields(db::Table &table) = 0;      // every column (key included) from the fields
    virtual QString CounterName() const { return QString(); } // GetNextID key word; empty: no counter
    virtual void AssignNewID(int id) { Q_UNUSED(id); }
    virtual bool LocksOnFirstChange() const { return true; }
    // The record's duplicate exception for a duplicate key on save (EDupDeptNameError and its kin).
    // Default: the save error message and false.
    virtual void RaiseDuplicate(const db::EngineError &error);
    void ReloadStoredRow(const db::Table &table) override;
    // The re-create question's text for a known key whose row has vanished.
    virtual QString MissingRecordText() const;
    // Dependent updates and cascades, run inside the delete's (restore's) transaction after the row
    // itself; false, or an engine error, rolls everything back. The failing step shows its own message.
    virtual bool DeleteDependents(const QString &user) { Q_UNUSED(user); return true; }
    virtual bool RestoreDependents(const QString &user) { Q_UNUSED(user); return true; }

    // --- helpers for the record classes --------------------------------------------------------
    // Clear, then locate the row by the values on the index (primary when empty) and read it. A missing
    // row raises ERecNotFoundError naming `keyWording`.
    void LoadRow(const QVariantList &values, const QString &keyWording, const QString &indexName = QString());
    // Positions the live table on the record's row by its key; false when it is not there.
    bool LocateRow();

    // Setter body: a value that differs marks the record modified; the first change of a clean record
    // locks its row for the current user first.
    template <typename T> void Change(T &field, const T &value)
    {
        if (field == value)
            return;
        if (!m_modified && LocksOnFirstChange()) {
            LockOnFirstChange();
            if (TakeReloaded())
                return; // another copy changed the row: the record shows that now, not this change
        }
        field = value;
        m_modified = true;
    }

private:
    void LockOnFirstChange();
};

// Runs body inside a transaction on the program's data database, started only when none is active:
// committed when body returns true, rolled back when it returns false or throws. False without a data
// module.
bool RunInDataTransaction(const std::function<bool()> &body);

// A list of records of one kind that the list owns; each list class adds its loading and saving.
template <typename T> class TRecordList {
public:
    T *Items(int index) const { return m_items.at(size_t(index)).get(); }
    int Count() const { return int(m_items.size()); }
    void ClearItems() { m_items.clear(); }
    bool Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return true;
    }
    bool Remove(int index) // from the list only
    {
        if (index < 0 || index >= Count())
            return false;
        m_items.erase(m_items.begin() + index);
        return true;
    }
    bool AnyModified() const
    {
        for (const auto &item : m_items)
            if (item->Modified())
                return true;
        return false;
    }
    void SetModifiedAll(bool value)
    {
        for (auto &item : m_items)
            item->SetModified(value);
    }
    // Locking or unlocking a list runs in one transaction: all or nothing.
    bool LockAll(const QString &user)
    {
        return RunInDataTransaction([&] { return EachSucceeds([&](T &item) { return item.Lock(user); }); });
    }
    bool UnlockAll(const QString &user)
    {
        return RunInDataTransaction([&] { return EachSucceeds([&](T &item) { return item.Unlock(user); }); });
    }

protected:
    // The re-create questions of the items to save whose rows vanished, asked before the list's
    // transaction starts, since nobody may wait on them: the index of the first no, or -1. Every answer
    // is forgotten when the returned scope ends, so it serves this save only.
    struct AnswersScope {
        TRecordList &list;
        ~AnswersScope()
        {
            for (auto &item : list.m_items)
                item->ForgetRecreateAnswer();
        }
    };
    template <typename ToSave> int ConfirmMissingItems(ToSave toSave)
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (toSave(*m_items[i]) && m_items[i]->Modified() && !m_items[i]->ConfirmIfMissing())
                return int(i);
        return -1;
    }

    template <typename Step> bool EachSucceeds(Step step)
    {
        for (auto &item : m_items)
            if (!step(*item))
                return false;
        return true;
    }
    // Every item's state, to be put back when the transaction of a list save is rolled back, so that no
    // item is left marked as saved.
    auto KeepStates() const
    {
        std::vector<decltype(m_items.front()->State())> kept;
        for (const auto &item : m_items)
            kept.push_back(item->State());
        return kept;
    }
    template <typename States> void PutBackStates(const States &kept)
    {
        for (size_t i = 0; i < m_items.size() && i < kept.size(); ++i)
            m_items[i]->SetState(kept[i]);
    }

    std::vector<std::unique_ptr<T>> m_items;
};
