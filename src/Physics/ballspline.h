#pragma once
// Physics::BallSpline: a rail, a polyline in its node's frame that holds a
// ball as a wire ramp does.
#include "base/fixedarrays.h"
#include "base/purestring.h"
#include "base/vector.h"

namespace Qv {
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {

class BallSpline
{
public:
    struct Node
    {
        Qv::Point3_float start;
        // Unit.
        Qv::Vector3_float direction;
        float length;
    };

    // Builds the segments point k to point k + 1 of a strip of n points
    // (fewer than two points give no segment).
    void setPoints(const Qv::Point3_float *points, Qv::s32 count);

    // The line-strip node the rail lies in.
    Qv::Fp::Transformable *m_node = nullptr;
    Qv::Array<Node> m_segments;
    int m_material = 2;
    Qv::PureString m_name;
};

} // namespace Physics
