#pragma once
// Qv::PRepository: a slot table of pointers with a chain of free slots (each
// free slot holds the index of the next free one; -1 ends the chain). add reuses
// a freed slot before it appends.
#include <cstdint>

#include "base/dynamicarray.h"

namespace Qv {

template<class T>
class PRepository {
public:
    PRepository() = default;
    PRepository(const PRepository&) = delete;
    PRepository& operator=(const PRepository&) = delete;

    // Stores p and returns its slot index.
    s32 add(T* p)
    {
        if (m_firstFree >= 0) {
            const s32 index = m_firstFree;
            m_firstFree = static_cast<s32>(reinterpret_cast<std::intptr_t>(m_slots[index]));
            m_slots[index] = p;
            return index;
        }
        return m_slots.addI(p);
    }

    // Frees slot index (its pointer is forgotten, not deleted).
    void remove(s32 index)
    {
        fatalUnless(index >= 0 && index < m_slots.getCount(), "PRepository slot out of range");
        m_slots[index] = reinterpret_cast<T*>(static_cast<std::intptr_t>(m_firstFree));
        m_firstFree = index;
    }

    // The pointer in a used slot.
    T* get(s32 index) const { return m_slots[index]; }
    T* operator[](s32 index) const { return m_slots[index]; }
    // Number of slots, used and free.
    s32 getSlotCount() const { return m_slots.getCount(); }
    s32 getFirstFree() const { return m_firstFree; }

    void destroy()
    {
        m_slots.destroy();
        m_firstFree = -1;
    }

private:
    DynamicArray<T*> m_slots;
    s32 m_firstFree = -1;
};

} // namespace Qv
