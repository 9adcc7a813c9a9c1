#include "Standins/GUI/GUIShellStandins.h"
#include "Standins/GUI/GUISkinHandler.h"

cGUISkinHandler gGUISkinHandler;

int cScreenOrientationChangedEvent::s_TriggerCount = 0;
int cScreenOrientationChangedEvent::s_LastOrientation = 0;

void cScreenOrientationChangedEvent::Trigger()
{
    ++s_TriggerCount;
    s_LastOrientation = m_Orientation;
}
