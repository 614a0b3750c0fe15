#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

// Keeps one copy of the program per user. The first copy holds a lock file and listens on a local
// socket; a later copy finds the lock held, tells the first one to come to the front and ends.
// The lock file decides who is first (a crashed copy's lock is stale and taken over); the socket only
// carries the "restore" request. Both live in the user's own runtime folder, never in the shared
// temporary folder, so that another user cannot block or impersonate them.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The name is `baseName` plus the logon name, so that two users of one machine do not collide.
    explicit SingleInstance(const QString &baseName = QStringLiteral("Daysaway2"), QObject *parent = nullptr);
    ~SingleInstance() override;

    QString ServerName() const { return m_name; }
    // The user's private folder for the lock and the socket: XDG_RUNTIME_DIR when it is a folder of
    // this user that nobody else may enter, else "daysaway2-run" in the user's cache folder, made (or
    // put back) with mode 0700. Empty when no such folder can be had.
    static QString RuntimeFolder();
    // Where the lock and the socket are; empty when RuntimeFolder() is.
    QString LockFilePath() const;
    QString SocketFilePath() const;
    // True when this copy is (now) the only one; a lock or socket left by a crashed copy is taken over.
    // Without a private folder the copy runs unguarded (true) rather than not at all.
    bool TryBecomePrimary();
    bool IsPrimary() const { return m_primary; }
    // From a later copy: asks the running one to restore its window. False when none answered.
    bool NotifyPrimary();

signals:
    void RestoreRequested();

private:
    struct Listener;
    void OnReadable();

    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<Listener> m_listener;
    bool m_primary = false;
};
