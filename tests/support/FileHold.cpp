/*
 * Holds an exclusive transaction on a second connection while the waiter's retry count is 0, and
 * undoes both on destruction.
 */
#include "support/FileHold.h"

#include "core/data/DADataMod.h"

FileHold::FileHold(const QString &dataFolder, TDaysawayDataMod &waiter)
    : m_waiter(waiter), m_retries(waiter.DaysawaySession.LockRetryCount()), m_other(dataFolder)
{
    m_waiter.DaysawaySession.SetLockRetryCount(0);
    m_other.GetSession().Exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

FileHold::~FileHold()
{
    // An exception leaving a destructor would end the program, and the retry count must still be
    // put back.
    try {
        m_other.GetSession().Exec(QStringLiteral("COMMIT"));
    } catch (...) {
    }
    m_waiter.DaysawaySession.SetLockRetryCount(m_retries);
}
