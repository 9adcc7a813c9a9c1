#include "Physics/elementmath.h"

#include <bit>
#include <cmath>

#include "base/outputstream.h"
#include "base/vector.h"

float rt(const Qv::Matrix3x4c_float &a, const Qv::Matrix3x4c_float &b)
{
    const Qv::Vector3_float v = b.getAxis(1);
    const Qv::Vector3_float u = a.getAxis(0) * v.x + a.getAxis(1) * v.y + a.getAxis(2) * v.z;
    return std::atan2(u.z, u.y);
}

namespace Physics {

float drawUniform(Qv::u32 &state)
{
    state = state * 1664525u + 1013904223u;
    return Qv::unitFloatFromRandomState(state);
}

namespace ElementState {

void writeU8(Qv::OutputStream &stream, Qv::u8 value) { stream.writeSafe(&value, 1); }

void writeU32(Qv::OutputStream &stream, Qv::u32 value)
{
    const Qv::u8 bytes[4] = {static_cast<Qv::u8>(value), static_cast<Qv::u8>(value >> 8),
                             static_cast<Qv::u8>(value >> 16), static_cast<Qv::u8>(value >> 24)};
    stream.writeSafe(bytes, 4);
}

void writeFloat(Qv::OutputStream &stream, float value) { writeU32(stream, std::bit_cast<Qv::u32>(value)); }

} // namespace ElementState

} // namespace Physics
