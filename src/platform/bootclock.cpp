/*
 * Reads a millisecond clock from the Windows tick count or, elsewhere, from CLOCK_BOOTTIME.
 */
#include "bootclock.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <ctime>
#endif

qint64 Platform::bootClockMs()
{
#ifdef Q_OS_WIN
    // Counts from start-up, sleep and hibernation included.
    return static_cast<qint64>(GetTickCount64());
#else
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    // 5 s and 250000000 ns give 5250.
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
}
