/*
 * Works a touch button by switching the visibility of its scene spaces and the texture on its
 * plane. BindToSpace has to come first: until it has set all three spaces, Activate, Deactivate
 * and Deactivated return at once. m_TouchArea reports to m_Target, which turns hovering into the
 * highlight and a click into event 0 of the component. m_OwnTexture holds the plane's own texture,
 * so that it can be put back later.
 */
#include "TOV_GUI/Components/GUIQVPlaneButton.h"

#include "GUI/GUI.h"
#include "base/format.h"
#include "base/log.h"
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

void cGUIQVPlaneButton::BindToSpace(Qv::Fp::Space* plane, Qv::Fp::Space* highlight, Qv::Fp::Space* hit)
{
    // The spaces come from a model: one that lacks them leaves the button
    // inert (unbound), with one line.
    if (!plane || !highlight || !hit) {
        GUI::log_gui.log_(Qv::LogWarning, "GUI plane button %n: its model lacks the plane, highlight or hit space; "
                          "the button stays inert", m_TouchArea.GetButtonId());
        return;
    }
    m_Plane = plane;
    m_Highlight = highlight;
    m_TouchArea.SetNode(hit);
    SetShown(m_Plane, false);
    SetShown(m_Highlight, false);
    // Taken again at each binding, because ChangeTexture and Deactivated put this texture back on
    // the plane.
    m_OwnTexture.Destroy();
    m_OwnTexture.CreateRef(m_Plane, 0);
}

void cGUIQVPlaneButton::ChangeTexture(cGUIQVTexture& texture)
{
    // The plane goes back to its own texture first, so the previous one does not stay visible
    // while the new one loads. Before binding, the new texture is just remembered for Activate.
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
    if (!IsBound())
        return;
    m_Flags |= FlagActive;
    m_TouchArea.Activate();
    SetShown(m_Plane, true);
    SetShown(m_Highlight, false);
    if (m_ShownTexture.IsLoaded())
        m_ShownTexture.SetPlane(m_Plane, 0);
}

void cGUIQVPlaneButton::Deactivate()
{
    if (!IsBound())
        return;
    SetShown(m_Plane, false);
    SetShown(m_Highlight, false);
    m_Flags &= ~FlagActive;
}

void cGUIQVPlaneButton::Deactivated()
{
    if (!IsBound())
        return;
    // Unlike Deactivate, which leaves the shown texture on the plane, this also restores the
    // plane's own.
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

// Deactivate and Deactivated clear the active flag without calling m_TouchArea, so this answer is
// how the space button learns that it is off.
bool cGUIQVPlaneButton::cTouchButtonInterface::IsEnabled() const { return m_Button->IsActive(); }

void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchOver(int, int touchId) { m_Button->OnTouchEnter(touchId); }

void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchLeave(int, int touchId) { m_Button->OnTouchLeave(touchId); }
