#pragma once
// The end-of-game scores to our game server: the set-score transaction
// (score group 0, no data) of the signed-in user through the facade's
// transaction manager. The account services install it into the
// end-of-game process at start.
#include "Standins/Screens/FinishSingleGameProcess.h"

class cFinishScoreServerSender : public cFinishScoreSender {
public:
    bool IsSignedIn() const override;
    // Null signed out, without a transaction manager, or for a negative
    // board or score.
    PlatformLib::PPtr<PlatformLib::Process> SendScore(int board, long long score) override;

    // The one the account services install.
    static cFinishScoreServerSender& Get();
};
