// Drawing particle quads: two stream vertex buffers per emitter and graphics
// context, kept in the context's node of the emitter's surface slot (word 0
// the upload count, words 1 and 2 the buffer names, 3 and 4 their sizes),
// filled in turn through a write mapping and drawn as indexed triangles with
// the context's shared quad index list. Mesh particles draw the emitter's
// first mesh once per particle.
#include "base/quaternion.h"
#include "base/syserror.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/multistreamstaticmesh.h"
#include "render/particleemitter.h"
#include "render/passparameters.h"
#include "scene/modelmaterial.h"

namespace Qv {
namespace Fp {

namespace {

constexpr s32 wordUploads = 0;
constexpr s32 wordBuffers = 1;
constexpr s32 wordSizes = 3;

// Null for a slot that is negative or past the end of the context's table; callers must test for
// it.
SimpleMeshSurfaceManagerNode *nodeOf(GraphicsContext &context, s32 slot)
{
    DynamicArray<SimpleMeshSurfaceManagerNode> &nodes = context.getNodes();
    return slot >= 0 && slot < nodes.getCount() ? &nodes[slot] : nullptr;
}

// Every surface of every mesh, in order.
template<class F>
void forEachMeshSurface(const DynamicArray<Mesh *> &meshes, F f)
{
    for (Mesh *mesh : meshes)
        if (mesh)
            for (s32 i = 0; i < mesh->nSurfaces(); ++i)
                f(*mesh->surface(i));
}

} // namespace

void ParticleEmitter::upload(GraphicsContext &context, bool flag)
{
    RenderableSurfaceBase::upload(context, flag);
    // The mesh surfaces keep upload counts of their own, so they are uploaded on each call, before
    // the early return below; removeFrom mirrors this.
    forEachMeshSurface(m_meshes, [&](RenderableSurface &s) { s.upload(context, flag); });
    m_currentBuffer = 0;
    SimpleMeshSurfaceManagerNode *node = nodeOf(context, m_surfaceSlot);
    fatalUnless(node != nullptr, "particle emitter: no surface slot in the graphics context");
    // The test sees the count before it grows: the first upload reads 0 and creates the buffers, a
    // second reads 1 and leaves.
    if (node->words[wordUploads]++ != 0)
        return;
    const s32 quads = m_maximum < maxDrawnQuads ? m_maximum : maxDrawnQuads;
    // Four vertices per quad, so 100 quads reserve room for 400 vertices. The sprite fill must
    // stay within this size.
    const GLsizeiptr size = static_cast<GLsizeiptr>(quads) * 4 * static_cast<GLsizeiptr>(sizeof(SpriteVertex));
    GLuint names[2] = {0, 0};
    glGenBuffers(2, names);
    for (int i = 0; i < 2; ++i) {
        glBindBuffer(GL_ARRAY_BUFFER, names[i]);
        // Null data reserves the storage without filling it; renderSprite writes the vertices
        // through the mapping.
        glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STREAM_DRAW);
        node->words[wordBuffers + i] = names[i];
        node->words[wordSizes + i] = static_cast<u32>(size);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleEmitter::removeFrom(GraphicsContext &context)
{
    RenderableSurfaceBase::removeFrom(context);
    forEachMeshSurface(m_meshes, [&](RenderableSurface &s) { s.removeFrom(context); });
    SimpleMeshSurfaceManagerNode *node = nodeOf(context, m_surfaceSlot);
    if (!node || node->words[wordUploads] == 0)
        return;
    // Buffers go with the last matching removal; until then other uploads to this context still
    // draw from them.
    if (--node->words[wordUploads] != 0)
        return;
    const GLuint names[2] = {node->words[wordBuffers], node->words[wordBuffers + 1]};
    glDeleteBuffers(2, names);
    for (int i = 0; i < 2; ++i) {
        node->words[wordBuffers + i] = 0;
        node->words[wordSizes + i] = 0;
    }
}

u32 ParticleEmitter::vertexBuffer(const GraphicsContext &context, s32 i) const
{
    const SimpleMeshSurfaceManagerNode *node = nodeOf(const_cast<GraphicsContext &>(context), m_surfaceSlot);
    // The mask folds any index onto the two buffers, so 3 gives buffer 1. Without a node the
    // result is 0, which GL never uses as a buffer name and renderSprite takes as nothing to draw.
    return node ? node->words[wordBuffers + (i & 1)] : 0;
}

void ParticleEmitter::render(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags)
{
    if (m_liveCount == 0)
        return;
    // Modes 0 and 1 share the quad path and 2 draws meshes; another mode draws nothing.
    switch (renderMode()) {
    case 0:
    case 1:
        renderSprite(graphics, pass, matrices, flags);
        return;
    case 2:
        renderMesh(graphics, pass, matrices, flags);
        return;
    default:
        return;
    }
}

void ParticleEmitter::renderSprite(Graphics &graphics, PassParameters *pass, const float *matrices, u32 flags) const
{
    GraphicsContext &context = graphics.getContext();
    const GLuint buffer = vertexBuffer(context, m_currentBuffer);
    // All needs are checked before the first GL call, including the mapping function, whose
    // pointer is null where the extension was not found.
    if (buffer == 0 || !m_material || !pass || !gl::mapBufferOES)
        return;

    // 1. The vertices straight into the buffer.
    Matrix_float model = Matrix_float::identity;
    // The first 16 floats are the model matrix; without matrices the identity stands in.
    if (matrices)
        for (int i = 0; i < 16; ++i)
            model.m[i] = matrices[i];
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    void *out = gl::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
    // A failed mapping skips this draw and leaves m_currentBuffer as it is, so the next call tries
    // the same buffer.
    if (!out) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return;
    }
    const s32 indices = fillSpriteVertexBuffer(out, model, graphics.getCameraMatrix(), context.getDisplayOrientation());
    // GL does not draw from a mapped buffer, so the unmapping has to come before glDrawElements.
    gl::unmapBufferOES(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // 2., 3. The buffers and exactly the three attribute arrays.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, context.getQuadIndexBuffer());
    u32 mask = 0;
    // Relies on the vertex buffer being bound, since the offset counts from its start. An
    // attribute the program lacks has a negative location and is skipped; locations 0, 1 and 3
    // would give mask 11.
    auto bind = [&](s32 attribute, GLint size, size_t offset) {
        const s32 location = pass->m_attributes[attribute];
        if (location < 0)
            return;
        glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex),
                              reinterpret_cast<const void *>(offset));
        mask |= 1u << location;
    };
    bind(PassParameters::AttributePos, 3, offsetof(SpriteVertex, position));
    bind(PassParameters::AttributeColor, 4, offsetof(SpriteVertex, color));
    bind(PassParameters::AttributeTex0, 2, offsetof(SpriteVertex, texCoord));
    graphics.setVertexAttribArrayEnable(mask);

    // 4.-6. The pass, the triangles, and the other buffer next time.
    m_material->setPass(graphics, pass, matrices, flags);
    // 16-bit indices reach vertex 65535 at most, which is 16384 quads of four; the cap on drawn
    // quads must not exceed that.
    if (indices > 0)
        glDrawElements(GL_TRIANGLES, indices, GL_UNSIGNED_SHORT, nullptr);
    // Alternates 0, 1, 0, so the next fill does not map the buffer that GL may still be reading
    // for this draw.
    m_currentBuffer ^= 1;
}

void ParticleEmitter::meshParticleMatrix(s32 i, Matrix_float &m) const
{
    const Particle &p = m_particles[i];
    // The curve value at the particle's age is scaled by its spin and added to the start angle:
    // 0.5 + 2 * 0.25 gives 1.0.
    const float angle =
        p.initialAngle + p.spin * m_parameters[Rotation].value(p.age);
    Quaternion_float q;
    q.setRotation(Vector3_float(p.axis[0], p.axis[1], p.axis[2]), angle);
    m = Matrix_float::identity;
    q.setRotationTo(m);
    const float scale = m_parameters[Width].value(p.age) * p.size;
    // Scales elements 0-2, 4-6 and 8-10 equally on all axes, with Width as the only size curve.
    // The position goes into 12 to 14 afterwards and stays unscaled.
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            m.m[4 * row + k] *= scale;
    m.m[12] = p.position.x;
    m.m[13] = p.position.y;
    m.m[14] = p.position.z;
}

void ParticleEmitter::renderMesh(Graphics &graphics, PassParameters *pass, const float *, u32 flags) const
{
    const Mesh *first = m_meshes.getCount() > 0 ? m_meshes[0] : nullptr;
    // The type check is what makes the static_cast below valid; any other mesh kind draws nothing.
    if (!first || first->getTypeId() != kTypeMultiStreamStaticMesh)
        return;
    const auto &mesh = static_cast<const MultiStreamStaticMesh &>(*first);
    alignas(16) float buffer[3 * 16];
    for (s32 i = 0; i < m_liveCount; ++i) {
        Matrix_float m;
        meshParticleMatrix(i, m);
        u32 visibility = 0;
        // The particle's matrix serves directly as the world matrix; the matrices passed to
        // renderMesh are not used. Null means this particle's mesh lies outside the frustum, and
        // only that particle is skipped.
        const float *matrices = mesh.calculateRenderMatrices(visibility, buffer, graphics, m, flags);
        if (!matrices)
            continue;
        // Visibility goes into bits 16-17, where draw looks for it: 1 becomes 0x10000 and draws
        // all indices in one call, 3 becomes 0x30000 and selects by node. The flags must leave
        // those two bits clear, or they would mix with it.
        for (s32 s = 0; s < mesh.m_surfaceCount; ++s)
            mesh.m_surfaces[s].draw(graphics, pass, matrices, (visibility << 16) | flags);
    }
}

} // namespace Fp
} // namespace Qv
