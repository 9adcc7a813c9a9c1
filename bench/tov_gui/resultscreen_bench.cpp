// The single-game result screen's frame (process and pre-render of the GUI
// root, nothing drawn) on the program's result movie, over and over through
// a legal game's whole result: the eight count-ups (with a valid wizard
// score) and then the player's climb in the friends' list of the super
// score, from the 61st place to the 3rd of a board of 101 friends. When the
// climb has finished the same game's result starts again (its events set up
// anew, as at a new game's end). Goals: the CPU time per frame is reported;
// after the first rounds no frame allocates (counted with the counting
// allocator; the setting up of each new result is counted apart).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"
#include "bench/tov_gui/guibenchlayers.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "Process/FriendsLBInfoHolder.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/ZoruzozFinishSingleGameProcess.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultLBDesc.h"
#include "TOV_GUI/Screens/ZIR2/SingleResultScreen.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "TOV_GUI/TOVMenuObject.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "display_manager.h"
#include "online_services.h"
#include "render/uploadrepository.h"
#include "table_info.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr long long kPlayer = 777;
constexpr int kEntries = FriendsLBData::MaxEntries;
constexpr int kStart = 60;
constexpr long long Score(int index) { return 1000LL * (kEntries - index); }

class BenchMenu : public cTOVMenuObject {};

// The signed-in player the friends' list looks for.
class PlayerOnline : public cOnlineServices {
public:
    int GetGameServerState() const override { return 4; }
    long long GetGameServerUserID() const override { return kPlayer; }
    void GetGameServerUserName(Qv::Ucs2& name) const override { name = Qv::Ucs2(); }
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return m_Event; }
    bool IsInternetAvailable() override { return true; }
    void StartConnectToGameServer(const sQGSConnectConfig&) override {}

private:
    PlatformLib::Event<void(int)> m_Event;
};

struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        SetOnlineServices(&online);
        folder = (std::filesystem::temp_directory_path() / ("zzbench-result." + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        auto configs = zzbench::FolderMembers(std::string(ZZ_GUI_SOURCE_DIR) + "configs");
        configs.emplace_back("preinit.cfg", zzbench::Bytes("\n"));
        configs.emplace_back("bench_bg.cfg", zzbench::Bytes("Root = { Class = cGUIQVModelNode File = lb_screen.qvm\n"
                                                            "  Home = { Class = cGUIQVGroupNode }\n"
                                                            "  Back = { Class = cGUIQVGroupNode } }\n"));
        configs.emplace_back(
            "bench_menu.cfg",
            zzbench::Bytes("Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
                           "  RenderToPrimary = 1 BackgroundMovie = bench_bg.cfg\n"
                           "  ResultScreen = { Movie = result_screen.cfg\n"
                           "    Handler = { Class = cSingleResultScreen UseBackButton = 0 UseHomeButton = 0 "
                           "ShowTop = 2 } } }\n"));
        std::error_code error;
        std::filesystem::copy_file(std::string(ZZ_PROGRAM_DATA_DIR) + "gui.qvp", folder + "/gui.qvp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ok = !error && zzbench::WritePackage(folder + "/gui_cfg.qvp", configs);
        if (!ok)
            return;
        gApplet.SetGameDataPath(Qv::PureString((folder + "/").c_str()));
        displayManager.m_Width = 320;
        displayManager.m_Height = 240;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        zzbench::AddMessageBoxLayers();
        menu = new BenchMenu;
        menu->CreateFrom(Qv::PureString("bench_menu.cfg"));
        menu->addTo(load);
        menu->initialize(upload);
        menu->upload();
        menu->postInitialize();
        screens = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ok = screens != nullptr;
    }

    PlayerOnline online;
    std::string folder;
    bool ok = false;
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    BenchMenu* menu = nullptr;
    cTOVScreenLayer* screens = nullptr;
};

Environment& Env()
{
    static Environment* environment = new Environment;
    return *environment;
}

// The friends' super scores: the player at the 61st place.
void SetBoard()
{
    Qv::SharedPointer<FriendsLBData> data(new FriendsLBData());
    data->m_ViewID = SingleResultLBDesc::SuperScoreBoard;
    static const Qv::u16 name[] = {'f', 'r', 'i', 'e', 'n', 'd'};
    for (int i = 0; i < kEntries; ++i)
        data->Add(PlatformLib::OnlineID(i == kStart ? kPlayer : i + 1), Score(i), i + 1, Qv::PureUcs2(name, 6));
    data->FindOwnIndex(kPlayer);
    FriendsLBInfoHolder::FindOrCreateNode(SingleResultLBDesc::SuperScoreBoard)->SetData(data);
}

// A finished legal game above the table's best, the super score up from the
// 61st place to between the 2nd and the 3rd, a valid wizard score.
PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> FinishedGame()
{
    PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> process(
        new cZoruzozFinishSingleGameProcess(7, 5000000, 0, false, true));
    process->Start();
    for (int i = 0; i < 10 && process->GetState() != PlatformLib::eProcessState::Finished; ++i)
        PlatformLib::gProcessManager.Update();
    cZoruzozScoreCounter& c = process->GetScoreCounter();
    c.m_Score = 5000000;
    c.m_PreviousBest = 3000000;
    c.m_OthersSum = 120000000;
    c.m_Multiplier = 1;
    c.m_MultiplierSum = 3;
    c.m_PreviousTotalPublic = Score(kStart);
    c.m_TotalPublic = Score(2) + 500;
    c.m_FriendsSum = 1234567;
    c.m_FriendsDone = true;
    c.m_FriendsResult = 3 * (c.m_TotalPublic + c.m_FriendsSum);
    return process;
}

void BM_ResultScreenCountUpsAndClimb(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the bench's GUI packages could not be made");
        return;
    }
    SetBoard();
    TableInfo table{};
    table.contextId = 7;
    table.leaderboardIdAllTime = 300;
    const PlatformLib::PPtr<cZoruzozFinishSingleGameProcess> game = FinishedGame();
    if (game->GetState() != PlatformLib::eProcessState::Finished) {
        state.SkipWithError("the end-of-game process did not finish");
        return;
    }
    GUI::cGUIScreen* shown = env.screens->GetScreenByName(Qv::PureString("ResultScreen"));
    auto* screen = shown ? dynamic_cast<cSingleResultScreen*>(shown->GetHandler()) : nullptr;
    if (!screen) {
        state.SkipWithError("no result screen");
        return;
    }
    screen->OnGameEnd(game.Get(), &table);
    env.screens->Activate(Qv::PureString("ResultScreen"), cSingleResultScreen::NewResult);
    int events = 0;
    long rounds = 0;
    long frames = 0;
    long restartAllocations = 0;
    auto frame = [&] {
        if (screen->IsSetupDone() && !screen->GetEvents().HasCurrentEvent()) {
            // The same game's result once more (as a new game's end: not
            // counted as a frame's).
            const long before = zztest::allocationCount.load();
            screen->OnGameEnd(game.Get(), &table);
            screen->SetupEvents();
            screen->GetEvents().StartProcessing();
            restartAllocations += zztest::allocationCount.load() - before;
            ++rounds;
        }
        env.menu->process(1.0f / 60.0f);
        env.menu->prerender();
        if (screen->IsSetupDone())
            events = std::max(events, screen->GetEvents().GetEventCount());
    };
    // Warm-up: three whole results.
    for (int i = 0; i < 20000 && rounds < 3; ++i)
        frame();
    if (rounds < 3 || events != 9) {
        state.SkipWithError("the result did not run its eight count-ups and the climb");
        return;
    }
    rounds = 0;
    restartAllocations = 0;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    zztest::countAllocations = false;
    state.counters["events"] = events;
    state.counters["frames_per_result"] = rounds > 0 ? double(frames) / double(rounds) : 0.0;
    state.counters["allocs_per_frame"] = benchmark::Counter(
        double(zztest::allocationCount.load() - restartAllocations), benchmark::Counter::kAvgIterations);
    state.counters["allocs_per_result_setup"] = rounds > 0 ? double(restartAllocations) / double(rounds) : 0.0;
}
BENCHMARK(BM_ResultScreenCountUpsAndClimb)->Unit(benchmark::kMicrosecond);

} // namespace
