#pragma once
// The scores library's start-up: the leaderboard queries and the viewer the
// menus make come from here from then on (our game server's for the boards
// it manages, else the game centre's), and the application delegate's
// not-signed-in notice is the game centre's; the social network's login and
// friends refresh are the real ones; the end of a single game submits the
// pending scores to both services. Main thread only.
namespace ScoresServices {
void Start();
void Stop();
} // namespace ScoresServices
