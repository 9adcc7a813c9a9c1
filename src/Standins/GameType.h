#pragma once
// The global game type of the table game the flow object runs (-1 to 4),
// which the table host reads until the game's own services give it.
namespace Standins {
inline int gameType = 0;
} // namespace Standins
