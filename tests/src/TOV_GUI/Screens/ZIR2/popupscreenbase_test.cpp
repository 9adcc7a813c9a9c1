// The popup base on a popup layer that records the result it is given:
// closing with a result, the back action with and without "BackEnabled" on
// the first and on a second screen, the entry and exit clips of "Root.Anim"
// and "Root.DarkenAnim" (a popup without them comes and goes at once, a
// popup left during its entry leaves from the mirrored point), and the
// wait for the screen underneath with its activation event once per
// showing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUINavigationLayout.h"
#include "GUI/GUIScreen.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"
#include "TOV_GUI/Screens/ZIR2/PopupScreenBase.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/screenfixtures.h"

namespace {

// A popup layer whose shown instance only records the result.
class cRecordingPopupLayer : public cTOVScreenLayer, public cPopupInstanceHolder {
    RTI_DECLARE_CLASS_WITH(cRecordingPopupLayer, tTOVScreenLayerClassRTI)
public:
    bool StorePopupResult(Qv::u8 result) override
    {
        if (!hasInstance)
            return false;
        results.push_back(result);
        return true;
    }
    bool hasInstance = true;
    std::vector<int> results;
};
RTI_DEFINE_CLASS_WITH(cRecordingPopupLayer, tTOVScreenLayerClassRTI)
void cRecordingPopupLayer::InitClass(cClassRTIBase* rti, cRecordingPopupLayer* p)
{
    rti->AddParent<cTOVScreenLayer>(p);
}

// Counts its activation events.
class cCountingPopup : public cPopupScreenBase {
    RTI_DECLARE_CLASS(cCountingPopup)
public:
    void TriggerActivationEvent() const override { ++events; }
    mutable int events = 0;
};
RTI_DEFINE_CLASS(cCountingPopup)
void cCountingPopup::InitClass(cClassRTIBase* rti, cCountingPopup* p) { rti->AddParent<cPopupScreenBase>(p); }

// A screen that takes frames to leave.
class cSlowLeavingHandler : public GUI::cGUIScreenHandler {
    RTI_DECLARE_CLASS(cSlowLeavingHandler)
public:
    bool OnDeactivate(float) override { return --leavingFrames <= 0; }
    int leavingFrames = 0;
};
RTI_DEFINE_CLASS(cSlowLeavingHandler)
void cSlowLeavingHandler::InitClass(cClassRTIBase* rti, cSlowLeavingHandler* p)
{
    rti->AddParent<GUI::cGUIScreenHandler>(p);
}

const char* const kPopupMenu = R"(
PopupScreens = { Class = cRecordingPopupLayer Handler = { Class = cScreenFixtureLayerHandler }
  First = { Movie = pp_plain.cfg Handler = { Class = cPopupScreenBase BackEnabled = 1 } }
  Second = { Movie = pp_plain.cfg Handler = { Class = cPopupScreenBase BackEnabled = 1 } }
  Closed = { Movie = pp_plain.cfg Handler = { Class = cPopupScreenBase } }
  Animated = { Movie = pp_anim.cfg Handler = { Class = cCountingPopup UseAutoNav = 0 } }
  Under = { Movie = pp_plain.cfg Handler = { Class = cSlowLeavingHandler } } }
)";

// 30 frames a second: "in" lasts 0.5 s, the darkening's "in" 0.25 s.
const char* const kAnim = "length 30\nrate 30\nclip in 0 15\nclip out 15 30\n"
                          "node space Slider 1 linear-float\n  key 0 -0.6\n  key 15 0\n  key 30 -0.6\n";
const char* const kDarken = "length 16\nrate 30\nclip in 0 8\nclip out 8 16\n"
                            "node space Shade 2 linear-float\n  key 0 0\n  key 8 0.1\n  key 16 0\n";

class PopupScreenBaseTest : public ::testing::Test {
protected:
    static zzgui::GuiPackages& Packages()
    {
        static zzgui::GuiPackages* packages = [] {
            zzgui::useScreenFixtures();
            auto* p = new zzgui::GuiPackages;
            p->graphics["pp_popup.qvm"] =
                zzgui::modelBytes("camera Cam_GUI 60 1.6 0.1 100 at 0 0 10\nnode Slider\nnode Shade\n");
            p->graphics["pp_anim.qva"] = zzgui::animBytes(kAnim);
            p->graphics["pp_darken.qva"] = zzgui::animBytes(kDarken);
            p->config["pp_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
            p->config["pp_anim.cfg"] = "Root = { Class = cGUIQVModelNode File = pp_popup.qvm\n"
                                       "  Anim = { Class = cGUIQVAnimNode File = pp_anim.qva }\n"
                                       "  DarkenAnim = { Class = cGUIQVAnimNode File = pp_darken.qva } }\n";
            p->config["pp_menu.cfg"] = kPopupMenu;
            EXPECT_TRUE(p->write());
            return p;
        }();
        return *packages;
    }

    void SetUp() override
    {
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(Packages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("pp_menu.cfg"));
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cRecordingPopupLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("PopupScreens")).get());
        ASSERT_NE(m_Layer, nullptr);
    }
    void TearDown() override { m_Driver.reset(); }

    GUI::cGUIScreen* Screen(const char* name) const { return m_Layer->GetScreenByName(Qv::PureString(name)); }
    template<class H = cPopupScreenBase>
    H* Handler(const char* name) const
    {
        return dynamic_cast<H*>(Screen(name)->GetHandler());
    }
    // Frames until the screen reaches the state; how many it took (-1: not
    // within the limit).
    int FramesUntil(const char* name, Qv::u8 state, int limit = 120)
    {
        for (int i = 0; i <= limit; ++i) {
            if (Screen(name)->GetState() == state)
                return i;
            m_Driver->frame();
        }
        return -1;
    }

    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cRecordingPopupLayer* m_Layer = nullptr;
};

TEST_F(PopupScreenBaseTest, KeysAndNodesComeFromTheConfigurationAndTheMovie)
{
    EXPECT_TRUE(Handler("First")->IsBackEnabled());
    EXPECT_TRUE(Handler("First")->UsesAutoNav());
    EXPECT_FALSE(Handler("Closed")->IsBackEnabled());
    EXPECT_FALSE(Handler("Animated")->UsesAutoNav());
    EXPECT_FALSE(Handler("First")->GetAnim().IsValid());
    EXPECT_FALSE(Handler("First")->GetDarkenAnim().IsValid());
    EXPECT_TRUE(Handler("Animated")->GetAnim().IsValid());
    EXPECT_TRUE(Handler("Animated")->GetDarkenAnim().IsValid());
}

TEST_F(PopupScreenBaseTest, CloseStoresTheResultAndDeactivatesTheLayerWithIt)
{
    m_Layer->Activate(Qv::PureString("Closed"), 0);
    // Without clips the popup comes at once.
    EXPECT_EQ(FramesUntil("Closed", GUI::cGUIScreen::StateActive, 1), 0);
    Handler("Closed")->Close(2);
    EXPECT_EQ(m_Layer->results, std::vector<int>{2});
    EXPECT_EQ(Handler("Closed")->m_DeactivateFlags, 2);
    EXPECT_EQ(FramesUntil("Closed", GUI::cGUIScreen::StateInactive, 1), 0);
    m_Driver->frames(2);
    EXPECT_FALSE(m_Layer->IsActive());

    // Only the low byte reaches the instance; a layer showing no instance
    // is closed all the same.
    m_Layer->Activate(Qv::PureString("Closed"), 0);
    m_Driver->frames(2);
    Handler("Closed")->Close(0x1203);
    EXPECT_EQ(m_Layer->results, (std::vector<int>{2, 3}));
    m_Driver->frames(2);
    m_Layer->hasInstance = false;
    m_Layer->Activate(Qv::PureString("Closed"), 0);
    m_Driver->frames(2);
    Handler("Closed")->Close(4);
    m_Driver->frames(2);
    EXPECT_EQ(m_Layer->results, (std::vector<int>{2, 3}));
    EXPECT_FALSE(m_Layer->IsActive());
}

TEST_F(PopupScreenBaseTest, BackClosesTheFirstScreenOrGoesBackOneWithBackEnabled)
{
    zzgui::RecordingMenuSounds sounds;
    m_Layer->Activate(Qv::PureString("First"), 0);
    m_Driver->frames(2);
    m_Layer->NavForward(Qv::PureString("Second"), 0, 0);
    m_Driver->frames(2);
    ASSERT_EQ(m_Layer->GetCurrentScreen(), Screen("Second"));

    // On the second screen: back to the first.
    Handler("Second")->OnDefaultBack();
    m_Driver->frames(2);
    EXPECT_EQ(m_Layer->GetCurrentScreen(), Screen("First"));
    EXPECT_EQ(Screen("First")->GetState(), GUI::cGUIScreen::StateActive);
    EXPECT_EQ(sounds.plays, std::vector<std::string>{"failed"});

    // On the first: the layer goes with 1; no result is stored.
    Handler("First")->OnDefaultBack();
    EXPECT_EQ(Handler("First")->m_DeactivateFlags, 1);
    m_Driver->frames(2);
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_TRUE(m_Layer->results.empty());
    EXPECT_EQ(sounds.plays, (std::vector<std::string>{"failed", "failed"}));
}

TEST_F(PopupScreenBaseTest, WithoutBackEnabledBackDoesNothing)
{
    zzgui::RecordingMenuSounds sounds;
    m_Layer->Activate(Qv::PureString("Closed"), 0);
    m_Driver->frames(2);
    Handler("Closed")->OnDefaultBack();
    m_Driver->frames(2);
    EXPECT_EQ(m_Layer->GetCurrentScreen(), Screen("Closed"));
    EXPECT_EQ(Screen("Closed")->GetState(), GUI::cGUIScreen::StateActive);
    EXPECT_TRUE(sounds.plays.empty());
    EXPECT_TRUE(m_Layer->results.empty());
}

TEST_F(PopupScreenBaseTest, EntryAndExitWaitForBothClips)
{
    m_Layer->Activate(Qv::PureString("Animated"), 0);
    // The longer clip, 0.5 s, is 30 frames at 60 a second.
    const int entry = FramesUntil("Animated", GUI::cGUIScreen::StateActive);
    EXPECT_GE(entry, 28);
    EXPECT_LE(entry, 33);
    Screen("Animated")->Deactivate(0);
    const int exit = FramesUntil("Animated", GUI::cGUIScreen::StateInactive);
    EXPECT_GE(exit, 28);
    EXPECT_LE(exit, 33);
    // Back at the start for the next showing.
    cGameGUIQVAnim* player = Handler("Animated")->GetAnim().AsAnim();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->m_Playing);
}

TEST_F(PopupScreenBaseTest, LeavingDuringTheEntryLeavesFromTheMirroredPoint)
{
    m_Layer->Activate(Qv::PureString("Animated"), 0);
    // A third of the popup's entry; the darkening's entry is over by then
    // (0.25 s) only after 15 frames, so stop at 10.
    m_Driver->frames(10);
    ASSERT_EQ(Screen("Animated")->GetState(), GUI::cGUIScreen::StateActivating);
    Screen("Animated")->Deactivate(0);
    const int exit = FramesUntil("Animated", GUI::cGUIScreen::StateInactive);
    // What the entry had run, about 10 frames, not the whole exit.
    EXPECT_GE(exit, 8);
    EXPECT_LE(exit, 13);
}

TEST_F(PopupScreenBaseTest, APopupWaitsForTheScreenUnderneathAndTellsItsShowingOnce)
{
    m_Layer->Activate(Qv::PureString("Under"), 0);
    m_Driver->frames(2);
    Handler<cSlowLeavingHandler>("Under")->leavingFrames = 6;
    m_Layer->NavForward(Qv::PureString("Animated"), 0, 0);
    m_Driver->frames(3);
    auto* popup = Handler<cCountingPopup>("Animated");
    EXPECT_EQ(Screen("Animated")->GetState(), GUI::cGUIScreen::StatePreActivating);
    EXPECT_EQ(popup->events, 0);
    EXPECT_GE(FramesUntil("Under", GUI::cGUIScreen::StateInactive, 10), 0);
    EXPECT_GE(FramesUntil("Animated", GUI::cGUIScreen::StateActive), 0);
    EXPECT_EQ(popup->events, 1);

    // Around an orientation change (255) the showing goes on: not told
    // again; after a plain leave the next showing is told.
    struct Step {
        unsigned int leaveFlags;
        int events;
    };
    for (const Step step : {Step{255, 1}, Step{0, 2}}) {
        SCOPED_TRACE(step.leaveFlags);
        Screen("Animated")->Deactivate(step.leaveFlags);
        ASSERT_GE(FramesUntil("Animated", GUI::cGUIScreen::StateInactive), 0);
        Screen("Animated")->Activate(0);
        ASSERT_GE(FramesUntil("Animated", GUI::cGUIScreen::StateActive), 0);
        EXPECT_EQ(popup->events, step.events);
    }
}

TEST_F(PopupScreenBaseTest, TheShowingIsToldWithThePopupsName)
{
    struct Heard {
        Heard()
        {
            cZoruzozPopupScreenActivatedEvent::s_ClassRTI.GetEvent().RegisterEventHandler(
                Qv::Delegate<void(cObjectPtr)>::create<&Heard::On>(this));
        }
        ~Heard() { cZoruzozPopupScreenActivatedEvent::s_ClassRTI.GetEvent().UnregisterEventHandler(this); }
        Heard(const Heard&) = delete;
        Heard& operator=(const Heard&) = delete;
        void On(cObjectPtr object)
        {
            const Qv::String name = static_cast<cZoruzozPopupScreenActivatedEvent*>(object.m_Object)->GetScreenName();
            names.emplace_back(name.chars(), size_t(name.length()));
        }
        std::vector<std::string> names;
    } heard;
    m_Layer->Activate(Qv::PureString("Closed"), 0);
    m_Driver->frames(2);
    EXPECT_EQ(heard.names, std::vector<std::string>{"Closed"});
    EXPECT_TRUE(Handler("Closed")->HasActivationEventFired());
}

TEST_F(PopupScreenBaseTest, AutomaticNavigationAndTheKeyboardFocusFollowTheKeys)
{
    // "UseAutoNav" installs the popup's navigation step on the layout; a
    // focused node that is none of the components' goes nowhere.
    GUI::cGUINavigationLayout* layout = Handler("First")->GetNavigationLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->GetNavigationFunction().isBound());
    EXPECT_EQ(Handler("First")->DoNavigation(nullptr, Qv::Point2_float(0.0f, 1.0f)), nullptr);
    EXPECT_FALSE(Handler("Animated")->GetNavigationLayout()->GetNavigationFunction().isBound());

    // The keyboard handler tells the popup once per change of focus; the
    // keys themselves are not taken.
    GUI::sButtonEventData key;
    key.m_Button = 5;
    auto& keys = Handler("First")->GetKeyboardHandler();
    EXPECT_FALSE(keys.OnKeyEvent(key));
    m_Layer->Activate(Qv::PureString("First"), 0);
    m_Driver->frames(2);
    keys.OnFocused();
    keys.OnFocused();
    EXPECT_TRUE(keys.HasFocus());
    keys.OnFocusLost();
    EXPECT_FALSE(keys.HasFocus());
}

} // namespace
