#pragma once
// The played-games gate for the tests of its callers (the advertisements,
// the banners, the game end): it answers from the gate's settings, counts
// the interstitial questions and the games it is told of.
#include "cross_promotion_gates.h"

namespace testsupport {

class PlayedGamesGate : public cKORSyncPlayedGamesProcess {
public:
    bool CanShowInterstitialAd() const override
    {
        ++m_Asked;
        return m_CanShowInterstitialAd;
    }
    void IncrementGamesPlayed() override { ++m_GamesPlayed; }

    mutable int m_Asked = 0;
    int m_GamesPlayed = 0;
};

} // namespace testsupport
