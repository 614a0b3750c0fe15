/*
 * Keeps the program's user accounts: one user row held in an object that can be loaded, saved,
 * deleted and restored, the sign-in that turns a network name into rights, and the row lists for
 * the user screens. The record supplies its columns and texts to the shared keyed-record steps and
 * wraps them in its own rule that the last administrator may be neither demoted nor deleted.
 * Sign-in finds the user by name, may create the first administrator, and then sets the global
 * access, employee and department that describe the current user. The lists query the live table
 * and the deleted-records store directly, without going through record objects.
 */
#include "core/records/TUser.h"
#include "platform/text/NameOrder.h"
#include "core/records/SortName.h"

#include "core/AppGlobals.h"
#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/DADelDataMod.h"
#include "core/records/TEmp.h"
#include "platform/db/EngineError.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/TextFold.h"

namespace {

// The codes compared with the UserAccess column. A value other than these two, the empty string
// included, is treated as an employee throughout.
const QString Administrator = QStringLiteral("A");
const QString Manager = QStringLiteral("M");

// Counts administrators, not users: a Users table that holds nothing but "M" rows still gives
// false.
bool AnyAdministrator(TDaysawayDataMod *dataMod)
{
    db::Query query(dataMod->DaysawayDB);
    query.AddLine(QStringLiteral("select count(*) as Found from Users where UserAccess = :Access"));
    query.SetParam(QStringLiteral("Access"), Administrator);
    query.Open();
    return query.AsInteger(QStringLiteral("Found")) > 0;
}

// Sets the globals together, so that none is left over from an earlier sign-in. Empty access with
// employee 0 is the signed-out state: employee rights, no employee and no department.
void SetSignedInGlobals(const QString &access, int empID)
{
    CurrentUserAccess = access;
    UserRights = GroupRights(access);
    // An administrator acts for no particular employee, so a linked one is dropped: access "A"
    // with employee 12 gives 0, while "M" with 12 keeps 12 and goes on to look up the department.
    CurrentEmpID = access == Administrator ? 0 : empID;
    CurrentDeptID = 0;
    if (CurrentEmpID > 0) {
        TEmployeeRecClass employee;
        employee.EmpID = CurrentEmpID;
        try {
            employee.Load();
            CurrentDeptID = employee.DeptID();
        } catch (const ERecNotFoundError &) {
            // A user may point to an employee whose row is gone. Sign-in then goes on with the
            // employee number kept and department 0.
            CurrentDeptID = 0;
        }
    }
}

// Prefers the store tied to the current data module and falls back to the global one. The result
// can still be null, so callers test it.
TDeletedDataMod *TheStore()
{
    TDeletedDataMod *store = TDeletedDataMod::ForDataModule(DaysawayDataMod);
    return store ? store : DeletedDataMod;
}

} // namespace

// Unknown or empty access falls through to the lowest rights, so a failed sign-in can pass an
// empty string here.
int GroupRights(const QString &access)
{
    if (access == Administrator)
        return AdminRights;
    if (access == Manager)
        return ManagerRights;
    return EmployeeRights;
}

// --- TUserRecClass ---------------------------------------------------------------------------------

TUserRecClass::TUserRecClass()
{
    m_description = QStringLiteral("Daysaway User");
    // The live table is found by this name and the store's table by the same name with "Delete"
    // added, here tblUsersDelete.
    m_componentName = QStringLiteral("tblUsers");
    Clear();
}

void TUserRecClass::Clear()
{
    TKeyedRecClass::Clear();
    m_userName.clear();
    m_userAccess.clear();
    m_empID = 0;
}

// Going from clean to modified takes the row's lock first, as the shared setter body does. If that
// lock found the row changed by another copy, the flag stays clear and the caller's change must be
// dropped. Setting false, or true on a record already modified, takes no lock.
void TUserRecClass::SetModified(bool value)
{
    if (value && !m_modified) {
        Lock(CurrentUserName);
        if (TakeReloaded())
            return; // another copy changed the row: the record shows that now
    }
    m_modified = value;
}

QString TUserRecClass::KeyWording() const { return QStringLiteral("Daysaway User ") + m_userName; }

QString TUserRecClass::MissingRecordText() const
{
    return QStringLiteral("This Daysaway User record no longer exists in the database.  Do you want to re-create the "
                          "record?");
}

// Must cover the same columns as WriteFields. A column read but not written, or the reverse, would
// be lost or overwritten on the next save.
void TUserRecClass::ReadFields(const db::Dataset &row)
{
    UserID = row.AsInteger(QStringLiteral("UserID"));
    m_userName = row.AsString(QStringLiteral("UserName"));
    m_userAccess = row.AsString(QStringLiteral("UserAccess"));
    m_empID = row.AsInteger(QStringLiteral("EmpID"));
}

void TUserRecClass::WriteFields(db::Table &table)
{
    table.SetField(QStringLiteral("UserID"), UserID);
    table.SetField(QStringLiteral("UserName"), m_userName);
    table.SetField(QStringLiteral("UserAccess"), m_userAccess);
    table.SetField(QStringLiteral("EmpID"), m_empID);
}

void TUserRecClass::RaiseDuplicate(const db::EngineError &error)
{
    // The engine's message is the means of telling which index was violated. Renaming the UserName
    // index would send a duplicate name to the general save error instead of this exception.
    if (error.Message().contains(QStringLiteral("index 'UserName")))
        throw EDupUserNameError(QStringLiteral("This User ID has already been used.  Please try another one."));
    TKeyedRecClass::RaiseDuplicate(error);
}

bool TUserRecClass::Load()
{
    // LoadRow clears the record before it searches, so the id is kept aside and put back on a
    // miss. The caller then still has the key it asked for, with the other fields empty.
    const int id = UserID;
    try {
        LoadRow({id}, KeyWording());
    } catch (const ERecNotFoundError &) {
        UserID = id;
        return false;
    }
    m_holder.clear();
    return true;
}

// Looks the user up by the name already set, without LoadRow and its clearing. On a miss the
// fields stay as they were, and on a hit m_userName keeps the caller's spelling, since it is not
// read back from the row.
bool TUserRecClass::LoadByName()
{
    db::Table *table = LiveTable();
    if (!table)
        return false;
    table->SetIndexName(QStringLiteral("UserName"));
    bool found = false;
    try {
        found = table->FindKey({m_userName});
        if (found) {
            UserID = table->AsInteger(QStringLiteral("UserID"));
            m_empID = table->AsInteger(QStringLiteral("EmpID"));
            m_userAccess = table->AsString(QStringLiteral("UserAccess"));
            m_holder.clear();
            m_modified = false;
        }
    } catch (...) {
        // The table object is shared, so the primary index must be selected again on both ways
        // out. Searches by UserID would otherwise run on the name index.
        table->SetIndexName(QString());
        throw;
    }
    table->SetIndexName(QString());
    return found;
}

QString TUserRecClass::GetEmployeeName() const
{
    if (m_empID == 0)
        return QStringLiteral("<No Employee Name Assigned>");
    TEmployeeRecClass employee;
    employee.SetDataModule(DataModule());
    employee.EmpID = m_empID;
    try {
        employee.Load();
    } catch (const ERecNotFoundError &) {
        return QStringLiteral("<No Employee Name Assigned>");
    }
    return employee.GetSortName();
}

// Asks the stored rows and leaves this user out by id, so unsaved changes in the fields don't
// count. For user 5, administrators 5 and 9 give true, and 5 alone gives false.
bool TUserRecClass::OtherAdministratorExists() const
{
    db::Query query(DataModule()->DaysawayDB);
    query.AddLine(QStringLiteral("select count(*) as Found from Users where UserAccess = :Access and UserID <> :UserID"));
    query.SetParam(QStringLiteral("Access"), Administrator);
    query.SetParam(QStringLiteral("UserID"), UserID);
    query.Open();
    return query.AsInteger(QStringLiteral("Found")) > 0;
}

bool TUserRecClass::Save(const QString &user)
{
    if (!m_modified)
        return true;
    const int idBefore = UserID;
    // A new user whose row was not written keeps no id, so that a retry adds it rather than asking for a
    // vanished record.
    const auto keepKey = [&](bool saved) {
        if (!saved)
            UserID = idBefore;
    };
    db::Table *table = LiveTable();
    bool demoting = false;
    // Compares the stored access with the new one: a row holding "A" while the field holds "M" is
    // a demotion. A user with id 0 has no row yet and so cannot be one.
    if (table && UserID != 0 && m_userAccess != Administrator && LocateRow())
        demoting = table->AsString(QStringLiteral("UserAccess")) == Administrator;
    try {
        if (!demoting) {
            const bool saved = TKeyedRecClass::Save(user);
            keepKey(saved);
            return saved;
        }
        // Checked and written in one transaction, so two copies cannot demote the last two administrators.
        db::TransactionGuard guard{DataDatabase()};
        if (!OtherAdministratorExists()) {
            // The transaction ends before the message, because RecordMessageDlg keeps plain
            // messages back while a write transaction is open.
            guard.Rollback();
            RecordMessageDlg(QStringLiteral("Daysaway User save error"),
                             QStringLiteral("%1 is the only Administrator User of Daysaway.  Another Administrator User is "
                                         "needed before this User can be given other access.\r\rThe record was NOT saved.")
                                 .arg(m_userName),
                             mtWarning, mbOK);
            return false;
        }
        const bool saved = TKeyedRecClass::Save(user);
        if (saved)
            guard.Commit();
        else
            guard.Rollback();
        keepKey(saved);
        return saved;
    } catch (...) {
        keepKey(false);
        throw;
    }
}

// Without a live or store table the shared delete handles the case. Otherwise a missing row raises
// an exception before a transaction is opened.
bool TUserRecClass::Delete(const QString &user)
{
    db::Table *table = LiveTable();
    if (!table || !TwinTable())
        return TKeyedRecClass::Delete(user);
    if (!LocateRow())
        throw ERecDeleteFailedError(QStringLiteral("Could not locate Daysaway User record for Daysaway User ") + m_userName
                                    + QStringLiteral("."));
    // The duplicate-in-store and engine errors are shown and rolled back by the shared delete; this
    // transaction only holds the last-administrator check and the delete together.
    db::TransactionGuard guard{DataDatabase(), StoreDatabase()};
    // The row is located again inside the transaction, so the check uses the access stored now,
    // not the one seen before or held in the fields. The query for other administrators runs last,
    // and only for an administrator's row.
    if (LocateRow() && table->AsString(QStringLiteral("UserAccess")) == Administrator && !OtherAdministratorExists()) {
        guard.Rollback();
        RecordMessageDlg(QStringLiteral("Daysaway User delete error"),
                         QStringLiteral("%1 is the only Administrator User of Daysaway and can not be deleted.").arg(m_userName),
                         mtWarning, mbOK);
        return false;
    }
    if (!TKeyedRecClass::Delete(user)) {
        guard.Rollback();
        return false;
    }
    guard.Commit();
    return true;
}

// Needs UserID set to the deleted user's id. The store's table is put back on its primary index
// first, since FindKey searches by whichever index is selected. Restoring adds a user, so the
// administrator rule needs no check here.
bool TUserRecClass::Restore(const QString &user)
{
    db::Table *twin = TwinTable();
    if (twin) {
        twin->SetIndexName(QString());
        if (UserID == 0 || !twin->FindKey({UserID}))
            throw ERecRestoreFailedError(QStringLiteral("Could not locate Daysaway User record for Daysaway User ")
                                         + m_userName + QStringLiteral("."));
    }
    return TKeyedRecClass::Restore(user);
}

// --- sign-in -----------------------------------------------------------------------------------

bool SignInNetworkUser(const QString &logonName, const QString &requestedName, TSignInRefusal *refusal)
{
    const auto refused = [refusal](TSignInRefusal why) {
        if (refusal)
            *refusal = why;
    };
    refused(TSignInRefusal::None);
    TDaysawayDataMod *dataMod = DaysawayDataMod;
    const QString name = requestedName.isEmpty() ? logonName : requestedName;
    // For logon "ann", a requested name of "" or "ANN" is an ordinary sign-in, while "bob" is
    // acting for another and requires "ann" to be an administrator.
    const bool actingForAnother = !SameIgnoringCase(logonName, name);

    if (actingForAnother) {
        TUserRecClass logonUser;
        logonUser.SetUserName(logonName);
        if (logonName.isEmpty() || !logonUser.LoadByName() || logonUser.UserAccess() != Administrator) {
            SetSignedInGlobals(QString(), 0);
            refused(TSignInRefusal::LogonNotAdministrator);
            return false;
        }
    }

    TUserRecClass userRec;
    userRec.SetUserName(name);
    bool result = !name.isEmpty() && userRec.LoadByName();
    // A user found with employee access leaves by exception, not by a false result. The refusal
    // then still reads None and the signed-in globals keep their earlier values, so callers must
    // handle this case separately.
    if (result && userRec.UserAccess() != Administrator && userRec.UserAccess() != Manager)
        throw EUserTypeError(
            QStringLiteral("Your Network UserID - %1 - has been added to Daysaway as an Employee User, not an "
                           "Administrator or Manager User.\r\rPlease see another Daysaway Administrator to get the "
                           "proper access, or check the properties of your desktop shortcut (right-click on the Icon "
                           "and select Properties) to make sure that you are  using the Employee Access module "
                           "(Daysaway2e.exe) and not the Administrator module (Daysaway2.exe).")
                .arg(name));

    // Acting for another name never creates an account: an unknown requested name is just refused.
    if (!result && !actingForAnother && !name.isEmpty() && dataMod) {
        // The first user of a new database becomes its administrator; the check and the insert share one
        // write transaction, so two copies starting at once cannot both become the first.
        db::TransactionGuard guard{&dataMod->DaysawayDB};
        if (!AnyAdministrator(dataMod)) {
            userRec.SetUserAccess(Administrator);
            UserRights = AdminRights;
            userRec.Lock(name);
            result = userRec.Save(name);
            if (result)
                guard.Commit();
        }
    }
    // Sets the rights from the final outcome, replacing the administrator rights given
    // provisionally above when the first user could not be saved.
    SetSignedInGlobals(result ? userRec.UserAccess() : QString(), result ? userRec.EmpID() : 0);
    if (!result)
        refused(TSignInRefusal::UnknownUser);
    return result;
}

// --- fillers -----------------------------------------------------------------------------------

TGridRows UserGridRows()
{
    TGridRows grid;
    if (DaysawayDataMod) {
        db::Query query(DaysawayDataMod->DaysawayDB);
        query.AddLine(QStringLiteral("select UserID, UserName, UserAccess from Users"));
        query.Open();
        for (query.First(); !query.Eof(); query.Next()) {
            const QString access = query.AsString(QStringLiteral("UserAccess"));
            grid.Rows << QStringList{query.AsString(QStringLiteral("UserName")),
                                     access == Administrator ? QStringLiteral("Administrator")
                                     : access == Manager     ? QStringLiteral("Manager")
                                                             : QStringLiteral("Employee"),
                                     QString::number(query.AsInteger(QStringLiteral("UserID")))};
        }
        // Sorting happens here on the name column alone, as the query sets no order.
        SortByNames(grid.Rows, [](const QStringList &row) { return QStringList{row.first()}; });
    }
    TDeletedDataMod *store = TheStore();
    if (!store)
        return grid;
    db::Query deleted(store->StoreDatabase());
    deleted.AddLine(QStringLiteral("select count(*) as Found from Memory.DeletedUsers"));
    deleted.Open();
    grid.DeletedExist = deleted.AsInteger(QStringLiteral("Found")) > 0;
    return grid;
}

// Pairs each deleted user's name with the UserID that Restore needs to find the row again. Without
// a store the list is empty.
TIDStringList DeletedUserRows()
{
    TIDStringList rows;
    TDeletedDataMod *store = TheStore();
    if (!store)
        return rows;
    db::Query query(store->StoreDatabase());
    query.AddLine(QStringLiteral("select UserID, UserName from Memory.DeletedUsers"));
    query.Open();
    for (query.First(); !query.Eof(); query.Next())
        rows.Add(query.AsString(QStringLiteral("UserName")), query.AsInteger(QStringLiteral("UserID")));
    SortLinesByName(rows);
    return rows;
}
