// The popup-screen button on its sample movie ("popupbutton.cfg"): the
// focus cross-fade and its reversal, the caption's transparency with the
// enabled state, clicks and sounds through the screen's touch handler, the
// activate-with-group flag, and a movie without a caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/KORTableIconButton.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "buttontest.h"
#include "render/effectmaterial.h"
#include "tovwidgets.h"

namespace {

using Events = std::vector<std::pair<int, int>>;
// Horizontal centres of the sample movie's two buttons: the button made by Add(n) is touched at
// kPopupX[n - 1].
constexpr float kPopupX[2] = {-1.2f, 1.2f};
constexpr Qv::u16 kBuy[] = {'B', 'U', 'Y'};

// The array has no terminating zero, so the length 3 must be passed along and kept in step with
// it.
Qv::PureUcs2 Caption() { return Qv::PureUcs2(kBuy, 3); }

class PopupButtonTest : public buttontest::ButtonTest {
public:
    const char* MovieFile() const override { return "popupbutton.cfg"; }

    // The component id is 20 + n, so button 1 appears as 21 in the group's events and in
    // ActivateComponent. Call it before Start, which brings up the group with its components.
    cMEKPopupScreenButton* Add(int n, bool withGroup = true)
    {
        return new cMEKPopupScreenButton(m_Group.get(), m_Movie, PathOf(n), 20 + n, withGroup);
    }
    // Gives -1 when the text, its material or the "alpha" parameter is absent, so an expected 0.9
    // or 0.4 fails as a plain mismatch instead of a null access.
    static float CaptionAlpha(cMEKPopupScreenButton* b)
    {
        const cRenderableTextObject* text = b->m_Caption.AsText();
        const Qv::EffectMaterial* material = text ? text->GetMaterial() : nullptr;
        if (!material)
            return -1.0f;
        const Qv::s32 index = material->findParameterIndexByName(Qv::PureString("alpha"));
        return index < 0 ? -1.0f : material->m_parameters[index].floatAt(0);
    }
    int Count(const char* sound) const
    {
        return static_cast<int>(std::count(m_Sfx->plays.begin(), m_Sfx->plays.end(), std::string(sound)));
    }
};

TEST_F(PopupButtonTest, ActivationPosesWithoutPlayingAndShowsTheButton)
{
    cMEKPopupScreenButton* b = Add(1);
    Start();
    ASSERT_TRUE(b->IsUsable());
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(b->GetOwner().GetNode()->IsVisible());
    cGameGUIQVAnim* anim = b->m_Anim.AsAnim();
    // A clip index below zero means the clip was not found; the cross-fade test relies on both.
    ASSERT_GE(b->GetDefaultClip(), 0);
    ASSERT_GE(b->GetSelectClip(), 0);
    EXPECT_FALSE(anim->m_Playing);
    // "in" exists, so the pose is its end.
    EXPECT_FLOAT_EQ(anim->GetTime(), anim->ClipEnd(anim->m_Animation->findClipIndexByName(Qv::PureString("in"))));
    EXPECT_FLOAT_EQ(CaptionAlpha(b), 0.9f);
}

TEST_F(PopupButtonTest, AQuickEnterAndLeaveReversesFromTheMirroredPoint)
{
    cMEKPopupScreenButton* b = Add(1);
    Start();
    cGameGUIQVAnim* anim = b->m_Anim.AsAnim();
    Touch(1, GUI::sTouchEventData::Begin, kPopupX[0]);
    EXPECT_TRUE(b->IsFocused());
    EXPECT_EQ(anim->m_Clip, b->GetSelectClip());
    EXPECT_FLOAT_EQ(anim->GetTime(), anim->ClipStart(b->GetSelectClip()));
    for (int i = 0; i < 3; ++i) {
        // The move is repeated at the same spot before each frame so that the touch stays on the
        // button while 0.15 s of the select clip play.
        Touch(1, GUI::sTouchEventData::Move, kPopupX[0]); // the finger stays
        Frame(0.05f);
    }
    const float selectLength = anim->ClipEnd(b->GetSelectClip()) - anim->ClipStart(b->GetSelectClip());
    const float played = anim->GetTime() - anim->ClipStart(b->GetSelectClip());
    // The clip must be stopped partway: at its full length the mirrored point would be the default
    // clip's very start, which the last check rules out.
    ASSERT_GT(played, 0.0f);
    ASSERT_LT(played, selectLength);
    // The finger goes well off the button, and the frame of zero length handles the leave without
    // advancing the clip, so the time read below is the exact entry point.
    Touch(1, GUI::sTouchEventData::Move, kPopupX[0] + 5.0f, 2.0f);
    Frame(0.0f);
    EXPECT_FALSE(b->IsFocused());
    EXPECT_EQ(anim->m_Clip, b->GetDefaultClip());
    EXPECT_TRUE(anim->m_Playing);
    const float defaultStart = anim->ClipStart(b->GetDefaultClip());
    const float defaultLength = anim->ClipEnd(b->GetDefaultClip()) - defaultStart;
    // The part of the select clip already played is taken off the end of the default clip: after a
    // quarter of select, default starts at three quarters of its length.
    EXPECT_NEAR(anim->GetTime(), defaultStart + defaultLength * (1.0f - played / selectLength), 1e-4f);
    EXPECT_GT(anim->GetTime(), defaultStart); // no jump to the clip's start
}

TEST_F(PopupButtonTest, ADisabledButtonShowsItsCaptionAtFourTenthsUntilEnabled)
{
    cMEKPopupScreenButton* b = Add(1);
    // Disabled before the start, so activation itself has to apply 0.4; the later calls must
    // change the alpha at once, with no frame between.
    b->Disable();
    EXPECT_FALSE(b->IsButtonEnabled());
    Start();
    EXPECT_FLOAT_EQ(CaptionAlpha(b), 0.4f);
    b->Enable();
    EXPECT_FLOAT_EQ(CaptionAlpha(b), 0.9f);
    b->Disable();
    EXPECT_FLOAT_EQ(CaptionAlpha(b), 0.4f);
}

TEST_F(PopupButtonTest, ReleaseClicksWithoutASoundAndEntryPlaysTheNavigationSound)
{
    cMEKPopupScreenButton* b = Add(1);
    Start();
    Tap(1, kPopupX[0]);
    // Each pair is an event code and the component id: 1 comes from the finger entering, 0 from
    // the click on release.
    EXPECT_EQ(m_Group->events, (Events{{1, 21}, {0, 21}}));
    EXPECT_EQ(Count("gomb_navigalas"), 1);
    EXPECT_EQ(Count("gomb_megnyomas"), 0);
    // One sound in total, so the click added none under any other name.
    EXPECT_EQ(m_Sfx->plays.size(), 1u);
    // The accept button clicks too.
    GUI::sButtonEventData press;
    press.m_Type = GUI::sButtonEventData::Pressed;
    press.m_Button = GUI::GUI_BUTTON_CONFIRM;
    EXPECT_TRUE(b->OnButtonEvent(press));
    EXPECT_EQ(m_Group->events.back(), (std::pair<int, int>{0, 21}));
}

TEST_F(PopupButtonTest, AButtonNotActivatedWithItsGroupStaysHidden)
{
    // Without the group flag, Start leaves the button inactive and only activation by its id shows
    // it.
    cMEKPopupScreenButton* b = Add(1, false);
    Start();
    EXPECT_FALSE(b->IsActive());
    EXPECT_FALSE(b->GetOwner().GetNode()->IsVisible());
    m_Group->ActivateComponent(21);
    EXPECT_TRUE(b->IsActive());
    EXPECT_TRUE(b->GetOwner().GetNode()->IsVisible());
    m_Group->Deactivate();
    m_Group->Deactivated();
    EXPECT_FALSE(b->GetOwner().GetNode()->IsVisible());
}

TEST_F(PopupButtonTest, WithoutCaptionTheButtonStaysInert)
{
    // The second button's node lacks the caption. It is added with the group flag on, so it is the
    // failed binding that keeps it inactive and deaf to the tap.
    cMEKPopupScreenButton* b = Add(2);
    Start();
    EXPECT_FALSE(b->IsUsable());
    EXPECT_FALSE(b->IsActive());
    Tap(1, kPopupX[1]);
    EXPECT_TRUE(m_Group->events.empty());
}

TEST_F(PopupButtonTest, TheCaptionTakesTextOnlyWhileVisible)
{
    // Starts hidden, so the first SetCaption must leave the text width exactly as it was; the same
    // call after activation widens it.
    cMEKPopupScreenButton* b = Add(1, false);
    Start();
    const cRenderableTextObject* text = b->m_Caption.AsText();
    ASSERT_NE(text, nullptr);
    const float before = text->GetTextInfo().m_Width;
    b->SetCaption(Caption());
    EXPECT_EQ(text->GetTextInfo().m_Width, before);
    m_Group->ActivateComponent(21);
    b->SetCaption(Caption());
    EXPECT_GT(text->GetTextInfo().m_Width, before);
}

TEST(PopupButtonClass, IsCreatableByNameWithItsInterfaces)
{
    // There is no fixture here, so the test makes its own shell, which outlives the objects
    // created in the loop.
    zzgui::GuiShell shell(ZZ_PROGRAM_DATA_DIR);
    cClassRTIRegistry* registry = cClassRTIRegistry::GetInstance();
    for (const char* name : {"cMEKPopupScreenButton", "cKORTableIconButton"}) {
        cClassRTIBase* rti = registry->GetClass(Qv::PureString(name));
        ASSERT_NE(rti, nullptr) << name;
        // Created from the registered name alone, without group, movie or id, so the default-made
        // object must already answer for its base class and both interfaces.
        cObjectPtr object = rti->CreateObject();
        EXPECT_TRUE(object.IsInstanceOf(&cGUIButtonComponent::s_ClassRTI)) << name;
        EXPECT_FALSE(object.GetInterface(&cTOVAutoNavInterfaceBase::s_ClassRTI).IsNull()) << name;
        EXPECT_FALSE(object.GetInterface(&GUI::cGUILayoutObjectInterface::s_ClassRTI).IsNull()) << name;
        object.Delete();
    }
}

} // namespace
