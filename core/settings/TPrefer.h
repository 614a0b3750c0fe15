#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/records/TSQLRec.h"

// One named preference: prefer type 0 is a value of the registry section "Initialization", 1 of the
// section "Folders", 2 a row of table Prefer shared by every copy (with the row-lock protocol). Registry
// values are read from the machine scope first, then the user's; written for the user.
class TPreferenceRecClass : public TSQLRecClass {
public:
    TPreferenceRecClass();

    void Clear() override; // empties the value only
    bool Load();
    bool Save(const QString &user) override;
    bool Delete(const QString &user) override;
    bool Lock(const QString &user) override;
    bool Unlock(const QString &user) override;
    // Lock and Unlock leaving their message to the caller (shown after its transaction ends).
    bool LockQuiet(const QString &user, PendingMessage &message);
    bool UnlockQuiet(const QString &user, PendingMessage &message);
    bool ChangeLockQuiet(bool locking, const QString &user, PendingMessage &message);

    int PreferType() const { return m_preferType; }
    void SetPreferType(int type);
    QString Section() const { return m_section; }
    QString Key() const { return m_key; }
    void SetKey(const QString &key) { m_key = key; }
    QString PreferValue() const { return m_value; }
    void SetPreferValue(const QString &value);

    // "\Software\Quellmark\Daysaway 2\" + section
    QString RegistryKey() const;

private:
    bool LocateRow();

    QString m_section;
    QString m_key;
    int m_preferType = 0;
    QString m_value;
};

// One registry preference read or written on its own: type 0 is section "Initialization", 1 "Folders".
// Reading gives an empty value when it is missing; writing is for the given user.
QString ReadPreferenceValue(int type, const QString &key);
bool SavePreferenceValue(int type, const QString &key, const QString &value, const QString &user);

// The sixteen global preferences, in load order, each with its place and default.
class TPreferenceListClass {
public:
    TPreferenceListClass();
    ~TPreferenceListClass();
    TPreferenceListClass(const TPreferenceListClass &) = delete;
    TPreferenceListClass &operator=(const TPreferenceListClass &) = delete;

    // The data module for the table preferences; the program's own when none is set.
    void SetDataModule(TDaysawayDataMod *dataMod) { m_dataMod = dataMod; }

    void ClearItems();
    // A preference not found gets its default, marked modified. One that could not be read gets its
    // default unmodified, and the failure is reported: false.
    bool LoadAll();
    QString GetValue(const QString &key) const;
    bool SetValue(const QString &key, const QString &value);
    bool SaveAll();                         // the modified ones; false at the first failure
    bool LockAll(const QString &user);      // all or none, in one transaction
    bool UnlockAll(const QString &user);    // those this user holds
    TPreferenceRecClass *Item(const QString &key) const; // nullptr for a key outside the sixteen
    QStringList Keys() const;

    // The sixteen keys in load order, their places (0, 1 or 2) and their defaults.
    static QStringList GlobalKeys();
    static int GlobalPlace(const QString &key);
    static QString DefaultValue(const QString &key, const QString &recordTime);

private:
    struct Entry {
        QString Key;
        std::unique_ptr<TPreferenceRecClass> Pref;
    };
    bool ChangeLocks(bool locking, const QString &user);

    QList<Entry *> m_items;
    TDaysawayDataMod *m_dataMod = nullptr;
};
