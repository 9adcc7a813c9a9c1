/*
 * Registers the layer's run-time type as a child of cGUILayer and records each activation, marking
 * the layer active first.
 */
#include "Standins/TutorialLayerStandin.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cTutorialLayer, GUI::tGUILayerClassRTI)

void cTutorialLayer::InitClass(cClassRTIBase* rti, cTutorialLayer* p) { rti->AddParent<GUI::cGUILayer>(p); }

void cTutorialLayer::Activate(const Qv::PureString& source)
{
    m_Active = true;
    Qv::EmbeddedString<128> text;
    text.format("cTutorialLayer::Activate %n", source);
    Standins::recordCall(text);
}
