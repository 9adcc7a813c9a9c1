#pragma once
// Text built at run time and handed around by value (display messages, score
// texts, logic string nodes, labels): a read-only view of 8-bit or UCS-2
// text plus a reference to a shared, reference-counted buffer, so a copy
// only takes a reference. Buffers come from the pool gStringBufferHolder,
// which keeps released buffers by size class (64 bytes to 4 MiB), so that
// formatting text every frame allocates nothing once the pool is warm.
//
// A string changes its own buffer in place only while it is the buffer's
// only holder; otherwise it takes a new buffer, so copies never see a
// change. The text is not terminated. Main thread only.
#include "base/dynamicarray.h"
#include "base/format.h"
#include "base/purestring.h"
#include "base/ucs2.h"

class cStringBuffer {
public:
    // A buffer of the capacity (bytes) with no holder.
    static cStringBuffer* Create(Qv::s32 capacity);
    // Frees the buffer and its storage (pool bookkeeping only).
    static void Destroy(cStringBuffer* buffer);

    void Grip() { ++m_References; }
    // The last holder returns the buffer to the pool.
    void Drop();

    Qv::s32 GetReferences() const { return m_References; }
    Qv::s32 GetCapacity() const { return m_Capacity; }
    char* GetData() { return reinterpret_cast<char*>(this + 1); }

private:
    cStringBuffer() = default;

    Qv::s32 m_References = 0;
    Qv::s32 m_Capacity = 0;
    // The storage follows the header (the capacity rounded up to a multiple of 4).
};

class cStringBufferHolder {
public:
    static constexpr Qv::s32 kClassCount = 17;
    static constexpr Qv::s32 kSmallestCapacity = 64;

    cStringBufferHolder() = default;
    ~cStringBufferHolder();
    cStringBufferHolder(const cStringBufferHolder&) = delete;
    cStringBufferHolder& operator=(const cStringBufferHolder&) = delete;

    // Starts keeping released buffers.
    void Init() { m_Enabled = true; }
    bool IsEnabled() const { return m_Enabled; }

    // The size class of a request: the smallest i with 64 * 2^i >= bytes;
    // kClassCount or more for requests above 4 MiB (never pooled).
    static Qv::s32 SizeClass(Qv::s64 bytes);

    // A buffer of at least the bytes: a kept one of its class, else a new
    // one of the class's capacity (requests above 4 MiB: exactly the bytes).
    cStringBuffer* Allocate(Qv::s32 bytes);
    // Keeps the buffer for its class, or deletes it (pooling off, or a
    // capacity outside the classes).
    void Free(cStringBuffer* buffer);

    // The number of buffers kept for a class (tests).
    Qv::s32 GetFreeCount(Qv::s32 sizeClass) const { return m_Free[sizeClass].getCount(); }

private:
    Qv::DynamicArray<cStringBuffer*> m_Free[kClassCount];
    bool m_Enabled = false;
};

extern cStringBufferHolder gStringBufferHolder;

// 8-bit text on a shared buffer.
class BufferedString {
public:
    BufferedString() = default;
    BufferedString(const BufferedString& other);
    BufferedString& operator=(const BufferedString& other);
    ~BufferedString() { release(); }

    // A copy of the bytes in a new buffer; null text makes the null string.
    void set(const char* text, Qv::s32 length);
    void set(const Qv::PureString& text) { set(text.chars(), text.length()); }
    void setNull();

    BufferedString& operator+=(const BufferedString& other);
    BufferedString& operator+=(const Qv::PureString& text);
    BufferedString& operator+=(char c);

    // Prints the "%n" pattern with one to four parameters; an empty result
    // is the null string.
    template<class... P>
        requires(sizeof...(P) >= 1 && sizeof...(P) <= 4)
    void format(const Qv::PureString& pattern, const P&... parameters)
    {
        const Qv::FormatParameter list[] = {Qv::FormatParameter(parameters)...};
        formatList(pattern, static_cast<Qv::s32>(sizeof...(P)), list);
    }
    void formatList(const Qv::PureString& pattern, Qv::s32 count, const Qv::FormatParameter* parameters);

    const char* chars() const { return m_Data; }
    Qv::s32 length() const { return m_Length; }
    bool isNull() const { return m_Data == nullptr; }
    Qv::PureString view() const { return Qv::PureString(m_Data, m_Length); }
    operator Qv::PureString() const { return view(); }
    const cStringBuffer* buffer() const { return m_Buffer; }

private:
    void release();
    void append(const char* text, Qv::s32 length);
    // The bytes (which may lie in this string's own buffer) in place or in a
    // new buffer.
    void replaceWith(const char* text, Qv::s32 length, bool mayReuse);

    const char* m_Data = nullptr;
    Qv::s32 m_Length = 0;
    cStringBuffer* m_Buffer = nullptr;
};

// UCS-2 text on a shared buffer.
class BufferedUcs2 {
public:
    BufferedUcs2() = default;
    BufferedUcs2(const BufferedUcs2& other);
    BufferedUcs2& operator=(const BufferedUcs2& other);
    ~BufferedUcs2() { release(); }

    // A copy of the characters in a new buffer; null makes the null string.
    void set(const Qv::u16* text, Qv::s32 count);
    // Decodes UTF-8 (malformed bytes as U+FFFD); null or empty makes the
    // null string. Reuses its own buffer when it is the only holder and it
    // is large enough.
    void setAsUtf8(const char* text, Qv::s32 length);
    void setNull();

    // Prints a UCS-2 pattern with one to six parameters.
    template<class... P>
        requires(sizeof...(P) >= 1 && sizeof...(P) <= 6)
    void format(const Qv::PureUcs2& pattern, const P&... parameters)
    {
        const Qv::FormatParameter_Ucs2 list[] = {Qv::FormatParameter_Ucs2(parameters)...};
        formatList(pattern, static_cast<Qv::s32>(sizeof...(P)), list);
    }
    // Prints a UTF-8 pattern (converted first) with two to six parameters.
    template<class... P>
        requires(sizeof...(P) >= 2 && sizeof...(P) <= 6)
    void format(const Qv::PureString& pattern, const P&... parameters)
    {
        const Qv::FormatParameter_Ucs2 list[] = {Qv::FormatParameter_Ucs2(parameters)...};
        BufferedUcs2 converted;
        converted.setAsUtf8(pattern.chars(), pattern.length());
        formatList(converted.view(), static_cast<Qv::s32>(sizeof...(P)), list);
    }
    void formatList(const Qv::PureUcs2& pattern, Qv::s32 count, const Qv::FormatParameter_Ucs2* parameters);

    const Qv::u16* units() const { return m_Data; }
    Qv::s32 length() const { return m_Length; }
    bool isNull() const { return m_Data == nullptr; }
    Qv::PureUcs2 view() const { return Qv::PureUcs2(m_Data, m_Length); }
    operator Qv::PureUcs2() const { return view(); }
    const cStringBuffer* buffer() const { return m_Buffer; }

private:
    void release();
    // A buffer of at least the bytes that this string may write: its own when
    // it is the only holder and large enough, else a new one (gripped).
    Qv::u16* writableBuffer(Qv::s32 bytes);

    const Qv::u16* m_Data = nullptr;
    Qv::s32 m_Length = 0;
    cStringBuffer* m_Buffer = nullptr;
};
