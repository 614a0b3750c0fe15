#pragma once

#include <QString>

#include "support/SecondCopy.h"

class TDaysawayDataMod;

// Another copy keeping a data folder's file to itself, as in the middle of its commit, for as long as
// the object lives; the data module given does not wait for it (its retry count is 0 meanwhile), so its
// reads and writes fail at once as they would after a long wait.
class FileHold {
public:
    FileHold(const QString &dataFolder, TDaysawayDataMod &waiter);
    ~FileHold();
    FileHold(const FileHold &) = delete;
    FileHold &operator=(const FileHold &) = delete;

private:
    TDaysawayDataMod &m_waiter;
    int m_retries;
    SecondCopy m_other;
};
