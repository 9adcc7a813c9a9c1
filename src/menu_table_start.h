#pragma once
// The program's part of a table game started from the menus: the
// start-game process (cMEKStartGameBaseProcess) asks these hooks for the
// table's flow object, built from the table's catalogue entry, and asks
// them whether it has loaded and lets it finish loading. A table the
// catalogue does not know, a game type the table flow object refuses or a
// flow change already under way start nothing (one log line).
class GameFlowObject;

namespace MenuTableStart {

// Installs the hooks in the start-game process.
void Install();
// The start itself: true when a game-start process took the table on.
bool Start(int tableId, int gameType, bool offline, bool restart);
// The table's flow object, or null (logged).
GameFlowObject* CreateTableFlowObject(int tableId, int gameType);

} // namespace MenuTableStart
