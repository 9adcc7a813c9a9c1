#pragma once
// The physics snapshot: the dynamic state of a scene as a plain little-endian
// record (balls, bodies, sensors, wire sensors, magnets, then gravity and the
// nudge offset and velocity). The scene writes and reads it
// (Physics::Scene::saveState, loadState); this header holds what the
// records share: the writers of native little-endian values and the reader
// that checks a record before anything of it is applied.
#include "base/dynamicarray.h"
#include "base/matrix.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

namespace Physics {

namespace Snapshot {
void writeU8(Qv::OutputStream &stream, Qv::u8 value);
void writeU32(Qv::OutputStream &stream, Qv::u32 value);
void writeS32(Qv::OutputStream &stream, Qv::s32 value);
void writeFloat(Qv::OutputStream &stream, float value);
void writeTuple(Qv::OutputStream &stream, const Qv::Tuple3_float &t);
void writeQuaternion(Qv::OutputStream &stream, const Qv::Quaternion_float &q);
void writeMatrix(Qv::OutputStream &stream, const Qv::Matrix3x4c_float &m);
// Big-endian, for the records that keep that order.
void writeBeFloat(Qv::OutputStream &stream, float value);

Qv::Point3_float readPoint(Qv::InputStream &stream);
Qv::Vector3_float readVector(Qv::InputStream &stream);
Qv::Quaternion_float readQuaternion(Qv::InputStream &stream);
void readMatrix(Qv::InputStream &stream, Qv::Matrix3x4c_float &m);

// Sizes of the fixed parts of the records.
inline constexpr Qv::s32 ballRecordSize = 110;
inline constexpr Qv::s32 ballContactRecordSize = 24;
inline constexpr Qv::s32 bodyRecordSize = 81;
inline constexpr Qv::s32 bodyContactRecordSize = 56;
} // namespace Snapshot

// Takes a snapshot from a stream with reads that may fail, keeping every
// byte it took, so that a checked record can then be applied from memory.
// Once a take fails, the reader stays failed.
class SnapshotReader
{
public:
    explicit SnapshotReader(Qv::InputStream &stream);

    // Takes count bytes (count >= 0); false when the stream has fewer.
    bool take(Qv::s32 count);
    bool takeU8(Qv::u8 &value);
    bool takeS32(Qv::s32 &value);
    // A signed 32-bit count that must not be negative.
    bool takeCount(Qv::s32 &count);
    // A signed 32-bit index that must lie in [0, limit).
    bool takeIndex(Qv::s32 limit);
    // count little-endian floats that must all be finite; the first of them
    // is given back.
    bool takeFloats(Qv::s32 count, float *first = nullptr);

    bool failed() const { return m_failed; }
    const Qv::u8 *getBytes() const { return m_bytes.getItems(); }
    Qv::s32 getSize() const { return m_bytes.getCount(); }

private:
    bool fail()
    {
        m_failed = true;
        return false;
    }

    Qv::InputStream &m_stream;
    Qv::DynamicArray<Qv::u8> m_bytes;
    bool m_failed = false;
};

} // namespace Physics
