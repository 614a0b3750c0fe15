#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

#include "core/data/ExclusiveMessages.h"

class TDaysawayDataMod;

// Presence slots: every running copy holds one semaphore (1 to 1024) of table Employee for as long
// as it runs. Semaphore 1 of table Reason is the exclusive-operation lock.


// Raised by AcquireUserSlot when all 1024 slots are held: the copy must not run uncounted, since
// exclusive operations would then take it for absent.
class ENoUserSlot : public std::runtime_error {
public:
    ENoUserSlot();
    QString Message() const { return QString::fromUtf8(what()); }
};

// Takes the lowest free slot and returns its number; throws ENoUserSlot when none is free.
int AcquireUserSlot(TDaysawayDataMod &dataMod);
// Frees slot n; nothing when n is 0.
void ReleaseUserSlot(TDaysawayDataMod &dataMod, int n);
// How many slots are held by anyone, this copy included.
int CountActiveUsers(TDaysawayDataMod &dataMod);


// The exclusive-operation protocol shared by import, backup, restore and lock clearing: takes the
// exclusive-operation lock (refused: shows lockRefusedMessage), makes sure no other copy holds a
// presence slot (else shows otherUsersMessage; both under the title ExclusiveAccessError), then runs
// the operation with the lock held and frees the lock afterwards, also when the operation throws (the
// exception goes on to the caller). With keepLock the lock stays held after the operation (the
// lock-clearing program holds it until it ends and frees it with EndExclusive). True when the
// operation ran.
bool RunExclusive(TDaysawayDataMod &dataMod, const QString &lockRefusedMessage, const QString &otherUsersMessage,
                  const std::function<void()> &operation, bool keepLock = false);
void EndExclusive(TDaysawayDataMod &dataMod);

// Whether an exclusive operation runs elsewhere right now (the lock is taken and freed again at
// once); the main window asks this at its deferred start.
bool ExclusiveOperationRunning(TDaysawayDataMod &dataMod);
