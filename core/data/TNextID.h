#pragma once

#include <QString>

class TDaysawayDataMod;

// Record-id counters of table NextID, one per key word: "Benefit", "Depts", "Emps", "Fields", "Reason" and
// any other word for Users. An id is never handed out at or below the highest id already in its table.
// Both work on the given data module, the program's own (DaysawayDataMod) when none is given.

// The highest id in the key word's table; 0 for an empty table.
int GetMaxID(const QString &keyWord, TDaysawayDataMod *dataMod = nullptr);
// The id for a new row. The counter is read, moved on and written in one write transaction (or in the
// caller's), so two copies asking at once never get the same id. Engine errors reach the caller.
int GetNextID(const QString &keyWord, TDaysawayDataMod *dataMod = nullptr);
// Stores `next` as the key word's counter, appending its row when there is none. No transaction of
// its own; engine errors reach the caller, and the counters table is never left in edit or insert state.
void SetNextID(const QString &keyWord, int next, TDaysawayDataMod *dataMod = nullptr);
