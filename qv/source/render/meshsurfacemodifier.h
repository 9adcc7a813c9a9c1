#pragma once
// Mesh surface modifiers: what derives a changed copy of a general mesh
// surface (render/generalmesh.h) from the surface. Kinds below the root
// 36864 ("Fp::MeshSurfaceModifier", which cannot be created): the morph
// modifier (36865) adds the weighted per-vertex offsets of its targets; the
// skin modifier (36866) moves every vertex by the joints of a skeleton.
// Modifiers are read with their surface and owned by it.
//
// Records (little-endian), after the type id:
//   morph: u32 target count, per target an f32 weight, a u32 offset count n,
//          n position offsets and n normal offsets (three f32 each);
//   skin:  u32 skeleton number (in the skeleton collection, component
//          45312), u32 weight count w, w weights (f32 weight, i32 joint),
//          u32 vertex count v, and when w is not 0 the first weight of the
//          vertices 1 to v - 1 (u32 each; vertex 0 starts at 0, the last
//          ends at w). A start that goes down or passes w, a vertex count of
//          0 with weights, a joint outside the skeleton or a skeleton number
//          outside the collection is the orderly stop.
#include "base/dynamicarray.h"
#include "base/sharedobject.h"
#include "base/typeinfo.h"
#include "base/vector.h"
#include "scene/animatable.h"
#include "scene/skeleton.h"
#include "scene/typeids.h"

namespace Qv {

class ModelMeta;

namespace Fp {

class GeneralMeshSurface;
class MeshSurfaceModifier;
class Skeleton;

class MeshSurfaceModifier_creator
{
public:
    virtual ~MeshSurfaceModifier_creator();
    // The root's: the fatal stop.
    virtual MeshSurfaceModifier *create(InputStream &stream, ModelMeta &meta) const;
};

class MeshSurfaceModifier
    : public TypeInfoableRoot<kTypeMeshSurfaceModifierFirst, MeshSurfaceModifier, MeshSurfaceModifier_creator>
{
public:
    MeshSurfaceModifier() = default;
    MeshSurfaceModifier(const MeshSurfaceModifier &) = default;
    MeshSurfaceModifier &operator=(const MeshSurfaceModifier &) = delete;
    virtual ~MeshSurfaceModifier();

    virtual MeshSurfaceModifier *clone() const = 0;
    // A copy for another model (source and target tables).
    virtual MeshSurfaceModifier *clone(const ModelMeta &source, ModelMeta &destination) const = 0;
    // Writes the modified data of source into target.
    virtual void modify(const GeneralMeshSurface &source, GeneralMeshSurface &target) = 0;
    // Whether the results lie in world space; false here.
    virtual bool transformsToWorldSpace() const;
    virtual bool areVerticesWeldable(s32 a, s32 b) = 0;
    // Renumbers the vertices: new vertex i takes old vertex order[i]'s data.
    virtual void map(const StaticArrayBase<s32> &order) = 0;
    virtual void addTo(ModelMeta &meta) = 0;
    // Nothing here.
    virtual void resolveReferences(ModelMeta &meta);
};

// Creates the modifier kind of a file's type id (replacement ids followed);
// an id the registry lacks is the fatal stop.
MeshSurfaceModifier *createMeshSurfaceModifier(u32 typeId, InputStream &stream, ModelMeta &meta);

class MeshSurfaceModifier_Morph_creator : public MeshSurfaceModifier_creator
{
public:
    MeshSurfaceModifier *create(InputStream &stream, ModelMeta &meta) const override;
};

class MeshSurfaceModifier_Morph
    : public TypeInfoableDerived<0x9001u, MeshSurfaceModifier, MeshSurfaceModifier_Morph,
                                 MeshSurfaceModifier_Morph_creator>,
      public Animatable
{
public:
    struct Node
    {
        float weight = 0.0f;
        DynamicArray<Point3_float> positions;
        DynamicArray<Vector3_float> normals;
    };

    MeshSurfaceModifier_Morph() = default;
    // Reads the record.
    MeshSurfaceModifier_Morph(InputStream &stream, ModelMeta &meta);

    // Not supported: the fatal stop.
    MeshSurfaceModifier *clone() const override;
    MeshSurfaceModifier *clone(const ModelMeta &source, ModelMeta &destination) const override;
    bool areVerticesWeldable(s32 a, s32 b) override;
    void map(const StaticArrayBase<s32> &order) override;

    // Positions and normals plus the weighted offsets; added in place when
    // an earlier modifier already filled the target. A target with fewer
    // offsets than vertices moves only the vertices it has offsets for.
    void modify(const GeneralMeshSurface &source, GeneralMeshSurface &target) override;
    // Registers the weights as an animatable of the meta.
    void addTo(ModelMeta &meta) override;
    using Animatable::addTo;

    // Bound by index only (category -1, no name).
    s32 animatableCategory() const override { return categoryUnnamed; }
    const IString *animatableName() const override { return nullptr; }
    // The weight of the target of that index; any other index does nothing.
    void animatableSet(s32 parameter, float value) override;
    using Animatable::animatableSet;

    DynamicArray<Node> m_targets;
};

class MeshSurfaceModifier_Skin_creator : public MeshSurfaceModifier_creator
{
public:
    MeshSurfaceModifier *create(InputStream &stream, ModelMeta &meta) const override;
};

class MeshSurfaceModifier_Skin
    : public TypeInfoableDerived<0x9002u, MeshSurfaceModifier, MeshSurfaceModifier_Skin,
                                 MeshSurfaceModifier_Skin_creator>
{
public:
    struct Weight
    {
        float weight;
        s32 joint;
    };
    // Orders weights by ascending joint index.
    struct ByJointIndex
    {
        bool operator()(const Weight &a, const Weight &b) const { return a.joint < b.joint; }
    };

    MeshSurfaceModifier_Skin();
    // Reads the record (see the file comment).
    MeshSurfaceModifier_Skin(InputStream &stream, ModelMeta &meta);
    ~MeshSurfaceModifier_Skin() override;

    // The same skeleton, weights and ranges.
    MeshSurfaceModifier *clone() const override;
    // The same, with the skeleton's number in the source's skeleton
    // collection in place of the skeleton (resolved by resolveReferences).
    MeshSurfaceModifier *clone(const ModelMeta &source, ModelMeta &destination) const override;
    // Each vertex: the weighted sum of the joints' vertex matrices applied to
    // the source position; the normal by the dominant joint (the first of the
    // largest weights). A vertex without weights gets (0, 0, 0) and keeps its
    // source normal.
    void modify(const GeneralMeshSurface &source, GeneralMeshSurface &target) override;
    bool transformsToWorldSpace() const override;
    // The same (weight, joint) pairs in any order.
    bool areVerticesWeldable(s32 a, s32 b) override;
    void map(const StaticArrayBase<s32> &order) override;
    // Puts the skeleton into the meta's skeleton collection.
    void addTo(ModelMeta &meta) override;
    // The skeleton of the number in the meta's skeleton collection.
    void resolveReferences(ModelMeta &meta) override;

    s32 getVertexCount() const { return m_ranges.getCount() - 1; }
    // The weights of vertex i: [weightBegin(i), weightBegin(i + 1)).
    s32 weightBegin(s32 i) const { return m_ranges[i]; }

    s32 m_skeletonNumber = -1;
    SharedPointer<Skeleton> m_skeleton;
    DynamicArray<Weight> m_weights;
    // Vertex count + 1 indexes into the weights.
    DynamicArray<s32> m_ranges;

private:
    void copyInto(MeshSurfaceModifier_Skin &copy) const;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::MeshSurfaceModifier_creator>
    TypeInfoableRoot<Fp::kTypeMeshSurfaceModifierFirst, Fp::MeshSurfaceModifier,
                     Fp::MeshSurfaceModifier_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::MeshSurfaceModifier_creator>
    TypeInfoableDerived<0x9001u, Fp::MeshSurfaceModifier, Fp::MeshSurfaceModifier_Morph,
                        Fp::MeshSurfaceModifier_Morph_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::MeshSurfaceModifier_creator>
    TypeInfoableDerived<0x9002u, Fp::MeshSurfaceModifier, Fp::MeshSurfaceModifier_Skin,
                        Fp::MeshSurfaceModifier_Skin_creator>::m_stypeInfo;

} // namespace Qv
