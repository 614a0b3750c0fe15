#pragma once

#include <QString>

namespace db {

class Database;

// One repair pass over the data file of a database. Opening the pass attaches the file so that its
// damaged tables can be read as far as they go (a file cut short is taken at its real length) and
// keeps a copy of the file, as it was, beside it. Finish checks the whole file. The copy stays in every
// case until the user removes it: rows the repair could not read may still be recovered from it.
// The caller holds every table of the file exclusively for the whole pass.
class FileRepair {
public:
    explicit FileRepair(Database &database); // throws EngineError when the file cannot be read at all
    ~FileRepair();
    FileRepair(const FileRepair &) = delete;
    FileRepair &operator=(const FileRepair &) = delete;

    QString CopyPath() const { return m_copyPath; }
    // True when the file passed the integrity check. The database is connected normally afterwards.
    // Throws EngineError when it cannot be.
    bool Finish();

private:
    void EndLenient() noexcept;

    Database &m_database;
    QString m_copyPath;
    bool m_lenient = false;
};

} // namespace db
