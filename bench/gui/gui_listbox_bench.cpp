// One GUI frame of a screen whose animated list box of 1,000 items is kept
// scrolling by flicks: a finger through the GUI input flicks the list up
// (down once it nears the end) every 60 frames and the list coasts in
// between, filling its seven rows again at each row it passes and playing
// its row-scroll animation. The list and its rows are the test movie of the
// list box (tests/data/gui). Goal: well under 1 ms of CPU a frame;
// allocations per frame are counted (goal: none).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "GUI/Components/GUIListBox.h"
#include "GUI/Components/GUITouchButton.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/gamepad.h"
#include "base/loadrepository.h"
#include "guibench.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"
#include "tools/animwriter/animwriter.h"
#include "tools/modelwriter/modelgen.h"
#include "tools/modelwriter/modelwriter.h"

namespace
{

// Scrolls a list box through the global GUI with made-up gamepad touches and times whole GUI
// frames. WriteFiles turns the text test data into the files the screen loads, BenchRows hands the
// list its rows and counts how often they are filled, and the step lambda of the benchmark sets
// the touch, then runs Process and PreRender. The GUI and gamepad are global state, so the
// benchmark clears the touch and removes its layer at the end.
constexpr int kItems = 1000;
constexpr int kRows = 7;
constexpr int kWidth = 800;
constexpr int kHeight = 600;
// Tied to the display and the camera: 800 pixels over 16 units and 600 over 12 both give 50.
// Change one and the touches miss their points unless the others follow.
constexpr float kPixelsPerUnit = 50.0f;
constexpr int kCycle = 60;

std::string DataText(const std::string& name)
{
    // A file that cannot be opened gives an empty string here, without an error.
    std::ifstream in(std::string(ZZ_TEST_DATA_DIR) + "/gui/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A row: a touch button over its node's "Area".
class BenchRow : public cBasicGUIComponent, public cGUIBasicTouchButton::cGUITouchButtonTarget
{
public:
    BenchRow(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie, const std::string& path,
             int id)
        : cBasicGUIComponent(group, movie, Qv::PureString(path.c_str()), id)
    {
    }
    void SetupNodes() override
    {
        // Ties the button to this row's node and makes the row its target, so a click comes back
        // through OnClick and leaves as event 0.
        m_Button.SetupNode(m_Owner.GetMovie(), m_Owner.GetNode());
        m_Button.SetTarget(this);
        m_Button.SetClickOnRelease(true);
    }
    void Activate() override
    {
        // The flag and the button are switched together, here and in Deactivate, so that they do
        // not disagree.
        m_Flags |= FlagActive;
        m_Button.Activate();
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_Button.Deactivate();
    }
    void Deactivated() override { Deactivate(); }
    void OnClick(int) override { GenerateEvent(0); }
    bool IsEnabled() const override { return true; }

    cGUITouchButton m_Button;
    int m_Item = 0;
};

class BenchRows : public cGUIListBox::cHandlerInterface
{
public:
    int GetDataSize() override { return kItems; }
    int Initialize(GUI::cGUIComponentGroup* rows, GUI::cGUITouchHandler* touch, cGUIQVMovieNodeOwner* owner) override
    {
        // Creates Row0 to Row6 and keeps no pointer to them; SetupRow gets them back from the
        // group by index. The touch handler receives the address of a button inside the row, so a
        // row must outlive its registration there.
        for (int i = 0; i < kRows; ++i) {
            auto* row = new BenchRow(rows, owner->GetMovie(), "Root.List.Row" + std::to_string(i), i);
            touch->AddEventHandler(&row->m_Button);
        }
        return kRows;
    }
    int OnMovieChanged(GUI::cGUIComponentGroup*, GUI::cGUITouchHandler*, cGUIQVMovieNodeOwner*) override
    {
        return kRows;
    }
    void SetupRow(GUI::cGUIComponentGroup* rows, int row, int item, bool) override
    {
        // The cast is unchecked and holds only while the indices passed in belong to BenchRow
        // components of this group.
        static_cast<BenchRow*>(rows->GetComponentByIndex(row))->m_Item = item;
        ++setups;
    }
    void SetFocused(GUI::cGUIComponentGroup*, int, int) override {}

    long setups = 0;
};

class BenchCollection : public GUI::cGUIScreenCollection
{
public:
    // The orientation and resolution hooks do nothing, since the display size is set once, before
    // the collection exists.
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
};

void WriteFiles()
{
    const std::string& folder = guibench::Folder();
    // A model or animation that cannot be converted ends the process, as there would be no proper
    // list to measure.
    ModelTool::ModelDescription model;
    std::string problem;
    if (!ModelTool::describeModelText(DataText("listbox_model.txt"), folder, model, problem) ||
        !ModelTool::saveModel(model, folder + "listbox_model.qvm"))
        std::abort();
    AnimTool::AnimationDescription animation;
    if (!AnimTool::parseAnimationText(DataText("listbox_rowscroll.txt"), animation, problem))
        std::abort();
    const std::vector<std::uint8_t> bytes = AnimTool::writeAnimation(animation);
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything loads it.
    std::ofstream(folder + "listbox_rowscroll.qva", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(folder + "listbox_screen.cfg") << DataText("listbox_screen.cfg");
}

// Gamepad 0's touch of the finger at a point of the list's plane, or none.
void Touch(int id, float x, float y, bool down)
{
    Qv::Gamepad::State& state = Qv::gamepads[0].m_current;
    state.touchCount = down ? 1 : 0;
    // The plane's y grows upwards and the pixels' y downwards, hence the minus. The point (0, -2)
    // becomes pixel (400.25, 400.25), which is stored as about (0.5, 0.667) of the display.
    const float px = kWidth / 2.0f + x * kPixelsPerUnit + 0.25f;
    const float py = kHeight / 2.0f - y * kPixelsPerUnit + 0.25f;
    // The slot is filled even when the finger is up; touchCount 0 is what marks the release. The
    // phase stays the same throughout, so motion shows only in the position.
    state.touches[0] = {id, Qv::Gamepad::touchPhaseDown, px / kWidth, py / kHeight, 1.0f};
}

void BM_ListBoxFlickFrame(benchmark::State& state)
{
    guibench::Font();
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    // Must run before the screen below is created, which names listbox_screen.cfg.
    WriteFiles();
    auto* holder = static_cast<guibench::BenchParamHolder*>(GUI::gGUI.GetParamHolder());
    holder->SetDisplay(kWidth, kHeight);
    GUI::gGUI.GetInput().Initialize(holder);

    Qv::Fp::Scene scene;
    Qv::Fp::OrthoCamera camera;
    camera.set(Qv::Fp::OrthoFrustum(-8.0f, 8.0f, -6.0f, 6.0f, -10.0f, 10.0f));
    scene.setCurrentCamera(scene.add(camera));
    Qv::LoadRepository repository;

    Qv::SharedPointer<BenchCollection> collection(new BenchCollection);
    collection->SetLayerName(Qv::PureString("BenchLists"));
    collection->SetScene(&scene);
    auto* screen =
        new GUI::cGUIScreen(nullptr, Qv::PureString("List"), Qv::PureString("listbox_screen.cfg"), collection.get());
    collection->AddScreenToList(screen);
    collection->Initialize(repository, &GUI::gGUI.GetGraphicsLib());
    GUI::gGUI.GetGraphicsLib().Initialize(false);
    GUI::gGUI.GetGraphicsLib().Upload();
    // The plain pointer is kept beside the handler to read the setups count later; the handler
    // must stay alive for as long as it is used.
    auto* rows = new BenchRows;
    cGUIListBox::HandlerPtr handler(rows);
    auto* list = new cGUIListBox(&screen->GetComponentGroup(), cGUIListBox::sDescriptor(), handler, screen->GetMovie(),
                                 Qv::PureString("Root.List"), 1);
    screen->GetComponentGroup().Initialize();
    collection->PostInitialize();
    screen->AutoRegisterTouchableComponents(true);
    collection->Activate(Qv::PureString("List"), 0);
    GUI::gGUI.AddGUILayer(collection.get());

    // The first frames make the layer active and settle the movie; one
    // cycle warms the input's and the list's buffers.
    long frame = 0;
    int finger = 1;
    // Looked at only in phase 0, so a flick does not turn halfway. A top row above 900 turns it
    // off, one below 100 turns it on, and in between the last direction stays.
    bool up = true;
    auto step = [&] {
        const int phase = static_cast<int>(frame % kCycle);
        if (phase == 0) {
            // A new id for each cycle makes every flick a new finger.
            ++finger;
            // Near an end the flicks turn round.
            if (list->GetTop() > kItems - 100)
                up = false;
            else if (list->GetTop() < 100)
                up = true;
        }
        // An upward flick passes y = -2, -1, 0, 1 and 2 in phases 0 to 4, which is 50 pixels a
        // frame; a downward one runs the other way. In phases 5 to 59 no finger is down.
        const float from = up ? -2.0f : 2.0f;
        if (phase <= 4)
            Touch(finger, 0.0f, from + (up ? 1.0f : -1.0f) * static_cast<float>(phase), true);
        else
            Touch(finger, 0.0f, 0.0f, false);
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
        ++frame;
    };
    // Runs frames 0 to 62, so the timed loop starts at frame 63, which is phase 3, in the middle
    // of a flick.
    for (int i = 0; i < kCycle + 3; ++i)
        step();
    const long setupsBefore = rows->setups;
    const int topBefore = list->GetTop();
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state)
        step();
    zztest::countAllocations = false;
    // These three values are totals for the whole run, not per frame. top_moved is a net distance,
    // so it shrinks or turns negative once the flicks change direction.
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["rows_set_up"] = static_cast<double>(rows->setups - setupsBefore);
    state.counters["top_moved"] = static_cast<double>(list->GetTop() - topBefore);

    Qv::gamepads[0].m_current = {};
    // The layer leaves the GUI before its collection is destroyed, so the GUI does not keep a
    // destroyed layer in its list.
    GUI::gGUI.RemoveGUILayer(collection.get());
    collection->Destroy();
    // The camera is declared after the scene and so is destroyed first; it is taken out of the
    // scene before that happens.
    scene.remove(camera);
}
BENCHMARK(BM_ListBoxFlickFrame)->Unit(benchmark::kMicrosecond);

} // namespace
