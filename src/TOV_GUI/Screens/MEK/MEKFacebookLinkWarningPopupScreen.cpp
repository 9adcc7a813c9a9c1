/*
 * Runs a popup with one Continue button and one checkbox, where the checkbox edits the profile
 * byte socialLinkWarningSeen directly. A component click and a raw touch on the touch area both
 * end in OnCheckBoxClicked, which flips the byte and redraws the picture through ShowSetting. The
 * flip stays in memory until Deactivated asks the profile to write. The widgets are optional: a
 * node the movie lacks is skipped rather than treated as an error.
 */
#include "TOV_GUI/Screens/MEK/MEKFacebookLinkWarningPopupScreen.h"

#include "GUI/GUIScreen.h"
#include "GUI/Movie/GUIQVPlaneNode.h"
#include "TOV_GUI/Components/MEKPopupScreenButton.h"
#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"
#include "TOV_GUI/GUIHelpers.h"
#include "TOV_GUI/GUIMsgBoxHandler.h"
#include "TOV_GUI/InfoPane/InfoPaneParts.h"
#include "TOV_GUI/Screens/MEK/MEKBuyBoosterPopupScreen.h"
#include "user_profile.h"

RTI_DEFINE_CLASS(cMEKFacebookLinkWarningPopupScreen)
void cMEKFacebookLinkWarningPopupScreen::InitClass(cClassRTIBase* rti, cMEKFacebookLinkWarningPopupScreen* p)
{
    rti->AddParent<cPopupScreenBase>(p);
}

cMEKFacebookLinkWarningPopupScreen::~cMEKFacebookLinkWarningPopupScreen() = default;

void cMEKFacebookLinkWarningPopupScreen::OnInitialize(Qv::LoadRepository&)
{
    const Qv::SharedPointer<cGUIQVMovie>& movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    if (!movie || !m_ComponentGroup)
        return;
    // The id given here comes back in OnComponentEvent, which tells Continue and the checkbox
    // apart by it alone.
    m_Continue = new cMEKPopupScreenButton(m_ComponentGroup, movie, Qv::PureString("Root.Window.Continue"), IdContinue,
                                           true);
    if (InfoPaneParts::HasNode(movie, "Root.Window.Checkbox.Area"))
        m_Checkbox = new cSimpleGUIButtonComponent(m_ComponentGroup, movie, Qv::PureString("Root.Window.Checkbox"),
                                                   IdCheckbox);
    m_Screen->AutoRegisterTouchableComponents(true);
    if (m_NavigationLayout) {
        m_NavigationLayout->SetDefaultNode(m_Continue->GetAutoNavNode());
        m_NavigationLayout->SetFocused(m_Continue->GetAutoNavNode());
    }
}

void cMEKFacebookLinkWarningPopupScreen::SetupNodes()
{
    cPopupScreenBase::SetupNodes();
    const Qv::SharedPointer<cGUIQVMovie> movie = m_Screen ? m_Screen->GetMovie() : Qv::SharedPointer<cGUIQVMovie>();
    const MEKBoosterPopups::sNodeBinding nodes[] = {
        {&m_CheckboxTexture, "Root.Window.Checkbox.Texture"},
        {&m_CheckboxTouchArea, "Root.Window.Checkbox.TouchArea"},
    };
    MEKBoosterPopups::BindNodes(movie, nodes, int(sizeof(nodes) / sizeof(nodes[0])));
}

void cMEKFacebookLinkWarningPopupScreen::ShowSetting()
{
    // Any nonzero byte counts as ticked, so the picture depends on zero or nonzero and not on the
    // exact value.
    const bool ticked = userProfile.m_Facebook.socialLinkWarningSeen != 0;
    m_ShownPicture = InfoPaneParts::PreloadedPicture(Qv::PureString(ticked ? TickedPicture : UntickedPicture));
    if (cGUIQVPlaneNode* plane = m_CheckboxTexture.IsValid() ? m_CheckboxTexture.AsPlane() : nullptr)
        plane->SetTexture(m_ShownPicture);
}

void cMEKFacebookLinkWarningPopupScreen::StartActivation()
{
    cPopupScreenBase::StartActivation();
    // The setting is read again at each activation, so a change made elsewhere since the last
    // showing is picked up.
    ShowSetting();
}

void cMEKFacebookLinkWarningPopupScreen::OnCheckBoxClicked()
{
    Qv::u8& setting = userProfile.m_Facebook.socialLinkWarningSeen;
    // Toggles between 0 and 1; any other nonzero value, say 3, becomes 0 on the first click.
    setting = setting == 0 ? 1 : 0;
    ShowSetting();
}

void cMEKFacebookLinkWarningPopupScreen::OnComponentEvent(int event, int id)
{
    if (event != 0)
        return;
    if (id == IdCheckbox)
        OnCheckBoxClicked();
    else if (id == IdContinue)
        Close(cGUIMsgBoxInstance::ResultClosed);
}

bool cMEKFacebookLinkWarningPopupScreen::OnTouchEvent(GUI::sTouchEventData& event)
{
    // Only the touch-down counts, so one press flips the setting once and its release does not
    // flip it back.
    if (event.m_Type != GUI::sTouchEventData::Begin || !m_CheckboxTouchArea.IsValid())
        return false;
    const Qv::Point3_float start(event.m_RayOrigin[0], event.m_RayOrigin[1], event.m_RayOrigin[2]);
    const Qv::Vector3_float ray(event.m_RayDirection[0], event.m_RayDirection[1], event.m_RayDirection[2]);
    // A result at or beyond HitLimit means the ray missed the area; the touch is then reported as
    // unhandled.
    if (m_CheckboxTouchArea.IntersectSegmentMin(start, ray) >= TOVGUIHelpers::HitLimit)
        return false;
    OnCheckBoxClicked();
    return true;
}

void cMEKFacebookLinkWarningPopupScreen::Deactivated()
{
    cPopupScreenBase::Deactivated();
    userProfile.write();
}
