// Touch buttons: the click on touch-down with its repeats, the click on
// release (tap or scroll end, never a flick end, never after sliding off),
// disabled targets, and the buttons bound to a movie ("Area" child, the
// "hit" clip of an animated button) or to an engine scene node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GUI/Components/GUITouchButton.h"
#include "GUI/GUITouchHandler.h"
#include "GUI/Movie/GUIQVModelPartNodes.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "scene/model.h"
#include "touchtest.h"

namespace {

using touchtest::Joined;
using touchtest::gLog;

// Writes every callback but IsEnabled into the shared gLog, so a test can check what was called
// and in which order by comparing one Joined() string. Touch entries carry the button id and then
// the touch id: "over3.1" is button 3, touch 1. IsEnabled answers from the public flag, which a
// test can flip between two events.
class Target : public cGUIBasicTouchButton::cGUITouchButtonTarget {
public:
    void OnClick(int id) override { gLog.push_back("click" + std::to_string(id)); }
    bool IsEnabled() const override { return enabled; }
    void OnTouchOver(int id, int touch) override
    {
        gLog.push_back("over" + std::to_string(id) + "." + std::to_string(touch));
    }
    void OnTouchLeave(int id, int touch) override
    {
        gLog.push_back("leave" + std::to_string(id) + "." + std::to_string(touch));
    }
    bool enabled = true;
};

// A button over the pixel columns 0..100.
class StripButton : public cGUIBasicTouchButton {
public:
    // Only m_X counts and both ends are inclusive, so the tests need no movie or ray: x = 50 is on
    // the button, x = 150 is off it.
    bool CheckTouch(const GUI::sTouchEventData& event) const override { return event.m_X >= 0 && event.m_X <= 100; }
};

// The tests pass type 0 to begin a touch and type 2 to move it. The default id 1 matches the
// default of Gesture(), so the two belong together unless a test asks for another id.
GUI::sTouchEventData Touch(Qv::u32 type, int x, Qv::u32 id = 1)
{
    GUI::sTouchEventData event;
    event.m_Type = type;
    event.m_TouchId = id;
    event.m_X = x;
    return event;
}

// Returned by value and kept in a named variable by the callers, since the receiver may change
// m_Flags and a test reads them back afterwards.
GUI::sGestureData Gesture(Qv::u32 type, Qv::u32 id = 1, Qv::u32 flags = 0)
{
    GUI::sGestureData event;
    event.m_Type = type;
    event.m_TouchId = id;
    event.m_Flags = flags;
    return event;
}

} // namespace

// SetClickOnRelease is not called here, so this covers the mode a button has by default.
TEST(TouchButton, HeldOnTouchDownItClicksAtThePressThenAfterShrinkingIntervals)
{
    gLog.clear();
    Target target;
    StripButton button;
    button.SetTarget(&target);
    button.SetButtonId(3);
    button.Activate();
    GUI::sTouchEventData begin = Touch(0, 50);
    ASSERT_TRUE(button.OnTouchEvent(begin));
    // The touch-down alone only logs "over"; the click comes with this type 0 gesture of the same
    // touch.
    GUI::sGestureData start = Gesture(0);
    button.OnGesture(start);
    button.OnGesture(start); // fired already: no second click
    EXPECT_EQ(Joined(), "over3.1 click3");
    EXPECT_TRUE(button.IsFired());
    // Each interval: nothing just before it ends, one click just after.
    for (float interval : {0.5f, 0.5f, 0.3f, 0.18f, 0.108f, 0.08f, 0.08f, 0.08f}) {
        // The expected intervals start with 0.5 twice, then shrink by a factor of 0.6 down to a
        // floor of 0.08: 0.5, 0.3, 0.18, 0.108, and then 0.08, because 0.108 * 0.6 = 0.0648 would
        // fall below it.
        SCOPED_TRACE(interval);
        gLog.clear();
        // The touch is reported again before each Update, as a finger resting on the button would
        // be, so the repeats are tested with the touch still held.
        GUI::sTouchEventData move = Touch(2, 50);
        ASSERT_TRUE(button.OnTouchEvent(move));
        // The two updates bracket the end of the interval by 2 ms on either side: for 0.5 the
        // first stops at 0.498 and the second reaches 0.502.
        button.Update(interval - 0.002f);
        EXPECT_EQ(Joined(), "");
        ASSERT_TRUE(button.OnTouchEvent(move));
        button.Update(0.004f);
        EXPECT_EQ(Joined(), "click3");
    }
    // Sliding off ends the repeats.
    gLog.clear();
    GUI::sTouchEventData off = Touch(2, 150);
    EXPECT_FALSE(button.OnTouchEvent(off));
    button.Update(0.1f);
    // One second is far longer than the 0.08 interval reached above, so a repeat still running
    // would show up as a click in the log. The single "leave" also shows that later updates do not
    // report it again.
    button.Update(1.0f);
    EXPECT_EQ(Joined(), "leave3.1");
    EXPECT_FALSE(button.IsFired());
}

// Unlike the test above, the events go through a cGUITouchHandler that the button is added to, so
// the handler's dispatch is covered as well. The return value and the flags are those seen by the
// handler's caller.
TEST(TouchButton, OnReleaseItClicksOnATapOrScrollEndOfItsHeldTouchOnly)
{
    struct Case {
        const char* what;
        bool slideOff;
        Qv::u32 gesture;
        Qv::u32 flags;
        Qv::u32 gestureTouch;
        const char* log;
        Qv::u32 flagsAfter;
    };
    // A gesture that causes a click comes back with bit 2 added to its flags: 4 goes in and 4 | 2
    // = 6 comes out. The same bit set on arrival, as in the claimed tap, prevents the click. In
    // every case without a click the flags come back as they were sent.
    const Case cases[] = {
        {"a tap", false, 1, 4, 1, "over5.1 click5", 6},
        {"a scroll end counts like a tap", false, 9, 4, 1, "over5.1 click5", 6},
        {"a flick end does not click", false, 5, 4, 1, "over5.1", 4},
        {"a tap claimed by an earlier receiver", false, 1, 6, 1, "over5.1", 6},
        {"a tap of another touch", false, 1, 4, 2, "over5.1", 4},
        {"the gesture start does not click", false, 0, 0, 1, "over5.1", 0},
        {"a tap after sliding off", true, 1, 4, 1, "over5.1 leave5.1", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is global and outlives the button and target of each case, so it has to be
        // emptied or the previous case's entries would fail the comparison.
        gLog.clear();
        Target target;
        StripButton button;
        button.SetTarget(&target);
        button.SetButtonId(5);
        button.SetClickOnRelease(true);
        GUI::cGUITouchHandler handler;
        button.AddTo(&handler);
        button.Activate();
        GUI::sTouchEventData begin = Touch(0, 50);
        ASSERT_TRUE(handler.OnTouch(begin));
        GUI::sGestureData start = Gesture(0);
        handler.OnGesture(start);
        handler.Update(0.016f);
        // The slide happens after the gesture start and before the gesture end, so the tap that
        // follows carries the right touch id but finds the button no longer held.
        if (c.slideOff) {
            GUI::sTouchEventData off = Touch(2, 150);
            EXPECT_FALSE(handler.OnTouch(off));
            handler.Update(0.016f);
        }
        GUI::sGestureData end = Gesture(c.gesture, c.gestureTouch, c.flags);
        handler.OnGesture(end);
        EXPECT_EQ(Joined(), c.log);
        EXPECT_EQ(end.m_Flags, c.flagsAfter);
        handler.Update(2.0f);
    }
}

TEST(TouchButton, ADisabledOrMissingTargetMakesTheButtonIgnoreTouches)
{
    gLog.clear();
    Target target;
    target.enabled = false;
    StripButton button;
    button.Activate();
    GUI::sTouchEventData begin = Touch(0, 50);
    EXPECT_FALSE(button.OnTouchEvent(begin)) << "no target";
    button.SetTarget(&target);
    EXPECT_FALSE(button.OnTouchEvent(begin)) << "disabled";
    target.enabled = true;
    EXPECT_TRUE(button.OnTouchEvent(begin));
    // No id was set, so the button reports -1. The single entry also proves that the two refused
    // touch-downs told the target nothing, though the same event was used for all three.
    EXPECT_EQ(Joined(), "over-1.1");
    // Deactivation lets go without telling the target and clears fired.
    GUI::sGestureData start = Gesture(0);
    button.OnGesture(start);
    EXPECT_TRUE(button.IsFired());
    button.Deactivate();
    EXPECT_FALSE(button.IsFired());
    EXPECT_FALSE(button.IsTouchOver(-1));
    EXPECT_EQ(Joined(), "over-1.1 click-1");
}

// ---------------------------------------------------------------------------
// Buttons on a movie

namespace {

// A 10 x 4 touch rectangle in the xy plane and a 1 x 1 quad in the xz plane
// facing +y, both at the origin; "hit" plays for a second.
const char* const kButtonModel = "material tint gui_tint.fx\n"
                                 "param color float3 1 1 1\n"
                                 "param alpha float 1\n"
                                 "param saturation float 1\n"
                                 "param textureSaturation float 1\n"
                                 "node Knob\n"
                                 "rectangle Box 10 4\n"
                                 "quad Flat tint 1 1\n";
// At 30 frames a second the 60 frames last two seconds: "hit" covers 0 to 1 s and "idle" 1 to 2 s.
// "idle" is listed first, which makes "hit" clip index 1; changing the order breaks the m_Clip
// check below.
const char* const kHitAnimation = "length 60\nrate 30\nclip idle 30 60\nclip hit 0 30\n"
                                  "node space Knob 0 linear-float\n  key 0 0\n  key 60 2\n";

// Three siblings for three outcomes: Button has an Area bound to the model's Box rectangle, Bare
// has a child of the right name but the wrong class, and Anim has no child.
const char* const kButtonMovie = "Root = { Class = cGUIQVModelNode File = button.qvm\n"
                                 "  Button = { Class = cGUIQVGroupNode\n"
                                 "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = Box } }\n"
                                 "  Bare = { Class = cGUIQVGroupNode\n"
                                 "    Area = { Class = cGUIQVGroupNode } }\n"
                                 "  Anim = { Class = cGUIQVAnimNode File = hit.qva } }\n";

// The animation is written before Show() because the movie text refers to hit.qva by name.
class MovieButtonTest : public touchtest::ShownMovieTest {
protected:
    void SetUp() override
    {
        ShownMovieTest::SetUp();
        movietest::WriteAnimation("hit.qva", kHitAnimation);
        Show("button.qvm", kButtonModel, "button.cfg", kButtonMovie);
    }
    static GUI::sTouchEventData RayTouch(float x, float y)
    {
        return touchtest::RayEvent<GUI::sTouchEventData>(0, x, y);
    }
};

} // namespace

TEST_F(MovieButtonTest, ATouchButtonIsHitThroughItsAreaNode)
{
    cGUITouchButton button(m_Movie, Node("Root.Button"), 9, true);
    Target target;
    button.SetTarget(&target);
    button.Activate();
    EXPECT_EQ(button.GetButtonId(), 9);
    EXPECT_TRUE(button.IsClickOnRelease());
    EXPECT_TRUE(button.GetArea().IsValid());
    // Box is 10 x 4 around the origin, so it reaches 5 to each side and 2 up and down: (4.9, 1.9)
    // is just inside a corner, x = 6 is past the side and y = 2.5 past the top.
    const struct {
        float x, y;
        bool hit;
    } cases[] = {{0, 0, true}, {4.9f, 1.9f, true}, {6, 0, false}, {0, 2.5f, false}};
    for (const auto& c : cases) {
        GUI::sTouchEventData event = RayTouch(c.x, c.y);
        EXPECT_EQ(button.CheckTouch(event), c.hit) << c.x << ", " << c.y;
    }
    // Hidden, the area has no rectangle: no hit, no stop.
    m_Movie->Hide();
    GUI::sTouchEventData centre = RayTouch(0, 0);
    EXPECT_FALSE(button.CheckTouch(centre));
    m_Movie->Show();
    EXPECT_TRUE(button.CheckTouch(centre));
}

TEST_F(MovieButtonTest, AButtonWithoutAUsableAreaIsInertWithOneLogLine)
{
    struct Case {
        const char* node;
        const char* logged;
    };
    const Case cases[] = {
        {nullptr, "no button node"},
        {"Root.Anim", "Anim has no Area"},  // no child at all
        {"Root.Bare", "Bare has no Area"},  // an Area that cannot be hit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        // Capturing starts before the constructor, so the one expected line covers construction
        // and activation together.
        movietest::GuiLogCapture capture;
        cGUITouchButton button(m_Movie, c.node ? Node(c.node) : nullptr, 2, false);
        Target target;
        // With an enabled target set, the refusal below can only come from the missing area; a
        // button without a target ignores touches anyway.
        button.SetTarget(&target);
        button.Activate();
        // An assertion rather than an expectation, since the next line reads element 0.
        ASSERT_EQ(capture.m_Errors.size(), 1u);
        EXPECT_NE(capture.m_Errors[0].find(c.logged), std::string::npos) << capture.m_Errors[0];
        GUI::sTouchEventData centre = RayTouch(0, 0);
        EXPECT_FALSE(button.OnTouchEvent(centre));
    }
    // Rebinding to a good node makes it work.
    cGUITouchButton button;
    // This button has no target, so it is checked with CheckTouch; OnTouchEvent would refuse the
    // touch whatever the area.
    button.SetupNode(m_Movie, Node("Root.Button"));
    GUI::sTouchEventData centre = RayTouch(0, 0);
    EXPECT_TRUE(button.CheckTouch(centre));
}

TEST_F(MovieButtonTest, AnAnimatedButtonRewindsOnActivationAndFlashesItsHitClip)
{
    cGUIAnimatedTouchButton button(m_Movie, Node("Root.Button"), 1, false);
    {
        movietest::GuiLogCapture capture;
        // Root.Button is a cGUIQVGroupNode, so binding it logs one error and leaves the button
        // without an animation. Flash and Activate must still be callable, and Activate must still
        // succeed.
        button.SetAnimation(m_Movie, Node("Root.Button"));
        EXPECT_EQ(capture.m_Errors.size(), 1u) << "a group is no animation";
        button.Flash();
        EXPECT_TRUE(button.Activate());
    }
    button.SetAnimation(m_Movie, Node("Root.Anim"));
    // The cast is valid because the movie text declares Anim as a cGUIQVAnimNode.
    cGameGUIQVAnim& player = static_cast<cGUIQVAnimNode*>(Node("Root.Anim"))->GetPlayer();
    ASSERT_NE(player.m_Animation, nullptr);
    // 1.5 s lies inside "idle", away from the start, so the zero read after Activate shows a real
    // rewind.
    player.m_Iterator.setToAndApply(1.5f);
    EXPECT_TRUE(button.Activate());
    EXPECT_FLOAT_EQ(player.GetTime(), 0.0f);
    EXPECT_FALSE(player.m_Playing);
    button.Flash();
    EXPECT_TRUE(player.m_Playing);
    EXPECT_EQ(player.m_Clip, 1);
    // Hidden, the player cannot play: nothing happens.
    m_Movie->Hide();
    // The earlier Flash left the player running; cleared by hand, the flag would reveal a Flash
    // that started it again while hidden.
    player.m_Playing = false;
    button.Flash();
    button.Activate();
    EXPECT_FALSE(player.m_Playing);
    m_Movie->Show();
}

TEST_F(MovieButtonTest, ASpaceButtonTestsRectanglesAsSuchAndOtherNodesThroughTheirRenderable)
{
    cGUIQVSpaceTouchButton button;
    EXPECT_EQ(button.GetButtonId(), -1);
    EXPECT_EQ(button.GetTarget(), nullptr);
    GUI::sTouchEventData centre = RayTouch(0, 0);
    EXPECT_FALSE(button.CheckTouch(centre)) << "no node";
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Node("Root"));
    // The model behind the Root node gives access to its scene nodes by name, including Flat and
    // Knob, which no movie node refers to.
    Qv::Fp::Model* model = root.AsModel();
    ASSERT_NE(model, nullptr);
    button.SetNode(model->findSpaceByName(Qv::PureString("Box")));
    EXPECT_TRUE(button.CheckTouch(centre));
    GUI::sTouchEventData beside = RayTouch(5.5f, 0);
    EXPECT_FALSE(button.CheckTouch(beside));
    // The quad lies in the xz plane: a ray down the y axis.
    button.SetNode(model->findSpaceByName(Qv::PureString("Flat")));
    GUI::sTouchEventData down;
    // From (0.2, 1, 0.2) straight down with length 2, the ray meets the quad's plane y = 0 halfway
    // along, at (0.2, 0, 0.2), within the quad's reach of 0.5. Moving the origin to x = 2 makes it
    // pass beside the quad.
    down.m_RayOrigin[0] = 0.2f;
    down.m_RayOrigin[1] = 1.0f;
    down.m_RayOrigin[2] = 0.2f;
    down.m_RayDirection[1] = -2.0f;
    EXPECT_TRUE(button.CheckTouch(down));
    down.m_RayOrigin[0] = 2.0f;
    EXPECT_FALSE(button.CheckTouch(down));
    button.SetNode(model->findSpaceByName(Qv::PureString("Knob")));
    EXPECT_FALSE(button.CheckTouch(centre)) << "a node without a renderable is never hit";
}
