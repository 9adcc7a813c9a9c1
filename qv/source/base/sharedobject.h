#pragma once
// The intrusive, unlocked reference count of main-thread objects
// (Qv::SharedObject, Qv::VSharedObject) and the pointer that holds one
// reference (Qv::SharedPointer). Counts are plain integers: one thread only.
#include "base/qvtypes.h"

namespace Qv {

class SharedObject {
public:
    SharedObject() = default;
    // A copy is a new object: it starts with no references.
    SharedObject(const SharedObject&) {}
    SharedObject& operator=(const SharedObject&) { return *this; }

    void addReference() { ++m_referenceCount; }
    // One reference less; true when the count reached zero (the caller deletes).
    bool dropReference() { return --m_referenceCount == 0; }
    s32 getReferenceCount() const { return m_referenceCount; }

    s32 m_referenceCount = 0;
};

// A shared object deleted through its virtual destructor.
class VSharedObject : public SharedObject {
public:
    virtual ~VSharedObject() = default;
};

template<class T>
class SharedPointer {
public:
    SharedPointer() = default;
    SharedPointer(T* object) : m_object(object)
    {
        if (m_object)
            m_object->addReference();
    }
    SharedPointer(const SharedPointer& other) : SharedPointer(other.m_object) {}
    SharedPointer(SharedPointer&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ~SharedPointer() { release(); }

    // The new object's count goes up before the old one's goes down.
    SharedPointer& operator=(T* object)
    {
        if (object)
            object->addReference();
        T* old = m_object;
        m_object = object;
        if (old && old->dropReference())
            delete old;
        return *this;
    }
    SharedPointer& operator=(const SharedPointer& other) { return *this = other.m_object; }
    SharedPointer& operator=(SharedPointer&& other) noexcept
    {
        if (this != &other) {
            release();
            m_object = other.m_object;
            other.m_object = nullptr;
        }
        return *this;
    }

    // Drops the reference (deleting the object when it was the last).
    void release()
    {
        T* old = m_object;
        m_object = nullptr;
        if (old && old->dropReference())
            delete old;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    friend bool operator==(const SharedPointer& a, const SharedPointer& b) { return a.m_object == b.m_object; }
    friend bool operator==(const SharedPointer& a, const T* b) { return a.m_object == b; }

private:
    T* m_object = nullptr;
};

} // namespace Qv
