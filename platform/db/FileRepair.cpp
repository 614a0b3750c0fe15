#include "platform/db/FileRepair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Meta.h"
#include "platform/db/PageSalvage.h"
#include "platform/db/RowSalvage.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"
#include "platform/db/TableCheck.h"

namespace db {

namespace {

// The first free name beside the data file for its copy: an older copy left by a failed repair is
// never overwritten.
QString FreeCopyPath(const QString &dataFile)
{
    const QFileInfo info(dataFile);
    const QString stem = info.dir().filePath(info.completeBaseName() + QLatin1String(".before-repair"));
    QString path = stem + QLatin1String(".db");
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = stem + QStringLiteral("-%1.db").arg(n);
    return path;
}

// Copies the file and forces it to disk before the repair may touch the original.
void CopyDurably(const QString &from, const QString &to)
{
    QFile source(from);
    QFile target(to);
    const auto fail = [&](const QString &why) {
        target.remove();
        throw EngineError(ErrorCode::IoError,
                          QStringLiteral("Unable to keep a copy of the data file as %1: %2").arg(QDir::toNativeSeparators(to), why));
    };
    if (!source.open(QIODevice::ReadOnly))
        fail(source.errorString());
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(target.errorString());
    for (;;) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (target.write(chunk) != chunk.size())
            fail(target.errorString());
    }
    if (source.error() != QFileDevice::NoError)
        fail(source.errorString());
    if (!target.flush() || ::fsync(target.handle()) != 0)
        fail(target.errorString());
}

// Makes the names just given in the folder (a rename, a second name) survive a crash.
void SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The schema the damaged file is attached under on the pass's connection; the new file is its main.
const QString Damaged = QStringLiteral("\"damaged\"");

// Bounds on the page caches of the pass: the damaged file is read front to back, the new one written
// so. Whatever the file's size, these and the index builds' sorting are all the memory the pass takes.
constexpr int NewFileCacheKiB = 16384;
constexpr int DamagedFileCacheKiB = 4096;

// Opens a connection of the pass on a file; a file cut short claims more pages than it has, and with
// the schema writable the engine takes it at its real length, so the tables can be read up to the damage.
sqlite3 *OpenLeniently(const QString &path)
{
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(EngineFilePath(path)).constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        try {
            ThrowSqlite(handle, rc, QStringLiteral("Open"));
        } catch (...) {
            sqlite3_close_v2(handle);
            throw;
        }
    }
    sqlite3_busy_timeout(handle, 10000);
    sqlite3_exec(handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    return handle;
}

void Close(sqlite3 *&handle) noexcept
{
    if (!handle)
        return;
    if (!sqlite3_get_autocommit(handle))
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(handle);
    handle = nullptr;
}

qint64 PragmaValue(sqlite3 *handle, const QString &pragma)
{
    Statement read(handle, pragma);
    return read.Step() ? read.Column(0).toLongLong() : 0;
}

} // namespace

FileRepair::FileRepair(Database &database) : m_database(database), m_dataPath(database.DataFilePath())
{
    database.Disconnect();
    const QFileInfo info(m_dataPath);
    m_newPath = info.dir().filePath(info.completeBaseName() + QLatin1String(".repairing.db"));
    // What a pass that was cut off left behind is of no use.
    QFile::remove(m_newPath);
    QFile::remove(m_newPath + QLatin1String("-journal"));
    try {
        // The damaged file is read on a connection of its own: the engine refuses every write in a
        // transaction that has met a damaged page, so the new file is written on another.
        m_reader = OpenLeniently(m_dataPath);
        Statement(m_reader, QStringLiteral("PRAGMA cache_size = -%1").arg(DamagedFileCacheKiB)).Run();
        // The read lock from here to the end of the pass: no copy can write the file meanwhile. Taking it
        // rolls back what a killed copy left half-written.
        Statement(m_reader, QStringLiteral("BEGIN")).Run();
        Statement(m_reader, QStringLiteral("SELECT count(*) FROM sqlite_master")).Run();
        const QString copy = FreeCopyPath(m_dataPath);
        // The pass never writes the data file: a second name for it is the copy, at no cost.
        m_copyShared = ::link(QFile::encodeName(m_dataPath).constData(), QFile::encodeName(copy).constData()) == 0;
        if (m_copyShared)
            SyncFolder(info.absolutePath());
        else
            CopyDurably(m_dataPath, copy);
        m_copyPath = copy;

        m_handle = OpenLeniently(m_newPath);
        Exec(QStringLiteral("PRAGMA main.page_size = %1").arg(std::max<qint64>(PragmaValue(m_reader, QStringLiteral("PRAGMA page_size")), 512)));
        // Each table is one transaction on a file that grew only at its end: the journal holds next to
        // nothing, and the commit syncs the file.
        Exec(QStringLiteral("PRAGMA main.journal_mode = MEMORY"));
        Exec(QStringLiteral("PRAGMA main.synchronous = FULL"));
        Exec(QStringLiteral("PRAGMA main.cache_size = -%1").arg(NewFileCacheKiB));
        // Tables that read through are copied in one statement from the damaged file attached here.
        Statement attach(m_handle, QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(Damaged));
        attach.Bind(1, m_dataPath);
        attach.Run();
        Exec(QStringLiteral("PRAGMA %1.cache_size = -%2").arg(Damaged).arg(DamagedFileCacheKiB));
    } catch (...) {
        CloseConnection();
        QFile::remove(m_newPath);
        KeepCopyApart();
        throw;
    }
}

FileRepair::~FileRepair()
{
    Abandon();
}

QString FileRepair::Abandon() noexcept
{
    CloseConnection();
    m_pages.reset();
    if (!m_replaced) {
        QFile::remove(m_newPath);
        KeepCopyApart();
    }
    return m_copyPath;
}

void FileRepair::Exec(const QString &sql)
{
    Statement(m_handle, sql).Run();
}

void FileRepair::CloseConnection() noexcept
{
    Close(m_handle);
    Close(m_reader);
}

// The data file stays in use after a pass that failed: a copy under a second name of it would change
// with it, so it becomes a copy of its own.
void FileRepair::KeepCopyApart() noexcept
{
    if (!m_copyShared)
        return;
    m_copyShared = false;
    try {
        QFile::remove(m_copyPath);
        CopyDurably(m_dataPath, m_copyPath);
    } catch (...) {
        // No room for it (a full disk): there is no copy to speak of.
        m_copyPath.clear();
    }
}

QStringList FileRepair::Rebuild()
{
    struct Entry {
        QString Type;
        QString Name;
        QString Sql;
        qint64 Root = 0;
    };
    QList<Entry> schema;
    {
        Statement list(m_reader, QStringLiteral("SELECT type, name, sql, rootpage FROM sqlite_master WHERE sql IS NOT NULL "
                                                "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
        while (list.Step())
            schema.append({list.Column(0).toString(), list.Column(1).toString(), list.Column(2).toString(),
                           list.Column(3).toLongLong()});
    }
    m_tables.clear();
    m_tableNames.clear();
    m_columnNames.clear();
    m_lost.clear();
    m_pages.reset();
    for (const Entry &entry : schema) {
        if (entry.Type != QLatin1String("table"))
            continue;
        PageTable table;
        table.Root = entry.Root;
        Statement info(m_reader, QStringLiteral("PRAGMA table_info(%1)").arg(QuoteIdentifier(entry.Name)));
        int keyColumns = 0;
        int integerKey = -1;
        while (info.Step()) {
            PageColumn column;
            column.DeclaredType = info.Column(2).toString();
            column.NotNull = info.Column(3).toLongLong() != 0;
            if (info.Column(5).toLongLong() > 0) {
                ++keyColumns;
                if (column.DeclaredType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    integerKey = int(table.Columns.size());
            }
            table.Columns << column;
            m_columnNames[entry.Name] << QuoteIdentifier(info.Column(1).toString());
        }
        // A lone INTEGER PRIMARY KEY is the row number itself.
        if (keyColumns == 1 && integerKey >= 0)
            table.Columns[integerKey].RowidAlias = true;
        m_tableNames << entry.Name;
        m_tables << table;
    }
    {
        // The engine's own tables are not copied, but their pages are theirs: the page reader walks them too.
        Statement own(m_reader, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' "
                                               "AND name LIKE 'sqlite\\_%' ESCAPE '\\'"));
        while (own.Step()) {
            PageTable table;
            table.Root = own.Column(0).toLongLong();
            m_tables << table;
        }
    }
    QStringList salvaged;
    for (const Entry &entry : schema)
        if (entry.Type == QLatin1String("table"))
            CopyTable(entry.Name, entry.Sql, salvaged);
    // Indexes are built over the rows in place, as a dump read back would; views and triggers last.
    Exec(QStringLiteral("BEGIN"));
    for (const Entry &entry : schema)
        if (entry.Type != QLatin1String("table"))
            Exec(entry.Sql);
    Exec(QStringLiteral("COMMIT"));
    m_pages.reset();
    return salvaged;
}

void FileRepair::CopyTable(const QString &table, const QString &createSql, QStringList &salvaged)
{
    const QStringList &columns = m_columnNames[table];
    const QString columnList = columns.join(QLatin1String(", "));
    const QString target = QLatin1String("main.") + QuoteIdentifier(table);
    if (QuickCheckPasses(m_reader, QString(), table)) {
        Exec(QStringLiteral("BEGIN"));
        Exec(createSql);
        try {
            Exec(QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT rowid, %2 FROM %3.%4")
                     .arg(target, columnList, Damaged, QuoteIdentifier(table)));
            Exec(QStringLiteral("COMMIT"));
            return;
        } catch (const EngineError &error) {
            // Damage the check did not see: the table is salvaged instead.
            if (!IsCorruptionCode(error.Code()))
                throw;
            Exec(QStringLiteral("ROLLBACK"));
        }
    }
    Exec(QStringLiteral("BEGIN"));
    Exec(createSql);
    QStringList marks;
    for (int i = 0; i <= columns.size(); ++i)
        marks << QStringLiteral("?%1").arg(i + 1);
    Statement insert(m_handle, QStringLiteral("INSERT OR IGNORE INTO %1 (rowid, %2) VALUES (%3)")
                                   .arg(target, columnList, marks.join(QLatin1String(", "))));
    const auto keep = [&](qint64 rowid, const QVariantList &values) {
        insert.Reset();
        insert.BindInteger(1, rowid);
        for (int i = 0; i < values.size(); ++i)
            insert.Bind(i + 2, values[i]);
        insert.Run();
    };
    // First every row the engine still reaches through the table's tree, then every row its pages hold
    // that the tree no longer leads to; a row met both ways is kept once, under its row number. The
    // engine reads the page a cut went through as if zeros followed: a text with zeros in it is that.
    RowSalvage(m_reader, QuoteIdentifier(table), columnList, int(columns.size()), PragmaValue(m_reader, QStringLiteral("PRAGMA page_count")),
               PragmaValue(m_reader, QStringLiteral("PRAGMA page_size")))
        .Read([&](qint64 rowid, const QVariantList &values) {
            for (const QVariant &value : values)
                if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(0)))
                    return;
            keep(rowid, values);
        });
    if (!m_pages)
        m_pages = std::make_unique<PageSalvage>(m_dataPath, m_tables);
    Statement count(m_handle, QStringLiteral("SELECT count(*) FROM %1 WHERE rowid BETWEEN ?1 AND ?2").arg(target));
    const RowsLost lost = m_pages->Read(int(m_tableNames.indexOf(table)),
                                        [&](qint64 first, qint64 last) {
                                            count.Reset();
                                            count.BindInteger(1, first);
                                            count.BindInteger(2, last);
                                            return count.Step() ? count.Column(0).toLongLong() : 0;
                                        },
                                        keep);
    Exec(QStringLiteral("COMMIT"));
    salvaged << table;
    if (lost.Any())
        m_lost.append({table, lost});
}

bool FileRepair::RebuiltFileSound(QString &failedTable)
{
    failedTable.clear();
    if (CheckPasses(m_handle, QStringLiteral("PRAGMA main.integrity_check")))
        return true;
    QStringList tables;
    {
        Statement list(m_handle, QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' ORDER BY rowid"));
        while (list.Step())
            tables << list.Column(0).toString();
    }
    for (const QString &table : tables) {
        if (!CheckPasses(m_handle, QStringLiteral("PRAGMA main.integrity_check(%1)").arg(QuoteIdentifier(table)))) {
            failedTable = table;
            break;
        }
    }
    return false;
}

namespace {

const QString NoteKind = QStringLiteral("repair");
const QString NoteName = QStringLiteral("Note");

} // namespace

QString FileRepair::PendingNote(Database &database)
{
    if (!database.IsConnected())
        return QString();
    return ReadMeta(database.GetSession().Handle(), database.QuotedSchema(), NoteKind, NoteName);
}

void FileRepair::ClearNote(Database &database)
{
    if (database.IsConnected())
        WriteMeta(database.GetSession().Handle(), database.QuotedSchema(), NoteKind, NoteName, QString());
}

void FileRepair::Finish(const QString &note)
{
    if (!note.isEmpty()) {
        EnsureMeta(m_handle, QStringLiteral("main"));
        WriteMeta(m_handle, QStringLiteral("main"), NoteKind, NoteName, note);
    }
    CloseConnection();
    QFile::setPermissions(m_newPath, QFile::permissions(m_dataPath));
    if (::rename(QFile::encodeName(m_newPath).constData(), QFile::encodeName(m_dataPath).constData()) != 0)
        throw EngineError(ErrorCode::IoError, QStringLiteral("Unable to put the repaired data file in place of %1: %2")
                                                  .arg(QDir::toNativeSeparators(m_dataPath), QString::fromLocal8Bit(strerror(errno))));
    m_replaced = true;
    SyncFolder(QFileInfo(m_dataPath).absolutePath());
    m_database.Connect(false);
}

} // namespace db
