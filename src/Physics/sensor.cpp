/*
 * Tests balls against roll-over wires and applies the pull of magnets. For a wire, update() brings
 * the ball into the wire's own frame, swings the wire until it clears the ball and keeps only the
 * step reached; actualize() later turns that step into the node's pose. setTransformable() has to
 * run first, so that the base matrix is the node's. Neither update() writes a touch mask or tests
 * the ball mask.
 */
#include "Physics/sensor.h"

#include <algorithm>
#include <cmath>

#include "Physics/ball.h"
#include "Physics/collidable.h"
#include "Physics/nodes.h"
#include "scene/space.h"

namespace Physics {

using Qv::Point3_float;
using Qv::Vector3_float;

SensorBase::~SensorBase() = default;

void Sensor::place(Collidable &collidable, Qv::Fp::Transformable &node)
{
    m_collidable = &collidable;
    m_contactReachSquared = collidable.m_contactReachSquared;
    m_transformable = &node;
}

namespace {

// Whether the sphere (p, r) meets the segment a-b; a segment wholly inside
// the sphere does not count.
bool sphereMeetsSegment(const Point3_float &p, float r, const Point3_float &a, const Point3_float &b)
{
    // Points on the line are a + (t / aa) * d, so t runs from 0 to aa without a division. With a =
    // (0,0,0), b = (2,0,0), p = (1,0,0) and r = 0.5, aa is 4 and the roots are 1 and 3: a hit.
    // With r = 3 they are -4 and 8, both outside: no hit.
    const Vector3_float d = b - a;
    const Vector3_float m = a - p;
    const float bb = m.dot(d);
    const float c = m.lengthSquared() - r * r;
    const float aa = d.lengthSquared();
    const float q = bb * bb - aa * c;
    if (q < 0.0f)
        return false;
    const float root = std::sqrt(q);
    const float t1 = -bb - root;
    const float t2 = -bb + root;
    return (t1 >= 0.0f && t1 <= aa) || (t2 >= 0.0f && t2 <= aa);
}

bool sphereMeetsWire(const Point3_float &p, float r, const Point3_float *points)
{
    return sphereMeetsSegment(p, r, points[0], points[1]) || sphereMeetsSegment(p, r, points[1], points[2]);
}

// The wire swings in steps of pi/76; the angles' sine and cosine are taken to
// six decimal places.
float roundedToSixPlaces(double value) { return static_cast<float>(std::round(value * 1e6) / 1e6); }

} // namespace

void WireSensor::setTransformable(Qv::Fp::Transformable &node)
{
    m_matrix = node.getLocalMatrix();
    m_transformable = &node;
}

bool WireSensor::update(Ball &ball)
{
    const Vector3_float d = (ball.m_position - m_additionalPosition) - m_matrix.getTranslation();
    // Dotting with the axes undoes the wire's rotation, which requires them to be orthonormal.
    const Point3_float local(m_matrix.getAxisX().dot(d), m_matrix.getAxisY().dot(d), m_matrix.getAxisZ().dot(d));
    const float r = ball.m_radius;
    int k = m_deflectionStep;
    bool hit = false;
    if (k == 0) {
        if (!sphereMeetsWire(local, r, m_points))
            return false;
        k = 1;
        hit = true;
    }
    hit = hit || m_reportWhileDeflected;
    // The step only grows here: it stops at the first pose that clears the ball, or at
    // m_stepCount, where 38 means 90 degrees.
    while (k < m_stepCount) {
        const double angle = k * 3.14159265358979323846 / 76.0;
        const float c = roundedToSixPlaces(std::cos(angle));
        const float s = roundedToSixPlaces(std::sin(angle));
        Point3_float swung[3];
        for (int i = 0; i < 3; ++i) {
            const Point3_float &p = m_points[i];
            swung[i] = Point3_float(p.x, c * p.y - s * p.z, c * p.z + s * p.y);
        }
        if (!sphereMeetsWire(local, r, swung)) {
            m_deflectionStep = k;
            return hit;
        }
        ++k;
        hit = true;
    }
    m_deflectionStep = k;
    return hit;
}

void WireSensor::actualize()
{
    if (!m_transformable)
        return;
    markNodeDirty(*m_transformable);
    m_transformable->m_matrix = m_matrix;
    // Rotating afresh from the base matrix keeps repeated calls from adding up.
    m_transformable->m_matrix.rotateX_float(static_cast<float>(m_deflectionStep) * 0.0413367f);
}

void PointMagnet::update(float h, Ball &ball)
{
    if (std::fabs(m_strength) < 1e-14f)
        return;
    const Vector3_float d = getNodeWorldPosition(*m_transformable) - ball.m_position;
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return;
    const float distanceSquared = d.lengthSquared();
    const Vector3_float n = d / std::sqrt(distanceSquared);
    // Nearer than 0.001 the divisor stays at 1e-6, which bounds the acceleration.
    const Vector3_float a = n * m_strength / std::max(distanceSquared, 1e-6f);
    ball.m_position += a * m_positionFactor * (h * h);
    ball.m_velocity += a * h;
}

} // namespace Physics
