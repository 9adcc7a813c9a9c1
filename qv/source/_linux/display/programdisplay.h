#pragma once
// The program's display until the application shell's display manager
// exists: a window (or, without a display, a headless context) with the
// engine's display, graphics context and front end. Once per frame the
// scene (a clear and the frame's content) renders into a frame buffer, the
// glow composes it into the view, and the frame is presented while the rest
// of the program runs.
#include <string>
#include <vector>

#include "_linux/display/displayglow.h"
#include "base/qvtypes.h"

namespace Qv {

class Config;
class Display;
class Graphics;
class GraphicsContext;
class Window;

// What a frame shows on top of the cleared background.
class FrameContent {
public:
    virtual ~FrameContent();
    // Draws with the front end, locked, into the scene's frame buffer.
    virtual void draw(Graphics& graphics) = 0;
};

class ProgramDisplay {
public:
    struct Options {
        bool headless = false;
        s32 width = 800;
        s32 height = 480;
        const char* title = "zoruzoz";
    };

    ProgramDisplay() = default;
    ~ProgramDisplay();
    ProgramDisplay(const ProgramDisplay&) = delete;
    ProgramDisplay& operator=(const ProgramDisplay&) = delete;

    // Opens a window unless headless is asked or no display is there (then
    // headless, with a line on standard output saying why). False when not
    // even a headless context can be made.
    bool open(const Options& options);
    void close();

    // A table's post-effect section ("pe") for the glow.
    void setPostEffectConfig(const Config& config);

    // One frame: the pending events, the scene (a clear, then the content
    // when given) into the glow's frame buffer, the glow, the present. With
    // capture the frame's pixels are kept before it is presented; a frame
    // that sees the quit request keeps them too. False once quitting was
    // asked (the window closed, or an interrupt); without a display only that
    // is looked at. Without draw only the events are taken, unless the
    // frame sees the quit request (its pixels are kept then).
    bool frame(bool capture, FrameContent* content = nullptr, bool draw = true);
    // Writes the kept frame as a PNG file; false with the reason.
    bool saveCapture(const char* path, std::string& reason) const;

    bool isHeadless() const { return m_window == nullptr; }
    // The drawable's size in pixels (0 while closed); it follows the
    // window's size changes at each frame.
    s32 getWidth() const;
    s32 getHeight() const;
    // The glow the frames are composed through (open while the display is).
    DisplayGlow* getGlow() { return &m_glow; }
    GraphicsContext* getContext() const { return m_context; }

private:
    Window* m_window = nullptr;
    Display* m_display = nullptr;
    GraphicsContext* m_context = nullptr;
    Graphics* m_graphics = nullptr;
    DisplayGlow m_glow;
    std::vector<u8> m_capture;
    s32 m_captureWidth = 0;
    s32 m_captureHeight = 0;
};

} // namespace Qv
