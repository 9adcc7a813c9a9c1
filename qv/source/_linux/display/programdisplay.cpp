/*
 * Owns the chain of window, display, graphics context, front end and glow, and runs frames through
 * it. open builds the chain in that order, falling back to headless when the window or its context
 * fails, and close takes it down in reverse. frame takes the events, draws the scene through the
 * glow and swaps; on the way it can keep the pixels that saveCapture writes later.
 */
#include "_linux/display/programdisplay.h"

#include <cstdio>

#include "_linux/display/displayevents.h"
#include "_linux/display/eaglview.h"
#include "_linux/display/pngfile.h"
#include "_linux/display/window.h"
#include "render/display.h"
#include "render/graphics.h"

namespace Qv {

namespace {

constexpr ColorRgba4u8 backgroundColour = {24, 48, 96, 255};

} // namespace

FrameContent::~FrameContent() = default;

ProgramDisplay::~ProgramDisplay()
{
    close();
}

bool ProgramDisplay::open(const Options& options)
{
    close();
    if (!options.headless) {
        std::string reason;
        if (!isDisplayNamed()) {
            std::printf("display: no display named (DISPLAY, WAYLAND_DISPLAY): running headless\n");
        } else if (!(m_window = Window::open(options.title, options.width, options.height, reason))) {
            std::printf("display: no window opens (%s): running headless\n", reason.c_str());
        }
    }
    // Set before the graphics context is built, which finds its window here; null makes it
    // headless.
    gWindow = m_window;
    m_display = new Display(DisplayConfig{options.width, options.height});
    m_context = new GraphicsContext(*m_display);
    if (!m_context->getView() && m_window) {
        // The window has no usable OpenGL ES surface: try without it.
        std::printf("display: no OpenGL ES context on the window: running headless\n");
        // The failed context goes before the window it was made for. gWindow must be null by the
        // time the second context is built, or that one would try the window again.
        delete m_context;
        delete m_window;
        m_window = nullptr;
        gWindow = nullptr;
        *m_display = Display(DisplayConfig{options.width, options.height});
        m_context = new GraphicsContext(*m_display);
    }
    if (!m_context->getView()) {
        close();
        return false;
    }
    m_graphics = new Graphics(*m_context);
    m_glow.open(*m_context, m_display->getWidth(), m_display->getHeight());
    // The glow was just opened at the current size, so a resize mark left from setting up would
    // only repeat that work in the first frame.
    m_display->clearResized();
    return true;
}

void ProgramDisplay::close()
{
    // Each pointer is nulled after its delete, so closing twice does no harm. The kept pixels
    // stay, and saveCapture still works after closing.
    m_glow.close();
    delete m_graphics;
    m_graphics = nullptr;
    delete m_context;
    m_context = nullptr;
    delete m_display;
    m_display = nullptr;
    if (m_window) {
        if (gWindow == m_window)
            gWindow = nullptr;
        delete m_window;
        m_window = nullptr;
    }
}

bool ProgramDisplay::frame(bool capture, FrameContent* content, bool draw)
{
    if (!m_graphics)
        return !isQuitRequested();
    const bool running = pumpDisplayEvents();
    // A resize seen in a skipped frame is not lost: its mark stays set until a frame that draws
    // handles it.
    if (!draw && !capture && running)
        return true;
    if (m_display->isResized()) {
        m_graphics->setViewport(0, 0, m_display->getWidth(), m_display->getHeight());
        m_glow.resize(m_display->getWidth(), m_display->getHeight());
        m_display->clearResized();
    }
    m_graphics->lock();
    m_glow.beginScene(*m_graphics);
    m_context->syncCachedStates();
    m_graphics->setClearColor(backgroundColour);
    m_graphics->clear(3);
    if (content)
        content->draw(*m_graphics);
    m_glow.compose(*m_graphics);
    m_context->unbind();
    // Read before the swap, after which a window's back buffer no longer has defined contents. The
    // frame that sees the quit request gets here even with draw false.
    if (capture || !running)
        m_context->getView()->readPixels(m_capture, m_captureWidth, m_captureHeight);
    m_graphics->unlock();
    m_context->swap();
    return running;
}

s32 ProgramDisplay::getWidth() const
{
    return m_display && m_context ? m_display->getWidth() : 0;
}

s32 ProgramDisplay::getHeight() const
{
    return m_display && m_context ? m_display->getHeight() : 0;
}

void ProgramDisplay::setPostEffectConfig(const Config& config)
{
    m_glow.setConfig(config);
}

bool ProgramDisplay::saveCapture(const char* path, std::string& reason) const
{
    if (m_capture.empty()) {
        reason = "no frame was kept";
        return false;
    }
    return writePngFile(path, m_captureWidth, m_captureHeight, m_capture.data(), reason);
}

} // namespace Qv
