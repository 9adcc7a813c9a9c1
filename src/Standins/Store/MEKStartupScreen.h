#pragma once
// Stand-in of the product's start-up screen until it lands. What the program
// needs of it is its download button, which starts the start-up download of
// the base tables (the store installs the starter). Until the screen exists,
// the first opening of the main menu's root screen in a run presses the
// button; the starter decides whether a download is wanted (with every base
// table present the player is already on the menus it would lead to).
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

    // The download button: the started process, kept as the screen's.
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
