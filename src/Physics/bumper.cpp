#include "Physics/bumper.h"

#include <cmath>

#include "Physics/ball.h"
#include "Physics/elementmath.h"
#include "Physics/scene.h"
#include "Physics/snapshot.h"
#include "base/inputstream.h"
#include "scene/space.h"

using Physics::Ball;
using Physics::Contact;
using Physics::RigidBodyBase;
using Physics::Scene;
using Qv::Point3_float;
using Qv::Vector3_float;

namespace {

// The spread of a kick: randomness x (2u - 1), in [-randomness, randomness).
float drawSpread(Scene &scene, float randomness)
{
    return randomness * (2.0f * Physics::drawUniform(scene.m_random.m_state) - 1.0f);
}

// The horizontal direction (world x-z plane) from c to p, unnormalised.
Vector3_float horizontalFrom(const Point3_float &c, const Point3_float &p) { return {p.x - c.x, 0.0f, p.z - c.z}; }

} // namespace

// --- Bumper

Bumper::Bumper() { m_contactFunction = &Bumper::resolveContact; }

void Bumper::initialize()
{
    m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    reset();
}

void Bumper::reset() { m_hit = false; }

void Bumper::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
    Bumper &bumper = static_cast<Bumper &>(body);
    if (c.approachSpeed < bumper.m_kickSpeed)
        return;
    bumper.m_hit = true;
    Ball &ball = *c.ball;
    const Point3_float centre = bumper.m_transformable->getWorldMatrix().getTranslation();
    Vector3_float d = horizontalFrom(centre, c.point);
    // A contact on the bumper's vertical axis (its cap) gives no direction:
    // the ball is kicked away from the centre as it lies.
    if (!(d.lengthSquared() > 0.0f))
        d = horizontalFrom(centre, ball.m_position);
    const float q = drawSpread(scene, bumper.m_randomness);
    const float lengthSquared = d.lengthSquared();
    if (!(lengthSquared > 0.0f))
        return;
    d = d / std::sqrt(lengthSquared);
    // d turned by up to the randomness (as a tangent) about the vertical.
    ball.m_velocity += Vector3_float(d.x + q * d.z, 0.0f, d.z - q * d.x) * bumper.m_strength;
}

void Bumper::saveElementState(Qv::OutputStream &stream) const { Physics::Snapshot::writeU8(stream, m_hit ? 1 : 0); }

void Bumper::loadElementState(Qv::InputStream &stream) { m_hit = stream.fread_u8() != 0; }

// --- HalfSlingShot

HalfSlingShot::HalfSlingShot() { m_contactFunction = &HalfSlingShot::resolveContact; }

void HalfSlingShot::initialize()
{
    m_linearVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    m_angularVelocity = Vector3_float(0.0f, 0.0f, 0.0f);
    reset();
}

void HalfSlingShot::reset() { m_hit = false; }

void HalfSlingShot::resolveContact(RigidBodyBase &body, Scene &scene, Contact &c, float h, float restitutionSwitch)
{
    Physics::resolveStaticContact(body, scene, c, h, restitutionSwitch);
    HalfSlingShot &sling = static_cast<HalfSlingShot &>(body);
    const Qv::Matrix_float &world = sling.m_transformable->getWorldMatrix();
    const Vector3_float x = world.getAxisX();
    const Vector3_float z = world.getAxisZ();
    // How far along the sling's x axis the ball hit.
    const float lever = (c.point - world.getTranslation()).dot(x);
    if (c.approachSpeed * lever < sling.m_kickThreshold)
        return;
    sling.m_hit = true;
    const float q = drawSpread(scene, sling.m_randomness);
    c.ball->m_velocity += (z + x * q) * (sling.m_baseStrength + lever * sling.m_strength);
}

void HalfSlingShot::saveElementState(Qv::OutputStream &stream) const
{
    Physics::Snapshot::writeU8(stream, m_hit ? 1 : 0);
}

void HalfSlingShot::loadElementState(Qv::InputStream &stream) { m_hit = stream.fread_u8() != 0; }
