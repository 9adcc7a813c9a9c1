#include "Process/PlatformLib/ProcessManager.h"

#include <utility>

#include "Process/PlatformLib/Service.h"
#include "Process/PlatformLib/Time.h"

namespace PlatformLib {

// Constant-initialised, so processes created by static initialisers of other
// files may register before any dynamic initialisation ran.
constinit ProcessManager gProcessManager;

namespace {

Qv::s32 indexOfProcess(const Qv::DynamicArray<ProcessReference>& list, const Process* p)
{
    for (Qv::s32 i = 0; i < list.getCount(); ++i)
        if (list[i].Get() == p)
            return i;
    return -1;
}

} // namespace

ProcessManager::~ProcessManager() = default;

void ProcessManager::Register(Process* process)
{
    if (!process)
        return;
    // The registered list is read under the lock too: it changes on the main
    // thread while other threads register.
    ScopedLock<PLock> lock(m_Lock);
    if (indexOfProcess(m_Registered, process) >= 0 || indexOfProcess(m_Pending, process) >= 0)
        return;
    m_Pending.add(ProcessReference(process));
}

void ProcessManager::Unregister(Process* process)
{
    // The manager's references are released after the lists are consistent
    // and the lock is free: the release may delete the process.
    ProcessReference fromRegistered;
    ProcessReference fromPending;
    {
        ScopedLock<PLock> lock(m_Lock);
        const Qv::s32 i = indexOfProcess(m_Registered, process);
        if (i >= 0) {
            fromRegistered = m_Registered[i];
            m_Registered.removeAt(i);
            if (m_CurrentIndex >= i)
                --m_CurrentIndex;
        }
        const Qv::s32 j = indexOfProcess(m_Pending, process);
        if (j >= 0) {
            fromPending = m_Pending[j];
            m_Pending.removeAt(j);
        }
    }
}

void ProcessManager::ReleaseProcesses()
{
    // Taken out under the lock, released after it: a process's destructor
    // may unregister others.
    Qv::DynamicArray<ProcessReference> released;
    {
        ScopedLock<PLock> lock(m_Lock);
        for (Qv::DynamicArray<ProcessReference>* list : {&m_Registered, &m_Pending}) {
            Qv::DynamicArray<ProcessReference> services;
            for (const ProcessReference& p : *list) {
                if (dynamic_cast<Service*>(p.Get()))
                    services.add(p);
                else
                    released.add(p);
            }
            *list = std::move(services);
        }
        m_CurrentIndex = 0;
    }
    while (!released.isEmpty())
        released.removeAt(released.getCount() - 1);
}

bool ProcessManager::IsRegistered(Process* process)
{
    ScopedLock<PLock> lock(m_Lock);
    return indexOfProcess(m_Registered, process) >= 0;
}

bool ProcessManager::IsPending(Process* process)
{
    ScopedLock<PLock> lock(m_Lock);
    return indexOfProcess(m_Pending, process) >= 0;
}

Qv::s32 ProcessManager::GetPendingCount()
{
    ScopedLock<PLock> lock(m_Lock);
    return m_Pending.getCount();
}

int ProcessManager::GetMaxShutdownPriority() const
{
    int highest = 0;
    for (const ProcessReference& p : m_Registered)
        if (p->GetShutdownPriority() > highest)
            highest = p->GetShutdownPriority();
    return highest;
}

void ProcessManager::Update()
{
    const double now = Time::GetTime();
    double dt = now - m_PreviousTime;
    if (dt < 0.0)
        dt = 0.0;
    if (m_ShuttingDown)
        Shutdown();
    m_PreviousTime = now;

    {
        ScopedLock<PLock> lock(m_Lock);
        for (const ProcessReference& p : m_Pending)
            m_Registered.add(p);
        m_Pending.removeAll();
    }

    for (m_CurrentIndex = 0; m_CurrentIndex < m_Registered.getCount(); ++m_CurrentIndex) {
        // Held for the whole step: a process that finishes leaves the list
        // during its own step and must not be deleted inside it.
        const ProcessReference process = m_Registered[m_CurrentIndex];
        process->ProcessState(dt);
    }
}

void ProcessManager::Shutdown()
{
    m_ShuttingDown = true;

    Qv::DynamicArray<ProcessReference> pending;
    {
        ScopedLock<PLock> lock(m_Lock);
        pending = std::move(m_Pending);
    }
    // Never stepped: they end at once.
    for (const ProcessReference& p : pending)
        p->Shutdown();

    const int highest = GetMaxShutdownPriority();
    const Qv::DynamicArray<ProcessReference> registered(m_Registered);
    for (const ProcessReference& p : registered)
        if (p->GetShutdownPriority() == highest && p->GetParents().isEmpty())
            p->Shutdown();
}

} // namespace PlatformLib
