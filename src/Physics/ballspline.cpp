/*
 * Turns a strip of points into segments and keeps a ball on them. The ball's position is taken
 * into the rail node's frame, matched to the nearest point of the polyline and set there, while
 * its velocity is cut down to the part along the rail. The spin is worked out last because it
 * follows from that final velocity. Without segments or a node the ball is left as it was.
 */
#include "Physics/ballspline.h"

#include <cmath>

#include "Physics/ball.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::Vector3_float;

void BallSpline::setPoints(const Point3_float *points, Qv::s32 count)
{
    const Qv::s32 n = count >= 2 ? count - 1 : 0;
    m_segments.allocate(n);
    for (Qv::s32 k = 0; k < n; ++k) {
        Node &segment = m_segments[k];
        const Vector3_float d = points[k + 1] - points[k];
        segment.start = points[k];
        segment.length = d.length();
        // A segment of no length keeps no direction (and never wins by it).
        segment.direction = segment.length > 0.0f ? d / segment.length : Vector3_float(0.0f, 0.0f, 0.0f);
    }
}

void Ball::applySpline_(Vector3_float additionalPosition, const MaterialProperties *materials)
{
    const BallSpline &rail = *m_spline;
    const Qv::s32 n = rail.m_segments.getCount();
    if (n == 0 || !rail.m_node)
        return;
    const Qv::Matrix_float &world = rail.m_node->getWorldMatrix();
    const Vector3_float d = (m_position - additionalPosition) - world.getTranslation();
    const Point3_float local(world.getAxisX().dot(d), world.getAxisY().dot(d), world.getAxisZ().dot(d));

    float best = 1e20f;
    Point3_float nearest(0.0f, 0.0f, 0.0f);
    Vector3_float direction(0.0f, 0.0f, 0.0f);
    bool pastEnd = false;
    Qv::s32 neighbour = -1;
    for (Qv::s32 k = 0; k < n; ++k) {
        const BallSpline::Node &segment = rail.m_segments[k];
        // The direction is a unit vector, so t is a distance in the segment's own length. A
        // segment of no length gives t = 0 and is tested as a point.
        float t = (local - segment.start).dot(segment.direction);
        bool past = false;
        Qv::s32 mark = -1;
        if (t < 0.0f) {
            t = 0.0f;
            if (k == 0)
                past = true;
            else
                mark = k - 1;
        }
        if (t > segment.length) {
            t = segment.length;
            if (k == n - 1)
                past = true;
            else
                mark = k + 1;
        }
        const Point3_float q = segment.start + segment.direction * t;
        const float distanceSquared = (q - local).lengthSquared();
        // The strict comparison lets the earlier segment win an exact tie, as at a shared joint.
        if (distanceSquared < best) {
            best = distanceSquared;
            nearest = q;
            direction = segment.direction;
            pastEnd = past;
            neighbour = mark;
        }
    }

    const Vector3_float w = world.transformVector(direction);
    m_velocity = w * m_velocity.dot(w);
    if (pastEnd) {
        // The unsigned comparison also catches negative indices, which fall back to material 0.
        const int material = static_cast<unsigned>(rail.m_material) < static_cast<unsigned>(materialCount)
                                 ? rail.m_material
                                 : 0;
        m_velocity = m_velocity * -materials[material].restitution;
    } else if (neighbour >= 0) {
        const Vector3_float w2 = world.transformVector(rail.m_segments[neighbour].direction);
        // Projecting a second time costs speed at a bend: 2 m/s across a bend of 60 degrees leaves
        // 1 m/s.
        m_velocity = w2 * m_velocity.dot(w2);
    }
    Vector3_float spin(m_velocity.z, 0.0f, -m_velocity.x);
    const float spinSquared = spin.lengthSquared();
    // Rolling without slip needs a spin of speed / radius. A ball at rest or moving straight up or
    // down has no horizontal axis to scale, and the test avoids dividing by zero.
    if (spinSquared > 1e-20f)
        spin *= (m_velocity.length() / m_radius) / std::sqrt(spinSquared);
    m_angularVelocity = spin;
    m_position = world.transformPoint(nearest) + additionalPosition;
}

} // namespace Physics
