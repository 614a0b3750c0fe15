#pragma once

#include <memory>

#include "core/DateLib.h"

class TDaysawayDataMod;
namespace db {
class Statement;
}

// Appends new employee entries one after another through one prepared statement, for writers that add
// many at once (the import). Each row is the one TDaysawayRecClass::Save writes for a new employee
// entry; the caller holds the transaction.
class TEntryAppender {
public:
    explicit TEntryAppender(TDaysawayDataMod *dataMod = nullptr);
    ~TEntryAppender();
    TEntryAppender(const TEntryAppender &) = delete;
    TEntryAppender &operator=(const TEntryAppender &) = delete;

    // Throws EDuplicateDAKeyError for an employee, day and reason already stored; other engine errors
    // pass to the caller.
    void Append(int empID, TDate weekDate, int reasonID, float hours);

private:
    std::unique_ptr<db::Statement> m_insert;
};
