#pragma once
// Qv::StringZeroTerminator<N>: a temporary NUL-terminated copy of a view for
// system interfaces. Views that already end in a NUL are used as they are; texts
// that fit go into the inline buffer of N bytes, longer ones into a heap buffer
// that is freed with the object.
#include <cstring>

#include "base/memoryallocator.h"
#include "base/purestring.h"

namespace Qv {

template<s32 N, class Allocator = DefaultMemoryAllocator>
class StringZeroTerminator {
public:
    explicit StringZeroTerminator(const PureString& s)
    {
        const s32 n = s.length() > 0 ? s.length() : 0;
        if (n > 0 && s.chars()[n - 1] == '\0') {
            m_result = s.chars();
            return;
        }
        char* buffer = m_inline;
        if (n + 1 > N) {
            m_heapSize = n + 1;
            m_heap = Allocator::template allocate<char>(m_heapSize);
            buffer = m_heap;
        }
        if (n > 0)
            std::memcpy(buffer, s.chars(), static_cast<std::size_t>(n));
        buffer[n] = '\0';
        m_result = buffer;
    }
    ~StringZeroTerminator() { Allocator::free(m_heap); }
    StringZeroTerminator(const StringZeroTerminator&) = delete;
    StringZeroTerminator& operator=(const StringZeroTerminator&) = delete;

    const char* get() const { return m_result; }
    operator const char*() const { return m_result; }

private:
    char m_inline[N];
    s32 m_heapSize = 0;
    char* m_heap = nullptr;
    const char* m_result = nullptr;
};

} // namespace Qv
