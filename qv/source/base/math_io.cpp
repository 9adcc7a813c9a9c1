/*
 * Reads math types from a stream float by float in a fixed byte order, and reads and writes two of
 * them as raw memory. The sphere and the box are put together from the reads of their parts. The
 * order of the floats is the stream format, so the two functions of a pair must keep it alike.
 */
#include "base/math_io.h"

#include "base/inputstream.h"
#include "base/outputstream.h"

namespace Qv {

namespace {

void readFloats_le(float* out, s32 count, InputStream& stream)
{
    for (s32 i = 0; i < count; ++i)
        out[i] = stream.fread_float();
}

void readFloats_be(float* out, s32 count, InputStream& stream)
{
    for (s32 i = 0; i < count; ++i)
        out[i] = stream.fread_be_float();
}

} // namespace

// Fills m.m in memory order, so the stream holds the matrix column by column, with the translation
// as floats 12 to 14.
void read_le(Matrix_float& m, InputStream& stream) { readFloats_le(m.m, 16, stream); }
void read_be(Matrix_float& m, InputStream& stream) { readFloats_be(m.m, 16, stream); }

void read_le(Tuple3_float& t, InputStream& stream)
{
    // C++ leaves the evaluation order of function arguments open, so reads placed directly in the
    // call below could swap components.
    float f[3];
    readFloats_le(f, 3, stream);
    t.set(f[0], f[1], f[2]);
}

void read_be(Tuple3_float& t, InputStream& stream)
{
    float f[3];
    readFloats_be(f, 3, stream);
    t.set(f[0], f[1], f[2]);
}

void read_le(Tuple4_float& t, InputStream& stream)
{
    float f[4];
    readFloats_le(f, 4, stream);
    t = Tuple4_float(f[0], f[1], f[2], f[3]);
}

void read_be(Tuple4_float& t, InputStream& stream)
{
    float f[4];
    readFloats_be(f, 4, stream);
    t = Tuple4_float(f[0], f[1], f[2], f[3]);
}

void read_le(ColorRgba4f& c, InputStream& stream)
{
    float f[4];
    readFloats_le(f, 4, stream);
    c = ColorRgba4f(f[0], f[1], f[2], f[3]);
}

void read_be(ColorRgba4f& c, InputStream& stream)
{
    float f[4];
    readFloats_be(f, 4, stream);
    c = ColorRgba4f(f[0], f[1], f[2], f[3]);
}

void read_le(Quaternion_float& q, InputStream& stream)
{
    float f[4];
    readFloats_le(f, 4, stream);
    q = Quaternion_float(f[0], f[1], f[2], f[3]);
}

void read_be(Quaternion_float& q, InputStream& stream)
{
    float f[4];
    readFloats_be(f, 4, stream);
    q = Quaternion_float(f[0], f[1], f[2], f[3]);
}

void read_le(BoundingSphere_float& s, InputStream& stream)
{
    read_le(s.centre, stream);
    s.radius = stream.fread_float();
}

void read_be(BoundingSphere_float& s, InputStream& stream)
{
    read_be(s.centre, stream);
    s.radius = stream.fread_be_float();
}

void read_le(Aabb_float& b, InputStream& stream)
{
    read_le(b.minimum, stream);
    read_le(b.maximum, stream);
}

void read_be(Aabb_float& b, InputStream& stream)
{
    read_be(b.minimum, stream);
    read_be(b.maximum, stream);
}

void read_native(Tuple3_float& t, InputStream& stream)
{
    float f[3];
    // Takes 12 bytes unchanged, so the data suits only machines with the byte order of the writer.
    stream.fread_(f, static_cast<s32>(sizeof f));
    t.set(f[0], f[1], f[2]);
}

void write_native(const Tuple3_float& t, OutputStream& stream)
{
    const float f[3] = {t.x, t.y, t.z};
    stream.writeSafe(f, static_cast<s32>(sizeof f));
}

void read_native(Quaternion_float& q, InputStream& stream)
{
    float f[4];
    stream.fread_(f, static_cast<s32>(sizeof f));
    q = Quaternion_float(f[0], f[1], f[2], f[3]);
}

void write_native(const Quaternion_float& q, OutputStream& stream)
{
    // The order x, y, z, w is what the native read takes its four floats in.
    const float f[4] = {q.x, q.y, q.z, q.w};
    stream.writeSafe(f, static_cast<s32>(sizeof f));
}

} // namespace Qv
