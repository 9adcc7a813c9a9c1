/*
 * Owns the OpenGL side of one display: its view, cached render states, shared buffers and
 * textures, and bitmap and material managers. The constructor joins the repository's list of
 * contexts, creates the view and makes it current before any OpenGL call, then brings the driver
 * in line with the cached states. From then on the state setters compare with that cache and call
 * OpenGL only on a difference. release undoes this while the view still exists, and the destructor
 * then leaves the list.
 */
#include "render/graphicscontext.h"

#include <cstring>

#include "_linux/display/eaglview.h"
#include "_linux/display/window.h"
#include "render/bitmaprepository.h"
#include "render/display.h"
#include "render/texture.h"
#include "render/gles.h"
#include "scene/materialrepository.h"

namespace Qv {

// Constant-initialised: surfaces may take slots from any static initialiser.
constinit SimpleMeshSurfaceRepository simpleMeshSurfaceRepository;

// ---------------------------------------------------------------- SimpleMeshSurfaceRepository

s32 SimpleMeshSurfaceRepository::add(s32& slotField)
{
    const s32 slot = m_items.add(&slotField);
    slotField = slot;
    return slot;
}

void SimpleMeshSurfaceRepository::remove(s32 slot)
{
    m_items.remove(slot);
}

// Appends to a doubly linked list whose links are fields of the contexts themselves, so nothing is
// allocated; an empty list gets the context as both first and last.
void SimpleMeshSurfaceRepository::addContext(GraphicsContext& context)
{
    context.m_previous = m_lastContext;
    context.m_next = nullptr;
    if (m_lastContext)
        m_lastContext->m_next = &context;
    else
        m_firstContext = &context;
    m_lastContext = &context;
}

void SimpleMeshSurfaceRepository::removeContext(GraphicsContext& context)
{
    // The walk confirms membership first: a context that is not in the list leaves it and the
    // links untouched.
    for (GraphicsContext* c = m_firstContext; c; c = c->m_next) {
        if (c != &context)
            continue;
        if (context.m_previous)
            context.m_previous->m_next = context.m_next;
        else
            m_firstContext = context.m_next;
        if (context.m_next)
            context.m_next->m_previous = context.m_previous;
        else
            m_lastContext = context.m_previous;
        context.m_previous = nullptr;
        context.m_next = nullptr;
        return;
    }
}

// ---------------------------------------------------------------- GraphicsContext

namespace {

// Blend factors are packed with the source in the high 16 bits and the destination in the low 16.
// The value here is 0x10000, from GL_ONE as 1 and GL_ZERO as 0.
constexpr GraphicsContext::CachedStates initialStates = {
    false, GL_BACK, false, false, false, false, u32(GL_ONE) << 16 | u32(GL_ZERO), 0u, 0u,
};

void enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

GraphicsContext::GraphicsContext(Display& display) : m_display(&display), m_states(initialStates)
{
    simpleMeshSurfaceRepository.addContext(*this);
    updateManagers();

    // The view takes the window's bounds; headless, it takes the display's
    // size, since no window sizes it.
    ViewRect frame = {{0.0f, 0.0f}, {float(display.getWidth()), float(display.getHeight())}};
    if (gWindow) {
        s32 w = 0, h = 0;
        gWindow->getSize(w, h);
        frame.size = {float(w), float(h)};
    }
    m_view = EAGLView::initWithFrame(frame, &display);
    m_window = gWindow;
    // Set before the test for a view, so that release also gives the managers back when there is
    // none.
    m_active = true;
    if (!m_view) {
        // Nothing is shown: the context's OpenGL work has no target.
        createManagers();
        return;
    }

    if (m_window)
        m_window->setRootView(m_view);
    m_view->setAutoresizesEAGLSurface(true);
    // glGetString and the other OpenGL calls below act on the current context, so this has to come
    // first.
    m_view->makeCurrent();
    gl::loadGlExtensionFunctions();
    // Texture rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The extension flags decide next whether a staging buffer is needed.
    parseExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), m_hasMapBuffer,
                    m_hasAnisotropicFilter);
    // Without buffer mapping, memory of our own takes its place; a buffer that already has the
    // right size is kept.
    if (!m_hasMapBuffer && m_stagingSize != stagingBufferSize) {
        delete[] m_stagingStart;
        m_stagingStart = new u8[stagingBufferSize];
        m_stagingSize = stagingBufferSize;
    }
    m_stagingWrite = m_stagingStart;

    m_currentFrameBuffer = nullptr;
    m_states = initialStates;
    // The cache has just been reset, so its values are forced on the driver. Otherwise a setter
    // could skip a call because the cache already shows the wanted value.
    syncCachedStates();
    createManagers();
    createQuadIndexBuffer();
}

GraphicsContext::~GraphicsContext()
{
    if (m_active)
        release();
    simpleMeshSurfaceRepository.removeContext(*this);
}

void GraphicsContext::release()
{
    if (!m_active)
        return;
    // Cleared first, so a second call, such as the one from the destructor after an explicit
    // release, returns at once.
    m_active = false;
    if (m_view) {
        // Another context may be current, and the deletions below must reach the objects of this
        // one.
        m_view->makeCurrent();
        if (m_quadIndexBuffer) {
            glDeleteBuffers(1, &m_quadIndexBuffer);
            m_quadIndexBuffer = 0;
        }
        // glDeleteTextures ignores names of 0, so fallback textures that were never made need no
        // test.
        glDeleteTextures(2, m_fallbackTextures);
        m_fallbackTextures[0] = m_fallbackTextures[1] = 0;
        m_glslManager.releaseAll();
    }
    // Comes before the view is deleted, so the managers are given back while the context's view
    // still exists.
    releaseManagers();
    delete[] m_stagingStart;
    m_stagingStart = nullptr;
    m_stagingWrite = nullptr;
    m_stagingSize = 0;
    // The window may show another view by now; its root is cleared only when it is still this one.
    if (m_window && m_window->getRootView() == m_view)
        m_window->setRootView(nullptr);
    delete m_view;
    m_view = nullptr;
}

// The per-context managers of bitmaps and materials, made with the context
// and given back with it. The context holds its bitmap manager through the
// manager's reference count.
void GraphicsContext::createManagers()
{
    BitmapManager* bitmaps = new BitmapManager(*this);
    // The context's own reference is taken before the old manager is let go. release gives up that
    // one reference, whereas the material manager has no count here and is deleted outright.
    bitmaps->addReference();
    if (m_bitmapManager)
        m_bitmapManager->release();
    m_bitmapManager = bitmaps;
    delete m_materialManager;
    m_materialManager = new MaterialManager(*this);
}

void GraphicsContext::releaseManagers()
{
    if (m_bitmapManager)
        m_bitmapManager->release();
    m_bitmapManager = nullptr;
    delete m_materialManager;
    m_materialManager = nullptr;
}

void GraphicsContext::createQuadIndexBuffer()
{
    // The indices are 16 bits wide, so the highest vertex, 4 * quadCount - 1, must not exceed
    // 65535.
    u16* indices = new u16[quadIndexCount];
    fillQuadIndices(indices, quadCount);
    glGenBuffers(1, &m_quadIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(quadIndexCount * sizeof(u16)), indices, GL_STATIC_DRAW);
    // While an element buffer stays bound, glDrawElements takes its index pointer as an offset
    // into it; unbinding leaves client-side indices usable.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // glBufferData has copied the data, so the array can go.
    delete[] indices;
}

// Two triangles for each four vertices given in strip order. Quad 1 starts at vertex 4 and gets 4,
// 5, 6 and 7, 6, 5; the second triangle runs backwards so that both have the same winding. The
// array must hold 6 * count entries.
void GraphicsContext::fillQuadIndices(u16* indices, s32 count)
{
    for (s32 q = 0; q < count; ++q) {
        const u16 v = u16(4 * q);
        u16* i = indices + 6 * q;
        i[0] = v;
        i[1] = u16(v + 1);
        i[2] = u16(v + 2);
        i[3] = u16(v + 3);
        i[4] = u16(v + 2);
        i[5] = u16(v + 1);
    }
}

// Splits the space-separated list and compares whole words, so a longer name that merely begins
// with a wanted one does not match. A null list leaves both flags false.
void GraphicsContext::parseExtensions(const char* extensions, bool& mapBuffer, bool& anisotropicFilter)
{
    mapBuffer = false;
    anisotropicFilter = false;
    if (!extensions)
        return;
    static const char mapBufferName[] = "GL_OES_mapbuffer";
    static const char anisotropicName[] = "GL_EXT_texture_filter_anisotropic";
    const char* p = extensions;
    while (*p) {
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        // Trailing spaces give a word of length 0, which matches neither name.
        const size_t n = size_t(p - start);
        if (n == sizeof mapBufferName - 1 && std::memcmp(start, mapBufferName, n) == 0)
            mapBuffer = true;
        else if (n == sizeof anisotropicName - 1 && std::memcmp(start, anisotropicName, n) == 0)
            anisotropicFilter = true;
    }
}

void GraphicsContext::makeCurrent()
{
    if (m_view)
        m_view->makeCurrent();
}

void GraphicsContext::swap()
{
    if (m_view)
        m_view->swap();
}

void GraphicsContext::setBackFrameBuffer()
{
    // With no frame buffer recorded, getRenderTargetHeight goes back to the display's height.
    m_currentFrameBuffer = nullptr;
    if (m_view)
        m_view->setBackFrameBuffer();
}

void GraphicsContext::unbind()
{
    glUseProgram(0);
}

// Sends the cached values without comparing, unlike the setters, because the driver's state is not
// taken as known here.
void GraphicsContext::syncCachedStates()
{
    enable(GL_CULL_FACE, m_states.cullFace);
    glCullFace(m_states.cullFaceMode);
    enable(GL_DEPTH_TEST, m_states.depthTest);
    glDepthMask(m_states.depthWrite ? GL_TRUE : GL_FALSE);
    enable(GL_BLEND, m_states.blend);
    glBlendFunc(m_states.blendFunc >> 16, m_states.blendFunc & 0xFFFFu);
    for (s32 i = 0; i < vertexAttributeCount; ++i) {
        if (m_states.vertexAttribArrays & (1u << i))
            glEnableVertexAttribArray(GLuint(i));
        else
            glDisableVertexAttribArray(GLuint(i));
    }
    m_states.program = 0;
}

void GraphicsContext::setFaceCulling_(FaceCulling mode)
{
    switch (mode) {
    case FaceCulling_Back:
    case FaceCulling_Front:
        setCullFaceEnable(true);
        setCullFaceMode(mode == FaceCulling_Back ? GL_BACK : GL_FRONT);
        return;
    case FaceCulling_None:
        // The cached face is left alone, so going back to the same face later costs only the
        // enable call.
        setCullFaceEnable(false);
        return;
    }
}

void GraphicsContext::setVertexAttribArrayEnable(u32 mask)
{
    // Only the differences reach OpenGL: from 0b0101 to 0b0110, array 0 is disabled, array 1
    // enabled and array 2 left alone.
    const u32 cached = m_states.vertexAttribArrays;
    for (s32 i = 0; i < vertexAttributeCount; ++i)
        if ((cached & ~mask) & (1u << i))
            glDisableVertexAttribArray(GLuint(i));
    for (s32 i = 0; i < vertexAttributeCount; ++i)
        if ((mask & ~cached) & (1u << i))
            glEnableVertexAttribArray(GLuint(i));
    m_states.vertexAttribArrays = mask;
}

void GraphicsContext::setTextureLinear(u32 textureObject, bool clampToEdge)
{
    if (!textureObject)
        return;
    // The binding is read from OpenGL and put back at the end, so the texture bound for drawing on
    // the active unit does not change.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, GLuint(textureObject));
    // The default minifying filter needs mipmaps; with GL_LINEAR a texture that has only its base
    // level is complete and can be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (clampToEdge) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
}

// Expects 16 floats, four for each corner in strip order: two for attribute 0, then two for
// attribute 2. The program in use is the caller's choice.
void GraphicsContext::drawClientQuad(const float* corners)
{
    if (!corners)
        return;
    // With a buffer bound, the pointers below would be taken as offsets into it instead of client
    // memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), corners);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), corners + 2);
    setVertexAttribArrayEnable((1u << 0) | (1u << 2));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The attribute pointers still refer to the caller's array, so the arrays are switched off
    // before that memory can go away.
    setVertexAttribArrayEnable(0);
}

// Adds zeroed nodes until there are at least as many as the repository has items. The list only
// grows here, so existing nodes keep their index.
void GraphicsContext::updateManagers()
{
    const s32 n = simpleMeshSurfaceRepository.getItemCount();
    while (m_nodes.getCount() < n) {
        SimpleMeshSurfaceManagerNode node;
        std::memset(&node, 0, sizeof node);
        m_nodes.add(node);
    }
}

// Like the setters below, this compares with m_states and not with the driver, and updates the
// cache along with the call.
void GraphicsContext::setCullFaceEnable(bool on)
{
    if (m_states.cullFace != on) {
        enable(GL_CULL_FACE, on);
        m_states.cullFace = on;
    }
}

void GraphicsContext::setCullFaceMode(u32 face)
{
    if (m_states.cullFaceMode != face) {
        glCullFace(face);
        m_states.cullFaceMode = face;
    }
}

void GraphicsContext::setDepthTestEnable(bool on)
{
    if (m_states.depthTest != on) {
        enable(GL_DEPTH_TEST, on);
        m_states.depthTest = on;
    }
}

void GraphicsContext::setDepthWriteEnable(bool on)
{
    if (m_states.depthWrite != on) {
        glDepthMask(on ? GL_TRUE : GL_FALSE);
        m_states.depthWrite = on;
    }
}

void GraphicsContext::setBlendEnable(bool on)
{
    if (m_states.blend != on) {
        enable(GL_BLEND, on);
        m_states.blend = on;
    }
}

// Takes the factors packed as in the cache: 0x03020303 is GL_SRC_ALPHA for the source and
// GL_ONE_MINUS_SRC_ALPHA for the destination.
void GraphicsContext::setBlendFunc(u32 packed)
{
    if (m_states.blendFunc != packed) {
        glBlendFunc(packed >> 16, packed & 0xFFFFu);
        m_states.blendFunc = packed;
    }
}

void GraphicsContext::useProgram(u32 program)
{
    if (m_states.program != program) {
        glUseProgram(program);
        m_states.program = program;
    }
}

s32 GraphicsContext::getRenderTargetHeight() const
{
    // The stored height counts only while a frame buffer is recorded.
    return m_currentFrameBuffer ? m_currentFrameBufferHeight : m_display->getHeight();
}

u32 GraphicsContext::fallbackTexture(bool cube)
{
    // A reference into the array, so glGenTextures below stores the name for later calls, and
    // release can reset it to 0 for a new start.
    u32& name = m_fallbackTextures[cube ? 1 : 0];
    if (name)
        return name;
    static constexpr s32 side = 16;
    u8 pixels[side * side * 4];
    missingTexturePattern(pixels, side);
    makeCurrent();
    GLint previous = 0;
    glGetIntegerv(cube ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D, &previous);
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &name);
    glBindTexture(target, name);
    // Nearest filtering needs no mipmaps, so the single level uploaded below makes the texture
    // complete.
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // A cube map needs all six faces at the same size to be complete; each gets the same picture.
    for (s32 face = 0; face < (cube ? 6 : 1); ++face)
        glTexImage2D(cube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // Callers may ask in the middle of drawing, so the earlier binding of this target is restored.
    glBindTexture(target, GLuint(previous));
    return name;
}

} // namespace Qv
