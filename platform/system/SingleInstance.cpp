/*
 * Builds a per-user file name, takes a lock file under it and, on Unix, passes a one-word request
 * between copies over a local stream socket beside the lock. TryBecomePrimary must succeed first:
 * it sets up the listener whose notifier drives OnReadable from the event loop, which in turn
 * emits RestoreRequested. A copy that was refused the lock calls NotifyPrimary, which works out
 * the same socket path from the same name. Elsewhere than on Unix the lock works alone and
 * NotifyPrimary returns false.
 */
#include "platform/system/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSocketNotifier>

#include "platform/system/SystemServices.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

// Both ends share this word: NotifyPrimary sends it with a line end, OnReadable looks for it as a
// whole line.
const QByteArray RestoreMessage = "restore";

#ifdef Q_OS_UNIX
// A real folder (no link) of this user, closed to everyone else.
bool IsPrivateFolder(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // lstat does not follow a link, so a link fails S_ISDIR even when it points to a good folder.
    // The mask 077 covers group and others: 0700 passes, 0750 leaves 050 and is refused.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Makes path a private folder of this user: created with 0700, or an own folder tightened to 0700.
// A folder of someone else, or a link, is left alone and refused.
bool MakePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    // A folder left by an earlier run is the usual case, so EEXIST goes on to the checks below,
    // which decide whether it may be used.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info;
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return IsPrivateFolder(path);
}
#endif

#ifdef Q_OS_UNIX
// Fails when the path and its closing zero do not fit in sun_path; cutting it short would name
// another file. The memset supplies that zero, since memcpy copies the path's bytes alone.
bool FillAddress(sockaddr_un &address, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}
#endif

} // namespace

// Owns the listening socket, its file and the accepted connections, keyed by descriptor. With fd
// still -1 the destructor leaves path alone, so a listener that never got its socket removes no
// file.
struct SingleInstance::Listener {
    int fd = -1;
    QString path;
    std::unique_ptr<QSocketNotifier> notifier;
    struct Client {
        std::unique_ptr<QSocketNotifier> notifier;
        QByteArray data;
    };
    QHash<int, std::shared_ptr<Client>> clients;

    ~Listener()
    {
#ifdef Q_OS_UNIX
        for (auto it = clients.begin(); it != clients.end(); ++it) {
            // A notifier must go before its descriptor is closed, or it would watch a number the
            // system may hand out again.
            it.value()->notifier.reset();
            ::close(it.key());
        }
        notifier.reset();
        if (fd >= 0) {
            ::close(fd);
            QFile::remove(path);
        }
#endif
    }
};

SingleInstance::SingleInstance(const QString &baseName, QObject *parent)
    : QObject(parent)
{
    const QString user = LogonName();
    m_name = user.isEmpty() ? baseName : baseName + QLatin1Char('-') + user;
    // Keep the name usable as a file name.
    for (QChar &c : m_name) {
        // For example, base "Daysaway2" and user "LAB\ann" give "Daysaway2-LAB_ann"; a slash is
        // replaced too, so the name cannot lead into another folder.
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_' && c != u'.')
            c = u'_';
    }
}

QString SingleInstance::RuntimeFolder()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset variable reads as an empty string, which is not absolute, so the cache folder is
    // tried next.
    if (QDir::isAbsolutePath(runtime) && IsPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    if (!QDir().mkpath(cache))
        return QString();
    const QString folder = QDir::cleanPath(cache + QStringLiteral("/daysaway2-run"));
    return MakePrivateFolder(folder) ? folder : QString();
#else
    return QDir::tempPath();
#endif
}

QString SingleInstance::LockFilePath() const
{
    const QString folder = RuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(m_name + QStringLiteral(".lock"));
}

QString SingleInstance::SocketFilePath() const
{
    const QString folder = RuntimeFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(m_name + QStringLiteral(".sock"));
}

SingleInstance::~SingleInstance()
{
    // The socket file is removed while the lock is still held. The other way round, a new copy
    // could take the lock and bind its socket, only to have that file deleted here.
    m_listener.reset();
    m_lock.reset();
}

bool SingleInstance::TryBecomePrimary()
{
    // Without this a second call would meet this copy's own lock and return false.
    if (m_primary)
        return true;
    const QString lockPath = LockFilePath();
    if (lockPath.isEmpty()) {
        m_primary = true;
        return true;
    }
    auto lock = std::make_unique<QLockFile>(lockPath);
    // A running copy's lock never ages out; only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    // Does not wait. The members are set only after success, so a refused copy can try again
    // later.
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_primary = true;

#ifdef Q_OS_UNIX
    auto listener = std::make_unique<Listener>();
    listener->path = SocketFilePath();
    // Only the lock holder gets here, so a socket file found now belongs to a copy that crashed.
    QFile::remove(listener->path);
    sockaddr_un address;
    if (!FillAddress(address, listener->path))
        return true;   // still the only copy; it just cannot be called to the front
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return true;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // From here the listener's destructor closes the socket and removes its file. The socket was
    // made non-blocking first, because OnReadable accepts until the call fails and would otherwise
    // hang there.
    listener->fd = fd;
    listener->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(listener->notifier.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
    m_listener = std::move(listener);
#endif
    return true;
}

void SingleInstance::OnReadable()
{
#ifdef Q_OS_UNIX
    for (;;) {
        const int client = ::accept4(m_listener->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0)
            break;
        auto entry = std::make_shared<Listener::Client>();
        entry->notifier = std::make_unique<QSocketNotifier>(client, QSocketNotifier::Read);
        m_listener->clients.insert(client, entry);
        // Captures the descriptor and looks the entry up on each call; holding the entry itself
        // would make it own a notifier whose connection owns it in turn.
        connect(entry->notifier.get(), &QSocketNotifier::activated, this, [this, client] {
            auto it = m_listener->clients.find(client);
            if (it == m_listener->clients.end())
                return;
            char buffer[256];
            ssize_t got;
            while ((got = ::read(client, buffer, sizeof(buffer))) > 0) {
                it.value()->data.append(buffer, got);
                if (it.value()->data.size() > 4096)   // nobody sends that much; drop the caller
                    got = 0;
            }
            // The request may arrive in pieces, so data is kept between calls: "rest" and then
            // "ore" with its line end still make one line. It is judged once the caller has closed
            // its end or reading fails.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;   // more to come
            // Copied because erasing the entry destroys its data, which is still needed for the
            // test below.
            const QByteArray data = it.value()->data;
            // The notifier is running this very slot: let it go once control is back in the loop.
            it.value()->notifier.release()->deleteLater();
            m_listener->clients.erase(it);
            ::close(client);
            // "restore" with its line end splits into "restore" and an empty piece, so it matches;
            // "restored" would not.
            if (data.split('\n').contains(RestoreMessage))
                emit RestoreRequested();
        });
    }
#endif
}

bool SingleInstance::NotifyPrimary()
{
#ifdef Q_OS_UNIX
    sockaddr_un address;
    const QString path = SocketFilePath();
    if (path.isEmpty() || !FillAddress(address, path))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool sent = false;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0) {
        const QByteArray message = RestoreMessage + '\n';
        // True means the socket took all 8 bytes, not that the window has been restored. Closing
        // the descriptor afterwards gives the reader the end of data it waits for.
        sent = ::write(fd, message.constData(), size_t(message.size())) == message.size();
    }
    ::close(fd);
    return sent;
#else
    return false;
#endif
}
