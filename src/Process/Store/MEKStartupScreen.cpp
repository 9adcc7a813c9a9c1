/*
 * Runs an installed starter function once, on the first root screen event after Install. The
 * static methods share one function-local instance, which holds the starter, the event
 * registration and a reference to the process the starter made.
 */
#include "Process/Store/MEKStartupScreen.h"

#include "TOV_GUI/Events/ZoruzozGUIEvents.h"

cMEKStartupScreen& cMEKStartupScreen::Instance()
{
    static cMEKStartupScreen screen;
    return screen;
}

void cMEKStartupScreen::Install(Starter starter)
{
    cMEKStartupScreen& screen = Instance();
    screen.m_Starter = starter;
    // Clearing the flag lets a new Install react once more, and unregistering first keeps a
    // repeated Install from listening twice.
    screen.m_Pressed = false;
    screen.m_RootOpened.Unregister();
    screen.m_RootOpened.Register(cTOVMainMenuRootScreenOpened::s_ClassRTI.GetEvent(),
                                 Qv::Delegate<void(cObjectPtr)>::create<&cMEKStartupScreen::OnRootScreenOpened>(&screen));
}

void cMEKStartupScreen::Uninstall()
{
    cMEKStartupScreen& screen = Instance();
    screen.m_RootOpened.Unregister();
    screen.m_Starter = nullptr;
    screen.m_StartupProcess = PlatformLib::ProcessReference();
}

void cMEKStartupScreen::OnDownloadButton()
{
    cMEKStartupScreen& screen = Instance();
    if (!screen.m_Starter)
        return;
    // A null answer leaves the reference to an earlier process in place.
    if (PlatformLib::Process* process = screen.m_Starter())
        screen.m_StartupProcess = PlatformLib::ProcessReference(process);
}

PlatformLib::Process* cMEKStartupScreen::GetStartupProcess()
{
    return Instance().m_StartupProcess.Get();
}

void cMEKStartupScreen::OnRootScreenOpened(cObjectPtr)
{
    if (m_Pressed)
        return;
    // Set before the call, so that a root screen event raised by the starter cannot start it
    // again.
    m_Pressed = true;
    OnDownloadButton();
}
