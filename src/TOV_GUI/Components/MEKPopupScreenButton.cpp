/*
 * Runs a popup button through its flags and the clips of one anim, with no work per frame.
 * SetupNodes decides whether the button is usable; Activate does nothing unless it is, and looks
 * up the two clips that later focus changes switch between. Focus, touch and enable calls change a
 * flag and show it in the clip or the caption. Deactivate only stops the button, while Deactivated
 * also drops the focus and hides it.
 */
#include "TOV_GUI/Components/MEKPopupScreenButton.h"

#include "base/format.h"
#include "base/log.h"

#include "GUI/GUI.h"
#include "GUI/Movie/GUIQVTextNode.h"
#include "GUI/Movie/GameGUIQVAnim.h"
#include "GUI/RenderableTextObject.h"
#include "TOV_GUI/Components/MovieNodeBinding.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUISFX.h"

RTI_DEFINE_CLASS(cMEKPopupScreenButton)

void cMEKPopupScreenButton::InitClass(cClassRTIBase* rti, cMEKPopupScreenButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

namespace {

using TOVGUIHelpers::FindClip;

// Standing on the clip's last frame, not playing.
void StandAtEnd(cGameGUIQVAnim* anim, int clip)
{
    // A negative index leaves the anim as it is, so callers can pass the result of FindClip
    // unchecked.
    if (!anim || clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Iterator.setToAndApply(anim->ClipEnd(clip));
    anim->m_Playing = false;
}

} // namespace

cMEKPopupScreenButton::cMEKPopupScreenButton() { m_Flags |= FlagButtonEnabled; }

cMEKPopupScreenButton::cMEKPopupScreenButton(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id, bool activateWithGroup)
    : cGUIButtonComponent(group, movie, path, id)
{
    m_Flags |= FlagButtonEnabled;
    // FlagEnabled is set or cleared outright, so the result does not depend on what the base
    // constructor left. It is separate from FlagButtonEnabled, which starts set in both cases.
    if (activateWithGroup)
        m_Flags |= FlagEnabled;
    else
        m_Flags &= ~FlagEnabled;
}

cMEKPopupScreenButton::~cMEKPopupScreenButton() = default;

void cMEKPopupScreenButton::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Anim, "Anim");
    BindChild(m_Caption, "Caption");
    // Cleared first, so the early return below leaves the button inert even if an earlier call had
    // found its nodes.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return; // the component said so when it was bound
    // One line for the first node missing.
    m_Usable = RequireNode(m_Area, "Area") && RequireNode(m_Anim, "Anim") && RequireNode(m_Caption, "Caption");
    HideRootAndKeepOwnVisibility();
}

void cMEKPopupScreenButton::ShowCaptionAlpha(bool enabled)
{
    cGUIButtonComponent::ShowCaptionAlpha(m_Caption, enabled, DisabledCaptionAlpha);
}

void cMEKPopupScreenButton::SwitchClip(int from, int to)
{
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    // The indices are -1 until the first Activate and stay negative for a clip that was not found;
    // the anim is then left alone. Otherwise, losing the focus a quarter of the way into "select"
    // enters "default" about three quarters in, so the look does not jump.
    if (!anim || from < 0 || to < 0)
        return;
    anim->InvertClip(from, to);
}

void cMEKPopupScreenButton::Activate()
{
    if (IsActive() || !m_Usable)
        return;
    m_Flags |= FlagActive;
    m_Owner.Show();
    cGameGUIQVAnim* anim = m_Anim.AsAnim();
    m_SelectClip = static_cast<Qv::s16>(FindClip(anim, "select"));
    m_DefaultClip = static_cast<Qv::s16>(FindClip(anim, "default"));
    if (anim && anim->m_Animation && (m_SelectClip < 0 || m_DefaultClip < 0)) {
        GUI::log_gui.log_(Qv::LogWarning, "GUI popup button: \"Anim\" in %n lacks \"default\" or \"select\", the focus does not animate",
                          TOVMovieNodes::MovieName(m_Owner));
    }
    // Both calls pose the same anim, so the order decides where it ends up: on the last frame of
    // "in", or of "default" when there is no "in" clip.
    StandAtEnd(anim, m_DefaultClip);
    StandAtEnd(anim, FindClip(anim, "in"));
    ShowCaptionAlpha(IsButtonEnabled());
    m_Caption.SetDefaultTextColor(false);
    m_TouchNode.Activate();
}

void cMEKPopupScreenButton::OnFocused()
{
    // Keeps a touch on a button that already has the focus from switching the clip again and
    // sending event 1 twice.
    if (IsFocused())
        return;
    m_Flags |= FlagFocused;
    SwitchClip(m_DefaultClip, m_SelectClip);
    m_Caption.SetSelectionTextColor(false);
    GenerateEvent(1);
}

void cMEKPopupScreenButton::OnFocusLost()
{
    m_Flags &= ~FlagFocused;
    SwitchClip(m_SelectClip, m_DefaultClip);
    m_Caption.SetDefaultTextColor(false);
}

void cMEKPopupScreenButton::OnTouchEnter(int)
{
    // Played before OnFocused and its guard, so it is heard even when the button already has the
    // focus.
    gGUISFX.PlaySFX(gGUISFX.GetSFX(cGUISFX::Navigate));
    OnFocused();
}

void cMEKPopupScreenButton::OnTouchLeave(int) { OnFocusLost(); }

void cMEKPopupScreenButton::Enable()
{
    // An inactive button only has its flag changed; Activate reads the flag later and sets the
    // caption's transparency to match.
    if (IsActive())
        ShowCaptionAlpha(true);
    m_Flags |= FlagButtonEnabled;
}

void cMEKPopupScreenButton::Disable()
{
    if (IsActive())
        ShowCaptionAlpha(false);
    m_Flags &= ~FlagButtonEnabled;
}

void cMEKPopupScreenButton::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cMEKPopupScreenButton::Deactivated()
{
    // The focus flag is cleared directly and not through OnFocusLost, so no clip switch starts on
    // a button that is about to be hidden. The next Activate poses the anim and resets the caption
    // colour anyway.
    m_Flags &= ~(FlagActive | FlagProcessing | FlagFocused);
    m_TouchNode.Deactivate();
    m_Owner.Hide();
}

void cMEKPopupScreenButton::SetCaption(const Qv::PureUcs2& text) { FitCaption(m_Caption, text); }
