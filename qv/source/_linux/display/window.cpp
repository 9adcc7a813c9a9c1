/*
 * Opens the SDL window the renderer draws on and owns what was started for it. open starts video,
 * sets the GL attributes, makes the window and then tries the optional subsystems; a failure in
 * the required steps gives null with SDL's error text. The destructor shuts things down in
 * reverse, video last, and clears gWindow if it names this window.
 */
#include "_linux/display/window.h"

#include <SDL.h>
#include <cstdlib>

namespace Qv {

Window* gWindow = nullptr;

namespace {

bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    // A variable that is set but empty counts as not named.
    return value && value[0];
}

} // namespace

bool isDisplayNamed()
{
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("SDL_VIDEODRIVER");
}

Window* Window::open(const char* title, s32 width, s32 height, std::string& reason)
{
    // Set ahead of starting video, because the hint steers how SDL's X11 driver loads GL.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    // SDL reads these when it makes the window and later its context, so they have to be set
    // before SDL_CreateWindow. The colour and depth sizes are minimums.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* sdlWindow =
        SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    if (!sdlWindow) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return nullptr;
    }

    Window* window = new Window();
    window->m_window = sdlWindow;
    // Game controllers and the accelerometer are optional: without them the
    // program runs on keys, mouse and touches, resting flat.
    for (u32 subsystem : {u32(SDL_INIT_GAMECONTROLLER), u32(SDL_INIT_SENSOR)})
        if (SDL_InitSubSystem(subsystem) == 0)
            window->m_subsystems |= subsystem;
    // The first accelerometer found is taken. If there is none, or it does not open, the pointer
    // stays null and the destructor skips it.
    if (window->m_subsystems & SDL_INIT_SENSOR) {
        for (int i = 0; i < SDL_NumSensors(); ++i) {
            if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
                window->m_accelerometer = SDL_SensorOpen(i);
                break;
            }
        }
    }
    return window;
}

Window::~Window()
{
    // The sensor is closed while its subsystem still runs. m_subsystems holds only the flags that
    // did start, so each quit matches one init.
    if (m_accelerometer)
        SDL_SensorClose(m_accelerometer);
    if (m_subsystems)
        SDL_QuitSubSystem(m_subsystems);
    SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (gWindow == this)
        gWindow = nullptr;
}

void Window::getSize(s32& width, s32& height) const
{
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    width = w;
    height = h;
}

} // namespace Qv
