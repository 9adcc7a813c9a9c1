#pragma once
// The application's main window: an SDL window with an OpenGL ES 2 surface,
// the desktop's form of the platform's main window. The application shell opens
// it and stores it in Qv::gWindow before the graphics context is created;
// the context makes its rendering view the window's root view. Without a
// window (Qv::gWindow null) the renderer runs headless.
//
// Opening the window initialises SDL's video (EGL forced on X11, so that the
// window context and the headless one share one GL dispatch), its game
// controllers and its sensors; closing it shuts them down again.
#include <string>

#include "base/qvtypes.h"

struct SDL_Window;
struct _SDL_Sensor;

class EAGLView;

namespace Qv {

class Window {
public:
    // Opens a window of the size in points; null with the reason when SDL
    // cannot open one.
    static Window* open(const char* title, s32 width, s32 height, std::string& reason);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* getSdlWindow() const { return m_window; }
    // The client area in points.
    void getSize(s32& width, s32& height) const;
    // The view of the root view controller.
    EAGLView* getRootView() const { return m_rootView; }
    void setRootView(EAGLView* view) { m_rootView = view; }

private:
    Window() = default;

    SDL_Window* m_window = nullptr;
    EAGLView* m_rootView = nullptr;
    _SDL_Sensor* m_accelerometer = nullptr;
    u32 m_subsystems = 0;
};

// The main window; null when the program runs headless.
extern Window* gWindow;

// True when the environment names a display to open windows on (X11 or
// Wayland) or chooses SDL's video driver itself.
bool isDisplayNamed();

} // namespace Qv
