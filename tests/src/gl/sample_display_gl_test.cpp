// The program's run on the sample table (its flow object and the game it
// plays without a player), as far as the dot-matrix display goes: the attract
// show before the game, the start animation that the game's start plays on
// the event layer, both flipper buttons clearing that layer, the score layer
// while a ball is in play, and the initials entry opened on the table; at the
// game's end the run types its initials into the entry that the score
// opened, and they go into the table's high-score list.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <cstdio>
#include <string>

#include "src/CFrond/WYN/Display/dmdtest.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/WYN.h"
#include "user_profile.h"
#include "base/system.h"
#include "dmdfiles.h"
#include "headless_game.h"
#include "play_table.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "support/testsupport.h"
#include "table_flow.h"

namespace {

// The frame of the program's run whose end starts the game.
constexpr int kGameStartFrame = kHeadlessGameStartFrame;

std::string dots(GameFlowObject_Table& flow)
{
    return dmdtest::bufferArt(flow.getHost()->GetPlayTable()->m_dotMatrixDevice.presentBuffer);
}

TEST(SampleDisplay, TheProgramsRunShowsTheSampleTablesDisplay)
{
    zztest::gl::HeadlessContext gl{64, 32};
    ASSERT_TRUE(gl.ok());
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    // The start animation as the package holds it.
    DmdTool::Movie intro;
    std::string error;
    const std::string bytes = zztest::readFile(ZZ_SAMPLE_STAGE_DIR "/dotmatrix/intro.dmv");
    ASSERT_TRUE(DmdTool::decodeMovie(DmdTool::Bytes(bytes.begin(), bytes.end()), intro, error)) << error;
    ASSERT_GE(intro.frames.size(), 8u);
    // The program's interface of the table logic (its texts), whatever an
    // earlier test of the program left installed; that one comes back at
    // the end.
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    // The list has room for the run's score.
    userProfile.tableNode(10).Reset();
    {
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, &gl.context());
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        // The player's keys, read by the controller's step of every frame.
        zztest::ScriptedInput input;
        HeadlessGame game(kGameStartFrame, report, input.desktop());
        const float dt = 1.0f / 60.0f;
        int frame = 0;
        auto runTo = [&](int last) {
            while (frame < last) {
                ++frame;
                input.step(dt);
                flow.process(dt);
                game.step(host, frame, float(frame) * dt);
            }
        };
        // The attract show: the title, the blinking call (shown on this
        // frame) and the chevrons.
        runTo(75);
        EXPECT_EQ(dots(flow), zztest::readFile(zztest::dataPath("display/sample_attract.txt")));
        // The initials entry opened (here in attract mode): its layer shows
        // over everything, "ENTER INITIALS" above the letters (no delete
        // mark while the entry is empty) repeating along the strip with the
        // selector on "A", and the entry so far (" --") right of it; the
        // table is in the operator menu's mode 2 while it is open.
        // Cancelled, the attract show comes back.
        auto* console = dynamic_cast<InitialsConsole*>(host.FindObjectByID(Qv::PureString("InitialsConsole")));
        ASSERT_NE(console, nullptr);
        console->OngetInitial();
        EXPECT_EQ(host.GetPlayTable()->m_operatorMenuMode, 2);
        runTo(frame + 2);
        EXPECT_EQ(dots(flow), zztest::readFile(zztest::dataPath("display/sample_initials.txt")));
        console->Oncancel();
        EXPECT_EQ(host.GetPlayTable()->m_operatorMenuMode, 0);
        runTo(frame + 2);
        EXPECT_NE(dots(flow), zztest::readFile(zztest::dataPath("display/sample_initials.txt")));
        // The player starts the game from attract mode; the frame that
        // started it is the one after which the table's game runs.
        while (!host.GetPlayTable()->gameStarted && frame < kGameStartFrame + 600)
            runTo(frame + 1);
        ASSERT_TRUE(host.GetPlayTable()->gameStarted);
        const int started = frame - 1;
        // The game's start plays the start animation at 15 frames a second
        // over the whole display: 15 and 30 frames later, its frames 3 and 7.
        for (const auto& [at, shown] : {std::pair{started + 15, 3}, std::pair{started + 30, 7}}) {
            runTo(at);
            EXPECT_EQ(dots(flow), dmdtest::bufferArt(intro.frames[size_t(shown)].dots.data())) << "frame " << at;
        }
        // "GOOD LUCK" scrolls through after the animation; both flipper
        // buttons (F and J) pressed together clear the event layer, and the
        // score layer below it shows (the first ball; the score's text stays
        // empty until the score changes or the next ball).
        runTo(started + 60);
        const std::string scrolling = dots(flow);
        EXPECT_NE(scrolling.find('#'), std::string::npos);
        const std::string cleared = zztest::readFile(zztest::dataPath("display/sample_cleared.txt"));
        input.keyDown(SDLK_f);
        runTo(started + 61);
        EXPECT_NE(dots(flow), cleared);
        input.keyDown(SDLK_j);
        runTo(started + 62);
        input.keyUp(SDLK_f);
        input.keyUp(SDLK_j);
        // The score layer: its ball line as the golden has it (the score
        // above it depends on the play so far).
        auto ballLine = [](const std::string& art) {
            size_t at = 0;
            for (int row = 0; row < 23 && at != std::string::npos; ++row)
                at = art.find('\n', at) + 1;
            return art.substr(at);
        };
        const std::string shown = dots(flow);
        EXPECT_NE(shown, scrolling);
        EXPECT_EQ(ballLine(shown), ballLine(cleared));
        // Later in the game: the score layer alone (the score and the ball;
        // what the score is depends on the play).
        runTo(started + 180);
        const std::string scoreLayer = dots(flow);
        EXPECT_NE(scoreLayer.find('#'), std::string::npos);
        EXPECT_NE(scoreLayer, scrolling);
        // The game goes on to its end; the entry the score opens there
        // takes the run's initials.
        while (!game.ended() && frame < 60000)
            runTo(frame + 1);
        EXPECT_TRUE(game.ended());
        EXPECT_FALSE(console->m_ProcessEnabled);
        ASSERT_EQ(host.localHighScores.getCount(), 1);
        FRUcs2 initials;
        initials.Set("SMP");
        EXPECT_TRUE(host.localHighScores[0].name == initials.View());
        EXPECT_EQ(host.localHighScores[0].score, game.finalScore());
    }
    std::string lines(4096, '\0');
    std::rewind(report);
    lines.resize(std::fread(lines.data(), 1, lines.size(), report));
    EXPECT_NE(lines.find("initials SMP entered at"), std::string::npos) << lines;
    std::fclose(report);
    userProfile.tableNode(10).Reset();
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
}

} // namespace
