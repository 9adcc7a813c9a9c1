#pragma once
// The shapes a ball can touch: a sphere, or a triangle mesh held in a uniform
// grid of triangle lists. Bodies and sensors place a shape in the world; the
// shape itself lives in its own frame.
#include "base/fixedarrays.h"
#include "base/vector.h"

namespace Qv {
class InputStream;
class OutputStream;
} // namespace Qv

namespace Physics {

// The ball radius shapes are built for unless a mesh file names another.
inline constexpr float defaultBallRadius = 0.0135f;

class Collidable
{
public:
    Collidable() = default;
    virtual ~Collidable();
    Collidable(const Collidable &) = delete;
    Collidable &operator=(const Collidable &) = delete;

    virtual bool isSphere() const = 0;
    // True when the shape holds any material 0 or 1.
    virtual bool hasNoPhysicsOrSensorMaterial() const = 0;
    // True when the shape holds any material of 2 or more.
    virtual bool hasSolidMaterial() const = 0;
    // The shape's snapshot record; the base has none.
    virtual void loadState(Qv::InputStream &stream);
    virtual void saveState(Qv::OutputStream &stream) const;

    // Sets the bounding radius r and the two reaches for a ball of radius d:
    // contact (r + d)^2, near (r + 2d)^2.
    void setBounds(float boundingRadius, float ballRadius);

    // Around the shape's own origin, metres.
    float m_boundingRadius = 0.0f;
    float m_contactReachSquared = 0.0f;
    float m_nearReachSquared = 0.0f;
};

class Sphere : public Collidable
{
public:
    Sphere() = default;
    Sphere(float radius, int material);

    bool isSphere() const override { return true; }
    bool hasNoPhysicsOrSensorMaterial() const override { return static_cast<Qv::u32>(m_material) < 2u; }
    bool hasSolidMaterial() const override { return m_material > 1; }
    // The record is the radius (little-endian float).
    void loadState(Qv::InputStream &stream) override;
    void saveState(Qv::OutputStream &stream) const override;

    float m_radius = 0.0f;
    int m_material = 0;
};

} // namespace Physics
