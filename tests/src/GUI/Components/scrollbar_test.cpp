// Scroll bars and scrollable texts by their class names, their touch areas
// as their touch receivers, and a bar whose movie lacks its track.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/Components/GUIScrollBar.h"
#include "GUI/Components/ScrollableTextComponent.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "Movie/movietest.h"
#include "widgetpanels.h"

namespace {

// Checks that widgets made through the class registry hand out their own touch member as touch
// receiver, and that a bar built over an incomplete movie node still gets through its life cycle.
// The first test creates objects by name and compares interface pointers; the second loads a panel
// movie, attaches a recording target and drives the bar from PostInitialize to Deactivated.
class ScrollBarTest : public movietest::MovieNodeTest {};

} // namespace

TEST_F(ScrollBarTest, ConfigurationMakesTheBarsAndTheScrollableTextByName)
{
    struct Case {
        const char* name;
        const cClassRTIBase* base;
    };
    const Case cases[] = {
        {"cGUIScrollBar", &cBasicGUIComponent::s_ClassRTI},
        {"cGUIAnimatedScrollBar", &cGUIScrollBar::s_ClassRTI},
        {"cScrollableTextComponent", &cBasicGUIComponent::s_ClassRTI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(c.name);
        ASSERT_NE(rti, nullptr);
        EXPECT_TRUE(rti->IsInstanceOf(c.base));
        // The object goes back through DestroyObject of the same class entry at the end of each
        // pass.
        cObjectPtr object = rti->CreateObject();
        ASSERT_NE(object.m_Object, nullptr);
        auto* component = static_cast<GUI::cGUIComponent*>(object.m_Object);
        GUI::cGUITouchInputHandler* receiver = component->GetInterface<GUI::cGUITouchInputHandler>();
        if (std::string(c.name) == "cScrollableTextComponent") {
            EXPECT_EQ(receiver, &static_cast<cScrollableTextComponent*>(component)->GetTouchNode());
        } else {
            EXPECT_EQ(receiver, &static_cast<cGUIScrollBar*>(component)->GetTouchArea());
        }
        rti->DestroyObject(object);
    }
}

TEST_F(ScrollBarTest, ABarWithoutItsTrackStaysInertWithOneLogLine)
{
    auto material = widgetpanels::WritePanel("scrollbar");
    Qv::SharedPointer<cGUIQVMovie> movie = Load("scrollbar_widgets.cfg", "");
    ASSERT_TRUE(movie->IsLoaded());
    movie->Show();
    // Declared outside the inner scope so that the target outlives the bar that is given its
    // address; the bar is destroyed before the movie is hidden.
    widgetpanels::RecordingTarget target;
    {
        movietest::GuiLogCapture capture;
        cGUIScrollBar bar(nullptr, movie, Qv::PureString("Root.NoTrack"), 1);
        bar.PostInitialize();
        // A fatal check, because the next line reads entry 0 and must not run on an empty list.
        ASSERT_FALSE(capture.m_Errors.empty());
        EXPECT_NE(capture.m_Errors[0].find("\"Bar\""), std::string::npos) << capture.m_Errors[0];
        EXPECT_TRUE(bar.GetThumb().IsValid());
        EXPECT_FALSE(bar.GetTrack().IsValid());
        bar.SetTarget(&target);
        bar.Activate();
        bar.Update(0.1f);
        bar.SetScrollPos(0.5f);
        EXPECT_TRUE(bar.IsBarEnabled()) << "follows its target";
        EXPECT_EQ(bar.GetTouchPosFromArea(), 1.0f) << "no area: the top";
        bar.Deactivate();
        bar.Deactivated();
    }
    movie->Hide();
}
