// The scrollable window on its sample movie: which contents scroll, drags
// and their ends, the fling and the coast, held buttons, the scroll
// gesture, the buttons inside the content, and the scroll bar's face, with
// touches through the screen's touch handler.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/ScrollableScreenComponent.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "buttontest.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;
// The first window's 3 x 2 rectangle is centred on the origin; the first
// button of its content sits 0.4 below its top at scroll position 0.
constexpr float kButtonY = 0.6f;

// Tests use the fixture in a fixed order: Make for each window, StartWindows, then finger and
// button input. The input helpers run updates themselves, so a state read after Down, MoveTo, Up
// or Hold already includes one update. GestureAt runs none, which lets a test see a speed before
// any braking.
class ScrollWindow : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "scrollwindow_sample.cfg"; }

    cScrollableScreenComponent* Make(const char* path, int id = 1)
    {
        // The path goes into m_Paths first and the component's name is built from that stored
        // string, not from the caller's pointer.
        m_Paths.emplace_back(path);
        m_Windows.push_back(
            new cScrollableScreenComponent(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), id));
        return m_Windows.back();
    }
    // The group started, and the windows' touch areas on the screen's
    // touch handler.
    void StartWindows()
    {
        Start();
        // Tests that have to act between PostInitialize and Activate do not use this helper and
        // write out the start steps themselves.
        for (cScrollableScreenComponent* w : m_Windows)
            w->AddTo(&m_Touch);
    }
    // A gesture of the finger at (x, y) with a ray into the movie.
    void GestureAt(int id, Qv::u32 kind, float x, float y, float dy = 0.0f)
    {
        GUI::sGestureData event;
        event.m_TouchId = static_cast<Qv::u32>(id);
        event.m_Type = kind;
        event.m_Flags = GUI::sGestureData::FlagRayValid;
        event.m_DeltaY = dy;
        event.m_RayOrigin[0] = x;
        event.m_RayOrigin[1] = y;
        // The ray starts at z 2 and runs 4 units towards negative z, so it crosses the plane z 0
        // halfway along.
        event.m_RayOrigin[2] = 2.0f;
        event.m_RayDirection[2] = -4.0f;
        m_Touch.OnGesture(event);
    }
    // The touch begins before its gesture is sent, so the finger is already known to the handler
    // when GESTURE_DOWN arrives with the same id.
    void Down(int id, float y, float x = 0.0f)
    {
        Touch(id, GUI::sTouchEventData::Begin, x, y);
        GestureAt(id, GUI::GESTURE_DOWN, x, y);
        Frame();
    }
    // The finger moves to y in one update.
    void MoveTo(int id, float y, float x = 0.0f)
    {
        Touch(id, GUI::sTouchEventData::Move, x, y);
        GestureAt(id, GUI::GESTURE_MOVE_V, x, y);
        Frame();
    }
    // The reverse order of Down: the gesture ends while the touch still exists, then the touch
    // itself ends. No still update comes first, so a finger that moved in the update before is
    // released with a fling.
    void Up(int id, float y, float x = 0.0f)
    {
        GestureAt(id, GUI::GESTURE_SCROLL_END, x, y);
        Touch(id, GUI::sTouchEventData::End, x, y);
        Frame();
    }
    // Down at from, moving in steps of 0.1 to to, held still for one update
    // and lifted.
    void Drag(int id, float from, float to)
    {
        Down(id, from);
        const float step = to > from ? 0.1f : -0.1f;
        float y = from;
        // Stopping within half a step keeps rounding in the repeated additions from adding or
        // losing a step: -0.9 to 0.9 takes 18 moves.
        while (std::fabs(to - y) > 0.05f) {
            y += step;
            MoveTo(id, y);
        }
        // Repeating the last position gives an update without movement, so the release that
        // follows starts no coast.
        MoveTo(id, y);
        Up(id, y);
    }
    // One Held event counts for one update. A button that stays down needs a call per update, and
    // a plain Frame afterwards acts as letting go.
    void Hold(cScrollableScreenComponent* w, Qv::u32 button)
    {
        GUI::sButtonEventData event;
        event.m_Type = GUI::sButtonEventData::Held;
        event.m_Button = button;
        w->OnButtonEvent(event);
        Frame();
    }
    bool FramesUntilIdle(const cScrollableScreenComponent* w)
    {
        // The limit of 300 updates turns a window that never comes to rest into a failed assertion
        // instead of an endless loop.
        for (int i = 0; i < 300 && w->GetState() != cScrollableScreenComponent::eState_Idle; ++i)
            Frame();
        return w->GetState() == cScrollableScreenComponent::eState_Idle;
    }
    std::vector<cScrollableScreenComponent*> m_Windows;

    int Clicks(int id) const
    {
        int n = 0;
        // Events are pairs of event number and component id. Number 0 is the one counted as a
        // click, and each match adds 1.
        for (const auto& e : m_Group->events)
            n += e.first == 0 && e.second == id;
        return n;
    }
};

TEST_F(ScrollWindow, OnlyContentMoreThanFiveHundredthsTallerScrolls)
{
    cScrollableScreenComponent* fit = Make("Root.FitWindow", 1);
    cScrollableScreenComponent* over = Make("Root.OverWindow", 2);
    cScrollableScreenComponent* tall = Make("Root.Window", 3);
    StartWindows();
    ASSERT_TRUE(fit->IsUsable());
    EXPECT_FALSE(fit->IsScrollable());
    EXPECT_EQ(fit->GetRange(), 0.0f);
    EXPECT_EQ(fit->GetBottom(), 0.0f);
    // With nothing to scroll the position reads as the middle, 0.5, and the range size as 0, which
    // differs from the 0.0 of a scrollable window at its top.
    EXPECT_EQ(fit->GetScrollBarTarget()->GetScrollPos(), 0.5f);
    EXPECT_EQ(fit->GetScrollBarTarget()->GetScrollRangeSize(), 0.0f);
    EXPECT_FALSE(fit->GetScrollBarTarget()->IsEnabled());

    ASSERT_TRUE(over->IsScrollable());
    // The content is 2.06 tall in a window of 2.0, so the excess of 0.06 lies just above the limit
    // of 0.05. The range size is content height over window height, here 1.03.
    EXPECT_NEAR(over->GetRange(), 0.06f, 1e-4f);
    EXPECT_NEAR(over->GetScrollBarTarget()->GetScrollRangeSize(), 2.06f / 2.0f, 1e-4f);

    ASSERT_TRUE(tall->IsScrollable());
    EXPECT_NEAR(tall->GetRange(), 2.0f, 1e-4f);
    EXPECT_NEAR(tall->GetBottom(), 2.0f, 1e-4f);
    EXPECT_NEAR(tall->GetScrollBarTarget()->GetScrollRangeSize(), 2.0f, 1e-4f);
    EXPECT_EQ(tall->GetScrollBarTarget()->GetScrollPos(), 0.0f);
    EXPECT_EQ(tall->GetPosition(), 0.0f);

    // A content that fits ignores its input.
    GUI::sButtonEventData held;
    held.m_Type = GUI::sButtonEventData::Held;
    held.m_Button = GUI::GUI_BUTTON_DOWN;
    // Held is the event type a scrollable window does accept, so the refusal comes from the
    // content that fits and not from the kind of event.
    EXPECT_FALSE(fit->OnButtonEvent(held));
}

TEST_F(ScrollWindow, DragsFollowTheFingerAndStopAtBothEnds)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    StartWindows();
    Down(1, -0.9f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Dragging);
    EXPECT_TRUE(w->IsFocused()) << "a touch focuses the window";
    MoveTo(1, -0.4f);
    // Half a unit up is a quarter of the window: the content follows 0.5.
    EXPECT_NEAR(w->GetPosition(), 0.5f, 1e-3f);
    // The finger goes back down by 0.2 and the content follows one to one: 0.5 - 0.2 = 0.3.
    MoveTo(1, -0.6f);
    EXPECT_NEAR(w->GetPosition(), 0.3f, 1e-3f);
    MoveTo(1, -0.6f);
    Up(1, -0.6f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetPosition(), 0.3f, 1e-3f);

    // From 0.3 the first drag of 1.8 asks for 2.1, past the end at 2.0. The second pushes on
    // against the end.
    Drag(1, -0.9f, 0.9f);
    Drag(2, -0.9f, 0.9f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetPosition(), 2.0f, 1e-4f) << "stops at the bottom";
    EXPECT_EQ(w->GetScrollBarTarget()->GetScrollPos(), 1.0f);
    // One drag back from 2.0 would leave the content at 0.2, so a second is needed to run into the
    // top.
    Drag(3, 0.9f, -0.9f);
    Drag(4, 0.9f, -0.9f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetPosition(), 0.0f, 1e-4f) << "stops at the top";
}

TEST_F(ScrollWindow, AReleaseFlingsOnlyWithMovementInTheLastUpdate)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    StartWindows();
    // Still in the last update: no coast.
    Down(1, -0.5f);
    MoveTo(1, -0.3f);
    MoveTo(1, -0.3f);
    Up(1, -0.3f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Idle);
    EXPECT_NEAR(w->GetPosition(), 0.2f, 1e-3f);

    // 0.1 units (0.05 of the window) in the last update: 2 x 0.05 x 33.
    Down(2, -0.5f);
    MoveTo(2, -0.4f);
    MoveTo(2, -0.3f);
    // Taken before the release, so the distance checked at the end is that of the coast alone. The
    // two drags of 0.2 put it near 0.4.
    const float released = w->GetPosition();
    Up(2, -0.3f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Coasting);
    // Up runs one update after the release, so one step of braking is already taken off the
    // starting speed.
    EXPECT_NEAR(w->GetScroller().GetSpeed(), 3.3f - 30.0f * kDt, 1e-3f) << "braking at 30";
    // A coast aims at the end of the range in its direction, but braking stops this one long
    // before: 3.3² / 60 is about 0.18, from 0.4 to roughly 0.58.
    EXPECT_NEAR(w->GetScroller().GetTarget(), 2.0f, 1e-4f);
    ASSERT_TRUE(FramesUntilIdle(w));
    // v² / 2a of a coast that starts at 3.3 and brakes at 30.
    EXPECT_NEAR(w->GetPosition() - released, 3.3f * 3.3f / 60.0f, 0.06f);
}

TEST_F(ScrollWindow, HeldButtonsAccelerateToTwoUnitsASecondAndBrakeToRest)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    StartWindows();
    float top = 0.0f;
    for (int i = 0; i < 30; ++i) {
        Hold(w, GUI::GUI_BUTTON_DOWN);
        EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_ButtonScrolling);
        const float speed = w->GetScroller().GetSpeed();
        EXPECT_LE(speed, 2.0f + 1e-4f) << i;
        // Only the ramp is checked step by step. At sixty updates a second each adds 0.25, so the
        // seventh gives 1.75 and the eighth reaches the limit of 2.0.
        if (i < 7) {
            EXPECT_NEAR(speed, 15.0f * kDt * static_cast<float>(i + 1), 1e-3f) << i;
        }
        top = speed;
    }
    EXPECT_NEAR(top, 2.0f, 1e-4f);
    const float moved = w->GetPosition();
    // Half a second of holding covers about 0.13 while speeding up and 0.73 at full speed,
    // together roughly 0.87.
    EXPECT_GT(moved, 0.8f);
    // Let go: braking at 30 from 2.0.
    Frame();
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Coasting);
    EXPECT_NEAR(w->GetScroller().GetSpeed(), 2.0f - 30.0f * kDt, 1e-3f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetScroller().GetSpeed(), 0.0f, 1e-3f);
    EXPECT_EQ(w->GetDirection(), cScrollableScreenComponent::eDirection_None);

    // Up takes it back to the top and no further; another button is not
    // the window's while one is held.
    for (int i = 0; i < 120; ++i) {
        // Two seconds at up to 2 units a second is far more than the distance back to the top, so
        // the window spends many updates held against its end.
        Hold(w, GUI::GUI_BUTTON_UP);
        GUI::sButtonEventData other;
        other.m_Type = GUI::sButtonEventData::Held;
        other.m_Button = GUI::GUI_BUTTON_DOWN;
        EXPECT_FALSE(w->OnButtonEvent(other));
    }
    EXPECT_NEAR(w->GetPosition(), 0.0f, 1e-3f);
    // A press (not held) is not the window's.
    GUI::sButtonEventData press;
    press.m_Button = GUI::GUI_BUTTON_DOWN;
    EXPECT_FALSE(w->OnButtonEvent(press));
}

TEST_F(ScrollWindow, AScrollGestureCoastsByItsVerticalMovement)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    StartWindows();
    // Half of the 2.0 range puts the content at 1.0, which leaves the coast room to end by braking
    // and not at an end.
    w->GetScrollBarTarget()->SetScrollPos(0.5f);
    EXPECT_NEAR(w->GetPosition(), 1.0f, 1e-4f);
    Touch(1, GUI::sTouchEventData::Begin, 0.0f, 0.0f);
    GestureAt(1, cScrollableScreenComponent::ScrollGesture, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Coasting);
    // A movement of +1.0 gives a speed of -6.0, towards the top. No update has run since the
    // gesture, so no braking is taken off yet.
    EXPECT_NEAR(w->GetScroller().GetSpeed(), -6.0f, 1e-4f);
    EXPECT_EQ(w->GetScroller().GetTarget(), 0.0f);
    Frame();
    EXPECT_NEAR(w->GetScroller().GetSpeed(), -6.0f + 30.0f * kDt, 1e-3f);
    ASSERT_TRUE(FramesUntilIdle(w));
    // The coast covers 6² / (2 x 30) = 0.6 units, from 1.0 up to 0.4.
    EXPECT_NEAR(w->GetPosition(), 1.0f - 0.6f, 0.06f);

    // Not over the window: not the window's.
    GestureAt(2, cScrollableScreenComponent::ScrollGesture, 0.0f, 0.0f, -1.0f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Idle);
}

TEST_F(ScrollWindow, AButtonInsideGetsItsTapUntilADragBegins)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    m_Paths.emplace_back("Root.Window.Content.Button1");
    auto* button = new cSimpleGUIButtonComponent(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), 9);
    m_Group->Initialize();
    m_Group->PostInitialize();
    w->AddTo(&m_Touch);
    // The button is added to the window's inner touch handler and not to the screen's, so its
    // touches pass through the window, which can take them away once a drag begins.
    button->AddTo(&w->GetInnerTouchHandler());
    m_Group->Activate();
    m_Movie->Process(0.0f);

    Tap(1, 0.0f); // at y 0: between the first two buttons
    Frame();
    EXPECT_EQ(Clicks(9), 0);
    Touch(2, GUI::sTouchEventData::Begin, 0.0f, kButtonY);
    GestureAt(2, GUI::GESTURE_DOWN, 0.0f, kButtonY);
    Frame();
    EXPECT_TRUE(button->IsFocused());
    // Move, tap gesture and end of the touch all arrive within one update. The finger stays at the
    // same height, so the window sees no drag.
    Touch(2, GUI::sTouchEventData::Move, 0.0f, kButtonY);
    GestureAt(2, GUI::GESTURE_TAP, 0.0f, kButtonY);
    Touch(2, GUI::sTouchEventData::End, 0.0f, kButtonY);
    Frame();
    EXPECT_EQ(Clicks(9), 1) << "a tap reaches the button";
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Idle) << "and moves nothing";

    Down(3, kButtonY);
    MoveTo(3, kButtonY + 0.1f);
    MoveTo(3, kButtonY + 0.2f);
    MoveTo(3, kButtonY + 0.3f);
    EXPECT_FALSE(button->IsFocused()) << "the drag took the touch";
    // The finger was still moving in the last update, so the window may coast on. That is why the
    // test waits for it to be idle before working out where the button is.
    Up(3, kButtonY + 0.3f);
    Frame();
    EXPECT_EQ(Clicks(9), 1) << "the end of a drag is no click";
    EXPECT_GT(w->GetPosition(), 0.25f);

    // The scrolled button is hit where it now is (its lower part is still
    // inside the window).
    ASSERT_TRUE(FramesUntilIdle(w));
    // Content moves up by the scroll position, so the button's centre is now at 0.6 plus that
    // position; the touch goes 0.2 below it. At a position of 0.48 this is y 0.88, and the check
    // that follows keeps it under the window's top edge at 1.0.
    const float y = kButtonY + w->GetPosition() - 0.2f;
    ASSERT_LT(y, 0.95f);
    Touch(4, GUI::sTouchEventData::Begin, 0.0f, y);
    GestureAt(4, GUI::GESTURE_DOWN, 0.0f, y);
    Frame();
    Touch(4, GUI::sTouchEventData::Move, 0.0f, y);
    GestureAt(4, GUI::GESTURE_TAP, 0.0f, y);
    Touch(4, GUI::sTouchEventData::End, 0.0f, y);
    EXPECT_EQ(Clicks(9), 2);
}

TEST_F(ScrollWindow, AScrollBarReadsAndMovesTheContent)
{
    cScrollableScreenComponent* w = Make("Root.Window", 1);
    m_Paths.emplace_back("Root.Window.Scrollbar");
    auto* bar = new cGUIScrollBar(m_Group.get(), m_Movie, Qv::PureString(m_Paths.back().c_str()), 2);
    StartWindows();
    bar->AddTo(&m_Touch);
    bar->SetTarget(w->GetScrollBarTarget());
    Frames(2);
    EXPECT_TRUE(bar->IsBarEnabled());
    w->GetScrollBarTarget()->SetScrollPos(0.25f);
    EXPECT_NEAR(w->GetPosition(), 0.5f, 1e-4f);
    EXPECT_NEAR(w->GetScrollBarTarget()->GetScrollPos(), 0.25f, 1e-4f);
    // A finger on the bar's track three quarters down moves the content
    // three quarters of its range.
    Touch(1, GUI::sTouchEventData::Begin, 1.75f, -0.5f);
    // x 1.75 lies outside the window, whose right edge is at 1.5, so the bar takes this finger and
    // the content moves through the shared target.
    GestureAt(1, GUI::GESTURE_DOWN, 1.75f, -0.5f);
    Frame();
    Touch(1, GUI::sTouchEventData::Move, 1.75f, -0.5f);
    GestureAt(1, GUI::GESTURE_MOVE_V, 1.75f, -0.5f);
    Frame();
    EXPECT_NEAR(w->GetPosition(), 1.5f, 1e-3f);
}

TEST_F(ScrollWindow, OnATVDeviceTheTopIsTheUpperEnd)
{
    cScrollableScreenComponent* w = Make("Root.Window");
    m_Group->Initialize();
    m_Group->PostInitialize();
    w->AddTo(&m_Touch);
    // Set before Activate, because the starting position read below already depends on it.
    w->m_Top = cScrollableScreenComponent::TVTop;
    m_Group->Activate();
    ASSERT_TRUE(w->IsScrollable());
    // The range runs from the upper end at 1.8 to the bottom at 2.0. Scroll position 0.0 therefore
    // means 1.8 here, and 1.0 means 2.0.
    EXPECT_NEAR(w->GetRange(), 0.2f, 1e-4f);
    EXPECT_NEAR(w->GetBottom(), 2.0f, 1e-4f);
    EXPECT_NEAR(w->GetPosition(), 1.8f, 1e-4f);
    EXPECT_EQ(w->GetScrollBarTarget()->GetScrollPos(), 0.0f);
    Drag(1, 0.9f, -0.9f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetPosition(), 1.8f, 1e-4f) << "drags stop at the top";
    w->GetScrollBarTarget()->SetScrollPos(1.0f);
    EXPECT_NEAR(w->GetPosition(), 2.0f, 1e-4f);
    Touch(2, GUI::sTouchEventData::Begin, 0.0f, 0.0f);
    GestureAt(2, cScrollableScreenComponent::ScrollGesture, 0.0f, 0.0f, 1.0f);
    // The same upward gesture aims at 0.0 in a window with the usual top; here the target is the
    // raised upper end.
    EXPECT_NEAR(w->GetScroller().GetTarget(), 1.8f, 1e-4f);
    ASSERT_TRUE(FramesUntilIdle(w));
    EXPECT_NEAR(w->GetPosition(), 1.8f, 1e-4f) << "a coast stops at the top";
}

TEST_F(ScrollWindow, AWindowWithoutItsContentStaysInert)
{
    cScrollableScreenComponent* w = Make("Root.NoContent");
    StartWindows();
    EXPECT_FALSE(w->IsUsable());
    EXPECT_FALSE(w->IsScrollable());
    EXPECT_FALSE(w->GetTouchNode().IsActive());
    Drag(1, -0.5f, 0.5f);
    EXPECT_EQ(w->GetState(), cScrollableScreenComponent::eState_Idle);
    w->SetScrollPos(1.0f);
    // Without its content the window reports the same middle position as one whose content fits,
    // and setting a position does not change it.
    EXPECT_EQ(w->GetScrollBarTarget()->GetScrollPos(), 0.5f);
}

TEST_F(ScrollWindow, IsCreatedByNameWithItsTouchArea)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cScrollableScreenComponent"));
    ASSERT_NE(rti, nullptr);
    cObjectPtr object = rti->CreateObject();
    ASSERT_NE(object.m_Object, nullptr);
    auto* w = static_cast<cScrollableScreenComponent*>(object.m_Object);
    cObjectPtr area = object.GetInterface(&GUI::cGUITouchInputHandler::s_ClassRTI);
    // The interface must be the window's own touch node and not a separate object. The cast brings
    // both sides to the same base type, so that equal addresses mean the same object.
    EXPECT_EQ(area.m_Object, static_cast<GUI::cGUITouchInputHandler*>(&w->GetTouchNode()));
    rti->DestroyObject(object);
}

} // namespace
