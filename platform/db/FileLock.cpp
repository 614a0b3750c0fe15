#include "platform/db/FileLock.h"

#include <fcntl.h>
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

bool FileLock::Open(const QString &path)
{
    Close();
    const QByteArray native = path.toLocal8Bit();
    m_fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0)
        m_fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC); // shared locks still work
    if (m_fd >= 0)
        m_path = path;
    return m_fd >= 0;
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
