#pragma once

#include <QList>
#include <initializer_list>

namespace db {

class Database;

// Starts a transaction on each database where none is active, and on every exit that did not
// commit (exceptions included) rolls back what it started. Transactions it did not start are left
// to their owners.
class TransactionGuard {
public:
    explicit TransactionGuard(std::initializer_list<Database *> databases);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void Commit();   // commits what this guard started
    void Rollback(); // rolls back now (a no-op when it started nothing)
    bool StartedAny() const { return !m_started.isEmpty(); }

private:
    QList<Database *> m_started;
    bool m_done = false;
};

} // namespace db
