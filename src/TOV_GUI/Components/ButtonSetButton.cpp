#include "TOV_GUI/Components/ButtonSetButton.h"

RTI_DEFINE_CLASS(cButtonSetButton)
RTI_DEFINE_CLASS(cGUIMultiScreenButton)
RTI_DEFINE_CLASS(cPressableGUIButton)

void cButtonSetButton::InitClass(cClassRTIBase* rti, cButtonSetButton* p)
{
    rti->AddParent<cGUIButtonComponent>(p);
    rti->AddInterface(TOVAutoNav::Interface(p));
}
void cGUIMultiScreenButton::InitClass(cClassRTIBase* rti, cGUIMultiScreenButton* p)
{
    rti->AddParent<cButtonSetButton>(p);
}
void cPressableGUIButton::InitClass(cClassRTIBase* rti, cPressableGUIButton* p)
{
    rti->AddParent<cButtonSetButton>(p);
}

cButtonSetButton::cButtonSetButton() { m_Flags |= FlagPressSound; }
cButtonSetButton::cButtonSetButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                   const Qv::PureString& path, int id, float activationDelay)
    : cGUIButtonComponent(group, movie, path, id), m_ActivationDelay(activationDelay)
{
    m_Flags |= FlagPressSound;
}
cButtonSetButton::~cButtonSetButton() = default;
void cButtonSetButton::Activate() {}
void cButtonSetButton::Update(float) {}
void cButtonSetButton::Deactivate() {}
void cButtonSetButton::Deactivated() {}
void cButtonSetButton::Enable() {}
void cButtonSetButton::SetupNodes() {}
Qv::PureUcs2 cButtonSetButton::GetTooltip() { return cGUIButtonComponent::GetTooltip(); }
bool cButtonSetButton::OnButtonEvent(GUI::sButtonEventData&) { return false; }
void cButtonSetButton::OnFocused() {}
void cButtonSetButton::OnFocusLost() {}
void cButtonSetButton::OnTouchEnter(int) {}
void cButtonSetButton::OnTouchLeave(int) {}
void cButtonSetButton::OnGesture(GUI::sGestureData&) {}
void cButtonSetButton::OnActivate() {}
void cButtonSetButton::OnDeactivate() {}
void cButtonSetButton::ChangeState(int state) { m_State = state; }
void cButtonSetButton::SetText(const Qv::Ucs2&) {}
void cButtonSetButton::SetColor(unsigned int) {}
void cButtonSetButton::SetSaturation(float) {}
void cButtonSetButton::SetFocusState(int) {}
bool cButtonSetButton::HoldsTouch() const { return false; }
void cButtonSetButton::PlayPressSound() {}
bool cButtonSetButton::IsPressSoundPlaying() const { return false; }
void cButtonSetButton::StartTooltip() {}
void cButtonSetButton::AdvanceTooltip(float) {}
void cButtonSetButton::FinishTooltip() {}
void cButtonSetButton::PlayClip(int) {}

cGUIMultiScreenButton::cScreenNavNode::~cScreenNavNode() = default;
bool cGUIMultiScreenButton::cScreenNavNode::IsNavigationActive() const { return false; }
bool cGUIMultiScreenButton::cScreenNavNode::IsFocused() const { return false; }
bool cGUIMultiScreenButton::cScreenNavNode::OnButtonEvent(GUI::sButtonEventData&) { return false; }
void cGUIMultiScreenButton::cScreenNavNode::OnFocused() {}
void cGUIMultiScreenButton::cScreenNavNode::OnFocusLost() {}

cGUIMultiScreenButton::cGUIMultiScreenButton() = default;
cGUIMultiScreenButton::cGUIMultiScreenButton(GUI::cGUIComponentGroup* group,
                                             const Qv::SharedPointer<cGUIQVMovie>& movie, const Qv::PureString& path,
                                             int id, float activationDelay)
    : cButtonSetButton(group, movie, path, id, activationDelay)
{
}
cGUIMultiScreenButton::~cGUIMultiScreenButton() = default;
void cGUIMultiScreenButton::OnTouchEnter(int) {}
void cGUIMultiScreenButton::OnTouchLeave(int) {}
void cGUIMultiScreenButton::SetScreenNavNode(cScreenNavNode* node) { m_ScreenNavNode = node; }

cPressableGUIButton::cPressableGUIButton() = default;
cPressableGUIButton::cPressableGUIButton(GUI::cGUIComponentGroup* group, const Qv::SharedPointer<cGUIQVMovie>& movie,
                                         const Qv::PureString& path, int id, float activationDelay)
    : cButtonSetButton(group, movie, path, id, activationDelay)
{
}
cPressableGUIButton::~cPressableGUIButton() = default;
void cPressableGUIButton::Update(float) {}
void cPressableGUIButton::Deactivated() {}
void cPressableGUIButton::OnGesture(GUI::sGestureData&) {}
void cPressableGUIButton::OnTouchLeave(int) {}
