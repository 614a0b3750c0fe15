#pragma once

#include <csignal>
#include <sys/resource.h>

// Limits the size of every file the process writes for as long as it lives (0: no limit); a write past it
// fails as on a full disk: the part that fits is written, the rest refused with the system's reason.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        if (bytes <= 0)
            return;
        m_set = true;
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = m_old;
        low.rlim_cur = rlim_t(bytes);
        setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit()
    {
        if (!m_set)
            return;
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};
