/*
 * Registers the class and its parent for run-time type information and exposes the online flag by
 * name.
 */
#include "Standins/Screens/DelayedActivationScreen.h"

#include "GUI/RTISystem/RTIProperty.h"

RTI_DEFINE_CLASS(cDelayedActivationScreen)
void cDelayedActivationScreen::InitClass(cClassRTIBase* rti, cDelayedActivationScreen* p)
{
    rti->AddParent<cOrientedScreenHandler>(p);
    rti->AddProperty(RTIProperty("OnlineStateRequired", &p->m_OnlineStateRequired));
}
