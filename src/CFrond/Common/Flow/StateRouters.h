#pragma once
// Routers by the state of a state holder: at every input they read the
// "StateHolder" node's state as a float and send the input, unchanged,
// through exactly one output.
//
//   - StateSwitchBase: the highest-numbered of the first member-count
//     members (at most 16) whose limit the state reaches (state >= limit;
//     only the default limit, the lowest float, is unset), else "Else".
//   - StateDiverterBase: the highest-numbered of the first member-count
//     members (at most 32) whose limit equals the state exactly, else
//     "Else". Tables of logic version 7 or lower treat every limit not above
//     -0.000001 as unset, later ones only the default.
//
// The stamps StateSwitchVOID/INT/FLOAT/STRING and StateDiverterVOID/INT/
// FLOAT/STRING add "input", "Else" and "Signal1" ..; StateSwitchInt and
// StateDiverterInt are the INT stamps under their own names. Nothing is
// saved; without a state holder the input is dropped. Routers of other
// payload types derive from the bases: their descriptors copy the base's
// (the state holder and the limits), their "input" calls HandleInput with
// the payload's address, and they override the two send operations.
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class StateSwitchBase : public FRTarget {
    FR_NODE(StateSwitchBase, FRTarget);

    static constexpr int kMaxMembers = 16;

    StateHolder* m_StateHolder = nullptr;
    float limit_[kMaxMembers];

    void Initialize() override {}
    void HandleInput(void* value);

    // Send the member's signal (index from 0) or "Else" with the argument;
    // nothing here.
    virtual void CallSignal(int index, void* value) {}
    virtual void CallElse(void* value) {}
};

template<class T>
class StateSwitch : public StateSwitchBase {
    FR_NODE(StateSwitch, StateSwitchBase);

    static inline int s_Else = -1;
    static inline int s_Signal = -1; // "Signal1"

    void Oninput(const T& value) { HandleInput(const_cast<T*>(&value)); }
    void CallSignal(int index, void* value) override;
    void CallElse(void* value) override;
};

typedef StateSwitch<FRVoid> StateSwitchVOID;
typedef StateSwitch<Qv::s64> StateSwitchINT;
typedef StateSwitch<float> StateSwitchFLOAT;
typedef StateSwitch<FRUcs2> StateSwitchSTRING;

class StateSwitchInt : public StateSwitchINT {
    FR_NODE(StateSwitchInt, StateSwitchINT);
};

class StateDiverterBase : public FRTarget {
    FR_NODE(StateDiverterBase, FRTarget);

    static constexpr int kMaxMembers = 32;

    StateHolder* m_StateHolder = nullptr;
    float limit_[kMaxMembers];

    void Initialize() override {}
    void HandleInput(void* value);

    virtual void CallSignalSignals(int index, void* value) {}
    virtual void CallElseSignal(void* value) {}
};

template<class T>
class StateDiverter : public StateDiverterBase {
    FR_NODE(StateDiverter, StateDiverterBase);

    static inline int s_Else = -1;
    static inline int s_Signal = -1; // "Signal1"

    void Oninput(const T& value) { HandleInput(const_cast<T*>(&value)); }
    void CallSignalSignals(int index, void* value) override;
    void CallElseSignal(void* value) override;
};

typedef StateDiverter<FRVoid> StateDiverterVOID;
typedef StateDiverter<Qv::s64> StateDiverterINT;
typedef StateDiverter<float> StateDiverterFLOAT;
typedef StateDiverter<FRUcs2> StateDiverterSTRING;

class StateDiverterInt : public StateDiverterINT {
    FR_NODE(StateDiverterInt, StateDiverterINT);
};
