// The GUI root: layers from the pre-init configuration, priority order,
// the active list of the next frame, removal while processing, orientation
// changes, resolution changes and lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "TOV_GUI/Events/Orientation/ScreenOrientationChangedEvent.h"
#include "base/filesystem.h"
#include "base/loadrepository.h"
#include "guitest.h"
#include "qvpackwriter.h"
#include "support/testsupport.h"
#include "render/uploadrepository.h"
#include "support/logcapture.h"

using guitest::cTestLayer;
using guitest::layerLog;
using guitest::makeLayer;

namespace {

// Drives the GUI root through test layers that write the calls they receive to a shared log, then
// compares the log and the layer lists with what each step must leave behind. StartWith starts the
// root with optional configuration text; tests then add or remove layers, run frames with Process
// and often clear the log first so that only the step in question shows. The root is global, so
// tests that start it repeatedly shut it down between rounds. The package test at the end works
// without the fixture, on files it writes itself.
std::vector<std::string> LayerNames(const GUI::cGUI::LayerList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.getCount(); ++i)
        names.emplace_back(list[i]->GetLayerName().chars(), static_cast<size_t>(list[i]->GetLayerName().length()));
    return names;
}

// Compares whole entries of the form layer, dot, call, so "A.Process" does not count an entry of a
// layer with a longer name.
int Count(const std::string& entry) { return static_cast<int>(std::count(layerLog().begin(), layerLog().end(), entry)); }

using Names = std::vector<std::string>;

class GuiRootTest : public guitest::GuiTest {
protected:
    // Starts the root with a pre-init file of that text (empty: none).
    void StartWith(const std::string& preinit)
    {
        auto* holder = new guitest::TestParamHolder;
        holder->path = Qv::PureString(guitest::tempFolder().c_str());
        // With empty text the holder names no configuration, and the root starts without layers so
        // that a test can add its own.
        if (!preinit.empty()) {
            guitest::writeTempFile("root_preinit.cfg", preinit);
            holder->initConfig = Qv::PureString("root_preinit.cfg");
        }
        holder->load = &m_Load;
        holder->upload = &m_Upload;
        Start(holder);
    }
    // Handed to the holder by address, so these are members of the fixture and not locals of
    // StartWith: they have to outlast that call.
    Qv::LoadRepository m_Load;
    Qv::UploadRepository m_Upload;
};

} // namespace

TEST_F(GuiRootTest, LayersOfThePreInitFileAreBuiltInFileOrderEachReadyBeforeTheNext)
{
    StartWith("Layers = {\n"
              "  Top = { Class = cTestLayer Priority = 65541 }\n"
              "  Low = { Class = cTestLayer Priority = -1 LayerName = Renamed Extra = 1 }\n"
              "  Zero = { Class = cTestLayer }\n"
              "}\n");
    // 65541 is 65536 + 5, which leaves 5 in 16 bits, while -1 keeps its sign. Low takes its
    // LayerName instead of its key, and Zero has no Priority and gets 0. Top has the highest
    // priority and still stands first, as nothing has sorted the list yet.
    const GUI::cGUI& gui = GUI::gGUI;
    EXPECT_EQ(LayerNames(gui.GetLayers()), (Names{"Top", "Renamed", "Zero"})) << "file order until the first addition";
    EXPECT_EQ(gui.GetLayers()[0]->GetPriority(), 5) << "the low 16 bits of 65541";
    EXPECT_EQ(gui.GetLayers()[1]->GetPriority(), -1);
    EXPECT_EQ(gui.GetLayers()[2]->GetPriority(), 0);
    // Each layer initialised and uploaded before the next; then all post-initialised.
    const Names expected{"Renamed.Custom:Extra", "Top.Initialize",     "Top.Upload",         "Renamed.Initialize",
                         "Renamed.Upload",       "Zero.Initialize",    "Zero.Upload",        "Top.PostInitialize",
                         "Renamed.PostInitialize", "Zero.PostInitialize"};
    // The Extra entry comes ahead of every Initialize because keys are handed over while the
    // layers are built, and it already carries the new name. The log is copied so that the
    // filtering below leaves the shared one whole.
    Names log = layerLog();
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& e) { return e.find("Custom:Class") != std::string::npos; }),
              log.end());
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(gui.IsInitialized());
    EXPECT_TRUE(gui.GetActiveLayers().isEmpty()) << "active from the first Process on";

    // The first addition sorts the whole list; equal priorities keep their order.
    Qv::SharedPointer<cTestLayer> added = makeLayer("Added", 0);
    // The priorities 5, -1, 0 and the new 0 become -1, 0, 0, 5: lowest first, with Zero ahead of
    // Added because it was there earlier.
    GUI::gGUI.AddGUILayer(added.get());
    EXPECT_EQ(LayerNames(gui.GetLayers()), (Names{"Renamed", "Zero", "Added", "Top"}));
    Qv::SharedPointer<cTestLayer> another = makeLayer("Another", 0);
    GUI::gGUI.AddGUILayer(another.get());
    EXPECT_EQ(LayerNames(gui.GetLayers()), (Names{"Renamed", "Zero", "Added", "Another", "Top"}));
}

TEST_F(GuiRootTest, MissingPreInitFileOrLayersKeyCreatesNoLayers)
{
    // No file at all, a Layers key that holds a number instead of a block, and a file without the
    // key. In each case the root still counts as initialised.
    for (const char* text : {"", "Layers = 3\n", "Other = { A = { Class = cTestLayer } }\n"}) {
        StartWith(text);
        EXPECT_EQ(GUI::gGUI.GetLayers().getCount(), 0) << text;
        EXPECT_TRUE(GUI::gGUI.IsInitialized());
        // The next round starts the same global root again, so this one has to end first.
        GUI::gGUI.Shutdown();
    }
}

TEST_F(GuiRootTest, ALayerTurnedActiveDuringAFrameIsProcessedFromTheNext)
{
    StartWith("");
    // The input's count goes on over the program's other tests.
    const auto inputUpdates = GUI::gGUI.GetInput().GetUpdateCount();
    Qv::SharedPointer<cTestLayer> a = makeLayer("A", 1, false);
    GUI::gGUI.AddGUILayer(a.get());
    GUI::gGUI.Process(0.1f);
    EXPECT_EQ(Count("A.Process"), 0);
    // Process works through the list made by the frame before and then makes the next one. The
    // second call therefore still has an empty list but picks up A, and the third call processes
    // it.
    a->active = true; // during frame N
    GUI::gGUI.Process(0.1f);
    EXPECT_EQ(Count("A.Process"), 0) << "frame N still uses the list of frame N-1";
    GUI::gGUI.Process(0.1f);
    EXPECT_EQ(Count("A.Process"), 1);
    GUI::gGUI.PreRender();
    EXPECT_EQ(Count("A.PreRender"), 1);
    EXPECT_EQ(GUI::gGUI.GetInput().GetUpdateCount() - inputUpdates, 3) << "the input is updated every frame";
    EXPECT_FLOAT_EQ(GUI::gGUI.GetLastFrameTime(), 0.1f);
}

TEST_F(GuiRootTest, RemovalDuringProcessLeavesTheActiveListUntilItsRebuild)
{
    StartWith("");
    Qv::SharedPointer<cTestLayer> first = makeLayer("First", 1);
    Qv::SharedPointer<cTestLayer> second = makeLayer("Second", 2);
    GUI::gGUI.AddGUILayer(first.get());
    GUI::gGUI.AddGUILayer(second.get());
    cTestLayer* secondRaw = second.get();
    second.release(); // the root's references only
    // This frame only puts both layers on the active list; they are processed from the next one.
    GUI::gGUI.Process(0.0f);
    // First has priority 1 and Second 2, so the removal happens before Second has had its turn.
    // The main list loses the layer at once, hence the -1, while the active list being walked
    // still has it.
    first->onProcess = [] {
        GUI::gGUI.RemoveGUILayer(Qv::PureString("Second"));
        EXPECT_EQ(GUI::gGUI.FindGUILayer(Qv::PureString("Second")), -1);
    };
    layerLog().clear();
    // The test gave up its own reference to Second, so the reference in the active list is what
    // keeps the layer alive until its Process has run.
    GUI::gGUI.Process(0.0f);
    EXPECT_EQ(layerLog(), (Names{"First.Process", "Second.Process"})) << "the removed layer lives out its frame";
    (void)secondRaw;
    // Left in place, the hook would ask on the next frame for a layer that is already gone.
    first->onProcess = nullptr;
    layerLog().clear();
    GUI::gGUI.Process(0.0f);
    EXPECT_EQ(layerLog(), (Names{"First.Process"}));
    EXPECT_EQ(LayerNames(GUI::gGUI.GetActiveLayers()), (Names{"First"}));

    // Outside Process both lists lose the layer at once.
    GUI::gGUI.RemoveGUILayer(first.get());
    EXPECT_TRUE(GUI::gGUI.GetActiveLayers().isEmpty());
    EXPECT_TRUE(GUI::gGUI.GetLayers().isEmpty());
    // The one reference left is the test's own; both lists have given theirs back.
    EXPECT_EQ(first->getReferenceCount(), 1);
}

namespace {
// The orientation each report of a completed change carried.
struct OrientationReports {
    std::vector<int> orientations;
    void On(cObjectPtr object)
    {
        // The cast is unchecked, so this may only be attached to the event of
        // cScreenOrientationChangedEvent, as the test below does.
        orientations.push_back(static_cast<cScreenOrientationChangedEvent*>(object.m_Object)->m_Orientation);
    }
};
} // namespace

TEST_F(GuiRootTest, OrientationChangeCompletesAtOnceWhenTheSystemRotates)
{
    StartWith("");
    Qv::SharedPointer<cTestLayer> a = makeLayer("A", 0);
    // Not ready on purpose: the layer must be told to be ready in the same frame instead of being
    // waited for.
    a->ready = false;
    GUI::gGUI.AddGUILayer(a.get());
    GUI::gGUI.Process(0.016f);
    OrientationReports reports;
    // The delegate keeps the address of reports, which is declared first and so outlives the
    // listener.
    const PlatformLib::EventHandler<void(cObjectPtr)> listener(
        cScreenOrientationChangedEvent::s_ClassRTI.GetEvent(),
        Qv::Delegate<void(cObjectPtr)>::create<&OrientationReports::On>(&reports));
    const int updates = m_Holder->pixelScaleUpdates;
    layerLog().clear();
    m_Holder->orientation = 1;
    // One frame carries the whole change: the layer is prepared, processed as usual, made ready
    // and then turned. The report, the pixel scale update and the new current orientation all
    // belong to that same frame.
    GUI::gGUI.Process(0.016f);
    EXPECT_EQ(layerLog(), (Names{"A.Prepare", "A.Process", "A.BeReadyNow", "A.ChangeOrientation1"}));
    EXPECT_EQ(reports.orientations, (std::vector<int>{1}));
    EXPECT_EQ(m_Holder->pixelScaleUpdates, updates + 1);
    EXPECT_EQ(GUI::gGUI.GetCurrentOrientation(), 1);
    EXPECT_FALSE(GUI::gGUI.IsOrientationChangePending());
}

TEST_F(GuiRootTest, OrientationChangeWithoutSystemRotationWaitsForReadyOrOneSecond)
{
    struct Case {
        bool ready;
        int framesUntilChange; // frames of 0.25 s
    };
    // A ready layer turns in the first frame. One that never gets ready is waited for until 4 x
    // 0.25 s make one second; 0.25 is exact in binary, so the sum reaches 1 without rounding and
    // the fourth frame is certain.
    for (const Case c : {Case{true, 1}, Case{false, 4}}) {
        StartWith("");
        // StartWith makes a new holder each round, so this setting has to come after it.
        m_Holder->osRotate = false;
        Qv::SharedPointer<cTestLayer> a = makeLayer("A", 0);
        a->ready = c.ready;
        GUI::gGUI.AddGUILayer(a.get());
        GUI::gGUI.Process(0.25f);
        layerLog().clear();
        m_Holder->orientation = 3;
        int frames = 0;
        // The limit of 10 frames ends the loop if the change never comes, and the frame check
        // below then fails instead of the test hanging.
        while (Count("A.ChangeOrientation3") == 0 && frames < 10) {
            GUI::gGUI.Process(0.25f);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilChange) << "ready " << c.ready;
        // Prepare is sent once however many frames the wait takes. BeReadyNow goes only to the
        // layer that was still not ready when the second was up.
        EXPECT_EQ(Count("A.Prepare"), 1);
        EXPECT_EQ(Count("A.BeReadyNow"), c.ready ? 0 : 1);
        EXPECT_EQ(GUI::gGUI.GetCurrentOrientation(), 3);
        GUI::gGUI.Shutdown();
    }
}

TEST_F(GuiRootTest, ResolutionChangeReachesInactiveLayersToo)
{
    StartWith("");
    Qv::SharedPointer<cTestLayer> on = makeLayer("On", 0);
    Qv::SharedPointer<cTestLayer> off = makeLayer("Off", 1, false);
    GUI::gGUI.AddGUILayer(on.get());
    GUI::gGUI.AddGUILayer(off.get());
    // After this frame On is on the active list and Off is not, so the entry for Off below can
    // only come from a walk over all layers.
    GUI::gGUI.Process(0.0f);
    layerLog().clear();
    GUI::gGUI.OnResolutionChanged();
    EXPECT_EQ(layerLog(), (Names{"On.OnResolutionChanged", "Off.OnResolutionChanged"}));
    // One update for the whole root, not one per layer. As the count is a total, it also shows
    // that neither the start nor the frame before made one.
    EXPECT_EQ(m_Holder->pixelScaleUpdates, 1);
}

TEST_F(GuiRootTest, LookupsOfUnknownNamesAnswerNullAndMinusOne)
{
    StartWith("");
    Qv::SharedPointer<cTestLayer> a = makeLayer("A", 0);
    GUI::gGUI.AddGUILayer(a.get());
    // A null layer is not added, and removing null or an unknown name changes nothing, so the
    // count stays at the single layer A.
    GUI::gGUI.AddGUILayer(nullptr);
    GUI::gGUI.RemoveGUILayer(static_cast<GUI::cGUILayer*>(nullptr));
    GUI::gGUI.RemoveGUILayer(Qv::PureString("Nobody"));
    EXPECT_EQ(GUI::gGUI.GetLayers().getCount(), 1);
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qv::PureString("Nobody")), -1);
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qv::PureString("a")), -1) << "names compare byte for byte";
    EXPECT_FALSE(GUI::gGUI.GetGUILayerByName(Qv::PureString("Nobody")));
    EXPECT_EQ(GUI::gGUI.GetGUILayerByName(Qv::PureString("A")).get(), a.get());
    EXPECT_EQ(GUI::gGUI.FindGUILayer(Qv::PureString("A")), 0);
    const Qv::String type = GUI::gGUI.GetControllerDeviceTypeName();
    EXPECT_EQ(Qv::PureString(type), Qv::PureString("Touch"));
}

TEST_F(GuiRootTest, LayerNamesOverSixtyFourBytesAreCutWithOneLogLine)
{
    // The capture has to exist before StartWith, because the line is logged while the layers are
    // built from the configuration.
    zztest::LogCapture capture(GUI::log_gui);
    // 70 bytes against a limit of 64: the last 6 are dropped and the layer is still created.
    const std::string longName(70, 'x');
    StartWith("Layers = { " + longName + " = { Class = cTestLayer } }\n");
    ASSERT_EQ(GUI::gGUI.GetLayers().getCount(), 1);
    EXPECT_EQ(GUI::gGUI.GetLayers()[0]->GetLayerName().length(), 64);
    EXPECT_EQ(capture.countContaining("GUI layer name longer than 64 bytes"), 1);
}

TEST_F(GuiRootTest, CreateLayersFromAFileFromOutsideRefusesWhatIsBroken)
{
    StartWith("");
    const std::string file = guitest::writeTempFile(
        "outside_layers.cfg", "A = { Class = cTestLayer Priority = 3 }\nB = { Class = cNoSuchLayer }\n"
                              "C = { Template = Missing }\nD = { Class = cTestLayer }\n");
    zztest::LogCapture capture(log_rti);
    GUI::cGUI::LayerList layers;
    // False reports that something was refused, but the good entries around B and C are still
    // created and handed over.
    EXPECT_FALSE(GUI::cGUILayer::CreateLayersFrom(Qv::PureString(file.c_str()), layers, true));
    // Sorting would put D, with priority 0, ahead of A with 3.
    EXPECT_EQ(LayerNames(layers), (Names{"A", "D"})) << "creation order, not sorted";
    EXPECT_EQ(capture.countContaining("the object B names an unknown class cNoSuchLayer"), 1);
    EXPECT_EQ(capture.countContaining("the object C names a missing template Missing"), 1);
    EXPECT_EQ(capture.countContaining(file), 2) << "each line names the file";
    GUI::cGUI::LayerList none;
    // A file that cannot be read also answers false and leaves the list empty.
    EXPECT_FALSE(GUI::cGUILayer::CreateLayersFrom(Qv::PureString("/nonexistent/layers.cfg"), none, true));
    EXPECT_TRUE(none.isEmpty());
}

// The start-up configuration in a damaged package: the stop names the
// package and what is wrong with it, never only the member as missing.
TEST(GUIConfigPackage, ADamagedPackageIsNamedWithWhatIsWrong)
{
    ASSERT_NE(Qv::fileSystem, nullptr);
    zztest::TempDir dir;
    std::vector<QvpTool::MemberDesc> members(2);
    members[0].name = "preinit.cfg";
    members[0].data.assign(4000, 'a');
    members[1].name = "layers.cfg";
    members[1].data.assign(4000, 'b');
    std::vector<Qv::u8> whole;
    std::string error;
    ASSERT_TRUE(QvpTool::buildPackage(members, QvpTool::PackOptions(), whole, &error)) << error;
    std::vector<Qv::u8> other;
    // A sound package with only the second member, so it opens but lacks the one asked for.
    ASSERT_TRUE(QvpTool::buildPackage({members[1]}, QvpTool::PackOptions(), other, &error)) << error;
    const std::string good = dir.file("good.qvp");
    ASSERT_TRUE(QvpTool::writeWholeFile(good, whole));
    // The start of the good package is kept and its last 3000 bytes are dropped, which has to be
    // told apart from a file that was never a package.
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("cut.qvp"), std::vector<Qv::u8>(whole.begin(), whole.end() - 3000)));
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("junk.qvp"), std::vector<Qv::u8>(5000, 0x5A)));
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("empty.qvp"), {}));
    ASSERT_TRUE(QvpTool::writeWholeFile(dir.file("other.qvp"), other));
    struct Case {
        const char* package;
        const char* what; // empty: no problem
    } const cases[] = {
        {"good.qvp", ""},
        {"missing.qvp", "missing"},
        {"cut.qvp", "cut short"},
        {"junk.qvp", "does not open as a package"},
        {"empty.qvp", "does not open as a package"},
        {"other.qvp", "holds no preinit.cfg"},
    };
    // missing.qvp is listed but was not written above, so it stands for a package that does not
    // exist.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.package);
        const std::string package = dir.file(c.package);
        // The path of the package, a bar and the member name: the check needs both parts to tell a
        // bad package from an absent member.
        const std::string name = package + "|preinit.cfg";
        const Qv::String problem = GUI::ConfigPackageProblem(Qv::PureString(name.c_str()));
        const std::string text(problem.chars(), size_t(problem.length()));
        // For the good package the answer must be empty, and the searches below do not apply.
        if (*c.what == '\0') {
            EXPECT_EQ(text, "");
            continue;
        }
        EXPECT_NE(text.find(package), std::string::npos) << text;
        EXPECT_NE(text.find(c.what), std::string::npos) << text;
        EXPECT_EQ(text.find("preinit.cfg missing"), std::string::npos) << text;
    }
    // A configuration outside any package is not this check's business.
    EXPECT_EQ(GUI::ConfigPackageProblem(Qv::PureString(dir.file("preinit.cfg").c_str())).length(), 0);
}
