#pragma once
// Counter filters count the events at "input" and let each through on "true"
// or turn it aside on "false", by whether the occurrence number satisfies the
// expression against the limit (first occurrence, every n-th, up to, from,
// below or above a limit). The state is whether the current count passes.
#include "CFrond/Common/FREnumPVP.h"
#include "CFrond/Common/Nodes/StateHolder.h"

class FRExpressionList {
public:
    static constexpr unsigned kCount = 6;
    static FRStr GetLabel(unsigned index);
};
typedef FREnumPVP<FRExpressionList, int> FRExpressionPVP;

class CounterFilterBase : public StateHolder {
    FR_NODE(CounterFilterBase, StateHolder);

    int counter = 0;
    int expression = 0;
    Qv::s64 limit = 1;
    int initialLimit = 1;

    static inline int s_count = -1;

    void Setcounter(const int& v) { counter = v; }
    int* Getcounter() { return &counter; }
    void Setexpression(const int& v) { expression = v; }
    int* Getexpression() { return &expression; }
    void Setlimit(const Qv::s64& v) { limit = v; }
    Qv::s64* Getlimit() { return &limit; }

    void Initialize() override { initialLimit = static_cast<int>(static_cast<Qv::u32>(static_cast<Qv::u64>(limit))); }
    void Reset() override;
    Qv::s32 GetState() override { return Evaluate() ? 1 : 0; }
    float GetStateF() override { return Evaluate() ? 1.0f : 0.0f; }

    // Whether the current count passes.
    bool Evaluate() const;

    void SlotHandlerreset() { Reset(); }
    void SlotHandlerresetCounter() { counter = 0; }
    void OnsetLimit(const Qv::s64& v) { limit = v; }

protected:
    // Counts an input and tells whether it passes ("count" is emitted first).
    bool Count();
};

class CounterFilterVOID : public CounterFilterBase {
    FR_NODE(CounterFilterVOID, CounterFilterBase);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Oninput() { EmitSignal(Count() ? s_true : s_false); }
};
class CounterFilterBOOL : public CounterFilterBase {
    FR_NODE(CounterFilterBOOL, CounterFilterBase);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Oninput(const bool& v) { EmitSignal(Count() ? s_true : s_false, v); }
};
class CounterFilterINT : public CounterFilterBase {
    FR_NODE(CounterFilterINT, CounterFilterBase);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Oninput(const Qv::s64& v) { EmitSignal(Count() ? s_true : s_false, v); }
};
class CounterFilterFLOAT : public CounterFilterBase {
    FR_NODE(CounterFilterFLOAT, CounterFilterBase);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Oninput(const float& v) { EmitSignal(Count() ? s_true : s_false, v); }
};
class CounterFilterSTRING : public CounterFilterBase {
    FR_NODE(CounterFilterSTRING, CounterFilterBase);
    static inline int s_true = -1;
    static inline int s_false = -1;
    void Oninput(const FRUcs2& v) { EmitSignal(Count() ? s_true : s_false, v); }
};
