#pragma once
// Qv::Fp::GeneralMesh (type 49153, "Fp::GeneralMesh"): the editable mesh
// kind. Its surfaces hold plain per-vertex arrays (positions, normals, any
// number of texture coordinate sets, colours), triangles as vertex indices,
// and modifiers (render/meshsurfacemodifier.h) that derive a deformed copy
// of the surface. This target does not draw general meshes (the
// multi-stream kinds are the drawable ones): they load, copy, compare and
// answer ray tests; drawing them is the fatal stop.
//
// Record (little-endian), after the type id: the bounding sphere (centre,
// radius), u32 surface count, then per surface: u32 material index, u8
// indexed flag, u32 position count and the positions (three f32), u32 normal
// count and the normals, u32 coordinate set count and per set a u8 kind and
// its coordinates (kind 0: u32 count and two f32 each; 1 to 3: u32 count and
// three f32 each; 4 and 5: u32 count and four f32 each; any other kind:
// nothing), u32 colour count and the colours (four f32), u32 triangle count
// and three i32 vertex indices each, u32 modifier count and per modifier its
// u32 type id (0: an empty entry) and record. An index that is not below the
// position count is the orderly stop.
#include "base/dynamicarray.h"
#include "base/point2_float.h"
#include "render/meshsurfacemodifier.h"
#include "scene/mesh.h"

namespace Qv {

// Four floats of a coordinate set.
struct Point4_float : Tuple4_float
{
    Point4_float() = default;
    constexpr Point4_float(float x_, float y_, float z_, float w_) : Tuple4_float(x_, y_, z_, w_) {}
};

// A 32-bit attribute value of the general surfaces' attribute lists.
struct SimpleAttribute
{
    u32 value = 0;
    bool operator==(const SimpleAttribute &o) const { return value == o.value; }
};

namespace Fp {

class GeneralMesh;

class GeneralMeshSurface : public MeshSurface
{
public:
    struct TexCoords
    {
        // 0: two-dimensional; 1 to 3: three-dimensional; 4, 5: four-dimensional;
        // any other kind has no coordinates.
        s32 kind = 0;
        DynamicArray<Point2_float> coords2;
        DynamicArray<Point3_float> coords3;
        DynamicArray<Point4_float> coords4;

        bool operator==(const TexCoords &o) const;
    };

    struct Triangle
    {
        s32 v[3];
        bool operator==(const Triangle &o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
    };

    using IndexLists = DynamicArray<DynamicArray<s32>>;

    GeneralMeshSurface() = default;
    // Destroys the modifiers and releases the material.
    ~GeneralMeshSurface() override;
    GeneralMeshSurface(const GeneralMeshSurface &) = delete;
    GeneralMeshSurface &operator=(const GeneralMeshSurface &) = delete;

    // Reads the surface record.
    void load(InputStream &stream, ModelMeta &meta);

    Material *material() const override { return m_material.get(); }
    void setMaterial(Material &material) override { m_material = &material; }
    void freeFromMainMemory() override {}
    // Lets every modifier write into a scratch surface, then the fatal stop:
    // general surfaces are not drawn here.
    void render(Graphics &graphics, PassParameters_ *pass, const float *matrices, u32 word) override;

    // The smallest segment parameter of a hit on the surface's triangles (2.0: none).
    float intersectSegmentMin(const Point3_float &start, const Vector3_float &vector) const;
    // A copy for another model: the material of the same index in the target
    // table, the data and copies of the modifiers.
    void cloneTo(GeneralMeshSurface &target, const ModelMeta &source, ModelMeta &destination) const;
    // The same material object, flag and data; a surface with modifiers
    // equals no surface.
    bool equals(const GeneralMeshSurface &other) const;

    s32 getModifierCount() const { return m_modifiers.getCount(); }

    GeneralMesh *m_mesh = nullptr;
    SharedPointer<Material> m_material;
    bool m_indexed = false;
    DynamicArray<Point3_float> m_positions;
    DynamicArray<Vector3_float> m_normals;
    DynamicArray<TexCoords> m_texCoords;
    DynamicArray<ColorRgba4f> m_colors;
    DynamicArray<Triangle> m_triangles;
    IndexLists m_strips1;
    IndexLists m_strips2;
    // Owned; null for an empty entry.
    DynamicArray<MeshSurfaceModifier *> m_modifiers;
    s32 m_worldSpaceModifierCount = 0;
    DynamicArray<s32> m_integers;
    DynamicArray<DynamicArray<SimpleAttribute>> m_attributes1;
    DynamicArray<DynamicArray<SimpleAttribute>> m_attributes2;
};

class GeneralMesh_creator : public Mesh_creator
{
public:
    Mesh *create(InputStream &stream, ModelMeta &meta) const override;
};

class GeneralMesh : public TypeInfoableDerived<kTypeGeneralMesh, Mesh, GeneralMesh, GeneralMesh_creator>
{
public:
    GeneralMesh() = default;
    ~GeneralMesh() override;

    // Reads the mesh record in place of any surfaces the mesh held.
    void load_(InputStream &stream, ModelMeta &meta);

    // --- Renderable
    s32 nSurfaces() const override { return m_surfaces.getCount(); }
    const RenderableSurface *surface(s32 i) const override { return m_surfaces[i]; }
    RenderableSurface *surface(s32 i) override { return m_surfaces[i]; }
    GeneralMeshSurface &generalSurface(s32 i) const { return *m_surfaces[i]; }
    void removeSurface(s32 i) override;
    // Not supported: the fatal stop.
    void getBoundingSphere(const Space &space, BoundingSphere_float &sphere) const override;
    // The camera's bound of the local sphere under the node's world matrix.
    s32 bound(const Space &space, const Camera &camera) override;
    // Not supported: the fatal stop.
    s32 bound(const Frustum &frustum, const Matrix_float &modelView) const override;
    // The segment moved into the mesh's space and tested against every
    // surface; 2.0 (and hit untouched) when it meets none.
    float intersectSegmentMin(const Space &space, const Point3_float &start, const Vector3_float &vector,
                              const RenderableSurface *&hit) const override;

    // --- Mesh
    // Materials always come from the target table by index (the word is not looked at).
    Mesh *clone(u32 word, const ModelMeta &source, ModelMeta &destination) const override;
    // Not supported: the fatal stop.
    Mesh *clone(bool duplicateMaterials, bool duplicateGeometry) const override;
    void render(Graphics &graphics, const Matrix_float &world, const RenderFlags &flags) const override;
    void getBoundingSphere(BoundingSphere_float &sphere) const override { sphere = m_sphere; }
    // Each surface's material, then its modifiers.
    void addTo(ModelMeta &meta) const override;
    bool equals(const Mesh &other) const override;
    void resolveReferences(ModelMeta &meta) override;
    using Mesh::addTo;
    using Mesh::getBoundingSphere;

    BoundingSphere_float m_sphere = BoundingSphere_float(Tuple3_float(0.0f, 0.0f, 0.0f), 0.0f);
    // Owned.
    DynamicArray<GeneralMeshSurface *> m_surfaces;
    s32 m_worldSpaceModifierCount = 0;

private:
    void destroySurfaces();
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Mesh_creator>
    TypeInfoableDerived<Fp::kTypeGeneralMesh, Fp::Mesh, Fp::GeneralMesh, Fp::GeneralMesh_creator>::m_stypeInfo;

} // namespace Qv
