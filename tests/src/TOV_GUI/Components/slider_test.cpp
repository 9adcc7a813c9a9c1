// The code-built slider on a movie of our own: the margin mapping (also
// inverted), the held buttons with their one commit, the sideways buttons
// kept from the navigation, the step gesture and its late commit, the
// activation delays, SetValue without an event, drags, deactivation with
// and without "out", and missing required nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/GUISlider.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "indicator_kit.h"
#include "support/gui/guiframedriver.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;

using RecordingGroup = widgetkit::EventLog;

// Fixture with a movie built in memory. The sliders are stepped by hand through Run or Update, and
// what they report is read from the group's event log.
class SliderTest : public widgetkit::MovieTest {
protected:
    // Supplies the model, the three animation files and the movie. The sliders in it differ only
    // in which of their child nodes and clips are present, so each test picks the node that lacks
    // what it is about.
    void Fill(zzgui::GuiPackages& p) override
    {
        p.graphics["slider_panel.qvm"] = zzgui::modelBytes("rectangle CaptionRect 4.0 0.5\n"
                                                            "rectangle AreaRect 0.5 4.0 at 0 -2 0\n"
                                                            "node Knob\nnode Slide\n");
        // All four clips share one 40 frame track, ten frames each, which is a sixth of a second
        // at 60 frames a second.
        p.graphics["slider_clips.qva"] =
            widgetkit::AnimBytes("length 40\nrate 60\nclip in 0 10\nclip out 10 20\nclip select 20 30\n"
                                 "clip default 30 40\nnode space Slide 0 linear-float\n  key 0 0\n  key 40 0.1\n");
        // Has "in" but no "out", for the sliders that must end without an exit clip.
        p.graphics["slider_inonly.qva"] =
            widgetkit::AnimBytes("length 10\nrate 60\nclip in 0 10\nnode space Slide 0 linear-float\n"
                                 "  key 0 0\n  key 10 0.1\n");
        // The knob's track lasts 60 frames at 60 a second, exactly one second, so the scroll time
        // in seconds equals the slider's value.
        p.graphics["slider_scroll.qva"] =
            widgetkit::AnimBytes("length 60\nrate 60\nnode space Knob 1 linear-float\n  key 0 0\n  key 60 1\n");
        // Writes one slider node as movie text. A null clips name leaves out Anim, and the two
        // flags leave out ScrollAnim and SlideArea.
        auto slider = [](const char* name, const char* clips, bool scroll, bool area) {
            std::string s = std::string("  ") + name + " = { Class = cGUIQVModelNode File = slider_panel.qvm\n" +
                            "    Caption = { Class = cGUIQVStaticTextNode Rectangle = CaptionRect "
                            "Text = \"SL_NAME\" Font = gui_sans.fnt FontSize = 20 }\n"
                            "    Data = { Class = cGUIQVDataNode Tooltip = \"SL_TIP\" DMD = \"dmd_slider\" }\n";
            if (clips)
                s += std::string("    Anim = { Class = cGUIQVAnimNode File = ") + clips + " }\n";
            if (scroll)
                s += "    ScrollAnim = { Class = cGUIQVAnimNode File = slider_scroll.qva }\n";
            if (area)
                s += "    SlideArea = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect }\n";
            return s + "  }\n";
        };
        // The Buttons group holds the numbered nodes that the menu host's pool is made from.
        // Slider02 has no Anim, and the pool test still expects a slider for it.
        p.config["slider_movie.cfg"] = "Root = { Class = cGUIQVModelNode File = slider_panel.qvm\n" +
                                       slider("Full", "slider_clips.qva", true, true) +
                                       slider("InOnly", "slider_inonly.qva", true, true) +
                                       slider("NoScroll", "slider_clips.qva", false, true) +
                                       slider("NoArea", "slider_clips.qva", true, false) +
                                       "  Buttons = { Class = cGUIQVGroupNode\n"
                                       "    Chooser01 = { Class = cGUIQVModelNode File = slider_panel.qvm }\n" +
                                       slider("Slider01", "slider_clips.qva", true, true) +
                                       slider("Slider02", nullptr, true, true) + "  }\n}\n";
    }

    void SetUp() override
    {
        widgetkit::MovieTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be
        // checked here before anything is loaded.
        if (HasFatalFailure())
            return;
        m_Strings = std::make_unique<widgetkit::TestStrings>("<UTF-8>\n[SL_NAME] {Volume}\n[SL_TIP] {Loudness}\n");
        m_Movie = Load("slider_movie.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }
    void TearDown() override
    {
        // The group goes first because it owns the sliders; they are gone before the strings and
        // the base fixture's state are taken down.
        m_Group.reset();
        m_Strings.reset();
        widgetkit::MovieTest::TearDown();
    }

    cGUISlider* Make(const char* node, float delay = -1.0f, cGUISlider::sDescriptor d = {})
    {
        // The group owns its components.
        auto* slider = new cGUISlider(m_Group.get(), m_Movie, Qv::PureString(node), d, 3, delay);
        // Brings the slider to the point where it can be activated, but does not activate it;
        // tests call Activate themselves or go through Active.
        slider->Initialize();
        slider->PostInitialize();
        return slider;
    }
    // Each step advances the movie's frame first and then updates the slider with the same time.
    void Run(cGUISlider* slider, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Frames(1, kDt);
            slider->Update(kDt);
        }
    }
    // Activates the slider, gives it 30 updates to get through its delay and entry, and empties
    // the event log, so a test's counts start at zero. A failed ASSERT in here leaves only this
    // helper, not the calling test.
    void Active(cGUISlider* slider)
    {
        slider->Activate();
        Run(slider, 30);
        ASSERT_EQ(slider->GetState(), cGUISlider::StateActive);
        m_Group->events.clear();
    }
    static GUI::sButtonEventData Button(Qv::u32 code, Qv::s16 type)
    {
        GUI::sButtonEventData e;
        e.m_Button = code;
        e.m_Type = type;
        return e;
    }
    // The slide area holds a touch at a position along its length.
    static void Hold(cGUISlider* slider, float along)
    {
        // A gesture touch id other than -1 stands for a finger on the area; Release puts -1 back.
        // The position along the area goes into the second coordinate, with the first left at the
        // middle.
        slider->GetSlideArea().m_GestureTouchId = 1;
        slider->GetSlideArea().m_Value = Qv::Point2_float(0.5f, along);
    }
    static void Release(cGUISlider* slider) { slider->GetSlideArea().m_GestureTouchId = -1; }

    std::unique_ptr<RecordingGroup> m_Group = std::make_unique<RecordingGroup>();
    std::unique_ptr<widgetkit::TestStrings> m_Strings;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

// Between the margins the expected value is (position - margin) / (1 - 2 * margin): 0.25 with
// margin 0.07 gives 0.18 / 0.86, about 0.209. Positions inside a margin or out of range go to the
// nearer limit. A NaN position gives 0 and a NaN margin counts as 0. With margin 0.6 no middle is
// left, and 0.4 must give 0, where the bare formula would give 1.
TEST(SliderMath, MarginMapsTheEndsToTheLimitsAndTheMiddleLinearly)
{
    struct Case {
        float position, margin, value;
    };
    const Case cases[] = {
        {0.03f, 0.07f, 0.0f},   {0.0f, 0.07f, 0.0f},  {0.97f, 0.07f, 1.0f},       {1.0f, 0.07f, 1.0f},
        {0.5f, 0.07f, 0.5f},    {0.07f, 0.07f, 0.0f}, {0.25f, 0.07f, 0.18f / 0.86f}, {0.3f, 0.0f, 0.3f},
        {-2.0f, 0.07f, 0.0f},   {5.0f, 0.0f, 1.0f},   {NAN, 0.07f, 0.0f},         {0.4f, 0.6f, 0.0f},
        {0.6f, NAN, 0.6f},
    };
    for (const Case& c : cases) {
        // A NaN result fails this check too, since no comparison with NaN holds.
        EXPECT_NEAR(SliderMath::FromPosition(c.position, c.margin), c.value, 1e-5f)
            << "position " << c.position << " margin " << c.margin;
    }
}

TEST_F(SliderTest, RegisteredByNameWithItsInterfaces)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cGUISlider"));
    ASSERT_NE(rti, nullptr);
    cGUISlider* slider = Make("Root.Full");
    EXPECT_NE(slider->GetInterface<cTOVAutoNavInterfaceBase>(), nullptr);
    EXPECT_NE(slider->GetInterface<GUI::cGUINavigationNode>(), nullptr);
    EXPECT_NE(slider->GetInterface<GUI::cGUITouchInputHandler>(), nullptr);
    // The other tests count on these defaults: they send buttons 5 and 6 and expect moves of 0.01.
    const cGUISlider::sDescriptor d;
    EXPECT_EQ(d.m_IncreaseButton, 5);
    EXPECT_EQ(d.m_DecreaseButton, 6);
    EXPECT_FLOAT_EQ(d.m_Step, 0.01f);
    EXPECT_FLOAT_EQ(d.m_Margin, 0.0f);
    EXPECT_EQ(d.m_TouchFilter, 1);
    EXPECT_EQ(d.m_Invert, 0);
}

TEST_F(SliderTest, DragMapsTheAreaWithTheMarginAlsoInverted)
{
    struct Case {
        bool invert;
        float along, value;
    };
    // Without inversion the start of the area means 1 and its end 0, so 0.03 gives 1 and 0.97
    // gives 0. Inversion takes the mapped position as it is: 0.25 gives 0.18 / 0.86.
    const Case cases[] = {{false, 0.03f, 1.0f}, {false, 0.97f, 0.0f}, {false, 0.5f, 0.5f},
                          {true, 0.03f, 0.0f},  {true, 0.97f, 1.0f},  {true, 0.25f, 0.18f / 0.86f}};
    for (const Case& c : cases) {
        cGUISlider::sDescriptor d;
        d.m_Margin = 0.07f;
        d.m_Invert = c.invert ? 1 : 0;
        // Every case makes a fresh slider on the same node. Active empties the shared log, so the
        // events checked below belong to this case alone.
        cGUISlider* slider = Make("Root.Full", -1.0f, d);
        Active(slider);
        Hold(slider, c.along);
        // One update with the finger held is enough to enter the dragging state and take over the
        // value; the update after Release ends the drag and commits.
        slider->Update(kDt);
        EXPECT_EQ(slider->GetState(), cGUISlider::StateDragging);
        EXPECT_NEAR(slider->GetValue(), c.value, 1e-5f) << c.invert << " " << c.along;
        Release(slider);
        slider->Update(kDt);
        EXPECT_EQ(slider->GetState(), cGUISlider::StateActive);
        // Must hold before front and back are read, which are undefined on an empty log.
        ASSERT_FALSE(m_Group->events.empty());
        EXPECT_EQ(m_Group->events.front(), cGUISlider::EventValueChanged);
        EXPECT_EQ(m_Group->events.back(), cGUISlider::EventValueCommitted);
        EXPECT_EQ(m_Group->Count(cGUISlider::EventValueCommitted), 1);
        slider->Deactivated();
    }
}

TEST_F(SliderTest, HoldingIncreaseStepsEachFrameUpToOneAndCommitsOnceOnRelease)
{
    cGUISlider* slider = Make("Root.Full");
    Active(slider);
    slider->SetValue(0.95f);
    // One held event comes before each update, so the value moves one step per frame: 0.95 + 3 *
    // 0.01 = 0.98.
    for (int i = 0; i < 3; ++i) {
        GUI::sButtonEventData held = Button(5, GUI::sButtonEventData::Held);
        EXPECT_TRUE(slider->OnButtonEvent(held));
        slider->Update(kDt);
    }
    EXPECT_NEAR(slider->GetValue(), 0.98f, 1e-5f);
    // Ten more steps would lead to 1.08, but the value stops at 1 after two of them.
    for (int i = 0; i < 10; ++i) {
        GUI::sButtonEventData held = Button(5, GUI::sButtonEventData::Held);
        slider->OnButtonEvent(held);
        slider->Update(kDt);
    }
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(m_Group->Count(cGUISlider::EventValueCommitted), 0);
    // No release event is sent. Updates without a held event are what end the hold, and the second
    // one must not commit again.
    slider->Update(kDt);
    slider->Update(kDt);
    EXPECT_EQ(m_Group->Count(cGUISlider::EventValueCommitted), 1);
    // 3 + 10 held frames give 13 change events, so the frames spent at the limit of 1 report a
    // change as well.
    EXPECT_EQ(m_Group->Count(cGUISlider::EventValueChanged), 13);

    // Decrease the same way.
    for (int i = 0; i < 5; ++i) {
        GUI::sButtonEventData held = Button(6, GUI::sButtonEventData::Held);
        slider->OnButtonEvent(held);
        slider->Update(kDt);
    }
    // Five steps down from 1.0. Had the value secretly run past the limit, it would end above
    // 0.95.
    EXPECT_NEAR(slider->GetValue(), 0.95f, 1e-5f);
}

TEST_F(SliderTest, SidewaysButtonsAreAlwaysHandledOthersNot)
{
    cGUISlider* slider = Make("Root.Full");
    // The inactive pass has to come first, since Active cannot be undone within the loop.
    for (bool active : {false, true}) {
        if (active) {
            Active(slider);
        }
        for (Qv::s16 type : {GUI::sButtonEventData::Pressed, GUI::sButtonEventData::Repeat}) {
            for (Qv::u32 code : {5u, 6u}) {
                GUI::sButtonEventData e = Button(code, type);
                EXPECT_TRUE(slider->OnButtonEvent(e)) << code << " " << type << " " << active;
            }
            // Button 3 is neither of the slider's two codes, so it must be left unhandled for
            // others to take.
            GUI::sButtonEventData up = Button(3, type);
            EXPECT_FALSE(slider->OnButtonEvent(up));
        }
    }
    // Pressed and Repeat are swallowed without moving the value; a single step up would show here
    // as 0.01.
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(SliderTest, StepGestureMovesThreeStepsAndCommitsAboutAThirdOfASecondLater)
{
    cGUISlider* slider = Make("Root.Full");
    Active(slider);
    slider->SetValue(0.5f);
    // The id -2 lets the step gesture through, while -1, set further down, means that nothing is
    // over the area.
    slider->GetSlideArea().m_TouchId = -2;
    GUI::sGestureData g;
    g.m_Type = cGUISlider::StepGesture;
    g.m_DeltaY = 1.0f;
    slider->OnGesture(g);
    EXPECT_NE(g.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
    // A positive vertical delta gives three steps of 0.01 at once: 0.5 becomes 0.53, reported as
    // one change.
    EXPECT_NEAR(slider->GetValue(), 0.53f, 1e-5f);
    EXPECT_EQ(m_Group->Count(cGUISlider::EventValueChanged), 1);
    // A claimed gesture or one not over the area does nothing.
    GUI::sGestureData claimed = g;
    slider->OnGesture(claimed);
    slider->GetSlideArea().m_TouchId = -1;
    // Built anew rather than copied, so it is unclaimed and only the touch id of -1 can stop it.
    GUI::sGestureData away;
    away.m_Type = cGUISlider::StepGesture;
    away.m_DeltaY = 1.0f;
    slider->OnGesture(away);
    EXPECT_NEAR(slider->GetValue(), 0.53f, 1e-5f);

    int frames = 0;
    // The limit of 100 updates ends the loop if no commit comes; the time check after it then
    // fails instead of the test hanging.
    while (m_Group->Count(cGUISlider::EventValueCommitted) == 0 && frames < 100) {
        slider->Update(kDt);
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 0.3f, 2.0f * kDt);
    EXPECT_EQ(m_Group->Count(cGUISlider::EventValueCommitted), 1);
}

TEST_F(SliderTest, DelaysShowAtOnceOrKeepTheNodeHidden)
{
    cGUISlider* now = Make("Root.Full", -1.0f);
    now->Activate();
    EXPECT_TRUE(widgetkit::Visible(now->GetOwner()));
    Run(now, 1);
    EXPECT_EQ(now->GetState(), cGUISlider::StateIn);
    // The state turns active at the second update, so it does not wait for the ten frames of "in"
    // to finish.
    Run(now, 1);
    EXPECT_EQ(now->GetState(), cGUISlider::StateActive);

    cGUISlider* later = Make("Root.InOnly", 0.3f);
    later->Activate();
    EXPECT_FALSE(widgetkit::Visible(later->GetOwner()));
    // With a delay of 0.3, 15 updates must fall short of it and 20 must pass it, which holds for
    // frame times between 0.015 and 0.02 seconds.
    Run(later, 15);
    EXPECT_EQ(later->GetState(), cGUISlider::StateWaiting);
    EXPECT_FALSE(widgetkit::Visible(later->GetOwner()));
    Run(later, 5);
    EXPECT_TRUE(widgetkit::Visible(later->GetOwner()));
    EXPECT_NE(later->GetState(), cGUISlider::StateWaiting);
}

TEST_F(SliderTest, SetValueClampsWithoutAnEventAndShowsOnTheScroll)
{
    cGUISlider* slider = Make("Root.Full");
    Active(slider);
    struct Case {
        float in, stored;
    };
    // Values out of range go to the nearer limit and NaN becomes 0.
    for (const Case& c : {Case{1.5f, 1.0f}, Case{-3.0f, 0.0f}, Case{NAN, 0.0f}, Case{0.25f, 0.25f}}) {
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->GetValue(), c.stored);
    }
    EXPECT_TRUE(m_Group->events.empty());
    slider->SetValue(1.0f);
    // The scroll is read after an update, once the new value has been handed on to the animation.
    slider->Update(kDt);
    // The knob's clip is 60 frames at 60 a second: value 1 shows its end.
    const float full = slider->GetScrollTime();
    EXPECT_FLOAT_EQ(full, 1.0f);
    slider->SetValue(0.5f);
    slider->Update(kDt);
    EXPECT_NEAR(slider->GetScrollTime(), full * 0.5f, 1e-4f);
}

TEST_F(SliderTest, DeactivationPlaysOutAfterTheDelayOrEndsAtOnce)
{
    // The delay of 0.1 applies both ways: Active has to sit it out on entry, and Deactivate waits
    // again before "out" plays. The slider keeps processing until it reaches the inactive state.
    cGUISlider* withOut = Make("Root.Full", 0.1f);
    Active(withOut);
    withOut->Deactivate();
    EXPECT_TRUE(withOut->IsProcessing());
    EXPECT_EQ(withOut->GetState(), cGUISlider::StateWaiting);
    Run(withOut, 3);
    EXPECT_EQ(withOut->GetState(), cGUISlider::StateWaiting);
    Run(withOut, 30);
    EXPECT_EQ(withOut->GetState(), cGUISlider::StateInactive);
    EXPECT_FALSE(withOut->IsProcessing());

    // Without an "out" clip and without a delay, the end takes two updates: the first moves from
    // in to out, the second to inactive.
    cGUISlider* without = Make("Root.InOnly", -1.0f);
    Active(without);
    without->Deactivate();
    EXPECT_EQ(without->GetState(), cGUISlider::StateIn);
    without->Update(kDt);
    EXPECT_EQ(without->GetState(), cGUISlider::StateOut);
    without->Update(kDt);
    EXPECT_EQ(without->GetState(), cGUISlider::StateInactive);
    EXPECT_FALSE(without->IsProcessing());
    without->Deactivated();
    EXPECT_FALSE(widgetkit::Visible(without->GetOwner()));
}

TEST_F(SliderTest, MissingRequiredNodesLeaveItInert)
{
    // The first two nodes lack ScrollAnim and SlideArea respectively; the third path is not in the
    // movie at all.
    for (const char* node : {"Root.NoScroll", "Root.NoArea", "Root.Nowhere"}) {
        cGUISlider* slider = Make(node);
        EXPECT_TRUE(slider->IsInert()) << node;
        slider->Activate();
        Run(slider, 30);
        GUI::sButtonEventData held = Button(5, GUI::sButtonEventData::Held);
        // Its result is not checked. The point is that the value stays 0 and that nothing is
        // logged through activation, input and updates.
        slider->OnButtonEvent(held);
        Run(slider, 3);
        EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f) << node;
        EXPECT_TRUE(m_Group->events.empty()) << node;
        slider->Deactivate();
        Run(slider, 30);
    }
    // The counter-check: a complete node must not be reported as inert.
    EXPECT_FALSE(Make("Root.Full")->IsInert());
}

TEST_F(SliderTest, FocusRaisesOneEventAndTooltipComesFromData)
{
    cGUISlider* slider = Make("Root.Full");
    Active(slider);
    // The touch already gives the focus, so the OnFocused that follows must not raise a second
    // event.
    slider->OnTouchEnter(1);
    EXPECT_TRUE(slider->IsFocused());
    slider->OnFocused();
    EXPECT_EQ(m_Group->Count(cGUISlider::EventFocused), 1);
    slider->OnFocusLost();
    EXPECT_FALSE(slider->IsFocused());
    EXPECT_EQ(std::string(slider->GetDMDClip().chars(), static_cast<size_t>(slider->GetDMDClip().length())), "dmd_slider");
    // The text is "Loudness", 8 letters, whereas the key SL_TIP has 6; the length shows that the
    // key was looked up. Likewise "Volume" has 6 letters and its key SL_NAME 7.
    EXPECT_EQ(slider->GetTooltip().length(), 8);
    slider->SetTooltipKey(Qv::PureString("SL_NAME"));
    EXPECT_EQ(slider->GetTooltip().length(), 6);
}

TEST_F(SliderTest, TheMenuHostsPoolTakesTheNumberedChoosersAndSliders)
{
    cGUIMenuSetHost host;
    ASSERT_EQ(host.CreatePool(m_Group.get(), m_Movie), 3);
    const auto& pool = host.GetPool();
    EXPECT_NE(dynamic_cast<cGUIChooser*>(pool[0]), nullptr);
    for (int i = 1; i < 3; ++i) {
        auto* slider = dynamic_cast<cGUISlider*>(pool[i]);
        ASSERT_NE(slider, nullptr) << i;
        EXPECT_EQ(slider->GetId(), i);
        // The delays count from the first slider, not from the start of the pool: 0 for Slider01
        // and 0.05 for Slider02. The ids do follow the pool position.
        EXPECT_FLOAT_EQ(slider->GetDelay(), 0.05f * static_cast<float>(i - 1));
        EXPECT_FLOAT_EQ(slider->GetDescriptor().m_Step, 0.01f);
    }
}

// The host clears the pool's FlagEnabled so that the group leaves them to the
// menu set; placed and activated they still look and act enabled. Disable
// and Enable change the look and the input only, never whether the group
// activates them.
TEST_F(SliderTest, ThePoolsChoosersAndSlidersLookEnabledUntilDisabled)
{
    cGUIMenuSetHost host;
    ASSERT_EQ(host.CreatePool(m_Group.get(), m_Movie), 3);
    const auto& pool = host.GetPool();
    auto* chooser = dynamic_cast<cGUIChooser*>(pool[0]);
    auto* slider = dynamic_cast<cGUISlider*>(pool[1]);
    ASSERT_NE(chooser, nullptr);
    ASSERT_NE(slider, nullptr);
    // IsEnabled reflects the flag that the group goes by, IsDisabled the look and input; the rest
    // of the test keeps the two apart.
    EXPECT_FALSE(chooser->IsEnabled());
    EXPECT_FALSE(slider->IsEnabled());
    chooser->Activate();
    slider->Activate();
    for (int i = 0; i < 30; ++i) {
        Frames(1, kDt);
        chooser->Update(kDt);
        slider->Update(kDt);
    }
    ASSERT_EQ(slider->GetState(), cGUISlider::StateActive);
    EXPECT_TRUE(slider->GetSlideArea().IsActive()) << "a placed slider takes slides";

    chooser->Disable();
    slider->Disable();
    EXPECT_TRUE(chooser->IsDisabled());
    EXPECT_TRUE(slider->IsDisabled());
    EXPECT_NEAR(chooser->GetTargetAlpha(), cGUIChooserBase::DisabledAlpha, 1e-6f);
    // Disabling switches the slide area off while the slider remains active, and Enable switches
    // it on again without a new activation.
    EXPECT_FALSE(slider->GetSlideArea().IsActive());
    slider->Enable();
    chooser->Enable();
    EXPECT_FALSE(slider->IsDisabled());
    EXPECT_TRUE(slider->GetSlideArea().IsActive());
    EXPECT_FALSE(chooser->IsDisabled());
    // The group's bit stays the host's.
    EXPECT_FALSE(chooser->IsEnabled());
    EXPECT_FALSE(slider->IsEnabled());
    // An enabled slider left disabled comes back dim and still.
    cGUISlider* plain = Make("Root.Full");
    // Disabled before it is ever activated: the flag stays set, yet the slide area must still be
    // off after the entry has run.
    plain->Disable();
    EXPECT_TRUE(plain->IsEnabled());
    plain->Activate();
    Run(plain, 30);
    EXPECT_FALSE(plain->GetSlideArea().IsActive());
}
