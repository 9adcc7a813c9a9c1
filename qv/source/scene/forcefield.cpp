/*
 * Registers the force field kinds as scene node types and computes what each adds to a particle's
 * force. Model records reach the constructors through the creators, and an emitter then calls the
 * affect overloads for one particle or a whole array, in world space or in its own space. Both
 * spaces share one calculation: the acceleration is found in world space and, for the local forms,
 * turned into emitter space at the end. Results are added to the force, so several fields sum up
 * and whoever runs the step has to reset it.
 */
#include "scene/forcefield.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "scene/forcelink.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/particle.h"

namespace Qv {

namespace Fp {
namespace {

// These come before the type infos below, which hold on to them as creators, so that they are
// constructed first.
ForceField_creator forceFieldCreator;
ForceField_Constant_creator constantCreator;
ForceField_PointQuadraticDecay_creator quadraticCreator;
ForceField_PointExponentialDecay_creator exponentialCreator;

// Below this distance (the float 0x1E3CE508) a point field has no direction.
constexpr float minimumDistance = 1e-20f;

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField, Fp::Transformable, Fp::ForceField, Fp::ForceField_creator>::m_stypeInfo(
        Fp::kTypeForceField, "Fp::ForceField", Fp::Transformable::m_stypeInfo, Fp::forceFieldCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_Constant, Fp::ForceField, Fp::ForceField_Constant,
                        Fp::ForceField_Constant_creator>::m_stypeInfo(Fp::kTypeForceField_Constant,
                                                                      "Fp::ForceField_Constant",
                                                                      Fp::ForceField::m_stypeInfo,
                                                                      Fp::constantCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_PointQuadraticDecay, Fp::ForceField, Fp::ForceField_PointQuadraticDecay,
                        Fp::ForceField_PointQuadraticDecay_creator>::
        m_stypeInfo(Fp::kTypeForceField_PointQuadraticDecay, "Fp::ForceField_PointQuadraticDecay",
                    Fp::ForceField::m_stypeInfo, Fp::quadraticCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeForceField_PointExponentialDecay, Fp::ForceField, Fp::ForceField_PointExponentialDecay,
                        Fp::ForceField_PointExponentialDecay_creator>::
        m_stypeInfo(Fp::kTypeForceField_PointExponentialDecay, "Fp::ForceField_PointExponentialDecay",
                    Fp::ForceField::m_stypeInfo, Fp::exponentialCreator);

namespace Fp {

// ---------------------------------------------------------------- creators

Space *ForceField_creator::create(InputStream &, ModelMeta &) const
{
    // ForceField has pure virtual methods, so no object of it can exist. The type is registered
    // all the same, as the parent that the concrete kinds name.
    Fp::stopOnModelFile("a plain force field (type 40960) cannot be created");
}

Space *ForceField_Constant_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new ForceField_Constant(stream, meta);
}

Space *ForceField_PointQuadraticDecay_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new ForceField_PointQuadraticDecay(stream, meta);
}

Space *ForceField_PointExponentialDecay_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new ForceField_PointExponentialDecay(stream, meta);
}

ForceField::ForceField(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta) {}

// ---------------------------------------------------------------- constant

ForceField_Constant::ForceField_Constant(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta)
{
    // Separate statements keep the reads in file order x, y, z, after the base constructor has
    // taken the transformable record.
    m_acceleration.x = stream.fread_float();
    m_acceleration.y = stream.fread_float();
    m_acceleration.z = stream.fread_float();
}

Vector3_float ForceField_Constant::worldAcceleration() const
{
    // The field's position has no influence, but its rotation and scale do: with a uniform world
    // scale of 2, (0, -5, 0) becomes (0, -10, 0).
    return getWorldMatrix().transformVector(m_acceleration);
}

Vector3_float ForceField_Constant::localAcceleration(const Matrix_float &v) const
{
    // Goes by way of world space, so the push keeps its world direction however the emitter is
    // turned. For an emitter scaled by 2, v halves the vector: (0, -10, 0) becomes (0, -5, 0),
    // which the emitter's own matrix scales back up.
    return v.transformVector(worldAcceleration());
}

void ForceField_Constant::affect(Particle &particle) { particle.force += worldAcceleration(); }

void ForceField_Constant::affect(StaticArray<Particle> particles)
{
    // The same for every particle, so it is worked out once before the loop. An empty array leaves
    // everything untouched.
    const Vector3_float a = worldAcceleration();
    for (s32 i = 0; i < particles.getCount(); ++i)
        particles[i].force += a;
}

// The emitter's world matrix goes unused because a constant push does not depend on where the
// particle is.
void ForceField_Constant::affect(const Matrix_float &, const Matrix_float &v, Particle &particle)
{
    particle.force += localAcceleration(v);
}

void ForceField_Constant::affect(const Matrix_float &, const Matrix_float &v, StaticArray<Particle> particles)
{
    const Vector3_float a = localAcceleration(v);
    for (s32 i = 0; i < particles.getCount(); ++i)
        particles[i].force += a;
}

Space *ForceField_Constant::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    auto *f = new ForceField_Constant();
    // copyTo_ handles the inherited part under the given flags. The parameters of this class have
    // to be copied by hand, so a new field needs its own line here.
    copyTo_(*f, flags);
    f->m_acceleration = m_acceleration;
    return f;
}

// ---------------------------------------------------------------- quadratic decay

ForceField_PointQuadraticDecay::ForceField_PointQuadraticDecay(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    // Kept as raw bits, since no calculation uses it. The read still matters: it moves the stream
    // past this record, so that whatever follows is read from the right place.
    m_strength = stream.fread_u32();
}

// The kind defines no force law: it adds nothing.
void ForceField_PointQuadraticDecay::affect(Particle &) {}
// The overrides must exist even though they are empty: the base declares them pure virtual, and
// without them the creator could not construct this kind.
void ForceField_PointQuadraticDecay::affect(StaticArray<Particle>) {}
void ForceField_PointQuadraticDecay::affect(const Matrix_float &, const Matrix_float &, Particle &) {}
void ForceField_PointQuadraticDecay::affect(const Matrix_float &, const Matrix_float &, StaticArray<Particle>) {}

Space *ForceField_PointQuadraticDecay::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    auto *f = new ForceField_PointQuadraticDecay();
    copyTo_(*f, flags);
    // Copied although it has no effect on particles, so that a clone holds the same record data as
    // its source.
    f->m_strength = m_strength;
    return f;
}

// ---------------------------------------------------------------- exponential decay

ForceField_PointExponentialDecay::ForceField_PointExponentialDecay(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    m_strength = stream.fread_float();
    m_decay = stream.fread_float();
}

// Gives the pull its direction from particle to field and a size of strength times exp(-decay *
// r). For a particle at the origin, a field at (3, 4, 0), strength 10 and decay 0.2, r is 5 and
// the size is 10 * exp(-1), about 3.68, so out is about (2.21, 2.94, 0). A negative strength
// pushes away, and a decay of zero gives the same size at every distance.
bool ForceField_PointExponentialDecay::pull(const Point3_float &g, const Point3_float &p, Vector3_float &out) const
{
    const Vector3_float d = g - p;
    const float r = d.length();
    // Must come before the division by r. On false, out is left unwritten, so callers may use it
    // only after a true result.
    if (r < minimumDistance)
        return false;
    // Since d / r has length one, the pull approaches the strength near the field instead of
    // growing without limit as an inverse-square law would.
    out = d / r * m_strength * std::exp(-m_decay * r);
    return true;
}

void ForceField_PointExponentialDecay::affect(Particle &particle)
{
    // Only the translation of the field's world matrix counts; turning or scaling the field itself
    // changes nothing, unlike with the constant kind.
    const Point3_float g = getWorldMatrix().getTranslation();
    Vector3_float a;
    if (pull(g, particle.position, a))
        particle.force += a;
}

void ForceField_PointExponentialDecay::affect(StaticArray<Particle> particles)
{
    const Point3_float g = getWorldMatrix().getTranslation();
    Vector3_float a;
    // A particle at the field's position is skipped and the loop goes on with the rest. The
    // position is fetched once because it is the same for all of them.
    for (s32 i = 0; i < particles.getCount(); ++i)
        if (pull(g, particles[i].position, a))
            particles[i].force += a;
}

void ForceField_PointExponentialDecay::affect(const Matrix_float &w, const Matrix_float &v, Particle &particle)
{
    const Point3_float g = getWorldMatrix().getTranslation();
    Vector3_float a;
    // The position goes out to world space first, so that distance and decay are measured in world
    // units: with an emitter at the origin scaled by 2, a particle at (1, 0, 0) counts as 2 away
    // from a field at the origin. The pull then comes back through v as a vector, without
    // translation, to match the space of the particle's force.
    if (pull(g, w.transformPoint(particle.position), a))
        particle.force += v.transformVector(a);
}

void ForceField_PointExponentialDecay::affect(const Matrix_float &w, const Matrix_float &v,
                                              StaticArray<Particle> particles)
{
    const Point3_float g = getWorldMatrix().getTranslation();
    Vector3_float a;
    // Unlike the constant kind, the pull differs from particle to particle, so both conversions
    // have to stay inside the loop.
    for (s32 i = 0; i < particles.getCount(); ++i)
        if (pull(g, w.transformPoint(particles[i].position), a))
            particles[i].force += v.transformVector(a);
}

Space *ForceField_PointExponentialDecay::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    auto *f = new ForceField_PointExponentialDecay();
    copyTo_(*f, flags);
    // Both parameters have to be copied here; a new object starts with zero strength and would
    // pull on nothing.
    f->m_strength = m_strength;
    f->m_decay = m_decay;
    return f;
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// Serves the linker, not the program's logic: a reference to it from another file brings this
// object file in from a static library, so that the registrations above take place.
u8 forceField = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
