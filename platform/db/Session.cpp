/*
 * Keeps one SQLite connection and what hangs on it: cached prepared statements, one physical
 * transaction that several databases share through logical flags, nested read scopes, and byte
 * locks on the lock file of each data folder. Open comes before any work with the engine; Close
 * undoes everything and may be called again. The session's own transaction flags are checked
 * against sqlite3_get_autocommit, because the engine can end a transaction by itself after an
 * error. Starting a write ends the deferred read transaction, and a scope still open afterwards
 * reads on in a new one. Table and semaphore locks go through one LockState per folder, made on
 * first use.
 */
#include "platform/db/Session.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/FileLock.h"
#include "platform/db/Sql.h"

namespace db {

namespace {

// Table-open bytes come first; semaphores of a table are 1024 consecutive bytes further on.
constexpr qint64 SemaphoreBase = qint64(1) << 20;
// Slots run from 0 to 4095, so the table bytes stay far below SemaphoreBase, and the largest
// semaphore key, 4095 * 1024 + 1023 = 4194303, fits an int.
constexpr int SlotCount = 4096;

qint64 TableOffset(int slot) { return slot; }
// Semaphores count from 1, bytes from 0: slot 2, semaphore 3 lies at 1048576 + 2048 + 2 = 1050626.
qint64 SemaphoreOffset(int slot, int n) { return SemaphoreBase + qint64(slot) * 1024 + (n - 1); }
// Unique for a slot and number only while n is 1 to 1024: slot 0 with n = 1025 would give 1024,
// the key of slot 1 with n = 1.
int SemaphoreKey(int slot, int n) { return slot * 1024 + (n - 1); }

// Built SQL texts vary with their filters; beyond this many, entries no query holds are let go.
constexpr int StatementCacheLimit = 256;

// Reduces a parameter name to the form kept in ParamKeys, so ":DeptID" and "@deptid" both become
// "deptid". SQLite reports no name for a plain "?", which gives an empty key.
QString ParamKeyOf(const char *raw)
{
    if (!raw)
        return QString();
    QString name = QString::fromUtf8(raw);
    if (name.startsWith(QLatin1Char(':')) || name.startsWith(QLatin1Char('@')) || name.startsWith(QLatin1Char('$')))
        name.remove(0, 1);
    return name.toLower();
}

// One folder must give one key however its path is written, relative or with "..", or the session
// would open its lock file twice and count its holds apart.
QString FolderKey(const QString &dir)
{
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

void CheckSemaphoreNumber(int n)
{
    if (n < 1 || n > 1024)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Semaphore %1 is out of range (1 to 1024).").arg(n));
}

} // namespace

// What this session holds on one folder's lock file. A slot's SharedCount entry is erased when it
// reaches zero, since Idle goes by emptiness and a leftover zero would keep the file open.
struct Session::LockState {
    FileLock File;
    QHash<int, int> SharedCount;
    QSet<int> Exclusive;
    QSet<int> Semaphores;
    bool Idle() const { return SharedCount.isEmpty() && Exclusive.isEmpty() && Semaphores.isEmpty(); }
};

int TableLockSlot(const QString &tableName)
{
    // The position in this list is the lock byte, so "dept" in any case gives slot 3. Copies
    // running side by side must agree on it: reordering or inserting names would make them lock
    // different bytes for one table.
    static const char *const fixed[] = {"BenefitDetail", "BenefitPolicy", "Dept",   "EmpAccrual", "EmpBenefit",
                                        "EmpField",      "Employee",      "Field",  "NextID",     "Prefer",
                                        "Reason",        "Daysaway",      "Users"};
    for (int i = 0; i < int(std::size(fixed)); ++i)
        if (tableName.compare(QLatin1String(fixed[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    // FNV-1a over the lower-case name: stable across runs and builds, unlike qHash.
    quint32 hash = 2166136261u;
    // Lower-casing first gives every spelling of a name the same slot, in line with the
    // case-insensitive comparison above.
    for (const char c : tableName.toLower().toUtf8()) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    // The remainder is 0 to 4031, so hashed slots run from 64 to 4095 and cannot meet the fixed
    // ones, which use 1 to 13.
    return 64 + int(hash % quint32(SlotCount - 64));
}

PreparedSql::~PreparedSql()
{
    Finalize();
}

// Emptying the lists makes a second call harmless: the destructor may run long after Close has
// finalized the same entry.
void PreparedSql::Finalize()
{
    for (sqlite3_stmt *stmt : std::as_const(Statements))
        sqlite3_finalize(stmt);
    Statements.clear();
    ParamKeys.clear();
}

std::unique_ptr<Statement> Session::Prepare(const QString &sql)
{
    return std::make_unique<Statement>(m_handle, sql);
}

Session::Session(const QString &name) : m_name(name)
{
}

Session::~Session()
{
    // An exception that leaves a destructor ends the program, so a failure while closing is
    // dropped here.
    try {
        Close();
    } catch (...) {
    }
}

void Session::Open()
{
    if (m_handle)
        return;
    sqlite3 *handle = nullptr;
    // No URI names: data files are attached by their paths alone (see EngineFilePath).
    ConfigureEngine();
    const int rc = sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open can still hand back a connection. It carries the error text and has to be
    // closed, after the text has been copied.
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        throw EngineError(ErrorCode::General, QStringLiteral("Unable to start the engine session: %1").arg(message));
    }
    sqlite3_extended_result_codes(handle, 1);
    // Exec works on m_handle, so it is set before the setup is complete; the catch block clears it
    // again, so that IsActive does not report a half-built session.
    m_handle = handle;
    try {
        AddFoldCaseFunction(m_handle);
        Exec(QStringLiteral("ATTACH DATABASE ':memory:' AS %1").arg(QuoteIdentifier(QLatin1String(Database::MemoryName))));
    } catch (...) {
        sqlite3_close_v2(m_handle);
        m_handle = nullptr;
        throw;
    }
    // Retry values set before Open were only stored; they reach the connection here.
    ApplyBusyTimeout();
}

// Ends the transaction first, then the statements, the folder locks and the connection, so the
// folder locks are held until the rollback has been tried.
void Session::Close()
{
    if (!m_handle)
        return;
    // Autocommit is back on when the engine has already rolled back by itself, and a ROLLBACK
    // would then be an error.
    if ((m_physicalActive || m_readActive) && !sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
    m_physicalActive = false;
    m_readActive = false;
    m_readDepth = 0;
    m_inTransaction.clear();
    // Queries still holding cached statements see them emptied and prepare again on the next use.
    for (const auto &entry : std::as_const(m_statementCache))
        entry->Finalize();
    m_statementCache.clear();
    m_locks.clear(); // closing each lock file drops every lock it held
    // close_v2 waits for statements still owned by open queries before it lets go.
    sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

void Session::SetLockRetryCount(int count)
{
    m_lockRetryCount = qMax(0, count);
    ApplyBusyTimeout();
}

void Session::SetLockWaitTime(int ms)
{
    m_lockWaitTime = qMax(0, ms);
    ApplyBusyTimeout();
}

// The defaults give 100 * 100 = 10000 ms. A zero in either value turns waiting off, and a busy
// file then fails at once.
void Session::ApplyBusyTimeout()
{
    if (m_handle)
        sqlite3_busy_timeout(m_handle, m_lockRetryCount * m_lockWaitTime);
}

void Session::Exec(const QString &sql)
{
    Statement statement(m_handle, sql);
    statement.Run();
}

// A hit counts only if the entry still has statements; one emptied by Close is prepared again and
// replaced under the same text.
std::shared_ptr<PreparedSql> Session::PrepareCached(const QString &text)
{
    if (!m_handle)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    const auto found = m_statementCache.constFind(text);
    if (found != m_statementCache.cend() && !found.value()->Statements.isEmpty())
        return found.value();

    auto prepared = std::make_shared<PreparedSql>();
    const QByteArray utf8 = text.toUtf8();
    const char *tail = utf8.constData();
    const char *end = utf8.constData() + utf8.size();
    // SQLite compiles one statement per call and reports where the next begins. The whole text is
    // compiled before any of it runs, so a later statement cannot use a table that an earlier one
    // creates.
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        const int rc = sqlite3_prepare_v2(m_handle, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            ThrowSqlite(m_handle, rc);
        }
        // A stretch with only blanks or comments compiles to no statement; it is passed over and
        // the loop goes on.
        if (stmt) {
            QStringList keys;
            const int count = sqlite3_bind_parameter_count(stmt);
            // SQLite numbers parameters from 1, so the key of parameter i is at index i - 1.
            for (int i = 1; i <= count; ++i)
                keys << ParamKeyOf(sqlite3_bind_parameter_name(stmt, i));
            prepared->Statements << stmt;
            prepared->ParamKeys << keys;
        }
        if (!next || next == tail)
            break;
        tail = next;
    }
    if (prepared->Statements.isEmpty())
        return prepared; // nothing to keep: the caller reports the empty text

    // A use count of 1 means that only the cache holds the entry. If queries hold so many that the
    // cache is still full, all entries leave it, and each is finalized when its last query lets
    // go.
    if (m_statementCache.size() >= StatementCacheLimit) {
        for (auto it = m_statementCache.begin(); it != m_statementCache.end();)
            it = it.value().use_count() == 1 ? m_statementCache.erase(it) : std::next(it);
        if (m_statementCache.size() >= StatementCacheLimit)
            m_statementCache.clear(); // the queries holding entries keep them
    }
    m_statementCache.insert(text, prepared);
    return prepared;
}

void Session::BeginRead()
{
    if (!m_handle)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    // SQLite refuses a BEGIN inside a transaction, so only the outermost scope outside any
    // transaction starts one. The depth rises after it, so a BEGIN that fails leaves no scope to
    // end.
    if (m_readDepth == 0 && !m_physicalActive && sqlite3_get_autocommit(m_handle)) {
        Exec(QStringLiteral("BEGIN DEFERRED"));
        m_readActive = true;
    }
    ++m_readDepth;
}

void Session::EndRead()
{
    if (m_readDepth <= 0)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("No read scope is active."));
    // The depth falls before the commit is tried, so the scope is left even if SuspendRead throws.
    // With two nested scopes the first EndRead only goes from 2 to 1.
    if (--m_readDepth > 0)
        return;
    SuspendRead();
}

void Session::SuspendRead()
{
    if (!m_readActive)
        return;
    m_readActive = false;
    if (!m_handle || sqlite3_get_autocommit(m_handle))
        return; // the engine already ended it after a failure
    const int rc = sqlite3_exec(m_handle, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        // Read before the rollback replaces the message; nothing may stay open behind the caller.
        try {
            ThrowSqlite(m_handle, rc, QStringLiteral("Ending a read"));
        } catch (...) {
            if (!sqlite3_get_autocommit(m_handle))
                sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
}

void Session::ResumeRead() noexcept
{
    // A scope that outlived a write transaction reads on in a new read transaction; should that
    // fail to start, its reads run one by one, which is slower but the same.
    if (m_readDepth > 0 && !m_physicalActive && !m_readActive && m_handle && sqlite3_get_autocommit(m_handle) &&
        sqlite3_exec(m_handle, "BEGIN DEFERRED", nullptr, nullptr, nullptr) == SQLITE_OK)
        m_readActive = true;
}

// The first database begins the physical transaction; later ones only add their flag and join it.
// The flag is set last, so a BEGIN that fails leaves the database outside.
void Session::StartTransaction(Database *database)
{
    if (!m_handle)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    if (m_inTransaction.contains(database))
        throw EngineError(ErrorCode::Misuse,
                          QStringLiteral("A transaction is already active on database %1.").arg(database->Name()));
    if (m_physicalActive && sqlite3_get_autocommit(m_handle)) {
        // The engine ended the transaction itself after a failure: nothing started earlier survives.
        m_physicalActive = false;
        m_inTransaction.clear();
    }
    if (!m_physicalActive) {
        // The write transaction takes its locks up front, so a read transaction cannot carry over.
        SuspendRead();
        try {
            Exec(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (...) {
            ResumeRead();
            throw;
        }
        m_physicalActive = true;
    }
    m_inTransaction.insert(database);
}

// Only the last flag to go sends COMMIT. With A and B started, committing A just removes its flag:
// its writes become durable with B's commit and are lost if B rolls back.
void Session::Commit(Database *database)
{
    if (!m_inTransaction.contains(database))
        throw EngineError(ErrorCode::Misuse,
                          QStringLiteral("No transaction is active on database %1.").arg(database->Name()));
    // Nothing is left to commit, for the other databases either, so all flags go and the caller
    // learns that its writes are lost.
    if (m_physicalActive && m_handle && sqlite3_get_autocommit(m_handle)) {
        m_physicalActive = false;
        m_inTransaction.clear();
        ResumeRead();
        throw EngineError(ErrorCode::General,
                          QStringLiteral("The transaction was rolled back by the engine after an earlier error."));
    }
    m_inTransaction.remove(database);
    if (!m_inTransaction.isEmpty() || !m_physicalActive)
        return;
    try {
        Exec(QStringLiteral("COMMIT"));
        m_physicalActive = false;
    } catch (...) {
        // A commit that failed must not leave the transaction open behind the caller's back.
        if (m_handle && !sqlite3_get_autocommit(m_handle))
            sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        m_physicalActive = false;
        ResumeRead();
        throw;
    }
    ResumeRead();
}

// There is one physical transaction, so this undoes the writes of every database in it and clears
// all flags; a later Commit or Rollback by another of them throws Misuse. If the engine has
// already rolled back, no ROLLBACK is sent.
void Session::Rollback(Database *database)
{
    if (!m_inTransaction.contains(database))
        throw EngineError(ErrorCode::Misuse,
                          QStringLiteral("No transaction is active on database %1.").arg(database->Name()));
    m_inTransaction.clear();
    if (m_physicalActive && m_handle && !sqlite3_get_autocommit(m_handle)) {
        const int rc = sqlite3_exec(m_handle, "ROLLBACK", nullptr, nullptr, nullptr);
        m_physicalActive = false;
        if (rc != SQLITE_OK)
            ThrowSqlite(m_handle, rc, QStringLiteral("Rollback"));
    }
    m_physicalActive = false;
    ResumeRead();
}

// Both sets hold bare pointers; a flag left behind could be taken for that of a later database at
// the same address.
void Session::UnregisterDatabase(Database *database)
{
    m_databases.remove(database);
    m_inTransaction.remove(database);
}

// The entry is stored only after the file has opened, so a failure is tried afresh on the next
// call. The reference stays good until Close or ReleaseIdleLockFile removes the entry.
Session::LockState &Session::LockStateFor(const QString &dir)
{
    const QString key = FolderKey(dir);
    auto it = m_locks.find(key);
    if (it == m_locks.end()) {
        auto state = std::make_shared<LockState>();
        const QString path = QDir(key).filePath(QLatin1String(Database::LockFileName));
        switch (state->File.Open(path)) {
        case FileLock::OpenResult::Opened:
            break;
        case FileLock::OpenResult::FolderMissing:
            throw EngineError(ErrorCode::FileMissing, QStringLiteral("The data folder %1 does not exist.")
                                                          .arg(QDir::toNativeSeparators(key)));
        case FileLock::OpenResult::NotWritable:
            // Without write access no copy could take a slot or an exclusive open here: this is a
            // matter of rights on the folder, never a missing file or a full house.
            throw EngineError(ErrorCode::AccessDenied,
                              QStringLiteral("Unable to open the lock file %1 for writing: %2.")
                                  .arg(QDir::toNativeSeparators(path), state->File.ErrorText()));
        }
        it = m_locks.insert(key, state);
    }
    return *it.value();
}

// The session's own holds are checked first: an exclusive hold refuses every further open, and a
// shared one refuses an exclusive open. The file is asked only for the first shared or the
// exclusive hold, once and without the retries of LockSemaphore.
void Session::AcquireTableLock(const QString &dir, int slot, bool exclusive, const QString &tableName)
{
    LockState &state = LockStateFor(dir);
    const auto refuse = [&]() {
        throw EngineError(ErrorCode::Locked,
                          exclusive ? QStringLiteral("Table %1 is in use by another user and cannot be opened exclusively.")
                                          .arg(tableName)
                                    : QStringLiteral("Table %1 is opened exclusively by another user.").arg(tableName));
    };
    if (state.Exclusive.contains(slot))
        refuse();
    if (exclusive) {
        if (state.SharedCount.value(slot) > 0 || !state.File.TryLock(TableOffset(slot), FileLock::Mode::Exclusive))
            refuse();
        state.Exclusive.insert(slot);
        return;
    }
    if (state.SharedCount.value(slot) == 0 && !state.File.TryLock(TableOffset(slot), FileLock::Mode::Shared))
        refuse();
    // Counted only once the lock is held, so a refusal leaves no entry behind.
    ++state.SharedCount[slot];
}

// Looks the folder up without opening its lock file, and ignores a hold the session does not have.
// Of two shared opens the first release only lowers the count; the second frees the byte.
void Session::ReleaseTableLock(const QString &dir, int slot, bool exclusive)
{
    auto it = m_locks.find(FolderKey(dir));
    if (it == m_locks.end())
        return;
    LockState &state = *it.value();
    if (exclusive) {
        if (state.Exclusive.remove(slot))
            state.File.Unlock(TableOffset(slot));
        return;
    }
    auto count = state.SharedCount.find(slot);
    if (count == state.SharedCount.end())
        return;
    if (--count.value() <= 0) {
        state.SharedCount.erase(count);
        state.File.Unlock(TableOffset(slot));
    }
}

bool Session::LockSemaphore(const QString &dir, int slot, int n)
{
    CheckSemaphoreNumber(n);
    LockState &state = LockStateFor(dir);
    if (state.Semaphores.contains(SemaphoreKey(slot, n)))
        return false; // granted once only, also to its own holder
    // The first try is not a retry: with the defaults there are up to 101 tries and 100 pauses of
    // 100 ms, which block the calling thread for about ten seconds.
    for (int attempt = 0;; ++attempt) {
        if (state.File.TryLock(SemaphoreOffset(slot, n), FileLock::Mode::Exclusive)) {
            state.Semaphores.insert(SemaphoreKey(slot, n));
            return true;
        }
        if (attempt >= m_lockRetryCount)
            return false;
        if (m_lockWaitTime > 0)
            QThread::msleep(m_lockWaitTime);
    }
}

void Session::UnlockSemaphore(const QString &dir, int slot, int n)
{
    CheckSemaphoreNumber(n);
    auto it = m_locks.find(FolderKey(dir));
    if (it == m_locks.end())
        return;
    LockState &state = *it.value();
    // The byte is unlocked only if this session recorded the hold.
    if (state.Semaphores.remove(SemaphoreKey(slot, n)))
        state.File.Unlock(SemaphoreOffset(slot, n));
}

// The session's own hold is answered from its record, without asking the file. The answer holds
// for this moment only: to own the semaphore, call LockSemaphore and go by its result. Like that
// call, this one may open the lock file and throw.
bool Session::IsSemaphoreFree(const QString &dir, int slot, int n)
{
    CheckSemaphoreNumber(n);
    LockState &state = LockStateFor(dir);
    if (state.Semaphores.contains(SemaphoreKey(slot, n)))
        return false;
    return state.File.IsFree(SemaphoreOffset(slot, n));
}

bool Session::HoldsSemaphore(const QString &dir, int slot, int n) const
{
    const auto it = m_locks.find(FolderKey(dir));
    return it != m_locks.end() && it.value()->Semaphores.contains(SemaphoreKey(slot, n));
}

// Other tables or semaphores of the folder may still rely on the file, so it goes only when all
// three records are empty. The next lock call opens it again.
void Session::ReleaseIdleLockFile(const QString &dir)
{
    const auto it = m_locks.find(FolderKey(dir));
    if (it != m_locks.end() && it.value()->Idle())
        m_locks.erase(it);
}

} // namespace db
