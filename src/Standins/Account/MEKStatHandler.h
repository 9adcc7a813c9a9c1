#pragma once
// Stand-in of the meta-game's statistics handler, as far as the account
// links use it: the check of the social-network information kept in the
// player's statistics against the current social login. It records each
// call ("cMEKStatHandler::UpdateFBInfo") and counts it.
//
// It also holds the player's own user-stats record (loaded flag, user-data
// record, social display name and its two flags), as a test or whoever
// loads it sets it; nothing is loaded from the server yet. The record's
// part is built with the stand-ins' library (Standins/MEKUserData.cpp).
#include "Standins/MEKUserData.h"

class cMEKStatHandler {
public:
    static void UpdateFBInfo();
    static int GetUpdateFBInfoCount();
    static void ResetForTest();

    // The player's user-stats record (not loaded at start).
    static cMEKUserStatsData& GetUserStatsData();
    // Tests: back to the record at start.
    static void ResetUserStatsForTest();
};
