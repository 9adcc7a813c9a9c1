// The process entry. The application shell does not exist yet, so the
// program starts the engine and runs what stands so far on the bundled sample
// table, in the shell's frame loop: a flow manager changes to a start-up flow
// object that reads the table's configuration, collision mesh, model and
// textures from the sample package on its loader thread while a window (or a
// headless context) is cleared and presented each frame, and uploads the
// model and its textures; then the table's balls roll under its gravity for a
// number of frames while the model is drawn from its camera, its balls
// following the physics. It prints a short report and shuts the engine down
// again.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Standins/SampleTableFlow.h"
#include "Standins/startsound.h"
#include "sfx_manager.h"
#include "_linux/display/displayevents.h"
#include "_linux/display/programdisplay.h"
#include "_linux/input/desktopinput.h"
#include "base/filesystem.h"
#include "base/system.h"
#include "base/systemargs.h"
#include "controller.h"
#include "host_startup.h"
#include "render/flowmanager.h"
#include "render/graphicscontext.h"

namespace {

// The sample table's package, next to the program.
const char* const tablePackage = "data/tables/SampleTable.qvp";

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

// Problems go to standard error after whatever standard output holds, so
// both keep their order in one pipe.
void complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
void complain(const char* format, ...)
{
    std::fflush(stdout);
    std::fputs("zoruzoz: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

// ---------------------------------------------------------------------------
// The command line: one table entry per option.

struct Options {
    int frames = -1;
    bool headless = false;
    const char* screenshot = nullptr;
    const char* library = nullptr;
    bool help = false;
};

struct OptionEntry {
    const char* name;      // "--frames"
    const char* alias;     // another spelling ("-h"), or null
    const char* valueName; // the value's name in the help ("N"); null for a switch
    const char* help;
    // Takes the value (null for a switch); false when the value is not usable.
    bool (*take)(Options& options, const char* value);
};

bool takeFrames(Options& options, const char* value)
{
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (end == value || *end || errno != 0 || n < 0 || n > 1000000)
        return false;
    options.frames = int(n);
    return true;
}

bool takeHeadless(Options& options, const char*)
{
    options.headless = true;
    return true;
}

bool takeScreenshot(Options& options, const char* value)
{
    options.screenshot = value;
    return value[0] != '\0';
}

bool takeLibrary(Options& options, const char* value)
{
    options.library = value;
    return value[0] != '\0';
}

bool takeHelp(Options& options, const char*)
{
    options.help = true;
    return true;
}

const OptionEntry optionTable[] = {
    {"--frames", nullptr, "N", "frames of 1/60 s to run, 0 to 1000000 (default: the table's)", takeFrames},
    {"--headless", nullptr, nullptr, "no window: draw into a headless OpenGL ES context", takeHeadless},
    {"--screenshot", nullptr, "FILE.png", "save the last frame as a PNG image", takeScreenshot},
    {"--library", nullptr, "DIR", "list the table packages of DIR (default: data/tables here)", takeLibrary},
    {"--help", "-h", nullptr, "print this text and exit", takeHelp},
};

void printUsage()
{
    std::printf("Usage: zoruzoz [options]\n"
                "\n"
                "Starts the engine, lists the table packages of its library folder (their\n"
                "descriptions, icons and default high scores) and plays the bundled sample\n"
                "table, %s next to the program: a flow change loads its\n"
                "configuration, collision mesh, model and textures from the package in\n"
                "the background and uploads the model and its textures, then its balls\n"
                "roll under the table's gravity, their positions printed once a second,\n"
                "while a window (or a headless context) shows the table's model from its\n"
                "camera each frame through the table's glow, the balls following the\n"
                "physics. Table logic and menus are not there yet.\n"
                "\n"
                "Options:\n",
                tablePackage);
    for (const OptionEntry& option : optionTable) {
        std::string names = option.alias ? std::string(option.alias) + ", " + option.name : option.name;
        if (option.valueName)
            names += std::string(" ") + option.valueName;
        std::printf("  %-21s %s\n", names.c_str(), option.help);
    }
    std::printf("\n"
                "Exit status: 0 when every ball stayed on the playfield, 1 when the table\n"
                "cannot be played or a ball left it, 2 for bad usage.\n");
}

// Bad usage: the problem said, then the short form of the command line.
int badUsage(const std::string& problem)
{
    std::string synopsis = "usage: zoruzoz";
    for (const OptionEntry& option : optionTable)
        synopsis += std::string(" [") + option.name + (option.valueName ? std::string(" ") + option.valueName : "") +
                    "]";
    complain("%s\n%s", problem.c_str(), synopsis.c_str());
    return 2;
}

// 0 to go on; otherwise the exit status (the problem said).
int parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const OptionEntry* found = nullptr;
        for (const OptionEntry& option : optionTable)
            if (std::strcmp(arg, option.name) == 0 || (option.alias && std::strcmp(arg, option.alias) == 0))
                found = &option;
        if (!found)
            return badUsage((arg[0] == '-' ? "unknown option '" : "unexpected argument '") + std::string(arg) + "'");
        const char* value = nullptr;
        if (found->valueName) {
            if (i + 1 >= argc)
                return badUsage(std::string(found->name) + " needs a value (" + found->valueName + ")");
            value = argv[++i];
        }
        if (!found->take(options, value))
            return badUsage(std::string(found->name) + ": '" + (value ? value : "") + "' is not usable");
    }
    return 0;
}

// The desktop's keys and game controllers for the run: the display's events
// reach them, and the controller's step takes them as gamepad 0 and sends its
// vibration to them.
class DesktopControls {
public:
    DesktopControls()
    {
        Qv::setRawInputHook(&Qv::DesktopInput::rawInputHook, &m_input);
        controller.setGamepadFeed(&Qv::DesktopInput::gamepadFeed, &m_input);
        controller.setVibrationOutput(&Qv::DesktopInput::vibrationOutput, &m_input);
    }
    ~DesktopControls()
    {
        controller.setVibrationOutput(nullptr, nullptr);
        controller.setGamepadFeed(nullptr, nullptr);
        Qv::setRawInputHook(nullptr, nullptr);
    }
    DesktopControls(const DesktopControls&) = delete;
    DesktopControls& operator=(const DesktopControls&) = delete;

private:
    Qv::DesktopInput m_input;
};

// ---------------------------------------------------------------------------
// The frame loop, as the application shell will run it: a flow manager
// changes to the start-up flow object, which loads the sample table on the
// loader thread while every frame is still presented; once the table is
// current its balls roll, one physics frame per presented frame.

int runSampleTable(const Options& options, Qv::ProgramDisplay& display)
{
    Qv::FlowManager flows;
    if (Qv::GraphicsContext* context = display.getContext())
        flows.addGraphicsContext(*context);
    std::string problem;
    flows.change(*new SampleTableFlow(text(Qv::System::getProgramDirectory()) + tablePackage, problem));

    const float dt = 1.0f / 60.0f;
    SampleTableFlow* table = nullptr;
    int frames = 0;
    int frame = 0;
    long subSteps = 0;
    bool quitting = false;
    for (;;) {
        switch (flows.process()) {
        case Qv::FlowManager::Result_Changed:
            // What the loads opened is closed, and what the old flow object's
            // shaders left unreferenced is deleted.
            Qv::fileSystem->closeCached();
            if (Qv::GraphicsContext* context = display.getContext())
                context->getGlslManager().cleanup();
            table = static_cast<SampleTableFlow*>(flows.getCurrent());
            if (const Qv::Config* pe = table->getPostEffects())
                display.setPostEffectConfig(*pe);
            // A quit asked for while the change could no longer stop ends the run here.
            frames = quitting ? 0 : options.frames >= 0 ? options.frames : table->getFrames(600);
            std::printf("table: %s (%d triangles, %d balls, %d textures, %d model nodes, %d drawn%s)\n",
                        table->getName().c_str(), table->getTriangleCount(), table->getBallCount(),
                        table->getTextureCount(), table->getModelNodeCount(), table->getDrawnNodeCount(),
                        table->hasAnimation() ? ", animated" : "");
            break;
        case Qv::FlowManager::Result_Failed:
            complain("cannot play the sample table: %s (failure code %d)", problem.c_str(),
                     int(flows.getFailureCode()));
            return 1;
        case Qv::FlowManager::Result_Stopped:
            std::printf("quit requested while loading\n");
            return 0;
        default:
            break;
        }
        if (table && frame == frames)
            break;
        if (table) {
            ++frame;
            subSteps += table->step(dt);
        }
        sfxManager.process(dt);
        if (!display.frame(table && frame == frames, table) && !quitting) {
            quitting = true;
            std::printf("quit requested\n");
            if (!table)
                flows.stopChange();
            else
                frames = frame;
        }
        if (table && (frame % 60 == 0 || frame == frames) && frame > 0) {
            std::printf("t=%5.2fs", frame * dt);
            for (int i = 0; i < table->getBallCount(); ++i) {
                const Physics::Ball& ball = table->getBall(i);
                std::printf("  ball (%+.3f, %+.3f, %+.3f) %.2f m/s", ball.m_position.x, ball.m_position.y,
                            ball.m_position.z,
                            std::sqrt(ball.m_velocity.x * ball.m_velocity.x + ball.m_velocity.y * ball.m_velocity.y +
                                      ball.m_velocity.z * ball.m_velocity.z));
            }
            std::printf("\n");
        }
    }
    bool onTable = true;
    for (int i = 0; i < table->getBallCount(); ++i) {
        const Physics::Ball& ball = table->getBall(i);
        onTable = onTable && std::fabs(ball.m_position.x) < 0.27f && ball.m_position.y > 0.0f &&
                  ball.m_position.y < 0.06f && std::fabs(ball.m_position.z) < 0.51f;
    }
    std::printf("%d frames, %ld physics sub-steps, at most %d sparks at once; every ball %s the playfield\n", frames,
                subSteps, table->getMostSparks(), onTable ? "stayed on" : "LEFT");
    // The current flow object leaves as the shell lets it go at the end.
    table->removeFrom();
    table->destroy();
    delete table;
    return onTable ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Line by line, so that what goes to standard output and standard error
    // keeps its order when both go to one pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options options;
    if (const int status = parseOptions(argc, argv, options))
        return status;
    if (options.help) {
        printUsage();
        return 0;
    }
    Qv::initializeSystem(argc, argv);
    std::printf("zoruzoz (Linux): engine, platform runtime, table-logic core, ball physics and sound; "
                "the sample table's model drawn each frame; no table logic or menus yet.\n");
    // The sound manager starts the audio output: 44 voices, 6 of them kept
    // for music and 4 reserved.
    sfxManager.initialize(44, 6, 4);
    playStartSound(tablePackage);
    std::printf("program directory: %s\n", text(Qv::System::getProgramDirectory()).c_str());
    Qv::ProgramDisplay display;
    Qv::ProgramDisplay::Options displayOptions;
    displayOptions.headless = options.headless;
    if (!display.open(displayOptions))
        complain("no display and no headless OpenGL ES context");
    auto controls = std::make_unique<DesktopControls>();
    // The table logic's window on the application, for the whole run.
    FRInterface::CreateInterface<WYNInterface>();
    // The tables of the library folder (--library DIR, else the bundled ones).
    startTableHost(options.library, display.getContext());
    printTableCatalogue(stdout);
    int result = runSampleTable(options, display);
    std::string reason;
    if (options.screenshot && !display.saveCapture(options.screenshot, reason)) {
        complain("screenshot %s: %s", options.screenshot, reason.c_str());
        result = 1;
    }
    stopTableHost();
    delete FRInterface::m_Instance;
    controls.reset();
    display.close();
    Qv::shutdownSystem();
    return result;
}
