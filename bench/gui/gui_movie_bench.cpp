// Processing and validating a shown UI movie of 200 nodes once a frame,
// with nothing moving and with one node moving each frame (its mark
// cleared, so only its subtree takes its placement again); allocations per
// frame are counted (goal: none).
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/loadrepository.h"
#include "guibench.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"

namespace {

// 20 text groups of 4 sub texts and 20 groups of 4 dynamic texts under a
// group root: 1 + 20 x 5 + 20 x 5 - 1 = 200 nodes.
Qv::SharedPointer<cGUIQVMovie> TwoHundredNodes(Qv::Fp::Scene& scene)
{
    guibench::Font();
    // The class records, as the application's start does.
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    std::string text = "Root = { Class = cGUIQVGroupNode\n";
    for (int g = 0; g < 20; ++g) {
        text += "  S" + std::to_string(g) + " = { Class = cGUIQVTextGroupNode Font = bench.fnt\n";
        for (int t = 0; t < 4; ++t)
            text += "    T" + std::to_string(t) + " = { Class = cGUIQVSubTextNode OffsetX = 0." + std::to_string(2 * t) +
                    " SizeX = 0.2 SizeY = 1 }\n";
        text += "  }\n";
    }
    for (int g = 0; g < 20; ++g) {
        text += "  G" + std::to_string(g) + " = { Class = cGUIQVGroupNode\n";
        for (int t = 0; t < 4; ++t)
            text += "    D" + std::to_string(t) + " = { Class = cGUIQVDynamicTextNode Font = bench.fnt }\n";
        text += "  }\n";
    }
    text += "  Last = { Class = cGUIQVDynamicTextNode Font = bench.fnt }\n";
    std::ofstream(guibench::Folder() + "bench_movie.cfg") << text << "}\n";
    static Qv::LoadRepository repository;
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("bench_movie.cfg")));
    movie->Initialize(repository, &GUI::gGUI.GetGraphicsLib(), &scene);
    movie->PostInitialize();
    movie->Show();
    return movie;
}

void BM_MovieFrame(benchmark::State& state)
{
    Qv::Fp::Scene scene;
    Qv::SharedPointer<cGUIQVMovie> movie = TwoHundredNodes(scene);
    cGUIQVMovieNode* moving = state.range(0) ? movie->GetNode(Qv::PureString("Root.S7")) : nullptr;
    movie->Process(1.0f / 60.0f); // the first frame after Show
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        if (moving)
            moving->InvalidateWorldMatrix();
        movie->Process(1.0f / 60.0f);
    }
    zztest::countAllocations = false;
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    movie->Hide();
}
BENCHMARK(BM_MovieFrame)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
