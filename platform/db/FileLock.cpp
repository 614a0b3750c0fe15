#include "platform/db/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

struct flock MakeLock(short type, qint64 offset)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    lock.l_pid = 0; // required by open-file-description locks
    return lock;
}

} // namespace

FileLock::~FileLock()
{
    Close();
}

FileLock::OpenResult FileLock::Open(const QString &path)
{
    Close();
    m_errorText.clear();
    const QByteArray native = path.toLocal8Bit();
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        // The umask would narrow the mode to its creator's liking; every copy that may write the
        // folder has to lock this file. A file system without modes refuses, and needs none.
        ::fchmod(fd, 0666);
    } else if (errno == EEXIST) {
        fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) {
        const int error = errno;
        m_errorText = QString::fromLocal8Bit(std::strerror(error));
        return error == ENOENT || error == ENOTDIR ? OpenResult::FolderMissing : OpenResult::NotWritable;
    }
    m_fd = fd;
    m_path = path;
    return OpenResult::Opened;
}

void FileLock::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

bool FileLock::TryLock(qint64 offset, Mode mode)
{
    if (m_fd < 0)
        return false;
    struct flock lock = MakeLock(mode == Mode::Exclusive ? F_WRLCK : F_RDLCK, offset);
    return ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0;
}

void FileLock::Unlock(qint64 offset)
{
    if (m_fd < 0)
        return;
    struct flock lock = MakeLock(F_UNLCK, offset);
    ::fcntl(m_fd, F_OFD_SETLK, &lock);
}

bool FileLock::IsFree(qint64 offset) const
{
    if (m_fd < 0)
        return false;
    struct flock lock = MakeLock(F_WRLCK, offset);
    if (::fcntl(m_fd, F_OFD_GETLK, &lock) != 0)
        return false;
    return lock.l_type == F_UNLCK;
}

} // namespace db
