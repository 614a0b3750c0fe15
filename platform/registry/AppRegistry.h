#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

class QSettings;

class ERegistryException : public std::runtime_error {
public:
    explicit ERegistryException(const QString &message);
    QString Message() const { return QString::fromUtf8(what()); }
};

// Registry-style settings over QSettings. Two scopes: LocalMachine (system-wide, read-only for the
// program) and CurrentUser. Key paths use backslashes; "\Software\Quellmark\Daysaway 2\Folders" is the
// group "Folders" of the program's settings, and any path below the program's key is a group path below
// it. Keys outside the program's key (network redirector settings and the like) have a place of their
// own in the same files; on Linux nothing fills them, so they read as absent.
//
// A path that starts with "\" is taken from the root, any other path from the open key (or the root
// when none is open). Values keep their type: string, integer or binary.
class AppRegistry {
public:
    enum Root { LocalMachine, CurrentUser };
    enum DataType { None, String, Integer, Binary };

    AppRegistry();
    ~AppRegistry();
    AppRegistry(const AppRegistry &) = delete;
    AppRegistry &operator=(const AppRegistry &) = delete;

    void SetRoot(Root root);   // closes the open key when the root changes
    Root GetRoot() const { return m_root; }

    // Opens a key for reading and writing; with canCreate a missing key is created. Always false on
    // LocalMachine: the program never writes or creates anything there.
    bool OpenKey(const QString &key, bool canCreate);
    // Opens an existing key for reading; false when it does not exist.
    bool OpenKeyReadOnly(const QString &key);
    void CloseKey();
    bool HasOpenKey() const { return m_open; }
    QString CurrentPath() const { return m_currentPath; }   // "Software\...\Folders", no leading "\"

    bool KeyExists(const QString &key) const;
    bool ValueExists(const QString &name) const;
    DataType GetDataType(const QString &name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

    // Empty for a missing value; ERegistryException "Invalid data type for '%s'" for a non-string one.
    QString ReadString(const QString &name) const;
    // ERegistryException "Failed to get data for '%s'" when missing, "Invalid data type for '%s'" when
    // the value is not an integer.
    int ReadInteger(const QString &name) const;
    // Empty for a missing value; ERegistryException "Invalid data type for '%s'" for a non-binary one.
    QByteArray ReadBinaryData(const QString &name) const;

    // ERegistryException "Failed to set data for '%s'" unless a key is open for writing.
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBinaryData(const QString &name, const QByteArray &value);
    bool DeleteValue(const QString &name);
    // Removes the key with its values and sub-keys; false when it does not exist or is on LocalMachine.
    bool DeleteKey(const QString &key);

    // A user settings file that exists but cannot be read (no access, not well-formed, not a settings
    // object) reads as empty, and nothing is written into it: every write refuses as it does for the
    // machine scope. Why it cannot be read; empty when it can or does not exist.
    static QString UserFileUnreadableReason();
    // For the start-up, before any setting is read: renames an unreadable user file to a free name
    // beside it ("<file>.unreadable", "<file>.unreadable-2", ...) so that the program starts on defaults
    // without losing it, and returns the report to show the user once. Empty when the file is fine.
    // When it cannot be renamed the report says so, and the file stays guarded against writes.
    // keptAs, when given, receives where the unreadable file is now.
    static QString SetAsideUnreadableUserFile(QString *keptAs = nullptr);
    // A string value that a settings file which cannot be read as a whole still holds whole ("" when
    // none): what the start can still learn from a file it set aside.
    static QString StringInDamagedFile(const QString &file, const QString &key, const QString &name);

    // The files behind the two scopes.
    static QString MachineFileName();
    static QString UserFileName();

    // Points both scopes at files inside `folder` (an empty folder restores the normal places) and
    // returns the previous redirection folder.
    static QString RedirectForTests(const QString &folder);
    // Writes a value into the machine scope, which the program itself never does. Tests only; the value
    // type (QString, int, QByteArray) becomes the registry type.
    static void WriteMachineValueForTests(const QString &key, const QString &name, const QVariant &value);

private:
    QString ResolvePath(const QString &key) const;
    std::unique_ptr<QSettings> OpenScope(Root root) const;
    // The open root's scope, or nullptr when its file exists but cannot be read.
    std::unique_ptr<QSettings> OpenScopeForWriting() const;
    QVariant ReadValue(const QString &name) const;
    void WriteValue(const QString &name, const QVariant &value);

    Root m_root = CurrentUser;
    bool m_open = false;
    bool m_writable = false;
    QString m_currentPath;
};
