// The view key through the desktop input: a short press asks the logic for
// another camera, a long one opens the free view until its release.
#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "CFrond/Common/Nodes/Timer.h"
#include "CFrond/WYN/Nudge.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN/WYNCamera.h"
#include "support/input/scriptedinput.h"
#include "support/logic/logicengine.h"
#include "support/table/hosttable.h"

namespace {

TEST(CameraKeys, AShortPressAsksForACameraAndAHoldOpensTheFreeView)
{
    zztest::ScriptedInput input;
    zztest::TableFolder folder;
    std::vector<std::string> lines = {"bm = BallManager('BallManager')", "la = LauncherBase('Launcher')",
                                      "nm = NudgeManager('Nudge')", "cm = CameraManager('Cameras')"};
    // Each signal gets a probe of the same name, so the log reads as the list of signals in the
    // order they came.
    for (const char* signal : {"cameraJustPressed", "ps3_specialViewPressed", "ps3_specialViewActivated",
                               "ps3_specialViewDeactivated"}) {
        lines.push_back(std::string("p_") + signal + " = LogicProbe('" + signal + "')");
        lines.push_back(std::string("cm.connect('") + signal + "', p_" + signal + ", 'void')");
    }
    folder.addLogic("game/FR", "skeleton_00.py", lines);
    std::unique_ptr<FRTable> host = zztest::makeHost(folder);
    zztest::SignalLog log;
    zztest::ProbeLogScope scope(log);
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            // Input goes first, so a key is seen by the table in the same frame.
            input.step(1.0f / 60.0f);
            host->Process(1.0f / 60.0f);
        }
    };
    frames(2);
    // Signals from the table's start are dropped and do not count as key signals.
    log.clear();

    input.keyDown(SDLK_v);
    // 5 frames are about 0.083 s, well short of the hold time.
    frames(5);
    input.keyUp(SDLK_v);
    frames(2);
    EXPECT_EQ(log.byNode(), "ps3_specialViewPressed, cameraJustPressed");
    log.clear();

    // 0.3 s of engine time open it; the table holds while it is open.
    input.keyDown(SDLK_v);
    // 17 frames are about 0.283 s, just under 0.3; the 4 after them make 0.35 s and cross it.
    frames(17);
    EXPECT_EQ(log.byNode(), "ps3_specialViewPressed");
    frames(4);
    EXPECT_EQ(log.byNode(), "ps3_specialViewPressed, ps3_specialViewActivated");
    log.clear();
    const float held = host->GetTime();
    frames(10);
    // Exact equality is meant: the clock must not move at all in these 10 frames.
    EXPECT_EQ(host->GetTime(), held);
    EXPECT_FALSE(host->nudgeManager->GetTemporaryDisableTimer()->GetProcessEnabledRef());
    input.keyUp(SDLK_v);
    frames(1);
    EXPECT_EQ(log.byNode(), "ps3_specialViewDeactivated");
    EXPECT_TRUE(host->nudgeManager->GetTemporaryDisableTimer()->GetProcessEnabledRef());
    // The probe scope and log are destroyed before the host, so it is shut down here while both
    // still exist.
    host->Shutdown();
}

} // namespace
