// The process entry. The application shell does not exist yet, so the
// program starts the engine and runs what stands so far on the bundled sample
// table: its configuration and collision mesh are read from the sample
// package, and its balls roll under the table's gravity for a number of
// frames while a window (or a headless context) is cleared and presented
// each frame. It prints a short report and shuts the engine down again.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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
#include "base/system.h"
#include "base/systemargs.h"
#include "scene/space.h"

namespace {

const char* const tablePackage = "data/sample_table.qvp";

std::string text(const Qv::PureString& s)
{
    return s.chars() ? std::string(s.chars(), static_cast<size_t>(s.length())) : std::string();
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

struct Options {
    int frames = -1;
    bool headless = false;
    const char* screenshot = nullptr;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (!end || *end || n < 0 || n > 1000000)
                return false;
            options.frames = int(n);
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            options.screenshot = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

int runSampleTable(const Options& options, Qv::ProgramDisplay& display)
{
    Qv::String configName;
    configName.format("%n|table.cfg", Qv::PureString(tablePackage));
    Qv::TextFileMessages messages;
    Qv::Config table;
    if (!table.eloadFromFile(configName, messages)) {
        std::fprintf(stderr, "cannot read the sample table:\n%s\n", text(messages.getText()).c_str());
        return 1;
    }

    Qv::String meshName;
    meshName.format("%n|playfield.col", Qv::PureString(tablePackage));
    Physics::Mesh mesh;
    Qv::InputStream* stream = Qv::fileSystem->eopen(meshName);
    const bool meshValid = stream && mesh.load(*stream);
    if (stream)
        Qv::fileSystem->close(*stream);
    if (!meshValid) {
        std::fprintf(stderr, "cannot load the collision mesh %s\n", text(meshName).c_str());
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
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--frames N] [--headless] [--screenshot FILE.png]\n", argv[0]);
        return 2;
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
        std::fprintf(stderr, "no display and no headless OpenGL ES context\n");
    int result = runSampleTable(options, display);
    std::string reason;
    if (options.screenshot && !display.saveCapture(options.screenshot, reason)) {
        std::fprintf(stderr, "screenshot %s: %s\n", options.screenshot, reason.c_str());
        result = 1;
    }
    display.close();
    Qv::shutdownSystem();
    return result;
}
