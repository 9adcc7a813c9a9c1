// The controls screens on a screen layer, over the player profile: the
// flipper sensitivity's inverted scale, the nudge-type chooser and its top
// text, the vibration warning (not in Japanese on the fixed-widget screen),
// the defaults, movies without the optional controls, the running table's
// flipper sensitivity, the profile written on leaving (not when the screen
// only turns) and the telemetry states.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "GUI/GUI.h"
#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "GUI/RTISystem/SQVM.h"
#include "Process/ProfileFileIO.h"
#include "Process/UserProfileHandler.h"
#include "Events/Telemetry/TelemetryCatalogue.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Components/MenuButtonComponent.h"
#include "TOV_GUI/Layers/TOVScreenLayer.h"
#include "TOV_GUI/Screens/RunningTableGame.h"
#include "TOV_GUI/Screens/ZIR2/ControlsScreen.h"
#include "TOV_GUI/Screens/ZIR2/MobileControlsScreen.h"
#include "applet.h"
#include "../screentestkit.h"
#include "support/gui/guiframedriver.h"
#include "support/gui/guipackages.h"
#include "support/gui/msgboxkit.h"
#include "support/gui/screenfixtures.h"
#include "user_profile.h"

namespace {

// A chooser or a slider on a panel of the test's model.
std::string Chooser(const char* name)
{
    // Each fragment closes every brace it opens: the TopText line ends with one brace for TopText
    // and one for the chooser itself. Fragments can therefore be appended in any order inside an
    // open group.
    return std::string("    ") + name +
           " = { Class = cGUIQVModelNode File = ctl_panel.qvm\n"
           "      Name = { Class = cGUIQVStaticTextNode Rectangle = NameRect Text = \"CTL_NAME\" Font = gui_sans.fnt "
           "FontSize = 20 }\n"
           "      Option = { Class = cGUIQVDynamicTextNode Rectangle = NameRect Font = gui_sans.fnt FontSize = 20 }\n"
           "      TopText = { Class = cGUIQVDynamicTextNode Rectangle = NameRect Font = gui_sans.fnt } }\n";
}

// The model comes from the same panel as a chooser's, and its AreaRect is the rectangle the
// SlideArea node refers to by name, so renaming it in ctl_panel.qvm breaks the sliders.
std::string Slider(const char* name)
{
    return std::string("    ") + name +
           " = { Class = cGUIQVModelNode File = ctl_panel.qvm\n"
           "      ScrollAnim = { Class = cGUIQVAnimNode File = ctl_scroll.qva }\n"
           "      SlideArea = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect } }\n";
}

// The controls screen's movie; without the optional controls when bare.
std::string Movie(bool bare)
{
    // Root stays open here and is closed by the last braces of the Default entry, so whatever is
    // added between must be balanced on its own.
    std::string s = "Root = { Class = cGUIQVModelNode File = ctl_panel.qvm\n"
                    "  Anim = { Class = cGUIQVAnimNode File = ctl_clips.qva }\n";
    // The warning animation is left out along with the optional controls, which lets the bare
    // movie show that the warning stays hidden even when the profile would call for it.
    if (!bare)
        s += "  WarningAnim = { Class = cGUIQVAnimNode File = ctl_warning.qva }\n";
    // The adjacent literals join at compile time, and the plus then works because Slider returns a
    // std::string. The Nudge slider is outside the condition, so both movies have it.
    s += "  Controls = { Class = cGUIQVGroupNode\n"
         "    ClipArea = { Class = cGUIQVGroupNode }\n" +
         Slider("Nudge");
    if (!bare)
        s += Chooser("NudgeType") + Slider("Rumble") + Slider("ArmSensitivity") + Chooser("RumbleChooser");
    // The four closing braces at the end close Area, Default, Controls and Root in that order.
    s += "    Default = { Class = cGUIQVModelNode File = menubutton.qvm\n"
         "      Caption = { Class = cGUIQVDynamicTextNode Rectangle = CaptionRect Font = gui_sans.fnt }\n"
         "      Anim = { Class = cGUIQVAnimNode File = menubutton_anim.qva }\n"
         "      Area = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect } } } }\n";
    return s;
}

// Controls and Bare run the same handler class on different movies, so a difference between them
// comes from the movie alone. Root is the neutral screen that Leave goes to.
const char* const kControlsMenu = R"(
Screens = { Class = cTOVScreenLayer Handler = { Class = cTabletScreenLayerHandler }
  LandscapeMovie = ctl_bg.cfg PortraitMovie = ctl_bg.cfg
  Root = { Movie = ctl_plain.cfg Handler = { Class = cDelayedActivationScreen } }
  Controls = { Movie = ctl_full.cfg Handler = { Class = cControlsScreen } }
  Bare = { Movie = ctl_bare.cfg Handler = { Class = cControlsScreen } }
  Mobile = { Movie = ctl_mobile.cfg Handler = { Class = cMobileControlsScreen } } }
)";

zzgui::GuiPackages& ControlsPackages()
{
    // The lambda runs on the first call only, so the packages are written once and shared by the
    // tests of the fixture. The object is never deleted, so no destructor runs at exit in an
    // uncertain order with other statics.
    static zzgui::GuiPackages* packages = [] {
        zzgui::useScreenFixtures();
        auto* p = new zzgui::GuiPackages;
        zzgui::addProgramGui(*p, std::string(ZZ_PROGRAM_DATA_DIR) + "gui/");
        p->graphics["ctl_bg.qvm"] = zzgui::modelBytes("camera Cam_GUI 90 1.333 0.1 100 at 0 0 2\n"
                                                      "rectangle TitleRect 2.0 0.4 at 0 0.8 0\n");
        // The movies and animations above and below find these by name: NameRect for texts,
        // AreaRect for slide and button areas, Knob for the scroll and clip animations, Warning
        // for the warning animation.
        p->graphics["ctl_panel.qvm"] = zzgui::modelBytes("rectangle NameRect 3.0 0.4\n"
                                                         "rectangle AreaRect 3.0 0.4 at 0 -0.5 0\n"
                                                         "node Knob\nnode Warning\n");
        // The knob value runs linearly with the frame over the whole length, so frame 30 of 60
        // stands for 0.5.
        p->graphics["ctl_scroll.qva"] =
            zzgui::animBytes("length 60\nrate 60\nnode space Knob 1 linear-float\n  key 0 0\n  key 60 1\n");
        // Both keys are 0, so the clip takes up ten frames without moving the knob.
        p->graphics["ctl_clips.qva"] =
            zzgui::animBytes("length 10\nrate 60\nclip in 0 10\nnode space Knob 1 linear-float\n  key 0 0\n"
                             "  key 10 0\n");
        // The two clips meet at frame 10, where the value peaks at 1: show runs from 0 up to 1 and
        // hide carries on from there back to 0.
        p->graphics["ctl_warning.qva"] =
            zzgui::animBytes("length 20\nrate 60\nclip show 0 10\nclip hide 10 20\n"
                             "node space Warning 1 linear-float\n  key 0 0\n  key 10 1\n  key 20 0\n");
        p->config["ctl_bg.cfg"] = "Root = { Class = cGUIQVModelNode File = ctl_bg.qvm\n"
                                  "  Home = { Class = cGUIQVGroupNode }\n"
                                  "  Back = { Class = cGUIQVGroupNode } }\n";
        p->config["ctl_plain.cfg"] = "Root = { Class = cGUIQVGroupNode }\n";
        p->config["ctl_full.cfg"] = Movie(false);
        p->config["ctl_bare.cfg"] = Movie(true);
        // This movie has the warning but no sliders or choosers, since the mobile handler is
        // driven through its setters and properties instead of widgets.
        p->config["ctl_mobile.cfg"] = "Root = { Class = cGUIQVModelNode File = ctl_panel.qvm\n"
                                      "  WarningAnim = { Class = cGUIQVAnimNode File = ctl_warning.qva } }\n";
        p->config["ctl_menu.cfg"] = kControlsMenu;
        // Writing comes after the last entry is filled in, as the menu and movies are read from
        // what is written. EXPECT is used because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(p->write());
        return p;
    }();
    return *packages;
}

// The running table, as far as the flipper sensitivity goes.
class ArmTable : public cRunningTableGame {
public:
    // The object's lifetime is the time during which a table counts as running: construction
    // registers it and destruction clears the registration. Two alive at once would disturb each
    // other, as the first one destroyed clears the slot for both.
    ArmTable() { Set(this); }
    ~ArmTable() override { Set(nullptr); }
    int GetRunningGameType() const override { return 0; }
    bool HasActiveBooster() const override { return false; }
    bool HasPlayTable() const override { return true; }
    bool IsGameInProgress() const override { return true; }
    bool HasTableGuideState() const override { return false; }
    void SetRunningArmSensitivity(float value) override
    {
        // The value and the count are kept apart so that a test can also tell when nothing was
        // pushed, or when the same value was pushed again.
        arm = value;
        ++pushes;
    }
    // The start value lies outside the 0 to 0.45 that the slider can store, so it cannot be
    // mistaken for a pushed one.
    float arm = -1.0f;
    int pushes = 0;
};

class ControlsScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The profile and the language are global and outlive a test, so they are set to a known
        // state before the screens read them. The profile folder is pointed at the temporary
        // directory before anything can be saved.
        userProfile.setDefaultValues();
        setProfileFolder(Qv::PureString(m_Dir.path().c_str()));
        gApplet.SetLanguageCode(Qv::PureString("eng"));
        m_Driver = std::make_unique<zzgui::GuiFrameDriver>(ControlsPackages());
        auto* menu = new zzgui::TestMenuObject;
        const bool created = menu->CreateFrom(Qv::PureString("ctl_menu.cfg"));
        // The result of CreateFrom is checked only after the menu has been handed to the driver,
        // because a failing ASSERT leaves SetUp at once.
        ASSERT_TRUE(m_Driver->start(menu));
        ASSERT_TRUE(created);
        m_Layer = dynamic_cast<cTOVScreenLayer*>(GUI::gGUI.GetGUILayerByName(Qv::PureString("Screens")).get());
        ASSERT_NE(m_Layer, nullptr);
        m_Driver->frame();
    }
    void TearDown() override
    {
        // The order matters: the GUI goes first so that no screen can ask for another save, then
        // pending writes finish while the temporary directory still exists. Only then are the
        // globals put back for the next test.
        m_Driver.reset();
        userProfile.finishWriting();
        userProfile.setDefaultValues();
        gApplet.SetLanguageCode(Qv::PureString("eng"));
    }

    bool Show(const char* name)
    {
        m_Layer->Activate(Qv::PureString(name), 0);
        // The state is checked before each frame, so a screen that is already active costs no
        // frames. The limit of 120 turns a screen that never becomes active into a false result
        // instead of an endless loop.
        for (int i = 0; i < 120; ++i) {
            GUI::cGUIScreen* current = m_Layer->GetCurrentScreen();
            if (current && current->GetName() == Qv::PureString(name) &&
                current->GetState() == GUI::cGUIScreen::StateActive)
                return true;
            m_Driver->frame();
        }
        return false;
    }
    template<class T>
    T* Handler(const char* name) const
    {
        // The result is null both for an unknown screen name and for a handler of another class,
        // so callers check it before use.
        GUI::cGUIScreen* screen = m_Layer->GetScreenByName(Qv::PureString(name));
        return screen ? dynamic_cast<T*>(screen->GetHandler()) : nullptr;
    }
    cControlsScreen* Controls(const char* name = "Controls")
    {
        // A failure here is recorded but does not stop the test, since ASSERT cannot be used in a
        // function returning a value. That is why each caller follows with its own ASSERT_NE.
        EXPECT_TRUE(Show(name));
        return Handler<cControlsScreen>(name);
    }
    void Leave()
    {
        // Unlike Show, this waits a fixed 30 frames and checks nothing. The save and the telemetry
        // that tests look for afterwards depend on the screen having been left within that time.
        m_Layer->NavForward(Qv::PureString("Root"), 0, 0);
        m_Driver->frames(30);
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // driver.
    zztest::TempDir m_Dir;
    std::unique_ptr<zzgui::GuiFrameDriver> m_Driver;
    cTOVScreenLayer* m_Layer = nullptr;
};

} // namespace

TEST(ControlSettings, TheFlipperSensitivityIsShownInvertedAndScaled)
{
    using namespace ControlSettings;
    // The slider shows 1 - stored / 0.45, held to 0 to 1. A stored 0.05 gives about 0.889, while
    // 0.9 gives -1 and ends at 0, and -0.45 gives 2 and ends at 1.
    const struct {
        float stored, slider;
    } shown[] = {{0.0f, 1.0f}, {0.45f, 0.0f}, {0.05f, 1.0f - 0.05f / 0.45f}, {0.9f, 0.0f}, {-0.45f, 1.0f}};
    for (const auto& c : shown)
        EXPECT_NEAR(ArmSliderValue(c.stored), c.slider, 1e-6f) << c.stored;
    // NaN compares false with everything, so an ordinary range check can let it through; the
    // slider must still get a number.
    EXPECT_EQ(ArmSliderValue(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    // The way back is (1 - slider) * 0.45, so the ends swap: a full slider stores 0 and an empty
    // one 0.45.
    EXPECT_FLOAT_EQ(ArmStoredValue(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(ArmStoredValue(0.0f), 0.45f);
    // Both conditions are needed: types 14 and 18 warn with vibration on, 17 and 19 do not, and 18
    // is silent once vibration is off.
    const struct {
        bool rumble;
        int type;
        bool warn;
    } warnings[] = {{true, 18, true}, {true, 14, true}, {true, 17, false}, {true, 19, false}, {false, 18, false}};
    for (const auto& c : warnings)
        EXPECT_EQ(NeedsWarning(c.rumble, c.type), c.warn) << c.rumble << " " << c.type;
}

TEST_F(ControlsScreenTest, TheWidgetsShowTheProfileAndWriteItBack)
{
    // The profile is filled before the screen opens, because the widgets take their values when it
    // is shown.
    userProfile.SetControl_nudgeSensitivity(0.3f);
    userProfile.SetControl_rumbleSensitivity(0.2f);
    userProfile.SetControl_armSensitivity(0.9f); // above the scale: the slider at 0
    userProfile.setUseRumble(false);
    userProfile.setControl_nudge(17);
    cControlsScreen* screen = Controls();
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetArmSlider(), nullptr);
    EXPECT_FLOAT_EQ(screen->GetNudgeSlider()->GetValue(), 0.3f);
    EXPECT_FLOAT_EQ(screen->GetRumbleSlider()->GetValue(), 0.2f);
    EXPECT_FLOAT_EQ(screen->GetArmSlider()->GetValue(), 0.0f);
    EXPECT_EQ(screen->GetRumbleChooser()->GetSelected(), 0);
    // Nudge type 17: option 1 without top text.
    EXPECT_EQ(screen->GetNudgeTypeChooser()->GetSelected(), 1);
    EXPECT_FALSE(screen->GetNudgeTypeChooser()->m_TopTextVisible);

    // The table appears only after the screen is already open, so the handler has to look it up
    // when the event arrives, not when it is activated.
    ArmTable table;
    screen->GetArmSlider()->SetValue(1.0f);
    screen->OnComponentEvent(4, cControlsScreen::ArmSlider);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.0f);
    EXPECT_FLOAT_EQ(table.arm, 0.0f) << "the running table follows";
    // An empty slider stores 0.45, the top of the scale, so the 0.9 set earlier cannot be reached
    // again from the widget.
    screen->GetArmSlider()->SetValue(0.0f);
    screen->OnComponentEvent(4, cControlsScreen::ArmSlider);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.45f);
    EXPECT_FLOAT_EQ(table.arm, 0.45f);
    screen->GetNudgeSlider()->SetValue(0.8f);
    screen->OnComponentEvent(4, cControlsScreen::NudgeSlider);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.8f);

    // Vibration on, then nudge type 18: the warning shows, and the top text.
    screen->GetRumbleChooser()->SetSelected(1);
    // The nudge type is still 17, which never warns, so switching vibration on alone leaves the
    // warning hidden.
    screen->OnComponentEvent(4, cControlsScreen::RumbleChooser);
    EXPECT_TRUE(userProfile.useRumble());
    EXPECT_FALSE(screen->IsWarningShown());
    // Options and nudge types are numbered differently: option 0 is type 19, option 1 is type 17
    // and option 2 is type 18.
    screen->GetNudgeTypeChooser()->SetSelected(2);
    m_Driver->frames(2);
    screen->OnComponentEvent(4, cControlsScreen::NudgeTypeChooser);
    EXPECT_EQ(userProfile.control_nudge(), 18);
    EXPECT_TRUE(screen->GetNudgeTypeChooser()->m_TopTextVisible);
    EXPECT_TRUE(screen->IsWarningShown());
    // Vibration off hides it.
    screen->GetRumbleChooser()->SetSelected(0);
    screen->OnComponentEvent(4, cControlsScreen::RumbleChooser);
    EXPECT_FALSE(userProfile.useRumble());
    EXPECT_FALSE(screen->IsWarningShown());

    // The defaults; the running table keeps its flipper value.
    table.pushes = 0;
    // The button reports with event 0, where the sliders and choosers use 4. Its reset changes the
    // profile and the widgets but, unlike the mobile screen's, pushes nothing to the table.
    screen->OnComponentEvent(0, cControlsScreen::DefaultButton);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_FLOAT_EQ(userProfile.control_rumbleSensitivity(), 0.05f);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.05f);
    EXPECT_FALSE(userProfile.useRumble());
    EXPECT_EQ(userProfile.control_nudge(), 19);
    EXPECT_EQ(screen->GetNudgeTypeChooser()->GetSelected(), 0);
    EXPECT_NEAR(screen->GetArmSlider()->GetValue(), 1.0f - 0.05f / 0.45f, 1e-6f);
    EXPECT_EQ(table.pushes, 0);

    // Leaving writes the profile and tells the telemetry.
    const int saves = cUserProfileHandler::Get()->GetSaveRequestCount();
    // These go straight into the profile while the widgets still show type 19 and vibration off.
    // The telemetry below must report 18 and on, so it is taken from the profile and not from the
    // widgets.
    userProfile.setControl_nudge(18);
    userProfile.setUseRumble(true);
    Leave();
    EXPECT_EQ(cUserProfileHandler::Get()->GetSaveRequestCount(), saves + 1);
    namespace states = PlatformLib::GameServerTelemetryStates;
    EXPECT_EQ(states::StateNudgeType().Get(), 18);
    EXPECT_TRUE(states::StateVibration().Get());
    EXPECT_FLOAT_EQ(states::StateNudgeSensitivity().Get(), 0.6f);
    EXPECT_FLOAT_EQ(states::StateVibrationStrength().Get(), 0.05f);
}

TEST_F(ControlsScreenTest, TheWarningByNudgeTypeAndLanguage)
{
    // The two expectations are separate because the top text depends on the nudge type alone,
    // while the warning depends on the language as well: Japanese with type 18 has the text but no
    // warning.
    const struct {
        const char* language;
        int type;
        bool shown;
        bool topText;
    } cases[] = {{"eng", 18, true, true}, {"eng", 19, false, false}, {"jap", 18, false, true}};
    for (const auto& c : cases) {
        gApplet.SetLanguageCode(Qv::PureString(c.language));
        userProfile.setUseRumble(true);
        userProfile.setControl_nudge(Qv::u8(c.type));
        cControlsScreen* screen = Controls();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->IsWarningShown(), c.shown) << c.language << c.type;
        EXPECT_EQ(screen->GetNudgeTypeChooser()->GetSelected(), c.type == 18 ? 2 : 0);
        EXPECT_EQ(screen->GetNudgeTypeChooser()->m_TopTextVisible, c.topText);
        // Vibration off: hidden, except in Japanese, where it never changes.
        screen->GetRumbleChooser()->SetSelected(0);
        screen->OnComponentEvent(4, cControlsScreen::RumbleChooser);
        EXPECT_FALSE(screen->IsWarningShown()) << c.language;
        // Leaving at the end of each case makes the next one open the screen anew, with its own
        // language and profile values.
        Leave();
    }
}

// A user profile loaded while the screen shows: the widgets follow it, and
// once the screen is left they no longer listen.
TEST_F(ControlsScreenTest, TheWidgetsFollowAProfileLoadedMeanwhile)
{
    cControlsScreen* screen = Controls();
    ASSERT_NE(screen, nullptr);
    userProfile.SetControl_nudgeSensitivity(0.25f);
    userProfile.SetControl_armSensitivity(0.0f);
    userProfile.setUseRumble(true);
    userProfile.setControl_nudge(18);
    // Setting the profile values does not reach the widgets by itself; this event does. No frame
    // is run before the checks, so the handler must update the widgets within the trigger.
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_FLOAT_EQ(screen->GetNudgeSlider()->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(screen->GetArmSlider()->GetValue(), 1.0f);
    EXPECT_EQ(screen->GetRumbleChooser()->GetSelected(), 1);
    EXPECT_EQ(screen->GetNudgeTypeChooser()->GetSelected(), 2);
    EXPECT_TRUE(screen->IsWarningShown());
    Leave();
    // The new value differs from the 0.25 on the slider, so a handler still listening would be
    // noticed.
    userProfile.SetControl_nudgeSensitivity(0.75f);
    cUserProfileHandler::Get()->m_LoadedEvent.Trigger();
    EXPECT_FLOAT_EQ(screen->GetNudgeSlider()->GetValue(), 0.25f);
}

TEST_F(ControlsScreenTest, AMovieWithoutTheOptionalControlsGivesAScreenWithoutThem)
{
    // Values other than the defaults of off, 19 and 0.05, so that a reset touching a setting
    // without a widget would show at the end.
    userProfile.setUseRumble(true);
    userProfile.setControl_nudge(17);
    userProfile.SetControl_armSensitivity(0.2f);
    cControlsScreen* screen = Controls("Bare");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetNudgeTypeChooser(), nullptr);
    EXPECT_EQ(screen->GetRumbleChooser(), nullptr);
    EXPECT_EQ(screen->GetRumbleSlider(), nullptr);
    EXPECT_EQ(screen->GetArmSlider(), nullptr);
    ASSERT_NE(screen->GetNudgeSlider(), nullptr);
    ASSERT_NE(screen->GetDefaultButton(), nullptr);
    EXPECT_FALSE(screen->IsWarningShown()) << "no warning node";
    // Events of absent controls change nothing; the reset skips them.
    for (int id : {1, 2, 3, 4})
        screen->OnComponentEvent(4, id);
    // With only the nudge slider present, the reset sets its value to 0.6 and leaves vibration,
    // nudge type and flipper sensitivity as they were.
    screen->OnComponentEvent(0, cControlsScreen::DefaultButton);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_TRUE(userProfile.useRumble());
    EXPECT_EQ(userProfile.control_nudge(), 17);
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.2f);
}

TEST_F(ControlsScreenTest, TheMenuScreensPropertiesAndLeavingForATurn)
{
    ASSERT_TRUE(Show("Mobile"));
    auto* screen = Handler<cMobileControlsScreen>("Mobile");
    ASSERT_NE(screen, nullptr);
    // The property lookup needs the handler together with its class information, which this pair
    // supplies.
    const cObjectPtr object(screen, screen->GetClass());
    auto set = [&](const char* name, float value) {
        auto* property = dynamic_cast<tRTIPropertyBase<float>*>(object.GetProperty(Qv::PureString(name)));
        // ASSERT works here because the lambda returns nothing, but it leaves only the lambda; the
        // test itself goes on.
        ASSERT_NE(property, nullptr) << name;
        property->SetProperty(object, value);
    };
    ArmTable table;
    set("ArmSensitivity", 1.0f);
    // The property uses the slider's inverted scale, not the stored one: 1.0 becomes (1 - 1.0) *
    // 0.45 = 0, and that stored value is what the table gets.
    EXPECT_FLOAT_EQ(userProfile.control_armSensitivity(), 0.0f);
    EXPECT_FLOAT_EQ(table.arm, 0.0f);
    userProfile.SetControl_armSensitivity(0.9f);
    EXPECT_FLOAT_EQ(screen->GetArmSensitivity(), 0.0f);
    screen->SetRumbleState(1);
    EXPECT_TRUE(userProfile.useRumble());
    EXPECT_FALSE(screen->IsRumbleDisabled(Qv::PureString()));
    // This takes the nudge type itself, not an option index as the chooser on the other screen
    // does.
    screen->SetNudgeType(18);
    EXPECT_TRUE(screen->IsWarningShown());
    screen->SetRumbleState(2);
    EXPECT_FALSE(userProfile.useRumble()) << "only 1 is on";
    EXPECT_FALSE(screen->IsWarningShown());
    EXPECT_TRUE(screen->IsRumbleDisabled(Qv::PureString()));
    screen->SetNudgeType(17);
    EXPECT_TRUE(screen->IsNudgeSensitivityDisabled(Qv::PureString()));
    table.pushes = 0;
    // The mobile reset also tells the running table, exactly once, and passes the stored 0.05
    // rather than the slider's 0.889.
    screen->OnResetToDefault(0);
    EXPECT_EQ(userProfile.control_nudge(), 19);
    EXPECT_FLOAT_EQ(userProfile.control_nudgeSensitivity(), 0.6f);
    EXPECT_FLOAT_EQ(table.arm, 0.05f);
    EXPECT_EQ(table.pushes, 1);

    // Turning with the device writes nothing; leaving does.
    const int saves = cUserProfileHandler::Get()->GetSaveRequestCount();
    // The parameter marks the deactivation as part of a turn. Both calls are made by hand, and the
    // save count is compared only after the pair, so a save in either would be caught.
    screen->Deactivate(cDelayedActivationScreen::ReactivationParam);
    screen->Deactivated();
    EXPECT_EQ(cUserProfileHandler::Get()->GetSaveRequestCount(), saves);
    // The screen is activated again first, so that the next deactivation is a real departure from
    // an active screen; with parameter 0 it saves once.
    screen->Activate(cDelayedActivationScreen::ReactivationParam);
    screen->Deactivate(0);
    screen->Deactivated();
    EXPECT_EQ(cUserProfileHandler::Get()->GetSaveRequestCount(), saves + 1);
}

TEST(ControlsScreenClasses, TheScreensAndTheInterfaceAreMadeByName)
{
    // The classes' parents are recorded when the registry starts.
    gSQVM.Init();
    // This test has no fixture to start the GUI, so it starts the script machine and then the
    // registry itself before looking up any class.
    cClassRTIRegistry::GetInstance()->Initialize();
    for (const char* name : {"cControlsScreen", "cMobileControlsScreen", "cMobileControlsScreenInterface"})
        EXPECT_NE(cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name)), nullptr) << name;
    cClassRTIBase* interface = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cMobileControlsScreenInterface"));
    ASSERT_NE(interface, nullptr);
    // The check relies on the recorded parents: the interface class must lead back to
    // cGUIMenuInterface, not merely exist under its name.
    EXPECT_TRUE(interface->IsInstanceOf(&cGUIMenuInterface::s_ClassRTI));
}
