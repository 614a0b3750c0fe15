#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace db {

class Session;

// A database of a session. "Memory" is the engine's in-memory database, attached while the session
// is open; any other name is a data database, the file Daysaway2.db in its directory, attached under
// that name. The data database and Memory share the session's one physical transaction.
class Database {
public:
    static constexpr const char *DataFileName = "Daysaway2.db";
    static constexpr const char *LockFileName = "daysaway2.lck";
    static constexpr const char *MemoryName = "Memory";

    Database(Session &session, const QString &name);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    Session &GetSession() const { return m_session; }
    QString Name() const { return m_name; }
    bool IsMemory() const { return m_memory; }
    // The schema name SQL uses for this database (already quoted for splicing as an identifier).
    QString QuotedSchema() const;

    void SetDirectory(const QString &dir); // disconnects first when the folder changes
    QString Directory() const { return m_directory; }
    // Absolute, so that the engine takes it for a plain path (see EngineFilePath).
    QString DataFilePath() const;
    QString LockFilePath() const;

    // Attaches the data file. A missing file is created only when create is true; otherwise it
    // throws EngineError(FileMissing). A damaged file throws EngineError(Corrupt).
    void Connect(bool create = false);
    void Disconnect(); // rolls back an open transaction first; Memory survives
    bool IsConnected() const;
    // The data file could only be opened for reading.
    bool OpenedReadOnly() const;

    bool InTransaction() const;
    void StartTransaction(); // throws EngineError(Misuse) when one is active on this database
    void Commit();
    void Rollback();

    // See ReadScope.
    void BeginRead();
    void EndRead();

private:
    Session &m_session;
    QString m_name;
    bool m_memory = false;
    QString m_directory;
    bool m_connected = false;
};

// The path to give SQLite for a file: absolute. This SQLite build reads any name that begins with
// "file:" as a URI (with its own query options and its own idea of the path), so a folder called
// "file:..." would lead it to another file; an absolute path can never be read that way.
QString EngineFilePath(const QString &path);

// The names of the tables in the data file of the folder, lower case, read outside any session; an
// empty set when there is no data file, nothing when a data file is there but its tables cannot be
// listed (a damaged or cut-short file, a file another copy keeps busy past the wait). The file is opened
// for writing when it may be: a copy killed in the middle of a save leaves a journal that only a writing
// connection can roll back, and read-only the file would look empty. Nothing is created.
std::optional<QSet<QString>> TablesInDataFolder(const QString &folder);
// The same tables, each with the lower-case names of its columns when its name is one of `withColumns`
// (lower case), else with none.
std::optional<QHash<QString, QSet<QString>>> TableColumnsInDataFolder(const QString &folder,
                                                                     const QSet<QString> &withColumns);

// Reads a piece of work in one read transaction of the database's session (see Session::BeginRead),
// connecting first when needed. End() ends the scope and reports a failure to do so; leaving without
// End() (an exception on its way out) ends it quietly.
class ReadScope {
public:
    explicit ReadScope(Database &database);
    ~ReadScope();
    ReadScope(const ReadScope &) = delete;
    ReadScope &operator=(const ReadScope &) = delete;

    void End();

private:
    Database *m_database;
};

} // namespace db
