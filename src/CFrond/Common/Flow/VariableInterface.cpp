/*
 * Offers arithmetic, comparison and reading on a number node held elsewhere, for integers and
 * floats from one template. The arithmetic slots compute a result from the current value and pass
 * it to Onset, the one place that writes to the number and reports the outcome. The test and get
 * slots only read. The traits supply the reference provider and node name for each number type.
 */
#include "CFrond/Common/Flow/VariableInterface.h"

#include "CFrond/Common/FRDeclare.h"
#include "CFrond/Common/Flow/Arithmetic.h"

namespace {

// Left undefined, so using the template with a number type that has no specialisation below fails
// to compile.
template<class Number>
struct FRVariableTraits;
template<>
struct FRVariableTraits<IntNumber> {
    typedef FRObjectPVPIntNumber Provider;
    static const char* Name() { return "VariableInterfaceInt"; }
};
template<>
struct FRVariableTraits<FloatNumber> {
    typedef FRObjectPVPFloatNumber Provider;
    static const char* Name() { return "VariableInterfaceFloat"; }
};

} // namespace

template<class Number>
void VariableInterfaceOf<Number>::Onset(const T& v)
{
    if (!m_Number)
        return;
    // Copied, because the number's own set overwrites the value. Setting 7 over 5 fires "setted"
    // and then "changed", both with 7; setting 5 over 5 fires only "setted".
    const T old = m_Number->value;
    m_Number->Onset(v);
    // A reference, so the comparison after "setted" sees the value as that signal's slots left it.
    // A float NaN compares unequal even to itself, so storing one counts as a change.
    const T& stored = m_Number->value;
    EmitSignal(s_setted, stored);
    if (stored != old)
        EmitSignal(s_changed, stored);
}

template<class Number>
void VariableInterfaceOf<Number>::Ontest(const T& v)
{
    if (!m_Number)
        return;
    const T n = m_Number->value;
    if (n < v)
        EmitSignal(s_N_above_Number);
    else if (n > v)
        EmitSignal(s_Number_above_N);
    else
        EmitSignal(s_equals);
}

template<class Number>
void VariableInterfaceOf<Number>::Onadd(const T& v)
{
    // Tested here as well as in Onset, because the current value is read before Onset is called.
    if (m_Number)
        Onset(FRPlus(m_Number->value, v));
}

template<class Number>
void VariableInterfaceOf<Number>::Onsub(const T& v)
{
    if (m_Number)
        Onset(FRMinus(m_Number->value, v));
}

template<class Number>
void VariableInterfaceOf<Number>::Onmul(const T& v)
{
    if (m_Number)
        Onset(FRTimes(m_Number->value, v));
}

template<class Number>
void VariableInterfaceOf<Number>::Ondiv(const T& v)
{
    // Both signed zeros count as zero; a NaN divisor divides.
    if (m_Number && !(v == T(0)))
        Onset(FRQuotient(m_Number->value, v));
}

template<class Number>
void VariableInterfaceOf<Number>::Oninc1()
{
    if (m_Number)
        Onset(FRPlus(m_Number->value, T(1)));
}

template<class Number>
void VariableInterfaceOf<Number>::Ondec1()
{
    if (m_Number)
        Onset(FRMinus(m_Number->value, T(1)));
}

// Reports the value without going through Onset, so neither "setted" nor "changed" fires.
template<class Number>
void VariableInterfaceOf<Number>::Onget()
{
    if (m_Number)
        EmitSignal(s_number, m_Number->value);
}

FR_NODE_TEMPLATE_BEGIN((class Number), VariableInterfaceOf, (Number), FRVariableTraits<Number>::Name())
    typedef typename FRVariableTraits<Number>::Provider Provider;
    // The type text of T, so the value signals are declared with the type they carry.
    const char* kind = FRTypeText<T>::Get();
    FR_PROP_NAMED("Number", m_Number, Provider, nullptr, 0);
    FR_SLOT("set", Onset);
    FR_SLOT("test", Ontest);
    FR_SLOT("add", Onadd);
    FR_SLOT("sub", Onsub);
    FR_SLOT("mul", Onmul);
    FR_SLOT("div", Ondiv);
    FR_SLOT("inc1", Oninc1);
    FR_SLOT("dec1", Ondec1);
    FR_SLOT("get", Onget);
    FR_SIGNAL(s_changed, "changed", kind);
    FR_SIGNAL(s_setted, "setted", kind);
    FR_SIGNAL(s_equals, "equals", "void");
    FR_SIGNAL(s_Number_above_N, "Number_above_N", "void");
    FR_SIGNAL(s_N_above_Number, "N_above_Number", "void");
    FR_SIGNAL(s_number, "number", kind);
FR_NODE_END()

FR_NODE_TEMPLATE_INSTANCE(VariableInterfaceOf, (IntNumber))
FR_NODE_TEMPLATE_INSTANCE(VariableInterfaceOf, (FloatNumber))

FR_NODE_BEGIN(VariableInterface, "VariableInterface")
FR_NODE_END()
