// The menu-set widgets on a movie of our own: the stepper's wrap over an
// empty list with its events, a step while inactive shown at activation
// without a fade, a second step restarting the fade, held events ignored,
// touch-button ids; the switch's on and off looks; the button's selection;
// the slider's thumb along its bar, its drag events and held buttons; and
// missing nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "TOV_GUI/Components/MenuSetWidgets.h"
#include "scene/model.h"
#include "scene/space.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "indicator_kit.h"
#include "support/gui/guiframedriver.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;

using RecordingGroup = widgetkit::EventLog;

// Fixture that builds a small movie from in-memory files, loads it in SetUp, and lets each test
// create widgets on the movie's nodes. The widgets report to one event log, so a test drives a
// widget by hand and then checks its state and the logged events.
class MenuSetWidgetsTest : public widgetkit::MovieTest {
protected:
    void Fill(zzgui::GuiPackages& p) override
    {
        // One panel model backs the root and each widget node. BarRect's width of 2.0 is the
        // thumb's full travel, so the factor 2.0 in SliderThumbTravelsAlongTheBar must change
        // along with it.
        p.graphics["msw_panel.qvm"] = zzgui::modelBytes("rectangle AreaRect 4.0 0.5\n"
                                                         "rectangle BarRect 2.0 0.2\n"
                                                         "rectangle SlideRect 2.0 0.4\n"
                                                         "node Slide\n");
        p.graphics["msw_side.qvm"] = zzgui::modelBytes("node gui_choser_on\nnode gui_choser_off\n");
        p.graphics["msw_thumb.qvm"] = zzgui::modelBytes("node knob\n");
        // The two clips split the 20-frame animation at frame 10. Its track is named Slide, which
        // matches the node of that name in the panel model.
        p.graphics["msw_clips.qva"] =
            widgetkit::AnimBytes("length 20\nrate 60\nclip focus 0 10\nclip unfocus 10 20\n"
                                 "node space Slide 0 linear-float\n  key 0 0\n  key 20 0.1\n");
        // This fragment goes inside the braces of the Button, Switch and Slider nodes, so they
        // share one touch area and animation setup. It must not close its parent's brace.
        const std::string area = "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = AreaRect }\n"
                                 "    Anim = { Class = cGUIQVAnimNode File = msw_clips.qva }\n";
        const std::string name =
            "    Name = { Class = cGUIQVStaticTextNode Rectangle = AreaRect Text = \"X\" Font = gui_sans.fnt }\n";
        // Adjacent literals join first, then + splices the fragments in, so each widget's closing
        // brace stands in the literal after its fragments. Bare has no children on purpose: the
        // missing-node test builds its widgets there.
        p.config["msw_movie.cfg"] =
            "Root = { Class = cGUIQVModelNode File = msw_panel.qvm\n"
            "  Button = { Class = cGUIQVModelNode File = msw_panel.qvm\n" +
            area +
            "  }\n"
            "  Switch = { Class = cGUIQVModelNode File = msw_panel.qvm\n" +
            area + name +
            "    PrevButton = { Class = cGUIQVModelNode File = msw_side.qvm }\n"
            "    NextButton = { Class = cGUIQVModelNode File = msw_side.qvm }\n  }\n"
            "  Slider = { Class = cGUIQVModelNode File = msw_panel.qvm\n" +
            area +
            "    Caption = { Class = cGUIQVStaticTextNode Rectangle = AreaRect Text = \"X\" Font = gui_sans.fnt }\n"
            "    SlideArea = { Class = cGUIQVRectangleAreaNode Rectangle = SlideRect }\n"
            "    SlideBar = { Class = cGUIQVRectangleAreaNode Rectangle = BarRect }\n"
            "    Thumb = { Class = cGUIQVModelNode File = msw_thumb.qvm }\n"
            "    Selection = { Class = cGUIQVModelNode File = msw_thumb.qvm }\n  }\n"
            "  Bare = { Class = cGUIQVModelNode File = msw_panel.qvm }\n"
            "}\n";
    }
    void SetUp() override
    {
        // An ASSERT that fails inside the base SetUp returns only from that function, so the
        // failure has to be checked here before a movie is loaded.
        widgetkit::MovieTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Movie = Load("msw_movie.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }
    void TearDown() override
    {
        // Destroys the widgets along with their group before the base class tears down its own
        // setup. Leaving this to the destructor would also release m_Movie first, because members
        // are destroyed in reverse order of declaration.
        m_Group.reset();
        widgetkit::MovieTest::TearDown();
    }
    // Runs both initialization steps but leaves the widget inactive, so that a test can set
    // options or step it before calling Activate. The returned pointer is borrowed and is valid
    // until TearDown resets the group.
    template<class T>
    T* Make(const char* path)
    {
        // The group owns its components.
        auto* widget = new T(m_Group.get(), m_Movie, Qv::PureString(path), 9);
        widget->Initialize();
        widget->PostInitialize();
        return widget;
    }
    static GUI::sButtonEventData Button(Qv::u32 code, Qv::s16 type)
    {
        GUI::sButtonEventData e;
        e.m_Button = code;
        e.m_Type = type;
        return e;
    }
    // Updates the widget directly with a fixed time step, so the tests can state fades and slider
    // changes as a number of updates.
    static void Run(GUI::cGUIComponent* c, int n)
    {
        for (int i = 0; i < n; ++i) {
            c->Update(kDt);
        }
    }

    std::unique_ptr<RecordingGroup> m_Group = std::make_unique<RecordingGroup>();
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

// Creates each concrete widget through its registry entry and hands it back to the same entry for
// destruction. The chooser base is only looked up, not created.
TEST_F(MenuSetWidgetsTest, ClassesAreRegisteredByName)
{
    auto* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cMenuSetButtonComponent", "cMenuSetSwitchComponent", "cMenuSetSliderComponent"}) {
        const cClassRTIBase* rti = registry->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr) << name;
        cObjectPtr object = rti->CreateObject();
        EXPECT_NE(object.m_Object, nullptr) << name;
        rti->DestroyObject(object);
    }
    EXPECT_NE(registry->GetClass(Qv::PureString("cMenuSetChooserBaseComponent")), nullptr);
    EXPECT_NE(Make<cMenuSetSwitchComponent>("Root.Switch")->GetInterface<cTOVAutoNavInterfaceBase>(), nullptr);
}

TEST_F(MenuSetWidgetsTest, EmptyListWrapsBetweenZeroAndMinusOne)
{
    auto* sw = Make<cMenuSetSwitchComponent>("Root.Switch");
    ASSERT_FALSE(sw->IsInert());
    // The first id steps forward and the second steps back, as the cases below show: 6 takes 0 to
    // -1, and 5 brings it back to 0. No option count is set, so the list stays empty.
    sw->SetButtonIds(5, 6);
    sw->Activate();
    EXPECT_EQ(sw->GetSelected(), 0);
    EXPECT_TRUE(sw->IsOnShown(0));
    EXPECT_FALSE(sw->IsOnShown(1));

    // The events column is a running total, because the log is not cleared between cases. The last
    // row uses a code that matches neither id, so both numbers stay as they were.
    struct Case {
        Qv::u32 code;
        int selected;
        int events;
    };
    // Previous from 0: -1, the second half lit; next from -1: 0; next from 0
    // stays at 0 without an event.
    const Case cases[] = {{6, -1, 1}, {5, 0, 2}, {5, 0, 2}, {0, 0, 2}};
    for (const Case& c : cases) {
        GUI::sButtonEventData e = Button(c.code, GUI::sButtonEventData::Pressed);
        // The switch returns false even for a press that makes it step, so the return value does
        // not tell whether the selection moved.
        EXPECT_FALSE(sw->OnButtonEvent(e));
        // Twenty updates are more than the ten a full fade takes, five out and five in, so the
        // looks are checked once the fade has ended.
        Run(sw, 20);
        EXPECT_EQ(sw->GetSelected(), c.selected) << c.code;
        EXPECT_EQ(m_Group->Count(cMenuSetChooserBaseComponent::EventValueChanged), c.events) << c.code;
        EXPECT_EQ(sw->IsOnShown(0), c.selected == 0);
        EXPECT_EQ(sw->IsOnShown(1), c.selected != 0);
    }
    // Held events are ignored.
    GUI::sButtonEventData held = Button(6, GUI::sButtonEventData::Held);
    // Taken as a press, code 6 would step from 0 to -1, so a selection still at 0 shows that the
    // event was dropped.
    sw->OnButtonEvent(held);
    EXPECT_EQ(sw->GetSelected(), 0);
}

TEST_F(MenuSetWidgetsTest, FadeCountsUpdatesAndASecondStepRestartsFromFullAlpha)
{
    auto* sw = Make<cMenuSetSwitchComponent>("Root.Switch");
    sw->SetOptionCount(3);
    sw->Activate();
    sw->SetSelected(1);
    EXPECT_EQ(sw->GetFade(), cMenuSetChooserBaseComponent::FadeOut);
    Run(sw, 2);
    // Alpha falls by 0.2 per update: 1.0, 0.8, 0.6.
    EXPECT_NEAR(sw->GetAlpha(), 0.6f, 1e-5f);
    // This step lands in the middle of the fade-out. Alpha jumps back to 1.0 instead of going on
    // from 0.6, so the fade-out again needs its full five updates before the fade-in starts.
    sw->SetSelected(2);
    EXPECT_FLOAT_EQ(sw->GetAlpha(), 1.0f);
    EXPECT_EQ(sw->GetFade(), cMenuSetChooserBaseComponent::FadeOut);
    Run(sw, 5);
    EXPECT_EQ(sw->GetFade(), cMenuSetChooserBaseComponent::FadeIn);
    Run(sw, 5);
    EXPECT_EQ(sw->GetFade(), cMenuSetChooserBaseComponent::FadeIdle);
    EXPECT_FLOAT_EQ(sw->GetAlpha(), 1.0f);
    // Both steps are reported, although the first one's fade never finished.
    EXPECT_EQ(m_Group->Count(cMenuSetChooserBaseComponent::EventValueChanged), 2);
    // Wraps past the end.
    sw->SetSelected(3);
    EXPECT_EQ(sw->GetSelected(), 0);
}

TEST_F(MenuSetWidgetsTest, StepWhileInactiveShowsAtActivationWithoutFade)
{
    auto* sw = Make<cMenuSetSwitchComponent>("Root.Switch");
    sw->SetOptionCount(2);
    // With two options -1 wraps to 1, whereas the empty list above keeps -1 as its selection.
    sw->SetSelected(-1);
    EXPECT_EQ(sw->GetSelected(), 1);
    // A step taken before activation changes the selection but sends no event.
    EXPECT_TRUE(m_Group->events.empty());
    sw->Activate();
    EXPECT_EQ(sw->GetFade(), cMenuSetChooserBaseComponent::FadeIdle);
    EXPECT_FALSE(sw->IsOnShown(0));
    EXPECT_TRUE(sw->IsOnShown(1));
}

TEST_F(MenuSetWidgetsTest, TouchButtonClicksStepAndUnknownIdsAreIgnored)
{
    auto* sw = Make<cMenuSetSwitchComponent>("Root.Switch");
    sw->SetOptionCount(3);
    sw->SetButtonIds(11, 12);
    sw->Activate();
    struct Case {
        int id, selected;
    };
    // The cases build on each other over three options: 0 to 1, back to 0, then back past the
    // start to 2, where the unknown id 40 leaves it. No update runs between clicks, so the
    // selection changes at once and does not wait for the fade.
    for (const Case& c : {Case{11, 1}, Case{12, 0}, Case{12, 2}, Case{40, 2}}) {
        sw->OnClicked(c.id);
        EXPECT_EQ(sw->GetSelected(), c.selected) << c.id;
    }
}

TEST_F(MenuSetWidgetsTest, ButtonSelectsOnConfirmPressAndFocusesOnce)
{
    auto* button = Make<cMenuSetButtonComponent>("Root.Button");
    ASSERT_FALSE(button->IsInert());
    button->Activate();
    struct Case {
        Qv::u32 code;
        Qv::s16 type;
        bool handled;
    };
    // Only a fresh press of code 0 selects. Repeat and Held events of the same code are refused,
    // so keeping the button down does not select again.
    for (const Case& c : {Case{0, GUI::sButtonEventData::Pressed, true}, Case{0, GUI::sButtonEventData::Repeat, false},
                          Case{0, GUI::sButtonEventData::Held, false}, Case{5, GUI::sButtonEventData::Pressed, false}}) {
        GUI::sButtonEventData e = Button(c.code, c.type);
        EXPECT_EQ(button->OnButtonEvent(e), c.handled) << c.code << " " << c.type;
    }
    EXPECT_EQ(m_Group->Count(cMenuSetButtonComponent::EventSelected), 1);
    button->OnFocused();
    // The button already has focus, so this second call must not log another event.
    button->OnFocused();
    EXPECT_EQ(m_Group->Count(cMenuSetButtonComponent::EventFocused), 1);
    button->Deactivate();
    EXPECT_FALSE(button->IsFocused());
}

TEST_F(MenuSetWidgetsTest, SliderThumbTravelsAlongTheBar)
{
    auto* slider = Make<cMenuSetSliderComponent>("Root.Slider");
    ASSERT_FALSE(slider->IsInert());
    slider->Activate();
    // Thumb positions are measured relative to the bar's centre, so the test does not depend on
    // where the panel sits in the world.
    const Qv::Matrix_float bar = TOVAutoNav::WorldMatrixOf(TOVAutoNav::AreaOf(slider->m_SlideBar));
    for (float value : {0.0f, 0.25f, 0.5f, 1.0f}) {
        slider->SetValue(value);
        Run(slider, 1);
        auto* thumb = static_cast<cGUIQVModelNode*>(slider->m_Thumb.GetNode());
        ASSERT_NE(thumb->GetModel(), nullptr);
        const Qv::Point3_float at = thumb->GetModel()->getRoot()->getWorldMatrix().getTranslation();
        // Value 0 puts the thumb at -1.0, 0.25 at -0.5, 0.5 at the centre and 1 at +1.0.
        EXPECT_NEAR(at.x - bar.getTranslation().x, 2.0f * (value - 0.5f), 1e-4f) << value;
    }
}

TEST_F(MenuSetWidgetsTest, SliderDragGivesChangesThenOneCommit)
{
    auto* slider = Make<cMenuSetSliderComponent>("Root.Slider");
    slider->SetMargin(0.07f);
    slider->Activate();
    // Drops whatever was logged so far, so that the exact count of three below covers the drag
    // alone.
    m_Group->events.clear();
    // Imitates a finger by writing the touch state directly: id 1 starts the drag, and -1 further
    // down ends it. The slider reacts at its next update, hence a Run after each change.
    slider->m_SlideTouch.m_GestureTouchId = 1;
    slider->m_SlideTouch.m_Value = Qv::Point2_float(0.5f, 0.5f);
    Run(slider, 1);
    EXPECT_EQ(slider->GetState(), cMenuSetSliderComponent::StateDragging);
    // With a margin of 0.07, a touch at 0.97 lies beyond 0.93 and already gives the full value
    // 1.0. The ends can thus be reached without touching the very edge.
    slider->m_SlideTouch.m_Value = Qv::Point2_float(0.97f, 0.5f);
    Run(slider, 1);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    slider->m_SlideTouch.m_GestureTouchId = -1;
    Run(slider, 1);
    EXPECT_EQ(slider->GetState(), cMenuSetSliderComponent::StateIdle);
    // One change for each of the two touch positions, then a single commit on release.
    ASSERT_EQ(m_Group->events.size(), 3u);
    EXPECT_EQ(m_Group->events[0], cMenuSetSliderComponent::EventValueChanged);
    EXPECT_EQ(m_Group->events[1], cMenuSetSliderComponent::EventValueChanged);
    EXPECT_EQ(m_Group->events[2], cMenuSetSliderComponent::EventValueCommitted);
}

TEST_F(MenuSetWidgetsTest, SliderCountsOnlyHeldEventsOfItsButtons)
{
    auto* slider = Make<cMenuSetSliderComponent>("Root.Slider");
    slider->Activate();
    struct Case {
        Qv::u32 code;
        Qv::s16 type;
        bool handled;
    };
    for (const Case& c : {Case{5, GUI::sButtonEventData::Pressed, false}, Case{5, GUI::sButtonEventData::Repeat, false},
                          Case{3, GUI::sButtonEventData::Held, false}, Case{5, GUI::sButtonEventData::Held, true},
                          Case{6, GUI::sButtonEventData::Held, false}, Case{5, GUI::sButtonEventData::Held, true}}) {
        GUI::sButtonEventData e = Button(c.code, c.type);
        EXPECT_EQ(slider->OnButtonEvent(e), c.handled) << c.code << " " << c.type;
    }
    // The value is read after an update that follows the whole batch of events. The next update,
    // with no new held event before it, sends the one commit.
    Run(slider, 1);
    EXPECT_NEAR(slider->GetValue(), 0.01f, 1e-6f);
    Run(slider, 1);
    EXPECT_EQ(m_Group->Count(cMenuSetSliderComponent::EventValueCommitted), 1);
}

TEST_F(MenuSetWidgetsTest, MissingNodesLeaveTheWidgetsInert)
{
    auto* button = Make<cMenuSetButtonComponent>("Root.Bare");
    auto* sw = Make<cMenuSetSwitchComponent>("Root.Bare");
    auto* slider = Make<cMenuSetSliderComponent>("Root.Bare");
    EXPECT_TRUE(button->IsInert());
    EXPECT_TRUE(sw->IsInert());
    EXPECT_TRUE(slider->IsInert());
    // The casts give the three pointers one common type, which the braced list needs for the loop.
    for (GUI::cGUIComponent* c : {static_cast<GUI::cGUIComponent*>(button), static_cast<GUI::cGUIComponent*>(sw),
                                  static_cast<GUI::cGUIComponent*>(slider)}) {
        c->Activate();
        Run(c, 3);
    }
    // This press selects on a complete button, and the held code 5 below is handled by a complete
    // slider. Here both are refused and nothing is logged, even after activation and updates.
    GUI::sButtonEventData confirm = Button(0, GUI::sButtonEventData::Pressed);
    EXPECT_FALSE(button->OnButtonEvent(confirm));
    sw->SetOptionCount(2);
    sw->OnButtonEvent(confirm);
    GUI::sButtonEventData held = Button(5, GUI::sButtonEventData::Held);
    EXPECT_FALSE(slider->OnButtonEvent(held));
    Run(slider, 2);
    EXPECT_TRUE(m_Group->events.empty());
}
