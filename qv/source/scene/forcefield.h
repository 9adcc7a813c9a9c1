#pragma once
// Force fields: transformable scene nodes that push the particles of the
// emitters whose records list them. An emitter's step asks each of its
// fields, in list order, to add its acceleration to the force of every live
// and every newborn particle; a field keeps no state besides its parameters.
//
// Kinds below the abstract root 40960 and their records after the
// transformable record (little-endian):
//   40961 constant                 acceleration F (3 x f32): force += F through
//                                  the field's 3x3 world part
//   40962 point, quadratic decay   strength (32 bits): no force law, adds nothing
//   40963 point, exponential decay strength k, decay c (2 x f32): towards the
//                                  field's world position with k exp(-c r);
//                                  nothing within 1e-20 of the position
// The world-space forms take particles in world space; the local-space forms
// take particles in an emitter's space, given its world matrix W and the
// inverse V, and add vectors in that space.
#include "base/staticarray.h"
#include "scene/space.h"

namespace Qv {
namespace Fp {

struct Particle;

inline constexpr u32 kTypeForceField = 0xA000;
inline constexpr u32 kTypeForceField_Constant = 0xA001;
inline constexpr u32 kTypeForceField_PointQuadraticDecay = 0xA002;
inline constexpr u32 kTypeForceField_PointExponentialDecay = 0xA003;

class ForceField_creator : public Space_creator
{
public:
    // The abstract root cannot be created: the fatal stop.
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class ForceField_Constant_creator : public ForceField_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class ForceField_PointQuadraticDecay_creator : public ForceField_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class ForceField_PointExponentialDecay_creator : public ForceField_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

class ForceField : public TypeInfoableDerived<kTypeForceField, Transformable, ForceField, ForceField_creator>
{
public:
    ForceField() = default;
    ForceField(InputStream &stream, ModelMeta &meta);

    virtual void affect(Particle &particle) = 0;
    virtual void affect(StaticArray<Particle> particles) = 0;
    virtual void affect(const Matrix_float &w, const Matrix_float &v, Particle &particle) = 0;
    virtual void affect(const Matrix_float &w, const Matrix_float &v, StaticArray<Particle> particles) = 0;
};

class ForceField_Constant
    : public TypeInfoableDerived<kTypeForceField_Constant, ForceField, ForceField_Constant, ForceField_Constant_creator>
{
public:
    ForceField_Constant() = default;
    ForceField_Constant(InputStream &stream, ModelMeta &meta);

    void affect(Particle &particle) override;
    void affect(StaticArray<Particle> particles) override;
    void affect(const Matrix_float &w, const Matrix_float &v, Particle &particle) override;
    void affect(const Matrix_float &w, const Matrix_float &v, StaticArray<Particle> particles) override;
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    Vector3_float m_acceleration = {0.0f, 0.0f, 0.0f};

private:
    // F through the field's 3x3 world part, and then through V's.
    Vector3_float worldAcceleration() const;
    Vector3_float localAcceleration(const Matrix_float &v) const;
};

class ForceField_PointQuadraticDecay
    : public TypeInfoableDerived<kTypeForceField_PointQuadraticDecay, ForceField, ForceField_PointQuadraticDecay,
                                 ForceField_PointQuadraticDecay_creator>
{
public:
    ForceField_PointQuadraticDecay() = default;
    ForceField_PointQuadraticDecay(InputStream &stream, ModelMeta &meta);

    void affect(Particle &particle) override;
    void affect(StaticArray<Particle> particles) override;
    void affect(const Matrix_float &w, const Matrix_float &v, Particle &particle) override;
    void affect(const Matrix_float &w, const Matrix_float &v, StaticArray<Particle> particles) override;
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    u32 m_strength = 0;
};

class ForceField_PointExponentialDecay
    : public TypeInfoableDerived<kTypeForceField_PointExponentialDecay, ForceField, ForceField_PointExponentialDecay,
                                 ForceField_PointExponentialDecay_creator>
{
public:
    ForceField_PointExponentialDecay() = default;
    ForceField_PointExponentialDecay(InputStream &stream, ModelMeta &meta);

    void affect(Particle &particle) override;
    void affect(StaticArray<Particle> particles) override;
    void affect(const Matrix_float &w, const Matrix_float &v, Particle &particle) override;
    void affect(const Matrix_float &w, const Matrix_float &v, StaticArray<Particle> particles) override;
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    float m_strength = 0.0f;
    float m_decay = 0.0f;

private:
    // The pull on a point at p (world space) towards g; false within 1e-20.
    bool pull(const Point3_float &g, const Point3_float &p, Vector3_float &out) const;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField, Fp::Transformable, Fp::ForceField, Fp::ForceField_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_Constant, Fp::ForceField, Fp::ForceField_Constant,
                        Fp::ForceField_Constant_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_PointQuadraticDecay, Fp::ForceField, Fp::ForceField_PointQuadraticDecay,
                        Fp::ForceField_PointQuadraticDecay_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_PointExponentialDecay, Fp::ForceField, Fp::ForceField_PointExponentialDecay,
                        Fp::ForceField_PointExponentialDecay_creator>::m_stypeInfo;

} // namespace Qv
