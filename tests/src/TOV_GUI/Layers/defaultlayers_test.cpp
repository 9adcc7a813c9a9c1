// The default layers of "layers.cfg": built and initialised on the load
// step, joined to the GUI root on post-initialisation, found by class, and
// removed and released on destroy; a missing file leaves the holder empty,
// a broken layer is left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIScreenCollection.h"
#include "TOV_GUI/Layers/TOVDefaultLayersHolder.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/loadrepository.h"
#include "render/uploadrepository.h"
#include "../tovguiengine.h"
#include "support/gui/guipackages.h"
#include "support/gui/guishell.h"
#include "support/logcapture.h"

namespace {

// All test layers append to this one list, so it shows the order of steps across layers and not
// just within one. A test must clear it before the part it wants to compare.
std::vector<std::string> gSteps;

// A layer that records its steps as "<name>.<step>".
class cDefaultLayersTestLayer : public GUI::cGUILayer {
    // The configuration names its classes by string, so the class needs runtime type information
    // to be created from "layers.cfg" and to be matched by FindLayer.
    RTI_DECLARE_CLASS_WITH(cDefaultLayersTestLayer, GUI::tGUILayerClassRTI)
public:
    void Destroy() override { Record("Destroy"); }
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override { Record("Initialize"); }
    void Upload(Qv::UploadRepository&) override { Record("Upload"); }
    void PostInitialize() override { Record("PostInitialize"); }
    void Process(float) override {}
    bool IsActive() const override { return true; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}

    void Record(const char* step)
    {
        // The length is passed along with the characters, so the name need not end in a null.
        gSteps.push_back(std::string(m_Name.chars(), static_cast<size_t>(m_Name.length())) + "." + step);
    }
};

// A kind of it, for finding by class.
class cDefaultLayersTestSubLayer : public cDefaultLayersTestLayer {
    RTI_DECLARE_CLASS_WITH(cDefaultLayersTestSubLayer, GUI::tGUILayerClassRTI)
};

RTI_DEFINE_CLASS_WITH(cDefaultLayersTestLayer, GUI::tGUILayerClassRTI)
void cDefaultLayersTestLayer::InitClass(cClassRTIBase* rti, cDefaultLayersTestLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
}
RTI_DEFINE_CLASS_WITH(cDefaultLayersTestSubLayer, GUI::tGUILayerClassRTI)
void cDefaultLayersTestSubLayer::InitClass(cClassRTIBase* rti, cDefaultLayersTestSubLayer* p)
{
    // This link makes the sub-layer count as a cDefaultLayersTestLayer in lookups by class. Only
    // the direct parent is named; cGUILayer is added by that parent's own InitClass.
    rti->AddParent<cDefaultLayersTestLayer>(p);
}

// Returns the names in the root's own order, so one comparison checks both which layers have
// joined and how they are sorted. The names are copied and stay valid after the layers are
// destroyed.
std::vector<std::string> rootLayers()
{
    std::vector<std::string> names;
    for (const auto& layer : GUI::gGUI.GetLayers())
        names.emplace_back(layer->GetLayerName().chars(), static_cast<size_t>(layer->GetLayerName().length()));
    return names;
}

TEST(DefaultLayers, JoinTheRootAfterTheirStepsAndLeaveItOnDestroy)
{
    zzgui::GuiPackages packages;
    // File order and priority order are opposite on purpose: Back comes first with 3, Front second
    // with 1. Each check below can therefore tell which of the two orders was used.
    packages.config["layers.cfg"] = "Back = { Class = cDefaultLayersTestLayer Priority = 3 }\n"
                                    "Front = { Class = cDefaultLayersTestSubLayer Priority = 1 }\n";
    ASSERT_TRUE(packages.write());
    zzgui::GuiShell shell(packages);
    cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
    Qv::LoadRepository load;
    Qv::UploadRepository upload;
    // Twice: the holder can be filled again after destroy.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Without this the second round would compare against the first round's steps as well.
        gSteps.clear();
        holder.addTo(load);
        holder.initialize(upload);
        EXPECT_TRUE(rootLayers().empty()) << "nothing joins before post-initialisation";
        EXPECT_FALSE(holder.IsAdded());
        holder.postInitialize();
        EXPECT_TRUE(holder.IsAdded());
        // One step runs through both layers before the next begins, in file order: both are
        // initialised before either uploads, and both have uploaded before either is
        // post-initialised.
        EXPECT_EQ(gSteps, (std::vector<std::string>{"Back.Initialize", "Front.Initialize", "Back.Upload",
                                                    "Front.Upload", "Back.PostInitialize", "Front.PostInitialize"}));
        // The smaller number comes first, so Front with 1 stands before Back with 3, although the
        // steps above ran the other way round.
        EXPECT_EQ(rootLayers(), (std::vector<std::string>{"Front", "Back"})) << "by priority";

        // This search has to pass over Back, which is only of the parent class. The next one
        // accepts either layer and so stops at Back.
        EXPECT_EQ(holder.FindLayer<cDefaultLayersTestSubLayer>()->GetLayerName(), Qv::PureString("Front"));
        EXPECT_EQ(holder.FindLayer<cDefaultLayersTestLayer>()->GetLayerName(), Qv::PureString("Back"))
            << "the first in file order that is one";
        // Neither layer descends from this class, so the answer is null and not some other layer.
        EXPECT_EQ(holder.FindLayer(&GUI::cGUIScreenCollection::s_ClassRTI).get(), nullptr);

        gSteps.clear();
        holder.destroy();
        // Destruction follows file order again, not the order in the root.
        EXPECT_EQ(gSteps, (std::vector<std::string>{"Back.Destroy", "Front.Destroy"}));
        EXPECT_TRUE(rootLayers().empty());
        EXPECT_EQ(holder.GetLayers().getCount(), 0);
        EXPECT_FALSE(holder.IsAdded());
    }
}

TEST(DefaultLayers, AMissingFileLeavesTheHolderEmptyAndABrokenLayerIsLeftOut)
{
    struct Case {
        const char* name;
        const char* text; // null: no "layers.cfg"
        std::vector<std::string> layers;
        // The number of log lines expected to name the file, not of all lines logged.
        int logLines;
    };
    // The unknown class costs only its own layer: A is dropped and B still joins. The third text
    // lacks its closing brace, and there not even the well-formed start of A yields a layer.
    const std::vector<Case> cases = {
        {"no file", nullptr, {}, 0},
        {"unknown class", "A = { Class = cNoSuchLayer }\nB = { Class = cDefaultLayersTestLayer }\n", {"B"}, 1},
        {"parse error", "A = { Class = cDefaultLayersTestLayer\n", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zzgui::GuiPackages packages;
        // With a null text no entry is made at all, so the package is written without the file.
        if (c.text)
            packages.config["layers.cfg"] = c.text;
        ASSERT_TRUE(packages.write());
        zzgui::GuiShell shell(packages);
        cTOVDefaultLayersHolder& holder = shell.holder().GetDefaultLayersHolder();
        Qv::LoadRepository load;
        Qv::UploadRepository upload;
        // The capture starts after the shell has been built, so only what the holder's three steps
        // log is counted.
        zztest::LogCapture log(Qv::log);
        holder.addTo(load);
        holder.initialize(upload);
        holder.postInitialize();
        EXPECT_EQ(rootLayers(), c.layers);
        // One refusal naming the file (the parser says where it stopped, too).
        EXPECT_EQ(log.count("cConfigSerializer: " + packages.dataPath() + "gui_cfg.qvp|layers.cfg"), c.logLines)
            << testing::PrintToString(log.lines);
        // The root is global, so layers left in it could show up in the next case's list.
        holder.destroy();
    }
}

} // namespace
