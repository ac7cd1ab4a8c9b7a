#pragma once

#include <QtGlobal>

namespace Platform
{
// Milliseconds on a clock that only moves forward and keeps counting while the computer
// sleeps, unlike the wall clock (which anyone may set) and unlike the monotonic clock of
// QElapsedTimer (which stands still during suspend on Linux). Its zero is arbitrary.
[[nodiscard]] qint64 bootClockMs();
}
