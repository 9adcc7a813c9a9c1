// A menu object built from a GUI configuration of the test packages (a basic
// layer with a recording handler, a screen layer whose handler makes two
// screens), loaded through the game flow (its loading steps on the loader
// thread), run by the frame step: the layers in the GUI root, the
// configuration cache, the screen layer through an orientation change and a
// rotation during a screen's in-animation, orientations outside 0-3, the
// render pass over the active layers and the configurations the menu leaves
// out with one log line each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "TOV_GUI/Layers/BasicGUILayer.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "support/gui/guiframedriver.h"
#include "support/logcapture.h"
#include "tovguitext.h"

namespace {

using tovguitest::text;

// The handlers below append to this one list, so a test reads the order of calls across layers.
// Tests clear it just before the step they check, which makes an exact comparison with the whole
// list possible.
std::vector<std::string>& MenuHeard()
{
    // Built on the first call and kept for the whole program run, so entries of one test are still
    // there when the next one starts, until SetUp clears them.
    static std::vector<std::string> heard;
    return heard;
}

// The basic layer's handler: records activation and the movie it is given.
class cMenuPanelHandler : public cBasicGUILayerHandler {
    // The menu's configuration names this class as text in HandlerClass, so the class must be
    // registered by this macro, its RTI_DEFINE counterpart and InitClass together.
    RTI_DECLARE_CLASS(cMenuPanelHandler)
public:
    void Activate() override { MenuHeard().push_back("panel.Activate"); }
    void Activated() override { MenuHeard().push_back("panel.Activated"); }
    void Deactivated() override { MenuHeard().push_back("panel.Deactivated"); }
    // Returning false does not pass the code on: the button test expects sendButton to report it
    // as taken and the screen layer below to hear nothing, so an active panel layer keeps the code
    // whatever its handler answers.
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        MenuHeard().push_back("panel.Button" + std::to_string(event.m_Button));
        return false;
    }
};
RTI_DEFINE_CLASS(cMenuPanelHandler)
void cMenuPanelHandler::InitClass(cClassRTIBase* rti, cMenuPanelHandler* p) { rti->AddParent<cBasicGUILayerHandler>(p); }

// A screen that takes its in-animation's frames as told.
class SlowScreenHandler : public GUI::cGUIScreenHandler {
public:
    // The old value is compared before the decrement. With 0 the first call already returns true;
    // with 5 the calls see 5, 4, 3, 2, 1 and return false, and the sixth sees 0 and returns true,
    // leaving -1.
    bool OnActivate(float) override { return activateFrames-- <= 0; }
    void Activate(int flags) override
    {
        // The flags are part of the entry, so a test can tell a screen started by its own call
        // from one brought back by an orientation change, for example "A.Activate255".
        MenuHeard().push_back(text(GetScreen()->GetName()) + ".Activate" + std::to_string(flags));
    }
    void Deactivated() override { MenuHeard().push_back(text(GetScreen()->GetName()) + ".Deactivated"); }
    // Counts down and is not restored by the handler, so a test that wants a slow animation must
    // set it again before each activation.
    int activateFrames = 0;
};

// Makes a screen of every screen node ("Movie" names its movie).
class cTwoScreenHandler : public cTOVScreenLayerHandler {
    RTI_DECLARE_CLASS(cTwoScreenHandler)
public:
    // Makes a screen only from a node whose value is a struct with a text "Movie"; other nodes are
    // passed over without a log line. The node's name becomes the screen's name, which is how
    // tests later find "A".
    void CreateScreen(const Qv::ConfigNode& node, cConfigSerializer*) override
    {
        const Qv::Config* keys = node.value.getStruct();
        const Qv::ConfigValue* movie = keys ? keys->findConfigValue(Qv::PureString("Movie")) : nullptr;
        if (!movie || !movie->isText())
            return;
        // Every screen gets a SlowScreenHandler here, and the tests rely on that when they
        // static_cast a screen's handler to set its frame count.
        GetLayer()->AddScreen(new GUI::cGUIScreen(new SlowScreenHandler, node.name, movie->getText(), GetLayer()));
    }
    void Activate(unsigned int flags) override { MenuHeard().push_back("screens.Activate" + std::to_string(flags)); }
    void Deactivated() override { MenuHeard().push_back("screens.Deactivated"); }
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        MenuHeard().push_back("screens.Button" + std::to_string(event.m_Button));
        // Only code 1 is taken; other codes come back as not taken, and with no other layer in the
        // way sendButton then returns false.
        return event.m_Button == 1;
    }
};
// InitClass below names cTOVScreenLayerHandler as the parent. That makes this class a registered
// one that is still no basic layer handler, which the not_a_handler.cfg case needs.
RTI_DEFINE_CLASS(cTwoScreenHandler)
void cTwoScreenHandler::InitClass(cClassRTIBase* rti, cTwoScreenHandler* p)
{
    rti->AddParent<cTOVScreenLayerHandler>(p);
}

// Panel has the higher priority, so it stands above Screens: it comes later in the root's list and
// is offered button codes first. The two layers use different movies for each orientation, so a
// test can tell from the current movie whether a layer has followed a rotation.
const char* const kMenuObjectMenu = R"(
Panel = { Class = cBasicGUILayer Priority = 20 HandlerClass = cMenuPanelHandler
          LandscapeMovie = panel_land.cfg PortraitMovie = panel_port.cfg }
Screens = { Class = cTOVScreenLayer Priority = 10 Handler = { Class = cTwoScreenHandler }
            SupportOrientationChange = 1 RenderToPrimary = 1
            LandscapeMovie = screens_land.cfg PortraitMovie = screens_port.cfg
            A = { Movie = screen_a.cfg }
            B = { Movie = screen_b.cfg } }
)";

// Each test gets a new frame driver over one shared set of packages. A test calls Start first,
// then finds the layers by name with Layer and moves time on with the driver's frames.
class TOVMenuObjectTest : public ::testing::Test {
protected:
    // Built and written once, on the first call, and not deleted afterwards. The tests share the
    // object, so one that needs other files must copy its maps into packages of its own instead of
    // changing these.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            auto* p = new zzgui::GuiPackages;
            // Only the landscape model has the node 3D_Cam_GUI. The orientation test depends on
            // this difference: Get3DCameraSpace is set in landscape and null in portrait.
            p->graphics["land.qvm"] = zzgui::modelBytes("camera Cam_GUI 60 1.6 0.1 100 at 0 0 10\n"
                                                         "node 3D_Cam_GUI at 0 0 5\n");
            p->graphics["port.qvm"] = zzgui::modelBytes("camera Cam_GUI 40 0.6 0.1 100 at 0 0 10\n");
            p->graphics["panel.qvm"] = zzgui::modelBytes("camera Cam 60 1.6 0.1 100 at 0 0 10\n");
            p->graphics["panel_p.qvm"] = zzgui::modelBytes("camera Cam 40 0.6 0.1 100 at 0 0 10\n");
            p->config["screens_land.cfg"] = "Root = { Class = cGUIQVModelNode File = land.qvm }\n";
            p->config["screens_port.cfg"] = "Root = { Class = cGUIQVModelNode File = port.qvm }\n";
            p->config["panel_land.cfg"] = "Root = { Class = cGUIQVModelNode File = panel.qvm }\n";
            p->config["panel_port.cfg"] = "Root = { Class = cGUIQVModelNode File = panel_p.qvm }\n";
            p->config["screen_a.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["screen_b.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["menu.cfg"] = kMenuObjectMenu;
            p->config["preinit.cfg"] = "\n";
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        // Cleared before the driver exists, so that whatever is recorded from its construction on
        // belongs to this test.
        MenuHeard().clear();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
    }
    // Resetting an empty pointer does nothing, so a test may already have destroyed its driver
    // itself, as the configurations test does.
    void TearDown() override { m_Driver.reset(); }

    // Starts a menu object built from the file; false when the game flow
    // did not take it.
    bool Start(const char* file, zzgui::TestMenuObject** out = nullptr)
    {
        auto* menu = new zzgui::TestMenuObject;
        menu->CreateFrom(Qv::PureString(file));
        // Handed out before the start, so the caller has the pointer even when the game flow
        // refuses the menu and the function returns false.
        if (out)
            *out = menu;
        return m_Driver->start(menu);
    }
    template<class L>
    L* Layer(const char* name) const
    {
        // Gives null both when the root has no layer of that name and when the layer is of another
        // type, so callers check the result before using it.
        return dynamic_cast<L*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
};

TEST_F(TOVMenuObjectTest, LoadsOnTheLoaderThreadAndItsLayersJoinTheRoot)
{
    zzgui::TestMenuObject* menu = nullptr;
    ASSERT_TRUE(Start("menu.cfg", &menu));
    EXPECT_TRUE(m_Driver->flowObject()->addToOnLoader);
    EXPECT_TRUE(m_Driver->flowObject()->initializeOnLoader);
    ASSERT_EQ(menu->GetLayers().getCount(), 2);

    // In the root, in priority order; the screen layer has its two screens
    // and the menu's scene.
    const GUI::cGUI::LayerList& layers = GUI::gGUI.GetLayers();
    // The root's list runs from low to high priority: Screens with 10 is at index 0, Panel with 20
    // at index 1.
    ASSERT_EQ(layers.getCount(), 2);
    EXPECT_EQ(text(layers[0]->GetLayerName()), "Screens");
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    ASSERT_NE(screens, nullptr);
    EXPECT_EQ(screens->GetScreenCount(), 2);
    EXPECT_EQ(screens->GetScene(), menu->GetScene());
    EXPECT_NE(Layer<cBasicGUILayer>("Panel"), nullptr);

    // Every configuration read while the menu was built and given back has
    // left the cache.
    cTOVGUIConfigLoader& cache = m_Driver->holder().GetConfigLoader();
    // An entry may stay only while someone uses it, so a user count of 0 left in the cache is the
    // failure looked for. An empty cache passes too.
    for (int i = 0; i < cache.m_Cache.getCount(); ++i) {
        EXPECT_GT(cache.m_Cache[i].m_Users, 0) << text(cache.m_Cache[i].m_Name);
    }
}

TEST_F(TOVMenuObjectTest, ScreenLayerFollowsAnOrientationChange)
{
    ASSERT_TRUE(Start("menu.cfg"));
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    auto* panel = Layer<cBasicGUILayer>("Panel");
    ASSERT_TRUE(screens && panel);
    // The flags 3 differ from the 255 expected after the rotation, so the later check cannot be
    // met by the flags of this first activation being used again.
    screens->Activate(Qv::PureString("A"), 3);
    panel->Activate();
    m_Driver->frames(4);
    ASSERT_NE(screens->GetCurrentScreen(), nullptr);
    EXPECT_EQ(screens->GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
    EXPECT_EQ(panel->GetState(), cBasicGUILayer::StateActive);
    EXPECT_EQ(screens->GetBackgroundMovie(), screens->m_LandscapeMovie.get());
    EXPECT_NE(screens->Get3DCameraSpace(), nullptr);
    EXPECT_NE(screens->GetCamera(), nullptr);
    // Without this the "panel.Activate" entry of the first activation would satisfy the search at
    // the end even if the panel had not come back.
    MenuHeard().clear();

    m_Driver->setOrientation(1);
    m_Driver->frames(4);
    EXPECT_EQ(screens->GetLayerOrientation(), 1);
    EXPECT_EQ(screens->GetBackgroundMovie(), screens->m_PortraitMovie.get());
    EXPECT_EQ(screens->GetOrientationState(), cTOVScreenLayer::OrientationNone);
    ASSERT_NE(screens->GetCurrentScreen(), nullptr);
    EXPECT_EQ(screens->GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
    // The portrait movie has no 3D camera node.
    EXPECT_EQ(screens->Get3DCameraSpace(), nullptr);
    EXPECT_EQ(panel->GetOrientation(), 1);
    EXPECT_EQ(panel->m_BackgroundMovie.get(), panel->m_PortraitMovie.get());
    EXPECT_EQ(panel->GetState(), cBasicGUILayer::StateActive);
    // Both came back with the flags of the orientation change.
    const std::vector<std::string>& heard = MenuHeard();
    // The searches ask only that the entries exist. Their order is left open, and other entries,
    // such as those of the deactivation, may stand between them.
    EXPECT_NE(std::find(heard.begin(), heard.end(), "screens.Activate255"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "A.Activate255"), heard.end());
    EXPECT_NE(std::find(heard.begin(), heard.end(), "panel.Activate"), heard.end());
}

TEST_F(TOVMenuObjectTest, ButtonCodesGoToTheTopActiveLayerFirst)
{
    ASSERT_TRUE(Start("menu.cfg"));
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    auto* panel = Layer<cBasicGUILayer>("Panel");
    ASSERT_TRUE(screens && panel);
    screens->Activate(Qv::PureString("A"), 0);
    panel->Activate();
    m_Driver->frames(1);
    // The panel (above) is still activating: it takes the code unheard.
    MenuHeard().clear();
    EXPECT_TRUE(m_Driver->sendButton(4));
    EXPECT_TRUE(MenuHeard().empty());
    m_Driver->frames(3);
    ASSERT_EQ(panel->GetState(), cBasicGUILayer::StateActive);
    MenuHeard().clear();
    EXPECT_TRUE(m_Driver->sendButton(4));
    // Comparing the whole list also proves that the screen layer was not asked, as
    // "screens.Button4" would be a second entry.
    EXPECT_EQ(MenuHeard(), std::vector<std::string>{"panel.Button4"});

    // Without the panel the screen layer offers it to its screen, then to
    // its handler, which takes only "back".
    panel->Deactivate();
    m_Driver->frames(2);
    struct Code {
        Qv::u32 code;
        bool taken;
    };
    // The screen's own handler does not record buttons, so being offered the code first leaves no
    // trace and the layer handler's entry is the only one in both rounds.
    for (const Code c : {Code{4, false}, Code{1, true}}) {
        SCOPED_TRACE(c.code);
        MenuHeard().clear();
        EXPECT_EQ(m_Driver->sendButton(c.code), c.taken);
        EXPECT_EQ(MenuHeard(), std::vector<std::string>{"screens.Button" + std::to_string(c.code)});
    }
}

TEST_F(TOVMenuObjectTest, AnOrientationOutsideZeroToThreeLeavesTheLayersAsTheyAre)
{
    ASSERT_TRUE(Start("menu.cfg"));
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    auto* panel = Layer<cBasicGUILayer>("Panel");
    ASSERT_TRUE(screens && panel);
    screens->Activate(Qv::PureString("A"), 0);
    panel->Activate();
    m_Driver->frames(4);
    // 4 and -1 lie just outside the range and 7 further off. The rounds share one driver, so each
    // value arrives while the previous one is still set, and the layers must keep orientation 0
    // with their landscape movies.
    for (int orientation : {7, -1, 4}) {
        SCOPED_TRACE(orientation);
        m_Driver->setOrientation(orientation);
        m_Driver->frames(4);
        EXPECT_EQ(screens->GetLayerOrientation(), 0);
        EXPECT_EQ(screens->GetBackgroundMovie(), screens->m_LandscapeMovie.get());
        EXPECT_EQ(panel->GetOrientation(), 0);
        EXPECT_EQ(panel->m_BackgroundMovie.get(), panel->m_LandscapeMovie.get());
        EXPECT_EQ(panel->GetState(), cBasicGUILayer::StateActive);
        ASSERT_NE(screens->GetCurrentScreen(), nullptr);
        EXPECT_EQ(screens->GetCurrentScreen()->GetState(), GUI::cGUIScreen::StateActive);
    }
}

TEST_F(TOVMenuObjectTest, AScreenInItsInAnimationIsLeftOnlyWhenTheAnimationHasEnded)
{
    ASSERT_TRUE(Start("menu.cfg"));
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    ASSERT_NE(screens, nullptr);
    GUI::cGUIScreen* a = screens->GetScreenByName(Qv::PureString("A"));
    ASSERT_NE(a, nullptr);
    // Five refusals keep the screen in its in-animation through the single step below and the
    // three steps after the change is asked for.
    static_cast<SlowScreenHandler*>(a->GetHandler())->activateFrames = 5;
    screens->Activate(Qv::PureString("A"), 0);
    // The layer is stepped directly, not through the driver's frame, so the root takes no part in
    // this half of the test.
    screens->Process(0.01f);
    ASSERT_EQ(a->GetState(), GUI::cGUIScreen::StateActivating);

    // The layer's own two-phase change waits for the animation.
    screens->PrepareForOrientationChange();
    for (int i = 0; i < 3; ++i)
        screens->Process(0.01f);
    EXPECT_EQ(screens->GetOrientationState(), cTOVScreenLayer::OrientationPreparing);
    EXPECT_EQ(a->GetState(), GUI::cGUIScreen::StateActivating);
    // Ends as soon as the layer is ready. The limit of six steps turns a layer that never gets
    // ready into a failed check below instead of an endless loop.
    for (int i = 0; i < 6 && screens->GetOrientationState() != cTOVScreenLayer::OrientationReady; ++i)
        screens->Process(0.01f);
    EXPECT_EQ(screens->GetOrientationState(), cTOVScreenLayer::OrientationReady);
    EXPECT_TRUE(screens->IsReadyForOrientationChange());
    EXPECT_EQ(screens->GetActivationFlags(), cTOVScreenLayer::OrientationFlags);
    EXPECT_FALSE(a->IsActive());
    // A has been deactivated but remains the current screen, which is how ChangeOrientation can
    // bring the same screen back.
    EXPECT_EQ(screens->GetCurrentScreen(), a);

    // Through the root (the platform rotates the display): the change is
    // completed in the frame it is noticed, ending the wait at once.
    static_cast<SlowScreenHandler*>(a->GetHandler())->activateFrames = 5;
    // Completes the prepared change with the orientation the layer already has. This starts A
    // again, so its frame count had to be refilled first: the earlier animation had used it up.
    screens->ChangeOrientation(0);
    m_Driver->frame();
    ASSERT_EQ(a->GetState(), GUI::cGUIScreen::StateActivating);
    m_Driver->setOrientation(1);
    m_Driver->frame();
    EXPECT_EQ(screens->GetLayerOrientation(), 1);
    EXPECT_EQ(screens->GetOrientationState(), cTOVScreenLayer::OrientationNone);
    EXPECT_EQ(screens->GetCurrentScreen(), a);
    // Asks IsActive and not for StateActive, since the refilled count may leave the screen in its
    // new in-animation.
    EXPECT_TRUE(a->IsActive());
}

TEST_F(TOVMenuObjectTest, SpotLocksBelongToOneOwnerAtATime)
{
    ASSERT_TRUE(Start("menu.cfg"));
    auto* screens = Layer<cTOVScreenLayer>("Screens");
    ASSERT_NE(screens, nullptr);
    using Lock = bool (cTOVScreenLayer::*)(void*);
    using Unlock = void (cTOVScreenLayer::*)(void*);
    // Lets the three lock pairs run through the same sequence by member pointers, with the name
    // shown when a check fails.
    struct Spot {
        const char* name;
        Lock lock;
        Unlock unlock;
    };
    const Spot spots[] = {
        {"right menu", &cTOVScreenLayer::LockRightMenuSpot, &cTOVScreenLayer::UnlockRightMenuSpot},
        {"info pane", &cTOVScreenLayer::LockInfoPaneSpot, &cTOVScreenLayer::UnlockInfoPaneSpot},
        {"screen", &cTOVScreenLayer::LockScreen, &cTOVScreenLayer::UnlockScreen},
    };
    // Only the addresses of these two matter, as the identities of two owners; their values are
    // not read.
    int first = 0;
    int second = 0;
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.name);
        EXPECT_TRUE((screens->*spot.lock)(&first));
        // Locking again succeeds for the holder but is not counted: first locks twice, unlocks
        // once below, and second can then take the spot.
        EXPECT_TRUE((screens->*spot.lock)(&first)); // the holder again
        EXPECT_FALSE((screens->*spot.lock)(&second));
        (screens->*spot.unlock)(&second); // not the holder: stays held
        EXPECT_FALSE((screens->*spot.lock)(&second));
        (screens->*spot.unlock)(&first);
        // Leaves each spot held by second on purpose, so that first getting all three at the end
        // shows that the immediate orientation change released them.
        EXPECT_TRUE((screens->*spot.lock)(&second));
    }
    // Each spot is its own: the screen lock held by second leaves the others
    // to whoever holds them; an orientation change made at once frees all.
    EXPECT_EQ(screens->GetScreenLockOwner(), &second);
    screens->BeReadyForOrientationChangeNow();
    EXPECT_TRUE(screens->LockScreen(&first));
    EXPECT_TRUE(screens->LockRightMenuSpot(&first));
    EXPECT_TRUE(screens->LockInfoPaneSpot(&first));
}

TEST_F(TOVMenuObjectTest, ScreenLayerMoviesFallBackToTheBackgroundMovie)
{
    // A layer of its own, neither read from a configuration nor put in the root. The steps go from
    // no movie (null), to a background movie serving both orientations, to a portrait movie that
    // replaces it for portrait only.
    cTOVScreenLayer layer;
    cTOVScreenLayerInterface& i = layer.m_ScreenLayerInterface;
    EXPECT_EQ(i.GetLandscapeMovie(), nullptr);
    layer.SetBackgroundMovieName(Qv::String("screens_land.cfg"));
    EXPECT_EQ(i.GetLandscapeMovie(), layer.GetBackgroundMovie());
    EXPECT_EQ(i.GetPortraitMovie(), layer.GetBackgroundMovie());
    layer.SetPortraitMovieName(Qv::String("screens_port.cfg"));
    EXPECT_EQ(i.GetPortraitMovie(), layer.m_PortraitMovie.get());
    EXPECT_EQ(i.GetLandscapeMovie(), layer.GetBackgroundMovie());
    EXPECT_TRUE(i.IsMainScreenLayer());
}

// A layer that records the flags of the passes it takes part in.
class cFlagRecordingLayer : public GUI::cGUILayer {
    RTI_DECLARE_CLASS_WITH(cFlagRecordingLayer, GUI::tGUILayerClassRTI)
public:
    void Destroy() override {}
    void Initialize(Qv::LoadRepository&, cGraphicsLib*) override {}
    void Upload(Qv::UploadRepository&) override {}
    void PostInitialize() override {}
    void Process(float) override {}
    bool IsActive() const override { return active; }
    bool HandleInput() const override { return false; }
    void PrepareForOrientationChange() override {}
    bool IsReadyForOrientationChange() const override { return true; }
    void BeReadyForOrientationChangeNow() override {}
    void ChangeOrientation(int) override {}
    void OnResolutionChanged() override {}
    // Not an override of the base layer: the menu gets here through m_Flagged, the interface that
    // InitClass registers for this class.
    void Render(int flags) { MenuHeard().push_back(text(GetLayerName()) + ":" + std::to_string(flags)); }

    bool active = true;
    tTOVGUIFlaggedRenderableLayerInterface<cFlagRecordingLayer> m_Flagged{this};
};
RTI_DEFINE_CLASS_WITH(cFlagRecordingLayer, GUI::tGUILayerClassRTI)
void cFlagRecordingLayer::InitClass(cClassRTIBase* rti, cFlagRecordingLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    // Registers the member m_Flagged as the class's flagged-render interface. Without it the
    // render pass would skip the layer, as it does the plain basic layer in the test below.
    rti->AddInterface(TOVMemberInterface<cTOVGUIFlaggedRenderableLayerInterface, cFlagRecordingLayer,
                                         tTOVGUIFlaggedRenderableLayerInterface<cFlagRecordingLayer>,
                                         &cFlagRecordingLayer::m_Flagged>(p));
}

TEST_F(TOVMenuObjectTest, TheRenderPassReachesTheActiveFlaggedLayersInRootOrder)
{
    auto* menu = new zzgui::TestMenuObject;
    // Layers are added as top, asleep, bottom, so the order expected below can come only from the
    // priorities and not from the order of adding.
    auto add = [menu](const char* name, int priority, bool active) {
        auto* layer = new cFlagRecordingLayer;
        layer->SetLayerName(Qv::PureString(name));
        layer->SetPriority(Qv::s16(priority));
        layer->active = active;
        menu->AddGUILayer(layer);
    };
    add("top", 30, true);
    add("asleep", 20, false);
    add("bottom", 10, true);
    // A layer without the interface is passed over.
    menu->AddGUILayer(new cBasicGUILayer);
    menu->flags = 0x3085;
    ASSERT_TRUE(m_Driver->start(menu));
    m_Driver->frame();
    // The frame just run may have rendered already, so the list is emptied to leave only the
    // explicit call below.
    MenuHeard().clear();
    menu->RenderFullFrame(menu->flags);
    // One call makes two passes, and a pass reaches all active layers before the next begins. The
    // second adds the bit 0x800 to the flags: 0x3085 becomes 0x3885. "asleep" is missing because
    // it is not active.
    EXPECT_EQ(MenuHeard(), (std::vector<std::string>{"bottom:" + std::to_string(0x3085),
                                                     "top:" + std::to_string(0x3085),
                                                     "bottom:" + std::to_string(0x3885),
                                                     "top:" + std::to_string(0x3885)}));
}

TEST_F(TOVMenuObjectTest, ConfigurationsTheMenuCannotUseLeaveOneLogLineAndNoLayer)
{
    // A good layer appended to every bad one. It shows that a faulty entry costs only its own
    // layer, so one layer is left, except where the file as a whole cannot be parsed.
    const std::string screens = "Screens = { Class = cTOVScreenLayer Handler = { Class = cTwoScreenHandler } "
                                "BackgroundMovie = screens_land.cfg A = { Movie = screen_a.cfg } }\n";
    struct Bad {
        const char* file;
        std::string text;
        const char* key; // named in the line
        int layersLeft;
    };
    // In parse_error.cfg the closing brace of Panel is missing, so the good layer is lost too and
    // 0 remain. Its key is "", which is found in any string, so for that case only the file name
    // in the line is really checked.
    const Bad cases[] = {
        {"unknown_handler.cfg", "Panel = { Class = cBasicGUILayer HandlerClass = cNoSuchHandler }\n" + screens, "Panel",
         1},
        {"not_a_handler.cfg", "Panel = { Class = cBasicGUILayer HandlerClass = cTwoScreenHandler }\n" + screens,
         "Panel", 1},
        {"no_handler_class.cfg", "Panel = { Class = cBasicGUILayer }\n" + screens, "Panel", 1},
        {"parse_error.cfg", "Panel = { Class = cBasicGUILayer HandlerClass = cMenuPanelHandler\n" + screens, "", 0},
        {"screens_without_handler.cfg", "Bare = { Class = cTOVScreenLayer BackgroundMovie = screens_land.cfg }\n" + screens,
         "Bare", 1},
        {"unknown_screen_handler.cfg",
         "Odd = { Class = cTOVScreenLayer Handler = { Class = cNoSuchScreenHandler } }\n" + screens, "Odd", 1},
    };
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.file);
        zzgui::GuiPackages packages;
        // Copies of the shared maps take the extra file, so the packages of the other tests stay
        // as they were.
        packages.config = Packages().config;
        packages.graphics = Packages().graphics;
        packages.config[bad.file] = bad.text;
        ASSERT_TRUE(packages.write());
        // The old driver must go first. The assignment alone would build the new driver while the
        // old one still existed, as make_unique runs before the pointer is replaced.
        m_Driver.reset();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(packages);
        // Set up before the start, so that the lines written while the configuration is read are
        // caught.
        zztest::LogCapture log(Qv::log);
        zzgui::TestMenuObject* menu = nullptr;
        // The start succeeds for every case, even the broken file: the game flow takes the menu,
        // and the fault shows only in the log and the layer count.
        ASSERT_TRUE(Start(bad.file, &menu));
        // The reader's and the menu's own verdicts (the parser's message
        // list of a broken file comes before the reader's line).
        std::vector<std::string> verdicts;
        for (const std::string& line : log.lines) {
            // rfind with position 0 tests whether the line begins with the class name. The line
            // must also name this case's file, so messages about other configurations are not
            // counted.
            const bool verdict = line.rfind("cConfigSerializer", 0) == 0 || line.rfind("cTOVMenuObject", 0) == 0;
            if (verdict && line.find(bad.file) != std::string::npos)
                verdicts.push_back(line);
        }
        // Must be an ASSERT, since verdicts[0] is read next. On failure it prints the whole
        // captured log.
        ASSERT_EQ(verdicts.size(), 1u) << ::testing::PrintToString(log.lines);
        EXPECT_NE(verdicts[0].find(bad.key), std::string::npos) << verdicts[0];
        EXPECT_EQ(menu->GetLayers().getCount(), bad.layersLeft);
        EXPECT_EQ(GUI::gGUI.GetLayers().getCount(), bad.layersLeft);
        // Runs frames with the faulty layer left out, to show that the menu goes on working
        // without it.
        m_Driver->frames(2);
        // The driver was built from the packages local to this round, so it is destroyed before
        // they go out of scope.
        m_Driver.reset();
    }
}

} // namespace
