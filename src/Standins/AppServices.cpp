/*
 * Turns calls to the attribution, advertisement, game centre and badge services into call records.
 * Calls whose arguments matter are first formatted into a short text, and the others record a
 * fixed name. The tracker and the ad system are function-local statics, built on first use. The
 * one thing kept besides the records is the attribution delegate.
 */
#include "Standins/AppServices.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
// Reduces a key or id to whether it has text: an empty key with a filled app id is recorded as
// "key empty app given".
const char* given(const Qv::PureString& value)
{
    return value.length() > 0 ? "given" : "empty";
}
} // namespace

cAttributionTracker& cAttributionTracker::Get()
{
    static cAttributionTracker tracker;
    return tracker;
}

void cAttributionTracker::Configure(const Qv::PureString& developerKey, const Qv::PureString& appId,
                                    cAttributionDelegate* delegate)
{
    Qv::EmbeddedString<128> text;
    text.format("cAttributionTracker::Configure key %n app %n", Qv::PureString(given(developerKey)),
                Qv::PureString(given(appId)));
    Standins::recordCall(text);
    // Only the pointer is kept, so the delegate must outlive its use through GetDelegate. A second
    // call replaces it.
    m_Delegate = delegate;
}

void cAttributionTracker::TrackAppLaunch()
{
    Standins::recordCall("cAttributionTracker::TrackAppLaunch");
}

void cAttributionTracker::ContinueUserActivity(const Qv::PureString&)
{
    Standins::recordCall("cAttributionTracker::ContinueUserActivity");
}

void cAttributionTracker::HandleOpenURL(const Qv::PureString&, const Qv::PureString&)
{
    // Neither argument is recorded, because links must stay out of the records.
    Standins::recordCall("cAttributionTracker::HandleOpenURL");
}

cQanAdSystem& cQanAdSystem::Get()
{
    static cQanAdSystem system;
    return system;
}

void cQanAdSystem::Init(void*, void*)
{
    Standins::recordCall("cQanAdSystem::Init");
}

cGameCenterNotConnectedStandin::cGameCenterNotConnectedStandin()
    : PlatformLib::Process(Qv::PureString("ciOSGameCenterNotConnectedProcess"), false)
{
    Standins::recordCall("ciOSGameCenterNotConnectedProcess");
}

void presentGameCenterView()
{
    Standins::recordCall("presentGameCenterView");
}

void dismissGameCenterView()
{
    Standins::recordCall("dismissGameCenterView");
}

namespace Standins {

void setIconBadgeNumber(int number)
{
    Qv::EmbeddedString<64> text;
    text.format("setIconBadgeNumber %n", Qv::fs32(number));
    recordCall(text);
}

void cancelAllLocalNotifications()
{
    Standins::recordCall("cancelAllLocalNotifications");
}

void setIdleTimerDisabled(bool disabled)
{
    Qv::EmbeddedString<64> text;
    text.format("setIdleTimerDisabled %n", Qv::fbool(disabled));
    recordCall(text);
}

} // namespace Standins
