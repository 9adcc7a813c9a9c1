// The GUI input: gamepad 0's buttons and sticks as pressed, repeat and held
// events (XO switch, stick folding, key repeat), its touches as touch events
// with primary flags and gestures (tap, scroll, flick and their direction
// locks), owners that capture a touch, the thresholds from the display
// height, and the ray through a touch. Each frame writes gamepad 0 as the
// engine leaves it for the GUI step, then updates the input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUITouchInputHandler.h"
#include "base/gamepad.h"
#include "guitest.h"
#include "inputrecorder.h"
#include "scene/camera.h"
#include "support/logcapture.h"

using guitest::Begin;
using guitest::Gesture;
using guitest::Touch;
using guitest::cInputLayer;
using guitest::End;
using guitest::G;
using guitest::GEnd;
using guitest::Move;

namespace {

constexpr float kDisplay = 1000.0f; // pixels each way: 1 pixel = 0.001
// Touches are placed a quarter pixel inside their pixel, so that the
// truncation to whole pixels gives the pixel named.
constexpr float kInside = 0.25f;

// A touch receiver that writes down what reaches it as owner.
class cOwner : public GUI::cGUITouchInputHandler {
public:
    // Returns true for a taken touch. An owner's touches bypass the layers in any case, which the
    // test of owned touches checks from both sides.
    bool OnTouchEvent(GUI::sTouchEventData& e) override
    {
        seen.push_back(Touch(e));
        return true;
    }
    void OnTouchEnter(int) override {}
    void OnTouchLeave(int) override {}
    // The gesture is written down and left unclaimed, so an owner sees event 2 after a directional
    // event 3, just as a layer without claims does.
    void OnGesture(GUI::sGestureData& e) override { seen.push_back(Gesture(e)); }
    bool CheckTouch(const GUI::sTouchEventData&) const override { return true; }
    std::vector<std::string> seen;
};

// The base holder answers false and a null key root; this one makes both settable. Width and
// height are still the base's fields, which Start fills in.
class XOHolder : public guitest::TestParamHolder {
public:
    bool IsXOSwitch() const override { return xo; }
    GUI::cGUIKeyboardEventDispatcher* GetKeyEventHandlersRoot() const override { return keyRoot; }
    bool xo = false;
    GUI::cGUIKeyboardEventDispatcher* keyRoot = nullptr; // only compared
};

// One touch of a frame, in display pixels.
struct TouchAt {
    int id;
    float x, y;
};

// Gamepad 0 of one frame.
struct Pad {
    // The field order matters, as the tests fill a Pad by position: touches, buttons, then left x,
    // left y, right x, right y. So {{}, 0, 0, 0.9f} is the left stick pushed to 0.9 in y with no
    // touch and no button.
    std::vector<TouchAt> touches;
    Qv::u32 buttons = 0;
    float lx = 0, ly = 0, rx = 0, ry = 0;
};

// Time in milliseconds as the touch handler sees it. It stands still unless a test moves it, so by
// default no flick grows old however many frames run.
float s_NowMs = 0.0f;
float FakeClock() { return s_NowMs; }

// The holder is declared before the input and is therefore destroyed after it, which keeps the
// pointer given to Initialize valid for the input's whole life. m_Layer is the recording layer on
// top; m_Low lies beneath it.
class GuiInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set on the class, not on one handler, so it would stay in force after this
        // test; TearDown puts null back.
        GUI::cZIR2TouchHandler::SetClock(&FakeClock);
        s_NowMs = 0.0f;
        Qv::gamepads[0].m_current = {};
        m_Low = guitest::makeLayer("Low", 0);
        m_Layer = Qv::SharedPointer<cInputLayer>(new cInputLayer);
        // The list holds pointers to the base class, so the layers are wrapped again from their
        // raw pointers. The typed members stay behind for reading what was seen. A layer added
        // later lies higher, and the walk goes from the last one to the first.
        m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(m_Low.get()));
        m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(m_Layer.get()));
        Start(int(kDisplay), int(kDisplay));
    }
    void TearDown() override
    {
        GUI::cZIR2TouchHandler::SetClock(nullptr);
        Qv::gamepads[0].m_current = {};
    }
    // The holder must be filled in before Initialize, which derives the gesture thresholds from
    // the display height. Tests call this again to begin afresh with another size or button
    // layout.
    void Start(int width, int height, bool xo = false)
    {
        m_Holder.width = width;
        m_Holder.height = height;
        m_Holder.xo = xo;
        m_Input.Initialize(&m_Holder);
    }

    // Writes gamepad 0 and runs one GUI input step of dt.
    void Frame(const Pad& pad, float dt = 1.0f / 60.0f)
    {
        Qv::Gamepad::State& s = Qv::gamepads[0].m_current;
        // The whole state is replaced, so a button or touch missing from the pad is gone in this
        // frame. That is how tests release a button or lift a finger: Frame({}) ends everything.
        s = {};
        s.buttons = pad.buttons;
        s.channels[Qv::Gamepad::channelLeftStickX] = pad.lx;
        s.channels[Qv::Gamepad::channelLeftStickY] = pad.ly;
        s.channels[Qv::Gamepad::channelRightStickX] = pad.rx;
        s.channels[Qv::Gamepad::channelRightStickY] = pad.ry;
        s.touchCount = int(pad.touches.size());
        // The engine gives positions as fractions of the display. Pixel 500 of 1000 becomes 500.25
        // / 1000 = 0.50025, which comes back as 500.25 and truncates to 500; without the quarter,
        // rounding could yield 499. The phase stays Down throughout, so a touch begins when its id
        // appears and ends when the id is missing.
        for (size_t i = 0; i < pad.touches.size() && i < size_t(Qv::Gamepad::maxTouches); ++i)
            s.touches[i] = {pad.touches[i].id, Qv::Gamepad::touchPhaseDown,
                            (pad.touches[i].x + kInside) / float(m_Holder.width),
                            (pad.touches[i].y + kInside) / float(m_Holder.height), 1.0f};
        m_Input.Update(dt, 0, m_Layers);
    }

    // Runs the frames; per frame what the top layer saw (all of it, or only
    // the gestures).
    std::vector<std::vector<std::string>> Run(const std::vector<Pad>& frames, bool gesturesOnly)
    {
        std::vector<std::vector<std::string>> out;
        for (const Pad& pad : frames) {
            // Cleared before the frame, so that each entry of the result holds the events of one
            // frame. A frame without events still adds an empty entry, which keeps the indices in
            // step with the input frames.
            m_Layer->seen.clear();
            Frame(pad);
            std::vector<std::string> frame;
            for (const std::string& e : m_Layer->seen)
                if (!gesturesOnly || e[0] == 'g')
                    frame.push_back(e);
            out.push_back(frame);
        }
        return out;
    }

    XOHolder m_Holder;
    GUI::cGUIInput m_Input;
    Qv::SharedPointer<guitest::cTestLayer> m_Low;
    Qv::SharedPointer<cInputLayer> m_Layer;
    GUI::cGUIInput::LayerList m_Layers;
};

using Frames = std::vector<std::vector<std::string>>;

// The sizes are asserted first because the loop indexes both lists. A failed ASSERT leaves this
// helper but not the calling test, so a table goes on with its next case.
void ExpectFrames(const Frames& actual, const Frames& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << what << ", frame " << i + 1;
}

} // namespace

// --- touches and gestures

TEST_F(GuiInputTest, ATouchThatStaysNearItsStartIsATapWithMovesEveryFrame)
{
    // Half a pixel of jitter stays inside the scroll start threshold.
    const Frames seen = Run({{{{5, 500.0f, 400.0f}}}, {{{5, 500.5f, 400.0f}}}, {{{5, 500.0f, 400.5f}}}, {}}, false);
    // 500.5 plus the quarter is 500.75, still pixel 500, yet a move is reported in each frame the
    // finger stays down. On lifting, the gesture's final event comes before the touch's end.
    ExpectFrames(seen,
                 {{Begin(5, 500, 400), G(0, 5, 500, 400)},
                  {Move(5, 500, 400)},
                  {Move(5, 500, 400)},
                  {GEnd(1, 5, 500, 400), End(5, 500, 400)}},
                 "tap");
}

TEST_F(GuiInputTest, GestureTables)
{
    // The claim is a bit mask over event types: 1u << 3 makes the layer claim event 3. Cases that
    // leave it out get 0, which also undoes the claim of the case before.
    struct Case {
        const char* name;
        std::vector<Pad> frames;
        Frames gestures;
        unsigned claim = 0;
    };
    // At a height of 1000 the scroll thresholds are 0.001 (1 pixel) and the flick start is 0.007
    // (7 pixels), so a first move of 2 pixels scrolls and one of 20 flicks. Final events tell the
    // outcome: 9 after a scroll, and after a flick 5 without a lock, 6 locked horizontally, 7
    // vertically. Slow moves are measured from the last accepted position: 505 to 505.6 is a hold,
    // but 506.2 is 1.2 pixels from 505 and counts.
    const Case cases[] = {
        // A jump of 20 pixels is a flick, locked horizontally at once; 0.5
        // pixels later it goes on as a scroll with that lock (a hold from the
        // slow flick and one from the scroll that takes over).
        {"flick turning into a scroll",
         {{{{1, 500, 500}}}, {{{1, 520, 500}}}, {{{1, 540, 500}}}, {{{1, 540.5f, 500}}}, {{{1, 550, 500}}}, {}},
         {{G(0, 1, 500, 500)},
          {G(3, 1, 520, 500), G(2, 1, 520, 500)},
          {G(3, 1, 540, 500), G(2, 1, 540, 500)},
          {G(10, 1, 540, 500), G(10, 1, 540, 500)},
          {G(3, 1, 550, 500), G(2, 1, 550, 500)},
          {GEnd(9, 1, 550, 500)}}},
        {"vertical flick ends as one",
         {{{{1, 500, 500}}}, {{{1, 500, 450}}}, {{{1, 502, 420}}}, {}},
         {{G(0, 1, 500, 500)},
          {G(4, 1, 500, 450), G(2, 1, 500, 450)},
          {G(4, 1, 502, 420), G(2, 1, 502, 420)},
          {GEnd(7, 1, 502, 420)}}},
        // Two pixels start a scroll (a hold in its first frame, the accepted
        // position being the new one); a diagonal with the axes within 1 %
        // of each other stays unlocked and sends only event 2.
        {"unlocked diagonal",
         {{{{1, 500, 500}}}, {{{1, 502, 502}}}, {{{1, 506, 506}}}, {{{1, 510, 510.02f}}}, {}},
         {{G(0, 1, 500, 500)},
          {G(10, 1, 502, 502)},
          {G(2, 1, 506, 506)},
          {G(2, 1, 510, 510)},
          {GEnd(9, 1, 510, 510)}}},
        {"scroll locked vertically, then slow moves add up",
         {{{{1, 500, 500}}}, {{{1, 500, 502}}}, {{{1, 500, 505}}}, {{{1, 500, 505.6f}}}, {{{1, 500, 506.2f}}}, {}},
         {{G(0, 1, 500, 500)},
          {G(10, 1, 500, 502)},
          {G(4, 1, 500, 505), G(2, 1, 500, 505)},
          {G(10, 1, 500, 505)},
          {G(4, 1, 500, 506), G(2, 1, 500, 506)},
          {GEnd(9, 1, 500, 506)}}},
        // A claimed directional event is not followed by event 2.
        {"claimed horizontal scroll",
         {{{{1, 500, 500}}}, {{{1, 502, 500}}}, {{{1, 506, 500}}}, {}},
         {{G(0, 1, 500, 500)}, {G(10, 1, 502, 500)}, {G(3, 1, 506, 500)}, {GEnd(9, 1, 506, 500)}},
         1u << 3},
        {"claimed flick",
         {{{{1, 500, 500}}}, {{{1, 530, 500}}}, {}},
         {{G(0, 1, 500, 500)}, {G(3, 1, 530, 500)}, {GEnd(6, 1, 530, 500)}},
         1u << 3},
        // A diagonal flick (neither axis twice the other) stays unlocked.
        {"diagonal flick",
         {{{{1, 500, 500}}}, {{{1, 520, 530}}}, {}},
         {{G(0, 1, 500, 500)}, {G(2, 1, 520, 530)}, {GEnd(5, 1, 520, 530)}}},
    };
    for (const Case& c : cases) {
        m_Input.Initialize(&m_Holder);
        m_Layer->claimTypes = c.claim;
        ExpectFrames(Run(c.frames, true), c.gestures, c.name);
    }
}

// The age counts from the touch's begin at 0 ms, not from the first flick event at 500 ms: at 1000
// ms exactly it is still a flick, at 1000.5 ms no longer.
TEST_F(GuiInputTest, AFlickOlderThanOneSecondGoesOnAsAScroll)
{
    Frame({{{1, 500, 500}}});
    s_NowMs = 500.0f;
    Frame({{{1, 520, 500}}});
    s_NowMs = 1000.0f; // not more than a second yet: still a flick
    Frame({{{1, 540, 500}}});
    s_NowMs = 1000.5f;
    // Only the last move and the lift are compared. The 20 pixel step would be enough for a flick,
    // so the final event 9 instead of 6 is what shows the change to a scroll.
    m_Layer->seen.clear();
    Frame({{{1, 560, 500}}});
    Frame({});
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{Move(1, 560, 500), G(3, 1, 560, 500), G(2, 1, 560, 500),
                                                        GEnd(9, 1, 560, 500), End(1, 560, 500)}));
}

TEST_F(GuiInputTest, GesturesReachEveryLayerFromTheTopTouchesStopAtTheFirstTaker)
{
    auto under = Qv::SharedPointer<cInputLayer>(new cInputLayer);
    auto deaf = Qv::SharedPointer<cInputLayer>(new cInputLayer);
    deaf->handleInput = false;
    // The order is rebuilt as under, m_Layer, deaf from bottom to top. The top one refuses input
    // altogether and must be passed over without blocking the others.
    m_Layers.removeAll();
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(under.get()));
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(m_Layer.get()));
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(deaf.get()));
    m_Layer->takeTouches = true;
    m_Layer->claimTypes = 1u << 0; // a claim does not stop the walk
    Frame({{{1, 100, 100}}});
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{Begin(1, 100, 100), G(0, 1, 100, 100)}));
    EXPECT_EQ(under->seen, (std::vector<std::string>{G(0, 1, 100, 100)}));
    EXPECT_TRUE(deaf->seen.empty());
    // From here touches fall through, so the lower layer gets the end of a touch whose begin it
    // never saw. Its list was not cleared, hence the earlier gesture is still in front.
    m_Layer->takeTouches = false;
    Frame({});
    EXPECT_EQ(under->seen, (std::vector<std::string>{G(0, 1, 100, 100), GEnd(1, 1, 100, 100), End(1, 100, 100)}));
}

TEST_F(GuiInputTest, PrimaryFlags)
{
    struct Case {
        const char* name;
        std::vector<Pad> frames;
        Frames touches; // begin events only
    };
    // Keeps the events whose text starts with "begin"; rfind from position 0 is a prefix test.
    // Frames left empty are kept, so the expected tables still have one entry per frame.
    const auto begins = [](const Frames& all) {
        Frames out;
        for (const auto& frame : all) {
            std::vector<std::string> f;
            for (const std::string& e : frame)
                if (e.rfind("begin", 0) == 0)
                    f.push_back(e);
            out.push_back(f);
        }
        return out;
    };
    // The suffix " second" marks a touch that is not primary. Both fingers of one frame can be
    // primary, since each is judged by the state before the frame and not by the other.
    const Case cases[] = {
        {"a second finger while the first is down",
         {{{{1, 10, 10}}}, {{{1, 10, 10}, {2, 20, 20}}}},
         {{Begin(1, 10, 10)}, {Begin(2, 20, 20) + " second"}}},
        {"a finger after the primary one lifted, while a second one stays",
         {{{{1, 10, 10}}}, {{{1, 10, 10}, {2, 20, 20}}}, {{{2, 20, 20}}}, {{{2, 20, 20}, {3, 30, 30}}}},
         {{Begin(1, 10, 10)}, {Begin(2, 20, 20) + " second"}, {}, {Begin(3, 30, 30)}}},
        {"two fingers in one frame while none is primary",
         {{{{1, 10, 10}, {2, 20, 20}}}},
         {{Begin(1, 10, 10), Begin(2, 20, 20)}}},
        // The primary touch ending in the frame another begins: the new one
        // is measured against the frame's start, so it is not primary.
        {"a finger in the frame the primary one lifts",
         {{{{1, 10, 10}}}, {{{2, 20, 20}}}, {{{2, 20, 20}, {3, 30, 30}}}},
         {{Begin(1, 10, 10)}, {Begin(2, 20, 20) + " second"}, {Begin(3, 30, 30)}}},
    };
    for (const Case& c : cases) {
        // Several cases finish with fingers still down. Initialize drops those touches; otherwise
        // id 2 of the next case would count as a move and its begin would be missing.
        m_Input.Initialize(&m_Holder);
        ExpectFrames(begins(Run(c.frames, false)), c.touches, c.name);
    }
}

TEST_F(GuiInputTest, AnOwnedTouchAndItsGestureGoToTheOwnerAlone)
{
    cOwner owner, other;
    m_Layer->takeTouches = true;
    EXPECT_FALSE(m_Input.SetTouchInputOwner(7, &owner)) << "no such touch yet";
    // A touch has to be tracked before it can be owned, so one frame brings both ids in. Touch 8
    // stays unowned as the control for what the layers should still receive.
    Frame({{{7, 100, 100}, {8, 300, 300}}});
    ASSERT_TRUE(m_Input.SetTouchInputOwner(7, &owner));
    EXPECT_FALSE(m_Input.SetTouchInputOwner(7, &other)) << "already owned";
    EXPECT_FALSE(m_Input.SetTouchInputOwner(9, &other));
    m_Layer->seen.clear();
    // Touch 7 moves 20 pixels, a horizontal flick, and is missing from the next frame, so the
    // owner gets the whole course down to the final event 6. Touch 8 rests and yields plain moves
    // without a gesture.
    Frame({{{7, 120, 100}, {8, 300, 300}}});
    Frame({{{8, 300, 300}}});
    EXPECT_EQ(owner.seen, (std::vector<std::string>{Move(7, 120, 100), G(3, 7, 120, 100), G(2, 7, 120, 100),
                                                    GEnd(6, 7, 120, 100), End(7, 120, 100)}));
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{Move(8, 300, 300), Move(8, 300, 300)}))
        << "the layers see only the other touch";
    EXPECT_TRUE(other.seen.empty());

    // Letting go hands the touch back to the layers.
    ASSERT_TRUE(m_Input.SetTouchInputOwner(8, &owner));
    // Removal is by owner, not by touch id. It also matters for lifetime: the owner is a local of
    // this test and the input outlives it, so no touch may still refer to it at the end.
    m_Input.RemoveTouchInputOwner(&owner);
    owner.seen.clear();
    m_Layer->seen.clear();
    Frame({});
    EXPECT_TRUE(owner.seen.empty());
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{GEnd(1, 8, 300, 300), End(8, 300, 300)}));
    EXPECT_TRUE(m_Input.GetTouchHandler().GetTouches().isEmpty());
    EXPECT_TRUE(m_Input.GetTouchHandler().GetGestures().isEmpty());
}

TEST_F(GuiInputTest, ThresholdsFollowTheDisplayHeight)
{
    // Below 768 pixels the thresholds grow with r = 768 / height - 1: scroll is 0.001 + 0.01 r and
    // flick start 0.007 (1 + 10 r). For 384, r = 1 gives 0.011 and 0.077; for 320, r = 1.4 gives
    // 0.015 and 0.105. From 768 upwards they are constant. The row 767 checks that the two ranges
    // meet without a jump.
    const struct {
        int height;
        float scroll, flickStart;
    } cases[] = {
        {320, 0.015f, 0.105f},
        {384, 0.011f, 0.077f},
        {767, 0.001f + 0.01f * (768.0f / 767.0f - 1.0f), 0.007f * (1.0f + 10.0f * (768.0f / 767.0f - 1.0f))},
        {768, 0.001f, 0.007f},
        {1080, 0.001f, 0.007f},
    };
    for (const auto& c : cases) {
        Start(1000, c.height);
        EXPECT_NEAR(GUI::gScrollStartTreshold, c.scroll, 1e-6f) << c.height;
        EXPECT_NEAR(GUI::gScrollTreshold, c.scroll, 1e-6f) << c.height;
        EXPECT_NEAR(GUI::gFlickTreshold, c.scroll, 1e-6f) << c.height;
        EXPECT_NEAR(GUI::gFlickStartTreshold, c.flickStart, 1e-6f) << c.height;
    }
    // No display height yet: the thresholds of a large display, one line.
    zztest::LogCapture log(GUI::log_gui);
    // Height 0 cannot go through the formula, as 768 / height would divide by zero, so the
    // constant values are expected. The capture is set up beforehand to catch the line logged
    // during Initialize.
    Start(0, 0);
    EXPECT_FLOAT_EQ(GUI::gScrollTreshold, 0.001f);
    EXPECT_FLOAT_EQ(GUI::gFlickStartTreshold, 0.007f);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(GuiInputTest, OnASmallDisplayTheSameMoveIsOnlyAHold)
{
    // 320 pixels high: 4 pixels (0.0125) are below the scroll start
    // threshold of 0.015; 6 pixels start a scroll, 40 are not yet a flick.
    Start(320, 320);
    // In fractions of the height, 4 pixels are 4 / 320 = 0.0125 and 6 are 6 / 320 = 0.01875. The
    // touch becomes a scroll at 106 and stays one, so it ends with event 9.
    const Frames seen = Run({{{{1, 100, 100}}}, {{{1, 104, 100}}}, {{{1, 106, 100}}}, {{{1, 146, 100}}}, {}}, true);
    ExpectFrames(seen,
                 {{G(0, 1, 100, 100)},
                  {},
                  {G(10, 1, 106, 100)},
                  {G(3, 1, 146, 100), G(2, 1, 146, 100)},
                  {GEnd(9, 1, 146, 100)}},
                 "320 pixels");
}

TEST_F(GuiInputTest, BadTouchRecordsNeitherCrashNorTrackMoreThanThirtyTwo)
{
    // Written directly, as Frame derives the count from the list and could not state 1000 or -5.
    // The reference stays on the global state, so later changes reach the next Update.
    Qv::Gamepad::State& s = Qv::gamepads[0].m_current;
    s = {};
    s.touchCount = 1000;
    for (int i = 0; i < Qv::Gamepad::maxTouches; ++i)
        s.touches[i] = {100 + i, Qv::Gamepad::touchPhaseDown, 0.5f, 0.5f, 1.0f};
    // Three records get coordinates that cannot be turned into a pixel directly: not a number,
    // infinite, and far beyond the range of int. They still count as touches, so the expected
    // number is the full maxTouches.
    s.touches[0].x = std::numeric_limits<float>::quiet_NaN();
    s.touches[1].x = std::numeric_limits<float>::infinity();
    s.touches[2].y = -1e30f;
    m_Input.Update(0.016f, 0, m_Layers);
    EXPECT_EQ(m_Input.GetTouchHandler().GetTouches().getCount(), Qv::Gamepad::maxTouches);
    // The second step compares the bad positions with themselves as moves, a path that the first
    // step, with begins alone, does not take.
    m_Input.Update(0.016f, 0, m_Layers);
    s.touchCount = -5;
    m_Input.Update(0.016f, 0, m_Layers);
    EXPECT_EQ(m_Input.GetTouchHandler().GetTouches().getCount(), 0);
    EXPECT_EQ(m_Input.GetTouchHandler().GetGestures().getCount(), 0);
}

// --- buttons

TEST_F(GuiInputTest, AHeldButtonRepeatsAtHalfASecondThenFasterDownToEveryEightyMilliseconds)
{
    // Each repeat comes in the first frame at or after its time and the next
    // interval counts from there, so at 1000 frames a second the n-th repeat
    // may be up to n milliseconds late.
    constexpr float dt = 0.001f;
    // The intervals are 0.5, 0.3, 0.18, 0.108 and then 0.08 for good: each is 0.6 times the one
    // before, and 0.6 x 0.108 = 0.0648 is raised to the minimum. These are the running sums, in
    // seconds after the press.
    const std::vector<float> expected = {0.5f, 0.8f, 0.98f, 1.088f, 1.168f, 1.248f, 1.328f};
    // The second round shows that a release resets the interval: its first repeat must again take
    // half a second, not 80 milliseconds.
    for (int round = 0; round < 2; ++round) {
        Frame({}, dt);
        // The press is handled in the next frame, which first moves the clock on by dt, so this is
        // the clock's value at the press.
        const float pressedAt = m_Input.GetClock() + dt;
        std::vector<float> repeats;
        int held = 0, presses = 0, frames = 0;
        // 1.40 lies between the seventh repeat at 1.328, with its few milliseconds of delay, and
        // the eighth due at 1.408, so exactly seven are expected.
        for (; m_Input.GetClock() < pressedAt + 1.40f; ++frames) {
            m_Layer->seen.clear();
            Frame({{}, 1u << 2}, dt);
            for (const std::string& e : m_Layer->seen) {
                if (e == "repeat 2")
                    repeats.push_back(m_Input.GetClock() - pressedAt);
                held += e == "held 2";
                presses += e == "press 2";
            }
            if (frames == 0) {
                EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{"press 2"})) << "no held event with the press";
            }
        }
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(held, frames - 1) << "a held event in every frame after the press";
        ASSERT_EQ(repeats.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < expected.size(); ++i) {
            // Half a millisecond on either side absorbs the rounding of the summed float clock.
            // The upper bound also allows one frame of delay per repeat so far: repeat 3 may come
            // between 0.98 and 0.983.
            EXPECT_GE(repeats[i], expected[i] - 0.0005f) << "repeat " << i + 1;
            EXPECT_LE(repeats[i], expected[i] + float(i + 1) * dt + 0.0005f) << "repeat " << i + 1;
        }
        // Released: no event; the next press starts over.
        m_Layer->seen.clear();
        Frame({}, dt);
        EXPECT_TRUE(m_Layer->seen.empty()) << "no event on release";
    }
}

TEST_F(GuiInputTest, KeysLeadFromAButtonPressUntilATouch)
{
    const Pad none{};
    const Pad right{{}, 1u << 5};
    // Bit 12 alone does not make the keys lead. The next pad adds bit 10 to it, and that pair
    // does.
    const Pad silent{{}, 1u << 12};
    const Pad escape{{}, (1u << 10) | (1u << 12)};
    const Pad stick{{}, 0, 0, 0.9f};
    const Pad touch{{{1, 10, 10}}};
    // The last input decides, across idle frames too. When a button and a touch share a frame, as
    // in the last case, the touch wins.
    const struct {
        const char* name;
        std::vector<Pad> frames;
        bool leading;
    } cases[] = {
        {"nothing yet", {none}, false},
        {"a press", {right, none}, true},
        {"the left stick", {stick}, true},
        {"the silent button alone", {silent, none}, false},
        {"the pause key after a touch", {touch, none, escape}, true},
        {"a touch after the press", {right, none, touch}, false},
        {"a press after the touch", {touch, none, right}, true},
        {"a press while a finger is down", {touch, {{{1, 10, 10}}, 1u << 5}}, false},
    };
    for (const auto& c : cases) {
        // Initialize also resets the leading state. Without it the silent button's case would
        // inherit true from the stick's case before it.
        Start(1000, 1000);
        for (const Pad& pad : c.frames)
            Frame(pad);
        EXPECT_EQ(m_Input.AreKeysLeading(), c.leading) << c.name;
    }
    Frame(right);
    m_Input.Shutdown();
    EXPECT_FALSE(m_Input.AreKeysLeading()) << "forgotten at the end";
}

TEST_F(GuiInputTest, GamepadBitsAndSticksBecomeGUIButtonsInTableOrder)
{
    constexpr Qv::u32 all = 0x7FFFFFFFu | 0x80000000u;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The order of the events is that of the table, not of the bits or sticks: left and up arrive
    // as 7, then 6. A direction counts strictly beyond 0.8, so 0.8 itself gives nothing, and
    // neither does NaN, for which comparisons are false. Bit 4 and the stick pulled down both mean
    // button 4 and give one press. Buttons 28 to 31 come from the right stick alone, so the
    // engine's own top four bits must not pass as stick directions.
    const struct {
        const char* name;
        Pad pad;
        bool xo;
        std::vector<std::string> pressed;
    } cases[] = {
        {"every bit: the mapped ones in table order, the top four ignored",
         {{}, all},
         false,
         {"press 0", "press 1", "press 2", "press 3", "press 7", "press 4", "press 6", "press 5", "press 14", "press 15",
          "press 12", "press 11"}},
        {"XO switch", {{}, 0x3u}, true, {"press 1", "press 0"}},
        {"XO switch, back alone", {{}, 0x2u}, true, {"press 0"}},
        {"no XO switch, back alone", {{}, 0x2u}, false, {"press 1"}},
        {"left stick beyond 0.8", {{}, 0, -0.81f, 0.81f}, false, {"press 7", "press 6"}},
        {"left stick down and right", {{}, 0, 0.9f, -0.9f}, false, {"press 4", "press 5"}},
        {"left stick at 0.8 exactly", {{}, 0, 0.8f, -0.8f}, false, {}},
        {"left stick adds to the d-pad", {{}, 1u << 4, 0, -1.0f}, false, {"press 4"}},
        {"right stick left and up", {{}, 0, 0, 0, -0.9f, 0.9f}, false, {"press 28", "press 30"}},
        {"right stick right and down", {{}, 0, 0, 0, 0.9f, -0.9f}, false, {"press 29", "press 31"}},
        {"right stick at rest clears the engine's top bits", {{}, 0xF0000000u}, false, {}},
        {"sticks not a number", {{}, 0, nan, nan, nan, nan}, false, {}},
    };
    for (const auto& c : cases) {
        // A fresh start forgets which buttons were down. Otherwise bits shared by neighbouring
        // cases would arrive as held and not as pressed.
        Start(1000, 1000, c.xo);
        m_Layer->seen.clear();
        Frame(c.pad);
        EXPECT_EQ(m_Layer->seen, c.pressed) << c.name;
    }
}

TEST_F(GuiInputTest, ButtonEventsStopAtTheFirstLayerThatTakesThemFromTheTop)
{
    auto under = Qv::SharedPointer<cInputLayer>(new cInputLayer);
    auto deaf = Qv::SharedPointer<cInputLayer>(new cInputLayer);
    deaf->handleInput = false;
    // This layer would take the buttons if asked, so the press reaching the layers below shows
    // that a layer refusing input is not asked at all.
    deaf->takeButtons = true;
    m_Layers.removeAll();
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(under.get()));
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(m_Layer.get()));
    m_Layers.add(Qv::SharedPointer<GUI::cGUILayer>(deaf.get()));
    Frame({{}, 1u << 0});
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{"press 0"}));
    EXPECT_EQ(under->seen, (std::vector<std::string>{"press 0"})) << "not taken above";
    EXPECT_TRUE(deaf->seen.empty());
    m_Layer->takeButtons = true;
    // The button is still down, so this frame brings a held event. The layer above takes it, and
    // the lower list stays at the one press from before.
    Frame({{}, 1u << 0});
    EXPECT_EQ(under->seen, (std::vector<std::string>{"press 0"})) << "taken above";
}

TEST_F(GuiInputTest, ControllerDeviceIndexIsZeroOrNone)
{
    // Index 0 is stored as given; the others, positive or negative, read back as -1.
    for (int index : {0, 1, -1, 5, -7}) {
        m_Input.SetControllerDeviceIndex(index);
        EXPECT_EQ(m_Input.GetControllerDeviceIndex(), index == 0 ? 0 : -1) << index;
    }
    EXPECT_FALSE(m_Input.IsControllerDeviceConnected());
    m_Input.Initialize(&m_Holder);
    EXPECT_EQ(m_Input.GetControllerDeviceIndex(), -1);
}

TEST_F(GuiInputTest, TheKeyRootIsTakenOnceFromEachHolderAndForgottenAtTheEnd)
{
    auto* first = reinterpret_cast<GUI::cGUIKeyboardEventDispatcher*>(&m_Holder);
    auto* second = reinterpret_cast<GUI::cGUIKeyboardEventDispatcher*>(&m_Input);
    GUI::cGUIInput input;
    m_Holder.keyRoot = first;
    input.Initialize(&m_Holder);
    EXPECT_EQ(input.GetKeyEventHandlersRoot(), first);
    m_Holder.keyRoot = second;
    input.Initialize(&m_Holder);
    EXPECT_EQ(input.GetKeyEventHandlersRoot(), first) << "kept while the holder stays";
    // Declared after the input and so destroyed before it; the Shutdown below ends the input's use
    // of this holder in time.
    XOHolder other;
    other.keyRoot = second;
    input.Initialize(&other);
    EXPECT_EQ(input.GetKeyEventHandlersRoot(), second) << "a new holder brings its own";

    // After the end no holder is asked: touches meet a display of no size.
    input.Shutdown();
    EXPECT_EQ(input.GetKeyEventHandlersRoot(), nullptr);
    Qv::gamepads[0].m_current.touchCount = 1;
    Qv::gamepads[0].m_current.touches[0] = {3, Qv::Gamepad::touchPhaseDown, 0.5f, 0.5f, 1.0f};
    // The layers are passed to Update directly and still get the events. With a size of 0 the
    // position 0.5 comes out as pixel 0 in both directions.
    input.Update(0.016f, 0, m_Layers);
    EXPECT_EQ(m_Layer->seen, (std::vector<std::string>{Begin(3, 0, 0), G(0, 3, 0, 0)}));
}

// --- rays

TEST(GuiInputRayTest, ATouchBecomesARayFromTheNearToTheFarPlane)
{
    Qv::Fp::OrthoCamera camera;
    camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, 1.0f, 10.0f));
    // Pixels become -1 to 1 and are scaled by the frustum, with y turned over because display rows
    // count downwards. For (600, 150): x = 2 x 600 / 800 - 1 = 0.5, times 4 is 2; y = 1 - 2 x 150
    // / 600 = 0.5, times 3 is 1.5.
    const struct {
        int x, y;
        float ox, oy;
    } cases[] = {{400, 300, 0, 0}, {0, 0, -4, 3}, {800, 600, 4, -3}, {600, 150, 2, 1.5f}};
    for (const auto& c : cases) {
        GUI::sTouchEventData touch;
        touch.m_X = c.x;
        touch.m_Y = c.y;
        GUI::cGUIInput::ConvertTouchTo(touch, camera, 800, 600);
        EXPECT_EQ(touch.m_Flags & GUI::sTouchEventData::FlagRayValid, GUI::sTouchEventData::FlagRayValid);
        EXPECT_NEAR(touch.m_RayOrigin[0], c.ox, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(touch.m_RayOrigin[1], c.oy, 1e-4f) << c.x << "," << c.y;
        EXPECT_NEAR(touch.m_RayOrigin[2], -1.0f, 1e-4f);
        EXPECT_NEAR(touch.m_RayDirection[0], 0.0f, 1e-4f);
        EXPECT_NEAR(touch.m_RayDirection[1], 0.0f, 1e-4f);
        // The direction is not normalised: it spans from the near plane at z = -1 to the far plane
        // at z = -10, hence -9. Under an orthographic camera x and y do not change along the way.
        EXPECT_NEAR(touch.m_RayDirection[2], -9.0f, 1e-3f);

        GUI::sGestureData gesture;
        gesture.m_X = c.x;
        gesture.m_Y = c.y;
        gesture.m_Flags = GUI::sGestureData::FlagFinal;
        GUI::cGUIInput::ConvertTouchTo(gesture, camera, 800, 600);
        // Compared as a whole, to show that the conversion adds its flag and keeps the one already
        // set.
        EXPECT_EQ(gesture.m_Flags, GUI::sGestureData::FlagFinal | GUI::sGestureData::FlagRayValid);
        EXPECT_NEAR(gesture.m_RayOrigin[0], c.ox, 1e-4f);
        EXPECT_NEAR(gesture.m_RayOrigin[1], c.oy, 1e-4f);
    }
    // A display without a size gives no ray.
    GUI::sTouchEventData touch;
    // The flag stays unset, so code that uses the ray has to check FlagRayValid first.
    GUI::cGUIInput::ConvertTouchTo(touch, camera, 0, 600);
    EXPECT_EQ(touch.m_Flags, 0);
}
