#pragma once
// Variable testers: "test" reads the state of the state holder named by
// "Number" and compares it with "limit": first "under" or "over" when they
// differ, then always "equals" or "notEquals". A tester without a watched
// node emits nothing.
#include "CFrond/Common/Nodes/StateHolder.h"

// L is the limit type (Qv::s64 reads GetState, float GetStateF); kVoid
// whether the signals carry nothing.
template<class L, bool kVoid>
class FRVariableTesterBase : public FRTarget {
public:
    StateHolder* Number = nullptr;
    L limit{};
    L initialLimit{};

    static inline int s_under = -1;
    static inline int s_over = -1;
    static inline int s_equals = -1;
    static inline int s_notEquals = -1;

    void SetNumber(StateHolder* const& node) { Number = node; }
    StateHolder** GetNumber() { return &Number; }
    void Setlimit(const L& v) { limit = v; }
    L* Getlimit() { return &limit; }

    void Initialize() override
    {
        ApplyCompatibility();
        initialLimit = limit;
    }
    bool PostLoad() override
    {
        ApplyCompatibility();
        return false;
    }
    void Reset() override { limit = initialLimit; }

    void OnsetLimit(const L& v) { limit = v; }
    void Ontest();

private:
    void ApplyCompatibility();
    void Emit(int signal, Qv::s64 value);
};

class VariableTesterINT_INT : public FRVariableTesterBase<Qv::s64, false> {
    FR_NODE(VariableTesterINT_INT, FRTarget);
};
class VariableTesterINT_VOID : public FRVariableTesterBase<Qv::s64, true> {
    FR_NODE(VariableTesterINT_VOID, FRTarget);
};
class VariableTesterFLOAT_INT : public FRVariableTesterBase<float, false> {
    FR_NODE(VariableTesterFLOAT_INT, FRTarget);
};
class VariableTesterFLOAT_VOID : public FRVariableTesterBase<float, true> {
    FR_NODE(VariableTesterFLOAT_VOID, FRTarget);
};
