/*
 * Clears leftover lock marks and resets ID counters in the data files while no other copy is using
 * them. GetExclusiveAccess comes first: it takes a semaphore on the reasons table, counts the
 * active users and closes the shared queries, and neither later step checks for itself that access
 * is held. ResetLockedByColumns and ValidateNextIDs then each work in a transaction of their own.
 * Engine errors in these three steps are turned into a message and a false result. The run's own
 * user slot matters to the count, so AcquireSlot has to come before GetExclusiveAccess to have any
 * effect on it.
 */
#include "companions/Delatch/DelatchRun.h"

#include <optional>

#include "core/AppMessage.h"
#include "core/data/DADataMod.h"
#include "core/data/TNextID.h"
#include "core/data/UserSlots.h"
#include "platform/db/EngineError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Sql.h"
#include "platform/db/TransactionGuard.h"

namespace {

const QString LockedBy = QStringLiteral("LockedBy");

QString ErrorText(const db::EngineError &error)
{
    return QString::number(error.Code()) + QStringLiteral(" - ") + error.Message();
}

void Message(const QString &title, const QString &text, TMsgDlgType type)
{
    AppMessageDlg(title, text, type, mbOK, 0);
}

} // namespace

TDelatchRun::TDelatchRun(TDaysawayDataMod &dataMod) : m_dataMod(dataMod)
{
}

// Gives up exclusive access before the slot, and lets no exception out, since one leaving a
// destructor would end the program.
TDelatchRun::~TDelatchRun()
{
    try {
        EndExclusiveAccess();
        ReleaseSlot();
    } catch (...) {
        // The session drops every lock it still holds when it closes.
    }
}

const QStringList &TDelatchRun::CounterKeyWords()
{
    static const QStringList words = {QStringLiteral("Reason"), QStringLiteral("Depts"),   QStringLiteral("Emps"),
                                      QStringLiteral("Fields"), QStringLiteral("Benefit"), QStringLiteral("Users")};
    return words;
}

// Called once per table, including tables then skipped, and once per counter word, so a full run
// reports the number of tables plus six.
void TDelatchRun::Step()
{
    if (StepProgress)
        StepProgress();
}

// Failing to get a slot is not an error here: m_slot stays 0 and the run goes on without one.
void TDelatchRun::AcquireSlot()
{
    if (m_slot != 0)
        return;
    try {
        m_slot = AcquireUserSlot(m_dataMod);
    } catch (const ENoUserSlot &) {
        m_slot = 0;
    } catch (const db::EngineError &) {
        m_slot = 0;
    }
}

void TDelatchRun::ReleaseSlot()
{
    const int slot = m_slot;
    // Cleared before the release, so a release that throws is not tried again by the destructor.
    m_slot = 0;
    ReleaseUserSlot(m_dataMod, slot);
}

void TDelatchRun::EndExclusiveAccess()
{
    if (!m_exclusive)
        return;
    m_exclusive = false;
    EndExclusive(m_dataMod);
}

bool TDelatchRun::GetExclusiveAccess()
{
    if (m_exclusive)
        return true;
    TImmediateLocks immediate(m_dataMod);
    bool taken = false;
    try {
        taken = m_dataMod.tblReasons.LockSemaphore(1);
    } catch (const db::EngineError &) {
        taken = false;
    }
    if (!taken) {
        immediate.Restore();
        Message(QStringLiteral("Delatch failed"),
                QStringLiteral("Unable to lock database to remove locks. Please try again later."), mtInformation);
        return false;
    }
    // Set before the users are counted, because EndExclusiveAccess does nothing while the flag is
    // false and the semaphore would stay locked on refusal.
    m_exclusive = true;

    // The own slot counts as a user; without one, every holder is another copy.
    int others = 0;
    try {
        // With an own slot, a count of 1 gives 0 others and access is granted; without one, the
        // same count gives 1 and access is refused.
        others = CountActiveUsers(m_dataMod) - (m_slot != 0 ? 1 : 0);
    } catch (const db::EngineError &) {
        others = 1; // a count that cannot be made is no proof of being alone
    }
    if (others > 0) {
        EndExclusiveAccess();
        immediate.Restore();
        Message(QStringLiteral("Exclusive access failed"),
                QStringLiteral("Other users are currently accessing Daysaway and you must have exclusive access to remove locks. Please try again later."),
                mtInformation);
        return false;
    }
    immediate.Restore();

    // Keeps the error beyond the catch, so that exclusive access is given back before the message
    // waits for the user.
    std::optional<db::EngineError> failure;
    try {
        for (db::Query *query : {&m_dataMod.qryDATotalHours, &m_dataMod.qryDaysawayList, &m_dataMod.qryDayView}) {
            query->UnPrepare();
            query->Close();
        }
    } catch (const db::EngineError &error) {
        failure = error;
    }
    if (failure) {
        EndExclusiveAccess();
        Message(QStringLiteral("Database access error"),
                QStringLiteral("The following error occurred closing a query component: ") + ErrorText(*failure), mtWarning);
        return false;
    }
    return true;
}

bool TDelatchRun::ResetLockedByColumns()
{
    // Declared outside the try so that the message can name the table being worked on when the
    // error came.
    QString tableName;
    std::optional<db::EngineError> failure;
    try {
        db::TransactionGuard guard{&m_dataMod.DaysawayDB};
        db::Query &query = m_dataMod.qryBlank;
        for (db::Table *table : m_dataMod.Tables()) {
            tableName = table->TableName();
            Step();
            if (db::IndexOfField(table->FieldDefs(), LockedBy) < 0)
                continue;
            // Only rows that carry a mark are written: a large table is not rewritten for nothing.
            query.Close();
            query.SetSQL({QStringLiteral("update %1.%2 set %3 = NULL where %3 is not null")
                              .arg(m_dataMod.DaysawayDB.QuotedSchema(), db::QuoteIdentifier(tableName), LockedBy)});
            query.Prepare();
            query.ExecSQL();
            query.UnPrepare();
        }
        // Reached only after the last table; an engine error on the way skips the commit for all
        // of them.
        guard.Commit();
    } catch (const db::EngineError &error) {
        failure = error;
    }
    // Repeated here because an error in the loop skips the UnPrepare there.
    m_dataMod.qryBlank.UnPrepare();
    if (failure) {
        // The transaction is over: no other copy waits on this message.
        Message(QStringLiteral("Delatch failed"),
                QStringLiteral("The following error occurred clearing locks from table ") + tableName + QStringLiteral(": ")
                    + ErrorText(*failure),
                mtWarning);
        return false;
    }
    return true;
}

bool TDelatchRun::ValidateNextIDs()
{
    QString keyWord;
    std::optional<db::EngineError> failure;
    try {
        db::TransactionGuard guard{&m_dataMod.DaysawayDB};
        for (const QString &word : CounterKeyWords()) {
            keyWord = word;
            Step();
            // If the highest ID in use is 41, the counter is set to 42.
            SetNextID(word, GetMaxID(word, &m_dataMod) + 1, &m_dataMod);
        }
        guard.Commit();
    } catch (const db::EngineError &error) {
        failure = error;
    }
    if (failure) {
        Message(QStringLiteral("ID validation failed"),
                QStringLiteral("The following error occurred validating NextID ") + keyWord + QStringLiteral(": ")
                    + ErrorText(*failure),
                mtWarning);
        return false;
    }
    return true;
}
