#pragma once

#include <QString>

#include "core/records/RecordRows.h"
#include "core/records/TSQLRec.h"
#include "core/records/UserRights.h"


class EDupUserNameError : public ERecError {
public:
    using ERecError::ERecError;
};
class EUserTypeError : public ERecError {
public:
    using ERecError::ERecError;
};

// One row of table Users: a logon name, an access group ("A" Administrator, "M" Manager, "E" Employee) and
// optionally the employee the user is. The last Administrator-group user is never deleted or moved to
// another group, so a database that once had an administrator always keeps one.
class TUserRecClass : public TKeyedRecClass {
public:
    TUserRecClass();

    int UserID = 0; // written directly

    void Clear() override;
    bool Load();                          // false when there is no such row
    bool LoadByName();                    // by UserName, letter case ignored; false leaves the object
    bool Save(const QString &user) override;    // EDupUserNameError
    bool Delete(const QString &user) override;  // ERecDeleteFailedError
    bool Restore(const QString &user) override; // ERecRestoreFailedError

    QString UserName() const { return m_userName; }
    QString UserAccess() const { return m_userAccess; }
    int EmpID() const { return m_empID; }
    void SetUserName(const QString &value) { Change(m_userName, value); }
    void SetUserAccess(const QString &value) { Change(m_userAccess, value); }
    void SetEmpID(int value) { Change(m_empID, value); }
    bool GetModified() const { return m_modified; }
    void SetModified(bool value);

    QString GetEmployeeName() const;

    // What a save changes in the object, so that the owner of a transaction that was rolled back can put
    // the object back: a new user gets its id 0 again and the next save writes again.
    struct SavedState {
        int UserID = 0;
        bool Modified = false;
        QString Holder;
        QVariantMap StoredRow;
    };
    SavedState State() const { return {UserID, m_modified, m_holder, StoredRow()}; }
    void SetState(const SavedState &state)
    {
        SetStoredRow(state.StoredRow);
        UserID = state.UserID;
        m_modified = state.Modified;
        m_holder = state.Holder;
    }

protected:
    QVariantList KeyValues() const override { return {UserID}; }
    void ClearKey() override { UserID = 0; }
    QString KeyWording() const override;
    QString DisplayName() const override { return m_userName; }
    void ReadFields(const db::Dataset &row) override;
    void WriteFields(db::Table &table) override;
    QString CounterName() const override { return QStringLiteral("Users"); }
    void AssignNewID(int id) override { UserID = id; }
    void RaiseDuplicate(const db::EngineError &error) override;
    QString MissingRecordText() const override;

private:
    // Whether another Administrator-group row than this record's exists.
    bool OtherAdministratorExists() const;

    QString m_userName;
    QString m_userAccess;
    int m_empID = 0;
};

// Signs the user in against table Users and sets UserRights, CurrentEmpID and CurrentDeptID. requestedName is
// the name the program acts for (a name given on the command line, else the logon name). A requested name
// other than the logon name (letter case ignored) is honoured only when the logon name is itself an
// Administrator-group user; otherwise anyone could act as any administrator. The first user of a database
// without an Administrator-group user is added as one; that is only ever the logon name. False refuses the
// sign-in, with its reason in `refusal` when given; EUserTypeError for an Employee-group user.
enum class TSignInRefusal {
    None,
    UnknownUser,            // the name is not a user (and an Administrator-group user exists)
    LogonNotAdministrator,  // another name was asked for, and the logon name is no Administrator-group user
};
bool SignInNetworkUser(const QString &logonName, const QString &requestedName, TSignInRefusal *refusal = nullptr);

// The rights word of an access group ("A", "M", else the Employee word), as the preferences hold it now.
int GroupRights(const QString &access);

// The user list grid's rows: name, group, UserID, in name order; DeletedExist when deleted users exist.
TGridRows UserGridRows();
// The user-deleted users in the store, in name order.
TIDStringList DeletedUserRows();
