// Touch areas: the value of each type at the start and after a move, the
// direction filters and the claim bit, the ends of a gesture, the hold's
// damping, a drag with lock touch going on off the area node, type 1
// staying within 0..1, mirrored areas, a pixel area's refused 3D test, and
// areas without a usable node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUITouchArea.h"
#include "GUI/GUIInput.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/ZIR2TouchHandler.h"
#include "base/gamepad.h"
#include "guitest.h"
#include "touchtest.h"

namespace {

// Fills in display pixels only and sets no ray, which is enough for the pixel areas here. In these
// tests type 0 begins a touch, 1 ends it, 2 moves it and 3 is a probe.
GUI::sTouchEventData PixelTouch(Qv::u32 type, int x, int y, Qv::u32 id = 1)
{
    GUI::sTouchEventData event;
    event.m_Type = type;
    event.m_TouchId = id;
    event.m_X = x;
    event.m_Y = y;
    return event;
}

// The flags argument lets a case send a gesture whose bits are already set: 2 for one that has
// been claimed, or 4 on the gesture ends, to show which bits the area adds and which it leaves
// alone.
GUI::sGestureData PixelGesture(Qv::u32 type, int x, int y, Qv::u32 id = 1, Qv::u32 flags = 0)
{
    GUI::sGestureData event;
    event.m_Type = type;
    event.m_TouchId = id;
    event.m_X = x;
    event.m_Y = y;
    event.m_Flags = flags;
    return event;
}

// A pixel area at (100, 50), 200 x 100, holding touch 1 and tracking its
// gesture from (150, 100).
void StartDrag(cGUISimpleTouchArea& area, cGUITouchAreaBase::eFilters filter, cGUITouchAreaBase::eTypes type)
{
    // The steps depend on each other: the area is placed and activated, takes the touch with id 1,
    // and only then can a gesture of that same id start tracking. Its centre is (200, 100), so the
    // start at (150, 100) is (-50, 0) in local terms.
    area.Init(100, 50, 200, 100, filter, type);
    area.Activate();
    GUI::sTouchEventData begin = PixelTouch(0, 150, 100);
    // A failed ASSERT leaves only this helper. The calling test runs on, so its own checks may
    // then fail as well; look at the first failure.
    ASSERT_TRUE(area.OnTouchEvent(begin));
    GUI::sGestureData start = PixelGesture(0, 150, 100);
    area.OnGesture(start);
    ASSERT_TRUE(area.IsProcessing());
}

// Compares each coordinate within an absolute 1e-5 and lets the test continue after a mismatch.
// The tolerance is too coarse for values of about that size, which need a check of their own.
void ExpectPoint(const Qv::Point2_float& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-5f) << what;
    EXPECT_NEAR(p.y, y, 1e-5f) << what;
}

} // namespace

TEST(TouchArea, EachTypeGivesItsValueAtTheStartAndAfterAMove)
{
    // The move to (250, 120) is local (50, 20), a step of (100, 20) on a 200 x 100 area. Relative
    // divides the step by the size: (0.5, 0.2). Normalized measures from the corner: (50 + 100) /
    // 200 = 0.75 and (20 + 50) / 100 = 0.7. Offset is the step itself and Position the local
    // point.
    struct Case {
        cGUITouchAreaBase::eTypes type;
        float startX, startY, valueX, valueY;
    };
    // Local start (-50, 0), then (50, 20).
    const Case cases[] = {
        {cGUITouchAreaBase::eType_Relative, 0, 0, 0.5f, 0.2f},
        {cGUITouchAreaBase::eType_Normalized, 0.25f, 0.5f, 0.75f, 0.7f},
        {cGUITouchAreaBase::eType_Offset, 0, 0, 100, 20},
        {cGUITouchAreaBase::eType_Position, -50, 0, 50, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        cGUISimpleTouchArea area;
        StartDrag(area, cGUITouchAreaBase::eFilter_Any, c.type);
        ExpectPoint(area.GetStartPosition(), -50, 0, "start position");
        ExpectPoint(area.GetValue(), c.startX, c.startY, "start value");
        EXPECT_FALSE(area.IsDragging());
        GUI::sGestureData move = PixelGesture(2, 250, 120);
        area.OnGesture(move);
        EXPECT_TRUE(area.IsDragging());
        // The gesture is passed by reference, and the area marks it as taken by setting bit 2 in
        // the caller's event.
        EXPECT_EQ(move.m_Flags, 2u) << "claimed";
        ExpectPoint(area.GetValue(), c.valueX, c.valueY, "value");
        // Speed is the change of the value in this one move, in the units of the type: for
        // Normalized 0.75 - 0.25 = 0.5 in x, for Offset the full 100.
        ExpectPoint(area.GetSpeed(), c.valueX - c.startX, c.valueY - c.startY, "speed");
    }
}

TEST(TouchArea, OnlyUnclaimedMovesOfItsDirectionAndItsTouchOnTheAreaUpdateIt)
{
    struct Case {
        const char* what;
        cGUITouchAreaBase::eFilters filter;
        Qv::u32 gesture;
        Qv::u32 flags;
        Qv::u32 touch;
        int x;
        bool updates;
    };
    // Each row changes one condition against a move that would be taken. The area spans x 100 to
    // 300 and its right edge belongs to it, so 300 updates and 301 does not.
    const Case cases[] = {
        {"any direction takes event 2", cGUITouchAreaBase::eFilter_Any, 2, 0, 1, 250, true},
        {"any direction ignores event 3", cGUITouchAreaBase::eFilter_Any, 3, 0, 1, 250, false},
        {"horizontal takes event 3", cGUITouchAreaBase::eFilter_Horizontal, 3, 0, 1, 250, true},
        {"horizontal ignores vertical moves", cGUITouchAreaBase::eFilter_Horizontal, 4, 0, 1, 250, false},
        {"horizontal ignores event 2", cGUITouchAreaBase::eFilter_Horizontal, 2, 0, 1, 250, false},
        {"vertical takes event 4", cGUITouchAreaBase::eFilter_Vertical, 4, 0, 1, 250, true},
        {"vertical ignores horizontal moves", cGUITouchAreaBase::eFilter_Vertical, 3, 0, 1, 250, false},
        {"a claimed move", cGUITouchAreaBase::eFilter_Any, 2, 2, 1, 250, false},
        {"a move of another touch", cGUITouchAreaBase::eFilter_Any, 2, 0, 2, 250, false},
        {"a move off the area", cGUITouchAreaBase::eFilter_Any, 2, 0, 1, 301, false},
        {"on the right edge", cGUITouchAreaBase::eFilter_Any, 2, 0, 1, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cGUISimpleTouchArea area;
        StartDrag(area, c.filter, cGUITouchAreaBase::eType_Position);
        GUI::sGestureData move = PixelGesture(c.gesture, c.x, 120, c.touch, c.flags);
        area.OnGesture(move);
        EXPECT_EQ(area.IsDragging(), c.updates);
        // The drag starts at local y 0 and each move goes to pixel y 120, so y is 20 exactly when
        // the move was taken, whatever x the row uses.
        EXPECT_EQ(area.GetValue().y, c.updates ? 20.0f : 0.0f);
        // Bit 2 is set after the call for two reasons: the area claimed the move, or the move came
        // in claimed. A refused move must not gain the bit.
        EXPECT_EQ((move.m_Flags & 2) != 0, c.updates || c.flags == 2);
    }
}

namespace {

// An area that counts the gestures it is offered.
class CountingArea : public cGUISimpleTouchArea {
public:
    // The multi-touch answer is fixed per instance, so one class can show both ways the handler
    // treats a receiver once a gesture is claimed.
    explicit CountingArea(bool multi) : m_Multi(multi) {}
    void OnGesture(GUI::sGestureData& event) override
    {
        // Counted before the base class looks at the event, so gestures that the area then ignores
        // are included.
        ++m_Seen;
        cGUISimpleTouchArea::OnGesture(event);
    }
    bool HandleMultiTouch() const override { return m_Multi; }
    bool m_Multi;
    int m_Seen = 0;
};

} // namespace

TEST(TouchArea, AVerticalScrollClaimedByAVerticalAreaIsNotSeenByALaterArea)
{
    for (bool multi : {false, true}) {
        SCOPED_TRACE(multi ? "multi-touch" : "single touch");
        cGUISimpleTouchArea first;
        CountingArea later(multi);
        GUI::cGUITouchHandler handler;
        // The order of adding matters: the first area has to be offered the gesture, and claim it,
        // before the later one gets its turn.
        first.AddTo(&handler);
        later.AddTo(&handler);
        // This feeds the first area directly, not through the handler. The later area therefore
        // holds no touch, its count is still 0, and it cannot claim anything itself.
        StartDrag(first, cGUITouchAreaBase::eFilter_Vertical, cGUITouchAreaBase::eType_Offset);
        later.Init(100, 50, 200, 100, cGUITouchAreaBase::eFilter_Vertical, cGUITouchAreaBase::eType_Offset);
        later.Activate();
        GUI::sGestureData vertical = PixelGesture(4, 150, 130);
        handler.OnGesture(vertical);
        EXPECT_TRUE(first.IsDragging());
        EXPECT_EQ(vertical.m_Flags, 2u);
        // A claimed gesture is held back from a single-touch receiver but still offered to a
        // multi-touch one, which must look at the claim bit for itself.
        EXPECT_EQ(later.m_Seen, multi ? 1 : 0);
        // An unclaimed horizontal move reaches both.
        GUI::sGestureData horizontal = PixelGesture(3, 160, 130);
        // The first area's vertical filter passes over gesture 3, so no bit is set and the handler
        // goes on to the later area whatever its multi-touch answer. The counts grow by one from
        // before: 1 to 2, or 0 to 1.
        handler.OnGesture(horizontal);
        EXPECT_EQ(later.m_Seen, multi ? 2 : 1);
        EXPECT_EQ(horizontal.m_Flags, 0u);
    }
}

TEST(TouchArea, FlickAndScrollEndsLetGoOtherEndsWaitForTheTouchEnd)
{
    struct Case {
        Qv::u32 gesture;
        bool drag;
        bool processing;
        Qv::u32 flags;
    };
    // Every end comes in with flags 4. Gestures 5 and 9 release the touch, and with a drag under
    // way they are also claimed: 4 | 2 = 6. Without a drag, 9 still releases but stays at 4.
    // Gestures 1, 6 and 7 leave both the touch and the flags as they were.
    const Case cases[] = {
        {5, true, false, 6}, {9, true, false, 6}, {9, false, false, 4}, {1, true, true, 4},
        {6, true, true, 4},  {7, true, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        cGUISimpleTouchArea area;
        StartDrag(area, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Position);
        if (c.drag) {
            GUI::sGestureData move = PixelGesture(2, 250, 120);
            area.OnGesture(move);
        }
        GUI::sGestureData end = PixelGesture(c.gesture, 250, 120, 1, 4);
        area.OnGesture(end);
        EXPECT_EQ(area.IsProcessing(), c.processing);
        EXPECT_EQ(area.IsTouchOver(1), c.processing);
        EXPECT_EQ(end.m_Flags, c.flags);
        if (!c.processing) {
            // The move had set the value to (50, 20) in the rows with a drag, so zero here shows
            // that letting go resets it and does not keep the last position.
            ExpectPoint(area.GetValue(), 0, 0, "value cleared");
            EXPECT_FALSE(area.IsDragging());
        }
    }
    // The touch end that follows a tap lets go through the base receiver.
    cGUISimpleTouchArea area;
    StartDrag(area, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Position);
    GUI::sTouchEventData up = PixelTouch(1, 150, 100);
    EXPECT_TRUE(area.OnTouchEvent(up));
    EXPECT_FALSE(area.IsProcessing());
}

TEST(TouchArea, AHoldDampsTheSpeedOfADragAndStopsItWhenTiny)
{
    cGUISimpleTouchArea area;
    StartDrag(area, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Position);
    // The same hold event is sent three times: before a drag, after one, and with a tiny speed.
    // Without a drag there is no speed to damp.
    GUI::sGestureData hold = PixelGesture(10, 150, 100);
    area.OnGesture(hold);
    ExpectPoint(area.GetSpeed(), 0, 0, "no drag yet");
    GUI::sGestureData move = PixelGesture(2, 250, 120);
    area.OnGesture(move);
    area.OnGesture(hold);
    // The move went from local (-50, 0) to (50, 20), a speed of (100, 20), and one hold multiplies
    // it by 0.3.
    ExpectPoint(area.GetSpeed(), 30, 6, "0.3 of (100, 20)");
    // Set directly to reach the cut-off without many holds. Each axis is judged by itself after
    // damping: 1e-5 becomes 3e-6 and is set to exactly 0, while -2e-5 becomes -6e-6 and is kept.
    area.m_Speed = Qv::Point2_float(1e-5f, -2e-5f);
    area.OnGesture(hold);
    EXPECT_EQ(area.GetSpeed().x, 0.0f);
    // ExpectPoint would not do here, since its tolerance of 1e-5 would accept 0 in place of -6e-6.
    EXPECT_NEAR(area.GetSpeed().y, -6e-6f, 1e-9f);
}

TEST(TouchArea, APixelAreaHasNoThreeDimensionalHit)
{
    cGUISimpleTouchArea area;
    area.Init(0, 0, 100, 100, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Position);
    // The 3D check affects gestures, not the taking of a touch. The touch is accepted by its
    // pixel, but the gesture start finds no world point and tracking does not begin.
    area.Set3DCheck(true);
    area.Activate();
    GUI::sTouchEventData begin = PixelTouch(0, 50, 50);
    ASSERT_TRUE(area.OnTouchEvent(begin)) << "the touch itself is a pixel test";
    GUI::sGestureData start = PixelGesture(0, 50, 50);
    area.OnGesture(start);
    EXPECT_FALSE(area.IsProcessing());
    Qv::Point3_float world;
    EXPECT_FALSE(area.CheckTouch(start, world));
    // Extreme positions never overflow the edge test.
    GUI::sTouchEventData far = PixelTouch(0, 2147483647, -2147483647 - 1);
    // Touch 1 is dropped first, so that the refusal below comes from the position and not from a
    // touch still held. With y at the lowest int, subtracting even 50 in int arithmetic would
    // overflow.
    area.InvalidateTouch();
    EXPECT_FALSE(area.OnTouchEvent(far));
}

TEST(TouchArea, SegmentsMeetPlanesOnlyWithinTheSegment)
{
    struct Case {
        Qv::Point3_float origin;
        Qv::Vector3_float vector;
        float t;
    };
    // The plane is z = 0 and the result is the fraction of the vector at which it is met: -1 + 2t
    // = 0 gives 0.5. A result of 2 stands for no hit: plane behind the origin, segment parallel to
    // it, or slope 1e-6 under the tolerance 1e-5. In the third row the plane lies beyond the end,
    // where the true fraction happens to be 2 too. Starting on the plane counts as a hit at 0.
    const Case cases[] = {
        {{0, 0, -1}, {0, 0, 2}, 0.5f},   {{3, 4, -1}, {1, 1, 4}, 0.25f}, {{0, 0, -1}, {0, 0, 0.5f}, 2.0f},
        {{0, 0, 1}, {0, 0, 2}, 2.0f},    {{0, 0, -1}, {1, 0, 0}, 2.0f},  {{0, 0, -1}, {0, 0, 1e-6f}, 2.0f},
        {{0, 0, 0}, {0, 0, 1}, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(cGUITouchAreaBase::IntersectSegmentPlane(c.origin, c.vector, {0, 0, 0}, {0, 0, 1}, 1e-5f), c.t)
            << c.origin.x << " " << c.vector.z;
    }
}

// ---------------------------------------------------------------------------
// Areas on a movie

namespace {

// Box is centred on the origin, so the touchable range is x -5 to 5 and y -2 to 2. The positions
// in the tests below depend on these sizes.
const char* const kAreaModel = "rectangle Box 10 4\n";
const char* const kAreaMovie = "Root = { Class = cGUIQVModelNode File = area.qvm\n"
                               "  Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box }\n"
                               "  Clip = { Class = cGUIQVClipAreaNode Rectangle = Box } }\n";

class MovieAreaTest : public touchtest::ShownMovieTest {
protected:
    void SetUp() override
    {
        ShownMovieTest::SetUp();
        Show("area.qvm", kAreaModel, "area.cfg", kAreaMovie);
    }
    template<class Event>
    static Event Ray(Qv::u32 type, float x, float y)
    {
        return touchtest::RayEvent<Event>(type, x, y);
    }
    // Activates the area whether or not the path led to a usable node, which the test of areas
    // without one relies on.
    void Init(cGUITouchArea& area, cGUITouchAreaBase::eTypes type, const char* path = "Root.Area")
    {
        area.Init(m_Movie, Node(path), cGUITouchAreaBase::eFilter_Any, type);
        area.Activate();
    }
};

} // namespace

TEST_F(MovieAreaTest, ADragWithLockTouchGoesOnOffTheAreaNode)
{
    for (bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "lock touch" : "no lock");
        cGUITouchArea area;
        Init(area, cGUITouchAreaBase::eType_Position);
        area.SetLockTouch(lock);
        EXPECT_FLOAT_EQ(area.GetAreaWidth(), 10.0f);
        EXPECT_FLOAT_EQ(area.GetAreaHeight(), 4.0f);
        auto begin = Ray<GUI::sTouchEventData>(0, 1, 1);
        ASSERT_TRUE(area.OnTouchEvent(begin));
        auto start = Ray<GUI::sGestureData>(0, 1, 1);
        area.OnGesture(start);
        ExpectPoint(area.GetStartPosition(), 1, 1, "start");
        area.Update(0.016f); // the frame of the touch's begin ends
        // The finger leaves the area node (x 8 is past its edge at 5).
        auto move = Ray<GUI::sGestureData>(2, 8, 1);
        // Both passes take this move, since the touch is still held. A gesture is measured on the
        // node's endless plane, so its value may lie outside the rectangle; only touch events are
        // held to the node's edge.
        area.OnGesture(move);
        ExpectPoint(area.GetValue(), 8, 1, "the gesture is on the plane");
        auto touchMove = Ray<GUI::sTouchEventData>(2, 8, 1);
        EXPECT_EQ(area.OnTouchEvent(touchMove), lock);
        // A probe asks about the area node itself.
        auto probe = Ray<GUI::sTouchEventData>(3, 8, 1);
        EXPECT_FALSE(area.CheckTouch(probe));
        // The release shows after this update: without the lock the touch move was refused, so the
        // frame ends with no touch on the area and the drag is dropped. With the lock the move was
        // accepted off the node and the drag survives.
        area.Update(0.016f);
        EXPECT_EQ(area.IsProcessing(), lock);
        EXPECT_EQ(area.IsTouchOver(1), lock);
        if (lock) {
            auto further = Ray<GUI::sGestureData>(2, 20, -7);
            area.OnGesture(further);
            ExpectPoint(area.GetValue(), 20, -7, "still following");
            auto end = Ray<GUI::sTouchEventData>(1, 20, -7);
            // With the lock, even the touch end is accepted far off the node; otherwise the area
            // would go on holding a finger that has gone.
            EXPECT_TRUE(area.OnTouchEvent(end));
            EXPECT_FALSE(area.IsProcessing());
        }
    }
}

TEST_F(MovieAreaTest, NormalisedValuesStayWithinZeroAndOneAndMirroredAreasNegate)
{
    cGUITouchArea area;
    Init(area, cGUITouchAreaBase::eType_Normalized);
    auto begin = Ray<GUI::sTouchEventData>(0, -2.5f, 1);
    ASSERT_TRUE(area.OnTouchEvent(begin));
    auto start = Ray<GUI::sGestureData>(0, -2.5f, 1);
    area.OnGesture(start);
    // The value is (x + 5) / 10 and (y + 2) / 4, so (-2.5, 1) gives (0.25, 0.75).
    ExpectPoint(area.GetValue(), 0.25f, 0.75f, "start");
    // Each axis is clamped by itself: x 8 would give 1.3 and becomes 1 while y stays 0.75. The
    // third move returns inside and gives plain values again, so clamping leaves nothing behind.
    const struct {
        float x, y, vx, vy;
    } moves[] = {{8, 1, 1, 0.75f}, {-20, -9, 0, 0}, {2.5f, -1, 0.75f, 0.25f}, {100, 100, 1, 1}};
    for (const auto& m : moves) {
        auto move = Ray<GUI::sGestureData>(2, m.x, m.y);
        area.OnGesture(move);
        ExpectPoint(area.GetValue(), m.vx, m.vy, "clamped");
    }

    cGUITouchArea mirrored;
    Init(mirrored, cGUITouchAreaBase::eType_Position);
    mirrored.SetMirrored(true);
    ASSERT_TRUE(mirrored.OnTouchEvent(begin));
    mirrored.OnGesture(start);
    // Mirroring negates both axes of the local position. The world point checked next is not
    // affected and keeps x -2.5.
    ExpectPoint(mirrored.GetStartPosition(), 2.5f, -1, "mirrored");
    Qv::Point3_float world;
    ASSERT_TRUE(mirrored.CheckTouch(start, world));
    EXPECT_FLOAT_EQ(world.x, -2.5f);
    EXPECT_FLOAT_EQ(world.z, 0.0f);
    // The 3D check takes the world point's x and y as the position.
    cGUITouchArea deep;
    Init(deep, cGUITouchAreaBase::eType_Position);
    deep.Set3DCheck(true);
    ASSERT_TRUE(deep.OnTouchEvent(begin));
    deep.OnGesture(start);
    ExpectPoint(deep.GetStartPosition(), -2.5f, 1, "world");
}

TEST_F(MovieAreaTest, AnAreaWithoutARectangleAreaNodeIsInertWithOneLogLine)
{
    // Two ways to have no usable node: the first path names nothing, the second names a model
    // node, which is no rectangle area. The capture is made anew in each pass and before the area
    // is set up, so it counts the lines of one path only.
    for (const char* path : {"Root.Missing", "Root"}) {
        SCOPED_TRACE(path);
        movietest::GuiLogCapture capture;
        cGUITouchArea area;
        Init(area, cGUITouchAreaBase::eType_Relative, path);
        EXPECT_EQ(capture.m_Errors.size(), 1u);
        EXPECT_FALSE(area.GetArea().IsValid());
        EXPECT_EQ(area.GetAreaWidth(), 0.0f);
        auto begin = Ray<GUI::sTouchEventData>(0, 0, 0);
        EXPECT_FALSE(area.OnTouchEvent(begin));
        auto start = Ray<GUI::sGestureData>(0, 0, 0);
        Qv::Point2_float local;
        Qv::Point3_float world;
        // Both forms of the check, local and world, must refuse by themselves, because callers may
        // use them without sending a touch first.
        EXPECT_FALSE(area.CheckTouch(start, local));
        EXPECT_FALSE(area.CheckTouch(start, world));
        area.OnGesture(start);
        EXPECT_FALSE(area.IsProcessing());
    }
}

TEST_F(MovieAreaTest, AClipAreaTakesTouchesOnTheRectangleItClipsTo)
{
    movietest::GuiLogCapture capture;
    cGUITouchArea area;
    Init(area, cGUITouchAreaBase::eType_Position, "Root.Clip");
    EXPECT_TRUE(capture.m_Errors.empty());
    ASSERT_TRUE(area.GetArea().IsValid());
    EXPECT_FLOAT_EQ(area.GetAreaWidth(), 10.0f);
    EXPECT_FLOAT_EQ(area.GetAreaHeight(), 4.0f);
    // Off the rectangle (its edge is at x 5) nothing begins.
    auto outside = Ray<GUI::sTouchEventData>(0, 8, 1);
    EXPECT_FALSE(area.OnTouchEvent(outside));
    auto begin = Ray<GUI::sTouchEventData>(0, 1, -1);
    ASSERT_TRUE(area.OnTouchEvent(begin));
    auto start = Ray<GUI::sGestureData>(0, 1, -1);
    area.OnGesture(start);
    ExpectPoint(area.GetStartPosition(), 1, -1, "start");
    area.Update(0.016f);
    auto move = Ray<GUI::sGestureData>(2, 3, 1.5f);
    area.OnGesture(move);
    ExpectPoint(area.GetValue(), 3, 1.5f, "moved");
}

// ---------------------------------------------------------------------------
// Ownership of a locked drag through the GUI input

namespace {

// A layer that hands its touches and gestures to a touch handler, counting
// the touch events that reach it.
class HandlerLayer : public guitest::cTestLayer {
public:
    // An owned touch goes straight to its owner and bypasses the layers, so this count tells the
    // tests whether the area or the layer received a frame's touch. Gestures are not counted.
    bool OnTouchEvent(GUI::sTouchEventData& event) override
    {
        ++touches;
        return handler.OnTouch(event);
    }
    void OnGestureEvent(GUI::sGestureData& event) override { handler.OnGesture(event); }
    GUI::cGUITouchHandler handler;
    int touches = 0;
};

// A plain variable at file scope because the clock is set as a function pointer, which can carry
// no state. It is not reset between tests, so time only moves forward.
float s_DragNowMs = 0.0f;
float DragClock() { return s_DragNowMs; }

class LockedDragTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The touch handler reads time from here until TearDown sets the clock back, so gesture
        // timing depends on the frames of the test and not on the speed of the machine.
        GUI::cZIR2TouchHandler::SetClock(&DragClock);
        auto* holder = new guitest::TestParamHolder;
        // A display of 1000 x 1000 makes the conversion in Frame a plain division by 1000.
        holder->width = 1000;
        holder->height = 1000;
        Start(holder);
        Qv::gamepads[0].m_current = {};
        m_Layer = Qv::SharedPointer<HandlerLayer>(new HandlerLayer);
        m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(m_Layer.get()));
    }
    void TearDown() override
    {
        GUI::cZIR2TouchHandler::SetClock(nullptr);
        Qv::gamepads[0].m_current = {};
        GuiTest::TearDown();
    }
    // One frame with touch 1 at the pixel (or none): the input's step, then
    // the screen's update of its receivers.
    void Frame(int x, int y, bool down = true)
    {
        // The clock moves on before the input runs, so each frame's touch is seen 16 ms after the
        // last.
        s_DragNowMs += 16.0f;
        Qv::Gamepad::State& s = Qv::gamepads[0].m_current;
        s = {};
        s.touchCount = down ? 1 : 0;
        // The pad reports positions as fractions of the display. The added quarter pixel keeps
        // rounding from landing on the pixel before: 150.25 / 1000 scales back to about 150.25,
        // which is pixel 150. With a touch count of 0 the entry is filled but unused.
        s.touches[0] = {1, Qv::Gamepad::touchPhaseDown, (x + 0.25f) / 1000.0f, (y + 0.25f) / 1000.0f, 1.0f};
        GUI::gGUI.GetInput().Update(1.0f / 60.0f, 0, m_Layers);
        m_Layer->handler.Update(1.0f / 60.0f);
    }
    GUI::cGUITouchInputHandler* Owner()
    {
        // Null means either that no touch exists or that the first touch has no owner, so tests
        // that expect null also look at the touch count or at the layer's count.
        const auto& touches = GUI::gGUI.GetInput().GetTouchHandler().GetTouches();
        return touches.getCount() > 0 ? touches[0].m_Owner : nullptr;
    }
    Qv::SharedPointer<HandlerLayer> m_Layer;
    GUI::cGUI::LayerList m_Layers;
};

} // namespace

TEST_F(LockedDragTest, ALockedDragOwnsItsTouchUntilItEnds)
{
    for (bool lock : {true, false}) {
        SCOPED_TRACE(lock ? "lock touch" : "no lock");
        cGUISimpleTouchArea area;
        area.Init(100, 100, 200, 200, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Offset);
        area.SetLockTouch(lock);
        area.AddTo(&m_Layer->handler);
        area.Activate();
        m_Layer->touches = 0;
        Frame(150, 150); // begin and gesture start
        EXPECT_TRUE(area.IsProcessing());
        Frame(153, 150); // a scroll begins
        Frame(160, 150); // the first update of the drag
        EXPECT_TRUE(area.IsDragging());
        // Ownership is taken with the first update of the drag, not when the touch begins, and
        // only by an area that locks.
        EXPECT_EQ(Owner(), lock ? &area : nullptr);
        Frame(180, 160);
        // The offset is counted from the gesture start at (150, 150), so the small moves before
        // the drag are part of it: (180, 160) gives (30, 10).
        ExpectPoint(area.GetValue(), 30, 10, "dragged");
        // The layer saw the touch only until the area owned it.
        EXPECT_EQ(m_Layer->touches, lock ? 3 : 4);
        // The layer saw three frames before the area owned the touch. Once ownership is given up,
        // the next frame reaches the layer again and makes it four, although the finger never left
        // the display.
        if (lock) {
            // Deactivated mid-drag, it lets go of the ownership.
            area.Deactivate();
            EXPECT_EQ(Owner(), nullptr);
            Frame(185, 160);
            EXPECT_EQ(m_Layer->touches, 4);
        }
        Frame(185, 160, false); // the touch ends
        EXPECT_FALSE(area.IsProcessing());
        // No touch may remain, because the next pass begins a new one with the same id.
        EXPECT_EQ(GUI::gGUI.GetInput().GetTouchHandler().GetTouches().getCount(), 0);
        // The handler belongs to the fixture and outlives this pass's area, so it is emptied
        // before the area goes out of scope.
        m_Layer->handler.m_Handlers.removeArrayAt(0, m_Layer->handler.m_Handlers.getCount());
    }
}

TEST_F(LockedDragTest, AnAreaThatGoesMidDragLetsGoOfItsTouch)
{
    auto* area = new cGUISimpleTouchArea;
    area->Init(100, 100, 200, 200, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Offset);
    area->SetLockTouch(true);
    area->AddTo(&m_Layer->handler);
    area->Activate();
    Frame(150, 150);
    Frame(153, 150);
    Frame(160, 150);
    ASSERT_EQ(Owner(), area);
    // Its screen takes it out of the handler and deletes it while the
    // finger is still down (the lock is switched off first: the area still
    // owns the touch it took).
    m_Layer->handler.m_Handlers.removeArrayAt(0, m_Layer->handler.m_Handlers.getCount());
    area->SetLockTouch(false);
    // The input's touch refers to its owner by a bare pointer. Deletion has to clear it, or the
    // next frame would hand the touch to freed memory.
    delete area;
    EXPECT_EQ(Owner(), nullptr);
    m_Layer->touches = 0;
    Frame(170, 150); // reaches the layers again, not the gone area
    // The finger is still down and has no owner, so exactly this one frame goes through the layer.
    EXPECT_EQ(m_Layer->touches, 1);
    Frame(170, 150, false);
    EXPECT_EQ(GUI::gGUI.GetInput().GetTouchHandler().GetTouches().getCount(), 0);
}
