// Screens of the screen layer built from a GUI configuration of the test
// packages through the frame step: an oriented screen switching between its
// landscape and portrait movie on activation (node owner, handler, the
// components that follow movie changes), hanging its movies into the
// layer's background movies; a single-movie screen keeping its movie in
// both orientations; an inactive screen's update.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/ZIR2/OrientedScreen.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"

namespace {

// One log shared by the probe component and the handlers, so that the order of calls across both
// classes can be compared. It lasts for the whole process; SetUp clears it, and tests clear it
// again just before the step they measure.
std::vector<std::string>& OrientedHeard()
{
    static std::vector<std::string> heard;
    return heard;
}

// A component on the movie's root that follows movie changes and counts its
// updates.
class ProbeComponent : public cBasicGUIComponent {
public:
    // Binds the probe to the node "Root", which both screen movies define, so the same name can be
    // found after a change of movie.
    ProbeComponent(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie)
        : cBasicGUIComponent(group, movie, Qv::PureString("Root"), 7)
    {
    }
    // Sets the flag at once, without a transition, so the probe never holds back a screen's change
    // of state.
    void Activate() override { SetFlags(FlagActive); }
    void Deactivate() override { ClearFlags(FlagActive); }
    void Deactivated() override { ClearFlags(FlagActive); }
    // Counts instead of writing to the log, so that the log holds only "OnUpdate" when a test
    // compares it after one update.
    void Update(float) override { ++updates; }
    void SetupNodes() override {}
    // Logs first and then passes the movie on to the base, since a test reads the owner's movie
    // afterwards to see that the change arrived.
    void SetMovie(const Qv::SharedPointer<cGUIQVMovie>& movie) override
    {
        OrientedHeard().push_back("component.SetMovie");
        cBasicGUIComponent::SetMovie(movie);
    }
    int updates = 0;
};

// Records the orientation hooks and the base activation in order; one
// probe component.
class cRecordingOrientedHandler : public cOrientedScreenHandler {
    // Goes together with RTI_DEFINE_CLASS and InitClass below; the configuration names this class
    // as a handler in text.
    RTI_DECLARE_CLASS(cRecordingOrientedHandler)
public:
    // The probe starts on the movie that is current at initialization, which for the oriented
    // screen is the landscape one. A later portrait movie can therefore reach it only through
    // SetMovie.
    void OnInitialize(Qv::LoadRepository&) override { probe = new ProbeComponent(m_ComponentGroup, m_Screen->GetMovie()); }
    // Writes the flags into the entry, so a test can tell its own activation (such as "Activate5")
    // from one it did not ask for.
    void Activate(int flags) override { OrientedHeard().push_back("Activate" + std::to_string(flags)); }
    // The entry is written before the base version runs, so anything logged as a result of the
    // base call comes after it.
    void OnOrientationChanged(int orientation) override
    {
        OrientedHeard().push_back("OnOrientationChanged" + std::to_string(orientation));
        cOrientedScreenHandler::OnOrientationChanged(orientation);
    }
    void SetupNodes() override { OrientedHeard().push_back("SetupNodes"); }
    void OnUpdate(float) override { OrientedHeard().push_back("OnUpdate"); }
    ProbeComponent* probe = nullptr;
};
RTI_DEFINE_CLASS(cRecordingOrientedHandler)
void cRecordingOrientedHandler::InitClass(cClassRTIBase* rti, cRecordingOrientedHandler* p)
{
    // The parent named here must be the base class from the declaration above.
    rti->AddParent<cOrientedScreenHandler>(p);
}

// The screen movies' roots are linked groups: they hang into the layer's
// background movie when shown.
const char* const kOrientedMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
            SupportOrientationChange = 1
            LandscapeMovie = os_land.cfg PortraitMovie = os_port.cfg
            Oriented = { Movie = os_screen_l.cfg MovieP = os_screen_p.cfg Handler = { Class = cRecordingOrientedHandler } }
            Single = { Movie = os_screen_l.cfg Handler = { Class = cRecordingOrientedHandler } } }
Flat = { Class = cTOVScreenLayer Handler = { Class = cScreenFixtureLayerHandler }
         BackgroundMovie = os_land.cfg
         Single = { Movie = os_screen_l.cfg MovieP = os_screen_p.cfg Handler = { Class = cRecordingOrientedHandler } } }
)";

class OrientedScreenTest : public ::testing::Test {
protected:
    // Built on first use and then shared by all tests of the fixture. The object is never deleted,
    // so it stays valid until the process ends.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            // The two background models differ in the numbers of their camera line, while the
            // screen movies below are bare group nodes without a model of their own.
            p->graphics["os_land.qvm"] = zzgui::modelBytes("camera Cam_GUI 60 1.6 0.1 100 at 0 0 10\n");
            p->graphics["os_port.qvm"] = zzgui::modelBytes("camera Cam_GUI 40 0.6 0.1 100 at 0 0 10\n");
            p->config["os_land.cfg"] = "Root = { Class = cGUIQVModelNode File = os_land.qvm }\n";
            p->config["os_port.cfg"] = "Root = { Class = cGUIQVModelNode File = os_port.qvm }\n";
            p->config["os_screen_l.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["os_screen_p.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["os_menu.cfg"] = kOrientedMenu;
            // EXPECT and not ASSERT, because a fatal assertion needs a function returning void and
            // this lambda returns a pointer.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    // The driver is made from the packages before the menu reads os_menu.cfg out of them. The
    // result of CreateFrom is checked only after start has been given the menu, so a failed
    // creation does not leave the test before the menu is handed over.
    void SetUp() override
    {
        OrientedHeard().clear();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("os_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Screens = Layer("Screens");
        ASSERT_NE(m_Screens, nullptr);
    }
    void TearDown() override { m_Driver.reset(); }

    // Gives null both for an unknown name and for a layer of another class, so callers check the
    // result before using it.
    static cTOVScreenLayer* Layer(const char* name)
    {
        return dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
    }
    // The cast is unchecked: it is valid only for screens whose configuration names
    // cRecordingOrientedHandler, as the oriented and single screens in both layers do.
    static cRecordingOrientedHandler* Handler(GUI::cGUIScreen* screen)
    {
        return static_cast<cRecordingOrientedHandler*>(screen->GetHandler());
    }
    // Shows the screen and lets it settle.
    void Show(cTOVScreenLayer* layer, const char* name, unsigned int flags = 0)
    {
        // Activation takes effect over frames, not within the call, so the state may be checked
        // only after these three.
        layer->Activate(Qv::PureString(name), flags);
        m_Driver->frames(3);
    }
    // Leaves the layer without a current screen.
    void Leave(cTOVScreenLayer* layer)
    {
        // Tests rotate the display after this call, so that the new orientation is first met by
        // the next activation and not by a shown screen.
        layer->Deactivate(0);
        m_Driver->frames(3);
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Screens = nullptr;
};

TEST_F(OrientedScreenTest, TheLayerBuildsAnOrientedScreenOnlyWithAPortraitMovieAndOrientationSupport)
{
    // Two conditions decide the kind of screen. "Oriented" has a MovieP in a layer with
    // SupportOrientationChange; "Single" in the same layer has no MovieP; "Single" in "Flat" has a
    // MovieP, but its layer has no orientation support. Only the first becomes a cOrientedScreen.
    EXPECT_NE(dynamic_cast<cOrientedScreen*>(m_Screens->GetScreenByName(Qv::PureString("Oriented"))), nullptr);
    EXPECT_NE(dynamic_cast<cTOVGUIScreen*>(m_Screens->GetScreenByName(Qv::PureString("Single"))), nullptr);
    cTOVScreenLayer* flat = Layer("Flat");
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(dynamic_cast<cTOVGUIScreen*>(flat->GetScreenByName(Qv::PureString("Single"))), nullptr);
}

TEST_F(OrientedScreenTest, ActivatedInAnotherOrientationItSwitchesMovieBeforeTheBaseActivation)
{
    auto* screen = dynamic_cast<cOrientedScreen*>(m_Screens->GetScreenByName(Qv::PureString("Oriented")));
    ASSERT_NE(screen, nullptr);
    // The landscape movie is current from the start, its root the node.
    EXPECT_EQ(screen->GetMovie().get(), screen->GetLandscapeMovie().get());
    // The node must be the root of the current movie; the same check is made on the portrait movie
    // after the switch.
    EXPECT_EQ(screen->GetNode(), screen->GetLandscapeMovie()->GetRoot());
    ASSERT_NE(screen->GetPortraitMovie()->GetRoot(), nullptr);

    Show(m_Screens, "Oriented");
    EXPECT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    EXPECT_EQ(std::count(OrientedHeard().begin(), OrientedHeard().end(), "OnOrientationChanged0"), 0)
        << "already landscape";
    EXPECT_TRUE(screen->GetLandscapeMovie()->IsShown());
    Leave(m_Screens);

    m_Driver->setOrientation(1);
    m_Driver->frames(2);
    ASSERT_EQ(GUI::gGUI.GetCurrentOrientation(), 1);
    // Cleared after the rotation, so the log starts with what the activation itself causes.
    OrientedHeard().clear();
    Show(m_Screens, "Oriented", 5);
    // The handler hears of the orientation first, then sets up its nodes, then the components get
    // the new movie. The base activation comes last and so already finds everything on the
    // portrait movie; 5 is the flag value given to Show.
    const std::vector<std::string> expected = {"OnOrientationChanged1", "SetupNodes", "component.SetMovie",
                                               "Activate5"};
    // Guards the range taken from the first four entries. More may follow, since the frames run by
    // Show also log "OnUpdate".
    ASSERT_GE(OrientedHeard().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(OrientedHeard().begin(), OrientedHeard().begin() + 4), expected);
    EXPECT_TRUE(screen->IsPortraitCurrent());
    EXPECT_EQ(screen->GetNode(), screen->GetPortraitMovie()->GetRoot());
    // The probe was created on the landscape movie, so finding the portrait one in its owner
    // proves that the component followed the switch.
    EXPECT_EQ(Handler(screen)->probe->GetOwner().GetMovie().get(), screen->GetPortraitMovie().get());
    EXPECT_TRUE(screen->GetPortraitMovie()->IsShown());
    EXPECT_FALSE(screen->GetLandscapeMovie()->IsShown());
    EXPECT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);

    // Again in the same orientation: no change told.
    Leave(m_Screens);
    OrientedHeard().clear();
    Show(m_Screens, "Oriented");
    // rfind with position 0 tests for a prefix, so a notice with any orientation number would be
    // counted.
    EXPECT_EQ(std::count_if(OrientedHeard().begin(), OrientedHeard().end(),
                            [](const std::string& s) { return s.rfind("OnOrientationChanged", 0) == 0; }),
              0);
    EXPECT_TRUE(screen->IsPortraitCurrent());

    // Orientations 2 and 3 count as landscape and portrait.
    for (const int orientation : {2, 3, 0}) {
        SCOPED_TRACE(orientation);
        Leave(m_Screens);
        m_Driver->setOrientation(orientation);
        m_Driver->frames(2);
        Show(m_Screens, "Oriented");
        // Portrait is current before the loop, so each pass has to switch: 2 to landscape, 3 to
        // portrait and 0 to landscape again.
        EXPECT_EQ(screen->IsPortraitCurrent(), orientation == 3);
    }
}

TEST_F(OrientedScreenTest, ARotationWhileShownComesBackInThePortraitMovie)
{
    auto* screen = dynamic_cast<cOrientedScreen*>(m_Screens->GetScreenByName(Qv::PureString("Oriented")));
    ASSERT_NE(screen, nullptr);
    Show(m_Screens, "Oriented");
    // Cleared once the screen is up, so what follows in the log comes from the rotation alone.
    OrientedHeard().clear();
    m_Driver->setOrientation(1);
    m_Driver->frames(4);
    ASSERT_EQ(m_Screens->GetLayerOrientation(), 1);
    EXPECT_EQ(m_Screens->GetCurrentScreen(), screen);
    EXPECT_EQ(screen->GetState(), GUI::cGUIScreen::StateActive);
    EXPECT_TRUE(screen->IsPortraitCurrent());
    const auto changed = std::find(OrientedHeard().begin(), OrientedHeard().end(), "OnOrientationChanged1");
    // The test does not activate the screen again itself; this entry with flags 255 comes from the
    // reaction to the rotation, while Show passed 0.
    const auto activated = std::find(OrientedHeard().begin(), OrientedHeard().end(), "Activate255");
    ASSERT_NE(changed, OrientedHeard().end());
    EXPECT_LT(changed, activated);
    // Four frames ran after the rotation, but the notice may come only once, not with each frame.
    EXPECT_EQ(std::count(OrientedHeard().begin(), OrientedHeard().end(), "OnOrientationChanged1"), 1);
}

TEST_F(OrientedScreenTest, MoviesHangIntoTheLayersBackgroundMovies)
{
    auto* oriented = dynamic_cast<cOrientedScreen*>(m_Screens->GetScreenByName(Qv::PureString("Oriented")));
    GUI::cGUIScreen* single = m_Screens->GetScreenByName(Qv::PureString("Single"));
    ASSERT_TRUE(oriented && single);
    // Each movie hangs into the background of its own orientation, and both links exist before the
    // screen has ever been shown.
    EXPECT_EQ(oriented->GetLandscapeMovie()->GetHostMovie(), m_Screens->m_LandscapeMovie.get());
    EXPECT_EQ(oriented->GetPortraitMovie()->GetHostMovie(), m_Screens->m_PortraitMovie.get());
    // The single-movie screen takes the layer's background movie (none
    // given: the layer has none).
    EXPECT_EQ(single->GetMovie()->GetHostMovie(), m_Screens->GetBackgroundMovie());
    cTOVScreenLayer* flat = Layer("Flat");
    ASSERT_NE(flat, nullptr);
    GUI::cGUIScreen* flatSingle = flat->GetScreenByName(Qv::PureString("Single"));
    ASSERT_NE(flatSingle, nullptr);
    // Without this check the comparison below could pass with null on both sides.
    ASSERT_NE(flat->GetBackgroundMovie(), nullptr);
    EXPECT_EQ(flatSingle->GetMovie()->GetHostMovie(), flat->GetBackgroundMovie());
}

TEST_F(OrientedScreenTest, ASingleMovieScreenKeepsItsMovieInBothOrientations)
{
    GUI::cGUIScreen* single = m_Screens->GetScreenByName(Qv::PureString("Single"));
    ASSERT_NE(single, nullptr);
    // Plain addresses taken before the first rotation; the loop compares against them to show that
    // neither the movie nor its root is ever replaced.
    cGUIQVMovie* movie = single->GetMovie().get();
    cGUIQVMovieNode* root = single->GetNode();
    for (const int orientation : {0, 1, 3, 0}) {
        SCOPED_TRACE(orientation);
        m_Driver->setOrientation(orientation);
        m_Driver->frames(2);
        OrientedHeard().clear();
        Show(m_Screens, "Single");
        EXPECT_EQ(single->GetState(), GUI::cGUIScreen::StateActive);
        EXPECT_EQ(single->GetMovie().get(), movie);
        EXPECT_EQ(single->GetNode(), root);
        EXPECT_TRUE(movie->IsShown());
        // The log was cleared just before Show, so a "SetupNodes" here would mean that the
        // activation had treated the rotation as a change of movie.
        EXPECT_EQ(std::find(OrientedHeard().begin(), OrientedHeard().end(), "SetupNodes"), OrientedHeard().end());
        Leave(m_Screens);
    }
}

TEST_F(OrientedScreenTest, UpdateOfAnInactiveScreenDoesNothing)
{
    auto* screen = dynamic_cast<cOrientedScreen*>(m_Screens->GetScreenByName(Qv::PureString("Oriented")));
    ASSERT_NE(screen, nullptr);
    ProbeComponent* probe = Handler(screen)->probe;
    ASSERT_NE(probe, nullptr);
    // A busy component is updated by an active screen even while itself
    // inactive; an inactive screen leaves it alone.
    probe->SetFlags(GUI::cGUIComponent::FlagProcessing);
    OrientedHeard().clear();
    // Called directly and not through a frame of the driver, so the counter and the log show the
    // effect of this one call.
    screen->Update(0.1f);
    EXPECT_EQ(probe->updates, 0);
    EXPECT_TRUE(OrientedHeard().empty());
    EXPECT_EQ(screen->GetState(), GUI::cGUIScreen::StateInactive);

    Show(m_Screens, "Oriented");
    // The frames run by Show may already have updated the probe, so only the increase from here on
    // counts.
    const int before = probe->updates;
    OrientedHeard().clear();
    screen->Update(0.1f);
    EXPECT_GT(probe->updates, before);
    EXPECT_EQ(OrientedHeard(), std::vector<std::string>{"OnUpdate"});
}

TEST_F(OrientedScreenTest, TheHandlerReadsTheOrientationOfItsCollection)
{
    GUI::cGUIScreen* screen = m_Screens->GetScreenByName(Qv::PureString("Oriented"));
    ASSERT_NE(screen, nullptr);
    for (const int orientation : {0, 1, 2, 3}) {
        m_Driver->setOrientation(orientation);
        m_Driver->frames(2);
        // The handler passes on the raw code from 0 to 3; 2 and 3 are not folded into landscape
        // and portrait at this level. No screen needs to be shown for it.
        EXPECT_EQ(Handler(screen)->GetOrientation(), orientation);
    }
}

TEST(OrientedScreenStop, AnOrientationCodeOutsideZeroToThreeStops)
{
    // A handler that reports a code no display has.
    class BadOrientation : public cOrientedScreenHandler {
    public:
        // 4 is the first value above the valid range, so this also pins the upper bound.
        int GetOrientation() const override { return 4; }
    };
    // In this style the child process runs the test program anew instead of going on from a fork,
    // which matters when the program has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The screen is built inside the statement and so exists only in the child process. The
    // process must end and its error output must match the text given last.
    EXPECT_DEATH(
        {
            cOrientedScreen screen(new BadOrientation, Qv::PureString("Bad"), Qv::PureString("a.cfg"),
                                   Qv::PureString("b.cfg"), nullptr);
            screen.Activate(0);
        },
        "orientation code outside 0-3");
}

} // namespace
