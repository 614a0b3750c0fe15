#pragma once

// The most hours (or days) one leave entry can hold, either way: anything beyond is no real amount.
constexpr double MaxEntryHours = 20000.0;
