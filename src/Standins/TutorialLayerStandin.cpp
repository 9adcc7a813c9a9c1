#include "Standins/TutorialLayerStandin.h"

#include "GUI/RTISystem/RTIProperty.h"
#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

RTI_DEFINE_CLASS_WITH(cTutorialLayer, GUI::tGUILayerClassRTI)

void cTutorialLayer::InitClass(cClassRTIBase* rti, cTutorialLayer* p)
{
    rti->AddParent<GUI::cGUILayer>(p);
    rti->AddProperty(RTIProperty("StayOpen", &p->m_StayOpen));
}

void cTutorialLayer::Activate(const Qv::PureString& source)
{
    m_Source = source;
    m_Active = true;
    ++m_Activations;
    Qv::EmbeddedString<128> text;
    text.format("cTutorialLayer::Activate %n", source);
    Standins::recordCall(text);
}

void cTutorialLayer::Process(float)
{
    if (!m_StayOpen)
        m_Active = false;
}
