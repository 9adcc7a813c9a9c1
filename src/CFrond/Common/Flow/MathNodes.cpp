/*
 * Carries out the arithmetic behind the math nodes' slots and declares their properties, slots and
 * signals. A slot call goes through Apply in FRMathSlots, which takes the second operand from the
 * node's Operand, hands both to FRMath and chooses the signal from the returned outcome. For nodes
 * with a "const", Initialize and PostLoad may replace the unset marker, which changes the operand
 * of later slot calls. The declarations decide which of the shared slot methods a table can reach.
 */
#include "CFrond/Common/Flow/MathNodes.h"

#include <cmath>

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/FREngine.h"
#include "CFrond/Common/Flow/Arithmetic.h"

// Writes result only when it returns Value. Apply passes an uninitialised variable, so a new
// operation must either assign result or return one of the other outcomes.
template<class T>
FRMathResult FRMath(FRMathOp op, T x, T c, T& result)
{
    switch (op) {
    case FRMathOp::Add:
        result = FRPlus(x, c);
        break;
    case FRMathOp::Sub:
        result = FRMinus(x, c);
        break;
    case FRMathOp::InvSub:
        // x stays the slot's argument and c the node's operand: with x = 3 and c = 10, sub gives
        // -7 and inv_sub gives 7.
        result = FRMinus(c, x);
        break;
    case FRMathOp::Mul:
        result = FRTimes(x, c);
        break;
    case FRMathOp::Div:
    case FRMathOp::Mod:
        // Both signed zeros are zero; a NaN divisor is not.
        if (c == T(0))
            return FRMathResult::DivisionByZero;
        result = op == FRMathOp::Div ? FRQuotient(x, c) : FRRemainder(x, c);
        break;
    case FRMathOp::InvDiv:
    case FRMathOp::InvMod:
        // With the operands swapped x is the divisor, so x is tested and c may be zero: x = 4, c =
        // 0 gives 0.
        if (x == T(0))
            return FRMathResult::DivisionByZero;
        result = op == FRMathOp::InvDiv ? FRQuotient(c, x) : FRRemainder(c, x);
        break;
    case FRMathOp::Pow:
        result = FRPower(x, c);
        break;
    case FRMathOp::InvPow:
        result = FRPower(c, x);
        break;
    case FRMathOp::LogConst:
        if constexpr (std::is_same_v<T, float>) {
            // The test is negated so that a NaN operand fails it too. For x = 8 and c = 2, ln 8 /
            // ln 2 gives 3.
            if (!(c > 0.0f && x > 0.0f))
                return FRMathResult::UnknownOperation;
            result = static_cast<float>(std::log(static_cast<double>(x)) / std::log(static_cast<double>(c)));
            break;
        } else {
            return FRMathResult::UnknownOperation;
        }
    case FRMathOp::Abs:
        result = FRAbsolute(x);
        break;
    }
    return FRMathResult::Value;
}

template FRMathResult FRMath(FRMathOp op, Qv::s64 x, Qv::s64 c, Qv::s64& result);
template FRMathResult FRMath(FRMathOp op, float x, float c, float& result);

// ---------------------------------------------------------------------------

// Tables of logic version 6 and before treat a "const" they do not set as 0.
static bool frUnsetConstIsZero(const FREngine* engine)
{
    // A null engine counts as a newer version and leaves the marker in place.
    return engine && engine->GetLogicVersion() <= 6;
}

void BaseMathINT::Initialize()
{
    if (m_const == kUnset && frUnsetConstIsZero(m_Engine))
        m_const = 0;
}

bool BaseMathINT::PostLoad()
{
    // Unlike Initialize, this ignores the logic version, so a marker that survived initialisation
    // in a version 7 table becomes 0 once PostLoad runs.
    if (m_const == kUnset)
        m_const = 0;
    return false;
}

void BaseMathFLOAT::Initialize()
{
    if (m_const == kUnset && frUnsetConstIsZero(m_Engine))
        m_const = 0.0f;
}

// The operation slots and result signals of both number kinds, in order.
#define FR_MATH_ARITHMETIC_SLOTS()                                                                                     \
    FR_SLOT("add", Onadd);                                                                                             \
    FR_SLOT("sub", Onsub);                                                                                             \
    FR_SLOT("inv_sub", Oninv_sub);                                                                                     \
    FR_SLOT("mul", Onmul);                                                                                             \
    FR_SLOT("div", Ondiv);                                                                                             \
    FR_SLOT("inv_div", Oninv_div)

FR_NODE_BEGIN(BaseMathINT, "BaseMathINT")
    FR_PROP_NAMED("const", m_const, FRInt64PVP, kUnset, 2);
    FR_MATH_ARITHMETIC_SLOTS();
    FR_SLOT("pow", Onpow);
    FR_SLOT("inv_pow", Oninv_pow);
    FR_SLOT("mod", Onmod);
    FR_SLOT("inv_mod", Oninv_mod);
    FR_SLOT("abs", Onabs);
    FR_SIGNAL(s_output, "output", "Qv::s64");
    FR_SIGNAL(s_divisionByZero, "divisionByZero", "void");
FR_NODE_END()

FR_NODE_BEGIN(BaseMathFLOAT, "BaseMathFLOAT")
    FR_PROP_NAMED("const", m_const, FRFloatPVP, kUnset, 2);
    FR_MATH_ARITHMETIC_SLOTS();
    FR_SLOT("pow", Onpow);
    FR_SLOT("log_const", Onlog_const);
    FR_SLOT("inv_pow", Oninv_pow);
    FR_SLOT("mod", Onmod);
    FR_SLOT("inv_mod", Oninv_mod);
    FR_SLOT("abs", Onabs);
    FR_SIGNAL(s_output, "output", "float");
    FR_SIGNAL(s_divisionByZero, "divisionByZero", "void");
    // Of the operations declared here only log_const can end in this outcome; BaseMathINT declares
    // neither that slot nor this signal.
    FR_SIGNAL(s_unknownOperation, "unknownOperation", "void");
FR_NODE_END()

FR_NODE_BEGIN(ConstMathINT, "ConstMathINT")
FR_NODE_END()
FR_NODE_BEGIN(ConstMathFLOAT, "ConstMathFLOAT")
FR_NODE_END()

FR_NODE_BEGIN(MathINT, "MathINT")
    FR_PROP(number, FRObjectPVPIntNumber, nullptr, 2);
    FR_MATH_ARITHMETIC_SLOTS();
    FR_SLOT("mod", Onmod);
    FR_SLOT("inv_mod", Oninv_mod);
    FR_SLOT("abs", Onabs);
    FR_SIGNAL(s_output, "output", "Qv::s64");
    FR_SIGNAL(s_divisionByZero, "divisionByZero", "void");
FR_NODE_END()

FR_NODE_BEGIN(MathFLOAT, "MathFLOAT")
    FR_PROP(number, FRObjectPVPFloatNumber, nullptr, 2);
    FR_MATH_ARITHMETIC_SLOTS();
    FR_SLOT("mod", Onmod);
    FR_SLOT("inv_mod", Oninv_mod);
    // Binds to MathFLOAT's own empty Onabs, which hides the method inherited from FRMathSlots.
    FR_SLOT("abs", Onabs);
    FR_SIGNAL(s_output, "output", "float");
    FR_SIGNAL(s_divisionByZero, "divisionByZero", "void");
FR_NODE_END()
