#pragma once
// A fake runtime clock shared by the process, service, job and network tests: the
// process manager's dt comes from it, so updates are deterministic.
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Time.h"

namespace process_test_clock {

inline double& Now()
{
    static double now = 1000.0;
    return now;
}

inline double Read()
{
    return Now();
}

// Installs the fake clock and lines the manager's previous update up with it.
inline void Install()
{
    PlatformLib::Time::SetClock(&Read);
    Now() += 1.0;
    PlatformLib::gProcessManager.Update();
}

inline void Remove()
{
    PlatformLib::Time::SetClock(nullptr);
}

// Advances the fake clock by dt seconds and runs one manager update.
inline void Step(double dt)
{
    Now() += dt;
    PlatformLib::gProcessManager.Update();
}

} // namespace process_test_clock
