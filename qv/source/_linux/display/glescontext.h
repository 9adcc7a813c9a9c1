#pragma once
// OpenGL ES 2 contexts of the display layer: what the platform's EAGL
// context is to the rendering view.
//
// Two kinds exist. A window context is made by SDL on the window's surface
// (through EGL): framebuffer 0 is the window, present swaps it. A headless
// context lives on EGL's surfaceless platform and has no window at all: the
// rendering view draws into a framebuffer object of its own, and present
// only flushes. Both run on the main thread.
#include <string>

#include "base/qvtypes.h"

namespace Qv {

class Window;

class GlesContext {
public:
    virtual ~GlesContext();
    GlesContext(const GlesContext&) = delete;
    GlesContext& operator=(const GlesContext&) = delete;

    // Makes this the current context of the calling thread; false on failure.
    bool makeCurrent();
    // Shows the frame drawn so far (window) or flushes it (headless).
    virtual bool present() = 0;
    // True when framebuffer 0 is a window's surface.
    virtual bool drawsToWindow() const = 0;
    // The size of the window's drawable in pixels; 0 by 0 without a window.
    virtual void getDrawableSize(s32& width, s32& height) const = 0;

    // The context made current last through makeCurrent (null: none, or
    // the last one was destroyed).
    static GlesContext* getCurrent() { return s_current; }
    // A context on EGL's surfaceless platform; null with the reason when
    // none can be made.
    static GlesContext* createHeadless(std::string& reason);
    // A context on the window's surface; null with the reason.
    static GlesContext* createForWindow(Window& window, std::string& reason);

protected:
    GlesContext() = default;
    virtual bool makeCurrent_() = 0;
    // Called by destructors: forgets this context as the current one.
    void forget();

private:
    static GlesContext* s_current;
};

} // namespace Qv
