// The table collection's icons at rest, as every frame of the collection
// screen has them: 64 active icons on the program's own icon movie (one
// loaded, the others its clones), each showing an installed table with
// three achievements and a friends' board with data, one of them selected
// (it flashes every five seconds). The achievement counter and the boards'
// update stamps stay unchanged, so no icon redraws its marks. Goal: no
// allocation in any frame (counted with the counting allocator); the CPU
// time of the 64 updates per frame is reported.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <cstdlib>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Components/GUIComponent.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/FriendsLBInfoHolder.h"
#include "achievement_handler.h"
#include "TOV_GUI/Components/CollectionIconComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "display_manager.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "table_info.h"
#include "table_info_holder.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kIcons = 64;
constexpr int kFirstTable = 100;
constexpr int kAchievements = 3;

class IconGroup : public GUI::cGUIComponentGroup {
public:
    void OnComponentEvent(int, int) override {}
};

// The GUI on the program's packages, the catalogue and the icons, once.
struct Environment {
    Environment()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        displayManager.m_Width = 320;
        displayManager.m_Height = 240;
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);

        for (int i = 0; i < kIcons; ++i) {
            TableInfo info;
            info.contextId = kFirstTable + i;
            info.guiIndex = i;
            info.appVersion = 60;
            for (int a = 0; a < TableInfo::kAchievements; ++a)
                info.systemAchievements[a] = a < kAchievements ? 1000 + kAchievements * i + a : -1;
            tableInfo.add(info);
        }
        gTableInfoHolder.Init();
        for (int i = 0; i < kIcons; ++i)
            if (i % 2 == 0)
                cZoruzozAchievementHandler::Get().SetUnlocked(1000 + kAchievements * i);
        board = Qv::SharedPointer<FriendsLBNode>(new FriendsLBNode(1));
        board->m_Scores.add(10);
        board->m_Scores.add(5);
        board->m_Own = 0;
        board->m_HasData = true;
        board->m_UpdateTime = 1.0f;
        FriendsLBInfoHolder::SetLBDataForTest(board);

        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        Qv::SharedPointer<cGUIQVMovie> source(new cGUIQVMovie(Qv::PureString("table_icon.cfg")));
        source->Initialize(load, &lib, &scene);
        for (int i = 0; i < kIcons; ++i)
            movies.push_back(i == 0 ? source : Qv::SharedPointer<cGUIQVMovie>(source->Clone()));
        lib.Initialize(false);
        lib.Upload();
        for (int i = 0; i < kIcons; ++i) {
            auto* icon = new cCollectionIconComponent(&group, movies[i], i);
            icon->PostInitialize();
            icon->Activate();
            icon->SetTableID(kFirstTable + i, nullptr, nullptr);
            icons.push_back(icon);
            ok = ok && !icon->IsInert() && icon->IsActive();
        }
        icons[0]->OnSelect(0, 1);
    }
    ~Environment() { FriendsLBInfoHolder::SetLBDataForTest(Qv::SharedPointer<FriendsLBNode>()); }

    bool ok = true;
    Qv::LoadRepository load;
    Qv::Fp::Scene scene;
    IconGroup group;
    Qv::SharedPointer<FriendsLBNode> board;
    std::vector<Qv::SharedPointer<cGUIQVMovie>> movies;
    std::vector<cCollectionIconComponent*> icons;
};

Environment* s_Environment = nullptr;

Environment& Env()
{
    if (!s_Environment) {
        s_Environment = new Environment;
        // As the program ends: the icons, their movies and the GUI, then
        // the materials (the icons' copies among them) while the engine's
        // statics are still there.
        std::atexit([] {
            delete s_Environment;
            GUI::gGUI.Shutdown();
            Qv::MaterialRepository::shutdown();
        });
    }
    return *s_Environment;
}

void Frame(Environment& env)
{
    for (cCollectionIconComponent* icon : env.icons)
        icon->Update(1.0f / 60.0f);
}

void BM_CollectionIconsFrame(benchmark::State& state)
{
    Environment& env = Env();
    if (!env.ok) {
        state.SkipWithError("the icons did not come up on the program's icon movie");
        return;
    }
    // The selection plays out and the status badges settle into their loop.
    for (int i = 0; i < 120; ++i)
        Frame(env);
    if (env.icons[0]->GetState() != cCollectionIconComponent::StateIdle) {
        state.SkipWithError("the selected icon did not settle");
        return;
    }
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    long frames = 0;
    for (auto _ : state) {
        Frame(env);
        ++frames;
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    state.counters["icons"] = kIcons;
    state.counters["flashes"] = static_cast<double>(frames / 300);
    if (allocations != 0)
        state.SkipWithError("a frame of the icons allocated");
}
BENCHMARK(BM_CollectionIconsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
