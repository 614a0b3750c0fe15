#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include "platform/registry/AppRegistry.h"

// A small registry accessor over the settings layer: current-user root after construction, keys opened
// from the root ("\..." paths) or below the open key. Failures raise ERegistryException.
class TAltRegistry {
public:
    TAltRegistry();
    ~TAltRegistry();
    TAltRegistry(const TAltRegistry &) = delete;
    TAltRegistry &operator=(const TAltRegistry &) = delete;

    AppRegistry::Root RootKey() const { return m_registry.GetRoot(); }
    void SetRootKey(AppRegistry::Root root);
    bool LazyWrite() const { return m_lazyWrite; }
    void SetLazyWrite(bool value) { m_lazyWrite = value; }

    bool OpenKey(const QString &path, bool canCreate);
    bool OpenKeyReadOnly(const QString &path);
    void CloseKey();
    QString CurrentPath() const { return m_registry.CurrentPath(); }

    bool ValueExists(const QString &name) const { return m_registry.ValueExists(name); }
    // The value's type; false when the value does not exist.
    bool GetDataInfo(const QString &name, AppRegistry::DataType &type, int &size) const;
    // Size in bytes (a string counts its terminating zero), -1 when the value cannot be read.
    int GetDataSize(const QString &name) const;

    // Empty for a missing value; "Invalid data type for '%s'" for a value that is not a string.
    QString ReadString(const QString &name) const;
    // "Failed to set data for '%s'" when no key is open for writing.
    void WriteString(const QString &name, const QString &text);

private:
    AppRegistry m_registry;
    bool m_lazyWrite = true;
};

// Remembered column layouts: one value "<name>Settings" under "<key>\State" of the current user,
// the widths in pixels joined by ",". `key` is the program's key, "\Software\Quellmark\Daysaway 2".
// The windows apply them to their headers and grids (widgets/ColumnWidths.h).
// The stored widths; empty when the value is missing, unreadable or malformed, so the designed widths stay.
QList<int> ReadColumnWidths(const QString &key, const QString &name, int count);
void WriteColumnWidths(const QString &key, const QString &name, const QList<int> &widths);
// Remembered window sizes: one value "<name>Size" beside the column layouts, width and height in pixels
// joined by ",". An invalid size when the value is missing or is not two positive numbers.
QSize ReadWindowSize(const QString &key, const QString &name);
void WriteWindowSize(const QString &key, const QString &name, const QSize &size);
// The widths in a stored text; empty unless it holds at least `count` whole numbers 0..99999 and nothing
// else.
QList<int> ParseWidthList(const QString &text, int count);
