/*
 * Builds two kinds of effect node from a model stream, one that draws a flat rectangle and one
 * that runs a particle emitter, and defines the type infos that tie them to their creators. The
 * stream constructors let the base read its part before their own. The sprite is a member of its
 * element, while the emitter is a heap object held through the node, which is why only the
 * sprite's element needs a destructor with special steps.
 */
#include "render/effectelement.h"

#include <cmath>

#include "base/inputstream.h"
#include "base/syserror.h"
#include "fp/forcelink.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/passparameters.h"
#include "scene/modelmaterial.h"
#include "scene/mesh.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace Fp {
namespace {

// Statics in one source file are initialised in order of definition, so the creators have to stay
// above the type infos that take them, and the info of EffectElement above the two derived from
// it.
EffectElement_creator effectElementCreator;
EffectElement_ParticleEmitter_creator emitterElementCreator;
EffectElement_Sprite3D_creator spriteElementCreator;

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement, Fp::Transformable, Fp::EffectElement,
                        Fp::EffectElement_creator>::m_stypeInfo(Fp::kTypeEffectElement, "Fp::EffectElement",
                                                                Fp::Transformable::m_stypeInfo,
                                                                Fp::effectElementCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement_ParticleEmitter, Fp::EffectElement, Fp::EffectElement_ParticleEmitter,
                        Fp::EffectElement_ParticleEmitter_creator>::
        m_stypeInfo(Fp::kTypeEffectElement_ParticleEmitter, "Fp::EffectElement_ParticleEmitter",
                    Fp::EffectElement::m_stypeInfo, Fp::emitterElementCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeEffectElement_Sprite3D, Fp::EffectElement, Fp::EffectElement_Sprite3D,
                        Fp::EffectElement_Sprite3D_creator>::m_stypeInfo(Fp::kTypeEffectElement_Sprite3D,
                                                                         "Fp::EffectElement_Sprite3D",
                                                                         Fp::EffectElement::m_stypeInfo,
                                                                         Fp::spriteElementCreator);

namespace Fp {

// ---------------------------------------------------------------- creators

Space *EffectElement_creator::create(InputStream &, ModelMeta &) const
{
    fatalStop("model file: a plain effect element (type 16384) cannot be created");
}

Space *EffectElement_ParticleEmitter_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new EffectElement_ParticleEmitter(stream, meta);
}

Space *EffectElement_Sprite3D_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new EffectElement_Sprite3D(stream, meta);
}

EffectElement::EffectElement(InputStream &stream, ModelMeta &meta) : TypeInfoableDerived(stream, meta) {}

// ---------------------------------------------------------------- sprite

Sprite3D::~Sprite3D() = default;

void Sprite3D::removeSurface(s32) { fatalStop("sprite: its surface cannot be removed"); }

void Sprite3D::getBoundingSphere(const Space &, BoundingSphere_float &) const
{
    fatalStop("sprite: a sprite has no bounding sphere");
}

s32 Sprite3D::bound(const Space &, const Camera &) { fatalStop("sprite: a sprite is not bounded against a camera"); }

// Each vertex is eight floats: texture coordinates at 0, the normal (0, 0, -1) at 2, the position
// at 5; render() relies on these offsets. With scale 2, width 3 and height 1, the first corner is
// (-3, -1, 0) with texture coordinates (0, 1). The corners are in triangle strip order.
void Sprite3D::vertices(float scale, float out[4][8]) const
{
    const float hx = 0.5f * scale * m_width;
    const float hy = 0.5f * scale * m_height;
    const float corners[4][4] = {{0, 1, -hx, -hy}, {1, 1, hx, -hy}, {0, 0, -hx, hy}, {1, 0, hx, hy}};
    for (int k = 0; k < 4; ++k) {
        float *v = out[k];
        v[0] = corners[k][0];
        v[1] = corners[k][1];
        v[2] = 0.0f;
        v[3] = 0.0f;
        v[4] = -1.0f;
        v[5] = corners[k][2];
        v[6] = corners[k][3];
        v[7] = 0.0f;
    }
}

void Sprite3D::render(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags)
{
    if (!m_material || !pass)
        return;
    const float *model = matrices ? matrices : graphics.getModelMatrix().m;
    // The scale is the length of the matrix's first three elements, so (0, 2, 0) doubles the
    // sprite. Width and height share this one factor, even if the other axes are scaled
    // differently.
    const float scale = std::sqrt(model[0] * model[0] + model[1] * model[1] + model[2] * model[2]);
    float v[4][8];
    vertices(scale, v);

    GraphicsContext &context = graphics.getContext();
    // With no buffer bound, OpenGL takes the attribute pointers as client memory. They point into
    // the local array v, which must live until the draw call below.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    u32 mask = 0;
    auto bind = [&](s32 attribute, GLint size, const float *data) {
        const s32 location = pass->m_attributes[attribute];
        if (location < 0)
            return;
        glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, sizeof(v[0]), data);
        mask |= 1u << location;
    };
    bind(PassParameters::AttributeTex0, 2, &v[0][0]);
    bind(PassParameters::AttributeNormal, 3, &v[0][2]);
    bind(PassParameters::AttributePos, 3, &v[0][5]);
    context.setVertexAttribArrayEnable(mask);
    m_material->setPass(graphics, pass, matrices, flags);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

EffectElement_Sprite3D::EffectElement_Sprite3D() { setRenderable(&m_sprite); }

EffectElement_Sprite3D::EffectElement_Sprite3D(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    setRenderable(&m_sprite);
    // Material index, width and height follow the base's data in this order. If the lookup gives
    // no material, the sprite has none and render() draws nothing.
    const u32 index = stream.fread_u32();
    if (Material *m = meta.materialAt(index, "sprite material index"))
        m_sprite.setMaterial(*m);
    m_sprite.m_width = stream.fread_float();
    m_sprite.m_height = stream.fread_float();
}

EffectElement_Sprite3D::~EffectElement_Sprite3D()
{
    // The node's reference must not free the sprite, which is part of this
    // element: take it back without releasing.
    if (getRenderable() == &m_sprite) {
        // If the node holds the only reference, the count goes from 1 to 2, back to 1, and is then
        // set to 0 by hand, so no release ever brings it to zero.
        m_sprite.addReference();
        setRenderable(nullptr);
        m_sprite.m_referenceCount = 0;
    }
}

Space *EffectElement_Sprite3D::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    auto *e = new EffectElement_Sprite3D();
    copyTo_(*e, flags);
    // Both sprites share one material object, whatever the flags say; nothing is looked up in the
    // destination model.
    if (m_sprite.m_material)
        e->m_sprite.setMaterial(*m_sprite.m_material);
    e->m_sprite.m_width = m_sprite.m_width;
    e->m_sprite.m_height = m_sprite.m_height;
    return e;
}

void EffectElement_Sprite3D::addTo(ModelMeta &meta)
{
    EffectElement::addTo(meta);
    if (m_sprite.m_material)
        m_sprite.m_material->addTo(meta);
}

// ---------------------------------------------------------------- emitter element

EffectElement_ParticleEmitter::EffectElement_ParticleEmitter(InputStream &stream, ModelMeta &meta)
    : TypeInfoableDerived(stream, meta)
{
    auto *emitter = new ParticleEmitter();
    // From here on the node's reference keeps the emitter alive. Loading has to come before
    // preWarm(), which takes its time and step from the emitter.
    setRenderable(emitter);
    emitter->load(stream, meta);
    preWarm();
}

void EffectElement_ParticleEmitter::preWarm()
{
    ParticleEmitter *emitter = getEmitter();
    if (!emitter)
        return;
    // The steps all use the element's present world matrix, so it has to be placed before this
    // call for the particles to start in the right spot.
    const Matrix_float &w = getWorldMatrix();
    forEachPreWarmStep(emitter->m_preWarmTime, emitter->m_preWarmStep, [&](float dt) { emitter->process(dt, w); });
}

void EffectElement_ParticleEmitter::reset()
{
    if (ParticleEmitter *emitter = getEmitter()) {
        emitter->reset();
        preWarm();
    }
}

void EffectElement_ParticleEmitter::process(float dt)
{
    if (ParticleEmitter *emitter = getEmitter())
        emitter->process(dt, getWorldMatrix());
}

Space *EffectElement_ParticleEmitter::clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const
{
    auto *e = new EffectElement_ParticleEmitter();
    copyTo_(*e, flags);
    ParticleEmitter *emitter = getEmitter();
    // Bit 4 asks for an emitter of the clone's own. Without it both elements refer to the same
    // emitter and share its particles; a missing emitter is passed on as null.
    if (!emitter || !(flags & 4u)) {
        e->setRenderable(emitter);
        return e;
    }
    const bool all = flags == 0xFFFFFFFFu;
    auto *copy = new ParticleEmitter();
    e->setRenderable(copy);
    emitter->cloneInto(all, *copy);
    // In a partial clone the material is matched by position: index 3 in the source model becomes
    // index 3 in the destination. With all flags set, or if the lookup gives null, the copy keeps
    // what cloneInto() left.
    if (!all && emitter->material())
        if (Material *m = destination.materialAt(static_cast<u32>(source.index(*emitter->material())),
                                                 "particle emitter material index"))
            copy->setMaterial(*m);
    // Flags of 4 leave the meshes as cloneInto() set them; flags of 6 replace each mesh that is
    // not null by its own clone.
    if (all || (flags & 2u))
        for (s32 i = 0; i < copy->getMeshes().getCount(); ++i)
            if (Mesh *mesh = copy->getMeshes()[i])
                copy->setMesh(i, mesh->clone(flags, source, destination));
    return e;
}

void EffectElement_ParticleEmitter::addTo(ModelMeta &meta)
{
    EffectElement::addTo(meta);
    Processable::addTo(meta);
    if (ParticleEmitter *emitter = getEmitter())
        emitter->addTo(meta);
}

void EffectElement_ParticleEmitter::resolveReferences(ModelMeta &meta)
{
    EffectElement::resolveReferences(meta);
    if (ParticleEmitter *emitter = getEmitter())
        emitter->resolveReferences(meta);
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// A reference to this variable from another source makes the linker take this object file out of a
// static library, and with it the type infos above.
u8 sprite3D = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
