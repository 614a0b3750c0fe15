#pragma once

#include <sys/resource.h>

// Lowers the process's limit of open files for as long as it lives. The limit bounds the numbers a new
// file may get, so `above` counts from the lowest free number: 0 lets no file be opened at all.
class OpenFileLimit {
public:
    explicit OpenFileLimit(int above);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit &) = delete;
    OpenFileLimit &operator=(const OpenFileLimit &) = delete;

    bool IsSet() const { return m_set; }
    // The lowest file number not in use.
    static int LowestFree();

private:
    rlimit m_old{};
    bool m_set = false;
};
