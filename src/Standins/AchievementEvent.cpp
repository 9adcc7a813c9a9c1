/*
 * Formats the 64-bit achievement id into a text and passes it to Standins::recordCall; nothing
 * else happens here.
 */
#include "Standins/AchievementEvent.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

void cZoruzozAchievementEventBase::Trigger(Qv::s64 achievementId)
{
    Qv::EmbeddedString<64> text;
    text.format("cZoruzozAchievementEventBase::Trigger %n", Qv::fs64(achievementId));
    Standins::recordCall(text.view());
}
