// Selectors and scrollers: time-stepped traces of the animated selector
// (a move with minimum speed, acceleration and braking; a coast with
// friction) against golden values, wrap and clamp, the smooth scroller's
// move, and the abstract selector driven by drags over a movie's area node,
// button impulses and the step gesture.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "GUI/Components/AbstractSelector.h"
#include "GUI/Components/AnimatedSelector.h"
#include "GUI/Components/SmoothScroller.h"
#include "GUI/Components/TouchScroller.h"
#include "touchtest.h"

namespace {

// Steps selectors and scrollers by a fixed sixtieth of a second and compares position, speed, mode
// and chosen item with worked-out values. The plain tests drive cAnimatedSelector, cTouchScroller
// and cSmoothScroller by themselves. The fixture tests drive cAbstractSelector, which holds a
// scroller for drags and an animated selector for coasts: a touch event and then a gesture go in,
// Process advances the motion, and a release or an impulse hands over from the first to the
// second. Frame counts and golden numbers hold only for this step.
constexpr float Frame = 1.0f / 60.0f;

// The expected numbers below rest on these values. For example, braking from speed 4 at
// deceleration 8 takes 4² / (2 · 8) = 1 item, and friction 2 multiplies a coast's speed by
// exp(-2/60) in each frame. Changing one of them means working out the traces again.
cAnimatedSelector::sDescriptor MoveDescriptor(bool wrap = false)
{
    cAnimatedSelector::sDescriptor d;
    d.m_MinSpeed = 1.0f;
    d.m_MaxSpeed = 4.0f;
    d.m_ImpulseStep = 0.1f;
    d.m_Acceleration = 8.0f;
    d.m_Deceleration = 8.0f;
    d.m_Friction = 2.0f;
    d.m_MinCoastSpeed = 1.0f;
    d.m_Wrap = wrap;
    return d;
}

cAnimatedSelector MakeSelector(int range, bool wrap = false)
{
    cAnimatedSelector s;
    s.Init(MoveDescriptor(wrap));
    s.SetRange(range);
    return s;
}

} // namespace

TEST(AnimatedSelector, StartsIdleAtItemOneLocked)
{
    // Items count from 1, yet with a range of 0 the position is 0, the same value CheckSelectorPos
    // gives when there are no items.
    cAnimatedSelector s;
    EXPECT_EQ(s.GetCurrent(), 1);
    EXPECT_EQ(s.GetTarget(), 1);
    EXPECT_EQ(s.GetRange(), 0);
    EXPECT_EQ(s.GetPosition(), 0.0f);
    EXPECT_TRUE(s.IsLocked());
    EXPECT_EQ(s.GetMode(), cAnimatedSelector::eMode_Idle);
    s.Process(Frame); // idle: nothing moves
    EXPECT_EQ(s.GetPosition(), 0.0f);
}

TEST(AnimatedSelector, AMoveFromOneToFiveStartsSlowAcceleratesBrakesAndStopsOnFive)
{
    cAnimatedSelector s = MakeSelector(10);
    s.Stop(false);
    // Written directly so that the trace starts exactly on item 1, whatever position the set-up
    // left.
    s.m_Position = 1.0f;
    s.MoveTo(5);
    // Golden trace, 60 frames a second: minimum speed 1 at once, 8 items/s²
    // up to 4, braking from 1 item before the target.
    const struct {
        // Entries must stay in rising frame order, since the loop compares only the entry at next.
        // The speed is raised before the step is taken: frame 2 runs at 1 + 8/60 = 1.1333 and
        // moves 1.1333/60 = 0.0189, from 1.0167 to 1.0356.
        int frame;
        float position, speed;
    } golden[] = {
        {1, 1.0166667f, 1.0f}, {2, 1.0355556f, 1.1333333f}, {10, 1.2666667f, 2.2f},
        {24, 2.0122222f, 4.0f}, {30, 2.4122222f, 4.0f},     {60, 4.3650812f, 3.1928160f},
        {70, 4.7980537f, 1.9443079f}, {80, 4.9978057f, 0.8864218f},
    };
    size_t next = 0;
    float peak = 0.0f, last = 1.0f;
    int frame = 0;
    // The limit of 600 frames keeps a selector that never comes to rest from hanging the test; the
    // frame count checked afterwards then fails.
    while (s.GetMode() != cAnimatedSelector::eMode_Idle && frame < 600) {
        s.Process(Frame);
        ++frame;
        peak = std::max(peak, s.GetSpeed());
        // The move may neither step back nor pass its target, not even by a rounding error.
        EXPECT_GE(s.GetPosition(), last) << "frame " << frame;
        EXPECT_LE(s.GetPosition(), 5.0f) << "frame " << frame;
        last = s.GetPosition();
        if (next < std::size(golden) && golden[next].frame == frame) {
            EXPECT_NEAR(s.GetPosition(), golden[next].position, 2e-4f) << "frame " << frame;
            EXPECT_NEAR(s.GetSpeed(), golden[next].speed, 2e-3f) << "frame " << frame;
            ++next;
        }
    }
    // Shows that the loop reached each golden entry; a move that ended early would otherwise skip
    // the late ones unnoticed.
    EXPECT_EQ(next, std::size(golden));
    // After frame 80 about 0.0022 of an item is left while the speed of 0.886 covers 0.0148 a
    // frame, so frame 81 lands exactly on 5.
    EXPECT_EQ(frame, 81);
    EXPECT_FLOAT_EQ(peak, 4.0f);
    EXPECT_EQ(s.GetMode(), cAnimatedSelector::eMode_Idle);
    EXPECT_EQ(s.GetPosition(), 5.0f);
    EXPECT_EQ(s.GetSpeed(), 0.0f);
    EXPECT_EQ(s.GetCurrent(), 5);
    EXPECT_EQ(s.GetTarget(), 5);
}

TEST(AnimatedSelector, AMoveThatOvershotTurnsBackOntoItsTarget)
{
    // Heading up past the target at speed: it brakes towards the current
    // item, turns and comes back to stop on the target.
    cAnimatedSelector s = MakeSelector(10);
    // The state is set field by field, because MoveTo from rest would not give a position past the
    // target with the speed still pointing away from it. Braking from 3 at deceleration 8 takes
    // about 9/16 = 0.56 of an item, so it turns near 5.86, inside the limit of 6 checked below.
    s.m_Position = 5.3f;
    s.m_Current = 5;
    s.m_Target = 5;
    s.m_Speed = 3.0f;
    s.m_Mode = cAnimatedSelector::eMode_MoveToTarget;
    int frame = 0;
    while (s.GetMode() != cAnimatedSelector::eMode_Idle && frame < 600) {
        s.Process(Frame);
        ++frame;
        EXPECT_TRUE(std::isfinite(s.GetPosition()));
        EXPECT_LT(s.GetPosition(), 6.0f);
    }
    EXPECT_LT(frame, 600);
    EXPECT_EQ(s.GetPosition(), 5.0f);
    EXPECT_EQ(s.GetCurrent(), 5);
}

TEST(AnimatedSelector, ACoastHalvesItsSpeedAboutEveryThirdOfASecondAndSettles)
{
    // Friction 2 halves the speed every ln 2 / 2 = 0.347 s; at or below the
    // minimum coast speed 1 the coast ends on the item below the position
    // (the item the position left, for a negative speed).
    const struct {
        // After n frames the speed is 6 · exp(-n/30): 21 frames leave 6 · exp(-0.7) = 2.98, and 42
        // frames leave 1.48. After 54 frames it is 0.992, below the minimum of 1, and frame 55
        // makes the last step and ends the coast.
        float start, speed;
        float atThird, atTwoThirds; // speeds after 21 and 42 frames
        float end;
        int target;
    } cases[] = {
        {1.2f, 6.0f, 2.9795118f, 1.4795818f, 3.6791300f, 3},
        {8.8f, -6.0f, -2.9795118f, -1.4795818f, 6.3208700f, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        cAnimatedSelector s = MakeSelector(10);
        s.SetSelection(c.start, c.speed);
        EXPECT_EQ(s.GetMode(), cAnimatedSelector::eMode_Coast);
        // The current item is the nearest one: a start of 8.8 gives int(9.3) = 9.
        EXPECT_EQ(s.GetCurrent(), static_cast<int>(c.start + 0.5f));
        int frame = 0;
        while (s.GetMode() != cAnimatedSelector::eMode_Idle && frame < 600) {
            s.Process(Frame);
            ++frame;
            if (frame == 21) {
                EXPECT_NEAR(s.GetSpeed(), c.atThird, 1e-4f);
            }
            if (frame == 42) {
                EXPECT_NEAR(s.GetSpeed(), c.atTwoThirds, 1e-4f);
            }
        }
        EXPECT_EQ(frame, 55);
        EXPECT_NEAR(s.GetPosition(), c.end, 1e-4f);
        EXPECT_EQ(s.GetSpeed(), 0.0f);
        // Target and current item can differ once the coast ends. The first case rests at 3.679,
        // where the target is 3, the item below, but the current item is int(4.179) = 4.
        EXPECT_EQ(s.GetTarget(), c.target);
        EXPECT_EQ(s.GetCurrent(), static_cast<int>(s.GetPosition() + 0.5f));
    }
}

TEST(AnimatedSelector, WithoutWrapItStopsAtTheEndsWithWrapItGoesRound)
{
    const struct {
        const char* what;
        bool wrap;
        float start, speed;
        int frames;
        // In the last case three frames cover about 0.28, from 5.3 to 5.58. The bounds of 1.0 to
        // 1.2 rule out 5.58 - 5 = 0.58, so upward travel comes in again at item 1. Downward, 1.3
        // loses about 0.84 in ten frames and ends near 0.46 + 5 = 5.46, which still counts as item
        // 5.
        float low, high; // where the position ends up
        int current;
        bool idle;
    } cases[] = {
        {"clamped below item 1", false, 1.3f, -6.0f, 10, 1.0f, 1.0f, 1, true},
        {"clamped at the last item", false, 4.6f, 6.0f, 10, 5.0f, 5.0f, 5, true},
        {"wrapping below item 1 continues at the last", true, 1.3f, -6.0f, 10, 4.5f, 5.5f, 5, false},
        {"wrapping past the last item starts again at 1", true, 5.3f, 6.0f, 3, 1.0f, 1.2f, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cAnimatedSelector s = MakeSelector(5, c.wrap);
        s.SetSelection(c.start, c.speed);
        for (int i = 0; i < c.frames; ++i)
            s.Process(Frame);
        EXPECT_GE(s.GetPosition(), c.low);
        EXPECT_LE(s.GetPosition(), c.high);
        EXPECT_EQ(s.GetCurrent(), c.current);
        // A clamped selector stops for good at the end item, while a wrapped one is still coasting
        // after these few frames.
        EXPECT_EQ(s.GetMode() == cAnimatedSelector::eMode_Idle, c.idle);
        if (c.idle) {
            EXPECT_EQ(s.GetSpeed(), 0.0f);
            EXPECT_EQ(s.GetTarget(), c.current);
        }
    }
}

TEST(AnimatedSelector, StopSnapsToTheNextItemInTheDirectionOfTravel)
{
    const struct {
        float speed;
        bool snap;
        // From 2.4, travelling up snaps to 3 and travelling down to 2. Without snap, or with no
        // speed to give a direction, the current item 2 is kept.
        int item;
    } cases[] = {{3.0f, true, 3}, {-3.0f, true, 2}, {3.0f, false, 2}, {0.0f, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << (c.snap ? " snap" : ""));
        cAnimatedSelector s = MakeSelector(10);
        s.SetSelection(2.4f, c.speed); // current 2
        s.Stop(c.snap);
        EXPECT_EQ(s.GetCurrent(), c.item);
        EXPECT_EQ(s.GetTarget(), c.item);
        EXPECT_EQ(s.GetPosition(), static_cast<float>(c.item));
        EXPECT_EQ(s.GetSpeed(), 0.0f);
        EXPECT_EQ(s.GetMode(), cAnimatedSelector::eMode_Idle);
    }
    // Lock stops with snap: the coast at speed 3 from 2.4 settles on 3, not on the current item 2.
    cAnimatedSelector locked = MakeSelector(10);
    locked.Unlock();
    EXPECT_FALSE(locked.IsLocked());
    locked.SetSelection(2.4f, 3.0f);
    locked.Lock();
    EXPECT_TRUE(locked.IsLocked());
    EXPECT_EQ(locked.GetCurrent(), 3);
}

TEST(AnimatedSelector, ANarrowerRangeMovesACurrentItemBeyondItToTheLast)
{
    // The range shrinks in the middle of a coast. The selector is placed on the new last item at
    // once and the coast is dropped, so no later frame can carry it on from outside the range.
    cAnimatedSelector s = MakeSelector(10);
    s.SetSelection(5.0f, 2.0f);
    s.SetRange(3);
    EXPECT_EQ(s.GetCurrent(), 3);
    EXPECT_EQ(s.GetTarget(), 3);
    EXPECT_EQ(s.GetPosition(), 3.0f);
    EXPECT_EQ(s.GetSpeed(), 0.0f);
    EXPECT_EQ(s.GetMode(), cAnimatedSelector::eMode_Idle);
    // Within the range only the target is limited.
    cAnimatedSelector inside = MakeSelector(10);
    inside.MoveTo(8);
    inside.SetRange(6);
    EXPECT_EQ(inside.GetTarget(), 6);
    EXPECT_EQ(inside.GetCurrent(), 1);
}

TEST(TouchScroller, TheRangeCheckWrapsOnceOrClamps)
{
    // With wrap a position may lie from 1 up to n + 1, since 5.5 of 5 is half-way from the last
    // item round to the first; outside that the range is added or subtracted, as in 6.2 - 5 = 1.2.
    // Without wrap it is held between 1 and n. With no items the upper limit wins over the lower
    // one and the result is 0.
    const struct {
        float p;
        int n;
        bool wrap;
        float expected;
    } cases[] = {
        {0.5f, 5, true, 5.5f},   {5.5f, 5, true, 5.5f},  {6.2f, 5, true, 1.2f},   {3.3f, 5, true, 3.3f},
        {-0.5f, 5, true, 4.5f},  {0.5f, 5, false, 1.0f}, {-3.0f, 5, false, 1.0f}, {4.9f, 5, false, 4.9f},
        {5.0f, 5, false, 5.0f},  {7.5f, 5, false, 5.0f}, {2.5f, 0, false, 0.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(cTouchScroller::CheckSelectorPos(c.p, c.n, c.wrap), c.expected)
            << c.p << " of " << c.n << (c.wrap ? " wrapping" : "");
    }
}

TEST(TouchScroller, ANarrowerRangePullsAPositionBeyondItBack)
{
    cTouchScroller scroller;
    scroller.Init(cTouchScroller::sDescriptor());
    scroller.SetRange(8, 8);
    scroller.SetScrollPosition(5.0f, 2.5f);
    // Each axis is limited by itself: x goes from 5 to 3, while y at 2.5 already fits and must
    // stay untouched.
    scroller.SetRange(3, 3);
    EXPECT_EQ(scroller.GetXPosition(), 3.0f);
    EXPECT_EQ(scroller.GetYPosition(), 2.5f);
}

TEST(SmoothScroller, MovesToItsTargetAtTheMaximumSpeedAndStopsOnIt)
{
    const struct {
        // At the maximum speed of 1 two units take 120 frames; speeding up and braking add about
        // 11. The last case starts in the wrong direction and needs about 10 frames more to turn
        // round.
        float target, speed;
        int frames; // until it rests on the target
        float at30;
    } cases[] = {{2.0f, 0.0f, 131, 0.4f}, {-2.0f, 0.0f, 131, -0.4f}, {2.0f, -0.55f, 141, 0.2531944f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " from speed " << c.speed);
        cSmoothScroller s;
        // The frame counts rest on the scroller's default settings, so a changed default shows up
        // here first.
        EXPECT_EQ(s.m_MaxSpeed, 1.0f);
        s.SetTarget(c.target);
        s.m_Speed = c.speed;
        int frame = 0;
        // Exact comparison on purpose: the scroller has to be set onto its target with speed 0.
        // One that only crept closer would run into the limit of 1000 frames.
        while (!(s.GetPosition() == c.target && s.GetSpeed() == 0.0f) && frame < 1000) {
            s.Update(Frame);
            ++frame;
            EXPECT_LE(std::fabs(s.GetSpeed()), 1.0f + 1e-5f) << "frame " << frame;
            if (frame == 30) {
                EXPECT_NEAR(s.GetPosition(), c.at30, 1e-4f);
            }
        }
        // One frame of slack for rounding in the summed steps.
        EXPECT_NEAR(frame, c.frames, 1);
        s.Update(Frame);
        EXPECT_EQ(s.GetPosition(), c.target) << "stays";
        EXPECT_EQ(s.GetSpeed(), 0.0f);
    }
}

namespace {

// A strip 10 x 4 wide around the origin: five items across, 2 units each.
const char* const kStripModel = "material tint gui_tint.fx\n"
                                "param color float3 1 1 1\n"
                                "param alpha float 1\n"
                                "param saturation float 1\n"
                                "param textureSaturation float 1\n"
                                "rectangle Box 10 4\n"
                                "quad Flat tint 1 1\n";
// Box must match the rectangle's name in the model, and the File entry the model name that SetUp
// passes to Show.
const char* const kStripMovie = "Root = { Class = cGUIQVModelNode File = strip.qvm\n"
                                "  Strip = { Class = cGUIQVRectangleAreaNode Rectangle = Box } }\n";

// Shows the strip movie and puts a fresh selector over its area node. A test calls Setup first,
// then feeds input through Touch or HoldTouch, or calls the selector itself, and reads the result
// from m_Selector.
class SelectorTest : public touchtest::ShownMovieTest {
protected:
    void SetUp() override
    {
        ShownMovieTest::SetUp();
        Show("strip.qvm", kStripModel, "strip.cfg", kStripMovie);
        m_Area.Set(m_Movie, Node("Root.Strip"));
    }

    // A selector of five items over the strip, at item 3.
    void Setup(bool vertical)
    {
        // emplace destroys the previous selector and builds the new one in the optional's own
        // storage, so m_Selector, bound to that storage, refers to the new one. No drag, hover or
        // coast carries over between cases.
        m_Holder.emplace();
        cAbstractSelector& selector = *m_Holder;
        cAbstractSelector::sDescriptor d;
        d.m_Selector = MoveDescriptor();
        d.m_Scroller.m_Area = &m_Area;
        d.m_Scroller.m_Filter = vertical ? cGUITouchAreaBase::eFilter_Vertical : cGUITouchAreaBase::eFilter_Horizontal;
        d.m_Vertical = vertical;
        selector.Init(d);
        selector.Unlock();
        selector.SetRange(5);
        // Divides the area by the number of items shown: 10 / 5 = 2 units across and 4 / 5 = 0.8
        // units high, the distances the drag test uses.
        selector.SetupTouchScroller(5);
        selector.SetSelection(3);
    }
    // One frame of touch 1 at (x, y): the touch event, the gesture, then
    // the selector's processing.
    void Touch(Qv::u32 touchType, Qv::u32 gestureType, float x, float y)
    {
        // The touch event has to come first: it makes the selector's touch area hold the touch,
        // and a gesture of a touch that is not held is ignored.
        GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(touchType, x, y);
        m_Selector.OnTouchEvent(touch);
        GUI::sGestureData gesture = touchtest::RayEvent<GUI::sGestureData>(gestureType, x, y);
        m_Selector.OnGesture(gesture);
        m_Selector.Process(Frame);
    }
    // A speed of 0: nothing happened; otherwise a coast at that speed.
    void ExpectImpulse(Qv::u8 before, float speed)
    {
        if (speed == 0.0f) {
            EXPECT_EQ(m_Selector.GetState(), before);
            EXPECT_EQ(m_Selector.GetSelector().GetSpeed(), 0.0f);
        } else {
            EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Animated);
            EXPECT_FLOAT_EQ(m_Selector.GetSelector().GetSpeed(), speed);
        }
    }
    // Takes the touch without sending a gesture, so it is held but no drag has begun. The fatal
    // check leaves only this helper; the calling test runs on.
    void HoldTouch()
    {
        GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(0, 0, 0);
        ASSERT_TRUE(m_Selector.OnTouchEvent(touch));
    }

    // Declared before the selector that is given its address, so it is destroyed after it.
    cGUIQVMovieNodeOwner m_Area;
    // A fresh selector for each case.
    std::optional<cAbstractSelector> m_Holder;
    // Must follow m_Holder, because members are initialised in declaration order and this one
    // fills the optional.
    cAbstractSelector& m_Selector = m_Holder.emplace();
};

} // namespace

TEST_F(SelectorTest, ADragOfOneItemMovesTheSelectionByOneAndTheReleaseCoastsOn)
{
    const struct {
        const char* what;
        bool vertical;
        Qv::u32 move;
        float x, y;
        // The strip follows the finger: dragging right by one item width brings the previous item,
        // 3 to 2, under the same place. On the vertical strip dragging up leads to the next item.
        int selection;
    } cases[] = {
        {"one item width to the right", false, GUI::GESTURE_MOVE_H, 2.0f, 0.0f, 2},
        {"one item width to the left", false, GUI::GESTURE_MOVE_H, -2.0f, 0.0f, 4},
        {"one item height up", true, GUI::GESTURE_MOVE_V, 0.0f, 0.8f, 4},
        {"one item height down", true, GUI::GESTURE_MOVE_V, 0.0f, -0.8f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(c.vertical);
        EXPECT_FLOAT_EQ(c.vertical ? m_Selector.GetScroller().GetDescriptor().m_ItemHeight
                                   : m_Selector.GetScroller().GetDescriptor().m_ItemWidth,
                        c.vertical ? 0.8f : 2.0f);
        Touch(GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, 0, 0);
        EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_TouchScrolling);
        // The touch going down starts the scrolling state but must not shift the selection by
        // itself.
        EXPECT_EQ(m_Selector.GetSelection(), 3);
        EXPECT_TRUE(m_Selector.IsProcessing());
        Touch(GUI::sTouchEventData::Move, c.move, c.x, c.y);
        EXPECT_EQ(m_Selector.GetSelection(), c.selection);
        EXPECT_NEAR(m_Selector.GetFraction(), 0.0f, 1e-5f);
        EXPECT_TRUE(m_Selector.IsChanged());
        // Plus or minus 1, used below as the sign of the coast.
        const float moved = static_cast<float>(c.selection - 3);
        Touch(GUI::sTouchEventData::End, GUI::GESTURE_SCROLL_END, c.x, c.y);
        // The coast carries on the way the drag went, at the drag's speed
        // (0.2 or 0.25 of the area in one move, 33 moves a second).
        EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Animated);
        EXPECT_EQ(m_Selector.GetSelector().GetMode(), cAnimatedSelector::eMode_Coast);
        // Area size times moves a second times share of the area: 10 · 33 · 0.2 = 66 items a
        // second across and 4 · 33 · 0.2 = 26.4 upright. Both are far above the maximum move speed
        // of 4, so that limit does not apply to a coast.
        const float speed = c.vertical ? 4.0f * 33.0f * 0.2f : 10.0f * 33.0f * 0.2f;
        EXPECT_FLOAT_EQ(m_Selector.GetSelector().GetSpeed(), moved * speed);
        for (int i = 0; i < 120 && m_Selector.GetState() != cAbstractSelector::eState_Idle; ++i)
            m_Selector.Process(Frame);
        EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Idle);
        // Without wrap the fast coast runs into the end of the range: item 5 going up, item 1
        // going down.
        EXPECT_EQ(m_Selector.GetSelection(), moved > 0 ? 5 : 1) << "the coast ends at the last item";
        m_Selector.Process(Frame);
        EXPECT_FALSE(m_Selector.IsProcessing());
    }
}

TEST_F(SelectorTest, ButtonImpulsesCoastOnlyWhileTheFingerIsOverAndNotDragging)
{
    const struct {
        const char* what;
        bool over, dragging, next;
        float speed; // of the coast; 0 when ignored
    } cases[] = {
        {"next while over", true, false, true, 3.0f},
        {"previous while over", true, false, false, -3.0f},
        {"not over", false, false, true, 0.0f},
        {"while dragging", true, true, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(false);
        // Adds half an item to selection 3, so that an impulse must start its coast at 3.5 and not
        // jump back to the whole item.
        m_Selector.SetAnimPosition(0.5f);
        if (c.dragging)
            Touch(GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, 0, 0);
        if (c.over)
            m_Selector.OnTouchEnter(1);
        const Qv::u8 before = m_Selector.GetState();
        // This answer depends on the state alone. In the case without a finger over the strip it
        // is true, yet the impulse is still ignored, because ScrollToNext and ScrollToPrev need
        // the hover as well.
        EXPECT_EQ(m_Selector.IsButtonScrollAllowed(), before == cAbstractSelector::eState_Idle);
        if (c.next)
            m_Selector.ScrollToNext();
        else
            m_Selector.ScrollToPrev();
        ExpectImpulse(before, c.speed);
        if (c.speed != 0.0f) {
            EXPECT_FLOAT_EQ(m_Selector.GetSelector().GetPosition(), 3.5f);
        }
        // Also called in the case that never entered; leaving must be harmless there.
        m_Selector.OnTouchLeave(1);
        EXPECT_FALSE(m_Selector.IsTouchOver());
    }
}

TEST_F(SelectorTest, AnUnclaimedStepGestureOfTheHeldTouchGivesAnImpulse)
{
    const struct {
        const char* what;
        // OnTouchEnter is not called here: a step gesture depends on the held touch, not on the
        // hover that the button impulses need.
        Qv::u32 type, touch, flags;
        bool hold, dragging;
        bool claims;
        float speed;
    } cases[] = {
        {"a step up", 8, 1, 0, true, false, true, -1.5f},
        {"a step down", 8, 1, 0, true, false, true, 1.5f},
        {"claimed before", 8, 1, GUI::sGestureData::FlagClaimed, true, false, false, 0.0f},
        {"of another touch", 8, 2, 0, true, false, false, 0.0f},
        {"with no touch held", 8, 1, 0, false, false, false, 0.0f},
        {"another gesture type", GUI::GESTURE_HOLD, 1, 0, true, false, false, 0.0f},
        {"while dragging: claimed, no impulse", 8, 1, 0, true, true, true, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Setup(true);
        // Dragging needs the touch event and the gesture, holding only the touch event. The
        // dragging case skips HoldTouch because its touch is already taken.
        if (c.dragging)
            Touch(GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, 0, 0);
        else if (c.hold)
            HoldTouch();
        const Qv::u8 before = m_Selector.GetState();
        GUI::sGestureData step = touchtest::RayEvent<GUI::sGestureData>(c.type, 0, 0);
        step.m_TouchId = c.touch;
        step.m_Flags |= c.flags;
        // The delta is the previous position minus the current one.
        step.m_DeltaY = c.speed < 0.0f ? 0.5f : -0.5f;
        // A delta of 0.5 means that y fell by 0.5, so the list runs back, as it does for a
        // downward drag. The speed grows with the delta: half a unit gives 1.5, half of a button's
        // 3.
        m_Selector.OnGesture(step);
        // The flag is expected either because the selector set it or because the case had set it
        // beforehand. While dragging the gesture is still claimed although it starts no coast.
        EXPECT_EQ((step.m_Flags & GUI::sGestureData::FlagClaimed) != 0, c.claims || c.flags != 0);
        ExpectImpulse(before, c.speed);
    }
}

TEST_F(SelectorTest, StopSettlesTheSelectionAndANarrowerRangeLimitsIt)
{
    Setup(false);
    m_Selector.OnTouchEnter(1);
    m_Selector.ScrollToNext();
    m_Selector.Process(Frame);
    ASSERT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Animated);
    // One frame has moved it only to about 3.05, but snapping follows the direction of travel and
    // so goes on to 4 and not back to 3.
    m_Selector.Stop(true);
    EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Idle);
    EXPECT_EQ(m_Selector.GetSelection(), 4);
    EXPECT_EQ(m_Selector.GetFraction(), 0.0f);

    // A drag stopped with snap keeps where the finger left it.
    Setup(false);
    Touch(GUI::sTouchEventData::Begin, GUI::GESTURE_DOWN, 0, 0);
    Touch(GUI::sTouchEventData::Move, GUI::GESTURE_MOVE_H, -1.0f, 0);
    // One unit to the left is half of a 2-unit item, so the position is 3.5. Unlike a coast, a
    // stopped drag is not snapped: the selection stays 3 with a fraction of 0.5, and the touch
    // area lets go of the drag.
    m_Selector.Stop(true);
    EXPECT_EQ(m_Selector.GetState(), cAbstractSelector::eState_Idle);
    EXPECT_EQ(m_Selector.GetSelection(), 3);
    EXPECT_NEAR(m_Selector.GetFraction(), 0.5f, 1e-5f);
    EXPECT_FALSE(m_Selector.GetScroller().GetTouchArea().IsProcessing());

    Setup(false);
    // The selection, the scroller and the animated selector each keep a position of their own. All
    // three are put on 5, so that SetRange has to pull back each of them; one left behind would
    // make the selection jump when it next takes over.
    m_Selector.SetSelection(5);
    m_Selector.GetScroller().SetScrollPosition(5.0f, 1.0f);
    m_Selector.GetSelector().SetSelection(5.0f, 0.0f);
    m_Selector.SetRange(3);
    EXPECT_EQ(m_Selector.GetSelection(), 3);
    EXPECT_EQ(m_Selector.GetScroller().GetXPosition(), 3.0f);
    EXPECT_EQ(m_Selector.GetScroller().GetXRange(), 3);
    // A horizontal selector uses the x axis for its items and leaves one position on y.
    EXPECT_EQ(m_Selector.GetScroller().GetYRange(), 1);
    EXPECT_EQ(m_Selector.GetSelector().GetCurrent(), 3);
    EXPECT_EQ(m_Selector.GetSelector().GetPosition(), 3.0f);

    // Locked, the strip takes no touch.
    m_Selector.Lock();
    EXPECT_TRUE(m_Selector.GetSelector().IsLocked());
    EXPECT_TRUE(m_Selector.GetScroller().IsLocked());
    GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(0, 0, 0);
    m_Selector.OnTouchEvent(touch);
    // An id of -1 means that the touch area holds no touch.
    EXPECT_EQ(m_Selector.GetScroller().GetTouchArea().GetTouchId(), -1);
}

// A selector given no touch area (moved by its buttons alone) unlocks and
// takes touches without a word: nothing is wrong with its movie.
TEST_F(SelectorTest, WithoutATouchAreaItUnlocksSilentlyAndTakesNoTouch)
{
    // Set up before the selector, so that errors logged by Init, Unlock or SetRange are caught as
    // well.
    movietest::GuiLogCapture capture;
    cAbstractSelector selector;
    cAbstractSelector::sDescriptor d = cAbstractSelector::VerticalListDescriptor();
    selector.Init(d);
    selector.Unlock();
    selector.SetRange(5);
    EXPECT_TRUE(capture.m_Errors.empty());
    GUI::sTouchEventData touch = touchtest::RayEvent<GUI::sTouchEventData>(0, 0, 0);
    EXPECT_FALSE(selector.OnTouchEvent(touch));
    EXPECT_FALSE(selector.GetScroller().GetTouchArea().GetArea().IsValid());
}
