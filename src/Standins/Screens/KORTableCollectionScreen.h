#pragma once
// Stand-in of the product's root screen, the table carousel, until it
// lands: a menu screen whose title (the screen layer's title band above its
// menu) is the active table's name, and whose options the GUI configuration
// declares (the sample menu's "Play" starts a single game of the active
// table through the menu screen's game start). Like the product's root
// screens it tells the root-screen opened event as it starts its activation
// and the closed event as its deactivation starts and when it has finished,
// so the main menu's popups (the notification manager's) run while it is up.
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"
#include "base/ucs2.h"

class cKORTableCollectionScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cKORTableCollectionScreen)
public:
    cKORTableCollectionScreen() = default;

    // The activation flags are kept (0x80 on the application's first
    // start).
    void Activate(int flags) override;
    // The title becomes the active table's name as the screen shows.
    void StartActivation() override;
    void Deactivate(int param) override;
    void Deactivated() override;

    int GetActivationFlags() const { return m_ActivationFlags; }
    // The name the title shows: the active table's, empty without one.
    Qv::Ucs2 ActiveTableName() const;

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    int m_ActivationFlags = 0;
};

GUI_MENU_INTERFACE_DECLARE(cKORTableCollectionScreen)
