#pragma once
// The engine's start in the application's fixed order, before the first
// frame; its last step hands the game flow the start-up flow object.

#include "display_manager.h"

namespace Qv {
// With the drawable's width and height in pixels; returns 0.
int initialize(int width, int height);
} // namespace Qv

// Each step of the launch and of Qv::initialize is told here by name when a
// listener is set (tests read the order); null: nobody listens.
using LaunchTrace = void (*)(const char* step);
void setLaunchTrace(LaunchTrace trace);
// The window the launch opens (the display manager made for the drawable's
// size, or a headless context); null (tests): the display manager is only
// sized to what the launch is handed.
void setLaunchWindow(const DisplayManager::WindowOptions* window);
// Whether Qv::initialize starts the audio output (tests start none).
void setLaunchStartsAudio(bool start);

// The window's events go to the program's delegate from here on.
void installWindowEvents();
// The delegate hears of the termination unless the window's close told it
// already; the window's events go to nobody after it.
void applicationTerminates();

// Runs the program's body; an exception that escapes it is the program's
// crash: "CRASH: <what>" and "Stack Trace: <frames>" go to standard error and
// the result is 1 (the engine is not shut down).
int runCatchingCrash(int (*body)(void* user), void* user);
