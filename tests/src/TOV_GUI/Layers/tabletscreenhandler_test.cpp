// The menu sets' screen-layer handlers: screens built from the three handler
// forms, Home and Back reaching the current screen, the offline check, the
// title background following the background state, the safe-area markers
// and the MEK handler's sliding buttons.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <iterator>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Process/PlatformLib/ProcessManager.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "display_manager.h"
#include "game_flow.h"
#include "render/flowmanager.h"
#include "net.h"
#include "online_services.h"
#include "scene/camera.h"
#include "scene/model.h"
#include "scene/scene.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/screenfixtures.h"
#include "support/logcapture.h"

// A menu screen that counts its default actions.
class cCountingMenuScreen : public cDelayedActivationScreen {
    // The overrides count and do not call the base class, so an event shows up as a number and has
    // no further effect on the menu. Registering the class lets the configurations name it as a
    // handler.
    RTI_DECLARE_CLASS(cCountingMenuScreen)
public:
    void OnDefaultHome() override { ++homes; }
    void OnDefaultBack() override { ++backs; }
    void OnResolutionChanged() override { ++resolutions; }
    int homes = 0;
    int backs = 0;
    int resolutions = 0;
};
RTI_DEFINE_CLASS(cCountingMenuScreen)
void cCountingMenuScreen::InitClass(cClassRTIBase* rti, cCountingMenuScreen* p)
{
    rti->AddParent<cDelayedActivationScreen>(p);
}

namespace {

// The internet check of the tests.
class FakeOnline : public cOnlineServices {
public:
    int GetGameServerState() const override { return 0; }
    long long GetGameServerUserID() const override { return 0; }
    void GetGameServerUserName(Qv::Ucs2&) const override {}
    PlatformLib::Event<void(int)>& GetGameServerStateEvent() override { return m_State; }
    // Returns the public flag, which a test can flip between two frames; it starts out false, so a
    // test begins offline.
    bool IsInternetAvailable() override { return internet; }
    void StartConnectToGameServer(const sQGSConnectConfig&) override {}
    bool internet = false;
    PlatformLib::Event<void(int)> m_State;
};

// A flow object that does nothing: it only keeps a flow manager changing.
class IdleFlowObject : public GameFlowObject {
public:
    Qv::s32 addTo(Qv::LoadRepository&) override { return 0; }
    void initialize(Qv::UploadRepository&) override {}
    void removeFrom() override {}
    void destroy() override {}
    void process(float) override {}
    void prerender() override {}
    void render(Qv::Graphics&) override {}
    void onPauseRequest() override {}
    void onResume() override {}
    void onResolutionChanged() override {}
};

// Reads the whole file in binary mode so that no byte is translated. A file that cannot be opened
// gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Three layers with a different handler class in each. The screens of the first go through the
// handler forms and the ways they fail; the second has one screen that plays the background and
// one that does not; the third has a single screen.
const char* const kTabletMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletMEKScreenLayerHandler }
  BackgroundMovie = tsl_bg.cfg
  Entry = { Movie = tsl_plain.cfg Handler = { Class = cCountingMenuScreen } }
  FromFile = { Movie = tsl_plain.cfg Handler = tsl_screen.cfg }
  ByClass = { Movie = tsl_plain.cfg Handler = cCountingMenuScreen Independent = 2 PlayBackgroundAnim = 1 }
  Alone = { Movie = tsl_plain.cfg Handler = cCountingMenuScreen Independent = 1 }
  Short = { Movie = tsl_plain.cfg Handler = cfg }
  Upper = { Movie = tsl_plain.cfg Handler = tsl_screen.CFG }
  NoHandler = { Movie = tsl_plain.cfg }
  NoMovie = { Handler = cCountingMenuScreen }
  Empty = { Movie = tsl_plain.cfg Handler = tsl_empty.cfg }
  Online = { Movie = tsl_plain.cfg Handler = { Class = cCountingMenuScreen OnlineStateRequired = 1 } } }
Switched = { Class = cTOVScreenLayer Handler = { Class = cTabletQP3ScreenLayerHandler }
  NavigationInterface = { Class = cQP3GUIScreenCollectionNavigator }
  BackgroundMovie = tsl_qp3.cfg
  Still = { Movie = tsl_plain.cfg Handler = cCountingMenuScreen }
  Moving = { Movie = tsl_plain.cfg Handler = cCountingMenuScreen PlayBackgroundAnim = 1 } }
Plain = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }
  BackgroundMovie = tsl_plain_bg.cfg
  Over = { Movie = tsl_plain.cfg Handler = cCountingMenuScreen } }
)";

// 60 frames a second: "in" and "out" of the slides take 10 frames.
const char* const kSlide = "length 20\nrate 60\nclip in 0 10\nclip out 10 20\n"
                           "node space Slide 0 linear-float\n  key 0 0\n  key 20 0\n";

class TabletScreenHandlerTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            auto* p = new zzgui::GuiPackages;
            // The text node of the title names this font, which is read from the program's data.
            // The path is joined without a separator, so ZZ_PROGRAM_DATA_DIR must end in one.
            p->graphics["gui_sans.fnt"] = readFile(std::string(ZZ_PROGRAM_DATA_DIR) + "gui/gui_sans.fnt");
            p->graphics["tsl_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n");
            // TitleRect is the rectangle the title's text node names, the dummy_resolution nodes
            // are markers for the layout to move, and Slide is the node that the animation kSlide
            // drives.
            p->graphics["tsl_markers.qvm"] = zzgui::modelBytes("rectangle TitleRect 2.0 0.4 at 0 0.8 0\n"
                                                                "node dummy_resolution_top_left\n"
                                                                "node dummy_resolution_bottom\n"
                                                                "node Slide\n");
            p->graphics["tsl_panel.qvm"] = zzgui::modelBytes("node Panel\n");
            // The plain handler's background: its corner markers in its
            // root model, Home and Back hanging from them.
            p->graphics["tsl_plain_bg.qvm"] =
                zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                  "node dummy_resolution_top_left at -1.9 1.14 0.1\n"
                                  "node dummy_resolution_top_right at 1.9 1.14 0.1\n"
                                  "node HomeSlot at 0.49 -0.21 0 parent dummy_resolution_top_left\n"
                                  "node BackSlot at -0.49 -0.21 0 parent dummy_resolution_top_right\n");
            p->graphics["tsl_slide.qva"] = zzgui::animBytes(kSlide);
            p->config["tsl_bg.cfg"] =
                "Root = { Class = cGUIQVModelNode File = tsl_bg.qvm\n"
                "  Background = { Class = cGUIQVModelNode File = tsl_markers.qvm\n"
                "    Title = { Class = cGUIQVGroupNode\n"
                "      Text = { Class = cGUIQVDynamicTextNode Rectangle = TitleRect Font = gui_sans.fnt }\n"
                "      BG = { Class = cGUIQVModelNode File = tsl_panel.qvm } }\n"
                "    Home = { Class = cGUIQVGroupNode }\n"
                "    Back = { Class = cGUIQVGroupNode }\n"
                "    AnimHome = { Class = cGUIQVAnimNode File = tsl_slide.qva }\n"
                "    AnimBack = { Class = cGUIQVAnimNode File = tsl_slide.qva }\n"
                "    AnimPanel = { Class = cGUIQVAnimNode File = tsl_slide.qva } } }\n";
            p->config["tsl_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            // Home and Back name slots whose parents are the corner markers, so moving a marker
            // carries its button along.
            p->config["tsl_plain_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = tsl_plain_bg.qvm\n"
                                            "  Home = { Class = cGUIQVModelNode File = tsl_panel.qvm PosDummy = HomeSlot }\n"
                                            "  Back = { Class = cGUIQVModelNode File = tsl_panel.qvm PosDummy = BackSlot } }\n";
            p->config["tsl_qp3.cfg"] = "Root = { Class = cGUIQVModelNode File = tsl_bg.qvm\n"
                                       "  BG = { Class = cGUIQVModelNode File = tsl_panel.qvm } }\n";
            p->config["tsl_screen.cfg"] = "Screen = { Class = cCountingMenuScreen }\nMore = { Class = cCountingMenuScreen }\n";
            // A readable file without an object in it, for the screen Empty, which has to be left
            // out.
            p->config["tsl_empty.cfg"] = "Nothing = 1\n";
            p->config["tsl_menu.cfg"] = kTabletMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        SetOnlineServices(&m_Online);
        // The capture must be open before CreateFrom, so that the lines about dropped screens are
        // caught; the count is taken below while the capture still lives.
        zztest::LogCapture log(GUI::log_gui);
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("tsl_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_LeftOut = log.countContaining("left out");
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Handler = dynamic_cast<cTabletMEKScreenLayerHandler*>(m_Layer->GetHandler());
        ASSERT_NE(m_Handler, nullptr);
    }
    void TearDown() override
    {
        // The driver goes first, while the online services are still set. They are unset before
        // m_Online dies with the fixture, which would otherwise leave a dangling pointer behind.
        m_Driver.reset();
        SetOnlineServices(nullptr);
        // net is global and outlives the test, so the user 5 of the online test must not carry
        // over to the next one.
        net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("-1"), -1);
    }
    // Starts the layer with the screen as its entry and runs at most 60 frames until it is active.
    // Activate must leave a current screen at once, since the loop reads its state before the
    // first frame. A failed ASSERT here returns from Show and not from the test that called it.
    void Show(const char* screen)
    {
        m_Layer->Activate(Qv::PureString(screen), 0);
        for (int i = 0; i < 60 && Current()->GetState() != GUI::cGUIScreen::StateActive; ++i)
            m_Driver->frame();
        ASSERT_EQ(Current()->GetState(), GUI::cGUIScreen::StateActive) << screen;
    }
    void Forward(const char* screen)
    {
        m_Layer->NavForward(Qv::PureString(screen), 0, 0);
        // Both halves are needed: straight after NavForward the old screen can still be current
        // and active, and a test of the state alone would end the loop before the new screen came
        // up.
        for (int i = 0; i < 60 && (Current() != m_Layer->GetScreenByName(Qv::PureString(screen)) ||
                                   Current()->GetState() != GUI::cGUIScreen::StateActive);
             ++i)
            m_Driver->frame();
        ASSERT_EQ(Current()->GetState(), GUI::cGUIScreen::StateActive) << screen;
    }
    GUI::cGUIScreen* Current() const { return m_Layer->GetCurrentScreen(); }
    // Gives null both for a screen that was left out and for one whose handler is of another
    // class.
    cCountingMenuScreen* Counting(const char* name) const
    {
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cCountingMenuScreen*>(screen->GetHandler()) : nullptr;
    }

    FakeOnline m_Online;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
    cTabletMEKScreenLayerHandler* m_Handler = nullptr;
    int m_LeftOut = 0;
};

} // namespace

TEST_F(TabletScreenHandlerTest, ScreensComeFromTheThreeHandlerForms)
{
    const struct {
        const char* name;
        bool built;
    } cases[] = {
        {"Entry", true},      {"FromFile", true}, {"ByClass", true}, {"Alone", true},
        {"Short", false},     // "cfg" is a class name
        {"Upper", false},     // so is a name ending in ".CFG"
        {"NoHandler", false}, {"NoMovie", false}, {"Empty", false}, {"Online", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Layer->GetScreenByName(Qv::PureString(c.name)) != nullptr, c.built) << c.name;
    // Short, Upper, NoHandler, NoMovie and Empty make five. The count spans all three layers, so
    // it also shows that the other two lost no screen.
    EXPECT_EQ(m_LeftOut, 5);
    EXPECT_NE(Counting("FromFile"), nullptr) << "the file's first object";
    GUI::cGUIScreen* byClass = m_Layer->GetScreenByName(Qv::PureString("ByClass"));
    EXPECT_FALSE(byClass->IsIndependent()) << "only 1 makes a screen independent";
    EXPECT_TRUE(byClass->PlayBackgroundAnim());
    EXPECT_TRUE(m_Layer->GetScreenByName(Qv::PureString("Alone"))->IsIndependent());
    EXPECT_FALSE(m_Layer->GetScreenByName(Qv::PureString("Entry"))->PlayBackgroundAnim());
}

TEST_F(TabletScreenHandlerTest, HomeAndBackReachTheCurrentScreenWithoutAPressSound)
{
    Show("Entry");
    cCountingMenuScreen* entry = Counting("Entry");
    ASSERT_NE(entry, nullptr);
    for (int id : {cTabletScreenLayerHandler::HomeId, cTabletScreenLayerHandler::BackId}) {
        cGUIMultiScreenButton* button = m_Handler->GetButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_FALSE(button->HasFlags(cGUIButtonComponent::FlagPressSound)) << id;
        EXPECT_FALSE(button->HasFlags(GUI::cGUIComponent::FlagEnabled)) << "the handler activates it";
    }
    // The first argument is the kind of event: 0 acts as a press and reaches the screen, while 1
    // must leave the counts as they are.
    m_Layer->GetComponents().OnComponentEvent(0, cTabletScreenLayerHandler::HomeId);
    m_Layer->GetComponents().OnComponentEvent(0, cTabletScreenLayerHandler::BackId);
    m_Layer->GetComponents().OnComponentEvent(1, cTabletScreenLayerHandler::BackId); // focus: nothing
    EXPECT_EQ(entry->homes, 1);
    EXPECT_EQ(entry->backs, 1);

    // The back key (button 12) and button 1 are taken; others and repeats not.
    GUI::sButtonEventData key;
    // The key has its default type for the first two calls. The type is set to Pressed before
    // button 3, so that this one is refused for its number and not as a repeat.
    key.m_Button = 12;
    EXPECT_TRUE(m_Handler->OnButtonEvent(key));
    key.m_Button = 1;
    EXPECT_TRUE(m_Handler->OnButtonEvent(key));
    key.m_Type = GUI::sButtonEventData::Repeat;
    EXPECT_FALSE(m_Handler->OnButtonEvent(key));
    key.m_Type = GUI::sButtonEventData::Pressed;
    key.m_Button = 3;
    EXPECT_FALSE(m_Handler->OnButtonEvent(key));
    // One Back from the component event and two from buttons 12 and 1; the repeat and button 3
    // added none.
    EXPECT_EQ(entry->backs, 3);
}

TEST_F(TabletScreenHandlerTest, AnOnlineScreenOfflineReturnsToTheEntryScreen)
{
    Show("Entry");
    Forward("Online");
    // No internet: the box, and back to the entry screen.
    const int before = PlatformLib::gProcessManager.GetPendingCount();
    // Update is called by hand between frames, so the process it adds for the box is still pending
    // when it is counted.
    m_Handler->Update(0.0f);
    EXPECT_EQ(PlatformLib::gProcessManager.GetPendingCount(), before + 1);
    for (int i = 0; i < 60 && Current() != m_Layer->GetScreenByName(Qv::PureString("Entry")); ++i)
        m_Driver->frame();
    EXPECT_EQ(Current(), m_Layer->GetScreenByName(Qv::PureString("Entry")));

    // With internet but signed out: back again, without a box.
    m_Online.internet = true;
    // The first check went back to Entry, so the screen is opened anew. Now the sign-in is missing
    // instead of the connection, which also leads back but starts no process.
    Forward("Online");
    const int pending = PlatformLib::gProcessManager.GetPendingCount();
    m_Handler->Update(0.0f);
    EXPECT_EQ(PlatformLib::gProcessManager.GetPendingCount(), pending);

    // Online: the screen stays.
    net.m_GameServerUser = PlatformLib::OnlineID(Qv::PureString("5"), 5);
    net.Update();
    Forward("Online");
    m_Driver->frames(5);
    EXPECT_EQ(Current(), m_Layer->GetScreenByName(Qv::PureString("Online")));
}

TEST_F(TabletScreenHandlerTest, BackgroundStatesTwoAndThreeHideTheTitleBackground)
{
    Show("Entry");
    ASSERT_TRUE(m_Handler->GetTitleBackground().IsValid());
    cGUIQVMovieNode* bg = m_Handler->GetTitleBackground().GetNode();
    // States 0 and 1 show the title background; 2 and 3 hide it.
    for (int state : {0, 1, 2, 3}) {
        m_Handler->ChangeBGState(state);
        EXPECT_EQ(bg->IsVisible(), state < 2) << state;
    }
    // An orientation change re-activates with 255: the state comes back.
    m_Handler->ChangeBGState(2);
    // Shown by hand, against the state 2 that asks for hidden, so that the next two activations
    // can be told apart: 0 leaves the node shown, kReactivation applies the stored state again and
    // hides it.
    m_Handler->m_TitleBackground.Show();
    m_Handler->Activate(0);
    EXPECT_TRUE(bg->IsVisible()) << "another reason leaves it";
    m_Handler->Activate(cTabletScreenLayerHandler::kReactivation);
    EXPECT_FALSE(bg->IsVisible());
    EXPECT_EQ(m_Handler->GetDuskBGState(), 2);
}

TEST_F(TabletScreenHandlerTest, TheQp3NavigatorSwitchesTheBackgroundAsEachNewScreenAsks)
{
    auto* layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Switched")).get());
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(dynamic_cast<cTabletQP3ScreenLayerHandler*>(layer->GetHandler()), nullptr);
    ASSERT_NE(layer->GetBackgroundMovie(), nullptr);
    cGUIQVMovieNode* bg = layer->GetBackgroundMovie()->GetNode(Qv::PureString("Root.BG"));
    ASSERT_NE(bg, nullptr);
    layer->Activate(Qv::PureString("Still"), 0);
    m_Driver->frame();
    layer->NavForward(Qv::PureString("Moving"), 0, 0);
    // No frame runs between the navigation and the check: the switch happens within NavForward
    // itself. The stack is now Still, Moving.
    EXPECT_TRUE(bg->IsVisible()) << "the new screen plays the background";
    layer->NavForward(Qv::PureString("Still"), 0, 0);
    EXPECT_FALSE(bg->IsVisible()) << "the new screen does not";
    layer->NavBack(1, 0, 0);
    EXPECT_TRUE(bg->IsVisible()) << "back on the screen that plays it";
}

TEST_F(TabletScreenHandlerTest, SafeAreaMarkers)
{
    // Edges are in the window's -1 to 1 range. At 2436 wide half the width is 1218, so -0.8974 is
    // a marker about 125 pixels in from the edge; at 2436 high 0.906 is about 114 pixels down. The
    // other two sizes reach the full range, and right mirrors left.
    const struct {
        int width, height;
        float left, top;
    } cases[] = {
        {2436, 1125, -0.8974f, 1.0f},
        {1024, 768, -1.0f, 1.0f},
        {750, 1334, -1.0f, 1.0f},
        {1125, 2436, -1.0f, 0.906f},
    };
    for (const auto& c : cases) {
        float left, right, top, bottom;
        cTabletDuskScreenLayerHandler::SafeArea(c.width, c.height, left, right, top, bottom);
        EXPECT_FLOAT_EQ(left, c.left) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(top, c.top) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(right, -c.left) << c.width << "x" << c.height;
    }

    // The top-left marker of the shown background goes where the layer's
    // camera shows the corner (at the marker's own depth, which a
    // perspective camera shows elsewhere than the near plane's point). A
    // window taller than wide shows the landscape layout in a 5:3 band
    // across its middle: the marker stands at the band's corner.
    Show("Entry");
    // In the last row the window is 480 wide, so a 5:3 band is 480 / 5 * 3 = 288 high; 288 / 800 =
    // 0.36 is where its top edge lies above the middle.
    const struct {
        int width, height;
        float x, y;
    } windows[] = {
        {2436, 1125, -0.8974f, 1.0f},
        {1024, 768, -1.0f, 1.0f},
        {480, 800, -1.0f, 0.36f},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        // displayManager is global. The size is swapped just around SetResolution and put back
        // before the next ASSERT, which could leave the test early.
        const int savedWidth = displayManager.m_Width;
        const int savedHeight = displayManager.m_Height;
        displayManager.m_Width = w.width;
        displayManager.m_Height = w.height;
        m_Handler->SetResolution();
        displayManager.m_Width = savedWidth;
        displayManager.m_Height = savedHeight;
        Qv::Fp::Scene* scene = m_Layer->GetScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_GE(scene->getCurrentCamera(), 0);
        Qv::Fp::Camera* camera = scene->getCameras()[scene->getCurrentCamera()].camera;
        Qv::Fp::Model* model = m_Handler->m_BackgroundModel.AsModel();
        ASSERT_NE(model, nullptr);
        const Qv::Fp::Space* marker = model->findSpaceByName(Qv::PureString("dummy_resolution_top_left"));
        ASSERT_NE(marker, nullptr);
        // Elements 12 to 14 of the matrix are the marker's world position; the camera projects it
        // to the -1 to 1 range that the table uses.
        const Qv::Matrix_float& world = marker->getWorldMatrix();
        const Qv::Point3_float shown = camera->project(Qv::Point3_float(world.m[12], world.m[13], world.m[14]));
        EXPECT_NEAR(shown.x, w.x, 1e-3f);
        EXPECT_NEAR(shown.y, w.y, 1e-3f);
        EXPECT_GT(shown.z, -1.0f) << "the marker stays in front of the camera at its own depth";
        EXPECT_LT(shown.z, 1.0f);
    }
    EXPECT_GE(Counting("Entry")->resolutions, 1);
}

// The plain handler (that of the screens over a paused table) moves the
// corner markers of its background's root model as the menus' handler does:
// Home and Back, hanging from them, keep to the top corners of any window,
// and a window taller than wide has them at the corners of the 5:3 band
// across its middle that shows the layout, beside the content rather than
// at the window's far ends. The screen shown hears of each new size.
TEST_F(TabletScreenHandlerTest, ThePlainHandlersHomeAndBackKeepToTheCornersOfTheLayout)
{
    auto* layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Plain")).get());
    ASSERT_NE(layer, nullptr);
    auto* handler = dynamic_cast<cTabletScreenLayerHandler*>(layer->GetHandler());
    ASSERT_NE(handler, nullptr);
    // Show drives m_Layer, so this layer is activated and waited for by hand.
    layer->Activate(Qv::PureString("Over"), 0);
    GUI::cGUIScreen* over = layer->GetScreenByName(Qv::PureString("Over"));
    ASSERT_NE(over, nullptr);
    for (int i = 0; i < 60 && over->GetState() != GUI::cGUIScreen::StateActive; ++i)
        m_Driver->frame();
    ASSERT_EQ(over->GetState(), GUI::cGUIScreen::StateActive);
    auto* counting = dynamic_cast<cCountingMenuScreen*>(over->GetHandler());
    ASSERT_NE(counting, nullptr);
    // Coming up may already have counted some changes, so the calls below are measured from here.
    const int heard = counting->resolutions;
    // For a tall window the top is the band's height over the window's: 600 wide gives 360 high,
    // and 360 / 1200 = 0.3. The windows wider than tall use the full height; the 2436 x 1125 one
    // draws both sides in to 0.8974.
    const struct {
        int width, height;
        float left, right, top;
    } windows[] = {
        {800, 480, -1.0f, 1.0f, 1.0f},
        {1024, 768, -1.0f, 1.0f, 1.0f},
        {1280, 720, -1.0f, 1.0f, 1.0f},
        {2436, 1125, -0.8974f, 0.8974f, 1.0f},
        {480, 800, -1.0f, 1.0f, 0.36f},
        {600, 1200, -1.0f, 1.0f, 0.3f},
    };
    const int savedWidth = displayManager.m_Width;
    const int savedHeight = displayManager.m_Height;
    for (const auto& w : windows) {
        SCOPED_TRACE(std::to_string(w.width) + "x" + std::to_string(w.height));
        displayManager.m_Width = w.width;
        displayManager.m_Height = w.height;
        // The change goes in through the layer, not the handler as in the test above, so the way
        // from the layer to its handler and screen is covered as well.
        layer->OnResolutionChanged();
        Qv::Fp::Scene* scene = layer->GetScene();
        ASSERT_NE(scene, nullptr);
        ASSERT_GE(scene->getCurrentCamera(), 0);
        Qv::Fp::Camera* camera = scene->getCameras()[scene->getCurrentCamera()].camera;
        // The markers belong to the model of the Root node itself, so that node is fetched from
        // the background movie.
        cGUIQVMovieNodeOwner root;
        root.Set(handler->GetMovie(), Qv::PureString("Root"));
        Qv::Fp::Model* model = root.AsModel();
        ASSERT_NE(model, nullptr);
        for (const auto& corner : {std::make_pair("dummy_resolution_top_left", w.left),
                                   std::make_pair("dummy_resolution_top_right", w.right)}) {
            const Qv::Fp::Space* marker = model->findSpaceByName(Qv::PureString(corner.first));
            ASSERT_NE(marker, nullptr) << corner.first;
            const Qv::Matrix_float& world = marker->getWorldMatrix();
            const Qv::Point3_float shown = camera->project(Qv::Point3_float(world.m[12], world.m[13], world.m[14]));
            EXPECT_NEAR(shown.x, corner.second, 1e-3f) << corner.first;
            EXPECT_NEAR(shown.y, w.top, 1e-3f) << corner.first;
        }
        // Home hangs from its corner, a little inside it.
        const Qv::Fp::Space* marker = model->findSpaceByName(Qv::PureString("dummy_resolution_top_left"));
        const Qv::Fp::Space* home = model->findSpaceByName(Qv::PureString("HomeSlot"));
        ASSERT_NE(home, nullptr);
        // 0.49 and 0.21 are the offsets of HomeSlot in tsl_plain_bg.qvm. They hold unchanged in
        // the world as long as the marker is moved and neither scaled nor turned: with the marker
        // at its start of -1.9, 1.14 Home stands at -1.41, 0.93.
        EXPECT_NEAR(home->getWorldMatrix().m[12], marker->getWorldMatrix().m[12] + 0.49f, 1e-4f);
        EXPECT_NEAR(home->getWorldMatrix().m[13], marker->getWorldMatrix().m[13] - 0.21f, 1e-4f);
    }
    displayManager.m_Width = savedWidth;
    displayManager.m_Height = savedHeight;
    layer->OnResolutionChanged();
    // Six windows give at least six calls; the one for the restored size may add more.
    EXPECT_GE(counting->resolutions, heard + 6);
}

TEST_F(TabletScreenHandlerTest, TheMekButtonsSlideOutOnceAndInOnce)
{
    Show("Entry");
    cGameGUIQVAnim* slide = m_Handler->m_BackSlide.AsAnim();
    ASSERT_NE(slide, nullptr);
    const int in = slide->m_Animation->findClipIndexByName(Qv::PureString("in"));
    const int out = slide->m_Animation->findClipIndexByName(Qv::PureString("out"));
    m_Handler->ShowBackButton(nullptr);
    EXPECT_EQ(slide->m_Clip, in);
    // Twenty frames are twice the length of "in", so it has run out before the button is hidden.
    m_Driver->frames(20);
    m_Handler->HideBackButton();
    EXPECT_EQ(slide->m_Clip, out);
    // Four of the ten frames leave "out" in mid-play, where a restart would be visible as a
    // changed time.
    m_Driver->frames(4);
    const float time = slide->GetTime();
    m_Handler->HideBackButton();
    EXPECT_EQ(slide->GetTime(), time) << "a second hide does not play \"out\" again";
    m_Handler->ShowBackButton(nullptr);
    EXPECT_EQ(slide->m_Clip, in);
    // One show undoes two hides, so the hidden mark is no count of calls.
    EXPECT_EQ(m_Handler->m_BackHidden, 0);
}

TEST_F(TabletScreenHandlerTest, DuringAFlowChangeHomeAndBackDoNothing)
{
    Show("Entry");
    cCountingMenuScreen* entry = Counting("Entry");
    ASSERT_NE(entry, nullptr);
    Qv::FlowManager other;
    // gameFlow reports the state of the manager it is given; change starts the transition, and as
    // nothing here calls process yet, it stays under way for the checks below.
    gameFlow.setFlowManager(&other);
    auto* next = new IdleFlowObject;
    other.change(*next);
    ASSERT_TRUE(gameFlow.isChanging());
    m_Layer->GetComponents().OnComponentEvent(0, cTabletScreenLayerHandler::HomeId);
    m_Layer->GetComponents().OnComponentEvent(0, cTabletScreenLayerHandler::BackId);
    GUI::sButtonEventData key;
    key.m_Button = 12;
    EXPECT_FALSE(m_Handler->OnButtonEvent(key)) << "not consumed";
    EXPECT_EQ(entry->homes, 0);
    EXPECT_EQ(entry->backs, 0);
    Qv::s32 r = Qv::FlowManager::Result_Changing;
    // Each call to process takes the change further. The 1 ms sleep and the limit of 5000 rounds
    // allow it at least five seconds before the test gives up.
    for (int i = 0; i < 5000 && r == Qv::FlowManager::Result_Changing; ++i) {
        r = other.process();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r, Qv::FlowManager::Result_Changed);
    // The object is ended and gameFlow lets go of the manager before it leaves scope, since other
    // is a local variable.
    other.endCurrent();
    gameFlow.setFlowManager(nullptr);
    // The same event now gets through, so it was the flow change alone that held it back.
    m_Layer->GetComponents().OnComponentEvent(0, cTabletScreenLayerHandler::HomeId);
    EXPECT_EQ(entry->homes, 1);
}
