#pragma once
// Off-screen render targets of a graphics context.
//
// A frame buffer is an OpenGL framebuffer object with an optional colour
// texture and an optional 16-bit depth render buffer. The colour texture is
// an ordinary plane texture with a slot in the bitmap repository, so that
// materials and full-screen filters can sample what was rendered into it.
// The depth render buffer is described by a second plane texture (its size,
// one level and the asked format) whose record in the context's bitmap
// manager holds the render buffer's OpenGL name.
//
// The graphics context creates, binds and frees frame buffers
// (GraphicsContext::addFrameBuffer, setFrameBuffer, removeFrameBuffer); the
// caller owns what addFrameBuffer returns and gives it back through
// removeFrameBuffer before the context goes. Main thread only.
#include "base/qvtypes.h"
#include "render/texture.h"

namespace Qv {

class GraphicsContext;

struct FrameBufferConfig {
    s32 width;
    s32 height;
    // Callers set 0; nothing reads it.
    s32 unused;
    // A pixel format of a colour texture (L8, RGBA4444 or RGBA8), -1 for no
    // colour attachment.
    s32 colorFormat;
    // Anything but -1 asks for a 16-bit depth render buffer.
    s32 depthFormat;
};

// The depth format code the engine's own frame buffers pass (any code but -1
// gives the same 16-bit depth buffer).
constexpr s32 frameBufferDepth16 = 89;

class FrameBuffer {
public:
    // Both textures join the bitmap repository, each holding one reference
    // of its own.
    FrameBuffer();
    // Gives the OpenGL objects back (when initialised), then takes both
    // textures out of the repository.
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // Creates the framebuffer object and its attachments on the context; the
    // new framebuffer stays bound.
    void initialize(GraphicsContext& context, const FrameBufferConfig& config);
    // A new size for an initialised frame buffer: its objects are made again
    // on the same context with the same formats.
    void resize(s32 width, s32 height);

    bool hasColor() const { return m_colorTexture.m_format != PixelFormat_None; }
    bool hasDepth() const { return m_depthTexture.m_format != PixelFormat_None; }
    // The depth render buffer's OpenGL name (0 without one).
    u32 getDepthRenderBuffer() const;

    GraphicsContext* m_context = nullptr;
    s32 m_width = 0;
    s32 m_height = 0;
    u32 m_frameBuffer = 0;
    PlaneTexture m_colorTexture;
    PlaneTexture m_depthTexture;

private:
    void releaseObjects();
};

} // namespace Qv
