#pragma once
// The report of a completed orientation change, fired by the GUI root before
// its layers change orientation. It is built with the GUI framework, whose
// root fires it; the menus' other reports are in ZoruzozGUIEvents.h.
#include "GUI/RTISystem/EventEmitter.h"
#include "base/qvtypes.h"

// The new orientation (0 to 3, as the GUI environment reports it).
class cScreenOrientationChangedEvent {
    RTI_DECLARE_CLASS_WITH(cScreenOrientationChangedEvent, tEventEmitterRTIClass)
public:
    cScreenOrientationChangedEvent() = default;
    explicit cScreenOrientationChangedEvent(Qv::s32 orientation) : m_Orientation(orientation) {}
    virtual ~cScreenOrientationChangedEvent() = default;
    virtual void Trigger();

    Qv::s32 m_Orientation = 0;
};
