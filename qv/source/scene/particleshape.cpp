/*
 * Reads emitter shapes from a model stream and draws birth positions and start directions from
 * them. A type id leads through the type infos to a creator, which allocates the matching kind,
 * fills it from its record and hands it to the caller. Emitting changes no field of the shape,
 * only the generator passed in. The order of the draws is part of the result: moving or dropping
 * one changes what later draws of the same generator yield.
 */
#include "scene/particleshape.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/randomvector.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"
#include "scene/particle.h"

namespace Qv {

namespace Fp {
namespace {

// The creators come before the type infos that take them, and the root's info before the derived
// ones that name it, because objects in one source file are initialised in the order of their
// definition.
ParticleEmitterShape_creator shapeCreator;
ParticleEmitterShape_OmniZ_creator omniCreator;
ParticleEmitterShape_PlaneZ_creator planeCreator;
ParticleEmitterShape_DiskJetZ_creator diskJetCreator;
ParticleEmitterShape_CylinderSurface_creator cylinderCreator;
ParticleEmitterShape_Sphere_creator sphereCreator;

constexpr float twoPi = 6.28318530717958647692f;

// The direction of a jet that leans by theta towards the ellipse vector e;
// along +Z when e has no length.
Vector3_float leaningDirection(float theta, float ex, float ey)
{
    const float length = std::sqrt(ex * ex + ey * ey);
    if (!(length > 0.0f))
        return Vector3_float(0.0f, 0.0f, 1.0f);
    // Dividing by the length makes the sideways part sin(theta) long, so the result is a unit
    // vector: e = (3, 4) with theta = pi / 2 gives (0.6, 0.8, 0).
    const float s = std::sin(theta);
    return Vector3_float(s * ex / length, s * ey / length, std::cos(theta));
}

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::ParticleEmitterShape_creator>
    TypeInfoableRoot<Fp::kTypeParticleEmitterShape, Fp::ParticleEmitterShape,
                     Fp::ParticleEmitterShape_creator>::m_stypeInfo(Fp::kTypeParticleEmitterShape,
                                                                    "Fp::ParticleEmitterShape", Fp::shapeCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_OmniZ, Fp::ParticleEmitterShape, Fp::ParticleEmitterShape_OmniZ,
                        Fp::ParticleEmitterShape_OmniZ_creator>::m_stypeInfo(Fp::kTypeParticleEmitterShape_OmniZ,
                                                                             "Fp::ParticleEmitterShape_OmniZ",
                                                                             Fp::ParticleEmitterShape::m_stypeInfo,
                                                                             Fp::omniCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_PlaneZ, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_PlaneZ, Fp::ParticleEmitterShape_PlaneZ_creator>::
        m_stypeInfo(Fp::kTypeParticleEmitterShape_PlaneZ, "Fp::ParticleEmitterShape_PlaneZ",
                    Fp::ParticleEmitterShape::m_stypeInfo, Fp::planeCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_DiskJetZ, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_DiskJetZ, Fp::ParticleEmitterShape_DiskJetZ_creator>::
        m_stypeInfo(Fp::kTypeParticleEmitterShape_DiskJetZ, "Fp::ParticleEmitterShape_DiskJetZ",
                    Fp::ParticleEmitterShape::m_stypeInfo, Fp::diskJetCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_CylinderSurface, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_CylinderSurface, Fp::ParticleEmitterShape_CylinderSurface_creator>::
        m_stypeInfo(Fp::kTypeParticleEmitterShape_CylinderSurface, "Fp::ParticleEmitterShape_CylinderSurface",
                    Fp::ParticleEmitterShape::m_stypeInfo, Fp::cylinderCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_Sphere, Fp::ParticleEmitterShape, Fp::ParticleEmitterShape_Sphere,
                        Fp::ParticleEmitterShape_Sphere_creator>::m_stypeInfo(Fp::kTypeParticleEmitterShape_Sphere,
                                                                              "Fp::ParticleEmitterShape_Sphere",
                                                                              Fp::ParticleEmitterShape::m_stypeInfo,
                                                                              Fp::sphereCreator);

namespace Fp {

// ---------------------------------------------------------------- creators

ParticleEmitterShape_creator::~ParticleEmitterShape_creator() = default;

ParticleEmitterShape *ParticleEmitterShape_creator::create(InputStream &) const
{
    stopOnModelFile("a plain emitter shape (type 8192) cannot be created");
}

ParticleEmitterShape *ParticleEmitterShape_OmniZ_creator::create(InputStream &stream) const
{
    // The reads follow the field order of the record, since each one advances the stream; swapping
    // two would exchange their values without an error.
    auto *s = new ParticleEmitterShape_OmniZ();
    s->m_angleMin = stream.fread_float();
    s->m_angleMax = stream.fread_float();
    return s;
}

ParticleEmitterShape *ParticleEmitterShape_PlaneZ_creator::create(InputStream &stream) const
{
    auto *s = new ParticleEmitterShape_PlaneZ();
    s->m_width = stream.fread_float();
    s->m_height = stream.fread_float();
    s->m_angleMin = stream.fread_float();
    s->m_angleMax = stream.fread_float();
    return s;
}

ParticleEmitterShape *ParticleEmitterShape_DiskJetZ_creator::create(InputStream &stream) const
{
    auto *s = new ParticleEmitterShape_DiskJetZ();
    s->m_width = stream.fread_float();
    s->m_height = stream.fread_float();
    s->m_angleMin = stream.fread_float();
    s->m_angleMax = stream.fread_float();
    return s;
}

ParticleEmitterShape *ParticleEmitterShape_CylinderSurface_creator::create(InputStream &stream) const
{
    auto *s = new ParticleEmitterShape_CylinderSurface();
    const float rx = stream.fread_float();
    const float ry = stream.fread_float();
    s->m_height = stream.fread_float();
    s->m_angleMin = stream.fread_float();
    s->m_angleMax = stream.fread_float();
    // The flags come from the raw values, before fabs drops the sign. A radius x of -2 gives no
    // bottom cap and m_radiusX = 2; a radius of zero keeps its cap.
    s->m_bottomCap = !(rx < 0.0f);
    s->m_topCap = !(ry < 0.0f);
    s->m_radiusX = std::fabs(rx);
    s->m_radiusY = std::fabs(ry);
    return s;
}

ParticleEmitterShape *ParticleEmitterShape_Sphere_creator::create(InputStream &stream) const
{
    auto *s = new ParticleEmitterShape_Sphere();
    s->m_radiusA = stream.fread_float();
    s->m_radiusB = stream.fread_float();
    s->m_angleMin = stream.fread_float();
    s->m_angleMax = stream.fread_float();
    return s;
}

// ---------------------------------------------------------------- base

ParticleEmitterShape::~ParticleEmitterShape() = default;

void ParticleEmitterShape::emit(FastRandom &random, const Matrix_float &m, Point3_float &position,
                                Vector3_float &direction) const
{
    Point3_float p;
    Vector3_float d;
    // The kind's local form makes all the draws, so both forms leave the generator in the same
    // state.
    emit(random, p, d);
    position = m.transformPoint(p);
    direction = m.transformVector(d);
}

ParticleEmitterShape *ParticleEmitterShape::create(u32 typeId, InputStream &stream)
{
    return findCreatorBelow(m_stypeInfo, typeId, "emitter shape").create(stream);
}

Vector3_float randomRotate(Vector3_float v, FastRandom &random, float a, float b)
{
    // The axis of v's smallest component is the furthest from parallel to v, which keeps the cross
    // product well away from zero: at least about 0.816 long for a unit v. For v = (0, 0, 1) the y
    // axis is chosen.
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    Vector3_float e(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax < az)
        e = Vector3_float(1.0f, 0.0f, 0.0f);
    else if (ay < az)
        e = Vector3_float(0.0f, 1.0f, 0.0f);
    Vector3_float k = v.cross(e);
    const float kLength = k.length();
    // Both draws come before the zero-length exit, so that path uses up as many as the normal one.
    const float theta = a + drawUnit(random) * (b - a);
    const float phi = twoPi * drawUnit(random);
    if (!(kLength > 0.0f))
        return v; // a zero vector has no direction to turn
    k = k / kLength;
    // k is perpendicular to v, so turning v about it by theta opens exactly that angle.
    Quaternion_float tilt;
    tilt.setRotation(k, theta);
    const Vector3_float tilted = tilt.rotate(v);
    // Turning about v itself swings the result round a cone and keeps the angle. Unlike k, v is
    // not normalised here, so callers pass unit vectors.
    Quaternion_float around;
    around.setRotation(v, phi);
    return around.rotate(tilted);
}

// ---------------------------------------------------------------- kinds

ParticleEmitterShape *ParticleEmitterShape_OmniZ::clone() const { return new ParticleEmitterShape_OmniZ(*this); }

// Births are all at the origin, so there is no length to scale.
void ParticleEmitterShape_OmniZ::scaleSize(float) {}

void ParticleEmitterShape_OmniZ::emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const
{
    position = Point3_float(0.0f, 0.0f, 0.0f);
    setToRandom_unit_z(direction, random, m_angleMin, m_angleMax);
}

ParticleEmitterShape *ParticleEmitterShape_PlaneZ::clone() const { return new ParticleEmitterShape_PlaneZ(*this); }

void ParticleEmitterShape_PlaneZ::scaleSize(float factor)
{
    m_width *= factor;
    m_height *= factor;
}

void ParticleEmitterShape_PlaneZ::emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const
{
    // Separate statements fix the order of the two draws, which constructor arguments in
    // parentheses would leave unspecified. A width of 4 with u1 = 0.75 gives x = 1.
    const float u1 = drawUnit(random);
    const float u2 = drawUnit(random);
    position = Point3_float(m_width * (u1 - 0.5f), m_height * (u2 - 0.5f), 0.0f);
    setToRandom_unit_z(direction, random, m_angleMin, m_angleMax);
}

ParticleEmitterShape *ParticleEmitterShape_DiskJetZ::clone() const { return new ParticleEmitterShape_DiskJetZ(*this); }

void ParticleEmitterShape_DiskJetZ::scaleSize(float factor)
{
    m_width *= factor;
    m_height *= factor;
}

void ParticleEmitterShape_DiskJetZ::emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const
{
    const float rho = drawUnit(random);
    const float phi = twoPi * drawUnit(random);
    // These stay at full size, not scaled by rho, so the lean keeps a direction even for a birth
    // at the centre.
    const float ex = m_width * std::cos(phi);
    const float ey = m_height * std::sin(phi);
    position = Point3_float(0.5f * rho * ex, 0.5f * rho * ey, 0.0f);
    // The same rho sets distance and lean. With width 4, rho = 0.5 and phi = 0 the birth is at x =
    // 1; angles 0 to 1 and a draw of 0.5 then lean it by 0.25 radians.
    const float theta = rho * (m_angleMin + drawUnit(random) * (m_angleMax - m_angleMin));
    direction = leaningDirection(theta, ex, ey);
}

ParticleEmitterShape *ParticleEmitterShape_CylinderSurface::clone() const
{
    return new ParticleEmitterShape_CylinderSurface(*this);
}

void ParticleEmitterShape_CylinderSurface::scaleSize(float factor)
{
    // The cap flags are held apart from the radii, so scaling leaves them as loaded.
    m_radiusX *= factor;
    m_radiusY *= factor;
    m_height *= factor;
}

void ParticleEmitterShape_CylinderSurface::emit(FastRandom &random, Point3_float &position,
                                                Vector3_float &direction) const
{
    const float capArea = 3.14159265358979323846f * m_radiusX * m_radiusY;
    const float caps = (m_bottomCap ? capArea : 0.0f) + (m_topCap ? capArea : 0.0f);
    const float side = twoPi * m_radiusX * m_height;
    // One draw picks the surface from a range laid out as bottom cap, top cap, side, where a
    // missing cap takes no room. With both radii 1 and height 2 the parts are 3.14, 3.14 and
    // 12.57: a draw of 0.25 gives t = 4.71, the top cap, and 0.5 gives 9.42, the side.
    const float t = drawUnit(random) * (caps + side);
    // The height fraction on the side, the radius fraction on a cap.
    const float g = drawUnit(random);
    const float phi = twoPi * drawUnit(random);
    const float ex = m_radiusX * std::cos(phi);
    const float ey = m_radiusY * std::sin(phi);
    if (t >= caps) {
        position = Point3_float(ex, ey, m_height * g);
        const float length = std::sqrt(ex * ex + ey * ey);
        // Without a length there is no outward direction, and randomRotate needs a unit vector, so
        // +Z stands in.
        const Vector3_float normal =
            length > 0.0f ? Vector3_float(ex / length, ey / length, 0.0f) : Vector3_float(0.0f, 0.0f, 1.0f);
        direction = randomRotate(normal, random, m_angleMin, m_angleMax);
        return;
    }
    // The flag is tested too because with only a top cap t is also below capArea.
    const bool bottom = m_bottomCap && t < capArea;
    position = Point3_float(g * ex, g * ey, bottom ? 0.0f : m_height);
    const float theta = g * (m_angleMin + drawUnit(random) * (m_angleMax - m_angleMin));
    direction = leaningDirection(theta, ex, ey);
    // The lean is measured from +Z, but the bottom cap faces down, so its directions are mirrored
    // to point out of the cylinder.
    if (bottom)
        direction.z = -direction.z;
}

ParticleEmitterShape *ParticleEmitterShape_Sphere::clone() const { return new ParticleEmitterShape_Sphere(*this); }

void ParticleEmitterShape_Sphere::scaleSize(float factor)
{
    m_radiusA *= factor;
    m_radiusB *= factor;
}

void ParticleEmitterShape_Sphere::emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const
{
    Vector3_float n;
    setToRandom_unit(n, random);
    const float u = drawUnit(random);
    // A blend of the two radii, so either may be the larger: radii 1 and 3 with u = 0.25 give r =
    // 2.5.
    const float r = m_radiusA * u + m_radiusB * (1.0f - u);
    position = Point3_float(n.x * r, n.y * r, n.z * r);
    // n, which placed the particle, is also the axis of its direction, so angles of 0 send it
    // along n.
    direction = randomRotate(n, random, m_angleMin, m_angleMax);
}

} // namespace Fp
} // namespace Qv
