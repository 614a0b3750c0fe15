#include "platform/registry/AppRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>

namespace {

const QString Organization = QStringLiteral("Quellmark");
const QString Application = QStringLiteral("Daysaway 2");
const QStringList ProgramKey = {QStringLiteral("Software"), Organization, Application};
// Keys outside the program's own key live below this group.
const QString OtherKeysGroup = QStringLiteral("_Other");
// A key created without values still exists; this hidden value marks it.
const QString KeyMarker = QStringLiteral(".");

// The files keep every value with its type (QSettings' own formats would turn integers into text),
// as one JSON object from "Group/Sub/Name" to a string, an integer or {"binary": "<hex>"}.
// The settings object in a file's bytes; false (with the reason) when they are not one. Blank is empty.
bool ParseSettings(const QByteArray &data, QJsonObject &object, QString *reason = nullptr)
{
    object = QJsonObject();
    if (data.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reason)
            *reason = QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset);
        return false;
    }
    if (!doc.isObject()) {
        if (reason)
            *reason = QStringLiteral("the file does not hold a settings object");
        return false;
    }
    object = doc.object();
    return true;
}

// Why an existing settings file cannot be used; empty when it can (or does not exist).
QString UnreadableReason(const QString &path)
{
    if (!QFileInfo::exists(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    QJsonObject object;
    QString reason;
    return ParseSettings(file.readAll(), object, &reason) ? QString() : reason;
}

bool ReadJson(QIODevice &device, QSettings::SettingsMap &map)
{
    QJsonObject object;
    if (!ParseSettings(device.readAll(), object))
        return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue v = it.value();
        if (v.isString())
            map.insert(it.key(), v.toString());
        else if (v.isDouble())
            map.insert(it.key(), v.toInt());
        else if (v.isObject() && v.toObject().value(QStringLiteral("binary")).isString())
            map.insert(it.key(),
                       QByteArray::fromHex(v.toObject().value(QStringLiteral("binary")).toString().toLatin1()));
    }
    return true;
}

bool WriteJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QVariant &v = it.value();
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            object.insert(it.key(), v.toInt());
            break;
        case QMetaType::QByteArray:
            object.insert(it.key(),
                          QJsonObject{{QStringLiteral("binary"), QString::fromLatin1(v.toByteArray().toHex())}});
            break;
        default:
            object.insert(it.key(), v.toString());
            break;
        }
    }
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format JsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), ReadJson, WriteJson, Qt::CaseSensitive);
    return format;
}

QString &RedirectFolder()
{
    static QString folder;
    return folder;
}

QString ScopeFile(QSettings::Scope scope)
{
    const QString &folder = RedirectFolder();
    if (!folder.isEmpty()) {
        const QString sub = scope == QSettings::SystemScope ? QStringLiteral("machine") : QStringLiteral("user");
        return QDir(folder).filePath(sub + QLatin1Char('/') + Organization + QLatin1Char('/') + Application
                                     + QStringLiteral(".json"));
    }
    return QSettings(JsonFormat(), scope, Organization, Application).fileName();
}

QStringList SplitKey(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

bool StartsWithProgramKey(const QStringList &parts)
{
    if (parts.size() < ProgramKey.size())
        return false;
    for (int i = 0; i < ProgramKey.size(); ++i) {
        if (parts.at(i).compare(ProgramKey.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

// The settings group of a registry path ("Software\Quellmark\Daysaway 2\State" -> "State").
QString GroupOf(const QString &path)
{
    const QStringList parts = SplitKey(path);
    if (StartsWithProgramKey(parts))
        return parts.mid(ProgramKey.size()).join(QLatin1Char('/'));
    return OtherKeysGroup + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

// A path above the program's key ("Software", "Software\Quellmark") exists while the program's key does.
bool IsAboveProgramKey(const QString &path)
{
    const QStringList parts = SplitKey(path);
    if (parts.isEmpty() || parts.size() >= ProgramKey.size())
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts.at(i).compare(ProgramKey.at(i), Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

bool GroupHasEntries(QSettings &settings, const QString &group)
{
    settings.beginGroup(group);
    const bool any = !settings.allKeys().isEmpty();
    settings.endGroup();
    return any;
}

bool GroupExists(QSettings &settings, const QString &path)
{
    if (IsAboveProgramKey(path)) {
        const QStringList keys = settings.allKeys();
        return std::any_of(keys.begin(), keys.end(),
                           [](const QString &k) { return !k.startsWith(OtherKeysGroup + QLatin1Char('/')); });
    }
    const QString group = GroupOf(path);
    if (group.isEmpty())   // the program's key itself
        return !settings.allKeys().isEmpty();
    return GroupHasEntries(settings, group);
}

QString ValueKey(const QString &path, const QString &name)
{
    const QString group = GroupOf(path);
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

} // namespace

ERegistryException::ERegistryException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

AppRegistry::AppRegistry() = default;

AppRegistry::~AppRegistry()
{
    CloseKey();
}

void AppRegistry::SetRoot(Root root)
{
    if (root == m_root)
        return;
    CloseKey();
    m_root = root;
}

QString AppRegistry::ResolvePath(const QString &key) const
{
    QStringList parts;
    if (!key.startsWith(QLatin1Char('\\')) && m_open)
        parts = SplitKey(m_currentPath);
    parts += SplitKey(key);
    return parts.join(QLatin1Char('\\'));
}

std::unique_ptr<QSettings> AppRegistry::OpenScopeForWriting() const
{
    // Writing through an unreadable file would replace everything in it with the one value written.
    const QString file = m_root == LocalMachine ? MachineFileName() : UserFileName();
    if (!UnreadableReason(file).isEmpty())
        return nullptr;
    return OpenScope(m_root);
}

std::unique_ptr<QSettings> AppRegistry::OpenScope(Root root) const
{
    auto settings = std::make_unique<QSettings>(root == LocalMachine ? MachineFileName() : UserFileName(),
                                                JsonFormat());
    settings->setFallbacksEnabled(false);
    return settings;
}

bool AppRegistry::OpenKey(const QString &key, bool canCreate)
{
    if (m_root == LocalMachine)
        return false;
    const QString path = ResolvePath(key);
    auto settings = OpenScope(m_root);
    if (!GroupExists(*settings, path) && !IsAboveProgramKey(path)) {
        if (!canCreate || path.isEmpty())
            return false;
        settings = OpenScopeForWriting();
        if (!settings)
            return false;
        settings->setValue(ValueKey(path, KeyMarker), QString());
        settings->sync();
        if (settings->status() != QSettings::NoError)
            return false;
    }
    m_currentPath = path;
    m_open = true;
    m_writable = true;
    return true;
}

bool AppRegistry::OpenKeyReadOnly(const QString &key)
{
    const QString path = ResolvePath(key);
    auto settings = OpenScope(m_root);
    if (path.isEmpty() || !GroupExists(*settings, path))
        return false;
    m_currentPath = path;
    m_open = true;
    m_writable = false;
    return true;
}

void AppRegistry::CloseKey()
{
    m_open = false;
    m_writable = false;
    m_currentPath.clear();
}

bool AppRegistry::KeyExists(const QString &key) const
{
    const QString path = ResolvePath(key);
    if (path.isEmpty())
        return false;
    auto settings = OpenScope(m_root);
    return GroupExists(*settings, path);
}

QVariant AppRegistry::ReadValue(const QString &name) const
{
    if (!m_open || name == KeyMarker)
        return {};
    auto settings = OpenScope(m_root);
    return settings->value(ValueKey(m_currentPath, name));
}

bool AppRegistry::ValueExists(const QString &name) const
{
    return ReadValue(name).isValid();
}

AppRegistry::DataType AppRegistry::GetDataType(const QString &name) const
{
    const QVariant v = ReadValue(name);
    switch (v.typeId()) {
    case QMetaType::QString: return String;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return Integer;
    case QMetaType::QByteArray: return Binary;
    default: return None;
    }
}

QStringList AppRegistry::GetValueNames() const
{
    if (!m_open)
        return {};
    auto settings = OpenScope(m_root);
    const QString group = GroupOf(m_currentPath);
    if (!group.isEmpty())
        settings->beginGroup(group);
    QStringList names = settings->childKeys();
    names.removeAll(KeyMarker);
    return names;
}

QStringList AppRegistry::GetKeyNames() const
{
    if (!m_open)
        return {};
    auto settings = OpenScope(m_root);
    const QString group = GroupOf(m_currentPath);
    if (!group.isEmpty())
        settings->beginGroup(group);
    QStringList names = settings->childGroups();
    if (group.isEmpty())
        names.removeAll(OtherKeysGroup);
    return names;
}

QString AppRegistry::ReadString(const QString &name) const
{
    const QVariant v = ReadValue(name);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    QString text = v.toString();
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

int AppRegistry::ReadInteger(const QString &name) const
{
    const QVariant v = ReadValue(name);
    if (!v.isValid())
        throw ERegistryException(QStringLiteral("Failed to get data for '%1'").arg(name));
    if (GetDataType(name) != Integer)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v.toInt();
}

QByteArray AppRegistry::ReadBinaryData(const QString &name) const
{
    const QVariant v = ReadValue(name);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QByteArray)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v.toByteArray();
}

void AppRegistry::WriteValue(const QString &name, const QVariant &value)
{
    if (!m_open || !m_writable || m_root == LocalMachine || name.isEmpty() || name == KeyMarker)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    auto settings = OpenScopeForWriting();
    if (!settings)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
    settings->setValue(ValueKey(m_currentPath, name), value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw ERegistryException(QStringLiteral("Failed to set data for '%1'").arg(name));
}

void AppRegistry::WriteString(const QString &name, const QString &value)
{
    WriteValue(name, value);
}

void AppRegistry::WriteInteger(const QString &name, int value)
{
    WriteValue(name, value);
}

void AppRegistry::WriteBinaryData(const QString &name, const QByteArray &value)
{
    WriteValue(name, value);
}

bool AppRegistry::DeleteValue(const QString &name)
{
    if (!m_open || !m_writable || m_root == LocalMachine || !ValueExists(name))
        return false;
    auto settings = OpenScopeForWriting();
    if (!settings)
        return false;
    // Keep the key itself when its last value goes.
    settings->setValue(ValueKey(m_currentPath, KeyMarker), QString());
    settings->remove(ValueKey(m_currentPath, name));
    settings->sync();
    return settings->status() == QSettings::NoError;
}

bool AppRegistry::DeleteKey(const QString &key)
{
    if (m_root == LocalMachine)
        return false;
    const QString path = ResolvePath(key);
    if (path.isEmpty())
        return false;
    auto settings = OpenScopeForWriting();
    if (!settings || !GroupExists(*settings, path))
        return false;
    const QString group = GroupOf(path);
    if (IsAboveProgramKey(path) || group.isEmpty()) {
        // The program's own key (or one above it): everything but the keys kept outside it.
        const QStringList keys = settings->allKeys();
        for (const QString &k : keys) {
            if (!k.startsWith(OtherKeysGroup + QLatin1Char('/')))
                settings->remove(k);
        }
    } else {
        settings->remove(group);
    }
    settings->sync();
    if (m_open && (m_currentPath == path || m_currentPath.startsWith(path + QLatin1Char('\\'))))
        CloseKey();
    return settings->status() == QSettings::NoError;
}

QString AppRegistry::MachineFileName()
{
    return ScopeFile(QSettings::SystemScope);
}

QString AppRegistry::UserFileName()
{
    return ScopeFile(QSettings::UserScope);
}

QString AppRegistry::UserFileUnreadableReason()
{
    return UnreadableReason(UserFileName());
}

QString AppRegistry::SetAsideUnreadableUserFile()
{
    const QString path = UserFileName();
    const QString reason = UnreadableReason(path);
    if (reason.isEmpty())
        return QString();
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1").arg(n);
    QString report = QStringLiteral("Your settings file could not be read:\n%1\n(%2)\n\n").arg(QDir::toNativeSeparators(path), reason);
    QFile file(path);
    if (file.rename(aside))
        report += QStringLiteral("It has been kept as %1, and Daysaway starts with its default settings.")
                      .arg(QDir::toNativeSeparators(aside));
    else
        report += QStringLiteral("It could not be set aside (%1). Changes to your settings are not saved until "
                                 "the file is repaired or removed.")
                      .arg(file.errorString());
    return report;
}

QString AppRegistry::RedirectForTests(const QString &folder)
{
    QString previous = RedirectFolder();
    RedirectFolder() = folder;
    return previous;
}

void AppRegistry::WriteMachineValueForTests(const QString &key, const QString &name, const QVariant &value)
{
    QSettings settings(MachineFileName(), JsonFormat());
    settings.setValue(ValueKey(SplitKey(key).join(QLatin1Char('\\')), name), value);
    settings.sync();
}
