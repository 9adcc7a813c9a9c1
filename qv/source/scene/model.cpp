/*
 * Reads a model file into a tree of nodes, keeps the tables that go with it, and answers name
 * lookups, copies and animation bindings from them. The load methods run in a chain: the header
 * check, then a new meta with its base path, then the guarded read of the body. During a load the
 * meta collects what is read; near the end the nodes and tables move into the model, while
 * materials and components stay with the meta. m_spaces owns the nodes with parents before
 * children, an order that copyTo depends on. A model must be empty before it is loaded or copied
 * into.
 */
#include "scene/model.h"

#include <cstring>
#include <utility>

#include "base/embeddedstring.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvpformat.h"
#include "base/syserror.h"
#include "scene/modelcheck.h"
#include "scene/typeids.h"

namespace Qv {

namespace {

template<s32 N>
[[noreturn]] void stopWithText(const EmbeddedString<N> &text)
{
    // One char more than the text can hold leaves room for the terminator: 513 bytes for an
    // EmbeddedString<512>.
    char message[N + 1];
    std::memcpy(message, text.chars(), static_cast<size_t>(text.length()));
    message[text.length()] = '\0';
    fatalStop(message);
}

// One hook for the whole program; while it is null, copyTo passes no skeletons on.
Fp::SkeletonCopyHook skeletonCopyHook = nullptr;

// Animation nodes name their targets by interned names: equal names share
// one pointer.
bool sameInternedName(const IString *a, const IString *b)
{
    // A missing name becomes a null pointer, so two missing names count as equal.
    const char *pa = a ? a->chars() : nullptr;
    const char *pb = b ? b->chars() : nullptr;
    return pa == pb;
}

} // namespace

tModelAppLoader<Fp::Tc>::~tModelAppLoader() = default;

namespace Fp {

AnimationBindingSink::~AnimationBindingSink() = default;

void setSkeletonCopyHook(SkeletonCopyHook hook) { skeletonCopyHook = hook; }

void CentredBox_float::getAabb(Aabb_float &box) const
{
    // The negative half extent of an empty box must not reach the conversion below, where it would
    // put the corners the wrong way round. A filled box with centre 5 and half extent 2 on an axis
    // runs from 3 to 7.
    if (isEmpty()) {
        box.setEmpty();
        return;
    }
    box.setCentreAndHalfExtents(Point3_float(centre), Vector3_float(halfExtents));
}

} // namespace Fp

tModel<Fp::Tc, 32u>::tModel() { setEmptyBounds(); }

tModel<Fp::Tc, 32u>::~tModel() { destroy(); }

void tModel<Fp::Tc, 32u>::setEmptyBounds()
{
    m_boundingSphere.centre.set(0.0f, 0.0f, 0.0f);
    // The negative radius sets an empty sphere apart from a single point, whose radius would be 0.
    m_boundingSphere.radius = -1.0f;
    m_boundingBox.centre.set(0.0f, 0.0f, 0.0f);
    // One negative value is enough, since isEmpty looks only at halfExtents.x.
    m_boundingBox.halfExtents.set(-1.0f, 0.0f, 0.0f);
}

bool tModel<Fp::Tc, 32u>::loadableLoad(const PureString &name, InputStream &stream, LoadEvents *events)
{
    // A failed load leaves by the fatal stop or an exception, never through the return value.
    loadWithHeader(name, stream, nullptr, events);
    return true;
}

void tModel<Fp::Tc, 32u>::loadableDestroy() { destroy(); }

void tModel<Fp::Tc, 32u>::loadWithHeader(const PureString &name, InputStream &stream,
                                         tModelAppLoader<Fp::Tc> *loader, LoadEvents *events)
{
    const Fp::ModelFileScope named(name, &stream);
    // Both words are read before the test, so the stream stands at the start of the body when load
    // takes over.
    const u32 magic = stream.fread_u32();
    const u32 type = stream.fread_u32();
    if (magic != kContainerMagic || type != kContainerTypeModel) {
        EmbeddedString<512> text;
        text.format("model file %n: not a model (magic %n, container type %n)", name, fu32(magic, -1, 0, 16), type);
        stopWithText(text);
    }
    load(name, stream, loader, events);
}

void tModel<Fp::Tc, 32u>::load(const PureString &name, InputStream &stream, tModelAppLoader<Fp::Tc> *loader,
                               LoadEvents *events)
{
    ModelMeta meta;
    // Index of the last separator, or -1 for none. For "cars/red/a" it ends at 8, and the base
    // path becomes the first 9 characters, "cars/red/"; without a separator the base path is left
    // as it was.
    s32 cut = -1;
    for (s32 i = 0; i < name.length(); ++i)
        if (name[i] == '/' || name[i] == '|' || name[i] == '\\')
            cut = i;
    if (cut >= 0)
        meta.m_basePath.set(name.chars(), cut + 1);
    const Fp::ModelFileScope named(name, &stream);
    // The meta is local, so whatever only it holds goes when this call returns.
    load(stream, meta, loader, events);
}

void tModel<Fp::Tc, 32u>::readApplicationBlock(Fp::Space &space, InputStream &stream, tModelAppLoader<Fp::Tc> *loader)
{
    const u32 size = stream.fread_u32();
    // Without a loader the block is still stepped over, because the next node record starts right
    // behind it.
    if (!loader) {
        Fp::skipModelBytes(stream, size);
        return;
    }
    const s32 n = Fp::checkModelLength(stream, size, "application block size");
    // The position is measured around the call because the loader reports nothing back. With a
    // block of 16 bytes of which it reads 10, the last 6 are skipped below; reading 20 is the
    // stop.
    const s64 start = stream.position();
    loader->load(space, n, stream);
    const s64 used = stream.position() - start;
    if (used > n)
        Fp::stopOnModelFile("an application block was read past its end");
    // Data that this loader does not know is skipped.
    Fp::skipModelBytes(stream, n - used);
}

void tModel<Fp::Tc, 32u>::load(InputStream &stream, ModelMeta &meta, tModelAppLoader<Fp::Tc> *loader, LoadEvents *events)
{
    // The clean-up below deletes everything in m_spaces, so nodes from before the load would be
    // lost with a failed one.
    fatalUnless(m_root == nullptr && m_spaces.isEmpty(), "model: loading into a model that holds nodes");
    // A trapped stop ends the read: the nodes read so far (the meta holds
    // them until the model takes them) go, and the model stays empty.
    try {
        loadNodes(stream, meta, loader, events);
    } catch (...) {
        // The nodes have one owner at a time: the meta until loadNodes moves them, the model
        // afterwards. An empty m_spaces means that the move has not happened, and choosing one
        // list keeps a node from being deleted twice.
        if (m_spaces.isEmpty())
            for (Fp::Space *space : meta.m_spaces)
                delete space;
        // Clears the pointers in either case, since the caller's meta outlives this call and must
        // not keep deleted nodes.
        meta.m_spaces.destroy();
        for (s32 i = 0; i < m_spaces.getCount(); ++i)
            delete m_spaces[i];
        m_spaces.destroy();
        m_root = nullptr;
        // The caller still has to learn that the load failed.
        throw;
    }
}

void tModel<Fp::Tc, 32u>::loadNodes(InputStream &stream, ModelMeta &meta, tModelAppLoader<Fp::Tc> *loader,
                                    LoadEvents *)
{

    // 1. Exporter data that the engine does not use.
    for (int i = 0; i < 5; ++i)
        stream.fread_u32();
    const u32 modelFlags = stream.fread_u32();
    if (modelFlags & 1u) {
        stream.fread_u32();
        // Each block gives its own length first, so the two reads must stay in this order.
        Fp::skipModelBytes(stream, stream.fread_u32());
        Fp::skipModelBytes(stream, stream.fread_u32());
    }
    stream.fread_u32();
    stream.fread_u32();

    // 2. Bounds.
    m_boundingSphere.centre.x = stream.fread_float();
    m_boundingSphere.centre.y = stream.fread_float();
    m_boundingSphere.centre.z = stream.fread_float();
    m_boundingSphere.radius = stream.fread_float();
    m_boundingBox.centre.x = stream.fread_float();
    m_boundingBox.centre.y = stream.fread_float();
    m_boundingBox.centre.z = stream.fread_float();
    m_boundingBox.halfExtents.x = stream.fread_float();
    m_boundingBox.halfExtents.y = stream.fread_float();
    m_boundingBox.halfExtents.z = stream.fread_float();

    // 3., 4. Materials and components.
    meta.load_(stream);
    // Materials come before components in the file, and both calls advance the same stream.
    meta.load(stream);

    // 5. The node tree, read without recursion: the stack holds the nodes
    // whose child lists are being read.
    Fp::Space *root = Fp::Space::create(stream, meta);
    if (!root)
        Fp::stopOnModelFile("the node tree has no root node");
    m_root = root;
    DynamicArray<Fp::Space *> open;
    open.add(root);
    for (;;) {
        // The last open node receives the next child. For a root with children A and C, where A
        // has a child B, the stream holds root, A, B, 0, B's block, 0, A's block, C, 0, C's block,
        // 0, root's block.
        Fp::Space *parent = open.last();
        if (Fp::Space *child = Fp::Space::create(stream, meta)) {
            parent->addChild(*child);
            // Counts the nodes on the path from the root: with 1000 of them open, one more child
            // would be level 1001.
            if (open.getCount() >= maxTreeDepth)
                Fp::stopOnModelFile("the node tree is deeper than 1000 levels");
            open.add(child);
            continue;
        }
        // The end marker of parent's child list; parent's own application block
        // follows unless it is the root.
        open.chop(open.getCount() - 1);
        if (open.isEmpty())
            break;
        readApplicationBlock(*parent, stream, loader);
    }

    // 6. The root's application block.
    readApplicationBlock(*root, stream, loader);

    // 7. The model owns the nodes in load order; every node registers again.
    m_spaces = std::move(meta.m_spaces);
    // Leaves the meta's list empty for the registration that follows.
    meta.m_spaces.destroy();
    for (s32 i = 0; i < m_spaces.getCount(); ++i)
        m_spaces[i]->addTo(meta);

    // 8. Materials.
    for (s32 i = 0; i < meta.m_materials.getCount(); ++i)
        if (Material *m = meta.m_materials[i].get())
            m->resolveReferences(meta);

    // 9. Components (they may add components while they register).
    for (s32 i = 0; i < meta.m_modelComponents.getCount(); ++i)
        meta.m_modelComponents[i]->resolveReferences(meta);
    // A loop of its own, so that the components have resolved their numbers before the first one
    // registers. The count is read again on each turn, which takes in components added on the way.
    for (s32 i = 0; i < meta.m_modelComponents.getCount(); ++i)
        meta.m_modelComponents[i]->addTo(meta);

    // 10. Nodes in tree pre-order.
    for (Fp::Space *s = m_root; s; s = s->preOrderNext())
        s->resolveReferences(meta);

    // 11. The tables the model keeps.
    m_transformables = std::move(meta.m_transformables);
    // Materials and components are not taken over; after the load they last only as long as
    // something holds them.
    m_processables = std::move(meta.m_processables);
    m_renderableSurfaces = std::move(meta.m_renderableSurfaces);
    m_textures = std::move(meta.m_textures);
    m_animatables = std::move(meta.m_animatables);
}

void tModel<Fp::Tc, 32u>::destroy()
{
    setName(ConstString());
    // Deletes through the flat list, not the tree, so no recursion is needed. On an empty model
    // the loop does nothing, so calling destroy twice does no harm.
    for (s32 i = 0; i < m_spaces.getCount(); ++i)
        delete m_spaces[i];
    m_spaces.destroy();
    m_root = nullptr;
    // The tables own nothing: their entries are dropped, not deleted.
    m_transformables.destroy();
    m_processables.destroy();
    m_renderableSurfaces.destroy();
    m_textures.destroy();
    m_animatables.destroy();
    setEmptyBounds();
}

Fp::Space *tModel<Fp::Tc, 32u>::findSpaceByName(const PureString &name) const
{
    const s32 length = name.length();
    for (s32 i = 0; i < m_spaces.getCount(); ++i) {
        const IString &n = m_spaces[i]->getName();
        if (n.length() != length)
            continue;
        // Lengths are equal here, so the compare stays inside both names; an empty name matches
        // without touching the character pointers.
        if (length == 0 || std::memcmp(n.chars(), name.chars(), static_cast<size_t>(length)) == 0)
            return m_spaces[i];
    }
    return nullptr;
}

Fp::Space &tModel<Fp::Tc, 32u>::getSpaceByName(const PureString &name) const
{
    Fp::Space *s = findSpaceByName(name);
    if (!s) {
        EmbeddedString<512> text;
        text.format("model %n: no node named \"%n\"", getName(), name);
        stopWithText(text);
    }
    return *s;
}

void tModel<Fp::Tc, 32u>::getModelMeta(ModelMeta &meta) const
{
    // Room is made on top of what the meta already lists, because the caller may pass one that is
    // partly filled.
    meta.m_animatables.reserve(meta.m_animatables.getCount() + m_animatables.getCount());
    for (s32 i = 0; i < m_spaces.getCount(); ++i)
        m_spaces[i]->addTo(meta);
    // Must follow the nodes: a meta that starts empty can get its components only from their
    // registration.
    for (s32 i = 0; i < meta.m_modelComponents.getCount(); ++i)
        meta.m_modelComponents[i]->addTo(meta);
}

Material *tModel<Fp::Tc, 32u>::findMaterialByName(const PureString &name) const
{
    // The model keeps no list of materials, so each lookup registers the whole model in a
    // temporary meta. That makes it costly to call often, and the pointer returned carries no
    // reference.
    ModelMeta meta;
    getModelMeta(meta);
    for (s32 i = 0; i < meta.m_materials.getCount(); ++i) {
        Material *m = meta.m_materials[i].get();
        if (m && m->getName() == name)
            return m;
    }
    return nullptr;
}

Material &tModel<Fp::Tc, 32u>::getMaterialByName(const PureString &name) const
{
    Material *m = findMaterialByName(name);
    if (!m) {
        EmbeddedString<512> text;
        text.format("model %n: no material named \"%n\"", getName(), name);
        stopWithText(text);
    }
    return *m;
}

void tModel<Fp::Tc, 32u>::copyTo(tModel &destination, u32 flags, bool cloneMaterials) const
{
    fatalUnless(m_root != nullptr && !m_spaces.isEmpty(), "model copy: the source model is empty");
    fatalUnless(destination.m_root == nullptr && destination.m_spaces.isEmpty(),
                "model copy: the destination model is not empty");

    // 1., 2. The source's tables; materials shared or cloned.
    ModelMeta source;
    getModelMeta(source);
    ModelMeta copy;
    for (s32 i = 0; i < source.m_materials.getCount(); ++i) {
        // Adds one material for each source material in the same order, since copied meshes may
        // pick theirs from the new meta by index.
        Material *m = source.m_materials[i].get();
        if (cloneMaterials) {
            Material *clone = m->clone();
            Fp::addToMaterialRepository(*clone, false);
            copy.add(*clone);
        } else {
            copy.add(*m);
        }
    }

    // 3. Skeletons are cloned, never shared.
    if (const Fp::ModelComponent *skeletons = source.findModelComponentByTypeId(Fp::kTypeModelComponentCollection_Skeleton))
        if (skeletonCopyHook)
            skeletonCopyHook(*skeletons, copy);

    // 4., 5. The nodes, in the same order and shape.
    for (s32 i = 0; i < m_spaces.getCount(); ++i) {
        const Fp::Space *node = m_spaces[i];
        Fp::Space *clone = node->clone(flags, source, copy);
        // Added in source order, so entry j here is the clone of the source's entry j; the parent
        // search below depends on it.
        destination.m_spaces.add(clone);
        if (clone->isTransformable())
            destination.m_transformables.add(static_cast<Fp::Transformable *>(clone));
        // The first node is the root and has no parent to look for.
        if (i == 0) {
            destination.m_root = clone;
            continue;
        }
        // Walks back to the parent's index. For root, A, B (child of A), C (child of root), C
        // starts at j = 2, passes B and A, and stops at 0, so its clone goes under the cloned
        // root.
        s32 j = i - 1;
        while (j >= 0 && m_spaces[j] != node->getParent())
            --j;
        // Without this check a parent that is missing from the earlier nodes would lead to index
        // -1.
        fatalUnless(j >= 0, "model copy: a node's parent does not come before it");
        destination.m_spaces[j]->addChild(*clone);
    }

    // 6. The destination's own tables.
    ModelMeta destinationMeta;
    // The destination's own tables are still empty, so the sizes have to come from the source.
    destinationMeta.reserveFor(source);
    // Registers the clones, not the source's nodes, so the tables moved out below describe the
    // copy.
    destination.getModelMeta(destinationMeta);
    destination.m_animatables = std::move(destinationMeta.m_animatables);
    destination.m_processables = std::move(destinationMeta.m_processables);
    destination.m_renderableSurfaces = std::move(destinationMeta.m_renderableSurfaces);
    destination.m_textures = std::move(destinationMeta.m_textures);

    // 7. Cloned materials refer to the copy's objects.
    if (cloneMaterials)
        for (s32 i = 0; i < destinationMeta.m_materials.getCount(); ++i)
            destinationMeta.m_materials[i]->changeReferences(source, destinationMeta);
}

void tModel<Fp::Tc, 32u>::addToAnimationInstance(const Fp::AnimationBindingNode *nodes, s32 count,
                                                 Fp::AnimationBindingSink &sink) const
{
    // Only an estimate: a category node may bind several targets or none.
    sink.reserveBindings(count);
    for (s32 k = 0; k < count; ++k) {
        const Fp::AnimationBindingNode &node = nodes[k];
        // Targets compare as signed numbers: a negative one is an index.
        if (static_cast<s32>(node.target) < static_cast<s32>(Fp::kFirstAnimationCategory)) {
            // The index check takes the number as unsigned, so 0xFFFFFFFF, which is -1 in the test
            // above, comes here and is stopped as out of range.
            const s32 t = Fp::checkModelIndex(node.target, m_animatables.getCount(), "animation target index");
            // Index targets are bound directly, with the node's parameter unchanged and no
            // forwarding.
            sink.addBinding(*m_animatables[t], node.parameter, k);
            continue;
        }
        const s32 category = static_cast<s32>(node.target);
        // The search does not end at the first match: each animatable with this category and name
        // gets its own binding.
        for (s32 i = 0; i < m_animatables.getCount(); ++i) {
            Animatable *a = m_animatables[i];
            if (a->animatableCategory() != category || !sameInternedName(a->animatableName(), node.name))
                continue;
            // A new copy for each match, because forwarding may change the parameter and the next
            // match must start from the node's own value. A null result means no binding.
            s32 parameter = node.parameter;
            if (Animatable *b = a->animatableForward(parameter))
                sink.addBinding(*b, parameter, k);
        }
        // Joints are looked for in the node list, by the same category and name test.
        for (s32 i = 0; i < m_spaces.getCount(); ++i) {
            Fp::Space *s = m_spaces[i];
            if (s->getTypeId() != Fp::kTypeJoint || s->animatableCategory() != category ||
                !sameInternedName(s->animatableName(), node.name))
                continue;
            s32 parameter = node.parameter;
            if (Animatable *b = s->animatableForward(parameter))
                sink.addBinding(*b, parameter, k);
        }
    }
}

} // namespace Qv
