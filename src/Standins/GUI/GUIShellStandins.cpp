#include "Standins/GUI/GUIShellStandins.h"


namespace {
int gSkinUpdates = 0;
}

void guiSkinUpdateMaterials(Qv::Fp::Model*, bool) { ++gSkinUpdates; }
int guiSkinUpdateMaterialsCalls() { return gSkinUpdates; }

int cScreenOrientationChangedEvent::s_TriggerCount = 0;
int cScreenOrientationChangedEvent::s_LastOrientation = 0;

void cScreenOrientationChangedEvent::Trigger()
{
    ++s_TriggerCount;
    s_LastOrientation = m_Orientation;
}
