// Screens: the activation states with handlers that take their time,
// deactivation that waits for closing components, input only while active,
// component events reaching the handler, and the name field.
#include <gtest/gtest.h>

#include "GUI/Components/GUIComponent.h"
#include "screentest.h"

namespace {

using screentest::TakeCalls;

// Stays processing for a number of updates after its deactivation.
class ClosingComponent : public GUI::cGUIComponent {
public:
    // closingFrames is the number of updates the component needs after Deactivate to clear
    // FlagProcessing; with 0 or 1 the first update already clears it.
    ClosingComponent(GUI::cGUIComponentGroup* group, int id, int closingFrames)
        : GUI::cGUIComponent(group, id), m_ClosingFrames(closingFrames)
    {
    }
    void Activate() override { m_Flags |= FlagActive; }
    void Update(float) override
    {
        // The flag is tested first, so m_Left counts down only while the component is closing.
        // From 3 the updates leave 2, 1 and 0, and the third one clears the flag.
        if ((m_Flags & FlagProcessing) && --m_Left <= 0)
            m_Flags &= ~FlagProcessing;
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_Flags |= FlagProcessing;
        m_Left = m_ClosingFrames;
    }
    void Deactivated() override { m_Flags &= ~(FlagActive | FlagProcessing); }
    int m_ClosingFrames;
    int m_Left = 0;
};

class ScreenStateTest : public screentest::ScreenTest {};

TEST_F(ScreenStateTest, ActivationRunsThroughThePhasesAsTheHandlerFinishesThem)
{
    struct Case {
        int preFrames;
        int activateFrames;
        // The state on return from Activate, then after each update.
        std::vector<int> states;
    };
    // Activate already asks the handler once, and a finished phase passes on to the next within
    // the same call. With {1, 1} Activate uses up the one pre-activation refusal and stays in 1,
    // the first update goes on to 2 and uses up the activation refusal, and the second update
    // reaches 4.
    const std::vector<Case> cases = {
        {0, 0, {4, 4}},
        {2, 0, {1, 1, 4, 4}},
        {0, 2, {2, 2, 4, 4}},
        {1, 1, {1, 2, 4}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        GUI::cGUIScreen* screen = AddScreen("S" + std::to_string(c));
        InitializeScreens();
        auto& handler = Handler("S" + std::to_string(c));
        handler.preActivateFrames = cases[c].preFrames;
        handler.activateFrames = cases[c].activateFrames;

        screen->Activate(5);
        std::vector<int> states = {screen->GetState()};
        // Starts at 1 because states[0] is the state Activate left, so {4, 4} stands for a single
        // update.
        for (size_t f = 1; f < cases[c].states.size(); ++f) {
            screen->Update(1.0f / 60.0f);
            states.push_back(screen->GetState());
        }
        EXPECT_EQ(states, cases[c].states);
        EXPECT_TRUE(screen->IsActive());
        // The movie shows and the group is active from the end of the
        // pre-activation on.
        EXPECT_TRUE(screen->GetMovie()->IsShown());
        EXPECT_TRUE(screen->GetComponentGroup().IsActive());
        screen->Deactivate(0);
        screen->Update(0.0f);
        EXPECT_EQ(screen->GetState(), 0);
        EXPECT_FALSE(screen->GetMovie()->IsShown());
        m_Collection->Destroy();
    }
}

TEST_F(ScreenStateTest, DeactivationDuringPreActivationEndsAtOnceWithoutTheHandlersDeactivate)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    InitializeScreens();
    Handler("A").preActivateFrames = 100;
    screen->Activate(1);
    EXPECT_EQ(screen->GetState(), 1);
    screen->Deactivate(2);
    EXPECT_EQ(screen->GetState(), 0);
    EXPECT_FALSE(screen->IsActive());
    // The flags 2 appear nowhere, because in state 1 the handler's Deactivate is skipped and only
    // Deactivated is called.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Activate1", "A.Deactivated"}));

    // A handler that deactivates its screen while the activation starts
    // (still in state 1) ends it at once too.
    Handler("A").preActivateFrames = 0;
    // Makes RecordingHandler call Deactivate on its screen from inside StartActivation, so the
    // rest of Activate has to cope with a screen that has already ended.
    Handler("A").deactivateOnStart = true;
    screen->Activate(3);
    EXPECT_EQ(screen->GetState(), 0);
    EXPECT_FALSE(screen->IsActive());
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Activate3", "A.StartActivation", "A.Deactivated"}));
}

TEST_F(ScreenStateTest, DeactivationWaitsUntilNoComponentIsProcessing)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    new ClosingComponent(&screen->GetComponentGroup(), 1, 3);
    InitializeScreens();
    screen->Activate(0);
    ASSERT_EQ(screen->GetState(), 4);
    TakeCalls();

    screen->Deactivate(6);
    // Deactivate ran one update already (the first closing frame).
    std::vector<int> states = {screen->GetState()};
    for (int f = 0; f < 3; ++f) {
        screen->Update(1.0f / 60.0f);
        states.push_back(screen->GetState());
    }
    // The component starts with m_Left at 3: Deactivate leaves 2, the first update 1 and the
    // second 0, which lets the screen reach state 0. The last update shows that it stays there.
    EXPECT_EQ(states, (std::vector<int>{3, 3, 0, 0}));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Deactivate6", "A.Deactivated"}));
    EXPECT_FALSE(screen->GetMovie()->IsShown());

    // A handler that holds its deactivation keeps the screen in state 3.
    screen->Activate(0);
    // Only the end state is checked. Two refusals of the handler and three closing frames of the
    // component fit into the update inside Deactivate plus the five below, even one after the
    // other.
    Handler("A").deactivateFrames = 2;
    screen->Deactivate(0);
    for (int f = 0; f < 5; ++f)
        screen->Update(1.0f / 60.0f);
    EXPECT_EQ(screen->GetState(), 0);
}

TEST_F(ScreenStateTest, OnlyAnActiveScreenTakesInput)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    InitializeScreens();
    auto& handler = Handler("A");

    struct Case {
        int preFrames, activateFrames, deactivateFrames;
        bool deactivate;
        int state;
        bool taken;
    };
    // Each row leaves the screen in one of the states 1 to 4. A count of 5 outlasts the one
    // question asked by Activate or Deactivate, so the state holds without an update.
    const std::vector<Case> cases = {
        {5, 0, 0, false, 1, false},
        {0, 5, 0, false, 2, false},
        {0, 0, 5, true, 3, false},
        {0, 0, 0, false, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        handler.preActivateFrames = c.preFrames;
        handler.activateFrames = c.activateFrames;
        handler.deactivateFrames = c.deactivateFrames;
        screen->Activate(0);
        if (c.deactivate)
            screen->Deactivate(0);
        ASSERT_EQ(screen->GetState(), c.state);
        TakeCalls();

        GUI::sButtonEventData button;
        GUI::sTouchEventData touch;
        GUI::sGestureData gesture;
        // The handler's takeButtons and takeTouches stay true, so a false result comes from the
        // screen and not from the handler.
        EXPECT_EQ(screen->OnButtonEvent(button), c.taken);
        EXPECT_EQ(screen->OnTouchEvent(touch), c.taken);
        screen->OnGestureEvent(gesture);
        const std::vector<std::string> expected =
            c.taken ? std::vector<std::string>{"A.Button", "A.Touch", "A.Gesture"} : std::vector<std::string>{};
        EXPECT_EQ(TakeCalls(), expected);
        // Ends the screen directly, so that the next row can activate it afresh; in the third row
        // a Deactivate would still be waiting for the handler. Whatever this records is dropped by
        // the next row's TakeCalls.
        screen->Deactivated();
    }
}

TEST_F(ScreenStateTest, ComponentEventsReachTheHandlerAsEventAndId)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    std::vector<ClosingComponent*> members;
    for (int id = 0; id < 9; ++id)
        members.push_back(new ClosingComponent(&screen->GetComponentGroup(), id, 0));
    InitializeScreens();
    members[7]->GenerateEvent(3);
    members[2]->GenerateEvent(0);
    // The event comes first in the text, then the id of the component. The screen is not activated
    // in this test, so events get through without an activation.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Event3,7", "A.Event0,2"}));
}

TEST_F(ScreenStateTest, NamesOver32BytesAreCut)
{
    const std::string exact(32, 'n');
    const std::string longer = exact + "-tail";
    GUI::cGUIScreen* a = AddScreen(exact);
    GUI::cGUIScreen* b = AddScreen(longer);
    EXPECT_EQ(a->GetName().length(), 32);
    EXPECT_EQ(b->GetName().length(), 32);
    EXPECT_TRUE(b->GetName() == Qv::PureString(exact.c_str()));
    // The first of the two equal names is found.
    EXPECT_EQ(m_Collection->GetScreenByName(Qv::PureString(exact.c_str())), a);
    // The 37 bytes searched for are not cut, so they match neither of the stored names of 32.
    EXPECT_EQ(m_Collection->GetScreenByName(Qv::PureString(longer.c_str())), nullptr);
}

TEST_F(ScreenStateTest, ANullHandlerGivesTheDefaultOne)
{
    // A handler given as null gets the default one; the screen runs through
    // its states with the default answers.
    auto* screen = new GUI::cGUIScreen(nullptr, Qv::PureString("Plain"), Qv::PureString("screen_empty.cfg"),
                                       m_Collection.get());
    // AddScreen is bypassed because it always supplies a RecordingHandler. Handler must not be
    // used on this screen, since it casts to that class.
    m_Collection->AddScreenToList(screen);
    InitializeScreens();
    ASSERT_NE(screen->GetHandler(), nullptr);
    screen->Activate(0);
    EXPECT_EQ(screen->GetState(), 4);
    screen->Deactivate(0);
    EXPECT_EQ(screen->GetState(), 0);
}

} // namespace
