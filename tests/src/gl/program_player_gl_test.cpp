// The program's own player told to let the balls go in the middle of a game
// on the sample table (as the road does to reach the game's end soon): it
// works no flipper from then on, a flipper's key it held goes up, and it
// still fires each ball, so the game runs to its end.
#include <gtest/gtest.h>

#include <cstdio>

#include "CFrond/WYN/WYN.h"
#include "base/system.h"
#include "CFrond/WYN/Input/controller.h"
#include "headless_game.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "tablegltest.h"

namespace {

using tablegltest::kDt;

TEST(ProgramPlayer, WithItsFlippersHeldThePlayerLetsTheBallsGoToTheGamesEnd)
{
    zztest::gl::HeadlessContext gl{64, 32};
    ASSERT_TRUE(gl.ok());
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &gl.context());
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        zztest::ScriptedInput input;
        HeadlessGame game(kHeadlessGameStartFrame, report, input.desktop());
        int frame = 0;
        auto step = [&] {
            ++frame;
            input.step(kDt);
            flow.process(kDt);
            game.step(host, frame, float(frame) * kDt);
        };
        // The player plays until it has worked a flipper and holds one
        // down at this moment.
        auto flipperDown = [] { return controller.nodes[0].leftFlipper != 0 || controller.nodes[0].rightFlipper != 0; };
        while (!(game.flips() > 0 && flipperDown()) && frame < 60 * 120)
            step();
        ASSERT_GT(game.flips(), 0);
        ASSERT_TRUE(flipperDown());
        ASSERT_FALSE(host.GetPlayTable()->gameOver);
        const int flips = game.flips();
        const int launches = game.launches();
        // From now on it lets the balls go: the held key goes up within its
        // hold time and no flipper moves again; the balls still come.
        game.holdFlippers(true);
        for (int i = 0; i < 60; ++i)
            step();
        EXPECT_FALSE(flipperDown());
        bool everDown = false;
        while (!game.ended() && frame < 60 * 600) {
            step();
            everDown = everDown || flipperDown();
        }
        ASSERT_TRUE(game.ended()) << "frame " << frame;
        EXPECT_TRUE(host.GetPlayTable()->gameOver);
        EXPECT_EQ(game.flips(), flips);
        EXPECT_FALSE(everDown);
        EXPECT_GT(game.launches(), launches) << "the balls after the hold are still fired by the player";
    }
    std::fclose(report);
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

} // namespace
