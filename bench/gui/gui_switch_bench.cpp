// A dial switch of 50 options, 6 of them in its window, dragged and snapping
// in turns: 30 frames of a drag (one touch move and one gesture a frame),
// then a release and the frames of the snap until it rests; one benchmark
// iteration is one frame. Allocations per frame are counted after a first
// cycle (goal: none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "GUI/Components/DialSwitchBaseComponent.h"
#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVMovie.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/loadrepository.h"
#include "guibench.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"
#include "tools/modelwriter/modelgen.h"
#include "tools/modelwriter/modelwriter.h"

namespace {

constexpr int kOptions = 50;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kDragFrames = 30;

// Options one unit wide, one after the other; the visuals only remember
// where they were placed.
class BenchSwitch : public cDialSwitchBaseComponent {
public:
    BenchSwitch(const Qv::SharedPointer<cGUIQVMovie>& movie)
        : cDialSwitchBaseComponent(nullptr, movie, Qv::PureString("Root.Switch"), 1)
    {
        // The driver's rays change only in x, so the drag has to be read along the horizontal
        // axis.
        m_Axis = cGUITouchAreaBase::eFilter_Horizontal;
    }
    // The period is the length of one full turn: 50 options of one unit each make 50. It must
    // follow the widths used in SetupVisibleOption and GetOptionInfo.
    void InitOptions() override
    {
        m_Period = static_cast<float>(kOptions);
        m_ButtonSpeed = 25.0f;
        m_Scroller.m_MaxSpeed = 30.0f;
        m_Scroller.m_Acceleration = 40.0f;
        m_Scroller.m_Deceleration = 40.0f;
    }
    void DeactivateVisibleOptions(bool) override {}
    // The index counts entries of the visible list, not options, so the option number has to be
    // read from the entry before it can index m_Placed.
    void DeactivateVisibleOption(int index) override { m_Placed[m_VisibleOptions[index].m_Option] = 0.0f; }
    // The offset shifts an option away from its place in the basic turn. With an offset of -50,
    // option 49 would lie at 49.5 - 50 = -0.5, directly left of option 0 at 0.5.
    void SetupVisibleOption(sVisibleOption& entry, float offset) override
    {
        entry.m_Position = static_cast<float>(entry.m_Option) + 0.5f + offset;
        entry.m_Size = 1.0f;
    }
    void UpdateVisibleOption(const sVisibleOption& entry, float relative, float) override
    {
        m_Placed[entry.m_Option] = relative;
    }
    int GetOptionNum() const override { return kOptions; }
    // Centre and width of an option, the same values SetupVisibleOption gives for an offset of
    // zero. The two must stay in step.
    Qv::Point2_float GetOptionInfo(int option) const override
    {
        return Qv::Point2_float(static_cast<float>(option) + 0.5f, 1.0f);
    }

    float m_Placed[kOptions] = {};
};

// Serves touch events and gestures alike, as both have these fields; the meaning of the type
// number depends on the event. The ray starts at z = -1 with a z direction of 2, so it crosses z =
// 0 halfway along. Fields not set here keep the event's own defaults.
template<class Event>
Event RayEvent(Qv::u32 type, float x)
{
    Event event;
    event.m_Type = type;
    event.m_TouchId = 1;
    event.m_Flags = 1;
    event.m_RayOrigin[0] = x;
    event.m_RayOrigin[2] = -1.0f;
    event.m_RayDirection[2] = 2.0f;
    return event;
}

// One frame of the drag-and-snap cycle.
class Driver {
public:
    explicit Driver(BenchSwitch& sw) : m_Switch(sw) {}

    // Calls with m_Frame 0 to 29 drag, call 30 releases, and the later ones only update until the
    // switch rests. The first call sends the begin events and then also the first move.
    void Frame()
    {
        cGUIDialSwitchTouchArea& area = m_Switch.GetTouchArea();
        if (m_Frame == 0) {
            GUI::sTouchEventData begin = RayEvent<GUI::sTouchEventData>(0, 0.0f);
            area.OnTouchEvent(begin);
            GUI::sGestureData down = RayEvent<GUI::sGestureData>(GUI::GESTURE_DOWN, 0.0f);
            area.OnGesture(down);
        }
        // The factor grows from 1 to almost 2, so the steps get longer: x is -0.1 at frame 0, -2.4
        // at frame 15 and -5.9 at frame 29, where the last step is about 0.29 instead of 0.1.
        if (m_Frame < kDragFrames) {
            // To the left, 0.1 units a frame, faster toward the release.
            const float x = -0.1f * static_cast<float>(m_Frame + 1) * (1.0f + static_cast<float>(m_Frame) / 30.0f);
            GUI::sTouchEventData move = RayEvent<GUI::sTouchEventData>(2, x);
            area.OnTouchEvent(move);
            GUI::sGestureData gesture = RayEvent<GUI::sGestureData>(GUI::GESTURE_MOVE_H, x);
            area.OnGesture(gesture);
            m_LastX = x;
        } else if (m_Frame == kDragFrames) {
            // Released at the last dragged position, so the release itself adds no movement.
            GUI::sTouchEventData end = RayEvent<GUI::sTouchEventData>(1, m_LastX);
            area.OnTouchEvent(end);
        }
        m_Switch.Update(kFrame);
        ++m_Frame;
        // m_Frame has already been advanced, so the test first applies in the release frame (31 >
        // 30) and cannot end a cycle during the drag. State 0 counts as resting.
        if (m_Frame > kDragFrames && m_Switch.GetState() == 0) {
            m_Frame = 0;
            ++m_Cycles;
        }
    }

    BenchSwitch& m_Switch;
    int m_Frame = 0;
    int m_Cycles = 0;
    float m_LastX = 0.0f;
};

void BM_DialSwitchFrame(benchmark::State& state)
{
    guibench::Font();
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    const std::string& folder = guibench::Folder();
    ModelTool::ModelDescription description;
    std::string problem;
    if (!ModelTool::describeModelText("rectangle Strip 6 2\n", folder, description, problem) ||
        !ModelTool::saveModel(description, folder + "bench_switch.qvm"))
        std::abort();
    std::ofstream(folder + "bench_switch.cfg")
        << "Root = { Class = cGUIQVModelNode File = bench_switch.qvm\n"
           "  Switch = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode Rectangle = Strip } } }\n";

    Qv::Fp::Scene scene;
    Qv::LoadRepository repository;
    Qv::SharedPointer<cGUIQVMovie> movie(new cGUIQVMovie(Qv::PureString("bench_switch.cfg")));
    movie->Initialize(repository, &GUI::gGUI.GetGraphicsLib(), &scene);
    GUI::gGUI.GetGraphicsLib().Initialize(false);
    GUI::gGUI.GetGraphicsLib().Upload();
    movie->PostInitialize();
    movie->Show();
    // Runs the movie once without advancing time, before the switch is built on it.
    movie->Process(0.0f);

    {
        // The inner scope destroys the switch while the movie is still shown and alive.
        BenchSwitch sw(movie);
        sw.PostInitialize();
        sw.Activate();
        // The driver restarts m_Frame at 0 with each finished cycle, so the limit of 10000 in the
        // loop below is reached only by a switch that does not come to rest.
        Driver driver(sw);
        // One whole cycle first: the lists reach their size.
        while (driver.m_Cycles == 0 && driver.m_Frame < 10000)
            driver.Frame();
        zztest::allocationCount = 0;
        zztest::countAllocations = true;
        for (auto _ : state)
            driver.Frame();
        zztest::countAllocations = false;
        state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
        // Includes the warm-up cycle, so a run that measured less than one whole cycle can still
        // show 1.
        state.counters["cycles"] = static_cast<double>(driver.m_Cycles);
        state.counters["visible"] = static_cast<double>(sw.GetVisibleOptions().getCount());
        // The measured loop can stop anywhere in a cycle, even in the middle of a drag.
        sw.Deactivated();
    }
    movie->Hide();
}
BENCHMARK(BM_DialSwitchFrame)->Unit(benchmark::kMicrosecond);

} // namespace
