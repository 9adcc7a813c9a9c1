#include "TOV_GUI/InfoPane/InfoPaneLayer.h"

#include "GUI/GUIScreen.h"
#include "GUI/RTISystem/RTIProperty.h"
#include "TOV_GUI/InfoPane/InfoPane.h"
#include "TOV_GUI/InfoPane/InfoPaneDialSwitch.h"

RTI_DEFINE_CLASS_WITH(cInfoPaneLayer, GUI::tGUILayerClassRTI)

void cInfoPaneLayer::InitClass(cClassRTIBase* rti, cInfoPaneLayer* p) { rti->AddParent<cTOVGUILayer>(p); }

cInfoPaneLayer::cInfoPaneLayer() = default;
cInfoPaneLayer::~cInfoPaneLayer() = default;

void cInfoPaneLayer::SerializeCustom(const Qv::ConfigNode&, cConfigSerializer*) {}
void cInfoPaneLayer::Destroy() {}
void cInfoPaneLayer::Initialize(Qv::LoadRepository&, cGraphicsLib*) {}
void cInfoPaneLayer::Upload(Qv::UploadRepository&) {}
void cInfoPaneLayer::PostInitialize() {}
void cInfoPaneLayer::Process(float) {}
void cInfoPaneLayer::PreRender() {}
void cInfoPaneLayer::Render() {}
bool cInfoPaneLayer::OnButtonEvent(GUI::sButtonEventData&) { return false; }
bool cInfoPaneLayer::OnTouchEvent(GUI::sTouchEventData&) { return false; }
void cInfoPaneLayer::OnGestureEvent(GUI::sGestureData&) {}
void cInfoPaneLayer::PrepareForOrientationChange() {}
void cInfoPaneLayer::BeReadyForOrientationChangeNow() {}
void cInfoPaneLayer::Activate(unsigned int) {}
void cInfoPaneLayer::Deactivate(unsigned int) {}
void cInfoPaneLayer::Refresh() {}
void cInfoPaneLayer::Deactivated() {}
void cInfoPaneLayer::OnPrevPane(bool) {}
void cInfoPaneLayer::OnNextPane(bool) {}
void cInfoPaneLayer::SetHeaderText(const Qv::PureUcs2&, bool) {}
void cInfoPaneLayer::SetPanelNameText(const Qv::PureUcs2&, bool) {}
void cInfoPaneLayer::SetTableIcon(int) {}
void cInfoPaneLayer::SetTableIcon(Qv::PlaneTexture*) {}
Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceLeft() const { return nullptr; }
Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceMain() const { return nullptr; }
Qv::Fp::Space* cInfoPaneLayer::GetDummySpaceRight() const { return nullptr; }
void cInfoPaneLayer::OnScrollStarted(bool) {}
void cInfoPaneLayer::OnScrollFinished() {}
bool cInfoPaneLayer::SetFocusedPane(GUI::cGUIScreen*) { return false; }
void cInfoPaneLayer::AddToActivePanes(GUI::cGUIScreen*) {}
void cInfoPaneLayer::RemoveFromActivePanes(GUI::cGUIScreen*) {}
void cInfoPaneLayer::GetActiveExternalNavNodes(Qv::EmbeddedFenceArray<cTOVAutoNavInterfaceBase*, 256>&) {}
bool cInfoPaneLayer::OnKeyEvent(GUI::sButtonEventData&) { return false; }
void cInfoPaneLayer::OnGainKeyboardFocus() {}
void cInfoPaneLayer::OnLoseKeyboardFocus() {}
void cInfoPaneLayer::OnComponentEvent(int, int) {}
void cInfoPaneLayer::SetLandscapeMovie(const Qv::String&) {}
void cInfoPaneLayer::SetPortraitMovie(const Qv::String&) {}
void cInfoPaneLayer::SetMovie(const Qv::String&) {}
void cInfoPaneLayer::SetIndicatorClass(const Qv::String&) {}
void cInfoPaneLayer::SetScrollBarClass(const Qv::String&) {}
void cInfoPaneLayer::SetDialSwitchClass(const Qv::String&) {}
cInfoPane* cInfoPaneLayer::GetPane(int index) const
{
    return static_cast<cInfoPane*>(m_Panes[index]->GetHandler());
}
cInfoPane* cInfoPaneLayer::GetCurrentPane() const
{
    return m_CurrentPane ? static_cast<cInfoPane*>(m_CurrentPane->GetHandler()) : nullptr;
}
