/*
 * Binds a popup button's child nodes and keeps its highlight and focus clip in step with the focus
 * flag. SetupNodes has to run before Activate, because it decides whether the button is usable.
 * Activate then shows the button and brings the highlight in line with the flag, which OnFocused
 * and OnFocusLost change.
 */
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"

#include "GUI/Movie/GameGUIQVAnim.h"

RTI_DEFINE_CLASS(cSimpleGUIButtonComponent)

void cSimpleGUIButtonComponent::InitClass(cClassRTIBase* rti, cSimpleGUIButtonComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}

cSimpleGUIButtonComponent::cSimpleGUIButtonComponent() = default;

cSimpleGUIButtonComponent::cSimpleGUIButtonComponent(GUI::cGUIComponentGroup* group,
                                                     const Qv::SharedPointer<cGUIQVMovie>& movie,
                                                     const Qv::PureString& path, int id)
    : cGUIButtonComponent(group, movie, path, id)
{
}

cSimpleGUIButtonComponent::~cSimpleGUIButtonComponent() = default;

void cSimpleGUIButtonComponent::SetupNodes()
{
    BindChild(m_Area, "Area");
    BindChild(m_Selection, "Selection");
    BindChild(m_ButtonText, "ButtonText");
    BindChild(m_Text, "Text");
    BindChild(m_FocusAnim, "FocusAnim");
    // Cleared first, so that leaving early without an owner node keeps the button inert. Only
    // "Area" is required.
    m_Usable = false;
    if (!m_Owner.IsValid())
        return;
    m_Usable = RequireNode(m_Area, "Area");
    HideRootAndKeepOwnVisibility();
}

void cSimpleGUIButtonComponent::Activate()
{
    if (!m_Usable)
        return;
    m_Flags |= FlagActive;
    m_TouchNode.Activate();
    m_Owner.Show();
    // Deactivate leaves the focus flag set, so a reactivated button may still be focused and needs
    // its highlight back.
    if (m_Selection.IsValid()) {
        if (IsFocused())
            m_Selection.Show();
        else
            m_Selection.Hide();
    }
}

void cSimpleGUIButtonComponent::Deactivate()
{
    m_Flags &= ~FlagActive;
    m_TouchNode.Deactivate();
}

void cSimpleGUIButtonComponent::Deactivated()
{
    // Goes further than Deactivate: the focus is dropped too and the button is hidden.
    m_Flags &= ~(FlagActive | FlagFocused);
    m_TouchNode.Deactivate();
    if (cGUIQVMovieNode* root = m_Owner.GetNode(); root && root->IsVisible())
        m_Owner.Hide();
}

void cSimpleGUIButtonComponent::PlayFocusClip(const char* name)
{
    // The animation is optional, so a missing node, animation or clip just means nothing plays.
    cGameGUIQVAnim* anim = m_FocusAnim.AsAnim();
    if (!anim || !anim->m_Animation)
        return;
    const int clip = anim->m_Animation->findClipIndexByName(Qv::PureString(name));
    if (clip < 0)
        return;
    anim->ActivateClip(clip);
    anim->m_Playing = true;
}

void cSimpleGUIButtonComponent::OnFocused()
{
    m_Flags |= FlagFocused;
    m_Selection.Show();
    PlayFocusClip("select");
}

void cSimpleGUIButtonComponent::OnFocusLost()
{
    m_Selection.Hide();
    m_Flags &= ~FlagFocused;
    PlayFocusClip("default");
}
