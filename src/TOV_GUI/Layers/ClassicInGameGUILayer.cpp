#include "TOV_GUI/Layers/ClassicInGameGUILayer.h"

RTI_DEFINE_CLASS_WITH(cInGameGUILayer, GUI::tGUILayerClassRTI)

void cInGameGUILayer::InitClass(cClassRTIBase* rti, cInGameGUILayer* p)
{
    rti->AddParent<cTOVGUILayer>(p);
}

cInGameGUILayer::cInGameGUILayer() = default;
cInGameGUILayer::~cInGameGUILayer() = default;
void cInGameGUILayer::Destroy() {}
void cInGameGUILayer::Initialize(Qv::LoadRepository&, cGraphicsLib*) {}
void cInGameGUILayer::PostInitialize() {}
void cInGameGUILayer::SetResolution() {}
void cInGameGUILayer::SetOSBComponentState(FREngine*, int, const OSBState&) {}
void cInGameGUILayer::GetOSBComponentState(FREngine*, int, OSBState& state) const { state = OSBState(); }
bool cInGameGUILayer::GetComponentEnabled(int) const { return false; }
