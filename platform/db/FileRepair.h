#pragma once

#include <QString>
#include <QHash>
#include <QList>
#include <QStringList>
#include <memory>

#include "platform/db/PageSalvage.h"

struct sqlite3;

namespace db {

class Database;

// One repair pass over the data file of a database. The pass writes the file anew beside it, on a
// connection of its own: every table whose quick check passes and whose rows read through is copied as
// it is (row numbers kept), every other one gets the rows a reader still reaches through its tree
// (RowSalvage) and then every row its pages still hold (PageSalvage: leaves whose parent is damaged or
// cut off), each kept once by its row number, and the indexes are built over the rows afterwards. Only a new file that passes the full integrity check
// takes the data file's place, in one rename; a pass that fails on the way leaves the data file as it
// was. The file as it was stays beside it as a copy (`Daysaway2.before-repair.db`, the same file under
// a second name where the file system allows, else a copy written first) until the user removes it:
// rows the repair could not read may still be recovered from it.
//
// Nothing grows with the file but the files: the rows go from page cache to page cache, and the pass
// writes the new file once (a damaged or cut-short file is read leniently, at its real length).
// The caller holds every table of the file exclusively for the whole pass.
class FileRepair {
public:
    explicit FileRepair(Database &database); // throws EngineError when the file cannot be read at all
    ~FileRepair();
    FileRepair(const FileRepair &) = delete;
    FileRepair &operator=(const FileRepair &) = delete;

    QString CopyPath() const { return m_copyPath; }
    // Ends a pass that failed: the new file goes, the data file stays as it was. Returns where the copy
    // from before the repair is kept, empty when it could not be kept (no room for a copy of its own).
    QString Abandon() noexcept;

    // Writes the new file. Returns the tables whose rows were salvaged; throws EngineError when the
    // file cannot be written (a unique index over keys the damage duplicated, a full disk).
    QStringList Rebuild();
    // What the last rebuild could not keep of each table that lost rows, in the file's order.
    struct TableLoss {
        QString Table;
        RowsLost Lost;
    };
    QList<TableLoss> Losses() const { return m_lost; }
    // The full integrity check of the new file. When it fails, `failedTable` names the first table
    // whose own check fails (empty when none does).
    bool RebuiltFileSound(QString &failedTable);
    // Puts the new file in the data file's place and connects the database to it normally. `note`, what
    // the user is to hear of the repair, goes into the new file first, so it takes the data file's place
    // with it: a copy ended right after the rename leaves it for the next start (PendingNote). Throws
    // EngineError when that cannot be done; the data file is then as it was.
    void Finish(const QString &note);

    // The note of a repair that the user has not been told of yet; empty when there is none.
    static QString PendingNote(Database &database);
    // Takes the note out once the user has been told.
    static void ClearNote(Database &database);

private:
    void Exec(const QString &sql);
    void CopyTable(const QString &table, const QString &createSql, QStringList &salvaged);
    void KeepCopyApart() noexcept;
    void CloseConnection() noexcept;

    Database &m_database;
    QString m_dataPath;
    QString m_newPath;
    QString m_copyPath;
    sqlite3 *m_reader = nullptr; // the damaged file
    sqlite3 *m_handle = nullptr; // the new file, the damaged one attached
    bool m_copyShared = false; // the copy is the data file under a second name
    bool m_replaced = false;   // the new file has taken the data file's place
    // The tables of the file as the page reader sees them, their names and quoted columns.
    QList<PageTable> m_tables;
    QStringList m_tableNames;
    QHash<QString, QStringList> m_columnNames;
    std::unique_ptr<PageSalvage> m_pages; // made for the first table whose rows are salvaged
    QList<TableLoss> m_lost;
};

} // namespace db
