#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"

#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneLayer.h"

RTI_DEFINE_ABSTRACT_CLASS(cInfoPaneDialSwitchBase)
void cInfoPaneDialSwitchBase::InitClass(cClassRTIBase* rti, cInfoPaneDialSwitchBase* p)
{
    rti->AddParent<cDialSwitchBaseComponent>(p);
}
RTI_DEFINE_CLASS(cInfoPaneDefaultDialSwitch)
void cInfoPaneDefaultDialSwitch::InitClass(cClassRTIBase* rti, cInfoPaneDefaultDialSwitch* p)
{
    rti->AddParent<cInfoPaneDialSwitchBase>(p);
}
RTI_DEFINE_CLASS(cInfoPaneQVADialSwitch)
void cInfoPaneQVADialSwitch::InitClass(cClassRTIBase* rti, cInfoPaneQVADialSwitch* p)
{
    rti->AddParent<cInfoPaneDialSwitchBase>(p);
}

cInfoPaneDialSwitchBase::cInfoPaneDialSwitchBase() = default;
cInfoPaneDialSwitchBase::~cInfoPaneDialSwitchBase() = default;
void cInfoPaneDialSwitchBase::InitOptions() {}
void cInfoPaneDialSwitchBase::DeactivateVisibleOptions(bool) {}
void cInfoPaneDialSwitchBase::DeactivateVisibleOption(int) {}
void cInfoPaneDialSwitchBase::SetupVisibleOption(sVisibleOption&, float) {}
Qv::Point2_float cInfoPaneDialSwitchBase::GetOptionInfo(int) const { return Qv::Point2_float(0.0f, 0.0f); }
void cInfoPaneDialSwitchBase::UpdateDialPos_Silent(GUI::cGUIScreen*, bool) {}
void cInfoPaneDialSwitchBase::CheckOptions(unsigned int) {}
void cInfoPaneDialSwitchBase::OnScrollStarted() {}
void cInfoPaneDialSwitchBase::OnScrollFinished() {}
int cInfoPaneDialSwitchBase::FindOption(const GUI::cGUIScreen*) const { return -1; }
float cInfoPaneDialSwitchBase::WrappedDistance(float, float) const { return 0.0f; }
void cInfoPaneDialSwitchBase::PlayPageSound(float) {}

void cInfoPaneDefaultDialSwitch::InitAnimations(const cGUIQVMovieNodeOwner&) {}
void cInfoPaneDefaultDialSwitch::UpdateVisibleOption(const sVisibleOption&, float, float) {}

cInfoPaneQVADialSwitch::cInfoPaneQVADialSwitch() = default;
void cInfoPaneQVADialSwitch::SetupNodes() { cInfoPaneDialSwitchBase::SetupNodes(); }
void cInfoPaneQVADialSwitch::Activate() { cInfoPaneDialSwitchBase::Activate(); }
void cInfoPaneQVADialSwitch::OnScrollFinished() { cInfoPaneDialSwitchBase::OnScrollFinished(); }
void cInfoPaneQVADialSwitch::UpdateVisibleOption(const sVisibleOption&, float, float) {}
void cInfoPaneQVADialSwitch::SetColors(int) {}
