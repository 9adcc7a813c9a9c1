#pragma once
// The display layer's event pump: run once per frame on the main thread, it
// takes every pending SDL event and hands it on.
//
// - Quitting (the window closed) raises the quit request.
// - A window size change gives the root view its new bounds and lays its
//   surface out again.
// - Finger events, and the left mouse button as one more touch, reach the
//   live rendering view as touches (began, moved, ended); touches that SDL
//   makes up from the mouse, or mouse events it makes up from touches, are
//   left out so that nothing counts twice.
// - Accelerometer readings reach the view in units of g with the axes of
//   the platform the game was made for (a device lying flat reads
//   (0, 0, -1)); without a sensor the view keeps that resting reading.
// - Keyboard and game-controller events go, unmapped, to the raw input hook
//   (controllers are opened as they arrive and closed as they leave).
union SDL_Event;

namespace Qv {

using RawInputHook = void (*)(const SDL_Event& event, void* user);
// Installs the hook (null: such events are dropped).
void setRawInputHook(RawInputHook hook, void* user);

// Handles every pending event; false once quitting was asked.
bool pumpDisplayEvents();
// Handles one event as the pump does.
void handleDisplayEvent(const SDL_Event& event);

bool isQuitRequested();
void setQuitRequested(bool requested);

} // namespace Qv
