// The touch plunger on the sample table's running game: the plunger finds
// the table's launch control and its zone from the table's description, and
// a finger dragged down the zone fires the ball that waits in the plunger
// lane (long before the table's own shot of a waiting ball); the right
// flipper, whose half of the display the finger is on, stays down while
// the finger pulls.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Balls/Launcher.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUITouchHandler.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "base/memoryinputstream.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "headless_game.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "support/testsupport.h"
#include "table_flow.h"
#include "table_info.h"

namespace {

// A finger on the GUI's touch handler in display pixels: the touch events
// and the gestures the GUI input makes of them.
struct Finger {
    GUI::cGUITouchHandler& touch;
    int x = 0, y = 0;
    bool down = false;

    void send(Qv::u32 type)
    {
        GUI::sTouchEventData event;
        event.m_TouchId = 9;
        event.m_Type = type;
        event.m_X = x;
        event.m_Y = y;
        touch.OnTouch(event);
    }
    void gesture(Qv::u32 type)
    {
        GUI::sGestureData event;
        event.m_TouchId = 9;
        event.m_Type = type;
        event.m_X = x;
        event.m_Y = y;
        touch.OnGesture(event);
    }
};

TEST(SamplePlunger, ADragDownThePlungerZoneFiresTheBallWaitingInTheLane)
{
    zztest::gl::HeadlessContext gl{64, 32};
    ASSERT_TRUE(gl.ok());
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    const int savedWidth = displayManager.m_Width, savedHeight = displayManager.m_Height;
    displayManager.m_Width = 1024;
    displayManager.m_Height = 768;
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &gl.context());
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        zztest::ScriptedInput input;
        // The program's own player starts the game from attract mode.
        HeadlessGame game(kHeadlessGameStartFrame, report, input.desktop());
        const float dt = 1.0f / 60.0f;
        int frame = 0;
        while (!host.GetPlayTable()->gameStarted && frame < kHeadlessGameStartFrame + 600) {
            ++frame;
            input.step(dt);
            flow.process(dt);
            game.step(host, frame, float(frame) * dt);
        }
        ASSERT_TRUE(host.GetPlayTable()->gameStarted);
        // The player's launch key that started the game goes up; from now on
        // only the finger plays.
        input.keyUp(SDLK_SPACE);

        // The table's description as the catalogue reads it from the
        // package: its plunger record.
        {
            const std::string text = zztest::readFile(ZZ_SAMPLE_STAGE_DIR "/meta/table.cfg");
            Qv::MemoryInputStream stream(text.data(), static_cast<Qv::s32>(text.size()));
            TableInfo described;
            parseTableCfg(stream, described, Qv::PureString("sample|meta/table.cfg"));
            ASSERT_EQ(described.plungers.count, 1);
            ASSERT_NE(host.tableInfo, nullptr);
            host.tableInfo->plungers = described.plungers;
        }
        // The plunger as the in-game layer builds it, over this table.
        GUI::cGUIComponentGroup group;
        auto* plunger = new cSimpleInGamePlunger(&group, 3, 0);
        group.Initialize();
        group.PostInitialize();
        ASSERT_EQ(plunger->GetLauncherCount(), 1);
        const cInGamePlungerBase::sPlungerEntry& entry = plunger->GetLauncher(0);
        EXPECT_EQ(entry.side, cInGamePlungerBase::SideRight);
        EXPECT_FLOAT_EQ(entry.rect[0], 0.6f);
        EXPECT_FLOAT_EQ(entry.rect[3], 0.7f);
        GUI::cGUITouchHandler touch;
        touch.AddEventHandler(plunger->GetTouchInterface());
        group.Activate();

        Finger finger{touch};
        // The controller's own reading of a finger on the right half.
        bool rightFlipperHeld = false;
        auto run = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                ++frame;
                input.step(dt);
                if (rightFlipperHeld)
                    controller.nodes[0].rightFlipper = 1;
                if (finger.down)
                    finger.send(GUI::sTouchEventData::Move);
                touch.Update(dt);
                group.Update(dt);
                flow.process(dt);
            }
        };
        LauncherBase* launcher = host.ballManager ? host.ballManager->GetLauncher() : nullptr;
        ASSERT_NE(launcher, nullptr);
        // The first ball comes to the plunger; the launch control is then
        // the active launcher.
        for (int i = 0; i < 1200 && (launcher->LaunchSequenceInitiated != LauncherBase::kPrepared ||
                                     plunger->GetActiveLauncher() != 0);
             ++i)
            run(1);
        ASSERT_EQ(launcher->LaunchSequenceInitiated, LauncherBase::kPrepared);
        ASSERT_EQ(plunger->GetActiveLauncher(), 0);
        // It waits while nobody pulls.
        run(30);
        ASSERT_EQ(launcher->LaunchSequenceInitiated, LauncherBase::kPrepared);

        // The finger goes down in the zone (x 614..1023, y 230..767) and
        // drags down to the display's bottom row.
        finger.x = 820;
        finger.y = 300;
        finger.down = true;
        finger.send(GUI::sTouchEventData::Begin);
        finger.gesture(GUI::GESTURE_DOWN);
        run(3);
        EXPECT_TRUE(plunger->IsPulling());
        for (int y = 350; y < 767; y += 50) {
            finger.y = y;
            finger.send(GUI::sTouchEventData::Move);
            finger.gesture(GUI::GESTURE_MOVE);
            run(1);
        }
        finger.y = 767;
        finger.send(GUI::sTouchEventData::Move);
        finger.gesture(GUI::GESTURE_MOVE);
        // Held at the bottom: a full pull, the flipper of the finger's half
        // stays down.
        rightFlipperHeld = true;
        run(20);
        rightFlipperHeld = false;
        EXPECT_FLOAT_EQ(controller.nodes[0].launchPull, 1.0f);
        EXPECT_EQ(controller.nodes[0].rightFlipper, 0);
        EXPECT_EQ(launcher->LaunchSequenceInitiated, LauncherBase::kPrepared);

        // Let go: the ball is shot and leaves the lane's foot.
        finger.gesture(GUI::GESTURE_SCROLL_END);
        finger.send(GUI::sTouchEventData::End);
        finger.down = false;
        int fired = -1;
        for (int i = 0; i < 120 && fired < 0; ++i) {
            run(1);
            if (launcher->LaunchSequenceInitiated != LauncherBase::kPrepared)
                fired = i;
        }
        EXPECT_GE(fired, 0) << "the waiting ball was not fired";
        EXPECT_FALSE(plunger->IsPulling());
        group.Deactivate();
        group.Deactivated();
    }
    std::fclose(report);
    displayManager.m_Width = savedWidth;
    displayManager.m_Height = savedHeight;
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

} // namespace
