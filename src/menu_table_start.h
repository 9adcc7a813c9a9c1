#pragma once
// The program's start of a table game from the menus: the start-game process
// (cMEKStartGameBaseProcess) calls this starter with the table and the game
// type. It builds the table's flow object from the table's catalogue entry
// and hands it to the main menu's loading screen, which changes the game flow
// to it once it shows; without a loading screen the game flow changes at
// once. A table the catalogue does not know, a game type the table flow
// object refuses or a flow change already under way start nothing (one log
// line).
namespace MenuTableStart {

// Installs the starter in the start-game process.
void Install();
// The start itself; true when the table's flow object was handed on.
bool Start(int tableId, int gameType, bool offline, bool flag);

} // namespace MenuTableStart
