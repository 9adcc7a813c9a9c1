#include "TOV_GUI/Components/GUIQVPlaneButton.h"

RTI_DEFINE_ABSTRACT_CLASS(cGUIQVPlaneButton)

void cGUIQVPlaneButton::InitClass(cClassRTIBase*, cGUIQVPlaneButton*) {}

cGUIQVPlaneButton::cGUIQVPlaneButton(GUI::cGUIComponentGroup* group, int id)
    : tBasicTouchComponent<cGUIQVSpaceTouchButton>(group, id), m_Target(this)
{
    m_TouchArea.SetTarget(&m_Target);
}
cGUIQVPlaneButton::~cGUIQVPlaneButton() = default;
void cGUIQVPlaneButton::Activate() {}
void cGUIQVPlaneButton::Deactivate() {}
void cGUIQVPlaneButton::Deactivated() {}
void cGUIQVPlaneButton::OnTouchEnter(int) {}
void cGUIQVPlaneButton::OnTouchLeave(int) {}
void cGUIQVPlaneButton::BindToSpace(Qv::Fp::Space*, Qv::Fp::Space*, Qv::Fp::Space*) {}
void cGUIQVPlaneButton::ChangeTexture(cGUIQVTexture&) {}

void cGUIQVPlaneButton::cTouchButtonInterface::OnClick(int) {}
bool cGUIQVPlaneButton::cTouchButtonInterface::IsEnabled() const { return false; }
void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchOver(int, int) {}
void cGUIQVPlaneButton::cTouchButtonInterface::OnTouchLeave(int, int) {}
