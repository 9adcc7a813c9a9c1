#pragma once
// "ScoreDisplaySetup": the message templates from which the ball manager
// builds the score texts of the dot-matrix display (points, player, ball
// number, and in a one-player game the score speed and the best one-minute
// score). A table may hold several; "setActive" makes one the ball
// manager's active set-up. The set-up keeps no state of its own.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"

class Message;

class ScoreDisplaySetup : public FRTarget {
    FR_NODE(ScoreDisplaySetup, FRTarget);

    void Initialize() override {}
    // The table's ball manager takes this set-up (and rebuilds its texts
    // when it has a layer); nothing without a ball manager.
    void OnsetActive();

    void FireActivating() { EmitSignal(s_setupActivating); }
    void FireActivated() { EmitSignal(s_setupActivated); }

    Message* pointsMsg = nullptr;
    Message* playersMsg = nullptr;
    Message* ScoreSpeedMessage = nullptr;
    Message* BestOneMinute = nullptr;
    Message* ballsLeftMsg = nullptr;

    static inline int s_setupActivating = -1;
    static inline int s_setupActivated = -1;
};

FR_OBJECT_PVP(FRObjectPVPScoreDisplaySetup, ScoreDisplaySetup, "ScoreDisplaySetup");
