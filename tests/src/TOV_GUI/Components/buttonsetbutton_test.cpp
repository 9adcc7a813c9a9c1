// The button-set button on the sample button row: its edge cases as one
// table (touches through the screen's touch handler, menu sounds recorded),
// the layout object's measure and placement, the multi-screen button's
// shared navigation node, and creation by class name.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RTISystem/ConfigSerializer.h"
#include "base/config.h"
#include "TOV_GUI/Components/ButtonSetButton.h"
#include "TOV_GUI/Components/GUIQVPlaneButton.h"
#include "TOV_GUI/Components/METROButtonComponent.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "buttontest.h"
#include "render/effectmaterial.h"
#include "tovwidgets.h"

namespace {

using buttontest::kButtonX;

using Events = std::vector<std::pair<int, int>>;

// A button that says it is 1.0 by 0.5 units, whatever its area.
class UnitButton : public cButtonSetButton {
public:
    using cButtonSetButton::cButtonSetButton;
    // A natural size of 1.0 by 0.5 units measures as 100 by 50 in layout units, hundredths of a
    // unit, so the expected scales below are easy to follow.
    float GetWidth() const override { return 1.0f; }
    float GetHeight() const override { return 0.5f; }
};

// Puts cButtonSetButton objects on the sample row and drives them by touches, gestures, keys and
// frames; the group records each event as a pair of event and button id, and m_Sfx the sounds.
// Button n gets the id 10 + n, so the first one sends 11. In the pairs, 1 comes when a button
// takes focus, 0 is its click and 2 comes when it loses the focus again. A test that runs frames
// adds its buttons before Start(), and calls Settle() where the opening animation must be over.
class ButtonSet : public buttontest::ButtonTest {
public:
    cButtonSetButton* Add(int n, float delay = 0.0f)
    {
        return new cButtonSetButton(m_Group.get(), m_Movie, PathOf(n), 10 + n, delay);
    }
    // Puts the buttons into one navigation layout (not showing focus).
    void Link(cButtonSetButton* a, cButtonSetButton* b) { m_Layout.SetHLink(&a->GetNavNode(), &b->GetNavNode()); }
    // The finger stays on the button for the frames (its moves confirm it).
    void Hold(int id, float x, int frames, float dt = 1.0f / 60.0f)
    {
        // The Move comes before each frame because a touch that nothing confirms counts as having
        // left the button.
        for (int i = 0; i < frames; ++i) {
            Touch(id, GUI::sTouchEventData::Move, x);
            Frame(dt);
        }
    }
    int Count(const std::string& sound) const
    {
        int n = 0;
        for (const std::string& s : m_Sfx->plays)
            n += s == sound;
        return n;
    }
    static int ClipOf(cButtonSetButton* b, const char* name)
    {
        cGameGUIQVAnim* anim = b->m_Anim.AsAnim();
        // -2 stands for no animation, so it can't equal a clip index in a comparison.
        return anim && anim->m_Animation ? anim->m_Animation->findClipIndexByName(Qv::PureString(name)) : -2;
    }

    GUI::cGUINavigationLayout m_Layout;
};

// --- the edge cases ------------------------------------------------------------

struct EdgeCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    void (*run)(ButtonSet& t);
};

class ButtonSetEdges : public ButtonSet, public ::testing::WithParamInterface<EdgeCase> {
public:
};

// The cast is right only for a ButtonSetEdges object, which Behaves passes as *this.
ButtonSetEdges& Of(ButtonSet& t) { return static_cast<ButtonSetEdges&>(t); }

// Each row runs as a test of its own with a fresh fixture, so rows share no state. A failed ASSERT
// ends the row's lambda, and with it the test body.
const EdgeCase kEdgeCases[] = {
    {"TapWithHitClipSelectsClicksAndRests",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         cButtonSetButton* other = t.Add(2);
         t.Link(b, other);
         t.Start();
         t.Settle();
         ASSERT_GE(b->m_HitClip, 0);
         EXPECT_EQ(b->GetState(), 0);
         t.Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
         EXPECT_EQ(b->GetState(), 3); // not 4: pressing is reached only from 3
         EXPECT_EQ(t.m_Group->events, (Events{{1, 11}}));
         t.Frame();
         t.Touch(1, GUI::sTouchEventData::Move, kButtonX[0]);
         // The tap itself sends the click while the finger is still down; the End that follows
         // only takes the focus away and adds no second click.
         t.Gesture(1, GUI::GESTURE_TAP);
         EXPECT_EQ(t.m_Group->events, (Events{{1, 11}, {0, 11}}));
         EXPECT_EQ(t.Count("gomb_megnyomas"), 1);
         t.Touch(1, GUI::sTouchEventData::End, kButtonX[0]);
         EXPECT_EQ(b->GetState(), 0);
         EXPECT_EQ(t.m_Group->events, (Events{{1, 11}, {0, 11}, {2, 11}}));
     }},
    {"ClickAfterSoundWaitsForTheSound",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         t.Link(b, t.Add(2));
         b->m_ClickAfterSound = true;
         t.Start();
         t.Settle();
         t.Tap(1, kButtonX[0]);
         EXPECT_EQ(t.Count("gomb_megnyomas"), 1);
         EXPECT_EQ(b->GetState(), 6);
         EXPECT_EQ(t.m_Group->events, (Events{{1, 11}, {2, 11}})); // no click yet
         // Five frames pass without the sound ending, so it is the sound and not time that holds
         // the click back.
         t.Frames(5);
         EXPECT_EQ(t.m_Group->events.size(), 2u);
         // Marks the sounds as finished; the button notices in its next update and only then sends
         // the click.
         t.m_Sfx->FinishAll();
         t.Frame();
         EXPECT_EQ(t.m_Group->events, (Events{{1, 11}, {2, 11}, {0, 11}}));
         EXPECT_EQ(b->GetState(), 0);
         EXPECT_FALSE(b->IsClickPending());
     }},
    {"ReleaseAfterTheTooltipShowedIsNoClick",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         t.Start();
         t.Settle();
         ASSERT_TRUE(b->m_Tooltip.IsValid());
         t.Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
         t.Hold(1, kButtonX[0], 36); // 0.6 s
         // After 0.6 s the tooltip has opened, so the same tap that is a click in the first row is
         // refused here.
         EXPECT_GE(b->GetTooltipState(), 2);
         EXPECT_EQ(t.Count("popup"), 1);
         t.Gesture(1, GUI::GESTURE_TAP);
         t.Touch(1, GUI::sTouchEventData::End, kButtonX[0]);
         for (const auto& [event, id] : t.m_Group->events)
             EXPECT_NE(event, 0);
         EXPECT_EQ(b->GetTooltipState(), 4); // hiding again
     }},
    {"DelayOfHalfASecondShowsNoInClip",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1, 0.5f);
         t.Start();
         EXPECT_EQ(b->GetState(), 2);
         // With this delay the button starts in state 2 without its "in" clip and is ready after
         // one frame.
         EXPECT_FALSE(b->m_Anim.AsAnim()->m_Playing);
         t.Frame();
         EXPECT_EQ(b->GetState(), 0);
     }},
    {"DelayOfAFifthStartsTheInClipThen",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1, 0.2f);
         t.Start();
         cGameGUIQVAnim* anim = b->m_Anim.AsAnim();
         EXPECT_EQ(b->GetState(), 1);
         EXPECT_EQ(anim->m_Clip, t.ClipOf(b, "in"));
         // 15 frames of 0.01 s make 0.15 s, short of the 0.2 s delay; six more make 0.21 s and
         // pass it.
         t.Frames(15, 0.01f);
         EXPECT_EQ(b->GetState(), 1);
         EXPECT_FALSE(anim->m_Playing);
         t.Frames(6, 0.01f);
         EXPECT_EQ(b->GetState(), 2);
         EXPECT_TRUE(anim->m_Playing);
         EXPECT_EQ(anim->m_Clip, t.ClipOf(b, "in"));
     }},
    {"SlideOffAndFlickSendNoClick",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         t.Link(b, t.Add(2));
         t.Start();
         t.Settle();
         t.Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
         t.Frame();
         t.Touch(1, GUI::sTouchEventData::Move, kButtonX[0] + 3.5f, 1.5f);
         t.Frame(); // nothing confirmed the touch: it left
         EXPECT_FALSE(b->IsFocused());
         t.Gesture(1, GUI::GESTURE_SCROLL_END);
         t.Touch(1, GUI::sTouchEventData::End, kButtonX[0] + 3.5f, 1.5f);
         t.Touch(2, GUI::sTouchEventData::Begin, kButtonX[0]);
         // Two held frames keep the second touch on the button, so the missing click is due to the
         // flick and not to leaving.
         t.Hold(2, kButtonX[0], 2);
         t.Gesture(2, GUI::GESTURE_FLICK_H);
         t.Touch(2, GUI::sTouchEventData::End, kButtonX[0]);
         for (const auto& [event, id] : t.m_Group->events)
             EXPECT_NE(event, 0);
         EXPECT_EQ(t.Count("gomb_megnyomas"), 0);
     }},
    {"PointerLeaveChangesNothing",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         t.Start();
         t.Settle();
         b->OnTouchEnter(-2);
         ASSERT_TRUE(b->IsFocused());
         EXPECT_EQ(b->GetState(), 3);
         // A finger that leaves takes the focus with it; the pointer, with the id -2, leaves it
         // where it is.
         b->OnTouchLeave(-2);
         EXPECT_TRUE(b->IsFocused());
         EXPECT_EQ(b->GetState(), 3);
     }},
    {"MeasureOfHalfTheWidthScalesByHalf",
     [](ButtonSet& base) {
         auto& t = Of(base);
         auto* b = new UnitButton(t.m_Group.get(), t.m_Movie, t.PathOf(1), 11, 0.0f);
         GUI::sGUILayoutMeasureParam param;
         // Only the width is fixed: 50 over the natural 100 gives 0.5, and the height follows as
         // 0.5 x 50 = 25.
         param.m_Axis[0] = {GUI::sGUILayoutMeasureParam::eMode_Exact, 50};
         b->GetLayoutObject().OnMeasure(param);
         EXPECT_TRUE(b->GetLayoutObject().IsScaled());
         EXPECT_FLOAT_EQ(b->GetLayoutObject().GetScale(), 0.5f);
         EXPECT_EQ(b->GetLayoutObject().m_MeasuredWidth, 50);
         EXPECT_EQ(b->GetLayoutObject().m_MeasuredHeight, 25);
     }},
    {"TranslationsAreRoundedToHundredths",
     [](ButtonSet&) {
         EXPECT_EQ(cLayoutButton::RoundTranslation(0.00004f), 0.0f);
         EXPECT_FLOAT_EQ(cLayoutButton::RoundTranslation(0.123f), 0.12f);
         // -0.125 lies exactly between -0.12 and -0.13, and halves go away from zero.
         EXPECT_FLOAT_EQ(cLayoutButton::RoundTranslation(-0.125f), -0.13f);
     }},
    {"PressableRepeatsFasterWhileHeld",
     [](ButtonSet& base) {
         auto& t = Of(base);
         auto* b = new cPressableGUIButton(t.m_Group.get(), t.m_Movie, t.PathOf(1), 11, 0.0f);
         t.Start();
         t.Settle();
         std::vector<float> times;
         // Frames of 1/128 s: the clock adds up without rounding.
         const float dt = 1.0f / 128.0f;
         float now = 0.0f;
         t.Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
         t.Gesture(1, GUI::GESTURE_DOWN);
         // Events are collected before the frame and stamped with the time so far, so the click of
         // the press itself counts as 0.0 and the last frame's events are still read before the
         // loop ends.
         while (true) {
             for (const auto& [event, id] : t.m_Group->events) {
                 if (event == 0)
                     times.push_back(now);
             }
             t.m_Group->events.clear();
             if (now >= 1.5f)
                 break;
             // Confirms the touch for the coming frame; without it the button would lose the
             // finger and stop repeating.
             t.Touch(1, GUI::sTouchEventData::Move, kButtonX[0]);
             t.Frame(dt);
             now += dt;
         }
         t.Touch(1, GUI::sTouchEventData::End, kButtonX[0]);
         EXPECT_FALSE(b->IsPressed());
         // The gaps are 0.5, 0.5, 0.3 and 0.18 s: from the third on, each is 0.6 of the one
         // before. A repeat can only fall on a frame, hence the tolerance of two frames, about
         // 0.016 s.
         const std::vector<float> expected = {0.0f, 0.5f, 1.0f, 1.3f, 1.48f};
         ASSERT_EQ(times.size(), expected.size()) << ::testing::PrintToString(times);
         for (size_t i = 0; i < times.size(); ++i)
             EXPECT_NEAR(times[i], expected[i], 2 * dt) << i;
         // No click on release.
         t.Frame();
         EXPECT_TRUE(t.m_Group->events.empty() || t.m_Group->events.back().first != 0);
     }},
    {"SetColorSplitsTheChannels",
     [](ButtonSet& base) {
         auto& t = Of(base);
         cButtonSetButton* b = t.Add(1);
         t.Start();
         // Red is in bits 16 to 23, green in 8 to 15, blue in the lowest eight. Each is divided by
         // 255 on its way to the material's parameter: 255 gives 1.0, 128 gives 0.502.
         b->SetColor((255u << 16) | (128u << 8) | 0u);
         auto* effect = static_cast<Qv::EffectMaterial*>(b->m_Icon.AsMaterial(0));
         ASSERT_NE(effect, nullptr);
         const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString("color"));
         ASSERT_GE(index, 0);
         EXPECT_FLOAT_EQ(effect->m_parameters[index].floatAt(0), 1.0f);
         EXPECT_NEAR(effect->m_parameters[index].floatAt(1), 0.502f, 0.001f);
         EXPECT_FLOAT_EQ(effect->m_parameters[index].floatAt(2), 0.0f);
     }},
};

TEST_P(ButtonSetEdges, Behaves) { GetParam().run(*this); }

INSTANTIATE_TEST_SUITE_P(Table, ButtonSetEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// --- layout -----------------------------------------------------------------------

TEST_F(ButtonSet, MeasureModesScaleBySmallerFactor)
{
    auto* b = new UnitButton(m_Group.get(), m_Movie, PathOf(1), 11, 0.0f);
    struct Row {
        int widthMode, width, heightMode, height;
        bool scaled;
        float scale;
        int measuredWidth, measuredHeight;
    };
    using P = GUI::sGUILayoutMeasureParam;
    // The natural size is 100 x 50. Exact sets a factor on its axis, up or down: 200 wide gives 2.
    // AtMost only shrinks, so limits of 200 x 80 change nothing. With limits on both axes the
    // smaller factor counts for both: 80 x 20 gives 0.8 and 0.4, so 0.4 and a size of 40 x 20; 50
    // x 40 gives 0.5 and 0.8, so 0.5 and 50 x 25.
    const Row rows[] = {
        {P::eMode_Unconstrained, 0, P::eMode_Unconstrained, 0, false, 1.0f, 100, 50},
        {P::eMode_Exact, 100, P::eMode_Unconstrained, 0, false, 1.0f, 100, 50},
        {P::eMode_Exact, 200, P::eMode_Unconstrained, 0, true, 2.0f, 200, 100},
        {P::eMode_AtMost, 200, P::eMode_AtMost, 80, false, 1.0f, 100, 50},
        {P::eMode_AtMost, 80, P::eMode_AtMost, 20, true, 0.4f, 40, 20},
        {P::eMode_Exact, 50, P::eMode_Exact, 40, true, 0.5f, 50, 25},
        {P::eMode_Unconstrained, 0, P::eMode_Exact, 25, true, 0.5f, 50, 25},
    };
    for (const Row& row : rows) {
        P param;
        param.m_Axis[0] = {row.widthMode, row.width};
        param.m_Axis[1] = {row.heightMode, row.height};
        // The same button is measured for each row, so the scale must come out fresh: the fourth
        // row expects 1 straight after a 2.
        b->GetLayoutObject().OnMeasure(param);
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        EXPECT_EQ(b->GetLayoutObject().IsScaled(), row.scaled);
        EXPECT_NEAR(b->GetLayoutObject().GetScale(), row.scale, 1e-6f);
        EXPECT_EQ(b->GetLayoutObject().m_MeasuredWidth, row.measuredWidth);
        EXPECT_EQ(b->GetLayoutObject().m_MeasuredHeight, row.measuredHeight);
    }
}

TEST_F(ButtonSet, AnUnknownMeasureModeStops)
{
    auto* b = new UnitButton(m_Group.get(), m_Movie, PathOf(1), 11, 0.0f);
    GUI::sGUILayoutMeasureParam param;
    param.m_Axis[0] = {3, 10};
    // The statement runs in a child process; the test passes if that process dies with "measure
    // mode" in its error output.
    EXPECT_DEATH(b->GetLayoutObject().OnMeasure(param), "measure mode");
}

TEST_F(ButtonSet, LayoutPlacesTheCentreAndScalesAboutIt)
{
    auto* b = new UnitButton(m_Group.get(), m_Movie, PathOf(1), 11, 0.0f);
    cLayoutButton& layout = b->GetLayoutObject();
    layout.OnMeasure(GUI::sGUILayoutMeasureParam{});
    // 10 and 20 are hundredths, with y growing downwards, while the matrix has y upwards and holds
    // the centre: 0.10 + 1.0 / 2 = 0.6 and -0.20 - 0.5 / 2 = -0.45.
    Qv::Matrix_float m = layout.MakeLayoutMatrix(10, 20);
    // Corner (0.1, -0.2) moved by half the size.
    EXPECT_FLOAT_EQ(m.m[12], 0.6f);
    EXPECT_FLOAT_EQ(m.m[13], -0.45f);
    EXPECT_FLOAT_EQ(m.m[0], 1.0f);
    GUI::sGUILayoutMeasureParam half;
    half.m_Axis[0] = {GUI::sGUILayoutMeasureParam::eMode_Exact, 50};
    layout.OnMeasure(half);
    // The matrix uses the scale of the last OnMeasure(), so the order of the two calls matters. At
    // 0.5 the button is 0.5 by 0.25, and its centre lies 0.25 right of the corner and 0.125 below
    // it.
    m = layout.MakeLayoutMatrix(0, 0);
    EXPECT_FLOAT_EQ(m.m[0], 0.5f);
    EXPECT_FLOAT_EQ(m.m[5], 0.5f);
    EXPECT_FLOAT_EQ(m.m[12], 0.25f);
    EXPECT_FLOAT_EQ(m.m[13], -0.13f); // -0.125 rounded away from zero
}

TEST_F(ButtonSet, LayoutHangsTheButtonUnderTheSpace)
{
    cButtonSetButton* b = Add(1);
    Start();
    auto* root = static_cast<cGUIQVModelNode*>(m_Movie->GetNode(Qv::PureString("Root")));
    Qv::Fp::Space* slot = root->FindSpaceByName(Qv::PureString("Slot3"));
    ASSERT_NE(slot, nullptr);
    GUI::sGUILayoutRefPosition position;
    // The corner half a button up and left of the slot (y grows downwards).
    position.m_X = -80;
    position.m_Y = -25;
    position.m_Space = slot;
    b->GetLayoutObject().OnMeasure(GUI::sGUILayoutMeasureParam{});
    b->GetLayoutObject().OnLayout(position, GUI::sGUILayoutSize{});
    // The area's centre is now the slot's origin.
    GUI::sTouchEventData touch;
    touch.m_RayOrigin[0] = kButtonX[2];
    // The touch is a ray that starts at z = 2 and runs 4 units down to z = -2, so it crosses z = 0
    // on the way.
    touch.m_RayOrigin[2] = 2.0f;
    touch.m_RayDirection[2] = -4.0f;
    EXPECT_TRUE(b->CheckTouch(touch));
    // The old place no longer answers: the touch area moved together with the button.
    touch.m_RayOrigin[0] = kButtonX[0];
    EXPECT_FALSE(b->CheckTouch(touch));
}

// --- keys, focus and life cycle ------------------------------------------------

TEST_F(ButtonSet, AcceptPressesAndClicksOnlyWhenSettled)
{
    cButtonSetButton* b = Add(1);
    Start();
    GUI::sButtonEventData press;
    Frame();
    EXPECT_FALSE(b->OnButtonEvent(press)); // still appearing
    Settle();
    b->OnFocused();
    Settle();
    EXPECT_TRUE(b->OnButtonEvent(press));
    // An accept key clicks at once and leads to state 5, unlike a touch, which waits for the tap
    // gesture.
    EXPECT_EQ(b->GetState(), 5);
    EXPECT_EQ(m_Group->events, (Events{{1, 11}, {0, 11}}));
    GUI::sButtonEventData back;
    back.m_Button = GUI::GUI_BUTTON_BACK;
    // Back to rest, so that the refusal below is due to the back key and not to the press still
    // running.
    Settle();
    EXPECT_FALSE(b->OnButtonEvent(back));
    // In click-after-sound mode the key waits for the sound as well.
    b->m_ClickAfterSound = true;
    EXPECT_TRUE(b->OnButtonEvent(press));
    EXPECT_EQ(b->GetState(), 6);
    Frame();
    EXPECT_EQ(m_Group->events.size(), 2u);
    m_Sfx->FinishAll();
    Frame();
    EXPECT_EQ(m_Group->events.back(), std::make_pair(0, 11));
}

TEST_F(ButtonSet, DeactivationPlaysOutAndResets)
{
    cButtonSetButton* b = Add(1);
    Start();
    Settle();
    b->m_UserValue = 7;
    b->OnFocused();
    // Activity and focus end inside the call, but the button still has its "out" clip to play;
    // Settle() below runs it to its end.
    m_Group->Deactivate();
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(b->GetState(), 1); // waiting for the "out" clip
    EXPECT_EQ(b->m_Anim.AsAnim()->m_Clip, ClipOf(b, "out"));
    Settle();
    EXPECT_FALSE(m_Group->IsProcessing());
    // The second step, taken once the clip has ended: after it the user value is reset and the
    // node hidden.
    m_Group->Deactivated();
    EXPECT_EQ(b->m_UserValue, 0);
    EXPECT_FALSE(b->GetOwner().GetNode()->IsVisible());
    // Reusable: activation finds its clips again.
    m_Group->Activate();
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(b->GetOwner().GetNode()->IsVisible());
}

TEST_F(ButtonSet, MissingRequiredNodesLeaveTheButtonInert)
{
    // "Root.Button1.Icon" is a plane: no "Anim" or "Area" below it.
    auto* b = new cButtonSetButton(m_Group.get(), m_Movie, Qv::PureString("Root.Button1.Icon"), 11, 0.0f);
    Start();
    EXPECT_FALSE(b->IsUsable());
    EXPECT_FALSE(b->IsActive());
    Frames(3);
    GUI::sButtonEventData press;
    EXPECT_FALSE(b->OnButtonEvent(press));
    EXPECT_TRUE(m_Group->events.empty());
}

TEST_F(ButtonSet, TooltipTextComesFromTheDataNode)
{
    cButtonSetButton* b = Add(1);
    Start();
    const Qv::PureUcs2 text = b->GetTooltip();
    const Qv::PureUcs2 expected = GUI::gGUI.GetParamHolder()->GetText(Qv::PureString("BUTTON_TOOLTIP"));
    EXPECT_EQ(text.length(), expected.length());
}

TEST_F(ButtonSet, MultiScreenButtonTakesItsFocusFromTheScreensNode)
{
    auto* b = new cGUIMultiScreenButton(m_Group.get(), m_Movie, PathOf(1), 11, 0.0f);
    cButtonSetButton* other = Add(2);
    cGUIMultiScreenButton::cScreenNavNode screenNode;
    // The layout knows the screen's node and not the button's own, so focus can reach the button
    // only through the shared one.
    m_Layout.SetHLink(&screenNode, &other->GetNavNode());
    Start();
    Settle();
    b->SetScreenNavNode(&screenNode);
    EXPECT_EQ(screenNode.GetButton(), b);
    m_Layout.SetFocused(&other->GetNavNode());
    Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
    EXPECT_EQ(m_Layout.GetFocusedNode(), &screenNode);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_TRUE(screenNode.IsFocused());
    EXPECT_TRUE(screenNode.IsNavigationActive());
    // The node has a switch of its own: disabled, it is closed to navigation though nothing
    // changed on its button.
    screenNode.SetEnabled(false);
    EXPECT_FALSE(screenNode.IsNavigationActive());
    Touch(1, GUI::sTouchEventData::End, kButtonX[0]);
    EXPECT_FALSE(b->IsFocused());
    // Detached, the button focuses by itself and leaves the layout alone.
    b->ClearScreenNavNode();
    m_Layout.SetFocused(&other->GetNavNode());
    Touch(2, GUI::sTouchEventData::Begin, kButtonX[0]);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(m_Layout.GetFocusedNode(), &other->GetNavNode());
    // A node that goes first is forgotten by its button.
    {
        // Destroyed at the end of the block while still attached; its destructor must clear the
        // button's pointer, or that would dangle.
        cGUIMultiScreenButton::cScreenNavNode shortLived;
        b->SetScreenNavNode(&shortLived);
    }
    EXPECT_EQ(b->GetScreenNavNode(), nullptr);
}

// --- class names -------------------------------------------------------------------

TEST(ButtonClasses, CreatableNamesMakeTheirClassWithBasesAndInterfaces)
{
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR); // the class registry filled
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    const char* const names[] = {"cButtonSetButton", "cMETROButtonComponent", "cMETROBackButton",
                                 "cGUIMultiScreenButton", "cSimpleGUIButtonComponent", "cPressableGUIButton"};
    // Each made from a configuration, as a screen's file makes it.
    std::string text;
    // Gives one entry for each class, such as "MadecButtonSetButton = { Class = cButtonSetButton
    // }", which is looked up below by the same name.
    for (const char* name : names)
        text += std::string("Made") + name + " = { Class = " + name + " }\n";
    Qv::Config config;
    Qv::TextFileMessages messages;
    ASSERT_TRUE(config.load(Qv::PureString(text.c_str(), static_cast<Qv::s32>(text.size())), messages));
    cConfigSerializer serializer;
    serializer.Create(config);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        cObjectPtr object = serializer.GetObject(Qv::PureString((std::string("Made") + name).c_str()));
        ASSERT_FALSE(object.IsNull());
        EXPECT_EQ(object.m_Class, registry->GetClass(Qv::PureString(name)));
        EXPECT_TRUE(object.IsInstanceOf(&cGUIButtonComponent::s_ClassRTI));
        EXPECT_TRUE(object.IsInstanceOf(&cBasicNavComponent::s_ClassRTI));
        EXPECT_TRUE(object.IsInstanceOf(&GUI::cGUIComponent::s_ClassRTI));
        auto* button = object.Cast<cGUIButtonComponent>();
        ASSERT_NE(button, nullptr);
        cObjectPtr layout = object.GetInterface(&GUI::cGUILayoutObjectInterface::s_ClassRTI);
        // The layout interface is served by a member of the button and not by the button itself,
        // so its address is compared with the member's.
        EXPECT_EQ(layout.m_Object, static_cast<void*>(&button->m_LayoutObject));
        EXPECT_FALSE(object.GetInterface(&GUI::cGUITouchInputHandler::s_ClassRTI).IsNull());
        EXPECT_FALSE(object.GetInterface(&GUI::cGUINavigationNode::s_ClassRTI).IsNull());
        EXPECT_EQ(button->m_LayoutObject.GetOwner(), button);
        // Made by name, a button-set button starts its "in" clip at once.
        if (auto* set = dynamic_cast<cButtonSetButton*>(button)) {
            EXPECT_EQ(set->GetActivationDelay(), 0.0f);
        }
    }
    // The objects made from the configuration are deleted here through the roots; the ones created
    // directly from the registry further down are deleted one by one.
    for (cObjectPtr root : serializer.GetRoots())
        root.Delete();
    cObjectPtr back = registry->GetClass(Qv::PureString("cMETROBackButton"))->CreateObject();
    EXPECT_TRUE(back.IsInstanceOf(&cMETROButtonComponent::s_ClassRTI));
    back.Delete();
    for (const char* name : {"cGUIMultiScreenButton", "cPressableGUIButton"}) {
        cObjectPtr object = registry->GetClass(Qv::PureString(name))->CreateObject();
        EXPECT_TRUE(object.IsInstanceOf(&cButtonSetButton::s_ClassRTI)) << name;
        object.Delete();
    }
}

TEST(ButtonClasses, AbstractNamesAreRegisteredAndCreateNothing)
{
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cGUIButtonComponent", "cSimpleLabelButton", "cGUIQVPlaneButton", "cMenuSetBasicComponent"}) {
        cClassRTIBase* rti = registry->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr) << name;
        // Found by name, but through the abstract kind of class entry, whose CreateObject() stops
        // the program, as the last check shows.
        EXPECT_NE(dynamic_cast<tAbstractClassRTI*>(rti), nullptr) << name;
    }
    EXPECT_DEATH(registry->GetClass(Qv::PureString("cSimpleLabelButton"))->CreateObject(), "abstract");
}

} // namespace
