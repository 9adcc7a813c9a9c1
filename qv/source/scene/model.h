#pragma once
// Qv::Fp::Model: everything one model file (engine container type 32)
// describes: a tree of scene nodes with their materials, meshes, skeletons,
// cameras, lights and emitters, and the tables through which animations,
// the scene renderer and the per-frame steps reach them.
//
// A model file, all little-endian: the container header (magic 0xCD1A5651,
// type 32), five ignored words, the model flags (with bit 0: one ignored word
// and two ignored length-prefixed blocks), two ignored words, the bounding
// sphere (centre, radius) and box (centre, half extents), the materials list,
// the components list, the node tree (each child followed by the u32 size and
// bytes of its application block, each child list ended by a u32 0), and the
// root's application block.
//
// A model is loaded once (on the loader thread), then used on the main
// thread; nothing locks it. Loading into a model that holds nodes is not
// supported.
#include "base/bounds.h"
#include "base/dynamicarray.h"
#include "base/loadable.h"
#include "scene/modelmeta.h"
#include "scene/space.h"

namespace Qv {

class GraphicsContext;
class LoadEvents;
class UploadRepository;

template<class C>
class tModelAppLoader;

// Reads the application's own data stored with each node: the block of size
// bytes at the stream's position, which the loader must consume.
template<>
class tModelAppLoader<Fp::Tc>
{
public:
    virtual ~tModelAppLoader();
    virtual void load(Fp::Space &space, s32 size, InputStream &stream) = 0;
};

namespace Fp {

class Animation;
class AnimationInstance;

class ModelAppLoader : public tModelAppLoader<Tc>
{
};

// A box as model files give it: centre and half extents; a negative first
// half extent marks an empty box.
struct CentredBox_float
{
    Tuple3_float centre;
    Tuple3_float halfExtents;

    bool isEmpty() const { return halfExtents.x < 0.0f; }
    // The same box by its corners (an empty box stays empty).
    void getAabb(Aabb_float &box) const;
};

// One node of an animation as the binding sees it: target (an index into the
// model's animatables below 0x100000, else a category), the interned name
// (for category targets) and the parameter.
struct AnimationBindingNode
{
    u32 target;
    const IString *name;
    s32 parameter;
};

// Receives the bindings of an animation to a model's targets.
class AnimationBindingSink
{
public:
    virtual ~AnimationBindingSink();
    virtual void reserveBindings(s32 count) = 0;
    // Binds the animation's node nodeIndex to the target with the parameter.
    virtual void addBinding(Animatable &target, s32 parameter, s32 nodeIndex) = 0;
};

// Model copies hand the source's skeletons over through this hook (the
// skeleton collection installs it): it creates the destination's collection
// with a clone of each source skeleton.
using SkeletonCopyHook = void (*)(const ModelComponent &source, ModelMeta &destination);
void setSkeletonCopyHook(SkeletonCopyHook hook);

} // namespace Fp

template<class C, u32 Type>
class tModel;

template<>
class tModel<Fp::Tc, 32u> : public Loadable
{
public:
    static constexpr u32 containerType = 32;
    static constexpr u32 containerMagic = 0xCD1A5651u;
    // Model trees deeper than this are rejected as malformed (real models
    // have a few dozen levels); it keeps every recursive walk bounded.
    static constexpr s32 maxTreeDepth = 1000;

    tModel();
    ~tModel() override;
    tModel(const tModel &) = delete;
    tModel &operator=(const tModel &) = delete;

    // --- Loadable
    // Reads a model file with its container header and no application loader.
    bool loadableLoad(const PureString &name, InputStream &stream, LoadEvents *events) override;
    void loadableDestroy() override;
    using Loadable::loadableLoad;

    // --- loading
    // Checks the container header (magic and type 32; anything else is the
    // fatal stop), then loads.
    void loadWithHeader(const PureString &name, InputStream &stream, tModelAppLoader<Fp::Tc> *loader,
                        LoadEvents *events);
    // Loads without the header check, with a meta whose base path is the
    // name up to its last '/', '|' or '\\'.
    void load(const PureString &name, InputStream &stream, tModelAppLoader<Fp::Tc> *loader, LoadEvents *events);
    // Loads the body after the container header into this (empty) model; the
    // caller owns the meta, which keeps the materials and components.
    void load(InputStream &stream, ModelMeta &meta, tModelAppLoader<Fp::Tc> *loader, LoadEvents *events);
    // The body's steps (load runs them, and clears the half-read model when
    // a trapped stop ends them).
    void loadNodes(InputStream &stream, ModelMeta &meta, tModelAppLoader<Fp::Tc> *loader, LoadEvents *events);
    // Destroys every node and frees the tables; the model is empty again.
    void destroy();

    // --- lookups
    // The first node (file order) whose name has the same length and bytes;
    // an empty name finds the first node without a name.
    Fp::Space *findSpaceByName(const PureString &name) const;
    // The same; no match is the fatal stop.
    Fp::Space &getSpaceByName(const PureString &name) const;
    Material *findMaterialByName(const PureString &name) const;
    Material &getMaterialByName(const PureString &name) const;
    // Fills a meta for this model, with the tables in the order of a load.
    void getModelMeta(ModelMeta &meta) const;

    // --- copies and animations
    // Copies the nodes (flags: bit 0 the names, bit 1 deep copies of what the
    // kinds share) into an empty destination; materials are shared, or cloned
    // with cloneMaterials. Skeletons are cloned; constraints are not copied.
    void copyTo(tModel &destination, u32 flags, bool cloneMaterials) const;
    // Empties the instance, copies the animation's length, rate and loop mode
    // into it and binds the animation's nodes that have a channel to this
    // model's targets.
    void createAnimationInstance(const Fp::Animation &animation, Fp::AnimationInstance &instance) const;
    // Binds an animation's nodes to this model's targets, in node order.
    void addToAnimationInstance(const Fp::AnimationBindingNode *nodes, s32 count,
                                Fp::AnimationBindingSink &sink) const;
    // Points the node and light parameters of this model's effect materials
    // to the spaces of the same names in the other model (other material
    // kinds are left alone). Defined with the effect materials
    // (render/effectmaterial.cpp): only programs with the renderer call it.
    void updateMaterialLightParametersFrom(tModel &other);

    // --- graphics (main thread; the renderer provides these)
    // Brings the bitmap and material managers up to date, uploads every
    // surface and scene resource of the model (through a scene of its
    // own), then every texture of its texture list.
    void upload(GraphicsContext &context, bool freeAfterUpload);
    void uploadTextures(GraphicsContext &context, bool freeAfterUpload);
    // The reverse of upload, and of uploadTextures.
    void removeFrom(GraphicsContext &context);
    void removeTexturesFrom(GraphicsContext &context);
    // Lists the model's scene resources, then its textures, in the repository.
    void addTo(UploadRepository &repository);

    // --- contents
    const BoundingSphere_float &getBoundingSphere() const { return m_boundingSphere; }
    const Fp::CentredBox_float &getBoundingBox() const { return m_boundingBox; }
    Fp::Space *getRoot() const { return m_root; }
    const DynamicArray<Fp::Space *> &getSpaces() const { return m_spaces; }
    const DynamicArray<Fp::Transformable *> &getTransformables() const { return m_transformables; }
    const DynamicArray<Animatable *> &getAnimatables() const { return m_animatables; }
    const DynamicArray<Fp::Processable *> &getProcessables() const { return m_processables; }
    const DynamicArray<Fp::RenderableSurface *> &getRenderableSurfaces() const { return m_renderableSurfaces; }
    const DynamicArray<s32> &getTextures() const { return m_textures; }

    BoundingSphere_float m_boundingSphere;
    Fp::CentredBox_float m_boundingBox;
    DynamicArray<Animatable *> m_animatables;
    // Every node in file order (parents before children); owned.
    DynamicArray<Fp::Space *> m_spaces;
    Fp::Space *m_root = nullptr;
    DynamicArray<Fp::Transformable *> m_transformables;
    DynamicArray<Fp::Processable *> m_processables;
    DynamicArray<Fp::RenderableSurface *> m_renderableSurfaces;
    DynamicArray<s32> m_textures;

private:
    void setEmptyBounds();
    void readApplicationBlock(Fp::Space &space, InputStream &stream, tModelAppLoader<Fp::Tc> *loader);
};

namespace Fp {

class Model : public tModel<Tc, 32u>
{
};

} // namespace Fp
} // namespace Qv
