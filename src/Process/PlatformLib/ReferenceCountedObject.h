#pragma once
// Intrusive reference counts of the platform runtime and the two references
// that hold them. The count is guarded by a recursive mutex of each object,
// so references may be taken and dropped on any thread.
#include "base/mutex.h"
#include "base/qvtypes.h"

namespace PlatformLib {

// The counted base. An object of this class itself is never freed by its
// count: its owner keeps it alive and the count only records how many
// references point to it.
class StaticReferenceCountedObject {
public:
    StaticReferenceCountedObject() : m_RefCount(0) {}
    // A copy is a new object: it has its own mutex and no references yet.
    StaticReferenceCountedObject(const StaticReferenceCountedObject&) : m_RefCount(0) {}
    StaticReferenceCountedObject& operator=(const StaticReferenceCountedObject&) { return *this; }

    // Called on the releasing thread when the count drops to zero.
    virtual void OnFree();
    virtual ~StaticReferenceCountedObject();

    // Takes one reference; returns the new count.
    int AddRef();
    // Releases one reference; when it was the last one, OnFree runs after the
    // mutex was released. Returns the new count.
    int RemoveRef();
    int GetRefCount() const { return m_RefCount; }

private:
    Qv::Mutex m_RefMutex;
    Qv::s32 m_RefCount;
};

// A counted object that deletes itself when its last reference goes. Classes
// with several bases derive from it virtually so that one count serves the
// whole object.
class ReferenceCountedObject : public StaticReferenceCountedObject {
public:
    void OnFree() override;
};

// The check made before a reference is dereferenced. It reports nothing:
// dereferencing a null reference is a caller error.
inline void NullPtrAssert(const void*, const char*) {}

// A pointer holding one reference on a counted object, or null.
template<class T>
class PPtr {
public:
    PPtr() : m_Ptr(nullptr) {}
    PPtr(T* p) : m_Ptr(p) { AddRef(p); }
    PPtr(const PPtr& other) : m_Ptr(other.m_Ptr) { AddRef(m_Ptr); }
    template<class U>
    PPtr(const PPtr<U>& other) : m_Ptr(other.Get())
    {
        AddRef(m_Ptr);
    }
    PPtr(PPtr&& other) noexcept : m_Ptr(other.m_Ptr) { other.m_Ptr = nullptr; }
    ~PPtr() { RemoveRef(m_Ptr); }

    PPtr& operator=(const PPtr& other)
    {
        Set(other.m_Ptr);
        return *this;
    }
    template<class U>
    PPtr& operator=(const PPtr<U>& other)
    {
        Set(other.Get());
        return *this;
    }
    PPtr& operator=(PPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_Ptr;
            m_Ptr = other.m_Ptr;
            other.m_Ptr = nullptr;
            RemoveRef(old);
        }
        return *this;
    }
    PPtr& operator=(T* p)
    {
        Set(p);
        return *this;
    }

    // The new object gains its reference before the old one loses its own, so
    // setting a reference to an object kept alive only by the old one is safe.
    void Set(T* p)
    {
        if (p == m_Ptr)
            return;
        AddRef(p);
        T* old = m_Ptr;
        m_Ptr = p;
        RemoveRef(old);
    }

    T* Get() const { return m_Ptr; }
    operator T*() const { return m_Ptr; }
    T* operator->() const
    {
        NullPtrAssert(m_Ptr, typeid_name());
        return m_Ptr;
    }
    T& operator*() const
    {
        NullPtrAssert(m_Ptr, typeid_name());
        return *m_Ptr;
    }

    static void AddRef(T* p)
    {
        if (p)
            static_cast<StaticReferenceCountedObject*>(p)->AddRef();
    }
    // GCC folds the identical bodies of this function for different T into
    // one and then judges the cast to the (virtual) base against the size of
    // whichever T it kept, warning about an object that is not there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
    static void RemoveRef(T* p)
    {
        if (p)
            static_cast<StaticReferenceCountedObject*>(p)->RemoveRef();
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

private:
    static const char* typeid_name() { return __PRETTY_FUNCTION__; }

    T* m_Ptr;
};

// The same reference under the name used for references passed by value and
// kept in arrays and queues.
template<class T>
class RCOReference : public PPtr<T> {
public:
    using PPtr<T>::PPtr;
    RCOReference() = default;
    RCOReference(const RCOReference&) = default;
    RCOReference(RCOReference&&) noexcept = default;
    RCOReference& operator=(const RCOReference& other)
    {
        this->Set(other.Get());
        return *this;
    }
    RCOReference& operator=(RCOReference&& other) noexcept
    {
        PPtr<T>::operator=(static_cast<PPtr<T>&&>(other));
        return *this;
    }
    template<class U>
    RCOReference& operator=(const PPtr<U>& other)
    {
        this->Set(other.Get());
        return *this;
    }
    RCOReference& operator=(T* p)
    {
        this->Set(p);
        return *this;
    }
};

} // namespace PlatformLib
