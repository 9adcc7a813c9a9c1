#pragma once
// Scenes: the render list of everything one view draws.
//
// A scene lists the nodes that carry a renderable (free entries are reused,
// the lists never shrink), the cameras and lights that its models bring, and
// the graphics resources that must be brought up to date on a context before
// drawing (the skeletons of skinned meshes). Its owner (the table, a GUI
// layer, the menu) fills it with Fp::Scene::add when models are loaded,
// uploads it (addTo an upload repository during a flow change, or upload
// directly), calls updateOn and render every frame between the front end's
// lock and unlock, and empties it with remove and removeFrom before the
// models go.
//
// Drawing a frame: every visible node's model, model-view and
// model-view-projection matrices are computed and the node is culled against
// the camera's frustum; each surface of a node that remains becomes a render
// node with a 64-bit sort key (priority first; blended surfaces far to near,
// opaque ones by their material's sort hint and repository index); the nodes
// are sorted, and runs of consecutive nodes whose materials can share one
// pass set-up (the same material, or equal effect-material instances of one
// prototype) are drawn pass by pass through their effect material.
//
// The lists are kept here; the drawing, uploads and updates are the
// renderer's (they run on the main thread only). A scene takes no lock: a
// flow object being loaded may fill its own scenes on the loader thread
// while the main thread draws others.
#include "base/dynamicarray.h"
#include "base/matrix.h"

namespace Qv {

class Graphics;
class GraphicsContext;
class Material;
class UpdateableGraphicsResource;
class UploadRepository;

template<class C, u32 Type>
class tModel;

namespace Fp {
class Camera;
class Light;
class PerspectiveCamera;
class RenderableSurface;
class Space;
struct Tc;
} // namespace Fp

// A caller's options for one render call.
struct RenderFlags
{
    // 0 draws every visible node; 1 only nodes whose flags word has bit 0
    // set; above 1 asks for wire-frame fill, which this target ignores.
    s32 mode = 0;
    // Two words for the caller; the scene does not read them.
    u32 user[2] = {0, 0};
    // Bits 4-7 the technique, bits 0-3 the first pass, bits 16 and up
    // options that reach each surface's draw unchanged.
    u32 passSelector = 0;
};

template<class C>
class tScene;

template<>
class tScene<Fp::Tc>
{
public:
    // The floats of one renderable's matrices: model, model-view and
    // model-view-projection (row-vector form, 16 each).
    static constexpr s32 matrixFloats = 48;

    // Bits of the per-renderable flags byte: the visibility class, and the
    // mark that exactly one of the view and model matrices mirrors.
    static constexpr u8 flagVisibility = 0x3;
    static constexpr u8 flagMirrored = 0x4;

    struct RenderNode
    {
        u32 keyLow;
        s32 keyHigh;
        s32 renderable;
        Fp::RenderableSurface *surface;

        u64 key() const { return u64(u32(keyHigh)) << 32 | keyLow; }
    };

    struct CameraEntry
    {
        Fp::Camera *camera;
        bool flag;
    };

    tScene() = default;
    // Frees the lists, not what they point to.
    ~tScene();
    tScene(const tScene &) = delete;
    tScene &operator=(const tScene &) = delete;

    // --- renderables
    // Takes the first free entry, else appends one (with its flags byte and
    // matrices). A node added twice is listed, and drawn, twice.
    void addRenderable(Fp::Space &space);
    // The first entry holding the node becomes free (its flags byte and
    // matrices stay allocated); nothing when the node is not listed.
    void removeRenderable(Fp::Space &space);
    // Makes room for n more renderables beyond the free entries.
    void reserveRenderables(s32 n);

    // --- lights, cameras and updateable resources
    // Appends (no duplicate test).
    void add(Fp::Light &light);
    // Removes the first equal entry, keeping the order of the rest; a light
    // that is not listed is the fatal stop.
    void remove(Fp::Light &light);
    // The camera's index: the existing one, or a new entry at the end.
    s32 add(Fp::Camera &camera);
    // Removes the first equal entry, keeping the order; a camera that is not
    // listed is the fatal stop. The current camera index stays as it is.
    void remove(Fp::Camera &camera);
    // Appends a resource unless it is listed already.
    void addUpdateable(UpdateableGraphicsResource &resource);
    // Removes it (the order of the rest kept); nothing when it is not listed.
    void removeUpdateable(UpdateableGraphicsResource &resource);

    // --- the renderer's operations (main thread)
    // updateOn of every updateable resource, in list order; once per frame
    // before render.
    void updateOn(GraphicsContext &context);
    // Every surface of every renderable (renderable order, then surface
    // order), then every updateable resource, goes to the repository.
    void addTo(UploadRepository &repository);
    // The same walk, uploading or removing each directly.
    void upload(GraphicsContext &context, bool flag);
    void removeFrom(GraphicsContext &context);
    // The default states of scene drawing (depth test and writes on, back
    // faces culled) through the context's state cache.
    void preRender(Graphics &graphics, const RenderFlags &flags);
    // Draws with the graphics' camera.
    void render_(Graphics &graphics, const RenderFlags &flags);
    // Sets the explicit camera, else the current one, on the graphics (else
    // it keeps its camera), then render_.
    void render(Graphics &graphics, const RenderFlags &flags);

    // --- settings
    void setFrustumCulling(bool on) { m_frustumCulling = on; }
    bool getFrustumCulling() const { return m_frustumCulling; }
    // Non-zero: keys ignore materials (blended far to near, opaque near to far).
    void setDepthOnlySorting(s32 on) { m_depthOnlySorting = on; }
    s32 getDepthOnlySorting() const { return m_depthOnlySorting; }
    void setExplicitCamera(Fp::PerspectiveCamera *camera) { m_explicitCamera = camera; }
    Fp::PerspectiveCamera *getExplicitCamera() const { return m_explicitCamera; }
    // -1: none.
    void setCurrentCamera(s32 index) { m_currentCamera = index; }
    s32 getCurrentCamera() const { return m_currentCamera; }

    // --- the lists as they stand
    const DynamicArray<CameraEntry> &getCameras() const { return m_cameras; }
    const DynamicArray<Fp::Space *> &getRenderables() const { return m_renderables; }
    const DynamicArray<u8> &getFlags() const { return m_flags; }
    // The matrices of renderable i: model, model-view, model-view-projection.
    const Matrix_float *getMatrices(s32 i) const { return &m_matrices[3 * i]; }
    const DynamicArray<Matrix_float> &getMatrixList() const { return m_matrices; }
    const DynamicArray<RenderNode> &getRenderNodes() const { return m_renderNodes; }
    const DynamicArray<Fp::Light *> &getLights() const { return m_lights; }
    const DynamicArray<UpdateableGraphicsResource *> &getUpdateables() const { return m_updateables; }

    // The sort key of a depth: every float ordered as an unsigned number
    // (both zeros give 0x80000000).
    static u32 depthKey(float z);

    // --- fields
    bool m_frustumCulling = true;
    s32 m_depthOnlySorting = 0;
    DynamicArray<CameraEntry> m_cameras;
    // Null marks a free entry.
    DynamicArray<Fp::Space *> m_renderables;
    DynamicArray<u8> m_flags;
    // Three per renderable entry.
    DynamicArray<Matrix_float> m_matrices;
    // Rebuilt every frame, reusing its storage.
    DynamicArray<RenderNode> m_renderNodes;
    DynamicArray<Fp::Light *> m_lights;
    DynamicArray<UpdateableGraphicsResource *> m_updateables;
    Fp::PerspectiveCamera *m_explicitCamera = nullptr;
    s32 m_currentCamera = -1;
    // The materials a draw skipped and reported (one log line each).
    DynamicArray<const Material *> m_reportedMaterials;

private:
    void appendRenderNodes(Graphics &graphics, const RenderFlags &flags);
    void drawRuns(Graphics &graphics, const RenderFlags &flags);
    bool drawable(const Material *material);
};

namespace Fp {

// The scene of a model's nodes.
class Scene : public tScene<Tc>
{
public:
    // Reserves room for the model's nodes that carry a renderable, then
    // hands every node (model order) the scene: renderables list themselves,
    // cameras and lights join their lists.
    void add(tModel<Tc, 32u> &model);
    // The same for the nodes whose user flags share a bit with the mask.
    void add_userFlagContains(tModel<Tc, 32u> &model, u32 mask);
    // Takes every node of the model out again.
    void remove(tModel<Tc, 32u> &model);
    using tScene<Tc>::add;
    using tScene<Tc>::remove;
};

} // namespace Fp
} // namespace Qv
