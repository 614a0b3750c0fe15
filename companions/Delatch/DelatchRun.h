#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TDaysawayDataMod;

// The work of the lock-clearing program, without its window: the presence slot it holds while it is
// open, the exclusive access it needs, and the two clean-ups. Each step shows its own message when it
// fails and returns false.
//
// The exclusive access (semaphore 1 of Reason with no other copy holding a presence slot) is what
// keeps an administrator program from starting, or saving, while locks it may own are cleared: it is
// held from the check to the end of the run (after a successful run, until the program ends), and
// given back by EndExclusiveAccess or at the latest by the destructor. The own presence slot is held
// for as long as the window is open, so that another exclusive operation sees this program as a user.
class TDelatchRun {
public:
    explicit TDelatchRun(TDaysawayDataMod &dataMod);
    ~TDelatchRun();
    TDelatchRun(const TDelatchRun &) = delete;
    TDelatchRun &operator=(const TDelatchRun &) = delete;

    // Takes the lowest free presence slot; none free (or the lock file refused) leaves the slot 0,
    // and the exclusive check then counts every holder as another copy.
    void AcquireSlot();
    void ReleaseSlot();
    int Slot() const { return m_slot; }

    bool GetExclusiveAccess();
    bool HoldsExclusiveAccess() const { return m_exclusive; }
    void EndExclusiveAccess();

    // Empties the LockedBy column of every table, all tables in one transaction.
    bool ResetLockedByColumns();
    // Sets every counter of table NextID to one more than the highest id of its table, creating
    // missing counter rows, all six in one transaction.
    bool ValidateNextIDs();

    // Called once per table of the data module and once per counter.
    std::function<void()> StepProgress;

    // The counters' key words in the order they are set.
    static const QStringList &CounterKeyWords();

private:
    void Step();

    TDaysawayDataMod &m_dataMod;
    int m_slot = 0;
    bool m_exclusive = false;
};
