/*
 * Registers the class information of the abstract layer base: its parent class and the embedded
 * m_AppLayerInterface member, through which a class information lookup reaches SetOwner and
 * SetResolution of the layer.
 */
#include "TOV_GUI/Layers/TOVGUILayer.h"

RTI_DEFINE_ABSTRACT_CLASS(cTOVGUILayerInterface)
void cTOVGUILayerInterface::InitClass(cClassRTIBase*, cTOVGUILayerInterface*) {}

tSelfInitAbstractClassRTI<cTOVGUILayer> cTOVGUILayer::s_ClassRTI(Qv::PureString("cTOVGUILayer"));
cClassRTIBase* cTOVGUILayer::GetClass() const { return &s_ClassRTI; }

void cTOVGUILayer::InitClass(cClassRTIBase* rti, cTOVGUILayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddInterface(TOVMemberInterface<cTOVGUILayerInterface, cTOVGUILayer, tTOVGUILayerInterface<cTOVGUILayer>,
                                         &cTOVGUILayer::m_AppLayerInterface>(p));
}
