#pragma once
// Variable interfaces: the operations of a number node that lives elsewhere
// in the graph (its "Number", set from the logic file only), offered as the
// interface's own slots with its own result signals.
//
//   - VariableInterfaceInt over an IntNumber, VariableInterfaceFloat over a
//     FloatNumber; VariableInterface is VariableInterfaceInt under a second
//     name.
// Every change goes through the number's own set (its signals fire first),
// then "setted" and, when the value changed, "changed", both with the
// address of the number's stored value. Integer arithmetic wraps; a "div"
// by zero does nothing. Without a number every slot does nothing.
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/Numbers.h"

template<class Number>
class VariableInterfaceOf : public FRTarget {
    FR_NODE(VariableInterfaceOf, FRTarget);

    // Qv::s64 or float.
    typedef std::remove_reference_t<decltype(static_cast<Number*>(nullptr)->value)> T;

    Number* m_Number = nullptr;

    static inline int s_changed = -1;
    static inline int s_setted = -1;
    static inline int s_equals = -1;
    static inline int s_Number_above_N = -1;
    static inline int s_N_above_Number = -1;
    static inline int s_number = -1;

    void Initialize() override {}

    void Onset(const T& v);
    // "N_above_Number" when the number is below v, "Number_above_N" when
    // above, "equals" otherwise (a float NaN on either side too).
    void Ontest(const T& v);
    void Onadd(const T& v);
    void Onsub(const T& v);
    void Onmul(const T& v);
    void Ondiv(const T& v);
    void Oninc1();
    void Ondec1();
    void Onget();
};

typedef VariableInterfaceOf<IntNumber> VariableInterfaceInt;
typedef VariableInterfaceOf<FloatNumber> VariableInterfaceFloat;

class VariableInterface : public VariableInterfaceInt {
    FR_NODE(VariableInterface, VariableInterfaceInt);
};
