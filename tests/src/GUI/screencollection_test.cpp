// Screen collections and their navigators: stacks, the active list of
// screens still closing or kept under an overlay, the QP3 overlay of
// dependent screens, entry points, names that name no screen, and the
// collection ending itself when its last screen is done.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "screentest.h"

namespace {

using screentest::TakeCalls;

class ScreenCollectionTest : public screentest::ScreenTest {
protected:
    // Screens A, B, C, D (D dependent) on the default or the QP3 navigator.
    void Build(bool qp3)
    {
        // The order A, B, C, D fixes the indices 0 to 3 and the order of the text from States.
        for (const char* name : {"A", "B", "C"})
            AddScreen(name);
        AddScreen("D", false);
        if (qp3)
            m_Collection->SetNavigator(new GUI::cQP3GUIScreenCollectionNavigator);
        InitializeScreens();
    }
    // A frame goes through the collection and not through a screen, because the collection also
    // takes finished screens out of its active list.
    void Frame() { m_Collection->Process(1.0f / 60.0f); }
    Qv::PureString N(const char* name) { return Qv::PureString(name); }

    struct Step {
        const char* what;
        std::function<void()> action;
        const char* expected; // Describe() afterwards
        const char* states;   // States() afterwards
    };
    // Each step starts from what the step before left, so the order of a table matters and one
    // failing step can make later ones fail too. The checks go on after a mismatch.
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            step.action();
            EXPECT_EQ(Describe(), step.expected) << step.what;
            EXPECT_EQ(States(), step.states) << step.what;
        }
    }
};

// Steps that lead nowhere are ignored: NavBack(3) on [A B C] would leave no screen, and going to
// the current screen or to an unknown name keeps everything. NavBackTo cuts the stack down to [A],
// while NavForwardFromEntryPoint replaces it with [B C], of which only C ends up active. The
// history stays empty throughout these steps.
TEST_F(ScreenCollectionTest, DefaultNavigatorKeepsAPlainStack)
{
    Build(false);
    auto& c = *m_Collection;
    Run({
        {"entry A", [&] { c.Activate(N("A"), 1); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"forward B", [&] { c.NavForward(N("B")); }, "cur=B stack=[A B] act=[] hist=[]", "A0 B4 C0 D0"},
        {"forward B again", [&] { c.NavForward(N("B")); }, "cur=B stack=[A B] act=[] hist=[]", "A0 B4 C0 D0"},
        {"forward unknown", [&] { c.NavForward(N("X")); }, "cur=B stack=[A B] act=[] hist=[]", "A0 B4 C0 D0"},
        {"forward C", [&] { c.NavForward(N("C")); }, "cur=C stack=[A B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back 0", [&] { c.NavBack(0); }, "cur=C stack=[A B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back 3", [&] { c.NavBack(3); }, "cur=C stack=[A B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back to C", [&] { c.NavBackTo(N("C"), 7, 7); }, "cur=C stack=[A B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back to X", [&] { c.NavBackTo(N("X"), 7, 7); }, "cur=C stack=[A B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back to A", [&] { c.NavBackTo(N("A"), 7, 7); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"back 1 of one", [&] { c.NavBack(1); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"from entry B to C", [&] { c.NavForwardFromEntryPoint(N("B"), N("C"), 2); },
         "cur=C stack=[B C] act=[] hist=[]", "A0 B0 C4 D0"},
        {"back to entry", [&] { c.NavBackToEntryPoint(); }, "cur=B stack=[B] act=[] hist=[]", "A0 B4 C0 D0"},
        {"back to entry of one", [&] { c.NavBackToEntryPoint(); }, "cur=B stack=[B] act=[] hist=[]",
         "A0 B4 C0 D0"},
    });
    // NavBackTo passes flags 0 on, whatever it was given.
    const std::vector<std::string> calls = TakeCalls();
    // A is entered with flags 1 at the start and once more by NavBackTo, so Activate0 can only
    // come from the latter.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "A.Activate0"), calls.end());
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "A.Activate7"), calls.end());
}

TEST_F(ScreenCollectionTest, FlagsGoToTheScreenEnteredAndTheScreenLeft)
{
    Build(false);
    m_Collection->Activate(N("A"), 3);
    m_Collection->NavForward(N("B"), 4, 5);
    m_Collection->NavBack(1, 6, 8);
    // NavForward(B, 4, 5) gives 4 to B and 5 to A, and NavBack(1, 6, 8) gives 6 to A and 8 to B.
    // The screen left has nothing to wait for here, so it is finished before the other one is
    // activated.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Activate3", "A.StartActivation", "A.Deactivate5",
                                                     "A.Deactivated", "B.Activate4", "B.StartActivation",
                                                     "B.Deactivate8", "B.Deactivated", "A.Activate6",
                                                     "A.StartActivation"}));
}

TEST_F(ScreenCollectionTest, AClosingScreenFinishesInTheActiveListAndCanBeTakenBack)
{
    Build(false);
    auto& c = *m_Collection;
    // A refuses twice: in the update inside Deactivate and in the first frame. Before the next
    // frame could finish it, it is activated again straight from the active list. The stack still
    // grows to [A B A], so a screen can stand in it twice.
    Handler("A").deactivateFrames = 2;
    Run({
        {"entry A", [&] { c.Activate(N("A"), 0); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"forward B", [&] { c.NavForward(N("B")); }, "cur=B stack=[A B] act=[A] hist=[]", "A3 B4 C0 D0"},
        // Only the current screen receives input; the closing one none.
        {"frame 1", [&] { Frame(); }, "cur=B stack=[A B] act=[A] hist=[]", "A3 B4 C0 D0"},
        {"forward A from the list", [&] { c.NavForward(N("A")); }, "cur=A stack=[A B A] act=[] hist=[]",
         "A4 B0 C0 D0"},
        {"forward C while A closes again",
         [&] {
             // The earlier closing used up both refusals, so the count is set again before A is
             // left.
             Handler("A").deactivateFrames = 2;
             c.NavForward(N("C"));
         },
         "cur=C stack=[A B A C] act=[A] hist=[]", "A3 B0 C4 D0"},
        {"frame", [&] { Frame(); }, "cur=C stack=[A B A C] act=[A] hist=[]", "A3 B0 C4 D0"},
        {"A done", [&] { Frame(); }, "cur=C stack=[A B A C] act=[] hist=[]", "A0 B0 C4 D0"},
    });
    EXPECT_EQ(c.GetActiveScreenNum(), 1);

    GUI::sButtonEventData button;
    EXPECT_TRUE(c.OnButtonEvent(button));
    EXPECT_EQ(TakeCalls().back(), "C.Button");
}

// Letting go of the collection's screens tells each screen still active
// once: a screen its owner already deactivated hears nothing more.
TEST_F(ScreenCollectionTest, LettingGoTellsEachScreenStillActiveOnce)
{
    Build(false);
    auto& c = *m_Collection;
    Handler("A").deactivateFrames = 2;
    c.Activate(N("A"), 0);
    c.NavForward(N("B"));
    ASSERT_EQ(Describe(), "cur=B stack=[A B] act=[A] hist=[]");
    // The owner lets the current screen go first and keeps it current.
    c.GetCurrentScreen()->Deactivated();
    // Drops the Deactivated that B has just recorded, so that the list below holds only what the
    // collection's own call causes.
    TakeCalls();
    c.Deactivated();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"A.Deactivated"}));
    EXPECT_EQ(Describe(), "cur=- stack=[] act=[] hist=[]");
}

TEST_F(ScreenCollectionTest, TheCollectionEndsItselfWhenItsLastScreenIsDone)
{
    Build(false);
    auto& c = *m_Collection;
    // The one refusal is used up inside Deactivate, which leaves B closing in the active list
    // without any frame having run.
    Handler("B").deactivateFrames = 1;
    c.Activate(N("A"), 0);
    c.NavForward(N("B"));
    c.Deactivate(9);
    // The stack stays while B finishes; B can be taken back from it.
    EXPECT_EQ(Describe(), "cur=- stack=[A B] act=[B] hist=[]");
    EXPECT_TRUE(c.IsActive());
    c.ActivateLastScreenStack(N("B"), 2);
    EXPECT_EQ(Describe(), "cur=B stack=[A B] act=[] hist=[]");
    EXPECT_EQ(States(), "A0 B4 C0 D0");

    // Two refusals last through Deactivate and the first frame. In the second frame B finishes,
    // and with no current screen and an empty active list the collection ends and clears its
    // stack.
    Handler("B").deactivateFrames = 2;
    c.Deactivate(9);
    Frame();
    EXPECT_EQ(Describe(), "cur=- stack=[A B] act=[B] hist=[]");
    Frame();
    EXPECT_FALSE(c.IsActive());
    EXPECT_EQ(Describe(), "cur=- stack=[] act=[] hist=[]");
    // Nothing is left to go back to.
    c.ActivateLastScreenStack(N("B"), 2);
    EXPECT_EQ(Describe(), "cur=- stack=[] act=[] hist=[]");
    EXPECT_EQ(c.GetActiveScreenNum(), 0);
    GUI::sButtonEventData button;
    EXPECT_FALSE(c.OnButtonEvent(button));
}

TEST_F(ScreenCollectionTest, UnknownNamesAndUnofferedOperationsChangeNothing)
{
    for (bool qp3 : {false, true}) {
        SCOPED_TRACE(qp3 ? "qp3" : "default");
        Build(qp3);
        auto& c = *m_Collection;
        c.Activate(N("A"), 0);
        c.NavForward(N("B"));
        // Read from the collection and not written out, because the navigators leave different
        // texts here: with the QP3 one a forward step also enters the history.
        const std::string before = Describe();
        const std::string states = States();
        TakeCalls();
        // A known entry point with an unknown target, as in A to X, must change nothing either;
        // the stack may not end up replaced by [A] alone.
        const std::vector<std::function<void()>> calls = {
            [&] { c.Activate(N("X"), 0); },
            [&] { c.NavToEntryPoint(N("X")); },
            [&] { c.NavToEntryPoint(N("")); },
            [&] { c.NavForwardFromEntryPoint(N("X"), N("B")); },
            [&] { c.NavForwardFromEntryPoint(N("A"), N("X")); },
            [&] { c.NavForward(N("X")); },
            [&] { c.NavBackTo(N("X")); },
            [&] { c.ActivateLastScreenStack(N("X"), 0); },
            // Each navigator lacks one operation.
            [&] {
                // The QP3 navigator does not offer ActivateLastScreenStack, and the default one
                // does not offer NavBackPrevious. A is a known name, so the name is not what stops
                // the call.
                if (qp3)
                    c.ActivateLastScreenStack(N("A"), 0);
                else
                    c.NavBackPrevious();
            },
        };
        for (size_t i = 0; i < calls.size(); ++i) {
            calls[i]();
            EXPECT_EQ(Describe(), before) << "call " << i;
            EXPECT_EQ(States(), states) << "call " << i;
        }
        EXPECT_TRUE(TakeCalls().empty());
        EXPECT_EQ(c.GetScreenByName(N("X")), nullptr);
        EXPECT_EQ(c.FindScreenByName(N("X")), -1);
        EXPECT_EQ(c.FindScreenByName(N("C")), 2);
        EXPECT_EQ(c.GetScreenByIndex(4), nullptr);
        EXPECT_EQ(c.GetScreenByIndex(-1), nullptr);
        // Removes the four screens so that the second pass can build them again under the same
        // names.
        c.Destroy();
    }
}

TEST_F(ScreenCollectionTest, EntryPointDuringAnOrientationChangeLeavesTheScreenWaiting)
{
    Build(false);
    // The platform does not rotate by itself and a layer is not ready: the
    // change stays pending over frames.
    m_Holder->osRotate = false;
    Qv::SharedPointer<guitest::cTestLayer> slow = guitest::makeLayer("Slow", 0);
    // One layer that is not ready is enough to keep the change open for as long as the test needs
    // it.
    slow->ready = false;
    GUI::gGUI.AddGUILayer(slow.get());
    GUI::gGUI.Process(0.01f);
    m_Holder->orientation = 1;
    GUI::gGUI.Process(0.01f);
    ASSERT_TRUE(GUI::gGUI.IsOrientationChangePending());

    m_Collection->NavToEntryPoint(N("B"), 1);
    // The navigation itself is done, with B current and on the stack, yet B stays in state 0: a
    // current screen need not be an active one.
    EXPECT_EQ(Describe(), "cur=B stack=[B] act=[] hist=[]");
    EXPECT_EQ(States(), "A0 B0 C0 D0");
    EXPECT_FALSE(m_Collection->GetCurrentScreen()->IsActive());

    // Without a pending change the same call activates.
    slow->ready = true;
    GUI::gGUI.Process(0.01f);
    ASSERT_FALSE(GUI::gGUI.IsOrientationChangePending());
    m_Collection->NavToEntryPoint(N("C"), 1);
    EXPECT_EQ(States(), "A0 B0 C4 D0");
}

TEST_F(ScreenCollectionTest, QP3DependentScreenOverlaysTheIndependentOneBelow)
{
    Build(true);
    auto& c = *m_Collection;
    // One refusal keeps D in state 3 and in the active list after NavBack, until the next frame.
    // The count is not set again, so D no longer holds its deactivation when B is entered later.
    Handler("D").deactivateFrames = 1;
    m_Collection->GetScreenByName(N("B"))->SetPlayBackgroundAnim(false);
    Run({
        {"entry A", [&] { c.NavToEntryPoint(N("A")); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"forward D", [&] { c.NavForward(N("D")); }, "cur=D stack=[A D] act=[A] hist=[D]", "A4 B0 C0 D4"},
    });
    // A stays active under D and is updated with it.
    const int updates = Handler("A").updates;
    Frame();
    Frame();
    EXPECT_EQ(Handler("A").updates, updates + 2);
    EXPECT_EQ(Describe(), "cur=D stack=[A D] act=[A] hist=[D]");
    TakeCalls();

    // Back from D resumes A without a new activation.
    c.NavBack(1);
    // NavBack shortens the stack but leaves the history as it was.
    EXPECT_EQ(Describe(), "cur=A stack=[A] act=[D] hist=[D]");
    EXPECT_EQ(States(), "A4 B0 C0 D3");
    // No Activate for A appears, as it was running all along, and D.Deactivated is missing because
    // D is still closing.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"D.Deactivate0"}));
    Frame();
    EXPECT_EQ(Describe(), "cur=A stack=[A] act=[] hist=[D]");

    // From a dependent screen to an independent one: D goes at once, and
    // every screen below the new one.
    Run({
        {"forward D", [&] { c.NavForward(N("D")); }, "cur=D stack=[A D] act=[A] hist=[D D]", "A4 B0 C0 D4"},
        {"forward B", [&] { c.NavForward(N("B")); }, "cur=B stack=[A D B] act=[A D] hist=[D D B]", "A0 B4 C0 D0"},
        {"frame", [&] { Frame(); }, "cur=B stack=[A D B] act=[] hist=[D D B]", "A0 B4 C0 D0"},
    });
    // B was told not to play the background animation, which gives the false at the end. Five
    // navigations leave four entries, so not every one of them adds one.
    EXPECT_EQ(c.background, (std::vector<bool>{true, true, true, false}));
}

// With A current, NavBack(1) on the stack [A] does nothing. After Deactivate no screen is current
// but the stack remains, and NavBack(1) and NavBack(0) alike bring back its top. No frame runs in
// between, so A is still listed as active although it is in state 0.
TEST_F(ScreenCollectionTest, QP3BackKeepsASingleScreenStackAndRestoresItsTop)
{
    Build(true);
    // D is dependent, but entering it through NavForwardFromEntryPoint does not start C below it:
    // C is on the stack in state 0 until NavBackToEntryPoint activates it.
    auto& c = *m_Collection;
    // A frame after a forward step lets the screens it deactivated leave
    // the active list.
    Run({
        {"entry A", [&] { c.NavToEntryPoint(N("A")); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"back 1 of one", [&] { c.NavBack(1); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"leave", [&] { c.Deactivate(0); }, "cur=- stack=[A] act=[A] hist=[]", "A0 B0 C0 D0"},
        {"back 1 restores", [&] { c.NavBack(1); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"leave again", [&] { c.Deactivate(0); }, "cur=- stack=[A] act=[A] hist=[]", "A0 B0 C0 D0"},
        {"back 0 restores", [&] { c.NavBack(0); }, "cur=A stack=[A] act=[] hist=[]", "A4 B0 C0 D0"},
        {"forward B",
         [&] {
             c.NavForward(N("B"));
             Frame();
         },
         "cur=B stack=[A B] act=[] hist=[B]", "A0 B4 C0 D0"},
        {"back 2 of two", [&] { c.NavBack(2); }, "cur=B stack=[A B] act=[] hist=[B]", "A0 B4 C0 D0"},
        {"forward C",
         [&] {
             c.NavForward(N("C"));
             Frame();
         },
         "cur=C stack=[A B C] act=[] hist=[B C]", "A0 B0 C4 D0"},
        {"back previous",
         [&] {
             // With the history [B C], B is the previous screen. Going there drops C from the
             // stack and adds B to the history, while the later NavBackTo and entry point calls
             // leave the history alone.
             c.NavBackPrevious();
             Frame();
         },
         "cur=B stack=[A B] act=[] hist=[B C B]", "A0 B4 C0 D0"},
        {"back to A", [&] { c.NavBackTo(N("A")); }, "cur=A stack=[A] act=[] hist=[B C B]", "A4 B0 C0 D0"},
        {"from entry C to D", [&] { c.NavForwardFromEntryPoint(N("C"), N("D")); },
         "cur=D stack=[C D] act=[] hist=[B C B]", "A0 B0 C0 D4"},
        {"back to entry", [&] { c.NavBackToEntryPoint(); }, "cur=C stack=[C] act=[] hist=[B C B]", "A0 B0 C4 D0"},
    });
}

} // namespace
