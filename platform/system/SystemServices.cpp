#include "platform/system/SystemServices.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <memory>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

ShellOpenHandler &CurrentShellOpen()
{
    static ShellOpenHandler handler;
    return handler;
}

QString EnsureFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (!QDir().mkpath(path))
        return {};
    return QDir::cleanPath(path);
}

bool IsWritableFolder(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && info.isWritable();
}

// Starts the opener without waiting for it. Its end is watched for a while: a failure then (the program
// it handed the address to would not run) is told through `failed`; past the watch it runs on unwatched,
// as long as the program it started. It belongs to the application, so nothing of it outlives the program
// but what it started.
bool StartOpener(const QString &opener, const QString &address, const std::function<void()> &failed)
{
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(opener);
    process->setArguments({address});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    auto watching = std::make_shared<bool>(true);
    QObject::connect(process, &QProcess::finished, process,
                     [process, watching, failed](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (*watching && (status != QProcess::NormalExit || exitCode != 0) && failed)
                             failed();
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        return false;
    }
    QTimer::singleShot(OpenerWatchMilliseconds, process, [watching] { *watching = false; });
    return true;
}

} // namespace

QString LogonName()
{
#ifdef Q_OS_UNIX
    if (const passwd *entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
#endif
    for (const char *variable : {"USER", "LOGNAME", "USERNAME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString SpecialFolder(SpecialFolderKind kind)
{
    switch (kind) {
    case SpecialFolderKind::CommonAppData: {
#ifdef Q_OS_UNIX
        // The machine-wide place for variable program data. Only the administrator may write there; an
        // ordinary user gets the per-user data folder instead, so that a first run can still make its
        // data folder (the program asks for a shared folder when the data belongs to several users).
        const QString system = QStringLiteral("/var/lib");
        if (IsWritableFolder(system))
            return system;
#endif
        return EnsureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    case SpecialFolderKind::LocalAppData:
        return EnsureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    case SpecialFolderKind::Personal: {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString made = EnsureFolder(documents);
        return made.isEmpty() ? EnsureFolder(QDir::homePath()) : made;
    }
    }
    return {};
}

bool IsNetworkFileSystemType(const QByteArray &fileSystemType)
{
    const QByteArray type = fileSystemType.toLower();
    static const QByteArrayList network = {
        "nfs", "nfs4", "cifs", "smb", "smb2", "smb3", "smbfs", "sshfs", "fuse.sshfs", "ncpfs", "afs",
        "coda", "9p", "ceph", "fuse.ceph", "glusterfs", "fuse.glusterfs", "lustre", "davfs",
        "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "gpfs", "ocfs2", "gfs2",
    };
    return network.contains(type);
}

bool IsLocalDrive(const QString &path)
{
    if (path.startsWith(QStringLiteral("//")) || path.startsWith(QStringLiteral("\\\\")))
        return false;
    // A folder that does not exist yet lies on the drive of its nearest existing parent.
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            break;
        info = QFileInfo(parent);
    }
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid())
        return true;
    return !IsNetworkFileSystemType(storage.fileSystemType());
}

QString TempFolder()
{
    return QDir::tempPath();
}

QString ProgramVersion(const char *compiledVersion)
{
    if (compiledVersion && *compiledVersion)
        return QString::fromLatin1(compiledVersion);
    return QCoreApplication::applicationVersion();
}

QString FileVersion(const QString &path, const char *compiledVersion)
{
    if (path.isEmpty() || !QCoreApplication::instance())
        return {};
    const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString asked = QFileInfo(path).canonicalFilePath();
    if (!own.isEmpty() && asked == own)
        return ProgramVersion(compiledVersion);
    return {};
}

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler)
{
    ShellOpenHandler previous = std::move(CurrentShellOpen());
    CurrentShellOpen() = std::move(handler);
    return previous;
}

bool ShellOpen(const QString &target, const std::function<void()> &failed)
{
    if (const ShellOpenHandler &handler = CurrentShellOpen())
        return handler(target);
    if (target.isEmpty())
        return false;
    // A plain path is opened as a local file; anything with a scheme (https:, mailto:) as it is.
    const QUrl url = QFileInfo::exists(target) ? QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath())
                                                : QUrl::fromUserInput(target);
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener, as the window system's own services start it, whatever window system the
    // program runs on (some give no opener at all); the address goes as one argument, never through a shell.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!opener.isEmpty())
        return StartOpener(opener, QString::fromUtf8(url.toEncoded()), failed);
#endif
    return QDesktopServices::openUrl(url);
}

bool GraphicalBrowserInstalled()
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
        query.kill();
        return false;
    }
    const QString desktopFile = QString::fromLocal8Bit(query.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!desktopFile.endsWith(QLatin1String(".desktop")) || desktopFile.contains(QLatin1Char('/')))
        return false;
    QFile entry(QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile));
    if (entry.fileName().isEmpty() || !entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Only the main group's keys count; an action's group may say otherwise.
    bool mainGroup = false;
    while (!entry.atEnd()) {
        const QString line = QString::fromUtf8(entry.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            mainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!mainGroup)
            continue;
        const QString key = line.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = line.section(QLatin1Char('='), 1).trimmed();
        if ((key == QLatin1String("Terminal") || key == QLatin1String("Hidden")) && value == QLatin1String("true"))
            return false;
    }
    return true;
}
