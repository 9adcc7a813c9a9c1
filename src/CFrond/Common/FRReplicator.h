#pragma once
// The fan-out nodes and the start signal.
//
// Replicators: a value arriving at "input" is copied once and the copy goes
// out through "Signal1" .. "Signal32" in that order; each output's slot, and
// all it sets off, runs to its end before the next output is sent, and
// unconnected outputs are skipped. A signal has one connection, so a value
// that must reach several slots passes a replicator. All 32 outputs are
// tried whatever the node's member count. Since every output gets the copy,
// a downstream change of the sender's value (or a text the sender frees)
// does not reach the later outputs. Registered as ReplicatorVOID,
// ReplicatorBOOL, ReplicatorINT, ReplicatorFLOAT and ReplicatorSTRING.
//
// StartSignal: one signal, "Start", and no slot: only the ball manager fires
// it, by calling Start() on every start node (in the order of the engine's
// type manager) when a game starts, before it takes the first player's
// snapshot, so whatever the start signals set up is part of every player's
// starting state.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

template<class T>
class Replicator : public FRTarget {
public:
    FR_NODE(Replicator, FRTarget);

    enum { kSignalCount = 32 };
    // The index of "Signal1"; "SignalN" is s_Signal + N - 1.
    static inline int s_Signal = -1;

    void Oninput(const T& value)
    {
        if constexpr (std::is_same_v<T, FRVoid>) {
            // Nothing to copy: every output gets the zeroed payload.
            for (int i = 0; i < m_ConnectionCount; ++i)
                EmitSignal(s_Signal + i);
        } else {
            T copy;
            if constexpr (std::is_same_v<T, FRUcs2>)
                copy.Set(value.GetText(), value.GetLength()); // an own copy, never a borrowed text
            else
                copy = value;
            // The count is read again before each output.
            for (int i = 0; i < m_ConnectionCount; ++i)
                GetConnection(static_cast<unsigned>(s_Signal + i))._Call(&copy);
        }
    }
};

typedef Replicator<FRVoid> ReplicatorVOID;
typedef Replicator<bool> ReplicatorBOOL;
typedef Replicator<Qv::s64> ReplicatorINT;
typedef Replicator<float> ReplicatorFLOAT;
typedef Replicator<FRUcs2> ReplicatorSTRING;

class StartSignal : public FRTarget {
public:
    FR_NODE(StartSignal, FRTarget);

    static inline int s_Start = -1;

    // Fires "Start" (nothing to carry).
    void Start() { EmitSignal(s_Start); }
};

// Referenced by the engine so that the core's own node classes are linked
// into every program that makes an engine.
void FRLinkCoreNodeTypes();
