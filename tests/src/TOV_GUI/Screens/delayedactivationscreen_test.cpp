// The menu screens' base on a screen layer with the tablet handler: the
// wait for the layer's spots, the first focus, the title, the screen-entry
// event once per visit, the AVC count, the keyboard chain and the key and
// shortcut mapping, the tooltip of a focused component, Back and Home with
// their sounds, and Home on the pause-menu layer with its questions.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "GUI/Components/BasicGUIComponent.h"
#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Events/Vocabulary/TableEvents.h"
#include "platform_glue.h"
#include "TOV_GUI/Screens/ZIR2/LoadingScreen.h"
#include "support/callrecord.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Layers/TabletScreenLayerHandler.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "applet.h"
#include "base/utf8util.h"
#include "screentestkit.h"
#include "string_table.h"
#include "support/gui/busyflow.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "support/gui/screenservices.h"
#include "support/msgbox/msgboxfake.h"
#include "TOV_GUI/GUIMainMenuObject.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "game_flow.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "table_info_holder.h"

namespace {

// Narrows the text unit by unit, so one unit gives one character and anything outside ASCII
// becomes '?'. Recorded and expected texts both pass through here, which keeps them comparable
// even though the narrowing loses characters.
std::string Utf8(const Qv::PureUcs2& text)
{
    std::string out;
    for (Qv::s32 i = 0; i < text.length(); ++i)
        out += text.units()[i] < 0x80 ? static_cast<char>(text.units()[i]) : '?';
    return out;
}

// Gives an empty string while no string table exists, so it is of use only between SetUp and
// TearDown. An unknown key is not singled out here; BoxText does that for the message boxes.
std::string Localised(const char* key)
{
    return StringTable::sInstance ? Utf8(StringTable::sInstance->getData(Qv::PureString(key))) : std::string();
}

// A box's text as the box shows it: the key's text, or the key itself when
// the string table lacks it.
std::string BoxText(const char* key)
{
    if (StringTable::sInstance && StringTable::sInstance->getIndex(Qv::PureString(key)) >= 0)
        return Localised(key);
    return key;
}

// What the screens asked of the layer's handler, in order.
std::vector<std::string>& HandlerCalls()
{
    // One list serves all instances of the recording handler and outlives each test. SetUp empties
    // it, and tests empty it again just before the step they measure. The "Pause" layer uses the
    // plain tablet handler, so its requests don't appear here.
    static std::vector<std::string> calls;
    return calls;
}

// Counts only the frames run through the fixture's Frame(). Frames run directly on m_Driver move
// the GUI on but leave this number alone, so a test that compares frame stamps has to use Frame()
// throughout.
int gFrame = 0;

} // namespace

// The tablet handler that also records the screens' requests.
class cRecordingTabletHandler : public cTabletScreenLayerHandler {
    RTI_DECLARE_CLASS(cRecordingTabletHandler)
public:
    // Records first and then hands on to the real handler, so the layer goes on working as in the
    // program. The background state and the title's hiding follow the same pattern.
    void SetTitle(const Qv::PureUcs2& text, int style) override
    {
        HandlerCalls().push_back("SetTitle " + Utf8(text));
        cTabletScreenLayerHandler::SetTitle(text, style);
    }
    void HideTitle(bool hide) override
    {
        HandlerCalls().push_back(hide ? "HideTitle 1" : "HideTitle 0");
        cTabletScreenLayerHandler::HideTitle(hide);
    }
    // The two tooltip requests are recorded but not passed on, so no tooltip reaches the real
    // handler in these tests. HideTooltip drops its argument, so a test sees that it was called
    // but not with what.
    void SetTooltip(const Qv::PureUcs2& text) override { HandlerCalls().push_back("SetTooltip " + Utf8(text)); }
    void HideTooltip(bool) override { HandlerCalls().push_back("HideTooltip"); }
    void ChangeBGState(int state) override
    {
        HandlerCalls().push_back("ChangeBGState " + std::to_string(state));
        cTabletScreenLayerHandler::ChangeBGState(state);
    }
};
// The menu text further down names this class as the layer's handler, so the name here and the one
// in the text have to stay the same.
RTI_DEFINE_CLASS(cRecordingTabletHandler)
void cRecordingTabletHandler::InitClass(cClassRTIBase* rti, cRecordingTabletHandler* p)
{
    rti->AddParent<cTabletScreenLayerHandler>(p);
}

// A component with a tooltip of its own.
class cTipComponent : public cBasicGUIComponent {
public:
    cTipComponent(GUI::cGUIComponentGroup* group, int id) : cBasicGUIComponent(group, id) {}
    // The flag changes directly in each of these calls, with no animation in between that a
    // screen's activation would have to be stepped through.
    void Activate() override { SetFlags(FlagActive); }
    void Deactivate() override { ClearFlags(FlagActive); }
    void Deactivated() override { ClearFlags(FlagActive); }
    void SetupNodes() override {}
    // The length is passed explicitly because m_Tip has no terminating zero. A longer tip needs
    // the array size, this count and the expected "SetTooltip tip" changed together.
    Qv::PureUcs2 GetTooltip() override { return Qv::PureUcs2(m_Tip, 3); }
    const Qv::u16 m_Tip[3] = {'t', 'i', 'p'};
};

// A menu screen that records what reaches it and can take frames to leave.
class cProbeScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cProbeScreen)
public:
    // The pointer is not kept: the tests reach the component only through the screen's group, by
    // its id.
    void OnInitialize(Qv::LoadRepository&) override { new cTipComponent(m_ComponentGroup, TipId); }
    void StartActivation() override { shownFrame = gFrame; }
    // Holds the screen back for leavingFrames calls. With 10, the first nine calls count down to 1
    // and return false without asking the base; the tenth reaches 0 and the base decides. With the
    // default 0 the first call already gives -1, so the base is asked at once.
    bool OnDeactivate(float dt) override
    {
        return --leavingFrames <= 0 && cDelayedActivationScreen::OnDeactivate(dt);
    }
    // Stamps the frame before the base does its part, so the number is the frame in which the
    // screen's leaving ended. StartActivation stamps the other side, and the hand-over test
    // compares the two.
    void Deactivated() override
    {
        deactivatedFrame = gFrame;
        cDelayedActivationScreen::Deactivated();
    }
    // Takes down the event code and the component id as a pair, in order of arrival, including ids
    // for which the screen has no component.
    void OnComponentEvent(int event, int id) override { events.push_back({event, id}); }
    // Returning true reports the button as handled. The key test relies on it: OnKeyEvent is
    // expected to return true for just the keys that are mapped to a button.
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        buttons.push_back(static_cast<int>(event.m_Button));
        return true;
    }

    static constexpr int TipId = 7;
    int leavingFrames = 0;
    // -1 stands for "has not happened yet". The hand-over test loops for as long as
    // deactivatedFrame is negative, so 0 would not do as a start value.
    int shownFrame = -1;
    int deactivatedFrame = -1;
    std::vector<std::pair<int, int>> events;
    std::vector<int> buttons;
};
RTI_DEFINE_CLASS(cProbeScreen)
void cProbeScreen::InitClass(cClassRTIBase* rti, cProbeScreen* p) { rti->AddParent<cDelayedActivationScreen>(p); }

namespace {

// The screens of the first layer share one empty movie and differ only in their handler keys; a
// key left out takes the default that the first test checks. The tests depend on what is missing
// as well: "Second" has no title key, and this layer has no "KORTableCollectionScreen". Adding a
// key to a shared screen can therefore change the outcome of several tests.
const char* const kDelayedActivationMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cRecordingTabletHandler }
  SupportOrientationChange = 1 LandscapeMovie = das_bg.cfg PortraitMovie = das_bg.cfg
  Root = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen UseHomeButton = 0 } }
  Free = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen LockMenuSpot = 0 } }
  Locked = { Movie = das_plain.cfg MovieP = das_plain.cfg
             Handler = { Class = cProbeScreen LockInfoPaneSpot = 1 LockScreen = 1 BGState = 3 } }
  Second = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen BGState = 2 } }
  HomeOnly = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen UseBackButton = 0 } }
  Bare = { Movie = das_plain.cfg MovieP = das_plain.cfg
           Handler = { Class = cProbeScreen UseBackButton = 0 UseHomeButton = 0 HandleAVC = 1 } }
  Titled = { Movie = das_plain.cfg MovieP = das_plain.cfg
             Handler = { Class = cProbeScreen TitleKey = "MBOK" TableNameToTitle = 1 } }
  TableTitle = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen TableNameToTitle = 1 } }
  NoTips = { Movie = das_plain.cfg MovieP = das_plain.cfg Handler = { Class = cProbeScreen DisableTooltip = 1 } } }
Pause = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler } PauseMenu = 1
  BackgroundMovie = das_bg.cfg
  PauseMain = { Movie = das_plain.cfg Handler = { Class = cProbeScreen } }
  LoadingScreen = { Movie = das_plain.cfg Handler = { Class = cLoadingScreen } } }
Boxes = { Class = cFakeMsgBoxLayer Priority = 5 }
)";

class DelayedActivationScreenTest : public ::testing::Test {
protected:
    // The packages are built and written once for the whole test program and never deleted;
    // everything else in the fixture is made anew for each test. Tests therefore must not change
    // the packages, as later tests would see the change.
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            p->graphics["das_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                                          "rectangle TitleRect 2.0 0.4 at 0 0.8 0\n");
            p->config["das_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = das_bg.qvm\n"
                                      "  Home = { Class = cGUIQVGroupNode }\n"
                                      "  Back = { Class = cGUIQVGroupNode } }\n";
            p->config["das_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["das_menu.cfg"] = kDelayedActivationMenu;
            // The main menu a table's Home loads anew.
            p->config["main_menu.cfg"] =
                "Home = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }\n"
                "  BackgroundMovie = das_bg.cfg\n"
                "  KORTableCollectionScreen = { Movie = das_plain.cfg Handler = { Class = cProbeScreen } } }\n";
            // EXPECT and not ASSERT, because the lambda returns a value and gtest's ASSERT macros
            // can only be used in functions returning void.
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        // The call list and the frame number are globals, so whatever the previous test left in
        // them has to go before the first frame runs.
        HandlerCalls().clear();
        gFrame = 0;
        // The program's own texts: titles and questions show them.
        gApplet.SetGameDataPath(Qv::PureString(ZZ_PROGRAM_DATA_DIR));
        StringTable::createInstance();
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        // The result is kept and asserted only after start() has been given the menu. An ASSERT
        // placed here would leave SetUp on failure with the menu in nobody's hands.
        const bool created = menu->CreateFrom(Qv::PureString("das_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = Layer("Screens");
        ASSERT_NE(m_Layer, nullptr);
        // The cast checks that the menu text really produced the recording handler. With a plain
        // handler the call list would stay empty, and tests that expect no call would pass for the
        // wrong reason.
        m_Handler = dynamic_cast<cRecordingTabletHandler*>(m_Layer->GetHandler());
        ASSERT_NE(m_Handler, nullptr);
        m_Boxes = dynamic_cast<cFakeMsgBoxLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Boxes")).get());
        ASSERT_NE(m_Boxes, nullptr);
        // The message-box channels start working on their first update.
        cGUIMsgBoxHandler::Get();
        m_Driver->frame();
    }
    // The order matters: open boxes are ended while the driver can still run frames, the driver
    // goes next, and the string table is destroyed only after the screens that show its texts.
    // gtest calls this also when SetUp stopped at a failed ASSERT. The globals are put back last,
    // as a test may have chosen a table.
    void TearDown() override
    {
        if (m_Driver)
            zzgui::endAllBoxes(*m_Driver);
        m_Driver.reset();
        StringTable::destroyInstance();
        gActiveTableID = -1;
        gGroupSelected = false;
    }

    // Null when no layer has this name or when it is of another class. The result is a bare
    // pointer that is good only while the menu keeps the layer, so look it up again after a change
    // of menu.
    static cTOVScreenLayer* Layer(const char* name)
    {
        return dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString(name)).get());
    }
    // Null for an unknown screen and also for one whose handler is not a probe, such as
    // "LoadingScreen". Most tests use the result unchecked, so a misspelt screen name ends in a
    // null access and not in a failed expectation.
    cProbeScreen* Probe(const char* name, cTOVScreenLayer* layer = nullptr) const
    {
        GUI::cGUIScreen* screen = (layer ? layer : m_Layer)->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<cProbeScreen*>(screen->GetHandler()) : nullptr;
    }
    void Frame()
    {
        ++gFrame;
        m_Driver->frame();
    }
    // Frames until the named screen is current and active; false after two
    // seconds.
    bool UntilActive(const char* name, cTOVScreenLayer* layer = nullptr)
    {
        cTOVScreenLayer* l = layer ? layer : m_Layer;
        // The state is checked before each frame, so a screen that is already active costs no
        // frame. This matters after a change that takes effect only in a later frame: the old
        // state would still be found and true returned at once.
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = l->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            Frame();
        }
        return false;
    }
    // Activates the layer itself on the named screen. Forward() instead navigates from the current
    // screen, which is what gives Back and Home an earlier screen to return to.
    bool Show(const char* name)
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        return UntilActive(name);
    }
    bool Forward(const char* name, cTOVScreenLayer* layer = nullptr)
    {
        (layer ? layer : m_Layer)->NavForward(Qv::PureString(name), 0, 0);
        return UntilActive(name, layer);
    }
    int Count(const std::string& call) const
    {
        int n = 0;
        // Compares whole entries, argument included: "HideTitle 1" does not count "HideTitle 0",
        // and "SetTitle " matches only a title set to an empty text.
        for (const std::string& c : HandlerCalls())
            n += c == call;
        return n;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    // The three pointers are borrowed from the running menu and stay good only as long as its
    // layers do. The test that changes to the main menu sets them to null for this reason.
    cTOVScreenLayer* m_Layer = nullptr;
    cRecordingTabletHandler* m_Handler = nullptr;
    cFakeMsgBoxLayer* m_Boxes = nullptr;
};

// Counts the screen-entry events by screen name.
struct EntryListener {
    EntryListener()
    {
        cZoruzozOnEnterScreenEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
            Qv::Delegate<void(cObjectPtr)>::create<&EntryListener::On>(this));
    }
    // The registration holds this object's address, so it has to end with the object. Copying is
    // ruled out for the same reason: a copy would have an address that was never registered.
    ~EntryListener() { cZoruzozOnEnterScreenEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
    EntryListener(const EntryListener&) = delete;
    EntryListener& operator=(const EntryListener&) = delete;
    void On(cObjectPtr object)
    {
        // The cast needs no check because the handler is registered with this one event class
        // only. The name is copied with its length, so the list stays usable after the event
        // object is gone.
        const Qv::String name = static_cast<cZoruzozOnEnterScreenEvent*>(object.m_Object)->GetScreenName();
        names.emplace_back(name.chars(), static_cast<size_t>(name.length()));
    }
    std::vector<std::string> names;
};

} // namespace

TEST_F(DelayedActivationScreenTest, KeysComeFromTheConfigurationWithTheirDefaults)
{
    const cProbeScreen* root = Probe("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->m_LockMenuSpot);
    EXPECT_FALSE(root->m_LockInfoPaneSpot);
    EXPECT_FALSE(root->m_LockScreen) << "no value of its own: off";
    EXPECT_TRUE(root->m_UseBackButton);
    EXPECT_FALSE(root->m_UseHomeButton);
    EXPECT_TRUE(root->m_UseAutoNav);
    EXPECT_FALSE(root->m_HandleAVC);
    EXPECT_EQ(root->m_BGState, 0);
    EXPECT_EQ(Probe("Locked")->m_BGState, 3);
    EXPECT_TRUE(Probe("Locked")->m_LockScreen);
    EXPECT_EQ(std::string(Probe("Titled")->GetTitleKey().chars(), 4), "MBOK");
    EXPECT_TRUE(Probe("NoTips")->m_DisableTooltip);
}

TEST_F(DelayedActivationScreenTest, ALongTitleKeyIsCutAt64Bytes)
{
    // The screen stands alone, outside any layer, because the cut is made when the key is set: 80
    // bytes go in and 64 are left.
    cDelayedActivationScreen screen;
    screen.SetTitleKey(Qv::String(Qv::PureString(std::string(80, 'K').c_str())));
    EXPECT_EQ(screen.GetTitleKey().length(), 64);
}

TEST_F(DelayedActivationScreenTest, WithTheSpotsFreeThePreActivationEndsInTheFirstFrame)
{
    for (const char* name : {"Free", "Locked"}) {
        m_Layer->Activate(Qv::PureString(name), 0);
        Frame();
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        // One frame may carry the screen past Activating, so any state from there on is accepted.
        // The comparison relies on the order of the state values.
        EXPECT_GE(screen->GetState(), GUI::cGUIScreen::StateActivating) << name;
        EXPECT_TRUE(screen->GetMovie()->IsShown()) << name;
        const cProbeScreen* probe = Probe(name);
        // Both spots are expected to be held by both screens, although "Free" sets LockMenuSpot to
        // 0 and leaves LockInfoPaneSpot off. Only the screen lock follows its key, which is why it
        // alone is compared with the probe's setting.
        EXPECT_TRUE(probe->HoldsMenuSpot() && probe->HoldsInfoPaneSpot()) << name;
        EXPECT_EQ(probe->HoldsScreenLock(), probe->m_LockScreen) << name;
        EXPECT_EQ(m_Layer->GetScreenLockOwner(), probe->m_LockScreen ? probe : nullptr) << name;
        m_Layer->Deactivate(0);
        // Leaving takes frames too. Only after them are the spots and the lock expected back,
        // which the second round of the loop also needs in order to start with free spots.
        m_Driver->frames(3);
        EXPECT_FALSE(probe->HoldsMenuSpot() || probe->HoldsInfoPaneSpot() || probe->HoldsScreenLock()) << name;
        EXPECT_EQ(m_Layer->GetScreenLockOwner(), nullptr) << name;
    }
}

TEST_F(DelayedActivationScreenTest, ASpotHeldElsewhereKeepsTheScreenWaitingWithItsMovieHidden)
{
    // Only the address of this variable counts: it identifies the holder of the spot, and the same
    // address has to be given to release it.
    int other = 0;
    ASSERT_TRUE(m_Layer->LockRightMenuSpot(&other));
    m_Layer->Activate(Qv::PureString("Second"), 0);
    GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString("Second"));
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_EQ(screen->GetState(), GUI::cGUIScreen::StatePreActivating);
    EXPECT_FALSE(screen->GetMovie()->IsShown());
    m_Layer->UnlockRightMenuSpot(&other);
    EXPECT_TRUE(UntilActive("Second"));
}

TEST_F(DelayedActivationScreenTest, TheNextScreenShowsOnlyOnceTheLeavingOneHasReleasedTheMenuSpot)
{
    ASSERT_TRUE(Show("Root"));
    cProbeScreen* first = Probe("Root");
    cProbeScreen* second = Probe("Second");
    first->leavingFrames = 10;
    const int start = gFrame;
    m_Layer->NavForward(Qv::PureString("Second"), 0, 0);
    GUI::cGUIScreen* next = m_Layer->GetScreenByName(Qv::PureString("Second"));
    // The frame limit turns a screen that never leaves into a failed test instead of an endless
    // loop. The movie is checked before each frame, so it must be hidden for the whole time the
    // first screen is leaving.
    while (first->deactivatedFrame < 0 && gFrame < 200) {
        EXPECT_FALSE(next->GetMovie()->IsShown()) << "frame " << gFrame;
        Frame();
    }
    ASSERT_TRUE(UntilActive("Second"));
    // The leaving screen is processed before the new one in a frame, so the
    // spot it frees is taken in that same frame.
    EXPECT_EQ(second->shownFrame, first->deactivatedFrame);
    // The leaving screen refuses nine times and gives way at the tenth call. At one call per
    // frame, the next screen can show no earlier than ten frames after the start.
    EXPECT_GE(second->shownFrame - start, 10);
}

TEST_F(DelayedActivationScreenTest, BackWinsTheFirstFocusOverHome)
{
    const struct {
        const char* screen;
        const char* focus; // "back", "home" or "none"
    } cases[] = {{"Second", "back"}, {"HomeOnly", "home"}, {"Bare", "none"}, {"Root", "back"}};
    for (const auto& c : cases) {
        const cProbeScreen* probe = Probe(c.screen);
        // The default node is read without showing the screen, so it must already be settled by
        // the configuration. "Second" has both buttons and still starts on Back; "Bare" has
        // neither, and its default is neither of the two nodes.
        const GUI::cGUINavigationNode* first = probe->GetNavigationLayout()->GetDefaultNode();
        const std::string focus = first == &probe->GetBackNavNode()   ? "back"
                                  : first == &probe->GetHomeNavNode() ? "home"
                                                                     : "none";
        EXPECT_EQ(focus, c.focus) << c.screen;
        EXPECT_EQ(probe->GetBackNavNode().IsEnabled(), probe->m_UseBackButton) << c.screen;
        EXPECT_EQ(probe->GetHomeNavNode().IsEnabled(), probe->m_UseHomeButton) << c.screen;
    }
    ASSERT_TRUE(Show("Second"));
    // Once the screen is shown, the layer's own Back and Home buttons have to point to this
    // screen's nodes. They belong to the layer and serve its screens in turn.
    EXPECT_EQ(m_Handler->GetButton(cTabletScreenLayerHandler::BackId)->GetScreenNavNode(),
              &Probe("Second")->GetBackNavNode());
    EXPECT_EQ(m_Handler->GetButton(cTabletScreenLayerHandler::HomeId)->GetScreenNavNode(),
              &Probe("Second")->GetHomeNavNode());
}

TEST_F(DelayedActivationScreenTest, AnOrientationChangeIsTheSameVisitTheNextVisitTellsItsEntryAgain)
{
    EntryListener entries;
    ASSERT_TRUE(Show("Locked"));
    EXPECT_EQ(entries.names, std::vector<std::string>{"Locked"});
    EXPECT_EQ(Count("ChangeBGState 3"), 1);

    // The layer's handler re-applies a state of its own after the turn.
    m_Handler->m_BGState = 5;
    HandlerCalls().clear();
    m_Driver->setOrientation(1);
    // These frames have to pass before the wait below. Right after the turn the screen may still
    // report itself active, and UntilActive would then return before the re-activation had begun.
    for (int i = 0; i < 10; ++i)
        Frame();
    ASSERT_TRUE(UntilActive("Locked"));
    EXPECT_EQ(Probe("Locked")->GetActivationParam(), cDelayedActivationScreen::ReactivationParam);
    EXPECT_EQ(entries.names.size(), 1u) << "no second entry event";
    // Only the screen's own value 3 is counted. If the handler applies its state 5 again after the
    // turn, that is no request of the screen and does not disturb the check.
    EXPECT_EQ(Count("ChangeBGState 3"), 0) << "no background request for the re-activation";

    m_Layer->Deactivate(0);
    m_Driver->frames(3);
    ASSERT_TRUE(Show("Locked"));
    EXPECT_EQ(entries.names, (std::vector<std::string>{"Locked", "Locked"}));
}

TEST_F(DelayedActivationScreenTest, TheTitleKeyBeatsTheTableNameAndNoActiveTableSetsNoTitle)
{
    zzgui::TestCatalogue catalogue;
    // The four rows cover the choice of title: a key wins even with TableNameToTitle set; without
    // a key the table's name is used; with that option but no active table the title is neither
    // set nor hidden; with neither option the title is hidden.
    const struct {
        const char* screen;
        int activeTable;
        std::string title; // empty: no title set
        bool hidden;
    } cases[] = {
        {"Titled", zzgui::TestCatalogue::ActiveTable, Localised("MBOK"), false},
        {"TableTitle", zzgui::TestCatalogue::ActiveTable,
         Localised(GetCindersTableNameLocKey(zzgui::TestCatalogue::ActiveTable)), false},
        {"TableTitle", -1, "", false},
        {"Second", zzgui::TestCatalogue::ActiveTable, "", true},
    };
    for (const auto& c : cases) {
        gActiveTableID = c.activeTable;
        HandlerCalls().clear();
        ASSERT_TRUE(Show(c.screen)) << c.screen;
        EXPECT_EQ(Count("SetTitle " + c.title), c.title.empty() ? 0 : 1) << c.screen << " " << c.activeTable;
        int titles = 0;
        // Counts by prefix, so a title with an unexpected text is found as well. The exact count
        // above would miss it.
        for (const std::string& call : HandlerCalls())
            titles += call.rfind("SetTitle", 0) == 0;
        EXPECT_EQ(titles, c.title.empty() ? 0 : 1) << c.screen << " " << c.activeTable;
        EXPECT_EQ(Count("HideTitle 1"), c.hidden ? 1 : 0) << c.screen << " " << c.activeTable;
        m_Layer->Deactivate(0);
        m_Driver->frames(3);
    }
}

TEST_F(DelayedActivationScreenTest, TheAVCCountIsHeldWhileShownUnlessTheScreenHandlesIt)
{
    // The handler is global and its count need not be zero here, so the test compares with the
    // value it finds. Showing "Second" adds one, leaving takes it back, and "Bare" with HandleAVC
    // = 1 leaves the count alone.
    const int before = gAVCHandler.GetDisableCount();
    ASSERT_TRUE(Show("Second"));
    EXPECT_EQ(gAVCHandler.GetDisableCount(), before + 1);
    m_Layer->Deactivate(0);
    m_Driver->frames(3);
    EXPECT_EQ(gAVCHandler.GetDisableCount(), before);
    ASSERT_TRUE(Show("Bare"));
    EXPECT_EQ(gAVCHandler.GetDisableCount(), before);
}

TEST_F(DelayedActivationScreenTest, TheShownScreenHasTheKeyboardFocusOfTheLayersChain)
{
    ASSERT_TRUE(Show("Root"));
    cProbeScreen* root = Probe("Root");
    EXPECT_EQ(m_Handler->m_KeyHandler.GetCurrentHandler(), &root->GetKeyboardHandler());
    EXPECT_TRUE(root->GetKeyboardHandler().HasFocus());
    ASSERT_TRUE(Forward("Second"));
    // A negative index means that the handler is no longer in the chain at all, which is more than
    // having lost the focus to the next screen.
    EXPECT_LT(m_Handler->m_KeyHandler.IndexOf(&root->GetKeyboardHandler()), 0) << "left with its screen";
    EXPECT_EQ(m_Handler->m_KeyHandler.GetCurrentHandler(), &Probe("Second")->GetKeyboardHandler());
}

TEST_F(DelayedActivationScreenTest, KeysAndShortcutsReachTheLayerAsGUIButtons)
{
    ASSERT_TRUE(Show("Second"));
    cProbeScreen* screen = Probe("Second");
    // Indexed by the key number; -1 marks a key that sends nothing and is not reported as handled.
    // Key 0 gives button 6, for example, while keys 6 and 7 both give button 1.
    const int keyButtons[] = {6, 5, 7, 4, -1, 0, 1, 1, -1, -1};
    for (int key = 0; key < 10; ++key) {
        screen->buttons.clear();
        GUI::sButtonEventData event;
        event.m_Type = GUI::sButtonEventData::Repeat;
        event.m_Button = static_cast<Qv::u32>(key);
        EXPECT_EQ(screen->OnKeyEvent(event), keyButtons[key] >= 0) << "key " << key;
        EXPECT_EQ(screen->buttons, keyButtons[key] >= 0 ? std::vector<int>{keyButtons[key]} : std::vector<int>{})
            << "key " << key;
    }
    const struct {
        int state, kind;
        // The kind is not simply the button number: kinds 2 and 3 send 3 and 2. Kind 4 sends
        // nothing, and neither does state 1, even with kind 0.
        std::vector<int> sent;
    } shortcuts[] = {{0, 0, {0}}, {0, 1, {1}}, {0, 2, {3}}, {0, 3, {2}}, {0, 4, {}}, {1, 0, {}}};
    for (const auto& s : shortcuts) {
        screen->buttons.clear();
        screen->GetShortcutButtonCallback()(s.state, s.kind);
        EXPECT_EQ(screen->buttons, s.sent) << s.state << " " << s.kind;
    }
    m_Layer->Deactivate(0);
    m_Driver->frames(3);
    screen->buttons.clear();
    // Called directly with the pair that sent button 0 a moment ago, so the inactive screen is the
    // only difference.
    screen->OnShortcutButtonEven(0, 0);
    EXPECT_TRUE(screen->buttons.empty()) << "not while inactive";
}

TEST_F(DelayedActivationScreenTest, AFocusedComponentShowsItsTooltipUnlessTooltipsAreOff)
{
    const struct {
        const char* screen;
        int id;
        const char* call; // null: none
    } cases[] = {{"Second", cProbeScreen::TipId, "SetTooltip tip"},
                 {"Second", 99, "HideTooltip"},
                 {"NoTips", cProbeScreen::TipId, nullptr}};
    for (const auto& c : cases) {
        cProbeScreen* screen = Probe(c.screen);
        screen->events.clear();
        HandlerCalls().clear();
        // The event goes straight to the group, with no screen shown. Code 1 is the focus event,
        // and the last step below sends code 0 for a press. Id 99 belongs to no component, so the
        // old tooltip is taken away; "NoTips" makes no request at all.
        screen->GetComponentGroup()->OnComponentEvent(1, c.id);
        EXPECT_EQ(HandlerCalls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
            << c.screen << " " << c.id;
        EXPECT_EQ(screen->events, (std::vector<std::pair<int, int>>{{1, c.id}})) << "always told";
    }
    HandlerCalls().clear();
    Probe("Second")->GetComponentGroup()->OnComponentEvent(0, cProbeScreen::TipId);
    EXPECT_TRUE(HandlerCalls().empty()) << "a press is no focus";
}

TEST_F(DelayedActivationScreenTest, BackAndHomeNeedTwoScreensAndAreSilentWithOne)
{
    zzgui::RecordingMenuSounds sounds;
    ASSERT_TRUE(Show("Root"));
    // "Root" is the only screen visited so far, so neither call has anywhere to go. The empty
    // sound list shows that the calls end before a sound is played.
    Probe("Root")->OnDefaultBack();
    Probe("Root")->OnDefaultHome();
    m_Driver->frames(3);
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("Root"));
    EXPECT_TRUE(sounds.plays.empty());

    ASSERT_TRUE(Forward("Second"));
    ASSERT_TRUE(Forward("HomeOnly"));
    // The path is now Root, Second, HomeOnly. Back goes one step to "Second" with the sound
    // "failed", and Home goes from there to "Root" with "home". Both sounds are compared at the
    // end, so their order is checked too.
    Probe("HomeOnly")->OnDefaultBack();
    ASSERT_TRUE(UntilActive("Second"));
    Probe("Second")->OnDefaultHome();
    ASSERT_TRUE(UntilActive("Root"));
    EXPECT_EQ(sounds.plays, (std::vector<std::string>{"failed", "home"}));
}

TEST_F(DelayedActivationScreenTest, AFocusedNodeOutsideTheCandidatesDoesNotMove)
{
    ASSERT_TRUE(Show("Second"));
    // The node is made here and belongs to no screen's layout. A null result means that navigation
    // offers no new node.
    cGUIMultiScreenButton::cScreenNavNode stranger;
    EXPECT_EQ(Probe("Second")->DoNavigation(&stranger, Qv::Point2_float(1.0f, 0.0f)), nullptr);
}

namespace {
// The table game under the pause menu, as the test sets it.
class FakeTableGame : public cRunningTableGame {
public:
    // Each answer comes straight from a field, so a test can combine states freely, even ones that
    // hardly fit together, such as a game in progress without a play table.
    int GetRunningGameType() const override { return type; }
    bool HasActiveBooster() const override { return booster; }
    bool HasPlayTable() const override { return playTable; }
    bool IsGameInProgress() const override { return inProgress; }
    bool HasTableGuideState() const override { return guideState; }
    int type = 0;
    bool booster = false;
    bool playTable = false;
    bool inProgress = false;
    bool guideState = false;
};

// Whether the session of the table game was left.
bool Exited()
{
    // Searches everything recorded since the last clearing, so the record has to be cleared before
    // the action whose exit event is wanted.
    for (const Qv::String& call : zztest::recordedCalls())
        if (call == Qv::PureString("cZoruzozExitSessionEvent"))
            return true;
    return false;
}

} // namespace

// Home on the pause menu's layer, by the running game's type and state.
TEST_F(DelayedActivationScreenTest, HomeOnThePauseMenuLeavesAtOnceOrAsksFirst)
{
    cTOVScreenLayer* pause = Layer("Pause");
    ASSERT_NE(pause, nullptr);
    // The rows show which state decides. Types 0 and 2 leave at once when nothing is at stake,
    // while -1 and 1 ask the general question. A booster brings its own question even without a
    // play table. Progress or a guide state asks only together with a play table: the last row has
    // both but no table and leaves at once.
    const struct {
        int gameType;
        bool booster, playTable, inProgress, guideState;
        const char* question; // null: leaves at once
    } cases[] = {
        {0, false, false, false, false, nullptr},
        {0, false, true, false, false, nullptr},
        {2, false, true, false, false, nullptr},
        {-1, false, true, false, false, "REALLYWANTEXITTOMAINMENU"},
        {1, false, false, false, false, "REALLYWANTEXITTOMAINMENU"},
        {0, true, false, false, false, "EXITGAME_PROGRESSLOST_W_BOOSTER"},
        {4, false, true, true, false, "EXITGAME_PROGRESSLOST"},
        {0, false, true, false, true, "EXITGAME_PROGRESSLOST"},
        {0, false, false, true, true, nullptr}, // no play table: nothing to lose
    };
    for (const auto& c : cases) {
        // A fresh table for each row, so no state carries over. It lives for one round only, and
        // the pointer given to cRunningTableGame is taken back at the end of the round.
        FakeTableGame table;
        table.type = c.gameType;
        table.booster = c.booster;
        table.playTable = c.playTable;
        table.inProgress = c.inProgress;
        table.guideState = c.guideState;
        cRunningTableGame::Set(&table);
        // Without this the exit event of the previous row would still be found, and Exited() would
        // be true before anything had happened.
        zztest::clearRecordedCalls();
        pause->Activate(Qv::PureString("PauseMain"), 0);
        ASSERT_TRUE(UntilActive("PauseMain", pause)) << c.gameType;
        // The change itself would take the test's menu away: once the way
        // out has started the flow stays busy and the loading screen keeps
        // what it was given.
        std::optional<zzgui::BusyFlowManager> busy;
        Probe("PauseMain", pause)->OnDefaultHome();
        // Without a question the way out starts inside OnDefaultHome, so the flow is made busy
        // right after it. With a question this has to wait until the answer has been given and the
        // session has ended.
        if (!c.question)
            busy.emplace();
        for (int i = 0; i < 60 && c.question && !m_Boxes->m_Shown; ++i)
            m_Driver->frame();
        if (c.question) {
            ASSERT_TRUE(m_Boxes->m_Shown) << c.gameType;
            EXPECT_EQ(m_Boxes->m_Text, BoxText(c.question)) << c.gameType;
            EXPECT_EQ(m_Boxes->m_Buttons, (std::vector<std::string>{"CONTINUE:0", "MBCANCEL:1"})) << c.gameType;
            EXPECT_EQ(pause->GetCurrentScreen()->GetName(), Qv::PureString("PauseMain")) << "not yet";
            // Answer 0 belongs to CONTINUE, as the button list above shows, so this confirms the
            // leaving.
            m_Boxes->Answer(0);
            // The box needs HideFrames frames to go away, and two more are allowed for the answer
            // to take effect. The loop ends as soon as the exit event appears, so that the flow is
            // made busy without running further frames.
            for (int i = 0; i < cFakeMsgBoxLayer::HideFrames + 2 && !Exited(); ++i)
                m_Driver->frame();
            EXPECT_TRUE(Exited()) << c.gameType;
            busy.emplace();
        }
        EXPECT_TRUE(UntilActive("LoadingScreen", pause)) << c.gameType;
        auto* loading = dynamic_cast<cLoadingScreen*>(pause->GetScreenByName(Qv::PureString("LoadingScreen"))->GetHandler());
        ASSERT_NE(loading, nullptr);
        // The loading screen holds the object it is to hand on. The cast shows that it is a main
        // menu, and the checks after it show that the menu loads itself and does not count as a
        // first start.
        auto* next = dynamic_cast<cGUIMainMenuGameFlowObject*>(loading->GetGFObject());
        ASSERT_NE(next, nullptr) << c.gameType;
        EXPECT_TRUE(next->LoadsItself());
        EXPECT_FALSE(next->GetMenu()->IsFirstStart());
        EXPECT_TRUE(Exited()) << c.gameType;
        pause->Deactivate(0);
        m_Driver->frames(3);
        cRunningTableGame::Set(nullptr);
    }
}

TEST_F(DelayedActivationScreenTest, WithoutATableGameTheWayHomeIsTheRootScreen)
{
    Qv::PureString key("unchanged");
    // No table game is set here, so there is nothing to warn about. The key is passed in with a
    // known text to show that it is left alone when the answer is no.
    EXPECT_FALSE(Probe("Root")->NeedExitWarning(0, key));
    EXPECT_EQ(key, Qv::PureString("unchanged"));
    ASSERT_TRUE(Show("Root"));
    ASSERT_TRUE(Forward("Second"));
    zztest::clearRecordedCalls();
    Probe("Second")->ChangeToMainMenu();
    m_Driver->frames(3);
    // The layer has no "KORTableCollectionScreen": it stays where it is.
    EXPECT_EQ(m_Layer->GetCurrentScreen()->GetName(), Qv::PureString("Second"));
    EXPECT_TRUE(zztest::recordedCalls().isEmpty()) << "no session ended";
}

// Home from a table's screen: the loading screen hands the new main menu to
// the game flow, the table's layers go with the change and the main menu
// opens on its root screen.
TEST_F(DelayedActivationScreenTest, HomeFromATableReachesTheMainMenu)
{
    cTOVScreenLayer* pause = Layer("Pause");
    ASSERT_NE(pause, nullptr);
    FakeTableGame table;
    cRunningTableGame::Set(&table);
    pause->Activate(Qv::PureString("PauseMain"), 0);
    ASSERT_TRUE(UntilActive("PauseMain", pause));
    Probe("PauseMain", pause)->OnDefaultHome();
    // From here on the test's layers may be gone: only the game flow is asked.
    pause = nullptr;
    m_Layer = nullptr;
    m_Handler = nullptr;
    m_Boxes = nullptr;
    // The new menu loads on the flow's loader thread: frames until it is
    // current, for at most ten seconds.
    cGUIMainMenuGameFlowObject* menu = nullptr;
    // The limit is measured in real time and not in frames, because the loader thread does not
    // work in step with the frames run here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!menu && std::chrono::steady_clock::now() < deadline) {
        Frame();
        // The current object is asked for only when no change is under way. An object of another
        // class gives null in the cast, and the loop goes on.
        if (!gameFlow.isChanging())
            menu = dynamic_cast<cGUIMainMenuGameFlowObject*>(gameFlow.getCurrent());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Comes before the ASSERT, which returns from the test when it fails. The table is a local
    // variable, and the global pointer must not outlive it.
    cRunningTableGame::Set(nullptr);
    ASSERT_NE(menu, nullptr) << "the main menu follows";
    EXPECT_EQ(Layer("Pause"), nullptr) << "the table's layers went";
    cTOVScreenLayer* home = Layer("Home");
    ASSERT_NE(home, nullptr);
    // The layer has to be passed in, since m_Layer was set to null above and UntilActive would
    // otherwise fall back to it.
    EXPECT_TRUE(UntilActive("KORTableCollectionScreen", home));
}

