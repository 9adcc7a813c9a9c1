// The multi-offer popup's tiles, one frame at a time, with four watch-ad
// tiles counting down on a synchronised server clock that moves on a frame
// each time (their waiting times formatted into their fixed buffers, the
// local-time conversion, the enabled checks) and a fifth tile in its slide.
// No movie: the tiles' own work without the renderer. Then the whole popup
// on the program's own movie, shown by a popup layer bound as the program
// binds it: its screen's per-frame update (the touch handler, the tiles,
// the handler's countdown) with the watch-ad tile and three purchase tiles
// on show, the watch-ad tile and the popup's countdown both counting down.
// Goal: no allocation in any frame (counted with the counting allocator);
// the CPU time per frame is reported (the operators count in the program's
// other file).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <cstdlib>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "Process/MEK/KOROnlineConfig.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "Process/PlatformLib/Time.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/Layers/GUIPopupScreenLayer.h"
#include "TOV_GUI/Screens/MEK/MEKMultiOfferPopupScreen.h"
#include "TOV_GUI/Screens/MEK/MEKOfferComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/config.h"
#include "base/loadrepository.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "tests/support/allocationcount.h"

namespace {

PlatformLib::DateTime s_Now;

const cMEKAdOfferComponent::sClock kClock = {[] { return true; }, [] { return s_Now; }};

void BM_MultiOfferTilesCountingDown(benchmark::State& state)
{
    s_Now.Set(2026, 12, 18, 6, 30, 0, 0);
    cMEKAdOfferComponent::SetClock(&kClock);
    const Qv::s64 local = s_Now.ToLocalTime().ToQvTime().getValue();
    cMEKAdOfferComponent tiles[4];
    for (int i = 0; i < 4; ++i) {
        cKOROnlineConfig::sBoosterOffer offer;
        offer.m_Kind = cKOROnlineConfig::sBoosterOffer::KindWatchAd;
        offer.m_Amount = 3;
        offer.m_AvailableFrom = Qv::BigTime(local + Qv::BigTime::fromSeconds(3600 * (i + 1)).getValue());
        tiles[i].Activate();
        tiles[i].Setup(0, offer, i);
    }
    cMEKIncrementalPurchaseOfferComponent step;
    step.Activate();
    const PlatformLib::DateTimeSpan frame = PlatformLib::DateTimeSpan::FromSeconds(1.0 / 60.0);
    auto restartSlide = [&step] {
        step.m_LayoutAnimating = 1;
        step.m_LayoutProgress = 0.0f;
    };
    restartSlide();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        s_Now += frame;
        for (cMEKAdOfferComponent& tile : tiles)
            tile.Update(1.0f / 60.0f);
        if (!step.m_LayoutAnimating)
            restartSlide();
        step.Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(tiles[3].GetTimerText().length());
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a frame allocated");
    cMEKAdOfferComponent::SetClock(nullptr);
}
BENCHMARK(BM_MultiOfferTilesCountingDown);

// A price lookup the store never answers: the purchase tiles keep "BUY".
class PendingLookup : public cQPGetPriceOfSKUProcess {
public:
    explicit PendingLookup(const Qv::PureString& productId) : cQPGetPriceOfSKUProcess(productId) {}
    bool OnWork(double) override { return false; }
    void SetAnswer(float, const Qv::PureString&, const Qv::PureUcs2&, const Qv::PureUcs2&) override {}
};

const cMEKMultiOfferPopupScreen::sServices kPendingStore = {
    [](const Qv::PureString& productId) {
        return PlatformLib::PPtr<cQPGetPriceOfSKUProcess>(new PendingLookup(productId));
    },
    [](const Qv::PureString&, int, float, const Qv::String&, bool) {
        return PlatformLib::PPtr<cMEKBuyBoosterProcess>();
    },
};

std::string Ascii(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += char(text.units()[i]);
    return out;
}

double s_ProcessNow = 1000.0;
double ProcessNow() { return s_ProcessNow; }

// The program's popup layer over its offer backdrop with the multi-offer
// popup bound as the program's layer configuration binds it.
cGUIPopupScreenLayer* MakePopupLayer()
{
    const std::string text = "PopupScreens = { Class = cGUIPopupScreenLayer Priority = 90 Camera = Cam_GUI "
                             "LandscapeMovie = offer_bg.cfg PortraitMovie = offer_bg_p.cfg "
                             "MultiOfferScreen = { Handler = { Class = cMEKMultiOfferPopupScreen BackEnabled = 1 } "
                             "Movie = multioffer_booster.cfg MovieP = multioffer_booster_p.cfg } }";
    Qv::Config config;
    Qv::TextFileMessages messages;
    config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages);
    cConfigSerializer serializer;
    serializer.Create(config);
    if (serializer.GetRoots().getCount() != 1)
        return nullptr;
    // The GUI root owns the layer from here on.
    return serializer.GetRoots()[0].Cast<cGUIPopupScreenLayer>();
}

// The popup open with a watch-ad offer a day away and three plain packs.
// One rig for every run of the benchmark, kept until the process exits.
struct PopupRig {
    PopupRig()
    {
        zzbench::startGuiEngine();
        PlatformLib::Time::SetClock(&ProcessNow);
        s_Now.Set(2026, 12, 18, 6, 30, 0, 0);
        cMEKAdOfferComponent::SetClock(&kClock);
        cMEKMultiOfferPopupScreen::SetServices(&kPendingStore);
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);
        layer = MakePopupLayer();
        if (!layer)
            return;
        GUI::gGUI.AddGUILayer(layer);
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        layer->Initialize(repository, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        layer->PostInitialize();
        for (int i = 0; i < 10; ++i)
            Frame();

        cKOROnlineConfig::sOfferList list;
        list.m_SKU.SetProductId(Qv::PureString("com.bench.buyin5"));
        list.m_SKU.m_BoosterIndex = 0;
        list.m_SKU.m_PackSize = 5;
        const Qv::s64 local = s_Now.ToLocalTime().ToQvTime().getValue();
        cKOROnlineConfig::sBoosterOffer& ad = list.m_Offers[list.m_Count++];
        ad.m_Kind = cKOROnlineConfig::sBoosterOffer::KindWatchAd;
        ad.m_Amount = 3;
        ad.m_AvailableFrom = Qv::BigTime(local + Qv::BigTime::fromSeconds(kAdWait).getValue());
        for (int i = 0; i < 3; ++i) {
            cKOROnlineConfig::sBoosterOffer& pack = list.m_Offers[list.m_Count++];
            pack.m_Kind = cKOROnlineConfig::sBoosterOffer::KindBuyDefaultPack;
            pack.m_PackSize = Qv::u8(5 * (i + 1));
        }
        instance = new cMEKMultiOfferMBoxInstance(list, kCountdown, false);
        cGUIMsgBoxHandler::Get()->OpenMsgBox(instance.Get(), 0);
        for (int i = 0; i < 600 && !screen; ++i) {
            Frame();
            GUI::cGUIScreen* current = layer->GetCurrentScreen();
            if (current && current->GetState() == GUI::cGUIScreen::StateActive)
                screen = current;
        }
        popup = screen ? dynamic_cast<cMEKMultiOfferPopupScreen*>(screen->GetHandler()) : nullptr;
        // The first frames' one-time work is done before anything counts.
        for (int i = 0; i < 30; ++i)
            Frame();
        start = s_Now;
        // The popup and its GUI go before the engine's own ends at exit
        // (left to them, the movies would go after the scenes and material
        // pools they use).
        std::atexit([] { Get().Close(); });
    }
    static PopupRig& Get()
    {
        static PopupRig* rig = new PopupRig;
        return *rig;
    }
    void Close()
    {
        if (!instance)
            return;
        cGUIMsgBoxHandler::Get()->CloseMsgBox(instance.Get());
        for (int i = 0; i < 600 && (instance->m_Open || instance->m_Held || layer->GetCurrentScreen()); ++i)
            Frame();
        // As a menu's end: the layer's screens and movies in its own order,
        // the GUI root, then the materials and pictures the movies left
        // while their pools are still there.
        layer->Destroy();
        GUI::gGUI.Shutdown();
        Qv::materialRepository.cleanup();
        Qv::bitmapRepository.cleanup();
    }
    // One frame of the program: the processes (the box channels), the GUI.
    static void Frame()
    {
        s_ProcessNow += 1.0 / 60.0;
        s_Now += PlatformLib::DateTimeSpan::FromSeconds(1.0 / 60.0);
        PlatformLib::gProcessManager.Update();
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
    }
    int ShownTiles() const
    {
        int shown = 0;
        for (int id = 0; popup && id < popup->GetOfferComponentCount(); ++id)
            shown += popup->GetOfferComponent(id)->IsActive() ? 1 : 0;
        return shown;
    }

    static constexpr int kAdWait = 24 * 3600;
    // A day: far longer than any run, and fine enough in a float for a
    // frame's step to tell.
    static constexpr int kCountdown = 24 * 3600;
    PlatformLib::DateTime start;
    Qv::LoadRepository repository;
    cGUIPopupScreenLayer* layer = nullptr;
    PlatformLib::PPtr<cMEKMultiOfferMBoxInstance> instance;
    GUI::cGUIScreen* screen = nullptr;
    cMEKMultiOfferPopupScreen* popup = nullptr;
};

void BM_MultiOfferPopupCountingDown(benchmark::State& state)
{
    PopupRig* rig = &PopupRig::Get();
    if (!rig->popup || rig->ShownTiles() != 4) {
        state.SkipWithError("the multi-offer popup did not show its four tiles");
        return;
    }
    // Each run starts from the same clocks: the watch-ad tile and the
    // popup's countdown a day from their ends.
    s_Now = rig->start;
    rig->instance->m_RemainingTime = float(PopupRig::kCountdown);
    rig->screen->Update(0.0f);
    auto* ad = static_cast<cMEKAdOfferComponent*>(rig->popup->GetOfferComponent(0));
    const std::string timerBefore = Ascii(ad->GetTimerText());
    const float remainingBefore = rig->instance->m_RemainingTime;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        s_Now += PlatformLib::DateTimeSpan::FromSeconds(1.0 / 60.0);
        rig->screen->Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(rig->popup->GetCounterText().length());
    }
    zztest::countAllocations = false;
    const long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    if (allocations != 0)
        state.SkipWithError("a frame allocated");
    if (!rig->instance->m_Open || rig->layer->GetCurrentScreen() != rig->screen)
        state.SkipWithError("the popup closed during the run");
    // Both clocks ran: the popup's countdown and the watch-ad tile's wait.
    if (rig->instance->m_RemainingTime >= remainingBefore ||
        (state.iterations() >= 120 && Ascii(ad->GetTimerText()) == timerBefore))
        state.SkipWithError("the popup did not count down");
}
BENCHMARK(BM_MultiOfferPopupCountingDown);

} // namespace
