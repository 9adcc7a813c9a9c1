#include "Events/Vocabulary/SessionEvents.h"

// The class objects are inline statics of the header, made wherever a
// library uses them. This table makes every one of them in the metric
// library, so that each is registered, creatable by name and subscribable
// from the listener configuration even when no code of the program fires it.
namespace {

const cClassRTIBase* const kSessionEventClasses[] = {
    &cSessionEventsEventBase::s_ClassRTI,
    &cSessionBeginEvent::s_ClassRTI,
    &cSessionEndEvent::s_ClassRTI,
    &cGameServerConnectEvent::s_ClassRTI,
    &cFPSStatEvent::s_ClassRTI,
    &cPushNotificationReceivedEvent::s_ClassRTI,
    &cPushNotificationTokenReceiveFailedEvent::s_ClassRTI,
    &cPushNotificationVersionChangedEvent::s_ClassRTI,
    &cStartWithPushNotificationEvent::s_ClassRTI,
    &cRestoreTableStartEvent::s_ClassRTI,
    &cRestoreTableFinishedEvent::s_ClassRTI,
    &cRestoreTableFailedEvent::s_ClassRTI,
    &cZoruzozRestoreTransactionsStartEvent::s_ClassRTI,
    &cZoruzozRestoreTransactionsFinishedEvent::s_ClassRTI,
    &cZoruzozRestoreTransactionsFailedEvent::s_ClassRTI,
    &cPurchaseBundleStartEvent::s_ClassRTI,
    &cPurchaseBundleFinishedEvent::s_ClassRTI,
    &cPurchaseBundleFailedEvent::s_ClassRTI,
    &cZoruzozTableDownloadSkippedEvent::s_ClassRTI,
    &cSkillzBaseEvent::s_ClassRTI,
    &cSkillzOpenEvent::s_ClassRTI,
    &cSkillzClosedEvent::s_ClassRTI,
    &cSkillzMatchStart::s_ClassRTI,
    &cSkillzMatchFinished::s_ClassRTI,
    &cSkillzMatchAborted::s_ClassRTI,
    &cEULAReadEvent::s_ClassRTI,
    &cEULAAcceptEvent::s_ClassRTI,
    &cEULARefuseEvent::s_ClassRTI,
    &cPPAcceptedEvent::s_ClassRTI,
    &cPPRefusedEvent::s_ClassRTI,
    &cTutorialSkippedEvent::s_ClassRTI,
    &cTutorialEndEvent::s_ClassRTI,
    &cStartPopUpOpened::s_ClassRTI,
};

} // namespace

int SessionEventClassCount()
{
    return static_cast<int>(sizeof kSessionEventClasses / sizeof kSessionEventClasses[0]);
}

const cClassRTIBase* SessionEventClassAt(int index)
{
    return index >= 0 && index < SessionEventClassCount() ? kSessionEventClasses[index] : nullptr;
}
