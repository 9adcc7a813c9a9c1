#pragma once
// Qv::Fp::ParticleEmitter: a renderable that owns a fixed pool of particles,
// spawns them from an emission shape, moves them under its curves and force
// fields, and draws them as camera-facing quads, velocity-stretched quads or
// small meshes. Emitters come from model files inside the effect element
// Qv::Fp::EffectElement_ParticleEmitter (type 16385), which steps and owns
// one; the physics' balls and menu widgets drive emitters directly through
// process, reset, the emission-stopped flag and the live count.
//
// The step is deterministic: the same seed and the same calls give the same
// particles. Live particles are packed at the front of the pool; a dead one
// is replaced by the last live one. Nothing is allocated after loading.
//
// Emitter record, after the transformable record of its element (all
// little-endian): u8 name length (255: none) and the name; 3 reserved bytes;
// 2 reserved u32; f32 pre-warm time, f32 pre-warm step; u32 seed; u32
// material index; f32 duration (s); u32 flags; i32 maximum particles; u32
// shape type id and the shape's record (scene/particleshape.h); 24 curve
// records (i32 key count n, then n (time, value) pairs, or start and end when
// n is 0); the render-mode block (mode 0: initial angle min and max; mode 1:
// stretch base and stretch per speed; modes 2 and 3: initial angle min and
// max, i32 mesh count and that many u32 mesh indices); i32 frame columns,
// i32 frame rows, i32 frame count, f32 frame rate, i32 loop start frame,
// i32 cycles per life; i32 force-field count and that many u32 node indices.
// Material, mesh and force-field indices are checked (the orderly stop), and
// a force-field index must name a force-field node.
#include "base/dynamicarray.h"
#include "base/istring.h"
#include "base/matrix.h"
#include "base/random.h"
#include "base/sharedobject.h"
#include "render/displayorientation.h"
#include "scene/animatable.h"
#include "scene/modelmaterial.h"
#include "scene/particle.h"
#include "scene/renderable.h"

namespace Qv {

class Graphics;
class GraphicsContext;
class InputStream;
class ModelMeta;
class PassParameters;

namespace Fp {

class ForceField;
class Mesh;
class ParticleEmitterShape;

// One vertex of a particle quad (36 bytes).
struct SpriteVertex
{
    float position[3];
    float texCoord[2];
    float color[4];
};

class ParticleEmitter : public RenderableSurface, public Renderable, public Animatable
{
public:
    // Flags.
    static constexpr u32 flagRandomMirrorU = 0x2;
    static constexpr u32 flagRandomMirrorV = 0x4;
    static constexpr u32 flagLooping = 0x10000;
    static constexpr u32 flagLocalSpace = 0x20000;
    static constexpr u32 flagRandomSpinDirection = 0x40000;
    static constexpr u32 flagEmissionStopped = 0x80000;
    static constexpr u32 flagFrameAnimationByRate = 0x100000;
    static constexpr u32 flagFrameAnimationOverLife = 0x200000;
    static constexpr u32 flagRenderStretched = 0x2000000;
    static constexpr u32 flagRenderMeshes = 0x4000000;
    static constexpr u32 flagInterpolatedSpawning = 0x10000000;

    // Curves, evaluated at the emitter time of a birth (0 to 12) or at a
    // particle's age (13 to 23).
    enum Parameter : s32 {
        EmissionRate = 0,
        LifetimeMin = 1,
        LifetimeMax = 2,
        SpeedMin = 3,
        SpeedMax = 4,
        SizeMin = 9,
        SizeMax = 10,
        SpinMin = 11,
        SpinMax = 12,
        Width = 13,
        Height = 14,
        Rotation = 15,
        Red = 16,
        Green = 17,
        Blue = 18,
        Alpha = 19,
        VelocityFactor = 20,
        AccelerationX = 21,
        AccelerationY = 22,
        AccelerationZ = 23,
        ParameterCount = 24,
    };

    // The draw as quads covers at most this many particles (the shared quad
    // index list); the rest still simulate.
    static constexpr s32 maxDrawnQuads = 16384;
    // Pools larger than this are refused at load.
    static constexpr s32 maxParticlesLimit = 1 << 20;

    // An empty emitter with a surface slot; the first one builds the sine table.
    ParticleEmitter();
    ~ParticleEmitter() override;
    ParticleEmitter(const ParticleEmitter &) = delete;
    ParticleEmitter &operator=(const ParticleEmitter &) = delete;

    // --- surface
    Material *material() const override { return m_material.get(); }
    void setMaterial(Material &material) override;

    // --- graphics, per context: the material, and the two vertex buffers of
    // the emitter's surface slot (an upload count, the buffer names and
    // their sizes in the slot's node) that successive draws fill in turn.
    void upload(GraphicsContext &context, bool flag) override;
    void removeFrom(GraphicsContext &context) override;
    void freeFromMainMemory() override {}
    // Draws the live particles with the pass (matrices: model, model-view,
    // model-view-projection): quads in render modes 0 and 1, the first mesh
    // per particle in mode 2; nothing in mode 3.
    void render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 flags) override;
    // Fills the current buffer through a write mapping and draws it with the
    // context's quad index list, then switches buffers.
    void renderSprite(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags) const;
    // Each particle draws the first mesh at its place, turned about its axis
    // and scaled; the model matrix is not used.
    void renderMesh(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags) const;
    // The matrix of particle i in mode 2.
    void meshParticleMatrix(s32 i, Matrix_float &m) const;
    // Buffer i (0 or 1) of the emitter in the context; 0 before an upload.
    u32 vertexBuffer(const GraphicsContext &context, s32 i) const;

    // --- renderable: the emitter is its only surface; never culled by its
    // sphere, drawn while particles live, never hit by segment tests.
    s32 nSurfaces() const override { return 1; }
    const RenderableSurface *surface(s32) const override { return this; }
    RenderableSurface *surface(s32) override { return this; }
    // An emitter keeps its one surface.
    void removeSurface(s32) override {}
    // Centre 0, radius 1e15.
    void getBoundingSphere(const Space &space, BoundingSphere_float &sphere) const override;
    // 3 while a particle lives, else 0.
    s32 bound(const Space &space, const Camera &camera) override;
    s32 bound(const Frustum &frustum, const Matrix_float &modelView) const override;
    float intersectSegmentMin(const Space &space, const Point3_float &start, const Vector3_float &vector,
                              const RenderableSurface *&hit) const override;
    // A node with an emitter of maximum 0 never joins a scene.
    void addTo(Space &space, Scene &scene) override;
    void removeFrom(Space &space, Scene &scene) override;
    // Local particles: the node's world matrix; world particles: the identity.
    s32 getModelMatrix(const Space &space, Matrix_float &model) const override;
    // Registers as animatable, then the material; in mode 2 the meshes join
    // the model's mesh collection.
    void addTo(ModelMeta &meta);

    // --- animatable: emission stopped by a true bool or a float above 0.5.
    s32 animatableCategory() const override { return categoryParticleEmitter; }
    const IString *animatableName() const override { return &m_name; }
    void animatableSet(s32 parameter, bool value) override;
    void animatableSet(s32 parameter, float value) override;
    using Animatable::animatableSet;
    using Animatable::addTo;

    // --- life cycle
    // Reads the record (after the element's transformable record).
    void load(InputStream &stream, ModelMeta &meta);
    // The force-field indices become the nodes of the meta's spaces.
    void resolveReferences(ModelMeta &meta);
    // Generator back to the seed, time and remainder to 0, no live particle.
    void reset();
    // One step of dt seconds under the node's world matrix w.
    void process(float dt, const Matrix_float &w);
    // Copies this emitter into target (the material cloned or shared).
    void cloneInto(bool cloneMaterial, ParticleEmitter &target) const;

    // --- vertices
    // Writes four vertices per live particle (at most maxDrawnQuads) and
    // returns the index count, six per quad.
    s32 fillSpriteVertexBuffer(void *out, const Matrix_float &model, const Matrix_float &camera,
                               DisplayOrientation orientation) const;
    // The half-axes a and b of particle i for the right, up and view axes.
    void calculateXY(Vector3_float right, Vector3_float up, Vector3_float view, s32 i, Vector3_float &a,
                     Vector3_float &b, float width, float height) const;
    // Chooses the fill loop from the curves and flags.
    void setOptimizeType();

    // --- access
    s32 getLiveCount() const { return m_liveCount; }
    s32 getMaximum() const { return m_maximum; }
    const Particle &particle(s32 i) const { return m_particles[i]; }
    Particle *particles() const { return m_particles; }
    u32 getFlags() const { return m_flags; }
    void setFlags(u32 flags) { m_flags = flags; }
    bool isEmissionStopped() const { return (m_flags & flagEmissionStopped) != 0; }
    void setEmissionStopped(bool stopped)
    {
        m_flags = stopped ? (m_flags | flagEmissionStopped) : (m_flags & ~flagEmissionStopped);
    }
    // 0 quads, 1 stretched quads, 2 meshes, 3 nothing drawn.
    u32 renderMode() const { return (m_flags >> 25) & 3u; }
    // 0 none, 1 by frame rate, 2 over the particle's life (the value 3 counts as none).
    u32 frameAnimation() const
    {
        const u32 v = (m_flags >> 20) & 3u;
        return v == 3 ? 0 : v;
    }
    const ParticleParameter &parameter(s32 i) const { return m_parameters[i]; }
    ParticleParameter &parameter(s32 i) { return m_parameters[i]; }
    const ParticleEmitterShape *getShape() const { return m_shape; }
    const DynamicArray<ForceField *> &getForceFields() const { return m_forceFields; }
    // The meshes of modes 2 and 3 (entries may be empty).
    const DynamicArray<Mesh *> &getMeshes() const { return m_meshes; }
    // Replaces mesh i by another (references taken and dropped).
    void setMesh(s32 i, Mesh *mesh);
    void addForceField(ForceField &field) { m_forceFields.add(&field); }
    const IString &getName() const { return m_name; }

    // --- fields
    IString m_name;
    SharedPointer<Material> m_material;
    u32 m_seed = 0;
    float m_duration = 0.0f;
    float m_time = 0.0f;
    u32 m_flags = 0;
    float m_remainder = 0.0f;
    Particle *m_particles = nullptr;
    s32 m_liveCount = 0;
    s32 m_maximum = 0;
    ParticleEmitterShape *m_shape = nullptr;
    ParticleParameter m_parameters[ParameterCount];
    float m_initialAngleMin = 0.0f;
    float m_initialAngleMax = 0.0f;
    float m_stretchBase = 0.0f;
    float m_stretchPerSpeed = 0.0f;
    float m_preWarmTime = 0.0f;
    float m_preWarmStep = 0.0f;
    s32 m_frameColumns = 1;
    s32 m_frameRows = 1;
    s32 m_frameCount = 0;
    float m_frameRate = 0.0f;
    s32 m_loopStartFrame = 0;
    s32 m_cyclesPerLife = 0;
    // Node indices until resolveReferences, then the fields (not owned).
    DynamicArray<u32> m_forceFieldIndices;
    DynamicArray<ForceField *> m_forceFields;
    // Mesh indices of the record (render modes 2 and 3), and the meshes
    // they name (one reference each).
    DynamicArray<u32> m_meshIndices;
    DynamicArray<Mesh *> m_meshes;
    FastRandom m_random;
    Matrix_float m_previousMatrix = Matrix_float::identity;
    s32 m_surfaceSlot = -1;
    mutable s32 m_currentBuffer = 0;
    s32 m_optimizeType = -1;
    // The record's reserved fields, carried over by copies.
    u8 m_reservedBytes[3] = {0, 0, 0};
    u32 m_reservedWords[2] = {0, 0};

private:
    void freePool();
    // Drops every mesh reference and empties the list.
    void releaseMeshes();
    void allocatePool(s32 capacity);
    // The frame after advancing, wrapped into the flip-book.
    float wrapFrame(float frame) const;
    float wrapFrameOverLife(float frame) const;
    template<class Loop>
    s32 fill(SpriteVertex *out, const Matrix_float &model, const Matrix_float &camera,
             DisplayOrientation orientation) const;
};

} // namespace Fp
} // namespace Qv
