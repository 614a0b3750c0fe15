#pragma once

#include <QString>

namespace db {

// Byte-range locks on the shared lock file. Each lock belongs to this object's own open file
// description, so locks of two objects conflict even inside one process, and they all vanish
// when the process dies. This is the only place that knows the operating system's locking calls.
class FileLock {
public:
    enum class Mode { Shared, Exclusive };

    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    enum class OpenResult { Opened, FolderMissing, NotWritable };

    // Opens the file for reading and writing, creating it when missing. A file made here is readable
    // and writable by everyone whatever the umask, so that the folder's own permissions alone decide
    // who may work in it. A file that can only be read is refused: no lock could be taken through
    // it. ErrorText() says why an open failed.
    OpenResult Open(const QString &path);
    QString ErrorText() const { return m_errorText; }
    void Close(); // drops every lock this object holds
    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }

    // Non-blocking; false when another holder conflicts (or the file cannot take the lock).
    bool TryLock(qint64 offset, Mode mode);
    void Unlock(qint64 offset);
    // True when nobody else holds a lock on the byte that would conflict with an exclusive lock.
    // Locks held through this object itself are not seen.
    bool IsFree(qint64 offset) const;

private:
    int m_fd = -1;
    QString m_path;
    QString m_errorText;
};

} // namespace db
