/*
 * Builds, loads, copies and tears down particle emitters, and answers the scene's questions about
 * bounds, matrix and segment hits. load reads the record in stream order and leaves the force
 * fields as node indices; resolveReferences has to follow, once the meta can look those nodes up,
 * to turn them into pointers. The pool is replaced as a whole by allocatePool, which keeps
 * m_maximum and the array in step. Meshes are counted references taken and dropped through setMesh
 * and releaseMeshes, whereas force fields are borrowed.
 */
#include "render/particleemitter.h"

#include "base/bounds.h"
#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "fp/forcelink.h"
#include "render/graphicscontext.h"
#include "scene/forcefield.h"
#include "scene/mesh.h"
#include "scene/modelcheck.h"
#include "scene/modelmaterial.h"
#include "scene/modelmeta.h"
#include "scene/particleshape.h"
#include "scene/space.h"

namespace Qv {
namespace Fp {

namespace {

// Called before any pool exists for the refused count; the range printed is 0 to 1048576.
[[noreturn]] void stopOnMaximum(s32 value)
{
    EmbeddedString<256> text;
    text.format("model file: particle emitter maximum particles %n is outside 0 to %n", value,
                ParticleEmitter::maxParticlesLimit);
    stopWithMessage(text);
}

// The index is the node number from the record, not the position in the emitter's list.
[[noreturn]] void stopOnForceField(u32 index)
{
    EmbeddedString<256> text;
    text.format("model file: particle emitter force-field index %n names a node that is not a force field", index);
    stopWithMessage(text);
}

} // namespace

ParticleEmitter::ParticleEmitter()
{
    simpleMeshSurfaceRepository.add(m_surfaceSlot);
    buildParticleSinTable();
}

ParticleEmitter::~ParticleEmitter()
{
    if (m_surfaceSlot >= 0)
        simpleMeshSurfaceRepository.remove(m_surfaceSlot);
    // The fields belong to their nodes, so just the list of pointers goes.
    m_forceFields.destroy();
    m_forceFieldIndices.destroy();
    m_meshIndices.destroy();
    // Must run before m_meshes is destroyed, because it walks that list to drop the references.
    releaseMeshes();
    m_meshes.destroy();
    delete m_shape;
    m_shape = nullptr;
    freePool();
    m_material.release();
    m_name.clear();
}

// Zeroing the live count with the pointer keeps loops and bound() from touching freed particles.
// m_maximum is left as it was; allocatePool sets it afterwards.
void ParticleEmitter::freePool()
{
    delete[] m_particles;
    m_particles = nullptr;
    m_liveCount = 0;
}

void ParticleEmitter::releaseMeshes()
{
    // dropReference returns true when the reference given up was the last one, and then the mesh
    // is deleted here. Empty entries are skipped.
    for (Mesh *mesh : m_meshes)
        if (mesh && mesh->dropReference())
            delete mesh;
    m_meshes.removeAll();
}

// Entry i must already exist, which is why callers add a null entry first. A null mesh just clears
// the entry.
void ParticleEmitter::setMesh(s32 i, Mesh *mesh)
{
    // Taken before the old reference is dropped, so setting the same mesh again is harmless: a
    // count of 1 goes to 2 and back to 1, where the other order would reach 0 and delete it.
    if (mesh)
        mesh->addReference();
    if (Mesh *old = m_meshes[i]; old && old->dropReference())
        delete old;
    m_meshes[i] = mesh;
}

// Existing particles are lost and the live count becomes 0. A capacity of 0 leaves a null pool.
void ParticleEmitter::allocatePool(s32 capacity)
{
    freePool();
    m_maximum = capacity;
    if (capacity > 0)
        m_particles = new Particle[static_cast<size_t>(capacity)];
}

void ParticleEmitter::setMaterial(Material &material) { m_material = &material; }

void ParticleEmitter::addTo(Space &space, Scene &scene)
{
    // removeFrom makes the same test, so m_maximum must not change between zero and nonzero while
    // the node is in a scene, or joining and leaving would not pair up.
    if (m_maximum != 0)
        Renderable::addTo(space, scene);
}

void ParticleEmitter::removeFrom(Space &space, Scene &scene)
{
    if (m_maximum != 0)
        Renderable::removeFrom(space, scene);
}

void ParticleEmitter::getBoundingSphere(const Space &, BoundingSphere_float &sphere) const
{
    sphere.centre.set(0.0f, 0.0f, 0.0f);
    sphere.radius = 1.0e15f;
}

s32 ParticleEmitter::bound(const Space &, const Camera &) { return m_liveCount > 0 ? 3 : 0; }

s32 ParticleEmitter::bound(const Frustum &, const Matrix_float &) const { return m_liveCount > 0 ? 3 : 0; }

float ParticleEmitter::intersectSegmentMin(const Space &, const Point3_float &, const Vector3_float &,
                                           const RenderableSurface *&) const
{
    // The value 2 stands for no hit; the surface argument stays as the caller left it.
    return 2.0f;
}

s32 ParticleEmitter::getModelMatrix(const Space &space, Matrix_float &model) const
{
    // World particles were already placed through the node's matrix at birth, so applying it again
    // when drawing would move them twice.
    if (m_flags & flagLocalSpace)
        return Renderable::getModelMatrix(space, model);
    model = Matrix_float::identity;
    return 0;
}

void ParticleEmitter::addTo(ModelMeta &meta)
{
    Animatable::addTo(meta);
    if (m_material)
        m_material->addTo(meta);
    if (renderMode() == 2)
        for (Mesh *mesh : m_meshes)
            if (mesh)
                ModelComponentCollection_Mesh::of(meta).add(*mesh);
}

// The parameter number is ignored, here and in the float version.
void ParticleEmitter::animatableSet(s32, bool value) { setEmissionStopped(value); }

void ParticleEmitter::animatableSet(s32, float value) { setEmissionStopped(value > 0.5f); }

void ParticleEmitter::load(InputStream &stream, ModelMeta &meta)
{
    stream.fread_1ln(m_name);
    for (u8 &b : m_reservedBytes)
        b = stream.fread_u8();
    for (u32 &w : m_reservedWords)
        w = stream.fread_u32();
    m_preWarmTime = stream.fread_float();
    m_preWarmStep = stream.fread_float();
    m_seed = stream.fread_u32();
    const u32 materialIndex = stream.fread_u32();
    Material *material = meta.materialAt(materialIndex, "particle emitter material index");
    m_material = material;
    m_duration = stream.fread_float();
    m_flags = stream.fread_u32();
    const s32 maximum = stream.fread_s32();
    // Checked before anything is allocated: a negative count would become a huge size in
    // allocatePool.
    if (maximum < 0 || maximum > maxParticlesLimit)
        stopOnMaximum(maximum);
    const u32 shapeId = stream.fread_u32();
    ParticleEmitterShape *shape = ParticleEmitterShape::create(shapeId, stream);
    delete m_shape;
    m_shape = shape;
    for (ParticleParameter &p : m_parameters)
        p.load(stream);

    // The mode comes from the flags read above and decides which fields follow, so a wrong branch
    // would shift every later read.
    switch (renderMode()) {
    case 1:
        m_stretchBase = stream.fread_float();
        m_stretchPerSpeed = stream.fread_float();
        // This mode's record has no angles; zeros make births get an initial angle of 0.
        m_initialAngleMin = 0.0f;
        m_initialAngleMax = 0.0f;
        break;
    case 2:
    case 3: {
        m_initialAngleMin = stream.fread_float();
        m_initialAngleMax = stream.fread_float();
        const s32 n = readModelCount(stream, 4, "particle emitter mesh count");
        m_meshIndices.removeAll();
        for (s32 i = 0; i < n; ++i)
            m_meshIndices.add(stream.fread_u32());
        // Empties the list, so that entry i below lines up with mesh index i even when an emitter
        // is loaded again.
        releaseMeshes();
        if (n > 0) {
            auto &meshes = static_cast<ModelComponentCollection_Mesh &>(
                meta.getModelComponentByTypeId(kTypeModelComponentCollection_Mesh));
            for (s32 i = 0; i < n; ++i) {
                m_meshes.add(nullptr);
                setMesh(i, meshes.meshAt(m_meshIndices[i], "particle emitter mesh index"));
            }
        }
        break;
    }
    default:
        m_initialAngleMin = stream.fread_float();
        m_initialAngleMax = stream.fread_float();
        break;
    }

    m_frameColumns = stream.fread_s32();
    m_frameRows = stream.fread_s32();
    m_frameCount = stream.fread_s32();
    m_frameRate = stream.fread_float();
    m_loopStartFrame = stream.fread_s32();
    m_cyclesPerLife = stream.fread_s32();
    const s32 fields = readModelCount(stream, 4, "particle emitter force-field count");
    m_forceFieldIndices.removeAll();
    // Pointers from an earlier load are dropped, and process sees no fields until
    // resolveReferences fills the list.
    m_forceFields.removeAll();
    for (s32 i = 0; i < fields; ++i)
        m_forceFieldIndices.add(stream.fread_u32());

    m_random.setState(m_seed);
    m_time = 0.0f;
    m_remainder = 0.0f;
    allocatePool(maximum);
    // Comes last because the choice depends on the curves and flags just read.
    setOptimizeType();
}

void ParticleEmitter::resolveReferences(ModelMeta &meta)
{
    // Clearing first lets this run again without doubling the fields.
    m_forceFields.removeAll();
    for (s32 i = 0; i < m_forceFieldIndices.getCount(); ++i) {
        Space &space = meta.spaceAt(m_forceFieldIndices[i], "particle emitter force-field index");
        // The kind test has to precede the static_cast, which checks nothing itself.
        if (!space.isKindOf(ForceField::m_stypeInfo))
            stopOnForceField(m_forceFieldIndices[i]);
        m_forceFields.add(static_cast<ForceField *>(&space));
    }
}

// The pool stays allocated and the flags stay as they are, so a stopped emitter remains stopped.
void ParticleEmitter::reset()
{
    m_random.setState(m_seed);
    m_time = 0.0f;
    m_remainder = 0.0f;
    if (m_particles)
        m_liveCount = 0;
}

void ParticleEmitter::cloneInto(bool cloneMaterial, ParticleEmitter &target) const
{
    if (cloneMaterial && m_material) {
        Material *clone = m_material->clone();
        addToMaterialRepository(*clone, false);
        target.m_material = clone;
    } else {
        target.m_material = m_material;
    }
    target.m_name = m_name;
    target.m_seed = m_seed;
    target.m_duration = m_duration;
    target.m_time = m_time;
    target.m_flags = m_flags;
    target.m_remainder = m_remainder;
    // allocatePool frees the target's particles, which would be the source's own when both are the
    // same emitter.
    if (&target != this) {
        target.allocatePool(m_maximum);
        for (s32 i = 0; i < m_liveCount; ++i)
            target.m_particles[i] = m_particles[i];
        // Set after allocatePool, which zeroes it.
        target.m_liveCount = m_liveCount;
    }
    // Cloned before the target's shape is deleted, so copying an emitter onto itself still has a
    // shape to clone.
    ParticleEmitterShape *shape = m_shape ? m_shape->clone() : nullptr;
    delete target.m_shape;
    target.m_shape = shape;
    for (s32 i = 0; i < ParameterCount; ++i)
        target.m_parameters[i] = m_parameters[i];
    target.m_initialAngleMin = m_initialAngleMin;
    target.m_initialAngleMax = m_initialAngleMax;
    target.m_stretchBase = m_stretchBase;
    target.m_stretchPerSpeed = m_stretchPerSpeed;
    target.m_preWarmTime = m_preWarmTime;
    target.m_preWarmStep = m_preWarmStep;
    target.m_frameColumns = m_frameColumns;
    target.m_frameRows = m_frameRows;
    target.m_frameCount = m_frameCount;
    target.m_frameRate = m_frameRate;
    target.m_loopStartFrame = m_loopStartFrame;
    target.m_cyclesPerLife = m_cyclesPerLife;
    target.m_forceFieldIndices = m_forceFieldIndices;
    // The copy refers to the same field nodes as the source.
    target.m_forceFields = m_forceFields;
    target.m_meshIndices = m_meshIndices;
    // releaseMeshes would empty the very list being read if the target were the source.
    if (&target != this) {
        target.releaseMeshes();
        for (s32 i = 0; i < m_meshes.getCount(); ++i) {
            target.m_meshes.add(nullptr);
            target.setMesh(i, m_meshes[i]);
        }
    }
    // The generator's state is copied, not just the seed, so the copy continues the source's
    // sequence of draws.
    target.m_random = m_random;
    for (int i = 0; i < 3; ++i)
        target.m_reservedBytes[i] = m_reservedBytes[i];
    target.m_reservedWords[0] = m_reservedWords[0];
    target.m_reservedWords[1] = m_reservedWords[1];
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
u8 particleSystem = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
