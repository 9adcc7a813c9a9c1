#pragma once
// The display manager (the global displayManager): the engine display, the
// graphics context and the graphics object every frame is drawn through, the
// choice of the main frame buffer, and the reaction to a display resize
// (its buffers follow, then the game flow hears of it).
//
// Two optional enhancements: the glow (the scene renders into a full-size
// frame buffer and the glow post effect composes it into the view) and a
// half-size frame buffer with linear filtering. While the glow would give
// the scene back unchanged (no glow amount: the menus until a table sets
// one) and the view has a depth buffer like the scene's, a frame draws
// straight into the view and skips the glow's passes: the same picture for
// a fraction of the fragment work (a software renderer spent most of a menu
// frame there). The frame step sets both
// once per frame to what the program keeps (setUseEnhancements), so a
// change takes effect between frames.
//
// On this platform it also opens the program's window (or, without one,
// a headless context on EGL's surfaceless platform of the window's size) and
// keeps the pixels of a frame for a screenshot. The table host reads the
// rest: reflection and picture-in-picture buffers, the stereo flag and
// factor, the display's size and the two HUD scales (the texture sizes).
// Main thread only.
#include <string>
#include <vector>

#include "_linux/display/displayglow.h"
#include "base/qvtypes.h"

namespace Qv {
class Display;
class FrameBuffer;
class Graphics;
class GraphicsContext;
class Texture;
} // namespace Qv

class DisplayManager {
public:
    // Texture sizes (and HUD scales, 8.8 fixed point): the small one, and
    // the large one for displays wider or taller than kLargeDisplay pixels.
    static constexpr int kSmallTextureSize = 256;
    static constexpr int kLargeTextureSize = 512;
    static constexpr int kLargeDisplay = 1600;

    // The program's window, as the launch opens it.
    struct WindowOptions {
        // No window: a headless context of width x height pixels.
        bool headless = false;
        // The window's size in points (headless: the drawable's in pixels).
        Qv::s32 width = 800;
        Qv::s32 height = 480;
        const char* title = "zoruzoz";
        // Frames are composed through the glow (a table's "pe" section sets
        // it up).
        bool glow = true;
    };

    DisplayManager() = default;
    ~DisplayManager();
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    // The launch's window: opens it (stored in Qv::gWindow) unless headless
    // is asked or no display is named or none opens; the reason for running
    // headless is said on standard output. Then the drawable's size is the
    // one initialize takes (drawableSize).
    void openWindow(const WindowOptions& options);
    // openWindow, then initialize with the drawable's size. False (and
    // everything closed again) when not even a headless context can be
    // made: nothing could be drawn.
    bool open(const WindowOptions& options);
    // The graphics object, context, display and window go (the enhancements'
    // buffers first).
    void close();
    // Whether a context draws (to the window, or headless).
    bool isOpen() const { return m_Graphics != nullptr; }
    bool isHeadless() const;
    // The drawable in pixels: the window's; headless, the display's (the
    // size setting until the display is made).
    void drawableSize(int& width, int& height) const;

    // Stores the size, the scale and the texture sizes, makes the display
    // and activates it. On a window without an OpenGL ES surface the window
    // is given up and the context made headless.
    void initialize(int width, int height);
    // Both enhancements off; the context and the graphics object on the
    // display; then upload.
    void activate();
    // The buffers of the enhancements that are on.
    void upload();
    // Their buffers go.
    void removeFrom();
    // Changes the enhancements (their buffers are made again) when either
    // differs; otherwise nothing happens.
    void setUseEnhancements(bool glow, bool halfSize);
    bool glowEnabled() const { return m_GlowOn; }
    bool halfSizeEnabled() const { return m_HalfSizeOn; }
    // The glow the program keeps (the frame step's setting).
    bool glowWanted() const { return m_GlowWanted; }
    void setGlowWanted(bool on) { m_GlowWanted = on; }

    // Unbinds the context's state before a frame draws.
    void release();
    // The full-size frame buffer while the glow is on (the viewport over
    // it), else the context's back buffer; also the back buffer while the
    // glow would compose the scene unchanged and the back buffer has a
    // depth buffer of at least the scene buffer's 16 bits.
    void setMainFrameBuffer();
    // With the glow on: the glow of the full-size buffer, composed into the
    // back buffer; when the frame was drawn straight into the back buffer,
    // only its alpha is made opaque, as the composite leaves it. Returns 0.
    int calculatePostEffect();
    // Whether the last setMainFrameBuffer chose the back buffer although
    // the glow is on.
    bool glowPassedBy() const { return m_GlowPassedBy; }
    // The display is width x height pixels now: the buffers follow, then the
    // game flow re-attaches the context and the current flow object hears
    // of the change (always, even for the same size).
    void onDisplayResized(int width, int height);

    // The start of a frame drawn on the display: the main frame buffer,
    // the context's cached states made true, a clear to the background
    // colour. The frame ends with calculatePostEffect.
    void beginFrame();

    // Presents the frame.
    void swap();
    // Keeps the pixels of the frame drawn so far (before swap), opaque as
    // the window shows them: what translucent layers (a box's shade) leave
    // in the frame buffer's alpha is no part of the picture.
    void captureFrame();
    // Writes the kept frame as a PNG file; false with the reason.
    bool saveCapture(const char* path, std::string& reason) const;

    Qv::Display* getDisplay() const { return m_Display; }
    Qv::Graphics* getGraphics() const { return m_Graphics; }
    // The glow while it is on; null otherwise.
    Qv::DisplayGlow* getGlow() { return m_GlowOn ? &m_DisplayGlow : nullptr; }
    Qv::FrameBuffer* getHalfSizeFrameBuffer() const { return m_HalfSizeFrameBuffer; }
    int getTextureSize1() const { return m_HudScale1; }
    int getTextureSize2() const { return m_HudScale2; }
    float getScale() const { return m_Scale; }
    // Pixels per point of the window's drawable (1.0 headless); measured
    // when the context is made and at each resize.
    float getMainScreenScale() const { return m_MainScreenScale; }
    void setMainScreenScale(float scale) { m_MainScreenScale = scale; }

    bool reflectionsSupported() const { return m_ReflectionsSupported; }
    bool stereoEnabled() const { return m_StereoEnabled; }
    float stereoFactor() const { return m_StereoFactor; }

    // The context every frame draws with (the table host's tests may set
    // their own; close leaves such a one alone).
    Qv::GraphicsContext* m_GraphicsContext = nullptr;
    bool m_ReflectionsSupported = false;
    bool m_StereoEnabled = false;
    float m_StereoFactor = 0.0f;
    Qv::FrameBuffer* m_ReflectionFrameBuffer = nullptr;
    Qv::Texture* m_ReflectionTexture = nullptr;
    Qv::FrameBuffer* m_PipFrameBuffer = nullptr;

    // The display in pixels: the drawable's, from initialize on, and after
    // each resize.
    int m_Width = 800;
    int m_Height = 480;
    // The two texture sizes, which the HUD takes as its scales (256 = 1.0).
    int m_HudScale1 = kSmallTextureSize;
    int m_HudScale2 = kSmallTextureSize;

private:
    void makeContext();
    void addHalfSizeFrameBuffer();

    bool m_GlowOn = false;
    bool m_HalfSizeOn = false;
    bool m_GlowWanted = false;
    float m_Scale = 1.0f;
    float m_MainScreenScale = 1.0f;
    Qv::s32 m_HeadlessWidth = 800;
    Qv::s32 m_HeadlessHeight = 480;
    Qv::Display* m_Display = nullptr;
    Qv::GraphicsContext* m_OwnContext = nullptr;
    Qv::Graphics* m_Graphics = nullptr;
    Qv::FrameBuffer* m_HalfSizeFrameBuffer = nullptr;
    bool m_OwnWindow = false;
    // The depth bits of the context's back buffer (measured when the
    // context is made), and whether this frame's scene skips the glow.
    Qv::s32 m_BackDepthBits = 0;
    bool m_GlowPassedBy = false;
    Qv::DisplayGlow m_DisplayGlow;
    std::vector<Qv::u8> m_Capture;
    Qv::s32 m_CaptureWidth = 0;
    Qv::s32 m_CaptureHeight = 0;
};

extern DisplayManager displayManager;

// The main screen's scale (2.0 on high-density screens): the display
// manager's.
float getMainScreenScale();
