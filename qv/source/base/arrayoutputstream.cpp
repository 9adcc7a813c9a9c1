/*
 * Implements appending to fixed-capacity buffers: each write copies the part that fits after what
 * is already there and drops the rest. The char and UCS-2 streams remember a drop in m_cut, while
 * the owned-array stream leaves only its count to show for it.
 */
#include "base/arrayoutputstream.h"

#include <cstring>

namespace Qv {

namespace Private {

s32 BoundedCharOutputStream::writeRaw(const void*, s32)
{
    fatalStop("array stream has no raw write");
}

void BoundedCharOutputStream::writeSafe(const void* data, s32 count)
{
    if (count <= 0)
        return;
    // With capacity 10 and 8 bytes written, a write of 5 sets m_cut and copies 2. Later writes
    // find no room and copy nothing.
    s32 room = m_capacity - m_count;
    if (count > room)
        m_cut = true;
    else
        room = count;
    if (room > 0) {
        std::memcpy(m_data + m_count, data, static_cast<std::size_t>(room));
        m_count += room;
    }
}

void BoundedCharOutputStream::fill(char c, s32 count)
{
    if (count <= 0)
        return;
    s32 room = m_capacity - m_count;
    if (count > room)
        m_cut = true;
    else
        room = count;
    if (room > 0) {
        std::memset(m_data + m_count, c, static_cast<std::size_t>(room));
        m_count += room;
    }
}

} // namespace Private

s32 ArrayOutputStream<StaticArrayBase<u16>>::writeRaw(const void*, s32)
{
    fatalStop("array stream has no raw write");
}

void ArrayOutputStream<StaticArrayBase<u16>>::writeSafe(const void* data, s32 count)
{
    // Capacity and count are in units but the argument is in bytes: 5 bytes make 2 units, and the
    // copy below turns units back into bytes.
    s32 units = count / 2;
    if (units <= 0)
        return;
    const s32 room = m_capacity - m_count;
    if (units > room) {
        m_cut = true;
        units = room;
    }
    if (units > 0) {
        std::memcpy(m_data + m_count, data, static_cast<std::size_t>(units) * 2);
        m_count += units;
    }
}

s32 FixedArrayOutputStream::writeRaw(const void*, s32)
{
    fatalStop("array stream has no raw write");
}

void FixedArrayOutputStream::writeSafe(const void* data, s32 count)
{
    if (count <= 0)
        return;
    // The array's own m_count is advanced, so position and getCount need no separate counter.
    const s32 room = m_array.m_capacity - m_array.m_count;
    const s32 n = count < room ? count : room;
    if (n > 0) {
        std::memcpy(m_array.m_items + m_array.m_count, data, static_cast<std::size_t>(n));
        m_array.m_count += n;
    }
}

} // namespace Qv
