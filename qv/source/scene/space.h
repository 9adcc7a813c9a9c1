#pragma once
// The nodes of the scene graph.
//
// Every object of a loaded model that has a place in the scene is a node of
// one tree. Qv::Fp::Space is the node: tree links, name, flags, the data the
// exporter attaches, the application's words, visibility, and the cached
// world matrix. Qv::Fp::Transformable adds the node's own local matrix and
// its constraints; every placed kind derives from it.
//
// Matrices are row-vector transforms (p' = p x M) stored as 16 floats: rows 0
// to 2 are the images of the x, y and z axes and row 3 (elements 12 to 14) the
// translation. A node's world matrix is its local matrix followed by its
// parent's world matrix, so a point moves through its own node first.
//
// Derived data is cached behind the dirty word: writers mark, readers
// recompute. Bits 0 to 15 follow the transform (bit 0 the world matrix, bit 1
// the local matrix awaiting its constraints, the others for the kinds), bit 16
// the inherited visibility. A transform change marks a node's subtree with
// 0xFFFF, a visibility change with 0x10000, attaching or detaching with all
// ones; marking stops at children that already carry the bits.
//
// Nodes take no lock; the lazy caches are written from const accessors and
// must not be read from two threads at once.
#include <cstdint>

#include "base/istring.h"
#include "base/lists.h"
#include "base/matrix.h"
#include "base/qvstring.h"
#include "base/sharedobject.h"
#include "scene/animatable.h"
#include "base/typeinfo.h"
#include "scene/renderable.h"
#include "scene/typeids.h"

namespace Qv {

class BoundingSphereCalculator_Fast_float;
class BoundingSphereCalculator_Simple_float;
class BufferedOutputStream;

// The base of visitors that test their own kind (dynamic_cast) before they visit.
class AcyclicVisitor
{
public:
    virtual ~AcyclicVisitor();
};

namespace Fp {

class Camera;
class Scene;
class Space;
class Transformable;
class TransformableConstraint;

// The creators of the node kinds: each builds its node from the record.
// A plain space cannot appear in a file (the fatal stop).
class Space_creator
{
public:
    virtual ~Space_creator();
    virtual Space *create(InputStream &stream, ModelMeta &meta) const;
};
class Transformable_creator : public Space_creator
{
public:
    Space *create(InputStream &stream, ModelMeta &meta) const override;
};

// The creators of the constraint kinds; the root's is the fatal stop.
class TransformableConstraint_creator
{
public:
    virtual ~TransformableConstraint_creator();
    virtual TransformableConstraint *create(InputStream &stream, ModelMeta &meta) const;
};

// Objects stepped every frame (the model keeps a list of them).
class Processable
{
public:
    virtual ~Processable();
    virtual void initialize();
    virtual void reset() = 0;
    // dt: the time step in seconds.
    virtual void process(float dt) = 0;
    // Calls process with the same step, whatever the camera sees.
    virtual void processVisible(float dt, const Camera &camera);

    // Registers the object in the meta's list of processables.
    void addTo(ModelMeta &meta);
};

// Objects that must hear when a node they depend on dies.
class SpaceDependent : public PublicListNode<SpaceDependent>
{
public:
    virtual ~SpaceDependent();
    virtual void spaceChanged();
    virtual void spaceDied(Space &space);
};

// A rule that rewrites a transformable's local matrix whenever it is
// recomputed (the look-at constraint). The owner's list owns its constraints.
class TransformableConstraint
    : public SpaceDependent,
      public PublicListNode<TransformableConstraint>,
      public TypeInfoableRoot<kTypeTransformableConstraint, TransformableConstraint, TransformableConstraint_creator>
{
public:
    TransformableConstraint();
    ~TransformableConstraint() override;

    // Unless the owner's dirty bits 0 and 1 are both set, marks the owner with 3.
    void spaceChanged() override;
    virtual TransformableConstraint *clone(const ModelMeta &source, ModelMeta &destination) const = 0;
    virtual void apply(Matrix_float &m) = 0;
    // owner = the meta's transformable at the owner index.
    virtual void resolveReferences(ModelMeta &meta);

    // Reads a u32 type id; 0 gives null (the end of a constraint list),
    // otherwise the kind's creator reads the record.
    static TransformableConstraint *create(InputStream &stream, ModelMeta &meta);

    // The owner as an index into the meta's transformables until resolved.
    u32 m_ownerIndex = 0;
    Transformable *m_owner = nullptr;
};

// Visitors through which an application could persist node state; the
// engine itself defines none.
class Space_loadVisitor : public AcyclicVisitor
{
public:
    virtual void visit(Space &space, s32 parameter, InputStream &stream) = 0;
};
class Space_saveVisitor : public AcyclicVisitor
{
public:
    virtual void visit(const Space &space, s32 &size) = 0;
    virtual void visit(const Space &space, BufferedOutputStream &stream) = 0;
};
class Transformable_loadVisitor : public AcyclicVisitor
{
public:
    virtual void visit(Transformable &node, s32 parameter, InputStream &stream) = 0;
};
class Transformable_saveVisitor : public AcyclicVisitor
{
public:
    virtual void visit(const Transformable &node, s32 &size) = 0;
    virtual void visit(const Transformable &node, BufferedOutputStream &stream) = 0;
};

// out = first followed by then (p x first x then for row vectors), computed
// on the 3x3 part and the translation only: the fourth column of out is
// (0, 0, 0, 1) whatever the inputs hold there. out must be neither input.
void multiplyAffine(Matrix_float &out, const Matrix_float &first, const Matrix_float &then);

class Space : public Animatable,
              public RPublicTree<Space, Space>,
              public TypeInfoableRoot<kTypeSpace, Space, Space_creator>
{
public:
    // Dirty-word masks.
    static constexpr u32 dirtyWorldMatrix = 0x1;
    static constexpr u32 dirtyLocalMatrix = 0x2;
    static constexpr u32 dirtyTransform = 0xFFFF;
    static constexpr u32 dirtyVisibility = 0x10000;
    static constexpr u32 dirtyAll = 0xFFFFFFFFu;

    ~Space() override;
    Space(const Space &) = delete;
    Space &operator=(const Space &) = delete;

    // Reads a u32 type id; 0 gives null (the end of a child list). Any other id
    // must be a node kind; its creator reads the record.
    static Space *create(InputStream &stream, ModelMeta &meta);

    // --- Animatable
    s32 animatableCategory() const override;
    const IString *animatableName() const override;
    // Sets visible (bool, or float > 0.5), whatever the parameter.
    void animatableSet(s32 parameter, bool value) override;
    void animatableSet(s32 parameter, float value) override;
    using Animatable::animatableSet;
    using Animatable::addTo;

    // --- the node's own operations, in the order of its virtual table
    // flags: bit 0 shares the names, bit 1 deep-copies what the kinds share.
    virtual Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const = 0;
    virtual void addTo(BoundingSphereCalculator_Fast_float &calculator) = 0;
    virtual void addTo_pass1(BoundingSphereCalculator_Simple_float &calculator) = 0;
    virtual void addTo_pass2(BoundingSphereCalculator_Simple_float &calculator) = 0;
    // Hands the node to its renderable (nothing without one).
    virtual void addTo(Scene &scene);
    virtual void removeFrom(Scene &scene);
    // Registers as space, then as animatable.
    virtual void addTo(ModelMeta &meta);
    virtual void accept(AcyclicVisitor &visitor);
    virtual void accept(AcyclicVisitor &visitor) const;
    // Visitor hooks: true when the visitor is of the node's visitor kind.
    virtual bool load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor);
    virtual bool saveSize(s32 &size, AcyclicVisitor &visitor) const;
    virtual bool save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const;
    virtual void resolveReferences(ModelMeta &meta);
    virtual void unloadStaticData();
    virtual void reloadStaticData_pass1();
    virtual void reloadStaticData_pass2();
    // Whether this node lets child be seen (true at the root, false under an
    // invisible parent, else the parent's answer).
    virtual bool childVisible_(const Camera &camera, const Space *child) const;
    // dirty |= mask, then the same for every child that lacks a bit of the mask.
    virtual void setDirty_(u32 mask);
    virtual void calculateMatrix() const = 0;
    virtual void calculateWorldMatrix_() const = 0;

    // --- accessors

    bool isTransformable() const;

    const IString &getName() const { return m_name; }
    void setName(const PureString &name) { m_name = name; }
    u32 getFlags() const { return m_flags; }
    void setFlags(u32 flags) { m_flags = flags; }
    u32 getUserFlags() const { return m_userFlags; }
    void setUserFlags(u32 flags) { m_userFlags = flags; }
    const String &getUserString() const { return m_userString; }
    const u8 *getUserData() const { return m_userData; }
    s32 getUserDataLength() const { return m_userDataLength; }

    // The application's own words: copied with the node, never touched by the
    // engine otherwise. Pointer-sized, so that a word can hold a pointer.
    std::uintptr_t getApplicationWord(s32 i) const { return m_applicationWords[i]; }
    void setApplicationWord(s32 i, std::uintptr_t value) { m_applicationWords[i] = value; }
    void *getApplicationPointer(s32 i) const { return reinterpret_cast<void *>(m_applicationWords[i]); }
    void setApplicationPointer(s32 i, void *p) { m_applicationWords[i] = reinterpret_cast<std::uintptr_t>(p); }

    Renderable *getRenderable() const { return m_renderable.get(); }
    void setRenderable(Renderable *renderable) { m_renderable = renderable; }

    // The world matrix, recomputed when stale.
    const Matrix_float &getWorldMatrix() const
    {
        if (m_dirty & dirtyWorldMatrix) {
            calculateWorldMatrix_();
            m_dirty &= ~dirtyWorldMatrix;
        }
        return m_worldMatrix;
    }
    // The local matrix with its constraints applied.
    const Matrix_float &getLocalMatrix() const
    {
        if (m_dirty & dirtyLocalMatrix) {
            calculateMatrix();
            m_dirty &= ~dirtyLocalMatrix;
        }
        return *m_localMatrix;
    }
    // The node's own visibility flag.
    bool getVisible() const { return m_visible != 0; }
    void setVisible(bool visible);
    // Visible and every ancestor visible.
    bool isVisibleInTree() const
    {
        if (m_dirty & dirtyVisibility)
            calculateVisibilityCache_();
        return m_visibleCache != 0;
    }
    // Cleared by the application to keep a node out of rendering while it stays
    // visible for every other purpose; not inherited.
    bool getRenderSwitch() const { return m_renderSwitch != 0; }
    void setRenderSwitch(bool on) { m_renderSwitch = on ? 1 : 0; }
    // What the scene renderer tests.
    bool isRendered() const { return isVisibleInTree() && getRenderSwitch(); }

    u32 getDirty() const { return m_dirty; }
    // Marks the subtree after a transform change (unless already marked).
    void transformChanged()
    {
        if ((m_dirty & dirtyTransform) != dirtyTransform)
            setDirty_(dirtyTransform);
    }

    // Detaches the node from its parent (only for nodes with a parent).
    void remove();
    // Appends child (detached) as the last child.
    void addChild(Space &child);

    // Copies the node's own data (name with flag bit 0, flags, user string and
    // data, application words, visible, render switch) into destination.
    void copyTo_(Space &destination, u32 flags) const;

    // Recomputes the visible cache (and stale ancestors' caches).
    void calculateVisibilityCache_() const;

    // Objects told when this node dies.
    void addDependent(SpaceDependent &dependent) { m_dependents.addLast(&dependent); }
    void removeDependent(SpaceDependent &dependent) { m_dependents.remove(&dependent); }
    const List<SpaceDependent> &getDependents() const { return m_dependents; }

protected:
    // A detached node with no name and no record.
    Space();
    // Registers the node in the meta's spaces and reads the Space record
    // (what the constructor of a kind does first).
    void loadSpace(InputStream &stream, ModelMeta &meta);
    void readSpaceRecord(InputStream &stream);

public:
    // Where the local matrix lives (a transformable's own, a joint's slot).
    const Matrix_float *m_localMatrix = nullptr;
    mutable Matrix_float m_worldMatrix;
    IString m_name;
    u32 m_flags = 0;
    u32 m_userFlags = 0;
    String m_userString;
    u8 *m_userData = nullptr;
    s32 m_userDataLength = 0;
    std::uintptr_t m_applicationWords[4] = {0, 0, 0, 0};
    List<SpaceDependent> m_dependents;
    SharedPointer<Renderable> m_renderable;
    mutable u32 m_dirty = dirtyAll;
    u8 m_visible = 1;
    u8 m_renderSwitch = 1;
    mutable u8 m_visibleCache = 1;
};

class Transformable : public TypeInfoableDerived<kTypeTransformable, Space, Transformable, Transformable_creator>
{
public:
    // Float parameters of the transformable.
    static constexpr s32 parameterTranslationX = 0;
    static constexpr s32 parameterTranslationY = 1;
    static constexpr s32 parameterTranslationZ = 2;
    static constexpr s32 parameterVisible = 16;

    // Identity local matrix, not registered anywhere, no record read.
    Transformable();
    // Registers the node (spaces, then transformables after the Space record)
    // and reads the Transformable record.
    Transformable(InputStream &stream, ModelMeta &meta);
    ~Transformable() override;

    // --- Animatable: the value writes on the local matrix
    void animatableSet(s32 parameter, float value) override;
    void animatableSet(s32 parameter, const Point3_float &value) override;
    void animatableSet(s32 parameter, const Quaternion_float &value) override;
    void animatableSet(s32 parameter, const Scale3_float &value) override;
    void animatableSet(s32 parameter, const Matrix_float &value) override;
    void animatableSet_3x3(s32 parameter, const Matrix_float &value) override;
    void animatableSet_3x4(s32 parameter, const float *value) override;
    void addTo(MorphemeInstance &instance) override;
    using Space::animatableSet;

    // --- Space
    Space *clone(u32 flags, const ModelMeta &source, ModelMeta &destination) const override;
    void addTo(BoundingSphereCalculator_Fast_float &calculator) override;
    void addTo_pass1(BoundingSphereCalculator_Simple_float &calculator) override;
    void addTo_pass2(BoundingSphereCalculator_Simple_float &calculator) override;
    void addTo(ModelMeta &meta) override;
    using Space::addTo;
    bool load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor) override;
    bool saveSize(s32 &size, AcyclicVisitor &visitor) const override;
    bool save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const override;
    void resolveReferences(ModelMeta &meta) override;
    void calculateMatrix() const override;
    void calculateWorldMatrix_() const override;

    // Copies the node's own data and the local matrix.
    void copyTo_(Transformable &destination, u32 flags) const;

    // The local matrix as written (constraints not applied until the next read).
    const Matrix_float &getMatrix() const { return m_matrix; }
    void setMatrix(const Matrix_float &m) { animatableSet(0, m); }
    // Gives the node the world matrix m: under a parent the local matrix
    // becomes local x (world^-1 x m) (the stale world matrix recomputed
    // first), without one it becomes m; the subtree is marked changed.
    void setWorldMatrix(const Matrix_float &m);
    void setTranslation(const Tuple3_float &t) { animatableSet(0, Point3_float(t)); }

    // Appends a constraint; the node owns it from now on.
    void addConstraint(TransformableConstraint &constraint);
    const List<TransformableConstraint, PublicListNode<TransformableConstraint>> &getConstraints() const
    {
        return m_constraints;
    }

protected:
    void readTransformableRecord(InputStream &stream, ModelMeta &meta);

public:
    mutable Matrix_float m_matrix;
    List<TransformableConstraint, PublicListNode<TransformableConstraint>> m_constraints;

private:
    void applyConstraints() const;
};

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::Space_creator> TypeInfoableRoot<Fp::kTypeSpace, Fp::Space, Fp::Space_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable, Fp::Space, Fp::Transformable, Fp::Transformable_creator>::m_stypeInfo;
template<>
TypeInfo_WithCreatorRoot<Fp::TransformableConstraint_creator>
    TypeInfoableRoot<Fp::kTypeTransformableConstraint, Fp::TransformableConstraint,
                     Fp::TransformableConstraint_creator>::m_stypeInfo;

} // namespace Qv
