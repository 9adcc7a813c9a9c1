/*
 * Serves seconds either from a replacement clock or from the local wall clock measured against a
 * start time that is fixed on first use.
 */
#include "Process/PlatformLib/Time.h"

#include <atomic>

namespace PlatformLib {

namespace {

std::atomic<Time::ClockFunction> s_clockOverride{nullptr};

} // namespace

Qv::BigTime Time::GetStartTime()
{
    // Function-local static: initialised exactly once under the run time's guard.
    static const Qv::BigTime start = [] {
        Qv::BigTime t;
        t.setToLocalTime();
        return t;
    }();
    return start;
}

double Time::ElapsedSeconds(Qv::BigTime start, Qv::BigTime now)
{
    // Integer division drops the part below one millisecond: 1677700 units give 100 and so 0.1 s,
    // while 16776 units give 0.
    const Qv::s64 milliseconds = (now.getValue() - start.getValue()) / 16777;
    return double(milliseconds) / 1000.0;
}

double Time::GetTime()
{
    if (ClockFunction clock = s_clockOverride.load(std::memory_order_acquire))
        return clock();
    Qv::BigTime now;
    now.setToLocalTime();
    return ElapsedSeconds(GetStartTime(), now);
}

void Time::SetClock(ClockFunction clock)
{
    // The release store pairs with the acquire load in GetTime.
    s_clockOverride.store(clock, std::memory_order_release);
}

} // namespace PlatformLib
