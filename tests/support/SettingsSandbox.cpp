/*
 * Swaps the registry layer's storage place for a temporary folder and puts the old one back at the
 * end.
 */
#include "SettingsSandbox.h"

#include "platform/registry/AppRegistry.h"

SettingsSandbox::SettingsSandbox()
{
    m_previous = AppRegistry::RedirectForTests(m_dir.path());
}

SettingsSandbox::~SettingsSandbox()
{
    // Runs before m_dir is destroyed, so the redirection ends while the folder still exists.
    AppRegistry::RedirectForTests(m_previous);
}

QString SettingsSandbox::MachineFile() const
{
    return AppRegistry::MachineFileName();
}

QString SettingsSandbox::UserFile() const
{
    return AppRegistry::UserFileName();
}

void SettingsSandbox::SetMachineValue(const QString &key, const QString &name, const QVariant &value)
{
    AppRegistry::WriteMachineValueForTests(key, name, value);
}

void SettingsSandbox::SetUserValue(const QString &key, const QString &name, const QVariant &value)
{
    AppRegistry registry;
    registry.SetRoot(AppRegistry::CurrentUser);
    if (!registry.OpenKey(key, true))
        return;
    // An int and a byte array keep their type; other types, a bool included, are stored as their
    // text.
    switch (value.typeId()) {
    case QMetaType::Int: registry.WriteInteger(name, value.toInt()); break;
    case QMetaType::QByteArray: registry.WriteBinaryData(name, value.toByteArray()); break;
    default: registry.WriteString(name, value.toString()); break;
    }
}
