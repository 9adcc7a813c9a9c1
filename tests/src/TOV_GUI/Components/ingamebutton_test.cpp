// The launch button over a running table on its sample movie
// ("launch_button_row.cfg": one button in the middle of the row, clips "in"
// and "out", no "loop"). The table controller is the program's own; the
// display is 800 x 600.
#include <gtest/gtest.h>

#include <cstring>

#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "display_manager.h"
#include "table_hud_layout.h"
#include "tovwidgets.h"

namespace {

// Packs a button state from its five fields. The disabled texture name is empty unless a test
// passes one, which here only the disabled-icon test does.
OSBState State(bool visible, bool enabled, int position, const char* texture, const char* disabled = "")
{
    OSBState s;
    s.visible = visible;
    s.enabled = enabled;
    s.position = position;
    s.texture = Qv::String(texture);
    s.disabledTexture = Qv::String(disabled);
    return s;
}

// Fixture with one button on the sample row. The display size and the table controller are globals
// that outlive a test, so SetUp saves or clears them and TearDown puts them back; without that, a
// locked touch or a dead area would leak into the next test.
class InGameButtonTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "launch_button_row.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_SavedWidth = displayManager.m_Width;
        m_SavedHeight = displayManager.m_Height;
        // The dead area is measured against this size: a node of width 2 must cover 2 * 100 / 800
        // = 0.25 of the display's width.
        displayManager.m_Width = 800;
        displayManager.m_Height = 600;
        ResetController();
        // The last argument, 2, is the key under which the tests look up the button's dead area
        // with Blank(2).
        m_Button = new cInGamePlaneButton(m_Group.get(), m_Movie, Qv::PureString("Root.SelectionButton"), 2);
        // Only its owner activates it.
        m_Button->ClearFlags(GUI::cGUIComponent::FlagEnabled);
        // Comes after the flag is cleared, so the button still waits for the test's own
        // Activate().
        Start();
        m_Button->AddTo(&m_Touch);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse, with the base class last because it was set up first.
        ResetController();
        displayManager.m_Width = m_SavedWidth;
        displayManager.m_Height = m_SavedHeight;
        buttontest::ButtonTest::TearDown();
    }
    static void ResetController()
    {
        controller.blankAreas.removeAll();
        controller.lockedTouches.removeAll();
        // Only node 0 is zeroed, since the tests read no other. The cast to void* tells compilers
        // that the raw overwrite of a class object is intended.
        std::memset(static_cast<void*>(&controller.nodes[0]), 0, sizeof(controller.nodes[0]));
        controller.activeNode = &controller.nodes[0];
    }
    // Finds the dead area with the key, or null when there is none. The pointer leads into the
    // controller's list, so use it before the next frame or state change touches that list.
    static const Controller::sTouchBlankArea* Blank(int key)
    {
        for (int i = 0; i < controller.blankAreas.getCount(); ++i) {
            if (controller.blankAreas[i].key == key) {
                return &controller.blankAreas[i];
            }
        }
        return nullptr;
    }
    // Tells whether the finger's id is on the controller's list of locked touches.
    static bool Locked(int touch)
    {
        for (int i = 0; i < controller.lockedTouches.getCount(); ++i) {
            if (controller.lockedTouches[i] == touch) {
                return true;
            }
        }
        return false;
    }
    // Frames until the clip stops (at most 2 s); a shown button keeps
    // processing, so the group never settles.
    void Rest()
    {
        // Playing() alone would not do: in AnimOut the clip can have stopped while the button has
        // yet to switch to the new look or hide, so the state is tested as well. The cap makes a
        // stuck button fail the caller's checks instead of hanging the run.
        for (int i = 0; i < 120 && (Playing() || m_Button->GetAnimState() == cInGamePlaneButton::AnimOut); ++i) {
            Frame();
        }
        // One more frame lets the button notice that the clip has stopped and move on, for
        // instance from AnimIn to AnimShown.
        Frame();
    }
    // Shown with the state, the "in" clip played to its end.
    void ShowWith(const OSBState& state)
    {
        // The state goes in before Activate(), so the entry already plays with the wanted look.
        m_Button->SetFRState(state);
        m_Button->Activate();
        Rest();
        // A failing ASSERT leaves only this helper, not the calling test, which then goes on with
        // a button that is not fully shown.
        ASSERT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimShown);
    }
    bool Playing() const
    {
        // A missing animation player counts as not playing.
        const cGameGUIQVAnim* anim = m_Button->m_Anim.AsAnim();
        return anim && anim->m_Playing;
    }
    // Begin and gesture start of a finger on the button (x 0) or beside it.
    void Press(int id, float x = 0.0f)
    {
        // The touch goes first, so the finger already has a place when its GESTURE_DOWN arrives.
        // The tests use x 3 for a finger beside the button.
        Touch(id, GUI::sTouchEventData::Begin, x);
        Gesture(id, GUI::GESTURE_DOWN);
    }
    // The texture on the icon plane, returned as a pointer so that tests compare which object is
    // shown, not its name.
    const cGUIQVTexture* OnIcon() const { return m_Button->m_Icon.AsPlane()->GetCurrentTexture(); }

    cInGamePlaneButton* m_Button = nullptr;
    int m_SavedWidth = 0, m_SavedHeight = 0;
};

TEST_F(InGameButtonTest, VisibleStateAnimatesInAndKeepsADeadAreaOfTheAreaSize)
{
    m_Button->SetFRState(State(true, true, OSBPosition_Default, "x.qvt"));
    m_Button->Activate();
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimIn);
    EXPECT_TRUE(Playing());
    EXPECT_TRUE(m_Button->GetOwner().GetNode()->IsVisible());
    Rest();
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimShown);
    EXPECT_EQ(m_Button->GetBlockMode(), cInGamePlaneButton::BlockArea);
    const Controller::sTouchBlankArea* area = Blank(2);
    ASSERT_NE(area, nullptr);
    // The area node's size over the display, around the middle of the view.
    const cGUIQVRectangleAreaNode* node = m_Button->m_AreaNode.AsArea();
    ASSERT_NE(node, nullptr);
    // Areas are fractions of the display. With a node 4 wide and 3 high, both differences would be
    // 0.5: 4 * 100 / 800 and 3 * 100 / 600.
    EXPECT_NEAR(area->xMax - area->xMin, node->GetWidth() * 100.0f / 800.0f, 1e-4f);
    EXPECT_NEAR(area->yMax - area->yMin, node->GetHeight() * 100.0f / 600.0f, 1e-4f);
    // The mean of the two edges is the centre, and 0.5 is the middle of the display. The tolerance
    // of 0.02 is looser than the one for the size.
    EXPECT_NEAR((area->xMin + area->xMax) * 0.5f, 0.5f, 0.02f);
    EXPECT_NEAR((area->yMin + area->yMax) * 0.5f, 0.5f, 0.02f);
}

TEST_F(InGameButtonTest, DeadAreaByPosition)
{
    struct Case {
        int position;
        cInGamePlaneButton::eBlockMode mode;
        bool area;
    };
    // The order of the rows matters. Top follows Right, which has an area, so it also proves that
    // the old area is removed; the last row proves that one comes back after Bottom.
    const Case cases[] = {
        {OSBPosition_Default, cInGamePlaneButton::BlockArea, true},
        {OSBPosition_Left, cInGamePlaneButton::BlockLeft, true},
        {OSBPosition_Right, cInGamePlaneButton::BlockArea, true},
        {OSBPosition_Top, cInGamePlaneButton::BlockNone, false},
        {OSBPosition_Bottom, cInGamePlaneButton::BlockNone, false},
        {OSBPosition_Special1Default, cInGamePlaneButton::BlockArea, true},
    };
    m_Button->Activate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The same look at another place: no animation, a new dead area.
        m_Button->SetFRState(State(true, true, c.position, ""));
        Rest();
        EXPECT_EQ(m_Button->GetBlockMode(), c.mode);
        EXPECT_EQ(Blank(2) != nullptr, c.area);
    }
}

TEST_F(InGameButtonTest, SameLookChangesNothingAnotherTexturePlaysOutThenIn)
{
    ShowWith(State(true, true, OSBPosition_Default, "x.qvt"));
    // An equal state must be recognised as such: it neither restarts the clip nor leaves
    // AnimShown.
    m_Button->SetFRState(State(true, true, OSBPosition_Default, "x.qvt"));
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimShown);
    EXPECT_FALSE(Playing());

    m_Button->SetFRState(State(true, true, OSBPosition_Default, "y.qvt"));
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimOut);
    // The old look stays until "out" ends.
    EXPECT_TRUE(Qv::PureString(m_Button->GetShownState().texture) == "x.qvt");
    // Stops in the very frame in which "out" ends, so the checks below see the new look taken over
    // together with the start of "in".
    for (int i = 0; i < 120 && m_Button->GetAnimState() == cInGamePlaneButton::AnimOut; ++i) {
        Frame();
    }
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimIn);
    EXPECT_TRUE(Qv::PureString(m_Button->GetShownState().texture) == "y.qvt");
    Rest();
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimShown);
}

TEST_F(InGameButtonTest, OldLookGivenBackWhileOutRunsTurnsBackIn)
{
    ShowWith(State(true, true, OSBPosition_Default, "x.qvt"));
    // The texture is the same, but the enabled flag differs, and that alone makes it another look.
    m_Button->SetFRState(State(true, false, OSBPosition_Default, "x.qvt"));
    ASSERT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimOut);
    // Lets "out" run for a frame, so the turn happens in the middle of the clip.
    Frame();
    // The shown look is still the old one: giving it again reverses at once.
    m_Button->SetFRState(State(true, true, OSBPosition_Default, "x.qvt"));
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimIn);
    EXPECT_TRUE(Playing());
}

TEST_F(InGameButtonTest, IconNames)
{
    struct Case {
        const char* name;
        const char* used;
    };
    // A bare file name with the qvt extension in either case comes back unchanged. A slash, a
    // backslash, a package bar, "..", another extension or no name at all gives an empty string.
    const Case cases[] = {
        {"x.qvt", "x.qvt"},     {"Launch.QVT", "Launch.QVT"}, {"../x.qvt", ""},   {"a/x.qvt", ""},
        {"a\\x.qvt", ""},       {"pkg.qvp|x.qvt", ""},        {"/x.qvt", ""},     {"x.png", ""},
        {"", ""},               {"..", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Qv::String used = cInGamePlaneButton::CheckedIconName(Qv::PureString(c.name));
        // An empty expected name stands for a refused one, which is checked by its length.
        if (*c.used == 0) {
            EXPECT_EQ(Qv::PureString(used).length(), 0);
        } else {
            EXPECT_TRUE(Qv::PureString(used) == c.used);
        }
    }
}

TEST_F(InGameButtonTest, EmptyNameOnDisabledStateShowsNotOkIcon)
{
    cGUIQVPlaneNode* plane = m_Button->m_Icon.AsPlane();
    ASSERT_NE(plane, nullptr);
    // Taken before a state is applied, so it is the texture the movie itself put on the plane.
    const cGUIQVTexture* own = OnIcon();
    // Enabled without a name: the movie's own icon.
    ShowWith(State(true, true, OSBPosition_Default, ""));
    EXPECT_EQ(OnIcon(), own);
    // Disabled without a name, or with a name that leaves the icon folder.
    for (const char* name : {"", "../x.qvt"}) {
        SCOPED_TRACE(name);
        m_Button->SetFRState(State(true, false, OSBPosition_Default, "", name));
        Rest();
        // The fallback is a texture object held by the button, so the address shows which icon is
        // up; the next line makes sure it really has a texture loaded.
        EXPECT_EQ(OnIcon(), &m_Button->GetIconTexture());
        ASSERT_NE(m_Button->GetIconTexture().GetTexture(), nullptr);
        // Back to the movie's icon between the names, so the second name has to bring the fallback
        // up again.
        m_Button->SetFRState(State(true, true, OSBPosition_Default, ""));
        Rest();
    }
}

TEST_F(InGameButtonTest, PressHoldsLaunchAndLocksTheTouch)
{
    ShowWith(State(true, true, OSBPosition_Default, ""));
    Press(5);
    EXPECT_TRUE(m_Button->IsPressed());
    EXPECT_EQ(m_Button->GetHeldTouch(), 5);
    EXPECT_TRUE(Locked(5));
    // The node that activeNode points to, so this is where the button's launch input lands.
    Controller::Node& node = controller.nodes[0];
    EXPECT_EQ(node.buttonsPressed & 1u, 1u);
    EXPECT_EQ(node.launchPressed, 1);
    EXPECT_EQ(node.launchState, 2);
    EXPECT_FLOAT_EQ(node.launchPull, 1.0f);

    // Held: the launch bit every frame.
    node.buttons = 0;
    Touch(5, GUI::sTouchEventData::Move, 0.0f);
    Frame();
    EXPECT_EQ(node.buttons & 1u, 1u);

    // Another finger lifting elsewhere does not let go.
    Press(6, 3.0f);
    Gesture(6, GUI::GESTURE_TAP);
    Touch(6, GUI::sTouchEventData::End, 3.0f);
    EXPECT_TRUE(m_Button->IsPressed());
    EXPECT_TRUE(Locked(5));

    // Its own tap end does.
    Gesture(5, GUI::GESTURE_TAP);
    EXPECT_FALSE(m_Button->IsPressed());
    EXPECT_FALSE(Locked(5));
    EXPECT_EQ(m_Button->GetHeldTouch(), -1);
}

TEST_F(InGameButtonTest, SlidingOffStopsLaunchOnTheNextFrame)
{
    ShowWith(State(true, true, OSBPosition_Default, ""));
    Press(3);
    ASSERT_TRUE(m_Button->IsPressed());
    // The finger moves off the button: the receiver lets go in its update.
    Touch(3, GUI::sTouchEventData::Move, 3.0f);
    controller.nodes[0].buttons = 0;
    Frame();
    Frame();
    EXPECT_FALSE(m_Button->IsPressed());
    EXPECT_FALSE(Locked(3));
    // The bit may remain from the time the button was held, so it is cleared once more; a released
    // button must leave it at 0 in the next frame.
    controller.nodes[0].buttons = 0;
    Frame();
    EXPECT_EQ(controller.nodes[0].buttons & 1u, 0u);
}

TEST_F(InGameButtonTest, ClaimedGestureOrTouchOffTheButtonIsIgnored)
{
    ShowWith(State(true, true, OSBPosition_Default, ""));
    // Finger 4 goes down beside the button, so it is neither held nor locked.
    Press(4, 3.0f);
    EXPECT_FALSE(m_Button->IsPressed());
    EXPECT_FALSE(Locked(4));
}

TEST_F(InGameButtonTest, DeactivatePlaysOutHidesAndRemovesTheDeadArea)
{
    ShowWith(State(true, true, OSBPosition_Default, ""));
    ASSERT_NE(Blank(2), nullptr);
    // A finger still rests on the button when it is deactivated, so the test also covers giving up
    // its lock.
    Press(7);
    m_Button->Deactivate();
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimOut);
    // The dead area goes at once, while the button itself keeps processing until "out" has ended
    // and only then hides.
    EXPECT_EQ(Blank(2), nullptr);
    EXPECT_TRUE(m_Button->IsProcessing());
    Rest();
    EXPECT_EQ(m_Button->GetAnimState(), cInGamePlaneButton::AnimHidden);
    EXPECT_FALSE(m_Button->GetOwner().GetNode()->IsVisible());
    EXPECT_FALSE(Locked(7));
}

} // namespace
