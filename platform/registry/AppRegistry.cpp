#include "platform/registry/AppRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QUuid>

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
//
// A value read from the file is kept as its own text beside what it means, and written back as that
// text: saving one setting leaves every other value as it was written, one this program cannot read
// (another type, a binary value that is no hex) included. Only values set since are written anew.
struct StoredValue {
    QVariant Value;  // what the program reads: a string, an integer, binary data, or nothing
    QByteArray Text; // the value's JSON text in the file
    bool operator==(const StoredValue &other) const { return Text == other.Text; }
};

// What a stored value means to the program; invalid for a value of no type it knows.
QVariant Meaning(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return v.toInt();
    if (v.isObject() && v.toObject().value(QStringLiteral("binary")).isString())
        return QByteArray::fromHex(v.toObject().value(QStringLiteral("binary")).toString().toLatin1());
    return {};
}

// The value a settings map holds as the program reads it.
QVariant Unwrapped(const QVariant &held)
{
    if (held.metaType() == QMetaType::fromType<StoredValue>())
        return held.value<StoredValue>().Value;
    return held;
}

// The end of the JSON token that starts at i in a well-formed document: a string, an object or array
// (nesting and strings inside skipped), or a literal.
qsizetype TokenEnd(const QByteArray &data, qsizetype i)
{
    const qsizetype n = data.size();
    if (i >= n)
        return n;
    const auto stringEnd = [&](qsizetype from) {
        for (qsizetype j = from + 1; j < n; ++j) {
            if (data[j] == '\\')
                ++j;
            else if (data[j] == '"')
                return j + 1;
        }
        return n;
    };
    const char c = data[i];
    if (c == '"')
        return stringEnd(i);
    if (c == '{' || c == '[') {
        int depth = 0;
        for (qsizetype j = i; j < n;) {
            const char d = data[j];
            if (d == '"') {
                j = stringEnd(j);
                continue;
            }
            if (d == '{' || d == '[')
                ++depth;
            else if ((d == '}' || d == ']') && --depth == 0)
                return j + 1;
            ++j;
        }
        return n;
    }
    qsizetype j = i;
    while (j < n && !QByteArrayView(",}] \t\r\n").contains(data[j]))
        ++j;
    return j;
}

qsizetype SkipBlanks(const QByteArray &data, qsizetype i)
{
    while (i < data.size() && QByteArrayView(" \t\r\n").contains(data[i]))
        ++i;
    return i;
}

// The string a JSON string token stands for; null when the token is not a whole string.
QString StringToken(const QByteArray &token)
{
    const QJsonArray array = QJsonDocument::fromJson('[' + token + ']').array();
    return !array.isEmpty() && array.at(0).isString() ? array.at(0).toString() : QString();
}

// The text of every member of the well-formed settings object in data, by name (the last of a name
// given twice, as the parser keeps it).
QHash<QString, QByteArray> MemberTexts(const QByteArray &data)
{
    QHash<QString, QByteArray> texts;
    const qsizetype n = data.size();
    const auto skipBlanks = [&data](qsizetype i) { return SkipBlanks(data, i); };
    qsizetype i = skipBlanks(0);
    if (i >= n || data[i] != '{')
        return texts;
    ++i;
    for (;;) {
        i = skipBlanks(i);
        if (i >= n || data[i] != '"')
            break;
        const qsizetype keyEnd = TokenEnd(data, i);
        const QString name = StringToken(data.mid(i, keyEnd - i));
        i = skipBlanks(keyEnd);
        if (i >= n || data[i] != ':')
            break;
        i = skipBlanks(i + 1);
        const qsizetype valueEnd = TokenEnd(data, i);
        texts.insert(name, data.mid(i, valueEnd - i));
        i = skipBlanks(valueEnd);
        if (i < n && data[i] == ',')
            ++i;
    }
    return texts;
}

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
    const QByteArray data = device.readAll();
    QJsonObject object;
    if (!ParseSettings(data, object))
        return false;
    const QHash<QString, QByteArray> texts = MemberTexts(data);
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), QVariant::fromValue(StoredValue{Meaning(it.value()), texts.value(it.key())}));
    return true;
}

bool WriteJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    // Values kept from the file go in as placeholders that are then replaced by their own text.
    const QString mark = QStringLiteral("@stored-") + QUuid::createUuid().toString(QUuid::Id128) + QLatin1Char('-');
    QList<QByteArray> keptTexts;
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.value().metaType() == QMetaType::fromType<StoredValue>()) {
            const StoredValue stored = it.value().value<StoredValue>();
            if (!stored.Text.isEmpty()) {
                object.insert(it.key(), mark + QString::number(keptTexts.size()));
                keptTexts << stored.Text;
                continue;
            }
        }
        const QVariant v = Unwrapped(it.value());
        if (!v.isValid())
            continue;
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
    QByteArray out = QJsonDocument(object).toJson(QJsonDocument::Indented);
    for (qsizetype i = keptTexts.size() - 1; i >= 0; --i)
        out.replace('"' + (mark + QString::number(i)).toUtf8() + '"', keptTexts[i]);
    return device.write(out) >= 0;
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
    return Unwrapped(settings->value(ValueKey(m_currentPath, name)));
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
    QStringList names;
    for (const QString &name : settings->childKeys())
        if (name != KeyMarker && Unwrapped(settings->value(name)).isValid())
            names << name;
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
    if (!v.isValid()) {
        // A value of a type this program cannot read (a list, true) is there all the same: read as
        // absent, a guess would take its place.
        if (m_open && name != KeyMarker) {
            const QVariant held = OpenScope(m_root)->value(ValueKey(m_currentPath, name));
            if (held.metaType() == QMetaType::fromType<StoredValue>() && held.value<StoredValue>().Text != "null")
                throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
        }
        return {};
    }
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
    // The key exists by its value now: no marker for it.
    settings->remove(ValueKey(m_currentPath, KeyMarker));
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
    settings->remove(ValueKey(m_currentPath, name));
    // Keep the key itself when its last value goes.
    const QString group = GroupOf(m_currentPath);
    if (group.isEmpty() ? settings->allKeys().isEmpty() : !GroupHasEntries(*settings, group))
        settings->setValue(ValueKey(m_currentPath, KeyMarker), QString());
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

QString AppRegistry::SetAsideUnreadableUserFile(QString *keptAs)
{
    const QString path = UserFileName();
    const QString reason = UnreadableReason(path);
    if (reason.isEmpty())
        return QString();
    if (keptAs)
        *keptAs = path;
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1").arg(n);
    QString report = QStringLiteral("Your settings file could not be read:\n%1\n(%2)\n\n").arg(QDir::toNativeSeparators(path), reason);
    QFile file(path);
    if (file.rename(aside)) {
        if (keptAs)
            *keptAs = aside;
        report += QStringLiteral("It has been kept as %1, and Daysaway starts with its default settings.")
                      .arg(QDir::toNativeSeparators(aside));
    } else {
        report += QStringLiteral("It could not be set aside (%1). Changes to your settings are not saved until "
                                 "the file is repaired or removed.")
                      .arg(file.errorString());
    }
    return report;
}

QString AppRegistry::StringInDamagedFile(const QString &fileName, const QString &key, const QString &name)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = file.readAll();
    // The member's name as the file spells it: the quoted JSON string.
    QByteArray member = QJsonDocument(QJsonArray{ValueKey(key, name)}).toJson(QJsonDocument::Compact);
    member = member.mid(1, member.size() - 2);
    QString found;
    for (qsizetype at = data.indexOf(member); at >= 0; at = data.indexOf(member, at + 1)) {
        qsizetype i = SkipBlanks(data, at + member.size());
        if (i >= data.size() || data[i] != ':')
            continue;
        i = SkipBlanks(data, i + 1);
        if (i >= data.size() || data[i] != '"')
            continue;
        const QString value = StringToken(data.mid(i, TokenEnd(data, i) - i));
        if (!value.isNull())
            found = value; // the last one, as a parser would keep it
    }
    return found;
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
