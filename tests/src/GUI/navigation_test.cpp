// Focus navigation and key dispatch: skipping nodes that cannot take the
// focus (at most 10 links), an inactive ring, the order in which a lost
// focus is looked for, hidden focus revealed by any button but 12, focus
// shown from the activation while keys lead, embedded layouts, and the
// keyboard dispatchers (priorities, removal, the focus chain cycled with
// button 8).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GUI/GUI.h"
#include "GUI/GUIInput.h"
#include "GUI/GUIKeyboardEventHandler.h"
#include "GUI/GUINavigationLayout.h"
#include "TOV_GUI/TOVGUIParamHolder.h"
#include "base/gamepad.h"
#include "guitest.h"
#include "touchtest.h"

namespace {

using touchtest::Joined;
using touchtest::gLog;

// A holder that records the step sounds.
class SoundHolder : public guitest::TestParamHolder {
public:
    bool IsRunningOnTVDevice() const override { return tv; }
    // The id goes into the log, so a node's own step sound, such as "sfx7", can be told from the
    // default "step".
    void PlaySFX(int id) const override { gLog.push_back("sfx" + std::to_string(id)); }
    void PlayDefaultStepSFX() const override { gLog.push_back("step"); }
    // A test that wants the focus shown from the start sets this before it constructs a layout,
    // because a new layout already answers IsFocusShown accordingly.
    bool tv = false;
};

// Writes its focus changes to the log as name+ and name-, so the order in which a layout takes the
// focus from one node and gives it to another can be compared. Whether it can take the focus and
// which button it consumes are plain members, which a test may change halfway through.
class Node : public GUI::cGUINavigationNode {
public:
    explicit Node(std::string name, bool active = true) : m_Name(std::move(name)), m_Active(active) {}
    bool IsNavigationActive() const override { return m_Active; }
    bool IsFocused() const override { return m_Focused; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override { return event.m_Button == m_Takes; }
    void OnFocused() override
    {
        m_Focused = true;
        gLog.push_back(m_Name + "+");
    }
    void OnFocusLost() override
    {
        m_Focused = false;
        gLog.push_back(m_Name + "-");
    }
    std::string m_Name;
    bool m_Active;
    bool m_Focused = false;
    // No test sends button 99, so a node consumes nothing until a test names a button here.
    Qv::u32 m_Takes = 99;
};

// Type 0 is a press, 1 a repeat and 2 a held event, as in the input recorder. The keyboard
// dispatch tests build their events with it too.
GUI::sButtonEventData Button(Qv::u32 button, Qv::s16 type = 0)
{
    GUI::sButtonEventData event;
    event.m_Button = button;
    event.m_Type = type;
    return event;
}

class NavigationTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // The pointer is kept after Start so that a test can change the tv answer later.
        m_Sounds = new SoundHolder;
        Start(m_Sounds);
        // The log is shared by the tests and can hold entries from earlier ones, so it is emptied
        // last.
        gLog.clear();
    }
    // A vertical chain n0..n(count-1), linked top to bottom.
    void Chain(GUI::cGUINavigationLayout& layout, int count)
    {
        // Tests that run a table call this once per case. The previous case's layout was local to
        // the loop body and is already gone, so no layout is left holding the nodes destroyed
        // here.
        m_Nodes.clear();
        for (int i = 0; i < count; ++i)
            m_Nodes.push_back(std::make_unique<Node>("n" + std::to_string(i)));
        // There is one link fewer than nodes: the last node has no way down and the first no way
        // up, unless a test closes the ring itself.
        for (int i = 0; i + 1 < count; ++i)
            layout.SetVLink(m_Nodes[i].get(), m_Nodes[i + 1].get());
    }
    // Gives the place in the chain, or -1 when nothing has the focus or the focused node is not
    // one of the chain's.
    int FocusedIndex(const GUI::cGUINavigationLayout& layout) const
    {
        for (size_t i = 0; i < m_Nodes.size(); ++i) {
            if (layout.GetFocusedNode() == m_Nodes[i].get())
                return static_cast<int>(i);
        }
        return -1;
    }
    SoundHolder* m_Sounds = nullptr;
    // Layouts hold plain pointers to the nodes, so each node is allocated on its own: growing the
    // vector moves the owners, not the nodes.
    std::vector<std::unique_ptr<Node>> m_Nodes;
};

} // namespace

TEST_F(NavigationTest, DownSkipsNodesThatCannotTakeTheFocusForAtMostTenLinks)
{
    struct Case {
        const char* what;
        std::vector<int> inactive; // of n1..n11
        bool ring;                 // n11's down leads back to n0
        bool handled;
        int focused;
        const char* sounds;
    };
    // n10 lies ten links below n0 and n11 eleven. With n1 to n9 inactive the search still arrives
    // at n10. With n10 inactive as well it gives up before n11, although n11 could take the focus,
    // and the focus stays on n0 with the button unconsumed.
    const Case cases[] = {
        {"the next node", {}, false, true, 1, "step"},
        {"past three inactive nodes", {1, 2, 3}, false, true, 4, "sfx7"},
        {"the tenth link", {1, 2, 3, 4, 5, 6, 7, 8, 9}, false, true, 10, "step"},
        {"nothing within ten links: not consumed", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, false, 0, ""},
        {"the chain's end", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI::cGUINavigationLayout layout;
        Chain(layout, 12);
        for (int i : c.inactive)
            m_Nodes[i]->m_Active = false;
        // n4 gets a sound of its own, so the case that lands there expects "sfx7"; the other moves
        // play the default step. The sound belongs to the node arrived at, not to the one left.
        m_Nodes[4]->SetStepSFX(7);
        layout.SetFocused(m_Nodes[0].get());
        // Focusing n0 is preparation, so whatever it logged must not count.
        gLog.clear();
        GUI::sButtonEventData down = Button(4);
        EXPECT_EQ(layout.OnButtonEvent(down), c.handled);
        EXPECT_EQ(FocusedIndex(layout), c.focused);
        std::string sounds;
        // The log also holds the focus changes, such as n0+ when the button reveals the focus, so
        // only the sounds are picked out.
        for (const std::string& item : gLog) {
            if (item.rfind("sfx", 0) == 0 || item == "step")
                sounds += item;
        }
        EXPECT_EQ(sounds, c.sounds);
    }
}

TEST_F(NavigationTest, AnInactiveRingBackToTheFocusedNodeConsumesTheButtonWithoutMoving)
{
    GUI::cGUINavigationLayout layout;
    Chain(layout, 4);
    // This gives n3 a way down to n0 and n0 a way up to n3, so the search from n0 comes back to n0
    // in both directions after four links, within the limit of ten.
    layout.SetVLink(m_Nodes[3].get(), m_Nodes[0].get());
    for (int i = 1; i < 4; ++i)
        m_Nodes[i]->m_Active = false;
    layout.SetFocused(m_Nodes[0].get());
    gLog.clear();
    // Button 4 goes down and 7 goes up. Arriving back at the focused node counts as handled,
    // unlike a chain that simply ends, where the button is passed on.
    for (Qv::u32 button : {4u, 7u}) {
        GUI::sButtonEventData event = Button(button);
        EXPECT_TRUE(layout.OnButtonEvent(event)) << button;
        EXPECT_EQ(FocusedIndex(layout), 0);
    }
    // Revealing the focus is the only callback; no step sound.
    EXPECT_EQ(Joined(), "n0+");
    // Held events never navigate; the other direction has no link at all.
    GUI::sButtonEventData held = Button(4, 2);
    EXPECT_FALSE(layout.OnButtonEvent(held));
    GUI::sButtonEventData right = Button(5);
    EXPECT_FALSE(layout.OnButtonEvent(right));
}

TEST_F(NavigationTest, ALostFocusIsLookedForDownUpRightLeftThenAtTheDefault)
{
    struct Case {
        const char* what;
        std::vector<const char*> active; // among down, up, right, left, default
        const char* focused;
    };
    const Case cases[] = {
        {"down first", {"down", "up", "right", "left", "default"}, "down"},
        {"then up", {"up", "right", "left"}, "up"},
        {"then right", {"right", "left"}, "right"},
        {"then left", {"left", "default"}, "left"},
        {"then the default node", {"default"}, "default"},
        {"else nothing", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GUI::cGUINavigationLayout layout;
        // The neighbours start inactive, and a case switches on those it names. centre starts
        // active so that it can hold the focus first.
        Node centre("centre"), down("down", false), up("up", false), right("right", false), left("left", false),
            fallback("default", false);
        for (Node* n : {&down, &up, &right, &left, &fallback}) {
            // The "or" keeps a match found earlier while the remaining names are compared.
            for (const char* name : c.active)
                n->m_Active = n->m_Active || n->m_Name == name;
        }
        // A vertical link names the upper node first and a horizontal one the left node. centre
        // therefore comes first for down and right, and second for up and left.
        layout.SetVLink(&centre, &down);
        layout.SetVLink(&up, &centre);
        layout.SetHLink(&centre, &right);
        layout.SetHLink(&left, &centre);
        // The fallback is linked to nothing, so it can be found only as the default node.
        layout.SetDefaultNode(&fallback);
        layout.Enable();
        layout.SetFocused(&centre);
        // The node becomes unable to hold the focus while it has it; nothing happens until
        // CheckFocusedObject looks.
        centre.m_Active = false;
        gLog.clear();
        layout.CheckFocusedObject();
        const GUI::cGUINavigationNode* focused = layout.GetFocusedNode();
        // The cast holds because the nodes given to this layout are all of type Node; a null focus
        // is compared as an empty name.
        EXPECT_EQ(focused ? static_cast<const Node*>(focused)->m_Name : std::string(), c.focused);
        // centre loses the focus even in the last case, where no other node can take it over.
        EXPECT_FALSE(centre.IsFocused());
        if (focused && focused != &fallback) {
            // The sound comes first in the log, before the focus callbacks. The default node is
            // left out of this check.
            EXPECT_EQ(gLog.front(), "step") << "a move away plays the step sound";
        }
    }
}

TEST_F(NavigationTest, HiddenFocusIsRevealedByAnyButtonButTwelve)
{
    struct Case {
        Qv::u32 button;
        bool shown;
        const char* log;
        int focused;
    };
    const Case cases[] = {
        {12, false, "", 0},
        {4, true, "n0+ step n0- n1+", 1},   // revealed, then handled as usual
        {0, true, "n0+", 0},                // revealed; the node does not take it
        {3, true, "n0+", 0},                // the node takes it after the reveal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GUI::cGUINavigationLayout layout;
        EXPECT_FALSE(layout.IsFocusShown()) << "no TV device";
        Chain(layout, 2);
        // Button 3 is consumed by n0 itself, button 0 by nobody. The two cases share the same
        // reveal and differ only in what OnButtonEvent returns.
        m_Nodes[0]->m_Takes = 3;
        layout.OnActivate();
        layout.SetFocused(m_Nodes[0].get());
        gLog.clear();
        GUI::sButtonEventData event = Button(c.button);
        // Revealing the focus does not consume a button by itself: 0 reveals it and is still
        // passed on. 4 counts as handled because it moves the focus, 3 because the node takes it.
        EXPECT_EQ(layout.OnButtonEvent(event), c.button == 4 || c.button == 3);
        EXPECT_EQ(layout.IsFocusShown(), c.shown);
        EXPECT_EQ(Joined(), c.log);
        // The layout knows its focused node even while the focus is hidden: with button 12 n0 has
        // not been told anything, yet the index is 0.
        EXPECT_EQ(FocusedIndex(layout), c.focused);
    }
}

TEST_F(NavigationTest, OnATVDeviceFocusIsShownFromTheActivation)
{
    // Set before the layout is constructed, since the first check reads it straight away.
    m_Sounds->tv = true;
    GUI::cGUINavigationLayout layout;
    EXPECT_TRUE(layout.IsFocusShown());
    Chain(layout, 3);
    m_Nodes[0]->m_Active = false;
    layout.SetDefaultNode(m_Nodes[0].get());
    layout.OnActivate();
    // The default node cannot take the focus: the check moves down from it.
    EXPECT_EQ(FocusedIndex(layout), 1);
    EXPECT_TRUE(m_Nodes[1]->IsFocused());
    // Disabling tells the node that it has lost the focus, and enabling gives it back to the same
    // node.
    layout.Disable();
    EXPECT_FALSE(m_Nodes[1]->IsFocused());
    layout.Enable();
    EXPECT_TRUE(m_Nodes[1]->IsFocused());
    layout.OnFocusLost();
    EXPECT_FALSE(m_Nodes[1]->IsFocused());
    // The node finds its layout through the links made in Chain, which is why the loose node,
    // never linked, has nothing to tell.
    m_Nodes[2]->SetFocused();
    EXPECT_EQ(FocusedIndex(layout), 2);
    Node loose("loose");
    loose.SetFocused(); // no layout: nothing
    EXPECT_EQ(FocusedIndex(layout), 2);
}

TEST_F(NavigationTest, ALayoutActivatedWhileKeysLeadShowsItsFocusAtOnce)
{
    // Gamepad 0 as the GUI's input reads it: a key press, or a finger.
    const auto input = [](Qv::u32 buttons, int touches) {
        // The lambda writes straight into the pad's current state and then lets the input read it,
        // so no real device is needed.
        Qv::Gamepad::State& state = Qv::gamepads[0].m_current;
        state = {};
        state.buttons = buttons;
        // The first touch slot is filled in either way; the count decides whether it is looked at,
        // so 0 means no finger.
        state.touchCount = touches;
        state.touches[0] = {1, Qv::Gamepad::touchPhaseDown, 0.5f, 0.5f, 1.0f};
        // The layer list is empty, so no layer can react and the update serves only to let the
        // input note what was used.
        GUI::gGUI.GetInput().Update(1.0f / 60.0f, 0, GUI::cGUIInput::LayerList());
        // A second update with an empty state lets go of the key or finger, so that the next call
        // begins with nothing held.
        state = {};
        GUI::gGUI.GetInput().Update(1.0f / 60.0f, 0, GUI::cGUIInput::LayerList());
    };
    const struct {
        const char* name;
        Qv::u32 buttons;
        int touches;
        bool shown;
    } cases[] = {
        {"after a key", 1u << 4, 0, true},
        {"after a touch", 0, 1, false},
        {"after the silent button", 1u << 12, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A touch comes first in each case, so that a key from the case before does not carry
        // over. The silent button then has to leave that state as it is.
        input(0, 1);
        input(c.buttons, c.touches);
        GUI::cGUINavigationLayout layout;
        Chain(layout, 2);
        layout.SetDefaultNode(m_Nodes[1].get());
        layout.OnActivate();
        EXPECT_EQ(layout.IsFocusShown(), c.shown);
        // The default node becomes the focused one in all three cases; what differs is whether it
        // is told.
        EXPECT_EQ(FocusedIndex(layout), 1);
        EXPECT_EQ(m_Nodes[1]->IsFocused(), c.shown) << "the node is told at once";
        layout.OnDeactivate();
    }
    // The input belongs to the global GUI and may be read by later tests, so the last thing it
    // sees is a touch.
    input(0, 1);
}

TEST_F(NavigationTest, ACustomFunctionChoosesTheNextNode)
{
    struct Chooser {
        GUI::cGUINavigationNode* Next(GUI::cGUINavigationNode*, const Qv::Point2_float& direction)
        {
            seen.push_back(direction);
            // Only a direction to the right gets a node; for the rest the answer is null, which
            // must leave the focus where it is.
            return direction.x > 0 ? target : nullptr;
        }
        GUI::cGUINavigationNode* target = nullptr;
        std::vector<Qv::Point2_float> seen;
    } chooser;
    GUI::cGUINavigationLayout layout;
    Chain(layout, 3);
    chooser.target = m_Nodes[2].get();
    // The function object refers to the chooser by pointer. The chooser is declared before the
    // layout and so outlives it.
    layout.SetNavigationFunction(
        GUI::cGUINavigationLayout::NavigationFunction::create<Chooser, &Chooser::Next>(&chooser));
    layout.Enable();
    layout.SetFocused(m_Nodes[0].get());
    for (Qv::u32 button : {4u, 5u, 6u, 7u}) {
        GUI::sButtonEventData event = Button(button);
        layout.OnButtonEvent(event);
    }
    ASSERT_EQ(chooser.seen.size(), 4u);
    // y points upwards: button 4, down, arrives as -1 and button 7, up, as 1. 5 and 6 are right
    // and left.
    EXPECT_EQ(chooser.seen[0], Qv::Point2_float(0, -1));
    EXPECT_EQ(chooser.seen[1], Qv::Point2_float(1, 0));
    EXPECT_EQ(chooser.seen[2], Qv::Point2_float(-1, 0));
    EXPECT_EQ(chooser.seen[3], Qv::Point2_float(0, 1));
    // Button 5 moved the focus to n2. n2 has an upward link to n1, yet button 7 did not follow it:
    // once a function is set, its null answer is final and the links are not tried.
    EXPECT_EQ(FocusedIndex(layout), 2);
}

TEST_F(NavigationTest, AnEmbeddedLayoutMovesInsideUntilItsGraphEnds)
{
    m_Sounds->tv = true;
    GUI::cGUINavigationLayout outer;
    GUI::cGUIEmbeddedNavigationLayout group;
    // a and b live in the inner layout, top and bottom in the outer one. The group is a node of
    // the outer layout and stands between top and bottom.
    Node top("top"), bottom("bottom"), a("a"), b("b");
    group.GetInnerLayout().SetHLink(&a, &b);
    group.GetInnerLayout().SetDefaultNode(&a);
    outer.SetVLink(&top, &group);
    outer.SetVLink(&group, &bottom);
    group.OnActivate();
    outer.OnActivate();
    outer.SetFocused(&top);
    struct Step {
        Qv::u32 button;
        bool handled;
        const char* outerFocus;
        const char* innerFocus;
    };
    // Down enters the group at its default node a, and right moves on to b. A second right has no
    // link inside or outside and is not handled. Left returns to a; down finds nothing inside, so
    // the outer layout moves to bottom while the inner one remembers a, and up comes back to it.
    const Step steps[] = {
        {4, true, "group", "a"}, {5, true, "group", "b"}, {5, false, "group", "b"},
        {6, true, "group", "a"}, {4, true, "bottom", "a"}, {7, true, "group", "a"},
    };
    auto name = [&](const GUI::cGUINavigationNode* n) -> std::string {
        // The group is not a Node, so it has to be told apart before the cast below.
        if (n == &group)
            return "group";
        return n ? static_cast<const Node*>(n)->m_Name : "";
    };
    for (const Step& step : steps) {
        GUI::sButtonEventData event = Button(step.button);
        EXPECT_EQ(outer.OnButtonEvent(event), step.handled) << step.button;
        EXPECT_EQ(name(outer.GetFocusedNode()), step.outerFocus);
        EXPECT_EQ(name(group.GetInnerLayout().GetFocusedNode()), step.innerFocus);
    }
    // The group counts as focused along with the inner node that really holds the focus.
    EXPECT_TRUE(group.IsFocused());
    EXPECT_TRUE(a.IsFocused());
    group.OnDeactivate();
    EXPECT_FALSE(group.IsFocused());
}

// ---------------------------------------------------------------------------
// Keyboard dispatch

namespace {

class Key : public GUI::cGUIKeyboardEventHandler {
public:
    Key(const char* name, Qv::s8 priority, Qv::s8 id, bool takes)
        : cGUIKeyboardEventHandler(priority, id), m_Name(name), m_Takes(takes)
    {
    }
    bool OnKeyEvent(GUI::sButtonEventData&) override
    {
        // The name is logged before the answer is given, so the log shows who was asked, including
        // the one that ended the round.
        gLog.push_back(m_Name);
        return m_Takes;
    }
    std::string m_Name;
    bool m_Takes;
};

class Focusable : public GUI::cGUIFocusableKeyboardEventHandler {
public:
    explicit Focusable(const char* name) : m_Name(name) {}
    // Takes nothing, so button 8 is left for the dispatcher to act on.
    bool OnKeyEvent(GUI::sButtonEventData&) override { return false; }
    void OnFocused() override { gLog.push_back(m_Name + "+"); }
    void OnFocusLost() override { gLog.push_back(m_Name + "-"); }
    std::string m_Name;
};

// A root with a and a panel; the panel with b and c.
struct FocusTree {
    FocusTree()
    {
        // The log is emptied before the handlers are added, because adding the first one already
        // focuses it and a test wants to see that "a+".
        gLog.clear();
        root.AddHandler(&a);
        root.AddHandler(&panel);
        // The panel does not have the focus at this point, so its first handler is not focused by
        // being added.
        panel.AddHandler(&b);
        panel.AddHandler(&c);
    }
    // Members are destroyed in reverse order, so the handlers declared here outlive both
    // dispatchers that point to them.
    Focusable a{"a"}, b{"b"}, c{"c"};
    GUI::cGUIFocusableKeyboardEventDispatcher root;
    GUI::cGUIFocusableKeyboardEventDispatcher panel;
};

} // namespace

TEST(KeyboardDispatch, HandlersAreAskedByAscendingPriorityUntilOneTakesTheEvent)
{
    gLog.clear();
    GUI::cGUIKeyboardEventDispatcher root;
    Key late("late", 9, 1, false), early("early", -3, 2, false), taker("taker", 5, 3, true), last("last", 20, 4, true);
    root.AddHandler(&late, true); // the first entry: nothing to sort
    // Added without sorting; the sorted additions that follow put the whole list in order, this
    // entry included.
    root.AddHandler(&last, false);
    root.AddHandler(&early, true);
    root.AddHandler(&taker, true);
    root.AddHandler(nullptr, true);
    GUI::sButtonEventData event = Button(0);
    EXPECT_TRUE(root.OnKeyEvent(event));
    // The order is -3, 5, 9, 20. early refuses, taker accepts, and late and last are not asked.
    EXPECT_EQ(Joined(), "early taker");
    // The number is an id, not a priority: 3 is taker, whose priority is 5.
    root.RemoveHandler(3);
    root.RemoveHandler(42); // no such id
    gLog.clear();
    EXPECT_TRUE(root.OnKeyEvent(event));
    EXPECT_EQ(Joined(), "early late last");
    // Four handlers were added and one was removed; the null and the unknown id changed nothing.
    EXPECT_EQ(root.GetCount(), 3);
}

TEST(KeyboardDispatch, ButtonEightCyclesTheFocusChainWrappingOnlyWhereLoopsAreAllowed)
{
    FocusTree tree;
    GUI::cGUIFocusableKeyboardEventDispatcher& root = tree.root;
    // Only a is focused after the set-up: the root focuses its first handler and leaves the panel
    // unfocused.
    EXPECT_EQ(Joined(), "a+");
    EXPECT_FALSE(root.IsChildLoopAllowed()) << "the root has several handlers";
    EXPECT_FALSE(tree.panel.IsChildLoopAllowed()) << "several handlers";
    // a -> panel (its first, b) -> c -> (no wrap inside the panel) a.
    struct Step {
        Qv::s16 type;
        bool handled;
        const char* log;
    };
    // A press and a repeat both move the focus on, while a held event does nothing, so the repeat
    // after it starts from b as if it had not come. After c the panel does not go back to b but
    // lets the root go on to a.
    const Step steps[] = {
        {0, true, "a- b+"}, {2, false, ""}, {1, true, "b- c+"}, {0, true, "c- a+"}, {0, true, "a- b+"},
    };
    for (const Step& step : steps) {
        gLog.clear();
        GUI::sButtonEventData next = Button(8, step.type);
        EXPECT_EQ(root.OnKeyEvent(next), step.handled);
        EXPECT_EQ(Joined(), step.log);
    }
    GUI::sButtonEventData other = Button(0);
    EXPECT_FALSE(root.OnKeyEvent(other));

    // A lone handler under a root with one handler may loop.
    GUI::cGUIFocusableKeyboardEventDispatcher single;
    GUI::cGUIFocusableKeyboardEventDispatcher inner;
    Focusable x("x"), y("y");
    // inner is the only handler here, which is what allows it to loop, in contrast to the panel
    // above.
    single.AddHandler(&inner);
    inner.AddHandler(&x);
    inner.AddHandler(&y);
    EXPECT_TRUE(single.IsChildLoopAllowed());
    // y is the last in inner, so the next step has to wrap around or leave.
    inner.ForceHandler(&y);
    gLog.clear();
    GUI::sButtonEventData next = Button(8);
    EXPECT_TRUE(single.OnKeyEvent(next));
    EXPECT_EQ(Joined(), "y- x+");
}

TEST(KeyboardDispatch, RemovingTheCurrentHandlerMovesTheFocusOnWrapping)
{
    gLog.clear();
    GUI::cGUIFocusableKeyboardEventDispatcher root;
    Focusable a("a"), b("b"), c("c"), stranger("s");
    root.AddHandler(&a);
    root.AddHandler(&b);
    root.AddHandler(&c);
    // c is both current and last, so its removal has to look for the next handler at the front of
    // the list.
    root.ForceHandler(&c);
    gLog.clear();
    root.RemoveHandler(&stranger); // absent: nothing
    root.RemoveHandler(&c);
    EXPECT_EQ(Joined(), "c- a+");
    EXPECT_EQ(root.GetCurrentHandler(), &a);
    // A removed handler no longer points to the dispatcher, so it can be added elsewhere or
    // outlive it.
    EXPECT_EQ(c.GetParent(), nullptr);
    root.RemoveHandler(&b); // not current: the focus stays
    root.RemoveHandler(&a);
    // a was the last one left: it loses the focus, and no handler gains it.
    EXPECT_EQ(Joined(), "c- a+ a-");
    EXPECT_EQ(root.GetCurrentHandler(), nullptr);
    EXPECT_EQ(root.GetCount(), 0);
}

TEST(KeyboardDispatch, ForcingAHandlerFocusesTheDispatchersAboveIt)
{
    FocusTree tree;
    EXPECT_FALSE(tree.panel.IsFocused());
    gLog.clear();
    tree.c.SetFocused();
    // The dispatchers above come first. The root takes the focus from a and gives it to the panel,
    // which focuses its own first handler, b; only then does the panel move on to c. Callbacks
    // must therefore cope with a short focus in between.
    EXPECT_EQ(Joined(), "a- b+ b- c+");
    EXPECT_EQ(tree.root.GetCurrentHandler(), &tree.panel);
    EXPECT_EQ(tree.panel.GetCurrentHandler(), &tree.c);
    gLog.clear();
    tree.a.SetFocused();
    // The loss is passed down through the panel to c, the handler that really had the focus.
    EXPECT_EQ(Joined(), "c- a+");
    EXPECT_EQ(tree.panel.GetCurrentHandler(), nullptr) << "an unfocused child forgets its current handler";
}

TEST(KeyboardDispatch, TheApplicationHolderRoutesKeysThroughItsFocusDispatcher)
{
    cTOVGUIParamHolder holder;
    GUI::cGUIKeyboardEventDispatcher* root = holder.GetKeyEventHandlersRoot();
    ASSERT_NE(root, nullptr);
    // The holder comes with one entry in its root, the focus dispatcher, so keys reach focusable
    // handlers without further set-up.
    ASSERT_EQ(root->GetCount(), 1);
    EXPECT_EQ(root->GetHandler(0), &holder.GetFocusDispatcher());
    EXPECT_EQ(holder.GetFocusDispatcher().GetPriority(), 10);
    EXPECT_EQ(holder.GetFocusDispatcher().GetId(), 1);
    gLog.clear();
    // Priority 1 comes before the focus dispatcher's 10, so the box is asked first and, by taking
    // the event, keeps it from the focused layer.
    Key box("box", 1, 5, true);
    root->AddHandler(&box, true);
    Focusable layer("layer");
    holder.GetFocusDispatcher().AddHandler(&layer);
    GUI::sButtonEventData event = Button(0);
    EXPECT_TRUE(root->OnKeyEvent(event));
    // "layer+" was logged when the layer was added, before the event was sent; the key itself
    // added only "box".
    EXPECT_EQ(Joined(), "layer+ box");
}
