#pragma once
// The display's post effect, run as the application shell's display manager
// runs it: the frame's scene renders into a frame buffer of the display's
// size (colour and depth), and the glow composes it into the view's own
// frame buffer. The glow starts with down scale 8, type 0, a blur radius of
// 3.0 and no glow amount; a table's "pe" section sets it up through
// setConfig. Main thread only.
#include "base/qvtypes.h"
#include "render/posteffect.h"

namespace Qv {

class Config;
class FrameBuffer;
class Graphics;
class GraphicsContext;

class DisplayGlow {
public:
    DisplayGlow() = default;
    ~DisplayGlow();
    DisplayGlow(const DisplayGlow&) = delete;
    DisplayGlow& operator=(const DisplayGlow&) = delete;

    // The scene's frame buffer and the glow on the context for a display of
    // width x height pixels.
    void open(GraphicsContext& context, s32 width, s32 height);
    // Gives the frame buffers and filters back (before the context goes).
    void close();
    bool isOpen() const { return m_scene != nullptr; }
    // The display changed size: the scene's frame buffer is resized and the
    // glow made again for the new size, keeping its settings.
    void resize(s32 width, s32 height);
    // A table's post-effect section ("pe").
    void setConfig(const Config& config);

    // Binds the scene's frame buffer, the viewport over all of it (when not
    // open: the view's own frame buffer, and compose does nothing).
    void beginScene(Graphics& graphics);
    // The glow of the scene, composed into the view's own frame buffer.
    void compose(Graphics& graphics);

    // Whether compose would give the scene back as it is (no glow amount,
    // nothing else changed): see PostEffect_Glow::composesSourceUnchanged.
    bool composesSceneUnchanged() const { return m_glow.composesSourceUnchanged(); }

    PostEffect_Glow& glow() { return m_glow; }
    FrameBuffer* scene() const { return m_scene; }

private:
    GraphicsContext* m_context = nullptr;
    FrameBuffer* m_scene = nullptr;
    PostEffect_Glow m_glow;
    s32 m_width = 0;
    s32 m_height = 0;
};

} // namespace Qv
