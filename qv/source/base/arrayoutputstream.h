#pragma once
// Output streams that append to arrays: the print buffers of the fixed strings
// (a caller's span of chars or UCS-2 units), embedded fence arrays, the growing
// compound array of the owning strings, and Qv::FixedArrayOutputStream over an
// owned fence array. Fixed arrays are never overrun: what does not fit is
// dropped. close does nothing; writeRaw stops the system.
#include "base/fixedarrays.h"
#include "base/outputstream.h"

namespace Qv {

namespace Private {

// Appends bytes into caller memory of a fixed capacity; the rest is dropped.
class BoundedCharOutputStream : public OutputStream {
public:
    BoundedCharOutputStream(char* data, s32 capacity) : m_data(data), m_capacity(capacity < 0 ? 0 : capacity) {}

    void close() override {}
    s32 writeRaw(const void* data, s32 count) override;
    void writeSafe(const void* data, s32 count) override;
    s32 position() const override { return m_count; }
    void fill(char c, s32 count) override;

    // The number of bytes written (at most the capacity).
    s32 getCount() const { return m_count; }
    // True when something had to be dropped.
    bool isCut() const { return m_cut; }

    char* m_data;
    s32 m_capacity;
    s32 m_count = 0;
    bool m_cut = false;
};

} // namespace Private

template<class A>
class ArrayOutputStream;

// Over a caller's span of chars: the span's count is the capacity.
template<>
class ArrayOutputStream<StaticArrayBase<char>> : public Private::BoundedCharOutputStream {
public:
    explicit ArrayOutputStream(const StaticArrayBase<char>& array)
        : BoundedCharOutputStream(const_cast<char*>(array.m_items), array.m_count)
    {
    }
};

template<>
class ArrayOutputStream<StaticArray<char>> : public Private::BoundedCharOutputStream {
public:
    explicit ArrayOutputStream(const StaticArrayBase<char>& array)
        : BoundedCharOutputStream(const_cast<char*>(array.m_items), array.m_count)
    {
    }
};

// Over a caller's span of UCS-2 units: byte counts are rounded down to whole
// units; the count and the position are in units.
template<>
class ArrayOutputStream<StaticArrayBase<u16>> : public OutputStream {
public:
    explicit ArrayOutputStream(const StaticArrayBase<u16>& array)
        : m_data(const_cast<u16*>(array.m_items)), m_capacity(array.m_count < 0 ? 0 : array.m_count)
    {
    }

    void close() override {}
    s32 writeRaw(const void* data, s32 count) override;
    void writeSafe(const void* data, s32 count) override;
    s32 position() const override { return m_count; }

    s32 getCount() const { return m_count; }
    bool isCut() const { return m_cut; }

    u16* m_data;
    s32 m_capacity;
    s32 m_count = 0;
    bool m_cut = false;
};

// Appends to an embedded fence array of chars, up to its capacity.
template<s32 N>
class ArrayOutputStream<EmbeddedFenceArray<char, N>> : public OutputStream {
public:
    explicit ArrayOutputStream(EmbeddedFenceArray<char, N>& array) : m_array(array) {}

    void close() override {}
    s32 writeRaw(const void*, s32) override { fatalStop("array stream has no raw write"); }
    void writeSafe(const void* data, s32 count) override
    {
        if (count <= 0)
            return;
        const s32 room = N - m_array.getCount();
        const s32 n = count < room ? count : room;
        m_array.addArray(static_cast<const char*>(data), n);
        m_count += n;
    }
    s32 position() const override { return m_count; }

    EmbeddedFenceArray<char, N>& m_array;
    s32 m_count = 0;
};

// Appends to a compound array, which grows as needed.
template<s32 N>
class ArrayOutputStream<CompoundArray<char, N>> : public OutputStream {
public:
    explicit ArrayOutputStream(CompoundArray<char, N>& array) : m_array(array) {}

    void close() override {}
    s32 writeRaw(const void*, s32) override { fatalStop("array stream has no raw write"); }
    void writeSafe(const void* data, s32 count) override
    {
        if (count <= 0)
            return;
        m_array.addArray(static_cast<const char*>(data), count);
        m_count += count;
    }
    s32 position() const override { return m_count; }

    CompoundArray<char, N>& m_array;
    s32 m_count = 0;
};

// Over an owned fence array of a fixed capacity; writes stop at the capacity
// and drop the rest. The array is freed with the stream.
class FixedArrayOutputStream : public OutputStream {
public:
    explicit FixedArrayOutputStream(s32 capacity) : m_array(capacity) {}

    void close() override {}
    s32 writeRaw(const void* data, s32 count) override;
    void writeSafe(const void* data, s32 count) override;
    s32 position() const override { return m_array.m_count; }

    const char* getData() const { return m_array.m_items; }
    s32 getCount() const { return m_array.m_count; }

    FenceArray<char> m_array;
};

} // namespace Qv
