// The on-screen stick on a screen of the GUI root, worked by touches through
// the GUI input: drag positions become values (the value table for ranges 2
// and 0.5, and no range at all), lifting the finger reports the centre
// once, driven mode ignores touches and moves the knob by the program's
// values, other fingers elsewhere (on another stick or on nothing, before or
// after the stick's own) do not disturb a drag; the area makes its own rays
// where no layer did; the node's visibility is the stick's own.
#include <gtest/gtest.h>

#include <vector>

#include "GUI/Components/OnScreenStickBaseComponent.h"
#include "GUI/Movie/GUIQVMovieNode.h"
#include "Movie/movietest.h"
#include "touchtest.h"
#include "widgettest.h"

namespace {

struct Move {
    Qv::Point2_float value, second;
};

// Records what the stick tells its derived class.
class RecordingStick : public cOnScreenStickBaseComponent {
public:
    using cOnScreenStickBaseComponent::cOnScreenStickBaseComponent;
    void OnStickPositionChanged() override { changes.push_back(m_StickValue); }
    void MoveStickToPosition() override { moves.push_back({m_StickValue, m_SecondPosition}); }

    std::vector<Qv::Point2_float> changes;
    std::vector<Move> moves;
};

void ExpectStickPoint(const Qv::Point2_float& p, float x, float y, const char* what)
{
    EXPECT_NEAR(p.x, x, 1e-4f) << what;
    EXPECT_NEAR(p.y, y, 1e-4f) << what;
}

class StickTest : public widgettest::WidgetScreenTest {
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        WriteModel("stick_model.txt", "stick_model.qvm");
        WriteMovie("stick_screen.cfg", "stick_screen.cfg");
        m_Screen = AddMovieScreen("Game", "stick_screen.cfg");
        StartScreens("Game", [this] {
            GUI::cGUIComponentGroup& group = m_Screen->GetComponentGroup();
            m_Stick = new RecordingStick(&group, m_Screen->GetMovie(), Qv::PureString("Root.Stick"), 1);
            m_Other = new RecordingStick(&group, m_Screen->GetMovie(), Qv::PureString("Root.Other"), 2);
            m_Stick->SetRadii(3.0f, 1.0f);
            m_Other->SetRadii(1.0f, 0.0f);
        });
    }

    GUI::cGUIScreen* m_Screen = nullptr;
    RecordingStick* m_Stick = nullptr;
    RecordingStick* m_Other = nullptr;
};

} // namespace

TEST_F(StickTest, DragPositionsBecomeValuesOfAtMostUnitLength)
{
    struct Case {
        float outer, inner;
        float x, y;
        float valueX, valueY;
    };
    const Case cases[] = {
        // Range 2: inside the range the position over the range, beyond it
        // the direction.
        {3, 1, 1, 0, 0.5f, 0},
        {3, 1, 2, 0, 1, 0},
        {3, 1, 1.2f, 0.5f, 0.6f, 0.25f},
        {3, 1, 3, 4, 0.6f, 0.8f},
        {3, 1, 1.5f, 0, 0.75f, 0},
        {3, 1, -1, -1.5f, -0.5f, -0.75f},
        // Range 0.5: never longer than 1.
        {1, 0.5f, 0.6f, 0, 1, 0},
        {1, 0.5f, 0.2f, -0.3f, 0.4f, -0.6f},
        // No range: the stick stays at the centre.
        {2, 2, 1, 0, 0, 0},
        {1, 2, 1, 0, 0, 0},
    };
    int finger = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "radii " << c.outer << "/" << c.inner << " at " << c.x << "," << c.y);
        m_Stick->SetRadii(c.outer, c.inner);
        m_Stick->changes.clear();
        Drag(++finger, 0.0f, 0.0f, c.x, c.y, 4);
        EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
        ExpectStickPoint(m_Stick->GetStickValue(), c.valueX, c.valueY, "value");
        ExpectStickPoint(m_Stick->GetSecondPosition(), c.valueX, c.valueY, "second position");
        ASSERT_FALSE(m_Stick->changes.empty());
        ExpectStickPoint(m_Stick->changes.back(), c.valueX, c.valueY, "reported");
        const float length = std::hypot(m_Stick->GetStickValue().x, m_Stick->GetStickValue().y);
        EXPECT_LE(length, 1.0f + 1e-6f);
        Frames(2);
        EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
    }
    EXPECT_TRUE(m_Other->changes.empty());
}

TEST_F(StickTest, LiftingTheFingerReportsTheCentreOnce)
{
    Drag(1, 0.5f, 0.0f, 1.0f, 1.0f, 3);
    ASSERT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
    // Held still, the value stays and is reported each frame.
    m_Stick->changes.clear();
    Frames(3, {{1, 1.0f, 1.0f}});
    ASSERT_EQ(m_Stick->changes.size(), 3u);
    for (const Qv::Point2_float& change : m_Stick->changes)
        ExpectStickPoint(change, 0.5f, 0.5f, "held");
    // The frame's update comes before its input: the frame in which the
    // finger lifts still reports the held value, the next one the centre,
    // and nothing follows.
    m_Stick->changes.clear();
    Frames(4);
    ASSERT_EQ(m_Stick->changes.size(), 2u);
    ExpectStickPoint(m_Stick->changes[0], 0.5f, 0.5f, "still held");
    ExpectStickPoint(m_Stick->changes[1], 0, 0, "lifted");
    ExpectStickPoint(m_Stick->GetStickValue(), 0, 0, "value");
    ExpectStickPoint(m_Stick->GetSecondPosition(), 0, 0, "second position");
    EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
    EXPECT_TRUE(m_Stick->moves.empty()) << "touch changes are no program moves";
    // A tap moves nothing: no drag, no report.
    Frame({{2, 1.0f, 1.0f}});
    Frames(3);
    EXPECT_EQ(m_Stick->changes.size(), 2u);
}

TEST_F(StickTest, DrivenModeIgnoresTouchesAndMovesTheKnobByTheProgram)
{
    Drag(1, 0.0f, 0.0f, 1.0f, 0.0f, 2);
    ASSERT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
    m_Stick->StartDrivenMode();
    EXPECT_FALSE(m_Stick->GetTouchArea().IsActive());
    EXPECT_FALSE(m_Stick->GetTouchArea().IsProcessing()) << "the drag's touch is dropped";
    m_Stick->changes.clear();
    // The finger goes on dragging, and a new one starts: nothing changes.
    Drag(1, 1.0f, 0.0f, 2.0f, 0.0f, 2);
    Frames(2);
    Drag(2, 0.0f, 0.0f, -1.0f, 1.5f, 3);
    Frames(2);
    EXPECT_TRUE(m_Stick->changes.empty());
    EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Driven);
    ASSERT_TRUE(m_Stick->moves.empty());

    m_Stick->SetDrivenStickPos({0.25f, -0.5f}, {0.1f, 0.2f});
    ASSERT_EQ(m_Stick->moves.size(), 1u);
    ExpectStickPoint(m_Stick->moves[0].value, 0.25f, -0.5f, "driven value");
    ExpectStickPoint(m_Stick->moves[0].second, 0.1f, 0.2f, "driven second position");
    Frames(2);
    ExpectStickPoint(m_Stick->GetStickValue(), 0.25f, -0.5f, "kept while driven");

    m_Stick->FinishDrivenMode();
    ASSERT_EQ(m_Stick->moves.size(), 2u);
    ExpectStickPoint(m_Stick->moves[1].value, 0, 0, "back at the centre");
    ExpectStickPoint(m_Stick->moves[1].second, 0, 0, "second position back");
    EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
    // Touches work again.
    Drag(3, 0.0f, 0.0f, 1.0f, 0.0f, 2);
    ExpectStickPoint(m_Stick->GetStickValue(), 0.5f, 0, "dragged again");
    EXPECT_TRUE(m_Stick->changes.size() >= 1u);
}

TEST_F(StickTest, OtherFingersDoNotInterruptADrag)
{
    struct Case {
        const char* what;
        float otherX, otherY; // where the other finger goes down
        bool otherFirst;      // the other finger was down before the stick's
        bool onOtherStick;
    };
    const Case cases[] = {
        {"a later finger on nothing", -7.0f, 5.0f, false, false},
        {"a later finger on the other stick", 7.0f, 4.0f, false, true},
        {"an earlier finger on nothing", -7.0f, 5.0f, true, false},
        {"an earlier finger on the other stick", 7.0f, 4.0f, true, true},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int stick = ++id;
        const int other = ++id;
        m_Other->changes.clear();
        if (c.otherFirst)
            Frame({{other, c.otherX, c.otherY}});
        std::vector<widgettest::Finger> fingers;
        auto with = [&](float sx, float sy, float ox, float oy) {
            fingers = {{stick, sx, sy}};
            if (c.otherFirst || sx > 0.0f)
                fingers.push_back({other, ox, oy});
            Frame(fingers);
        };
        with(0.0f, 0.0f, c.otherX, c.otherY);
        with(0.25f, 0.0f, c.otherX, c.otherY); // the other finger goes down now when it comes later
        with(0.5f, 0.0f, c.otherX + 0.2f, c.otherY - 0.2f);
        with(1.0f, 0.5f, c.otherX + 0.4f, c.otherY - 0.4f);
        with(1.0f, 0.5f, c.otherX + 0.4f, c.otherY - 0.4f);
        EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
        ExpectStickPoint(m_Stick->GetStickValue(), 0.5f, 0.25f, "the stick follows its finger");
        if (c.onOtherStick) {
            EXPECT_EQ(m_Other->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
            ExpectStickPoint(m_Other->GetStickValue(), 0.4f, -0.4f, "the other stick follows the other finger");
        } else {
            EXPECT_TRUE(m_Other->changes.empty());
        }
        // The other finger lifts; the stick's drag goes on.
        Frame({{stick, 1.5f, 0.0f}});
        Frames(2, {{stick, 2.0f, 0.0f}});
        EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Emulating);
        ExpectStickPoint(m_Stick->GetStickValue(), 1.0f, 0.0f, "after the other finger lifted");
        Frames(3);
        EXPECT_EQ(m_Stick->GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
        EXPECT_EQ(m_Other->GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
    }
}

TEST_F(StickTest, TheNodeIsTheSticksToShowAndTheAreaIsItsTouchReceiver)
{
    cGUIQVMovieNode* node = m_Stick->GetOwner().GetNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->HasFlag(eGUIMovieNodeFlag_OwnVisibility));
    EXPECT_TRUE(node->IsVisible()) << "shown on activation";
    EXPECT_TRUE(m_Stick->GetArea().IsValid());
    EXPECT_EQ(m_Stick->GetInterface<GUI::cGUITouchInputHandler>(), &m_Stick->GetTouchArea());
    EXPECT_TRUE(m_Stick->GetTouchArea().HandleMultiTouch());
    EXPECT_STREQ(m_Stick->GetClass()->GetName().chars(), "cOnScreenStickBaseComponent");
    // A movie-wide visibility change passes the stick's node by.
    m_Screen->GetMovie()->GetRoot()->SetNodesVisibility(false);
    EXPECT_TRUE(node->IsVisible());
    m_Screen->GetMovie()->GetRoot()->SetNodesVisibility(true);
    // Leaving the screen hides it.
    m_Collection->Deactivate(0);
    Frames(2);
    EXPECT_FALSE(m_Stick->IsActive());
    EXPECT_FALSE(m_Stick->GetTouchArea().IsActive());
}

TEST_F(StickTest, TheAreaMakesItsOwnRayWhereNoLayerDid)
{
    // A touch and its gesture in display pixels only, as a layer without a
    // camera of its own hands them on: (450, 275) is the point (1, 0.5).
    m_Stick->GetTouchArea().InvalidateTouch();
    GUI::sTouchEventData touch;
    touch.m_TouchId = 77;
    touch.m_X = 450;
    touch.m_Y = 275;
    EXPECT_TRUE(m_Stick->GetTouchArea().OnTouchEvent(touch));
    EXPECT_EQ(touch.m_Flags & GUI::sTouchEventData::FlagRayValid, GUI::sTouchEventData::FlagRayValid);
    GUI::sGestureData down;
    down.m_TouchId = 77;
    down.m_X = 450;
    down.m_Y = 275;
    m_Stick->GetTouchArea().OnGesture(down);
    ExpectStickPoint(m_Stick->GetTouchArea().GetStartPosition(), 1.0f, 0.5f, "start");
    // A ray that is already valid is kept: this one runs through (-2, 3).
    auto move = touchtest::RayEvent<GUI::sGestureData>(GUI::GESTURE_MOVE, -2.0f, 3.0f);
    move.m_TouchId = 77;
    move.m_X = 450;
    move.m_Y = 275;
    m_Stick->GetTouchArea().OnGesture(move);
    ExpectStickPoint(m_Stick->GetTouchArea().GetValue(), -2.0f, 3.0f, "the given ray");
    m_Stick->GetTouchArea().InvalidateTouch();
}

TEST_F(StickTest, AStickWithoutAnAreaIsInertWithOneLogLine)
{
    movietest::GuiLogCapture capture;
    // "Root" has no child "Area".
    RecordingStick bare(nullptr, m_Screen->GetMovie(), Qv::PureString("Root"), 9);
    bare.SetRadii(3.0f, 1.0f);
    bare.PostInitialize();
    bare.Activate();
    EXPECT_EQ(capture.m_Errors.size(), 1u);
    EXPECT_FALSE(bare.GetArea().IsValid());
    GUI::sTouchEventData touch;
    touch.m_TouchId = 5;
    touch.m_X = 400;
    touch.m_Y = 300;
    EXPECT_FALSE(bare.GetTouchArea().OnTouchEvent(touch));
    bare.Update(1.0f / 60.0f);
    EXPECT_EQ(bare.GetMode(), cOnScreenStickBaseComponent::Mode_Idle);
    EXPECT_TRUE(bare.changes.empty());
    bare.Deactivate();
}
