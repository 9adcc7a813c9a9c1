#pragma once
// The device screen as the renderer sees it: its size in pixels and whether
// it changed size since the application shell last looked.
#include "base/qvtypes.h"

namespace Qv {

// Width and height in pixels; the caller sets both.
struct DisplayConfig {
    s32 width;
    s32 height;
};

class Display {
public:
    explicit Display(const DisplayConfig& config)
        : m_previous(nullptr), m_next(nullptr), m_width(config.width), m_height(config.height), m_resized(false)
    {
    }

    s32 getWidth() const { return m_width; }
    s32 getHeight() const { return m_height; }
    bool isResized() const { return m_resized; }
    void clearResized() { m_resized = false; }

    // Links to other displays; the renderer does not use them.
    Display* m_previous;
    Display* m_next;
    // The size of the rendering view's surface in pixels (the view writes it
    // and raises the flag each time it creates its surface).
    s32 m_width;
    s32 m_height;
    bool m_resized;
};

} // namespace Qv
