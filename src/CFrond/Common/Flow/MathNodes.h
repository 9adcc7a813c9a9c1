#pragma once
// Math nodes: one arithmetic operation per slot call on the slot's argument
// x and a second operand c, the result on "output".
//
//   - BaseMathINT, BaseMathFLOAT (and the same under the names ConstMathINT,
//     ConstMathFLOAT): c is the property "const". Its default is an unset
//     marker (the most negative value, the lowest float) that becomes 0 at
//     initialisation up to logic version 6, and for INT also after a stored
//     state is loaded; otherwise the marker itself is the operand.
//   - MathINT, MathFLOAT: c is the current value of the "number" node; they
//     do nothing while it names none. They have no powers, and the "abs" of
//     MathFLOAT sends nothing.
// INT nodes compute in signed 64 bits with wrapping, FLOAT nodes in 32-bit
// floats. The "inv_" slots swap the operands. A zero divisor sends
// "divisionByZero" instead of a result, a logarithm outside its domain
// "unknownOperation".
#include "CFrond/Common/Flow/FlowCommon.h"
#include "CFrond/Common/Nodes/Numbers.h"

enum class FRMathOp { Add, Sub, InvSub, Mul, Div, InvDiv, Pow, InvPow, LogConst, Mod, InvMod, Abs };
enum class FRMathResult { Value, DivisionByZero, UnknownOperation };

// The operation on x and c of kind T (Qv::s64 or float): the result, or why
// there is none. The arithmetic is that of Arithmetic.h; a zero divisor
// (either signed zero, not NaN) has no result; log_const is ln x / ln c in
// double precision for floats x, c > 0 only.
template<class T>
FRMathResult FRMath(FRMathOp op, T x, T c, T& result);

// The slots of a math node of kind T over its operand (Node::Operand gives
// it, or false when there is none). Each node class takes the slots it has.
template<class Node, class T>
class FRMathSlots : public FRTarget {
public:
    static inline int s_output = -1;
    static inline int s_divisionByZero = -1;
    static inline int s_unknownOperation = -1;

    void Onadd(const T& x) { Apply(FRMathOp::Add, x); }
    void Onsub(const T& x) { Apply(FRMathOp::Sub, x); }
    void Oninv_sub(const T& x) { Apply(FRMathOp::InvSub, x); }
    void Onmul(const T& x) { Apply(FRMathOp::Mul, x); }
    void Ondiv(const T& x) { Apply(FRMathOp::Div, x); }
    void Oninv_div(const T& x) { Apply(FRMathOp::InvDiv, x); }
    void Onpow(const T& x) { Apply(FRMathOp::Pow, x); }
    void Oninv_pow(const T& x) { Apply(FRMathOp::InvPow, x); }
    void Onlog_const(const T& x) { Apply(FRMathOp::LogConst, x); }
    void Onmod(const T& x) { Apply(FRMathOp::Mod, x); }
    void Oninv_mod(const T& x) { Apply(FRMathOp::InvMod, x); }
    void Onabs(const T& x) { Apply(FRMathOp::Abs, x); }

private:
    void Apply(FRMathOp op, T x)
    {
        T c;
        if (!static_cast<Node*>(this)->Operand(c))
            return;
        T result;
        const FRMathResult outcome = FRMath(op, x, c, result);
        if (outcome == FRMathResult::Value)
            EmitSignal(s_output, result);
        else if (outcome == FRMathResult::DivisionByZero)
            EmitSignal(s_divisionByZero);
        else
            EmitSignal(s_unknownOperation);
    }
};

class BaseMathINT : public FRMathSlots<BaseMathINT, Qv::s64> {
    FR_NODE(BaseMathINT, FRTarget);

    static constexpr Qv::s64 kUnset = Qv::s64(-9223372036854775807LL - 1);

    Qv::s64 m_const = kUnset;

    bool Operand(Qv::s64& c) const
    {
        c = m_const;
        return true;
    }
    void Initialize() override;
    bool PostLoad() override;
};

class BaseMathFLOAT : public FRMathSlots<BaseMathFLOAT, float> {
    FR_NODE(BaseMathFLOAT, FRTarget);

    static constexpr float kUnset = kFRLowestFloat;

    float m_const = kUnset;

    bool Operand(float& c) const
    {
        c = m_const;
        return true;
    }
    void Initialize() override;
};

class ConstMathINT : public BaseMathINT {
    FR_NODE(ConstMathINT, BaseMathINT);
};
class ConstMathFLOAT : public BaseMathFLOAT {
    FR_NODE(ConstMathFLOAT, BaseMathFLOAT);
};

class MathINT : public FRMathSlots<MathINT, Qv::s64> {
    FR_NODE(MathINT, FRTarget);

    IntNumber* number = nullptr;

    bool Operand(Qv::s64& c) const
    {
        if (!number)
            return false;
        c = number->value;
        return true;
    }
    void Initialize() override {}
};

class MathFLOAT : public FRMathSlots<MathFLOAT, float> {
    FR_NODE(MathFLOAT, FRTarget);

    FloatNumber* number = nullptr;

    bool Operand(float& c) const
    {
        if (!number)
            return false;
        c = number->value;
        return true;
    }
    void Initialize() override {}
    // Declared, but no operation belongs to it.
    void Onabs(const float&) {}
};
