#pragma once
// The non-owning span under every engine array (Qv::StaticArrayBase), with
// removal, the in-place quicksort and the binary searches; the element-kind
// helper that copies, moves and destroys runs of elements.
#include <concepts>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "base/qvtypes.h"
#include "base/syserror.h"

namespace Qv {

// Copies, moves and destroys arrays of T by the type's kind: plain data (kind 1)
// moves with memory copies; other types (kind 0) are copy- or move-constructed
// into place and the old element destroyed.
template<class T>
struct ObjectLifetimeManager {
    static constexpr int kind = std::is_trivially_copyable_v<T> ? 1 : 0;

    static void construct(T* p) { ::new (static_cast<void*>(p)) T(); }
    static void construct(T* p, const T& value) { ::new (static_cast<void*>(p)) T(value); }

    static void constructArray(T* p, s32 n)
    {
        for (s32 i = 0; i < n; ++i)
            ::new (static_cast<void*>(p + i)) T();
    }

    // Copy-constructs n elements into raw storage.
    static void copyArray(T* dst, const T* src, s32 n)
    {
        if (n <= 0)
            return;
        if constexpr (kind == 1)
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * std::size_t(n));
        else
            for (s32 i = 0; i < n; ++i)
                ::new (static_cast<void*>(dst + i)) T(src[i]);
    }

    static void destructArray(T* p, s32 n)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (s32 i = 0; i < n; ++i)
                p[i].~T();
    }

    // Moves n elements into raw, non-overlapping storage; the sources end destroyed.
    static void moveArray(T* dst, T* src, s32 n)
    {
        if (n <= 0)
            return;
        if constexpr (kind == 1) {
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * std::size_t(n));
        } else {
            for (s32 i = 0; i < n; ++i) {
                ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
                src[i].~T();
            }
        }
    }

    // As moveArray, for ranges that may overlap: front to back when the target
    // lies before the source, else back to front. The target slots must be raw
    // (destroyed) where they are not also source slots.
    static void moveArray_overlap(T* dst, T* src, s32 n)
    {
        if (n <= 0 || dst == src)
            return;
        if constexpr (kind == 1) {
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(T) * std::size_t(n));
        } else if (dst < src) {
            for (s32 i = 0; i < n; ++i) {
                ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
                src[i].~T();
            }
        } else {
            for (s32 i = n - 1; i >= 0; --i) {
                ::new (static_cast<void*>(dst + i)) T(std::move(src[i]));
                src[i].~T();
            }
        }
    }
};

// The default order: operator() tells whether a goes before b (operator<);
// compare gives 0 for equal, -1 for less and 1 otherwise.
struct DefaultFunctor {
    template<class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return a < b;
    }

    template<class A, class B>
    static int compare(const A& a, const B& b)
    {
        if (a == b)
            return 0;
        return a < b ? -1 : 1;
    }
};

namespace detail {

// Sort functors: callable as f(a, b) -> "a goes before b", or carrying a
// compare(a, b) -> negative/0/positive.
template<class F, class A, class B>
inline bool sortBefore(const F& f, const A& a, const B& b)
{
    if constexpr (requires { { f(a, b) } -> std::convertible_to<bool>; })
        return f(a, b);
    else
        return f.compare(a, b) < 0;
}

// Search functors: carrying compare(key, element), or callable as f(key, element),
// both giving negative (key before element), 0 or positive.
template<class F, class K, class E>
inline int searchCompare(const F& f, const K& key, const E& element)
{
    if constexpr (requires { f.compare(key, element); })
        return static_cast<int>(f.compare(key, element));
    else
        return static_cast<int>(f(key, element));
}

} // namespace detail

template<class T>
class StaticArrayBase {
public:
    using ValueType = T;

    constexpr StaticArrayBase() = default;
    constexpr StaticArrayBase(T* items, s32 count) : m_items(items), m_count(count) {}

    T* getItems() { return m_items; }
    const T* getItems() const { return m_items; }
    s32 getCount() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    T& operator[](s32 i)
    {
#ifndef NDEBUG
        fatalUnless(i >= 0 && i < m_count, "array index out of range");
#endif
        return m_items[i];
    }
    const T& operator[](s32 i) const
    {
#ifndef NDEBUG
        fatalUnless(i >= 0 && i < m_count, "array index out of range");
#endif
        return m_items[i];
    }
    T& first() { return (*this)[0]; }
    const T& first() const { return (*this)[0]; }
    T& last() { return (*this)[m_count - 1]; }
    const T& last() const { return (*this)[m_count - 1]; }

    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    // Destroys element i and moves the tail down by one.
    void removeAt(s32 i) { removeArrayAt(i, 1); }

    // Destroys n elements from i and moves the tail down by n.
    void removeArrayAt(s32 i, s32 n)
    {
        fatalUnless(i >= 0 && n >= 0 && i + n <= m_count, "array removal out of range");
        if (n == 0)
            return;
        ObjectLifetimeManager<T>::destructArray(m_items + i, n);
        ObjectLifetimeManager<T>::moveArray_overlap(m_items + i, m_items + i + n, m_count - i - n);
        m_count -= n;
    }

    // Destroys all elements; the storage stays.
    void removeAll()
    {
        ObjectLifetimeManager<T>::destructArray(m_items, m_count);
        m_count = 0;
    }

    // Destroys the elements from n on.
    void chop(s32 n)
    {
        fatalUnless(n >= 0 && n <= m_count, "array chop out of range");
        ObjectLifetimeManager<T>::destructArray(m_items + n, m_count - n);
        m_count = n;
    }

    // For arrays of owned pointers: deletes every non-null pointee; the count stays.
    void deleteAll()
    {
        static_assert(std::is_pointer_v<T>, "deleteAll needs an array of pointers");
        for (s32 i = 0; i < m_count; ++i)
            delete m_items[i];
    }

    bool operator==(const StaticArrayBase& other) const
    {
        if (m_count != other.m_count)
            return false;
        for (s32 i = 0; i < m_count; ++i)
            if (!(m_items[i] == other.m_items[i]))
                return false;
        return true;
    }
    bool operator!=(const StaticArrayBase& other) const { return !(*this == other); }

    // Sorts the inclusive index range in place (not stable). Equal elements end
    // in the order this exact procedure produces; other code relies on it.
    template<class F>
    void quickSort(s32 first, s32 last, const F& f);
    void quickSort(s32 first, s32 last) { quickSort(first, last, DefaultFunctor()); }

    // Sorts the whole array.
    template<class F>
    void sort(const F& f)
    {
        if (m_count > 1)
            quickSort(0, m_count - 1, f);
    }
    void sort() { sort(DefaultFunctor()); }

    // Any index in the inclusive range whose element compares equal, or -1.
    template<class K, class F>
    s32 lazyBinarySearch(const K& key, s32 low, s32 high, const F& f) const
    {
        while (low <= high) {
            const s32 mid = low + (high - low) / 2;
            const int c = detail::searchCompare(f, key, m_items[mid]);
            if (c == 0)
                return mid;
            if (c < 0)
                high = mid - 1;
            else
                low = mid + 1;
        }
        return -1;
    }

    // As lazyBinarySearch, with the element type's operator== and operator<.
    template<class K>
    s32 lazyBinarySearch_nf(const K& key, s32 low, s32 high) const
    {
        while (low <= high) {
            const s32 mid = low + (high - low) / 2;
            if (m_items[mid] == key)
                return mid;
            if (key < m_items[mid])
                high = mid - 1;
            else
                low = mid + 1;
        }
        return -1;
    }

    // Index of an element known to be present; an absent key is fatal.
    template<class K, class F>
    s32 binarySearch(const K& key, const F& f) const
    {
        const s32 i = lazyBinarySearch(key, 0, m_count - 1, f);
        fatalUnless(i >= 0, "binarySearch: key not present");
        return i;
    }
    template<class K>
    s32 binarySearch(const K& key) const
    {
        return binarySearch(key, DefaultFunctor());
    }

    // The lowest index whose element equals the key, or -1.
    template<class K, class F>
    s32 binarySearchFirst(const K& key, const F& f) const
    {
        s32 low = 0;
        s32 high = m_count;
        while (low < high) {
            const s32 mid = low + (high - low) / 2;
            if (detail::searchCompare(f, key, m_items[mid]) > 0)
                low = mid + 1;
            else
                high = mid;
        }
        if (low < m_count && detail::searchCompare(f, key, m_items[low]) == 0)
            return low;
        return -1;
    }
    template<class K>
    s32 binarySearchFirst(const K& key) const
    {
        return binarySearchFirst(key, DefaultFunctor());
    }

    // On a non-empty range: the index of an equal element if the search meets
    // one, else the lowest index whose element does not go before the key
    // (scanning on to the end of the array when needed), the count when every
    // element goes before the key: the insertion position that keeps the order.
    template<class K, class F>
    s32 binarySearch_nearestGreaterOrEqual(const K& key, s32 low, s32 high, const F& f) const
    {
        while (low <= high) {
            const s32 mid = low + (high - low) / 2;
            const int c = detail::searchCompare(f, key, m_items[mid]);
            if (c == 0)
                return mid;
            if (c < 0)
                high = mid - 1;
            else
                low = mid + 1;
        }
        while (low < m_count && detail::searchCompare(f, key, m_items[low]) > 0)
            ++low;
        return low;
    }
    template<class K>
    s32 binarySearch_nearestGreaterOrEqual(const K& key, s32 low, s32 high) const
    {
        return binarySearch_nearestGreaterOrEqual(key, low, high, DefaultFunctor());
    }

    T* m_items = nullptr;
    s32 m_count = 0;

private:
    void swapItems(s32 a, s32 b)
    {
        using std::swap;
        swap(m_items[a], m_items[b]);
    }

    // Puts into position p the median of the elements at p, b and c, by one swap
    // of p with b or c; no swap when p holds the median or ties with it.
    template<class F>
    void medianInto(s32 p, s32 b, s32 c, const F& f)
    {
        T* a = m_items;
        const bool pb = detail::sortBefore(f, a[p], a[b]);
        const bool pc = detail::sortBefore(f, a[p], a[c]);
        const bool bp = detail::sortBefore(f, a[b], a[p]);
        const bool cp = detail::sortBefore(f, a[c], a[p]);
        if (pb && pc) {
            // p goes strictly first: the median is the earlier of b and c.
            swapItems(p, detail::sortBefore(f, a[c], a[b]) ? c : b);
        } else if (bp && cp) {
            // p goes strictly last: the median is the later of b and c.
            swapItems(p, detail::sortBefore(f, a[b], a[c]) ? c : b);
        }
    }

    template<class F>
    void orderPair(s32 x, s32 y, const F& f)
    {
        if (detail::sortBefore(f, m_items[y], m_items[x]))
            swapItems(x, y);
    }
};

template<class T>
template<class F>
void StaticArrayBase<T>::quickSort(s32 first, s32 last, const F& f)
{
    T* a = m_items;
    while (last - first > 6) {
        const s32 b = (3 * first + last + 1) / 4;
        const s32 c = (first + 3 * last + 3) / 4;
        medianInto(first, b, c, f);
        medianInto(last, b, c, f);

        const s32 m = (first + last + 1) / 2;
        orderPair(m, last, f);
        orderPair(first, last, f);
        orderPair(m, first, f);
        swapItems(first + 1, m);

        // The pivot stays at first while the range is partitioned.
        s32 i = first + 1;
        s32 j = last;
        for (;;) {
            do
                ++i;
            while (detail::sortBefore(f, a[i], a[first]));
            do
                --j;
            while (detail::sortBefore(f, a[first], a[j]));
            if (i > j)
                break;
            swapItems(i, j);
        }
        swapItems(first, j);

        quickSort(first, j - 1, f);
        first = j + 1;
    }

    // At most seven elements left: selection sort, the earliest best on ties.
    for (s32 pos = first; pos < last; ++pos) {
        s32 best = pos;
        for (s32 k = pos + 1; k <= last; ++k)
            if (detail::sortBefore(f, a[k], a[best]))
                best = k;
        if (best != pos)
            swapItems(pos, best);
    }
}

// The same span as a type of its own.
template<class T>
class StaticArray : public StaticArrayBase<T> {
public:
    constexpr StaticArray() = default;
    constexpr StaticArray(T* items, s32 count) : StaticArrayBase<T>(items, count) {}
    constexpr StaticArray(const StaticArrayBase<T>& other) : StaticArrayBase<T>(other) {}
};

} // namespace Qv
