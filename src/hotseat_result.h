#pragma once
// What a finished hot-seat game hands the menu application: the players'
// numbers and final scores, then the request to show them. The menu's
// hot-seat result screen answers while it exists; without one (headless
// runs) nothing is shown.
//
// The table side owns this interface so that the table libraries need not
// know the GUI classes that implement it.
#include "base/qvtypes.h"

class cHotSeatResultTarget {
public:
    cHotSeatResultTarget() = default;
    virtual ~cHotSeatResultTarget() = default;
    cHotSeatResultTarget(const cHotSeatResultTarget&) = delete;
    cHotSeatResultTarget& operator=(const cHotSeatResultTarget&) = delete;

    // No players.
    virtual void ClearPlayers() = 0;
    // One more player (number 1-4) with the final score.
    virtual void AddPlayer(int player, Qv::s64 score) = 0;
    // The result shows.
    virtual void Show() = 0;

    static cHotSeatResultTarget* GetCurrent() { return s_Current; }
    static void SetCurrent(cHotSeatResultTarget* target) { s_Current = target; }

private:
    static inline cHotSeatResultTarget* s_Current = nullptr;
};
