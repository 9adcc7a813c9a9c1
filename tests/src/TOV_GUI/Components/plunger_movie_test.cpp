// The movie-bound touch plunger on its sample movie ("plunger_sample.cfg"):
// the pull measured on its gauge, the tap that launches before a game, its
// show and hide with and without clips, and a plunger without its gauge.
// The row's camera looks down -z; touch rays run straight into the row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "plunger_kit.h"

namespace {

using plungertest::PlungerFixture;

// At this rate twelve steps are 0.4 s and twenty about 0.67 s, the time the tests give the show
// and hide clips to finish.
constexpr float kMovieDt = 1.0f / 30.0f;
// The slots of the row the samples stand in.
constexpr float kMiddle = 0.0f, kRight = 1.8f, kLeft = -1.8f;

// Runs one plunger of the sample movie against a fake main table whose launcher starts enabled and
// whose game is not running. A test sets the game state, calls Build, then advances with Step and
// reads the controller's first node. The finger is kept as a place in the row and sent as rays
// instead of pixels.
class MoviePlungerTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "plunger_sample.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_Fixture = std::make_unique<PlungerFixture>();
        // With mode 0 it is the control's name that makes it a launcher.
        m_Launch = m_Fixture->AddControl(0, "Launch_kontroll", 0, true);
    }
    void TearDown() override
    {
        // The group goes first, while the touch handler and the fake table its plunger works with
        // still exist; the base class follows last.
        m_Group.reset();
        m_Input.reset();
        m_Fixture.reset();
        buttontest::ButtonTest::TearDown();
    }
    // Takes the plunger through its whole start: initialised, added to a new touch handler, then
    // activated. A test that builds more than once must replace m_Group before each call, or the
    // earlier plunger would stay in the same group.
    cInGamePlunger* Build(const char* path)
    {
        // Kept in a member so that the characters behind the PureString outlive this call.
        m_Path = path;
        m_Plunger = new cInGamePlunger(m_Group.get(), m_Movie, Qv::PureString(m_Path.c_str()), 5, 0);
        m_Group->Initialize();
        m_Group->PostInitialize();
        m_Input = std::make_unique<GUI::cGUITouchHandler>();
        m_Plunger->AddTo(m_Input.get());
        EXPECT_EQ(m_Plunger->GetInterface<GUI::cGUITouchInputHandler>(), &m_Plunger->GetTouchNode());
        m_Group->Activate();
        m_Movie->Process(0.0f);
        return m_Plunger;
    }
    // The order matters: the nodes are cleared first, so whatever a test reads afterwards was
    // written in this frame. The held touch is renewed before the handler updates, and the
    // plunger's group runs after the handler and before the movie.
    void Step()
    {
        PlungerFixture::ClearNodes();
        if (m_Held)
            Send(GUI::sTouchEventData::Move);
        m_Input->Update(kMovieDt);
        m_Group->Update(kMovieDt);
        m_Movie->Process(kMovieDt);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            Step();
    }
    // The finger's ray: straight into the row.
    void Ray(float (&origin)[3], float (&direction)[3]) const
    {
        // The ray starts at z = 2 and runs 4 units down z, so it crosses z = 0 halfway. It has no
        // sideways part, so m_X and m_Y are also the place it hits.
        const float ray[6] = {m_X, m_Y, 2.0f, 0.0f, 0.0f, -4.0f};
        for (int k = 0; k < 3; ++k) {
            origin[k] = ray[k];
            direction[k] = ray[3 + k];
        }
    }
    void Send(Qv::u32 type)
    {
        GUI::sTouchEventData event;
        event.m_Flags = GUI::sTouchEventData::FlagRayValid;
        // Gestures use the same id, which ties both kinds of event to one finger.
        event.m_TouchId = 8;
        event.m_Type = type;
        Ray(event.m_RayOrigin, event.m_RayDirection);
        m_Input->OnTouch(event);
    }
    void Gesture(Qv::u32 type)
    {
        GUI::sGestureData event;
        event.m_Flags = GUI::sGestureData::FlagRayValid;
        event.m_TouchId = 8;
        event.m_Type = type;
        Ray(event.m_RayOrigin, event.m_RayDirection);
        m_Input->OnGesture(event);
    }
    void Down(float x, float y)
    {
        m_X = x;
        m_Y = y;
        m_Held = true;
        Send(GUI::sTouchEventData::Begin);
        Gesture(GUI::GESTURE_DOWN);
    }
    void MoveTo(float y)
    {
        m_Y = y;
        Send(GUI::sTouchEventData::Move);
        Gesture(GUI::GESTURE_MOVE);
    }
    // The caller names the closing gesture, since nothing here records whether the finger moved;
    // it is sent before the touch ends.
    void Up(Qv::u32 gesture)
    {
        Gesture(gesture);
        Send(GUI::sTouchEventData::End);
        m_Held = false;
    }
    bool OwnNodeVisible() const { return m_Plunger->GetOwner().GetNode()->IsVisible(); }
    const Controller::Node& Node() const { return controller.nodes[0]; }

    std::unique_ptr<PlungerFixture> m_Fixture;
    std::unique_ptr<GUI::cGUITouchHandler> m_Input;
    FRControllerInterfaceBase* m_Launch = nullptr;
    std::string m_Path;
    cInGamePlunger* m_Plunger = nullptr;
    float m_X = 0.0f, m_Y = 0.0f;
    bool m_Held = false;
};

// Inside the gauge the pull is (y + 1) / 2, so 0.5 gives 0.75. Near the ends it snaps: 0.95 would
// give 0.975 but reads 1, and -0.95 would give 0.025 but reads 0. At 1.2 the finger is past the
// gauge yet still inside the area, so the pull goes on with the value 0.
TEST_F(MoviePlungerTest, ThePullIsThePlaceOnTheGaugeSnappedAtItsEnds)
{
    m_Fixture->tables[0].running = true;
    Build("Root.Plunger");
    ASSERT_TRUE(m_Plunger->IsBound());
    // The touch area takes no finger until the show clip has ended, so the pull cannot begin
    // earlier.
    Steps(20);
    ASSERT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityShown);
    ASSERT_TRUE(m_Plunger->GetMovieTouchArea().IsActive());
    struct Case {
        float y, value;
    };
    // The gauge is 2.0 high around the area's centre; the area reaches 1.5
    // up and down.
    const Case cases[] = {
        {0.0f, 0.5f},   {0.5f, 0.75f},  {-0.5f, 0.25f}, {0.95f, 1.0f},
        {-0.95f, 0.0f}, {1.2f, 0.0f},   {-1.2f, 0.0f},
    };
    Down(kMiddle, 0.0f);
    Step();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        MoveTo(c.y);
        Step();
        EXPECT_TRUE(m_Plunger->IsPulling());
        EXPECT_NEAR(Node().launchPull, c.value, 1e-4f);
        EXPECT_EQ(Node().launchState, cInGamePlungerBase::AnalogLaunch);
        // The launch button joins in only above 0.8: the case at 0.75 leaves it up, the snapped
        // 1.0 presses it.
        EXPECT_EQ(Node().launchPressed, c.value > 0.8f ? 1 : 0);
    }
    // The knob follows the pull: at 1.0 the clip stands at its end.
    MoveTo(0.95f);
    Step();
    cGUIQVMovieNodeOwner anim;
    anim.Set(m_Movie, m_Plunger->GetOwner().FindNodeByName(Qv::PureString("Anim")));
    ASSERT_NE(anim.AsAnim(), nullptr);
    EXPECT_GE(anim.AsAnim()->GetTime(), 1.0f - 1e-3f);
    Up(GUI::GESTURE_SCROLL_END);
    Step();
    EXPECT_FALSE(m_Plunger->IsPulling());
    EXPECT_FLOAT_EQ(Node().launchPull, 0.0f);
    EXPECT_NEAR(anim.AsAnim()->GetTime(), 0.0f, 1e-5f);
}

// The tap is checked without a frame between Down and Up, so what stands in the node comes from
// handling the events themselves and not from a pull written by the group's update.
TEST_F(MoviePlungerTest, ATapOrFlickBeforeAGameLaunchesAtFullPowerButNotDuringOne)
{
    struct Case {
        const char* what;
        bool running;
        Qv::u32 gesture;
        bool launches;
    };
    const Case cases[] = {
        {"tap before a game", false, GUI::GESTURE_TAP, true},
        {"flick before a game", false, GUI::GESTURE_FLICK, true},
        {"end of a drag before a game", false, GUI::GESTURE_SCROLL_END, true},
        {"tap during a game", true, GUI::GESTURE_TAP, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_Group = std::make_unique<buttontest::RecordingGroup>();
        m_Fixture->tables[0].running = c.running;
        // The sample without clips: its hidden place is its slot (the one
        // with clips slides away to hide).
        Build("Root.PlainPlunger");
        // One frame lets the tap node take up the game state, and the plain sample is ready for
        // touches without waiting for a clip.
        Step();
        EXPECT_EQ(m_Plunger->IsTapNodeActive(), !c.running);
        // Empties the node after that frame, so that the values below can only come from this
        // touch.
        PlungerFixture::ClearNodes();
        Down(kRight, 0.3f);
        Up(c.gesture);
        EXPECT_EQ(Node().launchPressed, c.launches ? 1 : 0);
        EXPECT_EQ(Node().buttons & 1u, c.launches ? 1u : 0u);
        EXPECT_FLOAT_EQ(Node().launchPull, c.launches ? 1.0f : 0.0f);
        EXPECT_EQ(Node().launchState, c.launches ? cInGamePlungerBase::AnalogLaunch : 0);
        m_Fixture->tables[0].running = false;
    }
}

TEST_F(MoviePlungerTest, TheTapNodeFollowsTheGame)
{
    Build("Root.Plunger");
    Step();
    EXPECT_TRUE(m_Plunger->IsTapNodeActive());
    m_Fixture->tables[0].running = true;
    Step();
    EXPECT_FALSE(m_Plunger->IsTapNodeActive());
    m_Fixture->tables[0].running = false;
    Step();
    EXPECT_TRUE(m_Plunger->IsTapNodeActive());
    // No step follows: deactivation itself has to switch the tap node off, even though no game is
    // running.
    m_Group->Deactivate();
    EXPECT_FALSE(m_Plunger->IsTapNodeActive());
}

// With clips the plunger passes through Showing and Hiding, and its touch area is active only once
// it is fully shown. Without clips it reaches the end state in the same frame.
TEST_F(MoviePlungerTest, ItShowsAndHidesWithItsClipsOrAtOnceWithoutThem)
{
    struct Case {
        const char* path;
        bool clips;
    };
    for (const Case& c : {Case{"Root.Plunger", true}, Case{"Root.PlainPlunger", false}}) {
        SCOPED_TRACE(c.path);
        m_Group = std::make_unique<buttontest::RecordingGroup>();
        // The fixture is shared by both cases and the one before leaves its game running, so the
        // state is set back before building.
        m_Fixture->tables[0].running = false;
        PlungerFixture::SetEnabled(m_Launch, true);
        Build(c.path);
        // Activation hides it at once.
        EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityHidden);
        EXPECT_FALSE(OwnNodeVisible());
        EXPECT_TRUE(m_Plunger->GetOwner().GetNode()->HasFlag(eGUIMovieNodeFlag_OwnVisibility));

        // The game chooses the launcher: it shows.
        m_Fixture->tables[0].running = true;
        Step();
        EXPECT_TRUE(OwnNodeVisible());
        if (c.clips) {
            EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityShowing);
            EXPECT_FALSE(m_Plunger->GetMovieTouchArea().IsActive());
            Steps(12);
        }
        EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityShown);
        EXPECT_TRUE(m_Plunger->GetMovieTouchArea().IsActive());

        // The launcher goes: it hides.
        PlungerFixture::SetEnabled(m_Launch, false);
        Step();
        // Touches stop on the first frame of hiding, while the node with clips stays visible until
        // its clip is over.
        EXPECT_FALSE(m_Plunger->GetMovieTouchArea().IsActive());
        if (c.clips) {
            EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityHiding);
            EXPECT_TRUE(OwnNodeVisible());
            Steps(12);
        }
        EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityHidden);
        EXPECT_FALSE(OwnNodeVisible());

        // Shown again, then deactivated: hidden at once.
        PlungerFixture::SetEnabled(m_Launch, true);
        Steps(12);
        EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityShown);
        m_Group->Deactivate();
        // Both calls are made without a step, so the hide clip gets no time to play and the
        // plunger must be hidden already.
        m_Group->Deactivated();
        EXPECT_EQ(m_Plunger->GetVisibility(), cInGamePlunger::VisibilityHidden);
        EXPECT_FALSE(OwnNodeVisible());
    }
}

// Tries both ways to launch on the unbound plunger: a tap before a game, then a finger held for
// three frames during one. Neither may write to the controller's node.
TEST_F(MoviePlungerTest, WithoutItsGaugeItStaysInert)
{
    m_Fixture->tables[0].running = false;
    Build("Root.BrokenPlunger");
    EXPECT_FALSE(m_Plunger->IsBound());
    Step();
    EXPECT_FALSE(m_Plunger->IsTapNodeActive());
    Down(kLeft, 0.0f);
    Up(GUI::GESTURE_TAP);
    EXPECT_EQ(Node().launchPressed, 0);
    m_Fixture->tables[0].running = true;
    Down(kLeft, 0.0f);
    // Each step clears the node, so a launch state found afterwards would have been written by the
    // last frame.
    Steps(3);
    EXPECT_FALSE(m_Plunger->IsPulling());
    EXPECT_EQ(Node().launchState, 0);
    Up(GUI::GESTURE_TAP);
}

} // namespace
