#pragma once
// The circular random switch: every input leaves through one of the
// connected outputs, picked at random in shuffled cycles (each connected
// output once per cycle), and never through one of the last "minDistance"
// picks, across cycles too.
//
//   - CircularRandomSwitchBase: the choice. "Cases" holds the outputs not
//     yet used in this cycle, "LastCases" the most recent picks (oldest
//     first), both saved; the connected outputs among the first member-count
//     ones are taken once, at initialisation.
//   - CircularRandomSwitchVOID, CircularRandomSwitchINT: "input" and
//     "Signal1" .. "Signal32" (sizes 2, 4, 8, 12, 16, 32); the INT variant
//     hands the input value on.
//
// Routers of other payload types derive from the base as the variants do:
// their own "input" and 32 outputs, HandleInput with the payload's address
// and CallSignal overridden to send it.
#include "CFrond/Common/FRRefValueProviders.h"
#include "CFrond/Common/Flow/FlowCommon.h"

class CircularRandomSwitchBase : public FRTarget {
    FR_NODE(CircularRandomSwitchBase, FRTarget);

    static constexpr int kMaxOutputs = 32;

    Qv::DynamicArray<Qv::s64> Cases;
    Qv::DynamicArray<Qv::s64> LastCases;
    Qv::s64 minDistance = 0;
    // The connected outputs, ascending; not saved, taken at initialisation.
    Qv::DynamicArray<Qv::s64> m_connectedOutputs;

    // Takes the connected outputs, then starts a cycle.
    void Initialize() override;
    // A new cycle: "Cases" becomes the connected outputs; the memory of
    // recent picks stays.
    void Reset() override;
    void Onreset() { Reset(); }

    // Picks the output of one input and sends the payload at the address
    // through it. Both lists are brought up to date before it is sent.
    void HandleInput(void* value);
    // Sends output index (from 0) with the payload. Here: the node's signal
    // at that index, carrying nothing (the variants send their own outputs).
    virtual void CallSignal(int index, void* value) { EmitSignal(index); }

private:
    bool IsRecent(Qv::s64 output) const;
    // Whether every output left in the cycle is among the recent picks (then
    // no redraw could ever succeed).
    bool AllRecent() const;
};

template<class T>
class CircularRandomSwitch : public CircularRandomSwitchBase {
    FR_NODE(CircularRandomSwitch, CircularRandomSwitchBase);

    // The index of "Signal1" (0: the base declares no signals).
    static inline int s_Signal = -1;

    void Oninput(const T& value) { HandleInput(FRVariantAddress(value)); }
    void CallSignal(int index, void* value) override;
};

typedef CircularRandomSwitch<FRVoid> CircularRandomSwitchVOID;
typedef CircularRandomSwitch<Qv::s64> CircularRandomSwitchINT;
