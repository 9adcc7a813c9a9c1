#pragma once
// The display layer's event pump: run once per frame on the main thread, it
// takes every pending SDL event and hands it on.
//
// - Quitting (the window closed) raises the quit request and tells the
//   window-event delegate that the application terminates (once).
// - Focus lost and gained tell the delegate that the application resigns
//   and becomes active; minimising and restoring the window, that it enters
//   the background and the foreground (each only on a change: a second
//   minimise, or a restore of a window that was not minimised, says
//   nothing).
// - A window size change gives the root view its new bounds and lays its
//   surface out again (the display's resized flag rises with the new
//   surface), then tells the delegate that the display rotated.
// - Finger events, and the left mouse button as one more touch, reach the
//   live rendering view as touches (began, moved, ended); touches that SDL
//   makes up from the mouse, or mouse events it makes up from touches, are
//   left out so that nothing counts twice.
// - Accelerometer readings reach the view in units of g with the axes of
//   the platform the game was made for (a device lying flat reads
//   (0, 0, -1)); without a sensor the view keeps that resting reading.
// - Keyboard, text-input and game-controller events go, unmapped, to the
//   raw input hook (controllers are opened as they arrive and closed as they
//   leave); text input arrives as whole UTF-8 characters.
union SDL_Event;

namespace Qv {

// The application's side of the window's events.
class WindowEventDelegate {
public:
    virtual ~WindowEventDelegate();
    virtual void applicationWillTerminate() = 0;
    virtual void applicationWillResignActive() = 0;
    virtual void applicationDidBecomeActive() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void didRotate() = 0;
};
// Installs the delegate (null: the events only do the display layer's
// part). Setting one forgets whether the window was minimised or the
// termination told.
void setWindowEventDelegate(WindowEventDelegate* delegate);
// Whether the window is minimised (the application in the background).
bool isWindowMinimised();

using RawInputHook = void (*)(const SDL_Event& event, void* user);
// Installs the hook (null: such events are dropped).
void setRawInputHook(RawInputHook hook, void* user);

// Handles every pending event; false once quitting was asked.
bool pumpDisplayEvents();
// Waits for the next event (a minimised window draws nothing), then handles
// it and every other pending one; false once quitting was asked.
bool waitDisplayEvents();
// Handles one event as the pump does.
void handleDisplayEvent(const SDL_Event& event);

bool isQuitRequested();
void setQuitRequested(bool requested);

} // namespace Qv
