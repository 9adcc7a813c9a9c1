#pragma once
// A growable first-in-first-out ring buffer over a lock policy.
//
// Head and tail are running positions: an element lives in slot
// position % capacity. They always satisfy tail - head + 1 == count, so the
// live positions are exactly head..tail and elements come out in push order
// across growth and wrap-around.
#include "Process/PlatformLib/Lock.h"
#include "base/qvtypes.h"

namespace PlatformLib {

template<class T, class L>
class QueueBase {
public:
    explicit QueueBase(unsigned capacity) : m_Items(nullptr), m_Capacity(0), m_Count(0), m_Head(0), m_Tail(-1)
    {
        Create(capacity);
    }

    QueueBase(const QueueBase& other) : m_Items(nullptr), m_Capacity(0), m_Count(0), m_Head(0), m_Tail(-1)
    {
        other.m_Lock.Lock(true);
        m_Capacity = other.m_Capacity;
        m_Count = other.m_Count;
        m_Head = other.m_Head;
        m_Tail = other.m_Tail;
        m_Items = m_Capacity > 0 ? new T[m_Capacity] : nullptr;
        for (Qv::s32 pos = m_Head; pos <= m_Tail; ++pos)
            m_Items[pos % m_Capacity] = other.m_Items[pos % m_Capacity];
        other.m_Lock.Unlock();
    }
    QueueBase& operator=(const QueueBase&) = delete;

    ~QueueBase()
    {
        m_Lock.Lock(true);
        while (m_Count > 0)
            PopNoLock();
        delete[] m_Items;
        m_Items = nullptr;
        m_Lock.Unlock();
    }

    // Frees any previous array and starts empty with the given capacity.
    void Create(unsigned capacity)
    {
        m_Lock.Lock(true);
        delete[] m_Items;
        m_Count = 0;
        m_Head = 0;
        m_Tail = -1;
        m_Capacity = static_cast<Qv::s32>(capacity);
        m_Items = m_Capacity > 0 ? new T[m_Capacity] : nullptr;
        m_Lock.Unlock();
    }

    // Appends a copy of the element at the tail.
    void Push(const T& element)
    {
        m_Lock.Lock(true);
        AdvanceTail();
        m_Items[m_Tail % m_Capacity] = element;
        m_Lock.Unlock();
    }

    // Moves the oldest element into out and removes it; false (out unchanged)
    // when the queue is empty.
    bool Pop(T& out)
    {
        m_Lock.Lock(true);
        if (m_Count == 0) {
            m_Lock.Unlock();
            return false;
        }
        out = m_Items[m_Head % m_Capacity];
        PopNoLock();
        m_Lock.Unlock();
        return true;
    }

    // Removes the oldest element; false when the queue is empty.
    bool Pop()
    {
        m_Lock.Lock(true);
        const bool any = m_Count > 0;
        if (any)
            PopNoLock();
        m_Lock.Unlock();
        return any;
    }

    // Copies the oldest element into out without removing it.
    bool Peek(T& out)
    {
        m_Lock.Lock(true);
        const bool any = m_Count > 0;
        if (any)
            out = m_Items[m_Head % m_Capacity];
        m_Lock.Unlock();
        return any;
    }

    // Removes the oldest element; the caller holds the lock and knows the
    // queue is not empty.
    void PopNoLock()
    {
        if (m_Count <= 0)
            return;
        m_Items[m_Head % m_Capacity] = T();
        --m_Count;
        const Qv::s32 before = m_Head;
        ++m_Head;
        if (before >= m_Capacity) {
            // Both positions move together: tail - head + 1 stays the count.
            m_Head -= m_Capacity;
            m_Tail -= m_Capacity;
        }
    }

    bool Lock(bool wait = true) const { return m_Lock.Lock(wait); }
    void Unlock() const { m_Lock.Unlock(); }

    Qv::s32 GetCount() const { return m_Count; }
    Qv::s32 GetCapacity() const { return m_Capacity; }
    bool IsEmpty() const { return m_Count == 0; }
    Qv::s32 GetHead() const { return m_Head; }
    Qv::s32 GetTail() const { return m_Tail; }

    // Walks the queue by running position; the caller keeps the queue still.
    class Iterator {
    public:
        explicit Iterator(QueueBase* queue) : m_Queue(queue), m_Position(queue->m_Head) {}
        virtual ~Iterator() = default;

        bool First()
        {
            m_Position = m_Queue->m_Head;
            return m_Queue->m_Count > 0;
        }
        bool Last()
        {
            m_Position = m_Queue->m_Tail;
            return m_Queue->m_Count > 0;
        }
        bool IsValid() const { return m_Position >= m_Queue->m_Head && m_Position <= m_Queue->m_Tail; }
        bool Next()
        {
            if (m_Position < m_Queue->m_Head)
                m_Position = m_Queue->m_Head;
            if (m_Position > m_Queue->m_Tail)
                return false;
            ++m_Position;
            return true;
        }
        bool Prev()
        {
            if (m_Position > m_Queue->m_Tail)
                m_Position = m_Queue->m_Tail;
            if (m_Position <= m_Queue->m_Head)
                return false;
            --m_Position;
            return true;
        }
        T& GetValue() const { return m_Queue->m_Items[m_Position % m_Queue->m_Capacity]; }

    private:
        QueueBase* m_Queue;
        Qv::s32 m_Position;
    };

private:
    // Makes room for one more element at the tail.
    void AdvanceTail()
    {
        if (m_Count == m_Capacity)
            Grow();
        ++m_Count;
        ++m_Tail;
    }

    // Doubles the capacity; every element keeps its running position.
    void Grow()
    {
        const Qv::s32 oldCapacity = m_Capacity;
        const Qv::s32 newCapacity = oldCapacity > 0 ? oldCapacity * 2 : 1;
        T* items = new T[newCapacity];
        for (Qv::s32 i = 0; i < m_Count; ++i) {
            T& from = m_Items[(m_Head + i) % oldCapacity];
            items[(m_Head + i) % newCapacity] = from;
            from = T();
        }
        delete[] m_Items;
        m_Items = items;
        m_Capacity = newCapacity;
    }

    mutable L m_Lock;
    T* m_Items;
    Qv::s32 m_Capacity;
    Qv::s32 m_Count;
    Qv::s32 m_Head;
    Qv::s32 m_Tail;
};

} // namespace PlatformLib
