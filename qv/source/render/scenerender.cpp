// The renderer's side of the scenes: uploads, per-frame updates and drawing.
#include "base/format.h"
#include "base/log.h"
#include "render/effectmaterial.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/uploadrepository.h"
#include "scene/camera.h"
#include "scene/modelmaterial.h"
#include "scene/renderable.h"
#include "scene/scene.h"
#include "scene/scenelog.h"
#include "scene/space.h"

namespace Qv {

// ---------------------------------------------------------------------------
// Surfaces

namespace {

// Surfaces bring the context's per-surface nodes up to date before they
// upload.
const bool surfaceNodesInstalled = [] {
    updateSurfaceNodesOn = [](GraphicsContext& context) { context.updateManagers(); };
    return true;
}();

} // namespace

// ---------------------------------------------------------------------------
// Uploads and updates

namespace {

// Every surface of every listed renderable, in list and surface order.
template<class F>
void forEachSurface(const DynamicArray<Fp::Space*>& renderables, F f)
{
    for (Fp::Space* space : renderables) {
        if (!space)
            continue;
        Fp::Renderable* r = space->getRenderable();
        if (!r)
            continue;
        for (s32 j = 0; j < r->nSurfaces(); ++j)
            if (Fp::RenderableSurface* s = r->surface(j))
                f(*s);
    }
}

} // namespace

void tScene<Fp::Tc>::updateOn(GraphicsContext& context)
{
    for (UpdateableGraphicsResource* r : m_updateables)
        r->updateOn(context);
}

void tScene<Fp::Tc>::addTo(UploadRepository& repository)
{
    forEachSurface(m_renderables, [&](Fp::RenderableSurface& s) { repository.add(s); });
    for (UpdateableGraphicsResource* r : m_updateables)
        repository.add(*r);
}

void tScene<Fp::Tc>::upload(GraphicsContext& context, bool flag)
{
    forEachSurface(m_renderables, [&](Fp::RenderableSurface& s) { s.upload(context, flag); });
    for (UpdateableGraphicsResource* r : m_updateables)
        r->upload(context, flag);
}

void tScene<Fp::Tc>::removeFrom(GraphicsContext& context)
{
    forEachSurface(m_renderables, [&](Fp::RenderableSurface& s) { s.removeFrom(context); });
    for (UpdateableGraphicsResource* r : m_updateables)
        r->removeFrom(context);
}

// ---------------------------------------------------------------------------
// Drawing

void tScene<Fp::Tc>::preRender(Graphics& graphics, const RenderFlags& flags)
{
    GraphicsContext& context = graphics.getContext();
    context.syncCachedStates();
    context.setDepthTestEnable(true);
    graphics.setFaceCulling(FaceCulling_Back);
    context.setDepthWriteEnable(true);
    context.setSpareFlag(false);
    graphics.setFillMode(flags.mode > 1 ? Graphics::FillMode_Wireframe : Graphics::FillMode_Solid);
}

void tScene<Fp::Tc>::render(Graphics& graphics, const RenderFlags& flags)
{
    if (m_explicitCamera)
        graphics.setCamera(*m_explicitCamera);
    else if (m_currentCamera != -1)
        graphics.setCamera(*m_cameras[m_currentCamera].camera);
    render_(graphics, flags);
}

void tScene<Fp::Tc>::render_(Graphics& graphics, const RenderFlags& flags)
{
    preRender(graphics, flags);
    m_renderNodes.removeAll();
    appendRenderNodes(graphics, flags);
    // The engine's quicksort; a node goes first when the wrapped 64-bit
    // difference of the keys is negative.
    m_renderNodes.sort(
        [](const RenderNode& a, const RenderNode& b) { return static_cast<s64>(a.key() - b.key()) < 0; });
    drawRuns(graphics, flags);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void tScene<Fp::Tc>::appendRenderNodes(Graphics& graphics, const RenderFlags& flags)
{
    const Matrix_float& view = graphics.getViewMatrix();
    const Matrix_float& projection = graphics.getProjectionMatrix();
    const Fp::Frustum* frustum = graphics.getFrustum();
    GraphicsContext& context = graphics.getContext();
    const u8 viewMirror = view.getDeterminant3x3() < 0.0f ? flagMirrored : 0;

    for (s32 i = 0; i < m_renderables.getCount(); ++i) {
        Fp::Space* space = m_renderables[i];
        if (!space || !space->isRendered())
            continue;
        if (flags.mode == 1 && !(space->getFlags() & 1))
            continue;
        Fp::Renderable* renderable = space->getRenderable();
        if (!renderable)
            continue;
        Matrix_float* m = &m_matrices[3 * i];
        const s32 mirror = renderable->getModelMatrix(*space, m[0]);
        multiply(&m[1], &view, &m[0]);
        // Without a camera there is no frustum to cull against.
        const s32 vis = m_frustumCulling && frustum ? (renderable->bound(*frustum, m[1]) | mirror) : (mirror | 1);
        m_flags[i] = u8(viewMirror ^ vis);
        if (!(vis & 3))
            continue;
        multiply(&m[2], &projection, &m[1]);

        const float z = m[1].m[14];
        for (s32 j = 0; j < renderable->nSurfaces(); ++j) {
            Fp::RenderableSurface* surface = renderable->surface(j);
            const Material* material = surface ? surface->material() : nullptr;
            if (!material) {
                drawable(nullptr);
                continue;
            }
            // Priorities further out sort with the outermost ones (their
            // blended bits kept): closer than 32768 to each other, the
            // wrap-around comparison keeps every pair in ascending order.
            const s32 p = material->sceneRenderPriority();
            const s32 priority = p < -0x4000 ? -0x4000 + (p & 3) : p > 0x3FFF ? 0x3FFC + (p & 3) : p;
            const u32 top = u32(priority + 0x8000) << 16;
            const bool blended = (priority & 3) != 0;
            RenderNode& node = m_renderNodes.add();
            node.renderable = i;
            node.surface = surface;
            if (m_depthOnlySorting) {
                const u32 d = depthKey(blended ? z : -z);
                node.keyHigh = s32(top | d >> 16);
                node.keyLow = u32(i);
            } else if (blended) {
                const u32 d = depthKey(z);
                node.keyHigh = s32(top | d >> 16);
                node.keyLow = d << 16 | (u32(i) & 0xFFFFu);
            } else {
                const u32 hint = material->sortHint(context, flags.passSelector);
                const s32 index = material->getRepositoryIndex();
                node.keyHigh = s32(top | hint >> 16 | u32(index >> 31));
                node.keyLow = u32(index) | hint << 16;
            }
        }
    }
}

// Materials that a scene can draw: effect materials (the kind whose begin,
// passes and end the scene drives). Anything else is skipped with one log
// line per material.
bool tScene<Fp::Tc>::drawable(const Material* material)
{
    if (material && material->isKindOf(EffectMaterial::m_stypeInfo))
        return true;
    for (const Material* reported : m_reportedMaterials)
        if (reported == material)
            return false;
    m_reportedMaterials.add(material);
    if (!material)
        log_scene.log_(LogWarning, "A surface without a material is not drawn");
    else
        log_scene.log_(LogWarning, "Material %n is not an effect material: its surfaces are not drawn",
                       material->getName().view());
    return false;
}

namespace {

// Whether a following node's material can share the pass set-up of the
// run's first material M: the same material, or an effect material of M's
// prototype whose parameter values equal M's.
bool joinsRun(EffectMaterial& M, Material* N)
{
    if (N == &M)
        return true;
    if (!N || N->getPrototypeIndex() != M.getPrototypeIndex() || !N->isKindOf(EffectMaterial::m_stypeInfo))
        return false;
    EffectMaterial& other = static_cast<EffectMaterial&>(*N);
    if (M.isInstanceHashStale())
        M.calculateInstanceHash();
    if (other.isInstanceHashStale())
        other.calculateInstanceHash();
    return other.m_instanceHash == M.m_instanceHash && M.instanceEquals_hashSame(other);
}

} // namespace

void tScene<Fp::Tc>::drawRuns(Graphics& graphics, const RenderFlags& flags)
{
    GraphicsContext& context = graphics.getContext();
    const s32 count = m_renderNodes.getCount();
    s32 a = 0;
    while (a < count) {
        Material* first = m_renderNodes[a].surface->material();
        s32 b = a + 1;
        if (!drawable(first)) {
            // Skipped alone; whatever follows starts its own run.
            a = b;
            continue;
        }
        EffectMaterial& M = static_cast<EffectMaterial&>(*first);
        while (b < count && joinsRun(M, m_renderNodes[b].surface->material()))
            ++b;
        s32 s = s32(flags.passSelector);
        const s32 n = M.begin(context, s);
        if (n >= 1) {
            for (s32 p = 0; p < n; ++p) {
                PassParameters_* parameters = M.beginPass(context, s + p);
                for (s32 k = a; k < b; ++k) {
                    const RenderNode& node = m_renderNodes[k];
                    node.surface->render(graphics, parameters, m_matrices[3 * node.renderable].m,
                                         u32(s + p) | u32(m_flags[node.renderable]) << 16);
                }
                M.endPass(context, s + p);
            }
            s += n;
        }
        M.end(context, s);
        a = b;
    }
}

} // namespace Qv
