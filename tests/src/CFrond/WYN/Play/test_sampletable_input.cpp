// The sample table's rules with the player's keys and a game controller:
// its flipper buttons work its flippers (here without the model, so the
// flippers keep their power without bodies).
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "CFrond/WYN/Arm.h"
#include "CFrond/WYN/ElementHost.h"
#include "support/input/scriptedinput.h"
#include "support/logcapture.h"
#include "support/table/tablehost.h"
#include "support/testsupport.h"

namespace {

SDL_Event trigger(SDL_GameControllerAxis axis, float pressure)
{
    SDL_Event e = {};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 3;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(pressure * 32767.0f);
    return e;
}

TEST(PlaySampleTable, KeysAndAControllerWorkItsFlippers)
{
    zztest::LogCapture capture(log_wyn);
    zztest::ScriptedInput input;
    zztest::TestTableHost host(44);
    ASSERT_TRUE(host.loadLogic(zztest::readFile(std::string(ZZ_SAMPLE_TABLE_DIR) + "/game/FR/skeleton_00.py")));
    host.inputStep = [&](float dt) { input.step(dt); };
    // "left right" power of the flippers after a frame.
    auto frame = [&] {
        host.stepFrame();
        auto power = [&](const char* flipper) {
            return std::to_string(static_cast<int>(static_cast<FRArm*>(host.node(flipper))->GetPower()));
        };
        return power("flipperL") + " " + power("flipperR");
    };

    EXPECT_EQ(frame(), "0 0");
    input.keyDown(SDLK_f);
    EXPECT_EQ(frame(), "1 0");
    input.keyDown(SDLK_j);
    EXPECT_EQ(frame(), "1 1");
    input.keyUp(SDLK_f);
    EXPECT_EQ(frame(), "0 1");
    input.keyUp(SDLK_j);
    EXPECT_EQ(frame(), "0 0");

    // A trigger's pressure against the arm sensitivity (0.5).
    input.event(trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.4f));
    EXPECT_EQ(frame(), "0 0");
    input.event(trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.8f));
    input.event(trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.0f));
    EXPECT_EQ(frame(), "1 1");
    input.event(trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.0f));
    EXPECT_EQ(frame(), "0 1");
}

} // namespace
