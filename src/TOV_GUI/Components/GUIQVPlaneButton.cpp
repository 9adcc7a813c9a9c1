#include "TOV_GUI/Components/GUIQVPlaneButton.h"

#include "base/syserror.h"
#include "scene/space.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIQVPlaneButton)

void cGUIQVPlaneButton::InitClass(cClassRTIBase*, cGUIQVPlaneButton*) {}

namespace {

void SetShown(Qv::Fp::Space* space, bool shown)
{
    if (space && space->getVisible() != shown)
        space->setVisible(shown);
}

} // namespace

cGUIQVPlaneButton::cGUIQVPlaneButton(GUI::cGUIComponentGroup* group, int id)
    : tBasicTouchComponent<cGUIQVSpaceTouchButton>(group, id), m_Target(this)
{
    m_TouchArea.SetTarget(&m_Target);
    m_TouchArea.SetButtonId(id);
    m_TouchArea.SetClickOnRelease(true);
}

cGUIQVPlaneButton::~cGUIQVPlaneButton() = default;

void cGUIQVPlaneButton::RequireBound() const
{
    // Binding is the owner's first step: using the button before is a fault
    // of the program, not of its data.
    if (!IsBound())
        Qv::fatalStop("GUI plane button used before it was bound to its spaces");
}

void cGUIQVPlaneButton::BindToSpace(Qv::Fp::Space* plane, Qv::Fp::Space* highlight, Qv::Fp::Space* hit)
{
    if (!plane || !highlight || !hit)
        Qv::fatalStop("GUI plane button: bound without its plane, highlight and hit spaces");
    m_Plane = plane;
    m_Highlight = highlight;
    m_TouchArea.SetNode(hit);
    SetShown(m_Plane, false);
    SetShown(m_Highlight, false);
    m_OwnTexture.Destroy();
    m_OwnTexture.CreateRef(m_Plane, 0);
}

void cGUIQVPlaneButton::ChangeTexture(cGUIQVTexture& texture)
{
    if (m_Plane)
        m_OwnTexture.SetPlane(m_Plane, 0);
    m_ShownTexture.Destroy();
    // A texture still being made is followed, so that it shows once made.
    if (texture.GetTextureObject())
        m_ShownTexture.Set(texture.GetTextureObject());
    else
        m_ShownTexture.Create(texture);
    if (m_Plane && IsActive() && m_ShownTexture.IsLoaded())
        m_ShownTexture.SetPlane(m_Plane, 0);
}

void cGUIQVPlaneButton::Activate()
{
    RequireBound();
    m_Flags |= FlagActive;
    m_TouchArea.Activate();
    SetShown(m_Plane, true);
    SetShown(m_Highlight, false);
    if (m_ShownTexture.IsLoaded())
        m_ShownTexture.SetPlane(m_Plane, 0);
}

void cGUIQVPlaneButton::Deactivate()
{
    RequireBound();
    SetShown(m_Plane, false);
    SetShown(m_Highlight, false);
    m_Flags &= ~FlagActive;
}

void cGUIQVPlaneButton::Deactivated()
{
    RequireBound();
    m_OwnTexture.SetPlane(m_Plane, 0);
    SetShown(m_Plane, false);
    SetShown(m_Highlight, false);
    m_Flags &= ~FlagActive;
}

void cGUIQVPlaneButton::OnTouchEnter(int) { SetShown(m_Highlight, true); }

void cGUIQVPlaneButton::OnTouchLeave(int) { SetShown(m_Highlight, false); }

void cGUIQVPlaneButton::OnGesture(GUI::sGestureData&)
{
    Qv::fatalStop("GUI plane button: a gesture reached the component instead of its space button");
}

bool cGUIQVPlaneButton::CheckTouch(const GUI::sTouchEventData&) const
{
    Qv::fatalStop("GUI plane button: a touch test reached the component instead of its space button");
}

void cGUIQVPlaneButton::cTouchButtonInterface::OnClick(int) { m_Button->GenerateEvent(0); }

bool cGUIQVPlaneButton::cTouchButtonInterface::IsEnabled() const { return m_Button->IsActive(); }

void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchOver(int, int touchId) { m_Button->OnTouchEnter(touchId); }

void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchLeave(int, int touchId) { m_Button->OnTouchLeave(touchId); }
