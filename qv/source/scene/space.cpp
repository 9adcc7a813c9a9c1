/*
 * Builds the nodes of a scene tree from a model stream and keeps their cached world matrices and
 * visibility right as the tree changes. A type id in the stream picks a creator, whose node
 * registers with the model meta and then reads its record; references between nodes are resolved
 * later, once their targets are registered. Writers change a local value and mark the subtree in
 * the dirty word. Readers recompute on demand, bringing the parent up to date before the child.
 * That pruned marking works because a node with a stale inherited value has descendants that are
 * stale too.
 */
#include "scene/space.h"

#include <cstring>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/math_io.h"
#include "base/quaternion.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"
#include "scene/modelmeta.h"
#include "scene/typeids.h"

namespace Qv {

AcyclicVisitor::~AcyclicVisitor() = default;

namespace Fp {

namespace {
// Creators come before the type infos that receive them, because objects in one source file are
// constructed in order of definition.
Space_creator spaceCreator;
Transformable_creator transformableCreator;
TransformableConstraint_creator constraintCreator;
} // namespace

} // namespace Fp

template<>
TypeInfo_WithCreatorRoot<Fp::Space_creator>
    TypeInfoableRoot<Fp::kTypeSpace, Fp::Space, Fp::Space_creator>::m_stypeInfo(Fp::kTypeSpace, "Fp::Space",
                                                                                Fp::spaceCreator);
// Takes the type info of Space as its base, so it has to stay below that definition.
template<>
TypeInfo_WithCreatorDerived<Fp::Space_creator>
    TypeInfoableDerived<Fp::kTypeTransformable, Fp::Space, Fp::Transformable, Fp::Transformable_creator>::m_stypeInfo(
        Fp::kTypeTransformable, "Fp::Transformable", Fp::Space::m_stypeInfo, Fp::transformableCreator);
template<>
TypeInfo_WithCreatorRoot<Fp::TransformableConstraint_creator>
    TypeInfoableRoot<Fp::kTypeTransformableConstraint, Fp::TransformableConstraint,
                     Fp::TransformableConstraint_creator>::m_stypeInfo(Fp::kTypeTransformableConstraint,
                                                                      "Fp::TransformableConstraint",
                                                                      Fp::constraintCreator);

namespace Fp {

Space_creator::~Space_creator() = default;
TransformableConstraint_creator::~TransformableConstraint_creator() = default;

// No return follows the stop, so stopOnModelFile must not come back; the same holds for the plain
// space creator.
TransformableConstraint *TransformableConstraint_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("a plain transformable constraint (type 53248) cannot be created");
}

// Row-vector product: a point goes through first, then through then. The fourth column of both
// inputs is taken as 0, 0, 0, 1 and not read. For example, a translation x of 1 followed by a
// scale of 2 with translation x 5 gives 1 * 2 + 5 = 7 in element 12. The result is written while
// the inputs are still being read, so out must be neither of them.
void multiplyAffine(Matrix_float &out, const Matrix_float &first, const Matrix_float &then)
{
    const float *l = first.m;
    const float *p = then.m;
    float *w = out.m;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            w[4 * i + j] = l[4 * i] * p[j] + l[4 * i + 1] * p[4 + j] + l[4 * i + 2] * p[8 + j];
        w[4 * i + 3] = 0.0f;
    }
    for (int j = 0; j < 3; ++j)
        w[12 + j] = l[12] * p[j] + l[13] * p[4 + j] + l[14] * p[8 + j] + p[12 + j];
    w[15] = 1.0f;
}

// ---------------------------------------------------------------- Processable

Processable::~Processable() = default;
void Processable::initialize() {}
// By default the camera plays no part and a visible object is processed like any other.
void Processable::processVisible(float dt, const Camera &) { process(dt); }
void Processable::addTo(ModelMeta &meta) { meta.addProcessable(*this); }

// ---------------------------------------------------------------- SpaceDependent

SpaceDependent::~SpaceDependent() = default;
void SpaceDependent::spaceChanged() {}
void SpaceDependent::spaceDied(Space &) {}

// ---------------------------------------------------------------- TransformableConstraint

TransformableConstraint::TransformableConstraint() = default;

TransformableConstraint::~TransformableConstraint() = default;

// Marks bits 0 and 1 on the owner and its subtree. An owner that has both bits already is skipped,
// since its descendants were marked along with it. Before resolveReferences has set the owner,
// this does nothing.
void TransformableConstraint::spaceChanged()
{
    if (m_owner && (m_owner->m_dirty & 3u) != 3u)
        m_owner->setDirty_(3u);
}

// The owner is known by index until this call, so the transformable it names must already be
// registered in the meta.
void TransformableConstraint::resolveReferences(ModelMeta &meta)
{
    m_owner = &meta.transformableAt(m_ownerIndex, "constraint owner");
}

// Id 0 gives null, which ends the list of constraints in readTransformableRecord.
TransformableConstraint *TransformableConstraint::create(InputStream &stream, ModelMeta &meta)
{
    const u32 id = stream.fread_u32();
    if (id == 0)
        return nullptr;
    return findCreatorBelow(m_stypeInfo, id, "constraint").create(stream, meta);
}

// ---------------------------------------------------------------- Space

Space *Space_creator::create(InputStream &, ModelMeta &) const
{
    Fp::stopOnModelFile("a plain space (type 4096) cannot be created");
}

Space *Transformable_creator::create(InputStream &stream, ModelMeta &meta) const
{
    return new Transformable(stream, meta);
}

Space::Space() : m_worldMatrix(Matrix_float::identity) {}

// Registration comes before reading, so a node whose record fails half way is already in the meta;
// the rollback in Space::create counts on that order.
void Space::loadSpace(InputStream &stream, ModelMeta &meta)
{
    meta.addSpace(*this);
    readSpaceRecord(stream);
}

void Space::readSpaceRecord(InputStream &stream)
{
    const u32 nodeBits = stream.fread_u32();
    // The file bit means hidden: nodeBits 1 gives m_visible 0, and nodeBits 0 gives 1.
    m_visible = (nodeBits & 1u) ? 0 : 1;
    stream.fread_u32(); // exporter data, not used
    stream.fread_1ln(m_name);
    m_flags = stream.fread_u32();
    m_userFlags = stream.fread_u32();

    const u32 stringLength = stream.fread_u32();
    // All ones stands for no string. Any other length, 0 included, is checked and read into a
    // buffer that the string then takes over.
    if (stringLength == 0xFFFFFFFFu) {
        m_userString.clear();
    } else {
        const s32 n = checkModelLength(stream, stringLength, "node user string length");
        char *text = new char[static_cast<size_t>(n)];
        stream.fread_(text, n);
        m_userString.adopt(text, n);
    }

    const u32 dataLength = stream.fread_u32();
    // The old block is freed and both fields are reset before the new length is checked, so a stop
    // in between leaves no dangling pointer for the destructor to free again.
    delete[] m_userData;
    m_userData = nullptr;
    m_userDataLength = 0;
    if (dataLength != 0) {
        const s32 n = checkModelLength(stream, dataLength, "node user data length");
        // The node owns the block before it is filled, so the destructor releases it if the read
        // is cut short.
        m_userData = new u8[static_cast<size_t>(n)];
        m_userDataLength = n;
        stream.fread_(m_userData, n);
    }
}

Space::~Space()
{
    // By now the derived part of the node is gone. The children inherited a world matrix and
    // visibility through this node, so they are marked stale before the links are cut.
    if (m_parent) {
        detach();
        if (m_dirty != dirtyAll) {
            m_dirty = dirtyAll;
            for (Space *c = m_firstChild; c; c = c->m_nextSibling)
                if (c->m_dirty != dirtyAll)
                    c->setDirty_(dirtyAll);
        }
    }
    // The children become roots; the model destroys them itself.
    while (Space *c = m_firstChild) {
        // Detaching unlinks the first child, which is what moves the loop on.
        c->detach();
        if (c->m_dirty != dirtyAll)
            c->setDirty_(dirtyAll);
    }
    // Each dependent is unlinked before it is told, so the next getFirst cannot return it again,
    // even if spaceDied destroys it. The callback receives a node of which just the Space part
    // still exists.
    while (SpaceDependent *d = m_dependents.getFirst()) {
        m_dependents.remove(d);
        d->spaceDied(*this);
    }
    m_renderable.release();
    delete[] m_userData;
    m_userData = nullptr;
    m_userDataLength = 0;
    m_userString.clear();
    m_name.clear();
}

Space *Space::create(InputStream &stream, ModelMeta &meta)
{
    const u32 id = stream.fread_u32();
    // Id 0 stands for no node, so callers have to expect null.
    if (id == 0)
        return nullptr;
    const Space_creator &creator = findCreatorBelow(m_stypeInfo, id, "node");
    // A node registers with the meta as its record begins: a trapped stop
    // inside the record has freed it, and the meta forgets it.
    const s32 registered = meta.m_spaces.getCount();
    try {
        return creator.create(stream, meta);
    } catch (...) {
        // If the failure came before the node registered, the count has not grown and there is
        // nothing to drop.
        if (meta.m_spaces.getCount() > registered)
            meta.m_spaces.chop(registered);
        throw;
    }
}

s32 Space::animatableCategory() const { return categorySpace; }

const IString *Space::animatableName() const { return &m_name; }

void Space::animatableSet(s32, bool value) { setVisible(value); }

void Space::animatableSet(s32, float value) { setVisible(value > 0.5f); }

void Space::setVisible(bool visible)
{
    const u8 v = visible ? 1 : 0;
    if (v == m_visible)
        return;
    m_visible = v;
    // If the bit is set here, the descendants have it as well, and walking them again would change
    // nothing.
    if (!(m_dirty & dirtyVisibility))
        setDirty_(dirtyVisibility);
}

void Space::addTo(Scene &scene)
{
    if (m_renderable)
        m_renderable->addTo(*this, scene);
}

void Space::removeFrom(Scene &scene)
{
    if (m_renderable)
        m_renderable->removeFrom(*this, scene);
}

// Unlike loadSpace, this also registers the node as an animatable.
void Space::addTo(ModelMeta &meta)
{
    meta.addSpace(*this);
    Animatable::addTo(meta);
}

void Space::accept(AcyclicVisitor &) {}
void Space::accept(AcyclicVisitor &) const {}

// The visitor is asked at run time whether it handles this node type. If not, the result is false
// and the stream has not been touched.
bool Space::load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor)
{
    if (auto *v = dynamic_cast<Space_loadVisitor *>(&visitor)) {
        v->visit(*this, parameter, stream);
        return true;
    }
    return false;
}

bool Space::saveSize(s32 &size, AcyclicVisitor &visitor) const
{
    if (auto *v = dynamic_cast<Space_saveVisitor *>(&visitor)) {
        v->visit(*this, size);
        return true;
    }
    return false;
}

bool Space::save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const
{
    if (auto *v = dynamic_cast<Space_saveVisitor *>(&visitor)) {
        v->visit(*this, stream);
        return true;
    }
    return false;
}

void Space::resolveReferences(ModelMeta &) {}
void Space::unloadStaticData() {}
void Space::reloadStaticData_pass1() {}
void Space::reloadStaticData_pass2() {}

// Tests the ancestors and not this node's own m_visible, which the caller has to check itself. It
// reads the flags directly instead of the cache, and a root ends the walk with true.
bool Space::childVisible_(const Camera &camera, const Space *) const
{
    if (!m_parent)
        return true;
    if (!m_parent->m_visible)
        return false;
    return m_parent->childVisible_(camera, this);
}

// A child that already has every bit of the mask is skipped with its whole subtree. With mask 3, a
// child holding 1 is visited, while one holding 3 or 7 is not. This is sound as long as a bit is
// cleared on a node only after its parent is up to date.
void Space::setDirty_(u32 mask)
{
    m_dirty |= mask;
    for (Space *c = m_firstChild; c; c = c->m_nextSibling)
        if ((c->m_dirty & mask) != mask)
            c->setDirty_(mask);
}

bool Space::isTransformable() const { return m_typeInfo->isKindOf(Transformable::m_stypeInfo); }

void Space::remove()
{
    if (!m_parent)
        return;
    // The cached values still include the old parent, so the subtree is marked stale after the
    // cut.
    detach();
    if (m_dirty != dirtyAll)
        setDirty_(dirtyAll);
}

void Space::addChild(Space &child)
{
    // A node joins one parent only, and never below itself.
    fatalUnless(child.m_parent == nullptr, "scene node: the child already has a parent");
    // The walk starts at this node, so adding a node to itself is caught too. A child without a
    // parent could otherwise be the root above this node, and linking it would close a loop that
    // the recursive walks never leave.
    for (const Space *a = this; a; a = a->m_parent)
        fatalUnless(a != &child, "scene node: a node cannot become its own descendant");
    appendChild(&child);
    if (child.m_dirty != dirtyAll)
        child.setDirty_(dirtyAll);
}

// Bit 0 of flags decides whether the name is copied. Parent, children, dependents, renderable and
// dirty word of the destination stay as they are, so a destination whose caches were already
// computed must be marked stale by the caller.
void Space::copyTo_(Space &destination, u32 flags) const
{
    if (flags & 1u)
        destination.m_name = m_name;
    destination.m_flags = m_flags;
    destination.m_userFlags = m_userFlags;
    destination.m_userString = m_userString;
    // A block of equal length is reused. Otherwise it is replaced, and a source without data
    // leaves the destination with null and length 0.
    if (destination.m_userDataLength != m_userDataLength) {
        delete[] destination.m_userData;
        destination.m_userData = nullptr;
        destination.m_userDataLength = 0;
        if (m_userDataLength > 0) {
            destination.m_userData = new u8[static_cast<size_t>(m_userDataLength)];
            destination.m_userDataLength = m_userDataLength;
        }
    }
    if (m_userDataLength > 0)
        std::memcpy(destination.m_userData, m_userData, static_cast<size_t>(m_userDataLength));
    for (int i = 0; i < 4; ++i)
        destination.m_applicationWords[i] = m_applicationWords[i];
    destination.m_visible = m_visible;
    destination.m_renderSwitch = m_renderSwitch;
}

// A node is visible in the cache when it and its ancestors are. Under a hidden parent the cache
// becomes 0 while m_visible keeps its 1, so the node reappears when the parent does. The parent's
// cache is refreshed first, recursively, because it is read just after.
void Space::calculateVisibilityCache_() const
{
    m_dirty &= ~dirtyVisibility;
    if (m_parent) {
        if (m_parent->m_dirty & dirtyVisibility)
            m_parent->calculateVisibilityCache_();
        if (!m_parent->m_visibleCache) {
            m_visibleCache = 0;
            return;
        }
    }
    m_visibleCache = m_visible;
}

// ---------------------------------------------------------------- Transformable

Transformable::Transformable() : m_matrix(Matrix_float::identity) { m_localMatrix = &m_matrix; }

// Delegating to the default constructor makes the object complete before reading starts, so if the
// record throws, the destructor runs and frees the constraints read so far.
Transformable::Transformable(InputStream &stream, ModelMeta &meta) : Transformable()
{
    loadSpace(stream, meta);
    meta.addTransformable(*this);
    readTransformableRecord(stream, meta);
}

// The record is the local matrix followed by constraints up to id 0. Their file order is kept, and
// it is the order in which they are applied.
void Transformable::readTransformableRecord(InputStream &stream, ModelMeta &meta)
{
    read_le(m_matrix, stream);
    while (TransformableConstraint *c = TransformableConstraint::create(stream, meta))
        addConstraint(*c);
}

Transformable::~Transformable()
{
    // A constraint is unlinked before it is deleted, so the list never points at freed memory.
    while (TransformableConstraint *c = m_constraints.getFirst()) {
        m_constraints.remove(c);
        delete c;
    }
}

void Transformable::addConstraint(TransformableConstraint &constraint) { m_constraints.addLast(&constraint); }

void Transformable::animatableSet(s32 parameter, float value)
{
    switch (parameter) {
    case parameterTranslationX:
    case parameterTranslationY:
    case parameterTranslationZ:
        // The parameter is used directly as an offset from element 12, so the translation
        // constants have to remain 0, 1 and 2.
        m_matrix.m[12 + parameter] = value;
        transformChanged();
        return;
    case parameterVisible:
        setVisible(value > 0.5f);
        return;
    default: {
        EmbeddedString<96> text;
        text.format("transformable: float parameter %n is not supported", parameter);
        char message[97];
        std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
        message[text.length()] = '\0';
        fatalStop(message);
    }
    }
}

void Transformable::animatableSet(s32, const Point3_float &value)
{
    m_matrix.m[12] = value.x;
    m_matrix.m[13] = value.y;
    m_matrix.m[14] = value.z;
    transformChanged();
}

void Transformable::animatableSet(s32, const Quaternion_float &q)
{
    // The homogeneous form: a quaternion of squared length s scales the axes by s.
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    float *m = m_matrix.m;
    // Fills the 3x3 part and leaves the translation alone. For z = w = 0.7071 the first row
    // becomes 0, 1, 0, a quarter turn taking x to y; for w = 2 alone the diagonal becomes 4.
    m[0] = w * w + x * x - y * y - z * z;
    m[1] = 2.0f * (x * y + w * z);
    m[2] = 2.0f * (x * z - w * y);
    m[4] = 2.0f * (x * y - w * z);
    m[5] = w * w - x * x + y * y - z * z;
    m[6] = 2.0f * (y * z + w * x);
    m[8] = 2.0f * (x * z + w * y);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = w * w - x * x - y * y + z * z;
    transformChanged();
}

void Transformable::animatableSet(s32, const Scale3_float &s)
{
    // Multiplies what is there: a rotation must be written first.
    float *m = m_matrix.m;
    // Scales whole rows, so the stretch follows the node's own axes before rotation: x scale 2
    // turns a first row of 0, 1, 0 into 0, 2, 0. The translation row is not touched.
    for (int j = 0; j < 4; ++j) {
        m[j] *= s.x;
        m[4 + j] *= s.y;
        m[8 + j] *= s.z;
    }
    transformChanged();
}

void Transformable::animatableSet(s32, const Matrix_float &value)
{
    m_matrix = value;
    transformChanged();
}

void Transformable::animatableSet_3x3(s32, const Matrix_float &value)
{
    // Skips the fourth column and the translation row, so the node keeps its position.
    static const int elements[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int e : elements)
        m_matrix.m[e] = value.m[e];
    transformChanged();
}

void Transformable::animatableSet_3x4(s32, const float *f)
{
    // The twelve floats are four packed rows of three, hence f[3] lands in m[4]. The fourth column
    // keeps its values.
    float *m = m_matrix.m;
    m[0] = f[0];
    m[1] = f[1];
    m[2] = f[2];
    m[4] = f[3];
    m[5] = f[4];
    m[6] = f[5];
    m[8] = f[6];
    m[9] = f[7];
    m[10] = f[8];
    m[12] = f[9];
    m[13] = f[10];
    m[14] = f[11];
    transformChanged();
}

void Transformable::addTo(MorphemeInstance &)
{
    fatalStop("transformable: the external animation runtime is not supported");
}

// The copy starts without a parent or constraints and is not registered with either meta; the
// caller takes ownership.
Space *Transformable::clone(u32 flags, const ModelMeta &, ModelMeta &) const
{
    Transformable *t = new Transformable();
    copyTo_(*t, flags);
    return t;
}

void Transformable::addTo(BoundingSphereCalculator_Fast_float &) {}
void Transformable::addTo_pass1(BoundingSphereCalculator_Simple_float &) {}
void Transformable::addTo_pass2(BoundingSphereCalculator_Simple_float &) {}

void Transformable::addTo(ModelMeta &meta)
{
    Space::addTo(meta);
    meta.addTransformable(*this);
}

// Tries its own visitor interface alone: a visitor that implements just Space_loadVisitor gets
// false here, with no fallback to Space::load. The two save methods below work alike.
bool Transformable::load(s32 parameter, InputStream &stream, AcyclicVisitor &visitor)
{
    if (auto *v = dynamic_cast<Transformable_loadVisitor *>(&visitor)) {
        v->visit(*this, parameter, stream);
        return true;
    }
    return false;
}

bool Transformable::saveSize(s32 &size, AcyclicVisitor &visitor) const
{
    if (auto *v = dynamic_cast<Transformable_saveVisitor *>(&visitor)) {
        v->visit(*this, size);
        return true;
    }
    return false;
}

bool Transformable::save(BufferedOutputStream &stream, AcyclicVisitor &visitor) const
{
    if (auto *v = dynamic_cast<Transformable_saveVisitor *>(&visitor)) {
        v->visit(*this, stream);
        return true;
    }
    return false;
}

// Must run after the transformables are registered, since each constraint looks its owner up by
// index.
void Transformable::resolveReferences(ModelMeta &meta)
{
    for (TransformableConstraint *c = m_constraints.getFirst(); c; c = m_constraints.nextOf(c))
        c->resolveReferences(meta);
}

void Transformable::applyConstraints() const
{
    if (m_constraints.isEmpty())
        return;
    // The constraints work in turn on a copy, each receiving the result of the one before, and
    // m_matrix changes only when the last is done. The result replaces the local matrix, so the
    // next evaluation starts from the constrained value.
    Matrix_float m = m_matrix;
    for (TransformableConstraint *c = m_constraints.getFirst(); c; c = m_constraints.nextOf(c))
        c->apply(m);
    m_matrix = m;
}

void Transformable::calculateMatrix() const { applyConstraints(); }

// Constraints go first because they change the local matrix that the world matrix is built from.
// This node's own world bit is left set: the caller clears it after the call, as is done for the
// parent below.
void Transformable::calculateWorldMatrix_() const
{
    if (m_dirty & dirtyLocalMatrix) {
        applyConstraints();
        m_dirty &= ~dirtyLocalMatrix;
    }
    if (!m_parent) {
        m_worldMatrix = m_matrix;
        return;
    }
    // Recursion climbs until it meets a clean ancestor or the root, so a chain of stale nodes is
    // computed from the top down.
    if (m_parent->m_dirty & dirtyWorldMatrix) {
        m_parent->calculateWorldMatrix_();
        m_parent->m_dirty &= ~dirtyWorldMatrix;
    }
    // world = local followed by the parent's world: for affine inputs this is
    // Qv::multiply(&world, &parentWorld, &local).
    multiplyAffine(m_worldMatrix, m_matrix, m_parent->m_worldMatrix);
}

void Transformable::setWorldMatrix(const Matrix_float &m)
{
    if (m_parent) {
        Matrix_float inverse;
        // Reading the world matrix through the getter brings it up to date first, and it must be
        // invertible. The change is what leads from the present world matrix to m: with the parent
        // at x 10 and a local x of 2, the world x is 12; asking for 15 gives a change of 3 and a
        // local x of 5.
        getWorldMatrix().getInverse(inverse);
        Matrix_float change;
        Qv::multiply(&change, &inverse, &m);
        m_matrix.multiply(change);
    } else {
        // Without a parent, local and world are the same matrix.
        m_matrix = m;
    }
    transformChanged();
}

void Transformable::copyTo_(Transformable &destination, u32 flags) const
{
    Space::copyTo_(destination, flags);
    destination.m_matrix = m_matrix;
}

} // namespace Fp
} // namespace Qv
