#pragma once
// Stand-in of the analytics event of an unlocked achievement until the
// metric events have it: the trigger is recorded (Standins::recordCall) as
// "cZoruzozAchievementEventBase::Trigger <id>".
#include "base/qvtypes.h"

class cZoruzozAchievementEventBase {
public:
    static void Trigger(Qv::s64 achievementId);
};
