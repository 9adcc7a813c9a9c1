#pragma once
// Qv::PageArray: elements in pages of 2^PageExponent (64) that never move, so
// element addresses stay valid while the array grows. Pages are freed only by
// destroy (and the destructor).
#include "base/dynamicarray.h"

namespace Qv {

template<class T, s32 PageExponent = 6, class TableAllocator = DefaultMemoryAllocator,
         class PageAllocator = DefaultMemoryAllocator>
class PageArray {
    using LM = ObjectLifetimeManager<T>;

public:
    static constexpr s32 pageSize = 1 << PageExponent;

    PageArray() = default;
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;
    ~PageArray() { destroy(); }

    T& add(const T& item)
    {
        T* slot = nextSlot();
        LM::construct(slot, item);
        ++m_count;
        return *slot;
    }
    T& add()
    {
        T* slot = nextSlot();
        LM::construct(slot);
        ++m_count;
        return *slot;
    }
    s32 addI(const T& item)
    {
        add(item);
        return m_count - 1;
    }

    s32 getCount() const { return m_count; }
    T& operator[](s32 i) { return m_pages[i >> PageExponent][i & (pageSize - 1)]; }
    const T& operator[](s32 i) const { return m_pages[i >> PageExponent][i & (pageSize - 1)]; }

    // Destroys every element and frees the pages and the page table.
    void destroy()
    {
        for (s32 i = 0; i < m_count; ++i)
            (*this)[i].~T();
        for (s32 p = 0; p < m_nPages; ++p)
            PageAllocator::free(m_pages[p]);
        TableAllocator::free(m_pages);
        m_pages = nullptr;
        m_nPages = 0;
        m_next = nullptr;
        m_pageEnd = nullptr;
        m_count = 0;
    }

private:
    // When the current page is full: grow the page table by one entry and
    // allocate a new page.
    T* nextSlot()
    {
        if (m_next == m_pageEnd) {
            T** pages = TableAllocator::template allocate<T*>(m_nPages + 1);
            for (s32 p = 0; p < m_nPages; ++p)
                pages[p] = m_pages[p];
            T* page = PageAllocator::template allocate<T>(pageSize);
            pages[m_nPages] = page;
            TableAllocator::free(m_pages);
            m_pages = pages;
            ++m_nPages;
            m_next = page;
            m_pageEnd = page + pageSize;
        }
        return m_next++;
    }

    T** m_pages = nullptr;
    s32 m_nPages = 0;
    T* m_next = nullptr;
    T* m_pageEnd = nullptr;
    s32 m_count = 0;
};

} // namespace Qv
