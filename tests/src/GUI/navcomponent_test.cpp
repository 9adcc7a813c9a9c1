// Navigation components: their touch receiver and navigation node found as
// interfaces, registered with the screen's touch handler, forwarding only
// while the component is navigable and touchable; the defaults of a class
// that tests no touches.
#include <gtest/gtest.h>

#include "GUI/Components/BasicNavComponent.h"
#include "GUI/Components/GUITouchArea.h"
#include "screentest.h"

namespace {

// Touched when the event's x lies in [left, right).
class TouchComponent : public cBasicNavComponent {
public:
    TouchComponent(GUI::cGUIComponentGroup* group, int id, int left, int right)
        : cBasicNavComponent(group, id), m_Left(left), m_Right(right)
    {
    }
    void SetupNodes() override {}
    void Activate() override
    {
        // The flag and the touch node are switched together, so an active component is also one
        // whose receiver is switched on.
        m_Flags |= FlagActive;
        m_TouchNode.Activate();
    }
    void Deactivate() override
    {
        m_Flags &= ~FlagActive;
        m_TouchNode.Deactivate();
    }
    // Unlike Deactivate, this clears the flag and leaves the touch node alone.
    void Deactivated() override { m_Flags &= ~FlagActive; }
    bool OnButtonEvent(GUI::sButtonEventData& event) override
    {
        buttons.push_back(static_cast<int>(event.m_Button));
        // Button 0 stands for a confirm that the component consumes. Other buttons are refused
        // after being written down, so that the layout can still use a direction to move the
        // focus.
        return event.m_Button == 0;
    }
    bool CheckTouch(const GUI::sTouchEventData& event) const override
    {
        // The right edge is outside: with 0 and 10, x 9 is a hit and x 10 is not. y plays no part,
        // so the tests need not set it for this class.
        return event.m_X >= m_Left && event.m_X < m_Right;
    }
    void OnTouchEnter(int touchId) override
    {
        // The id is written down before the base class handles the touch. The base call stays so
        // that the component's ordinary reaction is part of what is tested.
        entered.push_back(touchId);
        cBasicNavComponent::OnTouchEnter(touchId);
    }

    int m_Left, m_Right;
    std::vector<int> buttons;
    std::vector<int> entered;
};

// Tests no touches: the template's defaults.
class PlainNavComponent : public cBasicNavComponent {
public:
    using cBasicNavComponent::cBasicNavComponent;
    void SetupNodes() override {}
    void Activate() override
    {
        m_Flags |= FlagActive;
        // The receiver is switched on here as well, so a refused touch cannot be put down to an
        // inactive touch node.
        m_TouchNode.Activate();
    }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override { m_Flags &= ~FlagActive; }
    bool OnButtonEvent(GUI::sButtonEventData&) override { return false; }
};

// No navigation, no touch.
class BareComponent : public GUI::cGUIComponent {
public:
    using GUI::cGUIComponent::cGUIComponent;
    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override {}
};

// Types count as in the input recorder: 0 begins a touch, 1 ends it, 2 moves it. m_Y keeps its
// default; a test that cares about y sets it afterwards.
GUI::sTouchEventData Touch(int id, Qv::u32 type, int x)
{
    GUI::sTouchEventData event;
    event.m_TouchId = static_cast<Qv::u32>(id);
    event.m_Type = type;
    event.m_X = x;
    return event;
}

class NavComponentTest : public screentest::ScreenTest {};

TEST_F(NavComponentTest, InterfacesAnswerTheReceiverAndTheNode)
{
    GUI::cGUIComponentGroup group;
    auto* touch = new TouchComponent(&group, 1, 0, 10);
    auto* bare = new BareComponent(&group, 2);
    // The lookup must answer the very object the component owns, because the touch handler's list
    // is compared with the same addresses in the tests below.
    EXPECT_EQ(touch->GetInterface<GUI::cGUITouchInputHandler>(), &touch->GetTouchNode());
    EXPECT_EQ(touch->GetInterface<GUI::cGUINavigationNode>(), &touch->GetNavNode());
    // A component without these interfaces answers null instead of failing, so a caller can ask
    // any component and pass over those with nothing to offer.
    EXPECT_EQ(bare->GetInterface<GUI::cGUITouchInputHandler>(), nullptr);
    EXPECT_EQ(bare->GetInterface<GUI::cGUINavigationNode>(), nullptr);
    // Navigable and touchable from the start, not active.
    EXPECT_TRUE(touch->HasFlags(GUI::cGUIComponent::FlagNavigable | GUI::cGUIComponent::FlagTouchable |
                                GUI::cGUIComponent::FlagEnabled));
    EXPECT_FALSE(touch->IsNavigationActive());
}

TEST_F(NavComponentTest, AutoRegistrationAddsEachReceiverInIndexOrder)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    GUI::cGUIComponentGroup& group = screen->GetComponentGroup();
    auto* first = new TouchComponent(&group, 1, 0, 10);
    new BareComponent(&group, 2);
    auto* third = new TouchComponent(&group, 3, 5, 20);
    InitializeScreens();
    // With the screen's own handler refusing touches, a touch reported as taken has to come from a
    // registered component.
    Handler("A").takeTouches = false;

    screen->AutoRegisterTouchableComponents(false);
    GUI::cGUITouchHandler& handler = screen->GetTouchHandler();
    // Three components are in the group, but the bare one at index 2 has no receiver. That leaves
    // index 1 in slot 0 and index 3 in slot 1.
    ASSERT_EQ(handler.GetCount(), 2);
    EXPECT_EQ(handler.GetHandler(0), &first->GetTouchNode());
    EXPECT_EQ(handler.GetHandler(1), &third->GetTouchNode());
    // Twice without clearing: twice each; clearing first rebuilds the list.
    screen->AutoRegisterTouchableComponents(false);
    EXPECT_EQ(handler.GetCount(), 4);
    screen->AutoRegisterTouchableComponents(true);
    EXPECT_EQ(handler.GetCount(), 2);

    // Overlapping receivers: the one registered first takes the touch.
    screen->Activate(0);
    // x 7 lies in both [0, 10) and [5, 20), so the order of registration decides. The rebuilt list
    // matters here, since it holds each receiver once.
    GUI::sTouchEventData begin = Touch(4, 0, 7);
    EXPECT_TRUE(screen->OnTouchEvent(begin));
    EXPECT_EQ(first->entered, std::vector<int>{4});
    EXPECT_TRUE(third->entered.empty());
    EXPECT_TRUE(first->IsFocused());
    // Touch 4 has not ended, so this is a second finger. x 15 is outside [0, 10), which leaves the
    // third component to take it while the first keeps its own touch.
    GUI::sTouchEventData other = Touch(5, 0, 15);
    EXPECT_TRUE(screen->OnTouchEvent(other));
    EXPECT_EQ(third->entered, std::vector<int>{5});
}

TEST_F(NavComponentTest, ClearingTouchableIgnoresTouchesButKeepsKeys)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    GUI::cGUIComponentGroup& group = screen->GetComponentGroup();
    auto* top = new TouchComponent(&group, 1, 0, 10);
    auto* bottom = new TouchComponent(&group, 2, 0, 10);
    // Only the touchable flag goes; the component stays navigable, which the key half of this test
    // relies on.
    bottom->ClearFlags(GUI::cGUIComponent::FlagTouchable);
    GUI::cGUINavigationLayout& layout = screen->GetNavigationLayout();
    // The upper node comes first: down from top leads to bottom.
    layout.SetVLink(&top->GetNavNode(), &bottom->GetNavNode());
    layout.SetDefaultNode(&top->GetNavNode());
    InitializeScreens();
    Handler("A").takeTouches = false;
    Handler("A").takeButtons = false;
    // Only the untouchable one is registered: touches land on nothing.
    screen->GetTouchHandler().AddEventHandler(&bottom->GetTouchNode());
    screen->Activate(0);

    struct Case {
        Qv::u32 type;
        bool taken;
    };
    // The types run through one touch from its begin, 0, to its end, 1. x 5 is well inside [0,
    // 10), so the cleared flag is what makes the screen refuse them, not the touch test.
    for (const Case& c : std::vector<Case>{{0, false}, {2, false}, {3, false}, {1, false}}) {
        GUI::sTouchEventData event = Touch(1, c.type, 5);
        EXPECT_EQ(screen->OnTouchEvent(event), c.taken) << c.type;
    }
    // The refusal comes before OnTouchEnter, so the component learns nothing of the touch.
    EXPECT_TRUE(bottom->entered.empty());

    // Keys: the first press reveals the focus, down moves onto the
    // untouchable component, a confirm reaches it.
    GUI::sButtonEventData down;
    down.m_Button = GUI::cGUINavigationLayout::eButton_Down;
    EXPECT_TRUE(screen->OnButtonEvent(down));
    EXPECT_EQ(layout.GetFocusedNode(), &bottom->GetNavNode());
    EXPECT_TRUE(bottom->IsFocused());
    EXPECT_FALSE(top->IsFocused());
    GUI::sButtonEventData confirm;
    confirm.m_Button = 0;
    EXPECT_TRUE(screen->OnButtonEvent(confirm));
    // The focused node saw the direction before the layout moved on.
    EXPECT_EQ(top->buttons, (std::vector<int>{4}));
    // bottom received the confirm alone. The down went to the node that had the focus when it
    // arrived, and bottom got the focus only as its result.
    EXPECT_EQ(bottom->buttons, (std::vector<int>{0}));
}

TEST_F(NavComponentTest, AClassThatTestsNoTouchesTakesNone)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    auto* plain = new PlainNavComponent(&screen->GetComponentGroup(), 1);
    InitializeScreens();
    Handler("A").takeTouches = false;
    screen->AutoRegisterTouchableComponents(true);
    screen->Activate(0);
    // The component is registered and active, so the refusals rest on the default touch test,
    // which accepts no position.
    for (Qv::u32 type : {0u, 2u, 3u, 1u}) {
        GUI::sTouchEventData event = Touch(1, type, 0);
        EXPECT_FALSE(screen->OnTouchEvent(event)) << type;
    }
    GUI::sGestureData gesture;
    // The gesture is sent with its default fields; what counts is that it leaves the component
    // unfocused.
    screen->OnGestureEvent(gesture);
    EXPECT_FALSE(plain->IsFocused());
    // Taking no touches does not make the component unreachable: navigation by keys can still
    // choose it.
    EXPECT_TRUE(plain->IsNavigationActive());
}

} // namespace

namespace {

// A component owning a pixel-rectangle touch area, found as its touch
// receiver through its own class information.
class AreaComponent : public tBasicTouchComponent<cGUISimpleTouchArea> {
    RTI_DECLARE_CLASS(AreaComponent)
public:
    AreaComponent() = default;
    AreaComponent(GUI::cGUIComponentGroup* group, int id) : tBasicTouchComponent(group, id)
    {
        // The numbers are left 10, top 20, width 30 and height 40. The far edges belong to the
        // area: 10 + 30 = 40 and 20 + 40 = 60 are still hits in the test below, while 41 and 61
        // are misses.
        m_TouchArea.Init(10, 20, 30, 40, cGUITouchAreaBase::eFilter_Any, cGUITouchAreaBase::eType_Offset);
    }
    void SetupNodes() override {}
    void Activate() override { m_Flags |= FlagActive; }
    void Deactivate() override { m_Flags &= ~FlagActive; }
    void Deactivated() override {}
};

// This goes with the declaration inside the class and with InitClass below, which fills in the
// class information by hand.
RTI_DEFINE_CLASS(AreaComponent)

void AreaComponent::InitClass(cClassRTIBase* rti, AreaComponent* p)
{
    // The parent named here is cBasicGUIComponent and not the template the class derives from, so
    // the touch receiver has to be added on its own in the next step.
    rti->AddParent<cBasicGUIComponent>(p);
    // This entry is what lets GetInterface find the area as a touch receiver; a new touch
    // component class needs the same step.
    rti->AddInterface(TouchInterface(p));
}

TEST_F(NavComponentTest, ATouchComponentRegistersItsAreaWhichAnswersItsTouchTest)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    auto* area = new AreaComponent(&screen->GetComponentGroup(), 3);
    InitializeScreens();
    EXPECT_EQ(area->GetInterface<GUI::cGUITouchInputHandler>(), &area->GetTouchArea());

    // Here the component registers itself, and what ends up in the handler's list is its area, the
    // same object the interface lookup gives.
    area->AddTo(&screen->GetTouchHandler());
    ASSERT_EQ(screen->GetTouchHandler().GetCount(), 1);
    EXPECT_EQ(screen->GetTouchHandler().GetHandler(0), &area->GetTouchArea());

    struct Case {
        int x, y;
        bool on;
    };
    // Two opposite corners and a point inside are hits; the misses lie one pixel to the left, to
    // the right and below. CheckTouch is asked directly, so the screen need not be active.
    for (const Case& c : std::vector<Case>{{10, 20, true}, {40, 60, true}, {25, 40, true}, {9, 20, false},
                                           {41, 30, false}, {20, 61, false}}) {
        GUI::sTouchEventData event = Touch(1, 0, c.x);
        event.m_Y = c.y;
        EXPECT_EQ(area->CheckTouch(event), c.on) << c.x << "," << c.y;
    }
}

} // namespace

namespace {

// Counts its node searches.
class BoundComponent : public cBasicGUIComponent {
public:
    using cBasicGUIComponent::cBasicGUIComponent;
    void SetupNodes() override { ++setups; }
    void Activate() override {}
    void Deactivate() override {}
    void Deactivated() override {}
    // A call made while the base constructor runs could not reach this class's override, so the
    // count covers the searches after construction.
    int setups = 0;
};

TEST_F(NavComponentTest, AMovieComponentBindsByPathAndAgainOnAMovieChange)
{
    GUI::cGUIScreen* screen = AddScreen("A");
    InitializeScreens();
    const Qv::SharedPointer<cGUIQVMovie>& movie = screen->GetMovie();
    GUI::cGUIComponentGroup& group = screen->GetComponentGroup();

    auto* bound = new BoundComponent(&group, movie, Qv::PureString("Root"), 1);
    auto* missing = new BoundComponent(&group, movie, Qv::PureString("Root.Nope"), 2);
    auto* byNode = new BoundComponent(&group, movie, movie->GetRoot(), 3);
    EXPECT_TRUE(bound->GetOwner().IsValid());
    // A path that leads nowhere leaves the owner invalid, and the component can still be asked and
    // given another movie.
    EXPECT_FALSE(missing->GetOwner().IsValid());
    EXPECT_TRUE(byNode->GetOwner().IsValid());
    // The answer depends on how the component was bound, not on whether the binding worked: the
    // path that was not found says true as well, and the one bound by node says false.
    EXPECT_TRUE(bound->AutoHandleMovieChange());
    EXPECT_TRUE(missing->AutoHandleMovieChange());
    EXPECT_FALSE(byNode->AutoHandleMovieChange());
    EXPECT_TRUE(bound->GetTooltip().isEmpty());
    EXPECT_TRUE(bound->GetDMDClip().isEmpty());

    // Another movie of the same file: the path binds into it; a component
    // bound by node keeps its node and only searches again.
    Qv::SharedPointer<cGUIQVMovie> other(new cGUIQVMovie(Qv::PureString("screen_empty.cfg")));
    // This movie belongs to no screen, so the test takes it through both set-up steps itself, in
    // this order, before its root is used.
    other->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib(), &m_Scene);
    other->PostInitialize();
    for (BoundComponent* component : {bound, missing, byNode})
        component->SetMovie(other);
    EXPECT_EQ(bound->GetOwner().GetNode(), other->GetRoot());
    EXPECT_FALSE(missing->GetOwner().IsValid());
    // This component still points into the first movie, which has to stay alive for it; the screen
    // holds that movie.
    EXPECT_EQ(byNode->GetOwner().GetNode(), movie->GetRoot());
    // Only the sum is checked: three SetMovie calls give three searches, with the unresolved path
    // and the node binding included.
    EXPECT_EQ(bound->setups + missing->setups + byNode->setups, 3);

    // A path given later is kept for the next change.
    byNode->SetNode(movie, Qv::PureString("Root"));
    byNode->SetMovie(other);
    // Before, the same call left this component on the first movie's root. That it now follows to
    // the other movie shows that the path has replaced the binding by node.
    EXPECT_EQ(byNode->GetOwner().GetNode(), other->GetRoot());
}

} // namespace
