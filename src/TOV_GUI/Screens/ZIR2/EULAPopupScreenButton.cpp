/*
 * Drives a popup button's look from its state: activation poses the animation and caption, focus
 * swaps between two clips, and enabling changes the caption's transparency. SetupNodes binds the
 * child nodes and decides whether the button can be used at all; Activate refuses to run without
 * the touch area. Activate also looks up the clip indices that the focus handlers use later, so
 * they depend on it having run. Deactivate stops the input while the button stays visible, and
 * Deactivated hides it and lets go of the icon's picture.
 */
#include "TOV_GUI/Screens/ZIR2/EULAPopupScreenButton.h"

#include "GUI/GUIQVTexture.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/GUISFX.h"

RTI_DEFINE_CLASS(cEULAPopupScreenButton)

void cEULAPopupScreenButton::InitClass(cClassRTIBase* rti, cEULAPopupScreenButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

namespace {

// Gives -1 both for a missing or unplayable animation and for an unknown clip name, so callers
// need only test the sign.
int FindPlayableClip(const cGameGUIQVAnim* anim, const char* name)
{
    if (!anim || !anim->m_Animation || !anim->m_Iterator.m_instance)
        return -1;
    return anim->m_Animation->findClipIndexByName(Qv::PureString(name));
}

// The animation at the start of the clip, standing.
void PoseAtStart(cGameGUIQVAnim* anim, int clip)
{
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = false;
}

} // namespace

cEULAPopupScreenButton::cEULAPopupScreenButton() { m_Flags |= FlagButtonEnabled; }

cEULAPopupScreenButton::cEULAPopupScreenButton(GUI::cGUIComponentGroup* group,
                                               Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                               int id, bool activateWithGroup)
    : cGUIButtonComponent(group, movie, path, id)
{
    // Two separate flags: this one says whether the button counts as enabled, FlagEnabled below
    // whether the group's activation activates it. A button may have either without the other.
    m_Flags |= FlagButtonEnabled;
    if (activateWithGroup)
        m_Flags |= FlagEnabled;
    else
        m_Flags &= ~FlagEnabled;
}

cEULAPopupScreenButton::~cEULAPopupScreenButton() = default;

void cEULAPopupScreenButton::PostInitialize() { SetupNodes(); }

void cEULAPopupScreenButton::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    BindChild(m_Selection, "Selection");
    BindChild(m_CaptionNode, "Caption");
    BindChild(m_Icon, "Icon");
    // Reset first, so that a rebinding which finds no owner node leaves the button unusable.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    // Without its touch area the button is inert (one log line).
    m_Usable = RequireNode(m_Area, "Area");
    HideRootAndKeepOwnVisibility();
}

void cEULAPopupScreenButton::ShowCaptionAlpha(bool enabled)
{
    cGUIButtonComponent::ShowCaptionAlpha(m_CaptionNode, enabled, DisabledCaptionAlpha);
}

void cEULAPopupScreenButton::Activate()
{
    // A second call on an active button would throw the animation back to its first pose and hide
    // the focus mark.
    if (IsActive() || !m_Usable)
        return;
    m_Flags |= FlagActive;
    m_Owner.Show();
    cGameGUIQVAnim* anim = m_Anim.IsValid() ? m_Anim.AsAnim() : nullptr;
    // Kept for the focus handlers. Without an animation both become -1, and the handlers then skip
    // the clip change.
    m_SelectClip = static_cast<Qv::s16>(FindPlayableClip(anim, "select"));
    m_DefaultClip = static_cast<Qv::s16>(FindPlayableClip(anim, "default"));
    PoseAtStart(anim, m_DefaultClip);
    // Applied after the default pose, so the start of "in" is the last one set; when that clip is
    // missing, PoseAtStart returns and the default pose stands.
    PoseAtStart(anim, FindPlayableClip(anim, "in"));
    // A fresh button has no focus to show.
    m_Selection.Hide();
    if (m_CaptionNode.IsValid()) {
        // Catches up with any Enable or Disable called while the button was inactive, since those
        // then change only the flag.
        ShowCaptionAlpha(IsButtonEnabled());
        m_CaptionNode.SetDefaultTextColor(false);
    }
    // Hidden on each activation, so SetIconTexture has to be called afterwards to show an icon.
    m_Icon.Hide();
    m_TouchNode.Activate();
}

void cEULAPopupScreenButton::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cEULAPopupScreenButton::Deactivated()
{
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    // The icon's picture belongs to whoever set it; it may go now.
    if (cGUIQVPlaneNode* plane = m_Icon.IsValid() ? m_Icon.AsPlane() : nullptr)
        plane->SetDefaultTexture(false);
    m_Owner.Hide();
}

void cEULAPopupScreenButton::OnFocused()
{
    // Focus can arrive both from a touch and from navigation; the check keeps event 1 and the clip
    // change to once per focus.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    // Without "Anim" the focus shows nothing.
    if (m_SelectClip >= 0 && m_DefaultClip >= 0) {
        // Goes from the default clip to the select clip; OnFocusLost passes the same two in
        // reverse order.
        if (cGameGUIQVAnim* anim = m_Anim.AsAnim())
            anim->InvertClip(m_DefaultClip, m_SelectClip);
        m_Selection.Show();
    }
    if (m_CaptionNode.IsValid())
        m_CaptionNode.SetSelectionTextColor(false);
    GenerateEvent(1);
}

void cEULAPopupScreenButton::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    if (m_SelectClip >= 0 && m_DefaultClip >= 0) {
        if (cGameGUIQVAnim* anim = m_Anim.AsAnim())
            anim->InvertClip(m_SelectClip, m_DefaultClip);
    }
    if (m_CaptionNode.IsValid())
        m_CaptionNode.SetDefaultTextColor(false);
    m_Selection.Hide();
}

void cEULAPopupScreenButton::OnTouchEnter(int)
{
    // Sounds on each entering touch, even if the button already has the focus and OnFocused then
    // returns.
    gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Navigate));
    OnFocused();
}

void cEULAPopupScreenButton::OnTouchLeave(int) { OnFocusLost(); }

void cEULAPopupScreenButton::Enable()
{
    m_Flags |= FlagButtonEnabled;
    if (IsActive())
        ShowCaptionAlpha(true);
}

void cEULAPopupScreenButton::Disable()
{
    m_Flags &= ~FlagButtonEnabled;
    if (IsActive())
        ShowCaptionAlpha(false);
}

void cEULAPopupScreenButton::SetCaption(const Qv::PureUcs2& text) { FitCaption(m_CaptionNode, text); }

void cEULAPopupScreenButton::SetIconTexture(cGUIQVTexture* texture)
{
    if (!m_Icon.IsValid() || !m_Owner.GetMovie() || !m_Owner.GetMovie()->IsShown())
        return;
    cGUIQVPlaneNode* plane = m_Icon.AsPlane();
    // A node that is no plane is treated like a null texture: the icon is hidden rather than left
    // with an old picture.
    if (!texture || !plane) {
        m_Icon.Hide();
        return;
    }
    plane->SetTexture(texture);
    m_Icon.Show();
}
