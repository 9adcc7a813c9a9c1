// The game object's start-up hook and its main-menu hooks, built with the GUI
// shell because they reach the notification manager.
#include "Process/QP/PushNotif/QPPushNotificationManager.h"
#include "Standins/GameShell.h"
#include "TOV_GUI/Events/ZoruzozGUIEvents.h"

namespace {
// The game object lives for the whole run; so does its listener.
struct RootScreenListener {
    void OnOpened(cObjectPtr) { cTOVGame::Get().OnPopupsEnabled(); }
    void OnClosed(cObjectPtr) { cTOVGame::Get().OnPopupsDisabled(); }
    PlatformLib::EventHandler<void(cObjectPtr)> opened;
    PlatformLib::EventHandler<void(cObjectPtr)> closed;
};
RootScreenListener& listener()
{
    static RootScreenListener instance;
    return instance;
}
} // namespace

void cTOVGame::Init()
{
    cQPPushNotificationManager::Get();
    RootScreenListener& l = listener();
    l.opened.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                      Qv::Delegate<void(cObjectPtr)>::create<&RootScreenListener::OnOpened>(&l));
    l.closed.Register(cTOVMainMenuRootScreenClosed::s_ClassRTI.GetEvent(),
                      Qv::Delegate<void(cObjectPtr)>::create<&RootScreenListener::OnClosed>(&l));
}

void cTOVGame::Shutdown()
{
    cQPPushNotificationManager::End();
}

void cTOVGame::OnPopupsEnabled()
{
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated())
        manager->SetPopupsEnabled(true);
}

void cTOVGame::OnPopupsDisabled()
{
    if (cQPPushNotificationManager* manager = cQPPushNotificationManager::GetIfCreated())
        manager->SetPopupsEnabled(false);
}
