#pragma once
// The growable array of the whole program: items, count and capacity; the
// capacity goes to 1 and then doubles.
#include "base/memoryallocator.h"
#include "base/staticarray.h"

namespace Qv {

// Capacity 1 for the first element, then doubling. The argument does not change
// the rule.
template<s32 N>
struct ExponentialGrowth {
    static s32 nextCapacity(s32 capacity) { return capacity == 0 ? 1 : capacity * 2; }
};

template<class T, class Growth = ExponentialGrowth<512>, class Allocator = DefaultMemoryAllocator>
class DynamicArray : public StaticArrayBase<T> {
    using Base = StaticArrayBase<T>;
    using LM = ObjectLifetimeManager<T>;

public:
    DynamicArray() = default;
    DynamicArray(const DynamicArray& other) : StaticArrayBase<T>() { copyConstructFrom(other); }
    explicit DynamicArray(const StaticArrayBase<T>& other) : StaticArrayBase<T>() { copyConstructFrom(other); }
    DynamicArray(DynamicArray&& other) noexcept
    {
        this->m_items = other.m_items;
        this->m_count = other.m_count;
        m_capacity = other.m_capacity;
        other.m_items = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }
    ~DynamicArray() { destroy(); }

    // Exact copy of the source (capacity = count). The new buffer is filled
    // before the old one is freed, so assigning from the array itself is safe.
    DynamicArray& operator=(const StaticArrayBase<T>& other)
    {
        T* items = nullptr;
        const s32 count = other.m_count;
        if (other.m_items) {
            items = Allocator::template allocate<T>(count);
            LM::copyArray(items, other.m_items, count);
        }
        destroy();
        this->m_items = items;
        this->m_count = items ? count : 0;
        m_capacity = this->m_count;
        return *this;
    }
    DynamicArray& operator=(const DynamicArray& other) { return *this = static_cast<const StaticArrayBase<T>&>(other); }
    DynamicArray& operator=(DynamicArray&& other) noexcept
    {
        if (this != &other) {
            destroy();
            this->m_items = other.m_items;
            this->m_count = other.m_count;
            m_capacity = other.m_capacity;
            other.m_items = nullptr;
            other.m_count = 0;
            other.m_capacity = 0;
        }
        return *this;
    }

    s32 getCapacity() const { return m_capacity; }

    // Appends a copy of the item (which may be an element of this array).
    T& add(const T& item)
    {
        if (this->m_count == m_capacity) {
            if (this->m_items && &item >= this->m_items && &item < this->m_items + this->m_count) {
                T copy(item);
                grow();
                LM::construct(this->m_items + this->m_count, copy);
                return this->m_items[this->m_count++];
            }
            grow();
        }
        LM::construct(this->m_items + this->m_count, item);
        return this->m_items[this->m_count++];
    }

    // Appends a default-constructed element.
    T& add()
    {
        if (this->m_count == m_capacity)
            grow();
        LM::construct(this->m_items + this->m_count);
        return this->m_items[this->m_count++];
    }

    s32 addI(const T& item)
    {
        add(item);
        return this->m_count - 1;
    }

    // Inserts before index i (0..count).
    void addAt(s32 i, const T& item)
    {
        fatalUnless(i >= 0 && i <= this->m_count, "addAt out of range");
        if (i == this->m_count) {
            add(item);
            return;
        }
        T copy(item);
        if (this->m_count == m_capacity)
            grow();
        LM::moveArray_overlap(this->m_items + i + 1, this->m_items + i, this->m_count - i);
        ::new (static_cast<void*>(this->m_items + i)) T(std::move(copy));
        ++this->m_count;
    }

    // Appends a run of n items.
    void addArray(const T* items, s32 n)
    {
        if (n <= 0)
            return;
        const bool aliased = this->m_items && items + n > this->m_items && items < this->m_items + this->m_count;
        if (aliased) {
            // A run of this array's own elements: index it afresh after each
            // add, since growing moves the buffer.
            const s32 offset = static_cast<s32>(items - this->m_items);
            for (s32 k = 0; k < n; ++k)
                add(this->m_items[offset + k]);
            return;
        }
        const s32 needed = this->m_count + n;
        if (needed > m_capacity) {
            s32 capacity = m_capacity;
            while (capacity < needed)
                capacity = Growth::nextCapacity(capacity);
            resizeTo(capacity);
        }
        LM::copyArray(this->m_items + this->m_count, items, n);
        this->m_count = needed;
    }

    // Reallocates to exactly n when the capacity is below n.
    void reserve(s32 n)
    {
        if (m_capacity < n)
            resizeTo(n);
    }

    // Reallocates to exactly n elements of storage, destroying any beyond n.
    void resizeTo(s32 n)
    {
        if (n < 0)
            n = 0;
        if (n < this->m_count)
            Base::chop(n);
        if (n == 0) {
            // Nothing to move; said apart so the compiler sees no copy into
            // an empty block.
            Allocator::free(this->m_items);
            this->m_items = nullptr;
            m_capacity = 0;
            return;
        }
        T* items = Allocator::template allocate<T>(n);
        LM::moveArray(items, this->m_items, this->m_count);
        Allocator::free(this->m_items);
        this->m_items = items;
        m_capacity = n;
    }

    // Below the count: chop; above it: add default elements one at a time.
    void resize(s32 n)
    {
        if (n < this->m_count) {
            Base::chop(n < 0 ? 0 : n);
            return;
        }
        while (this->m_count < n)
            add();
    }

    // Below the count: only the count changes (the elements are destroyed);
    // above it: reallocate to exactly n when needed, then construct.
    void resize_tight(s32 n)
    {
        if (n < this->m_count) {
            Base::chop(n < 0 ? 0 : n);
            return;
        }
        if (m_capacity < n)
            resizeTo(n);
        LM::constructArray(this->m_items + this->m_count, n - this->m_count);
        this->m_count = n;
    }

    void grow()
    {
        if (!this->m_items) {
            m_capacity = 1;
            this->m_items = Allocator::template allocate<T>(1);
            return;
        }
        resizeTo(Growth::nextCapacity(m_capacity));
    }

    // Destroys all elements and frees the buffer.
    void destroy()
    {
        LM::destructArray(this->m_items, this->m_count);
        Allocator::free(this->m_items);
        this->m_items = nullptr;
        this->m_count = 0;
        m_capacity = 0;
    }

    s32 m_capacity = 0;

private:
    void copyConstructFrom(const StaticArrayBase<T>& other)
    {
        if (!other.m_items)
            return;
        this->m_items = Allocator::template allocate<T>(other.m_count);
        LM::copyArray(this->m_items, other.m_items, other.m_count);
        this->m_count = other.m_count;
        m_capacity = other.m_count;
    }
};

} // namespace Qv
