// The process entry. The application shell does not exist yet, so the
// program starts the engine and runs what stands so far on the bundled sample
// table: its configuration and collision mesh are read from the sample
// package, and its balls roll under the table's gravity for a number of
// frames while a window (or a headless context) is cleared and presented
// each frame. It prints a short report and shuts the engine down again.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CFrond/WYN/WYN.h"
#include "Physics/ball.h"
#include "Physics/mesh.h"
#include "Physics/rigidbody.h"
#include "Physics/scene.h"
#include "Standins/startsound.h"
#include "_linux/audio/audiooutput.h"
#include "_linux/display/programdisplay.h"
#include "base/config.h"
#include "base/filesystem.h"
#include "base/format.h"
#include "base/inputstream.h"
#include "base/qvp.h"
#include "base/system.h"
#include "base/systemargs.h"
#include "host_startup.h"
#include "scene/space.h"

namespace {

// The sample table's package, next to the program, and the members read.
const char* const tablePackage = "data/tables/SampleTable.qvp";
const char* const tableConfigMember = "table.cfg";
const char* const tableMeshMember = "playfield.col";

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
}

Qv::PureString view(const std::string& s)
{
    return Qv::PureString(s.data(), static_cast<Qv::s32>(s.size()));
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

float number(const Qv::ConfigValue& value, float fallback)
{
    const Qv::PureString t = value.getText();
    return t.chars() && t.isFloat() ? t.asFloat() : fallback;
}

// A list of three numbers; missing items keep the fallback's.
Qv::Vector3_float vector3(const Qv::ConfigValue* value, Qv::Vector3_float v)
{
    if (value && value->getCount() == 3) {
        v.x = number((*value)[0], v.x);
        v.y = number((*value)[1], v.y);
        v.z = number((*value)[2], v.z);
    }
    return v;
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
                "table, %s next to the program: its configuration and\n"
                "collision mesh are read from the package and its balls roll under the\n"
                "table's gravity, their positions printed once a second, while a window (or\n"
                "a headless context) is cleared and presented each frame. Scene rendering,\n"
                "table logic and menus are not there yet.\n"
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

// ---------------------------------------------------------------------------
// The table package

// What is wrong with the package at the path, said as "<path>: <problem>" or
// "<path>|<member>: <problem>"; empty when it and its members are readable.
std::string packageProblem(const std::string& path, const std::vector<const char*>& members)
{
    Qv::FileSystemEntryInformation information;
    Qv::fileSystem->getInformation(view(path), information);
    if (!information.exists)
        return path + ": missing";
    Qv::InputStream* stream = Qv::fileSystem->eopen(view(path));
    if (!stream)
        return path + ": cannot be opened";
    Qv::QvpHeader header;
    const bool parsed = header.read(*stream);
    Qv::fileSystem->close(*stream);
    if (!parsed)
        return path + ": not a package (no package header, or a damaged entry table)";
    for (const char* member : members) {
        Qv::QvpHeader::Entry entry;
        if (!header.findEntry(Qv::PureString(member), entry))
            return path + "|" + member + ": missing member";
        if (!header.isReadable(entry))
            return path + "|" + member + ": damaged member (its bytes lie outside the package)";
    }
    return std::string();
}

// Told about a collision mesh that ends early, before the orderly stop.
class MeshStreamErrorHandler : public Qv::InputStreamErrorHandler {
public:
    explicit MeshStreamErrorHandler(const std::string& name) : m_name(name) {}
    void onError() override { complain("%s: damaged member (the collision mesh ends early)", m_name.c_str()); }

private:
    std::string m_name;
};

int runSampleTable(const Options& options, Qv::ProgramDisplay& display)
{
    const std::string package = text(Qv::System::getProgramDirectory()) + tablePackage;
    const std::string problem = packageProblem(package, {tableConfigMember, tableMeshMember});
    if (!problem.empty()) {
        complain("cannot play the sample table: %s", problem.c_str());
        return 1;
    }

    const std::string configName = package + "|" + tableConfigMember;
    Qv::TextFileMessages messages;
    Qv::Config table;
    if (!table.eloadFromFile(view(configName), messages)) {
        complain("cannot play the sample table: %s: damaged member:\n%s", configName.c_str(),
                 text(messages.getText()).c_str());
        return 1;
    }

    const std::string meshName = package + "|" + tableMeshMember;
    Physics::Mesh mesh;
    Qv::InputStream* stream = Qv::fileSystem->eopen(view(meshName));
    bool meshValid = false;
    if (stream) {
        MeshStreamErrorHandler handler(meshName);
        Qv::InputStreamErrorHandler* const previous = stream->getErrorHandler();
        stream->setErrorHandler(&handler);
        meshValid = mesh.load(*stream);
        stream->setErrorHandler(previous);
        Qv::fileSystem->close(*stream);
    }
    if (!meshValid) {
        complain("cannot play the sample table: %s: damaged member (not a collision mesh)", meshName.c_str());
        return 1;
    }

    Physics::Scene scene;
    Physics::MaterialProperties& material = scene.m_materials[2];
    if (const Qv::ConfigValue* playfield = table.findConfigValue("Playfield"); playfield && playfield->getStruct()) {
        const Qv::Config& p = *playfield->getStruct();
        material.restitution = p.findNode("Restitution") ? number(p["Restitution"], 0.5f) : 0.5f;
        material.staticFriction = p.findNode("StaticFriction") ? number(p["StaticFriction"], 1.0f) : 1.0f;
        material.kineticFriction = p.findNode("KineticFriction") ? number(p["KineticFriction"], 0.3f) : 0.3f;
    }
    scene.m_snappingIterations = 3;
    scene.m_bluntIterations = 3;
    scene.m_separationIterations = 3;
    scene.setGravity(vector3(table.findConfigValue("Gravity"), Qv::Vector3_float(0.0f, -9.81f, 0.0f)));

    Qv::Fp::Transformable playfieldNode;
    Physics::RigidBody playfieldBody;
    playfieldBody.setCollidable(mesh);
    playfieldBody.m_transformable = &playfieldNode;
    playfieldBody.m_matrix.set(playfieldNode.getWorldMatrix());
    scene.add(playfieldBody);

    std::vector<std::unique_ptr<Physics::Ball>> balls;
    if (const Qv::ConfigValue* list = table.findConfigValue("Balls")) {
        for (Qv::s32 i = 0; i < list->getCount(); ++i) {
            const Qv::Config* b = (*list)[i].getStruct();
            if (!b)
                continue;
            auto ball = std::make_unique<Physics::Ball>();
            ball->m_radius = 0.0135f;
            ball->m_spinFactor = 1.0f / (0.4f * ball->m_radius * ball->m_radius);
            ball->m_inverseMass = 1000.0f / 80.0f;
            const Qv::Point3_float start(vector3(b->findConfigValue("Position"), Qv::Vector3_float(0, 0.0135f, 0)));
            ball->m_position = start;
            ball->m_previousPosition = start;
            ball->m_velocity = vector3(b->findConfigValue("Velocity"), Qv::Vector3_float(0, 0, 0));
            if (scene.add(*ball))
                balls.push_back(std::move(ball));
        }
    }

    int frames = 600;
    table.getl("Frames", frames);
    if (options.frames >= 0)
        frames = options.frames;

    std::printf("table: %s (%d triangles, %d balls)\n", text(table.findValue("Name")).c_str(),
                int(mesh.m_triangles.getCount()), int(balls.size()));
    const float dt = 1.0f / 60.0f;
    long subSteps = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        subSteps += scene.stepFrame(dt);
        if (!display.frame(frame == frames)) {
            frames = frame;
            std::printf("quit requested\n");
        }
        if (frame % 60 == 0 || frame == frames) {
            std::printf("t=%5.2fs", frame * dt);
            for (const auto& ball : balls)
                std::printf("  ball (%+.3f, %+.3f, %+.3f) %.2f m/s", ball->m_position.x, ball->m_position.y,
                            ball->m_position.z, std::sqrt(ball->m_velocity.x * ball->m_velocity.x +
                                                          ball->m_velocity.y * ball->m_velocity.y +
                                                          ball->m_velocity.z * ball->m_velocity.z));
            std::printf("\n");
        }
    }
    bool onTable = true;
    for (const auto& ball : balls)
        onTable = onTable && std::fabs(ball->m_position.x) < 0.27f && ball->m_position.y > 0.0f &&
                  ball->m_position.y < 0.06f && std::fabs(ball->m_position.z) < 0.51f;
    std::printf("%d frames, %ld physics sub-steps; every ball %s the playfield\n", frames, subSteps,
                onTable ? "stayed on" : "LEFT");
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
                "a display cleared each frame; no scene rendering or menus yet.\n");
    Qv::Xbox360_::XAudio::initialize_simple();
    playStartSound(tablePackage);
    std::printf("program directory: %s\n", text(Qv::System::getProgramDirectory()).c_str());
    Qv::ProgramDisplay display;
    Qv::ProgramDisplay::Options displayOptions;
    displayOptions.headless = options.headless;
    if (!display.open(displayOptions))
        complain("no display and no headless OpenGL ES context");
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
    display.close();
    Qv::shutdownSystem();
    return result;
}
