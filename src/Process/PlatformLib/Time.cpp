#include "Process/PlatformLib/Time.h"

#include <atomic>

namespace PlatformLib {

namespace {

std::atomic<Time::ClockFunction> s_clockOverride{nullptr};
std::atomic<unsigned> s_clockGeneration{0};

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
    s_clockOverride.store(clock, std::memory_order_release);
    s_clockGeneration.fetch_add(1, std::memory_order_acq_rel);
}

unsigned Time::GetClockGeneration() { return s_clockGeneration.load(std::memory_order_acquire); }

} // namespace PlatformLib
