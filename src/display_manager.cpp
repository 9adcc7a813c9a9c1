/*
 * Carries a frame from the window to the picture. open makes window, display, context and graphics
 * in that order, each built on the one before, and close takes them down in reverse; without a
 * usable window the same path runs headless. In a frame, beginFrame chooses and clears the target,
 * the scene is drawn, calculatePostEffect finishes the glow, and swap presents it. The glow and
 * half-size flags say which buffers exist, so they change only together with those buffers.
 */
#include "display_manager.h"

#include <SDL.h>
#include <cstdio>

#include "_linux/display/eaglview.h"
#include "_linux/display/pngfile.h"
#include "_linux/display/window.h"
#include "game_flow.h"
#include "render/display.h"
#include "render/gles.h"
#include "render/framebuffer.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"
#include "render/pixelformat.h"

DisplayManager displayManager;

float getMainScreenScale()
{
    return displayManager.getMainScreenScale();
}

namespace {

// The enhancements' frame buffers: colour RGBA8 and a depth buffer.
constexpr Qv::s32 kDepth16 = 89;

// What the frame shows where nothing is drawn.
constexpr Qv::ColorRgba4u8 kBackgroundColour = {24, 48, 96, 255};

} // namespace

DisplayManager::~DisplayManager()
{
    close();
}

void DisplayManager::openWindow(const WindowOptions& options)
{
    m_HeadlessWidth = options.width;
    m_HeadlessHeight = options.height;
    m_GlowWanted = options.glow;
    // The sizes and the glow wish above are kept even when no window is opened here. A window that
    // already exists is used but not owned, so close leaves it alone.
    if (options.headless || Qv::gWindow)
        return;
    std::string reason;
    if (!Qv::isDisplayNamed()) {
        std::printf("display: no display named (DISPLAY, WAYLAND_DISPLAY): running headless\n");
    } else if (!(Qv::gWindow = Qv::Window::open(options.title, options.width, options.height, reason))) {
        std::printf("display: no window opens (%s): running headless\n", reason.c_str());
    } else {
        m_OwnWindow = true;
    }
}

bool DisplayManager::open(const WindowOptions& options)
{
    close();
    openWindow(options);
    int width = 0, height = 0;
    drawableSize(width, height);
    initialize(width, height);
    // Missing graphics are the sign that makeContext got no view, even after its headless attempt.
    if (!m_Graphics) {
        close();
        return false;
    }
    setUseEnhancements(m_GlowWanted, false);
    return true;
}

void DisplayManager::close()
{
    // Comes before the flags are cleared and the context is deleted: removeFrom reads the flags to
    // know what to free, and needs the context to free the half-size buffer.
    if (m_OwnContext)
        removeFrom();
    m_GlowOn = false;
    m_HalfSizeOn = false;
    m_Capture.clear();
    delete m_Graphics;
    m_Graphics = nullptr;
    if (m_OwnContext) {
        // The current context may be one this object does not own; that pointer is left as it is.
        if (m_GraphicsContext == m_OwnContext)
            m_GraphicsContext = nullptr;
        delete m_OwnContext;
        m_OwnContext = nullptr;
    }
    delete m_Display;
    m_Display = nullptr;
    if (m_OwnWindow) {
        delete Qv::gWindow;
        Qv::gWindow = nullptr;
        m_OwnWindow = false;
    }
    m_MainScreenScale = 1.0f;
}

bool DisplayManager::isHeadless() const
{
    return Qv::gWindow == nullptr;
}

void DisplayManager::drawableSize(int& width, int& height) const
{
    width = m_HeadlessWidth;
    height = m_HeadlessHeight;
    // Headless, the display's surface is the drawable.
    if (m_Display && !Qv::gWindow) {
        width = m_Display->getWidth();
        height = m_Display->getHeight();
    }
    if (Qv::gWindow)
        SDL_GL_GetDrawableSize(Qv::gWindow->getSdlWindow(), &width, &height);
}

void DisplayManager::initialize(int width, int height)
{
    m_HalfSizeFrameBuffer = nullptr;
    m_Width = width;
    m_Height = height;
    m_Scale = 1.0f;
    const int textureSize = width > kLargeDisplay || height > kLargeDisplay ? kLargeTextureSize : kSmallTextureSize;
    m_HudScale1 = textureSize;
    m_HudScale2 = textureSize;
    delete m_Display;
    m_Display = new Qv::Display(Qv::DisplayConfig{width, height});
    activate();
}

void DisplayManager::makeContext()
{
    delete m_Graphics;
    m_Graphics = nullptr;
    if (m_GraphicsContext == m_OwnContext)
        m_GraphicsContext = nullptr;
    delete m_OwnContext;
    m_OwnContext = new Qv::GraphicsContext(*m_Display);
    // Only a window opened by this object may be given up. One that belongs to others stays, and
    // the context then simply fails below.
    if (!m_OwnContext->getView() && Qv::gWindow && m_OwnWindow) {
        // The window has no usable OpenGL ES surface: try without it.
        std::printf("display: no OpenGL ES context on the window: running headless\n");
        // The context goes before the window whose surface it was made for.
        delete m_OwnContext;
        delete Qv::gWindow;
        Qv::gWindow = nullptr;
        m_OwnWindow = false;
        *m_Display = Qv::Display(Qv::DisplayConfig{m_HeadlessWidth, m_HeadlessHeight});
        m_OwnContext = new Qv::GraphicsContext(*m_Display);
    }
    if (!m_OwnContext->getView()) {
        delete m_OwnContext;
        m_OwnContext = nullptr;
        return;
    }
    m_GraphicsContext = m_OwnContext;
    m_Graphics = new Qv::Graphics(*m_OwnContext);
    // Bound before the query, so that the depth bits describe the back buffer. setMainFrameBuffer
    // later uses them to decide whether the scene may be drawn there directly.
    m_OwnContext->setBackFrameBuffer();
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    m_BackDepthBits = depthBits;
    // The view's surface is the drawable: its size rules from here on.
    m_Width = m_Display->getWidth();
    m_Height = m_Display->getHeight();
    m_Display->clearResized();
    m_MainScreenScale = 1.0f;
    if (Qv::gWindow) {
        int points = 0, height = 0;
        SDL_GetWindowSize(Qv::gWindow->getSdlWindow(), &points, &height);
        // A window 1200 points wide with a drawable of 2400 pixels gives a scale of 2.0. A width
        // of zero would divide by zero, so the scale stays 1.0.
        if (points > 0)
            m_MainScreenScale = float(m_Width) / float(points);
    }
}

void DisplayManager::activate()
{
    // With both flags off, the upload below makes no buffers. The enhancements stay off until
    // setUseEnhancements asks for them again.
    m_GlowOn = false;
    m_HalfSizeOn = false;
    makeContext();
    upload();
}

void DisplayManager::addHalfSizeFrameBuffer()
{
    // Integer halves: a drawable of 1919 by 1079 gets a buffer of 959 by 539.
    m_HalfSizeFrameBuffer =
        m_OwnContext->addFrameBuffer({m_Width / 2, m_Height / 2, 0, Qv::RGBA8, kDepth16});
    m_OwnContext->setTextureLinear(m_HalfSizeFrameBuffer->m_colorTexture.getTextureObject(*m_OwnContext), false);
    m_OwnContext->setBackFrameBuffer();
}

void DisplayManager::upload()
{
    if (!m_OwnContext)
        return;
    if (m_HalfSizeOn)
        addHalfSizeFrameBuffer();
    if (m_GlowOn)
        m_DisplayGlow.open(*m_OwnContext, m_Width, m_Height);
}

void DisplayManager::removeFrom()
{
    if (m_HalfSizeOn && m_HalfSizeFrameBuffer && m_OwnContext) {
        m_OwnContext->removeFrameBuffer(*m_HalfSizeFrameBuffer);
        m_HalfSizeFrameBuffer = nullptr;
    }
    if (m_GlowOn)
        m_DisplayGlow.close();
}

void DisplayManager::setUseEnhancements(bool glow, bool halfSize)
{
    if (glow == m_GlowOn && halfSize == m_HalfSizeOn)
        return;
    // The order matters: removeFrom frees by the old flags, upload builds by the new ones. A
    // change of one enhancement therefore also rebuilds the other if it stays on.
    removeFrom();
    m_GlowOn = glow;
    m_HalfSizeOn = halfSize;
    upload();
}

void DisplayManager::release()
{
    if (!m_GraphicsContext)
        return;
    m_GraphicsContext->unbind();
    // The state cache follows what was unbound.
    m_GraphicsContext->useProgram(0);
}

void DisplayManager::setMainFrameBuffer()
{
    if (!m_GraphicsContext)
        return;
    // Decided anew each frame and read by calculatePostEffect, so the two calls must come in
    // pairs, this one first.
    m_GlowPassedBy = false;
    if (m_GlowOn && m_DisplayGlow.isOpen() && m_Graphics) {
        // The scene buffer's depth is 16 bits: a back buffer with less
        // would not test the scene's depth alike.
        if (!m_DisplayGlow.composesSceneUnchanged() || m_GraphicsContext != m_OwnContext || m_BackDepthBits < 16) {
            m_DisplayGlow.beginScene(*m_Graphics);
            return;
        }
        // The composite would show the scene unchanged, so the scene goes straight to the back
        // buffer and the extra pass is saved.
        m_GlowPassedBy = true;
    }
    m_GraphicsContext->setBackFrameBuffer();
    if (m_Graphics)
        m_Graphics->setViewport(0, 0, m_Width, m_Height);
}

int DisplayManager::calculatePostEffect()
{
    if (!m_GlowOn || !m_DisplayGlow.isOpen() || !m_Graphics)
        return 0;
    if (!m_GlowPassedBy) {
        m_DisplayGlow.compose(*m_Graphics);
        return 0;
    }
    // The frame is in the back buffer already. What follows the post effect
    // finds the back buffer as the composite leaves it: opaque, and with a
    // depth the scene never wrote.
    m_GraphicsContext->setBackFrameBuffer();
    // The clear values and the depth mask are read back because the clear below overwrites them,
    // and later drawing relies on them.
    GLfloat clearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat clearDepth = 1.0f;
    GLboolean depthWrites = GL_TRUE;
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    // Only alpha may be written, so the clear makes the frame opaque without touching its colours.
    // The depth mask must be on, since glClear obeys it too.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The colour mask is not saved like the other states: all four channels are switched on
    // whatever they were before.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(depthWrites);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    glClearDepthf(clearDepth);
    return 0;
}

void DisplayManager::onDisplayResized(int width, int height)
{
    m_Width = width;
    m_Height = height;
    if (m_Display) {
        m_Display->m_width = width;
        m_Display->m_height = height;
        m_Display->m_resized = true;
    }
    if (m_HalfSizeOn && m_HalfSizeFrameBuffer)
        m_HalfSizeFrameBuffer->resize(width / 2, height / 2);
    // The glow's buffers are made again for the new size; a table's
    // settings of it stay.
    if (m_GlowOn)
        m_DisplayGlow.resize(width, height);
    if (m_Graphics)
        m_Graphics->setViewport(0, 0, width, height);
    if (Qv::gWindow) {
        int points = 0, h = 0;
        SDL_GetWindowSize(Qv::gWindow->getSdlWindow(), &points, &h);
        // A zero size, in points or pixels, keeps the scale from before.
        if (points > 0 && width > 0)
            m_MainScreenScale = float(width) / float(points);
    }
    // Told last, when size, buffers, viewport and scale are already the new ones, so that the game
    // flow can read them.
    gameFlow.reinitialize();
    gameFlow.onResolutionChanged();
}

void DisplayManager::beginFrame()
{
    if (!m_Graphics || !m_GraphicsContext)
        return;
    // The target is chosen first, so that the clear below reaches the buffer the scene is drawn
    // into, be it the glow's or the back buffer.
    setMainFrameBuffer();
    m_GraphicsContext->syncCachedStates();
    m_Graphics->setClearColor(kBackgroundColour);
    m_Graphics->clear(3);
}

void DisplayManager::swap()
{
    if (m_OwnContext)
        m_OwnContext->swap();
}

void DisplayManager::captureFrame()
{
    if (!m_OwnContext || !m_OwnContext->getView() ||
        !m_OwnContext->getView()->readPixels(m_Capture, m_CaptureWidth, m_CaptureHeight))
        return;
    // Pixels are four bytes with alpha last, at offsets 3, 7, 11 and so on. Whatever alpha the
    // drawing left behind, the saved picture is opaque.
    for (size_t alpha = 3; alpha < m_Capture.size(); alpha += 4)
        m_Capture[alpha] = 255;
}

bool DisplayManager::saveCapture(const char* path, std::string& reason) const
{
    // Empty until captureFrame has read a frame, and again after close.
    if (m_Capture.empty()) {
        reason = "no frame was kept";
        return false;
    }
    return Qv::writePngFile(path, m_CaptureWidth, m_CaptureHeight, m_Capture.data(), reason);
}
