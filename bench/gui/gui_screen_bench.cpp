// One GUI frame without rendering: the root's Process (layers, then the
// input) and PreRender over a screen collection whose current screen shows
// a movie of about 200 nodes with 20 touch buttons (components registered
// with the screen's touch handler and linked in its focus layout) and 10
// texts. Goal: under 1 ms of CPU a frame; allocations per frame are counted
// (goal: none in the steady state).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchButton.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/GUIScreenCollection.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/SQVM.h"
#include "base/loadrepository.h"
#include "base/ucs2.h"
#include "guibench.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "tests/support/allocationcount.h"
#include "tools/modelwriter/modelgen.h"
#include "tools/modelwriter/modelwriter.h"

namespace
{

// With the root node these give 1 + 20 x 2 + 10 + 15 x (1 + 9) = 201 nodes. The x positions in
// WriteFiles are laid out for these counts, so a larger number of buttons or texts needs new
// spacing as well.
constexpr int kButtons = 20;
constexpr int kTexts = 10;
constexpr int kFillGroups = 15;
constexpr int kFillChildren = 9;

// A component with a touch button on its movie node.
class BenchButton : public cBasicNavComponent, public cGUIBasicTouchButton::cGUITouchButtonTarget
{
public:
    BenchButton(GUI::cGUIComponentGroup* group, int id, const Qv::SharedPointer<cGUIQVMovie>& movie,
                const std::string& path)
        : cBasicNavComponent(group, movie, Qv::PureString(path.c_str()), id)
    {
    }
    // Binds the touch button to the component's own movie node and makes the component its target,
    // which is how a click gets to OnClick below.
    void SetupNodes() override
    {
        m_Button.SetupNode(m_Owner.GetMovie(), m_Owner.GetNode());
        m_Button.SetTarget(this);
        m_Button.SetClickOnRelease(true);
    }
    // The component's flag and the button's own activation change together here and in Deactivate.
    // Deactivated below clears only the flag and leaves the button as it is.
    void Activate() override
    {
        m_Flags |= FlagActive;
        m_Button.Activate();
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_Button.Deactivate();
    }
    void Deactivated() override { m_Flags &= ~FlagActive; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
    // A null handler is ignored. The handler gets the address of a member, so the component must
    // stay alive and in place for as long as the handler uses it.
    void AddTo(GUI::cGUITouchHandler* handler) override
    {
        if (handler)
            handler->AddEventHandler(&m_Button);
    }
    void OnClick(int) override { GenerateEvent(0); }
    bool IsEnabled() const override { return true; }

    cGUITouchButton m_Button;
};

class BenchCollection : public GUI::cGUIScreenCollection
{
public:
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
};

// Root model node; 20 buttons (a group with its "Area"); 10 dynamic texts;
// 15 groups of 9 groups: 1 + 40 + 10 + 150 = 201 nodes.
void WriteFiles()
{
    const std::string& folder = guibench::Folder();
    std::string model;
    // Two rows of ten, at y = 1 and y = -1. Button 13, for example, is in column 3 of the second
    // row: x = -3 + 0.6 x 3 = -1.2, y = -1. The columns end at x = 2.4, inside the camera's -4 to
    // 4.
    for (int b = 0; b < kButtons; ++b)
        model += "rectangle R" + std::to_string(b) + " 0.5 0.5 at " + std::to_string(-3.0f + 0.6f * (b % 10)) + " " +
                 std::to_string(b < 10 ? 1.0f : -1.0f) + " 0\n";
    // One row at y = 2.5, from x = -3 to x = -3 + 0.7 x 9 = 3.3.
    for (int t = 0; t < kTexts; ++t)
        model += "rectangle T" + std::to_string(t) + " 1.5 0.3 at " + std::to_string(-3.0f + 0.7f * t) + " 2.5 0\n";
    ModelTool::ModelDescription description;
    std::string problem;
    // The model is saved only if its description parsed. Either failure ends the run, since the
    // movie's root names this file.
    if (!ModelTool::describeModelText(model, folder, description, problem) ||
        !ModelTool::saveModel(description, folder + "bench_screen.qvm"))
        std::abort();

    std::string movie = "Root = { Class = cGUIQVModelNode File = bench_screen.qvm\n";
    // The Rectangle names must match the R and T names written into the model above, and the node
    // names B and X must match the paths that BM_GUIFrame looks up.
    for (int b = 0; b < kButtons; ++b)
        movie += "  B" + std::to_string(b) +
                 " = { Class = cGUIQVGroupNode Area = { Class = cGUIQVRectangleAreaNode"
                 " Rectangle = R" +
                 std::to_string(b) + " } }\n";
    for (int t = 0; t < kTexts; ++t)
        movie += "  X" + std::to_string(t) + " = { Class = cGUIQVDynamicTextNode Font = bench.fnt Rectangle = T" +
                 std::to_string(t) + " }\n";
    for (int g = 0; g < kFillGroups; ++g) {
        movie += "  G" + std::to_string(g) + " = { Class = cGUIQVGroupNode\n";
        for (int c = 0; c < kFillChildren; ++c)
            movie += "    C" + std::to_string(c) + " = { Class = cGUIQVGroupNode }\n";
        movie += "  }\n";
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything loads it.
    std::ofstream(folder + "bench_screen.cfg") << movie << "}\n";
}

void BM_GUIFrame(benchmark::State& state)
{
    // Has to come first: it starts the GUI root and creates the folder that WriteFiles writes
    // into.
    guibench::Font();
    gSQVM.Init();
    cClassRTIRegistry::GetInstance()->Initialize();
    WriteFiles();

    Qv::Fp::Scene scene;
    Qv::Fp::OrthoCamera camera;
    camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f));
    // The camera is a local declared after the scene and so is destroyed before it. That is why
    // the function's last line takes it out of the scene.
    scene.setCurrentCamera(scene.add(camera));
    Qv::LoadRepository repository;

    Qv::SharedPointer<BenchCollection> collection(new BenchCollection);
    collection->SetLayerName(Qv::PureString("BenchScreens"));
    collection->SetScene(&scene);
    auto* screen =
        new GUI::cGUIScreen(nullptr, Qv::PureString("Main"), Qv::PureString("bench_screen.cfg"), collection.get());
    // The screen is on the list before the collection is initialized, and its movie is asked for
    // only after that.
    collection->AddScreenToList(screen);
    collection->Initialize(repository, &GUI::gGUI.GetGraphicsLib());
    GUI::gGUI.GetGraphicsLib().Initialize(false);
    GUI::gGUI.GetGraphicsLib().Upload();

    GUI::cGUINavigationLayout& layout = screen->GetNavigationLayout();
    BenchButton* previous = nullptr;
    // Chains the buttons from first to last: button 0 becomes the default node, then each later
    // one is linked to the one before it, 19 links in all.
    for (int b = 0; b < kButtons; ++b) {
        auto* button =
            new BenchButton(&screen->GetComponentGroup(), b, screen->GetMovie(), "Root.B" + std::to_string(b));
        if (previous)
            layout.SetVLink(&previous->GetNavNode(), &button->GetNavNode());
        else
            layout.SetDefaultNode(&button->GetNavNode());
        previous = button;
    }
    collection->PostInitialize();
    // Follows the loop above because the buttons must exist before they can be registered.
    screen->AutoRegisterTouchableComponents(true);
    collection->Activate(Qv::PureString("Main"), 0);
    GUI::gGUI.AddGUILayer(collection.get());

    Qv::Ucs2 text;
    // 15 is the length of the literal and must change with it.
    text.set("Sample text 123", 15);
    for (int t = 0; t < kTexts; ++t) {
        cGUIQVMovieNodeOwner owner;
        owner.Set(screen->GetMovie(), Qv::PureString(("Root.X" + std::to_string(t)).c_str()));
        owner.SetScaleText(text, 0.0f, 0.0f);
    }

    // The first frames make the layer active and settle the movie.
    for (int i = 0; i < 3; ++i) {
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
    }
    // Counting is on only around the loop, so loading and the settling frames stay out of it.
    zztest::allocationCount = 0;
    zztest::countAllocations = true;
    for (auto _ : state) {
        GUI::gGUI.Process(1.0f / 60.0f);
        GUI::gGUI.PreRender();
    }
    zztest::countAllocations = false;
    // This is the total over all iterations, not an average, so any value but zero grows with the
    // length of the run.
    state.counters["allocations"] = static_cast<double>(zztest::allocationCount.load());
    state.counters["screen_state"] = screen->GetState();

    // The GUI root outlives this function and was given a plain pointer, so the layer must be
    // removed before the collection is destroyed.
    GUI::gGUI.RemoveGUILayer(collection.get());
    collection->Destroy();
    scene.remove(camera);
}
BENCHMARK(BM_GUIFrame)->Unit(benchmark::kMicrosecond);

} // namespace
