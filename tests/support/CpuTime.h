#pragma once
// The processor time the calling thread has used, in milliseconds. A bound on work done in this thread is
// measured with it rather than with a wall clock: what other programs make the machine do does not count.
#include <QtGlobal>
#include <ctime>

inline qint64 ThreadCpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
