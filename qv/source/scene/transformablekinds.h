#pragma once
// The transformable kinds of model files, and the look-at constraint.
//
// Most nodes of a model are transformables of a kind: a node that draws a
// mesh, the collision and touch shapes of the modelling tool (sphere, box,
// capsule, rectangle, cornered unit cube), a library of materials, line
// strips and splines. Each kind reads its fields after the transformable
// record (little-endian). The engine draws only the mesh kind; the table
// host reads the shapes, the GUI hits rectangles with segments.
//
//   4098 mesh            u32 mesh number (into the mesh collection, 45057)
//   4100 sphere          f32 radius
//   4101 material lib    u32 count, count u32 material indexes
//   4102 cornered cube   nothing
//   4103 box             three f32
//   4104 capsule         two f32
//   4105 rectangle       f32 extent along the node's y axis, f32 along its x
//   4128 line strips     u32 count, per strip: u32 k, k points (3 f32), u8 closed
//   4129 splines         u32 count, per entry: u32 spline type id (0: empty),
//                        the spline's record
//
// A model copy turns line-strip and spline nodes into plain transformables.
//
// The look-at constraint (53249; record: u32 owner transformable index, u32
// target space index, resolved after the load) turns its owner so that the
// owner's -z axis points at the target and its x axis stays horizontal.
#include "base/dynamicarray.h"
#include "scene/materialrepository.h"
#include "scene/space.h"

namespace Qv {

class Spline3_float;

namespace Fp {

class Mesh;
class Transformable_Mesh;

class Transformable_Mesh_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_Sphere_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_MaterialLib_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_CorneredUnitCube_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_MaxBox_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_MaxCapsule_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_MaxRectangle_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_LineStrips3_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class Transformable_Spline3_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};
class TransformableConstraint_LookAt_creator : public TransformableConstraint_creator
{
public:
    TransformableConstraint *create(InputStream &stream, ModelMeta &meta) const override;
};

// Visitors of mesh nodes (accept) and the mesh node's persistence hooks.
class Transformable_Mesh_avisitor : public AcyclicVisitor
{
public:
    virtual void visit(Transformable_Mesh &node) = 0;
};
class Transformable_Mesh_acvisitor : public AcyclicVisitor
{
public:
    virtual void visit(const Transformable_Mesh &node) = 0;
};
class Transformable_Mesh_loadVisitor : public AcyclicVisitor
{
public:
    virtual void visit(Transformable_Mesh &node, s32 parameter, InputStream &stream) = 0;
};
class Transformable_Mesh_saveVisitor : public AcyclicVisitor
{
public:
    virtual void visit(const Transformable_Mesh &node, s32 &size) = 0;
    virtual void visit(const Transformable_Mesh &node, BufferedOutputStream &stream) = 0;
};

// A node that draws a mesh: the mesh is the node's renderable (one
// reference, taken when the record is read).
class Transformable_Mesh
    : public TypeInfoableDerived<kTypeTransformable_Mesh, Transformable, Transformable_Mesh, Transformable_Mesh_creator>
{
public:
    Transformable_Mesh() = default;
    Transformable_Mesh(InputStream &stream, ModelMeta &meta);

    // With flags bit 1 the copy gets a copy of the mesh (the mesh's clone for
    // another model, with the flags as its word); otherwise it shares it.
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    // Mesh nodes have no part in the bounding-sphere calculators: fatal stops.
    void addTo(BoundingSphereCalculator_Fast_float &calculator) override;
    void addTo_pass1(BoundingSphereCalculator_Simple_float &calculator) override;
    void addTo_pass2(BoundingSphereCalculator_Simple_float &calculator) override;
    // The transformable's registration, then the mesh joins the meta's mesh
    // collection (once).
    void addTo(ModelMeta &meta) override;
    using Transformable::addTo;
    void accept(AcyclicVisitor &visitor) override;
    void accept(AcyclicVisitor &visitor) const override;
    bool load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor) override;
    bool saveSize(s32 &size, AcyclicVisitor &visitor) const override;
    bool save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const override;

    // The mesh (null when the collection's entry was empty).
    Mesh *getMesh() const;
    void setMesh(Mesh *mesh);
};

// A sphere shape: its radius (for the table host).
class Transformable_Sphere
    : public TypeInfoableDerived<kTypeTransformable_Sphere, Transformable, Transformable_Sphere,
                                 Transformable_Sphere_creator>
{
public:
    Transformable_Sphere() = default;
    Transformable_Sphere(InputStream &stream, ModelMeta &meta);
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    float m_radius = 0.0f;
};

// A node that carries shared materials.
class Transformable_MaterialLib
    : public TypeInfoableDerived<kTypeTransformable_MaterialLib, Transformable, Transformable_MaterialLib,
                                 Transformable_MaterialLib_creator>
{
public:
    Transformable_MaterialLib() = default;
    Transformable_MaterialLib(InputStream &stream, ModelMeta &meta);
    // The copy takes, for each material, the destination meta's material of
    // the index that the material has in the source meta.
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    // Nothing to draw: the scene is not told.
    void addTo(Scene &scene) override;
    void removeFrom(Scene &scene) override;
    // The transformable's registration, then the library's materials.
    void addTo(ModelMeta &meta) override;
    using Transformable::addTo;

    MaterialLib m_materials;
};

// A cube shape of unit size with a corner at the origin; no fields.
class Transformable_CorneredUnitCube
    : public TypeInfoableDerived<kTypeTransformable_CorneredUnitCube, Transformable, Transformable_CorneredUnitCube,
                                 Transformable_CorneredUnitCube_creator>
{
public:
    Transformable_CorneredUnitCube() = default;
    Transformable_CorneredUnitCube(InputStream &stream, ModelMeta &meta);
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
};

// A box shape: three dimensions, carried for the table host.
class Transformable_MaxBox
    : public TypeInfoableDerived<kTypeTransformable_MaxBox, Transformable, Transformable_MaxBox,
                                 Transformable_MaxBox_creator>
{
public:
    Transformable_MaxBox() = default;
    Transformable_MaxBox(InputStream &stream, ModelMeta &meta);
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    float m_dimensions[3] = {0.0f, 0.0f, 0.0f};
};

// A capsule shape: two dimensions, carried for the table host.
class Transformable_MaxCapsule
    : public TypeInfoableDerived<kTypeTransformable_MaxCapsule, Transformable, Transformable_MaxCapsule,
                                 Transformable_MaxCapsule_creator>
{
public:
    Transformable_MaxCapsule() = default;
    Transformable_MaxCapsule(InputStream &stream, ModelMeta &meta);
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    float m_dimensions[2] = {0.0f, 0.0f};
};

// A rectangle in the node's xy plane, centred on the node (touch areas).
class Transformable_MaxRectangle
    : public TypeInfoableDerived<kTypeTransformable_MaxRectangle, Transformable, Transformable_MaxRectangle,
                                 Transformable_MaxRectangle_creator>
{
public:
    Transformable_MaxRectangle() = default;
    Transformable_MaxRectangle(InputStream &stream, ModelMeta &meta);
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;

    // The smallest t in [0, 1] at which start + t vector meets the rectangle
    // (its world placement, with the world matrix's scale), or 2.0 when it
    // does not (callers test against 1.5).
    float intersectSegmentMin(const Point3_float &start, const Vector3_float &vector) const;

    float m_extentY = 0.0f;
    float m_extentX = 0.0f;
};

// Polylines for the table host.
class Transformable_LineStrips3
    : public TypeInfoableDerived<kTypeTransformable_LineStrips3, Transformable, Transformable_LineStrips3,
                                 Transformable_LineStrips3_creator>
{
public:
    struct LineStrip
    {
        DynamicArray<Tuple3_float> points;
        s32 pointCount = 0;
        bool closed = false;
    };

    Transformable_LineStrips3() = default;
    Transformable_LineStrips3(InputStream &stream, ModelMeta &meta);

    DynamicArray<LineStrip> m_strips;
};

// Splines, owned; entries may be empty.
class Transformable_Spline3
    : public TypeInfoableDerived<kTypeTransformable_Spline3, Transformable, Transformable_Spline3,
                                 Transformable_Spline3_creator>
{
public:
    Transformable_Spline3() = default;
    Transformable_Spline3(InputStream &stream, ModelMeta &meta);
    ~Transformable_Spline3() override;
    // Nothing to draw: the scene is not told.
    void addTo(Scene &scene) override;
    void removeFrom(Scene &scene) override;
    using Transformable::addTo;

    DynamicArray<Spline3_float *> m_splines;
};

// Turns its owner to look at a target node: the owner's -z axis points at
// the target's origin and its x axis stays horizontal (y is up). It hears
// when the target dies and then leaves the owner's matrix alone.
class TransformableConstraint_LookAt
    : public TypeInfoableDerived<kTypeTransformableConstraint_LookAt, TransformableConstraint,
                                 TransformableConstraint_LookAt, TransformableConstraint_LookAt_creator>
{
public:
    TransformableConstraint_LookAt() = default;
    // Leaves the target's dependents list.
    ~TransformableConstraint_LookAt() override;

    void spaceDied(Space &space) override;
    // A new unresolved look-at with the owner's and the target's indexes in
    // the source meta.
    TransformableConstraint *clone(const ModelMeta &source, ModelMeta &destination) const override;
    void apply(Matrix_float &m) override;
    // The owner and the target from the meta's tables; the look-at joins the
    // target's dependents.
    void resolveReferences(ModelMeta &meta) override;

    // Sets the target directly (and joins its dependents); null: none.
    void setTarget(Space *target);

    u32 m_targetIndex = 0;
    Space *m_target = nullptr;
    // Set while apply runs.
    bool m_applying = false;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Mesh, Fp::Transformable, Fp::Transformable_Mesh,
                        Fp::Transformable_Mesh_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Sphere, Fp::Transformable, Fp::Transformable_Sphere,
                        Fp::Transformable_Sphere_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaterialLib, Fp::Transformable, Fp::Transformable_MaterialLib,
                        Fp::Transformable_MaterialLib_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_CorneredUnitCube, Fp::Transformable,
                        Fp::Transformable_CorneredUnitCube, Fp::Transformable_CorneredUnitCube_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxBox, Fp::Transformable, Fp::Transformable_MaxBox,
                        Fp::Transformable_MaxBox_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxCapsule, Fp::Transformable, Fp::Transformable_MaxCapsule,
                        Fp::Transformable_MaxCapsule_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_MaxRectangle, Fp::Transformable, Fp::Transformable_MaxRectangle,
                        Fp::Transformable_MaxRectangle_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_LineStrips3, Fp::Transformable, Fp::Transformable_LineStrips3,
                        Fp::Transformable_LineStrips3_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable_Spline3, Fp::Transformable, Fp::Transformable_Spline3,
                        Fp::Transformable_Spline3_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::TransformableConstraint_creator>
    TypeInfoableDerived<Fp::kTypeTransformableConstraint_LookAt, Fp::TransformableConstraint,
                        Fp::TransformableConstraint_LookAt, Fp::TransformableConstraint_LookAt_creator>::m_stypeInfo;

} // namespace Qv
