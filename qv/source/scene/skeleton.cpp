/*
 * Poses skeletons and produces the matrices that skinned vertices are transformed by. A skeleton
 * keeps each joint's local matrix, parent index and bind inverse, and derives joint matrices and
 * then vertex matrices from them. Changes only set dirty bits; the getters and updateOn
 * recalculate when a bit is set. Joint nodes are the scene graph's view of the same data: their
 * local matrix pointer leads into the skeleton and their world matrix is copied out of it. A
 * model's skeleton collection has to be loaded before its joints, which look up their skeleton
 * there by number.
 */
#include "scene/skeleton.h"

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/math_io.h"
#include "base/syserror.h"
#include "scene/forcelink.h"
#include "scene/model.h"
#include "scene/modelcheck.h"

namespace Qv {

namespace Fp {
namespace {

// Defined ahead of the type infos that are constructed with them, since static objects in one file
// are initialized in order of definition.
Joint_creator jointCreator;
ModelComponent_creator skeletonCollectionBaseCreator;
ModelComponentCollection_Skeleton_creator skeletonCollectionCreator;

// A model copy gets a clone of every source skeleton, in order.
void copySkeletons(const ModelComponent &source, ModelMeta &destination)
{
    const auto &from = static_cast<const ModelComponentCollection_Skeleton &>(source);
    ModelComponentCollection_Skeleton &to = ModelComponentCollection_Skeleton::of(destination);
    // The order matters because Joint::clone finds the copied skeleton by the index of the source
    // one.
    for (Skeleton *skeleton : from.m_items)
        to.add(*skeleton->clone());
}

// The constant exists for its initializer, which installs the hook during static initialization;
// the comma expression merely supplies a value.
const bool skeletonCopyHookInstalled = (setSkeletonCopyHook(&copySkeletons), true);

// A joint index of a record, checked against the skeleton.
s32 checkedJointIndex(u32 index, const Skeleton &skeleton)
{
    return checkModelIndex(index, skeleton.getNJoints(), "joint index");
}

} // namespace
} // namespace Fp

template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeJoint, Fp::Space, Fp::Joint, Fp::Joint_creator>::m_stypeInfo(
        Fp::kTypeJoint, "Fp::Joint", Fp::Space::m_stypeInfo, Fp::jointCreator);
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<0u, Fp::ModelComponent, Fp::ModelComponentCollection<Fp::Skeleton, false>,
                        Fp::ModelComponent_creator>::m_stypeInfo(0u,
                                                                 "Fp::ModelComponentCollection<Fp::Skeleton, false>",
                                                                 Fp::ModelComponent::m_stypeInfo,
                                                                 Fp::skeletonCollectionBaseCreator);
// Names the type info above as its parent, which makes a chain from this collection through its
// base with id 0 to ModelComponent.
template<>
TypeInfo_WithCreatorDerived<Fp::ModelComponent_creator>
    TypeInfoableDerived<Fp::kTypeModelComponentCollection_Skeleton, Fp::ModelComponentCollection<Fp::Skeleton, false>,
                        Fp::ModelComponentCollection_Skeleton, Fp::ModelComponentCollection_Skeleton_creator>::
        m_stypeInfo(Fp::kTypeModelComponentCollection_Skeleton, "Fp::ModelComponentCollection_Skeleton",
                    TypeInfoableDerived<0u, Fp::ModelComponent, Fp::ModelComponentCollection<Fp::Skeleton, false>,
                                        Fp::ModelComponent_creator>::m_stypeInfo,
                    Fp::skeletonCollectionCreator);

namespace Fp {

// ---------------------------------------------------------------- Skeleton

Skeleton::~Skeleton() = default;

void Skeleton::load(InputStream &stream)
{
    // A joint takes a bind-inverse matrix, a local matrix and its parent.
    const s32 n = readModelCount(stream, 132, "joint count");
    setNJoints(n);
    // All bind inverses come first in the stream, followed by a local matrix and a parent for each
    // joint.
    for (Matrix_float &m : m_bindInverse)
        read_be(m, stream);
    for (s32 i = 0; i < n; ++i) {
        JointRecord &joint = m_joints[i];
        read_be(joint.local, stream);
        const u32 parent = stream.fread_u32();
        // A parent must have a lower index, so that the pose can be computed in one forward pass:
        // joint 3 may name 0, 1 or 2. The comparison is unsigned, so 0xFFFFFFFF is refused as
        // well. Joint 0's stored parent is read to keep the stream in step, then ignored.
        if (i > 0 && parent >= static_cast<u32>(i)) {
            EmbeddedString<128> text;
            text.format("model file: joint %n has the parent %n, which does not come before it", i, parent);
            stopWithMessage(text.view());
        }
        joint.parent = i > 0 ? static_cast<s32>(parent) : 0;
    }
    m_dirty = dirtyAll;
}

const IString *Skeleton::animatableName() const { fatalStop("skeleton: a skeleton has no animation name"); }

// Each joint owns four consecutive parameters: 14 is joint 3, and the float setter then writes
// element 12 + 2, its z translation. Negative values need their own test because -3 / 4 truncates
// to 0 and would select joint 0. An unknown joint gives null, and the setters then do nothing.
Skeleton::JointRecord *Skeleton::jointOf(s32 parameter)
{
    if (parameter < 0 || parameter / 4 >= m_joints.getCount())
        return nullptr;
    return &m_joints[parameter / 4];
}

// The parameter must have passed jointOf, as the index is not checked again here.
void Skeleton::jointChanged(s32 parameter)
{
    m_dirty |= dirtyJointMatrices | dirtyVertexMatrices;
    Joint *node = m_jointNodes[parameter / 4];
    // A node that is already fully dirty is skipped, so setting several channels of one joint does
    // not repeat the notification.
    if (node && node->getDirty() != Space::dirtyAll)
        node->setDirty_(Space::dirtyAll);
}

void Skeleton::animatableSet(s32 parameter, float value)
{
    if (JointRecord *joint = jointOf(parameter)) {
        joint->local.m[12 + parameter % 4] = value;
        jointChanged(parameter);
    }
}

void Skeleton::animatableSet(s32 parameter, const Quaternion_float &value)
{
    if (JointRecord *joint = jointOf(parameter)) {
        value.setRotationTo(joint->local);
        jointChanged(parameter);
    }
}

void Skeleton::animatableSet(s32 parameter, const Matrix_float &value)
{
    if (JointRecord *joint = jointOf(parameter)) {
        joint->local = value;
        jointChanged(parameter);
    }
}

void Skeleton::animatableSet_3x4(s32 parameter, const float *f)
{
    if (JointRecord *joint = jointOf(parameter)) {
        float *m = joint->local.m;
        // The source packs four rows of three floats; the fourth column is rebuilt as 0, 0, 0, 1.
        // The last row, f[9] to f[11], lands in m[12] to m[14], the translation.
        for (int row = 0; row < 4; ++row) {
            for (int j = 0; j < 3; ++j)
                m[4 * row + j] = f[3 * row + j];
            m[4 * row + 3] = row == 3 ? 1.0f : 0.0f;
        }
        jointChanged(parameter);
    }
}

void Skeleton::addTo(MorphemeInstance &)
{
    fatalStop("skeleton: the external animation runtime is not supported");
}

// The matrices live in the skeleton's own arrays, so there is nothing to create on a context or
// release from it.
void Skeleton::upload(GraphicsContext &, bool) {}
void Skeleton::removeFrom(GraphicsContext &) {}

void Skeleton::updateOn(GraphicsContext &)
{
    // Testing this one bit is enough, because every change to a joint sets it along with the joint
    // matrix bit.
    if (m_dirty & dirtyVertexMatrices)
        calculateVertexMatrices_();
}

// Has to run before joints attach: they keep a pointer into m_joints, and their node entries are
// cleared here even when the count stays the same. An array whose size changes loses its contents.
void Skeleton::setNJoints(s32 n)
{
    auto resize = [n](auto &array) {
        if (array.getCount() != n) {
            array.destroy();
            array.resize_tight(n);
        }
    };
    resize(m_jointNodes);
    for (Joint *&node : m_jointNodes)
        node = nullptr;
    resize(m_joints);
    resize(m_bindInverse);
    resize(m_jointMatrices);
    resize(m_vertexMatrices);
    m_dirty = dirtyAll;
}

Skeleton *Skeleton::clone() const
{
    Skeleton *copy = new Skeleton();
    // This leaves the copy fully dirty, so the derived matrices need no copying. Its node entries
    // stay null until cloned joints attach.
    copy->setNJoints(getNJoints());
    for (s32 i = 0; i < getNJoints(); ++i) {
        copy->m_joints[i] = m_joints[i];
        copy->m_bindInverse[i] = m_bindInverse[i];
    }
    return copy;
}

void Skeleton::calculateJointMatrices_() const
{
    // Cleared first: a joint 0 that hangs below another joint of this
    // skeleton reads the old pose instead of starting the pass again.
    m_dirty &= ~dirtyJointMatrices;
    const s32 n = m_joints.getCount();
    if (n == 0)
        return;
    constexpr u32 poseBit = 0x100;
    Joint *root = m_jointNodes[0];
    // With row vectors the left factor applies first, so a joint matrix is its local matrix times
    // its parent's. Joint 0 takes the world matrix of the scene node above it, which puts the
    // whole pose in world space; without such a node its local matrix is used as it is.
    if (root && root->getParent())
        multiplyAffine(m_jointMatrices[0], m_joints[0].local, root->getParent()->getWorldMatrix());
    else
        m_jointMatrices[0] = m_joints[0].local;
    if (root)
        root->m_dirty &= ~poseBit;
    // For parents 0, 0, 1, joint 2 reads the matrix of joint 1, which was written one step earlier
    // in this pass.
    for (s32 i = 1; i < n; ++i) {
        multiplyAffine(m_jointMatrices[i], m_joints[i].local, m_jointMatrices[m_joints[i].parent]);
        // jointChanged compares the node's whole dirty word, so a bit cleared here lets the next
        // change reach the node again.
        if (Joint *node = m_jointNodes[i])
            node->m_dirty &= ~poseBit;
    }
}

void Skeleton::calculateVertexMatrices_() const
{
    if (m_dirty & dirtyJointMatrices)
        calculateJointMatrices_();
    // The bind inverse takes a vertex into its joint's space and the joint matrix takes it on to
    // the current pose. For a joint still in its bind pose the two cancel to the identity.
    for (s32 i = 0; i < m_joints.getCount(); ++i)
        multiplyAffine(m_vertexMatrices[i], m_bindInverse[i], m_jointMatrices[i]);
    m_dirty &= ~dirtyVertexMatrices;
}

// The pointer leads into the skeleton's own array: later recalculations overwrite its contents,
// and a change of joint count ends its validity.
const Matrix_float *Skeleton::getJointMatrices() const
{
    if (m_dirty & dirtyJointMatrices)
        calculateJointMatrices_();
    return m_jointMatrices.getItems();
}

const Matrix_float *Skeleton::getVertexMatrices() const
{
    if (m_dirty & dirtyVertexMatrices)
        calculateVertexMatrices_();
    return m_vertexMatrices.getItems();
}

// ---------------------------------------------------------------- Joint

Space *Joint_creator::create(InputStream &stream, ModelMeta &meta) const { return new Joint(stream, meta); }

Joint::Joint(InputStream &stream, ModelMeta &meta)
{
    // The record holds the Space part, then the skeleton number, then the joint index, and must be
    // read in that order.
    loadSpace(stream, meta);
    const u32 number = stream.fread_u32();
    const u32 index = stream.fread_u32();
    auto &collection =
        static_cast<ModelComponentCollection_Skeleton &>(meta.getModelComponentByTypeId(kTypeModelComponentCollection_Skeleton));
    Skeleton &skeleton = collection.skeletonAt(number, "skeleton number");
    // The index can be checked only now, since its limit is the joint count of the skeleton just
    // found.
    attach(skeleton, checkedJointIndex(index, skeleton));
}

Joint::~Joint()
{
    // Another node may have attached to the same joint since; its entry must survive, so only the
    // current occupant clears it. The skeleton is null in a joint that was never attached.
    if (m_skeleton && m_skeleton->m_jointNodes[m_jointIndex] == this)
        m_skeleton->m_jointNodes[m_jointIndex] = nullptr;
}

// The index must already be in range. A later node attached to the same joint replaces the earlier
// one in m_jointNodes. Sharing the local matrix means a write through either the node or the
// skeleton is seen by both.
void Joint::attach(Skeleton &skeleton, s32 index)
{
    m_skeleton = &skeleton;
    m_jointIndex = index;
    skeleton.m_jointNodes[index] = this;
    m_localMatrix = &skeleton.m_joints[index].local;
}

Animatable *Joint::animatableForward(s32 &parameter)
{
    if (parameter != parameterSkeleton)
        return this;
    // Joint 5 becomes parameter 20, which jointOf divides back to 5. Other parameters stay with
    // the node itself.
    parameter = m_jointIndex * 4;
    return m_skeleton.get();
}

Space *Joint::clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const
{
    const ModelComponentCollection_Skeleton *from = ModelComponentCollection_Skeleton::find(source);
    const ModelComponentCollection_Skeleton *to = ModelComponentCollection_Skeleton::find(destination);
    // The skeleton is matched by position, so the destination's collection must hold its clones
    // before any joint is cloned.
    const s32 i = from ? from->indexOf(*m_skeleton) : -1;
    if (i < 0 || !to || i >= to->getCount())
        fatalStop("model copy: a joint's skeleton is not in the copy's skeleton collection");
    Joint *copy = new Joint();
    copyTo_(*copy, flags);
    copy->attach(*to->at(i), m_jointIndex);
    return copy;
}

void Joint::addTo(BoundingSphereCalculator_Fast_float &)
{
    fatalStop("joint: a joint has no bounding sphere");
}

void Joint::addTo_pass1(BoundingSphereCalculator_Simple_float &)
{
    fatalStop("joint: a joint has no bounding sphere");
}

void Joint::addTo_pass2(BoundingSphereCalculator_Simple_float &)
{
    fatalStop("joint: a joint has no bounding sphere");
}

// A joint enters none of the scene's lists, so there is nothing to take out either.
void Joint::addTo(Scene &) {}
void Joint::removeFrom(Scene &) {}

// Joints of one skeleton all pass through here, but add lists it only once.
void Joint::addTo(ModelMeta &meta) { ModelComponentCollection_Skeleton::of(meta).add(*m_skeleton); }

void Joint::setDirty_(u32 mask)
{
    Space::setDirty_(mask);
    // Joints below this one depend on its matrix, so the whole skeleton is marked, not just one
    // entry.
    m_skeleton->m_dirty = Skeleton::dirtyAll;
}

// There is nothing to build, as the local matrix is the skeleton's own and is written there
// directly.
void Joint::calculateMatrix() const {}

void Joint::calculateWorldMatrix_() const
{
    // The first joint asked after a change triggers the pass for the whole skeleton; the others
    // then just copy their entry.
    m_worldMatrix = m_skeleton->getJointMatrices()[m_jointIndex];
}

// ---------------------------------------------------------------- the collection

ModelComponent *ModelComponentCollection_Skeleton_creator::create() const
{
    return new ModelComponentCollection_Skeleton();
}

ModelComponent *ModelComponentCollection_Skeleton_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new ModelComponentCollection_Skeleton(stream, meta);
}

// Gives back the reference that add took for each entry. A skeleton is deleted only if
// dropReference says so, so one still in use outlives the collection.
ModelComponentCollection<Skeleton, false>::~ModelComponentCollection()
{
    for (Skeleton *skeleton : m_items)
        if (skeleton->dropReference())
            delete skeleton;
    m_items.destroy();
}

Skeleton &ModelComponentCollection<Skeleton, false>::skeletonAt(u32 number, const char *what) const
{
    return *m_items[checkModelIndex(number, m_items.getCount(), what)];
}

s32 ModelComponentCollection<Skeleton, false>::indexOf(const Skeleton &skeleton) const
{
    for (s32 i = 0; i < m_items.getCount(); ++i)
        if (m_items[i] == &skeleton)
            return i;
    return -1;
}

s32 ModelComponentCollection<Skeleton, false>::add(Skeleton &skeleton)
{
    const s32 i = indexOf(skeleton);
    if (i >= 0)
        return i;
    // The reference is taken for new entries only, which keeps it at one per entry for the
    // destructor to drop.
    skeleton.addReference();
    return m_items.addI(&skeleton);
}

ModelComponentCollection_Skeleton::ModelComponentCollection_Skeleton(InputStream &stream, ModelMeta &)
{
    // A skeleton record takes at least its joint count.
    const s32 n = readModelCount(stream, 4, "skeleton count");
    m_items.reserve(n);
    for (s32 i = 0; i < n; ++i) {
        Skeleton *skeleton = new Skeleton();
        // Joint records refer to skeletons by position, so they are added in stream order.
        add(*skeleton);
        skeleton->load(stream);
    }
}

void ModelComponentCollection_Skeleton::addTo(ModelMeta &meta)
{
    // A count of 1 is the collection's own reference, so a skeleton that nothing else holds is not
    // offered for animation. Other holders must therefore have taken their references before this
    // call.
    for (Skeleton *skeleton : m_items)
        if (skeleton->getReferenceCount() > 1)
            meta.addAnimatable(*skeleton);
}

ModelComponentCollection_Skeleton *ModelComponentCollection_Skeleton::find(const ModelMeta &meta)
{
    // The result can be null, which Joint::clone tests for.
    return static_cast<ModelComponentCollection_Skeleton *>(
        meta.findModelComponentByTypeId(kTypeModelComponentCollection_Skeleton));
}

ModelComponentCollection_Skeleton &ModelComponentCollection_Skeleton::of(ModelMeta &meta)
{
    return static_cast<ModelComponentCollection_Skeleton &>(
        meta.addModelComponent(kTypeModelComponentCollection_Skeleton));
}

} // namespace Fp
namespace ForceLink {
namespace Fp {
// Referring to this variable from another file makes the linker keep this one, whose type infos
// and copy hook are set up by static initialization alone.
u8 joint = 1;
} // namespace Fp
} // namespace ForceLink
} // namespace Qv
