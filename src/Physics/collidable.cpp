/*
 * Keeps a shape's squared reaches in step with its radius and stores a sphere's radius as its
 * snapshot, from which loading rebuilds the reaches.
 */
#include "Physics/collidable.h"

#include <cstring>

#include "base/inputstream.h"
#include "base/outputstream.h"

namespace Physics {

Collidable::~Collidable() = default;

void Collidable::loadState(Qv::InputStream &) {}

void Collidable::saveState(Qv::OutputStream &) const {}

void Collidable::setBounds(float boundingRadius, float ballRadius)
{
    m_boundingRadius = boundingRadius;
    const float contact = boundingRadius + ballRadius;
    const float nearReach = boundingRadius + 2.0f * ballRadius;
    // Kept squared so that a distance test needs no square root. A radius of 0.01 with a ball of
    // 0.0135 gives 0.0235 squared, 0.00055225.
    m_contactReachSquared = contact * contact;
    m_nearReachSquared = nearReach * nearReach;
}

Sphere::Sphere(float radius, int material) : m_radius(radius), m_material(material)
{
    setBounds(radius, defaultBallRadius);
}

void Sphere::loadState(Qv::InputStream &stream)
{
    const float r = stream.fread_float();
    m_radius = r;
    m_boundingRadius = r;
    // The added lengths are defaultBallRadius once and twice, so a loaded sphere gets the reaches
    // its constructor would set.
    const float contact = r + 0.0135f;
    const float nearReach = r + 0.027f;
    m_contactReachSquared = contact * contact;
    m_nearReachSquared = nearReach * nearReach;
}

void Sphere::saveState(Qv::OutputStream &stream) const
{
    const float r = m_radius;
    Qv::u32 bits;
    std::memcpy(&bits, &r, sizeof bits);
    Qv::u8 bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<Qv::u8>(bits >> (8 * i));
    stream.writeSafe(bytes, 4);
}

} // namespace Physics
