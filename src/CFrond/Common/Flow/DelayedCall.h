#pragma once
// Delayed calls: signals put off to the end of the engine's logic step.
//
// A call on a node's "call" slot emits nothing at once: the node keeps the
// argument in Data and enters itself in one process-wide list of pending
// calls. Once per frame, after every processing queue, the table host runs
// the list for its engine (ProcessDelayedCalls) and each entry's node fires
// "delayedCall" with Data as it stands then. Calls that the emissions cause
// are appended and run later in the same pass.
//
//   - "maxOncePerFrame": only the first call between two passes is taken;
//     later ones are dropped with their arguments.
//   - "maxOncePerTime" (default): the node waits in the list at most once;
//     later calls only replace the argument.
//
// The list is shared by every engine of the process (all logic runs on the
// main thread); a pass and a reset touch only their own engine's entries,
// the others keep their order. A pass runs at most kMaxRunsPerPass entries
// of its engine and leaves the rest, in order, to the next pass, so logic
// whose emissions call back into its own "call" slot cannot hold the table
// in one frame. The host drops an engine's pending calls (ResetDelayedCalls)
// at a table reset, before a stored state is read and at shutdown; a node
// leaves the list when it is destroyed.
//
// Stamps: DelayedCallVOID (nothing to carry), DelayedCallINT (Qv::s64) and
// DelayedCallFLOAT (float); the bare DelayedCallBase has no slot.
#include "CFrond/Common/Flow/FlowCommon.h"
#include "base/dynamicarray.h"

class DelayedCallBase : public FRTarget {
    FR_NODE(DelayedCallBase, FRTarget);
    // Leaves the pending list first.
    ~DelayedCallBase() override;

    enum { kMaxRunsPerPass = 65536 };

    bool maxOncePerFrame = false;
    bool maxOncePerTime = true;
    // A call was taken under maxOncePerFrame since the last reset.
    bool m_CalledThisFrame = false;
    // The node stands in the list under maxOncePerTime.
    bool m_Pending = false;
    // An entry ran while one of the two flags above was set: the pass resets
    // the node when it ends.
    bool m_ResetDue = false;

    // Takes one call; the argument's address (null for none) goes to
    // SetVData when the call is taken.
    void HandleCall(void* value);

    // Keeps a call's argument in Data (0 for a null address); nothing here.
    virtual void SetVData(void* value) {}
    // Fires "delayedCall"; nothing here (the bare type never enters the list).
    virtual void Emit() {}

    // Data becomes 0 whatever the logic file gave; the flags clear.
    void Initialize() override;
    // The three flags clear; Data and the list stay.
    void Reset() override;

    // Runs the engine's pending calls in the order they were entered.
    static void ProcessDelayedCalls(FREngine* engine);
    // Resets every delayed-call node of the engine and drops its pending
    // calls.
    static void ResetDelayedCalls(FREngine* engine);
    // Drops every entry of the node.
    static void UnregisterDelayedCall(DelayedCallBase* node);
    // Frees the list's storage (process shutdown).
    static void CleanupGlobalMemory();

    // The pending calls of every engine, in order of entry. While a pass
    // runs, entries that leave are cleared in place and the list is closed
    // up once when the outermost pass ends.
    static inline Qv::DynamicArray<DelayedCallBase*> m_DelayedCalls;
    static bool m_GMHRegistered;

private:
    // Drops the entries of the engine (any when null) or of one node.
    static void RemoveEntries(const FREngine* engine, const DelayedCallBase* node);
    static void CloseGaps();
};

template<class T>
class DelayedCall : public DelayedCallBase {
    FR_NODE(DelayedCall, DelayedCallBase);

    // The argument of the latest call taken (a placeholder for VOID).
    T Data{};
    static inline int s_delayedCall = -1;

    void Oncall(const T& value) { HandleCall(FRVariantAddress(value)); }
    void SetVData(void* value) override { FRStoreVariant(Data, value); }
    void Emit() override { FREmitVariant<T>(*this, s_delayedCall, &Data); }
};

typedef DelayedCall<FRVoid> DelayedCallVOID;
typedef DelayedCall<Qv::s64> DelayedCallINT;
typedef DelayedCall<float> DelayedCallFLOAT;
