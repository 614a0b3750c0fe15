/*
 * Lowers the soft limit of open files relative to the lowest free number and restores the old
 * limit on destruction.
 */
#include "support/OpenFileLimit.h"

#include <fcntl.h>
#include <unistd.h>

OpenFileLimit::OpenFileLimit(int above)
{
    getrlimit(RLIMIT_NOFILE, &m_old);
    rlimit low = m_old;
    // With 5 as the lowest free number and `above` 2 the limit is 7, so numbers 5 and 6 can still
    // be given out.
    low.rlim_cur = rlim_t(LowestFree() + above);
    m_set = setrlimit(RLIMIT_NOFILE, &low) == 0;
}

OpenFileLimit::~OpenFileLimit()
{
    setrlimit(RLIMIT_NOFILE, &m_old);
}

int OpenFileLimit::LowestFree()
{
    // A new file always gets the lowest free number.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0)
        ::close(probe);
    return probe;
}
