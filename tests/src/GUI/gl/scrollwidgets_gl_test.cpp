// Scroll bars and scrollable texts on a screen of a screen collection on
// the GUI root, driven as a person does: mouse drags and held arrow keys
// through the display layer and the GUI input (the scripted player on a
// headless view). The camera shows 8 x 6 units on 320 x 240 pixels (40
// pixels a unit, the origin in the middle); the bars' track runs from
// y = 1 to y = -1 at x = 2 (pixels 80 to 160 at x = 240).
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Components/widgetpanels.h"
#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "Movie/movietest.h"
#include "scene/camera.h"
#include "scene/space.h"
#include "screentest.h"
#include "support/gl/headlessgl.h"
#include "support/input/scriptedinput.h"
#include "viewsize.h"

namespace {

using guigltest::kHeight;
using guigltest::kWidth;
// Follows from the camera set in SetUp: 160 + 40 * 2 = 240. It has to change together with the
// frustum or the tracks' x in the panels.
constexpr int kTrackX = 240;

// Pixel rows count downward while y counts up, hence the minus: y = 0.5 gives 120 - 20 = 100 and y
// = -1.5 gives 180. Rounding keeps a float a hair below a whole pixel from landing one row off.
int PixelY(float y) { return static_cast<int>(std::lround(kHeight / 2 - 40.0f * y)); }

// n lines "L1" .. "Ln" (0.2 units each).
Qv::Ucs2 Lines(int n)
{
    std::string text;
    // The newline goes in front of each line but the first, so the text does not end in one and
    // the height stays n * 0.2 units. The tests derive their maximum offsets from that height.
    for (int i = 1; i <= n; ++i)
        text += (i > 1 ? "\nL" : "L") + std::to_string(i);
    return guitest::ucs2(text);
}

// Each test makes its HeadlessContext, calls Open once to build the screen, then alternates
// between scripted input and Frame. The collection, the scene and the holder come from the base;
// the fixture adds the camera, the panel's material and the screen under test.
class ScrollWidgetsGlTest : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        // The lines after this one write to the inherited holder and scene, so the base is set up
        // first.
        ScreenTest::SetUp();
        m_Holder->width = kWidth;
        m_Holder->height = kHeight;
        Qv::fileSystem_default.setNMaxOpenedFiles(1024);
        // 8 units across 320 pixels and 6 across 240 both give 40 pixels a unit. PixelY and the
        // drag arithmetic in the tests rest on this scale, so a different frustum or view size
        // breaks their expected numbers.
        m_Camera.set(Qv::Fp::OrthoFrustum(-4.0f, 4.0f, -3.0f, 3.0f, -10.0f, 10.0f));
        m_Scene.setCurrentCamera(m_Scene.add(m_Camera));
    }
    void TearDown() override
    {
        // m_Screen is still null when a test stopped before Open, for instance because no context
        // could be made; no layer was added then. Otherwise the layer leaves the GUI root before
        // the base takes its things down.
        if (m_Screen)
            GUI::gGUI.RemoveGUILayer(m_Collection.get());
        ScreenTest::TearDown();
        m_Scene.remove(m_Camera);
    }
    // One screen on the movie of the prefix; `add` makes its components
    // (given the screen's group and movie) before they are set up; the
    // screen is then active on the GUI root.
    void Open(const std::string& prefix,
              const std::function<void(GUI::cGUIComponentGroup&, const Qv::SharedPointer<cGUIQVMovie>&)>& add)
    {
        // The material is kept in the fixture, not in a local, so that it is still there after
        // Open returns and while the test draws frames with the screen.
        m_Material = widgetpanels::WritePanel(prefix);
        // The prefix picks the panel's config: "scrollbar" opens "scrollbar_widgets.cfg". The name
        // "W" is the one Activate asks for below, so the two must agree.
        m_Screen = new GUI::cGUIScreen(new screentest::RecordingHandler, Qv::PureString("W"),
                                       Qv::PureString((prefix + "_widgets.cfg").c_str()), m_Collection.get());
        m_Collection->AddScreenToList(m_Screen);
        m_Collection->Initialize(m_Repository, &GUI::gGUI.GetGraphicsLib());
        GUI::gGUI.GetGraphicsLib().Initialize(false);
        GUI::gGUI.GetGraphicsLib().Upload();
        // The components name their nodes by paths in the screen's movie, so this runs after the
        // collection is initialized and uploaded. It also runs before the screen is activated,
        // which lets a test choose the state the activation sees, such as a disabled target or the
        // default navigation node.
        add(m_Screen->GetComponentGroup(), m_Screen->GetMovie());
        m_Collection->PostInitialize();
        m_Screen->AutoRegisterTouchableComponents(true);
        auto& handler = *static_cast<screentest::RecordingHandler*>(m_Screen->GetHandler());
        // With both flags off the handler leaves buttons and touches alone, so they get through to
        // the scroll bars and texts under test.
        handler.takeButtons = false;
        handler.takeTouches = false;
        m_Collection->Activate(Qv::PureString("W"), 0);
        GUI::gGUI.AddGUILayer(m_Collection.get());
        screentest::TakeCalls();
    }
    // The input steps first, so a press, move or key handed to the player just before Frame is
    // already seen by the GUI update of the same frame. Each frame is 1/60 second of GUI time
    // whatever the real time: 60 frames are one second for animations, scrolling and coasting.
    void Frame(zztest::ScriptedInput& input, int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            input.step();
            GUI::gGUI.Process(1.0f / 60.0f);
            GUI::gGUI.PreRender();
        }
    }
    // Moves the held mouse to y in steps of 8 to 15 pixels (each past the
    // input's scroll threshold), a frame each, then holds still for a few
    // frames.
    void DragTo(zztest::ScriptedInput& input, int x, int& y, int toY)
    {
        // The last step takes the whole rest once that is below 16, so no remainder under 8 is
        // left over: 20 pixels go as 8 and 12, not as 8, 8 and 4. Only a drag that starts less
        // than 8 pixels from its goal makes a shorter move. y is the caller's variable and ends at
        // toY, ready for the next drag or for the mouseUp.
        while (y != toY) {
            const int rest = toY - y;
            y += std::abs(rest) < 16 ? rest : (rest > 0 ? 8 : -8);
            input.mouseMove(x, y);
            Frame(input);
        }
        Frame(input, 3);
    }
    static float ThumbY(const cGUIScrollBar& bar)
    {
        // Elements 12 and 13 of the matrix are the x and y translation, so this is the thumb's
        // height in the same units as the track.
        return bar.GetThumb().AsPlane()->GetSpace()->getWorldMatrix()[13];
    }

    Qv::Fp::OrthoCamera m_Camera;
    std::unique_ptr<Qv::EffectMaterial> m_Material;
    // Set by Open and handed to the collection's list; null means that Open has not run.
    GUI::cGUIScreen* m_Screen = nullptr;
};

// ---------------------------------------------------------------------------
// Scroll bars

TEST_F(ScrollWidgetsGlTest, DraggingOnTheTrackSetsTheTargetFromTopToBottomAndClamps)
{
    // The context has to exist before Open, which uploads the graphics library. As a local it
    // lives until the end of the test body.
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    widgetpanels::RecordingTarget target;
    cGUIScrollBar* bar = nullptr;
    Open("scrollbar", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        bar = new cGUIScrollBar(&group, movie, Qv::PureString("Root.Bar"), 1);
        bar->SetTarget(&target);
    });
    zztest::ScriptedInput input;
    Frame(input);
    ASSERT_TRUE(bar->IsBarEnabled());

    // A press in the middle of the track, then moves: the position is 1
    // minus the touch's height on the track, kept within 0..1 also off it.
    int y = PixelY(0.0f);
    input.mouseDown(kTrackX, y);
    Frame(input, 2);
    // The press alone starts the drag and hands over a position, without any move: y = 0 is
    // halfway down the track from 1 to -1, so (1 - 0) / 2 = 0.5.
    EXPECT_EQ(bar->GetDragState(), cGUIScrollBar::DragDragging);
    ASSERT_FALSE(target.set.empty());
    EXPECT_NEAR(target.set.back(), 0.5f, 1e-3f);
    struct Step {
        float y;
        float pos;
    };
    // The position is (1 - y) / 2, clamped: y = 0.5 gives 0.25, y = -2 would give 1.5 and stops at
    // 1, y = 2 would give -0.5 and stops at 0. All steps belong to one drag without a release, so
    // leaving the track at either end must not end it.
    const Step steps[] = {{1.0f, 0.0f}, {-1.0f, 1.0f}, {-2.0f, 1.0f}, {0.5f, 0.25f}, {2.0f, 0.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.y);
        DragTo(input, kTrackX, y, PixelY(step.y));
        EXPECT_NEAR(target.set.back(), step.pos, 1e-3f);
        EXPECT_NEAR(ThumbY(*bar), 1.0f - 2.0f * step.pos, 1e-3f) << "the thumb goes along";
        // The buttons do not react while dragging.
        bar->m_ButtonTarget.OnClick(cGUIScrollBar::ButtonNext);
        bar->m_ButtonTarget.OnClick(cGUIScrollBar::ButtonPrev);
        EXPECT_FALSE(bar->m_ButtonTarget.IsEnabled());
    }
    // Counted over all steps: neither of the two clicks made in each of them may have reached the
    // target.
    EXPECT_EQ(target.nexts + target.prevs, 0);

    // Released: the thumb follows the target again; the buttons step it.
    input.mouseUp(kTrackX, y);
    Frame(input, 3);
    EXPECT_EQ(bar->GetDragState(), cGUIScrollBar::DragIdle);
    // Changed only after the release, so the thumb can get to the new place only by reading the
    // target: 1 - 2 * 0.75 = -0.5. The number of positions given is noted first, to show that the
    // bar reads here and does not write.
    target.pos = 0.75f;
    const size_t sets = target.set.size();
    Frame(input);
    EXPECT_EQ(target.set.size(), sets) << "no drag, no position given";
    EXPECT_NEAR(ThumbY(*bar), -0.5f, 1e-3f);
    bar->m_ButtonTarget.OnClick(cGUIScrollBar::ButtonNext);
    bar->m_ButtonTarget.OnClick(cGUIScrollBar::ButtonPrev);
    // An id that is neither of the two buttons is handled like ButtonPrev, which is why two steps
    // back are expected below against one forward.
    bar->m_ButtonTarget.OnClick(7);
    EXPECT_EQ(target.nexts, 1);
    EXPECT_EQ(target.prevs, 2);
}

TEST_F(ScrollWidgetsGlTest, ABarFollowsItsTargetsStateAndStaysDisabledWithoutOne)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    widgetpanels::RecordingTarget target;
    // Set before Open, so that the bar finds its target not scrollable when the screen is
    // activated.
    target.enabled = false;
    cGUIScrollBar* bare = nullptr;
    cGUIScrollBar* bar = nullptr;
    Open("scrollbar", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        bare = new cGUIScrollBar(&group, movie, Qv::PureString("Root.Bar"), 1);
        bar = new cGUIScrollBar(&group, movie, Qv::PureString("Root.PosBar"), 2);
        bar->SetTarget(&target);
    });
    zztest::ScriptedInput input;
    // Both nodes belong to Root.Bar, the bar without a target. They show that it is hidden on the
    // panel and not merely flagged as disabled.
    cGUIQVMovieNode* thumb = m_Screen->GetMovie()->GetNode(Qv::PureString("Root.Bar.Thumb"));
    cGUIQVMovieNode* background = m_Screen->GetMovie()->GetNode(Qv::PureString("Root.Bar.BG"));
    struct Step {
        const char* what;
        bool targetEnabled;
        bool barEnabled;
    };
    // The rows run in order on the same bars, each starting from the state the last one left. The
    // repeated true row checks that an unchanged target does not switch the bar back off.
    const Step steps[] = {
        {"not scrollable at activation", false, false},
        {"becomes scrollable", true, true},
        {"stays scrollable", true, true},
        {"stops being scrollable", false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        target.enabled = step.targetEnabled;
        // The bar picks up a change of its target by itself: one frame after the flag changes, the
        // bar and its touch area must agree with it.
        Frame(input);
        EXPECT_EQ(bar->IsBarEnabled(), step.barEnabled);
        EXPECT_EQ(bar->GetTouchArea().IsActive(), step.barEnabled);
        // Without a target: disabled, hidden, clicks do nothing.
        EXPECT_FALSE(bare->IsBarEnabled());
        EXPECT_FALSE(bare->GetTouchArea().IsActive());
        EXPECT_FALSE(thumb->IsVisible());
        EXPECT_FALSE(background->IsVisible());
        EXPECT_FALSE(bare->IsButtonTouchEnabled());
        // There is no target to count the click; the call only has to return without needing one.
        bare->OnClicked(cGUIScrollBar::ButtonNext);
    }
    // A press on the disabled bar's track starts no drag.
    input.mouseDown(kTrackX, PixelY(0.0f));
    Frame(input, 2);
    EXPECT_EQ(bare->GetDragState(), cGUIScrollBar::DragIdle);
    // Released before the next part, so that the bar is not shown under a mouse button that is
    // still held.
    input.mouseUp(kTrackX, PixelY(0.0f));
    Frame(input);

    // A target set later shows the bar on the next update; taking it away
    // hides it at once.
    target.enabled = true;
    bare->SetTarget(&target);
    Frame(input);
    EXPECT_TRUE(bare->IsBarEnabled());
    EXPECT_TRUE(thumb->IsVisible());
    EXPECT_TRUE(background->IsVisible());
    // No Frame follows, so the checks see what SetTarget does by itself.
    bare->SetTarget(nullptr);
    EXPECT_FALSE(bare->IsBarEnabled());
    EXPECT_FALSE(thumb->IsVisible());
}

// Neither bar is given a target here, so the positions come only from the direct SetScrollPos
// calls. No frame runs between a call and its checks either: the thumb has to be in place when
// SetScrollPos returns.
TEST_F(ScrollWidgetsGlTest, ThumbPositionsAreClampedToTheTrack)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    widgetpanels::RecordingTarget target;
    cGUIScrollBar* bar = nullptr;
    cGUIAnimatedScrollBar* animated = nullptr;
    Open("scrollbar", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        bar = new cGUIScrollBar(&group, movie, Qv::PureString("Root.Bar"), 1);
        animated = new cGUIAnimatedScrollBar(&group, movie, Qv::PureString("Root.PosBar"), 2);
    });
    zztest::ScriptedInput input;
    Frame(input);
    // This bar places its thumb through a position animation, not directly. Without a valid
    // animation the checks on its thumb below would mean nothing.
    ASSERT_TRUE(animated->GetPosAnim().IsValid());
    Qv::Fp::Space* posThumb = animated->GetThumb().AsPlane()->GetSpace();
    struct Case {
        float pos;
        float y;
    };
    // The thumb's y is 1 - 2 * pos with pos kept within 0 and 1: 0.25 gives 0.5, while -0.3 and
    // 1.7 end up at the track's ends, 1 and -1.
    const Case cases[] = {{-0.3f, 1.0f}, {0.0f, 1.0f}, {0.25f, 0.5f}, {1.0f, -1.0f}, {1.7f, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        bar->SetScrollPos(c.pos);
        EXPECT_NEAR(ThumbY(*bar), c.y, 1e-4f);
        EXPECT_NEAR(bar->GetThumb().AsPlane()->GetSpace()->getWorldMatrix()[12], 2.0f, 1e-4f) << "on the track";
        animated->SetScrollPos(c.pos);
        EXPECT_NEAR(posThumb->getLocalMatrix()[13], c.y, 1e-4f) << "the position animation";
    }
}

TEST_F(ScrollWidgetsGlTest, TheHideAnimationPlaysOnDeactivationOnlyWhenAskedFor)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    widgetpanels::RecordingTarget target;
    cGUIScrollBar* bar = nullptr;
    Open("scrollbar", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        bar = new cGUIScrollBar(&group, movie, Qv::PureString("Root.ShowBar"), 1);
        bar->SetTarget(&target);
    });
    zztest::ScriptedInput input;
    // 40 frames are two thirds of a second, enough for the show clip to run out, as the check on
    // m_Playing confirms.
    Frame(input, 40);
    ASSERT_TRUE(bar->GetAnim().IsValid());
    cGameGUIQVAnim* player = bar->GetAnim().AsAnim();
    EXPECT_FALSE(player->m_Playing) << "the show clip has ended";
    for (bool play : {false, true}) {
        SCOPED_TRACE(play ? "bit 6 set" : "bit 6 clear");
        bar->SetPlayAnimOnDeactivate(play);
        EXPECT_EQ((bar->GetFlags() & cGUIScrollBar::FlagPlayAnimOnDeactivate) != 0, play);
        bar->Activate();
        // The show clip started by Activate has to be over before Deactivate; otherwise m_Playing
        // afterwards could stem from it and not from the hide clip.
        Frame(input, 40);
        bar->Deactivate();
        // Updates this bar alone, without a whole GUI frame. With the flag clear the bar is done
        // after this one update; with it set, it goes on processing while clip 1, the hide
        // animation, plays. A clip of -1 means that none is set.
        bar->Update(1.0f / 60.0f);
        EXPECT_EQ(bar->IsProcessing(), play) << "after the next update";
        EXPECT_EQ(player->m_Playing, play);
        EXPECT_EQ(player->m_Clip, play ? 1 : -1);
        // Ends the processing at once, even while the hide clip is still playing.
        bar->Deactivated();
        EXPECT_FALSE(bar->IsProcessing());
    }
}

// ---------------------------------------------------------------------------
// Scrollable texts

TEST_F(ScrollWidgetsGlTest, ATextScrollsWhenMoreThanAHairTallerThanItsBoxAndIsThenTopAligned)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    // The boxes are 0.54 units high for Root.Short (index 0) and 0.56 for Root.Tall (index 1).
    // Three lines are 0.6 high, so they overflow by 0.06 and 0.04, one on each side of the limit
    // from which a text scrolls.
    cScrollableTextComponent* text[2] = {};
    Open("scrolltext", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        text[0] = new cScrollableTextComponent(&group, movie, Qv::PureString("Root.Short"), {}, 1);
        text[1] = new cScrollableTextComponent(&group, movie, Qv::PureString("Root.Tall"), {}, 2);
    });
    zztest::ScriptedInput input;
    Frame(input);
    struct Case {
        const char* what;
        int index;
        int lines;
        int vertical;
        bool scrollable;
        float maxOffset;
        float lineY; // the first line's y in the box
        float pos;
        float range;
    };
    // For a text that scrolls, the first line sits at 0 whatever alignment was asked for, and the
    // range is text height over box height, 0.6 / 0.54. One that does not scroll keeps its
    // alignment: at the bottom 0.56 - 0.6 = -0.04, in the centre (0.56 - 0.2) / 2 = 0.18. It
    // reports position 0.5 and range 0.
    const Case cases[] = {
        {"0.06 taller", 0, 3, 0, true, 0.06f, 0.0f, 0.0f, 0.6f / 0.54f},
        {"0.06 taller, asked to centre", 0, 3, 2, true, 0.06f, 0.0f, 0.0f, 0.6f / 0.54f},
        {"0.04 taller, bottom from the node", 1, 3, 0, false, 0.0f, -0.04f, 0.5f, 0.0f},
        {"0.04 taller, asked for the top", 1, 3, 1, false, 0.0f, 0.0f, 0.5f, 0.0f},
        {"fits, asked to centre", 1, 1, 2, false, 0.0f, 0.18f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cScrollableTextComponent& t = *text[c.index];
        t.SetText(Lines(c.lines), 0, c.vertical);
        EXPECT_EQ(t.IsScrollable(), c.scrollable);
        EXPECT_EQ(t.ScrollBar_IsEnabled(), c.scrollable);
        EXPECT_NEAR(t.GetMaxOffset(), c.maxOffset, 1e-4f);
        const cRenderableTextObject* object = t.GetTextOwner().AsTextNode()->GetTextObject();
        EXPECT_NEAR(object->GetTextInfo().m_Y, c.lineY, 1e-4f);
        // The second case reuses the text that the first one left scrolled to its end and still
        // expects 0, so SetText must also reset the offset.
        EXPECT_NEAR(t.ScrollBar_GetScrollPos(), c.pos, 1e-4f);
        EXPECT_NEAR(t.ScrollBar_GetScrollRangeSize(), c.range, 1e-4f);
        // The scroll bar's position past the end stops at the maximum.
        t.ScrollBar_SetScrollPos(1.5f);
        EXPECT_NEAR(t.GetOffset(), c.maxOffset, 1e-4f);
        // The box offset is measured from the middle of the box, hence half its height on top of
        // the scroll offset: 0.06 + 0.27 = 0.33 for a scrolled Root.Short, and just 0.28 for
        // Root.Tall.
        EXPECT_NEAR(object->GetBoxOffsetY(), c.maxOffset + 0.5f * (c.index == 0 ? 0.54f : 0.56f), 1e-4f);
        EXPECT_NEAR(t.ScrollBar_GetScrollPos(), c.scrollable ? 1.0f : 0.5f, 1e-4f);
    }
}

TEST_F(ScrollWidgetsGlTest, DragsOnTheScrollAreaMoveTheTextWithinItsEnds)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    cScrollableTextComponent* text = nullptr;
    Open("scrolltext", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        text = new cScrollableTextComponent(&group, movie, Qv::PureString("Root.Long"), {}, 1);
    });
    zztest::ScriptedInput input;
    // 15 lines are 3 units high and the box shows 2, which leaves the maximum offset of 1.
    text->SetText(Lines(15), 0, 0);
    const float max = text->GetMaxOffset();
    ASSERT_NEAR(max, 1.0f, 1e-4f);
    Frame(input);
    // The box spans y -1 to 1 at x -1.5 (pixels 80 to 160 at x 100); the
    // text follows the finger (40 pixels a unit) within 0 and the maximum,
    // from where the last drag and its coast left it.
    struct Drag {
        const char* what;
        int fromY, toY;
    };
    // The finger moving up raises the offset. The first drag goes 32 pixels up, 0.8 units from 0.
    // The second goes 60 pixels down, or 1.5 units, more than the text can have scrolled, so it
    // ends at 0. The third goes 70 up, 1.75 units, and stops at the maximum.
    const Drag drags[] = {
        {"up within the ends", 150, 118},
        {"down past the start", 90, 150},
        {"up past the end", 155, 85},
    };
    for (const Drag& drag : drags) {
        SCOPED_TRACE(drag.what);
        // Read before each press, since the coast after the last release may have carried the text
        // on by an amount the test does not predict.
        const float start = text->GetOffset();
        int y = drag.fromY;
        input.mouseDown(100, y);
        Frame(input, 2);
        DragTo(input, 100, y, drag.toY);
        EXPECT_EQ(text->GetState(), cScrollableTextComponent::StateDragging);
        EXPECT_NEAR(text->GetOffset(), std::clamp(start + (drag.fromY - drag.toY) / 40.0f, 0.0f, max), 1e-3f);
        input.mouseUp(100, y);
        Frame(input, 40);
        EXPECT_EQ(text->GetState(), cScrollableTextComponent::StateIdle);
        // Where the coast ends is left open; it only has to come to rest without passing either
        // end.
        EXPECT_GE(text->GetOffset(), 0.0f);
        EXPECT_LE(text->GetOffset(), max + 1e-5f);
    }
}

TEST_F(ScrollWidgetsGlTest, AHeldArrowScrollsAndTheTextCoastsToRestAfterTheRelease)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    cScrollableTextComponent* text = nullptr;
    Open("scrolltext", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        cScrollableTextComponent::sDescriptor descriptor;
        descriptor.m_ScrollDownButton = GUI::GUI_BUTTON_DOWN;
        descriptor.m_ScrollUpButton = GUI::GUI_BUTTON_UP;
        descriptor.m_ScrollSpeed = 2.0f;
        text = new cScrollableTextComponent(&group, movie, Qv::PureString("Root.Short"), descriptor, 1);
        // The arrow keys go to the focused navigation node. Making the text the default before the
        // screen is activated gives it the focus without any click.
        m_Screen->GetNavigationLayout().SetDefaultNode(&text->GetNavNode());
    });
    zztest::ScriptedInput input;
    text->SetText(Lines(20), 0, 0);
    const float max = text->GetMaxOffset();
    // 20 lines are 4 units high. At 2 units a second, half a second covers 1 unit at most, so the
    // end at 3.46 cannot slow the scrolling checked below.
    ASSERT_NEAR(max, 4.0f - 0.54f, 1e-3f);
    Frame(input);

    // Down held for half a second: toward the end, never faster than the
    // scroll speed.
    input.keyDown(SDLK_DOWN);
    float last = text->GetOffset();
    for (int i = 0; i < 30; ++i) {
        Frame(input);
        EXPECT_GE(text->GetOffset(), last);
        EXPECT_LE(text->GetOffset() - last, 2.0f / 60.0f + 1e-4f);
        last = text->GetOffset();
    }
    EXPECT_EQ(text->GetState(), cScrollableTextComponent::StateButtonScrolling);
    EXPECT_EQ(text->GetDirection(), cScrollableTextComponent::DirectionDown);
    // A full half second at top speed would be 1 unit; asking for more than half of that leaves
    // room for speeding up.
    EXPECT_GT(text->GetOffset(), 0.5f);
    // Released: it brakes to a stop a little further on.
    input.keyUp(SDLK_DOWN);
    const float released = text->GetOffset();
    Frame(input, 60);
    EXPECT_EQ(text->GetState(), cScrollableTextComponent::StateIdle);
    EXPECT_EQ(text->GetDirection(), cScrollableTextComponent::DirectionNone);
    EXPECT_GE(text->GetOffset(), released);
    EXPECT_LT(text->GetOffset(), released + 0.2f);
    const float rest = text->GetOffset();
    Frame(input, 5);
    // Compared exactly: once idle, the text must not creep on even by a tiny amount.
    EXPECT_EQ(text->GetOffset(), rest);

    // Up held back to the start, where it stops.
    input.keyDown(SDLK_UP);
    // Two seconds at 2 units a second could cover 4 units, far more than the text has moved down,
    // so the start is reached with time to spare.
    Frame(input, 120);
    input.keyUp(SDLK_UP);
    Frame(input, 60);
    EXPECT_NEAR(text->GetOffset(), 0.0f, 1e-3f);
    EXPECT_EQ(text->GetState(), cScrollableTextComponent::StateIdle);
}

TEST_F(ScrollWidgetsGlTest, AScrollBarDraggedOverAScrollableTextMovesIt)
{
    zztest::gl::HeadlessContext gl{kWidth, kHeight};
    ASSERT_TRUE(gl.ok());
    cScrollableTextComponent* text = nullptr;
    cGUIScrollBar* bar = nullptr;
    Open("scrolltext", [&](GUI::cGUIComponentGroup& group, const Qv::SharedPointer<cGUIQVMovie>& movie) {
        text = new cScrollableTextComponent(&group, movie, Qv::PureString("Root.Short"), {}, 1);
        bar = new cGUIScrollBar(&group, movie, Qv::PureString("Root.Bar"), 2);
        // The text itself serves as the bar's target, so the bar's drags and buttons act on its
        // offset and the thumb is placed from it.
        bar->SetTarget(text->GetScrollBarTarget());
    });
    zztest::ScriptedInput input;
    // Two lines are 0.4 high and fit into 0.54, so the bar starts disabled. Ten lines then give a
    // maximum of 1.46, and the bar must come on without being opened anew.
    text->SetText(Lines(2), 0, 0);
    Frame(input);
    EXPECT_FALSE(bar->IsBarEnabled()) << "the text fits";
    text->SetText(Lines(10), 0, 0);
    const float max = text->GetMaxOffset();
    ASSERT_NEAR(max, 2.0f - 0.54f, 1e-3f);
    Frame(input);
    ASSERT_TRUE(bar->IsBarEnabled()) << "the text scrolls";
    EXPECT_NEAR(ThumbY(*bar), 1.0f, 1e-3f);

    // The press is on the thumb's own place at the top, where the position is 0, so it does not
    // move the text before the first step.
    int y = PixelY(1.0f);
    input.mouseDown(kTrackX, y);
    Frame(input, 2);
    struct Step {
        float y;
        float share;
    };
    // Shares of the maximum offset: y = 0.5 gives 0.25 * 1.46 = 0.365 units. y = -1.5 is off the
    // track and stays at the end.
    const Step steps[] = {{0.0f, 0.5f}, {-1.0f, 1.0f}, {-1.5f, 1.0f}, {0.5f, 0.25f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.y);
        DragTo(input, kTrackX, y, PixelY(step.y));
        EXPECT_NEAR(text->GetOffset(), step.share * max, 2e-3f);
        EXPECT_NEAR(text->ScrollBar_GetScrollPos(), step.share, 1e-3f);
    }
    input.mouseUp(kTrackX, y);
    Frame(input, 3);
    // The bar's buttons step the text by 0.4 units.
    const float before = text->GetOffset();
    // The last drag left the text at about 0.365, so a step of 0.4 ends near 0.765, well short of
    // the maximum, and shows in full. The text moves within the click; the thumb is checked only
    // after a frame, in which the bar reads its target again.
    bar->m_ButtonTarget.OnClick(cGUIScrollBar::ButtonNext);
    EXPECT_NEAR(text->GetOffset(), before + 0.4f, 1e-3f);
    Frame(input);
    EXPECT_NEAR(ThumbY(*bar), 1.0f - 2.0f * text->ScrollBar_GetScrollPos(), 1e-3f) << "the thumb follows";
}

} // namespace
