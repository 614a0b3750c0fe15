/*
 * Attaches the data file of a folder to the session's single connection, under the database's name
 * as schema, and detaches it again. Connect checks and prepares the file before it counts as open;
 * transactions and reads are then passed to the session, which all its databases share. The
 * in-memory database is there whenever the session is active and is neither attached nor detached.
 * TableColumnsInDataFolder works without a session, on a short-lived connection of its own.
 */
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include "platform/db/EngineError.h"
#include "platform/db/Meta.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"

namespace db {

Database::Database(Session &session, const QString &name)
    : m_session(session), m_name(name),
      m_memory(name.compare(QLatin1String(MemoryName), Qt::CaseInsensitive) == 0)
{
    m_session.RegisterDatabase(this);
}

// Disconnect throws when a transaction of other databases is under way. That must not leave a
// destructor, and the session has to drop its pointer to this object either way.
Database::~Database()
{
    try {
        if (!m_memory)
            Disconnect();
    } catch (...) {
    }
    m_session.UnregisterDatabase(this);
}

// A schema name cannot be bound as a parameter, so it goes into the SQL text as a quoted
// identifier.
QString Database::QuotedSchema() const
{
    return QuoteIdentifier(m_memory ? QString::fromLatin1(MemoryName) : m_name);
}

// Trailing separators are dropped so that one folder written two ways compares equal: /srv/data//
// becomes /srv/data, while a lone / stays. The old file is closed before m_directory changes,
// because Disconnect releases the lock file of the folder named there.
void Database::SetDirectory(const QString &dir)
{
    QString cleaned = dir;
    while (cleaned.size() > 1 && (cleaned.endsWith(QLatin1Char('/')) || cleaned.endsWith(QLatin1Char('\\'))))
        cleaned.chop(1);
    if (cleaned == m_directory)
        return;
    if (IsConnected() && !m_memory)
        Disconnect();
    m_directory = cleaned;
}

QString EngineFilePath(const QString &path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// Three answers must be kept apart: an empty map means no folder or no data file, nullopt means
// the file is there but its tables could not be listed, and otherwise each table is a key in lower
// case. Columns are read only for tables in withColumns, whose names must be lower case too; the
// others get an empty set.
std::optional<QHash<QString, QSet<QString>>> TableColumnsInDataFolder(const QString &folder,
                                                                     const QSet<QString> &withColumns)
{
    // Another copy writing at this moment holds the file briefly; without a wait its tables would look
    // missing and the user would be offered to create them anew.
    constexpr int BusyWaitMs = 15000;
    QHash<QString, QSet<QString>> tables;
    if (folder.isEmpty())
        return tables;
    const QString path = EngineFilePath(QDir(folder).filePath(QLatin1String(Database::DataFileName)));
    if (!QFileInfo(path).isFile())
        return tables;
    const QByteArray native = QFile::encodeName(path);
    sqlite3 *handle = nullptr;
    ConfigureEngine();
    // Opened for writing first, since a journal left by an interrupted write can only be rolled
    // back by a connection that may write. Neither attempt creates a file.
    int rc = sqlite3_open_v2(native.constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // The engine usually hands out a handle even when opening fails, so it is closed before
        // the second attempt replaces it.
        sqlite3_close(handle);
        handle = nullptr;
        rc = sqlite3_open_v2(native.constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    }
    const auto text = [](sqlite3_stmt *stmt, int column) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column))).toLower();
    };
    bool listed = false;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(handle, BusyWaitMs);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr)
            == SQLITE_OK) {
            // Only SQLITE_DONE proves the list complete. A busy or damaged file ends the loop with
            // another code, and the tables found so far are then not passed off as the whole.
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                tables.insert(text(stmt, 0), {});
            listed = rc == SQLITE_DONE;
        }
        sqlite3_finalize(stmt);
        // A table whose columns cannot be told (a virtual table of a module this engine lacks) has none.
        for (auto it = tables.begin(); listed && it != tables.end(); ++it) {
            if (!withColumns.contains(it.key()))
                continue;
            stmt = nullptr;
            if (sqlite3_prepare_v2(handle, "SELECT name FROM pragma_table_info(?1)", -1, &stmt, nullptr) == SQLITE_OK) {
                const QByteArray name = it.key().toUtf8();
                sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                while (sqlite3_step(stmt) == SQLITE_ROW)
                    it->insert(text(stmt, 0));
            }
            sqlite3_finalize(stmt);
        }
    }
    sqlite3_close(handle);
    if (!listed)
        return std::nullopt;
    return tables;
}

// Asks for no columns, and keeps nullopt apart from an empty set so that an unreadable file is not
// mistaken for one without tables.
std::optional<QSet<QString>> TablesInDataFolder(const QString &folder)
{
    const std::optional<QHash<QString, QSet<QString>>> tables = TableColumnsInDataFolder(folder, {});
    if (!tables)
        return std::nullopt;
    QSet<QString> names;
    for (auto it = tables->cbegin(); it != tables->cend(); ++it)
        names.insert(it.key());
    return names;
}

QString Database::DataFilePath() const
{
    return m_directory.isEmpty() ? QString() : EngineFilePath(QDir(m_directory).filePath(QLatin1String(DataFileName)));
}

QString Database::LockFilePath() const
{
    return m_directory.isEmpty() ? QString() : QDir(m_directory).filePath(QLatin1String(LockFileName));
}

// Does nothing when already connected. With create set, a missing folder is made here; without it,
// a missing data file is an error and nothing is attached.
void Database::Connect(bool create)
{
    if (!m_session.IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    if (m_memory || m_connected)
        return;
    if (m_directory.isEmpty())
        throw EngineError(ErrorCode::FileMissing, QStringLiteral("No data folder has been given for database %1.").arg(m_name));
    const QString path = DataFilePath();
    if (!QFileInfo::exists(path)) {
        if (!create)
            throw EngineError(ErrorCode::FileMissing, QStringLiteral("The data file %1 does not exist.").arg(QDir::toNativeSeparators(path)));
        if (!QDir().mkpath(m_directory))
            throw EngineError(ErrorCode::FileMissing, QStringLiteral("Unable to create the data folder %1.").arg(QDir::toNativeSeparators(m_directory)));
    }
    sqlite3 *handle = m_session.Handle();
    m_session.SuspendRead(); // no attach inside a transaction
    {
        Statement attach(handle, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(QuotedSchema()));
        attach.Bind(1, path);
        attach.Run();
    }
    try {
        // Reading the schema proves the file is a readable database before anyone relies on it.
        Statement probe(handle, QStringLiteral("SELECT count(*) FROM %1.sqlite_master").arg(QuotedSchema()));
        probe.Run();
        // A read-only file skips this whole block, as the journal mode and EnsureMeta may need to
        // write. The negative cache size counts KiB, so -65536 allows 64 MiB.
        if (!sqlite3_db_readonly(handle, m_name.toUtf8().constData())) {
            // Rollback journal (works on network folders) and full syncs: a post is durable on return.
            Statement(handle, QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(QuotedSchema())).Run();
            Statement(handle, QStringLiteral("PRAGMA %1.synchronous=FULL").arg(QuotedSchema())).Run();
            // Room for a large write in one transaction (an import) without spilling pages to the file
            // and reading them back; the cache grows only as far as it is used.
            Statement(handle, QStringLiteral("PRAGMA %1.cache_size=-65536").arg(QuotedSchema())).Run();
            EnsureMeta(handle, QuotedSchema());
        }
    } catch (...) {
        // Without the detach the schema name would stay taken on the connection, and the next
        // Connect would fail at its ATTACH.
        Statement(handle, QStringLiteral("DETACH DATABASE %1").arg(QuotedSchema())).Run();
        throw;
    }
    m_connected = true;
}

// The database's own open transaction is rolled back, not committed. One that belongs to other
// databases only is refused, as the engine cannot detach inside it. With the session inactive
// there is no connection to detach from, and just the flag is cleared.
void Database::Disconnect()
{
    if (m_memory || !m_connected)
        return;
    if (m_session.IsActive()) {
        if (m_session.PhysicalTransactionActive() && m_session.InTransaction(this))
            m_session.Rollback(this);
        else if (m_session.PhysicalTransactionActive() && !m_session.InTransaction(this))
            throw EngineError(ErrorCode::Misuse,
                              QStringLiteral("Database %1 cannot be closed inside a transaction.").arg(m_name));
        m_session.SuspendRead(); // no detach inside a transaction
        Statement(m_session.Handle(), QStringLiteral("DETACH DATABASE %1").arg(QuotedSchema())).Run();
    }
    m_connected = false;
    m_session.ReleaseIdleLockFile(m_directory);
}

// The flag alone is not enough: it can still be set after the session has ended.
bool Database::IsConnected() const
{
    if (!m_session.IsActive())
        return false;
    return m_memory || m_connected;
}

bool Database::OpenedReadOnly() const
{
    if (!IsConnected() || m_memory)
        return false;
    // The engine answers -1 for a schema it does not know, so only 1 counts as read-only.
    return sqlite3_db_readonly(m_session.Handle(), m_name.toUtf8().constData()) == 1;
}

bool Database::InTransaction() const
{
    return m_session.InTransaction(this);
}

// Opens the database on demand, as BeginRead does. Commit and Rollback do not, since they need a
// transaction already begun.
void Database::StartTransaction()
{
    if (!IsConnected())
        Connect();
    m_session.StartTransaction(this);
}

void Database::Commit()
{
    m_session.Commit(this);
}

void Database::Rollback()
{
    m_session.Rollback(this);
}

void Database::BeginRead()
{
    if (!IsConnected())
        Connect();
    m_session.BeginRead();
}

void Database::EndRead()
{
    m_session.EndRead();
}

// If BeginRead throws, the object was never made and its destructor does not run, so no EndRead is
// called without its begin.
ReadScope::ReadScope(Database &database) : m_database(&database)
{
    database.BeginRead();
}

ReadScope::~ReadScope()
{
    if (!m_database)
        return;
    try {
        m_database->EndRead();
    } catch (...) {
        // A destructor cannot report; callers that must see a failure to end call End().
    }
}

void ReadScope::End()
{
    Database *database = m_database;
    // Cleared before EndRead, so that if it throws the destructor does not end the read a second
    // time. A second End does nothing.
    m_database = nullptr;
    if (database)
        database->EndRead();
}

} // namespace db
