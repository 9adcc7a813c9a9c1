#pragma once
// Stand-in of the display manager (the global displayManager) as the table
// host reads it: the program's graphics context (null without a display), no
// reflections, no stereo, no frame buffers of its own; the display size in
// screen units (the program's drawable, told by onDisplayResized) and the two
// HUD scales in 8.8 fixed point.
namespace Qv {
class DisplayGlow;
class FrameBuffer;
class GraphicsContext;
class Texture;
} // namespace Qv

class DisplayManager {
public:
    bool reflectionsSupported() const { return m_ReflectionsSupported; }
    bool stereoEnabled() const { return m_StereoEnabled; }
    float stereoFactor() const { return m_StereoFactor; }

    // The drawable's size in pixels: the size that the default viewport,
    // the trophy scene's and the picture-in-picture cameras follow. False
    // (nothing changes) for a size that is not positive or not new.
    bool onDisplayResized(int width, int height);

    // Recorded; the stand-in owns no frame buffers.
    void setMainFrameBuffer();
    void release();

    // Set by the program while its display is open.
    Qv::GraphicsContext* m_GraphicsContext = nullptr;
    bool m_ReflectionsSupported = false;
    bool m_StereoEnabled = false;
    float m_StereoFactor = 0.0f;
    Qv::FrameBuffer* m_ReflectionFrameBuffer = nullptr;
    Qv::Texture* m_ReflectionTexture = nullptr;
    Qv::FrameBuffer* m_PipFrameBuffer = nullptr;
    // The display's glow post-effect (enabled while open); null without one.
    Qv::DisplayGlow* m_Glow = nullptr;

    // The display in screen units; the program's window until its drawable
    // says otherwise.
    int m_Width = 800;
    int m_Height = 480;
    // 256 = 1.0.
    int m_HudScale1 = 256;
    int m_HudScale2 = 256;
};

extern DisplayManager displayManager;
