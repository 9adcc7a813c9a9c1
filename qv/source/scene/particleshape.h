#pragma once
// The emission shapes of particle emitters: where a particle is born and in
// which direction it starts, both built around the +Z axis of the emitter's
// space and drawn from the emitter's generator.
//
// Kinds, their type ids below the abstract root 8192 and their records in an
// emitter record (little-endian f32 fields after the type id):
//   8193 OmniZ            angle min, angle max                      (8 bytes)
//   8194 PlaneZ           width, height, angle min, angle max       (16 bytes)
//   8195 DiskJetZ         width, height, angle min, angle max       (16 bytes)
//   8196 CylinderSurface  radius x, radius y, height, angle min, max (20 bytes);
//                         a negative radius x turns the bottom cap off, a
//                         negative radius y the top cap, and the radii keep
//                         their absolute values
//   8197 Sphere           radius a, radius b, angle min, angle max  (16 bytes)
// Angles are radians from the axis. A shape emits with a fixed number of
// draws (omni 2, plane 4, disk jet 3, cylinder 4 on a cap and 5 on the
// side, sphere 5), so that an emitter's sequence of draws is reproducible.
#include "base/matrix.h"
#include "base/random.h"
#include "base/typeinfo.h"
#include "scene/typeids.h"

namespace Qv {

class InputStream;

namespace Fp {

class ParticleEmitterShape;

inline constexpr u32 kTypeParticleEmitterShape = 0x2000;
inline constexpr u32 kTypeParticleEmitterShape_OmniZ = 0x2001;
inline constexpr u32 kTypeParticleEmitterShape_PlaneZ = 0x2002;
inline constexpr u32 kTypeParticleEmitterShape_DiskJetZ = 0x2003;
inline constexpr u32 kTypeParticleEmitterShape_CylinderSurface = 0x2004;
inline constexpr u32 kTypeParticleEmitterShape_Sphere = 0x2005;

// Builds a shape of one kind from its record; the root's is the fatal stop.
class ParticleEmitterShape_creator
{
public:
    virtual ~ParticleEmitterShape_creator();
    virtual ParticleEmitterShape *create(InputStream &stream) const;
};

class ParticleEmitterShape
    : public TypeInfoableRoot<kTypeParticleEmitterShape, ParticleEmitterShape, ParticleEmitterShape_creator>
{
public:
    virtual ~ParticleEmitterShape();
    // A new shape of the same kind with the same fields.
    virtual ParticleEmitterShape *clone() const = 0;
    // Multiplies the shape's lengths by the factor.
    virtual void scaleSize(float factor) = 0;
    // A position and a direction in the emitter's space.
    virtual void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const = 0;
    // The local form, then the position through the whole matrix and the
    // direction through its 3x3 part (not renormalised).
    virtual void emit(FastRandom &random, const Matrix_float &m, Point3_float &position,
                      Vector3_float &direction) const;

    // Creates the kind of the type id (below 8192, replacement ids followed)
    // and reads its record; an unknown id or the abstract root stops.
    static ParticleEmitterShape *create(u32 typeId, InputStream &stream);
};

// A unit vector at a random angle between a and b from the unit vector v,
// spread evenly around it (two draws).
Vector3_float randomRotate(Vector3_float v, FastRandom &random, float a, float b);

class ParticleEmitterShape_OmniZ_creator : public ParticleEmitterShape_creator
{
public:
    ParticleEmitterShape *create(InputStream &stream) const override;
};
class ParticleEmitterShape_PlaneZ_creator : public ParticleEmitterShape_creator
{
public:
    ParticleEmitterShape *create(InputStream &stream) const override;
};
class ParticleEmitterShape_DiskJetZ_creator : public ParticleEmitterShape_creator
{
public:
    ParticleEmitterShape *create(InputStream &stream) const override;
};
class ParticleEmitterShape_CylinderSurface_creator : public ParticleEmitterShape_creator
{
public:
    ParticleEmitterShape *create(InputStream &stream) const override;
};
class ParticleEmitterShape_Sphere_creator : public ParticleEmitterShape_creator
{
public:
    ParticleEmitterShape *create(InputStream &stream) const override;
};

// From the origin, in the band between the two angles from +Z.
class ParticleEmitterShape_OmniZ
    : public TypeInfoableDerived<kTypeParticleEmitterShape_OmniZ, ParticleEmitterShape, ParticleEmitterShape_OmniZ,
                                 ParticleEmitterShape_OmniZ_creator>
{
public:
    ParticleEmitterShape *clone() const override;
    void scaleSize(float factor) override;
    void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const override;
    using ParticleEmitterShape::emit;

    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
};

// From a rectangle of the z = 0 plane centred on the origin.
class ParticleEmitterShape_PlaneZ
    : public TypeInfoableDerived<kTypeParticleEmitterShape_PlaneZ, ParticleEmitterShape, ParticleEmitterShape_PlaneZ,
                                 ParticleEmitterShape_PlaneZ_creator>
{
public:
    ParticleEmitterShape *clone() const override;
    void scaleSize(float factor) override;
    void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const override;
    using ParticleEmitterShape::emit;

    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
};

// From an ellipse of the z = 0 plane (diameters width and height), leaning
// outward the further from the centre a particle is born; a point at the
// centre of a flat ellipse starts along +Z.
class ParticleEmitterShape_DiskJetZ
    : public TypeInfoableDerived<kTypeParticleEmitterShape_DiskJetZ, ParticleEmitterShape,
                                 ParticleEmitterShape_DiskJetZ, ParticleEmitterShape_DiskJetZ_creator>
{
public:
    ParticleEmitterShape *clone() const override;
    void scaleSize(float factor) override;
    void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const override;
    using ParticleEmitterShape::emit;

    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
};

// From the side and the caps of an elliptic cylinder from z = 0 to height,
// chosen by area (the side weighs with radius x alone).
class ParticleEmitterShape_CylinderSurface
    : public TypeInfoableDerived<kTypeParticleEmitterShape_CylinderSurface, ParticleEmitterShape,
                                 ParticleEmitterShape_CylinderSurface, ParticleEmitterShape_CylinderSurface_creator>
{
public:
    ParticleEmitterShape *clone() const override;
    void scaleSize(float factor) override;
    void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const override;
    using ParticleEmitterShape::emit;

    float m_radiusX = 0.0f;
    float m_radiusY = 0.0f;
    float m_height = 0.0f;
    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
    bool m_bottomCap = true;
    bool m_topCap = true;
};

// From the shell between the radii, outward within the angles of the normal.
class ParticleEmitterShape_Sphere
    : public TypeInfoableDerived<kTypeParticleEmitterShape_Sphere, ParticleEmitterShape, ParticleEmitterShape_Sphere,
                                 ParticleEmitterShape_Sphere_creator>
{
public:
    ParticleEmitterShape *clone() const override;
    void scaleSize(float factor) override;
    void emit(FastRandom &random, Point3_float &position, Vector3_float &direction) const override;
    using ParticleEmitterShape::emit;

    float m_radiusA = 0.0f;
    float m_radiusB = 0.0f;
    float m_angleMin = 0.0f;
    float m_angleMax = 0.0f;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::ParticleEmitterShape_creator>
    TypeInfoableRoot<Fp::kTypeParticleEmitterShape, Fp::ParticleEmitterShape,
                     Fp::ParticleEmitterShape_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_OmniZ, Fp::ParticleEmitterShape, Fp::ParticleEmitterShape_OmniZ,
                        Fp::ParticleEmitterShape_OmniZ_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_PlaneZ, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_PlaneZ, Fp::ParticleEmitterShape_PlaneZ_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_DiskJetZ, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_DiskJetZ, Fp::ParticleEmitterShape_DiskJetZ_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_CylinderSurface, Fp::ParticleEmitterShape,
                        Fp::ParticleEmitterShape_CylinderSurface,
                        Fp::ParticleEmitterShape_CylinderSurface_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ParticleEmitterShape_creator>
    TypeInfoableDerived<Fp::kTypeParticleEmitterShape_Sphere, Fp::ParticleEmitterShape, Fp::ParticleEmitterShape_Sphere,
                        Fp::ParticleEmitterShape_Sphere_creator>::m_stypeInfo;

} // namespace Qv
