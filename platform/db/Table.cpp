/*
 * Gives record-at-a-time access to one SQLite table, and creates, alters, checks and repairs it.
 * Open reads the structure, takes the table lock and fetches the first row; after that the moves
 * go through Seek and Fetch, which ask for one row per query. The place in the index order is held
 * as m_keyValues plus m_rowid, apart from the values being edited in m_values, so a move still
 * works after the row was changed or deleted. Edits reach the file in Post. Altering, reindexing
 * and repairing need the table closed and run under an exclusive hold.
 */
#include "platform/db/Table.h"

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

#include "platform/db/Cursor.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Meta.h"
#include "platform/db/RowSalvage.h"
#include "platform/db/TableCheck.h"
#include "platform/db/Session.h"
#include "platform/db/Sql.h"
#include "platform/db/TransactionGuard.h"
#include "platform/text/TextFold.h"

namespace db {

namespace {

// The kinds under which entries are kept in the meta table: descriptions are keyed by table name,
// the engine entry by the word "Version".
const QString DescriptionKind = QStringLiteral("description");
const QString EngineKind = QStringLiteral("engine");

// Secondary indexes are stored as "<table>$<name>": SQLite index names are per file, the
// program's are per table.
QString StoredIndexName(const QString &table, const QString &index)
{
    // Index "ByDate" of table "Orders" is stored as "Orders$ByDate"; IndexDefs() cuts the prefix
    // off again, so both must use the same separator.
    return table + QLatin1Char('$') + index;
}

// An index that ignores letter case does so on its text columns only: on dates and numbers a case-folding
// collation changes nothing in the order, but it keeps the engine from using the index for a plain
// comparison such as "WeekDate = ?".
bool FoldsCase(const IndexDef &index, const FieldDef &field)
{
    return index.CaseInsensitive && (field.Type == FieldType::String || field.Type == FieldType::Memo);
}

// The column as it stands in a key or index definition. KeyExpr() must write the same collation in
// queries, or SQLite cannot use the index for them.
QString KeyColumnSql(const IndexDef &index, const FieldDef &field)
{
    return QuoteIdentifier(field.Name) + (FoldsCase(index, field) ? QLatin1String(" COLLATE NOCASE") : QLatin1String(""));
}

// Builds a parameter name such as ":__k0" from "k" and 0. The two underscores set these names
// apart from the parameters of a caller's filter, which are bound to the same statement.
QString BindName(const char *prefix, int i)
{
    return QStringLiteral(":__%1%2").arg(QLatin1String(prefix)).arg(i);
}

// Tells the values that need "IS NULL" in a condition: in SQL a comparison "= NULL" is true for no
// row, so binding such a value would find nothing.
bool IsNullValue(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Rebuild() makes the scratch table with the primary key alone; the secondary indexes follow once
// the table carries its final name.
IndexDefs PrimaryOnly(const IndexDefs &indexes)
{
    IndexDefs primary;
    for (const IndexDef &index : indexes)
        if (index.Primary)
            primary << index;
    return primary;
}

// The exclusive open of a table for the length of a piece of work on its structure or its file.
class ExclusiveHold {
public:
    // If HoldExclusive() throws, the constructor does not finish and the destructor does not run,
    // so a refused lock is not released by mistake.
    explicit ExclusiveHold(Table &table) : m_table(table) { m_table.HoldExclusive(); }
    ~ExclusiveHold() { m_table.ReleaseExclusive(); }
    ExclusiveHold(const ExclusiveHold &) = delete;
    ExclusiveHold &operator=(const ExclusiveHold &) = delete;

private:
    // A reference, so the table must outlive the hold.
    Table &m_table;
};

} // namespace

namespace {

// The columns and indexes of each open table, read once when it opened. While a table is open its
// structure cannot change (a change needs it closed here and its exclusive open, which no other copy
// gets meanwhile), so its rows are fetched without asking for them again. Dropped when it closes.
struct TDescription {
    // Copies handed out by FieldDefs() and IndexDefs() while the table is open.
    db::FieldDefs Fields;
    db::IndexDefs Indexes;
};

// Keyed by the table's address, so an entry must go before its table does: a later table could be
// created at the same address. ReleaseLocks() removes it, and the destructor calls that.
QHash<const Table *, TDescription> &Descriptions()
{
    static QHash<const Table *, TDescription> descriptions;
    return descriptions;
}

// Returns null for a table that is not active, even if an entry exists, as after an Open() that
// failed on the lock. The pointer goes into the hash itself and may dangle once another table is
// added or removed, so callers copy from it at once.
const TDescription *DescriptionOf(const Table *table)
{
    const auto found = Descriptions().constFind(table);
    return found != Descriptions().cend() && table->IsActive() ? &found.value() : nullptr;
}

} // namespace

Table::Table(Database &database, const QString &tableName) : m_database(database), m_tableName(tableName)
{
}

Table::~Table()
{
    // No events here: their owners may already be gone.
    ReleaseLocks();
    // Holds are counted, so each one still outstanding is given back until the count reaches zero
    // and the lock goes with the last.
    while (m_exclusiveHolds > 0)
        ReleaseExclusive();
}

// Takes the exclusive table lock for the first hold and merely counts the nested ones. No lock is
// taken for a memory table, nor when the table is already open exclusively, since that open holds
// the same lock.
void Table::HoldExclusive()
{
    if (m_exclusiveHolds == 0 && !m_database.IsMemory() && !(m_holdsTableLock && m_heldExclusive)) {
        if (m_database.Directory().isEmpty())
            throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' has no data folder.").arg(m_tableName));
        // The folder is remembered so that the release names the same lock even if the database
        // points elsewhere by then.
        m_holdDir = m_database.Directory();
        m_database.GetSession().AcquireTableLock(m_holdDir, TableLockSlot(m_tableName), true, m_tableName);
        m_holdTaken = true;
    }
    // Counted last: when the lock is refused the exception leaves the count as it was, and there
    // is nothing to release.
    ++m_exclusiveHolds;
}

void Table::ReleaseExclusive()
{
    if (m_exclusiveHolds == 0)
        return;
    // m_holdTaken tells a lock taken by the hold from one that belongs to an exclusive Open().
    // Without it, the last release would give away the lock of a table that is still open.
    if (--m_exclusiveHolds == 0 && m_holdTaken) {
        m_database.GetSession().ReleaseTableLock(m_holdDir, TableLockSlot(m_tableName), true);
        m_holdTaken = false;
    }
}

QString Table::SchemaName() const
{
    return m_database.IsMemory() ? QString::fromLatin1(Database::MemoryName) : m_database.Name();
}

QString Table::Qualified() const
{
    return m_database.QuotedSchema() + QLatin1Char('.') + QuoteIdentifier(m_tableName);
}

sqlite3 *Table::Handle() const
{
    return m_database.GetSession().Handle();
}

// Takes effect at the next Open(). A table already open keeps the kind of lock it got, which
// m_heldExclusive records.
void Table::SetExclusive(bool exclusive)
{
    m_exclusive = exclusive;
}

void Table::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
}

// An inactive session is an error here, while a database that is merely not connected yet gets
// connected on first use.
void Table::EnsureConnected()
{
    if (!m_database.GetSession().IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    if (!m_database.IsConnected())
        m_database.Connect(false);
}

// Answers false, without an error, when the session is inactive or the folder or data file is
// missing. The file is looked for before connecting, so asking about a table in an empty folder
// does not try to open anything.
bool Table::Exists()
{
    if (!m_database.GetSession().IsActive())
        return false;
    if (!m_database.IsMemory() && !m_database.IsConnected()) {
        if (m_database.Directory().isEmpty() || !QFileInfo::exists(m_database.DataFilePath()))
            return false;
        m_database.Connect(false);
    }
    // SQLite ignores the case of A-Z in table names, so the lookup must do so too; otherwise
    // "orders" would seem missing while creating it fails because "Orders" is there.
    Statement probe(Handle(), QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE")
                                  .arg(m_database.QuotedSchema()));
    probe.Bind(1, m_tableName);
    return probe.Step();
}

// Connects if needed and throws FileMissing when the table is not there. The message names the
// folder, or the schema for a memory table, which has no folder.
void Table::RequireExists()
{
    EnsureConnected();
    if (!Exists())
        throw EngineError(ErrorCode::FileMissing,
                          QStringLiteral("Table '%1' does not exist in %2.")
                              .arg(m_tableName, m_database.IsMemory() ? SchemaName()
                                                                      : QDir::toNativeSeparators(m_database.Directory())));
}

void Table::RequireOpen() const
{
    if (!IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' is not open.").arg(m_tableName));
}

// A table is read-only either by its own setting or because the database as a whole was opened
// that way; one of the two is enough to refuse.
void Table::RequireWritable() const
{
    RequireOpen();
    if (m_readOnly || m_database.OpenedReadOnly())
        throw EngineError(ErrorCode::ReadOnly, QStringLiteral("Table '%1' can only be read.").arg(m_tableName));
}

bool Table::OpenedReadOnly() const
{
    return m_database.OpenedReadOnly();
}

// --- structure -------------------------------------------------------------------------------

void Table::CreateStructure(const QString &tableName, const db::FieldDefs &fields, const db::IndexDefs &indexes)
{
    // The name comes as a parameter because Rebuild() uses the same code for its scratch table.
    // SQLite has no tables without columns, so an empty list is refused with a clearer message
    // than a syntax error.
    if (fields.isEmpty())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' needs at least one field.").arg(tableName));
    QStringList parts;
    for (const FieldDef &field : fields) {
        QString column = QuoteIdentifier(field.Name) + QLatin1Char(' ') + DeclaredType(field);
        if (field.Required)
            column += QLatin1String(" NOT NULL");
        parts << column;
    }
    // The primary index becomes part of the table definition, since SQLite cannot add a primary
    // key afterwards. Its columns are looked up by name because the field's type decides whether
    // the column folds case.
    for (const IndexDef &index : indexes) {
        if (!index.Primary)
            continue;
        QStringList keys;
        for (const QString &name : index.Fields) {
            const int field = IndexOfField(fields, name);
            if (field < 0)
                throw EngineError(ErrorCode::NoSuchField,
                                  QStringLiteral("The primary index of '%1' names the unknown field '%2'.").arg(tableName, name));
            keys << KeyColumnSql(index, fields[field]);
        }
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(QLatin1String(", ")));
    }
    Statement(Handle(), QStringLiteral("CREATE TABLE %1.%2 (%3)")
                            .arg(m_database.QuotedSchema(), QuoteIdentifier(tableName), parts.join(QLatin1String(", "))))
        .Run();
}

void Table::CreateIndexes(const db::FieldDefs &fields, const db::IndexDefs &indexes)
{
    // Makes the secondary indexes; the primary one is skipped as CreateStructure() has already put
    // it into the table. The fields are needed for their types, which decide the collation column
    // by column.
    for (const IndexDef &index : indexes) {
        if (index.Primary)
            continue;
        if (index.Name.isEmpty())
            throw EngineError(ErrorCode::Misuse, QStringLiteral("A secondary index of '%1' has no name.").arg(m_tableName));
        QStringList keys;
        for (const QString &name : index.Fields) {
            const int field = IndexOfField(fields, name);
            if (field < 0)
                throw EngineError(ErrorCode::NoSuchField,
                                  QStringLiteral("Index '%1' of '%2' names the unknown field '%3'.").arg(index.Name, m_tableName, name));
            keys << KeyColumnSql(index, fields[field]);
        }
        // The schema goes before the index name and not before the table: SQLite's syntax takes a
        // bare table name after ON and looks for it in the index's schema.
        Statement(Handle(), QStringLiteral("CREATE %1INDEX %2.%3 ON %4 (%5)")
                                .arg(index.Unique ? QLatin1String("UNIQUE ") : QLatin1String(""), m_database.QuotedSchema(),
                                     QuoteIdentifier(StoredIndexName(m_tableName, index.Name)),
                                     QuoteIdentifier(m_tableName), keys.join(QLatin1String(", "))))
            .Run();
    }
}

// Creates the table, its secondary indexes and its description together. The table is not opened
// by this.
void Table::CreateTable(const db::FieldDefs &fields, const db::IndexDefs &indexes, const QString &description)
{
    if (!m_database.GetSession().IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("The engine session is not active."));
    if (!m_database.IsConnected())
        m_database.Connect(true);
    // Asked after connecting and before the read-only test, so an existing table is reported as
    // such even in a file that cannot be written.
    if (Exists())
        throw EngineError(ErrorCode::General, QStringLiteral("Table '%1' already exists.").arg(m_tableName));
    if (m_database.OpenedReadOnly())
        throw EngineError(ErrorCode::ReadOnly, QStringLiteral("The data file can only be read; table '%1' cannot be created.").arg(m_tableName));
    // One transaction for all steps, committed after the last one succeeded, so a bad index
    // definition does not leave a table without its indexes behind.
    TransactionGuard guard({&m_database});
    CreateStructure(m_tableName, fields, indexes);
    CreateIndexes(fields, indexes);
    EnsureMeta(Handle(), m_database.QuotedSchema());
    WriteMeta(Handle(), m_database.QuotedSchema(), DescriptionKind, m_tableName, description);
    guard.Commit();
}

// While the table is open the answer comes from the description read at Open(); a closed table is
// read from the schema on each call.
db::FieldDefs Table::FieldDefs()
{
    if (const TDescription *described = DescriptionOf(this))
        return described->Fields;
    RequireExists();
    db::FieldDefs fields;
    Statement info(Handle(), QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(?1, ?2) ORDER BY cid"));
    info.Bind(1, m_tableName).Bind(2, SchemaName());
    while (info.Step()) {
        FieldDef field;
        field.Name = info.Column(0).toString();
        ParseDeclaredType(info.Column(1).toString(), field.Type, field.Size);
        field.Required = info.Column(2).toInt() != 0;
        fields << field;
    }
    return fields;
}

// Rebuilds the definitions from what SQLite knows of the indexes: first the list of indexes, then
// the columns of each. The list is read to its end before the second kind of query starts.
db::IndexDefs Table::IndexDefs()
{
    if (const TDescription *described = DescriptionOf(this))
        return described->Indexes;
    RequireExists();
    db::IndexDefs indexes;
    QList<std::pair<QString, IndexDef>> found;
    {
        Statement list(Handle(), QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1, ?2)"));
        list.Bind(1, m_tableName).Bind(2, SchemaName());
        const QString prefix = m_tableName + QLatin1Char('$');
        while (list.Step()) {
            const QString stored = list.Column(0).toString();
            const QString origin = list.Column(2).toString();
            IndexDef index;
            index.Unique = list.Column(1).toInt() != 0;
            // Origin "pk" is the index behind the primary key and "c" one made by CREATE INDEX.
            // The primary index keeps an empty name, which is how ResolveKey() and callers of
            // SetIndexName() ask for it.
            if (origin == QLatin1String("pk")) {
                index.Primary = true;
            } else if (origin == QLatin1String("c")) {
                const int sep = stored.indexOf(QLatin1Char('$'));
                // For table "Orders", "Orders$ByDate" gives "ByDate". With another prefix the part
                // after the first "$" counts, so "Old$ByDate" also gives "ByDate", and a name
                // without "$" is taken whole.
                index.Name = stored.startsWith(prefix, Qt::CaseInsensitive) ? stored.mid(prefix.size())
                                                                            : (sep >= 0 ? stored.mid(sep + 1) : stored);
            } else {
                continue; // UNIQUE column constraints are not made by this layer
            }
            found.append({stored, index});
        }
    }
    for (auto &[stored, index] : found) {
        // xinfo also lists the columns SQLite adds to an index to reach the row; key = 1 leaves
        // them out.
        Statement info(Handle(), QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno"));
        info.Bind(1, stored).Bind(2, SchemaName());
        while (info.Step()) {
            index.Fields << info.Column(0).toString();
            // One folding column marks the whole index as ignoring case. An index defined that way
            // on dates or numbers alone therefore reads back as case-sensitive, because
            // FoldsCase() gave none of its columns the collation.
            if (info.Column(1).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0)
                index.CaseInsensitive = true;
        }
    }
    // The primary index comes first and the others follow by name, so the result does not depend
    // on the order in which SQLite lists them.
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        if (a.second.Primary != b.second.Primary)
            return a.second.Primary;
        return a.second.Name.compare(b.second.Name, Qt::CaseInsensitive) < 0;
    });
    for (const auto &entry : found)
        indexes << entry.second;
    return indexes;
}

// Compares a wanted index with the stored one, column by column: same fields, same order, and the
// collation that CreateIndexes() would give today. IndexDefs() would not do for this, as it
// reduces the collations to one flag for the whole index.
bool Table::IndexIsCurrent(const IndexDef &index)
{
    RequireExists();
    // The primary index is part of the table and has no stored name of its own, so there is
    // nothing to look up.
    if (index.Primary || index.Name.isEmpty())
        return true;
    const db::FieldDefs fields = FieldDefs();
    Statement info(Handle(), QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno"));
    info.Bind(1, StoredIndexName(m_tableName, index.Name)).Bind(2, SchemaName());
    int position = 0;
    while (info.Step()) {
        if (position >= index.Fields.size() || info.Column(0).toString().compare(index.Fields[position], Qt::CaseInsensitive) != 0)
            return false;
        const int field = IndexOfField(fields, index.Fields[position]);
        const bool folds = info.Column(1).toString().compare(QLatin1String("NOCASE"), Qt::CaseInsensitive) == 0;
        if (field < 0 || folds != FoldsCase(index, fields[field]))
            return false;
        ++position;
    }
    // Fewer stored columns than wanted end here with false. So does an index that does not exist:
    // no row is read and the position stays at 0.
    return position == index.Fields.size();
}

// What a structure change needs: the table closed here, present, and in a file open for writing.
// While the table was open, its cached description would go stale with the change.
void Table::RequireStructureChange()
{
    if (IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' must be closed to change its structure.").arg(m_tableName));
    RequireExists();
    if (m_database.OpenedReadOnly())
        throw EngineError(ErrorCode::ReadOnly, QStringLiteral("Table '%1' can only be read.").arg(m_tableName));
}

void Table::RebuildIndex(const IndexDef &index)
{
    RequireStructureChange();
    ExclusiveHold hold(*this);
    // Read before the transaction starts; CreateIndexes() needs the types to choose the
    // collations.
    const db::FieldDefs fields = FieldDefs();
    TransactionGuard guard({&m_database});
    // IF EXISTS lets the same call make an index that was missing altogether.
    Statement(Handle(), QStringLiteral("DROP INDEX IF EXISTS %1.%2")
                            .arg(m_database.QuotedSchema(), QuoteIdentifier(StoredIndexName(m_tableName, index.Name))))
        .Run();
    CreateIndexes(fields, {index});
    guard.Commit();
}

QString Table::Description()
{
    RequireExists();
    return ReadMeta(Handle(), m_database.QuotedSchema(), DescriptionKind, m_tableName);
}

void Table::AlterTable(const db::FieldDefs &fields, const db::IndexDefs &indexes)
{
    // Copies the rows into a new table of the wanted structure and swaps the two. Fields are
    // matched by name: those missing from the new list are lost, and those new to it start without
    // a value. A new required field therefore makes the copy fail as soon as the table has rows,
    // and the old table stays.
    RequireStructureChange();
    ExclusiveHold hold(*this);
    const db::FieldDefs old = FieldDefs();
    QStringList targets, sources;
    for (const FieldDef &field : fields) {
        const int from = IndexOfField(old, field.Name);
        if (from < 0)
            continue;
        QString source = QuoteIdentifier(old[from].Name);
        // SQLite does not enforce a declared length, so values are cut where the new field may be
        // too short for them. From 50 to 20 characters the source becomes substr("Name", 1, 20);
        // from 20 to 50 it is copied as it is. An old size of 0 sets no known bound, so it is cut
        // as well.
        if (field.Type == FieldType::String && field.Size > 0
            && (old[from].Type != FieldType::String || old[from].Size > field.Size || old[from].Size == 0))
            source = QStringLiteral("substr(%1, 1, %2)").arg(source).arg(field.Size);
        targets << QuoteIdentifier(field.Name);
        sources << source;
    }
    // The first placeholder is filled with the text "%1" itself, leaving it open for Rebuild() to
    // put in the scratch table's name. Copying rowid keeps the row numbers, which decide the order
    // among rows with equal keys.
    const QString copy = QStringLiteral("INSERT INTO %1 (rowid%2) SELECT rowid%3 FROM %4")
                             .arg(QStringLiteral("%1"),
                                  targets.isEmpty() ? QString() : QLatin1String(", ") + targets.join(QLatin1String(", ")),
                                  sources.isEmpty() ? QString() : QLatin1String(", ") + sources.join(QLatin1String(", ")),
                                  Qualified());
    Rebuild(fields, indexes, Description(), copy, false);
}

// Makes a scratch table, fills it with copySql, removes the old table and gives the scratch table
// its name, all in one transaction. copySql must contain one open "%1" for the target. With
// damaged set, the old table leaves by way of DropDamaged() and not by a DROP.
void Table::Rebuild(const db::FieldDefs &fields, const db::IndexDefs &indexes, const QString &description,
                    const QString &copySql, bool damaged)
{
    sqlite3 *handle = Handle();
    const QString scratch = m_tableName + QLatin1String("$rebuild");
    const QString scratchQualified = m_database.QuotedSchema() + QLatin1Char('.') + QuoteIdentifier(scratch);
    TransactionGuard guard({&m_database});
    // A table of this name left in the file would make the CREATE fail.
    Statement(handle, QStringLiteral("DROP TABLE IF EXISTS %1").arg(scratchQualified)).Run();
    CreateStructure(scratch, fields, PrimaryOnly(indexes));
    Statement(handle, copySql.arg(scratchQualified)).Run();
    if (damaged)
        DropDamaged();
    else
        Statement(handle, QStringLiteral("DROP TABLE %1").arg(Qualified())).Run();
    Statement(handle, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(scratchQualified, QuoteIdentifier(m_tableName))).Run();
    // The indexes must wait until the old table is gone: index names are unique in the whole file,
    // and until then the old table's indexes occupy them.
    CreateIndexes(fields, indexes);
    EnsureMeta(handle, m_database.QuotedSchema());
    WriteMeta(handle, m_database.QuotedSchema(), DescriptionKind, m_tableName, description);
    guard.Commit();
}

// Takes the damaged table and its indexes out of the schema inside the running transaction. A DROP
// would walk the table's pages and stop at the damage, and after such a failed DROP the engine no
// longer writes the schema; the pages left behind are given back by the vacuum after the repair.
void Table::DropDamaged()
{
    sqlite3 *handle = Handle();
    bool wasWritable = false;
    {
        // The setting belongs to the connection, so its present value is noted to be put back at
        // the end.
        Statement state(handle, QStringLiteral("PRAGMA writable_schema"));
        wasWritable = state.Step() && state.Column(0).toInt() != 0;
    }
    const auto restore = [&]() {
        // RESET turns schema writing off and also makes SQLite read the schema again. Without that
        // the connection would go on knowing the deleted table, and the rename that follows in
        // Rebuild() would meet a name still in use.
        sqlite3_exec(handle, "PRAGMA writable_schema = RESET", nullptr, nullptr, nullptr);
        if (wasWritable)
            sqlite3_exec(handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    };
    sqlite3_exec(handle, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    try {
        // In sqlite_master the tbl_name of an index is the table it belongs to, so one condition
        // removes the table's entry together with those of its indexes.
        Statement remove(handle, QStringLiteral("DELETE FROM %1.sqlite_master WHERE tbl_name = ?1 COLLATE NOCASE")
                                     .arg(m_database.QuotedSchema()));
        remove.Bind(1, m_tableName).Run();
    } catch (...) {
        // A failed delete must not leave the connection with a writable schema.
        restore();
        throw;
    }
    restore();
}

// Deletes all rows, those outside the filter included. It may be called while the table is open;
// an edit in progress is then dropped, as its row no longer exists.
void Table::EmptyTable()
{
    RequireExists();
    Statement(Handle(), QStringLiteral("DELETE FROM %1").arg(Qualified())).Run();
    if (IsActive()) {
        m_state = DatasetState::Browse;
        SetNoRow();
    }
}

void Table::DeleteTable()
{
    if (IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' must be closed to be deleted.").arg(m_tableName));
    RequireExists();
    TransactionGuard guard({&m_database});
    Statement(Handle(), QStringLiteral("DROP TABLE %1").arg(Qualified())).Run();
    // DROP TABLE takes the indexes along, but the description lives in the meta table and is
    // cleared separately, in the same transaction.
    WriteMeta(Handle(), m_database.QuotedSchema(), DescriptionKind, m_tableName, QString());
    guard.Commit();
}

// A thorough check: SQLite's integrity check of the table, then a read of all its rows. False
// means damage; other failures, such as a file that is locked, are thrown on so that they are not
// mistaken for it.
bool Table::VerifyTable()
{
    RequireExists();
    try {
        Statement check(Handle(), QStringLiteral("PRAGMA %1.integrity_check(%2)")
                                      .arg(m_database.QuotedSchema(), QuoteIdentifier(m_tableName)));
        bool ok = true;
        while (check.Step())
            if (check.Column(0).toString() != QLatin1String("ok"))
                ok = false;
        if (!ok)
            return false;
        // The check does not read every column value: a full read proves the rows themselves.
        Statement scan(Handle(), QStringLiteral("SELECT * FROM %1").arg(Qualified()));
        scan.Run();
        return true;
    } catch (const EngineError &error) {
        if (IsCorruptionCode(error.Code()))
            return false;
        throw;
    }
}

// The quicker check: quick_check does not compare the contents of the indexes with the rows, which
// integrity_check does. The schema is put into the text as given, so it must come quoted, while
// the table name is quoted here.
bool QuickCheckPasses(sqlite3 *handle, const QString &schema, const QString &table)
{
    const QString target = schema.isEmpty() ? QString() : schema + QLatin1Char('.');
    return CheckPasses(handle, QStringLiteral("PRAGMA %1quick_check(%2)").arg(target, QuoteIdentifier(table)));
}

bool CheckPasses(sqlite3 *handle, const QString &checkPragma)
{
    try {
        Statement check(handle, checkPragma);
        bool ok = true;
        while (check.Step())
            if (check.Column(0).toString() != QLatin1String("ok"))
                ok = false;
        return ok;
    } catch (const EngineError &error) {
        if (IsCorruptionCode(error.Code()))
            return false;
        throw;
    }
}

bool QuickCheckTable(Table &table)
{
    if (!table.Exists())
        throw EngineError(ErrorCode::FileMissing, QStringLiteral("Table '%1' does not exist.").arg(table.TableName()));
    Database &database = table.GetDatabase();
    return QuickCheckPasses(database.GetSession().Handle(), database.QuotedSchema(), table.TableName());
}

void Table::RepairTable()
{
    if (IsActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' must be closed to be repaired.").arg(m_tableName));
    // Held over the whole repair, so that no row can be written between the salvage and the
    // exchange of the tables.
    ExclusiveHold hold(*this);
    RequireExists();
    // The last step is a VACUUM, which SQLite refuses inside a transaction, and Rebuild() needs a
    // transaction of its own to commit.
    if (m_database.InTransaction() || m_database.GetSession().PhysicalTransactionActive())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' cannot be repaired inside a transaction.").arg(m_tableName));
    // Fields, indexes and description are read before anything is changed, as the damaged table's
    // schema entries are deleted on the way.
    const db::FieldDefs fields = FieldDefs();
    const db::IndexDefs indexes = IndexDefs();
    const QString description = Description();
    sqlite3 *handle = Handle();

    // 1. Salvage every row a reader can still reach into the session's private scratch database, keyed
    //    by the row's number in the damaged table so a row met twice is kept once.
    const QString salvage = QStringLiteral("main.%1").arg(QuoteIdentifier(QStringLiteral("repair$") + m_tableName));
    // The field list serves twice: the salvage reads and writes the columns in this order, and the
    // copy back uses the same list on both sides.
    QStringList columns;
    for (const FieldDef &field : fields)
        columns << QuoteIdentifier(field.Name);
    const QString columnList = columns.join(QLatin1String(", "));
    // The "$" name keeps the salvage key from meeting a field of the table.
    const QString salvageKey = QuoteIdentifier(QStringLiteral("repair$rowid"));
    // A repair that failed after this point leaves its salvage table in the scratch database; the
    // next attempt starts by removing it.
    Statement(handle, QStringLiteral("DROP TABLE IF EXISTS %1").arg(salvage)).Run();
    // The columns have no declared type, so SQLite stores the salvaged values without converting
    // them.
    Statement(handle, QStringLiteral("CREATE TABLE %1 (%2 INTEGER PRIMARY KEY, %3)").arg(salvage, salvageKey, columnList)).Run();
    {
        QStringList marks;
        // One mark more than there are fields, since the first is the row number: two fields give
        // ?1, ?2, ?3, and value i is bound at i + 2.
        for (int i = 0; i <= fields.size(); ++i)
            marks << QStringLiteral("?%1").arg(i + 1);
        Statement insert(handle, QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (%4)")
                                     .arg(salvage, salvageKey, columnList, marks.join(QLatin1String(", "))));
        const auto pragma = [&](const char *name) {
            Statement read(handle, QStringLiteral("PRAGMA %1.%2").arg(m_database.QuotedSchema(), QLatin1String(name)));
            return read.Step() ? read.Column(0).toLongLong() : 0;
        };
        RowSalvage rows(handle, Qualified(), columnList, int(fields.size()), pragma("page_count"), pragma("page_size"));
        rows.Read([&](qint64 rowid, const QVariantList &values) {
            // The one prepared insert serves all rows; Reset() also clears the values bound for
            // the row before.
            insert.Reset();
            insert.BindInteger(1, rowid);
            for (int i = 0; i < values.size(); ++i)
                insert.Bind(i + 2, values[i]);
            insert.Run();
        });
    }

    // 2. Build it again from the salvaged rows and put it in the damaged one's place, all in one
    //    transaction; a key the damage duplicated keeps its first row.
    Rebuild(fields, indexes, description,
            QStringLiteral("INSERT OR IGNORE INTO %1 (%2) SELECT %2 FROM %3 ORDER BY %4")
                .arg(QStringLiteral("%1"), columnList, salvage, salvageKey),
            true);
    // By now the rebuilt table is committed and the salvage no longer needed. In the copy back, OR
    // IGNORE also passes over a row without a value for a required field, and rows get new
    // numbers, as the old ones are used just for the order.
    Statement(handle, QStringLiteral("DROP TABLE IF EXISTS %1").arg(salvage)).Run();
    if (!m_database.IsMemory()) {
        try {
            Statement(handle, QStringLiteral("VACUUM %1").arg(m_database.QuotedSchema())).Run();
        } catch (const EngineError &error) {
            // Another table of the file may still be damaged: its own repair comes next.
            if (!IsCorruptionCode(error.Code()))
                throw;
        }
    }
}

// The entry belongs to the data file and not to the single table: its key does not contain the
// table's name. The table must exist all the same.
QString Table::EngineVersion()
{
    RequireExists();
    return ReadMeta(Handle(), m_database.QuotedSchema(), EngineKind, QStringLiteral("Version"));
}

// --- opening and the active index --------------------------------------------------------------

void Table::Open()
{
    if (IsActive())
        return;
    RequireExists();
    // An entry may remain from an Open() that failed; it goes before the structure is read afresh.
    Descriptions().remove(this);
    TDescription description{FieldDefs(), IndexDefs()};
    // m_fields must be in place before the column list, the insert text and the key are built from
    // it.
    SetFieldLayout(description.Fields);
    Descriptions().insert(this, std::move(description));
    m_columnList = ColumnList();
    QStringList marks;
    for (int i = 1; i <= m_fields.size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    // Built once, because the columns cannot change while the table is open. Mark ?n takes the
    // value of field n - 1.
    m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(Qualified(), m_columnList, marks.join(QLatin1String(", ")));
    m_key = ResolveKey(m_indexName);
    if (!m_database.IsMemory()) {
        m_lockDir = m_database.Directory();
        m_database.GetSession().AcquireTableLock(m_lockDir, TableLockSlot(m_tableName), m_exclusive, m_tableName);
        // Noted only once the lock is granted. A refusal leaves the table inactive with nothing to
        // release. The folder and the kind of lock are kept for the release, as the settings may
        // change while the table is open.
        m_holdsTableLock = true;
        m_heldExclusive = m_exclusive;
    }
    // First() demands an open table, so the state changes before it; if the first read fails, the
    // lock goes back and the table is closed again.
    m_state = DatasetState::Browse;
    try {
        First();
    } catch (...) {
        ReleaseLocks();
        m_state = DatasetState::Inactive;
        throw;
    }
}

// Closing a closed table does nothing. An edit not yet posted is dropped, not written.
void Table::Close()
{
    if (!IsActive())
        return;
    // Called while the row and the lock are still there, so the handler can read the table or
    // post.
    if (BeforeClose)
        BeforeClose(*this);
    ReleaseLocks();
    m_state = DatasetState::Inactive;
    SetNoRow();
}

// Gives back the lock exactly as Open() took it, with the same folder and the same kind. It may be
// called twice: the flag guards the lock, and removing an absent description does nothing.
void Table::ReleaseLocks()
{
    if (m_holdsTableLock) {
        m_database.GetSession().ReleaseTableLock(m_lockDir, TableLockSlot(m_tableName), m_heldExclusive);
        m_holdsTableLock = false;
    }
    Descriptions().remove(this);
}

// Turns an index name into the key columns used for ordering and searching. An empty name means
// the primary index; a table without one gets an empty key and is walked in rowid order. A name
// that matches no secondary index throws.
QList<Table::KeyColumn> Table::ResolveKey(const QString &indexName)
{
    // Kept in a local variable because chosen points into it.
    const db::IndexDefs indexes = IndexDefs();
    const IndexDef *chosen = nullptr;
    for (const IndexDef &index : indexes) {
        if (indexName.isEmpty() ? index.Primary : (!index.Primary && index.Name.compare(indexName, Qt::CaseInsensitive) == 0)) {
            chosen = &index;
            break;
        }
    }
    if (!chosen && !indexName.isEmpty())
        throw EngineError(ErrorCode::NoSuchIndex, QStringLiteral("Index '%1' of table '%2' not found.").arg(indexName, m_tableName));
    QList<KeyColumn> key;
    if (chosen) {
        for (const QString &name : chosen->Fields) {
            KeyColumn column;
            column.Field = FieldIndex(name);
            column.Name = m_fields[column.Field].Name;
            column.NoCase = FoldsCase(*chosen, m_fields[column.Field]);
            key << column;
        }
    }
    return key;
}

// On a closed table the name is just stored, and Open() checks it.
void Table::SetIndexName(const QString &name)
{
    if (!IsActive()) {
        m_indexName = name;
        return;
    }
    // Resolved before the name is stored, so an unknown index throws and leaves the old order in
    // force.
    m_key = ResolveKey(name);
    m_indexName = name;
    // The current row stays current; only its place in the order changes.
    if (m_hasRow && !FetchByRowid(m_rowid))
        First();
}

// The condition is SQL text and goes into each query as it stands; values belong in the
// parameters, whose names may come with or without the colon. During an edit the current row is
// left alone and the filter applies from the next fetch.
void Table::SetFilter(const QString &condition, const QVariantMap &params)
{
    m_filter = condition.trimmed();
    m_filterParams = params;
    if (IsActive() && m_state == DatasetState::Browse)
        First();
}

// --- reading -----------------------------------------------------------------------------------

QString Table::KeyExpr(const KeyColumn &column) const
{
    return QuoteIdentifier(column.Name) + (column.NoCase ? QLatin1String(" COLLATE NOCASE") : QLatin1String(""));
}

// Sorts by the key columns from the given one on, then by rowid, which makes the order complete:
// rows with equal keys still have a fixed sequence to step through. Seek() leaves out the leading
// columns it holds equal. For a key (Town, Name), column 1 and descending this gives "Name" DESC,
// rowid DESC.
QString Table::OrderBy(int fromColumn, bool descending) const
{
    QStringList parts;
    const QLatin1String direction = descending ? QLatin1String(" DESC") : QLatin1String("");
    for (int i = fromColumn; i < m_key.size(); ++i)
        parts << KeyExpr(m_key[i]) + direction;
    parts << QLatin1String("rowid") + direction;
    return parts.join(QLatin1String(", "));
}

QString Table::ColumnList() const
{
    QStringList columns;
    for (const FieldDef &field : m_fields)
        columns << QuoteIdentifier(field.Name);
    return columns.join(QLatin1String(", "));
}

// Forgets the place as well as the values, so Seek() has nothing to start from.
void Table::SetNoRow()
{
    m_hasRow = false;
    m_rowid = 0;
    m_keyValues.clear();
    ClearRow();
}

// Reads the first row that meets both the filter and the condition and makes it the current one.
// When there is none it returns false and leaves the old row, its number and its key values as
// they were; Refresh(), Next() and Prior() depend on that.
bool Table::Fetch(const QString &condition, const QVariantMap &binds, const QString &orderBy)
{
    QString where = condition.isEmpty() ? QStringLiteral("1") : condition;
    // The brackets keep an OR in the filter from combining with the condition: "A = 1 OR B = 2"
    // must hold as a whole.
    if (!m_filter.isEmpty())
        where = QStringLiteral("(%1) AND (%2)").arg(m_filter, where);
    // The same few texts serve every move of a table: prepared once per session.
    CachedStatement select(m_database.GetSession(), QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                                                        .arg(m_columnList, Qualified(), where, orderBy));
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        select.Bind(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        select.Bind(it.key(), it.value());
    if (!select.Step())
        return false;
    m_rowid = select.Column(0).toLongLong();
    // The select list starts with rowid, so field i is found in column i + 1.
    m_values = QList<QVariant>(m_fields.size());
    for (int i = 0; i < m_fields.size(); ++i)
        m_values[i] = select.Column(i + 1);
    // A copy of the key as stored, which later edits of m_values do not touch. It stays the row's
    // place in the order until the next fetch or post.
    m_keyValues.clear();
    for (const KeyColumn &column : std::as_const(m_key))
        m_keyValues << m_values[column.Field];
    m_changed.clear();
    m_hasRow = true;
    return true;
}

// The filter applies here too, so a row that no longer meets it counts as not found.
bool Table::FetchByRowid(qint64 rowid)
{
    QVariantMap binds;
    binds.insert(QStringLiteral(":__rowid"), rowid);
    return Fetch(QStringLiteral("rowid = :__rowid"), binds, QStringLiteral("rowid"));
}

// The row after (or before) the current one in index order: for each depth, from the whole key
// down to none, rows equal on the key's first columns and beyond the current row on the next one.
// Each probe is an equality prefix plus one range, which the index answers directly, so a step
// costs a few index seeks wherever the row lies in a large table. NULLs sort first.
bool Table::Seek(bool forward)
{
    if (!m_hasRow)
        return false;
    // With key (A, B), the current row at A = 1, B = 2 and rowid 5, a step forward asks in turn
    // for A = 1 AND B = 2 AND rowid > 5, then A = 1 AND B > 2, then A > 1. The nearest rows are
    // asked for first, so the first hit is the next row. With an empty key the rowid probe alone
    // remains.
    for (int depth = m_key.size(); depth >= 0; --depth) {
        QStringList equal;
        QVariantMap binds;
        for (int i = 0; i < depth; ++i) {
            if (IsNullValue(m_keyValues[i])) {
                equal << QuoteIdentifier(m_key[i].Name) + QLatin1String(" IS NULL");
            } else {
                const QString name = BindName("k", i);
                equal << KeyExpr(m_key[i]) + QLatin1String(" = ") + name;
                binds.insert(name, m_keyValues[i]);
            }
        }
        QStringList ranges; // alternatives, tried in order
        if (depth == m_key.size()) {
            binds.insert(QStringLiteral(":__rowid"), m_rowid);
            // Among rows with equal keys the rowid decides, matching the last term of OrderBy().
            ranges << (forward ? QStringLiteral("rowid > :__rowid") : QStringLiteral("rowid < :__rowid"));
        } else {
            const KeyColumn &column = m_key[depth];
            const QVariant &value = m_keyValues[depth];
            const QString name = BindName("k", depth);
            if (forward) {
                if (IsNullValue(value)) {
                    // As NULLs sort first, going forward from one leads to the rows that have a
                    // value. Going backward nothing lies before a NULL, so that depth adds no
                    // range.
                    ranges << QuoteIdentifier(column.Name) + QLatin1String(" IS NOT NULL");
                } else {
                    ranges << KeyExpr(column) + QLatin1String(" > ") + name;
                    binds.insert(name, value);
                }
            } else if (!IsNullValue(value)) {
                ranges << KeyExpr(column) + QLatin1String(" < ") + name;
                // Backward from a value, the smaller values are nearer than the NULLs, hence the
                // order of these two. The second text does not use the bound name, which relies on
                // named binds being ignored when absent.
                ranges << QuoteIdentifier(column.Name) + QLatin1String(" IS NULL");
                binds.insert(name, value);
            }
        }
        for (const QString &range : std::as_const(ranges)) {
            QStringList terms = equal;
            terms << range;
            // The sort must run in the direction of the move: going backward, the nearest row is
            // the greatest of those before the current one.
            if (Fetch(terms.join(QLatin1String(" AND ")), binds, OrderBy(depth, !forward)))
                return true;
        }
    }
    return false;
}

// Sets only the begin flag when a row is found; an empty result sets both.
void Table::First()
{
    RequireOpen();
    if (Fetch(QString(), {}, OrderBy(0, false))) {
        m_bof = true;
        m_eof = false;
    } else {
        SetNoRow();
        m_bof = m_eof = true;
    }
}

// Sets the end flag at once, although a row is current, unlike a run of Next(), which sets it on
// the step beyond the last row.
void Table::Last()
{
    RequireOpen();
    if (Fetch(QString(), {}, OrderBy(0, true))) {
        m_bof = false;
        m_eof = true;
    } else {
        SetNoRow();
        m_bof = m_eof = true;
    }
}

void Table::Next()
{
    RequireOpen();
    // A pending edit is written before the move. Post() renews the key values, so the step starts
    // from where the row stands after the edit.
    if (m_state != DatasetState::Browse)
        Post();
    if (Seek(true)) {
        m_bof = false;
        m_eof = false;
    } else {
        // The last row stays current; the flag alone tells that there was no further one. A loop
        // until the end thus handles each row once before the failed step ends it.
        m_eof = true;
    }
}

void Table::Prior()
{
    RequireOpen();
    if (m_state != DatasetState::Browse)
        Post();
    if (Seek(false)) {
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

// Counted by the engine on each call, with the filter applied, and not remembered; on a large
// table it costs a scan.
int Table::RecordCount()
{
    RequireOpen();
    Statement count(Handle(), QStringLiteral("SELECT count(*) FROM %1%2")
                                  .arg(Qualified(), m_filter.isEmpty() ? QString() : QStringLiteral(" WHERE ") + m_filter));
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        count.Bind(it.key().startsWith(QLatin1Char(':')) ? it.key() : QLatin1Char(':') + it.key(), it.value());
    return count.Step() ? count.Column(0).toInt() : 0;
}

bool Table::FindKey(const QVariantList &values)
{
    // Looks for the first row in index order whose leading key columns equal the values. Fewer
    // values than key columns are allowed: one value on a key (Town, Name) finds the first row of
    // that town. The filter applies as well.
    RequireOpen();
    if (values.size() > m_key.size() || values.isEmpty())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("FindKey on table '%1' was given %2 values for a key of %3 fields.")
                                                 .arg(m_tableName).arg(values.size()).arg(m_key.size()));
    QStringList terms;
    QVariantMap binds;
    for (int i = 0; i < values.size(); ++i) {
        // Converted to the stored form first, as the comparison is made with what the file holds.
        const QVariant stored = ToStorage(m_fields[m_key[i].Field], values[i]);
        if (IsNullValue(stored)) {
            terms << QuoteIdentifier(m_key[i].Name) + QLatin1String(" IS NULL");
        } else {
            const QString name = BindName("f", i);
            terms << KeyExpr(m_key[i]) + QLatin1String(" = ") + name;
            binds.insert(name, stored);
        }
    }
    // Keep the current row when nothing matches.
    const QList<QVariant> values0 = m_values;
    const qint64 rowid0 = m_rowid;
    const QVariantList key0 = m_keyValues;
    const bool had0 = m_hasRow;
    if (Fetch(terms.join(QLatin1String(" AND ")), binds, OrderBy(0, false))) {
        m_bof = m_eof = false;
        return true;
    }
    // The engine folds A-Z only: a key that ignores letter case looks again by the folded text of
    // every other letter ("JÜRGEN" finds "jürgen"). Only a miss pays for the scan.
    if (FindFolded(values)) {
        m_bof = m_eof = false;
        return true;
    }
    m_values = values0;
    m_rowid = rowid0;
    m_keyValues = key0;
    m_hasRow = had0;
    return false;
}

bool Table::FindFolded(const QVariantList &values)
{
    // Compares FoldCase() of the column with the folded value, so both sides go through the same
    // folding. Columns that do not ignore case are compared plainly.
    QStringList terms;
    QVariantMap binds;
    bool folds = false;
    for (int i = 0; i < values.size(); ++i) {
        const QVariant stored = ToStorage(m_fields[m_key[i].Field], values[i]);
        const QString name = BindName("f", i);
        if (IsNullValue(stored)) {
            terms << QuoteIdentifier(m_key[i].Name) + QLatin1String(" IS NULL");
        } else if (m_key[i].NoCase) {
            folds = true;
            terms << QLatin1String("FoldCase(") + QuoteIdentifier(m_key[i].Name) + QLatin1String(") = ") + name;
            binds.insert(name, FoldCase(stored.toString()));
        } else {
            terms << QuoteIdentifier(m_key[i].Name) + QLatin1String(" = ") + name;
            binds.insert(name, stored);
        }
    }
    // Without a folding column that has a value, the query would just repeat the search that
    // already missed, so it is not run.
    return folds && Fetch(terms.join(QLatin1String(" AND ")), binds, OrderBy(0, false));
}

// The engine's unique indexes that ignore letter case fold A-Z only; a value that differs from another
// row's only in the case of other letters ("Küche", "KÜCHE") is a duplicate all the same. The post
// checks every such index whose key it sets or changes against all other rows, inside its write
// transaction, so two copies cannot both pass the check. A row whose key is unchanged is not checked:
// twins that an older release let in stay as they are, and stay editable.
void Table::CheckFoldedUnique()
{
    for (const IndexDef &index : IndexDefs()) {
        if (!index.Unique || !index.CaseInsensitive)
            continue;
        // An insert sets the whole key, an edit only what is in m_changed.
        bool touched = m_state == DatasetState::Insert;
        for (const QString &fieldName : index.Fields)
            touched = touched || m_changed.contains(FieldIndex(fieldName));
        if (!touched)
            continue;
        QStringList terms;
        QVariantList binds;
        bool folds = false, complete = true;
        for (const QString &fieldName : index.Fields) {
            const int field = FieldIndex(fieldName);
            const QVariant &value = m_values[field];
            if (IsNullValue(value)) {
                complete = false; // the engine lets any number of rows without a value in
                break;
            }
            // Numbering starts at ?2, as ?1 is kept for the row number: the first key column gets
            // ?2, the second ?3.
            const QString bind = QStringLiteral("?%1").arg(binds.size() + 2);
            if (FoldsCase(index, m_fields[field])) {
                folds = true;
                terms << QLatin1String("FoldCase(") + QuoteIdentifier(m_fields[field].Name) + QLatin1String(") = ") + bind;
                binds << FoldCase(value.toString());
            } else {
                terms << QuoteIdentifier(m_fields[field].Name) + QLatin1String(" = ") + bind;
                binds << value;
            }
        }
        // Without a folding column the engine's own unique index catches the duplicate.
        if (!complete || !folds)
            continue;
        const QString where = terms.join(QLatin1String(" AND "));
        const auto matches = [&](const QString &rowCondition) {
            CachedStatement probe(m_database.GetSession(), QLatin1String("SELECT 1 FROM ") + Qualified() + QLatin1String(" WHERE ")
                                                               + rowCondition + QLatin1String(" AND ") + where + QLatin1String(" LIMIT 1"));
            // A new row has no number yet. The insert binds 0 and uses the condition "?1 = 0",
            // which holds for each row, so the whole table is searched and the numbering of the
            // other values stays the same.
            probe.Bind(1, m_state == DatasetState::Insert ? QVariant(qint64(0)) : QVariant(m_rowid));
            for (int i = 0; i < binds.size(); ++i)
                probe.Bind(i + 2, binds[i]);
            const bool found = probe.Step();
            // Runs the statement to its end, so that the cached statement is not left standing on
            // a row with its read still open.
            probe.Run();
            return found;
        };
        // Changing "Küche" to "KÜCHE" in the same row folds to the same key, so it brings no new
        // conflict, even if a twin is already there.
        if (m_state == DatasetState::Edit && matches(QStringLiteral("rowid = ?1")))
            continue; // the key as stored already folds the same
        if (matches(m_state == DatasetState::Insert ? QStringLiteral("?1 = 0") : QStringLiteral("rowid <> ?1")))
            throw EngineError(ErrorCode::DuplicateKey, DuplicateKeyText(index.Name, m_tableName));
    }
}

// Spares tables without such an index the extra transaction around each post.
bool Table::ChecksFoldedUnique()
{
    for (const IndexDef &index : IndexDefs())
        if (index.Unique && index.CaseInsensitive)
            return true;
    return false;
}

// --- writing -----------------------------------------------------------------------------------

void Table::Append()
{
    RequireWritable();
    if (m_state != DatasetState::Browse)
        Post();
    // Clears the values while m_rowid and m_hasRow are not reset here: Cancel() uses them to go
    // back to the row that was current before.
    ClearRow();
    m_state = DatasetState::Insert;
    // Called in the Insert state, so the handler can fill in values for the new row.
    if (AfterInsert)
        AfterInsert(*this);
}

void Table::Edit()
{
    RequireWritable();
    // An edit already under way goes on with its changes kept; a pending insert is posted first
    // and its row is then the one edited.
    if (m_state == DatasetState::Edit)
        return;
    if (m_state == DatasetState::Insert)
        Post();
    if (!m_hasRow)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' has no current row to edit.").arg(m_tableName));
    m_changed.clear();
    // The row is neither locked nor read again. If another user deletes it meanwhile, Post() finds
    // out; changes others make to fields not edited here survive, as the update writes the changed
    // fields only.
    m_state = DatasetState::Edit;
}

void Table::Post()
{
    RequireOpen();
    if (m_state == DatasetState::Browse)
        return;
    RequireWritable();
    // Opened before the check and committed after the write, so that both see the same state of
    // the table. If something throws in between, the commit is not reached.
    std::optional<TransactionGuard> guard;
    if (ChecksFoldedUnique()) {
        guard.emplace(std::initializer_list<Database *>{&m_database});
        CheckFoldedUnique();
    }
    // Posts run through the session's statement cache: the insert text is fixed while the table is
    // open, an update's text follows the fields it changes. Nothing is read back but the new row's id:
    // the values are held as stored, and this layer's tables have no defaults and no rowid column that
    // the engine would fill in.
    if (m_state == DatasetState::Insert) {
        CachedStatement insert(m_database.GetSession(), m_insertSql);
        for (int i = 0; i < m_fields.size(); ++i)
            insert.Bind(i + 1, m_values[i]);
        insert.Run();
        // Must be read before another insert runs on this connection, which would replace the
        // number.
        m_rowid = sqlite3_last_insert_rowid(Handle());
        // Changed after the write succeeded: when the engine refuses the row, the table stays in
        // its edit state and the caller can correct the values or cancel.
        m_state = DatasetState::Browse;
        m_hasRow = true;
        m_bof = m_eof = false;
    } else {
        // An edit that changed nothing writes nothing, yet it ends like any other and AfterPost is
        // still called.
        if (!m_changed.isEmpty()) {
            QList<int> changed = m_changed.values();
            std::sort(changed.begin(), changed.end()); // one text for one set of fields
            QStringList sets;
            // Fields 2 and 0 changed give SET of field 0 = ?1, field 2 = ?2 and WHERE rowid = ?3.
            for (int i = 0; i < changed.size(); ++i)
                sets << QuoteIdentifier(m_fields[changed[i]].Name) + QStringLiteral(" = ?%1").arg(i + 1);
            CachedStatement update(m_database.GetSession(), QLatin1String("UPDATE ") + Qualified() + QLatin1String(" SET ")
                                                                + sets.join(QLatin1String(", ")) + QLatin1String(" WHERE rowid = ?")
                                                                + QString::number(changed.size() + 1));
            for (int i = 0; i < changed.size(); ++i)
                update.Bind(i + 1, m_values[changed[i]]);
            update.Bind(int(changed.size()) + 1, m_rowid);
            update.Run();
            // SQLite counts a row matched by an update even if its values stay the same, so zero
            // means that the row is gone.
            if (sqlite3_changes(Handle()) == 0)
                throw EngineError(ErrorCode::RecordDeleted,
                                  QStringLiteral("The record in table '%1' was deleted by another user.").arg(m_tableName));
        }
        m_state = DatasetState::Browse;
    }
    // The key values mark the row's place in the index order for the next move.
    m_keyValues.clear();
    for (const KeyColumn &column : std::as_const(m_key))
        m_keyValues << m_values[column.Field];
    m_changed.clear();
    if (guard)
        guard->Commit();
    // Called after the commit of the guard, when there is one, with the table back in Browse.
    if (AfterPost)
        AfterPost(*this);
}

void Table::Cancel()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    // Set before the row is read again, as Refresh() returns at once in another state.
    m_state = DatasetState::Browse;
    m_changed.clear();
    // Reading the row again discards the edited values. If it has vanished or left the filter,
    // Refresh() moves to a neighbour; if there was no row before an append, the values are just
    // cleared.
    if (!m_hasRow || !FetchByRowid(m_rowid)) {
        if (m_hasRow)
            Refresh();
        else
            ClearRow();
    }
}

void Table::Delete()
{
    RequireWritable();
    // A row being inserted is not in the file yet, so deleting it means cancelling.
    if (m_state == DatasetState::Insert) {
        Cancel();
        return;
    }
    if (!m_hasRow)
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' has no current row to delete.").arg(m_tableName));
    m_state = DatasetState::Browse;
    {
        CachedStatement remove(m_database.GetSession(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(Qualified()));
        remove.Bind(1, m_rowid);
        remove.Run();
    }
    if (sqlite3_changes(Handle()) == 0)
        throw EngineError(ErrorCode::RecordDeleted,
                          QStringLiteral("The record in table '%1' was deleted by another user.").arg(m_tableName));
    // The deleted row's key values and number are still held, so Seek() finds its neighbours: the
    // next row becomes current, or else the one before with the end flag set. With neither, the
    // table is empty under the filter.
    if (Seek(true)) {
        m_eof = false;
    } else if (Seek(false)) {
        m_eof = true;
    } else {
        SetNoRow();
        m_bof = m_eof = true;
    }
    if (AfterDelete)
        AfterDelete(*this);
}

void Table::Refresh()
{
    RequireOpen();
    // During an edit the row is not read again, as that would overwrite the pending values.
    if (m_state != DatasetState::Browse)
        return;
    if (!m_hasRow) {
        First();
        return;
    }
    // Brings in what others have changed in the row, including a new place in the order if its key
    // changed.
    if (FetchByRowid(m_rowid))
        return;
    // The row vanished: its key values still mark where it stood in the order.
    if (Seek(true))
        return;
    if (Seek(false)) {
        m_eof = true;
        return;
    }
    SetNoRow();
    m_bof = m_eof = true;
}

void Table::FlushBuffers()
{
    // Every post outside a transaction is committed with a full sync when it returns.
}

// --- semaphores --------------------------------------------------------------------------------

bool Table::LockSemaphore(int n)
{
    // Semaphores are told apart by the data folder, the table's slot and the number n, so they
    // need a folder and do not exist for memory tables. The table need not be open.
    if (m_database.IsMemory() || m_database.Directory().isEmpty())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' has no data folder for semaphores.").arg(m_tableName));
    return m_database.GetSession().LockSemaphore(m_database.Directory(), TableLockSlot(m_tableName), n);
}

void Table::UnlockSemaphore(int n)
{
    // Where LockSemaphore() would have thrown there can be no semaphore to give back, so this
    // returns quietly and suits cleanup code.
    if (m_database.IsMemory() || m_database.Directory().isEmpty())
        return;
    m_database.GetSession().UnlockSemaphore(m_database.Directory(), TableLockSlot(m_tableName), n);
}

bool Table::IsSemaphoreFree(int n)
{
    if (m_database.IsMemory() || m_database.Directory().isEmpty())
        throw EngineError(ErrorCode::Misuse, QStringLiteral("Table '%1' has no data folder for semaphores.").arg(m_tableName));
    return m_database.GetSession().IsSemaphoreFree(m_database.Directory(), TableLockSlot(m_tableName), n);
}

} // namespace db
