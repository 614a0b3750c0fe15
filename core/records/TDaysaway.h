#pragma once

#include <QList>
#include <QMultiHash>
#include <QString>
#include <memory>
#include <vector>

#include "core/DateLib.h"
#include "core/records/TSQLRec.h"
#include "platform/db/FieldDefs.h"

class TDaysawayDataMod;
namespace db {
class Cursor;
}

// Colour of window text, the colour a reason that no longer exists is drawn in.
constexpr int clWindowText = -16777208;

// Raised by Save for an EmpID, WeekDate and ReasonID that are already stored.
class EDuplicateDAKeyError : public ERecError {
public:
    using ERecError::ERecError;
};

// Where each column of table Daysaway is in a statement's result, with its declared type: found once for
// the statement, so that each of its rows is read by position.
struct TEntryColumns {
    explicit TEntryColumns(const db::FieldDefs &fields); // EngineError(NoSuchField) for a missing column
    struct TColumn {
        int At = -1;
        db::FieldType Type = db::FieldType::String;
    };
    TColumn EmpID, WeekDate, ReasonID, Hours, Comments, RecType, ApprovedBy, ApprovedWhen, LockedBy;
};

// One row of table Daysaway: an employee entry (EmpID > 0, "E"), a global entry (EmpID 0, "G") or an
// exemption that takes a global entry off one employee (EmpID = minus the employee's id, "D").
// Save, Delete, Lock and Unlock address the stored row this object was loaded from (EmpID with the loaded
// day and reason); an object never loaded adds a new row at every save.
class TDaysawayRecClass : public TSQLRecClass {
public:
    TDaysawayRecClass();

    int EmpID = 0; // written directly by callers

    void Clear() override;
    bool Save(const QString &user) override;      // EDuplicateDAKeyError
    bool Delete(const QString &user) override;    // ERecDeleteFailedError
    bool Restore(const QString &user) override;   // ERecRestoreFailedError
    bool Lock(const QString &user) override;
    bool Unlock(const QString &user) override;
    // A loaded entry whose row has vanished: the re-create question, asked before any write
    // transaction. True when the row is there, the entry is new, or the user said yes.
    bool ConfirmIfMissing();

    // Reads the row (EmpID, WeekDate, ReasonID); nothing when ReasonID is 0. ERecNotFoundError.
    void Load();
    // The same record as Load, taken from the current row of a cursor over every column of table
    // Daysaway ("select * from Daysaway ...") instead of a lookup of its own: for lists that read many
    // entries with one statement. Sets the key (EmpID, WeekDate, ReasonID) from the row too.
    void LoadFromRow(const db::Cursor &row, const TEntryColumns &columns);

    int ReasonID() const { return m_reasonID; }
    TDate WeekDate() const { return m_weekDate; }
    float Hours() const { return m_hours; }
    QString Comments() const { return m_comments; }
    QString RecType() const { return m_recType; }
    int LoadedReasonID() const { return m_loadedReasonID; }
    TDate LoadedWeekDate() const { return m_loadedWeekDate; }

    void SetReasonID(int value);
    void SetWeekDate(TDate value);
    void SetHours(float value);
    void SetComments(const QString &value);

    bool GetModified() const { return m_modified; }
    // Turning the flag on for a clean record locks its row for the current user first.
    void SetModified(bool value);

    QString GetReasonName();
    int GetReasonColor();

    // Takes this loaded global entry off one employee: a copy under the employee's id in the store (so the
    // restore window lists it) and an exemption row in the table. The global row itself is unchanged.
    bool ExemptFromGlobal(const QString &user, int exemptEmpID);
    // Undoes an exemption named by EmpID (the employee), WeekDate and ReasonID. ERecRestoreFailedError
    // when the store copy or the exemption row is missing; then nothing is changed.
    bool UndoExemption();

    // What a save changes in the object, so that the owner of a transaction that was rolled back can put
    // the object back and the next save writes again.
    // The row as last read or written, beyond its key: every other column but LockedBy in the form the
    // table gives it. Held in the record's fields instead of a copy of the row, so that a list of many
    // entries keeps no copy of each; the lost-update check of a lock or save compares it with the row on
    // disk. Empty for an entry never read.
    struct TRowAsRead {
        bool Kept = false;
        QVariant Hours, Comments, RecType, ApprovedBy, ApprovedWhen;
    };
    struct SavedState {
        bool Modified = false;
        int LoadedReasonID = 0;
        TDate LoadedWeekDate = 0;
        TRowAsRead Read;
    };
    SavedState State() const { return {m_modified, m_loadedReasonID, m_loadedWeekDate, m_read}; }
    void SetState(const SavedState &state);

private:
    friend class TDaysawayListClass;
    friend class TDaysawayReportListClass;

    bool LocateLoaded();
    bool BeginChange(); // the first change locks; false when it found the row changed and reloaded
    void ReloadStoredRow(const db::Table &table) override;
    void KeepStoredRow(const db::Dataset &row) override;
    QVariantMap RowAsRead() const override;
    void ShowRowAsRead(); // the kept row into the fields the record shows and changes
    void TakeLoadedRow(const QString &holder); // after the kept row is read: the loaded key, fields, holder
    void ReadReason();
    QString KeyText(TDate date, int reasonID) const;

    int m_reasonID = 0;
    int m_loadedReasonID = 0;
    TDate m_weekDate = 0;
    TDate m_loadedWeekDate = 0;
    float m_hours = 0;
    QString m_comments;
    QString m_recType;
    QString m_reasonName;
    int m_reasonColor = clWindowText;
    TRowAsRead m_read;
};

// The exemptions of a date range: for each day, the (employee, reason) pairs taken off a global entry.
class TExemptionList {
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    void Add(TDate date, int empID, int reasonID) { m_items.insert(date, {empID, reasonID}); }
    bool Contains(TDate date, int empID, int reasonID) const { return m_items.contains(date, {empID, reasonID}); }

private:
    QMultiHash<TDate, QPair<int, int>> m_items;
};

// The exemptions of one employee (empID > 0) or of every employee (0) between the two days.
void LoadExemptions(TExemptionList &list, int empID, TDate startDate, TDate endDate,
                    TDaysawayDataMod *dataMod = nullptr);
// Whether an exemption can take a row of the given kind off the employee at all: never an employee
// entry ("E"), and only for an employee (an exemption names its employee by a positive id).
bool CanBeExempt(const QString &recType, int empID);
// Whether a row of the given kind is taken off the employee.
bool IsExempt(const TExemptionList &list, const QString &recType, int empID, int reasonID, TDate date);

// The entries of one employee with the global entries not exempted for that employee (or the global entries
// alone for EmpID 0) in a date range, for the entry dialog.
class TDaysawayListClass {
public:
    TDaysawayListClass() = default;
    TDaysawayListClass(const TDaysawayListClass &) = delete;
    TDaysawayListClass &operator=(const TDaysawayListClass &) = delete;

    int EmpID = 0;
    TDate StartDate = 0;
    TDate EndDate = 0;   // 0 loads up to 2999-12-31 (and is replaced by it)
    float TotalHours = 0;
    bool LockFailed = false;
    bool HasDeleted = false;

    TDaysawayRecClass *Items(int index) const { return m_items.at(size_t(index)).get(); }
    int Count() const { return int(m_items.size()); }
    void ClearItems();
    // Takes over an item made by the caller (a new entry of the dialog).
    void Add(std::unique_ptr<TDaysawayRecClass> item) { m_items.push_back(std::move(item)); }

    bool LoadEntries();
    // The index of the first item whose save failed, or -1. A failure or a duplicate key rolls back every
    // row this call wrote and puts the items' modified flags and loaded keys back, so the user can retry.
    int SaveAll(const QString &user);
    bool LockAll(const QString &user);
    bool UnlockAll(const QString &user);

    void SetDataModule(TDaysawayDataMod *dataMod) { m_dataMod = dataMod; }

private:
    TDaysawayDataMod *DataModule() const;
    std::vector<std::unique_ptr<TDaysawayRecClass>> m_items;
    TDaysawayDataMod *m_dataMod = nullptr;
};


// The key of one user-deleted entry waiting in the store, and whether it is a global entry (one taken off
// the employee, or one of the global list itself).
struct TDeletedEntryKey {
    TDate WeekDate = 0;
    int ReasonID = 0;
    bool Global = false;
};
// The user-deleted entries of one employee (0: the global ones) in the store, in date and reason order,
// the order of the restore window's lines.
QList<TDeletedEntryKey> DeletedEntryKeys(int empID);
