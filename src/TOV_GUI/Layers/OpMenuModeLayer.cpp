#include "TOV_GUI/Layers/OpMenuModeLayer.h"

#include "TOV_GUI/Components/GUIQVPlaneButton.h"

RTI_DEFINE_CLASS_WITH(cOpMenuModeLayer, GUI::tGUILayerClassRTI)

void cOpMenuModeLayer::InitClass(cClassRTIBase* rti, cOpMenuModeLayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
}

const cOpMenuModeLayer::sButtonSpaces cOpMenuModeLayer::s_Buttons[ButtonCount] = {
    {6, "icon_left", "icon_left_select", "rectangle_icon_left"},
    {5, "icon_right", "icon_right_select", "rectangle_icon_right"},
    {0, "icon_ok", "icon_ok_select", "rectangle_icon_ok"},
    {2, "icon_cancel", "icon_cancel_select", "rectangle_icon_cancel"},
};

Qv::u32 cOpMenuModeLayer::ButtonBit(int componentId)
{
    return componentId >= 0 && componentId < 32 ? 1u << componentId : 0u;
}

cOpMenuModeLayer::cOpMenuModeLayer() = default;
cOpMenuModeLayer::~cOpMenuModeLayer() = default;
void cOpMenuModeLayer::Destroy() {}
void cOpMenuModeLayer::Initialize(Qv::LoadRepository&, cGraphicsLib*) {}
void cOpMenuModeLayer::PostInitialize() {}
void cOpMenuModeLayer::Process(float) {}
bool cOpMenuModeLayer::OnTouchEvent(GUI::sTouchEventData&) { return false; }
void cOpMenuModeLayer::OnGestureEvent(GUI::sGestureData&) {}
void cOpMenuModeLayer::PrepareForOrientationChange() {}
void cOpMenuModeLayer::ChangeOrientation(int) {}
void cOpMenuModeLayer::Activate(unsigned int) {}
void cOpMenuModeLayer::Deactivate(unsigned int) {}
void cOpMenuModeLayer::OnComponentEvent(int, int) {}
void cOpMenuModeLayer::BindButtons() {}
void cOpMenuModeLayer::Unbind() {}
