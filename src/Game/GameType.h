#pragma once
// The global game type: the type of the table game the table's flow object
// runs (-1 split play, 0 single, 1 online, 2 to 4 hot seat). The flow object
// sets it whenever it takes a game type (its meta information, a stored
// state); the play table, the game object and the table events read it.
// Main thread.
// Header-only, so that every library reads the one value.
namespace TableGame {
inline int gameType = 0;
} // namespace TableGame
