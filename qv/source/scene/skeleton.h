#pragma once
// Skeletons and joints: the pose of a jointed figure.
//
// A skeleton is a list of joints, each with a local matrix and a parent joint
// before it (joint 0 is relative to the parent node of its joint node), and
// the bind-inverse matrices that take model-space vertices into each joint's
// space at bind time. From them it computes every joint's world matrix and
// every joint's vertex matrix (bind-inverse followed by the joint's world
// matrix), which skinned meshes draw with. Both are cached behind the dirty
// word (bit 0 the world matrices, bit 1 the vertex matrices) and recomputed in
// one forward pass, parents before children, on the next read.
//
// Each joint is also a scene node (Qv::Fp::Joint, type 4144) whose local
// matrix is the joint's record in the skeleton: the application finds joints
// by name, hangs nodes below them and reads their world matrices, and
// animations address them by name. A channel with parameter 0 on a joint
// drives the joint through its skeleton (parameter joint x 4 + component);
// any other parameter drives the joint node itself (its visibility).
//
// The skeletons of a model file travel in the skeleton collection (model
// component 45312), which the joints' records and the skinned meshes refer
// to by number. Records, little-endian unless stated:
//   collection: u32 count, then count skeleton records;
//   skeleton:   u32 joint count n; n bind-inverse matrices of 16 f32 stored
//               big-endian; n joints of a local matrix (16 f32 big-endian)
//               and a u32 parent index (a joint's parent comes before it;
//               joint 0's is not used);
//   joint node: the space record, u32 skeleton number, u32 joint index.
//
// Skeletons are shared objects: the joint nodes and skinned meshes that use
// one hold references, and so does the collection while its model meta
// lives, so that a skeleton nothing uses goes with the meta. Main thread only
// after loading.
#include "base/dynamicarray.h"
#include "base/matrix.h"
#include "base/sharedobject.h"
#include "scene/animatable.h"
#include "scene/graphicsresource.h"
#include "scene/modelmeta.h"
#include "scene/space.h"

namespace Qv {
namespace Fp {

class Joint;

class Skeleton : public Animatable, public UpdateableGraphicsResource, public SharedObject
{
public:
    static constexpr u32 dirtyJointMatrices = 0x1;
    static constexpr u32 dirtyVertexMatrices = 0x2;
    static constexpr u32 dirtyAll = 0xFFFFFFFFu;

    struct JointRecord
    {
        // Relative to the parent joint (joint 0: to its node's parent node).
        Matrix_float local;
        s32 parent;
    };

    Skeleton() = default;
    ~Skeleton() override;
    Skeleton(const Skeleton &) = delete;
    Skeleton &operator=(const Skeleton &) = delete;

    // Reads a skeleton record; a parent index that is not below its joint's
    // is the orderly stop.
    void load(InputStream &stream);

    // --- Animatable: never bound by name (category -1, no name). Parameter p
    // writes joint p / 4; a joint outside the skeleton takes nothing.
    s32 animatableCategory() const override { return categoryUnnamed; }
    const IString *animatableName() const override;
    // Element 12 + p % 4 of the joint's local matrix (translation x, y, z).
    void animatableSet(s32 parameter, float value) override;
    // The 3x3 part of the unit quaternion's rotation.
    void animatableSet(s32 parameter, const Quaternion_float &value) override;
    void animatableSet(s32 parameter, const Matrix_float &value) override;
    void animatableSet_3x4(s32 parameter, const float *value) override;
    void addTo(MorphemeInstance &instance) override;
    using Animatable::addTo;
    using Animatable::animatableSet;

    // --- the updatable resource: nothing on the context; updateOn brings the
    // vertex matrices up to date.
    void upload(GraphicsContext &context, bool flag) override;
    void removeFrom(GraphicsContext &context) override;
    void updateOn(GraphicsContext &context) override;

    s32 getNJoints() const { return m_joints.getCount(); }
    // Resizes every array (an array whose count changes starts over).
    void setNJoints(s32 n);
    // The same joints, records and bind-inverse matrices, no joint nodes, no
    // references, everything stale.
    Skeleton *clone() const;

    // The joint world matrices and the vertex matrices, recomputed when stale.
    const Matrix_float *getJointMatrices() const;
    const Matrix_float *getVertexMatrices() const;
    void calculateJointMatrices_() const;
    void calculateVertexMatrices_() const;

    u32 getDirty() const { return m_dirty; }

    // The node of each joint (null until a joint node enters itself); not owned.
    DynamicArray<Joint *> m_jointNodes;
    DynamicArray<JointRecord> m_joints;
    DynamicArray<Matrix_float> m_bindInverse;
    mutable DynamicArray<Matrix_float> m_jointMatrices;
    mutable DynamicArray<Matrix_float> m_vertexMatrices;
    mutable u32 m_dirty = dirtyAll;

private:
    // The record of joint p / 4, or null outside the skeleton.
    JointRecord *jointOf(s32 parameter);
    // After a write: the pose is stale and the joint's subtree is marked.
    void jointChanged(s32 parameter);
};

class Joint_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

class Joint : public TypeInfoableDerived<kTypeJoint, Space, Joint, Joint_creator>
{
public:
    // The node part of the joint parameter: the joint's translation x is the
    // skeleton's parameter joint x 4.
    static constexpr s32 parameterSkeleton = 0;

    // Reads the space record (registering the node as space) and the joint
    // fields; the skeleton comes from the meta's skeleton collection.
    Joint(InputStream &stream, ModelMeta &meta);
    ~Joint() override;

    // Parameter 0 goes to the skeleton as joint index x 4; any other stays
    // with the node.
    Animatable *animatableForward(s32 &parameter) override;
    // The skeleton at the same place in the destination meta's collection.
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    void addTo(BoundingSphereCalculator_Fast_float &calculator) override;
    void addTo_pass1(BoundingSphereCalculator_Simple_float &calculator) override;
    void addTo_pass2(BoundingSphereCalculator_Simple_float &calculator) override;
    void addTo(Scene &scene) override;
    void removeFrom(Scene &scene) override;
    // Puts the skeleton into the meta's skeleton collection (the joint itself
    // is registered neither as space nor as animatable).
    void addTo(ModelMeta &meta) override;
    using Space::addTo;
    // Marks the subtree, and the skeleton's pose as stale.
    void setDirty_(u32 mask) override;
    void calculateMatrix() const override;
    // The joint's world matrix in the skeleton.
    void calculateWorldMatrix_() const override;

    Skeleton &getSkeleton() const { return *m_skeleton; }
    s32 getJointIndex() const { return m_jointIndex; }

    SharedPointer<Skeleton> m_skeleton;
    s32 m_jointIndex = 0;

private:
    Joint() = default;
    // Takes a reference, enters the node into the skeleton's table and points
    // the local matrix at the joint's record.
    void attach(Skeleton &skeleton, s32 index);
};

class ModelComponentCollection_Skeleton_creator : public ModelComponent_creator
{
public:
    ModelComponent *create() const override;
    ModelComponent *create(InputStream &stream, ModelMeta &meta) const override;
};

template<class T, bool SharedItems>
class ModelComponentCollection;

// The skeletons of a model, each held with one reference.
template<>
class ModelComponentCollection<Skeleton, false>
    : public TypeInfoableDerived<0u, ModelComponent, ModelComponentCollection<Skeleton, false>, ModelComponent_creator>
{
public:
    ModelComponentCollection() = default;
    ~ModelComponentCollection() override;

    s32 getCount() const { return m_items.getCount(); }
    Skeleton *at(s32 i) const { return m_items[i]; }
    // A number read from a file; outside the collection is the orderly stop.
    Skeleton &skeletonAt(u32 number, const char *what) const;
    // The index of the skeleton, -1 when it is not in the collection.
    s32 indexOf(const Skeleton &skeleton) const;
    // Appends the skeleton (taking a reference) unless it is there; its index.
    s32 add(Skeleton &skeleton);

    DynamicArray<Skeleton *> m_items;
};

class ModelComponentCollection_Skeleton
    : public TypeInfoableDerived<kTypeModelComponentCollection_Skeleton, ModelComponentCollection<Skeleton, false>,
                                 ModelComponentCollection_Skeleton, ModelComponentCollection_Skeleton_creator>
{
public:
    ModelComponentCollection_Skeleton() = default;
    ModelComponentCollection_Skeleton(InputStream &stream, ModelMeta &meta);

    // Registers the skeletons as animatables of the meta, in order (after the
    // nodes), so that animations may address a skeleton by index with the
    // parameter joint x 4 + component. A skeleton that only the collection
    // holds goes with the meta and is left out.
    void addTo(ModelMeta &meta) override;

    // The collection of a meta (null when it has none).
    static ModelComponentCollection_Skeleton *find(const ModelMeta &meta);
    // The collection of a meta, created when missing.
    static ModelComponentCollection_Skeleton &of(ModelMeta &meta);
};

} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeJoint, Fp::Space, Fp::Joint, Fp::Joint_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<0u, Fp::ModelComponent, Fp::ModelComponentCollection<Fp::Skeleton, false>,
                        Fp::ModelComponent_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_Skeleton, Fp::ModelComponentCollection<Fp::Skeleton, false>,
                        Fp::ModelComponentCollection_Skeleton,
                        Fp::ModelComponentCollection_Skeleton_creator>::m_stypeInfo;

} // namespace Qv
