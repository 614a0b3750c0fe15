#pragma once

#include <functional>

struct sqlite3;

#include "platform/db/Dataset.h"

namespace db {

class Database;

// A table of a database, read in the order of its active index without loading it: the current row
// is kept as its rowid and key values, and every move reads the neighbouring row from the file.
class Table : public Dataset {
public:
    static constexpr int MaxSemaphore = 1024;

    Table(Database &database, const QString &tableName);
    ~Table() override;

    Database &GetDatabase() const { return m_database; }
    QString TableName() const { return m_tableName; }

    void SetExclusive(bool exclusive); // takes effect at the next Open
    bool Exclusive() const { return m_exclusive; }
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const { return m_readOnly; }

    // Opens for browsing at the first row. Throws EngineError: FileMissing (no table or data file),
    // Locked (an exclusive open refused, or the table is open exclusively elsewhere), Corrupt.
    void Open();
    void Close(); // cancels a pending edit; fires BeforeClose first
    bool Exists();

    // Structure. CreateTable and AlterTable connect the data database when needed (CreateTable
    // creates the data file when it is missing).
    void CreateTable(const db::FieldDefs &fields, const db::IndexDefs &indexes, const QString &description = QString());
    db::FieldDefs FieldDefs();
    db::IndexDefs IndexDefs();
    QString Description();
    // Rebuilds the table to the given columns and indexes: columns matched by name keep their data
    // (strings cut to a narrower size), new columns start empty. Runs in a transaction.
    void AlterTable(const db::FieldDefs &fields, const db::IndexDefs &indexes);
    // Whether a secondary index is stored as this layer would build it now (its columns and their
    // collations); RebuildIndex drops and builds it again, in a transaction.
    bool IndexIsCurrent(const db::IndexDef &index);
    void RebuildIndex(const db::IndexDef &index);
    void EmptyTable();
    void DeleteTable();
    bool VerifyTable();
    // Rebuilds the table and its indexes from every row that can still be read. The new table is
    // filled, the damaged one dropped and the new one renamed in one transaction, so a failure on
    // the way leaves the table as it was.
    void RepairTable();
    QString EngineVersion();
    bool OpenedReadOnly() const;

    // The table's exclusive open without browsing it: AlterTable, RebuildIndex and RepairTable hold
    // it while they work, and a caller that changes several tables holds them all first. Throws
    // EngineError(Locked) while another copy has the table open (or, for the first hold, while this
    // session has it open elsewhere). Holds of one object nest; the table stays closed.
    void HoldExclusive();
    void ReleaseExclusive();
    bool HoldsExclusive() const { return m_exclusiveHolds > 0; }

    // The active index: "" is the primary index (rowid order when the table has none).
    void SetIndexName(const QString &name);
    QString IndexName() const { return m_indexName; }
    // Positions on the first row whose leading index fields equal the values; false leaves the
    // position unchanged.
    bool FindKey(const QVariantList &values);

    // An SQL condition on the table's columns; values are passed as :Name parameters.
    void SetFilter(const QString &condition, const QVariantMap &params = QVariantMap());
    QString Filter() const { return m_filter; }

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int RecordCount() override;

    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete(); // deletes the current row and moves to the next (or the prior at the end)
    void Refresh(); // re-reads the current row; when it vanished, moves to the next in index order
    void FlushBuffers(); // posts are durable when they return: nothing is left to write

    bool LockSemaphore(int n);
    void UnlockSemaphore(int n);
    bool IsSemaphoreFree(int n);

    std::function<void(Table &)> AfterInsert;
    std::function<void(Table &)> AfterPost;
    std::function<void(Table &)> AfterDelete;
    std::function<void(Table &)> BeforeClose;

private:
    struct KeyColumn {
        QString Name;
        int Field = -1; // position in the row
        bool NoCase = false;
    };
    QString SchemaName() const;
    QString Qualified() const;
    sqlite3 *Handle() const;
    void EnsureConnected();
    void RequireExists();
    void RequireOpen() const;
    void RequireWritable() const;
    QList<KeyColumn> ResolveKey(const QString &indexName);
    QString KeyExpr(const KeyColumn &column) const;
    QString OrderBy(int fromColumn, bool descending) const;
    QString ColumnList() const;
    // Reads the first row (in the given order) that passes the filter and the condition.
    bool Fetch(const QString &condition, const QVariantMap &binds, const QString &orderBy);
    bool FetchByRowid(qint64 rowid);
    bool Seek(bool forward);
    bool FindFolded(const QVariantList &values);
    bool ChecksFoldedUnique();
    void CheckFoldedUnique();
    void SetNoRow();
    void ReleaseLocks();
    void CreateStructure(const QString &tableName, const db::FieldDefs &fields, const db::IndexDefs &indexes);
    void CreateIndexes(const db::FieldDefs &fields, const db::IndexDefs &indexes);
    // Closed, present and writable: what a change of structure needs.
    void RequireStructureChange();
    // Builds the table anew inside one transaction: a scratch table with the columns and the primary
    // key, filled by copySql (its "%1" is the scratch table), the old table dropped, the scratch
    // renamed, the secondary indexes and the description written. With damaged set, the old table
    // is taken out of the schema instead of being dropped page by page.
    void Rebuild(const db::FieldDefs &fields, const db::IndexDefs &indexes, const QString &description,
                 const QString &copySql, bool damaged);
    void DropDamaged();

    Database &m_database;
    QString m_tableName;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_holdsTableLock = false;
    bool m_heldExclusive = false;
    int m_exclusiveHolds = 0;
    bool m_holdTaken = false; // the exclusive hold took the lock (an exclusive open already had it)
    QString m_holdDir;
    QString m_lockDir;
    QString m_indexName;
    // Texts fixed while the table is open.
    QString m_columnList;
    QString m_insertSql;
    QList<KeyColumn> m_key;
    QString m_filter;
    QVariantMap m_filterParams;
    qint64 m_rowid = 0;
    QVariantList m_keyValues;
};

} // namespace db
