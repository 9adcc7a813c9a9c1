#pragma once
// The game-centre glue: signs the local player in with the game centre
// (_linux/LocalGameCenter.h on the desktop), tells the online-state facade and
// the game-server connection who the player is, turns the system's numeric
// scoreboard and achievement ids into the game centre's identifiers, and
// reports and remembers unlocked achievements. The ranking-system object
// (gRankingSystem) is what the start-up, the menus and the ranking
// processes call. Main thread only.
#include "base/qvstring.h"
#include "base/qvtypes.h"

class GameCenter {
public:
    // The leaderboard identifier of a scoreboard id; ids without a row of
    // their own give "CINDERS_LB_<id>".
    static Qv::String convertLB(Qv::s64 scoreboardId);
    // "CINDERS_ACH_<id>".
    static Qv::String convertACH(Qv::s64 achievementId);
    // The new server's scoreboards have negative ids.
    static bool isThisScoreboardIDForNewServer(Qv::s64 scoreboardId);
    static int convertLBForOwnServer(int scoreboardId);

    // Installs the sign-in handler with the game centre, which answers at
    // once: the facade first hears that the previous user logged out, then
    // a signed-in player is taken (onLoggedIn); a failure is logged and
    // leaves the signed-in state as it was.
    static void authenticateLocalPlayer();
    // Takes the local player's state: signed in, the player's ids go to the
    // game-server connection (system ids 2 and 13) and the facade; for a new
    // player its achievements and friends are loaded.
    static void onLoggedIn();
    // Reports the achievement at 100 %; remembered once the report succeeded.
    static void unlockAchievement(Qv::s64 achievementId);
    static bool isAchievementUnlocked(Qv::s64 achievementId);
    // The local player's id without the game centre's two-character prefix;
    // empty when not signed in or when the id is shorter than the prefix.
    static Qv::String GetUserIDFromLocalUser();
    // The local player's alias; empty when not signed in.
    static Qv::String GetUserName();

    // Whether the last sign-in took a signed-in player.
    static bool IsAuthenticated();
    // Tests: the state at the start of a run.
    static void Reset();
};

class cAppleRankingSystemHandler {
public:
    // Signs the local player in.
    void Init();
    void Destroy() {}
    // Shows the game centre's own view (through the application delegate).
    void OpenDashboard();
    void SetDashboardOrientation(int) {}
    bool IsUserConnected() const;
};

extern cAppleRankingSystemHandler gRankingSystem;
