#include "Standins/AppServices.h"

#include "Standins/StandinCalls.h"
#include "base/embeddedstring.h"
#include "base/format.h"

namespace {
void record(const char* text)
{
    Standins::recordCall(Qv::PureString(text));
}
const char* given(const Qv::PureString& value)
{
    return value.length() > 0 ? "given" : "empty";
}
} // namespace

cQPPushNotificationManager& cQPPushNotificationManager::Get()
{
    static cQPPushNotificationManager manager;
    return manager;
}

void cQPPushNotificationManager::TableReleased(const Qv::PureString& id, int table, int kind,
                                               const Qv::PureString& text1, const Qv::PureString& text2)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::TableReleased %n %n %n %n %n", id, Qv::fs32(table), Qv::fs32(kind), text1,
                text2);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::TexturedInform(const Qv::PureString& id, const Qv::PureString& textKey, int texture)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::TexturedInform %n %n %n", id, textKey, Qv::fs32(texture));
    Standins::recordCall(text);
}

void cQPPushNotificationManager::OpenURL(const Qv::PureString& id, const Qv::PureString& headerKey,
                                         const Qv::PureString& address)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::OpenURL %n %n %n", id, headerKey, address);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::Inform(const Qv::PureString& id, const Qv::PureString& textKey)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::Inform %n %n", id, textKey);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::MultiTableReleased(const Qv::PureString& id, const Qv::PureString& headerKey,
                                                    const Qv::String tables[4])
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::MultiTableReleased %n %n [%n|%n|%n|%n]", id, headerKey, tables[0],
                tables[1], tables[2], tables[3]);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::ShowBundle(const Qv::PureString& id, const Qv::PureString& bundle)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::ShowBundle %n %n", id, bundle);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::StartSkillzGame(const Qv::PureString& id)
{
    Qv::EmbeddedString<512> text;
    text.format("cQPPushNotificationManager::StartSkillzGame %n", id);
    Standins::recordCall(text);
}

void cQPPushNotificationManager::SetStartWithNotification(bool start)
{
    Qv::EmbeddedString<128> text;
    text.format("cQPPushNotificationManager::SetStartWithNotification %n", Qv::fbool(start));
    Standins::recordCall(text);
}

cAnalyticsClient& cAnalyticsClient::Get()
{
    static cAnalyticsClient client;
    return client;
}

void cAnalyticsClient::Start(const Qv::PureString& applicationId)
{
    Qv::EmbeddedString<128> text;
    text.format("cAnalyticsClient::Start id %n", Qv::PureString(given(applicationId)));
    Standins::recordCall(text);
    m_Started = true;
}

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
    m_Delegate = delegate;
}

void cAttributionTracker::TrackAppLaunch()
{
    record("cAttributionTracker::TrackAppLaunch");
}

void cAttributionTracker::ContinueUserActivity(const Qv::PureString&)
{
    record("cAttributionTracker::ContinueUserActivity");
}

void cAttributionTracker::HandleOpenURL(const Qv::PureString&, const Qv::PureString&)
{
    record("cAttributionTracker::HandleOpenURL");
}

cQanAdSystem& cQanAdSystem::Get()
{
    static cQanAdSystem system;
    return system;
}

void cQanAdSystem::Init(void*, void*)
{
    record("cQanAdSystem::Init");
}

ciOSGameCenterNotConnectedProcess::ciOSGameCenterNotConnectedProcess()
{
    record("ciOSGameCenterNotConnectedProcess");
}

void presentGameCenterView()
{
    record("presentGameCenterView");
}

void dismissGameCenterView()
{
    record("dismissGameCenterView");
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
    record("cancelAllLocalNotifications");
}

void setIdleTimerDisabled(bool disabled)
{
    Qv::EmbeddedString<64> text;
    text.format("setIdleTimerDisabled %n", Qv::fbool(disabled));
    recordCall(text);
}

} // namespace Standins
