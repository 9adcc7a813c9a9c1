// The end of a single game on the sample table under the program's GUI: the
// program's player plays it to its end, its score enters the table's list
// and the initials entry opens. The game object hears the end at once (the
// end-of-game process starts), but the result screen waits while the entry
// takes the keys and opens over the table once the initials are in. Its
// restart starts the table again; the launch keys replay nothing under it.
// A hot-seat game of two ends the same way on the players' cards
// ("HSResultScreen"), ranked by their final scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CFrond/WYN/Balls/BallManager.h"
#include "CFrond/WYN/Host/InitialsConsole.h"
#include "CFrond/WYN/WYN.h"
#include "GUI/GUIScreen.h"
#include "Game/HotSeatMetaGame.h"
#include "GUI/GUIScreenCollection.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "support/callrecord.h"
#include "TOV_GUI/Components/TableGUILayoutComponent.h"
#include "TOV_GUI/Layers/InGameGUILayer.h"
#include "TOV_GUI/Screens/ZIR2/HSResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/ResultActivation.h"
#include "TOV_GUI/Screens/MEK/KORSingleResultScreen.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "base/system.h"
#include "display_manager.h"
#include "headless_game.h"
#include "render/bitmaprepository.h"
#include "render/graphics.h"
#include "scene/materialrepository.h"
#include "string_table.h"
#include "support/gl/headlessgl.h"
#include "support/gui/guishell.h"
#include "support/input/scriptedinput.h"
#include "support/table/sampleflow.h"
#include "table_flow.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "tablegltest.h"
#include "user_profile.h"

namespace {

using tablegltest::kDt;
using tablegltest::kHeight;
using tablegltest::kWidth;
// Frames the player waits before it types the initials.
constexpr int kPatience = 40;

struct Start {
    int table = -1;
    int type = -1;
    bool restart = false;
    int count = 0;
};
Start g_Start;

bool RecordStart(int table, int type, bool, bool restart)
{
    g_Start.table = table;
    g_Start.type = type;
    g_Start.restart = restart;
    ++g_Start.count;
    return true;
}

bool OpenDisplay()
{
    DisplayManager::WindowOptions options;
    options.headless = true;
    options.width = kWidth;
    options.height = kHeight;
    options.glow = false;
    if (!displayManager.open(options))
        return false;
    displayManager.m_Width = kWidth;
    displayManager.m_Height = kHeight;
    if (!Qv::isSystemInitialized())
        Qv::initializeSystem(0, nullptr);
    return true;
}

void CloseDisplay(FRInterface* earlier)
{
    cMEKStartGameBaseProcess::SetStarter(nullptr);
    delete FRInterface::m_Instance;
    FRInterface::m_Instance = earlier;
    Qv::materialRepository.cleanup();
    Qv::bitmapRepository.cleanup();
    displayManager.close();
}

// The first number after the prefix of the first call recorded with it; -1
// when there is none.
long long RecordedScore(const char* prefix)
{
    const Qv::DynamicArray<Qv::String> calls = zztest::recordedCalls();
    const std::string wanted(prefix);
    for (int i = 0; i < calls.getCount(); ++i) {
        const std::string call(calls[i].chars(), size_t(calls[i].length()));
        if (call.rfind(wanted, 0) == 0)
            return std::strtoll(call.c_str() + wanted.size(), nullptr, 10);
    }
    return -1;
}

TEST(GameEndResult, TheResultOpensOverTheTableOnceTheInitialsAreIn)
{
    if (!OpenDisplay())
        GTEST_SKIP() << "no headless OpenGL ES context";
    g_Start = Start{};
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    cMEKStartGameBaseProcess::SetStarter(&RecordStart);
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    // An empty list: the game's score enters it.
    userProfile.tableNode(10).Reset();
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext);
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(menu.GetPauseScreenLayer());
        ASSERT_NE(screens, nullptr);
        ASSERT_GE(screens->FindScreenByName(Qv::PureString("ResultScreen")), 0)
            << "the program's pause_menu.cfg holds the result screen";
        zztest::ScriptedInput input;
        HeadlessGame game(kHeadlessGameStartFrame, report, input.desktop(), kPatience);
        int frame = 0;
        auto step = [&] {
            ++frame;
            input.step(kDt);
            flow.process(kDt);
            game.step(host, frame, float(frame) * kDt);
            PlatformLib::gProcessManager.Update();
            // The GUI's clips run as its frames are drawn; the game itself
            // needs no pictures.
            if (host.GetPlayTable()->gameOver)
                zztest::drawFlowFrame(flow);
        };
        // The product's game object ends the game, as the program's does.
        cTOVGame::Create();
        zztest::clearRecordedCalls();
        // The game to its end.
        while (!host.GetPlayTable()->gameOver && frame < 60 * 60 * 10)
            step();
        ASSERT_TRUE(host.GetPlayTable()->gameOver);
        // The end was heard at once: the end-of-game process has recorded
        // the game's score as the table's best.
        const long long endScore = RecordedScore("cTOVGame::OnSingleGameEnd ");
        ASSERT_GE(endScore, 0);
        EXPECT_EQ(userProfile.tableNode(10).bestScore, endScore);
        // The entry is open and the result waits under it, frame after frame.
        ASSERT_NE(InitialsConsole::FindOpen(host), nullptr);
        EXPECT_TRUE(flow.IsInitialsEntryOpen());
        for (int i = 0; i < kPatience / 2; ++i) {
            step();
            EXPECT_TRUE(ResultActivation::IsWaiting());
            EXPECT_FALSE(screens->IsActive()) << "frame " << frame;
        }
        while (!game.ended() && frame < 60 * 60 * 12)
            step();
        ASSERT_TRUE(game.ended());
        EXPECT_EQ(InitialsConsole::FindOpen(host), nullptr);
        // The next frame the result opens over the standing table.
        step();
        EXPECT_FALSE(ResultActivation::IsWaiting());
        ASSERT_NE(screens->GetCurrentScreen(), nullptr);
        EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("ResultScreen"));
        EXPECT_TRUE(menu.IsTablePaused());
        auto* result = dynamic_cast<cKORSingleResultScreen*>(screens->GetCurrentScreen()->GetHandler());
        ASSERT_NE(result, nullptr);
        // It takes the info pane's spot: the menus' pane does not show over its list.
        EXPECT_TRUE(result->m_LockInfoPaneSpot);
        // Its count-ups run; a launch key replays nothing under it.
        for (int i = 0; i < 120; ++i)
            step();
        EXPECT_EQ(result->GetSetupPhase(), 1);
        EXPECT_TRUE(host.GetPlayTable()->gameOver);
        // Restart: the table's game starts again, single, as a restart.
        result->OnComponentEvent(0, cKORSingleResultScreen::RestartButton);
        EXPECT_EQ(g_Start.count, 1);
        EXPECT_EQ(g_Start.table, 10);
        EXPECT_EQ(g_Start.type, 0);
        EXPECT_TRUE(g_Start.restart);
        StringTable::destroyInstance();
    }
    std::fclose(report);
    CloseDisplay(earlier);
}

TEST(GameEndResult, AHotSeatGameOfTwoEndsOnThePlayersCardsOverTheTable)
{
    if (!OpenDisplay())
        GTEST_SKIP() << "no headless OpenGL ES context";
    g_Start = Start{};
    FRInterface* const earlier = FRInterface::m_Instance;
    FRInterface::m_Instance = nullptr;
    FRInterface::CreateInterface<WYNInterface>();
    cMEKStartGameBaseProcess::SetStarter(&RecordStart);
    std::FILE* report = std::tmpfile();
    ASSERT_NE(report, nullptr);
    userProfile.tableNode(10).Reset();
    {
        zzgui::GuiShell shell(zztest::programDataDir(ZZ_SAMPLE_TABLE_PACKAGE));
        StringTable::createInstance();
        zztest::SampleFlow sample(ZZ_SAMPLE_TABLE_PACKAGE, displayManager.m_GraphicsContext, std::string(), 2,
                                  [](GameFlowObject_Table& table) { table.setMetaGame(new cHotSeatMetaGame(&table)); });
        ASSERT_NE(sample.flow(), nullptr);
        GameFlowObject_Table& flow = *sample.flow();
        FRTable& host = *flow.getHost();
        cGUIPauseMenuObject& menu = *TableFlowPauseMenu(&flow);
        auto* screens = dynamic_cast<GUI::cGUIScreenCollection*>(menu.GetPauseScreenLayer());
        ASSERT_NE(screens, nullptr);
        ASSERT_GE(screens->FindScreenByName(Qv::PureString("HSResultScreen")), 0);
        zztest::ScriptedInput input;
        HeadlessGame game(kHeadlessGameStartFrame, report, input.desktop(), kPatience);
        int frame = 0;
        auto step = [&] {
            ++frame;
            input.step(kDt);
            flow.process(kDt);
            game.step(host, frame, float(frame) * kDt);
            PlatformLib::gProcessManager.Update();
            if (host.GetPlayTable()->gameOver)
                zztest::drawFlowFrame(flow);
        };
        // While both players have scored, the HUD's bar shows the standings:
        // the leader's arrow at its end, the other's at its share of the
        // leader's score (looked at once the scores have stood still long
        // enough for the arrows to settle).
        BallManager* balls = host.ballManager;
        ASSERT_NE(balls, nullptr);
        auto* inGame =
            dynamic_cast<cInGameGUILayer2*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("InGameGUI")).get());
        ASSERT_NE(inGame, nullptr);
        ASSERT_NE(inGame->GetInGameHandler(), nullptr);
        cTableGUILayoutComponent* hud = inGame->GetInGameHandler()->GetHudLayout();
        ASSERT_NE(hud, nullptr);
        Qv::s64 scores[2] = {-1, -1};
        int still = 0;
        bool standingsSeen = false;
        while (!host.GetPlayTable()->gameOver && frame < 60 * 60 * 20) {
            step();
            hud->UpdateLayout();
            const Qv::s64 now[2] = {static_cast<Qv::s64>(balls->GetPlayerScore(0)),
                                    static_cast<Qv::s64>(balls->GetPlayerScore(1))};
            still = now[0] == scores[0] && now[1] == scores[1] ? still + 1 : 0;
            scores[0] = now[0];
            scores[1] = now[1];
            if (standingsSeen || still < 60 || now[0] <= 0 || now[1] <= 0 || now[0] == now[1])
                continue;
            standingsSeen = true;
            const int leader = now[0] > now[1] ? 0 : 1;
            const double share = double(now[1 - leader]) / double(now[leader]);
            EXPECT_NEAR(hud->GetArrowProgress(leader), 1.0f, 0.01f) << "frame " << frame;
            EXPECT_NEAR(hud->GetArrowProgress(1 - leader), share, 0.01f) << "frame " << frame;
        }
        EXPECT_TRUE(standingsSeen) << "both players never stood with scores of their own";
        ASSERT_TRUE(host.GetPlayTable()->gameOver)
            << "player " << balls->Player << " of " << balls->Players << ", balls left " << balls->BallsLeft
            << ", frame " << frame;
        EXPECT_EQ(balls->Players, 2);
        while (!game.ended() && frame < 60 * 60 * 22)
            step();
        EXPECT_EQ(InitialsConsole::FindOpen(host), nullptr);
        for (int i = 0; i < 3; ++i)
            step();
        EXPECT_FALSE(ResultActivation::IsWaiting());
        ASSERT_NE(screens->GetCurrentScreen(), nullptr);
        EXPECT_EQ(screens->GetCurrentScreen()->GetName(), Qv::PureString("HSResultScreen"));
        auto* cards = dynamic_cast<cHSResultScreen*>(screens->GetCurrentScreen()->GetHandler());
        ASSERT_NE(cards, nullptr);
        EXPECT_TRUE(cards->m_LockInfoPaneSpot) << "the menus' pane does not show over the cards";
        for (int i = 0; i < 60; ++i)
            step();
        ASSERT_EQ(cards->GetPlayerCount(), 2);
        // The cards over the table show their medals: gold for the first,
        // silver for the second, and the gold one is drawn in the frame (its
        // yellow is neither card's colour nor the backdrop's).
        for (int rank = 0; rank < 2; ++rank) {
            ASSERT_NE(cards->GetCard(rank), nullptr) << rank;
            EXPECT_TRUE(cards->GetCard(rank)->IsMedalShown()) << rank;
        }
        const zztest::gl::Image frameImage = zztest::gl::readBack(0, 0, kWidth, kHeight);
        int gold = 0;
        for (int y = 0; y < frameImage.height; ++y)
            for (int x = 0; x < frameImage.width; ++x) {
                const std::uint8_t* pixel = frameImage.at(x, y);
                const int medal[3] = {242, 194, 48};
                gold += std::abs(pixel[0] - medal[0]) < 24 && std::abs(pixel[1] - medal[1]) < 24 &&
                        std::abs(pixel[2] - medal[2]) < 24;
            }
        // The medal is some 25 pixels across in this window.
        EXPECT_GE(gold, 100) << "no gold medal on the first card";
        const Qv::s64 first = static_cast<Qv::s64>(balls->GetPlayerScore(0));
        const Qv::s64 second = static_cast<Qv::s64>(balls->GetPlayerScore(1));
        EXPECT_EQ(cards->GetPlayer(0).m_Score, std::max(first, second));
        EXPECT_EQ(cards->GetPlayer(1).m_Score, std::min(first, second));
        // Restart: the same hot-seat game again.
        cards->OnComponentEvent(0, cHSResultScreen::RestartButton);
        EXPECT_EQ(g_Start.count, 1);
        EXPECT_EQ(g_Start.table, 10);
        EXPECT_EQ(g_Start.type, 2);
        EXPECT_TRUE(g_Start.restart);
        StringTable::destroyInstance();
    }
    std::fclose(report);
    CloseDisplay(earlier);
}

} // namespace
