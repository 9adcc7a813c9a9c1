/*
 * Takes the library through start-up and shutdown in a child process and checks both the order of
 * the steps and the state visible during them. Hooks, devices and shutdown callbacks append to one
 * event list, while failed checks go to a problem list. At the end the event list is compared with
 * the expected order, and the outcome becomes the exit code that the parent test waits for.
 * Separate tests cover how graphics devices link themselves and what happens when a hook table is
 * full.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "_linux/executablepath.h"
#include "base/filesystem.h"
#include "base/istring.h"
#include "base/log.h"
#include "base/outputstream.h"
#include "base/qvp.h"
#include "base/rendererseam.h"
#include "base/system.h"
#include "base/systemargs.h"
#include "base/typeinfo.h"

// Start-up and shutdown change process-wide state for good (the interned
// strings are released at exit), so each cycle runs in a child process: the
// child records what it sees, reports mismatches on standard error and exits
// with 0 only when everything held.
namespace {

std::vector<std::string> g_systemEvents;
// Problems are collected rather than ending the run at the first one, so a single run reports them
// together.
std::vector<std::string> g_systemProblems;

void systemCheck(bool condition, const char* what)
{
    if (!condition)
        g_systemProblems.push_back(what);
}

// Searches the tree under each root in turn. It returns null when there are no roots left, which
// is what the exit hooks rely on to see that the registry was unlinked.
const Qv::TypeInfo* findLibraryCheckType(Qv::u32 id)
{
    for (const Qv::TypeInfo* r = Qv::TypeInfo::getFirstRoot(); r; r = r->getNextRoot())
        if (const Qv::TypeInfo* t = r->find(id))
            return t;
    return nullptr;
}

// Runs inside the start hooks and again after the second start-up, so these conditions must
// already hold before the first hook is called and must survive a repeated start.
void checkStartedState()
{
    systemCheck(pthread_equal(Qv::mainThread, pthread_self()) != 0, "main thread");
    systemCheck(Qv::ostr.getDescriptor() == 1 && Qv::estr.getDescriptor() == 2, "standard descriptors");
    systemCheck(Qv::bostr.m_target == &Qv::ostr && Qv::bostr.m_capacity == 1024 && Qv::bostr.m_flushAtEndline,
                "bostr attached, 1024 bytes, flushing lines");
    systemCheck(Qv::bestr.m_target == &Qv::estr && Qv::bestr.m_capacity == 1024 && !Qv::bestr.m_flushAtEndline,
                "bestr attached, 1024 bytes, not flushing lines");
    systemCheck(Qv::log.getFirstChild() != nullptr && Qv::log_qv.getEffectiveLevel() >= 0, "log tree linked");
    const Qv::TypeInfo* derived = findLibraryCheckType(Qv::TypeInfo::registryCheckDerivedId);
    systemCheck(derived && derived->isLinked() && derived->getFirstNumber() >= 0, "type registry linked");
    systemCheck(Qv::fileSystem_default.getNMaxOpenedFiles() == 1024, "1024 file streams");
    systemCheck(Qv::qvpManager.getSize() == 16, "16 package slots");
    systemCheck(Qv::System::getArgumentCount() == 3 && Qv::System::getArgument(1) == "one" &&
                    Qv::System::getArgument(2) == "two",
                "argument views");
    // The path must be absolute although argv[0] is the bare word "zoruzoz", so it can't simply be
    // taken from the arguments.
    const Qv::PureString program = Qv::System::getProgramPath();
    systemCheck(program.length() > 0 && program[0] == '/' && program == Qv::getExecutablePath(),
                "absolute program path");
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The hard limit differs between machines, so three results pass: unlimited, soft equal to
    // hard, or at least 65536.
    systemCheck(limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur == limit.rlim_max || limit.rlim_cur >= 65536,
                "open-file soft limit raised");
}

void startHook(void* tag)
{
    g_systemEvents.push_back(std::string("start ") + static_cast<const char*>(tag));
    checkStartedState();
}

// Exit hooks run after the buffered streams have lost their target and buffer, so a hook can't
// rely on them for output.
void exitHook(void* tag)
{
    g_systemEvents.push_back(std::string("exit ") + static_cast<const char*>(tag));
    systemCheck(Qv::bostr.m_target == nullptr && Qv::bostr.m_buffer == nullptr, "bostr detached before exit hooks");
    systemCheck(Qv::bestr.m_target == nullptr && Qv::bestr.m_buffer == nullptr, "bestr detached before exit hooks");
    const Qv::TypeInfo* derived = findLibraryCheckType(Qv::TypeInfo::registryCheckDerivedId);
    systemCheck(derived == nullptr, "type registry unlinked before exit hooks");
    systemCheck(Qv::log.getFirstChild() == nullptr, "log tree unlinked before exit hooks");
}

void lastExitHook(void* tag)
{
    exitHook(tag);
    // The interned-string release (priority 10000) ran before.
    systemCheck(Qv::istringRepository.getEntryCount() == 0 && Qv::istringRepository.getBucketCount() == 0,
                "interned strings released");
}

// Records its release in the event list instead of freeing anything. The base class links the
// object into the global device list, so constructing one is enough to take part in the shutdown.
class RecordingDevice : public Qv::GraphicsDevice {
public:
    RecordingDevice(const char* name, bool active) : m_name(name) { m_active = active; }
    void release() override { g_systemEvents.push_back(std::string("release ") + m_name); }
    const char* m_name;
};

// Pins the middle of the shutdown: packages and file system are already gone, while streams and
// log still work and could be used by this callback.
void materialShutdown()
{
    g_systemEvents.push_back("material");
    systemCheck(Qv::qvpManager.getSize() == 0, "package manager destroyed before the material shutdown");
    systemCheck(Qv::fileSystem_default.getNMaxOpenedFiles() == 0, "file system destroyed before the material shutdown");
    systemCheck(Qv::bostr.m_target != nullptr, "streams still attached at the material shutdown");
    systemCheck(Qv::log.getFirstChild() != nullptr, "log still linked at the material shutdown");
}

void bitmapShutdown()
{
    g_systemEvents.push_back("bitmap");
}

[[noreturn]] void reportAndExit()
{
    // Start hooks run by rising priority, and equal priorities keep their order of registration,
    // hence 200a before 200b. Devices are released newest first, so C comes before A; B is
    // inactive and must not appear.
    const std::vector<std::string> expected = {
        "start 100", "start 200a", "start 200b", "start 300", "release C", "release A",
        "material",  "bitmap",     "exit 5",     "exit 20000",
    };
    if (g_systemEvents != expected) {
        std::string seen;
        for (const std::string& e : g_systemEvents)
            seen += e + ", ";
        g_systemProblems.push_back("order: " + seen);
    }
    for (const std::string& p : g_systemProblems)
        std::fprintf(stderr, "problem: %s\n", p.c_str());
    std::fflush(stderr);
    // Leaves without running static destructors or exit handlers, so nothing after the checked
    // shutdown can alter the result. The local devices of the caller aren't destroyed either.
    _exit(g_systemProblems.empty() ? 0 : 1);
}

void runStartupShutdownCycle()
{
    // The hooks take a void*, so the tags are writable arrays rather than string literals.
    static char t100[] = "100", t200a[] = "200a", t200b[] = "200b", t300[] = "300", t5[] = "5", t20000[] = "20000";
    // Registered out of priority order, so the expected sequence can only come from sorting.
    Qv::addAtStart(startHook, t300, 300);
    Qv::addAtStart(startHook, t200a, 200);
    Qv::addAtStart(startHook, t100, 100);
    Qv::addAtStart(startHook, t200b, 200);
    Qv::addAtExit(lastExitHook, t20000, 20000);
    Qv::addAtExit(exitHook, t5, 5);
    Qv::rendererShutdown.materialRepositoryShutdown = materialShutdown;
    Qv::rendererShutdown.bitmapRepositoryShutdown = bitmapShutdown;
    // The devices must stay alive until shutdownSystem has walked the device list.
    RecordingDevice a("A", true);
    RecordingDevice b("B", false);
    RecordingDevice c("C", true);

    const char* argv[] = {"zoruzoz", "one", "two"};
    systemCheck(!Qv::isSystemInitialized(), "not initialised before start-up");
    Qv::initializeSystem(3, argv);
    systemCheck(Qv::isSystemInitialized(), "initialised after start-up");
    // A second start-up redoes the steps but not the start hooks.
    Qv::initializeSystem(3, argv);
    checkStartedState();

    // Standard error is not flushed at line ends; shutdown writes it out.
    const char tail[] = "bestr text flushed at shutdown\n";
    // The length leaves out the terminating NUL. The parent looks for this text on standard error,
    // which proves that shutdown flushed the buffer.
    Qv::bestr.write(tail, static_cast<Qv::s32>(sizeof tail - 1));

    Qv::shutdownSystem();
    systemCheck(!Qv::isSystemInitialized(), "not initialised after shutdown");
    reportAndExit();
}

void addNoop(void*) {}

TEST(RendererSeam, GraphicsDevicesLinkAndUnlinkThemselves)
{
    // Other devices may already be linked, so the test compares with the saved head instead of
    // null.
    Qv::GraphicsDevice* const before = Qv::GraphicsDevice::m_graphicsDevices;
    {
        RecordingDevice first("first", false);
        {
            RecordingDevice second("second", true);
            // A new device goes to the front and points to the former head; its destructor puts
            // that head back.
            EXPECT_EQ(Qv::GraphicsDevice::m_graphicsDevices, &second);
            EXPECT_EQ(second.m_next, &first);
            EXPECT_EQ(first.m_next, before);
        }
        EXPECT_EQ(Qv::GraphicsDevice::m_graphicsDevices, &first);
        RecordingDevice third("third", false);
        EXPECT_EQ(third.m_next, &first);
    }
    EXPECT_EQ(Qv::GraphicsDevice::m_graphicsDevices, before);
}

class SystemDeathTest : public ::testing::Test {
protected:
    // In this style the child runs the test program afresh instead of continuing from a fork, so
    // it starts with untouched process-wide state.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(SystemDeathTest, StartupAndShutdownRunTheirStepsInOrder)
{
    EXPECT_EXIT(runStartupShutdownCycle(), ::testing::ExitedWithCode(0), "bestr text flushed at shutdown");
}

TEST_F(SystemDeathTest, HookTablesStopInsteadOfOverflowing)
{
    // The loop runs one time more than the table has places: 128 calls fit and the 129th must stop
    // the program with the message.
    EXPECT_DEATH(
        {
            for (int i = 0; i <= Qv::maxSystemHooks; ++i)
                Qv::addAtStart(addNoop, nullptr, i);
        },
        "fatal stop: more than 128 start hooks");
    EXPECT_DEATH(
        {
            for (int i = 0; i <= Qv::maxSystemHooks; ++i)
                Qv::addAtExit(addNoop, nullptr, i);
        },
        "fatal stop: more than 128 exit hooks");
}

} // namespace
