// The lighter buttons on the sample button row: the METRO button's colour
// state, focus events and pointer sound, the back button's textures, the
// simple button's selection, and the plane button's textures while a new
// one is still being made.
#include <gtest/gtest.h>

#include "GUI/GUIQVTexture.h"
#include "GUI/GUINavigationLayout.h"
#include "GUI/Movie/GUIQVModelNode.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Components/GUIQVPlaneButton.h"
#include "TOV_GUI/Components/METROButtonComponent.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "buttontest.h"
#include "render/effectmaterial.h"
#include "render/pixelformat.h"
#include "scene/space.h"
#include "tovwidgets.h"

namespace {

using buttontest::kButtonX;
using Events = std::vector<std::pair<int, int>>;

// The first three channels of the material's "color".
std::vector<float> ColorOf(const cGUIQVMovieNodeOwner& node)
{
    // A node without a material, or a material without the parameter, gives an empty vector, which
    // can't equal the three values a test expects.
    auto* effect = static_cast<Qv::EffectMaterial*>(node.AsMaterial(0));
    if (!effect)
        return {};
    const Qv::s32 index = effect->findParameterIndexByName(Qv::PureString("color"));
    if (index < 0)
        return {};
    const auto& p = effect->m_parameters[index];
    return {p.floatAt(0), p.floatAt(1), p.floatAt(2)};
}

using buttontest::ShownTexture;

class Variants : public buttontest::ButtonTest {
public:
    // Made by class name and bound to button n, as a configuration does.
    template<class T>
    T* ByName(const char* name, int n)
    {
        // The local pointer ends with this function, so the raw pointer returned relies on the
        // group to keep the component alive. The name has to be that of a registered class that
        // casts to T.
        cObjectPtr object = cClassRTIRegistry::GetInstance()->GetClass(Qv::PureString(name))->CreateObject();
        T* button = object.Cast<T>();
        // Button 1 gets id 11, which is the second number in the recorded events.
        button->m_Id = 10 + n;
        m_Group->AddComponent(button);
        button->SetNode(m_Movie, PathOf(n));
        return button;
    }
    bool SelectionShown(const cGUIQVMovieNodeOwner& selection) const
    {
        // A selection without a node counts as not shown, so tests that expect false also check
        // for true after a focus.
        return selection.GetNode() && selection.GetNode()->IsVisible();
    }

    // As a member of the fixture it outlives the buttons linked into it, since TearDown frees the
    // group before the fixture is destroyed.
    GUI::cGUINavigationLayout m_Layout;
};

// Being disabled and being active are separate states: a new activation paints the icon white
// again, yet the button stays out of navigation until Enable.
TEST_F(Variants, METROButtonIsGreyWhenDisabledAndWhiteOnActivation)
{
    auto* b = ByName<cMETROButtonComponent>("cMETROButtonComponent", 1);
    Start();
    // About 0.533. The vectors are compared exactly, so the button has to arrive at the very same
    // float.
    const float grey = 136.0f / 255.0f;
    EXPECT_EQ(ColorOf(b->m_Icon), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    b->Disable();
    EXPECT_EQ(ColorOf(b->m_Icon), (std::vector<float>{grey, grey, grey}));
    EXPECT_FALSE(b->IsNavigationActive());
    m_Group->Deactivate();
    Frame();
    m_Group->Deactivated();
    m_Group->Activate();
    EXPECT_TRUE(b->IsActive());
    EXPECT_EQ(ColorOf(b->m_Icon), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(b->IsNavigationActive()); // still disabled
    b->Enable();
    EXPECT_TRUE(b->IsNavigationActive());
}

// The focus hooks are called directly first, so the one event recorded by then comes from
// OnFocused alone; the tap afterwards goes through the touch handler.
TEST_F(Variants, METROButtonTellsFocusButNotItsLoss)
{
    auto* b = ByName<cMETROButtonComponent>("cMETROButtonComponent", 1);
    Start();
    EXPECT_FALSE(SelectionShown(b->m_Selection));
    b->OnFocused();
    EXPECT_TRUE(SelectionShown(b->m_Selection));
    b->OnFocusLost();
    EXPECT_FALSE(SelectionShown(b->m_Selection));
    EXPECT_EQ(m_Group->events, (Events{{1, 11}}));
    // A tap outside any layout clicks with the press sound.
    Tap(1, kButtonX[0]);
    // Event 1 is the focus and 0 the click. The tap focuses the button again, which adds the
    // second {1, 11} before {0, 11}.
    EXPECT_EQ(m_Group->events, (Events{{1, 11}, {1, 11}, {0, 11}}));
    EXPECT_EQ(m_Sfx->plays, (std::vector<std::string>{"gomb_megnyomas"}));
}

TEST_F(Variants, METROButtonPlaysTheNavigationSoundForThePointerOnlyWhenUnfocused)
{
    auto* a = ByName<cMETROButtonComponent>("cMETROButtonComponent", 1);
    auto* b = ByName<cMETROButtonComponent>("cMETROButtonComponent", 2);
    // The link puts both buttons into one layout, which is then asked which node has the focus.
    m_Layout.SetHLink(&a->GetNavNode(), &b->GetNavNode());
    Start();
    // Id -2 is the pointer here, while fingers use ids such as 1. The first entry moves the focus
    // to the button and sounds; the second finds it focused and stays silent.
    a->OnTouchEnter(-2);
    EXPECT_EQ(m_Sfx->plays, (std::vector<std::string>{"gomb_navigalas"}));
    EXPECT_EQ(m_Layout.GetFocusedNode(), &a->GetNavNode());
    EXPECT_TRUE(a->IsFocused());
    a->OnTouchEnter(-2);
    EXPECT_EQ(m_Sfx->plays.size(), 1u);
    a->OnTouchEnter(1); // a finger makes no sound
    b->OnTouchEnter(1);
    EXPECT_EQ(m_Sfx->plays.size(), 1u);
}

TEST_F(Variants, BackButtonSwapsTexturesWithTheFocusAndLeavesAtOnce)
{
    auto* b = ByName<cMETROBackButton>("cMETROBackButton", 1);
    auto* icon = dynamic_cast<cGUIQVPlaneNode*>(m_Movie->GetNode(Qv::PureString("Root.Button1.Icon")));
    ASSERT_NE(icon, nullptr);
    // The focused look: another picture than the model's own.
    icon->SetDefaultTextureName(Qv::PureString("button_select.qvt"));
    const void* own = ShownTexture(icon->GetSpace());
    const void* focused = icon->GetDefaultTexture()->GetTexture();
    // If both pictures were the same, the checks below would pass without any swap.
    ASSERT_NE(own, focused);
    Start();
    ASSERT_TRUE(b->IsActive());
    EXPECT_EQ(ShownTexture(icon->GetSpace()), own);
    b->OnFocused();
    EXPECT_EQ(ShownTexture(icon->GetSpace()), focused);
    EXPECT_EQ(m_Group->events, (Events{{1, 11}}));
    b->OnFocusLost();
    EXPECT_EQ(ShownTexture(icon->GetSpace()), own);
    b->OnFocused();
    // Called while focused, and checked without a frame or a call to Deactivated: the button has
    // to be inactive and hidden on return.
    b->Deactivate();
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(b->GetOwner().GetNode()->IsVisible());
}

TEST_F(Variants, SimpleButtonShowsNoSelectionAfterReactivation)
{
    // This constructor takes the group, movie, path and id itself, so the steps of ByName are not
    // needed.
    auto* b = new cSimpleGUIButtonComponent(m_Group.get(), m_Movie, PathOf(1), 11);
    Start();
    EXPECT_TRUE(b->IsActive());
    EXPECT_FALSE(SelectionShown(b->m_Selection));
    b->OnFocused();
    EXPECT_TRUE(SelectionShown(b->m_Selection));
    b->OnFocusLost();
    EXPECT_FALSE(SelectionShown(b->m_Selection));
    // The group is deactivated with the focus still on the button, the case in which a selection
    // could be left showing.
    b->OnFocused();
    m_Group->Deactivate();
    m_Group->Deactivated();
    EXPECT_FALSE(b->IsFocused());
    m_Group->Activate();
    EXPECT_FALSE(SelectionShown(b->m_Selection));
    EXPECT_TRUE(m_Group->events.empty()); // no focus events
}

// Follows one texture through the button's states: a changed texture appears only at the next
// activation after it is made, and the plane's own picture returns once the button is deactivated.
TEST_F(Variants, PlaneButtonKeepsItsOwnTextureUntilTheNewOneIsMade)
{
    auto* button = static_cast<cGUIQVModelNode*>(m_Movie->GetNode(PathOf(1)));
    Qv::Fp::Space* plane = button->FindSpaceByName(Qv::PureString("Icon"));
    Qv::Fp::Space* highlight = button->FindSpaceByName(Qv::PureString("Selection"));
    Qv::Fp::Space* hit = button->FindSpaceByName(Qv::PureString("AreaRect"));
    ASSERT_TRUE(plane && highlight && hit);
    const void* own = ShownTexture(plane);
    auto* b = new cGUIQVPlaneButton(m_Group.get(), 11);
    b->BindToSpace(plane, highlight, hit);
    // Binding hides the plane, and activation shows it again.
    EXPECT_FALSE(plane->getVisible());
    m_Group->Activate();
    EXPECT_TRUE(plane->getVisible());
    EXPECT_FALSE(highlight->getVisible());

    // A texture object with no texture created yet stands for one still loading; CreateTexture
    // below completes it at a moment the test picks.
    Qv::SharedPointer<TextureObject> object(new TextureObject);
    cGUIQVTexture loading;
    loading.Set(object);
    ASSERT_FALSE(loading.IsLoaded());
    b->ChangeTexture(loading);
    EXPECT_EQ(ShownTexture(plane), own);
    object->CreateTexture(4, 4, Qv::RGBA8, 1);
    Frame();
    EXPECT_EQ(ShownTexture(plane), own); // made, but shown from the next activation
    m_Group->Deactivate();
    m_Group->Deactivated();
    // Deactivation alone doesn't bring in the new picture, though it is ready by now.
    EXPECT_EQ(ShownTexture(plane), own);
    m_Group->Activate();
    EXPECT_EQ(ShownTexture(plane), static_cast<const void*>(object->GetTexture()));
    m_Group->Deactivate();
    m_Group->Deactivated();
    // The new picture lasts only as long as the activation, so the plane is left as it was found.
    EXPECT_EQ(ShownTexture(plane), own);
}

TEST_F(Variants, PlaneButtonHighlightsUnderAFingerAndClicksOnRelease)
{
    auto* button = static_cast<cGUIQVModelNode*>(m_Movie->GetNode(PathOf(1)));
    Qv::Fp::Space* highlight = button->FindSpaceByName(Qv::PureString("Selection"));
    auto* b = new cGUIQVPlaneButton(m_Group.get(), 11);
    b->BindToSpace(button->FindSpaceByName(Qv::PureString("Icon")), highlight,
                   button->FindSpaceByName(Qv::PureString("AreaRect")));
    // Start isn't used here, so the button has to be registered with the touch handler by hand.
    b->AddTo(&m_Touch);
    m_Group->Activate();
    Touch(1, GUI::sTouchEventData::Begin, kButtonX[0]);
    // The touch alone lights the highlight, before any gesture or frame.
    EXPECT_TRUE(highlight->getVisible());
    Frame();
    Touch(1, GUI::sTouchEventData::Move, kButtonX[0]);
    Gesture(1, GUI::GESTURE_TAP);
    Touch(1, GUI::sTouchEventData::End, kButtonX[0]);
    EXPECT_FALSE(highlight->getVisible());
    // Just the click is recorded; unlike the METRO button, no focus event comes before it.
    EXPECT_EQ(m_Group->events, (Events{{0, 11}}));
}

TEST_F(Variants, PlaneButtonWithoutItsSpacesStaysInert)
{
    auto* b = new cGUIQVPlaneButton(m_Group.get(), 11);
    // A model without the spaces leaves the button unbound, and an unbound
    // button does nothing.
    b->BindToSpace(nullptr, nullptr, nullptr);
    EXPECT_FALSE(b->IsBound());
    // Activation is refused without spaces, and the two calls after it only have to return
    // normally.
    b->Activate();
    EXPECT_FALSE(b->IsActive());
    b->Deactivate();
    b->Deactivated();
    // Touches go to the space button; the component's own hooks stop.
    GUI::sGestureData gesture;
    // The death test runs the call in a child process and matches its error output, so the button
    // here survives for the second check.
    EXPECT_DEATH(b->OnGesture(gesture), "space button");
    GUI::sTouchEventData touch;
    EXPECT_DEATH((void)b->CheckTouch(touch), "space button");
}

} // namespace
