#include "TOV_GUI/Components/SimpleGUIButtonComponent.h"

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
void cSimpleGUIButtonComponent::Activate() {}
void cSimpleGUIButtonComponent::Deactivate() {}
void cSimpleGUIButtonComponent::Deactivated() {}
void cSimpleGUIButtonComponent::SetupNodes() {}
void cSimpleGUIButtonComponent::OnFocused() {}
void cSimpleGUIButtonComponent::OnFocusLost() {}
void cSimpleGUIButtonComponent::PlayFocusClip(const char*) {}
