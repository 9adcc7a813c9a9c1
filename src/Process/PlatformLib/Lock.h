#pragma once
// Lock policies of the runtime's containers: a recursive mutex, or nothing
// for containers that belong to one thread.
#include "base/mutex.h"

namespace PlatformLib {

class NoLock {
public:
    bool Lock(bool wait = true) { return true; }
    void Unlock() {}
};

class PLock {
public:
    PLock() = default;
    PLock(const PLock&) = delete;
    PLock& operator=(const PLock&) = delete;

    // With wait, blocks until the mutex is held and returns true; without,
    // tries once and tells whether the mutex is now held (also when the
    // calling thread already held it).
    bool Lock(bool wait = true)
    {
        if (wait) {
            m_Mutex.lock();
            return true;
        }
        return m_Mutex.tryLock();
    }
    void Unlock() { m_Mutex.unlock(); }

private:
    Qv::Mutex m_Mutex;
};

// Holds a lock policy object for a scope.
template<class L>
class ScopedLock {
public:
    explicit ScopedLock(L& lock) : m_Lock(lock) { m_Lock.Lock(true); }
    ~ScopedLock() { m_Lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    L& m_Lock;
};

} // namespace PlatformLib
