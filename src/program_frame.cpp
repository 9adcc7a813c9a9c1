/*
 * Handles pending display events and a resize, draws the content or an empty frame while the
 * graphics are locked, then swaps.
 */
#include "program_frame.h"

#include "_linux/display/displayevents.h"
#include "display_manager.h"
#include "render/display.h"
#include "render/graphics.h"
#include "render/graphicscontext.h"

Qv::FrameContent::~FrameContent() = default;

bool presentProgramFrame(bool capture, Qv::FrameContent* content, bool draw)
{
    Qv::Graphics* graphics = displayManager.getGraphics();
    if (!graphics)
        return !Qv::isQuitRequested();
    const bool running = Qv::pumpDisplayEvents();
    if (!draw && !capture && running)
        return true;
    Qv::Display& display = *displayManager.getDisplay();
    // Done before locking, so this frame is already drawn at the new size.
    if (display.isResized()) {
        displayManager.onDisplayResized(display.getWidth(), display.getHeight());
        display.clearResized();
    }
    graphics->lock();
    displayManager.release();
    if (content) {
        content->draw(*graphics);
    } else {
        displayManager.beginFrame();
        displayManager.calculatePostEffect();
    }
    // Needs the finished drawing and must come before the swap that presents it.
    if (capture || !running)
        displayManager.captureFrame();
    graphics->unlock();
    displayManager.swap();
    return running;
}
