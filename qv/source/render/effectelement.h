#pragma once
// Effect elements: transformable nodes that carry a visual effect as their
// renderable, a particle emitter (type 16385) or a 3D sprite (16386), a
// single textured square drawn with a material at the node's place. The
// plain effect element (16384) cannot be created.
//
// Sprite record after the transformable record (little-endian): u32 material
// index, f32 width, f32 height. The emitter element's record is the emitter's
// (render/particleemitter.h).
#include "render/particleemitter.h"
#include "scene/space.h"

namespace Qv {

class Graphics;

namespace Fp {

class EffectElement_creator : public Space_creator
{
public:
    // The fatal stop: a plain effect element cannot exist.
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class EffectElement_ParticleEmitter_creator : public EffectElement_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class EffectElement_Sprite3D_creator : public EffectElement_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

class EffectElement : public TypeInfoableDerived<kTypeEffectElement, Transformable, EffectElement, EffectElement_creator>
{
public:
    EffectElement() = default;
    EffectElement(InputStream &stream, ModelMeta &meta);
};

// A square of width x height in the plane z = 0 of its node, facing -z,
// drawn with one material. Never culled, never hit by segment tests.
class Sprite3D : public RenderableSurface, public Renderable
{
public:
    Sprite3D() = default;
    ~Sprite3D() override;
    Sprite3D(const Sprite3D &) = delete;
    Sprite3D &operator=(const Sprite3D &) = delete;

    // Uploads and removals from graphics contexts are the surface base's;
    // joining and leaving scenes the renderable base's.
    using RenderableSurfaceBase::removeFrom;
    using RenderableSurfaceBase::upload;
    using Renderable::addTo;
    using Renderable::removeFrom;

    // --- surface
    Material *material() const override { return m_material.get(); }
    // Takes a reference on the new material and releases the old one.
    void setMaterial(Material &material) override { m_material = &material; }
    // Draws the square as a strip of two triangles from client memory with
    // the material's pass (matrices: model, model-view and
    // model-view-projection). The half sizes are scaled by the length of the
    // model matrix's x axis.
    void render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 flags) override;
    // The four vertices as render draws them: per vertex the texture
    // coordinate (2 floats), the normal (0, 0, -1) and the position.
    void vertices(float scale, float out[4][8]) const;

    // --- renderable: the sprite is its only surface.
    s32 nSurfaces() const override { return 1; }
    const RenderableSurface *surface(s32) const override { return this; }
    RenderableSurface *surface(s32) override { return this; }
    // A sprite has no bounds and keeps its surface: the fatal stops.
    void removeSurface(s32 i) override;
    void getBoundingSphere(const Space &space, BoundingSphere_float &sphere) const override;
    s32 bound(const Space &space, const Camera &camera) override;
    // Always crossing: never culled.
    s32 bound(const Frustum &, const Matrix_float &) const override { return 3; }
    // Never hit.
    float intersectSegmentMin(const Space &, const Point3_float &, const Vector3_float &,
                              const RenderableSurface *&) const override
    {
        return 2.0f;
    }

    SharedPointer<Material> m_material;
    float m_width = 0.0f;
    float m_height = 0.0f;
};

class EffectElement_Sprite3D
    : public TypeInfoableDerived<kTypeEffectElement_Sprite3D, EffectElement, EffectElement_Sprite3D,
                                 EffectElement_Sprite3D_creator>
{
public:
    // The sprite is the node's renderable, held once by the node itself.
    EffectElement_Sprite3D();
    EffectElement_Sprite3D(InputStream &stream, ModelMeta &meta);
    // Detaches the sprite from the node before it goes with the element.
    ~EffectElement_Sprite3D() override;

    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    void addTo(ModelMeta &meta) override;
    using EffectElement::addTo;

    Sprite3D &getSprite() { return m_sprite; }
    const Sprite3D &getSprite() const { return m_sprite; }

    Sprite3D m_sprite;
};

// The node of one particle emitter: steps it every frame at the node's
// world matrix, resets it with its pre-warm, and owns it through the node's
// renderable reference.
class EffectElement_ParticleEmitter
    : public TypeInfoableDerived<kTypeEffectElement_ParticleEmitter, EffectElement, EffectElement_ParticleEmitter,
                                 EffectElement_ParticleEmitter_creator>,
      public Processable
{
public:
    EffectElement_ParticleEmitter() = default;
    // Reads the transformable record, makes an emitter the node's renderable,
    // reads the emitter's record and pre-warms.
    EffectElement_ParticleEmitter(InputStream &stream, ModelMeta &meta);

    // flags bit 2 (4) clear: the copy shares the emitter; set: a copy of it,
    // with the material cloned only when every bit is set (else the
    // destination's material at the source material's index).
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    void addTo(ModelMeta &meta) override;
    using EffectElement::addTo;
    void resolveReferences(ModelMeta &meta) override;

    // --- Processable
    void reset() override;
    void process(float dt) override;

    // Runs the emitter ahead by its pre-warm time at the node's world matrix.
    void preWarm();

    // The steps of a pre-warm of total seconds: steps of step seconds, the
    // last one shorter; nothing unless total is positive; one step of the
    // whole time when step is 0 or less. A step so small that loading would
    // hardly end is lengthened to total / maxPreWarmSteps.
    static constexpr float maxPreWarmSteps = 65536.0f;
    template<class F>
    static void forEachPreWarmStep(float total, float step, F &&run)
    {
        if (!(total > 0.0f))
            return;
        if (!(step > 0.0f)) {
            run(total);
            return;
        }
        if (total / step > maxPreWarmSteps)
            step = total / maxPreWarmSteps;
        for (float t = 0.0f;;) {
            const float next = t + step < total ? t + step : total;
            run(next - t);
            if (!(next < total) || next <= t)
                return;
            t = next;
        }
    }

    ParticleEmitter *getEmitter() const { return static_cast<ParticleEmitter *>(getRenderable()); }
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement, Fp::Transformable, Fp::EffectElement,
                        Fp::EffectElement_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement_ParticleEmitter, Fp::EffectElement, Fp::EffectElement_ParticleEmitter,
                        Fp::EffectElement_ParticleEmitter_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement_Sprite3D, Fp::EffectElement, Fp::EffectElement_Sprite3D,
                        Fp::EffectElement_Sprite3D_creator>::m_stypeInfo;

} // namespace Qv
