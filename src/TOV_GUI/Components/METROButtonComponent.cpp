#include "TOV_GUI/Components/METROButtonComponent.h"

RTI_DEFINE_CLASS(cMETROButtonComponent)
RTI_DEFINE_CLASS(cMETROBackButton)

void cMETROButtonComponent::InitClass(cClassRTIBase* rti, cMETROButtonComponent* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}
void cMETROBackButton::InitClass(cClassRTIBase* rti, cMETROBackButton* p) { rti->AddParent<cMETROButtonComponent>(p); }

cMETROButtonComponent::cMETROButtonComponent() { m_Flags |= FlagPressSound; }
cMETROButtonComponent::~cMETROButtonComponent() = default;
void cMETROButtonComponent::Activate() {}
void cMETROButtonComponent::Deactivate() {}
void cMETROButtonComponent::Deactivated() {}
void cMETROButtonComponent::Disable() {}
void cMETROButtonComponent::Enable() {}
void cMETROButtonComponent::SetupNodes() {}
bool cMETROButtonComponent::OnButtonEvent(GUI::sButtonEventData&) { return false; }
void cMETROButtonComponent::OnFocused() {}
void cMETROButtonComponent::OnFocusLost() {}
void cMETROButtonComponent::OnTouchEnter(int) {}
void cMETROButtonComponent::OnTouchLeave(int) {}
void cMETROButtonComponent::OnGesture(GUI::sGestureData&) {}
void cMETROButtonComponent::SetColor(int) {}
void cMETROButtonComponent::PlayPressSound() {}

cMETROBackButton::cMETROBackButton() = default;
cMETROBackButton::~cMETROBackButton() = default;
void cMETROBackButton::Activate() {}
void cMETROBackButton::Deactivate() {}
void cMETROBackButton::Deactivated() {}
void cMETROBackButton::SetupNodes() {}
void cMETROBackButton::OnFocused() {}
void cMETROBackButton::OnFocusLost() {}
void cMETROBackButton::ShowFocusTexture(bool, bool) {}
