#pragma once
// The one manager that steps every live process on the main thread.
#include "Process/PlatformLib/Lock.h"
#include "Process/PlatformLib/Process.h"
#include "base/dynamicarray.h"
#include "base/qvtypes.h"

namespace PlatformLib {

class ProcessManager {
public:
    constexpr ProcessManager() = default;
    ~ProcessManager();
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    // From any thread: the process waits in the pending list until the next
    // update. Nothing for null or for a process already registered or pending.
    void Register(Process* process);
    // Removes the process from the registered and pending lists; the process
    // being stepped keeps its place in the walk.
    void Unregister(Process* process);
    // Main thread, once per engine step: dt from Time::GetTime() (0 when the
    // clock went back), then the pending processes join and every registered
    // process is stepped once, in registration order.
    void Update();
    // Starts (and, from Update, continues) the orderly end: pending processes
    // are shut down unstepped, then registered ones by falling shutdown
    // priority, owners before what they own.
    void Shutdown();
    // The program's end: the manager lets go of every process it holds,
    // registered or pending, but the services, so that a process nobody
    // else holds is destroyed now, while what it owns (GUI objects,
    // textures) can still go, not by the manager's static destructor after
    // the engine. Services hold themselves and live to the program's end:
    // they stay registered and are stepped as before, as are processes
    // registered later (the profile's last save needs both). Main thread,
    // outside Update.
    void ReleaseProcesses();
    // The highest shutdown priority among the registered processes, 0 when none.
    int GetMaxShutdownPriority() const;

    bool IsShuttingDown() const { return m_ShuttingDown; }
    bool IsRegistered(Process* process);
    bool IsPending(Process* process);
    Qv::s32 GetRegisteredCount() const { return m_Registered.getCount(); }
    Qv::s32 GetPendingCount();

private:
    Qv::DynamicArray<ProcessReference> m_Pending;
    Qv::DynamicArray<ProcessReference> m_Registered;
    PLock m_Lock;
    Qv::s32 m_CurrentIndex = 0;
    bool m_ShuttingDown = false;
    double m_PreviousTime = 0.0;
};

extern ProcessManager gProcessManager;

} // namespace PlatformLib
