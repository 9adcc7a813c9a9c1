#pragma once
// Stand-in of the product's root screen, the table carousel, until it
// lands: a menu screen that shows the active table's name
// ("Root.TableName") above its menu, whose options the GUI configuration
// declares (the sample menu's "Play" starts a single game of the active
// table through the menu screen's game start). Like the product's root
// screens it tells the root-screen opened event as it starts its activation
// and the closed event as its deactivation starts and when it has finished,
// so the main menu's popups (the notification manager's) run while it is up.
#include "GUI/Movie/GUIQVMovieNodeOwner.h"
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/ZIR2/MenuScreen.h"

class cSimpleLabelComponent;

class cKORTableCollectionScreen : public cMenuScreen {
    RTI_DECLARE_CLASS(cKORTableCollectionScreen)
public:
    // The name label's component id, clear of the menu buttons' ids.
    enum { TableNameId = 1000 };

    cKORTableCollectionScreen() = default;

    void OnInitialize(Qv::LoadRepository& repository) override;
    // The name of the active table; the activation flags are kept (0x80 on
    // the application's first start).
    void Activate(int flags) override;
    void StartActivation() override;
    void Deactivate(int param) override;
    void Deactivated() override;

    int GetActivationFlags() const { return m_ActivationFlags; }

protected:
    cGUIMenuInterface* CreateMenuInterface() override;

private:
    cSimpleLabelComponent* m_TableName = nullptr;
    int m_ActivationFlags = 0;
};

GUI_MENU_INTERFACE_DECLARE(cKORTableCollectionScreen)
