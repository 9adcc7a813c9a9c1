// The context button bar shown with three buttons while a screen hands it
// its set again every frame: an equal set (the usual case) must leave the
// buttons alone, so a frame costs the bar's own processing only; against
// it, a frame whose set differs in one caption (the rebuild through the
// buttons' disappearance). On the program's own bar movie and kinds.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include "GUI/GUI.h"
#include "TOV_GUI/Layers/ButtonLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/config.h"
#include "base/loadrepository.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct BarRig {
    BarRig()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        bar = Qv::SharedPointer<cButtonLayer>(new cButtonLayer);
        bar->SetMovie(Qv::String("button_bar.cfg"));
        Qv::Config config;
        Qv::TextFileMessages messages;
        config.load(Qv::PureString("Buttons = [ { Button = 0 Texture = button_kind0.qvt Size = 0.3 }\n"
                                   "  { Button = 1 Texture = button_kind1.qvt Size = 0.3 }\n"
                                   "  { Button = 2 Texture = button_kind2.qvt Size = 0.3 } ]\n"),
                    messages);
        for (Qv::s32 i = 0; i < config.getCount(); ++i)
            bar->SerializeCustom(config.getNode(i), nullptr);
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        bar->Initialize(repository, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        bar->PostInitialize();
        for (cButtonLayer::cButtonSet* s : {&shown, &other}) {
            s->AddButton(0, Qv::PureString("SHORTCUT_SAMPLE_SELECT"));
            s->AddButton(1, Qv::PureString("SHORTCUT_SAMPLE_BACK"));
            s->AddButton(2, Qv::PureString("SHORTCUT_SAMPLE_OPTIONS"));
        }
        other.m_Buttons[2].m_CaptionKey.set(Qv::PureString("SHORTCUT_SAMPLE_SELECT"));
        bar->ChangeButtons(shown);
        bar->Activate(0);
        Settle();
    }
    ~BarRig()
    {
        bar->Destroy();
        bar = Qv::SharedPointer<cButtonLayer>();
        repository.removeAll();
        // The GUI ends, and the materials its movies left go before the
        // engine's pools end with the process.
        GUI::gGUI.Shutdown();
        Qv::materialRepository.cleanup();
    }
    bool Settle()
    {
        for (int i = 0; i < 600 && bar->GetState() != cButtonLayer::StateShown; ++i)
            bar->Process(kFrame);
        return bar->GetState() == cButtonLayer::StateShown;
    }

    Qv::LoadRepository repository;
    Qv::SharedPointer<cButtonLayer> bar;
    cButtonLayer::cButtonSet shown;
    cButtonLayer::cButtonSet other;
};

void BM_ButtonBarEqualSetEachFrame(benchmark::State& state)
{
    BarRig rig;
    rig.bar->ChangeButtons(rig.shown);
    rig.Settle();
    if (rig.bar->GetState() != cButtonLayer::StateShown) {
        state.SkipWithError("the bar did not show");
        return;
    }
    for (auto _ : state) {
        rig.bar->ChangeButtons(rig.shown);
        rig.bar->Process(kFrame);
    }
    if (rig.bar->GetState() != cButtonLayer::StateShown)
        state.SkipWithError("an equal set rebuilt the bar");
}
BENCHMARK(BM_ButtonBarEqualSetEachFrame)->Unit(benchmark::kMicrosecond);

void BM_ButtonBarCaptionChange(benchmark::State& state)
{
    BarRig rig;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        rig.bar->ChangeButtons(flip ? rig.other : rig.shown);
        if (!rig.Settle()) {
            state.SkipWithError("the bar did not settle after a rebuild");
            break;
        }
    }
}
BENCHMARK(BM_ButtonBarCaptionChange)->Unit(benchmark::kMicrosecond);

} // namespace
