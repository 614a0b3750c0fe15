#pragma once

#include <QList>
#include <functional>
#include <initializer_list>

namespace db {

class Database;

// Starts a transaction on each database where none is active, and on every exit that did not
// commit (exceptions included) rolls back what it started. Transactions it did not start are left
// to their owners.
//
// The databases of a session share one physical transaction, so a guard deeper down that rolls back
// what it started takes everything under the outer guards with it. A guard therefore knows when the
// transaction under it was rolled back by someone else, and its Commit then throws: the work it
// guarded is gone, and a quiet commit would report a save that never happened.
class TransactionGuard {
public:
    explicit TransactionGuard(std::initializer_list<Database *> databases);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    // Commits what this guard started. Throws EngineError(General) when the transaction under the
    // guard (started by it or by an outer owner) was rolled back meanwhile.
    void Commit();
    void Rollback(); // rolls back now (a no-op when it started nothing)
    bool StartedAny() const { return !m_started.isEmpty(); }
    // The transaction under this guard was rolled back by someone else.
    bool Broken() const;

    // A guard of this process holds a write transaction it started and that is still open.
    static bool AnyOpen();
    // Called each time the last open guarded write transaction of the process has ended (committed or
    // rolled back); the program shows the messages it kept back meanwhile.
    static void SetAfterLastEnd(std::function<void()> hook);

private:
    void MarkBrokenGuards();
    void Ended();

    QList<Database *> m_started;
    QList<Database *> m_covered; // every database given, started here or by an outer owner
    bool m_done = false;
    bool m_broken = false;
};

} // namespace db
