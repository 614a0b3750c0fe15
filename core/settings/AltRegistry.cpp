/*
 * Wraps the registry layer in a small accessor and uses it to remember column widths and window
 * sizes. Both are kept as whole numbers joined by commas, under the "State" key below the caller's
 * key. Reading goes through ReadState and ParseWidthList, which turn a registry error or malformed
 * text into an empty result; writing lets registry errors reach the caller.
 */
#include "core/settings/AltRegistry.h"

#include <QRegularExpression>
#include <QStringList>


TAltRegistry::TAltRegistry()
{
    m_registry.SetRoot(AppRegistry::CurrentUser);
}

TAltRegistry::~TAltRegistry()
{
    CloseKey();
}

void TAltRegistry::SetRootKey(AppRegistry::Root root)
{
    if (root != m_registry.GetRoot())
        m_registry.SetRoot(root);
}

bool TAltRegistry::OpenKey(const QString &path, bool canCreate)
{
    // An empty path stands for no new key, so it is never passed on with permission to create.
    return m_registry.OpenKey(path, canCreate && !path.isEmpty());
}

bool TAltRegistry::OpenKeyReadOnly(const QString &path)
{
    return m_registry.OpenKeyReadOnly(path);
}

void TAltRegistry::CloseKey()
{
    if (m_registry.HasOpenKey())
        m_registry.CloseKey();
}

// A missing value gives the type None, the size -1 and false. Strings are measured in bytes with
// the terminating zero: "abc" gives (3 + 1) * 2 = 8.
bool TAltRegistry::GetDataInfo(const QString &name, AppRegistry::DataType &type, int &size) const
{
    type = m_registry.GetDataType(name);
    if (type == AppRegistry::None) {
        size = -1;
        return false;
    }
    switch (type) {
    case AppRegistry::String:
        size = int((m_registry.ReadString(name).size() + 1) * sizeof(char16_t));
        break;
    case AppRegistry::Integer:
        size = 4;
        break;
    default:
        size = int(m_registry.ReadBinaryData(name).size());
        break;
    }
    return true;
}

int TAltRegistry::GetDataSize(const QString &name) const
{
    AppRegistry::DataType type;
    int size = -1;
    return GetDataInfo(name, type, size) ? size : -1;
}

QString TAltRegistry::ReadString(const QString &name) const
{
    // Zero or less means missing or without data. An empty string still counts 2 bytes for its
    // terminating zero and is read normally.
    if (GetDataSize(name) <= 0)
        return QString();
    QString text = m_registry.ReadString(name);
    // Text after an embedded zero character is cut off, so "ab", a zero and "cd" read as "ab".
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    return text;
}

void TAltRegistry::WriteString(const QString &name, const QString &text)
{
    m_registry.WriteString(name, text);
}

// ---------------------------------------------------------------- column layouts

namespace {

QString StateKey(const QString &key)
{
    return key + QStringLiteral("\\State");
}

// The stored text of a State value, or empty when the key or value is missing or not a string.
QString ReadState(const QString &key, const QString &value)
{
    try {
        TAltRegistry registry;
        if (!registry.OpenKeyReadOnly(StateKey(key)))
            return QString();
        return registry.ReadString(value);
    } catch (const ERegistryException &) {
        return QString();
    }
}

// The numbers 640 and 480 are stored as "640,480". The State key is created when it is not there
// yet.
void WriteNumbers(const QString &key, const QString &value, const QList<int> &numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    TAltRegistry registry;
    registry.OpenKey(StateKey(key), true);
    registry.WriteString(value, parts.join(','));
}

const QString WidthsSuffix = QStringLiteral("Settings");
const QString SizeSuffix = QStringLiteral("Size");

} // namespace

QList<int> ParseWidthList(const QString &text, int count)
{
    // Five digits at most, so toInt cannot overflow. Signs, blanks and empty parts fail, which
    // also rejects a list ending in a comma.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(',');
    // `count` is a minimum: "80,120,60" with a count of 2 returns all three widths, and parts
    // beyond the count must be valid too.
    if (parts.size() < count)
        return {};
    QList<int> widths;
    for (const QString &part : parts) {
        if (!number.match(part).hasMatch())
            return {};
        widths << part.toInt();
    }
    return widths;
}

QList<int> ReadColumnWidths(const QString &key, const QString &name, int count)
{
    return ParseWidthList(ReadState(key, name + WidthsSuffix), count);
}

void WriteColumnWidths(const QString &key, const QString &name, const QList<int> &widths)
{
    WriteNumbers(key, name + WidthsSuffix, widths);
}

QSize ReadWindowSize(const QString &key, const QString &name)
{
    const QList<int> numbers = ParseWidthList(ReadState(key, name + SizeSuffix), 2);
    // Stricter than the parser, which accepts extra numbers and zeros: "800,600,1" and "0,600"
    // both give an invalid size.
    if (numbers.size() != 2 || numbers[0] <= 0 || numbers[1] <= 0)
        return QSize();
    return QSize(numbers[0], numbers[1]);
}

void WriteWindowSize(const QString &key, const QString &name, const QSize &size)
{
    WriteNumbers(key, name + SizeSuffix, {size.width(), size.height()});
}
