#pragma once
// The fan-out nodes: a value arriving at "input" goes out through every
// connected signal "Signal1" .. "Signal32" in that order. A signal has one
// connection, so a value that must reach several slots passes a replicator.
//
// Registered as ReplicatorVOID, ReplicatorBOOL, ReplicatorINT,
// ReplicatorFLOAT and ReplicatorSTRING.
#include "CFrond/Common/FRTarget.h"
#include "CFrond/Common/FRValueProviders.h"

template<class T>
class Replicator : public FRTarget {
public:
    FR_NODE(Replicator, FRTarget);

    enum { kSignalCount = 32 };
    // The index of "Signal1"; "SignalN" is s_Signal + N - 1.
    static inline int s_Signal = -1;

    // Sends the value through every signal, from the first to the last
    // connection entry; unconnected signals do nothing.
    void Oninput(const T& value)
    {
        void* payload = const_cast<T*>(&value);
        for (int i = 0; i < m_ConnectionCount; ++i)
            GetConnection(static_cast<unsigned>(i))._Call(payload);
    }
};

typedef Replicator<FRVoid> ReplicatorVOID;
typedef Replicator<bool> ReplicatorBOOL;
typedef Replicator<Qv::s64> ReplicatorINT;
typedef Replicator<float> ReplicatorFLOAT;
typedef Replicator<FRUcs2> ReplicatorSTRING;

// Referenced by the engine so that the core's own node classes are linked
// into every program that makes an engine.
void FRLinkCoreNodeTypes();
