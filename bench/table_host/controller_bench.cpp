// The input mapper's engine step with ten touches down, buttons, sticks and
// motion changing every frame, for each nudge code (flippers, launch and
// single-button codes cycle with it), counting heap allocations (there
// should be none).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "user_profile.h"
#include "_linux/datafolder.h"
#include "base/gamepad.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "tests/support/countingnew.h"

namespace {

// The engine and a profile of its own in a temporary folder, for the run.
struct Engine {
    Engine()
    {
        Qv::initializeSystem(0, nullptr);
        folder = (std::filesystem::temp_directory_path() / ("zzbench-controller." + std::to_string(getpid()))).string();
        Qv::setDataFolder(Qv::PureString(folder.c_str()));
        (void)userProfile;
    }
    ~Engine()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::string folder;
};

struct Script {
    unsigned frame = 0;
};

// Ten fingers sliding, buttons and sticks cycling, the device shaking.
void feed(void* user)
{
    Script& s = *static_cast<Script*>(user);
    Qv::Gamepad& pad = Qv::gamepads[0];
    const float phase = float(s.frame % 60) / 60.0f;
    pad.m_current.touchCount = 10;
    for (int i = 0; i < 10; ++i) {
        // Touch 9 lifts and comes back with a new identifier every 30 frames.
        const Qv::s32 id = i == 9 ? Qv::s32(1000 + s.frame / 30) : i;
        pad.m_current.touches[i] = {id, Qv::Gamepad::touchPhaseDown, 0.05f + 0.09f * float(i) + 0.01f * phase,
                                    0.1f + 0.08f * float(i) * (1.0f - phase * 0.5f), 1.0f};
    }
    if ((s.frame / 30) % 2 == 1)
        pad.m_current.touchCount = 9;
    pad.m_current.buttons = (s.frame % 7 < 3 ? 1u << 15 : 0u) | (s.frame % 5 < 2 ? 1u << 14 : 0u) |
                            (s.frame % 11 == 0 ? 0x7Fu : 0u);
    pad.m_current.channels[13] = phase;
    pad.m_current.channels[15] = 1.0f - phase;
    pad.m_current.channels[Qv::Gamepad::channelLeftStickX] = phase * 2.0f - 1.0f;
    pad.m_current.channels[Qv::Gamepad::channelLeftStickY] = 1.0f - phase * 2.0f;
    pad.m_current.channels[Qv::Gamepad::channelRightStickY] = phase - 0.5f;
    pad.m_current.accelerometer[0] = (s.frame % 20 < 10) ? 2.5f : -2.5f;
    pad.m_current.accelerometer[2] = -1.0f;
    ++s.frame;
}

void BM_ControllerProcess(benchmark::State& state)
{
    static Engine engine;
    const Qv::u8 nudge = static_cast<Qv::u8>(state.range(0));
    UserProfile& profile = userProfile;
    profile.resetControlsToDefault();
    profile.setControl_nudge(nudge);
    profile.setControl_arms(nudge % 2 ? 16 : 8);
    profile.setControl_analogLaunch(nudge % 3 ? 4 : 11);
    profile.setControl_digitalLaunch(nudge % 8);
    profile.setControl_screenLayout(nudge % 2 ? 13 : 12);

    Controller c;
    Script script;
    c.setGamepadFeed(feed, &script);
    c.viewArea[0] = 0.0f;
    c.viewArea[1] = 0.1f;
    c.viewArea[3] = 0.1f;
    c.pauseArea[0] = 0.9f;
    c.pauseArea[1] = 1.0f;
    c.pauseArea[3] = 0.1f;
    c.addTouchBlankArea(1, 0.45f, 0.5f, 0.0f, 1.0f);
    c.addTouchBlankArea(2, 0.6f, 0.62f, 0.0f, 1.0f);
    c.lockTouch(4);
    for (int i = 0; i < 60; ++i)
        c.process(1.0f / 60.0f);

    zztest::countAllocations = true;
    const long before = zztest::allocationCount.load();
    float sink = 0.0f;
    for (auto _ : state) {
        c.process(1.0f / 60.0f);
        sink += c.nodes[0].nudgeX + c.nodes[0].leftFlipperPressure;
    }
    const long allocations = zztest::allocationCount.load() - before;
    zztest::countAllocations = false;
    benchmark::DoNotOptimize(sink);
    state.counters["allocs"] = static_cast<double>(allocations);
    profile.resetControlsToDefault();
}

BENCHMARK(BM_ControllerProcess)->Arg(8)->Arg(9)->DenseRange(11, 19);

} // namespace
