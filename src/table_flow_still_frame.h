#pragma once
// The paused table's picture. While the pause menu is up the table stands
// still and is not drawn again; the GUI over it is drawn every frame. Drawn
// straight over the frame the frame before left (the display's frame buffer
// is not cleared, and a window's back buffer holds whatever the swap left),
// the GUI would keep the pixels of screens that have gone. So the table is
// drawn once into a frame buffer of its own when the pause begins, and every
// paused frame starts from that picture with only the current GUI over it.
#include "base/qvtypes.h"
#include "render/rendertargetfilter.h"

namespace Qv {
class FrameBuffer;
class Graphics;
class GraphicsContext;
} // namespace Qv

class TableStillFrame {
public:
    TableStillFrame() = default;
    // Gives the frame buffer and the copy back while the context is still
    // the display's (release is to be called before a context goes).
    ~TableStillFrame();
    TableStillFrame(const TableStillFrame&) = delete;
    TableStillFrame& operator=(const TableStillFrame&) = delete;

    // A picture of width x height pixels is kept.
    bool isKept(Qv::s32 width, Qv::s32 height) const;
    // Binds the picture's frame buffer (made, or made again at a new size),
    // its viewport over all of it, cleared; the caller draws the table and
    // calls endKeeping. False when no frame buffer can be had (nothing is
    // bound then and the table is to be drawn every frame instead).
    bool beginKeeping(Qv::GraphicsContext& context, Qv::Graphics& graphics, Qv::s32 width, Qv::s32 height);
    void endKeeping();
    // The kept picture over the bound target's viewport, replacing what is
    // there (no blending, no depth test).
    void draw(Qv::Graphics& graphics);
    // The table moves again: the next pause draws it anew.
    void forget() { m_kept = false; }
    // Gives the frame buffer and the copy back (the context must be current).
    void release();

private:
    Qv::GraphicsContext* m_context = nullptr;
    Qv::FrameBuffer* m_frame = nullptr;
    Qv::RenderTargetFilters m_filters;
    Qv::RenderTargetFilter* m_copy = nullptr;
    bool m_kept = false;
};
