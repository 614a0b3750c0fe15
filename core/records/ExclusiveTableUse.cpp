/*
 * Reopens a table in exclusive mode for a delete and brings it back to shared mode afterwards.
 * Acquire sets m_changed, and Release acts only while it is set, so a failed attempt, an explicit
 * call and the destructor share one way back.
 */
#include "core/records/ExclusiveTableUse.h"

#include "core/AppMessage.h"
#include "core/records/TSQLRec.h"
#include "platform/db/EngineError.h"
#include "platform/db/Table.h"

TExclusiveTableUse::TExclusiveTableUse(db::Table &table, std::function<void()> beforeClose,
                                       std::function<void()> afterReopen)
    : m_table(table), m_beforeClose(std::move(beforeClose)), m_afterReopen(std::move(afterReopen))
{
}

TExclusiveTableUse::~TExclusiveTableUse()
{
    Release();
}

bool TExclusiveTableUse::Acquire(const QString &entryName)
{
    // Set before the callback and the close, so Release also restores the table when a later step
    // fails halfway.
    m_changed = true;
    if (m_beforeClose)
        m_beforeClose();
    try {
        m_table.Close();
        m_table.SetExclusive(true);
        m_table.Open();
        return true;
    } catch (const db::EngineError &) {
        // Shared access comes back before the message, so the table isn't kept closed while the
        // dialog is open.
        Release();
        RecordMessageDlg(QStringLiteral("Record delete needs exclusive access"),
                         QStringLiteral("Other users are currently working in Daysaway.  You must have exclusive access "
                                        "to Daysaway to delete a ")
                             + entryName + QStringLiteral(" entry.\n\n")
                             + QStringLiteral("Please check with the other users and try again later."),
                         mtWarning, mbOK);
        return false;
    }
}

void TExclusiveTableUse::Release()
{
    if (!m_changed)
        return;
    // Cleared first: a second call, such as the destructor's after an explicit Release, does
    // nothing.
    m_changed = false;
    // A failed close must not stop the switch back to shared mode.
    try {
        m_table.Close();
    } catch (const db::EngineError &) {
    }
    m_table.SetExclusive(false);
    try {
        m_table.Open();
    } catch (const db::EngineError &) {
        // Left closed; the next operation on the table reports the engine's error.
    }
    if (m_afterReopen)
        m_afterReopen();
}
