#pragma once
// Engine start-up and shutdown, and the start and exit hooks.
//
// Qv::initializeSystem is the first call of the process entry and
// Qv::shutdownSystem the last; everything in between may rely on what
// start-up sets up: the main thread id, the uptime origin, the standard
// streams (Qv::ostr and Qv::estr with the buffered Qv::bostr and Qv::bestr in
// front, 1024 bytes each), the linked log tree and type registry, a file
// system that keeps at most 1024 files open, 16 package slots, and the program
// arguments (Qv::System). Static initialisers run earlier and may only
// register (log channels, types, hooks), never use the registries.
//
// Start hooks run at the end of start-up and exit hooks at the end of
// shutdown, each in ascending priority (equal priorities in the order they
// were added), each once per start-up and shutdown pair: calling
// initializeSystem again before shutdownSystem does not run the start hooks
// again. Hook bodies must therefore tolerate work already done by the
// shutdown steps themselves.
#include <pthread.h>

#include "base/qvtypes.h"

namespace Qv {

// The thread that ran start-up.
extern pthread_t mainThread;

// Runs Qv::System::initialize, stores views of the arguments (argument 0 is
// replaced by the absolute path of the running executable, so that relative
// file names never depend on the working directory), then runs the start
// hooks. The argument strings must live until shutdown.
void initializeSystem(s32 argc, const char* const* argv);
// Runs Qv::System::shutdown, then the exit hooks.
void shutdownSystem();
// True between initializeSystem and shutdownSystem.
bool isSystemInitialized();

using SystemHookFunction = void (*)(void* pointer);

// At most this many hooks per list; one more is the fatal stop.
constexpr s32 maxSystemHooks = 128;

// Records function(pointer) to run at start-up or at shutdown with the
// priority (lower first). Meant for static initialisers.
void addAtStart(SystemHookFunction function, void* pointer, s32 priority);
void addAtExit(SystemHookFunction function, void* pointer, s32 priority);

s32 getStartHookCount();
s32 getExitHookCount();

} // namespace Qv
