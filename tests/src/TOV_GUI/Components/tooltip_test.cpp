// The component tooltip on its sample movie: a simple button that owns a
// tooltip, touched through the screen's touch handler (the tooltip comes
// first and never takes a touch), with the menu sounds recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/GUIComponentTooltip.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "buttontest.h"
#include "tovwidgets.h"

namespace {

// The sample button's centre.
constexpr float kTipButtonX = 0.0f;
constexpr float kTipButtonY = -0.4f;

// A UTF-16 literal as the texts' string form.
Qv::PureUcs2 U(const char16_t* text)
{
    Qv::s32 n = 0;
    // Counts UTF-16 units up to the terminator, so a character outside the basic plane counts as
    // two. The callers pass literals, whose characters stay in place for the whole run.
    while (text[n] != 0)
        ++n;
    return Qv::PureUcs2(reinterpret_cast<const Qv::u16*>(text), n);
}

// A button that owns a tooltip over its area, as components do.
class TipButton : public cSimpleGUIButtonComponent {
public:
    using cSimpleGUIButtonComponent::cSimpleGUIButtonComponent;

    void SetupNodes() override
    {
        // The base class goes first, because the tooltip is set up on the button's area node.
        cSimpleGUIButtonComponent::SetupNodes();
        m_Tip.SetupNodes(m_Owner, m_Area);
    }
    void Activate() override
    {
        cSimpleGUIButtonComponent::Activate();
        m_Tip.Activate();
    }
    void Deactivate() override
    {
        // The reverse of Activate: the tooltip goes down while the button it belongs to is still
        // active.
        m_Tip.Deactivate();
        cSimpleGUIButtonComponent::Deactivate();
    }
    void Update(float dt) override { m_Tip.UpdateTooltip(dt); }
    // The tooltip watches the touches before the button takes them.
    void AddTo(GUI::cGUITouchHandler* handler) override
    {
        // The order of registration decides who sees a touch first. The tooltip does not take
        // touches, so the button still receives them afterwards.
        m_Tip.AddTo(handler);
        cSimpleGUIButtonComponent::AddTo(handler);
    }

    cGUIComponentTooltip m_Tip;
};

class Tooltip : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "tooltip_sample.cfg"; }

    TipButton* Make(const char* path, bool tapSwitch)
    {
        // The path is kept in m_Paths, so its characters are still there after this function
        // returns.
        m_Paths.emplace_back(path);
        auto* b = new TipButton(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), 7);
        // The tap switch and the delay are set before the component is started.
        b->m_Tip.Init(tapSwitch, cGUIComponentTooltip::DefaultDelay);
        return b;
    }
    TipButton* StartWith(bool tapSwitch)
    {
        TipButton* b = Make("Root.Button", tapSwitch);
        Start();
        // The text comes after Start, when the tooltip has bound its nodes.
        b->m_Tip.SetText(U(u"Press to start"));
        return b;
    }
    // The finger stays on the button for the frames.
    void Hold(int id, int frames)
    {
        // Each round sends a Move and runs one frame, so the count is also the time: 30 frames are
        // half a second.
        for (int i = 0; i < frames; ++i) {
            Touch(id, GUI::sTouchEventData::Move, kTipButtonX, kTipButtonY);
            Frame();
        }
    }
    void Press(int id)
    {
        Touch(id, GUI::sTouchEventData::Begin, kTipButtonX, kTipButtonY);
        Gesture(id, GUI::GESTURE_DOWN);
        // This frame already counts towards the delay, so a Press followed by Hold(1, 26) makes 27
        // frames.
        Frame();
    }
    void Lift(int id)
    {
        Touch(id, GUI::sTouchEventData::End, kTipButtonX, kTipButtonY);
        Frame();
    }
    // What a tap on the button gives.
    void TapButton(int id, float y = kTipButtonY)
    {
        Touch(id, GUI::sTouchEventData::Begin, kTipButtonX, y);
        Gesture(id, GUI::GESTURE_DOWN);
        Frame();
        Touch(id, GUI::sTouchEventData::Move, kTipButtonX, y);
        Gesture(id, GUI::GESTURE_TAP);
        // No frame follows the End, so a caller sees the state as the tap left it, before any
        // update.
        Touch(id, GUI::sTouchEventData::End, kTipButtonX, y);
    }
    // Frames until the state is reached (at most 5 s); false when it is not.
    bool FramesUntil(const cGUIComponentTooltip& tip, int state)
    {
        for (int i = 0; i < 300 && tip.GetState() != state; ++i)
            Frame();
        return tip.GetState() == state;
    }
    int Pops() const
    {
        int n = 0;
        for (const std::string& s : m_Sfx->plays)
            n += s == "popup";
        return n;
    }
    static bool Visible(const cGUIQVMovieNodeOwner& owner) { return owner.GetNode()->IsVisible(); }
    bool Clicked() const
    {
        for (const auto& e : m_Group->events) {
            // The first number of a recorded event is its kind, and 0 is the button's click.
            if (e.first == 0)
                return true;
        }
        return false;
    }
};

TEST_F(Tooltip, BindsItsNodesAndStartsHidden)
{
    TipButton* b = StartWith(false);
    const cGUIComponentTooltip& tip = b->m_Tip;
    ASSERT_TRUE(tip.HasTooltip());
    EXPECT_TRUE(tip.GetAnim().AsAnim() != nullptr);
    EXPECT_TRUE(tip.IsActive());
    EXPECT_EQ(tip.GetState(), cGUIComponentTooltip::eState_Hidden);
    EXPECT_FALSE(Visible(tip.GetRoot()));
    EXPECT_FALSE(Visible(tip.GetText())) << "the text waits for the tooltip";
    EXPECT_FLOAT_EQ(tip.GetDelay(), 0.5f);
    // An empty text is set without the tooltip being shown; the text node must still be bound and
    // stay hidden.
    b->m_Tip.SetText(Qv::PureUcs2());
    const cRenderableTextObject* text = tip.GetText().AsText();
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(Visible(tip.GetText()));
}

TEST_F(Tooltip, AFingerLeavingBeforeTheDelayShowsNothing)
{
    TipButton* b = StartWith(false);
    Press(1);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Waiting);
    EXPECT_TRUE(b->IsFocused()) << "the button under the tooltip gets the touch";
    Hold(1, 26); // 0.45 s in all
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Waiting);
    Lift(1);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hidden);
    // A second more than covers the delay, so a timer that kept running after the finger left
    // would be noticed.
    Frames(60);
    EXPECT_EQ(Pops(), 0);
    EXPECT_FALSE(Visible(b->m_Tip.GetRoot()));
}

TEST_F(Tooltip, ARestingFingerShowsItUntilItLeaves)
{
    TipButton* b = StartWith(false);
    Press(1);
    // With the frame in Press this is 32 frames, 0.53 s, just past the delay of 0.5 s.
    Hold(1, 31);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Showing);
    EXPECT_TRUE(Visible(b->m_Tip.GetRoot()));
    EXPECT_TRUE(Visible(b->m_Tip.GetText()));
    EXPECT_EQ(Pops(), 1);
    Hold(1, 30);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Shown);
    Hold(1, 120);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Shown) << "steady while the finger stays";
    Lift(1);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hiding);
    ASSERT_TRUE(FramesUntil(b->m_Tip, cGUIComponentTooltip::eState_Hidden));
    EXPECT_FALSE(Visible(b->m_Tip.GetRoot()));
    EXPECT_EQ(Pops(), 1);
}

TEST_F(Tooltip, WithTheTapSwitchATapShowsItForThreeSeconds)
{
    TipButton* b = StartWith(true);
    TapButton(1);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Showing);
    EXPECT_TRUE(b->m_Tip.IsShownByTap());
    EXPECT_EQ(Pops(), 1);
    // A tap that opens the tooltip must not also click the button beneath it.
    EXPECT_FALSE(Clicked()) << "the tap was the tooltip's";
    Frame();
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Showing) << "lifting the finger keeps it";
    ASSERT_TRUE(FramesUntil(b->m_Tip, cGUIComponentTooltip::eState_TapShown));
    Frames(170); // 2.83 s
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_TapShown);
    // 170 + 12 = 182 frames are 3.03 s, so the three seconds end between the two checks.
    Frames(12);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hiding);
    ASSERT_TRUE(FramesUntil(b->m_Tip, cGUIComponentTooltip::eState_Hidden));
    EXPECT_FALSE(b->m_Tip.IsShownByTap());
}

TEST_F(Tooltip, ATouchElsewhereHidesATapShownTooltip)
{
    TipButton* b = StartWith(true);
    TapButton(1);
    Frames(3);
    // The point lies off the button. The state is checked without a frame in between, so the touch
    // itself starts the hiding and no update is needed.
    Touch(2, GUI::sTouchEventData::Begin, 3.0f, 3.0f);
    Gesture(2, GUI::GESTURE_DOWN);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hiding);
    ASSERT_TRUE(FramesUntil(b->m_Tip, cGUIComponentTooltip::eState_Hidden));
}

TEST_F(Tooltip, WithoutTheSwitchTapsDoNothingAndTheButtonClicks)
{
    TipButton* b = StartWith(false);
    // The finger is down for a single frame, far less than the delay, so neither waiting nor the
    // tap can bring the tooltip up.
    TapButton(1);
    Frames(60);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hidden);
    EXPECT_EQ(Pops(), 0);
    EXPECT_TRUE(Clicked());
}

TEST_F(Tooltip, ReturningWhileItHidesReversesTheClipAndWaitsAgain)
{
    TipButton* b = StartWith(false);
    Press(1);
    Hold(1, 60);
    ASSERT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Shown);
    Lift(1);
    ASSERT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hiding);
    cGameGUIQVAnim* anim = b->m_Tip.GetAnim().AsAnim();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_Clip, 1);
    // Two frames leave the hide clip part of the way through, so there is something to reverse
    // when the second finger arrives.
    Frames(2);
    Touch(2, GUI::sTouchEventData::Begin, kTipButtonX, kTipButtonY);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Waiting);
    EXPECT_TRUE(anim->m_Playing);
    EXPECT_TRUE(anim->m_Reverse) << "the hide clip runs back";
    Gesture(2, GUI::GESTURE_DOWN);
    Frame();
    // The wait starts afresh: one frame and 25 more are 0.43 s, still too short, and the next 6
    // bring it to 0.53 s. The reappearance plays the sound a second time.
    Hold(2, 25);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Waiting);
    Hold(2, 6);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Showing);
    EXPECT_EQ(Pops(), 2);
}

TEST_F(Tooltip, AFingerEnteringATapShownTooltipMakesItSteady)
{
    TipButton* b = StartWith(true);
    TapButton(1);
    ASSERT_TRUE(FramesUntil(b->m_Tip, cGUIComponentTooltip::eState_TapShown));
    Press(2);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Shown);
    EXPECT_FALSE(b->m_Tip.IsShownByTap());
    // Four seconds, longer than a tapped tooltip lasts. It stays because a resting finger now
    // holds it, and it goes when that finger lifts.
    Hold(2, 240);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Shown);
    Lift(2);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hiding);
}

TEST_F(Tooltip, DeactivationHidesIt)
{
    TipButton* b = StartWith(false);
    Press(1);
    Hold(1, 40);
    ASSERT_TRUE(Visible(b->m_Tip.GetRoot()));
    // Deactivation hides the tooltip at once, without playing the hide clip through frames, and a
    // new activation starts from the hidden state.
    b->Deactivate();
    EXPECT_FALSE(Visible(b->m_Tip.GetRoot()));
    EXPECT_FALSE(b->m_Tip.IsActive());
    b->Activate();
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hidden);
    EXPECT_FALSE(Visible(b->m_Tip.GetRoot()));
}

// A component without "Tooltip", or whose "Tooltip" lacks a child, has an
// inert tooltip: it takes no touches and never shows.
void ExpectInert(Tooltip& t, TipButton* b)
{
    t.Start();
    EXPECT_FALSE(b->m_Tip.HasTooltip());
    EXPECT_FALSE(b->m_Tip.IsActive());
    // Setting a text must do no harm even when there is no text node to take it.
    b->m_Tip.SetText(U(u"x"));
    t.TapButton(1, -1.2f); // the second place
    t.Frames(60);
    EXPECT_EQ(b->m_Tip.GetState(), cGUIComponentTooltip::eState_Hidden);
    EXPECT_EQ(t.Pops(), 0);
    EXPECT_TRUE(t.Clicked()) << "the button still works";
}

// The tap switch is on, so a working tooltip would come up on the tap; staying hidden is then
// really due to the missing node.
TEST_F(Tooltip, WithoutItsNodeItIsInert) { ExpectInert(*this, Make("Root.Plain", true)); }

// Here the tooltip node exists but its text child does not, and the whole tooltip has to stay out
// of use instead of showing without a text.
TEST_F(Tooltip, WithoutItsTextNodeItIsInert) { ExpectInert(*this, Make("Root.Broken", true)); }

} // namespace
