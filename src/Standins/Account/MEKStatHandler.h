#pragma once
// Stand-in of the meta-game's statistics handler, as far as the account
// links use it: the check of the social-network information kept in the
// player's statistics against the current social login. It records each
// call ("cMEKStatHandler::UpdateFBInfo") and counts it.
class cMEKStatHandler {
public:
    static void UpdateFBInfo();
    static int GetUpdateFBInfoCount();
    static void ResetForTest();
};
