// A preloaded library that stops the wall clock at one instant: the engine's
// clock-seeded random sources then draw the same numbers on every run, so
// that two builds' renders can be compared sample for sample. The monotonic
// and CPU-time clocks keep running (timeouts and benchmark timing use them).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/time.h>
#include <time.h>

enum
{
    kFixedSeconds = 1767225600
}; // 2026-01-01 00:00:00 UTC

typedef int (*ClockGetTime)(clockid_t, struct timespec*);

int clock_gettime(clockid_t id, struct timespec* ts)
{
    static ClockGetTime real;
    if (id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE)
    {
        ts->tv_sec = kFixedSeconds;
        ts->tv_nsec = 0;
        return 0;
    }
    if (!real)
        real = (ClockGetTime)dlsym(RTLD_NEXT, "clock_gettime");
    return real(id, ts);
}

int gettimeofday(struct timeval* tv, void* tz)
{
    (void)tz;
    tv->tv_sec = kFixedSeconds;
    tv->tv_usec = 0;
    return 0;
}

time_t time(time_t* t)
{
    if (t)
        *t = kFixedSeconds;
    return kFixedSeconds;
}
