#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct sqlite3;

namespace db {

enum class CheckVerdict {
    Sound,      // the table's quick check said "ok"
    Damaged,    // the check found damage, or the engine reported a damaged file on the way
    NotChecked, // no verdict: no such file or table, the file could not be opened (a hot journal only a
                // writer can roll back, no access), a busy file past the wait, the check cancelled
};

// The quick check of a folder's data file (see QuickCheckTable), table by table in the order given, on a
// thread and a read-only connection of its own, so that it can run while the program starts. The
// connection never writes and takes no lock between two tables: a writer on the same file waits at most
// for the table being checked, through its busy handling. Nothing is created; a folder without a data
// file gives NotChecked for every table at once.
class BackgroundCheck {
public:
    // Starts at once.
    BackgroundCheck(const QString &folder, const QStringList &tables);
    // Cancels the check and waits for its thread.
    ~BackgroundCheck();
    BackgroundCheck(const BackgroundCheck &) = delete;
    BackgroundCheck &operator=(const BackgroundCheck &) = delete;

    QString Folder() const { return m_folder; }

    // The verdict on the table (any letter case), waiting for it while the check has not reached it.
    // NotChecked for a table that is not in the list.
    CheckVerdict Verdict(const QString &table);
    // Every table has its verdict.
    bool Finished() const;
    // Ends the check as soon as it can, without waiting: the table under way and those after it read
    // NotChecked.
    void Cancel();
    // Cancels and waits until the connection is closed.
    void Stop();

private:
    void Run();
    void Publish(int index, CheckVerdict verdict);

    const QString m_folder;
    QStringList m_tables; // lower case
    mutable std::mutex m_mutex;
    std::condition_variable m_published;
    std::vector<CheckVerdict> m_verdicts;
    int m_done = 0;             // tables with their verdict, in order
    sqlite3 *m_handle = nullptr; // while open, for Cancel
    std::atomic<bool> m_cancelled{false};
    std::thread m_thread;
};

} // namespace db
