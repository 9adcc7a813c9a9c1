#pragma once
// Lazily created single instances: a class T derives from Singleton<T> (or
// ThreadSafeSingleton<T>) and is reached through T::Get().
#include "Process/PlatformLib/Lock.h"

namespace PlatformLib {

template<class T>
class Singleton {
public:
    // Creates the instance with plain new on the first call; never a second
    // one. No lock: first use must be on one thread (the main thread).
    static T* Get()
    {
        Slot& slot = GetSlot();
        if (!slot.instance) {
            T* instance = new T();
            slot.instance = instance;
            slot.base = instance;
        }
        return slot.instance;
    }

    // The instance, or null before the first Get (or after its destruction).
    static T* GetIfCreated() { return GetSlot().instance; }

    // The instance pointer is cleared when the instance goes, so a later
    // Get() creates a new one instead of returning a destroyed object.
    virtual ~Singleton()
    {
        Slot& slot = GetSlot();
        if (slot.base == this) {
            slot.instance = nullptr;
            slot.base = nullptr;
        }
    }

protected:
    Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    struct Slot {
        T* instance;
        Singleton* base; // the same object, compared without a cast during destruction
    };
    static Slot& GetSlot()
    {
        static Slot slot = {nullptr, nullptr};
        return slot;
    }
};

// A singleton whose first use may be on several threads at once: creation is
// serialised by one lock per T.
template<class T>
class ThreadSafeSingleton : public Singleton<T> {
public:
    static T* Get()
    {
        PLock& lock = GetLock();
        lock.Lock(true);
        T* instance = Singleton<T>::Get();
        lock.Unlock();
        return instance;
    }

protected:
    ThreadSafeSingleton() = default;

private:
    static PLock& GetLock()
    {
        static PLock lock;
        return lock;
    }
};

} // namespace PlatformLib
