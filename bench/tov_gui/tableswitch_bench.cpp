// The scrolling table switch over 50 tables on the program's sample strip
// (seven pooled icon nodes, a window of five), kept moving in turns: a
// flick (30 frames of a drag, then the release and the snap), then eight
// key steps, each direction until the strip nears its end. One benchmark
// iteration is one frame: the switch's update and the movie's process.
// Goal: no allocation in any frame (counted with the counting allocator
// after a first whole cycle); the CPU time per frame is reported.
#include <benchmark/benchmark.h>

#include <string>

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "TOV_GUI/Components/TableSwitchComponent.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "applet.h"
#include "base/loadrepository.h"
#include "base/system.h"
#include "render/bitmaprepository.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"

namespace {

constexpr int kTables = 50;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kDragFrames = 30;
constexpr int kSteps = 8;
// A key press every few frames, as a held key repeats.
constexpr int kStepFrames = 4;

class Tables {
public:
    void Add(cTableSwitchComponent::OptionList& options)
    {
        for (int i = 0; i < kTables; ++i)
            options.add().m_TableId = 1000 + i;
    }
};

template<class Event>
Event RayEvent(Qv::u32 type, float x)
{
    Event event;
    event.m_Type = type;
    event.m_TouchId = 1;
    event.m_Flags = 1;
    event.m_RayOrigin[0] = x;
    event.m_RayOrigin[2] = 2.0f;
    event.m_RayDirection[2] = -4.0f;
    return event;
}

class Driver {
public:
    enum ePhase { eDrag, eSnap, eSteps, eSettle };

    Driver(cTableSwitchComponent& sw, cGUIQVMovie& movie) : m_Switch(sw), m_Movie(movie) {}

    void Frame()
    {
        cGUIDialSwitchTouchArea& area = m_Switch.GetTouchArea();
        switch (m_Phase) {
        case eDrag: {
            if (m_Count == 0) {
                GUI::sTouchEventData begin = RayEvent<GUI::sTouchEventData>(GUI::sTouchEventData::Begin, 0.0f);
                area.OnTouchEvent(begin);
                GUI::sGestureData down = RayEvent<GUI::sGestureData>(GUI::GESTURE_DOWN, 0.0f);
                area.OnGesture(down);
            }
            // Against the direction of travel, faster toward the release.
            const float x = -static_cast<float>(m_Direction) * 0.08f * static_cast<float>(m_Count + 1) *
                            (1.0f + static_cast<float>(m_Count) / 30.0f);
            if (m_Count < kDragFrames) {
                GUI::sTouchEventData move = RayEvent<GUI::sTouchEventData>(GUI::sTouchEventData::Move, x);
                area.OnTouchEvent(move);
                GUI::sGestureData gesture = RayEvent<GUI::sGestureData>(GUI::GESTURE_MOVE_H, x);
                area.OnGesture(gesture);
                m_LastX = x;
                ++m_Count;
            } else {
                GUI::sTouchEventData end = RayEvent<GUI::sTouchEventData>(GUI::sTouchEventData::End, m_LastX);
                area.OnTouchEvent(end);
                m_Phase = eSnap;
            }
            break;
        }
        case eSnap:
            if (m_Switch.GetState() == cDialSwitchBaseComponent::eState_Idle) {
                m_Phase = eSteps;
                m_Count = 0;
            }
            break;
        case eSteps:
            if (m_Count % kStepFrames == 0) {
                if (m_Direction > 0)
                    m_Switch.Next();
                else
                    m_Switch.Prev();
            }
            if (++m_Count == kSteps * kStepFrames)
                m_Phase = eSettle;
            break;
        case eSettle:
            if (m_Switch.GetState() == cDialSwitchBaseComponent::eState_Idle) {
                const int selection = m_Switch.GetSelection();
                if (selection >= m_Switch.GetEndRealOption() - 12)
                    m_Direction = -1;
                else if (selection <= m_Switch.GetFirstRealOption() + 12)
                    m_Direction = 1;
                m_Phase = eDrag;
                m_Count = 0;
                ++m_Cycles;
            }
            break;
        }
        m_Switch.Update(kFrame);
        m_Movie.Process(kFrame);
    }

    cTableSwitchComponent& m_Switch;
    cGUIQVMovie& m_Movie;
    ePhase m_Phase = eDrag;
    int m_Count = 0;
    int m_Direction = 1;
    int m_Cycles = 0;
    float m_LastX = 0.0f;
};

void BM_TableStripFrame(benchmark::State& state)
{
    Qv::initializeSystem(0, nullptr);
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
    GUI::gGUI.Initialize(new cTOVGUIParamHolder);
    {
        Qv::Fp::Scene scene;
        Qv::LoadRepository repository;
        cGraphicsLib& lib = GUI::gGUI.GetGraphicsLib();
        Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("tableswitch_strip.cfg")));
        movie->Initialize(repository, &lib, &scene);
        lib.Initialize(false);
        Qv::bitmapRepository.loadTextures_(nullptr, true);
        lib.Upload();
        movie->PostInitialize();
        if (!movie->IsLoaded()) {
            state.SkipWithError("the sample strip did not load");
            return;
        }
        movie->Show();
        movie->Process(0.0f);

        Tables tables;
        cTableSwitchComponent sw(nullptr, movie, Qv::PureString("Root"), 1);
        sw.m_TableFilter = cTableSwitchComponent::eFilter_ExtraOnly;
        sw.m_ExtraOptions = cTableSwitchComponent::ExtraOptionsDelegate::create<Tables, &Tables::Add>(&tables);
        sw.PostInitialize();
        sw.Activate();
        Driver driver(sw, *movie);
        // One whole cycle each way first: the lists reach their size.
        for (int frame = 0; driver.m_Cycles < 2 && frame < 100000; ++frame)
            driver.Frame();
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (auto _ : state)
            driver.Frame();
        zztest::countAllocations = false;
        const long allocations = zztest::allocationCount.load();
        state.counters["allocations"] = static_cast<double>(allocations);
        state.counters["cycles"] = static_cast<double>(driver.m_Cycles);
        state.counters["visible"] = static_cast<double>(sw.GetVisibleOptions().getCount());
        if (allocations != 0)
            state.SkipWithError("a frame allocated");
        sw.Deactivate();
        sw.Deactivated();
        movie->Hide();
    }
    GUI::gGUI.Shutdown();
    // The engine's repositories let go of the icons' own materials, as at
    // the program's end.
    Qv::shutdownSystem();
}
BENCHMARK(BM_TableStripFrame)->Unit(benchmark::kMicrosecond);

} // namespace
