#pragma once
// Stream forms of the math types: each type is its floats in order,
// little-endian (read_le) or big-endian (read_be, the bytes of each float
// reversed). Tuples and quaternions also have a native form, the floats as
// they lie in memory (read_native, write_native). All reads must succeed: a
// short read calls the stream's error handler and stops the system.
#include "base/bounds.h"
#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"

namespace Qv {

class InputStream;
class OutputStream;

void read_le(Matrix_float& m, InputStream& stream);
void read_be(Matrix_float& m, InputStream& stream);
void read_le(Tuple3_float& t, InputStream& stream);
void read_be(Tuple3_float& t, InputStream& stream);
void read_le(Tuple4_float& t, InputStream& stream);
void read_be(Tuple4_float& t, InputStream& stream);
void read_le(ColorRgba4f& c, InputStream& stream);
void read_be(ColorRgba4f& c, InputStream& stream);
void read_le(Quaternion_float& q, InputStream& stream);
void read_be(Quaternion_float& q, InputStream& stream);
// The centre, then the radius.
void read_le(BoundingSphere_float& s, InputStream& stream);
void read_be(BoundingSphere_float& s, InputStream& stream);
// The minimum corner, then the maximum corner.
void read_le(Aabb_float& b, InputStream& stream);
void read_be(Aabb_float& b, InputStream& stream);

void read_native(Tuple3_float& t, InputStream& stream);
void write_native(const Tuple3_float& t, OutputStream& stream);
void read_native(Quaternion_float& q, InputStream& stream);
void write_native(const Quaternion_float& q, OutputStream& stream);

} // namespace Qv
