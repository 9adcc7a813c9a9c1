#pragma once
// How the store reaches the product's start-up screen (the screen handler of
// the same name lives with the product screens): the first opening of the
// main menu's root screen in a run calls the installed starter, which
// decides whether the base tables need fetching and then shows the start-up
// screen, whose download button starts the download (with every base table
// present the player is already on the menus it would lead to).
#include "Process/PlatformLib/Event.h"
#include "Process/PlatformLib/Process.h"
#include "GUI/RTISystem/ClassRTI.h"

class cMEKStartupScreen {
public:
    // Makes the start-up process (null: none is needed, or one runs).
    using Starter = PlatformLib::Process* (*)();

    // Listens for the root screen's first opening from now on.
    static void Install(Starter starter);
    static void Uninstall();

    // Calls the starter; the process it made is kept.
    static void OnDownloadButton();
    static PlatformLib::Process* GetStartupProcess();

private:
    void OnRootScreenOpened(cObjectPtr event);

    static cMEKStartupScreen& Instance();
    Starter m_Starter = nullptr;
    bool m_Pressed = false;
    PlatformLib::ProcessReference m_StartupProcess;
    PlatformLib::EventHandler<void(cObjectPtr)> m_RootOpened;
};
