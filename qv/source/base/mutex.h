#pragma once
// Recursive mutex and the auto-reset event for lock-step hand-overs.
#include <pthread.h>

#include "base/qvtypes.h"

namespace Qv {

// A recursive POSIX mutex: the thread that holds it may lock it again and
// must unlock it as often. Constant-initialised, so a global one may be used
// from any static initialiser.
class Mutex {
public:
    constexpr Mutex() : m_mutex(PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP) {}
    ~Mutex() { pthread_mutex_destroy(&m_mutex); }
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    // True when the mutex is now held by the calling thread (also when it already was).
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }

    pthread_mutex_t m_mutex;
};

// Holds a mutex for the lifetime of a scope.
class MutexLock {
public:
    explicit MutexLock(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~MutexLock() { m_mutex.unlock(); }
    MutexLock(const MutexLock&) = delete;
    MutexLock& operator=(const MutexLock&) = delete;

private:
    Mutex& m_mutex;
};

// An auto-reset event: one signal releases one wait, a signal given before
// the wait is kept, and no more than one signal is ever pending.
class SimpleSyncEvent {
public:
    constexpr SimpleSyncEvent() : m_mutex(PTHREAD_MUTEX_INITIALIZER), m_cond(PTHREAD_COND_INITIALIZER), m_signalled(false) {}
    ~SimpleSyncEvent();
    SimpleSyncEvent(const SimpleSyncEvent&) = delete;
    SimpleSyncEvent& operator=(const SimpleSyncEvent&) = delete;

    void signal();
    // Blocks until the event is signalled, then clears it.
    void wait();

private:
    pthread_mutex_t m_mutex;
    pthread_cond_t m_cond;
    bool m_signalled;
};

} // namespace Qv
