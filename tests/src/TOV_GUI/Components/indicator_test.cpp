// The page indicators and the thumb scroll bar on a movie of our own: the
// bar's segments and their squash while the content is dragged, the circle's
// arc and its loading animation, the thumb's length and place, and the
// class names a configuration creates them by.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/IndicatorComponents.h"
#include "TOV_GUI/Components/METROScrollBarComponent.h"
#include "indicator_kit.h"
#include "support/gui/guiframedriver.h"

namespace {

// One step is one frame of the animations below, which run at 30 frames a second, so a clip of ten
// frames takes about ten steps.
constexpr float kIndicatorDt = 1.0f / 30.0f;

// Clips of a third of a second each: 0 show, 1 idle, 2 hide.
const char* const kClips = "length 30\nrate 30\nclip show 0 10\nclip idle 10 20\nclip hide 20 30\n"
                           "node space Seg 0 linear-float\n  key 0 0\n  key 30 0.1\n";
// Ten seconds to read a width (frame = width x 100).
const char* const kSize = "length 300\nrate 30\nclip all 0 300\nnode space Seg 1 linear-float\n  key 0 0\n  key 300 1\n";
// A full circle in three seconds.
const char* const kArc = "length 90\nrate 30\nclip all 0 90\nnode space Seg 2 linear-float\n  key 0 0\n  key 90 1\n";

class IndicatorTest : public widgetkit::MovieTest {
protected:
    void Fill(zzgui::GuiPackages& p) override
    {
        // The expected numbers in the tests come from these sizes: the bar's area is 2.0 wide, the
        // scroll track 2.0 high and the short track only 0.4 high, each centred on its own origin
        // offset.
        p.graphics["indicator_panel.qvm"] = zzgui::modelBytes("rectangle Panel 4 3\n"
                                                               "rectangle BarArea 2.0 0.2 at 0 1 0\n"
                                                               "rectangle TrackArea 0.2 2.0 at 1.5 0 0\n"
                                                               "rectangle ShortArea 0.2 0.4 at -1.5 0 0\n");
        p.graphics["indicator_seg.qvm"] = zzgui::modelBytes("node Seg\n");
        p.graphics["indicator_clips.qva"] = widgetkit::AnimBytes(kClips);
        p.graphics["indicator_size.qva"] = widgetkit::AnimBytes(kSize);
        p.graphics["indicator_arc.qva"] = widgetkit::AnimBytes(kArc);
        // Bar, Scroll and Short share this text. Circle has its own nodes, without an Area or a
        // SizeAnim, and the test for missing nodes depends on that.
        const std::string segment = "Indicator = { Class = cGUIQVModelNode File = indicator_seg.qvm\n"
                                    "  Anim = { Class = cGUIQVAnimNode File = indicator_clips.qva }\n"
                                    "  SizeAnim = { Class = cGUIQVAnimNode File = indicator_size.qva } }\n";
        p.config["indicator_movie.cfg"] =
            "Root = { Class = cGUIQVModelNode File = indicator_panel.qvm\n"
            "  Bar = { Class = cGUIQVModelNode File = indicator_panel.qvm\n"
            "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = BarArea }\n" +
            segment +
            "  }\n"
            "  Circle = { Class = cGUIQVModelNode File = indicator_panel.qvm\n"
            "    Indicator = { Class = cGUIQVModelNode File = indicator_seg.qvm\n"
            "      Anim = { Class = cGUIQVAnimNode File = indicator_arc.qva } }\n"
            "    Loading = { Class = cGUIQVModelNode File = indicator_seg.qvm\n"
            "      Anim = { Class = cGUIQVAnimNode File = indicator_clips.qva } } }\n"
            "  Scroll = { Class = cGUIQVModelNode File = indicator_panel.qvm\n"
            "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = TrackArea }\n" +
            segment +
            "  }\n"
            "  Short = { Class = cGUIQVModelNode File = indicator_panel.qvm\n"
            "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = ShortArea }\n" +
            segment + "  }\n}\n";
    }

    void SetUp() override
    {
        widgetkit::MovieTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before Load uses a shell that may not have been started.
        if (HasFatalFailure())
            return;
        m_Movie = Load("indicator_movie.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }

    static const Qv::Matrix_float& Offset(const cGUIQVMovieNodeOwner& owner)
    {
        // The tests read the translation from this matrix, x at index 12 and y at index 13.
        return dynamic_cast<cGUIQVModelNode*>(owner.GetNode())->GetOffsetMatrix();
    }
    static float Time(const cGUIQVMovieNodeOwner& anim) { return anim.AsAnim()->GetTime(); }

    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

// A scrollable target of a given range size.
class Target : public cGUIScrollBar::cScrollableInterface {
public:
    void SetScrollPos(float p) override { pos = p; }
    float GetScrollPos() const override { return pos; }
    float GetScrollRangeSize() const override { return range; }
    bool IsEnabled() const override { return enabled; }
    void OnNext() override {}
    void OnPrev() override {}

    float pos = 0.0f;
    // The range is the content's length measured in visible lengths: at 4, a quarter is in view,
    // so a track 2.0 long gets a thumb of 0.5. Tests write these fields directly, and the bar
    // learns of it when it next reads its target.
    float range = 4.0f;
    bool enabled = true;
};

} // namespace

TEST_F(IndicatorTest, ConfigurationCreatesTheIndicatorsAndTheBarByName)
{
    for (const char* name : {"cIndicatorHandlerComponent", "cCircleIndicatorHandlerComponent"}) {
        SCOPED_TRACE(name);
        // The lookup goes by text, as a configuration does it, so a renamed or unregistered class
        // fails here.
        const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr);
        EXPECT_TRUE(rti->IsInstanceOf(&cBasicGUIComponent::s_ClassRTI));
        cObjectPtr object = rti->CreateObject();
        ASSERT_NE(object.m_Object, nullptr);
        auto* component = static_cast<GUI::cGUIComponent*>(object.m_Object);
        // The interface is asked for through the component, since both kinds of indicator are
        // driven through this one type.
        cIndicatorInterface* indicator = component->GetInterface<cIndicatorInterface>();
        ASSERT_NE(indicator, nullptr);
        // The interface drives the component it sits in.
        indicator->SetSize(3);
        // The object was created without a movie or a path, so the component's active flag is what
        // shows that the calls arrive.
        indicator->Activate();
        EXPECT_TRUE(component->IsActive());
        indicator->Deactivated();
        EXPECT_FALSE(component->IsActive());
        // The object goes back to the same class entry that created it.
        rti->DestroyObject(object);
    }
    const cClassRTIBase* bar = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cMETROScrollBarComponent"));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsInstanceOf(&cGUIScrollBar::s_ClassRTI));
    const cClassRTIBase* abstract = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cIndicatorInterface"));
    EXPECT_NE(abstract, nullptr) << "registered, abstract";
}

TEST_F(IndicatorTest, BarSegmentsFollowThePageCount)
{
    // The area is 2.0 wide, so a page's share is 2 / size and its centre is -1 + (selected + 0.5)
    // * 2 / size. For page 2 of 4 that is -1 + 2.5 * 0.5 = 0.25. With ten pages the share of 0.2
    // is drawn 0.34 wide, but the centre still follows the share: -1 + 9.5 * 0.2 = 0.9.
    struct Case {
        int size;
        int selected;
        float x;         // the segment's centre from the area's centre
        float width;     // the width SizeAnim shows
        bool shown;      // the component's node
        bool segment;    // the segment
    };
    const Case cases[] = {
        {4, 2, 0.25f, 0.5f, true, true},
        {4, 0, -0.75f, 0.5f, true, true},
        {10, 9, 0.9f, 0.34f, true, true}, // the size limit, not 0.2
        {2, 5, 0.0f, 0.0f, true, false},  // outside the pages
        {1, 0, 0.0f, 0.0f, false, false}, // one page shows nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " pages, page " + std::to_string(c.selected));
        cIndicatorHandlerComponent bar(nullptr, m_Movie, Qv::PureString("Root.Bar"), 1);
        bar.PostInitialize();
        EXPECT_FALSE(widgetkit::Visible(bar.GetOwner())) << "hidden until activated";
        cIndicatorInterface& indicator = bar.GetIndicator();
        // Count and page are given before activation, so the segment is already in place when it
        // first appears.
        indicator.SetSize(c.size);
        indicator.SetSelected(c.selected);
        indicator.Activate();
        EXPECT_EQ(widgetkit::Visible(bar.GetOwner()), c.shown);
        // With a single page the whole component stays hidden, so there is no segment left to
        // check.
        if (c.size < 2)
            continue;
        EXPECT_EQ(widgetkit::Visible(bar.m_Indicator), c.segment);
        if (!c.segment)
            continue;
        EXPECT_NEAR(Offset(bar.m_Indicator)[12], c.x, 1e-5f);
        // Width is read back through the animation's time: 0.5 stands at frame 50, which is 50 /
        // 30 = 1.667 s.
        EXPECT_NEAR(Time(bar.m_SizeAnim), c.width * 100.0f / 30.0f, 1e-4f);
        EXPECT_TRUE(bar.m_Anim.AsAnim()->m_Playing && bar.m_Anim.AsAnim()->m_Loop) << "idle loops";
        indicator.Deactivated();
    }
}

TEST_F(IndicatorTest, BarSlidesToANewPageOnceAndNotForTheSamePage)
{
    cIndicatorHandlerComponent bar(nullptr, m_Movie, Qv::PureString("Root.Bar"), 1);
    bar.PostInitialize();
    bar.SetSize(4);
    bar.SetSelected(0);
    bar.Activate();
    bar.SetSelected(2);
    EXPECT_EQ(bar.GetState(), cIndicatorHandlerComponent::StateHiding);
    EXPECT_NEAR(Offset(bar.m_Indicator)[12], -0.75f, 1e-5f) << "stays while it hides";
    int frames = 0;
    // The movie is processed before the update, so the bar sees a clip that has just ended. The
    // limit of 100 frames keeps a stuck state from hanging the test.
    while (bar.GetState() != cIndicatorHandlerComponent::StateIdle && frames < 100) {
        Frames(1, kIndicatorDt);
        bar.Update(kIndicatorDt);
        ++frames;
    }
    EXPECT_EQ(bar.GetState(), cIndicatorHandlerComponent::StateIdle);
    // Hide and show take ten frames each. More than 15 cannot be reached by one of them alone, and
    // it leaves some slack around the 20 expected.
    EXPECT_GT(frames, 15) << "the hide and show clips played";
    EXPECT_NEAR(Offset(bar.m_Indicator)[12], 0.25f, 1e-5f);
    EXPECT_TRUE(bar.m_Anim.AsAnim()->m_Loop);

    const float idleTime = Time(bar.m_Anim);
    // Choosing the page already shown must not restart the idle clip. No frame runs in between, so
    // the two times can be compared exactly.
    bar.SetSelected(2);
    EXPECT_EQ(bar.GetState(), cIndicatorHandlerComponent::StateIdle);
    EXPECT_EQ(Time(bar.m_Anim), idleTime);

    // While dragged, selections wait for the drag's end.
    bar.SetPosition(1.0f, 4.0f);
    bar.SetSelected(3);
    // The drag began with SetPosition above, so page 3 is not taken over and the earlier page is
    // still reported.
    EXPECT_EQ(bar.GetSelected(), 2);
    bar.OnScrollFinished();
    EXPECT_EQ(bar.GetState(), cIndicatorHandlerComponent::StateIdle);
}

TEST_F(IndicatorTest, DragSquashesTheSegmentPastEitherEnd)
{
    cIndicatorHandlerComponent bar(nullptr, m_Movie, Qv::PureString("Root.Bar"), 1);
    bar.PostInitialize();
    bar.SetSize(4);
    bar.SetSelected(1);
    bar.Activate();
    // Clip 0 runs 0 .. 1/3 s, clip 2 runs 2/3 .. 1 s.
    struct Case {
        // The dragged centre is c = position / range * 2, measured from the area's left edge, and
        // the segment is 0.5 wide. Its x is c - 1, held between -0.75 and 0.75. Clip 0 covers c
        // from -0.25 to 0.25: at c = 0 it is halfway, 1/6 s. Clip 2 covers 1.75 to 2.25: at c = 2
        // it is halfway, 2/3 + 1/6 s. Beyond those limits the time stays at the clip's end.
        float position;
        float range;
        float x;
        float time; // of Anim, below 0 when it plays the idle clip
    };
    const Case cases[] = {
        {0.0f, 4.0f, -0.75f, 1.0f / 6.0f},   // c = 0: held at the start, clip 0 halfway
        {-0.5f, 4.0f, -0.75f, 0.0f},         // c = -0.25: clip 0 at its start
        {-3.0f, 4.0f, -0.75f, 0.0f},         // further: still the start
        {2.0f, 4.0f, 0.0f, -1.0f},           // inside: follows, idle
        {4.0f, 4.0f, 0.75f, 2.0f / 3.0f + 1.0f / 6.0f}, // c = W: clip 2 halfway
        {9.0f, 4.0f, 0.75f, 1.0f},           // far past: clip 2 at its end
        {3.0f, 0.0f, -0.75f, 1.0f / 6.0f},   // no range: at the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position) + " of " + std::to_string(c.range));
        // One bar serves every case in turn, so each call has to set place, clip and time afresh,
        // whatever the previous case left behind.
        bar.SetPosition(c.position, c.range);
        EXPECT_EQ(bar.GetState(), cIndicatorHandlerComponent::StateDragged);
        EXPECT_NEAR(Offset(bar.m_Indicator)[12], c.x, 1e-5f);
        // The width stays at 0.5 during a drag, frame 50; the squash comes from the other
        // animation.
        EXPECT_NEAR(Time(bar.m_SizeAnim), 50.0f / 30.0f, 1e-4f);
        if (c.time >= 0.0f) {
            // Past an end the clip is held at a time worked out from the position. If it were
            // playing, the segment would move on without the finger.
            EXPECT_FALSE(bar.m_Anim.AsAnim()->m_Playing);
            EXPECT_NEAR(Time(bar.m_Anim), c.time, 1e-4f);
        } else {
            EXPECT_TRUE(bar.m_Anim.AsAnim()->m_Playing);
        }
    }
}

TEST_F(IndicatorTest, CircleTurnsItsArcAndLoadsOnce)
{
    cCircleIndicatorHandlerComponent circle(nullptr, m_Movie, Qv::PureString("Root.Circle"), 2);
    circle.PostInitialize();
    cIndicatorInterface& indicator = circle.GetIndicator();
    indicator.SetSize(3);
    indicator.SetSelected(1);
    indicator.Activate();
    ASSERT_TRUE(widgetkit::Visible(circle.m_Indicator));
    // The arc animation draws the full circle in 3 s, so one page of three stands at 1 s.
    EXPECT_NEAR(Time(circle.m_IndicatorAnim), 1.0f, 1e-4f) << "a third of the circle";
    // Page 1 of 3 stands at -120 degrees about z: the x axis turns to
    // (cos -120°, sin -120°).
    const Qv::Matrix_float& m = Offset(circle.m_Indicator);
    // Turning the x axis by the matrix gives the angle as a cosine and a sine, which can be
    // compared without taking the angle out of the matrix.
    const Qv::Vector3_float x = m.transformVector(Qv::Tuple3_float{1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(x.x, -0.5f, 1e-4f);
    EXPECT_NEAR(x.y, -std::sqrt(3.0f) / 2.0f, 1e-4f);

    indicator.SetPosition(1.0f, 4.0f); // a quarter turn
    // Position 1 of 4 is a quarter, or -90 degrees, so the x axis ends up at (0, -1).
    const Qv::Vector3_float q = Offset(circle.m_Indicator).transformVector(Qv::Tuple3_float{1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_NEAR(q.y, -1.0f, 1e-4f);

    // Loading: the intro starts once, however often it is asked for.
    indicator.SetLoading(true);
    EXPECT_EQ(circle.GetState(), cCircleIndicatorHandlerComponent::StateLoadingIn);
    // Arc and loading animation take turns: one is hidden as soon as the other is shown.
    EXPECT_FALSE(widgetkit::Visible(circle.m_Indicator));
    EXPECT_TRUE(widgetkit::Visible(circle.m_Loading));
    // Three frames move the intro off its start, so a restart by the second request would show as
    // a smaller time.
    Frames(3, kIndicatorDt);
    const float t = Time(circle.m_LoadingAnim);
    EXPECT_GT(t, 0.0f);
    indicator.SetLoading(true);
    EXPECT_EQ(Time(circle.m_LoadingAnim), t);
    // Pages given while loading wait for its end.
    indicator.SetSelected(2);
    // Twenty frames are twice the ten-frame intro, so it has ended and the looping clip has taken
    // over.
    for (int i = 0; i < 20; ++i) {
        Frames(1, kIndicatorDt);
        circle.Update(kIndicatorDt);
    }
    EXPECT_EQ(circle.GetState(), cCircleIndicatorHandlerComponent::StateLoading);
    EXPECT_TRUE(circle.m_LoadingAnim.AsAnim()->m_Loop);
    indicator.SetLoading(false);
    // Loading does not stop at once: its closing clip plays first, and the page returns only when
    // that has ended.
    EXPECT_EQ(circle.GetState(), cCircleIndicatorHandlerComponent::StateLoadingOut);
    for (int i = 0; i < 20; ++i) {
        Frames(1, kIndicatorDt);
        circle.Update(kIndicatorDt);
    }
    EXPECT_EQ(circle.GetState(), cCircleIndicatorHandlerComponent::StatePage);
    EXPECT_FALSE(widgetkit::Visible(circle.m_Loading));
    EXPECT_TRUE(widgetkit::Visible(circle.m_Indicator));
    // Page 2 was chosen during loading and is applied now: 2 * -120 = -240 degrees, whose cosine
    // is -0.5 and whose sine is +0.866.
    const Qv::Vector3_float p2 = Offset(circle.m_Indicator).transformVector(Qv::Tuple3_float{1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(p2.x, -0.5f, 1e-4f) << "page 2 at -240 degrees";
    EXPECT_NEAR(p2.y, std::sqrt(3.0f) / 2.0f, 1e-4f);
}

TEST_F(IndicatorTest, ThumbLengthAndPlaceFollowTheTarget)
{
    struct Case {
        // The track is 2.0 long, so the thumb's own length is 2 / range, drawn at least 0.5 long.
        // Its centre is y = 1 - length / 2 - pos * (2 - length), using the undrawn length. Range
        // 100 gives 0.02, hence 0.99 at the top, and range 4 gives 0.5, hence 0.75. At a range of
        // 1 or less there is nothing to scroll.
        float range;
        float pos;
        bool thumb;
        float drawn;
        float y;
    };
    const Case cases[] = {
        {4.0f, 0.0f, true, 0.5f, 0.75f},     // thumb 0.5 at the top
        {4.0f, 1.0f, true, 0.5f, -0.75f},    // at the bottom
        {100.0f, 0.0f, true, 0.5f, 0.99f},   // drawn 0.5, placed as 0.02 long
        {100.0f, 1.0f, true, 0.5f, -0.99f},
        {1.5f, 0.5f, true, 2.0f / 1.5f, 0.0f},
        {1.0f, 0.5f, false, 0.0f, 0.0f},     // the content fits: no thumb
        {0.0f, 0.5f, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("range " + std::to_string(c.range) + " at " + std::to_string(c.pos));
        // The target is declared before the bar, so it outlives the bar that refers to it.
        Target target;
        target.range = c.range;
        target.pos = c.pos;
        cMETROScrollBarComponent bar(nullptr, m_Movie, Qv::PureString("Root.Scroll"), 3);
        bar.PostInitialize();
        bar.SetTarget(&target);
        bar.Activate();
        // The bar is enabled even in the cases without a thumb, because that follows the target
        // and not the content's length.
        EXPECT_TRUE(bar.IsBarEnabled());
        EXPECT_EQ(widgetkit::Visible(bar.m_Indicator), c.thumb);
        if (!c.thumb)
            continue;
        EXPECT_NEAR(bar.GetThumbLength(), c.drawn, 1e-5f);
        // The drawn length is shown, not the computed one: 0.5 is frame 50 or 1.667 s, and 1.333
        // is frame 133.3 or 4.444 s.
        EXPECT_NEAR(Time(bar.m_SizeAnim), c.drawn * 100.0f / 30.0f, 1e-4f);
        EXPECT_NEAR(Offset(bar.m_Indicator)[13], c.y, 1e-5f);
        bar.Deactivate();
        bar.Deactivated();
        EXPECT_FALSE(widgetkit::Visible(bar.m_Indicator));
    }
}

TEST_F(IndicatorTest, ThumbIgnoresTinyChangesAndFollowsItsTarget)
{
    Target target;
    cMETROScrollBarComponent bar(nullptr, m_Movie, Qv::PureString("Root.Scroll"), 3);
    bar.PostInitialize();
    // Activating without a target is allowed; the bar then stays disabled and its thumb hidden.
    bar.Activate();
    EXPECT_FALSE(bar.IsBarEnabled()) << "no target";
    EXPECT_FALSE(widgetkit::Visible(bar.m_Indicator));
    bar.SetTarget(&target);
    // The bar is already active, so the new target takes effect at once, without an update.
    EXPECT_TRUE(bar.IsBarEnabled());
    EXPECT_TRUE(widgetkit::Visible(bar.m_Indicator));
    EXPECT_NEAR(Offset(bar.m_Indicator)[13], 0.75f, 1e-5f);

    bar.SetScrollPos(0.0005f);
    EXPECT_NEAR(Offset(bar.m_Indicator)[13], 0.75f, 1e-6f) << "0.0005 does not move it";
    // The small step is not stored either, so the last position is still exactly 0.
    EXPECT_EQ(bar.GetLastScrollPos(), 0.0f);
    target.pos = 0.5f;
    // The target's position was changed behind the bar's back, and this update picks it up:
    // halfway along the track is y = 0.
    bar.Update(kIndicatorDt); // the base follows the target
    EXPECT_NEAR(Offset(bar.m_Indicator)[13], 0.0f, 1e-5f);
    EXPECT_EQ(bar.GetLastScrollPos(), 0.5f);

    // A target that disables itself is noticed at the next update, which also takes the thumb
    // away.
    target.enabled = false;
    bar.Update(kIndicatorDt);
    EXPECT_FALSE(bar.IsBarEnabled());
    EXPECT_FALSE(widgetkit::Visible(bar.m_Indicator));
    bar.SetTarget(nullptr);
    // The target is enabled again while detached, so the bar has to read its state when it is
    // attached, as no update follows.
    target.enabled = true;
    bar.SetTarget(&target);
    EXPECT_TRUE(bar.IsBarEnabled());
}

TEST_F(IndicatorTest, ThumbOnAnAreaNoLongerThanItselfGivesTheTop)
{
    Target target;
    target.range = 4.0f;
    cMETROScrollBarComponent bar(nullptr, m_Movie, Qv::PureString("Root.Short"), 4);
    bar.PostInitialize();
    bar.SetTarget(&target);
    bar.Activate();
    // A quarter of the 0.4 track would be 0.1, which is raised to the least length of 0.5. The
    // thumb is then longer than its track and the way left to travel is -0.1.
    EXPECT_NEAR(bar.GetThumbLength(), 0.5f, 1e-6f);
    const float pos = bar.GetTouchPosFromArea();
    EXPECT_EQ(pos, 0.0f) << "0.4 high with a 0.5 thumb: nothing to divide by";
}

TEST_F(IndicatorTest, MissingNodesLeaveTheComponentsInertWithALogLine)
{
    // Capturing starts before the component is built, so the first error kept is the one about the
    // missing node.
    widgetkit::ErrorCapture capture;
    cIndicatorHandlerComponent bar(nullptr, m_Movie, Qv::PureString("Root.Circle"), 1);
    bar.PostInitialize();
    ASSERT_FALSE(capture.m_Errors.empty());
    EXPECT_NE(capture.m_Errors[0].find("\"Area\""), std::string::npos) << capture.m_Errors[0];
    // With no area to place a segment in, each of these calls has to return quietly. They follow
    // the order of normal use, from the page count to deactivation.
    bar.SetSize(4);
    bar.SetSelected(1);
    bar.Activate();
    bar.SetPosition(1.0f, 4.0f);
    bar.Update(kIndicatorDt);
    bar.Deactivated();

    Target target;
    // The same path serves here because the scroll bar needs an Area as well.
    cMETROScrollBarComponent scroll(nullptr, m_Movie, Qv::PureString("Root.Circle"), 2);
    scroll.PostInitialize();
    scroll.SetTarget(&target);
    scroll.Activate();
    scroll.Update(kIndicatorDt);
    // A missing area gives the same answer, 0, as one too short for its thumb.
    EXPECT_EQ(scroll.GetTouchPosFromArea(), 0.0f);
    scroll.Deactivated();
}
