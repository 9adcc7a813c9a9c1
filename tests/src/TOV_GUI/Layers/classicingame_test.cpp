// The older in-game layer, made by its class name on the program's GUI
// package: it loads its HUD movie with the launch button and its challenge
// animation, registers itself as the table logic's on-screen-button
// interface and takes the launch button's state, but never becomes active.
#include <gtest/gtest.h>

#include <memory>

#include "CFrond/Common/FRInterface.h"
#include "GUI/GUI.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/InGamePlaneButton.h"
#include "TOV_GUI/Components/InGamePlunger.h"
#include "TOV_GUI/Layers/ClassicInGameGUILayer.h"
#include "base/loadrepository.h"
#include "layerstart.h"
#include "../tovguiengine.h"
#include "support/gui/guishell.h"
#include "table_hud_layout.h"
#include "ingamehost.h"

namespace {

using tovguitest::TestHost;

// Sets all four fields, so that a test can pass a whole state as one expression. The position is a
// plain int: the tests pass named OSBPosition values as well as bare numbers such as 3.
OSBState MakeOSBState(bool visible, bool enabled, int position, const char* texture)
{
    OSBState s;
    s.visible = visible;
    s.enabled = enabled;
    s.position = position;
    s.texture = Qv::String(Qv::PureString(texture));
    return s;
}

class ClassicInGameLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The interface is made once and TearDown leaves it in place, so the tests of one process
        // share it. A layer that stayed registered would be seen by the next test.
        if (!FRInterface::m_Instance) {
            FRInterface::CreateInterface<TestHost>();
        }
        m_Shell = std::make_unique<zzgui::GuiShell>(ZZ_PROGRAM_DATA_DIR);
        cObjectPtr object = cClassRTIRegistry::GetInstance()->GetClass("cInGameGUILayer")->CreateObject();
        m_Layer = Qv::SharedPointer<cInGameGUILayer>(object.Cast<cInGameGUILayer>());
        ASSERT_NE(m_Layer.get(), nullptr);
    }
    void TearDown() override
    {
        // The pointer is already null after the registration test, which destroys and drops the
        // layer itself, and also when SetUp could not make the layer.
        if (m_Layer) {
            m_Layer->Destroy();
        }
        m_Layer = Qv::SharedPointer<cInGameGUILayer>();
        m_Repository.removeAll();
        m_Shell.reset();
        // A state given to component 2 writes this global, as the last test shows with
        // OSBPosition_Right, so it is put back for the next test.
        launchButtonPos = OSBPosition_Default;
    }

    std::unique_ptr<zzgui::GuiShell> m_Shell;
    Qv::LoadRepository m_Repository;
    Qv::SharedPointer<cInGameGUILayer> m_Layer;
};

TEST_F(ClassicInGameLayerTest, MadeByNameItRegistersTheOnScreenButtonInterfaceUntilItGoes)
{
    FRInterface& host = *FRInterface::m_Instance;
    // The cast is needed because the OSBInterface part may lie at another address than the layer
    // itself, and it is that part which is looked up.
    EXPECT_EQ(host.GetComponentInterface<OSBInterface>(), static_cast<OSBInterface*>(m_Layer.get()));
    m_Layer->Destroy();
    m_Layer = Qv::SharedPointer<cInGameGUILayer>();
    EXPECT_EQ(host.GetComponentInterface<OSBInterface>(), nullptr);
}

TEST_F(ClassicInGameLayerTest, LoadsItsHudAndAnimationButIsNeverActive)
{
    layerstart::StartLayer(*m_Layer, m_Repository);
    // The repository has to finish its loading before the movie, the button and the animation
    // length below can be checked.
    ASSERT_TRUE(m_Repository.load_(nullptr, true)) << "tablegui_challenge.qva";
    ASSERT_NE(m_Layer->GetMovie(), nullptr);
    EXPECT_TRUE(m_Layer->GetMovie()->IsLoaded());
    EXPECT_TRUE(m_Layer->GetMovie()->IsShown());
    ASSERT_NE(m_Layer->GetLaunchButton(), nullptr);
    EXPECT_TRUE(m_Layer->GetLaunchButton()->GetOwner().IsValid()) << "Root.SelectionButton";
    EXPECT_GT(m_Layer->GetChallengeAnimation().m_length, 0.0f);
    // The touch plunger rides in the layer's group and stays down with it.
    ASSERT_NE(m_Layer->GetPlunger(), nullptr);
    EXPECT_FALSE(m_Layer->GetPlunger()->IsActive());
    m_Layer->SetResolution();
    EXPECT_FALSE(m_Layer->IsActive());
    // The state is both visible and enabled, so the inactive layer and button that follow are not
    // due to a state that asked for nothing.
    m_Layer->SetOSBComponentState(nullptr, 2, MakeOSBState(true, true, OSBPosition_Left, "x.qvt"));
    EXPECT_FALSE(m_Layer->IsActive());
    EXPECT_FALSE(m_Layer->GetLaunchButton()->IsActive());
}

TEST_F(ClassicInGameLayerTest, BeforeAnyStateTheLaunchButtonIsNotVisible)
{
    // Every field starts away from its default, so the checks prove that the call overwrites all
    // four and does not just leave them alone.
    OSBState state = MakeOSBState(true, true, 3, "stale.qvt");
    m_Layer->GetOSBComponentState(nullptr, 2, state);
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(state.enabled);
    EXPECT_EQ(state.position, 0);
    EXPECT_TRUE(state.texture.isEmpty());
    EXPECT_FALSE(m_Layer->IsLaunchStateChanged());
}

TEST_F(ClassicInGameLayerTest, TakesTheLaunchButtonsStateAndTheEnabledValuesOfFiveAndSix)
{
    // Component 3 gets a full state first and must not raise the launch flag; the same kind of
    // call for component 2 then does.
    m_Layer->SetOSBComponentState(nullptr, 3, MakeOSBState(true, true, OSBPosition_Left, "a.qvt"));
    EXPECT_FALSE(m_Layer->IsLaunchStateChanged());
    m_Layer->SetOSBComponentState(nullptr, 2, MakeOSBState(true, true, OSBPosition_Right, "launch.qvt"));
    EXPECT_TRUE(m_Layer->IsLaunchStateChanged());
    EXPECT_EQ(launchButtonPos, OSBPosition_Right);
    OSBState state;
    m_Layer->GetOSBComponentState(nullptr, 2, state);
    EXPECT_TRUE(state.visible);
    EXPECT_EQ(state.texture, Qv::String(Qv::PureString("launch.qvt")));
    // Other components answer the default, whatever they were given.
    m_Layer->SetOSBComponentState(nullptr, 5, MakeOSBState(true, true, 0, "five.qvt"));
    // Visible is true for both 5 and 6 and only enabled differs, so the two answers below can come
    // from nothing but the enabled value.
    m_Layer->SetOSBComponentState(nullptr, 6, MakeOSBState(true, false, 0, "six.qvt"));
    EXPECT_TRUE(m_Layer->GetComponentEnabled(5));
    EXPECT_FALSE(m_Layer->GetComponentEnabled(6));
    // The variable still holds the launch button's true values, so the false ones show that
    // defaults were written. Component 5 answers disabled here although GetComponentEnabled(5) is
    // true: the two calls do not report the same thing.
    m_Layer->GetOSBComponentState(nullptr, 5, state);
    EXPECT_FALSE(state.visible);
    EXPECT_FALSE(state.enabled);
}

} // namespace
