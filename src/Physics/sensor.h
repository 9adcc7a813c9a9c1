#pragma once
// The scene objects that watch or steer balls without being hit: sphere and
// mesh sensors and the bent roll-over wires record, as masks over the ball
// bits, which balls touched them this frame and the frame before; point
// magnets pull selected balls.
#include "base/matrix.h"

namespace Qv {
class InputStream;
class OutputStream;
namespace Fp {
class Transformable;
} // namespace Fp
} // namespace Qv

namespace Physics {

class Ball;
class Collidable;

class SensorBase
{
public:
    virtual ~SensorBase();
    virtual Qv::u32 entered() const = 0;
    virtual Qv::u32 leaved() const = 0;
    virtual Qv::u32 inside() const = 0;
};

// A sphere or mesh sensor placed at its node.
class Sensor : public SensorBase
{
public:
    Qv::u32 entered() const override { return m_currentMask & ~m_previousMask; }
    Qv::u32 leaved() const override { return m_previousMask & ~m_currentMask; }
    Qv::u32 inside() const override { return m_currentMask; }

    // Stores the shape (a Physics::Sphere or a Physics::Mesh) and the node.
    void place(Collidable &collidable, Qv::Fp::Transformable &node);

    float m_contactReachSquared = 0.0f;
    Collidable *m_collidable = nullptr;
    Qv::Fp::Transformable *m_transformable = nullptr;
    Qv::u32 m_previousMask = 0;
    Qv::u32 m_currentMask = 0;
};

// A roll-over wire: two segments p0-p1 and p1-p2 in the wire's frame, swung
// about the wire's x axis in steps of pi/76 by the balls that push it.
class WireSensor : public SensorBase
{
public:
    Qv::u32 entered() const override { return m_currentMask & ~m_previousMask; }
    Qv::u32 leaved() const override { return m_previousMask & ~m_currentMask; }
    Qv::u32 inside() const override { return m_currentMask; }

    // Copies the node's local matrix (recomputed when stale) and stores the node.
    void setTransformable(Qv::Fp::Transformable &node);
    // True when the ball touches the wire (swinging it as far as the ball pushes).
    bool update(Ball &ball);
    // Swings the node to the deflection step.
    void actualize();

    Qv::Matrix_float m_matrix = Qv::Matrix_float::identity;
    Qv::Fp::Transformable *m_transformable = nullptr;
    Qv::Point3_float m_points[3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    int m_stepCount = 38;
    Qv::Vector3_float m_additionalPosition{0.0f, 0.0f, 0.0f};
    Qv::u32 m_previousMask = 0;
    Qv::u32 m_currentMask = 0;
    int m_deflectionStep = 0;
    // Any ball tested while the wire is already deflected counts as touching.
    Qv::u8 m_reportWhileDeflected = 1;
};

// Pulls the balls of its mask towards its node with an inverse-square law.
class PointMagnet
{
public:
    // Pulls one ball for one sub-step h.
    void update(float h, Ball &ball);

    Qv::Fp::Transformable *m_transformable = nullptr;
    // m^3/s^2
    float m_strength = 0.0f;
    float m_positionFactor = 0.5f;
    Qv::u32 m_ballMask = 0xFFFFFFFFu;
};

} // namespace Physics
