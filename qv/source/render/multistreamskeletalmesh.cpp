/*
 * Loads, copies, bounds, ray-tests and draws meshes whose vertices are blended from the joint
 * matrices of a skeleton. A mesh arrives in two stages: the constructor reads surfaces that carry
 * a skeleton number, and resolveReferences() later turns the numbers into skeletons, which
 * drawing, CPU skinning and the bounding joint depend on. A surface's render() sends its
 * skeleton's palette to the pass program, while getDeformedGeometry() blends the same matrices on
 * the CPU for intersectSegmentMin(). Copies share geometry, but their skeletons are looked up
 * again in the destination model.
 */
#include "render/multistreamskeletalmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/half.h"
#include "base/inputstream.h"
#include "render/gles.h"
#include "render/graphics.h"
#include "render/passparameters.h"
#include "scene/camera.h"
#include "scene/frustum.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/scene.h"
#include "scene/skeleton.h"

namespace Qv {

namespace {

// Defined ahead of the type info below, which refers to it, so within this file it is initialised
// first.
MultiStreamSkeletalMesh_creator skeletalMeshCreator;

// The rows of the palette of one draw (main thread only; it keeps its storage
// from frame to frame and grows with the largest skeleton drawn).
DynamicArray<float> paletteRows;

[[noreturn]] void stopSkinning(const char *what)
{
    char message[128];
    std::snprintf(message, sizeof message, "skeletal mesh surface: %s", what);
    fatalStop(message);
}

// The elements of stream 0 that skinning on the CPU reads: the last element
// of each usage counts; joint indices by their type.
struct SkinElements {
    const VertexElement *position = nullptr;
    const VertexElement *weights = nullptr;
    // One slot for each supported index type, with -1 for a type the stream lacks; an offset of 0
    // is a real element, hence the tests for >= 0. getDeformedGeometry() uses the slot number as
    // the kind of decoding.
    s32 jointOffsets[3] = {-1, -1, -1}; // UByte4, UByte4_Reversed, Float4

    explicit SkinElements(const VertexStream &s)
    {
        for (const VertexElement &e : s.elements) {
            if (e.usage == VertexElementUsage::Position)
                position = &e;
            else if (e.usage == VertexElementUsage::JointWeights)
                weights = &e;
            else if (e.usage == VertexElementUsage::JointIndices) {
                if (e.type == VertexElementType::UByte4)
                    jointOffsets[0] = e.offset;
                else if (e.type == VertexElementType::UByte4_Reversed)
                    jointOffsets[1] = e.offset;
                else if (e.type == VertexElementType::Float4)
                    jointOffsets[2] = e.offset;
            }
        }
    }
    bool hasJointIndices() const { return jointOffsets[0] >= 0 || jointOffsets[1] >= 0 || jointOffsets[2] >= 0; }
    // Why these elements cannot be skinned, or null.
    const char *problem() const
    {
        if (!position || (position->type != VertexElementType::Float3 && position->type != VertexElementType::Half3))
            return "positions must be Float3 or Half3 to be skinned";
        if (!weights || (weights->type != VertexElementType::UByte4N && weights->type != VertexElementType::Float4))
            return "joint weights must be UByte4N or Float4 to be skinned";
        return nullptr;
    }
};

} // namespace

template<>
TypeInfo_WithCreatorDerived<Fp::Mesh_creator>
    TypeInfoableDerived<Fp::kTypeMultiStreamSkeletalMesh, Fp::Mesh, MultiStreamSkeletalMesh,
                        MultiStreamSkeletalMesh_creator>::m_stypeInfo(Fp::kTypeMultiStreamSkeletalMesh,
                                                                      "MultiStreamSkeletalMesh",
                                                                      Fp::Mesh::m_stypeInfo, skeletalMeshCreator);

Fp::Mesh *MultiStreamSkeletalMesh_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new MultiStreamSkeletalMesh(stream, meta);
}

// ---------------------------------------------------------------- surfaces

MultiStreamSkeletalMeshSurface::MultiStreamSkeletalMeshSurface() = default;
MultiStreamSkeletalMeshSurface::~MultiStreamSkeletalMeshSurface() = default;

// The reads follow the order of the record, so none can move without shifting the ones behind it.
void MultiStreamSkeletalMeshSurface::load(InputStream &stream, ModelMeta &meta)
{
    readHead(stream, meta);
    m_skeletonNumber = stream.fread_u32();
    createGeometry();
    MultiStreamGeometry &g = *m_geometry;
    g.readIndexType(stream);
    // Skeletal surfaces take every short-form kind (0 to 9).
    g.readStreamDeclarations(stream, MultiStreamGeometry::shortKindCount, m_streamFlags);
    g.readIndices(stream);
    g.readVertexData(stream);
    g.checkDrawable(skeletalVertexUsages, true);
    // What the skinned geometry (hits, bounds) reads is checked here, where a
    // stop can still name the file.
    if (g.m_vertexCount > 0 && g.m_streamCount > 0) {
        // A surface with no joint indices passes here, since getDeformedGeometry() returns no
        // points for it before it looks at the element types.
        const SkinElements elements(g.m_streams[0]);
        if (elements.hasJointIndices())
            if (const char *problem = elements.problem()) {
                char message[128];
                std::snprintf(message, sizeof message, "skeletal mesh surface: %s", problem);
                Fp::stopOnModelFile(message);
            }
    }
    // Indices and vertex data were read in the platform's byte order, so code that needs their
    // values belongs after this call.
    g.applyByteOrder(m_platform);
    g.checkRanges();
}

// m_skeleton is left to the caller because the two uses differ: removeSurface() hands over the
// same skeleton, while clone() picks the one at the same place in the destination model.
void MultiStreamSkeletalMeshSurface::cloneInto(bool duplicateMaterial, bool duplicateGeometry,
                                               MultiStreamSkeletalMeshSurface &target) const
{
    shareInto(duplicateMaterial, duplicateGeometry, target);
    target.m_skeletonNumber = m_skeletonNumber;
}

void MultiStreamSkeletalMeshSurface::freeFromMainMemory() {}

void MultiStreamSkeletalMeshSurface::free() {}

// Matrices are column-major, so one row gathers every fourth float, the last being the
// translation. Joint 2 starts at float 24, and its second row takes m[1], m[5], m[9] and m[13] to
// floats 28 to 31. The caller provides room for 12 floats per joint.
s32 MultiStreamSkeletalMeshSurface::writePalette(const Fp::Skeleton &skeleton, float *rows)
{
    const Matrix_float *v = skeleton.getVertexMatrices();
    const s32 n = skeleton.getNJoints();
    for (s32 j = 0; j < n; ++j) {
        const float *m = v[j].m;
        float *r = rows + 12 * j;
        for (int row = 0; row < 3; ++row) {
            r[4 * row + 0] = m[row];
            r[4 * row + 1] = m[row + 4];
            r[4 * row + 2] = m[row + 8];
            r[4 * row + 3] = m[row + 12];
        }
    }
    return 3 * n;
}

// glUniform4fv writes to the program in use, so the pass program must already be current. Missing
// geometry, pass or skeleton, or no stream with its flag set, ends the call before any GL state is
// touched.
void MultiStreamSkeletalMeshSurface::render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 word)
{
    if (!m_geometry || !pass || !m_skeleton)
        return;
    bool any = false;
    for (s32 i = 0; i < m_geometry->m_streamCount; ++i)
        any = any || m_streamFlags[i];
    if (!any)
        return;
    const s32 location = pass->m_matrixUniforms[PassParameters::UniformJointMatrices];
    if (location >= 0 && m_skeleton->getNJoints() > 0) {
        const s32 floats = 12 * m_skeleton->getNJoints();
        // The shared buffer grows but does not shrink, so its count may exceed this skeleton's
        // need. The vector count therefore comes from writePalette(): 50 joints give 600 floats,
        // sent as 150 vectors.
        if (paletteRows.getCount() < floats)
            paletteRows.resize_tight(floats);
        const s32 vectors = writePalette(*m_skeleton, paletteRows.getItems());
        glUniform4fv(location, vectors, paletteRows.getItems());
    }
    if (!bindStreams(graphics, pass, skeletalVertexUsages, true))
        return;
    if (Material *m = m_material.get())
        m->setPass(graphics, pass, matrices, word);
    if (m_geometry->m_indexCount <= 0)
        return;
    // 32-bit indices as static surfaces draw them (every driver here has
    // OES_element_index_uint); other index types were refused at load.
    if (m_geometry->m_indexType == MultiStreamGeometry::Index16)
        glDrawElements(GL_TRIANGLES, GLsizei(m_geometry->m_indexCount), GL_UNSIGNED_SHORT, nullptr);
    else if (m_geometry->m_indexType == MultiStreamGeometry::Index32)
        glDrawElements(GL_TRIANGLES, GLsizei(m_geometry->m_indexCount), GL_UNSIGNED_INT, nullptr);
}

// Appends to points without clearing it, which is why intersectSegmentMin() empties the array
// between surfaces. Each use of a vertex is skinned afresh, so one shared by six triangles is
// blended six times.
void MultiStreamSkeletalMeshSurface::getDeformedGeometry(DynamicArray<Point3_float> &points) const
{
    const MultiStreamGeometry *g = m_geometry;
    if (!g || g->m_vertexCount == 0 || g->m_streamCount == 0 || !g->m_streams[0].data || !m_skeleton)
        return;
    const Matrix_float *vertexMatrices = m_skeleton->getVertexMatrices();
    const s32 joints = m_skeleton->getNJoints();
    const VertexStream &s = g->m_streams[0];

    // Surfaces of a model file were checked at load.
    const SkinElements elements(s);
    const VertexElement *position = elements.position;
    const VertexElement *weights = elements.weights;
    const s32 *jointOffsets = elements.jointOffsets;
    const bool wide = g->m_indexType == MultiStreamGeometry::Index32;
    if (g->m_indexType != MultiStreamGeometry::Index16 && !wide)
        stopSkinning("only surfaces with 16- or 32-bit indices can be skinned on the CPU");
    if (!g->m_indexData || !elements.hasJointIndices())
        return;
    if (const char *problem = elements.problem())
        stopSkinning(problem);

    const s32 vertices = s.vertexCount();
    points.reserve(points.getCount() + g->m_indexCount);
    for (s32 i = 0; i < g->m_indexCount; ++i) {
        const u32 index = wide ? vertexU32At(g->m_indexData + 4 * size_t(i)) : vertexU16At(g->m_indexData + 2 * i);
        if (index >= u32(vertices))
            continue;
        const u8 *vertex = s.data + size_t(index) * size_t(s.stride);
        const Point3_float p = readPosition(s, *position, s32(index));
        float w[4];
        const u8 *wp = vertex + weights->offset;
        // UByte4N stores each weight as a byte scaled by 1/255: 255 becomes 1 and 51 becomes about
        // 0.2. The weights are used as stored, with no step that makes them add up to 1.
        for (int k = 0; k < 4; ++k)
            w[k] = weights->type == VertexElementType::UByte4N ? float(wp[k]) * 0.003921569f : vertexFloatAt(wp + 4 * k);
        for (int kind = 0; kind < 3; ++kind) {
            if (jointOffsets[kind] < 0)
                continue;
            const u8 *jp = vertex + jointOffsets[kind];
            Point3_float sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 4; ++k) {
                // Kind 0 takes the bytes in order and kind 1 back to front, so weight 0 goes with
                // byte 3. Kind 2 rounds a float, 2.9 to joint 3; limiting it to 1e9 either way
                // first keeps the conversion within s32. A NaN leaves fmin as 1e9, far above a
                // real joint count, and so falls to joint 0.
                s32 j;
                if (kind == 0)
                    j = jp[k];
                else if (kind == 1)
                    j = jp[3 - k];
                else
                    j = s32(std::rint(std::fmax(std::fmin(vertexFloatAt(jp + 4 * k), 1e9f), -1e9f)));
                if (j < 0 || j >= joints)
                    j = 0;
                // Linear blending: the position is moved by each joint's matrix and the results
                // are added by weight. With weights 0.75 and 0.25 and moved x values 4 and 8, the
                // sum is 3 + 2 = 5.
                const Point3_float q = vertexMatrices[j].transformPoint(p);
                sum.x += w[k] * q.x;
                sum.y += w[k] * q.y;
                sum.z += w[k] * q.z;
            }
            points.add(sum);
        }
    }
}

// ---------------------------------------------------------------- the mesh

MultiStreamSkeletalMesh::MultiStreamSkeletalMesh() = default;

MultiStreamSkeletalMesh::MultiStreamSkeletalMesh(InputStream &stream, ModelMeta &meta)
{
    Fp::skipModelBytes(stream, 12);
    // The limit keeps the value from turning negative in s32. 0xFFFFFFFF becomes 0x7FFFFFFF, which
    // boundingMatrix() rejects as too large, whereas -1 would pass its upper test and index in
    // front of the matrices.
    m_boundingJoint = s32(std::min<u32>(stream.fread_u32(), 0x7FFFFFFFu));
    m_sphere.centre.x = stream.fread_float();
    m_sphere.centre.y = stream.fread_float();
    m_sphere.centre.z = stream.fread_float();
    m_sphere.radius = stream.fread_float();
    // A surface record takes at least 37 bytes.
    const s32 n = Fp::readModelCount(stream, 37, "skeletal mesh surface count");
    if (n == 0)
        Fp::stopOnModelFile("a skeletal mesh has no surface");
    allocateSurfaces(n);
    for (s32 i = 0; i < m_surfaceCount; ++i)
        m_surfaces[i].load(stream, meta);
}

MultiStreamSkeletalMesh::~MultiStreamSkeletalMesh()
{
    delete[] m_surfaces;
}

void MultiStreamSkeletalMesh::allocateSurfaces(s32 n)
{
    delete[] m_surfaces;
    m_surfaces = n > 0 ? new MultiStreamSkeletalMeshSurface[size_t(n)] : nullptr;
    m_surfaceCount = n;
}

Fp::Skeleton *MultiStreamSkeletalMesh::firstSkeleton() const
{
    return m_surfaceCount > 0 ? m_surfaces[0].skeleton() : nullptr;
}

// The result points into the skeleton's own matrices and is not the caller's to free. When it is
// null the callers differ: getBoundingSphere() passes on the untransformed sphere, while the
// frustum test reports outside.
const Matrix_float *MultiStreamSkeletalMesh::boundingMatrix() const
{
    const Fp::Skeleton *skeleton = firstSkeleton();
    if (!skeleton || m_boundingJoint >= skeleton->getNJoints())
        return nullptr;
    return &skeleton->getVertexMatrices()[m_boundingJoint];
}

// Builds a shorter array and moves the survivors up: with three surfaces and i = 1, surface 0
// stays 0 and surface 2 becomes 1. The old array is deleted, so pointers obtained from surface()
// must be fetched again.
void MultiStreamSkeletalMesh::removeSurface(s32 i)
{
    if (i < 0 || i >= m_surfaceCount)
        return;
    const s32 n = m_surfaceCount - 1;
    MultiStreamSkeletalMeshSurface *kept = n > 0 ? new MultiStreamSkeletalMeshSurface[size_t(n)] : nullptr;
    for (s32 k = 0, j = 0; k < m_surfaceCount; ++k) {
        if (k == i)
            continue;
        m_surfaces[k].cloneInto(false, false, kept[j]);
        // cloneInto() copies the skeleton number but not the pointer, so without this the kept
        // surfaces would have no skeleton.
        kept[j++].m_skeleton = m_surfaces[k].m_skeleton;
    }
    delete[] m_surfaces;
    m_surfaces = kept;
    m_surfaceCount = n;
}

void MultiStreamSkeletalMesh::getBoundingSphere(const Fp::Space &, BoundingSphere_float &sphere) const
{
    if (const Matrix_float *v = boundingMatrix())
        m_sphere.getTransformed(*v, sphere);
    else
        sphere = m_sphere;
}

s32 MultiStreamSkeletalMesh::bound(const Fp::Space &, const Fp::Camera &)
{
    return 3;
}

s32 MultiStreamSkeletalMesh::bound(const Fp::Frustum &frustum, const Matrix_float &modelView) const
{
    const Matrix_float *v = boundingMatrix();
    if (!v)
        return Fp::boundOutside;
    // The joint's vertex matrix acts first, then the model-view matrix.
    Matrix_float product;
    multiply(&product, &modelView, v);
    BoundingSphere_float sphere;
    m_sphere.getTransformed(product, sphere);
    return frustum.boundSphere(Point3_float(sphere.centre), sphere.radius);
}

float MultiStreamSkeletalMesh::intersectSegmentMin(const Fp::Space &, const Point3_float &start,
                                                   const Vector3_float &vector,
                                                   const Fp::RenderableSurface *&hit) const
{
    // 2.0 is returned when no surface yields a smaller value, and hit then keeps what the caller
    // put there. The strict comparison lets the earlier surface win a tie.
    float best = 2.0f;
    DynamicArray<Point3_float> points;
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        points.removeAll();
        m_surfaces[i].getDeformedGeometry(points);
        const float nearest = nearestTriangleHit(start, vector, points);
        if (nearest < best) {
            best = nearest;
            hit = &m_surfaces[i];
        }
    }
    return best;
}

// Without a resolved skeleton the mesh joins neither the updateables nor the renderables.
// removeFrom() makes the same test, so the first surface must keep its skeleton between the two
// calls.
void MultiStreamSkeletalMesh::addTo(Fp::Space &space, Fp::Scene &scene)
{
    Fp::Skeleton *skeleton = firstSkeleton();
    if (!skeleton)
        return;
    scene.addUpdateable(*skeleton);
    Fp::Mesh::addTo(space, scene);
}

void MultiStreamSkeletalMesh::removeFrom(Fp::Space &space, Fp::Scene &scene)
{
    Fp::Skeleton *skeleton = firstSkeleton();
    if (!skeleton)
        return;
    scene.removeUpdateable(*skeleton);
    Fp::Mesh::removeFrom(space, scene);
}

s32 MultiStreamSkeletalMesh::getModelMatrix(const Fp::Space &, Matrix_float &model) const
{
    model = m_modelMatrix;
    const Fp::Skeleton *skeleton = firstSkeleton();
    if (!skeleton || skeleton->getNJoints() == 0)
        return 0;
    // A negative determinant means a change of handedness: a scale of (-1, 1, 1) gives -1, while
    // two flipped axes give +1 again.
    return skeleton->getVertexMatrices()[0].getDeterminant3x3() < 0.0f ? modelMatrixMirrors : 0;
}

// Both metas need their skeleton collections before this runs, since each skeleton is translated
// by its position: the third of the source maps to the third of the destination. One that cannot
// be mapped is a fatal stop.
Fp::Mesh *MultiStreamSkeletalMesh::clone(u32 word, const ModelMeta &source, ModelMeta &destination) const
{
    const Fp::ModelComponentCollection_Skeleton *from = Fp::ModelComponentCollection_Skeleton::find(source);
    const Fp::ModelComponentCollection_Skeleton *to = Fp::ModelComponentCollection_Skeleton::find(destination);
    MultiStreamSkeletalMesh *copy = new MultiStreamSkeletalMesh();
    copy->m_boundingJoint = m_boundingJoint;
    copy->m_sphere = m_sphere;
    copy->allocateSurfaces(m_surfaceCount);
    // This one value of word gives the copy materials of its own; with any other, the material
    // shared by cloneInto() is replaced by the destination's material of the same index.
    const bool duplicate = word == 0xFFFFFFFFu;
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        const MultiStreamSkeletalMeshSurface &s = m_surfaces[i];
        MultiStreamSkeletalMeshSurface &c = copy->m_surfaces[i];
        s.cloneInto(duplicate, false, c);
        const s32 at = from && s.skeleton() ? from->indexOf(*s.skeleton()) : -1;
        if (at < 0 || !to || at >= to->getCount())
            fatalStop("model copy: a skeletal mesh's skeleton is not in the copy's skeleton collection");
        c.m_skeleton = to->at(at);
        c.m_skeletonNumber = u32(at);
        if (duplicate)
            continue;
        if (Material *m = s.material())
            c.m_material = destination.materialAt(u32(source.index(*m)), "mesh copy material");
    }
    return copy;
}

Fp::Mesh *MultiStreamSkeletalMesh::clone(bool, bool) const
{
    fatalStop("skeletal mesh: copies outside a model are not supported");
}

void MultiStreamSkeletalMesh::render(Graphics &, const Matrix_float &, const RenderFlags &) const
{
    fatalStop("skeletal mesh: skinned meshes draw only through a scene");
}

void MultiStreamSkeletalMesh::getBoundingSphere(BoundingSphere_float &) const
{
    fatalStop("skeletal mesh: the sphere lies in a joint's space, not the mesh's");
}

void MultiStreamSkeletalMesh::addTo(ModelMeta &meta) const
{
    for (s32 i = 0; i < m_surfaceCount; ++i) {
        meta.addRenderableSurface(m_surfaces[i]);
        if (Material *m = m_surfaces[i].material())
            m->addTo(meta);
        // A copy of the model then finds the skeleton even when no joint
        // node names it.
        if (Fp::Skeleton *skeleton = m_surfaces[i].skeleton())
            Fp::ModelComponentCollection_Skeleton::of(meta).add(*skeleton);
    }
}

bool MultiStreamSkeletalMesh::equals(const Fp::Mesh &other) const
{
    if (other.getTypeId() != Fp::kTypeMultiStreamSkeletalMesh || other.nSurfaces() != m_surfaceCount)
        return false;
    if (m_surfaceCount == 0)
        return true;
    fatalStop("skeletal mesh: comparing meshes with surfaces is not supported");
}

// The meta must already hold the skeletons. Surfaces are resolved first because the last check
// reads the joint count of surface 0's skeleton; the early return guards that same access.
void MultiStreamSkeletalMesh::resolveReferences(ModelMeta &meta)
{
    if (m_surfaceCount == 0)
        return;
    auto &collection = static_cast<Fp::ModelComponentCollection_Skeleton &>(
        meta.getModelComponentByTypeId(Fp::kTypeModelComponentCollection_Skeleton));
    for (s32 i = 0; i < m_surfaceCount; ++i)
        m_surfaces[i].m_skeleton = &collection.skeletonAt(m_surfaces[i].m_skeletonNumber, "skeleton number");
    Fp::checkModelIndex(u32(m_boundingJoint), m_surfaces[0].skeleton()->getNJoints(), "bounding joint");
}

} // namespace Qv
