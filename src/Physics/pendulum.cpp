/*
 * Attaches constraints to balls and holds a ball within a length range of a node or of another
 * ball. apply picks the variant by which centre pointer is set. Both variants measure the
 * distance, clamp it to the range, and on a clamp move the ball and remove its velocity along the
 * string. The node variant also turns the ball and the centre node to face along the string, using
 * getPerpendicular to keep their roll steady.
 */
#include "Physics/pendulum.h"

#include <cmath>

#include "Physics/nodes.h"
#include "Physics/scene.h"
#include "scene/space.h"

namespace Physics {

using Qv::Vector3_float;

bool addBallConstraint(Ball &ball, BallConstraint &constraint)
{
    if (ball.m_constraintCount < 0 || ball.m_constraintCount >= maximumBallConstraints)
        return false;
    ball.m_constraints[ball.m_constraintCount++] = &constraint;
    return true;
}

bool addBallConstraint(Scene &scene, int ballIndex, BallConstraint &constraint)
{
    if (ballIndex < 0 || ballIndex >= scene.m_balls.getCount())
        return false;
    return addBallConstraint(*scene.m_balls[ballIndex], constraint);
}

bool removeBallConstraint(Ball &ball, BallConstraint &constraint)
{
    for (int k = 0; k < ball.m_constraintCount; ++k) {
        if (ball.m_constraints[k] != &constraint)
            continue;
        // Closing the gap keeps the used slots contiguous from 0, which the append by
        // m_constraintCount relies on.
        for (int j = k + 1; j < ball.m_constraintCount; ++j)
            ball.m_constraints[j - 1] = ball.m_constraints[j];
        ball.m_constraints[--ball.m_constraintCount] = nullptr;
        return true;
    }
    return false;
}

Vector3_float getPerpendicular(const Vector3_float &n, const Vector3_float &y)
{
    Vector3_float p = y - n * n.dot(y);
    if (p.lengthSquared() < 1e-10f) {
        // y is almost parallel to n here. Leaving out n's smallest component keeps the substitute
        // well away from zero length: n = y = (0,1,0) reaches the last case and gives (1,0,0).
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (ax < ay && ax < az)
            p = Vector3_float(0.0f, n.z, -n.y);
        else if (ay <= ax && ay < az)
            p = Vector3_float(-n.z, 0.0f, n.x);
        else
            p = Vector3_float(n.y, -n.x, 0.0f);
    }
    return p / p.length();
}

} // namespace Physics

using Physics::Ball;
using Qv::Vector3_float;

namespace {

// A ball this close to its centre has no direction to correct along; it is
// left alone until it moves off.
constexpr float minimumCorrectableDistance = 1e-12f;

} // namespace

void PendulumBallConstraint::setCenter(Qv::Fp::Transformable &node)
{
    m_centerNode = &node;
    // Stored once, because applyWithNode later overwrites the node's axes; a reference read back
    // from them each time could let the roll drift.
    m_referenceAxis = node.getLocalMatrix().getAxisY();
    m_centerBall = nullptr;
}

void PendulumBallConstraint::setCenter(Ball &ball)
{
    m_centerBall = &ball;
    m_centerNode = nullptr;
}

void PendulumBallConstraint::apply(Ball &ball)
{
    if (m_centerNode)
        applyWithNode(ball);
    else if (m_centerBall)
        applyWithBall(ball);
}

void PendulumBallConstraint::actualize(Ball &) {}

void PendulumBallConstraint::applyWithNode(Ball &ball)
{
    const Qv::Point3_float c = Physics::getNodeWorldPosition(*m_centerNode);
    const Vector3_float d = ball.m_position - c;
    const float length = d.length();
    // Written as a negation so that a NaN length also stops here, before the division.
    if (!(length > minimumCorrectableDistance)) {
        ball.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
        return;
    }
    const Vector3_float n = d / length;

    // The ball faces its centre: x along the string, y kept as near as it can.
    Qv::Matrix_float rotation = Qv::Matrix_float::identity;
    ball.m_orientation.setRotationTo(rotation);
    const Vector3_float y = Physics::getPerpendicular(n, rotation.getAxisY());
    rotation.setAxis(0, n);
    rotation.setAxis(1, y);
    rotation.setAxis(2, n.cross(y));
    rotation.setRotationTo(ball.m_orientation);

    float target = length;
    if (length < m_minimumLength)
        target = m_minimumLength;
    else if (length > m_maximumLength)
        target = m_maximumLength;
    // Exact comparison is right, since target is a copy of length unless it was clamped. With
    // length 1.2 and maximum 1.0 the ball moves 0.2 towards the centre and loses its whole
    // velocity along n, inward or outward.
    if (target != length)
        ball.m_velocity -= n * n.dot(ball.m_velocity);
    ball.m_position += n * (target - length);
    ball.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);

    // The centre node turns its z axis towards the ball.
    Vector3_float local = n;
    if (const Qv::Fp::Space *parent = m_centerNode->getParent()) {
        const Qv::Matrix_float &world = parent->getWorldMatrix();
        // Dot products with the parent's axes apply the transposed rotation, which is the inverse
        // for unit, perpendicular axes, and so bring n into the parent's frame.
        local = Vector3_float(n.dot(world.getAxisX()), n.dot(world.getAxisY()), n.dot(world.getAxisZ()));
    }
    const Vector3_float u = Physics::getPerpendicular(local, m_referenceAxis);
    Physics::markNodeDirty(*m_centerNode);
    m_centerNode->m_matrix.setAxis(0, u.cross(local));
    m_centerNode->m_matrix.setAxis(1, u);
    m_centerNode->m_matrix.setAxis(2, local);
}

void PendulumBallConstraint::applyWithBall(Ball &ball)
{
    Ball &centre = *m_centerBall;
    const Vector3_float d = ball.m_position - centre.m_position;
    const float length = d.length();
    if (length > minimumCorrectableDistance) {
        const Vector3_float n = d / length;
        float target = length;
        if (length < m_minimumLength)
            target = m_minimumLength;
        else if (length > m_maximumLength)
            target = m_maximumLength;
        if (target != length) {
            // Taken before either position changes. Balls 1.2 apart with a maximum of 1.0 each
            // move 0.1 towards mid, whatever their masses.
            const Qv::Point3_float mid = centre.m_position + d * 0.5f;
            ball.m_position = mid + n * (target * 0.5f);
            centre.m_position = mid - n * (target * 0.5f);
            ball.m_velocity -= n * n.dot(ball.m_velocity);
            centre.m_velocity -= n * n.dot(centre.m_velocity);
        }
    }
    // Spin is cleared on both balls even when the length was in range or too short to correct.
    ball.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    centre.m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
}
