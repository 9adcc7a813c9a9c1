#pragma once
// State holders and the small time and state readers of the table logic.
//
//   - StateHolder: the base of every node that exposes a numeric state to
//     state-driven logic. Readers call GetState() (signed 32-bit; callers
//     that need 64 bits widen it with its sign) and GetStateF() without
//     knowing the node's class; derived classes override both so that they
//     describe the same state.
//   - StateGetter: "getState" fires "state" with the state of the holder its
//     "stateHolder" property names.
//   - Stopper: measures engine time from its last "start".
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/FRTarget.h"
#include "base/qvtypes.h"

class StateHolder : public FRTarget {
    FR_NODE(StateHolder, FRTarget);

    // 0 and 0.0 in the base.
    virtual Qv::s32 GetState();
    virtual float GetStateF();
};

// References to a StateHolder or a node of a derived class; a node of any
// other class gives none.
FR_OBJECT_PVP(FRObjectPVPStateHolder, StateHolder, "StateHolder");

class StateGetter : public FRTarget {
    FR_NODE(StateGetter, FRTarget);

    StateHolder* stateHolder = nullptr;
    static inline int s_state = -1;

    // Fires "state" with the holder's state widened with its sign; nothing
    // without a holder.
    void OngetState();
    void Initialize() override {}
};

class Stopper : public FRTarget {
    FR_NODE(Stopper, FRTarget);

    // Engine time of the last "start"; 0 means not started (so a start at
    // time 0 reads as not started).
    float StartTime = 0.0f;
    // A frozen reading, reported while it is above 0. Only the logic file or
    // a loaded state sets it.
    float Paused = 0.0f;
    static inline int s_time = -1;

    void Onstart();
    // Fires "time": Paused when above 0, else the time since the start, else 0.
    void OngetTime();

    void Initialize() override;
    void Reset() override;
};
