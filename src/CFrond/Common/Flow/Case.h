#pragma once
// Routers to one of their numbered outputs.
//
// Case (class CaseBase): a current case, the property "Case", chosen by
// logic; every input leaves through the output at the current case (the
// sender's own value object, not a copy), or nowhere when no output has
// that position. The "case" slot takes a value below the member count (the
// only place a case compares with it); the numbered slots "case1" .. take
// their number - 1 whatever the count. The variants CaseVOID (16 outputs,
// no member sizes, so count 0 without one in the type name), CaseINT,
// CaseFLOAT and CaseSTRING (32 outputs, sizes 2, 4, 8, 16, 24, 32) add
// "input", the numbered "case" slots and "Signal1" ...
//
// StateCaseBase: asks its "StateHolder" for the state at every input and
// sends it to "Signal<state>" of "Signal0" .. "Signal255", the state
// clamped to 0 .. member count - 1; with "RangeCheck" a state outside that
// range fires "outOfRange" instead. Without a state holder the input is
// dropped. The variants StateCaseVOID, StateCaseINT, StateCaseFLOAT and
// StateCaseSTRING add "input" and the outputs.
//
// Routers of other kinds (display and menu routers of their own payload
// types) derive from both bases: they declare their own "input" slot and
// numbered groups and use the current case, the "case" slot and the
// properties of CaseBase, or HandleInput and an override of
// CallSignalSignals of StateCaseBase.
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class CaseBase : public FRTarget {
    FR_NODE(CaseBase, FRTarget);

    // The current case; the logic file or a stored state may give any value.
    int Case = 0;
    // Hot-seat snapshots leave the node out while it is set.
    bool SkipHotseat = false;

    // The current case becomes value when 0 <= value < member count;
    // otherwise nothing changes.
    void Oncase(const Qv::s64& value);

    bool IsPropertySerializable(const FRPropertyDesc& property) override;
    // The current case becomes 0.
    void Reset() override { Case = 0; }
};

template<class T>
class CaseNode : public CaseBase {
    FR_NODE(CaseNode, CaseBase);

    static constexpr int kOutputs = std::is_same_v<T, FRVoid> ? 16 : 32;
    // The index of "Signal1" (0: the base declares no signals).
    static inline int s_Signal = -1;

    void Oninput(const T& value)
    {
        if (Case >= 0 && Case < kOutputs)
            FREmitVariant<T>(*this, s_Signal + Case, const_cast<T*>(&value));
    }
    // "case<number>": the current case becomes number - 1.
    void Oncases(int number) { Case = number - 1; }
};

typedef CaseNode<FRVoid> CaseVOID;
typedef CaseNode<Qv::s64> CaseINT;
typedef CaseNode<float> CaseFLOAT;
typedef CaseNode<FRUcs2> CaseSTRING;

class StateCaseBase : public FRTarget {
    FR_NODE(StateCaseBase, FRTarget);

    static constexpr int kOutputs = 256;

    StateHolder* m_StateHolder = nullptr;
    bool RangeCheck = false;
    // Read, kept and saved; routing does not look at it.
    bool onlyWarningInRangeCheck = false;
    static inline int s_outOfRange = -1;

    void Initialize() override {}

    // Routes one input of any payload type: the payload's address goes to
    // CallSignalSignals with the chosen output.
    template<class P>
    void HandleInput(const P& value)
    {
        Route(const_cast<P*>(&value));
    }
    void Route(void* value);

    // Sends "Signal<n>" with the payload at the address; nothing here.
    virtual void CallSignalSignals(int n, void* value) {}
};

template<class T>
class StateCase : public StateCaseBase {
    FR_NODE(StateCase, StateCaseBase);

    // The index of "Signal0" (1: after "outOfRange").
    static inline int s_Signal = -1;

    void Oninput(const T& value) { HandleInput(value); }
    void CallSignalSignals(int n, void* value) override
    {
        if (n >= 0 && n < kOutputs)
            FREmitVariant<T>(*this, s_Signal + n, value);
    }
};

typedef StateCase<FRVoid> StateCaseVOID;
typedef StateCase<Qv::s64> StateCaseINT;
typedef StateCase<float> StateCaseFLOAT;
typedef StateCase<FRUcs2> StateCaseSTRING;
