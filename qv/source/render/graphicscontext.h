#pragma once
// Qv::GraphicsContext: the OpenGL ES 2 rendering context of the display,
// with everything the renderer keeps per context.
//
// One context exists for the whole run: the application shell makes it from
// the display at start-up. It creates the rendering view (EAGLView: on the
// main window Qv::gWindow, or headless without one), reads the extensions
// it cares about, keeps a cache of render states, owns the per-context
// bitmap and material managers, the GLSL manager, one node per renderable
// surface of Qv::simpleMeshSurfaceRepository, a staging buffer for drivers
// without buffer mapping and the shared quad index buffer, and presents each
// frame.
//
// Render states covered by the cache are changed only through it: each
// setter compares with the cached value and calls OpenGL only on a change.
//
// The context is a graphics device: engine shutdown (or destruction) gives
// its OpenGL objects, its view, surface and OpenGL context back. Main thread
// only.
#include "base/dynamicarray.h"
#include "base/prepository.h"
#include "base/rendererseam.h"
#include "render/displayorientation.h"
#include "render/glslmanager.h"

class EAGLView;

namespace Qv {

class BitmapManager;
class Display;
class FrameBuffer;
struct FrameBufferConfig;
class GraphicsContext;
class MaterialManager;
class Window;

// The faces to cull.
enum FaceCulling : s32 {
    FaceCulling_None = 0,
    FaceCulling_Back = 1,
    FaceCulling_Front = 2,
};

// Twelve words that belong to one renderable surface on one context, all 0
// until the surface first uploads there. Word 0 is the surface's upload
// count on the context; the surface kind owns the meaning of the others.
struct SimpleMeshSurfaceManagerNode {
    u32 words[12];
};

// The slots of renderable surfaces and the list of graphics contexts. A
// surface takes a slot when it is constructed (the first free one, else a
// new one at the end): the repository keeps the address of the surface's
// slot field and writes the slot index into it. Every context keeps one
// node per slot.
class SimpleMeshSurfaceRepository {
public:
    SimpleMeshSurfaceRepository() = default;
    SimpleMeshSurfaceRepository(const SimpleMeshSurfaceRepository&) = delete;
    SimpleMeshSurfaceRepository& operator=(const SimpleMeshSurfaceRepository&) = delete;

    // Gives the surface whose slot field this is a slot; returns the index.
    s32 add(s32& slotField);
    // Frees a slot taken by add.
    void remove(s32 slot);
    // Slots in use and free.
    s32 getItemCount() const { return m_items.getSlotCount(); }
    s32 getFirstFree() const { return m_items.getFirstFree(); }

    GraphicsContext* getFirstContext() const { return m_firstContext; }
    GraphicsContext* getLastContext() const { return m_lastContext; }
    void addContext(GraphicsContext& context);
    void removeContext(GraphicsContext& context);

private:
    PRepository<s32> m_items;
    GraphicsContext* m_firstContext = nullptr;
    GraphicsContext* m_lastContext = nullptr;
};

extern SimpleMeshSurfaceRepository simpleMeshSurfaceRepository;

class GraphicsContext : public GraphicsDevice {
public:
    // The render states as last set through the cache.
    struct CachedStates {
        bool cullFace;
        u32 cullFaceMode;       // GL_BACK or GL_FRONT
        bool depthTest;
        bool depthWrite;
        bool spare;             // kept, never sent to OpenGL
        bool blend;
        u32 blendFunc;          // source factor << 16 | destination factor
        u32 vertexAttribArrays; // bit i: attribute i enabled (0 to 15)
        u32 program;            // 0: none
    };

    static constexpr s32 vertexAttributeCount = 16;
    static constexpr s32 stagingBufferSize = 2097152;
    static constexpr s32 quadCount = 16384;
    static constexpr s32 quadIndexCount = 6 * quadCount;

    explicit GraphicsContext(Display& display);
    ~GraphicsContext() override;

    // Gives the OpenGL objects, the view with its surface and the OpenGL
    // context back; the context is unusable afterwards.
    void release() override;

    void makeCurrent();
    // Presents the frame; once per frame after its rendering.
    void swap();
    // Makes the view's own framebuffer the current target.
    void setBackFrameBuffer();
    // No program in use (the program cache is left as it is).
    void unbind();
    // Writes every cached state to OpenGL; the program cache becomes 0.
    void syncCachedStates();
    // 0 no culling, 1 cull back faces, 2 cull front faces; other values
    // change nothing.
    void setFaceCulling_(FaceCulling mode);
    // Makes exactly the attributes of the mask enabled.
    void setVertexAttribArrayEnable(u32 mask);
    // One node per repository slot; before every renderable surface uploads.
    void updateManagers();
    // Linear filtering (minification and magnification) for a 2D texture
    // object of this context; with clampToEdge its coordinates are clamped
    // to the edge as well. The 2D texture binding is put back as it was.
    void setTextureLinear(u32 textureObject, bool clampToEdge);
    // Draws a strip of four corners from client memory, four floats a
    // corner: x and y in clip space (attribute 0) and the texture
    // coordinate (attribute 2), with the program and the states in use. No
    // array buffer is bound and no attribute is enabled afterwards.
    void drawClientQuad(const float* corners);

    // The other cached states (the effect materials' pass states).
    void setCullFaceEnable(bool on);
    void setCullFaceMode(u32 face);
    void setDepthTestEnable(bool on);
    void setDepthWriteEnable(bool on);
    void setBlendEnable(bool on);
    void setBlendFunc(u32 packed);
    void setBlendFunc(u32 source, u32 destination) { setBlendFunc(source << 16 | (destination & 0xFFFFu)); }
    void useProgram(u32 program);
    void setSpareFlag(bool on) { m_states.spare = on; }
    const CachedStates& getCachedStates() const { return m_states; }

    // The display's orientation (0 here: the window is never turned).
    DisplayOrientation getDisplayOrientation() const { return m_displayOrientation; }
    void setDisplayOrientation(DisplayOrientation o) { m_displayOrientation = o; }

    bool hasMapBuffer() const { return m_hasMapBuffer; }
    bool hasAnisotropicFilter() const { return m_hasAnisotropicFilter; }
    u32 getQuadIndexBuffer() const { return m_quadIndexBuffer; }

    Display& getDisplay() const { return *m_display; }
    EAGLView* getView() const { return m_view; }
    Window* getWindow() const { return m_window; }
    GlslManager& getGlslManager() { return m_glslManager; }
    BitmapManager* getBitmapManager() const { return m_bitmapManager; }
    MaterialManager* getMaterialManager() const { return m_materialManager; }
    DynamicArray<SimpleMeshSurfaceManagerNode>& getNodes() { return m_nodes; }

    // The off-screen frame buffer that rendering goes to (null: the view's
    // own) and its height in pixels, as the frame-buffer operations record
    // them when they bind one.
    FrameBuffer* getCurrentFrameBuffer() const { return m_currentFrameBuffer; }
    void setCurrentFrameBuffer(FrameBuffer* frameBuffer, s32 height)
    {
        m_currentFrameBuffer = frameBuffer;
        m_currentFrameBufferHeight = height;
    }
    // The height of the current render target in pixels.
    s32 getRenderTargetHeight() const;

    // Off-screen frame buffers (render/framebuffer.h): a new one initialised
    // on this context (the caller owns it and gives it back through
    // removeFrameBuffer, which destroys it); binding one makes it current.
    FrameBuffer* addFrameBuffer(const FrameBufferConfig& config);
    void removeFrameBuffer(FrameBuffer& frameBuffer);
    void setFrameBuffer(FrameBuffer& frameBuffer);

    // A texture object (2D, or a cube map when asked) holding the picture of
    // missing textures, made on first use: what a sampler gets whose texture
    // is missing or is the render target being drawn into.
    u32 fallbackTexture(bool cube);

    // The flags of an extension string: whole blank-separated tokens equal
    // to GL_OES_mapbuffer and GL_EXT_texture_filter_anisotropic; null gives
    // both false.
    static void parseExtensions(const char* extensions, bool& mapBuffer, bool& anisotropicFilter);
    // The indices of quads q = 0 .. count - 1 with first vertex v = 4q:
    // v, v + 1, v + 2, v + 3, v + 2, v + 1.
    static void fillQuadIndices(u16* indices, s32 count);

    // --- fields
    Display* m_display;
    BitmapManager* m_bitmapManager = nullptr;
    MaterialManager* m_materialManager = nullptr;
    GraphicsContext* m_previous = nullptr;
    GraphicsContext* m_next = nullptr;
    DynamicArray<SimpleMeshSurfaceManagerNode> m_nodes;
    FrameBuffer* m_currentFrameBuffer = nullptr;
    s32 m_currentFrameBufferHeight = 0;
    GlslManager m_glslManager;
    Window* m_window = nullptr;
    EAGLView* m_view = nullptr;
    CachedStates m_states;
    DisplayOrientation m_displayOrientation = DisplayOrientation_0;
    bool m_hasMapBuffer = false;
    bool m_hasAnisotropicFilter = false;
    u8* m_stagingStart = nullptr;
    s32 m_stagingSize = 0;
    u8* m_stagingWrite = nullptr;
    u32 m_quadIndexBuffer = 0;
    u32 m_fallbackTextures[2] = {0, 0};

private:
    void createManagers();
    void releaseManagers();
    void createQuadIndexBuffer();
};

} // namespace Qv
