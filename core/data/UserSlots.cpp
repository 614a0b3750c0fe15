#include "core/data/UserSlots.h"

#include "core/AppMessage.h"
#include "core/data/DADataMod.h"

#include <QDir>
#include <QFileInfo>

#include "platform/db/EngineError.h"
#include "platform/db/Session.h"

ENoUserSlot::ENoUserSlot()
    : std::runtime_error("No free user slot: 1024 copies of Daysaway are already connected to this data folder.")
{
}

int AcquireUserSlot(TDaysawayDataMod &dataMod)
{
    TImmediateLocks immediate(dataMod);
    for (int n = 1; n <= MaxUserSlots; ++n)
        if (dataMod.tblEmps.LockSemaphore(n))
            return n;
    throw ENoUserSlot();
}

void ReleaseUserSlot(TDaysawayDataMod &dataMod, int n)
{
    if (n != 0)
        dataMod.tblEmps.UnlockSemaphore(n);
}

int CountActiveUsers(TDaysawayDataMod &dataMod)
{
    return dataMod.CountActiveUsers();
}

int CountHeldSlots(db::Session &session, const QString &folder)
{
    // A probe that takes nothing: two copies counting at the same moment must not see each other's
    // trial locks as users.
    const int presence = db::TableLockSlot(QString::fromLatin1(PresenceSlotTable));
    int count = 0;
    for (int n = 1; n <= MaxUserSlots; ++n)
        if (!session.IsSemaphoreFree(folder, presence, n))
            ++count;
    return count;
}

bool CopyConnectedTo(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(QLatin1String(db::Database::LockFileName))).isFile())
        return false;
    try {
        db::Session locksOnly; // never opened: the lock file is all it reads
        return CountHeldSlots(locksOnly, folder) > 0;
    } catch (const db::EngineError &) {
        return true;
    }
}

bool ExclusiveOperationRunning(TDaysawayDataMod &dataMod)
{
    TImmediateLocks immediate(dataMod);
    if (!dataMod.tblReasons.LockSemaphore(1))
        return true;
    dataMod.tblReasons.UnlockSemaphore(1);
    return false;
}

void EndExclusive(TDaysawayDataMod &dataMod)
{
    dataMod.tblReasons.UnlockSemaphore(1);
}

bool RunExclusive(TDaysawayDataMod &dataMod, const QString &lockRefusedMessage, const QString &otherUsersMessage,
                  const std::function<void()> &operation, bool keepLock)
{
    TImmediateLocks immediate(dataMod);
    if (!dataMod.tblReasons.LockSemaphore(1)) {
        immediate.Restore();
        AppMessageDlg(ExclusiveAccessError, lockRefusedMessage, mtInformation, mbOK, 0);
        return false;
    }
    // Frees the lock on every way out unless the caller keeps it.
    struct LockHolder {
        TDaysawayDataMod &DataMod;
        bool Keep;
        ~LockHolder()
        {
            if (!Keep)
                DataMod.tblReasons.UnlockSemaphore(1);
        }
    } holder{dataMod, false};

    if (CountActiveUsers(dataMod) >= 2) {
        immediate.Restore();
        AppMessageDlg(ExclusiveAccessError, otherUsersMessage, mtInformation, mbOK, 0);
        return false;
    }
    immediate.Restore();
    if (operation)
        operation();
    holder.Keep = keepLock;
    return true;
}
