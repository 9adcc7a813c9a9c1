/*
 * Loads static meshes, copies them, and bounds, ray-tests and draws them in the space of the node
 * that carries them. render() gets three matrices and a visibility value from
 * calculateRenderMatrices(), stops if the bounding sphere is out of view, and otherwise calls
 * draw() for each pass of each surface's material. draw() can then walk the surface's tree of
 * bounding spheres and send just the index ranges in view. Each mesh owns its surface array, while
 * the geometry can be shared between copies.
 */
#include "render/multistreamstaticmesh.h"

#include <cstdint>

#include "base/inputstream.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "scene/camera.h"
#include "scene/frustum.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"

namespace Qv {

namespace {

MultiStreamStaticMesh_creator staticMeshCreator;

} // namespace

template<>
TypeInfo_WithCreatorDerived<Fp::Mesh_creator>
    TypeInfoableDerived<Fp::kTypeMultiStreamStaticMesh, Fp::Mesh, MultiStreamStaticMesh,
                        MultiStreamStaticMesh_creator>::m_stypeInfo(Fp::kTypeMultiStreamStaticMesh,
                                                                    "MultiStreamStaticMesh", Fp::Mesh::m_stypeInfo,
                                                                    staticMeshCreator);

Fp::Mesh *MultiStreamStaticMesh_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new MultiStreamStaticMesh(stream, meta);
}

// ---------------------------------------------------------------- surfaces

void MultiStreamStaticMeshSurface::load(InputStream &stream, ModelMeta &meta)
{
    readHead(stream, meta);
    createGeometry();
    MultiStreamGeometry &g = *m_geometry;
    g.readIndexType(stream);
    // Static surfaces take the short-form kinds 0 to 6.
    g.readStreamDeclarations(stream, 7, m_streamFlags);
    g.readNodes(stream);
    g.readIndices(stream);
    g.readVertexData(stream);
    g.checkDrawable(staticVertexUsages, false);
    g.checkPositions();
    g.applyByteOrder(m_platform);
    g.checkRanges();
}

void MultiStreamStaticMeshSurface::cloneInto(bool duplicateMaterial, bool duplicateGeometry,
                                             MultiStreamStaticMeshSurface &target) const
{
    shareInto(duplicateMaterial, duplicateGeometry, target);
}

void MultiStreamStaticMeshSurface::freeFromMainMemory()
{
    // Copies made without duplicating geometry hold this same geometry object, so releasing its
    // data here reaches them as well.
    if (m_geometry)
        m_geometry->freeFromMainMemory();
}

void MultiStreamStaticMeshSurface::updateAabb(Aabb_float &box) const
{
    if (m_geometry)
        m_geometry->updateAabb(box);
}

void MultiStreamStaticMeshSurface::getGeometry(DynamicArray<Point3_float> &points) const
{
    if (m_geometry)
        m_geometry->getGeometry(points);
}

namespace {

// Draws indices [start, end) of the bound index buffer.
void drawRange(u32 indexType, u32 start, u32 end)
{
    // glDrawElements takes its offset in bytes: index 300 lies at byte 600 with 16-bit indices and
    // at byte 1200 with 32-bit ones. Any type but Index16 is taken as 32-bit, so draw() rules out
    // others beforehand.
    const GLsizei count = GLsizei(end - start);
    if (indexType == MultiStreamGeometry::Index16)
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void *>(std::uintptr_t(start) * 2));
    else
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void *>(std::uintptr_t(start) * 4));
}

// The nodes still to visit while a surface's tree is walked (main thread
// only; it keeps its storage from frame to frame).
DynamicArray<const MultiStreamNode *> walkStack;

} // namespace

void MultiStreamStaticMeshSurface::draw(Graphics &graphics, PassParameters_ *pass, const float *matrices,
                                        u32 word) const
{
    if (!bindStreams(graphics, pass, staticVertexUsages, false))
        return;
    const MultiStreamGeometry &g = *m_geometry;
    if (Material *m = m_material.get())
        m->setPass(graphics, pass, matrices, word);
    if (g.m_indexType != MultiStreamGeometry::Index16 && g.m_indexType != MultiStreamGeometry::Index32)
        fatalStop("mesh surface: only surfaces with 16- or 32-bit indices can be drawn");

    const Fp::Frustum *frustum = graphics.getFrustum();
    // The tree is not walked when bits 16 and 17 of the word hold 1, when there is no node below
    // the root, or when no frustum is set. render() packs visibility into those bits, so pass 2
    // with visibility 1 arrives as 0x10002.
    if (((word >> 16) & 3u) == 1u || g.m_nodeCount <= 1 || !frustum) {
        if (g.m_indexCount > 0)
            drawRange(g.m_indexType, 0, u32(g.m_indexCount));
        return;
    }

    // The world-view matrix is the second of the three.
    Matrix_float worldView;
    for (int i = 0; i < 16; ++i)
        worldView.m[i] = matrices[16 + i];
    // The pending range; its start is meaningful once its end is not -1.
    u32 start = 0;
    u32 end = 0;
    bool pending = false;
    walkStack.removeAll();
    // The root is the mesh itself, bounded before: its first child, then its second.
    if (g.m_nodes[0].secondChild)
        walkStack.add(g.m_nodes[0].secondChild);
    // The stack hands back the last entry added, so the first child goes on after the second. Node
    // 1 exists because trees of one node or fewer were drawn above.
    walkStack.add(&g.m_nodes[1]);
    while (!walkStack.isEmpty()) {
        const MultiStreamNode *node = walkStack.last();
        walkStack.chop(walkStack.getCount() - 1);
        BoundingSphere_float sphere;
        node->sphere.getTransformed(worldView, sphere);
        const s32 visibility = frustum->boundSphere(Point3_float(sphere.centre), sphere.radius);
        if (visibility == Fp::boundOutside)
            continue;
        // A node partly in view is split if it has children. One fully inside, or without a second
        // child, is drawn whole, which relies on an inner node's range covering the indices of its
        // descendants.
        if (visibility != Fp::boundInside && node->secondChild) {
            // The first child (the next node) is visited before the second.
            walkStack.add(node->secondChild);
            walkStack.add(node + 1);
            continue;
        }
        // Ranges that touch are joined into one draw call. With nodes covering 0 to 30, 30 to 90
        // and 120 to 150, the second extends the range to 90; the third starts elsewhere, so 0 to
        // 90 is drawn and a new range opens at 120.
        if (!pending || node->firstIndex != end) {
            if (pending && end > start)
                drawRange(g.m_indexType, start, end);
            start = node->firstIndex;
            end = node->firstIndex;
            pending = true;
        }
        end += node->indexCount;
    }
    // The last range has no successor to push it out, so it is drawn here.
    if (pending && end > start)
        drawRange(g.m_indexType, start, end);
}

// ---------------------------------------------------------------- the mesh

MultiStreamStaticMesh::MultiStreamStaticMesh(InputStream &stream, ModelMeta &meta)
{
    m_sphere.centre.x = stream.fread_float();
    m_sphere.centre.y = stream.fread_float();
    m_sphere.centre.z = stream.fread_float();
    m_sphere.radius = stream.fread_float();
    // A surface record takes at least 37 bytes.
    allocateSurfaces(Fp::readModelCount(stream, 37, "mesh surface count"));
    // A trapped stop inside a surface record ends the constructor: the
    // surfaces go with it.
    try {
        for (s32 i = 0; i < m_surfaceCount; ++i)
            m_surfaces[i].load(stream, meta);
    } catch (...) {
        // C++ does not run the destructor of an object whose constructor throws, so the array has
        // to be released here before the exception goes on.
        delete[] m_surfaces;
        m_surfaces = nullptr;
        throw;
    }
}

MultiStreamStaticMesh::~MultiStreamStaticMesh()
{
    delete[] m_surfaces;
}

void MultiStreamStaticMesh::allocateSurfaces(s32 n)
{
    delete[] m_surfaces;
    m_surfaces = n > 0 ? new MultiStreamStaticMeshSurface[size_t(n)] : nullptr;
    m_surfaceCount = n;
}

// The kept surfaces are new objects sharing the old ones' materials and geometry, so pointers to
// the former surfaces end here. With four surfaces and i = 1, surfaces 2 and 3 become 1 and 2.
void MultiStreamStaticMesh::removeSurface(s32 i)
{
    if (i < 0 || i >= m_surfaceCount)
        return;
    const s32 n = m_surfaceCount - 1;
    MultiStreamStaticMeshSurface *kept = n > 0 ? new MultiStreamStaticMeshSurface[size_t(n)] : nullptr;
    for (s32 k = 0, j = 0; k < m_surfaceCount; ++k)
        if (k != i)
            m_surfaces[k].cloneInto(false, false, kept[j++]);
    delete[] m_surfaces;
    m_surfaces = kept;
    m_surfaceCount = n;
}

void MultiStreamStaticMesh::getBoundingSphere(const Fp::Space &space, BoundingSphere_float &sphere) const
{
    m_sphere.getTransformed(space.getWorldMatrix(), sphere);
}

s32 MultiStreamStaticMesh::bound(const Fp::Space &space, const Fp::Camera &camera)
{
    return camera.bound(space.getWorldMatrix(), m_sphere);
}

s32 MultiStreamStaticMesh::bound(const Fp::Frustum &frustum, const Matrix_float &modelView) const
{
    BoundingSphere_float sphere;
    m_sphere.getTransformed(modelView, sphere);
    return frustum.boundSphere(Point3_float(sphere.centre), sphere.radius);
}

float MultiStreamStaticMesh::intersectSegmentMin(const Fp::Space &space, const Point3_float &start,
                                                 const Vector3_float &vector,
                                                 const Fp::RenderableSurface *&hit) const
{
    // The segment goes into mesh space once, instead of every triangle into world space. The
    // vector is not normalised, so hit values keep their meaning: under a scale of 2, start x 4
    // and vector x 4 become 2 and 2, and a hit at 0.5 is x 3 here and x 6 in the world.
    Matrix_float inverse;
    space.getWorldMatrix().getInverse(inverse);
    const Point3_float o = inverse.transformPoint(start);
    const Vector3_float d = inverse.transformVector(vector);
    float best = 2.0f;
    DynamicArray<Point3_float> points;
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        points.removeAll();
        m_surfaces[i].getGeometry(points);
        const float nearest = nearestTriangleHit(o, d, points);
        if (nearest < best) {
            best = nearest;
            hit = &m_surfaces[i];
        }
    }
    return best;
}

void MultiStreamStaticMesh::addTo(Fp::Space &space, Fp::Scene &scene)
{
    // A mesh without surfaces can be loaded but stays out of the scene. removeFrom() makes the
    // same test, so take the mesh out before its last surface is removed.
    if (m_surfaceCount > 0)
        Fp::Mesh::addTo(space, scene);
}

void MultiStreamStaticMesh::removeFrom(Fp::Space &space, Fp::Scene &scene)
{
    if (m_surfaceCount > 0)
        Fp::Mesh::removeFrom(space, scene);
}

Fp::Mesh *MultiStreamStaticMesh::clone(u32 word, const ModelMeta &source, ModelMeta &destination) const
{
    MultiStreamStaticMesh *copy = new MultiStreamStaticMesh();
    copy->m_sphere = m_sphere;
    copy->allocateSurfaces(m_surfaceCount);
    // Without duplication the surface must not keep the source model's material, so the loop swaps
    // in the destination's own.
    const bool duplicate = word == 0xFFFFFFFFu;
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        m_surfaces[i].cloneInto(duplicate, false, copy->m_surfaces[i]);
        if (duplicate)
            continue;
        // The target model's material of the same index.
        if (Material *m = m_surfaces[i].material())
            copy->m_surfaces[i].m_material = destination.materialAt(u32(source.index(*m)), "mesh copy material");
    }
    return copy;
}

Fp::Mesh *MultiStreamStaticMesh::clone(bool duplicateMaterials, bool duplicateGeometry) const
{
    MultiStreamStaticMesh *copy = new MultiStreamStaticMesh();
    copy->m_sphere = m_sphere;
    copy->allocateSurfaces(m_surfaceCount);
    for (s32 i = 0; i < m_surfaceCount; ++i)
        m_surfaces[i].cloneInto(duplicateMaterials, duplicateGeometry, copy->m_surfaces[i]);
    return copy;
}

// buffer must hold 48 floats. The matrices and visibility are set even when the result is null,
// which happens when the low two bits of visibility are 0. Without a frustum the mesh counts as
// inside.
float *MultiStreamStaticMesh::calculateRenderMatrices(u32 &visibility, float *buffer, Graphics &graphics,
                                                      const Matrix_float &world, u32) const
{
    Matrix_float *m = reinterpret_cast<Matrix_float *>(buffer);
    m[0] = world;
    multiply(&m[1], &graphics.getViewMatrix(), &m[0]);
    multiply(&m[2], &graphics.getProjectionMatrix(), &m[1]);
    const Fp::Frustum *frustum = graphics.getFrustum();
    visibility = u32(frustum ? bound(*frustum, m[1]) : Fp::boundInside);
    return (visibility & 3u) ? buffer : nullptr;
}

void MultiStreamStaticMesh::render(Graphics &graphics, const Matrix_float &world, const RenderFlags &flags) const
{
    alignas(16) float matrices[3 * 16];
    u32 visibility = 0;
    if (!calculateRenderMatrices(visibility, matrices, graphics, world, 0) || m_surfaceCount == 0)
        return;
    GraphicsContext &context = graphics.getContext();
    const s32 base = s32(flags.passSelector);
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        Material *material = m_surfaces[i].material();
        if (!material)
            continue;
        // begin() gives the number of passes, numbered from the selector on: selector 2 with 3
        // passes runs 2, 3 and 4, and end() gets 5. A count of zero or less runs none, and end()
        // gets the selector itself.
        const s32 n = material->begin(context, base);
        for (s32 p = base; p < base + n; ++p) {
            PassParameters_ *pass = material->beginPass(context, p);
            m_surfaces[i].draw(graphics, pass, matrices, u32(p) | visibility << 16);
            material->endPass(context, p);
        }
        material->end(context, base + (n > 0 ? n : 0));
    }
}

void MultiStreamStaticMesh::addTo(ModelMeta &meta) const
{
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        meta.addRenderableSurface(m_surfaces[i]);
        if (Material *m = m_surfaces[i].material())
            m->addTo(meta);
    }
}

bool MultiStreamStaticMesh::equals(const Fp::Mesh &other) const
{
    if (other.getTypeId() != Fp::kTypeMultiStreamStaticMesh || other.nSurfaces() != m_surfaceCount)
        return false;
    if (m_surfaceCount == 0)
        return true;
    fatalStop("static mesh: comparing meshes with surfaces is not supported");
}

void MultiStreamStaticMesh::calculateAabb(Aabb_float &box)
{
    // The surfaces extend the box they are given, so it has to start empty; a mesh without
    // surfaces leaves it that way.
    box.setEmpty();
    for (s32 i = 0; i < m_surfaceCount; ++i)
        m_surfaces[i].updateAabb(box);
}

} // namespace Qv
