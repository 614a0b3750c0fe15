#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace db {

class Database;
class FileLock;
class Statement;

// The statements of one SQL text, prepared once and kept by the session for every query that runs
// the same text. Users always reset a statement before they let go of it, so two queries sharing
// an entry never see each other's state. An entry emptied by the session's close is prepared anew.
struct PreparedSql {
    PreparedSql() = default;
    ~PreparedSql();
    PreparedSql(const PreparedSql &) = delete;
    PreparedSql &operator=(const PreparedSql &) = delete;
    void Finalize();

    QList<sqlite3_stmt *> Statements;
    QList<QStringList> ParamKeys; // per statement, per position: the lower-case name without its prefix
};

// One SQLite connection per running copy. Its main database is a private in-memory scratch; the
// engine's in-memory database is attached as schema "Memory"; data files are attached by Database.
// The session owns the one physical transaction its databases share and the locks it holds on
// the lock files of the data folders it uses.
class Session {
public:
    explicit Session(const QString &name = QString());
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    QString Name() const { return m_name; }

    void Open();  // connects; throws EngineError
    void Close(); // rolls back an open transaction, drops every lock, disconnects
    bool IsActive() const { return m_handle != nullptr; }

    // How often and how long (ms) a busy file or a semaphore is retried: the busy timeout of the
    // connection is count x wait. By default a busy data file is waited for ten seconds: another
    // copy reading or saving for a second or two is ordinary and must never fail a save.
    static constexpr int DefaultLockRetryCount = 100;
    static constexpr int DefaultLockWaitTime = 100;
    int LockRetryCount() const { return m_lockRetryCount; }
    void SetLockRetryCount(int count);
    int LockWaitTime() const { return m_lockWaitTime; }
    void SetLockWaitTime(int ms);

    QString PrivateDir() const { return m_privateDir; }
    void SetPrivateDir(const QString &dir) { m_privateDir = dir; }

    sqlite3 *Handle() const { return m_handle; }

    // A statement of its own on this connection, for work that binds and runs it row after row;
    // throws the mapped EngineError for a text that does not prepare.
    std::unique_ptr<Statement> Prepare(const QString &sql);

    // --- used by Database, Table and Query ---------------------------------------------------

    // Runs one statement without parameters or results; throws the mapped EngineError.
    void Exec(const QString &sql);

    // The prepared statements of an SQL text, from the session's cache or prepared now; throws the
    // mapped EngineError for a text that does not prepare.
    std::shared_ptr<PreparedSql> PrepareCached(const QString &text);

    // A read scope: the reads of one piece of work share one deferred transaction, so the data file
    // is locked and checked once instead of for every statement. Scopes nest, and inside the shared
    // write transaction they add nothing. A write transaction started inside a scope first ends the
    // read transaction; when it is over, the scope reads in a new one. Only reads of the data files
    // belong in a scope (writes to Memory are fine): a post inside one is durable when the scope ends.
    void BeginRead();
    void EndRead(); // throws when ending the read transaction fails; the scope is left either way
    bool InReadScope() const { return m_readDepth > 0; }
    // Ends the read transaction early (an attach or detach cannot run inside one); the scope stays.
    void SuspendRead();

    // The shared physical transaction: each database has its logical flag.
    bool InTransaction(const Database *database) const { return m_inTransaction.contains(database); }
    void StartTransaction(Database *database);
    void Commit(Database *database);
    void Rollback(Database *database);
    bool PhysicalTransactionActive() const { return m_physicalActive; }

    // Table-open and semaphore locks on the lock file of a folder, counted per session so that
    // two tables of one session on one table share one hold. Each throws EngineError(Locked)
    // or returns false as documented at the definition.
    void AcquireTableLock(const QString &dir, int slot, bool exclusive, const QString &tableName);
    void ReleaseTableLock(const QString &dir, int slot, bool exclusive);
    bool LockSemaphore(const QString &dir, int slot, int n);
    void UnlockSemaphore(const QString &dir, int slot, int n);
    bool IsSemaphoreFree(const QString &dir, int slot, int n);
    bool HoldsSemaphore(const QString &dir, int slot, int n) const;

    // Drops the locks of a folder that nothing holds any more (the data file is being detached).
    void ReleaseIdleLockFile(const QString &dir);

    void RegisterDatabase(Database *database) { m_databases.insert(database); }
    void UnregisterDatabase(Database *database);

private:
    struct LockState;
    LockState &LockStateFor(const QString &dir);
    void ApplyBusyTimeout();
    void ResumeRead() noexcept;

    QString m_name;
    sqlite3 *m_handle = nullptr;
    int m_lockRetryCount = DefaultLockRetryCount;
    int m_lockWaitTime = DefaultLockWaitTime;
    QString m_privateDir;
    bool m_physicalActive = false;
    int m_readDepth = 0;
    bool m_readActive = false; // the deferred transaction of the read scope is open
    QHash<QString, std::shared_ptr<PreparedSql>> m_statementCache;
    QSet<const Database *> m_inTransaction;
    QSet<Database *> m_databases;
    QHash<QString, std::shared_ptr<LockState>> m_locks;
};

// The lock-file slot of a table: fixed for the program's tables, a stable hash for any other name.
int TableLockSlot(const QString &tableName);

} // namespace db
