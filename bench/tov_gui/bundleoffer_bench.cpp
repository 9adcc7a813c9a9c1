// The bundle offer on the program's own movie ("bundle_offer.cfg"), without
// rendering: (1) the bundle strip of 40 bundles dragged back and forth, so
// that every frame lays the icons out anew and hands icons between options
// (OnDialPositionChanged with icon recycling), and (2) the price count-down
// of a bundle of five tables, four of them owned, from the selection to the
// final figures with a fixed random seed (the frames it takes are reported
// as a counter). Goal: well under 1 ms CPU per strip frame.
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "Process/PlatformLib/Telemetry/GameServerTelemetry.h"
#include "TOV_GUI/Layers/BundlePurchase.h"
#include "TOV_GUI/Components/BundleComponents.h"
#include "TOV_GUI/Layers/BundleLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "base/random.h"
#include "bundle_definition.h"
#include "preview_table_info.h"
#include "render/bitmaprepository.h"
#include "table_info_holder.h"
#include "voz_handler.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kBundles = 40;
constexpr int kTables = 5;

cZoruzozLicenseHandler& Store() { return *cZoruzozLicenseHandler::Get(); }

void Price(const std::string& sku, float price)
{
    cZoruzozLicenseHandler::sSKUInfo info;
    info.m_Flags = cZoruzozLicenseHandler::FlagPriceKnown;
    info.m_Price = price;
    static const Qv::u16 pattern[] = {'$', '%', 'n'};
    info.m_PricePattern.set(pattern, 3);
    Store().SetSKUInfo(Qv::PureString(sku.c_str()), info);
}

struct OfferRig {
    OfferRig() : on(Qv::PureString("BundleBenchOn"), 9151, 0, true)
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);

        gTableInfoHolder.entries.removeAll();
        for (int i = 0; i < kTables; ++i) {
            const int id = 2000 + i;
            auto preview = std::make_unique<cPreviewTableInfo>();
            sOfferID& offer = preview->OfferIDs.add();
            offer.Type = 1;
            offer.ID = Qv::String(Qv::PureString(("bench.table." + std::to_string(id)).c_str()));
            Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(id));
            entry->preview = preview.get();
            entry->owned = i < kTables - 1;
            entry->state = cTableInfoBase::kInstalled;
            gTableInfoHolder.entries.add(entry);
            previews.push_back(std::move(preview));
            Price("bench.table." + std::to_string(id), 149000.0f);
        }
        VOZHandler::Get().m_Bundles.removeAll();
        for (int b = 0; b < kBundles; ++b) {
            Qv::SharedPointer<cBundleDefinition> bundle(new cBundleDefinition());
            bundle->ID = Qv::String(Qv::PureString(("bench" + std::to_string(b)).c_str()));
            bundle->Public = Qv::String(Qv::PureString("BundleBenchOn"));
            for (int i = 0; i < kTables; ++i)
                bundle->Tables.add(2000 + i);
            for (int k = 0; k <= kTables; ++k) {
                auto* sku = new cBundleSKUDefinition();
                sku->SKU = Qv::String(Qv::PureString(("bench.sku." + std::to_string(k)).c_str()));
                bundle->SKUs.add(sku);
                Price("bench.sku." + std::to_string(k), 599000.0f - 100000.0f * float(k));
            }
            VOZHandler::Get().m_Bundles.add(bundle);
        }

        layer = Qv::SharedPointer<cBundleLayer>(new cBundleLayer);
        layer->SetLayerName(Qv::PureString("Bundles"));
        layer->SetLandscapeMovie(Qv::String("bundle_offer.cfg"));
        layer->SetPortraitMovie(Qv::String("bundle_offer_p.cfg"));
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        layer->Initialize(repository, &lib);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        layer->PostInitialize();
        layer->Activate(Qv::PureString("Bench"));
        for (int i = 0; i < 600 && layer->GetState() != cBundleLayer::StateActive; ++i)
            Frame();
    }

    // What kept the offer closed.
    std::string Why()
    {
        return "the offer did not open: layer state " + std::to_string(int(layer->GetState())) + ", " +
               std::to_string(layer->GetBundleHandler().GetActiveBundleCount()) + " bundles on offer";
    }

    // One frame of the layer; its movie's clips advance by the frame.
    void Frame()
    {
        layer->Process(kFrame);
        layer->PreRender();
        if (layer->GetCurrentMovie() && layer->GetCurrentMovie()->IsShown())
            layer->GetCurrentMovie()->Process(kFrame);
    }

    PlatformLib::GameServerBoolParameter on;
    std::vector<std::unique_ptr<cPreviewTableInfo>> previews;
    Qv::LoadRepository repository;
    Qv::SharedPointer<cBundleLayer> layer;
};

// One rig for both benchmarks, started once and kept to the process's end
// (taking the offer's GUI down in the middle of the program's other
// benchmarks does not go cleanly yet).
OfferRig* Rig()
{
    static OfferRig* rig = new OfferRig;
    return rig;
}

void BM_BundleStripDragged(benchmark::State& state)
{
    OfferRig* rig = Rig();
    cBundleSwitchComponent* strip = rig->layer->GetBundleHandler().GetStrip();
    if (rig->layer->GetState() != cBundleLayer::StateActive || !strip) {
        state.SkipWithError(rig->Why().c_str());
        return;
    }
    strip->m_DragStart = strip->GetPosition();
    rig->layer->GetBundleHandler().ClearEvents();
    int n = 0;
    for (auto _ : state) {
        // Down the strip over 200 frames and back up over the next 200.
        const int t = n++ % 400;
        const float along = t < 200 ? float(t) : float(400 - t);
        strip->UpdateDialAnim(Qv::Point2_float(0.0f, along * 0.1f));
        rig->Frame();
    }
    state.counters["reference"] = float(strip->GetReferenceOptionIndex());
}
BENCHMARK(BM_BundleStripDragged);

void BM_BundleCountDown(benchmark::State& state)
{
    OfferRig* rig = Rig();
    cBundleLayerHandler& handler = rig->layer->GetBundleHandler();
    if (rig->layer->GetState() != cBundleLayer::StateActive) {
        state.SkipWithError(rig->Why().c_str());
        return;
    }
    double frames = 0.0;
    for (auto _ : state) {
        // A fresh opening counts the first bundle down again.
        state.PauseTiming();
        rig->layer->Deactivate();
        for (int i = 0; i < 600 && rig->layer->GetState() != cBundleLayer::StateInactive; ++i)
            rig->Frame();
        Qv::fastRandom.setState(115);
        rig->layer->Activate(Qv::PureString("Bench"));
        for (int i = 0; i < 600 && rig->layer->GetState() != cBundleLayer::StateActive; ++i)
            rig->Frame();
        state.ResumeTiming();
        int count = 0;
        while (handler.GetState() == cBundleLayerHandler::StateCounting && count < 100000) {
            rig->Frame();
            ++count;
        }
        frames = count;
    }
    state.counters["frames"] = frames;
}
BENCHMARK(BM_BundleCountDown);

} // namespace
