#pragma once
// The big-endian words of the saved states of the lights and the animation
// players (the table's stored state keeps that order).
#include <bit>

#include "base/outputstream.h"
#include "base/qvtypes.h"

namespace StateWords {

inline void writeBeU32(Qv::OutputStream& stream, Qv::u32 value)
{
    const Qv::u8 bytes[4] = {Qv::u8(value >> 24), Qv::u8(value >> 16), Qv::u8(value >> 8), Qv::u8(value)};
    stream.writeSafe(bytes, 4);
}

inline void writeBeFloat(Qv::OutputStream& stream, float value)
{
    writeBeU32(stream, std::bit_cast<Qv::u32>(value));
}

} // namespace StateWords
