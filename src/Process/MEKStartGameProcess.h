#pragma once
// The start-game processes of the meta-game library (declared, as the lower
// libraries call them, in TOV_GUI/Screens/StartGameProcess.h): Install puts
// their factory behind cMEKStartGameBaseProcess::Create. Main thread only.
#include "TOV_GUI/Screens/StartGameProcess.h"
#include "base/log.h"

// The start of table games ("startgame"): tables that cannot start.
extern Qv::Log log_startgame;

namespace MEKStartGame {
void Install();
// Create answers null again.
void Uninstall();
// The variant of the game type, created and started.
cMEKStartGameBaseProcess* CreateProcess(int tableId, int gameType, bool offline, bool restart);
} // namespace MEKStartGame
