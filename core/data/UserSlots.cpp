/*
 * Turns table semaphores into a count of running copies and one program-wide lock. AcquireUserSlot
 * probes the numbers of tblEmps upward from 1, and the number it returns is the one
 * ReleaseUserSlot needs later. RunExclusive takes semaphore 1 of tblReasons first and counts the
 * copies second; ExclusiveOperationRunning probes that same semaphore.
 */
#include "core/data/UserSlots.h"

#include "core/AppMessage.h"
#include "core/data/DADataMod.h"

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

bool ExclusiveOperationRunning(TDaysawayDataMod &dataMod)
{
    TImmediateLocks immediate(dataMod);
    if (!dataMod.tblReasons.LockSemaphore(1))
        return true;
    // Getting the semaphore proves nobody held it; kept, it would make this probe look like a
    // running operation to the others.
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

    // This copy's own slot is in the count: 1 means alone, 2 means somebody else is connected.
    if (CountActiveUsers(dataMod) >= 2) {
        immediate.Restore();
        AppMessageDlg(ExclusiveAccessError, otherUsersMessage, mtInformation, mbOK, 0);
        return false;
    }
    immediate.Restore();
    if (operation)
        operation();
    // Not reached when the operation throws, so Keep is still false then and the lock is freed
    // even with keepLock.
    holder.Keep = keepLock;
    return true;
}
