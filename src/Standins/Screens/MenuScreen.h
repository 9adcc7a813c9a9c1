#pragma once
// Stand-in of the menu screen (the handler of the screens whose options come
// from a menu set) until it lands, with its names.
//
// It hosts a menu set ("MenuSet", owned): on initialisation it makes the
// pool of menu buttons, choosers and sliders on the movie's nodes
// "Root.Buttons.Menu0%n", "Chooser0%n" and "Slider0%n" (registered with the
// screen's touch handler) and its interface object (tGUIMenuInterface of its
// class, which the set gets unless it has one); each activation lays out
// menu 0 for the collection's orientation; ActivateMenu(n) changes the menu
// once the components have finished their exit; component events go to the
// menu set.
//
// Host operations: SetDefaultFocused makes the component's navigation node
// the layout's default one; CheckOnline and CheckTable answer 1 until the
// sign-in and the catalogue's checks land; NavToScreen navigates forward,
// NavBack runs the default back action; the purchase, legal pages and data
// operations only record the call ("cMenuScreen::OpenEula", ...).
//
// The game start: a start with a type stores the type and runs the tutorial
// offer, which calls back StartGame() when it has finished; that starts the
// start-game process for the active table with the stored type (offline
// while the game server is not connected).
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuInterface.h"
#include "TOV_GUI/Screens/MenuSet/GUIMenuSetHost.h"

class cMenuScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cMenuScreen)
public:
    cMenuScreen() = default;
    ~cMenuScreen() override;

    // The screen steps: the pool and the interface; menu 0; the pending
    // menu change; events to the menu set.
    void OnInitialize(Qv::LoadRepository& repository) override;
    void StartActivation() override;
    void OnUpdate(float dt) override;
    void OnComponentEvent(int event, int id) override;

    // Changes the menu once the shown buttons have finished their exit (the
    // last of several calls counts).
    void ActivateMenu(int menu);

    // The host operations of the menu set.
    void SetDefaultFocused(cBasicGUIComponent* component);
    int CheckOnline(cGUIMenuOption* option);
    int CheckTable();
    void NavToScreen(const Qv::PureString& screen, int flags);
    void NavBack(int flags);
    void StartPurchase(int param);
    void OpenEula();
    void OpenPrivacyPolicy();
    void OpenCodeOfConduct();
    void RestorePurchases();
    void ManagePersonalData();
    // Opens the how-to-play book on this screen's collection (the value is
    // the option's and unused).
    void ShowHowToPlay(int value);

    // Stores the game type (0 single, 2 to 4 hot seat) and creates the
    // tutorial offer for this screen.
    void StartGame(int gameType);
    // The tutorial offer's call-back: the start-game process for the active
    // table with the stored type.
    void StartGame();

    int GetGameType() const { return m_GameType; }

    // "MenuSet": the screen owns it.
    void SetMenuSet(cGUIMenuSet* set) { m_MenuHost.SetMenuSet(set); }
    cGUIMenuSet* GetMenuSet() const { return m_MenuHost.GetMenuSet(); }
    cGUIMenuSetHost& GetMenuHost() { return m_MenuHost; }
    cBasicGUIComponent* GetDefaultFocused() const { return m_DefaultFocused; }

protected:
    // The interface object of the screen's class (screens derived from
    // this one give their own, so that options can target their class).
    virtual cGUIMenuInterface* CreateMenuInterface();

private:
    cGUIMenuSetHost m_MenuHost;
    cBasicGUIComponent* m_DefaultFocused = nullptr;
    int m_GameType = 0;
};

GUI_MENU_INTERFACE_DECLARE(cMenuScreen)
