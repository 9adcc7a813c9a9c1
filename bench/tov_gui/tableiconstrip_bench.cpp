// The table icon strip of 50 tables kept scrolling: fast drags released
// with speed (flicks) and button steps (Next, then Prev back) over and over,
// on the program's own GUI packages ("tableiconstrip.cfg" and its sixty
// copies of "table_icon.cfg"), without rendering: the strip's update with
// its icons and the movies' processing per frame. Goal: under 1 ms CPU per
// frame, and after the first pass no allocation in any frame (counted with
// the counting allocator).
#include <benchmark/benchmark.h>

#include "bench/tov_gui/guibenchengine.h"

#include <algorithm>
#include <memory>

#include "GUI/GUI.h"
#include "GUI/GUIInputData.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/CTRTableCollectionComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "base/qvp.h"
#include "base/typeinfo.h"
#include "render/bitmaprepository.h"
#include "scene/materialrepository.h"
#include "scene/scene.h"
#include "table_info_holder.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kTables = 50;
constexpr float kFrame = 1.0f / 60.0f;
// One pass: a flick to the right, steps to the right, a flick back, steps
// back.
constexpr int kPassFrames = 240;

struct StripRig {
    StripRig()
    {
        zzbench::startGuiEngine();
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        GUI::gGUI.Initialize(new cTOVGUIParamHolder);

        gTableInfoHolder.entries.removeAll();
        for (int i = 0; i < kTables; ++i) {
            Qv::SharedPointer<cTableInfoBase> entry(new cTableInfoBase(1000 + i));
            entry->state = cTableInfoBase::kInstalled;
            entry->owned = true;
            entry->purchaseGroup = static_cast<Qv::s8>(i % 7 == 0 ? i / 7 : -1);
            gTableInfoHolder.entries.add(entry);
        }
        gTableInfoHolder.tableCount = kTables;
        gActiveTableID = 1000;

        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        movie = Qv::SharedPointer<cGUIQVMovie>(new cGUIQVMovie(Qv::PureString("tableiconstrip.cfg")));
        movie->Initialize(repository, &lib, &scene);
        strip = new cCTRTableCollectionComponent(&group, movie, Qv::PureString("Root"), 1);
        group.Initialize();
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        movie->PostInitialize();
        movie->Show();
        group.PostInitialize();
        strip->AddTo(&touch);
        group.Activate();
    }
    ~StripRig()
    {
        group.Deactivate();
        group.Deactivated();
        movie->Hide();
        gTableInfoHolder.entries.removeAll();
        gTableInfoHolder.tableCount = 0;
    }

    // The touch and its gestures at x, with rays straight into the strip.
    template<class Event>
    static void Aim(Event& event, float x)
    {
        event.m_Flags = Event::FlagRayValid;
        event.m_TouchId = 7;
        event.m_RayOrigin[0] = x;
        event.m_RayOrigin[1] = 0.3f;
        event.m_RayOrigin[2] = 2.0f;
        event.m_RayDirection[2] = -4.0f;
    }
    void Touch(Qv::u32 type, Qv::u32 gesture, float x)
    {
        GUI::sTouchEventData event;
        Aim(event, x);
        event.m_Type = type;
        touch.OnTouch(event);
        GUI::sGestureData move;
        Aim(move, x);
        move.m_Type = gesture;
        touch.OnGesture(move);
    }

    // A fast drag over six frames, released while moving.
    void FlickStep(int frame, float direction)
    {
        if (frame == 0)
            Touch(GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, 0.0f);
        else if (frame < 6)
            Touch(GUI::sTouchEventData::Move, GUI::GESTURE_MOVE_H, -direction * 0.25f * static_cast<float>(frame));
        else if (frame == 6)
            Touch(GUI::sTouchEventData::End, GUI::GESTURE_SCROLL_END, -direction * 1.5f);
    }

    void Frame(int n)
    {
        const int t = n % kPassFrames;
        if (t < 60)
            FlickStep(t, 1.0f);
        else if (t < 120 && t % 12 == 0)
            strip->Next();
        else if (t >= 120 && t < 180)
            FlickStep(t - 120, -1.0f);
        else if (t >= 180 && t % 12 == 0)
            strip->Prev();
        touch.Update(kFrame);
        group.Update(kFrame);
        movie->Process(kFrame);
    }

    Qv::LoadRepository repository;
    Qv::Fp::Scene scene;
    Qv::SharedPointer<cGUIQVMovie> movie;
    GUI::cGUIComponentGroup group;
    GUI::cGUITouchHandler touch;
    cCTRTableCollectionComponent* strip = nullptr;
};

void BM_TableStripScrolling(benchmark::State& state)
{
    auto rig = std::make_unique<StripRig>();
    if (rig->strip->IsInert()) {
        state.SkipWithError("the strip's icons did not load");
        return;
    }
    int n = 0;
    // The first pass meets every column once.
    for (; n < kPassFrames; ++n)
        rig->Frame(n);
    int lowest = rig->strip->GetFirstColumn();
    int highest = lowest;
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        rig->Frame(n++);
        lowest = std::min(lowest, rig->strip->GetFirstColumn());
        highest = std::max(highest, rig->strip->GetFirstColumn());
    }
    zztest::countAllocations = false;
    const long long allocations = zztest::allocationCount.load();
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations));
    state.counters["columns"] = benchmark::Counter(static_cast<double>(highest - lowest));
    if (allocations != 0)
        state.SkipWithError("a scrolling frame allocated");
    if (highest == lowest && state.iterations() > kPassFrames)
        state.SkipWithError("the strip did not scroll");
    rig.reset();
    GUI::gGUI.Shutdown();
    // The materials of the icons' models go before the program's end.
    Qv::materialRepository.cleanup();
}
BENCHMARK(BM_TableStripScrolling)->Unit(benchmark::kMicrosecond);

} // namespace
