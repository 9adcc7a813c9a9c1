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
class GraphicsContext;
class PassParameters;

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
class Sprite3D : public Renderable
{
public:
    Sprite3D() = default;
    ~Sprite3D() override;
    Sprite3D(const Sprite3D &) = delete;
    Sprite3D &operator=(const Sprite3D &) = delete;

    Material *material() const { return m_material.get(); }
    // Takes a reference on the new material and releases the old one.
    void setMaterial(Material &material) { m_material = &material; }

    void addTo(Space &space, Scene &scene) override;
    void removeFrom(Space &space, Scene &scene) override;

    // The material's upload to the context and its removal.
    void upload(GraphicsContext &context, bool flag);
    void removeFrom(GraphicsContext &context);
    void freeFromMainMemory() {}

    // Draws the square as a strip of two triangles with the material's pass
    // (matrices: model, model-view and model-view-projection). The half
    // sizes are scaled by the length of the model matrix's x axis.
    void render(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags) const;
    // The four vertices as render draws them: per vertex the texture
    // coordinate (2 floats), the normal (0, 0, -1) and the position.
    void vertices(float scale, float out[4][8]) const;
    // The culling code: always crossing.
    s32 bound() const { return 3; }
    // Segment tests never hit a sprite.
    float intersectSegmentMin() const { return 2.0f; }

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
