/*
 * Finds the in-game GUI's interface: Find looks the layer up by name, and Of asks the layer's
 * run-time class for the embedded interface object, passing null through for a missing layer.
 */
#include "TOV_GUI/InGameUIInterface.h"

#include "GUI/GUI.h"

RTI_DEFINE_ABSTRACT_CLASS(cInGameUIInterface)
void cInGameUIInterface::InitClass(cClassRTIBase*, cInGameUIInterface*) {}

cInGameUIInterface* cInGameUIInterface::Of(GUI::cGUILayer* layer)
{
    if (!layer)
        return nullptr;
    const cObjectPtr object(layer, layer->GetClass());
    return static_cast<cInGameUIInterface*>(object.GetInterface(&cInGameUIInterface::s_ClassRTI).m_Object);
}

cInGameUIInterface* cInGameUIInterface::Find()
{
    const Qv::SharedPointer<GUI::cGUILayer> layer = GUI::gGUI.GetGUILayerByName(Qv::PureString(LayerName));
    return Of(layer.get());
}
