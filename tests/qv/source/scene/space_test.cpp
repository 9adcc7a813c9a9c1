// Scene-graph nodes: dirty marking, lazy world matrices and visibility, value
// writes, copies and destruction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/matrix.h"
#include "base/memoryinputstream.h"
#include "base/quaternion.h"
#include "scene/modelmeta.h"
#include "scene/space.h"

namespace {

using Qv::Matrix_float;
using Qv::Point3_float;
using Qv::Quaternion_float;
using Qv::Scale3_float;
using Qv::Fp::Space;
using Qv::Fp::Transformable;

// A transformable that counts how often it is marked.
class SpaceTestCountingNode : public Transformable
{
public:
    // Counts the call and then passes it on. Without the base call the bits would never be set,
    // and the node would keep returning old matrices.
    void setDirty_(Qv::u32 mask) override
    {
        ++marks;
        Transformable::setDirty_(mask);
    }
    int marks = 0;
};

// Nodes built in code, deleted in reverse order of creation.
class SpaceTestTree
{
public:
    // A child made under a parent comes later in the list than that parent, so going backwards
    // deletes the leaves first. The tree owns its nodes, and a test must not delete one itself.
    ~SpaceTestTree()
    {
        while (!nodes.empty()) {
            delete nodes.back();
            nodes.pop_back();
        }
    }
    // The node goes into the list before it is attached. With no parent given it stays a root.
    template<class T = Transformable>
    T *make(Space *parent = nullptr)
    {
        T *n = new T();
        nodes.push_back(n);
        if (parent)
            parent->addChild(*n);
        return n;
    }
    std::vector<Space *> nodes;
};

Matrix_float spaceTestAffine(float seed)
{
    Matrix_float m;
    Quaternion_float q(0.2f * seed, -0.4f, 0.3f + seed, 0.8f);
    q.normalize();
    // Starts from identity so that the elements not written below are defined, with 0, 0, 0, 1 in
    // the fourth column.
    m = Matrix_float::identity;
    q.setRotationTo(m);
    // Stretches the first row only. With a rotation and uneven scale in each matrix, a product
    // taken in the wrong order gives a clearly different result. Seed 2 gives the translation (6,
    // -2, 2.25).
    m.m[0] *= 1.5f;
    m.m[1] *= 1.5f;
    m.m[2] *= 1.5f;
    m.m[12] = 3.0f * seed;
    m.m[13] = -2.0f;
    m.m[14] = 0.25f + seed;
    return m;
}

// Stands in for objects that the code under test only passes on.
template<class T>
T &spaceTestOpaque()
{
    // Each type gets its own zeroed, aligned buffer, and no constructor is run. Only the address
    // means anything, so the result must not go to code that reads it or calls its methods.
    alignas(64) static char storage[256];
    return *reinterpret_cast<T *>(storage);
}

void expectMatrixNear(const Matrix_float &a, const Matrix_float &b, float eps)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

TEST(SceneSpaceTest, NewTransformableIsDetachedDirtyVisibleIdentity)
{
    Transformable t;
    EXPECT_EQ(t.getTypeId(), 4097u);
    EXPECT_TRUE(t.isTransformable());
    // The full mask makes the first read of a matrix or of the visibility compute it. It is
    // checked before the matrix reads below, which clear bits.
    EXPECT_EQ(t.getDirty(), 0xFFFFFFFFu);
    EXPECT_TRUE(t.getVisible());
    EXPECT_TRUE(t.getRenderSwitch());
    EXPECT_EQ(t.getParent(), nullptr);
    EXPECT_TRUE(t.getName().isNull());
    EXPECT_EQ(t.getLocalMatrix(), Matrix_float::identity);
    EXPECT_EQ(t.getWorldMatrix(), Matrix_float::identity);
    EXPECT_EQ(t.animatableCategory(), 0x200000);
    // Compares addresses: the node returns its own name member and not a copy.
    EXPECT_EQ(t.animatableName(), &t.getName());
}

// A point goes through its own node first, then through its parents; the
// product is Qv::multiply with the parent's world matrix first.
TEST(SceneSpaceTest, WorldMatrixAppliesOwnNodeFirst)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    Transformable *mid = tree.make(root);
    Transformable *leaf = tree.make(mid);

    // Root: a quarter turn about z, then 10 along x. Leaf: 1 along x.
    Quaternion_float q;
    // The turn takes +x to +y, so the leaf's (1, 0, 0) becomes (0, 1, 0) in the root, and the
    // root's own translation makes it (10, 1, 0). The middle node is still identity here.
    q.setRotation(Qv::Vector3_float(0, 0, 1), 1.5707963f);
    root->animatableSet(0, q);
    root->setTranslation(Qv::Tuple3_float(10, 0, 0));
    leaf->setTranslation(Qv::Tuple3_float(1, 0, 0));
    const Matrix_float &w = leaf->getWorldMatrix();
    EXPECT_NEAR(w.m[12], 10.0f, 1e-5f);
    EXPECT_NEAR(w.m[13], 1.0f, 1e-5f);
    EXPECT_NEAR(w.m[14], 0.0f, 1e-5f);

    // General affine matrices against the engine's product and against
    // transforming a point step by step.
    root->setMatrix(spaceTestAffine(0.5f));
    mid->setMatrix(spaceTestAffine(-1.0f));
    leaf->setMatrix(spaceTestAffine(2.0f));
    Matrix_float expected;
    // The first factor is the parent's world matrix, the second the node's local one. Reading the
    // middle node's world matrix here also brings the root up to date.
    Qv::multiply(&expected, &mid->getWorldMatrix(), &leaf->getMatrix());
    expectMatrixNear(leaf->getWorldMatrix(), expected, 1e-5f);
    const Point3_float p(0.3f, -1.2f, 2.0f);
    // The innermost call is the leaf, then come the middle node and the root, the order in which
    // the world matrix must apply them.
    const Point3_float stepwise =
        root->getMatrix().transformPoint(mid->getMatrix().transformPoint(leaf->getMatrix().transformPoint(p)));
    const Point3_float direct = leaf->getWorldMatrix().transformPoint(p);
    // The tolerance is wider than for the matrices, because the two ways round differently over
    // three transformations with scale in them.
    EXPECT_NEAR(direct.x, stepwise.x, 1e-4f);
    EXPECT_NEAR(direct.y, stepwise.y, 1e-4f);
    EXPECT_NEAR(direct.z, stepwise.z, 1e-4f);
}

TEST(SceneSpaceTest, FourthColumnKeptAtRootForcedBelowParent)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    Transformable *child = tree.make(root);
    // The same unusual fourth column goes into both nodes. At the root it must come through
    // unchanged, since there is nothing to multiply with. In the child the affine product has to
    // replace it with 0, 0, 0, 1.
    Matrix_float m = spaceTestAffine(1.0f);
    m.m[3] = 0.5f;
    m.m[7] = 0.25f;
    m.m[11] = -1.0f;
    m.m[15] = 2.0f;
    root->setMatrix(m);
    child->setMatrix(m);
    EXPECT_EQ(root->getWorldMatrix(), m);
    const Matrix_float &w = child->getWorldMatrix();
    EXPECT_EQ(w.m[3], 0.0f);
    EXPECT_EQ(w.m[7], 0.0f);
    EXPECT_EQ(w.m[11], 0.0f);
    EXPECT_EQ(w.m[15], 1.0f);
}

TEST(SceneSpaceTest, TransformChangeMarksSubtreeAndStopsAtMarkedChildren)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    auto *child = tree.make<SpaceTestCountingNode>(root);
    auto *grandchild = tree.make<SpaceTestCountingNode>(child);
    (void)grandchild->getWorldMatrix();
    (void)grandchild->isVisibleInTree();
    // Bit 0 stands for the world matrix and bit 16 for the visibility in the tree. Both are clear
    // after the two reads, so the marks counted below come from the root's move alone.
    EXPECT_EQ(grandchild->getDirty() & 0x10001u, 0u);
    // Reading the grandchild went through its parents, so the child is up to date as well.
    // Otherwise the root's move would stop at the child and never reach the grandchild.
    EXPECT_EQ(child->getDirty() & 1u, 0u);
    child->marks = grandchild->marks = 0;

    root->setTranslation(Qv::Tuple3_float(1, 2, 3));
    EXPECT_EQ(child->marks, 1);
    EXPECT_EQ(grandchild->marks, 1);
    EXPECT_EQ(grandchild->getDirty() & 0xFFFFu, 0xFFFFu);
    EXPECT_EQ(grandchild->getDirty() & 0x10000u, 0u); // visibility untouched

    // Nothing was read since: a second change marks nobody again.
    root->setTranslation(Qv::Tuple3_float(4, 5, 6));
    // Marking stops at a child that is already marked. That works because a node below a marked
    // one is marked too: a read refreshes the parents first, so no node is up to date under an
    // outdated parent.
    EXPECT_EQ(child->marks, 1);
    EXPECT_EQ(grandchild->marks, 1);
    // The second move is not lost although it marked nobody. The matrix is computed at this read,
    // from the root's latest translation.
    EXPECT_NEAR(grandchild->getWorldMatrix().m[14], 6.0f, 1e-6f);

    // Reading the grandchild refreshed the whole chain; a change below marks
    // only the subtree.
    EXPECT_EQ(root->getDirty() & 1u, 0u);
    // Here the parents are up to date and must stay so: a local change goes down the tree and
    // never up.
    grandchild->setTranslation(Qv::Tuple3_float(1, 0, 0));
    EXPECT_EQ(child->getDirty() & 1u, 0u);
    EXPECT_EQ(grandchild->getDirty() & 1u, 1u);
}

TEST(SceneSpaceTest, HiddenParentHidesSubtreeButNotOwnFlags)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    auto *hidden = tree.make<SpaceTestCountingNode>(root);
    Transformable *leaf = tree.make(hidden);
    EXPECT_TRUE(leaf->isVisibleInTree());

    hidden->setVisible(false);
    // Being visible in the tree needs the node and its parents to be visible. The leaf's own flag
    // stays true, so showing the parent again brings the leaf back without writing to it.
    EXPECT_FALSE(hidden->isVisibleInTree());
    EXPECT_FALSE(leaf->isVisibleInTree());
    EXPECT_TRUE(leaf->getVisible());
    EXPECT_FALSE(leaf->isRendered());
    const Qv::Fp::Camera &camera = spaceTestOpaque<Qv::Fp::Camera>();
    EXPECT_FALSE(leaf->childVisible_(camera, nullptr));
    // Asked on behalf of a child, the hidden node still answers true, while the leaf asked about
    // itself answers false.
    EXPECT_TRUE(hidden->childVisible_(camera, leaf));

    // Setting the value it already has marks nothing.
    hidden->marks = 0;
    // The reads above cleared the visibility bit. A write of the value already there must leave it
    // clear, through the setter as well as through the animation write, or an animation holding a
    // value would mark the subtree on each step.
    hidden->setVisible(false);
    hidden->animatableSet(0, false);
    EXPECT_EQ(hidden->marks, 0);
    EXPECT_EQ(hidden->getDirty() & 0x10000u, 0u);

    hidden->animatableSet(0, true);
    EXPECT_TRUE(leaf->isVisibleInTree());
    // The render switch is separate from visibility. Turning it off changes whether the node is
    // rendered but not whether it counts as visible in the tree.
    leaf->setRenderSwitch(false);
    EXPECT_TRUE(leaf->isVisibleInTree());
    EXPECT_FALSE(leaf->isRendered());
}

TEST(SceneSpaceTest, FloatVisibilityThresholdIsAboveHalf)
{
    Transformable t;
    struct Case {
        float value;
        bool visible;
    } cases[] = {{0.5f, false}, {0.50001f, true}, {0.0f, false}, {1.0f, true}, {-3.0f, false}};
    // The limit itself does not count: 0.5 hides and 0.50001 shows. Values outside 0 to 1 are
    // allowed and compared in the same way, so -3 hides.
    for (const Case &c : cases) {
        t.animatableSet(Transformable::parameterVisible, c.value);
        EXPECT_EQ(t.getVisible(), c.visible) << c.value;
        // A plain space takes any parameter as visibility.
        t.Space::animatableSet(7, !c.visible ? 1.0f : 0.0f);
        // The qualified call above skips the transformable's version, which knows particular
        // parameters, and wrote the opposite value to the same flag.
        EXPECT_EQ(t.getVisible(), !c.visible) << c.value;
    }
}

TEST(SceneSpaceTest, ValueWritesOnTheLocalMatrix)
{
    Transformable t;
    Matrix_float start = spaceTestAffine(0.75f);
    // A marker in the fourth column, checked after several writes to show that they leave it
    // alone.
    start.m[3] = 7.0f;
    t.setMatrix(start);

    // Quaternion: the homogeneous form; elements 3, 7, 11 and row 3 stay.
    const float x = 0.1f, y = 0.2f, z = 0.3f, w = 0.9f;
    // The quaternion is not of unit length: its squares add up to 0.01 + 0.04 + 0.09 + 0.81 =
    // 0.95. The write does not normalise it, so the result is a rotation scaled by 0.95, and
    // element 0 is 0.81 + 0.01 - 0.04 - 0.09 = 0.69.
    t.animatableSet(0, Quaternion_float(x, y, z, w));
    // Points into the node's own matrix, so the later writes show through it without asking again.
    const float *m = t.getMatrix().m;
    const float expected[9] = {w * w + x * x - y * y - z * z, 2 * (x * y + w * z), 2 * (x * z - w * y),
                               2 * (x * y - w * z),           w * w - x * x + y * y - z * z, 2 * (y * z + w * x),
                               2 * (x * z + w * y),           2 * (y * z - w * x), w * w - x * x - y * y + z * z};
    // The places of the nine rotation elements in a matrix of four by four. Elements 3, 7 and 11
    // are skipped because they belong to the fourth column.
    const int elements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(m[elements[i]], expected[i]) << elements[i];
    EXPECT_EQ(m[3], 7.0f);
    EXPECT_EQ(m[12], start.m[12]);
    EXPECT_EQ(m[14], start.m[14]);

    // Translation by point and by the three float parameters.
    t.animatableSet(0, Point3_float(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    t.animatableSet(Transformable::parameterTranslationY, 9.0f);
    EXPECT_EQ(m[13], 9.0f);

    // 3x3 and 3x4 writes.
    Matrix_float other = spaceTestAffine(-0.25f);
    // Takes the nine elements from a full matrix and ignores its translation, so x stays at the 1
    // written before.
    t.animatableSet_3x3(0, other);
    for (int e : elements)
        EXPECT_EQ(m[e], other.m[e]);
    EXPECT_EQ(m[12], 1.0f);
    float f[12];
    for (int i = 0; i < 12; ++i)
        f[i] = 0.5f * static_cast<float>(i + 1);
    // The twelve values run 0.5, 1.0 and so on up to 6.0. The first nine fill the rotation
    // elements, and f[9] to f[11], that is 5.0, 5.5 and 6.0, become the translation.
    t.animatableSet_3x4(0, f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[elements[i]], f[i]);
    EXPECT_EQ(m[12], f[9]);
    EXPECT_EQ(m[14], f[11]);
    // The marker survives the 3x4 write here, whereas a skeleton's joint has its fourth column
    // zeroed by the same kind of write.
    EXPECT_EQ(m[3], 7.0f);

    // A full matrix write replaces all sixteen elements, the marker included.
    t.animatableSet(0, Matrix_float::identity);
    EXPECT_EQ(t.getMatrix(), Matrix_float::identity);
}

TEST(SceneSpaceTest, ScaleMultipliesSoRotationMustComeFirst)
{
    Transformable t;
    const Quaternion_float unit(0, 0, 0, 1);
    // Scale multiplies what is there, while a quaternion overwrites the rotation elements. Written
    // in this order, the scale of 2 is gone after the second line and the matrix is identity
    // again.
    t.animatableSet(0, Scale3_float(2, 2, 2));
    t.animatableSet(0, unit);
    EXPECT_EQ(t.getMatrix(), Matrix_float::identity);

    t.animatableSet(0, unit);
    // With the rotation first, the three factors land on the diagonal. Writing the scale once more
    // without a new rotation would multiply again, to 4, 9 and 16.
    t.animatableSet(0, Scale3_float(2, 3, 4));
    const float *m = t.getMatrix().m;
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 3.0f);
    EXPECT_EQ(m[10], 4.0f);
    EXPECT_EQ(m[15], 1.0f);
}

TEST(SceneSpaceTest, DestroyedParentLeavesChildrenAsRoots)
{
    class Listener : public Qv::Fp::SpaceDependent
    {
    public:
        // Keeps only the address. The test compares it after the node is gone and must not follow
        // it.
        void spaceDied(Space &s) override { died.push_back(&s); }
        std::vector<Space *> died;
    };
    Transformable *parent = new Transformable();
    Transformable grandparent;
    grandparent.addChild(*parent);
    Transformable a, b;
    parent->addChild(a);
    parent->addChild(b);
    (void)a.getWorldMatrix();
    (void)b.isVisibleInTree();
    Listener first, second;
    parent->addDependent(first);
    parent->addDependent(second);

    // The parent has a node above it, two children and two listeners, so its destructor has to
    // undo links in three directions. The others are locals and outlive it.
    delete parent;
    EXPECT_EQ(grandparent.getFirstChild(), nullptr);
    for (Transformable *c : {&a, &b}) {
        EXPECT_EQ(c->getParent(), nullptr);
        EXPECT_EQ(c->getNextSibling(), nullptr);
        EXPECT_EQ(c->getPrevSibling(), nullptr);
        // The reads above had cleared bits in both children. The full mask shows that losing the
        // parent made their stored results invalid.
        EXPECT_EQ(c->getDirty(), 0xFFFFFFFFu);
    }
    ASSERT_EQ(first.died.size(), 1u);
    EXPECT_EQ(first.died[0], parent);
    EXPECT_EQ(second.died.size(), 1u);
    // The listener's link is cleared as well, so it no longer points into the list of a dead node.
    EXPECT_EQ(first.m_next, nullptr);
    // The former children work as roots.
    a.setTranslation(Qv::Tuple3_float(1, 1, 1));
    EXPECT_EQ(a.getWorldMatrix().m[12], 1.0f);
}

TEST(SceneSpaceTest, RemoveAndAppendKeepSiblingLinks)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    Transformable *a = tree.make(root);
    Transformable *b = tree.make(root);
    Transformable *c = tree.make(root);
    EXPECT_EQ(root->getFirstChild(), a);
    EXPECT_EQ(root->getLastChild(), c);
    (void)b->getWorldMatrix();
    // Takes out the middle child, so both neighbours need a new link. The node was read just
    // before, which makes the full mask below a result of the removal.
    b->remove();
    EXPECT_EQ(b->getDirty(), 0xFFFFFFFFu);
    EXPECT_EQ(a->getNextSibling(), c);
    EXPECT_EQ(c->getPrevSibling(), a);
    // Now the last child goes, and the parent's pointer to its last child has to move back to the
    // first node. Adding the two again gives the order a, c, b.
    c->remove();
    EXPECT_EQ(root->getLastChild(), a);
    root->addChild(*c);
    root->addChild(*b);
    EXPECT_EQ(root->getLastChild(), b);
    EXPECT_EQ(b->getPrevSibling(), c);
    root->remove(); // a root: nothing happens
    EXPECT_EQ(root->getFirstChild(), a);
}

TEST(SceneSpaceDeathTest, AppendingAttachedOrAncestorStops)
{
    SpaceTestTree tree;
    Transformable *root = tree.make();
    Transformable *child = tree.make(root);
    Transformable *other = tree.make();
    // A node must be removed from its parent before it is added elsewhere; it is not moved
    // silently.
    EXPECT_DEATH(other->addChild(*child), "fatal stop.*already has a parent");
    // The root has no parent, so the first check lets it pass and the search for a cycle has to
    // catch it. A node added to itself counts as its own descendant.
    EXPECT_DEATH(child->addChild(*root), "fatal stop.*own descendant");
    EXPECT_DEATH(root->addChild(*root), "fatal stop.*own descendant");
}

TEST(SceneSpaceTest, CopyToCopiesOwnDataAndNamesOnlyWithFlag)
{
    Transformable source;
    source.setName("lamp");
    source.setFlags(5);
    source.setUserFlags(0x30);
    source.m_userString = "exporter text";
    source.m_userData = new Qv::u8[3]{1, 2, 3};
    source.m_userDataLength = 3;
    int cookie = 0;
    source.setApplicationPointer(0, &cookie);
    // A word with all bits set shows that the full width of a pointer is copied.
    source.setApplicationWord(3, ~std::uintptr_t(0));
    source.setVisible(false);
    source.setRenderSwitch(false);
    source.setMatrix(spaceTestAffine(1.0f));

    Qv::ModelMeta metaA, metaB;
    std::unique_ptr<Space> plain(source.clone(0, metaA, metaB));
    std::unique_ptr<Space> named(source.clone(1, metaA, metaB));
    EXPECT_TRUE(plain->getName().isNull());
    // Both names refer to one stored text, so the comparison holds without a second copy of the
    // characters.
    EXPECT_EQ(named->getName(), source.getName()); // the same interned text
    for (Space *c : {plain.get(), named.get()}) {
        EXPECT_EQ(c->getTypeId(), 4097u);
        EXPECT_EQ(c->getFlags(), 5u);
        EXPECT_EQ(c->getUserFlags(), 0x30u);
        EXPECT_EQ(c->getUserString(), "exporter text");
        ASSERT_EQ(c->getUserDataLength(), 3);
        // The user data is copied into a new array, so the source and its copy can be destroyed
        // independently. The application pointer is copied as it is, and both nodes refer to the
        // same object.
        EXPECT_NE(c->getUserData(), source.getUserData());
        EXPECT_EQ(c->getUserData()[2], 3);
        EXPECT_EQ(c->getApplicationPointer(0), &cookie);
        EXPECT_EQ(c->getApplicationWord(3), ~std::uintptr_t(0));
        EXPECT_FALSE(c->getVisible());
        EXPECT_FALSE(c->getRenderSwitch());
        // The copy gets the local matrix but no computed results, so its first read works them out
        // in its own place in a tree.
        EXPECT_EQ(c->getDirty(), 0xFFFFFFFFu);
        EXPECT_EQ(static_cast<Transformable *>(c)->getMatrix(), source.getMatrix());
    }

    // Copying into a node with data of another length replaces it; empty stays empty.
    Transformable target;
    target.m_userData = new Qv::u8[8]();
    target.m_userDataLength = 8;
    Transformable empty;
    empty.copyTo_(target, 0);
    // Copying from a node without data clears the target's eight bytes: pointer and length go to
    // null and 0 together.
    EXPECT_EQ(target.getUserData(), nullptr);
    EXPECT_EQ(target.getUserDataLength(), 0);
    EXPECT_TRUE(target.getUserString().isNull());
}

TEST(SceneSpaceTest, ConstraintsRewriteLocalMatrixOnRead)
{
    class SpaceTestConstraint : public Qv::Fp::TransformableConstraint
    {
    public:
        TransformableConstraint *clone(const Qv::ModelMeta &, Qv::ModelMeta &) const override { return nullptr; }
        void apply(Matrix_float &m) override
        {
            ++applied;
            // Changes two elements that a plain translation leaves at 1 and 0, so the effect of
            // the constraint is easy to tell from the written matrix.
            m.m[0] = 0.0f;
            m.m[1] = 1.0f;
        }
        int applied = 0;
    };
    SpaceTestTree tree;
    Transformable *root = tree.make();
    Transformable *node = tree.make(root);
    node->setTranslation(Qv::Tuple3_float(3, 0, 0));
    EXPECT_EQ(node->getWorldMatrix().m[0], 1.0f); // no constraint: kept as written

    auto *c = new SpaceTestConstraint();
    node->addConstraint(*c);
    // The constraint needs its owner to know which node to mark when something it depends on
    // changes. The test sets it by hand.
    c->m_owner = node;
    // The world matrix was read before the constraint was added, so the node counts as up to date.
    // Without this call the next read would return the stored matrix and the constraint would not
    // run.
    node->transformChanged();
    EXPECT_EQ(node->getWorldMatrix().m[1], 1.0f);
    EXPECT_EQ(node->getMatrix().m[1], 1.0f); // the result stays in the local matrix
    // The world matrix read applied the constraint once, and the reads that follow use the stored
    // result until bits 0 and 1 are set again.
    EXPECT_EQ(c->applied, 1);
    EXPECT_EQ(node->getDirty() & 3u, 0u);
    (void)node->getLocalMatrix();
    EXPECT_EQ(c->applied, 1);

    // A dependent change marks the owner's bits 0 and 1.
    c->spaceChanged();
    EXPECT_EQ(node->getDirty() & 3u, 3u);
    (void)node->getLocalMatrix();
    EXPECT_EQ(c->applied, 2);
}

TEST(SceneSpaceTest, VisitorHooksAnswerOnlyTheirKind)
{
    class LoadVisitor : public Qv::Fp::Transformable_loadVisitor
    {
    public:
        void visit(Transformable &node, Qv::s32 parameter, Qv::InputStream &) override
        {
            seen = &node;
            seenParameter = parameter;
        }
        Transformable *seen = nullptr;
        Qv::s32 seenParameter = 0;
    };
    class OtherVisitor : public Qv::AcyclicVisitor
    {
    };
    Transformable t;
    LoadVisitor v;
    OtherVisitor o;
    Qv::MemoryInputStream stream("", 0);
    // The node asks whether the visitor is of the kind that loads transformables. If so it passes
    // itself and the parameter on and returns true; a visitor of another kind gets false and is
    // not called.
    EXPECT_TRUE(t.load(42, stream, v));
    EXPECT_EQ(v.seen, &t);
    EXPECT_EQ(v.seenParameter, 42);
    EXPECT_FALSE(t.load(1, stream, o));
    Qv::s32 size = 0;
    EXPECT_FALSE(t.saveSize(size, o));
}

TEST(SceneSpaceTest, RenderableIsReleasedWithTheNodeAndTakesSceneCalls)
{
    class TestRenderable : public Qv::Fp::Renderable
    {
    public:
        // The counter lives outside the object, so the test can read it after the renderable has
        // been destroyed.
        explicit TestRenderable(int *deaths) : m_deaths(deaths) {}
        ~TestRenderable() override { ++*m_deaths; }
        Qv::s32 nSurfaces() const override { return 0; }
        const Qv::Fp::RenderableSurface *surface(Qv::s32) const override { return nullptr; }
        Qv::Fp::RenderableSurface *surface(Qv::s32) override { return nullptr; }
        void removeSurface(Qv::s32) override {}
        void getBoundingSphere(const Space &, Qv::BoundingSphere_float &) const override {}
        Qv::s32 bound(const Space &, const Qv::Fp::Camera &) override { return 0; }
        Qv::s32 bound(const Qv::Fp::Frustum &, const Matrix_float &) const override { return 0; }
        float intersectSegmentMin(const Space &, const Point3_float &, const Qv::Vector3_float &,
                                  const Qv::Fp::RenderableSurface *&) const override
        {
            return 2.0f;
        }
        void addTo(Space &, Qv::Fp::Scene &) override { ++added; }
        void removeFrom(Space &, Qv::Fp::Scene &) override { ++removed; }
        int added = 0, removed = 0;
        int *m_deaths;
    };
    int deaths = 0;
    Qv::Fp::Scene &scene = spaceTestOpaque<Qv::Fp::Scene>();
    {
        Transformable t;
        t.addTo(scene); // no renderable: nothing
        auto *r = new TestRenderable(&deaths);
        t.setRenderable(r);
        // The node holds the one reference. The plain pointer is therefore good only inside this
        // block, as long as the node lives.
        EXPECT_EQ(r->getReferenceCount(), 1);
        t.addTo(scene);
        t.removeFrom(scene);
        EXPECT_EQ(r->added, 1);
        EXPECT_EQ(r->removed, 1);
    }
    // Leaving the block destroyed the node, which dropped the last reference. Exactly 1 means the
    // renderable was neither leaked nor destroyed twice.
    EXPECT_EQ(deaths, 1);
}

TEST(SceneSpaceDeathTest, UnsupportedWritesStop)
{
    Transformable t;
    // A transformable stops at a float parameter it does not know, whereas a plain space takes any
    // number as visibility.
    EXPECT_DEATH(t.animatableSet(3, 1.0f), "fatal stop.*float parameter 3");
    EXPECT_DEATH(t.addTo(spaceTestOpaque<Qv::MorphemeInstance>()), "fatal stop");

    // Fills in just the two methods it needs to be created and no write at all, so the calls below
    // reach the base class's own versions.
    class OnlyFloats : public Qv::Animatable
    {
    public:
        Qv::s32 animatableCategory() const override { return -1; }
        const Qv::IString *animatableName() const override { return nullptr; }
    };
    OnlyFloats a;
    Qv::s32 p = 5;
    // By default an animatable handles its parameters itself and leaves the number unchanged. A
    // joint differs in passing parameter 0 on to its skeleton.
    EXPECT_EQ(a.animatableForward(p), &a);
    EXPECT_EQ(p, 5);
    EXPECT_DEATH(a.animatableSet(0, Point3_float(1, 2, 3)), "fatal stop.*no value of that kind");
    EXPECT_DEATH(a.animatableSet(0, true), "fatal stop");
}

} // namespace
