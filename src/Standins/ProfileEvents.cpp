#include "Standins/ProfileEvents.h"

namespace {

int s_profileChanged = 0;

} // namespace

void cProfileChangedLiteEvent::Trigger()
{
    ++s_profileChanged;
}

int cProfileChangedLiteEvent::GetTriggerCount()
{
    return s_profileChanged;
}

cAdSystemManager& cAdSystemManager::Get()
{
    static cAdSystemManager manager;
    return manager;
}
