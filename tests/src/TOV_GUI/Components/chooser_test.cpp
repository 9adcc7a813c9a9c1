// The option chooser on a movie of our own: selection and wrap, the fade of
// 10 + 10 updates with its one event 4, a selection in the middle of a fade,
// the in delays, disabling, the button codes and the step gesture, the step
// delegate, the layout of the name and the option in both reading
// directions, the top text's pulse, an empty chooser and missing nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "GUI/GUIInputData.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RenderableTextObject.h"
#include "scene/transformablekinds.h"
#include "TOV_GUI/Components/GUIChooser.h"
#include "TOV_GUI/Components/TOVAutoNav.h"
#include "base/utf8util.h"
#include "indicator_kit.h"
#include "string_table.h"
#include "support/gui/guiframedriver.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;

// Encodes through a fixed buffer: at most 511 bytes go in, and a zero or negative result from
// encode gives an empty string, so a failed conversion shows up as a plain mismatch in the
// comparisons.
std::string Utf8(const Qv::PureUcs2& text)
{
    char out[512];
    const Qv::s32 n = Qv::Utf8Util::encode(text.units(), text.length(), out, 511);
    return std::string(out, static_cast<size_t>(n > 0 ? n : 0));
}

// Owns what a chooser needs to run: a generated movie, a string table and a group that records
// events. Tests build choosers with Make, bring them to rest with Idle and pass time with Run. The
// constants in the layout and touch tests come from the model written in Fill.
class ChooserTest : public widgetkit::MovieTest {
protected:
    void Fill(zzgui::GuiPackages& p) override
    {
        // NameRect is 4.0 x 0.5 around the origin, so its edges lie at x = -2.0 and 2.0 and y =
        // -0.25 and 0.25. The layout, touch and navigation tests depend on these numbers.
        p.graphics["chooser_panel.qvm"] = zzgui::modelBytes("rectangle NameRect 4.0 0.5\n"
                                                             "rectangle TopRect 4.0 0.3 at 0 0.5 0\n"
                                                             "node Slide\n");
        // "in" and "out" a sixth of a second each.
        p.graphics["chooser_clips.qva"] =
            widgetkit::AnimBytes("length 40\nrate 60\nclip in 0 10\nclip out 10 20\nclip select 20 30\n"
                                 "clip default 30 40\nnode space Slide 0 linear-float\n  key 0 0\n  key 40 0.1\n");
        // Writes one chooser node. Passing false for anim or option leaves that child out, which
        // gives MissingNodesOrAnOddAlignmentLeaveItInert its incomplete nodes.
        auto chooser = [](const char* name, const char* halign, bool anim, bool option) {
            std::string s = std::string("  ") + name + " = { Class = cGUIQVModelNode File = chooser_panel.qvm\n" +
                            "    Name = { Class = cGUIQVStaticTextNode Rectangle = NameRect Text = \"CH_NAME\" "
                            "Font = gui_sans.fnt FontSize = 20 HAlign = " +
                            halign + " }\n";
            if (option)
                s += "    Option = { Class = cGUIQVDynamicTextNode Rectangle = NameRect Font = gui_sans.fnt "
                     "FontSize = 20 }\n";
            if (anim)
                s += "    Anim = { Class = cGUIQVAnimNode File = chooser_clips.qva }\n";
            s += "    TopText = { Class = cGUIQVDynamicTextNode Rectangle = TopRect Font = gui_sans.fnt }\n"
                 "    Data = { Class = cGUIQVDataNode Tooltip = \"CH_TIP\" DMD = \"dmd_chooser\" }\n  }\n";
            return s;
        };
        // HAlign 4, 2 and 5 are expected to lay out from the left, in the centre and from the
        // right. 6 is an alignment the chooser refuses, so Odd has all its children and still ends
        // up inert.
        p.config["chooser_movie.cfg"] = "Root = { Class = cGUIQVModelNode File = chooser_panel.qvm\n" +
                                        chooser("Left", "4", true, true) + chooser("Centre", "2", true, true) +
                                        chooser("Right", "5", true, true) + chooser("Odd", "6", true, true) +
                                        chooser("NoAnim", "4", false, true) + chooser("NoOption", "4", true, false) +
                                        "}\n";
    }

    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before anything is built on it.
        widgetkit::MovieTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Strings = std::make_unique<widgetkit::TestStrings>(
            "<UTF-8>\n[CH_NAME] {Speed}\n[CH_TIP] {Pick a speed}\n[OPT_A] {Slow}\n[OPT_B] {Medium}\n"
            "[OPT_C] {Fast}\n");
        m_Movie = Load("chooser_movie.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }
    void TearDown() override
    {
        // The choosers go first, while the strings and the GUI they were made with still exist;
        // the base class takes its part down last.
        m_Group.reset();
        m_Strings.reset();
        widgetkit::MovieTest::TearDown();
    }

    // A chooser of the movie with options A, B, C (user data 10, 20, 30)
    // in the recording group, activated and run until idle.
    cGUIChooser* Make(const char* node, float inDelay = -1.0f, const cGUIChooserBase::sDescriptor& d = {})
    {
        // The group takes ownership, so tests never delete the pointer. 7 is the id that comes
        // back as the second number of the recorded events, as in "4,7".
        auto* chooser = new cGUIChooser(m_Group.get(), m_Movie, Qv::PureString(node), d, 7, inDelay);
        // The nodes are looked up before the options are added. The chooser is returned hidden and
        // not activated; a test calls Idle, or Activate when it wants to watch the way in.
        chooser->PostInitialize();
        chooser->AddOption(Qv::PureString("OPT_A"), 10);
        chooser->AddOption(Qv::PureString("OPT_B"), 20);
        chooser->AddOption(Qv::PureString("OPT_C"), 30);
        return chooser;
    }
    // Advances the movie and then the chooser by the same step. Clips need the movie's frames,
    // while the option fade moves on Update alone, which is why some tests call Update directly.
    void Run(cGUIChooser* chooser, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Frames(1, kDt);
            chooser->Update(kDt);
        }
    }
    // 30 frames are enough for the in clip of 10 frames. The assertion ends only this helper, so
    // after a failure here the calling test still runs on.
    void Idle(cGUIChooser* chooser)
    {
        chooser->Activate();
        Run(chooser, 30);
        ASSERT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle);
    }
    // Type 0 is a fresh press and the tests use 2 for a held button.
    static GUI::sButtonEventData Button(Qv::u32 code, Qv::s16 type = 0)
    {
        GUI::sButtonEventData e;
        e.m_Button = code;
        e.m_Type = type;
        return e;
    }

    // Owns the choosers; they go before the GUI shell does.
    std::unique_ptr<tovwidgets::EventLines> m_Group = std::make_unique<tovwidgets::EventLines>();
    std::unique_ptr<widgetkit::TestStrings> m_Strings;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

TEST_F(ChooserTest, CreatedByNameWithTheDefaultCodes)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cGUIChooser"));
    ASSERT_NE(rti, nullptr);
    EXPECT_TRUE(rti->IsInstanceOf(&cGUIChooserBase::s_ClassRTI));
    // An object made through the registry belongs to no group, so it has to be handed back with
    // DestroyObject below.
    cObjectPtr object = rti->CreateObject();
    ASSERT_NE(object.m_Object, nullptr);
    auto* chooser = static_cast<cGUIChooser*>(object.m_Object);
    EXPECT_EQ(chooser->m_NextCode, 5);
    EXPECT_EQ(chooser->m_PrevCode, 6);
    EXPECT_EQ(chooser->m_SecondNextCode, -1);
    EXPECT_EQ(chooser->m_InDelay, -1.0f);
    EXPECT_EQ(chooser->GetState(), 0);
    EXPECT_EQ(chooser->GetNextArrow(), nullptr);
    rti->DestroyObject(object);
    const cClassRTIBase* base = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cGUIChooserBase"));
    EXPECT_NE(base, nullptr) << "registered, abstract";
}

TEST_F(ChooserTest, SelectionWrapsAndFadesWithOneEvent)
{
    cGUIChooser* chooser = Make("Root.Left");
    // An index one past either end wraps: with three options -1 becomes 2 and 3 becomes 0. The
    // choice is taken while the chooser is still hidden, but the owner hears nothing of it.
    chooser->SetSelected(-1);
    EXPECT_EQ(chooser->GetSelected(), 2) << "-1 is the last";
    chooser->SetSelected(3);
    EXPECT_EQ(chooser->GetSelected(), 0) << "the count is the first";
    EXPECT_TRUE(m_Group->events.empty()) << "hidden: no event";
    Idle(chooser);
    EXPECT_EQ(chooser->GetAlpha(), 1.0f);
    EXPECT_EQ(Utf8(chooser->GetOptionName(chooser->GetSelected())), "Slow");

    chooser->SetSelected(0);
    EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle) << "the same index: no fade";
    EXPECT_TRUE(m_Group->events.empty());

    chooser->SetSelected(1);
    // The event is there before any update has run, so the owner learns of the new selection when
    // the fade starts and not when the new text appears.
    EXPECT_EQ(m_Group->events, (std::vector<std::string>{"4,7"}));
    int out = 0;
    // The limit of 50 ends the loop should the state never change; the count check below then
    // reports it.
    while (chooser->GetState() == cGUIChooserBase::StateFadeOut && out < 50) {
        chooser->Update(kDt);
        ++out;
    }
    int in = 0;
    while (chooser->GetState() == cGUIChooserBase::StateFadeIn && in < 50) {
        chooser->Update(kDt);
        ++in;
    }
    EXPECT_EQ(out, 10);
    EXPECT_EQ(in, 10);
    EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle);
    EXPECT_EQ(chooser->GetOptionAlphaShown(), 1.0f);
    EXPECT_EQ(chooser->GetSelectedData(), 20);
    // Still the one event from the start: neither the swap of the text nor the end of the fade
    // adds another.
    EXPECT_EQ(m_Group->events.size(), 1u);

    // A second selection in the middle of the fade-out starts again from
    // the present alpha and tells the owner again.
    chooser->SetSelected(2);
    // A full fade takes 10 updates, so one update is worth 0.1 and four of them bring the alpha
    // from 1.0 to 0.6.
    for (int i = 0; i < 4; ++i)
        chooser->Update(kDt);
    const float present = chooser->GetAlpha();
    EXPECT_NEAR(present, 0.6f, 1e-5f);
    chooser->SetSelectedByData(10);
    EXPECT_EQ(chooser->GetSelected(), 0);
    EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateFadeOut);
    // The restarted fade goes on from 0.6 and does not jump back to 1.0, which would show as a
    // flash.
    EXPECT_EQ(chooser->GetAlpha(), present);
    // One event for each accepted change: to index 1, to index 2 and, through user data 10, to
    // index 0.
    EXPECT_EQ(m_Group->events, (std::vector<std::string>{"4,7", "4,7", "4,7"}));
    chooser->SetSelectedByData(99);
    EXPECT_EQ(chooser->GetSelected(), 0) << "no option has it";
}

TEST_F(ChooserTest, InDelaysAndDisabling)
{
    {
        SCOPED_TRACE("in delay -1.0: shown at once, no clip through");
        cGUIChooser* chooser = Make("Root.Left", -1.0f);
        chooser->Activate();
        EXPECT_TRUE(widgetkit::Visible(chooser->GetOwner()));
        chooser->Update(kDt);
        // The first update still reports the in state and the second is already idle. With a delay
        // of -1.0 the chooser does not wait for the 10 frames of the in clip.
        EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIn);
        chooser->Update(kDt);
        EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIdle);
    }
    {
        SCOPED_TRACE("in delay 0.05: hidden for 0.05 s");
        cGUIChooser* chooser = Make("Root.Centre", 0.05f);
        chooser->Activate();
        EXPECT_FALSE(widgetkit::Visible(chooser->GetOwner()));
        // 0.03 s is short of the 0.05 s delay, so the chooser waits; the second step makes 0.06 s,
        // passes it and starts the in clip.
        chooser->Update(0.03f);
        EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateWaiting);
        EXPECT_FALSE(widgetkit::Visible(chooser->GetOwner()));
        chooser->Update(0.03f);
        EXPECT_EQ(chooser->GetState(), cGUIChooserBase::StateIn);
        EXPECT_TRUE(widgetkit::Visible(chooser->GetOwner()));
        int frames = 0;
        while (chooser->GetState() == cGUIChooserBase::StateIn && frames < 100) {
            // Run is needed here, since the clip moves only with the movie's frames. Update alone
            // would leave the chooser in this state.
            Run(chooser, 1);
            ++frames;
        }
        // The in clip has 10 frames at 60 a second; asking for 9 leaves one frame of tolerance at
        // its ends.
        EXPECT_GE(frames, 9) << "the in clip plays through";
    }
    {
        SCOPED_TRACE("left to a menu set (the group's FlagEnabled cleared): 1.0, dim only when disabled");
        cGUIChooser* chooser = Make("Root.Right");
        // Clears only the component's flag and does not go through Disable. The chooser must stay
        // at full alpha, because the dimming follows Disable and not this flag.
        chooser->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        Idle(chooser);
        EXPECT_EQ(chooser->GetAlpha(), 1.0f);
        EXPECT_EQ(chooser->GetOptionAlphaShown(), 1.0f);
        chooser->Disable();
        EXPECT_NEAR(chooser->GetAlpha(), 0.4f, 1e-6f);
        EXPECT_FALSE(chooser->IsEnabled());
    }
    {
        SCOPED_TRACE("disabled: 0.4, enabled while idle: 1.0 at once");
        cGUIChooser* chooser = Make("Root.Right");
        // Disabled before it is activated, so it has to come up at 0.4 without passing through
        // full alpha.
        chooser->Disable();
        Idle(chooser);
        EXPECT_NEAR(chooser->GetAlpha(), 0.4f, 1e-6f);
        EXPECT_NEAR(chooser->GetOptionAlphaShown(), 0.4f, 1e-6f);
        // Disabling dims the chooser but does not lock it: a selection made in code is still taken
        // and still fades.
        chooser->SetSelected(1);
        int out = 0;
        while (chooser->GetState() == cGUIChooserBase::StateFadeOut) {
            chooser->Update(kDt);
            ++out;
        }
        int in = 0;
        while (chooser->GetState() == cGUIChooserBase::StateFadeIn) {
            chooser->Update(kDt);
            ++in;
        }
        // The fade keeps its rate of about 0.1 an update and has only 0.4 to cover, so it is over
        // in about half the updates of an enabled chooser or fewer. The exact counts are 5 out and
        // 4 in.
        EXPECT_EQ(out, 5);
        EXPECT_EQ(in, 4);
        chooser->Enable();
        EXPECT_EQ(chooser->GetAlpha(), 1.0f);
        EXPECT_EQ(chooser->GetOptionAlphaShown(), 1.0f);
    }
}

TEST_F(ChooserTest, ButtonCodesGesturesAndTheStepDelegate)
{
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    struct Case {
        Qv::u32 code;
        Qv::s16 type;
        bool consumed;
        int selected; // after the event, from 0
    };
    const Case cases[] = {
        {6, 2, false, 0}, // a held previous: reported, not consumed
        {5, 2, true, 0},  // a held next: consumed, no step
        {5, 0, true, 1},
        {6, 0, true, 2},  // from 0 back to the last
        {0, 0, true, 1},  // the flag is clear: code 0 steps forward
        {4, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + " type " + std::to_string(c.type));
        // Back to the first option, then 25 updates to outlast the 10 + 10 of a fade, so that no
        // case depends on the one before it.
        chooser->SetSelected(0);
        Run(chooser, 25);
        GUI::sButtonEventData e = Button(c.code, c.type);
        EXPECT_EQ(chooser->OnButtonEvent(e), c.consumed);
        EXPECT_EQ(chooser->GetSelected(), c.selected);
    }

    // The step gesture of the pointer: its step cut toward zero.
    chooser->m_TouchNode.m_TouchId = -2;
    // From option 0: 2.7 is cut to 2 and lands on 2; -1.5 is cut to -1 and wraps to the last, also
    // 2; 0.4 is cut to 0 and moves nothing, yet the gesture is still claimed.
    for (const auto& [value, expected] : std::vector<std::pair<float, int>>{{2.7f, 2}, {-1.5f, 2}, {0.4f, 0}}) {
        SCOPED_TRACE(value);
        chooser->SetSelected(0);
        Run(chooser, 25);
        ASSERT_EQ(chooser->GetSelected(), 0);
        GUI::sGestureData g;
        g.m_Type = cGUIChooserBase::StepGesture;
        g.m_DeltaX = value;
        chooser->OnGesture(g);
        EXPECT_NE(g.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
        EXPECT_EQ(chooser->GetSelected(), expected);
    }
    // Claimed already, or another touch: left alone.
    GUI::sGestureData claimed;
    claimed.m_Type = cGUIChooserBase::StepGesture;
    claimed.m_DeltaX = 1.0f;
    claimed.m_Flags = GUI::sGestureData::FlagClaimed;
    // Written straight to the field, which resets the selection without starting a fade or raising
    // an event.
    chooser->m_Selected = 0;
    chooser->OnGesture(claimed);
    EXPECT_EQ(chooser->GetSelected(), 0);
    chooser->m_TouchNode.m_TouchId = 3;
    GUI::sGestureData other;
    other.m_Type = cGUIChooserBase::StepGesture;
    other.m_DeltaX = 1.0f;
    chooser->OnGesture(other);
    EXPECT_EQ(chooser->GetSelected(), 0);
    EXPECT_EQ(other.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
}

TEST_F(ChooserTest, EveryStepPlaysTheSettingsSound)
{
    // Has to exist before the first step, as it can record only what is played during its
    // lifetime.
    widgetkit::SoundRecorder sounds;
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    GUI::sButtonEventData held = Button(5, 2);
    chooser->OnButtonEvent(held);
    GUI::sButtonEventData other = Button(4);
    chooser->OnButtonEvent(other);
    EXPECT_TRUE(sounds.m_Played.empty()) << "held and unknown codes play nothing";

    // Three ways to step follow, by button, arrow click and gesture. The sound must be played once
    // for each, so no path may skip it or play it twice.
    GUI::sButtonEventData next = Button(5);
    chooser->OnButtonEvent(next);
    Run(chooser, 25);
    // An arrow's click reaches the chooser through its button target.
    chooser->m_ButtonTarget.OnClick(6);
    EXPECT_EQ(chooser->GetSelected(), 0);
    Run(chooser, 25);
    chooser->m_TouchNode.m_TouchId = -2;
    GUI::sGestureData g;
    g.m_Type = cGUIChooserBase::StepGesture;
    g.m_DeltaX = 1.0f;
    chooser->OnGesture(g);
    EXPECT_EQ(chooser->GetSelected(), 1);
    EXPECT_EQ(sounds.m_Played,
              (std::vector<std::string>{"settings_onoff", "settings_onoff", "settings_onoff"}));
}

namespace {

// Steps by twice the step, never wrapping.
struct Doubler {
    // The returned index is used as the new selection. With three options, 0 and a step of 1 give
    // 2; from 2 the sum is 4 and is held at 2. The upper bound needs at least one option,
    // otherwise the clamp range would be reversed.
    int Step(int current, int step, cGUIChooserBase* chooser)
    {
        ++calls;
        return std::clamp(current + 2 * step, 0, chooser->GetOptionCount() - 1);
    }
    // Tells a delegate that was asked and kept the selection from one that was never asked.
    int calls = 0;
};

} // namespace

TEST_F(ChooserTest, FlagAndDelegateShapeTheSteps)
{
    cGUIChooserBase::sDescriptor flagged;
    flagged.m_Flag = true;
    cGUIChooser* strict = Make("Root.Left", -1.0f, flagged);
    Idle(strict);
    GUI::sButtonEventData zero = Button(0);
    // The same code 0 steps forward in the previous test, where the flag is clear.
    EXPECT_FALSE(strict->OnButtonEvent(zero)) << "with the flag only the next code steps";
    EXPECT_EQ(strict->GetSelected(), 0);
    strict->SetSelected(2);
    Run(strict, 25);
    GUI::sButtonEventData next = Button(5);
    EXPECT_TRUE(strict->OnButtonEvent(next));
    EXPECT_EQ(strict->GetSelected(), 0) << "no delegate: the last wraps to the first";

    // The delegate keeps this object's address, so it has to outlive the last step made through
    // the chooser.
    Doubler doubler;
    cGUIChooserBase::sDescriptor delegated;
    // Here 0 is the next code itself, so it steps because it matches and not through the special
    // treatment of code 0.
    delegated.m_NextCode = 0;
    delegated.m_PrevCode = 3;
    delegated.m_StepDelegate =
        cGUIChooserBase::StepDelegate::create<Doubler, &Doubler::Step>(&doubler);
    cGUIChooser* chooser = Make("Root.Centre", -1.0f, delegated);
    Idle(chooser);
    GUI::sButtonEventData forward = Button(0);
    EXPECT_TRUE(chooser->OnButtonEvent(forward));
    EXPECT_EQ(chooser->GetSelected(), 2);
    Run(chooser, 25);
    // The event is consumed although the selection stays at 2: what counts is that the code
    // matched, not that something moved.
    EXPECT_TRUE(chooser->OnButtonEvent(forward));
    EXPECT_EQ(chooser->GetSelected(), 2) << "the delegate holds it";
    EXPECT_EQ(doubler.calls, 2);
}

TEST_F(ChooserTest, NameAndOptionLayOutByAlignment)
{
    for (const char* node : {"Root.Left", "Root.Centre", "Root.Right"}) {
        SCOPED_TRACE(node);
        cGUIChooser* chooser = Make(node);
        Idle(chooser);
        const float n = chooser->GetNameWidth();
        const float o = chooser->GetOptionWidth();
        // Both texts must have been measured; with widths of zero the positions below could agree
        // without proving anything.
        ASSERT_GT(n, 0.0f);
        ASSERT_GT(o, 0.0f);
        // Name, a gap of 0.05 and option are aligned as one block. With n = 1.0 and o = 0.5 the
        // block is 1.55 wide; centred, it starts (4.0 - 1.55) / 2 = 1.225 from the left edge.
        const float block = n + o + 0.05f;
        const float start = std::string(node) == "Root.Left" ? 0.0f
                            : std::string(node) == "Root.Centre" ? (4.0f - block) / 2.0f
                                                                 : 4.0f - block;
        // start is counted from the rectangle's left edge, while the chooser's values are counted
        // from its centre, hence the - 2.0. The example's 1.225 puts the name at -0.775 and the
        // option at 0.275.
        EXPECT_NEAR(chooser->GetNameX(), start - 2.0f, 1e-4f);
        EXPECT_NEAR(chooser->GetOptionX(), start - 2.0f + n + 0.05f, 1e-4f);
    }
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    EXPECT_EQ(Utf8(chooser->GetNameText()), "Speed");
    EXPECT_EQ(Utf8(chooser->GetTooltip()), "Pick a speed");
    // Built from the pointer and the length together, so the comparison does not need the clip
    // name to end in a zero.
    EXPECT_EQ(std::string(chooser->GetDMDClip().chars(), static_cast<size_t>(chooser->GetDMDClip().length())),
              "dmd_chooser");
    chooser->AddOption(Qv::PureString("NOT_IN_TABLE"), 40);
    EXPECT_EQ(Utf8(chooser->GetOptionName(3)), "NOT_IN_TABLE") << "a missing key shows itself";
}

// The screen's clips move the chooser after its layout: the name and the
// option stay where the layout put them on the name's rectangle, the option
// at the name's x + n + 0.05.
TEST_F(ChooserTest, TheTextsFollowTheNameRectangleWhenTheChooserMoves)
{
    for (const char* node : {"Root.Left", "Root.Centre", "Root.Right"}) {
        SCOPED_TRACE(node);
        cGUIChooser* chooser = Make(node);
        Idle(chooser);
        auto* model = dynamic_cast<cGUIQVModelNode*>(m_Movie->GetNode(Qv::PureString(node)));
        ASSERT_NE(model, nullptr);
        const float moves[][2] = {{1.5f, 0.7f}, {-3.0f, 0.2f}, {0.25f, -1.0f}};
        for (const auto& move : moves) {
            // Starts from identity for each move, so the offsets do not add up. Elements 12 and 13
            // hold the x and y translation.
            Qv::Matrix_float offset = Qv::Matrix_float::identity;
            offset[12] = move[0];
            offset[13] = move[1];
            model->SetOffsetMatrix(offset);
            // One frame lets the new offset reach the world matrices read below and the chooser
            // place its texts again.
            Run(chooser, 1);
            const auto* name = static_cast<const cGUIQVTextNode*>(chooser->m_Name.AsTextNode());
            ASSERT_NE(name, nullptr);
            // This matrix already contains the move, so the expected positions are worked out from
            // it and a text left behind would be off by the whole offset.
            const Qv::Matrix_float& rect = name->GetRectangle()->getWorldMatrix();
            cRenderableTextObject* nameText = chooser->m_Name.AsText();
            cRenderableTextObject* optionText = chooser->m_Option.AsText();
            ASSERT_NE(nameText, nullptr);
            ASSERT_NE(optionText, nullptr);
            const Qv::Matrix_float& nameWorld = nameText->GetMesh().getWorldMatrix();
            const Qv::Matrix_float& optionWorld = optionText->GetMesh().getWorldMatrix();
            // The texts snap to whole pixels (0.01 units here).
            constexpr float kSnap = 0.02f;
            // Elements 0 and 5 are the x and y scale; they turn the chooser's local distances into
            // world units before the rectangle's position is added.
            EXPECT_NEAR(nameWorld[12], rect[12] + rect[0] * chooser->GetNameX(), kSnap) << move[0];
            EXPECT_NEAR(nameWorld[13], optionWorld[13], kSnap) << move[1];
            EXPECT_NEAR(optionWorld[12] - nameWorld[12], rect[0] * (chooser->GetNameWidth() + 0.05f), kSnap)
                << move[0];
            EXPECT_NEAR(optionWorld[13], rect[13] + rect[5] * nameText->GetBoxOffsetY(), kSnap) << move[1];
        }
    }
}

TEST_F(ChooserTest, TouchesCountOnTheNameRectangle)
{
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    struct Case {
        float x, y;
        bool hit;
    };
    // The rectangle is 4.0 x 0.5 around the chooser's origin.
    const Case cases[] = {{0.0f, 0.0f, true}, {1.9f, 0.2f, true}, {2.1f, 0.0f, false}, {0.0f, 0.3f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        GUI::sTouchEventData touch;
        touch.m_RayOrigin[0] = c.x;
        touch.m_RayOrigin[1] = c.y;
        // The ray starts at z = 5 and runs straight down the z axis, so it meets the rectangle's
        // plane at exactly x, y. Half the size is 2.0 x 0.25: 1.9, 0.2 is inside, while 2.1 and
        // 0.3 are just outside.
        touch.m_RayOrigin[2] = 5.0f;
        touch.m_RayDirection[2] = -10.0f;
        EXPECT_EQ(chooser->CheckTouch(touch), c.hit);
    }
    // Entering with a touch focuses the chooser and tells the owner once.
    chooser->OnTouchEnter(1);
    chooser->OnTouchEnter(1);
    EXPECT_TRUE(chooser->IsFocused());
    EXPECT_EQ(m_Group->events, (std::vector<std::string>{"1,7"}));
    chooser->OnFocusLost();
    EXPECT_FALSE(chooser->IsFocused());
}

TEST_F(ChooserTest, AutomaticNavigationFindsTheChooserOverItsName)
{
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    auto* nav = chooser->GetInterface<cTOVAutoNavInterfaceBase>();
    // The interface found is the chooser's own m_AutoNav member, not the chooser itself.
    ASSERT_EQ(nav, &chooser->m_AutoNav);
    EXPECT_FALSE(nav->IsGroup());
    EXPECT_EQ(nav->GetNavNode(), &chooser->GetNavNode());
    // The Name rectangle: 4.0 x 0.5 around the chooser's origin.
    EXPECT_FLOAT_EQ(nav->GetSize().x, 4.0f);
    EXPECT_FLOAT_EQ(nav->GetSize().y, 0.5f);
}

TEST_F(ChooserTest, TopTextPulses)
{
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    EXPECT_FALSE(widgetkit::Visible(chooser->m_TopText));
    chooser->SetTopTextVisibility(true);
    // Both start outside the range an alpha can have on their side, so the first sample replaces
    // them.
    float low = 2.0f;
    float high = 0.0f;
    // A period of pi seconds.
    for (int i = 0; i < 200; ++i) {
        // 200 steps of 0.02 s make 4.0 s, more than the period of about 3.14 s, so both ends of
        // the pulse are passed whatever its phase at the start.
        chooser->Update(0.02f);
        low = std::min(low, chooser->GetTopTextAlpha());
        high = std::max(high, chooser->GetTopTextAlpha());
    }
    EXPECT_TRUE(widgetkit::Visible(chooser->m_TopText));
    EXPECT_NEAR(low, 0.5f, 0.02f);
    EXPECT_NEAR(high, 1.0f, 0.02f);
    // The pulse time is the plain sum of the steps and is not brought back to zero after a period.
    EXPECT_NEAR(chooser->m_PulseTime, 4.0f, 1e-3f);
    chooser->SetTopTextVisibility(false);
    chooser->Update(0.02f);
    EXPECT_FALSE(widgetkit::Visible(chooser->m_TopText));
}

TEST_F(ChooserTest, AnEmptyChooserShowsNothingAndIgnoresSteps)
{
    // Built without Make, which would add the three options.
    auto* chooser = new cGUIChooser(m_Group.get(), m_Movie, Qv::PureString("Root.Left"), {}, 3, -1.0f);
    chooser->PostInitialize();
    chooser->Activate();
    Run(chooser, 10);
    EXPECT_EQ(chooser->GetSelected(), -1);
    chooser->SetSelected(1);
    // With no options there is nothing to wrap to, so the selection stays at -1, the value for
    // none.
    EXPECT_EQ(chooser->GetSelected(), -1);
    GUI::sButtonEventData next = Button(5);
    // The next code is consumed even when there is nothing to step through, so it is not passed on
    // as unhandled.
    EXPECT_TRUE(chooser->OnButtonEvent(next));
    EXPECT_EQ(chooser->GetSelected(), -1);
    EXPECT_EQ(chooser->GetSelectedData(), -1);
    EXPECT_TRUE(m_Group->events.empty());
    EXPECT_EQ(chooser->GetOptionName(-1).length(), 0);
}

TEST_F(ChooserTest, MissingNodesOrAnOddAlignmentLeaveItInert)
{
    // In turn: an alignment that is not supported, no Anim child, no Option child, and a path the
    // movie does not have.
    for (const char* node : {"Root.Odd", "Root.NoAnim", "Root.NoOption", "Root.Nowhere"}) {
        SCOPED_TRACE(node);
        // Made anew for each node and before the chooser, so the count covers the errors of this
        // one's construction and setup.
        widgetkit::ErrorCapture capture;
        cGUIChooser* chooser = Make(node);
        EXPECT_TRUE(chooser->IsInert());
        EXPECT_EQ(capture.m_Errors.size(), 1u) << "one line";
        // From here on the calls only have to come through without a crash: an inert chooser still
        // gets the whole cycle of activation, steps and deactivation from its owner.
        chooser->Activate();
        Run(chooser, 5);
        chooser->SetSelected(1);
        GUI::sButtonEventData next = Button(5);
        chooser->OnButtonEvent(next);
        chooser->Deactivate();
        Run(chooser, 5);
        chooser->Deactivated();
    }
}

// Reuses the movie, the strings and the helpers; only the reading direction reported to the base
// fixture differs.
class ChooserRightToLeftTest : public ChooserTest {
protected:
    bool RightToLeft() const override { return true; }
};

TEST_F(ChooserRightToLeftTest, TheOptionStandsLeftOfTheName)
{
    cGUIChooser* chooser = Make("Root.Left");
    Idle(chooser);
    const float o = chooser->GetOptionWidth();
    // The block still starts at the left edge, -2.0, but now with the option. The name follows
    // after the option's width and the gap: with o = 0.5 it stands at -1.45.
    EXPECT_NEAR(chooser->GetOptionX(), -2.0f, 1e-4f);
    EXPECT_NEAR(chooser->GetNameX(), -2.0f + o + 0.05f, 1e-4f);
    EXPECT_LT(chooser->GetOptionX(), chooser->GetNameX());
}
