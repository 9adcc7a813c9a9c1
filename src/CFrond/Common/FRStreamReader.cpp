/*
 * Turns stream bytes into scalars and length-prefixed strings, keeping in one flag whether a read
 * came short. The string readers take their length byte through ReadLE, then read the characters
 * straight from the stream, and both paths set that flag.
 */
#include "CFrond/Common/FRStreamReader.h"

#include <cstring>

#include "base/inputstream.h"

bool FRStreamReader::ReadLE(void* destination, int count)
{
    if (count <= 0)
        return true;
    const Qv::s32 got = m_Stream->read(destination, count);
    const int have = got > 0 ? got : 0;
    if (have < count) {
        std::memset(static_cast<char*>(destination) + have, 0, static_cast<size_t>(count - have));
        m_Failed = true;
        return false;
    }
    return true;
}

FRStr FRStreamReader::ReadStr()
{
    FRStr result;
    unsigned char length = 0;
    if (!ReadLE(&length, 1) || length == 255 || length == 0)
        return result;
    char bytes[255];
    const Qv::s32 got = m_Stream->read(bytes, length);
    const unsigned have = got > 0 ? static_cast<unsigned>(got) : 0;
    if (have < length)
        m_Failed = true;
    result.Set(bytes, have);
    return result;
}

FRUcs2 FRStreamReader::ReadUcs2()
{
    FRUcs2 result;
    unsigned char length = 0;
    if (!ReadLE(&length, 1) || length == 255 || length == 0)
        return result;
    unsigned char bytes[2 * 255];
    const Qv::s32 got = m_Stream->read(bytes, 2 * length);
    // Halving rounds down, so a unit cut in the middle is dropped: 5 bytes of a 3-unit string give
    // 2 units and mark the reader failed.
    const unsigned have = got > 0 ? static_cast<unsigned>(got) / 2 : 0;
    if (have < length)
        m_Failed = true;
    FRUcs2::Unit units[255];
    for (unsigned i = 0; i < have; ++i)
        units[i] = static_cast<FRUcs2::Unit>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    result.Set(units, have);
    return result;
}
