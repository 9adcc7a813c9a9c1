#pragma once
// Pauser nodes: pause relations that no shared resource implies. While the
// game mode "Game" runs, each target mode is held (its activation waits and a
// running target is paused when Game allocates); the relation holds whatever
// the priorities. The nodes act only in their Initialize.
#include "CFrond/Common/FRResource.h"
#include "CFrond/Common/FRTarget.h"

// "Pauser": Game pauses Pause.
class Pauser : public FRTarget {
    FR_NODE(Pauser, FRTarget);
    void Initialize() override;

    FRResourceOwnerBase* Game = nullptr;
    FRResourceOwnerBase* Pause = nullptr;
};

// "PauserX": Game pauses "Pause1" .. "PauseN", N the member count of the
// type name ("PauserX3"), at most 16.
class PauserX : public FRTarget {
    FR_NODE(PauserX, FRTarget);
    enum { kMaxTargets = 16 };
    void Initialize() override;

    FRResourceOwnerBase* Game = nullptr;
    FRResourceOwnerBase* pause_[kMaxTargets] = {};
};
