/*
 * Stores elements in inline or heap buffers, leaving their construction, copying and destruction
 * to ObjectLifetimeManager and heap memory to the Allocator argument. In the counted types only
 * the slots below m_count hold live objects and the rest is raw storage, so add constructs in
 * place before the count rises and clearing destroys just that many. In the fully constructed
 * types each slot is live for as long as the buffer exists. CompoundArray joins an inline counted
 * part to a growing one and keeps the order of appends across both.
 */
#pragma once
// Arrays of fixed or whole-block size:
// - Qv::Array<T>: an owned, fully constructed buffer resized only as a whole;
// - Qv::FenceArray<T>: an owned buffer of fixed capacity with a count;
// - Qv::EmbeddedFenceArray<T, N>: inline storage for N elements and a count;
// - Qv::EmbeddedArray<T, N>: N inline elements, all constructed;
// - Qv::EmbeddedOrAllocatedBuffer<T, N>: inline for sizes up to N, else heap;
// - Qv::CompoundArray<T, N>: N inline elements, then a growing array.
// Adding beyond a fixed capacity is a fatal stop.
#include <cstring>
#include <new>

#include "base/dynamicarray.h"

namespace Qv {

template<class T, class Allocator = DefaultMemoryAllocator>
class Array {
    using LM = ObjectLifetimeManager<T>;

public:
    Array() = default;
    Array(const Array& other) { copyFrom(other.m_items, other.m_count); }
    ~Array() { free(); }
    Array& operator=(const Array& other)
    {
        // Without this test a self-assignment would assign each element to itself.
        if (this == &other)
            return *this;
        // An unallocated source leaves this array unallocated too, instead of requesting a block
        // of zero elements.
        if (!other.m_items)
            free();
        else
            copyFrom(other.m_items, other.m_count);
        return *this;
    }

    // Nothing when the count is already n; else frees and allocates n
    // default-constructed elements.
    void allocate(s32 n)
    {
        // Elements keep their values here: after allocate(8), some writes and another allocate(8),
        // the writes are still there. The pointer test lets allocate(0) on a fresh array go on to
        // the allocator.
        if (m_items && m_count == n)
            return;
        // Pointers and references to the old elements end here.
        free();
        m_items = Allocator::template allocate<T>(n);
        LM::constructArray(m_items, n);
        m_count = n;
    }

    // Copies over the existing elements when the count is n, else reallocates.
    void copyFrom(const T* p, s32 n)
    {
        if (m_items && m_count == n) {
            for (s32 i = 0; i < n; ++i)
                m_items[i] = p[i];
            return;
        }
        // The new block is filled before the old one is freed, so p may point into this array's
        // own elements, as when items 2 to 4 of an array of five become its whole content.
        T* items = Allocator::template allocate<T>(n);
        LM::copyArray(items, p, n);
        free();
        m_items = items;
        m_count = n;
    }

    // Destroys the elements while their memory is still held, then resets both fields so that a
    // later call or the destructor has no elements left to destroy.
    void free()
    {
        LM::destructArray(m_items, m_count);
        Allocator::free(m_items);
        m_items = nullptr;
        m_count = 0;
    }

    T* getItems() { return m_items; }
    const T* getItems() const { return m_items; }
    s32 getCount() const { return m_count; }
    T& operator[](s32 i) { return m_items[i]; }
    const T& operator[](s32 i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }
    StaticArrayBase<T> asStaticArray() { return StaticArrayBase<T>(m_items, m_count); }

    T* m_items = nullptr;
    s32 m_count = 0;
};

// The base class holds the pointer and the count of live elements, and m_capacity the number of
// slots. Copying is deleted, so a buffer has one owner.
template<class T, class Allocator = DefaultMemoryAllocator>
class FenceArray : public StaticArrayBase<T> {
    using LM = ObjectLifetimeManager<T>;

public:
    FenceArray() = default;
    explicit FenceArray(s32 capacity) { allocate(capacity); }
    FenceArray(const FenceArray&) = delete;
    FenceArray& operator=(const FenceArray&) = delete;
    ~FenceArray() { free(); }

    // Frees the old buffer, allocates the capacity; the count becomes 0.
    void allocate(s32 capacity)
    {
        // Elements are dropped even when the capacity stays the same, unlike in Array::allocate.
        free();
        this->m_items = Allocator::template allocate<T>(capacity);
        m_capacity = capacity;
    }

    void free()
    {
        // Only m_count slots are destroyed; those between the count and the capacity were never
        // constructed.
        LM::destructArray(this->m_items, this->m_count);
        Allocator::free(this->m_items);
        this->m_items = nullptr;
        this->m_count = 0;
        m_capacity = 0;
    }

    s32 getCapacity() const { return m_capacity; }

    T& add(const T& item)
    {
        // With capacity 4, the fourth add finds a count of 3 and passes, and the fifth finds 4 and
        // stops.
        fatalUnless(this->m_count < m_capacity, "FenceArray full");
        LM::construct(this->m_items + this->m_count, item);
        // The reference stays good while other items are added, because the buffer doesn't move
        // until allocate or free.
        return this->m_items[this->m_count++];
    }
    T& add()
    {
        fatalUnless(this->m_count < m_capacity, "FenceArray full");
        LM::construct(this->m_items + this->m_count);
        return this->m_items[this->m_count++];
    }

    s32 m_capacity = 0;
};

// The storage is raw bytes aligned for T, so no T is constructed until it is added. With elements
// of 8 bytes and N = 4 it takes 32 bytes inside the object.
template<class T, s32 N>
class EmbeddedFenceArray {
    using LM = ObjectLifetimeManager<T>;

public:
    EmbeddedFenceArray() = default;
    EmbeddedFenceArray(const EmbeddedFenceArray& other) : m_storage()
    {
        LM::copyArray(items(), other.items(), other.m_count);
        m_count = other.m_count;
    }
    ~EmbeddedFenceArray() { removeAll(); }
    EmbeddedFenceArray& operator=(const EmbeddedFenceArray& other)
    {
        // For a self-assignment removeAll would destroy the very elements to be copied.
        if (this != &other) {
            // copyArray fills raw slots, so the old elements must be destroyed first.
            removeAll();
            LM::copyArray(items(), other.items(), other.m_count);
            m_count = other.m_count;
        }
        return *this;
    }

    static constexpr s32 getCapacity() { return N; }
    s32 getCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    bool isFull() const { return m_count == N; }
    T* getItems() { return items(); }
    const T* getItems() const { return items(); }
    T& operator[](s32 i) { return items()[i]; }
    const T& operator[](s32 i) const { return items()[i]; }
    T* begin() { return items(); }
    T* end() { return items() + m_count; }
    const T* begin() const { return items(); }
    const T* end() const { return items() + m_count; }
    StaticArrayBase<T> asStaticArray() { return StaticArrayBase<T>(items(), m_count); }

    T& add(const T& item)
    {
        fatalUnless(m_count < N, "EmbeddedFenceArray full");
        LM::construct(items() + m_count, item);
        return items()[m_count++];
    }
    T& add()
    {
        fatalUnless(m_count < N, "EmbeddedFenceArray full");
        LM::construct(items() + m_count);
        return items()[m_count++];
    }
    // Appends n items; more than the room left is a fatal stop.
    void addArray(const T* p, s32 n)
    {
        // Comparing n with the room left avoids the sum m_count + n, which could overflow. With N
        // = 8 and six elements, n = 2 passes and n = 3 stops.
        fatalUnless(n >= 0 && n <= N - m_count, "EmbeddedFenceArray full");
        LM::copyArray(items() + m_count, p, n);
        m_count += n;
    }

    void removeAll()
    {
        LM::destructArray(items(), m_count);
        m_count = 0;
    }
    void removeArrayAt(s32 i, s32 n)
    {
        StaticArrayBase<T> span(items(), m_count);
        span.removeArrayAt(i, n);
        // The removal shortens only the temporary view's count; without this copy back, removed
        // elements would still count as live and be destroyed again later.
        m_count = span.m_count;
    }
    void removeAt(s32 i) { removeArrayAt(i, 1); }

private:
    T* items() { return reinterpret_cast<T*>(m_storage); }
    const T* items() const { return reinterpret_cast<const T*>(m_storage); }

    alignas(T) unsigned char m_storage[sizeof(T) * N];

public:
    s32 m_count = 0;
};

template<class T, s32 N>
class EmbeddedArray {
public:
    static constexpr s32 getCount() { return N; }
    T* getItems() { return m_items; }
    const T* getItems() const { return m_items; }
    T& operator[](s32 i) { return m_items[i]; }
    const T& operator[](s32 i) const { return m_items[i]; }
    T* begin() { return m_items; }
    T* end() { return m_items + N; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + N; }
    StaticArrayBase<T> asStaticArray() { return StaticArrayBase<T>(m_items, N); }

    // The braces value-initialise the elements, so plain numbers and pointers start at zero.
    T m_items[N]{};
};

// While the inline buffer is in use, m_buffer points into the object itself. A memberwise copy
// would point into the other object, which is why copying is deleted.
template<class T, s32 N, class Allocator = DefaultMemoryAllocator>
class EmbeddedOrAllocatedBuffer {
    using LM = ObjectLifetimeManager<T>;

public:
    EmbeddedOrAllocatedBuffer() = default;
    explicit EmbeddedOrAllocatedBuffer(s32 size) { allocate(size); }
    EmbeddedOrAllocatedBuffer(const EmbeddedOrAllocatedBuffer&) = delete;
    EmbeddedOrAllocatedBuffer& operator=(const EmbeddedOrAllocatedBuffer&) = delete;
    ~EmbeddedOrAllocatedBuffer() { freeHeap(); }

    // Frees a previous heap buffer; sizes up to N use the inline buffer.
    T* allocate(s32 size)
    {
        freeHeap();
        // With N = 256, a size of 256 stays inline and 257 goes to the heap. Inline elements are
        // not reset, so they keep what an earlier use left in them.
        if (size <= N) {
            m_buffer = m_inline;
        } else {
            m_heap = Allocator::template allocate<T>(size);
            LM::constructArray(m_heap, size);
            m_heapSize = size;
            m_buffer = m_heap;
        }
        return m_buffer;
    }

    T* get() { return m_buffer; }
    const T* get() const { return m_buffer; }
    bool isInline() const { return m_buffer == m_inline; }

private:
    // Falls back to the inline buffer, so get never returns null.
    void freeHeap()
    {
        if (m_heap) {
            LM::destructArray(m_heap, m_heapSize);
            Allocator::free(m_heap);
        }
        m_heap = nullptr;
        m_heapSize = 0;
        m_buffer = m_inline;
    }

    T m_inline[N]{};
    s32 m_heapSize = 0;
    T* m_heap = nullptr;
    T* m_buffer = m_inline;
};

// Appends fill the inline array first and continue in the growing array; copyTo
// writes both parts in order into one buffer.
template<class T, s32 N>
class CompoundArray {
public:
    s32 getCount() const { return m_embedded.getCount() + m_dynamic.getCount(); }

    // The growing array receives items only once the inline part is full, which keeps the order of
    // appends. With N = 4 and three items held, adding five puts one inline and four in the
    // growing array.
    void addArray(const T* p, s32 n)
    {
        if (n <= 0)
            return;
        const s32 room = N - m_embedded.getCount();
        const s32 first = n < room ? n : room;
        if (first > 0) {
            m_embedded.addArray(p, first);
            p += first;
            n -= first;
        }
        if (n > 0)
            m_dynamic.addArray(p, n);
    }

    // out needs room for getCount() elements; they are placed with the same call that fills fresh
    // memory in Array::copyFrom.
    void copyTo(T* out) const
    {
        ObjectLifetimeManager<T>::copyArray(out, m_embedded.getItems(), m_embedded.getCount());
        ObjectLifetimeManager<T>::copyArray(out + m_embedded.getCount(), m_dynamic.getItems(), m_dynamic.getCount());
    }

    // Both parts must be emptied together: leftovers in the growing array would come after newer
    // items placed inline.
    void removeAll()
    {
        m_embedded.removeAll();
        m_dynamic.removeAll();
    }

    EmbeddedFenceArray<T, N> m_embedded;
    DynamicArray<T> m_dynamic;
};

} // namespace Qv
