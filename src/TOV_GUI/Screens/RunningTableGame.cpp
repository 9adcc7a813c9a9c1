/*
 * Tracks the current game; a destroyed game clears the pointer only if it still names that game.
 */
#include "TOV_GUI/Screens/RunningTableGame.h"

cRunningTableGame* cRunningTableGame::s_Current = nullptr;

cRunningTableGame::~cRunningTableGame()
{
    if (s_Current == this)
        s_Current = nullptr;
}
