/*
 * Turns SDL's event queue into calls on three receivers: the live EAGLView, the installed delegate
 * and the raw input hook. The pump and wait functions make sure SDL's event subsystem runs, then
 * feed each event to handleDisplayEvent, which sorts it by type and passes it to a small handler.
 * State lives in file-level variables without locks, so the calls belong on one thread. Null
 * receivers are skipped, which lets delegate, hook and view be set up in any order. The quit flag
 * outlives a pump and is what both event functions report.
 */
#include "_linux/display/displayevents.h"

#include <SDL.h>
#include <cstdint>

#include "_linux/display/eaglview.h"
#include "_linux/display/window.h"
#include "base/system.h"

namespace Qv {

namespace {

WindowEventDelegate* s_delegate = nullptr;
// Changes only on a real transition, so that the background and foreground calls to a delegate
// alternate however many window events SDL sends.
bool s_minimised = false;
bool s_terminateTold = false;
RawInputHook s_rawInputHook = nullptr;
void* s_rawInputUser = nullptr;
bool s_quitRequested = false;
// True only when startEvents itself brought the subsystem up; stopEvents then gives back just that
// one initialisation.
bool s_eventsStarted = false;

// The mouse's touch object; aligned, so that its address is even while
// every finger key below is odd.
alignas(8) const char s_mouseTouch[8] = {};

// Packs both ids into a pointer-sized key that is only compared, never dereferenced. The shift
// frees the lowest bit and the OR sets it, which keeps the key odd and so different from the
// mouse's address. Touch 1 with finger 2 gives 0x100000002, then 0x200000005.
const void* fingerTouch(SDL_TouchID touch, SDL_FingerID finger)
{
    const std::uint64_t key = ((std::uint64_t(touch) << 32) ^ std::uint64_t(finger)) << 1 | 1u;
    return reinterpret_cast<const void*>(std::uintptr_t(key));
}

void stopEvents(void*)
{
    if (s_eventsStarted) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        s_eventsStarted = false;
    }
}

struct EventsExitHook {
    EventsExitHook() { addAtExit(stopEvents, nullptr, 900); }
};
// Constructed during static initialisation, so the exit handler is registered before the pump is
// first used. If events were never started here, stopEvents finds its flag false and does nothing.
EventsExitHook s_eventsExitHook;

// Wraps a single touch for the view's array interface. The view gets a pointer to a local, valid
// only during the call, so it has to copy what it keeps.
void deliverTouch(EAGLView& view, TouchPhase phase, const void* touch, float x, float y)
{
    const ViewTouch t{touch, phase, {x, y}};
    switch (phase) {
    case TouchPhase::Began:
        view.touchesBegan(&t, 1);
        break;
    case TouchPhase::Moved:
    case TouchPhase::Stationary:
        view.touchesMoved(&t, 1);
        break;
    case TouchPhase::Ended:
        view.touchesEnded(&t, 1);
        break;
    case TouchPhase::Cancelled:
        view.touchesCancelled(&t, 1);
        break;
    }
}

void handleFinger(const SDL_TouchFingerEvent& e, TouchPhase phase)
{
    EAGLView* view = EAGLView::getLiveView();
    // SDL_MOUSE_TOUCHID marks fingers that SDL made from mouse input; handleMouse already delivers
    // those.
    if (!view || e.touchId == SDL_MOUSE_TOUCHID)
        return;
    // SDL gives 0..1 across the window; the view takes points.
    const ViewRect& b = view->bounds();
    // On a view 800 points wide, a finger at x = 0.25 arrives at 200 points.
    deliverTouch(*view, phase, fingerTouch(e.touchId, e.fingerId), e.x * b.size.width, e.y * b.size.height);
}

void handleMouse(TouchPhase phase, Uint32 which, int x, int y)
{
    EAGLView* view = EAGLView::getLiveView();
    // The mirror of the test in handleFinger: SDL_TOUCH_MOUSEID marks mouse events made from a
    // real finger. Mouse positions are already window coordinates, so they need no scaling.
    if (!view || which == SDL_TOUCH_MOUSEID)
        return;
    deliverTouch(*view, phase, s_mouseTouch, float(x), float(y));
}

void resizeRootView(const SDL_WindowEvent& e)
{
    if (!gWindow)
        return;
    EAGLView* view = gWindow->getRootView();
    if (!view)
        return;
    // The bounds must be set first, because layoutSubviews compares them with the size of the last
    // surface to decide whether to rebuild it.
    view->setBounds({{0.0f, 0.0f}, {float(e.data1), float(e.data2)}});
    view->layoutSubviews();
}

void handleWindowEvent(const SDL_WindowEvent& e)
{
    switch (e.event) {
    // SDL sends this for size changes made by the program as well as by the user, while
    // SDL_WINDOWEVENT_RESIZED reports only external ones.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Runs before the delegate is told, so that didRotate already finds the new bounds.
        resizeRootView(e);
        if (s_delegate)
            s_delegate->didRotate();
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (s_delegate)
            s_delegate->applicationWillResignActive();
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        if (s_delegate)
            s_delegate->applicationDidBecomeActive();
        return;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (s_minimised)
            return;
        // Set before the call and even without a delegate, so isWindowMinimised is already true
        // inside applicationDidEnterBackground.
        s_minimised = true;
        if (s_delegate)
            s_delegate->applicationDidEnterBackground();
        return;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
        // Any sign that the window shows again ends the background.
        if (!s_minimised)
            return;
        s_minimised = false;
        if (s_delegate)
            s_delegate->applicationWillEnterForeground();
        return;
    default:
        return;
    }
}

void handleSensor(const SDL_SensorEvent& e)
{
    SDL_Sensor* sensor = SDL_SensorFromInstanceID(e.which);
    // Other sensor types, such as gyroscopes, arrive through the same event and would be misread
    // as acceleration.
    if (!sensor || SDL_SensorGetType(sensor) != SDL_SENSOR_ACCEL)
        return;
    // SDL reads +g away from the earth in metres per second squared; the
    // game's platform reads -1 towards it in units of g, on the same axes.
    const double scale = -1.0 / double(SDL_STANDARD_GRAVITY);
    // Flat on a table SDL reports about +9.80665 on z, which the scale turns into -1.
    if (EAGLView* view = EAGLView::getLiveView())
        view->accelerometerDidAccelerate(e.data[0] * scale, e.data[1] * scale, e.data[2] * scale);
}

void handleControllerDevice(const SDL_ControllerDeviceEvent& e)
{
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // For an added device "which" is a device index, as SDL_GameControllerOpen expects; for a
        // removed one it is an instance id, hence the different lookup below.
        SDL_GameControllerOpen(e.which);
    } else if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        if (SDL_GameController* controller = SDL_GameControllerFromInstanceID(e.which))
            SDL_GameControllerClose(controller);
    }
}

} // namespace

WindowEventDelegate::~WindowEventDelegate() = default;

void setWindowEventDelegate(WindowEventDelegate* delegate)
{
    // The pointer is only borrowed: nothing here deletes it, so it must stay valid until another
    // delegate or null is set.
    s_delegate = delegate;
    s_minimised = false;
    s_terminateTold = false;
}

bool isWindowMinimised()
{
    return s_minimised;
}

void setRawInputHook(RawInputHook hook, void* user)
{
    s_rawInputHook = hook;
    s_rawInputUser = user;
}

bool isQuitRequested()
{
    return s_quitRequested;
}

void setQuitRequested(bool requested)
{
    s_quitRequested = requested;
}

// Cases that return are finished here. Those that break fall through to the raw input hook after
// the switch, and unlisted types are dropped.
void handleDisplayEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        s_quitRequested = true;
        // s_terminateTold is kept apart from the quit flag: after setQuitRequested(false) a second
        // SDL_QUIT raises the request again, but the same delegate is not told twice.
        if (s_delegate && !s_terminateTold) {
            s_terminateTold = true;
            s_delegate->applicationWillTerminate();
        }
        return;
    case SDL_WINDOWEVENT:
        handleWindowEvent(event.window);
        return;
    case SDL_FINGERDOWN:
        handleFinger(event.tfinger, TouchPhase::Began);
        return;
    case SDL_FINGERMOTION:
        handleFinger(event.tfinger, TouchPhase::Moved);
        return;
    case SDL_FINGERUP:
        handleFinger(event.tfinger, TouchPhase::Ended);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.button == SDL_BUTTON_LEFT)
            handleMouse(event.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began : TouchPhase::Ended, event.button.which,
                        event.button.x, event.button.y);
        return;
    case SDL_MOUSEMOTION:
        // Motion counts only while the left button is held, since a hovering mouse has no touch to
        // move.
        if (event.motion.state & SDL_BUTTON_LMASK)
            handleMouse(TouchPhase::Moved, event.motion.which, event.motion.x, event.motion.y);
        return;
    case SDL_SENSORUPDATE:
        handleSensor(event.sensor);
        return;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
        handleControllerDevice(event.cdevice);
        // Breaks instead of returning so that the hook hears of the device too. By then an added
        // controller has been opened, or a removed one closed.
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
        break;
    default:
        return;
    }
    if (s_rawInputHook)
        s_rawInputHook(event, s_rawInputUser);
}

namespace {

bool startEvents()
{
    // Someone else's initialisation is used as it is and left alone at exit.
    if (SDL_WasInit(SDL_INIT_EVENTS))
        return true;
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return false;
    s_eventsStarted = true;
    return true;
}

} // namespace

bool pumpDisplayEvents()
{
    // Without an event subsystem there is nothing to poll, but a quit request set through
    // setQuitRequested is still reported.
    if (!startEvents())
        return !s_quitRequested;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handleDisplayEvent(event);
    return !s_quitRequested;
}

bool waitDisplayEvents()
{
    if (!startEvents())
        return !s_quitRequested;
    SDL_Event event;
    if (SDL_WaitEvent(&event))
        handleDisplayEvent(event);
    // The blocking wait yields one event; the pump then drains whatever queued up behind it,
    // without blocking, and supplies the result.
    return pumpDisplayEvents();
}

} // namespace Qv
