#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// Points both settings scopes (machine and user) at files in a private temporary folder for as long as
// the object lives, then restores the previous places.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox &) = delete;
    SettingsSandbox &operator=(const SettingsSandbox &) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    QString MachineFile() const;
    QString UserFile() const;

    // Seeds a machine-scope value, which the program itself never writes; the QVariant's type (QString,
    // int, QByteArray) becomes the value's type. `key` as the program passes it, e.g.
    // "\Software\Quellmark\Daysaway 2\Folders".
    void SetMachineValue(const QString &key, const QString &name, const QVariant &value);
    // Writes a user-scope value the way the program does.
    void SetUserValue(const QString &key, const QString &name, const QVariant &value);

private:
    QTemporaryDir m_dir;
    QString m_previous;
};
