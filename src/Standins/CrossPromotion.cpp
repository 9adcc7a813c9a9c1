/*
 * Chooses the played-games object that callers get and reports banner events. Get prefers an
 * installed object to its own default, while each banner Trigger records its text and then fires
 * the class event.
 */
#include "Standins/CrossPromotion.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {

cKORSyncPlayedGamesProcess* s_InstalledPlayedGames = nullptr;

} // namespace

cKORSyncPlayedGamesProcess* cKORSyncPlayedGamesProcess::Get()
{
    // Checked on every call, so Install takes effect at once and Install(nullptr) brings back the
    // default object.
    if (s_InstalledPlayedGames)
        return s_InstalledPlayedGames;
    // Made once, kept to the end of the run.
    static cKORSyncPlayedGamesProcess* settings = new cKORSyncPlayedGamesProcess();
    return settings;
}

void cKORSyncPlayedGamesProcess::Install(cKORSyncPlayedGamesProcess* process) { s_InstalledPlayedGames = process; }

cKORSyncPlayedGamesProcess::~cKORSyncPlayedGamesProcess()
{
    // Without this, Get would go on returning the destroyed object. The comparison leaves the
    // installed pointer alone when a different object dies.
    if (s_InstalledPlayedGames == this)
        s_InstalledPlayedGames = nullptr;
}

RTI_DEFINE_CLASS_WITH(cBannerShowedUpEvent, tEventEmitterRTIClass)
void cBannerShowedUpEvent::InitClass(cClassRTIBase*, cBannerShowedUpEvent*) {}

void cBannerShowedUpEvent::Trigger()
{
    Qv::EmbeddedString<256> text;
    text.format("cBannerShowedUpEvent %n", m_ID);
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

RTI_DEFINE_CLASS_WITH(cBannerClickedEvent, tEventEmitterRTIClass)
void cBannerClickedEvent::InitClass(cClassRTIBase*, cBannerClickedEvent*) {}

void cBannerClickedEvent::Trigger()
{
    Qv::EmbeddedString<1024> text;
    text.format("cBannerClickedEvent %n %n", m_ID, m_StoreURL);
    Standins::recordCall(text);
    TriggerAppEvent(this, GetClass());
}

