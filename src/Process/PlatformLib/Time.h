#pragma once
// The runtime's seconds clock that paces processes, services and timers.
// It counts from the first moment it is read and follows the local wall
// clock, so a change of the device clock or time zone moves it (backwards
// too; the process manager clamps negative steps).
#include "base/bigtime.h"

namespace PlatformLib {

class Time {
public:
    // A replacement clock in seconds; tests use it to drive the process
    // manager deterministically.
    using ClockFunction = double (*)();

    // The local wall-clock time of the first call; every later call returns
    // the same value. Safe to call first from several threads at once.
    static Qv::BigTime GetStartTime();

    // Seconds since the start time in steps of one millisecond, or the value
    // of the replacement clock when one is set.
    static double GetTime();

    // Installs a replacement clock for GetTime (null restores the wall
    // clock). Meant for tests; may be called from any thread.
    static void SetClock(ClockFunction clock);

    // Whole milliseconds between two wall-clock readings at a scale of 16777
    // units per millisecond (truncated toward zero), in seconds. This is the
    // arithmetic of GetTime; the clock runs 0.0013 % fast because of it.
    static double ElapsedSeconds(Qv::BigTime start, Qv::BigTime now);
};

} // namespace PlatformLib
