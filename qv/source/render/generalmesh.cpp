/*
 * Loads, copies, compares and ray-tests meshes made of plain vertex arrays; the drawing entry
 * points end in a fatal stop. The creator makes a mesh and load_ reads its sphere and surfaces,
 * each surface filling its own arrays and modifiers. Surfaces add their world-space modifier
 * counts to the mesh, so load_ clears that total and sets m_mesh before a surface loads. A ray
 * test moves the segment into mesh space once and keeps the smallest parameter over all surfaces,
 * with 2.0 for a miss.
 */
#include "render/generalmesh.h"

#include "base/inputstream.h"
#include "base/intersect.h"
#include "base/syserror.h"
#include "fp/forcelink.h"
#include "scene/camera.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/space.h"

namespace Qv {
namespace Fp {

namespace {

// Defined ahead of the type info in this file, so it is already constructed when the type info
// receives it.
GeneralMesh_creator generalMeshCreator;

// Reads a u32 count and that many records of bytesEach bytes straight into the array.
template<class T>
void readItems(InputStream &stream, DynamicArray<T> &items, const char *what)
{
    static_assert(sizeof(T) % 4 == 0, "records of 32-bit words");
    // One raw read fills the whole array, so T must have the layout of the stream's record, such
    // as three s32 in 12 bytes for a Triangle.
    const s32 n = readModelCount(stream, s32(sizeof(T)), what);
    items.resize(n);
    if (n > 0)
        stream.fread_(items.getItems(), n * s32(sizeof(T)));
}

[[noreturn]] void stopDrawing() { fatalStop("general mesh: drawing general meshes is not supported"); }

float intersectTriangle(const DynamicArray<Point3_float> &positions, const Point3_float &o, const Vector3_float &d,
                        s32 a, s32 b, s32 c)
{
    const s32 n = positions.getCount();
    // An index outside the positions makes the triangle a miss instead of a read past the array.
    // The strip lists rely on this, since load checks only m_triangles. The 2.0 equals the
    // starting minimum of intersectSegmentMin and so never lowers it.
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
        return 2.0f;
    return intersectSegmentVsTriangle(o, d, positions[a], positions[b], positions[c], 1e-6f);
}

} // namespace

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Mesh_creator>
    TypeInfoableDerived<Fp::kTypeGeneralMesh, Fp::Mesh, Fp::GeneralMesh, Fp::GeneralMesh_creator>::m_stypeInfo(
        Fp::kTypeGeneralMesh, "Fp::GeneralMesh", Fp::Mesh::m_stypeInfo, Fp::generalMeshCreator);

namespace Fp {

// ---------------------------------------------------------------- surfaces

bool GeneralMeshSurface::TexCoords::operator==(const TexCoords &o) const
{
    return kind == o.kind && coords2 == o.coords2 && coords3 == o.coords3 && coords4 == o.coords4;
}

GeneralMeshSurface::~GeneralMeshSurface() { m_modifiers.deleteAll(); }

// The smallest record read here has 29 bytes, the figure load_ uses for its surface count: 4 for
// the material index, 1 for the flag and 4 for each of six counts that are zero.
void GeneralMeshSurface::load(InputStream &stream, ModelMeta &meta)
{
    Material *material = meta.materialAt(stream.fread_u32(), "general mesh material");
    m_material = material;
    m_indexed = stream.fread_u8() != 0;
    readItems(stream, m_positions, "general mesh position count");
    readItems(stream, m_normals, "general mesh normal count");

    m_texCoords.resize(readModelCount(stream, 1, "general mesh coordinate set count"));
    for (TexCoords &set : m_texCoords) {
        // The kind decides how many bytes follow: kind 4 with 10 coordinates takes 4 bytes of
        // count and 160 of data, while a kind above 5 takes none and the next set starts at once.
        set.kind = stream.fread_u8();
        if (set.kind == 0)
            readItems(stream, set.coords2, "general mesh coordinate count");
        else if (set.kind >= 1 && set.kind <= 3)
            readItems(stream, set.coords3, "general mesh coordinate count");
        else if (set.kind == 4 || set.kind == 5)
            readItems(stream, set.coords4, "general mesh coordinate count");
    }

    readItems(stream, m_colors, "general mesh colour count");
    readItems(stream, m_triangles, "general mesh triangle count");
    const s32 vertices = m_positions.getCount();
    // The cast turns a negative index into a huge one, -1 into 4294967295, so one comparison with
    // the position count refuses both ends. Surfaces without the indexed flag are checked as well.
    for (const Triangle &t : m_triangles)
        for (s32 v : t.v)
            checkModelIndex(u32(v), vertices, "general mesh triangle index");

    m_modifiers.resize(readModelCount(stream, 4, "general mesh modifier count"));
    for (MeshSurfaceModifier *&modifier : m_modifiers) {
        // An id of 0 creates nothing, but the entry keeps its place in the list, so loops over
        // m_modifiers have to test for null.
        modifier = nullptr;
        const u32 id = stream.fread_u32();
        if (id != 0)
            modifier = createMeshSurfaceModifier(id, stream, meta);
    }
    m_worldSpaceModifierCount = 0;
    for (MeshSurfaceModifier *modifier : m_modifiers)
        if (modifier && modifier->transformsToWorldSpace())
            ++m_worldSpaceModifierCount;
    // The mesh total is added to, not set, so loading a surface twice into the same mesh would
    // count its modifiers twice.
    if (m_mesh)
        m_mesh->m_worldSpaceModifierCount += m_worldSpaceModifierCount;
}

void GeneralMeshSurface::render(Graphics &, PassParameters_ *, const float *, u32)
{
    // All modifiers get the same scratch surface in list order, so what one leaves in it is there
    // for the next.
    GeneralMeshSurface scratch;
    for (MeshSurfaceModifier *modifier : m_modifiers)
        if (modifier)
            modifier->modify(*this, scratch);
    stopDrawing();
}

float GeneralMeshSurface::intersectSegmentMin(const Point3_float &start, const Vector3_float &vector) const
{
    float best = 2.0f;
    auto test = [&](s32 a, s32 b, s32 c) {
        const float t = intersectTriangle(m_positions, start, vector, a, b, c);
        if (t < best)
            best = t;
    };
    if (!m_indexed) {
        // Positions past the last full triple are ignored: with 8 positions k takes 0 and 3, and
        // positions 6 and 7 are not tested.
        for (s32 k = 0; k + 3 <= m_positions.getCount(); k += 3)
            test(k, k + 1, k + 2);
        return best;
    }
    for (const Triangle &t : m_triangles)
        test(t.v[0], t.v[1], t.v[2]);
    // A strip moves on by one index per triangle: five indices give the entries 0 1 2, 1 2 3 and 2
    // 3 4. Lists shorter than three give none.
    for (const IndexLists *lists : {&m_strips1, &m_strips2})
        for (const DynamicArray<s32> &list : *lists)
            for (s32 k = 0; k + 3 <= list.getCount(); ++k)
                test(list[k], list[k + 1], list[k + 2]);
    return best;
}

void GeneralMeshSurface::cloneTo(GeneralMeshSurface &target, const ModelMeta &source, ModelMeta &destination) const
{
    // The material's index in the source table is looked up in the destination table, so the
    // destination must already hold its materials in the same order.
    if (Material *m = material())
        target.m_material = destination.materialAt(u32(source.index(*m)), "general mesh copy material");
    else
        target.m_material = nullptr;
    target.m_indexed = m_indexed;
    target.m_positions = m_positions;
    target.m_normals = m_normals;
    target.m_texCoords = m_texCoords;
    target.m_colors = m_colors;
    target.m_triangles = m_triangles;
    target.m_strips1 = m_strips1;
    target.m_strips2 = m_strips2;
    // The target owns its modifiers, so the old ones are deleted before their entries are
    // overwritten. Empty entries are copied as null to keep the positions.
    target.m_modifiers.deleteAll();
    target.m_modifiers.resize(m_modifiers.getCount());
    for (s32 i = 0; i < m_modifiers.getCount(); ++i)
        target.m_modifiers[i] = m_modifiers[i] ? m_modifiers[i]->clone(source, destination) : nullptr;
    // Only the surface's own count is set here; GeneralMesh::clone copies the mesh total itself.
    target.m_worldSpaceModifierCount = m_worldSpaceModifierCount;
    target.m_integers = m_integers;
    target.m_attributes1 = m_attributes1;
    target.m_attributes2 = m_attributes2;
}

bool GeneralMeshSurface::equals(const GeneralMeshSurface &other) const
{
    // Even a surface compared with itself is unequal once its modifier list has an entry, an empty
    // entry included.
    if (!m_modifiers.isEmpty() || !other.m_modifiers.isEmpty())
        return false;
    return material() == other.material() && m_indexed == other.m_indexed && m_positions == other.m_positions &&
           m_normals == other.m_normals && m_texCoords == other.m_texCoords && m_colors == other.m_colors &&
           m_triangles == other.m_triangles && m_strips1 == other.m_strips1 && m_strips2 == other.m_strips2;
}

// ---------------------------------------------------------------- the mesh

Mesh *GeneralMesh_creator::create(InputStream &stream, ModelMeta &meta) const
{
    GeneralMesh *mesh = new GeneralMesh();
    mesh->load_(stream, meta);
    return mesh;
}

GeneralMesh::~GeneralMesh() { destroySurfaces(); }

void GeneralMesh::destroySurfaces()
{
    // deleteAll destroys the surfaces and removeAll drops their entries, so a reload starts with
    // an empty list.
    m_surfaces.deleteAll();
    m_surfaces.removeAll();
}

void GeneralMesh::load_(InputStream &stream, ModelMeta &meta)
{
    m_sphere.centre.x = stream.fread_float();
    m_sphere.centre.y = stream.fread_float();
    m_sphere.centre.z = stream.fread_float();
    m_sphere.radius = stream.fread_float();
    destroySurfaces();
    // Must be zero before the loop, since each surface's load adds to it.
    m_worldSpaceModifierCount = 0;
    // A surface record takes at least 29 bytes.
    const s32 n = readModelCount(stream, 29, "general mesh surface count");
    m_surfaces.reserve(n);
    for (s32 i = 0; i < n; ++i) {
        GeneralMeshSurface *surface = new GeneralMeshSurface();
        // The surface joins the mesh before its record is read, so the mesh already owns it during
        // the load. The back pointer also comes first, because load reaches the total through it.
        m_surfaces.add(surface);
        surface->m_mesh = this;
        surface->load(stream, meta);
    }
}

void GeneralMesh::removeSurface(s32 i)
{
    // An index out of range is ignored. After a removal the later surfaces move down by one, which
    // a loop over indices has to allow for.
    if (i < 0 || i >= m_surfaces.getCount())
        return;
    delete m_surfaces[i];
    m_surfaces.removeAt(i);
}

void GeneralMesh::getBoundingSphere(const Space &, BoundingSphere_float &) const { stopDrawing(); }

s32 GeneralMesh::bound(const Space &space, const Camera &camera)
{
    return camera.bound(space.getWorldMatrix(), m_sphere);
}

s32 GeneralMesh::bound(const Frustum &, const Matrix_float &) const { stopDrawing(); }

float GeneralMesh::intersectSegmentMin(const Space &space, const Point3_float &start, const Vector3_float &vector,
                                       const RenderableSurface *&hit) const
{
    Matrix_float inverse;
    // An affine transform keeps the parameter along a segment, so a hit at 0.5 in mesh space is
    // also the midpoint of the world segment, and the result needs no conversion back.
    space.getWorldMatrix().getInverse(inverse);
    const Point3_float o = inverse.transformPoint(start);
    const Vector3_float d = inverse.transformVector(vector);
    float best = 2.0f;
    for (const GeneralMeshSurface *surface : m_surfaces) {
        const float t = surface->intersectSegmentMin(o, d);
        // With equal parameters the earlier surface stays the hit.
        if (t < best) {
            best = t;
            hit = surface;
        }
    }
    return best;
}

Mesh *GeneralMesh::clone(u32, const ModelMeta &source, ModelMeta &destination) const
{
    GeneralMesh *copy = new GeneralMesh();
    copy->m_sphere = m_sphere;
    copy->m_worldSpaceModifierCount = m_worldSpaceModifierCount;
    copy->m_surfaces.reserve(m_surfaces.getCount());
    for (const GeneralMeshSurface *surface : m_surfaces) {
        GeneralMeshSurface *target = new GeneralMeshSurface();
        copy->m_surfaces.add(target);
        // cloneTo does not touch m_mesh, so the link to the new mesh is set here.
        target->m_mesh = copy;
        surface->cloneTo(*target, source, destination);
    }
    return copy;
}

Mesh *GeneralMesh::clone(bool, bool) const { fatalStop("general mesh: copies outside a model copy are not supported"); }

void GeneralMesh::render(Graphics &, const Matrix_float &, const RenderFlags &) const { stopDrawing(); }

void GeneralMesh::addTo(ModelMeta &meta) const
{
    for (const GeneralMeshSurface *surface : m_surfaces) {
        if (Material *m = surface->material())
            m->addTo(meta);
        for (MeshSurfaceModifier *modifier : surface->m_modifiers)
            if (modifier)
                modifier->addTo(meta);
    }
}

void GeneralMesh::resolveReferences(ModelMeta &meta)
{
    for (GeneralMeshSurface *surface : m_surfaces)
        for (MeshSurfaceModifier *modifier : surface->m_modifiers)
            if (modifier)
                modifier->resolveReferences(meta);
}

bool GeneralMesh::equals(const Mesh &other) const
{
    // The type id is tested before the unchecked cast, and the equal counts keep the loop inside
    // both lists. Surfaces are compared in order, so the same ones in another order are unequal.
    if (other.getTypeId() != kTypeGeneralMesh || other.nSurfaces() != nSurfaces())
        return false;
    const GeneralMesh &o = static_cast<const GeneralMesh &>(other);
    for (s32 i = 0; i < nSurfaces(); ++i)
        if (!m_surfaces[i]->equals(*o.m_surfaces[i]))
            return false;
    return true;
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// A reference to this symbol makes the linker take in this object file, and with it the static
// type info above.
u8 generalMesh = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
