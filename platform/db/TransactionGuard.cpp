#include "platform/db/TransactionGuard.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

namespace db {

namespace {

// The guards alive now, outermost first. The program works on one thread.
QList<TransactionGuard *> &LiveGuards()
{
    static QList<TransactionGuard *> guards;
    return guards;
}

std::function<void()> &AfterLastEndHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

TransactionGuard::TransactionGuard(std::initializer_list<Database *> databases)
{
    for (Database *database : databases)
        if (database && !m_covered.contains(database))
            m_covered << database;
    LiveGuards() << this;
    try {
        for (Database *database : m_covered) {
            if (!database->InTransaction()) {
                database->StartTransaction();
                m_started << database;
            }
        }
    } catch (...) {
        Rollback();
        LiveGuards().removeOne(this);
        throw;
    }
}

TransactionGuard::~TransactionGuard()
{
    try {
        Rollback();
    } catch (...) {
        // A destructor must not throw; the engine has already dropped the transaction.
    }
    LiveGuards().removeOne(this);
}

bool TransactionGuard::Broken() const
{
    if (m_broken)
        return true;
    for (Database *database : m_covered)
        if (!database->InTransaction())
            return true;
    return false;
}

void TransactionGuard::Commit()
{
    if (m_done)
        return;
    if (Broken()) {
        Rollback();
        throw EngineError(ErrorCode::General,
                          QStringLiteral("The changes were undone by an earlier failure in the same transaction "
                                         "and have not been saved."));
    }
    m_done = true;
    try {
        // Commit in reverse order: the physical commit happens with the last logical one.
        for (int i = m_started.size() - 1; i >= 0; --i)
            if (m_started[i]->InTransaction())
                m_started[i]->Commit();
    } catch (...) {
        // A commit the engine refused leaves nothing open behind the caller.
        for (Database *database : m_started)
            if (database->InTransaction())
                try {
                    database->Rollback();
                } catch (...) {
                }
        MarkBrokenGuards();
        Ended();
        throw;
    }
    Ended();
}

void TransactionGuard::Rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (m_broken) {
        // What this guard started is gone already; a transaction open now is someone else's.
        Ended();
        return;
    }
    bool rolledBack = false;
    try {
        for (Database *database : m_started) {
            if (database->InTransaction()) {
                rolledBack = true;
                database->Rollback();
            }
        }
    } catch (...) {
        MarkBrokenGuards();
        Ended();
        throw;
    }
    if (rolledBack)
        MarkBrokenGuards();
    Ended();
}

void TransactionGuard::MarkBrokenGuards()
{
    // Whatever was open under the other guards went with this rollback, even if a later start makes
    // their databases look busy again.
    for (TransactionGuard *guard : LiveGuards()) {
        if (guard == this || guard->m_done)
            continue;
        for (Database *database : guard->m_covered)
            if (!database->InTransaction())
                guard->m_broken = true;
    }
}

void TransactionGuard::Ended()
{
    if (!m_started.isEmpty() && !AnyOpen() && AfterLastEndHook())
        AfterLastEndHook()();
}

bool TransactionGuard::AnyOpen()
{
    for (TransactionGuard *guard : LiveGuards()) {
        if (guard->m_done)
            continue;
        for (Database *database : guard->m_started)
            if (database->InTransaction())
                return true;
    }
    return false;
}

void TransactionGuard::SetAfterLastEnd(std::function<void()> hook)
{
    AfterLastEndHook() = std::move(hook);
}

} // namespace db
