// The touch plunger's hint in the program's HUD movie ("ingame_hud.cfg",
// "Root.PlungerHelp"): when it shows, what hides it, its states, and where
// the side's root stands. The display is 1024 x 768.
#include <gtest/gtest.h>

#include <memory>

#include "GUI/Movie/GUIQVMovieNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "Process/QanGameServer/Config/QGSOnlineConfigBase.h"
#include "buttontest.h"
#include "CFrond/WYN/Input/controller.h"
#include "plunger_kit.h"
#include "scene/space.h"
#include "support/gui/screenservices.h"

namespace {

using plungertest::Finger;
using plungertest::PlungerFixture;

constexpr float kHintDt = 0.1f;
namespace Parameters = PlatformLib::GameServerTelemetryParameters;

class PlungerHintTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "ingame_hud.cfg"; }

    void SetUp() override
    {
        buttontest::ButtonTest::SetUp();
        m_Fixture = std::make_unique<PlungerFixture>();
        m_Helper.Set(m_Movie, Qv::PureString("Root.PlungerHelp"));
        ASSERT_TRUE(m_Helper.IsValid());
    }
    void TearDown() override
    {
        m_Group.reset();
        m_Input.reset();
        m_Fixture.reset();
        buttontest::ButtonTest::TearDown();
    }
    // A running game on a launcher of the mode (1 left, 2 right); the plunger built, given
    // the hint node and activated.
    void StartWith(Qv::s64 mode)
    {
        m_Fixture->AddControl(0, "Plunger", mode, true);
        m_Fixture->tables[0].running = true;
        m_Plunger = new cSimpleInGamePlunger(m_Group.get(), 3, 0);
        m_Group->Initialize();
        m_Group->PostInitialize();
        m_Input = std::make_unique<GUI::cGUITouchHandler>();
        m_Input->AddEventHandler(m_Plunger->GetTouchInterface());
        m_Plunger->SetHelperNode(m_Helper);
        m_Group->Activate();
    }
    void Step(Finger* finger = nullptr)
    {
        PlungerFixture::ClearNodes();
        controller.nodes[0].viewHeld = m_ViewHeld;
        if (finger)
            finger->Hold();
        m_Input->Update(kHintDt);
        m_Group->Update(kHintDt);
        m_Movie->Process(kHintDt);
    }
    static bool Visible(const cGUIQVMovieNodeOwner& owner)
    {
        return owner.GetNode() && owner.GetNode()->IsVisible();
    }
    cGameGUIQVAnim* SideAnim(const char* name) const { return Child(name).AsAnim(); }
    cGUIQVMovieNodeOwner Child(const char* name) const
    {
        cGUIQVMovieNodeOwner owner;
        owner.Set(m_Movie, m_Helper.FindNodeByName(Qv::PureString(name)));
        return owner;
    }

    std::unique_ptr<PlungerFixture> m_Fixture;
    std::unique_ptr<GUI::cGUITouchHandler> m_Input;
    cGUIQVMovieNodeOwner m_Helper;
    cSimpleInGamePlunger* m_Plunger = nullptr;
    Qv::u8 m_ViewHeld = 0;
};

TEST_F(PlungerHintTest, TheHintNodeBindsItsSidesAndKeepsItsOwnVisibility)
{
    StartWith(2);
    EXPECT_TRUE(m_Plunger->GetHelperRoot().IsValid());
    EXPECT_TRUE(m_Helper.GetNode()->HasFlag(eGUIMovieNodeFlag_OwnVisibility));
    EXPECT_FALSE(Visible(m_Helper));

    // A node without the right side's nodes, or an invalid owner: no hint.
    cGUIQVMovieNodeOwner root;
    root.Set(m_Movie, Qv::PureString("Root"));
    m_Plunger->SetHelperNode(root);
    EXPECT_FALSE(m_Plunger->GetHelperRoot().IsValid());
    m_Plunger->SetHelperNode(m_Helper);
    EXPECT_TRUE(m_Plunger->GetHelperRoot().IsValid());
    m_Plunger->SetHelperNode(cGUIQVMovieNodeOwner());
    EXPECT_FALSE(m_Plunger->GetHelperRoot().IsValid());
    // Without a hint the frames run as before.
    Step();
    Step();
    EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperWaiting);
}

TEST_F(PlungerHintTest, TheHintShowsOnlyAfterTheDelayOfIdlePlayWithALauncher)
{
    zzgui::ServerParameter<float> delay(Parameters::ParameterPlungerHelperAppaerTimer(), 0.45f);
    // The delay is read when the plunger is made.
    StartWith(2);
    EXPECT_FLOAT_EQ(m_Plunger->GetHelperCountdown(), 0.45f);

    // No game: the countdown waits.
    m_Fixture->tables[0].running = false;
    for (int i = 0; i < 8; ++i)
        Step();
    EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperWaiting);
    EXPECT_FLOAT_EQ(m_Plunger->GetHelperCountdown(), 0.45f);

    // A game: the launcher is chosen on its first frame and the countdown
    // runs from then on; four frames of 0.1 s stay below the delay, the
    // fifth reaches it.
    m_Fixture->tables[0].running = true;
    for (int i = 0; i < 4; ++i) {
        Step();
        EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperWaiting) << i;
        EXPECT_FALSE(Visible(m_Helper));
    }
    Step();
    EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperShown);
    EXPECT_TRUE(Visible(m_Helper));
    EXPECT_TRUE(Visible(Child("RootRight")));
    EXPECT_FALSE(Visible(Child("RootLeft")));
    cGameGUIQVAnim* anim = SideAnim("AnimRight");
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->m_Playing);
    EXPECT_TRUE(anim->m_Loop);
    // The countdown starts again at the delay for the next time.
    EXPECT_FLOAT_EQ(m_Plunger->GetHelperCountdown(), 0.45f);
}

TEST_F(PlungerHintTest, PullingTheViewButtonOrLosingTheLauncherHideIt)
{
    enum What { Pull, View, NoLauncher };
    for (What what : {Pull, View, NoLauncher}) {
        SCOPED_TRACE(int(what));
        m_Group = std::make_unique<buttontest::RecordingGroup>();
        m_Fixture.reset();
        m_Fixture = std::make_unique<PlungerFixture>();
        m_ViewHeld = 0;
        StartWith(2);
        for (int i = 0; i < 20 && m_Plunger->GetHelperState() != cInGamePlungerBase::HelperShown; ++i)
            Step();
        ASSERT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperShown);
        Finger finger(*m_Input, 1);
        if (what == Pull)
            finger.Down(800, 500);
        if (what == View)
            m_ViewHeld = 1;
        if (what == NoLauncher)
            PlungerFixture::SetEnabled(m_Plunger->GetLauncher(0).controller, false);
        Step(&finger);
        EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperHidden);
        EXPECT_FALSE(Visible(Child("RootRight")));
        cGameGUIQVAnim* anim = SideAnim("AnimRight");
        ASSERT_NE(anim, nullptr);
        EXPECT_FALSE(anim->m_Playing);
        // Hidden returns to waiting on the next frame.
        Step(&finger);
        EXPECT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperWaiting);
        finger.Up();
    }
}

TEST_F(PlungerHintTest, TheSideRootStandsAtTheBottomCornerOfTheLaunchersSide)
{
    struct Case {
        Qv::s64 mode;
        const char* root;
        const char* other;
        float z;
    };
    // 1024 x 768: half the display is 5.12 by 3.84 units.
    const Case cases[] = {{2, "RootRight", "RootLeft", -5.12f}, {1, "RootLeft", "RootRight", 5.12f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        m_Group = std::make_unique<buttontest::RecordingGroup>();
        m_Fixture.reset();
        m_Fixture = std::make_unique<PlungerFixture>();
        zzgui::ServerParameter<float> delay(Parameters::ParameterPlungerHelperAppaerTimer(), 0.0f);
        StartWith(c.mode);
        Step();
        Step();
        ASSERT_EQ(m_Plunger->GetHelperState(), cInGamePlungerBase::HelperShown);
        cGUIQVMovieNodeOwner root = Child(c.root);
        ASSERT_NE(root.AsSpace(), nullptr);
        ASSERT_TRUE(root.AsSpace()->isKindOf(Qv::Fp::Transformable::m_stypeInfo));
        const float* m = static_cast<Qv::Fp::Transformable*>(root.AsSpace())->m_matrix.m;
        const float expected[16] = {0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, -3.84f, c.z, 1};
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m[i], expected[i]) << i;
        EXPECT_TRUE(Visible(root));
        EXPECT_FALSE(Visible(Child(c.other)));
        EXPECT_EQ(m_Plunger->GetHelperSideRoot().GetNode(), root.GetNode());
    }
}

} // namespace
