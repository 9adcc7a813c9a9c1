/*
 * Keeps the lists that drawing walks, as plain pointers to objects owned elsewhere. Renderable
 * entries, their flags and their matrices are parallel lists tied by index, so removal leaves a
 * hole that a later node fills. Lights, cameras and updateable resources have no such partners,
 * and their lists close up on removal. Models are added by counting first, then letting each node
 * enter itself.
 */
#include "scene/scene.h"

#include <cstring>

#include "base/syserror.h"
#include "scene/model.h"

namespace Qv {

tScene<Fp::Tc>::~tScene() = default;

void tScene<Fp::Tc>::addRenderable(Fp::Space &space)
{
    for (s32 i = 0; i < m_renderables.getCount(); ++i) {
        if (!m_renderables[i]) {
            m_renderables[i] = &space;
            return;
        }
    }
    // The three lists grow together, so entry i owns m_flags[i] and m_matrices[3 * i] to
    // m_matrices[3 * i + 2].
    m_renderables.add(&space);
    m_flags.add(0);
    for (s32 k = 0; k < 3; ++k)
        m_matrices.add(Matrix_float::identity);
}

void tScene<Fp::Tc>::removeRenderable(Fp::Space &space)
{
    for (s32 i = 0; i < m_renderables.getCount(); ++i) {
        if (m_renderables[i] == &space) {
            // Closing the gap instead would shift later nodes away from their flags and matrices.
            m_renderables[i] = nullptr;
            return;
        }
    }
}

void tScene<Fp::Tc>::reserveRenderables(s32 n)
{
    // Free entries are used up first: for n = 5 with 2 free, room is made for 3 entries and 9
    // matrices.
    for (Fp::Space *space : m_renderables)
        if (!space)
            --n;
    if (n <= 0)
        return;
    m_renderables.reserve(m_renderables.getCount() + n);
    m_flags.reserve(m_flags.getCount() + n);
    m_matrices.reserve(m_matrices.getCount() + 3 * n);
}

void tScene<Fp::Tc>::add(Fp::Light &light)
{
    m_lights.add(&light);
}

void tScene<Fp::Tc>::remove(Fp::Light &light)
{
    for (s32 i = 0; i < m_lights.getCount(); ++i) {
        if (m_lights[i] == &light) {
            m_lights.removeAt(i);
            return;
        }
    }
    fatalStop("scene: the light to remove is not in the scene");
}

s32 tScene<Fp::Tc>::add(Fp::Camera &camera)
{
    for (s32 i = 0; i < m_cameras.getCount(); ++i)
        if (m_cameras[i].camera == &camera)
            return i;
    m_cameras.add(CameraEntry{&camera, false});
    // The index is a list position, so it shifts down when an earlier camera is removed.
    return m_cameras.getCount() - 1;
}

void tScene<Fp::Tc>::remove(Fp::Camera &camera)
{
    for (s32 i = 0; i < m_cameras.getCount(); ++i) {
        if (m_cameras[i].camera == &camera) {
            m_cameras.removeAt(i);
            return;
        }
    }
    fatalStop("scene: the camera to remove is not in the scene");
}

void tScene<Fp::Tc>::addUpdateable(UpdateableGraphicsResource &resource)
{
    for (UpdateableGraphicsResource *r : m_updateables)
        if (r == &resource)
            return;
    m_updateables.add(&resource);
}

void tScene<Fp::Tc>::removeUpdateable(UpdateableGraphicsResource &resource)
{
    for (s32 i = 0; i < m_updateables.getCount(); ++i) {
        if (m_updateables[i] == &resource) {
            m_updateables.removeAt(i);
            return;
        }
    }
}

u32 tScene<Fp::Tc>::depthKey(float z)
{
    u32 b;
    std::memcpy(&b, &z, sizeof b);
    // Negative floats have larger bits the lower they are, so they are negated; the others get the
    // top bit set. -1.0f (0xBF800000) gives 0x40800000 and 1.0f (0x3F800000) gives 0xBF800000.
    return (b & 0x80000000u) ? 0u - b : b ^ 0x80000000u;
}

namespace Fp {

namespace {

// Reserves room for the chosen nodes that carry a renderable, then hands
// each of them the scene.
template<class Chosen>
void addNodes(Scene &scene, tModel<Tc, 32u> &model, Chosen chosen)
{
    s32 count = 0;
    for (Space *space : model.m_spaces)
        if (chosen(*space) && space->getRenderable())
            ++count;
    scene.reserveRenderables(count);
    for (Space *space : model.m_spaces)
        if (chosen(*space))
            space->addTo(scene);
}

} // namespace

void Scene::add(tModel<Tc, 32u> &model)
{
    addNodes(*this, model, [](const Space &) { return true; });
}

void Scene::add_userFlagContains(tModel<Tc, 32u> &model, u32 mask)
{
    // A mask of 0 selects no node.
    addNodes(*this, model, [mask](const Space &space) { return (space.getUserFlags() & mask) != 0; });
}

void Scene::remove(tModel<Tc, 32u> &model)
{
    for (Space *space : model.m_spaces)
        space->removeFrom(*this);
}

} // namespace Fp
} // namespace Qv
