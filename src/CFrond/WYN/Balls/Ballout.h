#pragma once
// The reactions to a lost ball ("BalloutBase", "Ballout", "OwnedBallout")
// and the hot-seat notice ("HotSeatHandler").
//
// The ball manager collects every ball-out object of the table when it
// pre-initialises, orders them by priority (highest first) and triggers
// each one, in that order, whenever a ball is lost. A "Ballout" always
// fires; an "OwnedBallout" only while its game mode is activated. An
// "OwnedBallout" without a game mode has priority -1 and never fires (one
// log line when the list is built).
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class FRResourceOwnerBase;

class BalloutBase : public FRTarget {
    FR_NODE(BalloutBase, FRTarget);

    // React to a lost ball; nothing in the base.
    virtual void TriggerBallout() {}
    // Whether the ball-out signal reaches a slot; false in the base.
    virtual bool IsConnected() { return false; }
    // The order among ball-outs, the higher first; -1 in the base.
    virtual int GetBPriority() { return -1; }
};

class Ballout : public BalloutBase {
    FR_NODE(Ballout, BalloutBase);

    void TriggerBallout() override { EmitSignal(s_ballout); }
    bool IsConnected() override { return GetConnectionEntry(unsigned(s_ballout)) != kUnconnected; }
    int GetBPriority() override { return static_cast<int>(static_cast<Qv::s32>(Priority)); }

    Qv::s64 Priority = 0;

    static inline int s_ballout = -1;
};

class OwnedBallout : public BalloutBase {
    FR_NODE(OwnedBallout, BalloutBase);

    void Initialize() override {}
    void TriggerBallout() override;
    bool IsConnected() override { return GetConnectionEntry(unsigned(s_Ballout)) != kUnconnected; }
    int GetBPriority() override;

    FRResourceOwnerBase* owner = nullptr;

    static inline int s_Ballout = -1;
};

class HotSeatHandler : public FRTarget {
    FR_NODE(HotSeatHandler, FRTarget);

    // The next player's logic state is back.
    void FireLoaded() { EmitSignal(s_loaded); }

    static inline int s_loaded = -1;
};
