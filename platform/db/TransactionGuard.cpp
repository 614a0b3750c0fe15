#include "platform/db/TransactionGuard.h"

#include "platform/db/Database.h"

namespace db {

TransactionGuard::TransactionGuard(std::initializer_list<Database *> databases)
{
    try {
        for (Database *database : databases) {
            if (database && !database->InTransaction() && !m_started.contains(database)) {
                database->StartTransaction();
                m_started << database;
            }
        }
    } catch (...) {
        Rollback();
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
}

void TransactionGuard::Commit()
{
    if (m_done)
        return;
    m_done = true;
    // Commit in reverse order: the physical commit happens with the last logical one.
    for (int i = m_started.size() - 1; i >= 0; --i)
        if (m_started[i]->InTransaction())
            m_started[i]->Commit();
}

void TransactionGuard::Rollback()
{
    if (m_done)
        return;
    m_done = true;
    for (Database *database : m_started)
        if (database->InTransaction())
            database->Rollback();
}

} // namespace db
