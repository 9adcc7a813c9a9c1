#include "base/system.h"

#include "_linux/executablepath.h"
#include "_linux/openfilelimit.h"
#include "base/bigtime.h"
#include "base/filesystem.h"
#include "base/istring.h"
#include "base/log.h"
#include "base/outputstream.h"
#include "base/qvp.h"
#include "base/rendererseam.h"
#include "base/syserror.h"
#include "base/systemargs.h"
#include "base/typeinfo.h"

namespace Qv {

pthread_t mainThread;

namespace {

constexpr s32 standardStreamBufferSize = 1024;
constexpr s32 maxOpenedFiles = 1024;
constexpr s32 packageSlots = 16;

struct HookNode {
    s32 priority;
    SystemHookFunction function;
    void* pointer;
};

struct HookList {
    HookNode nodes[maxSystemHooks];
    s32 count;
};

// Constant-initialised: static initialisers of any translation unit add to
// them before this file's own initialisers run.
constinit HookList s_startHooks = {};
constinit HookList s_exitHooks = {};
constinit bool s_systemInitialized = false;

void addHook(HookList& list, SystemHookFunction function, void* pointer, s32 priority, const char* overflow)
{
    // A fixed table: one hook too many must not write past it.
    if (list.count >= maxSystemHooks)
        fatalStop(overflow);
    list.nodes[list.count++] = HookNode{priority, function, pointer};
}

// Runs the hooks present when it starts, by ascending priority; equal
// priorities keep the order in which they were added. Hooks added while it
// runs wait for the next run.
void runHooks(const HookList& list)
{
    const s32 n = list.count;
    s32 order[maxSystemHooks];
    for (s32 i = 0; i < n; ++i) {
        s32 j = i;
        while (j > 0 && list.nodes[order[j - 1]].priority > list.nodes[i].priority) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = i;
    }
    for (s32 i = 0; i < n; ++i) {
        const HookNode& node = list.nodes[order[i]];
        if (node.function)
            node.function(node.pointer);
    }
}

// Text still buffered in the standard streams is written before a fatal
// stop ends the process (standard error is not flushed at line ends).
void flushStandardStreams()
{
    if (bostr.m_target)
        bostr.flush();
    if (bestr.m_target)
        bestr.flush();
}

void attachStandardStream(BufferedOutputStream& buffered, OutputStream& target, bool flushAtEndline)
{
    // Text left from an earlier start-up goes out before its buffer is replaced.
    if (buffered.m_target)
        buffered.flush();
    buffered.attach(&target, standardStreamBufferSize, flushAtEndline);
}

void releaseInternedStrings(void*)
{
    istringRepository.releaseAll();
}

// The interned strings are the last thing to go: the repository ignores
// releases of strings that outlive it.
struct InternedStringsExitHook {
    InternedStringsExitHook() { addAtExit(releaseInternedStrings, nullptr, 10000); }
};
InternedStringsExitHook s_internedStringsExitHook;

} // namespace

void System::initialize()
{
    mainThread = pthread_self();
    BigTime::initializeUptimeCounter();

    estr.connectToStandardError();
    ostr.connectToStandardOutput();
    attachStandardStream(bostr, ostr, true);
    attachStandardStream(bestr, estr, false);
    setFatalStopHook(flushStandardStreams);

    Log::update();
    TypeInfo::update();

    // The pooled file streams plus sockets and devices could exceed the usual
    // soft limit of 1024 descriptors before the pool runs out.
    raiseOpenFileLimit();
    fileSystem->setNMaxOpenedFiles(maxOpenedFiles);
    qvpManager.setSize(packageSlots);
}

void System::shutdown()
{
    for (GraphicsDevice* device = GraphicsDevice::m_graphicsDevices; device;) {
        GraphicsDevice* next = device->m_next;
        if (device->m_active)
            device->release();
        device = next;
    }

    qvpManager.destroy();
    fileSystem->destroy();

    if (rendererShutdown.materialRepositoryShutdown)
        rendererShutdown.materialRepositoryShutdown();
    if (rendererShutdown.bitmapRepositoryShutdown)
        rendererShutdown.bitmapRepositoryShutdown();

    bostr.flush();
    bostr.detach();
    bestr.flush();
    bestr.detach();

    TypeInfo::unlink();
    Log::unlink();
}

void initializeSystem(s32 argc, const char* const* argv)
{
    System::initialize();
    System::setArguments(argc, argv);
    const char* executable = getExecutablePath(argc > 0 && argv ? argv[0] : nullptr);
    if (executable && executable[0])
        System::setProgramPath(PureString(executable));
    if (!s_systemInitialized) {
        s_systemInitialized = true;
        runHooks(s_startHooks);
    }
}

void shutdownSystem()
{
    System::shutdown();
    if (s_systemInitialized) {
        s_systemInitialized = false;
        runHooks(s_exitHooks);
    }
}

bool isSystemInitialized()
{
    return s_systemInitialized;
}

void addAtStart(SystemHookFunction function, void* pointer, s32 priority)
{
    addHook(s_startHooks, function, pointer, priority, "more than 128 start hooks");
}

void addAtExit(SystemHookFunction function, void* pointer, s32 priority)
{
    addHook(s_exitHooks, function, pointer, priority, "more than 128 exit hooks");
}

s32 getStartHookCount()
{
    return s_startHooks.count;
}

s32 getExitHookCount()
{
    return s_exitHooks.count;
}

} // namespace Qv
