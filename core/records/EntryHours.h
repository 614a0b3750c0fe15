#pragma once

#include <cmath>

// The most hours (or days) one leave entry can hold, either way: anything beyond is no real amount.
constexpr double MaxEntryHours = 20000.0;

// Whether a leave entry can hold the amount: a finite number other than 0, at most MaxEntryHours either
// way (a negative amount is an exemption from a global entry).
inline bool EntryCanHold(double hours)
{
    return std::isfinite(hours) && hours != 0 && std::fabs(hours) <= MaxEntryHours;
}
