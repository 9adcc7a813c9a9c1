// Dial and linear switches over a test strip of five options of known
// centres and sizes: the visible window against a brute-force listing, the
// nearest target and its tie, drags with their wrap, releases at rest and
// fast, impulses and steps past either end, an empty option set, linked
// switches, flicks, the linear limits with their overshoot, touches that
// have not dragged, touch lock, and an update of no time during a drag.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Components/dialswitchtest.h"
#include "GUI/GUITouchHandler.h"
#include "scene/camera.h"
#include "touchtest.h"

namespace {

const char* const kSwitchModel = "material tint gui_tint.fx\n"
                                 "param color float3 1 1 1\n"
                                 "param alpha float 1\n"
                                 "param saturation float 1\n"
                                 "param textureSaturation float 1\n"
                                 "node Knob\n"
                                 "rectangle Strip 6 2\n"
                                 "quad Flat tint 1 1\n";
const char* const kSwitchMovie = "Root = { Class = cGUIQVModelNode File = switch.qvm\n"
                                 "  Switch = { Class = cGUIQVGroupNode\n"
                                 "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = Strip } }\n"
                                 "  Other = { Class = cGUIQVGroupNode\n"
                                 "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = Strip } }\n"
                                 "  Bare = { Class = cGUIQVGroupNode Area = { Class = cGUIQVGroupNode } } }\n";

using namespace dialswitchtest;

// A receiver behind the switch that takes every touch.
class Behind : public GUI::cGUITouchInputHandler {
public:
    void OnTouchEnter(int) override { ++entered; }
    void OnTouchLeave(int) override {}
    void OnGesture(GUI::sGestureData&) override {}
    bool CheckTouch(const GUI::sTouchEventData&) const override { return true; }
    int entered = 0;
};

class SwitchTest : public touchtest::ShownMovieTest {
protected:
    void SetUp() override
    {
        ShownMovieTest::SetUp();
        Show("switch.qvm", kSwitchModel, "switch.cfg", kSwitchMovie);
    }

    template<class S>
    void Start(S& sw)
    {
        sw.PostInitialize();
        sw.Activate();
        ASSERT_TRUE(sw.GetTouchArea().IsActive());
        ASSERT_FLOAT_EQ(sw.GetDialLength(), kWindow);
        sw.events.clear();
    }
    // Puts the dial at a position as a derived class would.
    static void MoveTo(cDialSwitchBaseComponent& sw, float position)
    {
        sw.m_Position = position;
        sw.OnDialPositionChanged();
    }

    // A touch event of touch 1 at x and its gesture (the ray of
    // touchtest::RayEvent); whether the touch event was taken.
    static bool Touch(GUI::cGUITouchInputHandler& area, Qv::u32 touchType, Qv::u32 gestureType, float x)
    {
        GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(touchType, x, 0);
        const bool taken = area.OnTouchEvent(touch);
        GUI::sGestureData gesture = touchtest::RayEvent<GUI::sGestureData>(gestureType, x, 0);
        area.OnGesture(gesture);
        return taken;
    }
    // Touch 1 down on the area at x.
    static bool Down(GUI::cGUITouchInputHandler& area, float x)
    {
        return Touch(area, GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, x);
    }
    // A horizontal move of touch 1 to x.
    static bool Move(GUI::cGUITouchInputHandler& area, float x)
    {
        return Touch(area, GUI::sTouchEventData::Move, GUI::GESTURE_MOVE_H, x);
    }
    static void Up(GUI::cGUITouchInputHandler& area, float x)
    {
        GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(GUI::sTouchEventData::End, x, 0);
        area.OnTouchEvent(touch);
    }
    // A drag from 0 to x in even moves, one frame each, that ends still
    // (the last move repeats the position); the finger stays down.
    template<class S>
    void DragStill(S& sw, float x, int moves = 4)
    {
        Down(sw.GetTouchArea(), 0.0f);
        for (int i = 1; i <= moves; ++i) {
            Move(sw.GetTouchArea(), x * static_cast<float>(i) / static_cast<float>(moves));
            sw.Update(kFrame);
        }
        Move(sw.GetTouchArea(), x);
        sw.Update(kFrame);
    }
    // Frames until the switch is idle (at most 10 s); the positions seen.
    template<class S>
    std::vector<float> Settle(S& sw)
    {
        std::vector<float> seen;
        for (int i = 0; i < 600 && sw.GetState() != 0; ++i) {
            sw.Update(kFrame);
            seen.push_back(sw.GetPosition());
        }
        EXPECT_EQ(sw.GetState(), 0) << "settled";
        return seen;
    }
    // The option whose centre the dial rests on, or -1.
    static int RestingOption(const cDialSwitchBaseComponent& sw)
    {
        for (int i = 0; i < 5; ++i) {
            if (std::fabs(std::remainder(sw.GetPosition() - kOptions[i].centre, sw.GetPeriod())) < 2e-3f)
                return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(SwitchTest, TheVisibleListHoldsExactlyTheOptionsOverlappingTheWindowWhileTheDialTurns)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    EXPECT_FLOAT_EQ(sw.GetPosition(), kOptions[0].centre) << "the first activation centres option 0";
    // Forward over two and a half turns, then back, in uneven steps, so that
    // the list is trimmed, extended at both ends and rebuilt on the wrap.
    std::vector<float> positions;
    for (float p = 0.05f; p < 30.0f; p += 0.37f)
        positions.push_back(p);
    for (float p = 30.0f; p > -6.0f; p -= 0.53f)
        positions.push_back(p);
    for (float p : positions) {
        MoveTo(sw, p);
        const float at = sw.GetPosition();
        ASSERT_GE(at, 0.0f) << p;
        ASSERT_LE(at, kDialPeriod) << p;
        ASSERT_NEAR(std::remainder(at - p, kDialPeriod), 0.0f, 1e-3f) << p;
        // Brute force: every option of the turns around that overlaps the
        // window, in strip order, skipping windows whose ends fall on an
        // option's edge.
        const float start = at - kWindow * 0.5f;
        const float end = at + kWindow * 0.5f;
        bool onEdge = false;
        std::vector<std::pair<float, int>> expected;
        for (int turn = -1; turn <= 1; ++turn) {
            for (int i = 0; i < 5; ++i) {
                const float centre = kOptions[i].centre + turn * kDialPeriod;
                const float nearEdge = centre - kOptions[i].size * 0.5f;
                const float farEdge = centre + kOptions[i].size * 0.5f;
                for (float edge : {nearEdge, farEdge}) {
                    onEdge = onEdge || std::fabs(edge - start) < 0.02f || std::fabs(edge - end) < 0.02f;
                }
                if (farEdge > start && nearEdge < end)
                    expected.emplace_back(centre, i);
            }
        }
        if (onEdge)
            continue;
        const auto& visible = sw.GetVisibleOptions();
        ASSERT_EQ(visible.getCount(), static_cast<int>(expected.size())) << "at " << at;
        EXPECT_EQ(sw.shown, visible.getCount()) << "every listed option shown once, no other";
        for (int i = 0; i < visible.getCount(); ++i) {
            EXPECT_EQ(visible[i].m_Option, expected[i].second) << "at " << at << " entry " << i;
            EXPECT_NEAR(std::remainder(visible[i].m_Position - expected[i].first, kDialPeriod), 0.0f, 1e-3f);
            if (i > 0) {
                EXPECT_GT(visible[i].m_Position, visible[i - 1].m_Position) << "strip order";
            }
        }
    }
    sw.Deactivated();
    EXPECT_EQ(sw.GetVisibleOptions().getCount(), 0);
    EXPECT_EQ(sw.shown, 0);
    EXPECT_FALSE(sw.GetTouchArea().IsActive());
    // A later activation keeps the position and lists the window again.
    MoveTo(sw, 7.0f);
    sw.Deactivated();
    sw.Activate();
    EXPECT_FLOAT_EQ(sw.GetPosition(), 7.0f);
    EXPECT_EQ(sw.shown, sw.GetVisibleOptions().getCount());
    EXPECT_GT(sw.shown, 0);
}

TEST_F(SwitchTest, TheNearestTargetLooksATurnEitherWayAndTiesKeepTheEarlierEntry)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    struct Case {
        float position;
        float target;
        int option;
    };
    const Case cases[] = {
        {7.2f, 6.0f, 2},    // 1.2 from 6, 1.3 from 8.5
        {7.3f, 8.5f, 3},    // the other side of the middle
        {2.0f, 1.0f, 0},    // halfway between 1 and 3: the earlier entry
        {11.9f, 13.0f, 0},  // option 0 a turn on is nearer than 10.5
        {0.2f, 1.0f, 0},    // nearer than 10.5 a turn back
        {11.0f, 10.5f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        MoveTo(sw, c.position);
        float target = -50.0f;
        const int index = sw.FindNearestTarget(target);
        ASSERT_GE(index, 0);
        EXPECT_EQ(sw.GetVisibleOptions()[index].m_Option, c.option);
        EXPECT_NEAR(target, c.target, 1e-4f);
    }
    // No options: no entry, the target stays.
    sw.optionCount = 0;
    sw.Deactivated();
    sw.Activate();
    EXPECT_EQ(sw.GetVisibleOptions().getCount(), 0);
    float target = -50.0f;
    EXPECT_EQ(sw.FindNearestTarget(target), -1);
    EXPECT_EQ(target, -50.0f);
}

TEST_F(SwitchTest, ADragFollowsTheFingerAndARestingReleaseSettlesOnTheNearerOption)
{
    struct Case {
        float drag;        // finger travel, area units (right is positive)
        float released;    // the dial position at the release
        int option;        // where it settles
    };
    const Case cases[] = {
        {-1.8f, 2.8f, 1},
        {-4.4f, 5.4f, 2},
        {1.6f, 11.4f, 4},   // across the start of the strip: wraps
        {-11.4f, 0.4f, 0},  // across the end of the strip
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drag);
        DialSwitch sw(m_Movie);
        DialSwitch follower(m_Movie, "Root.Other");
        Start(sw);
        sw.SetLinkedSwitch(&follower);
        DragStill(sw, c.drag, 8);
        EXPECT_EQ(sw.GetState(), 1);
        EXPECT_TRUE(sw.IsSwitchedByTouch());
        EXPECT_NEAR(sw.GetPosition(), c.released, 1e-4f);
        EXPECT_EQ(sw.GetScroller().m_Speed, 0.0f) << "the finger held still";
        Up(sw.GetTouchArea(), c.drag);
        std::vector<float> seen = Settle(sw);
        EXPECT_EQ(RestingOption(sw), c.option);
        for (float p : seen) {
            EXPECT_LE(std::fabs(std::remainder(p - c.released, kDialPeriod)), 1.0f) << "no detour";
        }
        EXPECT_EQ(sw.events, "started anim finished ");
        EXPECT_EQ(follower.events, "linked unlinked ");
        EXPECT_FALSE(sw.IsSwitchedByTouch());
    }
}

TEST_F(SwitchTest, AFastReleaseCarriesOnAndTheTargetFollowsTheMovingPosition)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    // Half a unit a frame to the left: the strip moves right at 30 units/s.
    Down(sw.GetTouchArea(), 0.0f);
    for (int i = 1; i <= 4; ++i) {
        Move(sw.GetTouchArea(), -0.5f * static_cast<float>(i));
        sw.Update(kFrame);
    }
    ASSERT_NEAR(sw.GetPosition(), 3.0f, 1e-4f);
    EXPECT_NEAR(sw.GetScroller().m_Speed, 30.0f, 1e-2f);
    Up(sw.GetTouchArea(), -2.0f);
    sw.Update(kFrame);
    EXPECT_EQ(sw.GetState(), 3);
    EXPECT_FLOAT_EQ(sw.GetScroller().m_Target, 3.0f) << "the option under the release first";
    std::vector<float> targets;
    while (sw.GetState() != 0 && targets.size() < 600) {
        sw.Update(kFrame);
        targets.push_back(sw.GetScroller().m_Target);
        if (sw.GetState() != 0) {
            float nearest = sw.GetPosition();
            sw.FindNearestTarget(nearest);
            EXPECT_FLOAT_EQ(sw.GetScroller().m_Target, nearest) << "frame " << targets.size();
        }
    }
    EXPECT_EQ(RestingOption(sw), 2) << "carried past option 1";
}

TEST_F(SwitchTest, ASnapAcrossTheStartOfTheStripMovesOnWithoutAJump)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    MoveTo(sw, 0.2f);
    sw.m_Scroller.m_Speed = -20.0f;
    sw.FinishTouchSwitch();
    ASSERT_EQ(sw.GetState(), 3);
    float last = sw.GetPosition();
    bool wrapped = false;
    for (int i = 0; i < 600 && sw.GetState() != 0; ++i) {
        sw.Update(kFrame);
        const float p = sw.GetPosition();
        ASSERT_TRUE(p >= 0.0f && p <= kDialPeriod) << p;
        EXPECT_EQ(sw.GetScroller().m_Position, p) << "the scroller moves with the wrap";
        EXPECT_LT(std::fabs(sw.GetScroller().m_Target - p), kDialPeriod * 0.5f) << "and so does its target";
        EXPECT_LE(std::fabs(std::remainder(p - last, kDialPeriod)), 20.0f * kFrame + 1e-4f) << "frame " << i;
        wrapped = wrapped || p - last > kDialPeriod * 0.5f;
        last = p;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(sw.GetState(), 0);
    EXPECT_NE(RestingOption(sw), -1);
}

TEST_F(SwitchTest, ImpulsesAndStepsWrapAroundTheStrip)
{
    struct Case {
        const char* keys;  // N Next, P Prev, all in one frame
        int from;
        int option;        // where it rests
        float target;      // the scroller's target after the keys, from the start
    };
    const Case cases[] = {
        {"N", 0, 1, 1.0f},   // the impulse's first target is the option under the dial
        {"P", 0, 4, 1.0f},
        {"N", 4, 0, 10.5f},  // an impulse past the last option goes on to option 0
        {"NN", 0, 1, 3.0f},  // a step to the next option
        {"PP", 2, 1, 3.0f},
        {"NN", 4, 0, 13.0f}, // past the last: option 0 one turn on
        {"PP", 0, 4, -1.5f}, // before the first: the last option one turn back
        {"NNN", 3, 4, 10.5f}, // the third waits: the motion is not at its target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " from " + std::to_string(c.from));
        DialSwitch sw(m_Movie);
        Start(sw);
        MoveTo(sw, kOptions[c.from].centre);
        for (const char* k = c.keys; *k; ++k) {
            if (*k == 'N')
                sw.Next();
            else
                sw.Prev();
        }
        EXPECT_EQ(sw.GetState(), 5);
        EXPECT_FLOAT_EQ(sw.GetScroller().m_Target, c.target);
        EXPECT_FLOAT_EQ(sw.GetScroller().m_Speed, *c.keys == 'N' ? 25.0f : -25.0f);
        Settle(sw);
        EXPECT_EQ(RestingOption(sw), c.option);
        EXPECT_EQ(sw.events, "started anim finished ");
    }
    // A step waits until the motion is at its target.
    DialSwitch sw(m_Movie);
    Start(sw);
    sw.Next();
    sw.Update(kFrame);
    sw.Update(kFrame);
    const float target = sw.GetScroller().m_Target;
    sw.Next();
    EXPECT_EQ(sw.GetScroller().m_Target, target);
    EXPECT_FALSE(sw.m_FixedTarget);
}

TEST_F(SwitchTest, WithoutVisibleOptionsAReleaseOrAnImpulseComesToRest)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    MoveTo(sw, 5.0f);
    sw.optionCount = 0;
    sw.Deactivated();
    sw.Activate();
    ASSERT_EQ(sw.GetVisibleOptions().getCount(), 0);
    DragStill(sw, -1.0f);
    Up(sw.GetTouchArea(), -1.0f);
    Settle(sw);
    EXPECT_NEAR(sw.GetPosition(), 6.0f, 2e-3f) << "where the finger left it";
    sw.Next();
    EXPECT_EQ(sw.GetTargetOption(), -1);
    sw.Next();  // no target to step from
    EXPECT_FALSE(sw.m_FixedTarget);
    Settle(sw);
    EXPECT_TRUE(std::isfinite(sw.GetPosition()));
}

TEST_F(SwitchTest, AnUpdateOfNoTimeDuringADragKeepsTheDialFinite)
{
    // A screen activated again runs Update(0) on its components at once.
    DialSwitch sw(m_Movie);
    Start(sw);
    Down(sw.GetTouchArea(), 0.0f);
    Move(sw.GetTouchArea(), -0.5f);
    sw.Update(kFrame);
    Move(sw.GetTouchArea(), -1.0f);
    sw.Update(0.0f);
    EXPECT_TRUE(std::isfinite(sw.GetScroller().m_Speed));
    EXPECT_NEAR(sw.GetPosition(), 2.0f, 1e-4f) << "the position still follows the finger";
    Up(sw.GetTouchArea(), -1.0f);
    for (float p : Settle(sw)) {
        ASSERT_TRUE(std::isfinite(p));
    }
    EXPECT_NE(RestingOption(sw), -1);
}

TEST_F(SwitchTest, ATouchThatHasNotDraggedStaysWithTheReceiversBehindAndPausesTheSnap)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    Behind behind;
    behind.Activate();
    GUI::cGUITouchHandler handler;
    // The screen registers the switch through its touch receiver interface.
    GUI::cGUITouchInputHandler* receiver = sw.GetInterface<GUI::cGUITouchInputHandler>();
    ASSERT_EQ(receiver, &sw.GetTouchArea());
    receiver->AddTo(&handler);
    behind.AddTo(&handler);
    ASSERT_EQ(handler.m_Handlers.getCount(), 2);

    // Set a snap going, then touch the switch without dragging.
    MoveTo(sw, 1.6f);
    sw.FinishTouchSwitch();
    sw.Update(kFrame);
    const float paused = sw.GetPosition();
    GUI::sTouchEventData begin = touchtest::RayEvent<GUI::sTouchEventData>(0, 0.0f, 0.0f);
    EXPECT_TRUE(handler.OnTouch(begin));
    EXPECT_EQ(behind.entered, 1) << "the receiver behind got the touch";
    EXPECT_TRUE(sw.GetTouchArea().IsTouchOver(1));
    GUI::sGestureData down = touchtest::RayEvent<GUI::sGestureData>(GUI::GESTURE_DOWN, 0.0f, 0.0f);
    handler.OnGesture(down);
    for (int i = 0; i < 5; ++i) {
        sw.Update(kFrame);
    }
    EXPECT_EQ(sw.GetPosition(), paused) << "the snap waits while the finger is down";
    EXPECT_EQ(sw.GetState(), 3);
    // Once it drags, the switch takes the touch and follows it.
    GUI::sGestureData move = touchtest::RayEvent<GUI::sGestureData>(GUI::GESTURE_MOVE_H, -0.5f, 0.0f);
    handler.OnGesture(move);
    sw.Update(kFrame);
    EXPECT_EQ(sw.GetState(), 1);
    EXPECT_NEAR(sw.GetPosition(), paused + 0.5f, 1e-4f);
    GUI::sTouchEventData moved = touchtest::RayEvent<GUI::sTouchEventData>(GUI::sTouchEventData::Move, -0.5f, 0.0f);
    EXPECT_TRUE(sw.GetTouchArea().OnTouchEvent(moved)) << "a dragging touch is the switch's";
    // Lifted without dragging, a paused snap goes on.
    Up(sw.GetTouchArea(), -0.5f);
    sw.Update(kFrame);
    MoveTo(sw, 1.6f);
    sw.FinishTouchSwitch();
    Down(sw.GetTouchArea(), 0.0f);
    sw.Update(kFrame);
    EXPECT_EQ(sw.GetPosition(), 1.6f);
    Up(sw.GetTouchArea(), 0.0f);
    Settle(sw);
    EXPECT_EQ(RestingOption(sw), 0);
}

TEST_F(SwitchTest, WithTouchLockedDragsNeitherMoveTheSwitchNorInterruptItsMotion)
{
    DialSwitch sw(m_Movie);
    Start(sw);
    sw.SetTouchLocked(true);
    DragStill(sw, -2.0f);
    EXPECT_EQ(sw.GetState(), 0);
    EXPECT_FLOAT_EQ(sw.GetPosition(), 1.0f);
    Up(sw.GetTouchArea(), -2.0f);
    sw.Next();
    sw.Update(kFrame);
    const float moving = sw.GetPosition();
    DragStill(sw, -2.0f, 1);
    EXPECT_NE(sw.GetPosition(), moving) << "the impulse went on";
    EXPECT_NE(sw.GetState(), 1);
    Up(sw.GetTouchArea(), -2.0f);
    Settle(sw);
    EXPECT_EQ(RestingOption(sw), 1);
    EXPECT_EQ(sw.events, "started anim finished ");
}

TEST_F(SwitchTest, AFlickLockedAlongTheStripEndsADerivedFlickState)
{
    struct Case {
        Qv::u32 gesture;
        Qv::u32 flags;
        int state;     // the state the switch was in
        bool finished; // the flick was taken
    };
    const Case cases[] = {
        {GUI::GESTURE_FLICK_H, 0, 4, true},
        {GUI::GESTURE_FLICK_V, 0, 4, false},  // across a horizontal strip
        {GUI::GESTURE_FLICK_H, 2, 4, false},  // already claimed
        {GUI::GESTURE_FLICK_H, 0, 1, false},  // not a flick state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture * 100 + c.flags * 10 + c.state);
        DialSwitch sw(m_Movie);
        Start(sw);
        DragStill(sw, -1.3f);
        sw.m_State = c.state;
        GUI::sGestureData flick = touchtest::RayEvent<GUI::sGestureData>(c.gesture, -1.3f, 0.0f);
        flick.m_Flags |= c.flags;
        sw.GetTouchArea().OnGesture(flick);
        EXPECT_EQ(sw.GetState(), c.finished ? 3 : c.state);
        EXPECT_EQ((flick.m_Flags & 2) != 0, c.finished || c.flags == 2);
        if (c.finished) {
            EXPECT_FLOAT_EQ(sw.GetScroller().m_Target, 3.0f);
        }
    }
}

TEST_F(SwitchTest, ALinearSwitchStaysWithinItsLimits)
{
    struct Case {
        const char* what;
        int from;
        float drag;       // 0: no drag
        const char* keys; // then these
        float buttonSpeed;
        float most;       // the furthest the dial may go past the limit
        int option;
    };
    const Case cases[] = {
        {"dragged before the first", 0, 3.0f, "", 25, 0.0f, 0},
        {"dragged beyond the last", 0, -14.0f, "", 25, 0.0f, 4},
        {"a slow impulse past the end", 4, 0.0f, "N", 2, 0.1f, 4},
        {"a fast impulse past the end", 4, 0.0f, "N", 25, 0.1f, 4},
        {"a fast impulse before the start", 0, 0.0f, "P", 25, 0.1f, 0},
        {"a step past the last", 4, 0.0f, "NN", 25, 0.1f, 4},
        {"a step before the first", 0, 0.0f, "PP", 25, 0.1f, 0},
        {"a step inside", 2, 0.0f, "NN", 25, 0.1f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinearSwitch sw(m_Movie);
        sw.buttonSpeed = c.buttonSpeed;
        Start(sw);
        MoveTo(sw, kOptions[c.from].centre);
        float low = sw.GetPosition();
        float high = sw.GetPosition();
        if (c.drag != 0.0f) {
            Down(sw.GetTouchArea(), 0.0f);
            for (int i = 1; i <= 10; ++i) {
                Move(sw.GetTouchArea(), c.drag * static_cast<float>(i) / 10.0f);
                sw.Update(kFrame);
                low = std::min(low, sw.GetPosition());
                high = std::max(high, sw.GetPosition());
            }
            Up(sw.GetTouchArea(), c.drag);
        }
        for (const char* k = c.keys; *k; ++k) {
            if (*k == 'N')
                sw.Next();
            else
                sw.Prev();
        }
        for (float p : Settle(sw)) {
            low = std::min(low, p);
            high = std::max(high, p);
        }
        EXPECT_GE(low, kOptions[0].centre - c.most);
        EXPECT_LE(high, kOptions[4].centre + c.most);
        EXPECT_NEAR(sw.GetPosition(), kOptions[c.option].centre, 1e-6f);
    }
    // A slow impulse at the end is seen past the limit before it comes back.
    LinearSwitch sw(m_Movie);
    sw.buttonSpeed = 2.0f;
    Start(sw);
    MoveTo(sw, kOptions[4].centre);
    sw.Next();
    float high = 0.0f;
    for (float p : Settle(sw))
        high = std::max(high, p);
    EXPECT_GT(high, kOptions[4].centre + 0.02f);
    EXPECT_LE(high, kOptions[4].centre + 0.1f);
}

TEST_F(SwitchTest, ATouchWithoutARayIsSeenThroughTheSwitchMoviesCamera)
{
    // 40 pixels a unit on a 320 x 240 display: the 6 x 2 strip covers
    // pixels 40 to 280 across and 80 to 160 down.
    Qv::Fp::OrthoCamera camera;
    camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f));
    m_Scene.setCurrentCamera(m_Scene.add(camera));
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {{160, 120, true}, {45, 85, true}, {300, 120, false}, {160, 170, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        DialSwitch sw(m_Movie);
        Start(sw);
        GUI::sTouchEventData touch;
        touch.m_TouchId = 1;
        touch.m_X = c.x;
        touch.m_Y = c.y;
        EXPECT_FALSE(sw.GetTouchArea().OnTouchEvent(touch)) << "not dragging: left to the receivers behind";
        EXPECT_EQ(sw.GetTouchArea().IsTouchOver(1), c.hit);
        EXPECT_NE(touch.m_Flags & GUI::sTouchEventData::FlagRayValid, 0);
    }
    m_Scene.remove(camera);
}

TEST(SwitchDeathTest, ADerivedClassThatBreaksTheStripsRulesStopsADebugBuild)
{
    // Options whose centres do not ascend, or that a period cannot hold.
    static constexpr OptionInfo kDescending[5] = {{1, 1}, {3, 1}, {2, 1}, {8, 1}, {9, 1}};
    static constexpr OptionInfo kWide[5] = {{1, 2}, {3, 2}, {6, 4}, {8.5f, 1}, {20, 3}};
    struct Case {
        const char* what;
        const OptionInfo* options;
        float period;
        int count;
    };
    const Case cases[] = {
        {"no period", kOptions, -1.0f, 5},
        {"descending centres", kDescending, 0.0f, 5},
        {"wider than the period", kWide, 0.0f, 5},
        {"no option at the first activation", kOptions, 0.0f, 0},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEBUG_DEATH(
            {
                DialSwitch sw{Qv::SharedPointer<cGUIQVMovie>()};
                sw.options = c.options;
                sw.period = c.period;
                sw.optionCount = c.count;
                sw.PostInitialize();
                sw.Activate();
            },
            "switch");
    }
}

TEST_F(SwitchTest, ASwitchWithoutAUsableAreaTakesNoTouchWithOneLogLine)
{
    struct Case {
        const char* path;
        const char* logged;
    };
    const Case cases[] = {
        {"Root", "no \"Area\" below Root"},
        {"Root.Bare", "Area is no rectangle area"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        movietest::GuiLogCapture capture;
        DialSwitch sw(m_Movie, c.path);
        sw.PostInitialize();
        sw.Activate();
        ASSERT_EQ(capture.m_Errors.size(), 1u);
        EXPECT_NE(capture.m_Errors[0].find(c.logged), std::string::npos) << capture.m_Errors[0];
        EXPECT_EQ(sw.GetDialLength(), 0.0f);
        EXPECT_FALSE(Down(sw.GetTouchArea(), 0.0f));
        EXPECT_FALSE(sw.GetTouchArea().IsTouchOver(1));
        // Buttons still move it, and it comes to rest.
        sw.Next();
        for (float p : Settle(sw)) {
            ASSERT_TRUE(std::isfinite(p));
        }
    }
}
