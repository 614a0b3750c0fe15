/*
 * Keeps custom employee data items, and each employee's value of an item, as records on top of
 * TKeyedRecClass, and supplies the rows for the lists that show them. An item and its values are
 * tied together by a deletion tag: DeleteDependents marks the values it deletes with the item's
 * tag, and RestoreDependents later looks for that same tag in the store. Values have a Save of
 * their own that inserts or updates in one transaction. The grid and list functions return empty
 * results when the database they need is not there.
 */
#include "core/records/TUserField.h"
#include "platform/text/NameOrder.h"
#include "core/records/SortName.h"


#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/DateLib.h"
#include "core/records/RecHelpers.h"
#include "core/records/ExclusiveTableUse.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "core/WaitCursor.h"

namespace {

const QString CR2 = QStringLiteral("\n\n");

} // namespace

// --- TUserFieldRecClass ----------------------------------------------------------------------------

TUserFieldRecClass::TUserFieldRecClass()
{
    m_description = QStringLiteral("Custom Employee Data Item");
    m_componentName = QStringLiteral("tblFields");
    // Called from a constructor, this runs this class's own Clear, so a new item starts with no
    // description and active.
    Clear();
    FieldID = 0;
}

void TUserFieldRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_fieldDesc.clear();
    m_activeFlag = true;
}

// Sets the members directly and not through the setters, so filling the object from a row does not
// pass through Change as a user's edit does.
void TUserFieldRecClass::ReadFields(const db::Dataset &row)
{
    FieldID = row.AsInteger(QStringLiteral("FieldID"));
    m_fieldDesc = row.AsString(QStringLiteral("FieldDesc"));
    m_activeFlag = row.AsBoolean(QStringLiteral("ActiveFlag"));
}

void TUserFieldRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("FieldID"), FieldID);
    table.SetField(QStringLiteral("FieldDesc"), m_fieldDesc);
    table.SetField(QStringLiteral("ActiveFlag"), m_activeFlag);
}

// The engine's error is dropped: the user gets a sentence about the description, and callers can
// catch EDupFieldNameError by its type.
void TUserFieldRecClass::RaiseDuplicate(const db::EngineError &)
{
    // Must come before the throw, since nothing after it in this method would run.
    ResetCursor();
    throw EDupFieldNameError(QStringLiteral("This Item Description has already been used.  Please try another one."));
}

QString TUserFieldRecClass::MissingRecordText() const
{
    return QStringLiteral("The Custom Employee Data Item record no longer exists in the database. Do you want to "
                          "re-create the record?");
}

// FieldID 0 stands for an item not yet stored, so it gives a blank object without a lookup.
// Another id, say 7, is looked up by the key {7}, with "FieldID 7" as its wording.
void TUserFieldRecClass::Load()
{
    if (FieldID == 0) {
        Clear();
        return;
    }
    const int id = FieldID;
    LoadRow({id}, QStringLiteral("FieldID %1").arg(id));
}

bool TUserFieldRecClass::Delete(const QString &user)
{
    db::Table *table = LiveTable();
    if (!table)
        return TKeyedRecClass::Delete(user); // reports the missing component
    // A local object, so it lives until the base class's Delete below has returned and covers the
    // whole delete, not only the check.
    TExclusiveTableUse exclusive(*table);
    // Without exclusive use the method stops here, before a row of the item or of its values has
    // been touched.
    if (!exclusive.Acquire(QStringLiteral("Custom Employee Data Item")))
        return false;
    return TKeyedRecClass::Delete(user);
}

// Deletes the employees' values of this item one record at a time. The first value that cannot be
// locked or deleted ends the loop, and false tells the caller that the values are not all gone.
bool TUserFieldRecClass::DeleteDependents(const QString &user)
{
    // The ids are collected in full first, so the loop does not step through a result whose rows
    // it is deleting.
    const QList<int> empIDs = QueryInts(DataModule()->DaysawayDB, QStringLiteral("select EmpID from EmpField where FieldID = :FieldID"),
                                        {{QStringLiteral("FieldID"), FieldID}}, QStringLiteral("EmpID"));
    // Item 12 gives "F12". RestoreDependents builds the same text, so the two must be changed
    // together.
    const QString tag = QStringLiteral("F%1").arg(FieldID);
    try {
        for (int empID : empIDs) {
            TEmpFieldRecClass value;
            value.SetDataModule(DataModule());
            value.EmpID = empID;
            value.FieldID = FieldID;
            // Has to be set before Delete, as the tag is what later tells these values from ones
            // deleted on their own.
            value.SetDeletionTag(tag);
            // The lock comes first, and a value that cannot be locked is not passed to Delete at
            // all.
            if (!value.Lock(user) || !value.Delete(user))
                return false;
        }
    } catch (const ERecDeleteFailedError &e) {
        // The failure is reported here and turned into false, so the exception does not travel on
        // through the item's delete.
        RecordMessageDlg(QStringLiteral("Custom Employee Data Item delete error"), e.Message(), mtWarning, mbOK);
        return false;
    }
    return true;
}

bool TUserFieldRecClass::Restore(const QString &user)
{
    // The stored row is sought by its id before the base class restores it; the text names the id
    // for the case that there is none.
    LocateStoredRow(TwinTable(), {FieldID},
                    QStringLiteral("Could not locate Custom Employee Data Item record for FieldID %1.").arg(FieldID));
    return TKeyedRecClass::Restore(user);
}

// Picks stored values by both the item's id and its tag. A value of this item that was deleted
// under another tag therefore stays in the store when the item comes back.
bool TUserFieldRecClass::RestoreDependents(const QString &user)
{
    // Values of employees deleted in the meantime stay in the store: re-creating them would attach
    // values to employees that no longer exist.
    const QList<int> empIDs = QueryInts(*StoreDatabase(),
                                        QStringLiteral("select D.EmpID from Memory.DeletedEmpField D\n"
                                                       "where D.FieldID = :FieldID and D.DeletedBy = :Tag\n"
                                                       "and exists (select 1 from Employee E where E.EmpID = D.EmpID)"),
                                        {{QStringLiteral("FieldID"), FieldID}, {QStringLiteral("Tag"), QStringLiteral("F%1").arg(FieldID)}},
                                        QStringLiteral("EmpID"));
    try {
        for (int empID : empIDs) {
            // A fresh record for each employee, so nothing from the previous value carries over
            // into the next.
            TEmpFieldRecClass value;
            value.SetDataModule(DataModule());
            value.EmpID = empID;
            value.FieldID = FieldID;
            if (!value.Restore(user))
                return false;
        }
    } catch (const ERecRestoreFailedError &e) {
        RecordMessageDlg(QStringLiteral("Custom Employee Data Item restore error"),
                         RecordErrorText(QStringLiteral("restoring"), QStringLiteral("Custom Employee Data Item")) + CR2
                             + e.Message(),
                         mtWarning, mbOK);
        return false;
    }
    return true;
}

// --- TEmpFieldRecClass -------------------------------------------------------------------------------

TEmpFieldRecClass::TEmpFieldRecClass()
{
    m_description = QStringLiteral("Custom Employee Data");
    m_componentName = QStringLiteral("tblEmpField");
    Clear();
    EmpID = 0;
    FieldID = 0;
}

void TEmpFieldRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_fieldValue.clear();
}

void TEmpFieldRecClass::ReadFields(const db::Dataset &row)
{
    EmpID = row.AsInteger(QStringLiteral("EmpID"));
    FieldID = row.AsInteger(QStringLiteral("FieldID"));
    m_fieldValue = row.AsString(QStringLiteral("FieldValue"));
}

// Only sets the fields. Save puts the table into edit or append state beforehand and posts
// afterwards.
void TEmpFieldRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("EmpID"), EmpID);
    table.SetField(QStringLiteral("FieldID"), FieldID);
    table.SetField(QStringLiteral("FieldValue"), m_fieldValue);
}

// The key goes in the order employee, then item, as in KeyValues: employee 5 and item 12 give {5,
// 12}.
void TEmpFieldRecClass::Load()
{
    const int emp = EmpID, field = FieldID;
    LoadRow({emp, field}, QStringLiteral("EmpID %1 and FieldID %2").arg(emp).arg(field));
}

// Inserts or updates without asking the user whether a missing row should be created. An
// unmodified value counts as saved and leaves the database alone. On failure m_modified stays set,
// so a later call tries again.
bool TEmpFieldRecClass::Save(const QString &user)
{
    if (!m_modified)
        return true;
    db::Table *table = LiveTable();
    if (!table)
        return TKeyedRecClass::Save(user); // reports the missing component
    // Declared outside the transaction's block: CheckSaveHolder only fills it, and it is shown
    // after the rollback, so no transaction stays open while the user reads.
    PendingMessage message;
    try {
        {
            db::TransactionGuard guard{&table->GetDatabase()};
            // Whether the row exists decides between edit and append. The holder is checked for an
            // existing row only, since a new one cannot be held by anybody.
            if (LocateRow()) {
                if (!CheckSaveHolder(user, message)) {
                    guard.Rollback();
                    message.Show();
                    return false;
                }
                table->Edit();
            } else {
                // A value the employee never had is simply added.
                table->Append();
            }
            WriteFields(*table);
            // Releasing the lock goes into the same post as the value, so the two are committed
            // together.
            table->SetField(QStringLiteral("LockedBy"), QVariant());
            table->Post();
            guard.Commit();
        }
        // Runs after the commit, so the copy kept is of the row as it was finally stored.
        if (LocateRow())
            KeepStoredRow(*table);
        // Matches the LockedBy field emptied above; the object must not go on naming a holder that
        // the row no longer has.
        m_holder.clear();
        m_modified = false;
        return true;
    } catch (const db::EngineError &e) {
        // Cancelling a half-finished edit can fail as well. That second error is swallowed so that
        // the message below still reports the first one.
        try {
            if (table->State() != db::Dataset::DatasetState::Browse)
                table->Cancel();
        } catch (const db::EngineError &) {
        }
        RecordMessageDlg(QStringLiteral("Custom Employee Data save error"),
                         RecordErrorText(QStringLiteral("updating"), QStringLiteral("Custom Employee Data")) + CR2
                             + QStringLiteral("%1 - %2.").arg(e.Code()).arg(e.Message()),
                         mtWarning, mbOK);
        return false;
    }
}

bool TEmpFieldRecClass::Delete(const QString &user)
{
    return TKeyedRecClass::Delete(user);
}

bool TEmpFieldRecClass::Restore(const QString &user)
{
    LocateStoredRow(TwinTable(), {EmpID, FieldID},
                    QStringLiteral("Could not locate Custom Employee Data record for Employee ID %1 and Field ID %2.")
                        .arg(EmpID)
                        .arg(FieldID));
    return TKeyedRecClass::Restore(user);
}

// --- list and fillers ----------------------------------------------------------------------------------

TUserFieldListClass::TUserFieldListClass(const QFontMetrics &canvas)
{
    if (!DaysawayDataMod)
        return;
    // The ids are read to the end before the first item is loaded, because each Load does a lookup
    // of its own.
    QList<int> ids;
    db::Query query(DaysawayDataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select FieldID from Field where ActiveFlag = 1 order by FieldID"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        ids << query.AsInteger(QStringLiteral("FieldID"));
    for (int id : ids) {
        auto item = std::make_unique<TUserFieldRecClass>();
        item->FieldID = id;
        item->Load();
        // Keeps the widest so far: descriptions of 80, 120 and 95 pixels leave 120, and an empty
        // list leaves 0.
        m_maxTextWidth = qMax(m_maxTextWidth, canvas.horizontalAdvance(item->FieldDesc()));
        m_items.push_back(std::move(item));
    }
}

TGridRows FieldGridRows()
{
    TGridRows grid;
    if (!DaysawayDataMod)
        return grid;
    db::Query query(DaysawayDataMod->DaysawayDB);
    // No "order by" here: the order comes from SortByNames below, which uses the program's own
    // name order and not the database's.
    query.AddLine(QStringLiteral("select FieldID, FieldDesc, ActiveFlag from Field"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        grid.Rows << QStringList{query.AsString(QStringLiteral("FieldDesc")),
                                 query.AsBoolean(QStringLiteral("ActiveFlag")) ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 QString::number(query.AsInteger(QStringLiteral("FieldID")))};
    SortByNames(grid.Rows, [](const QStringList &row) { return QStringList{row.first()}; });
    // An empty record, used only to reach the store's database. Without a store, DeletedExist
    // keeps its initial value.
    TUserFieldRecClass probe;
    if (db::Database *store = probe.StoreDatabase()) {
        db::Query deleted(*store);
        deleted.AddLine(QStringLiteral("select count(*) as N from Memory.DeletedField"));
        deleted.Open();
        grid.DeletedExist = !deleted.IsEmpty() && deleted.AsInteger(QStringLiteral("N")) > 0;
    }
    return grid;
}

TIDStringList DeletedFieldRows()
{
    TIDStringList rows;
    TUserFieldRecClass probe;
    db::Database *store = probe.StoreDatabase();
    if (!store)
        return rows;
    db::Query query(*store);
    query.AddLine(QStringLiteral("select FieldID, FieldDesc from Memory.DeletedField"));
    query.Open();
    for (; !query.Eof() && !query.IsEmpty(); query.Next())
        rows.Add(query.AsString(QStringLiteral("FieldDesc")), query.AsInteger(QStringLiteral("FieldID")));
    // Sorted after the ids are attached, so each description keeps its own FieldID.
    SortLinesByName(rows);
    return rows;
}
