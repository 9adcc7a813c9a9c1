#pragma once
// Stand-in of the menu screen (the handler of the screens whose options come
// from a menu set) until it lands, with its names: the game start. A game
// start with a type stores the type and runs the tutorial offer, which calls
// back StartGame() when it has finished; that starts the start-game process
// for the active table with the stored type (offline while the game server
// is not connected).
#include "GUI/RTISystem/ClassRTI.h"
#include "TOV_GUI/Screens/DelayedActivationScreen.h"

class cMenuScreen : public cDelayedActivationScreen {
    RTI_DECLARE_CLASS(cMenuScreen)
public:
    cMenuScreen() = default;

    // Stores the game type (0 single, 2 to 4 hot seat) and creates the
    // tutorial offer for this screen.
    void StartGame(int gameType);
    // The tutorial offer's call-back: the start-game process for the active
    // table with the stored type.
    void StartGame();

    int GetGameType() const { return m_GameType; }

private:
    int m_GameType = 0;
};
