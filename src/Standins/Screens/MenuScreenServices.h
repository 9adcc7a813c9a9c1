#pragma once
// Stand-ins of what the menu screens' base needs of services not built yet
// (the AVC handler whose display-disable count a shown menu screen holds is
// the application's, gAVCHandler of platform_glue.h),
// each with the names the real ones will have:
//
// - cZoruzozExitSessionEvent: the metric event of leaving a table game
//   (recorded, and fired to its listeners).
#include "GUI/RTISystem/EventEmitter.h"
#include "platform_glue.h"

class cZoruzozExitSessionEvent {
    RTI_DECLARE_CLASS_WITH(cZoruzozExitSessionEvent, tEventEmitterRTIClass)
public:
    cZoruzozExitSessionEvent() = default;
    virtual ~cZoruzozExitSessionEvent() = default;
    // Recorded as "cZoruzozExitSessionEvent".
    void Trigger();
};
