// The table flow object on the packed sample table through the engine's flow
// manager (no graphics context): its meta information, the hand-shake that
// keeps the loader inside initialize until loading is finished, the frames of
// single and split play, and destroy before and after postInitialize.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Events/Telemetry/TelemetryCatalogue.h"
#include "CFrond/WYN/OpMenu/OperatorMenu.h"
#include "CFrond/WYN/WYN.h"
#include "CFrond/WYN3/Challenge.h"
#include "Process/FriendsLBInfoHolder.h"
#include "achievement_handler.h"
#include "applet.h"
#include "CFrond/WYN/Balls/BallTracker.h"
#include "game_flow.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "string_table.h"
#include "Game/TOVGame.h"
#include "TOV_GUI/Layers/MetaGameInfoLayer.h"
#include "Game/MetaGame.h"
#include "support/callrecord.h"
#include "Process/PlatformLib/BlockAllocator.h"
#include "CFrond/WYN/Display/dotmatrix_image.h"
#include "CFrond/WYN/Input/controller.h"
#include "hosttest.h"
#include "play_table.h"
#include "render/effectelement.h"
#include "render/bitmaprepository.h"
#include "render/flowmanager.h"
#include "render/particleemitter.h"
#include "scene/forcefield.h"
#include "render/uploadrepository.h"
#include "support/plainmetagame.h"
#include "support/table/fakepausemenu.h"
#include "table_flow.h"
#include "table_flow_screens.h"
#include "table_flow_services.h"
#include "TOV_GUI/GUIPauseMenuObject.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/TableFlowScreens.h"
#include "TOV_GUI/Components/InGameHudTable.h"
#include "TOV_GUI/Events/StartOPMenuEvent.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/TableStateJobs.h"
#include "CFrond/Common/Nodes/Numbers.h"
#include "CFrond/WYN/Balls/Ball.h"
#include "CFrond/WYN/Balls/BallManager.h"
#include "Physics/ball.h"
#include <cstdio>
#include "table_info.h"
#include "base/filesystem.h"
#include "sfx_manager.h"
#include "user_profile.h"
#include "support/logcapture.h"
#include "support/packagewriter.h"
#include "support/testsupport.h"
#include "wavwriter.h"

namespace {

TableInfo sampleTable()
{
    const std::string root = std::string(ZZ_SAMPLE_TABLE_PACKAGE) + "|";
    TableInfo info;
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.sfxPath = Qv::String((root + "sfx/").c_str());
    static const Qv::u16 name[] = {'S', 'a', 'm', 'p', 'l', 'e', ' ', 'T', 'a', 'b', 'l', 'e'};
    info.name = Qv::Ucs2(Qv::PureUcs2(name, 12));
    info.version = 0;
    info.frondVersion = 13;
    info.debugVersion = 0;
    info.contextId = 10;
    info.appVersion = 63;
    return info;
}

// Runs the flow manager until the change ends; the result.
Qv::s32 finishChange(Qv::FlowManager& flows)
{
    for (;;) {
        const Qv::s32 result = flows.process();
        if (result != Qv::FlowManager::Result_Changing)
            return result;
        std::this_thread::yield();
    }
}

// A flow object of the game type on the sample table, made current by the
// flow manager once loading is finished (null when the change failed).
GameFlowObject_Table* startTable(Qv::FlowManager& flows, int gameType, cZoruzozMetaGame* metaGame = nullptr)
{
    gameFlow.setFlowManager(&flows);
    auto* flow = new GameFlowObject_Table;
    flow->setMetaGame(metaGame);
    flow->setMetaInfo(sampleTable(), gameType, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    flows.change(*flow);
    flow->FinishLoading();
    return finishChange(flows) == Qv::FlowManager::Result_Changed ? flow : nullptr;
}

TEST(TableFlow, MetaInformationByGameType)
{
    const TableInfo info = sampleTable();
    // The program sets the applet up at start; its presence handler takes
    // the presence texts.
    gApplet.Init();
    struct Case {
        int type;
        const char* calls;
    } cases[] = {
        // The metric events of the session's start are no operation: nothing
        // is recorded of them.
        {0, "cApplet::SetPresence RP_TABLE"},
        {3, "cApplet::SetPresence RP_LOCALMULTI"},
        {-1, "cApplet::SetPresence RP_LOCAL_SPLIT"},
        {1, "cApplet::SetPresence RP_ONLINEMULTI"},
        {5, ""},
    };
    for (const Case& c : cases) {
        zztest::clearRecordedCalls();
        GameFlowObject_Table flow;
        EXPECT_EQ(GameFlowObject_Table::m_Instance, &flow);
        EXPECT_EQ(flow.setMetaInfo(info, c.type, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")),
                  c.type != 5);
        EXPECT_EQ(hosttest::calls({"MetricSystem", "cApplet"}), c.calls) << c.type;
        if (c.type != 5) {
            EXPECT_EQ(flow.getGameType(), c.type);
            EXPECT_EQ(TableGame::gameType, c.type);
        }
    }
    EXPECT_EQ(GameFlowObject_Table::m_Instance, nullptr);
    TableGame::gameType = 0;
}

TEST(TableFlow, TheNameIsUtf8AndTheMetricEventRecordsNothing)
{
    // "Élan 東" (two- and three-byte characters), as the game's end reports it.
    TableInfo info = sampleTable();
    static const Qv::u16 name[] = {0x00C9, 'l', 'a', 'n', ' ', 0x6771};
    info.name = Qv::Ucs2(Qv::PureUcs2(name, 6));
    EXPECT_EQ(std::string(info.nameUtf8().chars(), size_t(info.nameUtf8().length())), "\xC3\x89lan \xE6\x9D\xB1");
    for (int type : {0, 2}) {
        zztest::clearRecordedCalls();
        GameFlowObject_Table flow;
        ASSERT_TRUE(flow.setMetaInfo(info, type, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
        EXPECT_EQ(hosttest::calls({"MetricSystem"}), "") << type;
    }
    TableGame::gameType = 0;
}

TEST(TableFlow, BallTrackingByTableId)
{
    struct Case {
        const char* list;
        int id;
        bool enabled;
    } cases[] = {
        {"12,x,7", 7, true},   {"12,x,7", 12, true},        {"12,x,7", 1, false},
        {"12,x,7", 0, false},  {"", 0, false},              {"-3", -3, true},
        {"7x,8", 7, false},    {"4294967303", 7, false},    {",,5,", 5, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBallTrackerEnabled(Qv::PureString(c.list), c.id), c.enabled) << c.list << " " << c.id;
}

TEST(TableFlow, SinglePlayWaitsForTheEndOfLoadingAndRunsItsFrames)
{
    Qv::FlowManager flows;
    gameFlow.setFlowManager(&flows);
    auto* flow = new GameFlowObject_Table;
    ASSERT_TRUE(flow->setMetaInfo(sampleTable(), 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
    flows.change(*flow);
    // The loader stays inside initialize until loading is finished.
    while (!flow->isInitialized()) {
        EXPECT_EQ(flows.process(), Qv::FlowManager::Result_Changing);
        std::this_thread::yield();
    }
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(flows.process(), Qv::FlowManager::Result_Changing);
    EXPECT_FALSE(flow->isPostInitialized());
    flow->FinishLoading();
    ASSERT_EQ(finishChange(flows), Qv::FlowManager::Result_Changed);
    EXPECT_EQ(flows.getCurrent(), flow);
    ASSERT_TRUE(flow->isPostInitialized());
    FRTable* host = flow->getHost();
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->logicLoaded);
    EXPECT_EQ(flow->getSecondHost(), nullptr);
    EXPECT_FALSE(flow->isWorkerRunning());
    // The table's configuration was read from its root.
    EXPECT_NE(flow->getTableConfig().findConfigValue("Name"), nullptr);
    for (int i = 0; i < 120; ++i)
        flow->process(1.0f / 60.0f);
    EXPECT_EQ(host->frameCounter, 120u);
    EXPECT_NEAR(host->GetTime(), 2.0f, 0.01f);

    flow->removeFrom();
    flow->destroy();
    EXPECT_EQ(flow->getHost(), nullptr);
    // The dot-matrix objects went with the device.
    EXPECT_TRUE(gameAllocator.isEmpty());
    delete flow;
    gameFlow.setFlowManager(nullptr);
}

// The music voice of the manager playing the wave (null when none plays it).
SfxSourceVoiceNode* musicVoiceOf(int wave)
{
    for (int i = 0; i < sfxManager.getVoiceCount(); ++i) {
        SfxSourceVoiceNode& voice = sfxManager.getVoice(i);
        if (voice.type == SfxManager::VoiceMusic && voice.m_sound == wave)
            return &voice;
    }
    return nullptr;
}

TEST(TableFlow, TheSceneChoosesTheMusic)
{
    sfxManager.initialize(44, 6, 4, false);
    zztest::TempDir dir;
    int waves[2];
    for (int i = 0; i < 2; ++i) {
        WavTool::Sound sound;
        sound.samples.assign(44100, Qv::s16(1000));
        const WavTool::Bytes bytes = WavTool::writeWav(sound);
        const std::string path = dir.file("music" + std::to_string(i) + ".wav");
        ASSERT_TRUE(zztest::writeFile(path, std::string(bytes.begin(), bytes.end())));
        waves[i] = sfxManager.loadWave(Qv::PureString(path.c_str()), *Qv::fileSystem);
        ASSERT_GE(waves[i], 0);
    }
    Qv::FlowManager flows;
    GameFlowObject_Table* flow = startTable(flows, 0);
    ASSERT_NE(flow, nullptr);
    // The sample table has no music of its own.
    EXPECT_EQ(flow->getMusicWave(), -1);
    PlayTable& scene = *flow->getHost()->GetPlayTable();
    // The same music on consecutive frames starts once, fading in.
    scene.m_musicWave = waves[0];
    for (int i = 0; i < 3; ++i)
        flow->process(1.0f / 60.0f);
    SfxSourceVoiceNode* first = musicVoiceOf(waves[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_targetVolume, 1.0f);
    EXPECT_EQ(first->m_stopAtTarget, 0);
    // Another one: the first fades out to a stop, the new one fades in.
    scene.m_musicWave = waves[1];
    flow->process(1.0f / 60.0f);
    EXPECT_EQ(first->m_targetVolume, 0.0f);
    EXPECT_EQ(first->m_stopAtTarget, 1);
    SfxSourceVoiceNode* second = musicVoiceOf(waves[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_targetVolume, 1.0f);
    // None chosen after a table music: it fades out to a stop, and no music
    // of wave -1 starts.
    scene.m_musicWave = -1;
    flow->process(1.0f / 60.0f);
    EXPECT_EQ(second->m_targetVolume, 0.0f);
    EXPECT_EQ(second->m_stopAtTarget, 1);
    EXPECT_EQ(musicVoiceOf(-1), nullptr);
    flow->removeFrom();
    flow->destroy();
    delete flow;
    gameFlow.setFlowManager(nullptr);
    sfxManager.reset();
}

// A meta game that records its hooks and turns invalid when told.
class RecordingMetaGame : public testsupport::PlainMetaGame {
public:
    void OnInitGameMode() override { zztest::recordCall(Qv::PureString("Meta::OnInitGameMode")); }
    void OnLoadingFinished() override { zztest::recordCall(Qv::PureString("Meta::OnLoadingFinished")); }
    void OnTableVisible() override { zztest::recordCall(Qv::PureString("Meta::OnTableVisible")); }
    bool IsValid() const override { return valid; }
    void PostProcess(float, bool) override { zztest::recordCall(Qv::PureString("Meta::PostProcess")); }
    void Restart() override { zztest::recordCall(Qv::PureString("Meta::Restart")); }
    bool valid = true;
};

TEST(TableFlow, AnInvalidMetaGameAsksForTheMainMenuEveryFrame)
{
    Qv::FlowManager flows;
    auto* meta = new RecordingMetaGame;
    zztest::clearRecordedCalls();
    GameFlowObject_Table* flow = startTable(flows, 0, meta);
    ASSERT_NE(flow, nullptr);
    // In place of the flow object's own pause menu, which it gives back
    // before the flow object goes.
    std::optional<tabletest::FakePauseMenu> fake;
    tabletest::FakePauseMenu& menu = fake.emplace();
    flow->process(1.0f / 60.0f);
    EXPECT_EQ(hosttest::calls({"Meta::"}),
              "Meta::OnInitGameMode, Meta::OnLoadingFinished, Meta::OnTableVisible, Meta::PostProcess");
    EXPECT_EQ(menu.callsOf("ChangeToMainMenu"), "");
    zztest::clearRecordedCalls();
    meta->valid = false;
    for (int i = 0; i < 3; ++i)
        flow->process(1.0f / 60.0f);
    EXPECT_EQ(hosttest::calls({"Meta::"}), "");
    EXPECT_EQ(menu.callsOf("ChangeToMainMenu"), "ChangeToMainMenu, ChangeToMainMenu, ChangeToMainMenu");
    // Kept on: nothing is asked.
    zztest::clearRecordedCalls();
    menu.calls.clear();
    flow->m_keepOnInvalidMetaGame = true;
    flow->process(1.0f / 60.0f);
    EXPECT_EQ(hosttest::calls({"Meta::"}), "");
    EXPECT_EQ(menu.callsOf("ChangeToMainMenu"), "");
    // A replay: the game mode again, the hosts, then the meta game.
    flow->Restart();
    EXPECT_EQ(hosttest::calls({"Meta::"}), "Meta::OnInitGameMode, Meta::Restart");
    fake.reset();
    flow->removeFrom();
    flow->destroy();
    EXPECT_EQ(flow->getMetaGame(), nullptr);
    delete flow;
    gameFlow.setFlowManager(nullptr);
}

// A meta game of two players at once.
class MultiplayMetaGame : public RecordingMetaGame {
public:
    bool IsMultiplayLike() const override { return true; }
};

TEST(TableFlow, SplitPlayStepsBothTablesInLockStep)
{
    Qv::FlowManager flows;
    zztest::clearRecordedCalls();
    GameFlowObject_Table* flow = startTable(flows, -1, new MultiplayMetaGame);
    ASSERT_NE(flow, nullptr);
    FRTable* first = flow->getHost();
    FRTable* second = flow->getSecondHost();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each table's meta-game layer in the pause menu, for its player slot.
    const cTOVMenuObject::LayerList& layers = TableFlowPauseMenu(flow)->GetLayers();
    ASSERT_EQ(layers.getCount(), 2);
    auto* firstLayer = dynamic_cast<cMetaGameInfoLayer*>(layers[0].get());
    auto* secondLayer = dynamic_cast<cMetaGameInfoLayer*>(layers[1].get());
    ASSERT_NE(firstLayer, nullptr);
    ASSERT_NE(secondLayer, nullptr);
    EXPECT_EQ(firstLayer->GetLayerName(), Qv::PureString("MetaGameLayer1"));
    EXPECT_EQ(firstLayer->GetPriority(), 2);
    EXPECT_EQ(secondLayer->GetLayerName(), Qv::PureString("MetaGameLayer2"));
    EXPECT_EQ(secondLayer->GetPriority(), 3);
    EXPECT_EQ(secondLayer->GetHost(), second);
    EXPECT_TRUE(flow->isWorkerRunning());
    // The second table's emitters are pushed by its own force fields (the
    // first table's move on the main thread meanwhile).
    int fields = 0;
    const Qv::DynamicArray<Qv::Fp::Space*>& own = second->GetPlayTable()->model().getSpaces();
    for (Qv::Fp::Space* node : own)
        if (node->isKindOf(Qv::Fp::EffectElement_ParticleEmitter::m_stypeInfo))
            if (Qv::Fp::ParticleEmitter* emitter = static_cast<Qv::Fp::EffectElement_ParticleEmitter*>(node)->getEmitter())
                for (Qv::Fp::ForceField* field : emitter->getForceFields()) {
                    ++fields;
                    bool found = false;
                    for (Qv::Fp::Space* other : own)
                        found = found || other == static_cast<Qv::Fp::Space*>(field);
                    EXPECT_TRUE(found);
                }
    EXPECT_GT(fields, 0);
    EXPECT_TRUE(first->GetPlayTable()->primary);
    EXPECT_FALSE(second->GetPlayTable()->primary);
    for (int i = 0; i < 600; ++i)
        flow->process(1.0f / 60.0f);
    EXPECT_EQ(first->frameCounter, 600u);
    EXPECT_EQ(second->frameCounter, 600u);
    EXPECT_EQ(first->GetTime(), second->GetTime());
    // The first player's input set is current between frames.
    EXPECT_EQ(controller.activeNode, &controller.nodes[0]);
    flow->removeFrom();
    flow->destroy();
    EXPECT_FALSE(flow->isWorkerRunning());
    EXPECT_EQ(flow->getHost(), nullptr);
    EXPECT_EQ(flow->getSecondHost(), nullptr);
    delete flow;
    gameFlow.setFlowManager(nullptr);
    TableGame::gameType = 0;
}

// The threads that fired the challenges' class-wide "finished" event.
struct FinishThreads {
    void On(Challenge*) { threads.push_back(std::this_thread::get_id()); }
    std::vector<std::thread::id> threads;
};

// The challenges' class-wide events and the last guide voice have no lock:
// split play steps both tables' logic on the main thread (its worker steps
// the second table's physics only).
TEST(TableFlow, SplitPlayStepsBothTablesLogicOnTheMainThread)
{
    Qv::FlowManager flows;
    zztest::clearRecordedCalls();
    GameFlowObject_Table* flow = startTable(flows, -1, new MultiplayMetaGame);
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->isWorkerRunning());
    FinishThreads finished;
    PlatformLib::EventHandler<void(Challenge*)> handler;
    handler.Register(Challenge::m_FinishedEvent,
                     Qv::Delegate<void(Challenge*)>::create<&FinishThreads::On>(&finished));
    // Each table's challenge clock runs out in its next logic steps.
    for (FRTable* host : {flow->getHost(), flow->getSecondHost()}) {
        auto* goal = static_cast<Challenge*>(host->GetTypeManager().GetSingleton(Qv::PureString("Challenge")));
        ASSERT_NE(goal, nullptr);
        ASSERT_NE(goal->GetTimer(), nullptr);
        goal->StartTimer();
        goal->GetTimer()->OnsetAlarmDelta(0.05f);
    }
    for (int i = 0; i < 60; ++i)
        flow->process(1.0f / 60.0f);
    ASSERT_EQ(finished.threads.size(), 2u);
    for (const std::thread::id& id : finished.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    handler.Unregister();
    flow->removeFrom();
    flow->destroy();
    delete flow;
    gameFlow.setFlowManager(nullptr);
    TableGame::gameType = 0;
}

TEST(TableFlow, DestroyBeforePostInitializeReleasesTheHosts)
{
    // Loaded and initialised by hand, never made current.
    GameFlowObject_Table flow;
    ASSERT_TRUE(flow.setMetaInfo(sampleTable(), -1, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
    Qv::LoadRepository loads;
    Qv::UploadRepository uploads;
    EXPECT_EQ(flow.addTo(loads), 0);
    flow.FinishLoading();
    flow.initialize(uploads);
    EXPECT_TRUE(flow.isWorkerRunning());
    EXPECT_FALSE(flow.isPostInitialized());
    flow.destroy();
    EXPECT_FALSE(flow.isWorkerRunning());
    EXPECT_EQ(flow.getHost(), nullptr);
    EXPECT_EQ(flow.getSecondHost(), nullptr);
    TableGame::gameType = 0;
}

TEST(TableFlow, TheGameAroundTheTable)
{
    TableInfo info = sampleTable();
    info.PITid = 12;
    info.leaderboardIdAllTime = 40;
    for (Qv::s32& id : info.systemAchievements)
        id = -1;
    info.systemAchievements[0] = 501;
    info.systemAchievements[3] = 504;
    PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().SetLocalValue(Qv::String("7,12"));
    cZoruzozAchievementHandler::Get().Reset();
    GameFlowObject_Table::s_achievementWarningShown = false;
    for (int run = 0; run < 2; ++run) {
        Qv::FlowManager flows;
        gameFlow.setFlowManager(&flows);
        zztest::clearRecordedCalls();
        auto* flow = new GameFlowObject_Table;
        EXPECT_EQ(cTablePauseMenuInterface::GetCurrent(),
                  static_cast<cTablePauseMenuInterface*>(TableFlowPauseMenu(flow)));
        ASSERT_TRUE(flow->setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
        EXPECT_EQ(TableFlowPauseMenu(flow)->GetGameMode(), 0);
        // Achievements the handler did not know, the friends' scores of the
        // table's leaderboard and of leaderboard 1, the session's start.
        EXPECT_EQ(hosttest::calls({"cZoruzozAchievementHandler", "FriendsLB", "cZoruzozStartSession"}),
                  run == 0 ? "cZoruzozAchievementHandler::IsAchivementUnlocked 501, "
                             "cZoruzozAchievementHandler::IsAchivementUnlocked 504, "
                             "FriendsLBInfoHolder::GetLBData 40 300, FriendsLBInfoHolder::GetLBData 1 300, "
                             "cZoruzozStartSessionEvent"
                           : "FriendsLBInfoHolder::GetLBData 40 300, FriendsLBInfoHolder::GetLBData 1 300, "
                             "cZoruzozStartSessionEvent");
        zztest::clearRecordedCalls();
        flows.change(*flow);
        flow->FinishLoading();
        ASSERT_EQ(finishChange(flows), Qv::FlowManager::Result_Changed);
        // The pause menu is ready once the table is (here without a GUI: no
        // layers); the warning's box process once per run of the program.
        EXPECT_TRUE(TableFlowPauseMenu(flow)->IsGUIReady());
        EXPECT_EQ(TableFlowPauseMenu(flow)->GetLayers().getCount(), 0);
        EXPECT_TRUE(GameFlowObject_Table::s_achievementWarningShown);
        FRTable* host = flow->getHost();
        ASSERT_NE(host, nullptr);
        auto* tracker = dynamic_cast<BallTracker*>(host->ballTracker);
        ASSERT_NE(tracker, nullptr);
        EXPECT_EQ(tracker->GetSegmentLength(), 1000);
        if (host->operatorMenu) {
            EXPECT_EQ(host->operatorMenu->navigationButtonMask[0], 1);
            EXPECT_EQ(host->operatorMenu->navigationButtonMask[1], 2);
        }
        // Without pause screens nothing pauses and the table draws itself.
        flow->process(1.0f / 60.0f);
        EXPECT_FALSE(TableFlowPauseMenu(flow)->IsPauseMenuActive());
        EXPECT_FALSE(TableFlowPauseMenu(flow)->IsTablePaused());
        EXPECT_TRUE(TableFlowPauseMenu(flow)->RenderTable());
        EXPECT_EQ(TableFlowPauseMenu(flow)->GetRenderTargetFlags(), cGUIPauseMenuObject::PlayRenderFlags);
        // A table in a viewport of its own gets the default one back.
        PlayTable& scene = *host->GetPlayTable();
        scene.m_viewport.custom = 1;
        scene.m_viewport.width = 5;
        flow->onResolutionChanged();
        EXPECT_EQ(scene.m_viewport.custom, 0);
        EXPECT_NE(scene.m_viewport.width, 5);

        controller.swipeStart[0] = 0.5f;
        flow->removeFrom();
        flow->destroy();
        EXPECT_EQ(controller.swipeStart[0], -1.0f);
        EXPECT_EQ(controller.swipeStart[1], -1.0f);
        EXPECT_EQ(tableStringTable.getCount(), 0);
        EXPECT_FALSE(TableFlowPauseMenu(flow)->IsGUIReady());
        delete flow;
        EXPECT_EQ(cTablePauseMenuInterface::GetCurrent(), nullptr);
        gameFlow.setFlowManager(nullptr);
    }
    PlatformLib::GameServerTelemetryParameters::ParameterBT_BallTrackinEnabled2().SetLocalValue(Qv::String());
    controller.swipeStart[0] = controller.swipeStart[1] = 0.0f;
}

// A program without the GUI's screens and the shell's services: the table
// loads and plays, it is the frame, nothing pauses, and of the application
// only the installed part is asked.
TEST(TableFlow, WithoutTheGuiAndTheShellTheTablePlaysAlone)
{
    // The program's parts come back however the test ends.
    struct Uninstalled {
        Uninstalled()
        {
            TableFlowScreens::install(nullptr);
            sTableFlowServices::Get() = sTableFlowServices();
        }
        ~Uninstalled()
        {
            TableFlowScreens::install(screens);
            sTableFlowServices::Get() = services;
            GameFlowObject_Table::s_achievementWarningShown = false;
        }
        const TableFlowScreens::Maker screens = TableFlowScreens::installed();
        const sTableFlowServices services = sTableFlowServices::Get();
    } uninstalled;
    sTableFlowServices::Get().armSensitivity = [] { return 0.7f; };
    TableInfo info = sampleTable();
    info.systemAchievements[0] = 501;
    zztest::clearRecordedCalls();
    {
        Qv::FlowManager flows;
        gameFlow.setFlowManager(&flows);
        auto* flow = new GameFlowObject_Table;
        EXPECT_EQ(TableFlowPauseMenu(flow), nullptr);
        EXPECT_EQ(cRunningTableGame::Get(), nullptr);
        EXPECT_EQ(cInGameHudTable::Get(), nullptr);
        ASSERT_TRUE(flow->setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
        flows.change(*flow);
        flow->FinishLoading();
        ASSERT_EQ(finishChange(flows), Qv::FlowManager::Result_Changed);
        EXPECT_EQ(hosttest::calls({"cZoruzozAchievementHandler", "FriendsLB", "cZoruzozStartSession"}), "");
        FRTable* host = flow->getHost();
        ASSERT_NE(host, nullptr);
        auto* limit = static_cast<FloatNumber*>(host->FindObjectByShortID("armSensitivity"));
        ASSERT_NE(limit, nullptr);
        EXPECT_FLOAT_EQ(limit->value, 0.7f);
        EXPECT_TRUE(flow->getScreens().tableIsTheFrame());
        EXPECT_FALSE(flow->getScreens().isTablePaused());
        for (int i = 0; i < 30; ++i)
            flow->process(1.0f / 60.0f);
        EXPECT_EQ(host->frameCounter, 30u);
        flow->removeFrom();
        flow->destroy();
        delete flow;
        gameFlow.setFlowManager(nullptr);
    }
}

// The staged sample table copied as a folder, with some of its files gone or
// replaced; its catalogue entry.
TableInfo sampleFolder(const zztest::TempDir& dir, const std::vector<std::string>& missing,
                       const std::vector<std::pair<std::string, std::string>>& replaced = {})
{
    const std::string folder = dir.file("SampleTable");
    std::filesystem::copy(ZZ_SAMPLE_STAGE_DIR, folder, std::filesystem::copy_options::recursive);
    for (const std::string& name : missing)
        EXPECT_TRUE(std::filesystem::remove(folder + "/" + name)) << name;
    for (const auto& [name, bytes] : replaced)
        EXPECT_TRUE(zztest::writeFile(folder + "/" + name, bytes)) << name;
    TableInfo info = sampleTable();
    const std::string root = folder + "/";
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.sfxPath = Qv::String((root + "sfx/").c_str());
    return info;
}

// Starts a flow object on the table; the flow manager's result.
Qv::s32 changeTo(Qv::FlowManager& flows, const TableInfo& info, GameFlowObject_Table*& flow)
{
    gameFlow.setFlowManager(&flows);
    flow = new GameFlowObject_Table;
    flow->setMetaInfo(info, 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm"));
    flows.change(*flow);
    flow->FinishLoading();
    return finishChange(flows);
}

TEST(TableFlow, AMissingTableCfgIsOneLogLineAndTheDefaults)
{
    zztest::TempDir dir;
    const TableInfo info = sampleFolder(dir, {"table.cfg"});
    zztest::LogCapture log(log_tableflow);
    Qv::FlowManager flows;
    GameFlowObject_Table* flow = nullptr;
    ASSERT_EQ(changeTo(flows, info, flow), Qv::FlowManager::Result_Changed);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.countContaining("table.cfg: not read ("), 1);
    EXPECT_EQ(log.countContaining("cannot get size of file); the table's configuration has its defaults"), 1);
    EXPECT_EQ(flow->getTableConfig().findConfigValue(Qv::PureString("pe")), nullptr);
    flow->postInitialize();
    for (int i = 0; i < 10; ++i)
        flow->process(1.0f / 60.0f);
    flow->removeFrom();
    flow->destroy();
    delete flow;
    gameFlow.setFlowManager(nullptr);
}

TEST(TableFlow, ATableWithoutLoadableLogicIsRefusedAndLeavesTheStoredSettings)
{
    // The player's stored settings and audits of the table.
    UserProfile& profile = userProfile;
    RCOReference<DataBuffer> stored(new DataBuffer(34));
    std::memset(stored->GetData(), 0x5A, 34);
    stored->SetFilled(true);
    profile.tableNode(10).data = stored;
    struct Case {
        const char* what;
        std::vector<std::string> missing;
        std::vector<std::pair<std::string, std::string>> replaced;
    };
    const Case cases[] = {
        {"missing", {"game/FR/skeleton_00.py"}, {}},
        {"damaged", {}, {{"game/FR/skeleton_00.py", "Table(\n  what = ]]] not logic\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zztest::TempDir dir;
        TableInfo info = sampleFolder(dir, c.missing, c.replaced);
        zztest::LogCapture log(log_tableflow);
        Qv::FlowManager flows;
        GameFlowObject_Table* flow = nullptr;
        EXPECT_EQ(changeTo(flows, info, flow), Qv::FlowManager::Result_Failed);
        EXPECT_EQ(flows.getFailureCode(), GameFlowObject_Table::kFailureNoLogic);
        const std::string line = "table package " + std::string(info.rootPath.chars(), size_t(info.rootPath.length())) +
                                 ": its logic file is missing or damaged; the table is refused";
        EXPECT_EQ(log.countContaining(line), 1);
        gameFlow.setFlowManager(nullptr);
        // A host of the table that is made and shut down all the same writes
        // nothing over them either.
        {
            FRTable host(&info, 0, WYNTweaks(), 13, 0, -1);
            EXPECT_FALSE(host.logicLoaded);
            host.CommitPermanent();
        }
        const DataBuffer* now = profile.tableNodeAlt(10).data.Get();
        ASSERT_EQ(now, stored.Get());
        EXPECT_EQ(now->GetSize(), 34u);
        EXPECT_EQ(static_cast<unsigned char>(now->GetData()[33]), 0x5A);
    }
    profile.tableNode(10).data = nullptr;
}

// The staged sample table packed into a package of the folder, with one
// member changed by the damage; its catalogue entry.
TableInfo samplePackage(const std::string& path, const std::string& member,
                        const std::function<void(std::string&)>& damage)
{
    std::map<std::string, std::string> members;
    const std::filesystem::path stage(ZZ_SAMPLE_STAGE_DIR);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(stage))
        if (entry.is_regular_file())
            members[entry.path().lexically_relative(stage).generic_string()] = zztest::readFile(entry.path().string());
    if (!member.empty()) {
        EXPECT_EQ(members.count(member), 1u) << member;
        damage(members[member]);
    }
    EXPECT_TRUE(zztest::writePackage(path, members));
    TableInfo info = sampleTable();
    const std::string root = path + "|";
    info.rootPath = Qv::String(root.c_str());
    info.gfxPath = Qv::String((root + "gfx/").c_str());
    info.sfxPath = Qv::String((root + "sfx/").c_str());
    return info;
}

// A package from outside the program damaged past what the catalogue reads
// (deep in a model's meshes and records, an animation's channels, a
// texture's pixels, a sound) is refused at its load: the change fails
// without a stop, one log line names the package, the member and what is
// wrong, and the package is set aside so that the table downloads again.
TEST(TableFlow, ADamagedOutsidePackageIsRefusedAtItsLoadAndSetAside)
{
    const auto cutTo = [](double share) {
        return [share](std::string& bytes) { bytes.resize(size_t(double(bytes.size()) * share)); };
    };
    const auto overwrite = [](double at, size_t count) {
        return [at, count](std::string& bytes) {
            const size_t from = size_t(double(bytes.size()) * at);
            for (size_t i = from; i < from + count && i < bytes.size(); ++i)
                bytes[i] = char(0xFF);
        };
    };
    struct Case {
        const char* member;
        std::function<void(std::string&)> damage;
    };
    // The playfield's collision mesh inside the table's model (meshgen's
    // record, as playfield.col holds it): its triangle count, or the
    // material of its first triangle.
    const std::string collision = zztest::readFile(std::string(ZZ_SAMPLE_STAGE_DIR) + "/playfield.col");
    const auto collisionAt = [collision](size_t offset, std::string value) {
        return [collision, offset, value](std::string& bytes) {
            const size_t at = bytes.find(collision.substr(0, 64));
            ASSERT_NE(at, std::string::npos);
            bytes.replace(at + offset, value.size(), value);
        };
    };
    const Case cases[] = {
        {"gfx/table.qvm", cutTo(0.33)},
        {"gfx/table.qvm", cutTo(0.75)},
        {"gfx/table.qvm", cutTo(0.98)},
        {"gfx/table.qvm", collisionAt(0, std::string("\x7F\xFF\xFF\xFF", 4))},
        {"gfx/table.qvm", collisionAt(4 + 36, "\x7F")},
        {"gfx/ball.qvm", cutTo(0.5)},
        {"gfx/score.qvm", overwrite(0.4, 64)},
        {"gfx/ramp_gate.qva", cutTo(0.6)},
        {"gfx/button.qva", overwrite(0.5, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        zztest::TempDir dir;
        const std::string file = dir.file("Library/SampleTable.qvp");
        std::filesystem::create_directories(dir.file("Library"));
        const TableInfo info = samplePackage(file, c.member, c.damage);
        zztest::LogCapture log(log_tableflow);
        Qv::FlowManager flows;
        GameFlowObject_Table* flow = nullptr;
        const Qv::s32 result = changeTo(flows, info, flow);
        gameFlow.setFlowManager(nullptr);
        if (result == Qv::FlowManager::Result_Changed) {
            flow->removeFrom();
            flow->destroy();
            delete flow;
        }
        EXPECT_EQ(result, Qv::FlowManager::Result_Failed);
        EXPECT_EQ(flows.getFailureCode(), GameFlowObject_Table::kFailureDamaged);
        EXPECT_EQ(log.countContaining("table package " + file + ": not loaded, its member " + c.member +
                                      " does not load ("),
                  1);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
    }

    // Its logic damaged, such a package is refused as before and set aside
    // too.
    zztest::TempDir dir;
    const std::string file = dir.file("SampleTable.qvp");
    const TableInfo info = samplePackage(file, "game/FR/skeleton_00.py",
                                         [](std::string& bytes) { bytes = "Table(\n  what = ]]] not logic\n"; });
    zztest::LogCapture log(log_tableflow);
    Qv::FlowManager flows;
    GameFlowObject_Table* flow = nullptr;
    EXPECT_EQ(changeTo(flows, info, flow), Qv::FlowManager::Result_Failed);
    gameFlow.setFlowManager(nullptr);
    EXPECT_EQ(flows.getFailureCode(), GameFlowObject_Table::kFailureNoLogic);
    EXPECT_EQ(log.countContaining("table package " + file +
                                  "|: its logic file is missing or damaged; the table is refused and set aside"),
              1);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file + ".damaged"));
}

} // namespace

// What the menus ask of the running game: the flow object answers while it
// lives; without its table logic there is no play table and so no game in
// progress; a loaded table answers from its play table.
TEST(TableFlow, TheMenusAskTheRunningGame)
{
    {
        GameFlowObject_Table flow;
        flow.setGameType(-1);
        // The GUI's screens of the flow object answer for it, with its pause
        // menu.
        ASSERT_NE(cRunningTableGame::Get(), nullptr);
        EXPECT_EQ(cRunningTableGame::Get()->GetRunningGameType(), -1);
        ASSERT_NE(TableFlowPauseMenu(&flow), nullptr);
        EXPECT_EQ(cRunningTableGame::Get()->GetRunningPauseMenu(), TableFlowPauseMenu(&flow));
        EXPECT_FALSE(flow.HasPlayTable());
        EXPECT_FALSE(flow.IsGameInProgress());
        EXPECT_FALSE(flow.HasTableGuideState());
        EXPECT_FALSE(flow.HasActiveBooster());
        flow.m_booster[1] = true;
        EXPECT_TRUE(flow.HasActiveBooster());
        // Without table logic or meta game no score is known.
        EXPECT_EQ(flow.GetRunningGameScore(), 0);
        EXPECT_EQ(flow.GetRunningBallScore(), 0);
    }
    EXPECT_EQ(cRunningTableGame::Get(), nullptr);

    Qv::FlowManager flows;
    GameFlowObject_Table* flow = startTable(flows, 0);
    ASSERT_NE(flow, nullptr);
    ASSERT_TRUE(flow->HasPlayTable());
    PlayTable* play = flow->getHost()->GetPlayTable();
    play->gameStarted = true;
    play->gameOver = false;
    EXPECT_TRUE(flow->IsGameInProgress());
    play->gameOver = true;
    EXPECT_FALSE(flow->IsGameInProgress());
    // The scores: the game's from its table logic, the ball's from the
    // game's meta game (which the flow object owns).
    struct BallScoreMetaGame : testsupport::PlainMetaGame {
        long long GetCurrentBallScore() const override { return 1234; }
    };
    EXPECT_EQ(flow->GetRunningGameScore(), flow->getHost()->GetScore());
    EXPECT_EQ(flow->GetRunningBallScore(), 0);
    flow->setMetaGame(new BallScoreMetaGame);
    EXPECT_EQ(flow->GetRunningBallScore(), 1234);
    flow->removeFrom();
    flow->destroy();
    EXPECT_FALSE(flow->HasPlayTable());
    delete flow;
    EXPECT_EQ(cRunningTableGame::Get(), nullptr);
    gameFlow.setFlowManager(nullptr);
}

TEST(TableFlow, TheHudReadsAndWritesTheRunningTable)
{
    {
        GameFlowObject_Table flow;
        ASSERT_EQ(cInGameHudTable::Get(), &TableFlowHud());
        // No play table yet: the answers of no table, and nothing to write.
        EXPECT_EQ(TableFlowHud().GetCountdownDigit(), -1);
        EXPECT_FALSE(TableFlowHud().IsGameRunning());
        EXPECT_FALSE(TableFlowHud().IsDotMatrixVisible());
        EXPECT_EQ(TableFlowHud().GetMetaGameInterface(), nullptr);
        TableFlowHud().SetDefaultViewport(100, 50);
        TableFlowHud().SetDotMatrixMaterial(2, nullptr);
    }
    EXPECT_EQ(cInGameHudTable::Get(), nullptr);

    Qv::FlowManager flows;
    auto* meta = new testsupport::PlainMetaGame;
    GameFlowObject_Table* flow = startTable(flows, 0, meta);
    ASSERT_NE(flow, nullptr);
    PlayTable* play = flow->getHost()->GetPlayTable();
    cInGameHudTable& hud = *cInGameHudTable::Get();
    EXPECT_EQ(hud.GetMetaGame(), meta);
    EXPECT_EQ(hud.GetGameType(), 0);
    play->countdownDigit = 2;
    play->countdownScale = 0.4f;
    play->gameStarted = true;
    play->m_dmdVisible = true;
    EXPECT_EQ(hud.GetCountdownDigit(), 2);
    EXPECT_FLOAT_EQ(hud.GetCountdownScale(), 0.4f);
    EXPECT_TRUE(hud.IsGameRunning());
    EXPECT_TRUE(hud.IsDotMatrixVisible());
    EXPECT_EQ(hud.GetDMSize(), play->GetDMSize());
    EXPECT_EQ(hud.GetDMPos(), play->GetDMPos());
    // The operator menu's own size and position.
    play->m_operatorMenuMode = 1;
    play->m_dmdSizeOverride = 1;
    play->m_dmdPositionOverride = 2;
    EXPECT_EQ(hud.GetOperatorMenuMode(), 1);
    EXPECT_EQ(hud.GetOperatorMenuDMSize(), 1);
    EXPECT_EQ(hud.GetOperatorMenuDMPos(), 2);
    EXPECT_EQ(hud.GetDMSize(), 1);
    EXPECT_EQ(hud.GetDMPos(), 2);
    play->m_operatorMenuMode = 0;
    EXPECT_FALSE(hud.IsBuyInPurchaseRunning());
    play->buyIn->inProgress = true;
    EXPECT_TRUE(hud.IsBuyInPurchaseRunning());
    play->buyIn->inProgress = false;
    // Without an in-game GUI no notice is the competition text.
    EXPECT_FALSE(hud.IsNotifyCounterActive());
    play->m_viewport.custom = 1;
    hud.SetDefaultViewport(640, 480);
    EXPECT_EQ(play->m_viewport.x, 0);
    EXPECT_EQ(play->m_viewport.width, 640);
    EXPECT_EQ(play->m_viewport.height, 480);
    EXPECT_FLOAT_EQ(play->m_viewport.aspectRatio, 640.0f / 480.0f);
    EXPECT_EQ(play->m_viewport.custom, 0);
    flow->removeFrom();
    flow->destroy();
    delete flow;
    EXPECT_EQ(cInGameHudTable::Get(), nullptr);
    gameFlow.setFlowManager(nullptr);
}

namespace {

// What the player sees of a game: the balls, the players and their scores.
std::string gameSummary(FRTable& host)
{
    std::string s;
    for (int i = 0; i < FRTable::kMaxBalls; ++i) {
        FRBall* ball = host.GetBall(i);
        if (!ball || !ball->physicsBall)
            continue;
        const Qv::Point3_float p = ball->physicsBall->m_position;
        char text[96];
        std::snprintf(text, sizeof text, "ball %d %a %a %a\n", i, double(p.x), double(p.y), double(p.z));
        s += text;
    }
    BallManager& balls = *host.ballManager;
    s += "player " + std::to_string(balls.Player) + " of " + std::to_string(balls.Players) + "\n";
    for (int i = 0; i < balls.Players; ++i)
        s += "score " + std::to_string(balls.GetPlayerScore(unsigned(i))) + "\n";
    return s;
}

// Counts the operator-menu events.
struct OpMenuEvents {
    void OnEvent(cObjectPtr) { ++count; }
    int count = 0;
};

} // namespace

// The menu screens' hooks over the sample table's game: its id, the restart
// warning, the operator menu, the arm sensitivity and the viewport; the
// guide's jobs keep a game in progress and give it back as it was.
TEST(TableFlow, TheMenuScreensReachTheSampleTablesGame)
{
    cDelayedActivationScreen screen;
    EXPECT_EQ(screen.GetPlayTableID(), -1);
    Qv::FlowManager flows;
    GameFlowObject_Table* flow = startTable(flows, 2);
    ASSERT_NE(flow, nullptr);
    FRTable& host = *flow->getHost();
    PlayTable* play = host.GetPlayTable();
    EXPECT_EQ(screen.GetPlayTableID(), 10);

    // No game yet: nothing to save, nothing lost but a booster.
    bool booster = true;
    EXPECT_FALSE(screen.NeedRestartWarning(booster));
    EXPECT_FALSE(booster);
    flow->m_booster[0] = true;
    EXPECT_TRUE(screen.NeedRestartWarning(booster));
    EXPECT_TRUE(booster);
    flow->m_booster[0] = false;
    RCOReference<SaveTableJob> none(new SaveTableJob);
    none->Start(Qv::PureString("Default"));
    EXPECT_EQ(none->GetBuffer().Get(), nullptr);

    // A game of two players in progress.
    host.ballManager->OnstartGame(2);
    if (FRTarget* launcher = host.FindObjectByID(Qv::PureString("Plunger"))) {
        const int slot = launcher->FindSlot(Qv::PureString("launchAuto"));
        if (slot >= 0)
            launcher->GetSlot(unsigned(slot)).m_Handler._Call(launcher, nullptr);
    }
    for (int frame = 0; frame < 300; ++frame)
        host.Process(1.0f / 60.0f);
    play->gameStarted = true;
    EXPECT_TRUE(screen.NeedRestartWarning(booster));
    EXPECT_FALSE(booster);

    const std::string stored = gameSummary(host);
    RCOReference<SaveTableJob> save(new SaveTableJob);
    save->Start(Qv::PureString("Default"));
    ASSERT_NE(save->GetBuffer().Get(), nullptr);
    EXPECT_GT(save->GetBuffer()->GetSize(), 0u);
    EXPECT_LT(save->GetBuffer()->GetSize(), SaveTableJob::kFirstCapacity);
    for (int frame = 0; frame < 120; ++frame)
        host.Process(1.0f / 60.0f);
    ASSERT_NE(gameSummary(host), stored);
    RCOReference<LoadTableJob> load(new LoadTableJob(save->GetBuffer()));
    load->Start(Qv::PureString("Default"));
    EXPECT_TRUE(load->WasRestored());
    EXPECT_EQ(gameSummary(host), stored);

    // The flipper sensitivity of the player's settings.
    auto* limit = static_cast<FloatNumber*>(host.FindObjectByShortID("armSensitivity"));
    ASSERT_NE(limit, nullptr);
    flow->SetRunningArmSensitivity(0.3f);
    EXPECT_FLOAT_EQ(limit->value, 0.3f);

    screen.SetTableViewport(0, 0, 100, 50);
    EXPECT_EQ(play->m_viewport.width, 100);
    EXPECT_FLOAT_EQ(play->m_viewport.aspectRatio, 2.0f);
    EXPECT_TRUE(play->m_viewport.custom);
    screen.ResetTableViewport();
    EXPECT_FALSE(play->m_viewport.custom);

    // The operator menu opens over the table, announced.
    OpMenuEvents events;
    cZoruzozStartOPMenuEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
        Qv::Delegate<void(cObjectPtr)>::create<&OpMenuEvents::OnEvent>(&events));
    screen.StartOpMenu();
    cZoruzozStartOPMenuEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(&events);
    EXPECT_EQ(events.count, 1);
    EXPECT_TRUE(host.IsOperatorMenuOpen());

    flow->removeFrom();
    flow->destroy();
    delete flow;
    gameFlow.setFlowManager(nullptr);
    EXPECT_EQ(screen.GetPlayTableID(), -1);
    TableGame::gameType = 0;
}

// A restart loads the table's next flow object while the previous one is
// still current; when the previous one goes, the next one's display objects
// (in the store the tables share) stay, and the change finishes cleanly
// (the texture cleanup reads the next table's display textures).
TEST(TableFlow, ARestartKeepsTheNextTablesDisplayWhenThePreviousGoes)
{
    Qv::FlowManager flows;
    GameFlowObject_Table* first = startTable(flows, 0);
    ASSERT_NE(first, nullptr);
    auto* next = new GameFlowObject_Table;
    ASSERT_TRUE(next->setMetaInfo(sampleTable(), 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
    flows.change(*next);
    next->FinishLoading();
    ASSERT_EQ(finishChange(flows), Qv::FlowManager::Result_Changed);
    ASSERT_TRUE(next->HasPlayTable());
    EXPECT_EQ(GameFlowObject_Table::m_Instance, next);
    // The next table plays on with its display.
    for (int i = 0; i < 3; ++i)
        next->process(1.0f / 60.0f);
    Qv::bitmapRepository.cleanup();
    next->removeFrom();
    next->destroy();
    delete next;
    gameFlow.setFlowManager(nullptr);
}

// The memory of the dot-matrix store: the blocks before the current one in
// full, the used part of the current one, and the large pieces.
static long long dotMatrixStoreBytes()
{
    const long long blocks = gameAllocator.getBlockCount();
    return (blocks > 0 ? (blocks - 1) * BlockObstackAllocator::kBlockSize + gameAllocator.getUsed() : 0) +
           gameAllocator.getLargeCount();
}

TEST(TableFlow, ReloadingTheTableKeepsTheDotMatrixStoreAtOneTablesSize)
{
    // "Play again" on the result screen makes a new table while the old one
    // still plays; the old one goes once the new one is current.
    // The stores start empty: a table host made without a flow object
    // leaves its display's pieces in them.
    dotMatrixImageRepository.destroy();
    gameAllocator.destroy();
    Qv::FlowManager flows;
    GameFlowObject_Table* current = startTable(flows, 0);
    ASSERT_NE(current, nullptr);
    for (int i = 0; i < 3; ++i)
        current->process(1.0f / 60.0f);
    const long long oneTable = dotMatrixStoreBytes();
    const Qv::s32 oneTablesImages = dotMatrixImageRepository.getCount();
    EXPECT_GT(oneTable, 0);
    for (int reload = 0; reload < 4; ++reload) {
        SCOPED_TRACE(reload);
        auto* next = new GameFlowObject_Table;
        ASSERT_TRUE(next->setMetaInfo(sampleTable(), 0, Qv::PureString("table.qvm"), Qv::PureString("score.qvm")));
        flows.change(*next);
        next->FinishLoading();
        ASSERT_EQ(finishChange(flows), Qv::FlowManager::Result_Changed);
        ASSERT_TRUE(next->HasPlayTable());
        for (int i = 0; i < 3; ++i)
            next->process(1.0f / 60.0f);
        current = next;
        EXPECT_EQ(dotMatrixStoreBytes(), oneTable);
        EXPECT_EQ(dotMatrixImageRepository.getCount(), oneTablesImages);
    }
    Qv::bitmapRepository.cleanup();
    current->removeFrom();
    current->destroy();
    EXPECT_TRUE(gameAllocator.isEmpty());
    delete current;
    gameFlow.setFlowManager(nullptr);
}
