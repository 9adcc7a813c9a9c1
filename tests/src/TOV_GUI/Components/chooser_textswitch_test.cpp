// The METRO text switch: options measured into a strip, the reference
// option under the window's edge (opaque, the others at half alpha), a tap
// on another option sliding to it with the press sound, a tap on the
// reference doing nothing, GoToIndex, user data, and a switch following a
// linked one.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GUI/GUIInputData.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/METROTextSwitch.h"
#include "base/format.h"
#include "indicator_kit.h"
#include "support/gui/guiframedriver.h"
#include "tovwidgets.h"

namespace {

using tovwidgets::kDt;

class TextSwitchTest : public widgetkit::MovieTest {
protected:
    void Fill(zzgui::GuiPackages& p) override
    {
        p.graphics["chooser_switch.qvm"] = zzgui::modelBytes("rectangle SwitchArea 3.0 0.5\n");
        const std::string node = " = { Class = cGUIQVModelNode File = chooser_switch.qvm\n"
                                 "    Area = { Class = cGUIQVRectangleAreaNode Rectangle = SwitchArea }\n"
                                 "    Sample = { Class = cGUIQVDynamicTextNode Rectangle = SwitchArea "
                                 "Font = gui_sans.fnt FontSize = 20 } }\n";
        p.config["chooser_switch.cfg"] = "Root = { Class = cGUIQVModelNode File = chooser_switch.qvm\n"
                                         "  Switch" + node + "  Follower" + node + "}\n";
    }

    void SetUp() override
    {
        widgetkit::MovieTest::SetUp();
        if (HasFatalFailure())
            return;
        m_Strings = std::make_unique<widgetkit::TestStrings>("<UTF-8>\n[SW_ALL] {All}\n[SW_FRIENDS] {Friends}\n");
        m_Movie = Load("chooser_switch.cfg");
        ASSERT_TRUE(m_Movie->IsLoaded());
    }
    void TearDown() override
    {
        m_Group.reset();
        m_Strings.reset();
        widgetkit::MovieTest::TearDown();
    }

    cMETROTextSwitch* Make(const char* path)
    {
        auto* sw = new cMETROTextSwitch(m_Group.get(), m_Movie, Qv::PureString(path), 4);
        sw->PostInitialize();
        sw->AddOption(Qv::PureString("SW_ALL"), 100);
        sw->AddOption(Qv::PureString("SW_FRIENDS"), 200);
        Qv::Ucs2 text;
        text.format(Qv::PureString("%n"), Qv::PureString("Country"));
        sw->AddTextOption(text, 300);
        sw->Activate();
        return sw;
    }
    void Settle(cMETROTextSwitch* sw)
    {
        for (int i = 0; i < 300 && sw->GetState() != cDialSwitchBaseComponent::eState_Idle; ++i)
            sw->Update(kDt);
    }
    // A tap at x (the area's units from its centre) on the switch's held
    // touch.
    static GUI::sGestureData Tap(cMETROTextSwitch* sw, float x)
    {
        sw->GetTouchArea().m_TouchId = 3;
        GUI::sGestureData g;
        g.m_TouchId = 3;
        g.m_Type = GUI::GESTURE_TAP;
        g.m_Flags = GUI::sGestureData::FlagRayValid;
        g.m_RayOrigin[0] = x;
        g.m_RayOrigin[2] = 5.0f;
        g.m_RayDirection[2] = -10.0f;
        return g;
    }

    std::unique_ptr<GUI::cGUIComponentGroup> m_Group = std::make_unique<GUI::cGUIComponentGroup>();
    std::unique_ptr<widgetkit::TestStrings> m_Strings;
    Qv::SharedPointer<cGUIQVMovie> m_Movie;
};

} // namespace

TEST_F(TextSwitchTest, OptionsLineUpAndTheEdgeOptionIsTheReference)
{
    const cClassRTIBase* rti = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString("cMETROTextSwitch"));
    ASSERT_NE(rti, nullptr);
    EXPECT_TRUE(rti->IsInstanceOf(&cLinearSwitchBaseComponent::s_ClassRTI));

    cMETROTextSwitch* sw = Make("Root.Switch");
    ASSERT_EQ(sw->GetOptionNum(), 3);
    float start = 0.0f;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Qv::Point2_float info = sw->GetOptionInfo(i);
        EXPECT_NEAR(info.x, start, 1e-5f) << "each starts where the one before ends";
        EXPECT_GT(info.y, cMETROTextSwitch::TextMargin) << "measured text plus 0.3";
        start += info.y;
    }
    // "Friends" measures wider than "All".
    EXPECT_GT(sw->GetOptionInfo(1).y, sw->GetOptionInfo(0).y);
    EXPECT_EQ(sw->GetPosition(), 0.0f);
    EXPECT_EQ(sw->GetReferenceOptionIndex(), 0);
    ASSERT_GE(sw->GetVisibleOptions().getCount(), 2);
    EXPECT_EQ(sw->GetVisibleAlpha(0), 1.0f);
    EXPECT_EQ(sw->GetVisibleAlpha(1), 0.5f);
    EXPECT_EQ(sw->GetUserData(1), 200);
    EXPECT_EQ(sw->GetUserData(3), -1);
    EXPECT_EQ(sw->GetUserData(-1), -1);
}

TEST_F(TextSwitchTest, ATapSlidesToAnotherOptionWithTheSoundAndNotToTheReference)
{
    widgetkit::SoundRecorder sounds;
    cMETROTextSwitch* sw = Make("Root.Switch");
    // The window's left edge is at -1.5; the texts start 0.03 x 3.0 in.
    const float inset = 0.03f * 3.0f;
    GUI::sGestureData onReference = Tap(sw, -1.5f + inset + 0.05f);
    sw->OnGesture(onReference);
    EXPECT_NE(onReference.m_Flags & GUI::sGestureData::FlagClaimed, 0u);
    EXPECT_EQ(sw->GetState(), cDialSwitchBaseComponent::eState_Idle);
    EXPECT_TRUE(sounds.m_Played.empty());

    const Qv::Point2_float second = sw->GetOptionInfo(1);
    GUI::sGestureData onSecond = Tap(sw, -1.5f + inset + second.x + second.y * 0.5f);
    sw->OnGesture(onSecond);
    EXPECT_EQ(sw->GetState(), cDialSwitchBaseComponent::eState_Snap);
    EXPECT_EQ(sounds.m_Played, (std::vector<std::string>{"gomb_megnyomas"}));
    Settle(sw);
    EXPECT_EQ(sw->GetState(), cDialSwitchBaseComponent::eState_Idle);
    EXPECT_NEAR(sw->GetPosition(), second.x, 1e-3f);
    EXPECT_EQ(sw->GetReferenceOptionIndex(), 1);

    // GoToIndex slides without a sound, also to the option on show.
    sw->GoToIndex(2);
    Settle(sw);
    EXPECT_EQ(sw->GetReferenceOptionIndex(), 2);
    sw->GoToIndex(2);
    EXPECT_EQ(sw->GetState(), cDialSwitchBaseComponent::eState_Snap);
    Settle(sw);
    EXPECT_EQ(sounds.m_Played.size(), 1u);
    sw->Deactivated();
}

TEST_F(TextSwitchTest, AFollowerTracksTheSameUserData)
{
    cMETROTextSwitch* leader = Make("Root.Switch");
    cMETROTextSwitch* follower = new cMETROTextSwitch(m_Group.get(), m_Movie, Qv::PureString("Root.Follower"), 5);
    follower->PostInitialize();
    // The follower lists the leader's second and third option only.
    follower->AddOption(Qv::PureString("SW_FRIENDS"), 200);
    Qv::Ucs2 text;
    text.format(Qv::PureString("%n"), Qv::PureString("Country"));
    follower->AddTextOption(text, 300);
    follower->Activate();
    follower->SetLinkedSwitch(leader);
    leader->SetLinkedSwitch(follower);

    leader->GoToIndex(1);
    follower->StartLinkedSwitch();
    Settle(leader);
    follower->Update(kDt);
    EXPECT_NEAR(follower->GetPosition(), follower->GetOptionInfo(0).x, 1e-3f);
    EXPECT_EQ(follower->GetReferenceOptionIndex(), 0);
    follower->LinkedSwitchFinished();
    EXPECT_EQ(follower->GetState(), cDialSwitchBaseComponent::eState_Idle);

    // Half-way from the leader's first option to its second: the follower
    // has nothing for the first, so it stays put at the start of its own.
    leader->GoToIndex(0);
    Settle(leader);
    follower->StartLinkedSwitch();
    follower->Update(kDt);
    EXPECT_EQ(leader->GetReferenceOptionIndex(), 0);
    EXPECT_NEAR(follower->GetPosition(), follower->GetOptionInfo(0).x, 1e-3f) << "no user data 100: not followed";
    follower->LinkedSwitchFinished();
}
