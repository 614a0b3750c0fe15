/*
 * Wraps string access to the registry under the current user's root and uses it to keep column
 * widths between runs. The Save functions join the widths with commas and write them as one string
 * under the key's State subkey. The Restore functions read that string back, and ParseWidthList
 * turns it into numbers, or into an empty list when it does not fit. An empty list makes the
 * header version work out widths from the grid, while the plain grid version leaves its headed
 * columns as they are.
 */
#include "core/AltRegistry.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/Globals.h"
#include "windows/controls/QMHeaderDesign.h"
#include "windows/controls/StringAlignGrid.h"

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
    // An empty path is never created, whatever the caller asks for.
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

bool TAltRegistry::GetDataInfo(const QString &name, AppRegistry::DataType &type, int &size) const
{
    type = m_registry.GetDataType(name);
    if (type == AppRegistry::None) {
        size = -1;
        return false;
    }
    switch (type) {
    case AppRegistry::String:
        // Size in bytes with the closing null: "abc" gives (3 + 1) * 2 = 8, and an empty string
        // still gives 2.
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
    // Because the null is counted, an existing empty string passes this test; a missing value or
    // one without bytes stops here.
    if (GetDataSize(name) <= 0)
        return QString();
    QString text = m_registry.ReadString(name);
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

// The stored text, or empty when the key or value is missing or not a string.
QString ReadLayout(const QString &key, const QString &name)
{
    // A layout that cannot be read must not disturb the window: an ERegistryException becomes
    // empty text, which leads the callers to their fallback.
    try {
        TAltRegistry registry;
        if (!registry.OpenKeyReadOnly(StateKey(key)))
            return QString();
        return registry.ReadString(name + QStringLiteral("Settings"));
    } catch (const ERegistryException &) {
        return QString();
    }
}

void WriteLayout(const QString &key, const QString &name, const QList<int> &widths)
{
    // Nothing is caught here, unlike in ReadLayout, so an ERegistryException while saving goes on
    // to the caller.
    QStringList parts;
    for (int w : widths)
        parts << QString::number(w);
    TAltRegistry registry;
    registry.OpenKey(StateKey(key), true);
    registry.WriteString(name + QStringLiteral("Settings"), parts.join(','));
}

} // namespace

QList<int> ParseWidthList(const QString &text, int count)
{
    // One to five digits, so at most 99999 and toInt cannot overflow; a sign or an empty part
    // fails.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,5}$"));
    if (text.isEmpty())
        return {};
    const QStringList parts = text.split(',');
    // With count 3, "100,80" is refused whole, while "100,80,60,40" returns four widths, so
    // callers must bound their own index.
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

void SaveHeaderWidths(TQMCustomHeaderControl *header, const QString &key, const QString &name)
{
    if (!header)
        return;
    QList<int> widths;
    for (int i = 0; i < header->Sections().Count(); ++i)
        widths << header->Sections()[i]->Width();
    WriteLayout(key, name, widths);
}

void RestoreHeaderWidths(TQMCustomHeaderControl *header, TStringAlignGrid *grid, const QString &key,
                         const QString &name)
{
    if (!header || !grid)
        return;
    TQMHeaderSections &sections = header->Sections();
    const int count = sections.Count();
    const QList<int> widths = ParseWidthList(ReadLayout(key, name), count);
    if (!widths.isEmpty()) {
        for (int i = 0; i < count; ++i) {
            sections[i]->SetWidth(widths[i]);
            // the column follows the section's width after its bounds, so both stay aligned
            grid->SetColWidths(i, sections[i]->Width() - 1);
        }
    } else if (count > 0) {
        // designed widths: the last column scaled to the screen, kept within its section's bounds
        const int lastCol = grid->ColCount() - 1;
        if (lastCol >= 0) {
            int w = ScaleByDPI(grid->ColWidths(lastCol));
            if (TQMHeaderSection *s = sections[lastCol]) {
                // A column is one narrower than its section, so the limits shift too: a maximum of
                // 200 caps the column at 199. A minimum of 0 means no lower limit.
                if (w > s->MaxWidth())
                    w = s->MaxWidth() - 1;
                if (s->MinWidth() > 0 && w < s->MinWidth())
                    w = s->MinWidth() - 1;
            }
            grid->SetColWidths(lastCol, w);
        }
        int used = 0;
        for (int i = 0; i < count - 1; ++i) {
            sections[i]->SetWidth(grid->ColWidths(i) + 1);
            used += sections[i]->Width();
        }
        // The last section takes what is left: a header of 400 with sections of 100 and 150 gives
        // it 150.
        sections[count - 1]->SetWidth(header->width() - used);
    }
    for (int c = count; c < grid->ColCount(); ++c)
        grid->SetColWidths(c, -1);
    // The scaled height replaces the one it was computed from, so a second call on the same grid
    // would scale it again.
    grid->SetDefaultRowHeight(ScaleByDPI(grid->DefaultRowHeight()));
}

void SaveGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name)
{
    if (!grid)
        return;
    QList<int> widths;
    const int n = qMin(int(grid->ColumnHeaders().size()), grid->ColCount());
    // A negative width is stored as 0, because a minus sign would make ParseWidthList reject the
    // whole list.
    for (int c = 0; c < n; ++c)
        widths << qMax(0, grid->ColWidths(c));
    WriteLayout(key, name, widths);
}

void RestoreGridColWidths(TStringAlignGrid *grid, const QString &key, const QString &name)
{
    if (!grid)
        return;
    const int headers = int(grid->ColumnHeaders().size());
    const QList<int> widths = ParseWidthList(ReadLayout(key, name), headers);
    for (int c = 0; c < widths.size() && c < grid->ColCount(); ++c)
        grid->SetColWidths(c, widths[c]);
    for (int c = headers; c < grid->ColCount(); ++c)
        grid->SetColWidths(c, 0);
    grid->SetDefaultRowHeight(ScaleByDPI(grid->DefaultRowHeight()));
    grid->SetFixedRowHeight(ScaleByDPI(20));
}
